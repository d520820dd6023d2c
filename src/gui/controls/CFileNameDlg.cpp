/*
 * Asks for a setting name and turns it into fullPath from folder, name and extension. The dialog
 * accepts when the file exists and the overwrite question is answered yes, or when a file could be
 * made at that path. askOverwrite holds the question as a replaceable function object. showEvent
 * loads name into the edit each time the dialog opens.
 */
#include "gui/controls/CFileNameDlg.h"

#include "base/MessageService.h"
#include "gui/controls/DialogData.h"
#include "gui/controls/DialogParts.h"
#include "platform/AtomicFile.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

#include <filesystem>

namespace kv {

namespace {

// Whether a save could make the file: a temporary is made beside it and removed again, so
// that a save that fails later leaves no empty file behind.
bool CanMake(const std::string& path, int& error)
{
    return AtomicFile::CanCreate(path, &error);
}

} // namespace

CFileNameDlg::CFileNameDlg(QWidget* parent) : QDialog(parent), m_edit(MakeEdit(this, 5206))
{
    setWindowTitle("Enter Setting Name");
    m_edit->setMaxLength(kMaxName);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    layout->addWidget(MakeButtons(this));
    // accept calls whatever is stored in askOverwrite; this default maps the message box's Yes, No
    // and Cancel onto the Overwrite values.
    askOverwrite = [this] {
        const auto answer = QMessageBox::question(this, windowTitle(), "Overwrite existing file?",
                                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        return answer == QMessageBox::Yes ? Overwrite::kYes
               : answer == QMessageBox::No ? Overwrite::kNo
                                           : Overwrite::kCancel;
    };
}

void CFileNameDlg::showEvent(QShowEvent* event)
{
    // Fills the edit with name every time the dialog opens, so a caller sets name before showing
    // it.
    m_edit->setText(QString::fromStdString(name));
    QDialog::showEvent(event);
}

void CFileNameDlg::accept()
{
    const QString trimmed = m_edit->text().trimmed();
    // The trimmed text is written back so the edit shows what will be used; an empty name leaves
    // the dialog open.
    m_edit->setText(trimmed);
    if (trimmed.isEmpty())
        return;
    name = trimmed.toStdString();
    std::string dir = folder;
    // A slash is added only when the folder lacks one: folder "maps", name "road" and extension
    // "ext" give "maps/road.ext".
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    fullPath = dir + name + "." + extension;

    std::error_code ec;
    // The error_code overload does not throw; if the check fails, the file is treated as absent.
    if (std::filesystem::exists(fullPath, ec)) {
        switch (askOverwrite()) {
        case Overwrite::kYes:
            QDialog::accept();
            return;
        case Overwrite::kNo:
            // No leaves the dialog open for another name, while Cancel closes it as rejected.
            return;
        case Overwrite::kCancel:
            QDialog::reject();
            return;
        }
    }
    // A name is one file of the folder: a separator in it is no valid name.
    int error = 0;
    bool written = name.find('/') == std::string::npos && CanMake(fullPath, error);
    // When the first try fails, the folder is created (one level only) and the test runs once
    // more.
    if (!written && name.find('/') == std::string::npos && !dir.empty()) {
        std::filesystem::create_directory(dir, ec);
        written = CanMake(fullPath, error);
    }
    if (!written) {
        ShowMessage("Can't write to \n\"" + fullPath + "\"" + ReasonText(error) +
                    "\nPlease ensure that it is a valid file name");
        return;
    }
    QDialog::accept();
}

} // namespace kv
