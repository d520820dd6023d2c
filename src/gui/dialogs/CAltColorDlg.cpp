/*
 * Runs a modeless dialog that edits a list of color-to-altitude entries held in m_list. Every
 * change passes through Refresh, which writes the list to the settings when its text differs from
 * m_kept and rebuilds the tree rows in list order. Because of that order, a row index in the tree
 * is also an index into m_list. Add and Edit open an entry's own Edit dialog, Load and Save go
 * through files, and Generate applies the list to the document that m_document returns. Pick only
 * calls the caller's callback.
 */
#include "gui/dialogs/CAltColorDlg.h"
#include "base/HelpService.h"

#include "base/AppSettings.h"
#include "base/DisplayUnits.h"
#include "base/MessageService.h"
#include "document/AltColorGenerate.h"
#include "gui/dialogs/FileChoice.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <cerrno>

namespace kv {

namespace {

// Pairs of description and pattern separated by '|', ending in "||".
constexpr char kAcfFilter[] = "Color-Altitude Files (*.acf)|*.acf|All Files (*.*)|*.*||";
// Where the list is kept between runs.
constexpr char kProfileSection[] = "AltColor";
constexpr char kProfileKey[] = "List";

} // namespace

CAltColorDlg::CAltColorDlg(std::function<CKVDoc*()> document, std::function<void()> pick, QWidget* parent)
    : QDialog(parent), m_document(std::move(document)), m_pick(std::move(pick))
{
    setWindowTitle("Color to Altitude");
    setModal(false);
    setMinimumSize(400, 200);
    resize(400, 200);
    auto* grid = new QGridLayout(this);
    // Each button's label, handler and grid cell; row 1 is left for the list, which spans all five
    // columns.
    struct ButtonDef {
        const char* text;
        void (CAltColorDlg::*handler)();
        int row, column;
    };
    const ButtonDef defs[] = {
        {"&Load", &CAltColorDlg::OnLoad, 0, 0},   {"&Save", &CAltColorDlg::OnSave, 0, 1},
        {"&Add", &CAltColorDlg::OnAdd, 2, 0},     {"&Pick", &CAltColorDlg::OnPick, 2, 1},
        {"&Edit", &CAltColorDlg::OnEdit, 2, 2},   {"&Delete", &CAltColorDlg::OnDelete, 2, 3},
    };
    for (const ButtonDef& def : defs) {
        auto* button = new QPushButton(def.text, this);
        // No button becomes the default; together with keyPressEvent, Return never presses a
        // button.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, def.handler);
        grid->addWidget(button, def.row, def.column);
    }
    auto* generate = new QPushButton("&Generate", this);
    generate->setAutoDefault(false);
    connect(generate, &QPushButton::clicked, this, [this] { OnGenerate(); });
    grid->addWidget(generate, 0, 2);
    auto* help = new QPushButton("&Help", this);
    help->setAutoDefault(false);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(kHelpContextBase + 3009); });
    grid->addWidget(help, 0, 4);
    auto* close = new QPushButton("&Close", this);
    close->setAutoDefault(false);
    // Close only hides the dialog, so the list and the object remain for the next show.
    connect(close, &QPushButton::clicked, this, &CAltColorDlg::hide);
    grid->addWidget(close, 2, 4);
    m_rows = new QTreeWidget(this);
    m_rows->setRootIsDecorated(false);
    m_rows->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rows->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->addWidget(m_rows, 1, 0, 1, 5);
    connect(m_rows, &QTreeWidget::itemDoubleClicked, this, [this] { OnEdit(); });
    m_addEntry.color = 0;
    // The list of the last run; a profile value that is no such list starts an empty one.
    if (!m_list.ReadProfileText(GetAppSettings().GetString(kProfileSection, kProfileKey, std::string())))
        m_list.clear();
    // m_kept starts as the text just read, so the Refresh below does not write an unchanged list
    // back.
    m_kept = m_list.ProfileText();
    Refresh();
}

void CAltColorDlg::Refresh()
{
    // Every change of the list ends here: the profile keeps it for the next run.
    if (std::string text = m_list.ProfileText(); text != m_kept) {
        GetAppSettings().WriteString(kProfileSection, kProfileKey, text);
        m_kept = std::move(text);
    }
    m_rows->clear();
    m_rows->setColumnCount(4);
    m_rows->setHeaderLabels({"#", "Color", "Altitude", "Operation"});
    // Columns get a tenth and three tenths of the viewport: a width of 380 gives 38 and three
    // columns of 114. The max keeps widths non-negative before layout.
    const int width = std::max(1, m_rows->viewport()->width());
    m_rows->setColumnWidth(0, width / 10);
    for (int k = 1; k < 4; ++k)
        m_rows->setColumnWidth(k, width * 3 / 10);
    const bool metric = IsMetric();
    // Rows are numbered from 1 in the "#" column, while list indices start at 0.
    for (std::size_t i = 0; i < m_list.size(); ++i) {
        const AltColor& e = m_list[i];
        m_rows->addTopLevelItem(new QTreeWidgetItem(QStringList{
            QString::number(i + 1), QString::fromStdString(AltColorHexText(e.color)),
            QString::fromStdString(AltColorAltitudeText(e, metric)), QString::fromStdString(AltColorOperationText(e.kind))}));
    }
}

void CAltColorDlg::SelectRows(const std::vector<int>& rows)
{
    m_rows->clearSelection();
    for (int row : rows)
        if (QTreeWidgetItem* item = m_rows->topLevelItem(row))
            item->setSelected(true);
}

uint32_t CAltColorDlg::AddEntryForColor(uint32_t colour)
{
    m_addEntry.color = colour;
    // The entry is appended only when Edit returns 1. m_addEntry keeps its values, so the next Add
    // starts from them.
    if (m_addEntry.Edit() == 1) {
        m_list.push_back(m_addEntry);
        Refresh();
    }
    return m_addEntry.color;
}

void CAltColorDlg::OnLoad()
{
    std::string path;
    if (!ChooseFile(this, {false, "Load Color-Altitude File", kAcfFilter, "acf", ""}, path))
        return;
    std::string reason;
    // A negative result is a failed load; the reason is shown when LoadFromFile gave one.
    if (m_list.LoadFromFile(path, &reason) < 0) {
        ShowMessage("Error loading file " + path + (reason.empty() ? std::string() : ": " + reason));
        return;
    }
    Refresh();
}

void CAltColorDlg::OnSave()
{
    std::string path;
    if (!ChooseFile(this, {true, "Save Color-Altitude File", kAcfFilter, "acf", ""}, path))
        return;
    // errno is cleared so that ReasonText reports only what this save set.
    errno = 0;
    if (m_list.SaveToFile(path) < 0)
        ShowMessage("Error savinging file " + path + ReasonText(errno));
}

void CAltColorDlg::OnAdd()
{
    // The color from the last Add is kept, so the next Add opens with it.
    m_addColour = AddEntryForColor(m_addColour);
}

void CAltColorDlg::OnPick()
{
    if (m_pick)
        m_pick();
}

void CAltColorDlg::OnEdit()
{
    // Selection order is not row order, so the lowest selected row is searched for and only that
    // one is edited.
    int first = -1;
    for (QTreeWidgetItem* item : m_rows->selectedItems()) {
        const int row = m_rows->indexOfTopLevelItem(item);
        if (first < 0 || row < first)
            first = row;
    }
    if (first < 0 || first >= static_cast<int>(m_list.size()))
        return;
    // A copy is edited, so cancelling leaves the entry untouched.
    AltColor copy = m_list[static_cast<std::size_t>(first)];
    if (copy.Edit() == 1) {
        m_list[static_cast<std::size_t>(first)] = copy;
        Refresh();
        // Refresh clears the tree, so the edited row is selected again.
        SelectRows({first});
    }
}

void CAltColorDlg::OnDelete()
{
    std::vector<int> rows;
    for (QTreeWidgetItem* item : m_rows->selectedItems())
        rows.push_back(m_rows->indexOfTopLevelItem(item));
    if (rows.empty()) {
        ShowMessage("Please select an entry to delete");
        return;
    }
    // Rows are erased from the highest down so earlier erasures do not shift later indices:
    // selecting rows 1 and 3 erases 3, then 1.
    std::sort(rows.rbegin(), rows.rend());
    for (int row : rows)
        if (row >= 0 && row < static_cast<int>(m_list.size()))
            m_list.erase(m_list.begin() + row);
    Refresh();
}

int CAltColorDlg::OnGenerate()
{
    CKVDoc* doc = m_document ? m_document() : nullptr;
    // -2 stands for no document; otherwise the result is GenerateFromOverlays' own.
    if (doc == nullptr)
        return -2;
    return GenerateFromOverlays(*doc, m_list);
}

void CAltColorDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Column widths follow the viewport, so the rows are rebuilt on every resize.
    Refresh();
}

void CAltColorDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Refresh();
}

void CAltColorDlg::keyPressEvent(QKeyEvent* event)
{
    // Return, Enter and Escape are dropped so that QDialog's default handling never accepts or
    // closes this modeless dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

} // namespace kv
