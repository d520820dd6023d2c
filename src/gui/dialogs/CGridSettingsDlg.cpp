/*
 * The modal Grid Settings dialog, editing its public `copy` of a CRectGrid: polar endcap,
 * subdivision level, the adaptive switch and a list of grid entries. exec snapshots `copy` into
 * m_opened and fills the controls. The list buttons change `copy`'s grids at once through the
 * GridListEdits helpers and refill the table. accept validates the top controls and stores them
 * back. Adding and editing entries go through a callback set by SetGridEntryEditor, and while none
 * is set, Add and Edit do nothing. Load and Save remember their last paths in file-level strings.
 */
#include "gui/dialogs/CGridSettingsDlg.h"

#include "base/DisplayUnits.h"
#include "base/MessageService.h"
#include "gui/dialogs/FileChoice.h"
#include "view/GridListEdits.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace kv {

namespace {

GridEntryEditor& EntryEditor()
{
    // A function-local static, so the editor exists on first use from either SetGridEntryEditor or
    // the dialog.
    static GridEntryEditor editor;
    return editor;
}

// The folders of the last load and save, kept while the program runs.
std::string g_lastLoadPath;
std::string g_lastSavePath;

// Grids compare equal only with the same count and pairwise SameValues in order, so reordering
// counts as a change.
bool SameGrids(const CRectGrid& a, const CRectGrid& b)
{
    if (a.grids.size() != b.grids.size())
        return false;
    for (std::size_t i = 0; i < a.grids.size(); ++i)
        if (!a.grids[i].SameValues(b.grids[i]))
            return false;
    return true;
}

} // namespace

void SetGridEntryEditor(GridEntryEditor editor)
{
    // Replaces any editor set earlier.
    EntryEditor() = std::move(editor);
}

CGridSettingsDlg::CGridSettingsDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Grid Settings");
    auto* top = new QVBoxLayout(this);
    auto* settings = new QGridLayout;
    top->addLayout(settings);
    m_endcap = new QLineEdit(this);
    m_level = new QSlider(Qt::Horizontal, this);
    // QSlider clamps setValue to this range, so a stored level outside 2 to 32 is shown clamped
    // and stored back clamped on OK.
    m_level->setRange(2, 32);
    m_levelText = new QLabel(this);
    m_adaptive = new QCheckBox("Adap&tive Grid Resolution", this);
    settings->addWidget(new QLabel("Latitude &Polar Endcaps", this), 0, 0);
    settings->addWidget(m_endcap, 0, 1);
    settings->addWidget(new QLabel("Subdivision Le&vel", this), 1, 0);
    settings->addWidget(m_level, 1, 1);
    settings->addWidget(m_levelText, 1, 2);
    settings->addWidget(m_adaptive, 2, 0, 1, 2);
    m_rows = new QTreeWidget(this);
    m_rows->setRootIsDecorated(false);
    m_rows->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rows->setSelectionMode(QAbstractItemView::ExtendedSelection);
    top->addWidget(m_rows, 1);
    top->addWidget(new QLabel("Grids are drawn from highest grid number to lowest grid number.", this));
    auto* buttons = new QGridLayout;
    top->addLayout(buttons);
    struct ButtonDef {
        const char* text;
        void (CGridSettingsDlg::*handler)();
    };
    const ButtonDef defs[] = {{"&Add", &CGridSettingsDlg::OnAdd},   {"&Edit", &CGridSettingsDlg::OnEdit},
                              {"&Delete", &CGridSettingsDlg::OnDelete}, {"&Load", &CGridSettingsDlg::OnLoad},
                              {"&Save", &CGridSettingsDlg::OnSave},  {"Sho&w", &CGridSettingsDlg::OnShow},
                              {"&Hide", &CGridSettingsDlg::OnHide},  {"&Up", &CGridSettingsDlg::OnUp},
                              {"D&own", &CGridSettingsDlg::OnDown}};
    // Five buttons per row: the ninth, Down, lands in row 1, column 3.
    int n = 0;
    for (const ButtonDef& def : defs) {
        auto* button = new QPushButton(def.text, this);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, def.handler);
        buttons->addWidget(button, n / 5, n % 5);
        ++n;
    }
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    top->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &CGridSettingsDlg::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CGridSettingsDlg::reject);
    connect(m_level, &QSlider::valueChanged, this,
            [this](int value) { m_levelText->setText(QString("%1 Divisions").arg(value)); });
    connect(m_rows, &QTreeWidget::itemDoubleClicked, this, [this] { OnEdit(); });
}

void CGridSettingsDlg::LoadControls()
{
    // Shown with 15 significant digits. The text is remembered so StoreControls can tell whether
    // the user retyped it.
    m_endcap->setText(QLocale::c().toString(copy.polarEndcap, 'g', 15));
    m_endcapShown = m_endcap->text();
    m_adaptive->setChecked(copy.adaptive != 0);
    m_level->setValue(copy.subdivisionLevel);
    m_levelText->setText(QString("%1 Divisions").arg(m_level->value()));
    RefillList();
}

void CGridSettingsDlg::RefillList()
{
    m_rows->clear();
    m_rows->setColumnCount(11);
    m_rows->setHeaderLabels({"#", "Show", "Lat", "Lon", "Color", "Line", "Altitude", "Top", "Left", "Right", "Bottom"});
    const int widths[11] = {30, 40, 50, 50, 60, 40, 60, 50, 50, 50, 50};
    for (int k = 0; k < 11; ++k)
        m_rows->setColumnWidth(k, widths[k]);
    const bool metric = IsMetric();
    for (std::size_t i = 0; i < copy.grids.size(); ++i) {
        // The unit system is read once per refill, so all rows use the same units.
        const GridRowTexts texts = GridRow(copy.grids[i], static_cast<int>(i), metric);
        QStringList columns;
        for (const std::string& t : texts)
            columns << QString::fromStdString(t);
        m_rows->addTopLevelItem(new QTreeWidgetItem(columns));
    }
}

std::vector<int> CGridSettingsDlg::SelectedRows() const
{
    std::vector<int> rows;
    for (QTreeWidgetItem* item : m_rows->selectedItems())
        rows.push_back(m_rows->indexOfTopLevelItem(item));
    // Sorted so front() is the topmost selected row, which Edit and the helpers act on.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CGridSettingsDlg::SelectRows(const std::vector<int>& rows)
{
    m_rows->clearSelection();
    for (int row : rows)
        if (QTreeWidgetItem* item = m_rows->topLevelItem(row))
            item->setSelected(true);
}

bool CGridSettingsDlg::StoreControls()
{
    // The endcap as shown (and not retyped) keeps its exact value.
    const bool retyped = m_endcap->text() != m_endcapShown;
    bool ok = !retyped;
    const double endcap = retyped ? QLocale::c().toDouble(m_endcap->text().trimmed(), &ok) : copy.polarEndcap;
    // Accepts 0 to 90 inclusive. NaN and infinities are rejected.
    if (!ok || !std::isfinite(endcap) || endcap < 0.0 || endcap > 90.0) {
        ShowMessage("Please enter a number between 0 and 90.");
        m_endcap->setFocus();
        m_endcap->selectAll();
        return false;
    }
    copy.polarEndcap = endcap;
    copy.adaptive = m_adaptive->isChecked() ? 1 : 0;
    copy.subdivisionLevel = m_level->value();
    // The overlay's switch follows the list once the list was changed here; a list as it
    // came keeps the switch it came with (a new world's is on with no grid at all).
    if (!SameGrids(copy, m_opened))
        UpdateGridShown(copy);
    return true;
}

void CGridSettingsDlg::OnAdd()
{
    if (!EntryEditor())
        return;
    RectInfo grid;
    // The editor starts from a default RectInfo. The entry is appended only when the editor
    // returns true.
    if (EntryEditor()(this, grid)) {
        copy.grids.push_back(grid);
        RefillList();
    }
}

void CGridSettingsDlg::OnEdit()
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) {
        ShowMessage("Please select a grid entry to edit");
        return;
    }
    if (!EntryEditor())
        return;
    // Edits a copy of the topmost selected grid and writes it back only when the editor returns
    // true.
    RectInfo grid = copy.grids[static_cast<std::size_t>(rows.front())];
    if (EntryEditor()(this, grid)) {
        copy.grids[static_cast<std::size_t>(rows.front())] = grid;
        RefillList();
    }
}

void CGridSettingsDlg::OnDelete()
{
    // The helpers return true when they changed `copy`, and only then is the table refilled.
    if (DeleteFirstSelectedGrid(copy, SelectedRows()))
        RefillList();
}

void CGridSettingsDlg::OnUp()
{
    int row = -1;
    // `row` receives the index the helper reports, which is reselected after the refill.
    if (MoveFirstSelectedGrid(copy, SelectedRows(), -1, row)) {
        RefillList();
        SelectRows({row});
    }
}

void CGridSettingsDlg::OnDown()
{
    int row = -1;
    if (MoveFirstSelectedGrid(copy, SelectedRows(), +1, row)) {
        RefillList();
        SelectRows({row});
    }
}

void CGridSettingsDlg::OnShow()
{
    const std::vector<int> rows = SelectedRows();
    if (ShowSelectedGrids(copy, rows, true)) {
        RefillList();
        // The same rows stay selected after the refill.
        SelectRows(rows);
    }
}

void CGridSettingsDlg::OnHide()
{
    const std::vector<int> rows = SelectedRows();
    if (ShowSelectedGrids(copy, rows, false)) {
        RefillList();
        SelectRows(rows);
    }
}

void CGridSettingsDlg::OnLoad()
{
    std::string path;
    if (!ChooseFile(this, {false, "Load Grid Definition File", "Grid Definition Files (*.grd)|*.grd| All Files (*.*)|*.*||",
                           "grd", g_lastLoadPath},
                    path))
        return;
    // The path is remembered even when the load then fails.
    g_lastLoadPath = path;
    CRectGrid loaded;
    std::string reason;
    // Loads into a separate grid, so a failed read leaves `copy` untouched.
    const int result = loaded.Load(path, &reason);
    if (result != 0) {
        ShowMessage("Error " + std::to_string(result) + " reading file \"" + path + "\""
                    + (reason.empty() ? std::string() : ": " + reason));
        return;
    }
    // Replaces everything, including endcap, level and adaptive, and LoadControls resets the
    // remembered endcap text. m_opened is unchanged, so a different loaded list counts as changed
    // on OK.
    copy = loaded;
    LoadControls();
}

void CGridSettingsDlg::OnSave()
{
    std::string path;
    if (!ChooseFile(this, {true, "Save Grid Definition File", "Grid Definition Files (*.grd)|*.grd|All Files (*.*)|*.*||",
                           "grd", g_lastSavePath},
                    path))
        return;
    g_lastSavePath = path;
    // errno is cleared first so ReasonText reports only what Save itself set.
    errno = 0;
    // Writes `copy` as it stands. Endcap, level or adaptive changes not yet accepted with OK are
    // not in the file.
    if (copy.Save(path) != 0)
        ShowMessage("Error Writing File \"" + path + "\"" + ReasonText(errno));
}

void CGridSettingsDlg::accept()
{
    if (StoreControls())
        QDialog::accept();
}

int CGridSettingsDlg::exec()
{
    // The snapshot is taken before the controls are filled. StoreControls compares against it to
    // decide whether the overlay switch follows the list.
    m_opened = copy;
    LoadControls();
    return QDialog::exec();
}

} // namespace kv
