/*
 * Checks the main window and the command system with GoogleTest on Qt widgets, at three levels:
 * plain value types (the encoded window placement, the command table, a CommandRouter over
 * hand-made targets), a CMainFrame built on its own with a CommandRouter and CommandActions, and
 * whole start-to-exit runs through RunningApp. A ScratchProfile carries settings from one
 * RunningApp to the next within a test, which is how placement, bar layout and the clean-exit
 * marker are checked across restarts. Dialogs are answered by installing hook objects
 * (SetTerrainDialogs, SetFileChoice, SetExportDialogs, ModalAnswerer, the scripted message
 * service), and the previous hook is put back afterwards. Commands go from id to target through
 * the router, and Update gives the enabled, checkable and checked state that the menus show.
 * Process-wide state such as g_abortValue and the undo list is shared between tests, and a test
 * resets it where it depends on it or changes it.
 */
#include <sstream>
#include <set>
// The main window: placement record, bar layout, command table and routing, the
// application's start-up to exit in process, the document's file commands.
#include "AppFixtures.h"
#include "DialogDriver.h"
#include "DocumentFixtures.h"
#include "QtTestApp.h"
#include "ViewFixtures.h"

#include "base/AppFolders.h"
#include "base/raster/ImageCodecs.h"
#include "base/raster/VideoBuffer.h"
#include "base/Undo.h"
#include "document/CKVDoc.h"
#include "document/DocumentCommands.h"
#include "document/NewWorldWizardSteps.h"
#include "exchange/ExportDialogs.h"
#include "gui/app/DocManager.h"
#include "gui/app/KVApp.h"
#include "gui/app/ProfileSettings.h"
#include "gui/commands/CommandIds.h"
#include "gui/commands/CommandTable.h"
#include "gui/controls/CXListBox.h"
#include "document/ColorLinks.h"
#include "gui/dialogs/CSingleEditDlgFace.h"
#include "gui/dialogs/FileChoice.h"
#include "gui/frame/CMainFrame.h"
#include "gui/frame/WindowPlacement.h"
#include "gui/progress/CProgressDlg.h"
#include "gui/view/MapWidget.h"
#include "base/Undo.h"
#include "base/layers/ImageOverlay.h"
#include "document/TerrainDialogs.h"
#include "gui/controls/CColorKeyDlg.h"
#include "view/ViewInput.h"
#include "view/tools/MouseTool.h"
#include "world/SurfMap.h"

#include <algorithm>
#include <map>
#include <string>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QGridLayout>
#include <QMenu>
#include <QMenuBar>
#include <QLabel>
#include <QLineEdit>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QWizard>
#include <QWindow>

#include <filesystem>
#include <fstream>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::cmd;

using kvtest::RunningApp;
using kvtest::ScratchProfile;
using kvtest::CommandsWithoutAction;

// Encodes a maximised placement of 600 by 400 at (10, 20) and checks the text: 88 hex characters,
// two per byte, so 44 bytes, with a fixed 24-character head; decoding and then encoding gives the
// same text back.
TEST(WindowPlacement, RecordRoundTripsAndMinimisedComesBackNormal)
{
    WindowPlacement p;
    p.showCmd = WindowPlacement::kShowMaximized;
    p.left = 10;
    p.top = 20;
    p.right = 610;
    p.bottom = 420;
    const std::string text = p.Encode();
    ASSERT_EQ(text.size(), 88u);
    EXPECT_EQ(text.substr(0, 24), "2C0000000000000003000000");
    // Lower-case a to f would fail this check, so this record must be written in upper case.
    for (char c : text)
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));
    // Decode gives an empty result for text it cannot read, and ASSERT_TRUE tests for that before
    // back is dereferenced.
    auto back = WindowPlacement::Decode(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Encode(), text);
    // Lower case reads the same.
    std::string lower = text;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_TRUE(WindowPlacement::Decode(lower));
    // Re-encoding what the lower-case text decodes to gives the original upper-case text, so case
    // is folded on reading and not kept.
    EXPECT_EQ(WindowPlacement::Decode(lower)->Encode(), text);

    // A placement saved as minimised decodes with showCmd set to normal in its place.
    p.showCmd = WindowPlacement::kShowMinimized;
    back = WindowPlacement::Decode(p.Encode());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->showCmd, static_cast<uint32_t>(WindowPlacement::kShowNormal));
}

// Decode must refuse each text in cases, and ApplyTo must refuse a rectangle that lies on no
// screen while leaving the widget's size untouched.
TEST(WindowPlacement, GarbageShortOrWrongLengthRecordsAreIgnored)
{
    // good adds right and bottom to a default record, which gives it a non-empty rectangle, so its
    // own encoding decodes and only the edits below make it fail.
    WindowPlacement good;
    good.right = 300;
    good.bottom = 200;
    std::string wrongLength = good.Encode();
    // The first two hex digits hold the record's length: this turns 2C, which is 44 and matches
    // the 44 bytes of 88 characters, into 3C, which is 60, so the length check fails although
    // every character is valid hex.
    wrongLength[0] = '3'; // length 0x3C
    // In turn: empty text, non-hex text, one byte short (86 characters), a wrong length field, the
    // right length made of non-hex characters, and a default record whose rectangle is empty.
    const std::string cases[] = {"", "ZZZZ", good.Encode().substr(0, 86), wrongLength, std::string(88, 'Q'),
                                 WindowPlacement().Encode() /* empty rectangle */};
    for (const std::string& text : cases)
        EXPECT_FALSE(WindowPlacement::Decode(text)) << text;

    // TestApp() is called before the first QWidget is built.
    TestApp();
    QWidget w;
    w.resize(321, 234);
    WindowPlacement offScreen = good;
    // left and right both become -100000, then left moves to -100300: a 300-wide rectangle far to
    // the left of any screen, which ApplyTo refuses.
    offScreen.left = offScreen.right = -100000;
    offScreen.left -= 300;
    EXPECT_FALSE(offScreen.ApplyTo(w));
    // A refused placement leaves the widget at the size set above.
    EXPECT_EQ(w.size(), QSize(321, 234));
}

TEST(CommandTable, EveryCommandIdHasOneRow)
{
    // Ids chosen by different parts of the program must never meet: a second row would give
    // one QAction two menu entries and send one of the two commands to the other's handler.
    std::map<int, std::string> seen;
    for (const CommandDef& row : CommandRows()) {
        // Rows with id 0 are skipped, so any number of them may share that id.
        if (row.id == 0)
            continue;
        // emplace keeps the first text for an id; when fresh is false, it points at that first
        // row, so the message names both texts. A null text is kept as empty.
        const auto [it, fresh] = seen.emplace(row.id, row.text ? row.text : "");
        EXPECT_TRUE(fresh) << "id " << row.id << " is both \"" << it->second << "\" and \"" << (row.text ? row.text : "")
                           << "\"";
    }
}

// Checks how a command's text splits at the tab into label and shortcut, and how a CommandRouter
// picks, asks and runs one of four targets.
TEST(CommandTable, LabelsKeysAndRouting)
{
    EXPECT_EQ(CommandActions::LabelOf("&Open...\tCtrl+O"), "&Open...");
    EXPECT_EQ(CommandActions::KeyOf("&Open...\tCtrl+O"), "Ctrl+O");
    // Text with no tab has no key, and KeyOf gives empty text.
    EXPECT_EQ(CommandActions::KeyOf("E&xit"), "");

    // A target that owns the ids listed in ids, reports every owned command as enabled or disabled
    // by one flag, and records each id it runs.
    struct Target : CommandTarget {
        std::vector<int> ids;
        bool enabled = true;
        std::vector<int> ran;
        bool HasCommand(int id) const override { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
        void OnCommand(int id) override { ran.push_back(id); }
        void OnUpdateCommand(int, CommandState& state) override { state.enabled = enabled; }
    };
    Target view, doc, frame, app;
    view.ids = {1, 2};
    doc.ids = {2, 3};
    doc.enabled = false;
    frame.ids = {4};
    app.ids = {3, 5};
    CommandRouter router;
    // The order given here is the order of asking: view, document, frame, then app.
    router.SetTargets(&view, &doc, &frame, &app);
    // TargetOf takes the first target that owns an id: 2 is owned by view and doc, so View; 3 by
    // doc and app, so Document, although doc reports it disabled; 6 by none, so None.
    const std::pair<int, RouteTarget> routes[] = {{1, RouteTarget::View}, {2, RouteTarget::View},
                                                  {3, RouteTarget::Document}, {4, RouteTarget::Frame},
                                                  {5, RouteTarget::App}, {6, RouteTarget::None}};
    for (auto [id, target] : routes)
        EXPECT_EQ(router.TargetOf(id), target) << id;
    // An id with no target is disabled; id 3 takes doc's disabled state, not app's enabled one.
    EXPECT_FALSE(router.Update(6).enabled);
    EXPECT_FALSE(router.Update(3).enabled);
    EXPECT_FALSE(router.Execute(3)); // disabled: not run, and not passed on to the app
    EXPECT_TRUE(app.ran.empty());
    // Execute returns true after running, and only the owning target runs it: view records 2, and
    // doc runs nothing.
    EXPECT_TRUE(router.Execute(2));
    EXPECT_EQ(view.ran, std::vector<int>{2});

    // CommandActions turns table rows into QActions: the text after the tab becomes the shortcut,
    // and the rows also give the status tip and the tool tip.
    TestApp();
    CommandActions actions(router);
    EXPECT_EQ(actions.Action(kFileOpen)->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_EQ(actions.Action(kFileNew)->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    EXPECT_EQ(actions.Action(kFileSave)->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(actions.Action(kFilePrint)->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    EXPECT_EQ(actions.Action(kFileOpen)->statusTip(), "Open an existing world");
    EXPECT_EQ(actions.Action(kFileOpen)->toolTip(), "Open");
    // An id with no action gives nullptr rather than an empty action.
    EXPECT_EQ(actions.Action(1004), nullptr);
}

// A frame is built alone, with the router knowing only that frame; its bar layout is saved to the
// scratch profile and read by a second frame, and bad or foreign saved layouts are checked too.
TEST(MainFrame, BarsPalettesAndTheirLayoutState)
{
    TestApp();
    ScratchProfile scratch;
    CommandRouter router;
    CommandActions actions(router);
    {
        // The second argument false builds a frame with its bars; true, used at the end for a
        // batch run, builds none.
        CMainFrame frame(actions, false);
        router.SetTargets(nullptr, nullptr, &frame, nullptr);
        EXPECT_EQ(frame.size(), QSize(515, 375));
        EXPECT_EQ(frame.minimumSize(), QSize(240, 240));
        // Each bar's objectName is its command id as text; Qt's saveState and restoreState find
        // toolbars and dock widgets by objectName. The same id is the bar's toggle command, routed
        // to the frame.
        for (int id : {kBarWorldTools, kBarMapTools, kBarToolsPalette, kBarClimateSelector, kBarStatus}) {
            ASSERT_NE(frame.Bar(id), nullptr) << id;
            EXPECT_EQ(frame.Bar(id)->objectName(), QString::number(id));
            EXPECT_EQ(router.TargetOf(id), RouteTarget::Frame);
        }
        EXPECT_EQ(CMainFrame::PaletteColumns(frame.ToolsPalette()), 2);
        EXPECT_EQ(CMainFrame::PaletteColumns(frame.ClimatePalette()), 6);
        EXPECT_EQ(frame.WorldToolsBar()->actions().size(), 15); // 11 buttons, 4 separators
        // Empty status text shows the idle prompt rather than a blank bar.
        frame.SetStatusText(QString());
        EXPECT_EQ(frame.StatusText(), "For Help, press F1");
        frame.SetStatusText("Zoom window");
        EXPECT_EQ(frame.StatusText(), "Zoom window");

        // Once the frame shows, the world tools bar is visible and the tools palette hidden, which
        // is the default layout.
        frame.show();
        EXPECT_TRUE(frame.Bar(kBarWorldTools)->isVisible());
        EXPECT_FALSE(frame.Bar(kBarToolsPalette)->isVisible());
        EXPECT_TRUE(router.Update(kBarWorldTools).checked);
        // Running a bar's id toggles the bar, and its checked state follows the visibility.
        ASSERT_TRUE(router.Execute(kBarWorldTools));
        EXPECT_FALSE(frame.Bar(kBarWorldTools)->isVisible());
        EXPECT_FALSE(router.Update(kBarWorldTools).checked);
        router.Execute(kBarToolsPalette);
        EXPECT_TRUE(frame.Bar(kBarToolsPalette)->isVisible());
        // The layout saved here, with world tools hidden and the tools palette shown, is what the
        // next frame must restore from the profile.
        frame.SaveBarState(scratch.profile);
    }
    {
        CMainFrame frame(actions, false);
        frame.show();
        // LoadBarState returns true only when it applied the saved layout.
        ASSERT_TRUE(frame.LoadBarState(scratch.profile));
        EXPECT_FALSE(frame.Bar(kBarWorldTools)->isVisible());
        EXPECT_TRUE(frame.Bar(kBarToolsPalette)->isVisible());
    }
    // Garbage, and a layout of another set of bars, leave the defaults.
    for (const std::string& text : {std::string("!!not base64!!"), std::string("AAAA"),
                                    QByteArray("garbage that decodes").toBase64().toStdString()}) {
        // Each text goes to CBars/State, the key SaveBarState wrote: the first is not base64,
        // "AAAA" decodes to three zero bytes, and the third decodes to bytes that are no layout.
        // Each load fails, and the world tools bar stays visible as by default.
        scratch.profile.WriteString("CBars", "State", text);
        CMainFrame frame(actions, false);
        frame.show();
        EXPECT_FALSE(frame.LoadBarState(scratch.profile)) << text;
        EXPECT_TRUE(frame.Bar(kBarWorldTools)->isVisible());
    }
    {
        // A layout saved under kBarStateVersion + 1 is refused, because QMainWindow::restoreState
        // returns false when the version differs.
        CMainFrame other(actions, false);
        const QByteArray state = other.saveState(CMainFrame::kBarStateVersion + 1);
        scratch.profile.WriteString("CBars", "State", state.toBase64().toStdString());
        CMainFrame frame(actions, false);
        EXPECT_FALSE(frame.LoadBarState(scratch.profile));
    }
    // A batch run has no bars.
    CMainFrame batch(actions, true);
    // With no bars, Bar and ToolsPalette give nullptr, so callers of a batch frame must check
    // before use.
    EXPECT_EQ(batch.Bar(kBarWorldTools), nullptr);
    EXPECT_EQ(batch.ToolsPalette(), nullptr);
}

// In startup mode the frame holds 512 by 384 whatever resize asks; leaving the mode lets resize
// work again.
TEST(MainFrame, StartupGuideKeepsTheWindowAt512By384)
{
    TestApp();
    CommandRouter router;
    CommandActions actions(router);
    CMainFrame frame(actions, false);
    frame.SetStartupMode(true);
    frame.resize(800, 600);
    EXPECT_EQ(frame.size(), QSize(512, 384));
    frame.SetStartupMode(false);
    frame.resize(800, 600);
    EXPECT_EQ(frame.size(), QSize(800, 600));
}

// Closing while a progress dialog runs does not close at once: it sets the global abort value that
// the long operation sees, and the close is posted again so that it finishes once the dialog goes.
TEST(MainFrame, ClosingDuringALongOperationAbortsItAndClosesAfterwards)
{
    TestApp();
    CommandRouter router;
    CommandActions actions(router);
    CMainFrame frame(actions, false);
    frame.show();
    CProgressDlg progress;
    // Create returns 1 here; the abort value must start at 0, or the check after close would prove
    // nothing.
    ASSERT_EQ(progress.Create(&frame), 1);
    ASSERT_EQ(g_abortValue.load(), 0);
    frame.close();
    // The frame is still visible because the close became an abort request.
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(g_abortValue.load(), kAbortValue);
    // The operation sees the value and ends; the re-posted close then goes through.
    progress.DestroyWindow();
    // processEvents lets the re-posted close run; WaitUntil calls this until it returns true.
    EXPECT_TRUE(kvtest::WaitUntil([&] {
        QCoreApplication::processEvents();
        return !frame.isVisible();
    }));
    // g_abortValue is process-wide, so it is put back to 0; otherwise long operations in later
    // tests would see an abort at once.
    g_abortValue = 0;
}

// ---------------------------------------------------------------- the application in process

TEST(KVApp, StartToExitWritesPlacementBarsAndTheCleanExitMarker)
{
    // A full run through RunningApp: while it runs, Settings/Running is 1; a clean exit writes 0,
    // the window placement, the bar layout and Tools/Ofs, and the next run reads them back.
    ScratchProfile scratch;
    {
        RunningApp run(scratch);
        ASSERT_TRUE(run.started);
        CMainFrame* frame = run.app.MainFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(scratch.profile.GetInt("Settings", "Running", 0), 1);
        // The title is the document's title, Untitled for a new world, followed by the program
        // name.
        EXPECT_EQ(frame->windowHandle()->title(), "Untitled - Kelvane Pro");
        EXPECT_EQ(run.app.Splash(), nullptr); // hidden once the window shows
        frame->resize(640, 480);
        frame->Bar(kBarMapTools)->hide();
        // kAppExit through the router takes the menu's exit path, so the exit steps have run
        // before the scope ends.
        run.app.Router().Execute(kAppExit);
        EXPECT_FALSE(frame->isVisible());
    }
    EXPECT_EQ(scratch.profile.GetInt("Settings", "Running", 1), 0);
    // right minus left gives the 640 width set by resize, and bottom minus top the 480 height.
    const auto placement = WindowPlacement::Read(scratch.profile);
    ASSERT_TRUE(placement);
    EXPECT_EQ(placement->right - placement->left, 640);
    EXPECT_EQ(placement->bottom - placement->top, 480);
    // The bar layout is stored as text under CBars/State; this line checks only that it is there,
    // and the restart below checks its content.
    EXPECT_FALSE(scratch.profile.GetString("CBars", "State", "").empty());
    EXPECT_EQ(scratch.profile.GetInt("Tools", "Ofs", 0), 50000);

    // The next run restores both.
    {
        RunningApp run(scratch);
        ASSERT_TRUE(run.started);
        EXPECT_EQ(run.app.MainFrame()->size(), QSize(640, 480));
        // The map tools bar hidden before the exit stays hidden.
        EXPECT_FALSE(run.app.MainFrame()->Bar(kBarMapTools)->isVisible());
    }
    // A run that did not end cleanly: neither is restored, once.
    scratch.profile.WriteInt("Settings", "Running", 1);
    {
        // With Running left at 1, the profile looks like a run that never reached its exit steps.
        RunningApp run(scratch);
        // Prefs().DT is 1 in such a run, and the frame takes CMainFrame::DefaultGeometry of the
        // primary screen's free area rather than the saved placement.
        EXPECT_EQ(run.app.Prefs().DT, 1);
        EXPECT_EQ(run.app.MainFrame()->geometry(),
                  CMainFrame::DefaultGeometry(QGuiApplication::primaryScreen()->availableGeometry()));
        // The map tools bar hidden earlier shows again, so the saved bar layout was not loaded
        // either.
        EXPECT_TRUE(run.app.MainFrame()->Bar(kBarMapTools)->isVisible());
    }
    // "default" on the command line does the same.
    CCmdLineInfo info;
    // ParseParam with -default fills a CCmdLineInfo, which RunningApp hands to the start-up; DT
    // and the bars then come out as after an unclean exit.
    info.ParseParam("-default");
    {
        RunningApp run(scratch, info);
        EXPECT_EQ(run.app.Prefs().DT, 1);
        EXPECT_TRUE(run.app.MainFrame()->Bar(kBarMapTools)->isVisible());
    }
    // A garbage placement gives the default size.
    scratch.profile.WriteString("", "Placement", "0123456789");
    {
        // The ten characters written to Placement are far from the 88 that a record needs, so
        // Decode refuses them and the default geometry is used.
        RunningApp run(scratch);
        EXPECT_EQ(run.app.MainFrame()->geometry(),
                  CMainFrame::DefaultGeometry(QGuiApplication::primaryScreen()->availableGeometry()));
    }
}

// Exit while a settings sheet and the floating bars show: every window goes with the main
// window, the program's event loop ends, the exit steps run (the clean-exit marker) and the
// save question comes once.
TEST(KVApp, ExitEndsTheEventLoopWhateverSheetOrBarShows)
{
    // The exit code a timed-out loop ends with, distinct from the 0 of a clean exit, so that a
    // hang shows as a failed EXPECT rather than a test that never ends.
    constexpr int kHeldUp = 99;
    // Which window a quit meets first varies from run to run: each case runs three times.
    for (const int sheet : {kLightingAndColor, kWorldSettings, kLightingAndColor, kWorldSettings, kLightingAndColor,
                            kWorldSettings}) {
        // Each pass has its own profile and running app, so no window or setting of one pass
        // reaches the next.
        ScratchProfile scratch;
        RunningApp run(scratch);
        ASSERT_TRUE(run.started);
        CKVApp& app = run.app;
        // The first id opens the settings sheet and the others toggle their bars on, so all five
        // are open when exit runs.
        for (const int shown : {sheet, kBarViewProperties, kBarClimateSelector, kBarColorKey, kBarToolsPalette})
            app.Router().Execute(shown);
        // Five rounds of events let the sheet and the floating bars show before the exit.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // A modified document makes the exit ask to save; the scripted No answers that question
        // without saving.
        app.Document()->SetModifiedFlag(true);
        app.Messages().Script({QtMessageService::kNo});
        // A loop that does not end is ended here, with a result of its own.
        QTimer guard;
        guard.setSingleShot(true);
        // After 10 seconds the guard ends the loop with kHeldUp, so app.Run() returns 99 and the
        // EXPECT below fails.
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(kHeldUp); });
        guard.start(10000);
        // Posted with no delay on app, this runs as soon as app.Run() has its event loop going, so
        // the exit starts inside the loop that it must end.
        QTimer::singleShot(0, &app, [&app] { app.Router().Execute(kAppExit); });
        // Run() returns the loop's exit code, which is 0 when the exit ended it.
        EXPECT_EQ(app.Run(), 0) << sheet;
        // The guard is stopped so that it cannot fire in a later pass.
        guard.stop();
        // The window system's own quit after the last window closed may still be queued:
        // spent here, so that it closes nothing of a later test.
        QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::Quit);
        // Every top-level widget, sheets and floating bars included, must be hidden after the
        // exit.
        for (QWidget* window : QApplication::topLevelWidgets())
            EXPECT_FALSE(window->isVisible()) << sheet << " " << window->metaObject()->className() << " "
                                              << window->windowTitle().toStdString();
        // Running back at 0 shows that the exit steps ran even with a sheet open.
        EXPECT_EQ(scratch.profile.GetInt("Settings", "Running", 1), 0) << sheet;
        const auto& shown = app.Messages().Shown();
        // Exactly one save question, naming Untitled: the scripted answer covers one question, and
        // a second would come from another close path.
        EXPECT_EQ(std::count(shown.begin(), shown.end(), "Save changes to Untitled?"), 1) << sheet;
    }
}

namespace {

// Runs the posted work (a floating bar finds its place once the window has settled).
void Settle()
{
    // Each round runs what is already posted, so work posted by earlier work also gets its turn.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Shows a floating bar from the View menu and returns where it opened; hidden again.
QRect OpenBar(RunningApp& run, int id)
{
    // The first Execute shows the bar and the second hides it, so the bar is left hidden.
    run.app.Router().Execute(id);
    Settle();
    // frameGeometry includes the window frame and, for a floating bar, is in screen coordinates,
    // so it can be compared with MenuBarOnScreen.
    const QRect at = run.app.MainFrame()->Bar(id)->frameGeometry();
    run.app.Router().Execute(id);
    return at;
}

QRect MenuBarOnScreen(CMainFrame& frame)
{
    // The menu bar's rectangle in screen coordinates, built from its origin mapped to global and
    // its own size.
    return QRect(frame.menuBar()->mapToGlobal(QPoint(0, 0)), frame.menuBar()->size());
}

} // namespace

// The places where the color key and climate bars open at the first start are the reference: after
// restarts they open there again, a moved bar keeps its new place, and a place over the menus or
// off every screen is replaced.
TEST(KVApp, FloatingBarsOpenInsideTheWindowAfterARestart)
{
    const int bars[] = {kBarColorKey, kBarClimateSelector};
    // Where each opens at the first start.
    std::map<int, QRect> first;
    {
        // A fresh profile has no saved layout, so these are the places that the frame picks
        // itself.
        ScratchProfile fresh;
        RunningApp run(fresh);
        ASSERT_TRUE(run.started);
        Settle();
        for (int id : bars)
            first[id] = OpenBar(run, id);
    }
    // Start, exit without showing them, start again: they open where they did at first,
    // not over the menus.
    ScratchProfile scratch;
    {
        RunningApp run(scratch);
        Settle();
        run.app.Router().Execute(kAppExit);
    }
    {
        RunningApp run(scratch);
        Settle();
        for (int id : bars) {
            const QRect at = OpenBar(run, id);
            EXPECT_EQ(at, first[id]) << id;
            // A bar over the menu bar would cover the menus, so its rectangle must not meet the
            // menu bar's.
            EXPECT_FALSE(at.intersects(MenuBarOnScreen(*run.app.MainFrame()))) << id;
        }
        // A bar shown and moved in this run keeps that place in the next.
        run.app.Router().Execute(kBarColorKey);
        Settle();
        // The shown color key bar is moved 30 right and 40 down from its first place, and the exit
        // below saves that.
        run.app.MainFrame()->ColorKeyBar()->move(first[kBarColorKey].topLeft() + QPoint(30, 40));
        run.app.Router().Execute(kAppExit);
    }
    {
        RunningApp run(scratch);
        Settle();
        // The next run restores exactly the moved place.
        EXPECT_EQ(run.app.MainFrame()->ColorKeyBar()->frameGeometry().topLeft(),
                  first[kBarColorKey].topLeft() + QPoint(30, 40));
        // Saved off every screen, or over the menu bar: moved inside the window.
        const QPoint menus = MenuBarOnScreen(*run.app.MainFrame()).topLeft();
        // The color key bar is put at the menu bar's corner and the climate palette far off every
        // screen at -5000, -5000; the exit below saves both places.
        run.app.MainFrame()->ColorKeyBar()->move(menus);
        run.app.MainFrame()->ClimatePalette()->show();
        Settle();
        run.app.MainFrame()->ClimatePalette()->move(-5000, -5000);
        run.app.Router().Execute(kAppExit);
    }
    {
        RunningApp run(scratch);
        Settle();
        // The color key bar is moved back to its first place, off the menus.
        EXPECT_EQ(run.app.MainFrame()->ColorKeyBar()->frameGeometry().topLeft(), first[kBarColorKey].topLeft());
        // The climate palette opens just right of the color key bar: QRect::topRight lies at left
        // + width - 1, so adding (1, 0) gives the first column past the color key bar's frame.
        EXPECT_EQ(run.app.MainFrame()->ClimatePalette()->frameGeometry().topLeft(),
                  first[kBarColorKey].topRight() + QPoint(1, 0));
    }
}

// Checks which target the built application gives each command, and the states that depend on the
// document and on the render.
TEST(KVApp, RoutingOfTheBuiltCommands)
{
    ScratchProfile scratch;
    RunningApp run(scratch);
    ASSERT_TRUE(run.started);
    CommandRouter& router = run.app.Router();
    // 33030 is the first item of the Global Lower submenu, and 33156 the command that the overlay
    // test below uses to drop all overlays; 33133 has no target.
    const std::pair<int, RouteTarget> routes[] = {
        {kFilePrint, RouteTarget::View},         {kFilePrintPreview, RouteTarget::View},
        {kFileSave, RouteTarget::Document},      {kFileSaveAs, RouteTarget::Document},
        {kMapRegenerate, RouteTarget::Document}, {kBarStatus, RouteTarget::Frame},
        {kFileSaveSphereMap, RouteTarget::Document}, {kFileSaveIcosahedral, RouteTarget::Document},
        {kFileSaveSpinSequence, RouteTarget::Document}, {kFileExportVRML, RouteTarget::Document},
        {kFileNew, RouteTarget::App},            {kFileOpen, RouteTarget::App},
        {kFilePrintSetup, RouteTarget::App},     {kAppExit, RouteTarget::App},
        {kAppAbout, RouteTarget::App},           {kEditPreferences, RouteTarget::App},
        {kFileMruFirst, RouteTarget::App},       {kToolZoomWindow, RouteTarget::View},
        {33030, RouteTarget::View},              {kBarColorKey, RouteTarget::Frame},
        {33156, RouteTarget::View},              {33133, RouteTarget::None}, // no such bar
    };
    for (auto [id, target] : routes)
        EXPECT_EQ(router.TargetOf(id), target) << id;
    // An id with no target is disabled, like id 6 in the router test above.
    EXPECT_FALSE(router.Update(33133).enabled);

    CKVDoc& doc = *run.app.Document();
    // Save follows the modified flag: it is disabled for an unmodified document and enabled once
    // the document is marked modified.
    doc.SetModifiedFlag(false);
    EXPECT_FALSE(router.Update(kFileSave).enabled);
    doc.SetModifiedFlag(true);
    EXPECT_TRUE(router.Update(kFileSave).enabled);
    EXPECT_TRUE(router.Update(kFileSaveAs).enabled);

    // The idle ticks after each batch of events render the world; Print waits for it.
    CKVView& view = run.app.Map()->View();
    // Each call spins a real QEventLoop for 20 ms, so the loop waits for events and the idle ticks
    // run, until the view reports its last pass.
    ASSERT_TRUE(kvtest::WaitUntil([&] {
        QEventLoop loop; // a loop that waits for events, as the program's does
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
        return view.GetPass() == CKVView::kPassReported;
    }));
    EXPECT_EQ(view.GetPass(), CKVView::kPassReported);
    EXPECT_TRUE(router.Update(kFilePrint).enabled);
    view.OnUpdate(kHintChannels); // a restart from pass 0 ...
    view.RestartRender();
    // The wait ends once render preparation succeeds or a pass has begun; the worker is then
    // stopped so the pass cannot finish before the check.
    ASSERT_TRUE(kvtest::WaitUntil([&] { return view.PrepareRender() || view.GetPass() > 0; }));
    view.StopRenderWorker();
    // The check applies only when a pass above 0 has begun: a render under way but not yet
    // reported keeps Print disabled.
    if (view.GetPass() > 0) {
        EXPECT_FALSE(router.Update(kFilePrint).enabled);
    }
    // Recent files appear in the File menu as they are used.
    EXPECT_FALSE(router.Update(kFileMruFirst).enabled);
}

namespace {

// Answers the global commands' value dialog with a fixed value.
struct GlobalAnswer : TerrainDialogs {
    // The constructor installs this object as the dialog hook and keeps the one it replaced, and
    // the destructor puts that one back, so the hook lasts exactly as long as the object.
    explicit GlobalAnswer(float v) : value(v) { previous = SetTerrainDialogs(this); }
    ~GlobalAnswer() override { SetTerrainDialogs(previous); }
    // Sets the dialog's value and returns true as if OK were pressed; asked counts how often a
    // command asked.
    bool RunSingleEdit(CSingleEditDlg& dialog) override
    {
        ++asked;
        dialog.value = value;
        return true;
    }
    float value;
    int asked = 0;
    TerrainDialogs* previous = nullptr;
};

// The menu of the menu bar's entry `text` (the last such); null when there is none.
QMenu* BarMenu(CMainFrame& frame, const QString& text)
{
    QMenu* menu = nullptr;
    // The match includes the & key marker, as in "&Tools"; a later match replaces an earlier one,
    // so the last is returned.
    for (QAction* top : frame.menuBar()->actions())
        if (top->text() == text)
            menu = top->menu();
    return menu;
}

} // namespace

// Each tool command sets the view input's current tool id and family bits, and afterwards it is
// the only tool command shown checked.
TEST(KVApp, ToolCommandsChooseTheirToolsAndShowItChecked)
{
    ScratchProfile scratch;
    RunningApp run(scratch);
    ASSERT_TRUE(run.started);
    CommandRouter& router = run.app.Router();
    ViewInput& input = run.app.Map()->Input();
    // P marks the painting family; brush, pencil and crater are the only cases in it, and no case
    // is an overlay tool.
    constexpr int P = ViewInput::kPaintingFamily;
    const struct {
        int command, tool, family;
    } cases[] = {
        {kToolZoomWindow, 1, 0},      {kToolPan, 2, 0},
        {kToolRecenter, 17, 0},       {kToolSelectFreehand, 18, 0},
        {kToolSelectPolygon, 19, 0},  {kToolSelectRectangle, 20, 0},
        {kToolSelectEllipse, 21, 0},  {kToolSelectBrush, 22, P},
        {kToolSelectPencil, 23, P},   {kToolWandAltitude, 24, 0},
        {kToolWandRainfall, 25, 0},   {kToolWandTemperature, 26, 0},
        {kToolWandClimate, 27, 0},    {kToolRuler, 28, 0},
        {kToolCrater, 30, P},         {kToolSelectColorPicker, 34, 0},
        {kToolOverlayColorPicker, 44, 0}, {kToolGradientOffset, 39, 0},
        {kToolGradientRoughness, 41, 0}, {kToolGradientRainfall, 42, 0},
        {kToolGradientTemperature, 43, 0},
    };
    // The commands in cases all differ, so each Execute changes the tool; running the current
    // tool's command again would clear it instead, as checked below.
    for (const auto& c : cases) {
        ASSERT_NE(FindCommand(c.command), nullptr) << c.command;
        EXPECT_TRUE(router.Update(c.command).enabled) << c.command;
        ASSERT_TRUE(router.Execute(c.command)) << c.command;
        EXPECT_EQ(input.CurrentId(), c.tool) << c.command;
        // Only the painting-family and overlay bits are compared, so other bits of the tool's code
        // do not matter here.
        EXPECT_EQ(input.CurrentCode() & (P | ViewInput::kOverlayTool), c.family) << c.command;
        const CommandState state = router.Update(c.command);
        EXPECT_TRUE(state.checkable && state.checked) << c.command;
        // While this tool is current, every other tool command in cases must show unchecked.
        for (const auto& other : cases)
            if (other.command != c.command) {
                ASSERT_FALSE(router.Update(other.command).checked) << c.command << " checks " << other.command;
            }
    }
    // Choosing the current tool again gives the no-action tool.
    router.Execute(kToolRuler);
    // The first Execute selects the ruler, tool 28; this second one finds it current and clears
    // the tool to 0.
    router.Execute(kToolRuler);
    EXPECT_EQ(input.CurrentId(), 0);
    EXPECT_FALSE(router.Update(kToolRuler).checked);
    // The prescale gradient needs the prescale grid, which the default world has not.
    ASSERT_EQ(run.app.Document()->GetWorld().prescaleEnabled, 0);
    // With prescaleEnabled at 0 the prescale gradient command is disabled; Execute of a disabled
    // command returns false and leaves the tool at 0.
    EXPECT_FALSE(router.Update(kToolGradientPrescale).enabled);
    EXPECT_FALSE(router.Execute(kToolGradientPrescale));
    EXPECT_EQ(input.CurrentId(), 0);
}

// Overlay paint and erase are disabled until an overlay is active; hiding all overlays clears the
// active overlay, hides every overlay and drops an overlay tool, even one suspended under a
// temporary pan.
TEST(KVApp, OverlayToolsNeedAnActiveOverlayAndHideAllOverlaysDropsThem)
{
    ScratchProfile scratch;
    RunningApp run(scratch);
    ASSERT_TRUE(run.started);
    CommandRouter& router = run.app.Router();
    CKVDoc& doc = *run.app.Document();
    MapWidget& map = *run.app.Map();
    ViewInput& input = map.Input();
    for (int id : {kToolOverlayPaint, kToolOverlayErase}) {
        EXPECT_FALSE(router.Update(id).enabled) << id;
        EXPECT_FALSE(router.Execute(id)) << id;
    }
    EXPECT_EQ(input.CurrentId(), 0);

    // Two 16 by 8 overlays are added, and first gets opacity 200, which is 0xC8.
    ImageOverlay* first = doc.GetOverlays().AddNamed("first", 16, 8, true);
    ImageOverlay* second = doc.GetOverlays().AddNamed("second", 16, 8, true);
    first->opacity = 200;
    // The document's overlay list and the view are both given the active overlay.
    doc.GetOverlays().SetActive(first);
    map.View().SetActiveOverlay(first);
    // When overlay paint is chosen, the alpha byte 0xFF of this colour is replaced by the
    // overlay's opacity, so 0xFF123456 becomes 0xC8123456.
    input.SetDrawingColour(0xFF123456u);
    ASSERT_TRUE(router.Execute(kToolOverlayPaint));
    EXPECT_EQ(input.CurrentId(), 31);
    EXPECT_EQ(input.CurrentCode() & 0x60000000, 0x60000000);
    EXPECT_EQ(input.DrawingColour(), 0xC8123456u); // the overlay's opacity as alpha
    EXPECT_TRUE(router.Update(kToolOverlayPaint).checked);
    // The eraser starts from drawing colour 0 (the alpha still from the overlay).
    ASSERT_TRUE(router.Execute(kToolOverlayErase));
    EXPECT_EQ(input.CurrentId(), 32);
    EXPECT_EQ(input.DrawingColour(), 0xC8000000u);

    // Space held over the eraser: the temporary pan ends and the eraser goes too.
    ASSERT_TRUE(input.OnKeyDown(kKeySpace));
    ASSERT_EQ(input.CurrentId(), 2);
    // 33156 ends both the pan and the suspended eraser: the current tool is 0 and nothing is
    // suspended.
    ASSERT_TRUE(router.Execute(33156));
    EXPECT_EQ(input.CurrentId(), 0);
    EXPECT_EQ(input.SuspendedTool(), nullptr);
    EXPECT_EQ(doc.GetOverlays().GetActive(), nullptr);
    EXPECT_EQ(map.View().GetActiveOverlay(), nullptr);
    EXPECT_FALSE(first->visible);
    EXPECT_FALSE(second->visible);
    // With no active overlay, the paint tool is disabled again.
    EXPECT_FALSE(router.Update(kToolOverlayPaint).enabled);

    // A tool that is no overlay tool stays.
    doc.GetOverlays().SetActive(second);
    map.View().SetActiveOverlay(second);
    // The ruler, tool 28, is no overlay tool, so 33156 leaves it current.
    router.Execute(kToolRuler);
    router.Execute(33156);
    EXPECT_EQ(input.CurrentId(), 28);
    // Making no overlay active drops an overlay tool too.
    doc.GetOverlays().SetActive(second);
    ASSERT_TRUE(router.Execute(kToolOverlayPaint));
    // Clearing the view's active overlay drops an overlay tool on its own, without the hide-all
    // command.
    map.View().SetActiveOverlay(nullptr);
    EXPECT_EQ(input.CurrentId(), 0);
}

// Each global command asks for one value through the dialog hook and applies it to the whole grid
// as one undo step; the paint command with Shift held does the same without selecting a tool.
TEST(KVApp, GlobalCommandsRunAsTheirShiftedPaintCommandsInOneUndoStep)
{
    ScratchProfile scratch;
    RunningApp run(scratch);
    ASSERT_TRUE(run.started);
    CommandRouter& router = run.app.Router();
    CKVDoc& doc = *run.app.Document();
    MapWidget& map = *run.app.Map();
    // Undo puts a copy of the grid in place: looked up each time.
    const auto offset = [&]() -> Grid2D& { return *doc.GetWorld().Channel(kChannelLandOffset); };
    // fill sets every cell; every reports whether all cells equal v and returns false at the first
    // cell that differs.
    const auto fill = [&](float v) {
        for (std::size_t i = 0; i < offset().CellCount(); ++i)
            offset().DataAs<float>()[i] = v;
    };
    const auto every = [&](float v) {
        for (std::size_t i = 0; i < offset().CellCount(); ++i)
            if (offset().DataAs<float>()[i] != v)
                return false;
        return true;
    };
    // The value dialog of every global command is answered with 4; answer puts the previous hook
    // back when the test ends.
    GlobalAnswer answer(4.0f);
    // Each entry stands in its Global submenu of the Tools menu and is enabled; the prescale
    // ones only with the prescale grid.
    for (int id : {33030, 33035, 33040, 33117, 33181, 33111, 33034, 33199, 33185, 33114}) {
        ASSERT_NE(FindCommand(id), nullptr) << id;
        EXPECT_STREQ(FindCommand(id)->menu, "&Tools") << id;
        EXPECT_NE(FindCommand(id)->submenu, nullptr) << id;
        EXPECT_TRUE(router.Update(id).enabled) << id;
    }
    // These are disabled here because prescaleEnabled is 0 for the default world.
    for (int id : {33212, 33213, 33214, 33215, 33216, 33218})
        EXPECT_FALSE(router.Update(id).enabled) << id;

    // Starting from 1 in every cell with an empty undo list makes the result and the step count
    // exact.
    fill(1.0f);
    GetUndoList().Clear();
    // 1 plus the answered 4 gives 5 in every cell, and the dialog is asked once for the whole
    // grid.
    ASSERT_TRUE(router.Execute(33035)); // Global Raise, Land Offset
    EXPECT_EQ(answer.asked, 1);
    EXPECT_TRUE(every(5.0f));
    ASSERT_EQ(GetUndoList().GetUndoCount(), 1);
    EXPECT_EQ(GetUndoList().GetUndoDescription(), "Global Offset");
    // The undo step restores 1 in every cell, and the view is left with a busy count of 0.
    ASSERT_TRUE(GetUndoList().CheckpointAndUndo());
    ASSERT_TRUE(GetUndoList().Undo());
    EXPECT_TRUE(every(1.0f));
    EXPECT_EQ(map.View().BusyCount(), 0);

    // Paint Raise Offset with Shift held does the same, and selects no tool.
    GetUndoList().Clear();
    // shiftHeld is replaced so that the paint command reads Shift as held; at the end it is set
    // back to a function returning false.
    map.Paint().shiftHeld = [] { return true; };
    ASSERT_TRUE(router.Execute(kPaintRaiseOffset));
    EXPECT_TRUE(every(5.0f));
    // Again there is one undo step and tool 0: with Shift held, the command acts at once rather
    // than choosing a paint tool.
    EXPECT_EQ(GetUndoList().GetUndoCount(), 1);
    EXPECT_EQ(map.Input().CurrentId(), 0);
    map.Paint().shiftHeld = [] { return false; };
}

// The color key bar toggles with its command, and once the view has a sampler the bar's color key
// takes it as its source.
TEST(KVApp, ColorKeyBarTogglesAndFollowsTheView)
{
    ScratchProfile scratch;
    RunningApp run(scratch);
    ASSERT_TRUE(run.started);
    CommandRouter& router = run.app.Router();
    CMainFrame& frame = *run.app.MainFrame();
    ASSERT_NE(frame.Bar(kBarColorKey), nullptr);
    EXPECT_EQ(frame.Bar(kBarColorKey)->windowTitle(), "Color Key");
    EXPECT_FALSE(frame.Bar(kBarColorKey)->isVisible());
    EXPECT_FALSE(router.Update(kBarColorKey).checked);
    // Execute toggles the bar: shown and checked after the first run, hidden after the second.
    ASSERT_TRUE(router.Execute(kBarColorKey));
    EXPECT_TRUE(frame.Bar(kBarColorKey)->isVisible());
    EXPECT_TRUE(router.Update(kBarColorKey).checked);
    router.Execute(kBarColorKey);
    EXPECT_FALSE(frame.Bar(kBarColorKey)->isVisible());

    CKVView& view = run.app.Map()->View();
    ASSERT_TRUE(kvtest::WaitUntil([&] {
        QEventLoop loop; // the idle ticks prepare the view's render
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
        return view.GetSampler() != nullptr;
    }));
    // The color key's source is the view's sampler, and its strip is not empty once there is one.
    EXPECT_EQ(frame.ColorKey()->Source(), view.GetSampler());
    EXPECT_FALSE(frame.ColorKey()->Strip().IsEmpty());
}

// Building the menu bar from the table gives one top menu per menu name, and the Tools menu holds
// the Global submenus as well as the paint and tool commands.
TEST(CommandTable, MenusOfOneNameAreOneMenuAndSubmenusHoldTheirRows)
{
    TestApp();
    CommandRouter router;
    CommandActions actions(router);
    QMenuBar bar;
    actions.BuildMenuBar(&bar);
    QStringList names;
    QMenu* tools = nullptr;
    for (QAction* action : bar.actions()) {
        // A name seen twice would mean that rows of one menu were split into two menus.
        EXPECT_FALSE(names.contains(action->text())) << action->text().toStdString() << " twice";
        names << action->text();
        if (action->text() == "&Tools")
            tools = action->menu();
    }
    ASSERT_NE(tools, nullptr);
    QMenu* lower = nullptr;
    // Only entries that have a submenu are matched, so a plain item with the same text is passed
    // over.
    for (QAction* action : tools->actions())
        if (action->menu() && action->text() == "Global &Lower")
            lower = action->menu();
    ASSERT_NE(lower, nullptr);
    const QList<QAction*> items = lower->actions();
    // Global Lower holds six items in table order, with 33030, Land Offset, first and 33034 last.
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items[0], actions.Action(33030));
    EXPECT_EQ(items[0]->text(), "Land &Offset");
    EXPECT_EQ(items[5], actions.Action(33034));
    EXPECT_EQ(actions.SubmenuIds("&Tools", "Global &Noise").size(), 5u); // no water level
    // The paint commands and the tool commands share the one Tools menu.
    EXPECT_TRUE(tools->actions().contains(actions.Action(kPaintRaiseOffset)));
    EXPECT_TRUE(tools->actions().contains(actions.Action(kToolRuler)));
}

// Renders the Tools menu to an image and counts the non-background pixels at the right end of each
// item: each submenu entry must show an arrow of exactly 16 pixels, and each plain entry none.
TEST(KVApp, MenuItemsThatOpenASubmenuEndInAnArrow)
{
    ScratchProfile scratch;
    RunningApp run(scratch);
    ASSERT_TRUE(run.started);
    QMenu* tools = BarMenu(*run.app.MainFrame(), "&Tools");
    ASSERT_NE(tools, nullptr);
    tools->resize(tools->sizeHint()); // as it opens
    const QImage image = tools->grab().toImage();
    // Pixels are compared with the menu's window colour; any other colour counts as marked.
    const QRgb ground = tools->palette().color(QPalette::Window).rgb();
    int submenus = 0;
    for (QAction* action : tools->actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        // The strip at the right end of the item, right of where a key would end.
        const QRect item = tools->actionGeometry(action);
        int marked = 0;
        // The strip runs from right - 12 to right - 4, which is nine columns, over the whole
        // height of the item.
        for (int y = item.top(); y <= item.bottom(); ++y)
            for (int x = item.right() - 12; x <= item.right() - 4; ++x)
                marked += image.pixel(x, y) != ground;
        if (action->menu()) {
            ++submenus;
            EXPECT_EQ(marked, 16) << action->text().toStdString(); // 7 + 5 + 3 + 1 pixels
        } else {
            EXPECT_EQ(marked, 0) << action->text().toStdString();
        }
    }
    EXPECT_GE(submenus, 7); // Gradient and the six Global submenus
}

// The new-world summary sends the user to menu items by "Menu>>Item": each one is on the
// window's menu bar under that menu, and the shaders it names are on the menu it names.
TEST(KVApp, TheNewWorldSummaryNamesMenuItemsTheWindowHas)
{
    // Reads each summary text and checks that every menu item it sends the user to is on the
    // window's menu bar.
    ScratchProfile scratch;
    RunningApp run(scratch);
    ASSERT_TRUE(run.started);
    // plain drops the & key markers, so "&Tools" matches the summary's Tools.
    auto plain = [](QString text) { return text.remove('&').toStdString(); };
    std::map<std::string, QMenu*> menus;
    for (QAction* action : run.app.MainFrame()->menuBar()->actions())
        if (action->menu())
            menus[plain(action->text())] = action->menu();
    // holds finds the menu by its plain name and reports whether one of its own entries carries
    // the plain item text; entries of submenus are not searched.
    auto holds = [&](const std::string& menu, const std::string& item) {
        const auto found = menus.find(menu);
        if (found == menus.end())
            return false;
        for (QAction* action : found->second->actions())
            if (plain(action->text()) == item)
                return true;
        return false;
    };
    int named = 0;
    // Summary kinds 0, 4, 5 and 6 are read with one sample file path.
    for (int kind : {0, 4, 5, 6}) {
        const std::string text = SummaryText(kind, "/data/e.raw");
        // For each ">>", the menu name runs back to the preceding space and the item runs forward
        // to " menu item", so "the X>>Y menu item" gives menu X and item Y, and a menu name can be
        // only one word.
        for (std::size_t at = text.find(">>"); at != std::string::npos; at = text.find(">>", at + 2)) {
            // With no space before ">>", rfind gives npos and adding one wraps to 0, so the menu
            // name starts at the start of the text.
            const std::size_t begin = text.rfind(' ', at) + 1;
            const std::size_t end = text.find(" menu item", at);
            ASSERT_NE(end, std::string::npos) << text;
            const std::string menu = text.substr(begin, at - begin), item = text.substr(at + 2, end - at - 2);
            EXPECT_TRUE(holds(menu, item)) << kind << ": " << menu << ">>" << item;
            ++named;
        }
        // Every kind must mention the Map menu's shaders, and the Map menu must hold Show Climate.
        ASSERT_NE(text.find("shaders shown on the Map menu"), std::string::npos) << kind;
        EXPECT_TRUE(holds("Map", "Show Climate"));
    }
    EXPECT_EQ(named, 5); // World Settings once, Lighting and Color for every kind
}

// Document commands route to the document, and their states follow it: Feather needs an active
// selection, and Undo's text names a step.
TEST(KVApp, DocumentCommandsRunFromTheMenusWithTheirStates)
{
    ScratchProfile scratch;
    RunningApp run(scratch);
    ASSERT_TRUE(run.started);
    CommandRouter& router = run.app.Router();
    CKVDoc& doc = *run.app.Document();
    for (int id : {57643, 57644, 33069, 33073, 33222, 33155, 33190, 33202, 33205, 33174, 33175})
        EXPECT_EQ(router.TargetOf(id), RouteTarget::Document) << id;
    EXPECT_NE(FindCommand(33069), nullptr);
    // Select All through the menu: the selection becomes active and Feather is enabled.
    EXPECT_FALSE(router.Update(33075).enabled);
    // 33069 selects all, which makes the selection active and enables 33075.
    ASSERT_TRUE(router.Execute(33069));
    EXPECT_TRUE(doc.GetSelection().IsActive());
    EXPECT_TRUE(router.Update(33075).enabled);
    // With the select-all step on the undo list, the Undo entry's text begins with "Undo ".
    EXPECT_TRUE(router.Update(57643).text.startsWith("Undo "));
    // Hide/Show River Overlays is checked while the rivers show.
    EXPECT_TRUE(router.Update(33205).checkable);
}

// Run Script, Expand Land in Offset and the Skyloom template, each from its menu action:
// the dialog is answered, the built command does its work; Cancel changes nothing.
TEST(KVApp, ScriptLandAndSkyloomCommandsRunFromTheirMenuActions)
{
    // Three commands run as a user would run them, by triggering their QActions, with every dialog
    // answered by a hook; the effects of Cancel are checked as well as those of success.
    ScratchProfile scratch;
    RunningApp run(scratch);
    ASSERT_TRUE(run.started);
    // Reset makes the remembered land expansions start from their default of 1, whatever an
    // earlier test left.
    DocCommandMemory::Reset();
    CommandActions& actions = *run.app.Actions();
    CommandRouter& router = run.app.Router();
    CKVDoc& doc = *run.app.Document();
    for (int id : {doccmd::kRunScript, doccmd::kExpandLand, kFileExportSkyloom}) {
        ASSERT_NE(actions.Action(id), nullptr) << id;
        EXPECT_TRUE(router.Update(id).enabled) << id;
    }
    EXPECT_EQ(actions.Action(doccmd::kExpandLand)->text(), "Expan&d Land in Offset...");
    const std::vector<int> tools = actions.MenuIds("&Tools");
    const std::vector<int> file = actions.MenuIds("&File");
    EXPECT_NE(std::find(tools.begin(), tools.end(), doccmd::kRunScript), tools.end());
    EXPECT_NE(std::find(tools.begin(), tools.end(), doccmd::kExpandLand), tools.end());
    EXPECT_NE(std::find(file.begin(), file.end(), kFileExportSkyloom), file.end());

    // Run Script: the file choice starts in the scripts folder, then at the last script.
    struct Choice : FileChoice {
        // Records each request and answers with answer; an empty answer returns false, as a cancel
        // would.
        bool Choose(QWidget*, const FileRequest& request, std::string& path) override
        {
            requests.push_back(request);
            path = answer;
            return !answer.empty();
        }
        std::vector<FileRequest> requests;
        std::string answer;
    } choice;
    FileChoice* previousChoice = SetFileChoice(&choice);
    const std::string script = scratch.Path("all.ksr");
    // The script holds one command, and running it makes the selection active, which shows whether
    // a run took place.
    std::ofstream(script) << "select a\n";
    actions.Action(doccmd::kRunScript)->trigger(); // cancelled
    EXPECT_FALSE(doc.GetSelection().IsActive());
    choice.answer = script;
    actions.Action(doccmd::kRunScript)->trigger();
    EXPECT_TRUE(doc.GetSelection().IsActive());
    actions.Action(doccmd::kDeselect)->trigger();
    choice.answer.clear();
    actions.Action(doccmd::kRunScript)->trigger(); // cancelled again: no script runs
    EXPECT_FALSE(doc.GetSelection().IsActive());
    SetFileChoice(previousChoice);
    // Three requests, one per trigger: each opens rather than saves, and each starts at the
    // scripts folder's *.ksr until a script has been chosen, then at the chosen script's path.
    ASSERT_EQ(choice.requests.size(), 3u);
    EXPECT_FALSE(choice.requests[0].save);
    EXPECT_EQ(choice.requests[0].title, "Load Script File");
    // The filter separates descriptions and patterns with |, and ends with ||.
    EXPECT_EQ(choice.requests[0].filter, "KV Script Files (*.ksr)|*.ksr|All Files (*.*)|*.*||");
    EXPECT_EQ(choice.requests[0].fileName, GetScriptsDir(scratch.profile) + "*.ksr");
    EXPECT_EQ(choice.requests[1].fileName, GetScriptsDir(scratch.profile) + "*.ksr");
    EXPECT_EQ(choice.requests[2].fileName, script);

    // Expand Land in Offset: the one-value dialog; Cancel records and changes nothing.
    const Grid2D* offset = doc.GetWorld().Channel(kChannelLandOffset);
    ASSERT_NE(offset, nullptr);
    const std::vector<float> before(offset->DataAs<float>(), offset->DataAs<float>() + offset->CellCount());
    const int undoSteps = GetUndoList().GetUndoCount();
    {
        // The cancel answer checks the dialog's title, label and default value of 1, types 3 and
        // rejects.
        ModalAnswerer cancel([](QDialog* d) {
            auto* dialog = qobject_cast<CSingleEditDlgFace*>(d);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Land Expansion");
            EXPECT_EQ(dialog->Label()->text(), "&Expansions:"); // with the key letter it is given
            EXPECT_EQ(dialog->Edit()->text().toDouble(), 1.0);
            dialog->Edit()->setText("3");
            dialog->reject();
        });
        actions.Action(doccmd::kExpandLand)->trigger();
        EXPECT_EQ(cancel.answered, 1);
    }
    EXPECT_EQ(GetUndoList().GetUndoCount(), undoSteps);
    // Cancel keeps the remembered 1, not the typed 3.
    EXPECT_EQ(DocCommandMemory::Remembered().landExpansions, 1);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), offset->DataAs<float>()));
    doc.SetModifiedFlag(false);
    {
        ModalAnswerer ok([](QDialog* d) {
            auto* dialog = qobject_cast<CSingleEditDlgFace*>(d);
            ASSERT_NE(dialog, nullptr);
            // 2.7 is accepted and remembered as 2, so the value is cut to a whole number, not
            // rounded to 3.
            dialog->Edit()->setText("2.7");
            dialog->accept();
        });
        actions.Action(doccmd::kExpandLand)->trigger();
        EXPECT_EQ(ok.answered, 1);
    }
    EXPECT_EQ(DocCommandMemory::Remembered().landExpansions, 2);
    // One undo step named Expand Land in Offset, the document modified, and the offset grid
    // changed.
    EXPECT_EQ(GetUndoList().GetUndoCount(), undoSteps + 1);
    EXPECT_EQ(GetUndoList().GetUndoDescription(), "Expand Land in Offset");
    EXPECT_TRUE(doc.IsModified());
    EXPECT_FALSE(std::equal(before.begin(), before.end(), offset->DataAs<float>()));
    // Undo through its menu action gives the offset back.
    actions.Action(57643)->trigger();
    offset = doc.GetWorld().Channel(kChannelLandOffset); // undo swaps the grids
    ASSERT_NE(offset, nullptr);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), offset->DataAs<float>()));

    // Skyloom Pro Template: the icosahedral file dialog's path and width; the BMP and the
    // drawing that references it are written beside it. Cancel writes nothing.
    struct SkyloomFile : ExportDialogs {
        // Records each title, insists on the icosahedral dialog, answers with path and a width of
        // 64, and cancels when path is empty.
        bool WorldImageFile(const std::string& title, bool icosahedral, WorldImageSettings& settings) override
        {
            titles.push_back(title);
            EXPECT_TRUE(icosahedral);
            settings.path = path;
            settings.width = 64;
            return !path.empty();
        }
        std::vector<std::string> titles;
        std::string path;
    } sky;
    ExportDialogs* previousExport = SetExportDialogs(&sky);
    std::filesystem::create_directories(scratch.Path("sub"));
    // With an empty path the export is cancelled, and sub stays empty.
    actions.Action(kFileExportSkyloom)->trigger();
    EXPECT_TRUE(std::filesystem::is_empty(scratch.Path("sub")));
    // The template goes to m.fcw and its image to m.bmp beside it, with the same stem and a .bmp
    // extension.
    sky.path = scratch.Path("sub/m.fcw");
    actions.Action(kFileExportSkyloom)->trigger();
    SetExportDialogs(previousExport);
    ASSERT_EQ(sky.titles.size(), 2u);
    EXPECT_EQ(sky.titles[0], "Export PW2 File based on Skyloom Pro Template");
    std::error_code error;
    // file_size with an error_code does not throw, so a missing file fails the compare rather than
    // the test run.
    EXPECT_EQ(std::filesystem::file_size(scratch.Path("sub/m.fcw"), error), 108518u);
    VideoBuffer net;
    std::string readError;
    // ReadImageFile returns 0 on success and fills readError otherwise; the image has the width
    // that the hook gave.
    ASSERT_EQ(ReadImageFile(scratch.Path("sub/m.bmp"), net, readError), 0) << readError;
    EXPECT_EQ(net.GetWidth(), 64);
    // No message was shown for either the cancel or the export.
    EXPECT_TRUE(run.app.Messages().Shown().empty());
}

// Save As gives the document its path, title and recent-file entry; New on a modified world asks
// first and then runs the wizard; dropped files either open or are reported.
TEST(KVApp, DocumentFileCommandsSavePromptAndDroppedFiles)
{
    ScratchProfile scratch;
    RunningApp run(scratch);
    ASSERT_TRUE(run.started);
    CKVDoc& doc = *run.app.Document();
    CDocManager& docs = *run.app.DocManager();
    const std::string world = scratch.Path("first.kvw");

    // Save As of the world document (the first type) with a path, then the title and the
    // recent list follow.
    struct SaveAsWorld : ExportDialogs {
        std::string path;
        // Answers OK with path under filter index 1 for every request.
        bool SaveFile(SaveFileRequest& request, std::string& chosen) override
        {
            request.filterIndex = 1;
            chosen = path;
            return true;
        }
    } saveAs;
    saveAs.path = world;
    // windows keeps the previous hook, which is put back right after the command.
    ExportDialogs* windows = SetExportDialogs(&saveAs);
    ASSERT_TRUE(run.app.Router().Execute(kFileSaveAs));
    SetExportDialogs(windows);
    EXPECT_EQ(run.app.MainFrame()->windowHandle()->title(), "first.kvw - Kelvane Pro");
    ASSERT_EQ(docs.RecentFiles().size(), 1u);
    // The first recent-file entry is stored as File1 under Recent File List, with the same text as
    // in the document manager's list.
    EXPECT_EQ(scratch.profile.GetString("Recent File List", "File1", ""), docs.RecentFiles()[0]);
    EXPECT_TRUE(run.app.Router().Update(kFileMruFirst).enabled);

    // A modified world asks first; Cancel keeps everything.
    const int seed = doc.GetWorld().sourceParms.seed;
    // seed, read above, tells whether a new world replaced this one.
    doc.SetModifiedFlag(true);
    // Cancel answers the save question, so New stops before anything changes.
    run.app.Messages().Script({QtMessageService::kCancel});
    run.app.Router().Execute(kFileNew);
    EXPECT_EQ(run.app.Messages().Shown().back(), "Save changes to first.kvw?");
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetWorld().sourceParms.seed, seed);
    // No, then the wizard finished: a new world, unmodified, untitled.
    run.app.Messages().Script({QtMessageService::kNo});
    {
        ModalAnswerer finish([](QDialog* d) {
            auto* wizard = qobject_cast<QWizard*>(d);
            ASSERT_NE(wizard, nullptr);
            // Next is clicked as long as it shows, which takes the wizard to its last page; Finish
            // then ends it.
            while (wizard->button(QWizard::NextButton)->isVisible())
                wizard->button(QWizard::NextButton)->click();
            wizard->button(QWizard::FinishButton)->click();
        });
        run.app.Router().Execute(kFileNew);
        EXPECT_EQ(finish.answered, 1);
    }
    // The new world is unmodified and untitled.
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(run.app.MainFrame()->windowHandle()->title(), "Untitled - Kelvane Pro");

    // A dropped file that is no world: reported, the document as it was.
    const std::string text = scratch.Path("notes.txt");
    std::ofstream(text) << "not a world at all";
    const int newSeed = doc.GetWorld().sourceParms.seed;
    run.app.Messages().Script({});
    // The drop fails: the last message names the file, and the seed and title stay those of the
    // new world.
    docs.DropFiles({text});
    ASSERT_FALSE(run.app.Messages().Shown().empty());
    EXPECT_NE(run.app.Messages().Shown().back().find("notes.txt"), std::string::npos);
    EXPECT_EQ(doc.GetWorld().sourceParms.seed, newSeed);
    EXPECT_EQ(doc.GetTitle(), "Untitled");
    // A dropped world opens.
    docs.DropFiles({world});
    // Dropping the saved world opens it, with the seed from before New, its file name as the
    // title, and the document unmodified.
    EXPECT_EQ(doc.GetWorld().sourceParms.seed, seed);
    EXPECT_EQ(doc.GetTitle(), "first.kvw");
    EXPECT_FALSE(doc.IsModified());
}

TEST(KVApp, MissingOrUnreadableWorldsAtStartup)
{
    // A missing world named on the command line gives a new world under that path, marked
    // modified; a file that is no world is reported, and a new untitled world opens.
    ScratchProfile scratch;
    // A missing world: a new world under that name, marked modified.
    {
        CCmdLineInfo info;
        info.ParseParam(scratch.Path("later.kvw"));
        RunningApp run(scratch, info);
        ASSERT_TRUE(run.started);
        EXPECT_EQ(run.app.Document()->GetPathName(), scratch.Path("later.kvw"));
        EXPECT_TRUE(run.app.Document()->IsModified());
        // The flag is cleared so that the exit at the end of this scope has no save question to
        // ask.
        run.app.Document()->SetModifiedFlag(false);
    }
    // A file that is no world: reported, and a new world opens; the program goes on.
    const std::string bad = scratch.Path("bad.kvw");
    std::ofstream(bad) << "garbage";
    CCmdLineInfo info;
    info.ParseParam(bad);
    RunningApp run(scratch, info);
    ASSERT_TRUE(run.started);
    // The message shows that the bad file was reported, and the window still shows.
    EXPECT_FALSE(run.app.Messages().Shown().empty());
    EXPECT_EQ(run.app.Document()->GetTitle(), "Untitled");
    EXPECT_TRUE(run.app.MainFrame()->isVisible());
}


// Walks every id in the program's ranges: an id named in the README list of unbuilt commands must
// have no handler, and every other id must have a table row, a QAction and a target.
TEST(KVApp, EveryCommandHasAnActionAndAHandlerOrIsNamedUnbuilt)
{
    // The program's command ids, as ranges.
    const std::pair<int, int> ranges[] = {{500, 500}, {503, 503}, {33003, 33003}, {33006, 33006}, {33010, 33010}, {33014, 33014}, {33020, 33022}, {33025, 33025}, {33030, 33045}, {33047, 33047}, {33050, 33062}, {33066, 33066}, {33068, 33081}, {33083, 33091}, {33093, 33100}, {33102, 33108}, {33111, 33114}, {33116, 33126}, {33128, 33138}, {33140, 33143}, {33154, 33156}, {33158, 33161}, {33165, 33166}, {33174, 33175}, {33181, 33185}, {33187, 33187}, {33190, 33199}, {33202, 33202}, {33204, 33205}, {33209, 33216}, {33218, 33218}, {33220, 33222}, {33227, 33228}, {33231, 33232}, {33234, 33234}, {33240, 33240}, {33242, 33243}, {33245, 33245}, {33247, 33247}, {33250, 33254}, {33258, 33258}, {33264, 33264}, {33270, 33287}, {57600, 57601}, {57603, 57603}, {57606, 57607}, {57609, 57609}, {57632, 57632}, {57634, 57634}, {57642, 57644}, {57664, 57665}, {57667, 57667}, {57669, 57671}, {59392, 59393}};
    const std::set<int> unbuilt = CommandsWithoutAction();
    ASSERT_FALSE(unbuilt.empty()) << "README lists no commands without action";
    ScratchProfile scratch;
    RunningApp run(scratch);
    ASSERT_TRUE(run.started);
    CommandRouter& router = run.app.Router();
    std::vector<int> noRow, noAction, unhandled, namedButHandled;
    int count = 0;
    // Ranges include both ends, so {33020, 33022} gives three ids; count must total 205 over all
    // ranges, which catches an edited range.
    for (auto [first, last] : ranges)
        for (int id = first; id <= last; ++id) {
            ++count;
            const bool handled = router.TargetOf(id) != RouteTarget::None;
            // An unbuilt id is checked only for having no handler; its row and action are not
            // required.
            if (unbuilt.count(id) != 0) {
                if (handled)
                    namedButHandled.push_back(id);
                continue;
            }
            if (FindCommand(id) == nullptr)
                noRow.push_back(id);
            if (run.app.Actions()->Action(id) == nullptr)
                noAction.push_back(id);
            if (!handled)
                unhandled.push_back(id);
        }
    // Joins the ids, each with a leading space, for the failure messages.
    const auto list = [](const std::vector<int>& v) {
        std::string s;
        for (int id : v)
            s += " " + std::to_string(id);
        return s;
    };
    EXPECT_EQ(count, 205);
    EXPECT_TRUE(noRow.empty()) << "ids without a table row:" << list(noRow);
    EXPECT_TRUE(noAction.empty()) << "ids without a QAction:" << list(noAction);
    EXPECT_TRUE(unhandled.empty()) << "ids with no handler that README does not name:" << list(unhandled);
    EXPECT_TRUE(namedButHandled.empty()) << "ids README names that have a handler:" << list(namedButHandled);
}

// The ColorLinks window toggles with its Developmental menu action, and its entry is checkable and
// checked while the window shows.
TEST(CMainFrame, ColorLinkWindowCommandTogglesTheWindowAndChecksItsEntry)
{
    ScratchProfile scratch;
    RunningApp run(scratch);
    ASSERT_TRUE(run.started);
    CommandRouter& router = run.app.Router();
    ASSERT_NE(FindCommand(cmd::kColorLinkWindow), nullptr);
    EXPECT_STREQ(FindCommand(cmd::kColorLinkWindow)->menu, "&Developmental");
    QAction* action = run.app.Actions()->Action(cmd::kColorLinkWindow);
    ASSERT_NE(action, nullptr);
    EXPECT_FALSE(router.Update(cmd::kColorLinkWindow).checked);
    action->trigger();
    EXPECT_TRUE(ColorLinks::GetInstance().IsWindowVisible());
    CommandState state = router.Update(cmd::kColorLinkWindow);
    EXPECT_TRUE(state.checkable);
    EXPECT_TRUE(state.checked);
    // The second trigger hides the window again, and the entry is no longer checked.
    action->trigger();
    EXPECT_FALSE(ColorLinks::GetInstance().IsWindowVisible());
    EXPECT_FALSE(router.Update(cmd::kColorLinkWindow).checked);
}

// List commands act on whichever CXListBox has the focus: with only the frame focused, Select All
// is disabled; on a focused list, Select All and Clear act on its rows.
TEST(CMainFrame, ListCommandsRunOnTheListWithTheFocus)
{
    ScratchProfile scratch;
    RunningApp run(scratch);
    ASSERT_TRUE(run.started);
    CommandRouter& router = run.app.Router();
    CMainFrame* frame = run.app.MainFrame();
    frame->activateWindow();
    frame->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(router.Update(cmd::kListSelectAll).enabled);

    // The list is a child of the frame and gets two lines.
    auto* list = new CXListBox(frame);
    list->AddLine(0, 0xFFFFFF, "one");
    list->AddLine(0, 0xFFFFFF, "two");
    list->show();
    list->setFocus();
    QCoreApplication::processEvents();
    // Where the platform does not move the focus to the list, the test is skipped rather than
    // failed.
    if (QApplication::focusWidget() != list)
        GTEST_SKIP() << "the platform gives no focus";
    EXPECT_TRUE(router.Execute(cmd::kListSelectAll));
    EXPECT_EQ(list->SelectedRows(), (std::vector<int>{0, 1}));
    EXPECT_TRUE(router.Execute(cmd::kListClear));
    EXPECT_EQ(list->GetCount(), 0);
    // The frame, as the list's parent, would also delete it; deleting it here removes it from the
    // frame at once.
    delete list;
}

// A menu taller than the screen (the Tools menu) scrolls in one column rather than wrapping
// into two with a blank block.
TEST(MainFrame, ALongMenuStaysOneColumn)
{
    // Pops up the Tools menu at the screen's top-left corner and checks that every placed item
    // starts at one x position and that the menu fits within the screen's height.
    kvtest::ScratchProfile scratch;
    kvtest::RunningApp run(scratch);
    ASSERT_TRUE(run.started);
    QMenu* tools = BarMenu(*run.app.MainFrame(), "&Tools");
    ASSERT_NE(tools, nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    tools->popup(screen.topLeft());
    QCoreApplication::processEvents();
    int items = 0;
    std::set<int> columns;
    for (QAction* action : tools->actions()) {
        const QRect place = tools->actionGeometry(action);
        // Hidden items and items with no geometry are skipped, so only placed items count.
        if (!action->isVisible() || place.isEmpty())
            continue;
        ++items;
        // Two different left edges would mean a second column.
        columns.insert(place.left());
    }
    tools->hide();
    // More than ten items makes sure a long menu was measured.
    ASSERT_GT(items, 10);
    EXPECT_EQ(columns.size(), 1u);
    EXPECT_LE(tools->height(), screen.height());
}
