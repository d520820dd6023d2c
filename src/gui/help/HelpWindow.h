// The program's help window: pages shipped in the "help" folder beside the program, shown in
// a text browser. The folder's "contexts.txt" maps each help context number (and each named
// topic) to its page; a context or topic without a written page opens the contents page.
#pragma once

#include "gui/controls/ApplicationFilter.h"

#include <QString>
#include <QWidget>

#include <map>

class QTextBrowser;

namespace kv {

class CHelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit CHelpWindow(QWidget* parent = nullptr);

    static constexpr const char* kContentsPage = "contents.html";
    static constexpr const char* kIndexFile = "contexts.txt";

    // The folder of the help pages: "help" beside the program, else the build's own.
    static QString Folder();
    // The page (and "#anchor") the index names for a key (a context number in decimal, or a
    // topic name); an empty text when the index has none.
    static QString TargetOf(const QString& key);
    // Every entry of the index, key to target.
    static std::map<QString, QString> ReadIndex();

    // Shows the target's page (the contents page when it names no existing page).
    void Open(const QString& target);
    void OpenContents();
    QTextBrowser* Browser() const { return m_browser; }

private:
    QTextBrowser* m_browser;
};

// Help on `window` (F1): a window with a Help button opens what that button opens (a
// dialog's topic, a sheet's current page); another window its title's topic when one is
// written; the main window, or none, the contents.
void ShowHelpFor(QWidget* window);
// Context help (Shift+F1): the cursor turns into a question mark and the next click opens
// the help of the window clicked in (without acting on the click); Esc or a click outside
// the program's windows ends it without help.
void StartContextHelp();
void EndContextHelp();
bool ContextHelpActive();

// Installed on the application: F1 is help on the window in front, Shift+F1 context help,
// in every window, modal dialogs included.
class HelpKeys : public ApplicationFilter {
    Q_OBJECT
public:
    explicit HelpKeys(QObject* parent = nullptr) : ApplicationFilter(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Installs the help viewer service that shows the window (made on first use, above the
// modal dialog that asked, so it stays usable while that dialog waits).
void InstallHelpWindow();
void RemoveHelpWindow();
// The help window when one has been made (null before the first request).
CHelpWindow* CurrentHelpWindow();

} // namespace kv
