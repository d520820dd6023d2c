/*
 * Lists the export definitions saved in one folder and runs create, edit, delete, rename,
 * duplicate and export on them through free functions. The list is refilled after any change whose
 * function returns 0. While it exists, the dialog installs its own name prompt, which asks over
 * the dialog and in its folder, so names requested during its actions are asked for there. Its
 * destructor restores the prompt it replaced. SavePW2FileCommand builds the atlas source and runs
 * the dialog on the export folder. The Install and Remove functions set and clear the program-wide
 * window hooks used by definition code.
 */
#include "gui/exchange/CExportSettingsDlg.h"
#include "base/HelpService.h"

#include "base/AppFolders.h"
#include "base/AppSettings.h"
#include "base/MessageService.h"
#include "document/CKVDoc.h"
#include "exchange/ExportDefinitionChooser.h"
#include "gui/controls/CFileNameDlg.h"
#include "gui/controls/DialogParts.h"
#include "gui/dialogs/CGridSettingsDlg.h"
#include "gui/exchange/CEditContourDlg.h"
#include "gui/exchange/CEditPW2GridDlg.h"
#include "gui/exchange/CExportWizard.h"
#include "view/CKVView.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {

namespace {

// Its template is named, not numbered: its help is a named topic.
constexpr const char* kHelpTopic = "PW2 Export";

// The name prompt over the dialog's folder: "." and ".." are no names, and keeping a name
// as it was is no change (nothing is asked or written).
class DefinitionNameDlg : public CFileNameDlg {
public:
    // The base dialog's name, folder and extension fields are set by the caller before it runs.
    explicit DefinitionNameDlg(QWidget* parent) : CFileNameDlg(parent) {}
    void accept() override
    {
        // The text is trimmed, so " .. " is rejected the same way as "..".
        const std::string entered = NameEdit()->text().trimmed().toStdString();
        if (entered == "." || entered == "..") {
            ShowMessage("Not a valid setting name: \"" + entered + "\"");
            return;
        }
        // Keeping the current name accepts at once without running the base class's accept. For
        // example, renaming "Coast" and leaving "Coast" returns Accepted with the name unchanged.
        if (!name.empty() && entered == name) {
            QDialog::accept();
            return;
        }
        CFileNameDlg::accept();
    }
};

} // namespace

namespace {

// The name of a new or renamed export definition in `folder`; true on OK.
bool AskDefinitionName(QWidget* parent, const std::string& folder, std::string& name)
{
    // The dialog starts with the given name in the given folder, using the definition extension.
    // On OK the name is replaced by what was entered. On cancel the name is left as it was and
    // false is returned.
    DefinitionNameDlg dialog(parent);
    dialog.name = name;
    dialog.folder = folder;
    dialog.extension = ExportDefinitionChoice::kExtension;
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    name = dialog.name;
    return true;
}

// The program's prompt outside the PW2 Export dialog (which puts its own in while open):
// over the active window, for the export folder.
class WindowDefinitionNamePrompt : public DefinitionNamePrompt {
public:
    bool Ask(std::string& name) override
    {
        // This prompt is used when no PW2 Export dialog is open. It asks over whichever window is
        // active and uses the folder from the application settings.
        return AskDefinitionName(QApplication::activeWindow(), GetExportDir(GetAppSettings()), name);
    }
};

} // namespace

bool CExportSettingsDlg::NamePrompt::Ask(std::string& name)
{
    // The nested prompt asks over the owning dialog, in that dialog's folder rather than the
    // settings' export folder.
    return AskDefinitionName(&m_owner, m_owner.m_folder, name);
}

CExportSettingsDlg::CExportSettingsDlg(const std::string& folder, const AtlasSource& view, QWidget* parent)
    : QDialog(parent), m_folder(folder), m_view(view), m_list(new QListWidget(this)), m_prompt(*this)
{
    setWindowTitle("PW2 Export");
    // Only single selection is allowed, so Selected only ever has one row to report.
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* top = new QHBoxLayout(this);
    top->addWidget(m_list, 1);
    auto* column = new QVBoxLayout;
    struct ButtonDef {
        const char* text;
        void (CExportSettingsDlg::*handler)();
    };
    // Each button is bound to its handler through this table, so adding a row here adds both the
    // button and its connection.
    const ButtonDef defs[] = {{"&Create", &CExportSettingsDlg::OnCreate},
                              {"&Edit", &CExportSettingsDlg::OnEdit},
                              {"&Delete", &CExportSettingsDlg::OnDelete},
                              {"&Rename", &CExportSettingsDlg::OnRename},
                              {"D&uplicate", &CExportSettingsDlg::OnDuplicate},
                              {"E&xport World", &CExportSettingsDlg::OnExport}};
    for (const ButtonDef& def : defs) {
        auto* button = new QPushButton(def.text, this);
        // Turning off auto-default keeps Enter from pressing whichever of these buttons has focus.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, def.handler);
        column->addWidget(button);
    }
    column->addStretch(1);
    auto* close = new QPushButton("C&lose", this);
    auto* help = new QPushButton("&Help", this);
    for (QPushButton* b : {close, help}) {
        b->setAutoDefault(false);
        column->addWidget(b);
    }
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpTopic(kHelpTopic); });
    top->addLayout(column);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CExportSettingsDlg::OnEdit);
    // The prompt is swapped in before any handler can run. The previous one is kept so the
    // destructor can put it back, which lets nested installs unwind in order.
    m_previousPrompt = SetDefinitionNamePrompt(&m_prompt);
    // An empty name lets ExportDefinitionChoice::List pick the initial selection, if it picks any.
    Refill(std::string());
}

CExportSettingsDlg::~CExportSettingsDlg() { SetDefinitionNamePrompt(m_previousPrompt); }

std::string CExportSettingsDlg::Selected() const
{
    const QList<QListWidgetItem*> items = m_list->selectedItems();
    // An empty result means nothing is selected, and each handler treats that as "do nothing".
    return items.isEmpty() ? std::string() : items.front()->text().toStdString();
}

void CExportSettingsDlg::Refill(const std::string& name)
{
    // The list is rebuilt from the folder each time, so it shows files as they are now, not as
    // they were when the dialog opened.
    const ExportDefinitionChoice choice = ExportDefinitionChoice::List(m_folder, name);
    m_list->clear();
    for (const std::string& n : choice.names)
        m_list->addItem(QString::fromStdString(n));
    // A negative index leaves no row current.
    if (choice.selected >= 0)
        m_list->setCurrentRow(choice.selected);
}

void CExportSettingsDlg::OnCreate()
{
    // The argument is evaluated before Refill clears the list, so the definition selected before
    // the create stays selected if it still exists.
    if (CreateDefinition(m_folder, DefaultDefinitionPath()) == 0)
        Refill(Selected());
}

void CExportSettingsDlg::OnEdit()
{
    const std::string name = Selected();
    // Editing does not change names, so the list is not refilled.
    if (!name.empty())
        EditDefinition(m_folder, name);
}

void CExportSettingsDlg::OnDelete()
{
    const std::string name = Selected();
    if (!name.empty() && DeleteDefinition(m_folder, name) == 0)
        Refill(std::string());
}

void CExportSettingsDlg::OnRename()
{
    const std::string name = Selected();
    if (!name.empty() && RenameDefinition(m_folder, name) == 0)
        Refill(std::string());
}

void CExportSettingsDlg::OnDuplicate()
{
    const std::string name = Selected();
    if (!name.empty() && DuplicateDefinition(m_folder, name) == 0)
        Refill("Copy of " + name);
}

// Export is passed the selection as it stands, including an empty name when nothing is selected.
void CExportSettingsDlg::OnExport() { ExportWorldWithDefinition(m_folder, Selected(), m_view); }

void SavePW2FileCommand(CKVDoc& doc)
{
    AtlasSource source;
    CKVView* view = GetActiveKVView();
    // The document's own view settings are used when there is no active view, when the view cannot
    // provide a source, or when the view shows a different document.
    if (view == nullptr || !AtlasSourceOfView(*view, source) || source.document != &doc) {
        source = AtlasSource();
        source.document = &doc;
        source.projection = doc.GetViewSettings().projection;
        source.light = doc.GetViewSettings().light;
        source.shaderId = doc.GetViewSettings().shaderId;
    }
    // The dialog browses the export folder named in the application settings.
    CExportSettingsDlg dialog(GetExportDir(GetAppSettings()), source);
    RunModal(dialog);
}

void InstallExportDefinitionWindows()
{
    // These are static so the pointers handed to the setters stay valid for the rest of the
    // program.
    static WindowExportWizard wizard;
    static WindowContourStyleEditor contours;
    static WindowDefinitionNamePrompt namePrompt;
    SetDefinitionNamePrompt(&namePrompt);
    SetExportWizard(&wizard);
    SetContourStyleEditor(&contours);
    SetGridEntryEditor(&EditGridEntry);
}

void RemoveExportDefinitionWindows()
{
    // Each hook is cleared, so later definition code finds no window to call.
    SetDefinitionNamePrompt(nullptr);
    SetExportWizard(nullptr);
    SetContourStyleEditor(nullptr);
    SetGridEntryEditor(nullptr);
}

} // namespace kv
