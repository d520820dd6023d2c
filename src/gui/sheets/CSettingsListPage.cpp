/*
 * Lists the files with one extension in a folder, and wires Load, Save, Update, Delete and the
 * folder button to the subclass's ReadInto, WriteFrom and AfterLoad. Name prompts and folder
 * choices come from two process-wide slots set through static setters; while a slot is empty, its
 * button does nothing. After saving, updating, deleting or changing folder, the list is rebuilt
 * from disk. Clicking an entry passes its path to OnEntryClicked; double-clicking loads it.
 */
#include "gui/sheets/CSettingsListPage.h"

#include "base/FileList.h"
#include "base/MessageService.h"
#include "platform/AtomicFile.h"
#include "platform/CLocale.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace kv {

namespace {
// Function-local statics shared by every list page; they stay empty until the setters run.
CSettingsListPage::NamePrompt& NamePromptSlot()
{
    static CSettingsListPage::NamePrompt prompt;
    return prompt;
}
CSettingsListPage::FolderChooser& FolderChooserSlot()
{
    static CSettingsListPage::FolderChooser chooser;
    return chooser;
}
} // namespace

void CSettingsListPage::SetNamePrompt(NamePrompt prompt) { NamePromptSlot() = std::move(prompt); }
void CSettingsListPage::SetFolderChooser(FolderChooser chooser) { FolderChooserSlot() = std::move(chooser); }

CSettingsListPage::CSettingsListPage(const std::string& folder, const std::string& extension, QWidget* parent)
    : CSheetPage(parent), m_folder(folder), m_extension(extension)
{
    m_list = new QListWidget(this);
    m_pattern = new QLabel(this);
    auto* load = new QPushButton(tr("&Load"), this);
    auto* save = new QPushButton(tr("&Save"), this);
    auto* update = new QPushButton(tr("&Update"), this);
    auto* remove = new QPushButton(tr("&Delete"), this);
    auto* browse = new QPushButton(tr("..."), this);
    auto* layout = new QGridLayout(this);
    layout->addWidget(m_pattern, 0, 0);
    layout->addWidget(browse, 0, 1);
    layout->addWidget(m_list, 1, 0, 5, 1);
    layout->addWidget(load, 1, 1);
    layout->addWidget(save, 2, 1);
    layout->addWidget(update, 3, 1);
    layout->addWidget(remove, 4, 1);
    connect(load, &QPushButton::clicked, this, &CSettingsListPage::Load);
    connect(save, &QPushButton::clicked, this, &CSettingsListPage::Save);
    connect(update, &QPushButton::clicked, this, &CSettingsListPage::Update);
    connect(remove, &QPushButton::clicked, this, &CSettingsListPage::Delete);
    connect(browse, &QPushButton::clicked, this, &CSettingsListPage::ChooseFolder);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { Load(); });
    connect(m_list, &QListWidget::itemClicked, this, [this] {
        const std::string path = SelectedPath();
        if (!path.empty())
            OnEntryClicked(path);
    });
    // The list is filled at construction from the starting folder.
    FillList();
}

void CSettingsListPage::RefreshControls() { m_pattern->setText(QString::fromStdString(Pattern())); }

std::string CSettingsListPage::SelectedPath() const
{
    const QListWidgetItem* item = m_list->currentItem();
    // A current item that is not selected counts as no selection, so the buttons act only on an
    // entry the user has selected.
    if (item == nullptr || !item->isSelected())
        return {};
    // Plain concatenation relies on m_folder ending in a separator: for example, "maps/" with
    // entry "dusk" and extension "lgt" gives "maps/dusk.lgt".
    return m_folder + item->text().toStdString() + "." + m_extension;
}

void CSettingsListPage::FillList()
{
    m_list->clear();
    for (const ListedFile& file : ListFilesWithExtension(m_folder, m_extension))
        m_list->addItem(QString::fromStdString(file.name));
    m_pattern->setText(QString::fromStdString(Pattern()));
}

void CSettingsListPage::Load()
{
    const std::string path = SelectedPath();
    if (path.empty())
        return;
    std::string reason;
    const int result = ReadInto(path, reason);
    // The reason is added after ": " only when the reader gave one.
    const std::string why = reason.empty() ? std::string() : ": " + reason;
    // -2 means the file could not be opened, any other negative result means it could not be read,
    // and zero or above shows no message; AfterLoad runs in every case.
    if (result == -2)
        ShowMessage(FormatC("Can't open \"%s\"", path.c_str()) + why);
    else if (result < 0)
        ShowMessage("Error reading \"" + path + "\"" + why);
    AfterLoad();
}

bool CSettingsListPage::WriteTo(const std::string& path)
{
    // errno is cleared so that a failure leaving it unset does not report a stale error from an
    // earlier call.
    errno = 0;
    if (WriteFrom(path))
        return true;
    ShowMessage(FormatC("Can't save to \"%s\"", path.c_str()) + ReasonText(errno));
    return false;
}

void CSettingsListPage::Save()
{
    // Without an installed prompt, Save does nothing.
    if (!NamePromptSlot())
        return;
    const auto path = NamePromptSlot()(m_folder, m_extension);
    if (!path)
        return;
    // The list is refilled only when the write succeeds.
    if (WriteTo(*path))
        FillList();
}

void CSettingsListPage::Update()
{
    const std::string path = SelectedPath();
    if (path.empty())
        return;
    // The list is refilled even when the write fails.
    WriteTo(path);
    FillList();
}

void CSettingsListPage::Delete()
{
    const QListWidgetItem* item = m_list->currentItem();
    const std::string path = SelectedPath();
    // An empty path also covers a null current item, so item is dereferenced only when an entry is
    // selected.
    if (path.empty())
        return;
    if (AskYesNo("Delete \"" + item->text().toStdString() + "\"?")) {
        if (int error = 0; !AtomicFile::Remove(path, &error))
            ShowMessage("Can't delete \"" + path + "\"" + ReasonText(error));
    }
    // The list is refilled even when the user declines or the removal fails.
    FillList();
}

void CSettingsListPage::ChooseFolder()
{
    if (!FolderChooserSlot())
        return;
    // The current folder is passed cut to its first 259 characters.
    const auto chosen = FolderChooserSlot()(m_folder.substr(0, 259), "Select output directory");
    if (!chosen)
        return;
    // The chooser returns the folder without a trailing "/", so one is appended to keep
    // SelectedPath and Pattern working; the change lasts only as long as this page object.
    m_folder = *chosen + "/";
    FillList();
}

} // namespace kv
