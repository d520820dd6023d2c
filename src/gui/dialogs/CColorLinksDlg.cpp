/*
 * A modeless window that shows the ColorLinks singleton as a two-level tree of groups and their
 * links, and forwards each button to an action of that store. Every tree item carries its (group,
 * link) index pair. RowOf turns an item back into the ColorLinks::Row the store's actions take,
 * where a link index below 0 marks a group row. Refill rebuilds the whole tree from TreeRows,
 * while EditItem rewrites only the edited item. MakeColorLinksWindow creates the window without a
 * Qt parent.
 */
#include "gui/dialogs/CColorLinksDlg.h"

#include "gui/controls/CTLFrame.h"
#include "gui/controls/DialogData.h"
#include "gui/controls/DialogParts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {

namespace {

constexpr int kNameWidth = 150;
constexpr int kColorWidth = 100;
// The Link column gets the rest of the tree's width: 460 - 150 - 100 = 210.
constexpr int kTreeWidth = 460;

} // namespace

CColorLinksDlg::CColorLinksDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Color to Link Translation");
    setModal(false);
    // An open links window does not keep the program running once the main window closes.
    setAttribute(Qt::WA_QuitOnClose, false);

    // The label only holds the tree's control id and minimum size in the layout. SubclassDlgItem
    // below is given that same id.
    auto* placeholder = new QLabel(this);
    SetControlId(placeholder, kTreeControl);
    placeholder->setMinimumSize(kTreeWidth, 240);

    auto* buttons = new QGridLayout;
    // Help and Close use ids 9 and 2, which Button(9) and Button(2) look up again further down.
    const struct {
        int id;
        const char* text;
        int row, column;
    } specs[] = {{kAddGroup, "Add &New Group", 0, 0}, {kDeleteGroup, "&Delete Group", 0, 1},
                 {kRenameGroup, "&Rename Group", 0, 2}, {kAddLink, "&Add New Link", 1, 0},
                 {kDeleteLink, "Delete &Link", 1, 1},  {9, "&Help", 1, 2},
                 {2, "&Close", 1, 3}};
    for (const auto& s : specs) {
        auto* b = new QPushButton(QString::fromUtf8(s.text), this);
        // With autoDefault off, Enter in the tree doesn't press one of these buttons.
        b->setAutoDefault(false);
        SetControlId(b, s.id);
        buttons->addWidget(b, s.row, s.column);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(placeholder, 1);
    layout->addLayout(buttons);

    m_frame = new CTLFrame(this);
    m_frame->SubclassDlgItem(kTreeControl, this);
    CNewTreeListCtrl* tree = m_frame->Tree();
    tree->InsertColumn(0, "Name", CNewTreeListCtrl::kLeft, kNameWidth);
    tree->InsertColumn(1, "Color", CNewTreeListCtrl::kLeft, kColorWidth);
    tree->InsertColumn(2, "Link", CNewTreeListCtrl::kLeft, kTreeWidth - kNameWidth - kColorWidth);

    connect(Button(kAddGroup), &QPushButton::clicked, this, [this] {
        // When the selected row has a negative group index, Add New Group does nothing. With no
        // selection at all, a group is still added.
        if (const auto row = SelectedRow(); row && row->group < 0)
            return; // "No Items" selected
        ColorLinks::GetInstance().AddNewGroup();
    });
    // Each action receives the selected row, or null when nothing is selected. The store decides
    // what null means for it.
    connect(Button(kRenameGroup), &QPushButton::clicked, this, [this] { RunOnSelection(&ColorLinks::RenameGroup); });
    connect(Button(kDeleteGroup), &QPushButton::clicked, this, [this] { RunOnSelection(&ColorLinks::DeleteGroup); });
    connect(Button(kAddLink), &QPushButton::clicked, this, [this] { RunOnSelection(&ColorLinks::AddNewLink); });
    connect(Button(kDeleteLink), &QPushButton::clicked, this, [this] { RunOnSelection(&ColorLinks::DeleteLink); });
    connect(Button(9), &QPushButton::clicked, this, [] { OpenHelpContext(kHelpContext); });
    // Close only hides the window, so its tree and state live on.
    connect(Button(2), &QPushButton::clicked, this, &QDialog::hide);
    connect(tree, &CNewTreeListCtrl::treeDoubleClicked, this, &CColorLinksDlg::EditItem);
}

CNewTreeListCtrl* CColorLinksDlg::Tree() const { return m_frame->Tree(); }

QPushButton* CColorLinksDlg::Button(int id) const { return qobject_cast<QPushButton*>(FindControl(this, id)); }

void CColorLinksDlg::Show(bool show)
{
    if (show) {
        QDialog::show();
        // raise brings an already open window to the front.
        raise();
    } else {
        hide();
    }
}

bool CColorLinksDlg::IsVisible() const { return isVisible(); }

void CColorLinksDlg::Refill()
{
    CNewTreeListCtrl* tree = Tree();
    // Updates are paused during the rebuild so the tree doesn't repaint for every row. The
    // viewport is repainted once at the end.
    tree->setUpdatesEnabled(false);
    tree->DeleteAllItems();
    QTreeWidgetItem* group = nullptr;
    for (const ColorLinks::Row& row : ColorLinks::GetInstance().TreeRows()) {
        // Rows are taken in order, with each group row followed by its links. A link goes under
        // the most recent group row. A link that comes before any group row is inserted with a
        // null parent.
        QTreeWidgetItem* item = row.link < 0 ? tree->InsertItem(QString::fromStdString(row.name))
                                             : tree->InsertItem(QString::fromStdString(row.name), group);
        if (row.link < 0) {
            group = item;
        } else {
            tree->SetItemText(item, 1, QString::fromStdString(row.color));
            tree->SetItemText(item, 2, QString::fromStdString(row.target));
        }
        // RowOf expects exactly this two-int list to recover the indices.
        tree->SetItemUserData(item, QVariantList{row.group, row.link});
    }
    tree->expandAll();
    tree->setUpdatesEnabled(true);
    tree->viewport()->update();
}

ColorLinks::Row CColorLinksDlg::RowOf(const QTreeWidgetItem* item)
{
    ColorLinks::Row row;
    const QVariantList ids = item->data(0, Qt::UserRole).toList();
    // An item without a two-element pair keeps Row's default indices, while its texts are still
    // copied.
    if (ids.size() == 2) {
        row.group = ids[0].toInt();
        row.link = ids[1].toInt();
    }
    row.name = item->text(0).toStdString();
    row.color = item->text(1).toStdString();
    row.target = item->text(2).toStdString();
    return row;
}

std::optional<ColorLinks::Row> CColorLinksDlg::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = Tree()->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    // Only the first selected item counts.
    return RowOf(selected.front());
}

void CColorLinksDlg::RunOnSelection(void (ColorLinks::*action)(const ColorLinks::Row*))
{
    const std::optional<ColorLinks::Row> row = SelectedRow();
    (ColorLinks::GetInstance().*action)(row ? &*row : nullptr);
}

void CColorLinksDlg::EditItem(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const ColorLinks::Row row = RowOf(item);
    ColorLinks& store = ColorLinks::GetInstance();
    // When EditLink returns false, the item is left as it is.
    if (!store.EditLink(&row))
        return;
    // Re-reads the link from the store by the row's indices, so the texts shown are the store's
    // own formatting. This relies on those indices still being valid after EditLink.
    const ColorLinkEntry& link = store.groups[static_cast<size_t>(row.group)].links[static_cast<size_t>(row.link)];
    CNewTreeListCtrl* tree = Tree();
    tree->SetItemText(item, 0, QString::fromStdString(link.name));
    tree->SetItemText(item, 1, QString::fromStdString(link.ColorText()));
    tree->SetItemText(item, 2, QString::fromStdString(link.LinkText()));
    // Makes the edited item current and selected again after the texts change.
    tree->setCurrentItem(item);
    item->setSelected(true);
}

std::unique_ptr<ColorLinksWindow> MakeColorLinksWindow()
{
    // Kept above the main window (not its child: the colour links store owns it).
    auto window = std::make_unique<CColorLinksDlg>();
    KeepAbove(window.get(), OwnerWindow());
    return window;
}

} // namespace kv
