// The KV program. The arguments are looked at first: "--help" and "--version" print and end;
// any of mdr=, bump=, normal=, image= makes a windowless batch run (no window system
// needed); otherwise the main window opens, when there is a display to open it on.
#include "gui/app/BatchRun.h"
#include "gui/app/CmdLineInfo.h"
#include "gui/app/ProfileSettings.h"
#include "gui/app/KVApp.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The windowless batch run: only a QCoreApplication, for the profile.
int RunBatch(const kv::CCmdLineInfo& info, int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(kv::ProfileSettings::kOrganisation);
    QCoreApplication::setApplicationName(kv::ProfileSettings::kApplication);
    return kv::RunBatch(info);
}

// A display that is named but cannot be reached ends Qt's start with a fatal message (and
// an abort): the program says what the window needs and exits 1 instead.
QtMessageHandler g_previousHandler = nullptr;

void StartupMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtFatalMsg) {
        if (g_previousHandler)
            g_previousHandler(type, context, text);
        return;
    }
    (void)text; // Qt's own text blames the installation; the warnings before it name the display
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr,
                 "The window needs a display, and the one named cannot be opened (DISPLAY=%s): to render without "
                 "a window, name a picture to write, for example KV image=world.png (KV --help lists the options)\n",
                 display ? display : "");
    std::fflush(stderr);
    std::_Exit(1);
}

int RunInteractive(const kv::CCmdLineInfo& info, int argc, char** argv)
{
    const std::string noDisplay = kv::CCmdLineInfo::NoDisplayReason(
        std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
    if (!noDisplay.empty()) {
        // A misspelt option is named first: it is likely why no picture was asked for.
        for (const std::string& unknown : info.unknown)
            std::fprintf(stderr, "unknown option %s\n", unknown.c_str());
        std::fprintf(stderr, "%s\n", noDisplay.c_str());
        return 1;
    }
    g_previousHandler = qInstallMessageHandler(StartupMessages);
    QApplication app(argc, argv);
    qInstallMessageHandler(g_previousHandler);
    kv::CKVApp kvApp;
    if (!kvApp.InitInstance(info)) {
        kvApp.ExitInstance();
        return 1;
    }
    return kvApp.Run();
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const kv::CCmdLineInfo info = kv::CCmdLineInfo::Parse(arguments);
    if (info.help || info.version) {
        const std::string text = info.help ? kv::CCmdLineInfo::HelpText() : kv::CCmdLineInfo::VersionText();
        std::fputs(text.c_str(), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    if (info.IsBatch())
        return RunBatch(info, argc, argv);
    return RunInteractive(info, argc, argv);
}
