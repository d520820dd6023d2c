// The program's help: every page shipped is well-formed HTML, every help context the dialogs
// pass and every named topic is written (its page and anchor exist), and in the started
// program every Help button opens the help window at its own topic (an unwritten one at the
// contents page), above the modal dialog that asked.
#include "base/HelpService.h"
#include "document/RiverDialogs.h"
#include "gui/app/KVApp.h"
#include "gui/commands/CommandIds.h"
#include "gui/dialogs/CColorPickerDlg.h"
#include "gui/dialogs/RiverDialogFaces.h"
#include "gui/frame/CMainFrame.h"
#include "gui/help/HelpWindow.h"
#include "view/GlobalAdjustCommands.h"
#include "view/ViewCommandIds.h"

#include "DialogDriver.h"
#include "OutsideTools.h"
#include "StartedApp.h"

#include <QApplication>
#include <QCursor>
#include <QTest>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QUrl>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace kv;

namespace {

// The help contexts the dialogs pass: the Globe Tools bar's, the colour picker's, and the
// template help contexts (0x20000 + template) of the dialogs with a Help button.
const std::vector<int> kDialogContexts = {131310, 131633, 0x20000 + 601,  0x20000 + 621,  0x20000 + 3002,
                                          0x20000 + 3009, 0x20000 + 3010, 0x20000 + 3012, 0x20000 + 3017};

// The global channel commands' one-value dialogs: their help topic plus 0x20000.
std::vector<int> GlobalCommandContexts()
{
    std::vector<int> contexts;
    for (int id = 33000; id < 33300; ++id)
        if (const GlobalCommandRow* row = FindGlobalCommand(id); row && row->helpTopic != 0)
            contexts.push_back(kHelpContextBase + row->helpTopic);
    return contexts;
}

std::string ReadFile(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What the help window shows: "page.html" or "page.html#anchor"; empty without a window.
std::string Shown()
{
    CHelpWindow* help = CurrentHelpWindow();
    if (!help || !help->isVisible())
        return std::string();
    const QUrl source = help->Browser()->source();
    std::string shown = QFileInfo(source.toLocalFile()).fileName().toStdString();
    if (source.hasFragment())
        shown += "#" + source.fragment().toStdString();
    return shown;
}

void ClickHelp(QWidget* window)
{
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text().remove('&') == "Help" && b->isVisible()) {
            b->click();
            return;
        }
    ADD_FAILURE() << "no Help button in " << window->windowTitle().toStdString();
}

QWidget* Window(const char* title)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title)
            return w;
    return nullptr;
}

void HideHelp()
{
    if (CHelpWindow* help = CurrentHelpWindow())
        help->hide();
}

} // namespace

TEST(HelpPages, EveryPageIsWellFormedAndEveryContextAndTopicIsWritten)
{
    TestApp();
    const QDir folder(CHelpWindow::Folder());
    ASSERT_TRUE(folder.exists(CHelpWindow::kContentsPage)) << folder.path().toStdString();
    REQUIRE_TOOL("tidy");
    const QStringList pages = folder.entryList({QStringLiteral("*.html")}, QDir::Files);
    EXPECT_GE(pages.size(), 10);
    for (const QString& page : pages) {
        const ToolRun t = RunTool("tidy -q -e '" + folder.filePath(page).toStdString() + "'");
        EXPECT_EQ(t.status, 0) << page.toStdString() << "\n" << t.err;
    }

    // Every entry of the index names a page that exists and an anchor the page holds.
    const auto index = CHelpWindow::ReadIndex();
    for (const auto& [key, target] : index) {
        SCOPED_TRACE(key.toStdString() + " = " + target.toStdString());
        const QString page = target.section('#', 0, 0);
        const QString anchor = target.section('#', 1);
        ASSERT_TRUE(QFileInfo(folder.filePath(page)).isFile());
        if (!anchor.isEmpty()) {
            EXPECT_NE(ReadFile(folder.filePath(page)).find("id=\"" + anchor.toStdString() + "\""), std::string::npos);
        }
    }

    // Every context a dialog passes, and every page of the two sheets, has a written topic.
    std::vector<int> contexts = kDialogContexts;
    const std::vector<int> global = GlobalCommandContexts();
    EXPECT_EQ(global.size(), 30u);
    contexts.insert(contexts.end(), global.begin(), global.end());
    for (int context : contexts)
        EXPECT_FALSE(CHelpWindow::TargetOf(QString::number(context)).isEmpty()) << context;
    for (const char* topic :
         {"PW2 Export", "World Settings/Selection", "World Settings/Primary", "World Settings/Secondary",
          "World Settings/Editing", "World Settings/Fractal Function", "World Settings/Temperature",
          "World Settings/Rainfall", "Lighting and Color/Select Coloring Scheme", "Lighting and Color/Intensity",
          "Lighting and Color/Altitude", "Lighting and Color/Temperature", "Lighting and Color/Rainfall",
          "Lighting and Color/Climate"})
        EXPECT_FALSE(CHelpWindow::TargetOf(QString::fromUtf8(topic)).isEmpty()) << topic;
}

TEST(HelpWindow, EveryHelpButtonOfTheProgramOpensItsTopic)
{
    StartedApp run;
    ASSERT_TRUE(run.started);
    CommandRouter& router = run.app->Router();
    const auto topic = [](const QString& key) { return CHelpWindow::TargetOf(key).toStdString(); };
    const auto context = [&](int c) { return topic(QString::number(c)); };

    // A context or topic without a page, and the help asked for before any window: contents.
    ShowHelpContext(12345);
    EXPECT_EQ(Shown(), CHelpWindow::kContentsPage);
    EXPECT_NE(Window("Kelvane Pro Help"), nullptr); // named once
    ShowHelpTopic("World Settings/No Such Page");
    EXPECT_EQ(Shown(), CHelpWindow::kContentsPage);
    HideHelp();

    // The Globe Tools bar's Help.
    router.Execute(viewcmd::kGlobeHelp);
    EXPECT_EQ(Shown(), context(131310));
    EXPECT_EQ(Shown(), "globe-tools.html");
    HideHelp();

    // Modal dialogs: Help opens the topic, in a window the dialog does not block.
    const auto modalHelp = [&](int command, int expected, const char* title) {
        SCOPED_TRACE(title);
        std::string shown;
        bool aboveDialog = false;
        ModalAnswerer answer([&](QDialog* d) {
            EXPECT_EQ(d->windowTitle().toStdString(), title);
            ClickHelp(d);
            shown = Shown();
            aboveDialog = CurrentHelpWindow() && CurrentHelpWindow()->parentWidget() == d;
            d->reject();
        });
        router.Execute(command);
        EXPECT_EQ(answer.answered, 1);
        EXPECT_EQ(shown, context(expected));
        EXPECT_TRUE(aboveDialog);
        HideHelp();
    };
    modalHelp(33030, kHelpContextBase + 950, "Global Altitude - Lower");
    modalHelp(33185, kHelpContextBase + 973, "Global Water Level - Deterrace");
    modalHelp(viewcmd::kChangeProjection, kHelpContextBase + 601, "Map Projection");

    // Modeless windows, and the modal editors they open.
    const auto windowHelp = [&](int command, const char* title, const std::string& expected) -> QWidget* {
        SCOPED_TRACE(title);
        router.Execute(command);
        QWidget* window = Window(title);
        if (!window) {
            ADD_FAILURE() << "no window";
            return nullptr;
        }
        ClickHelp(window);
        EXPECT_EQ(Shown(), expected);
        HideHelp();
        return window;
    };
    windowHelp(viewcmd::kViewWindow, "View Management", context(kHelpContextBase + 621));
    windowHelp(cmd::kColorLinkWindow, "Color to Link Translation", context(kHelpContextBase + 3012));
    const auto addAndHelp = [&](QWidget* window, const char* title, int expected) {
        SCOPED_TRACE(title);
        std::string shown;
        ModalAnswerer answer([&](QDialog* d) {
            EXPECT_EQ(d->windowTitle().toStdString(), title);
            ClickHelp(d);
            shown = Shown();
            d->reject();
        });
        for (QPushButton* b : window->findChildren<QPushButton*>())
            if (b->text() == "&Add") {
                b->click();
                break;
            }
        EXPECT_EQ(answer.answered, 1);
        EXPECT_EQ(shown, context(expected));
        HideHelp();
    };
    if (QWidget* w = windowHelp(viewcmd::kAltColorConversion, "Color to Altitude", context(kHelpContextBase + 3009)))
        addAndHelp(w, "Color to Altitude Correspondence", kHelpContextBase + 3010);
    router.Execute(viewcmd::kShowOverlayWindow);
    if (QWidget* w = Window("Image Overlays"))
        addAndHelp(w, "Edit Image Overlay", kHelpContextBase + 3002);
    else
        ADD_FAILURE() << "no Image Overlays window";

    // The two settings sheets: the topic of the page shown.
    for (const auto& [command, title, page] :
         {std::tuple{cmd::kWorldSettings, "World Settings", "Primary"},
          std::tuple{cmd::kLightingAndColor, "Lighting and Color", "Intensity"}}) {
        SCOPED_TRACE(title);
        router.Execute(command);
        QWidget* sheet = Window(title);
        ASSERT_NE(sheet, nullptr);
        QTabWidget* tabs = sheet->findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == page)
                tabs->setCurrentIndex(i);
        ClickHelp(sheet);
        EXPECT_EQ(Shown(), topic(QString("%1/%2").arg(title, page)));
        EXPECT_NE(Shown(), CHelpWindow::kContentsPage);
        HideHelp();
        sheet->hide();
    }

    // The PW2 Export list (a named template: a named topic).
    {
        std::string shown;
        ModalAnswerer answer([&](QDialog* d) {
            ClickHelp(d);
            shown = Shown();
            d->reject();
        });
        router.Execute(cmd::kFileSavePW2);
        EXPECT_EQ(answer.answered, 1);
        EXPECT_EQ(shown, topic("PW2 Export"));
        HideHelp();
    }

    // Find Rivers' river length dialog (after a coarse grid is chosen).
    {
        std::string shown;
        ModalAnswerer answer(std::deque<ModalAnswerer::Answer>{
            [](QDialog* d) {
                auto* size = qobject_cast<CRiverEditSizeDlgFace*>(d);
                ASSERT_NE(size, nullptr);
                size->Radio(CRiverEditSizeDlg::kCustomRadio)->click();
                size->WidthEdit()->setText("64");
                size->accept();
            },
            [&](QDialog* d) {
                ClickHelp(d);
                shown = Shown();
                d->accept();
            }});
        router.Execute(33202);
        EXPECT_EQ(answer.answered, 2);
        EXPECT_EQ(shown, context(CRiverThresholdDlgFace::kHelpContext));
        HideHelp();
    }

    // The PW2 colour picker.
    {
        CColorPickerDlg picker(run.app->MainFrame());
        picker.show();
        ClickHelp(&picker);
        EXPECT_EQ(Shown(), context(131633));
        HideHelp();
    }
}

// F1 opens the help of the window in front: the contents over the main window, the topic of
// a modal dialog or of a sheet's page; Help Topics the contents; Shift+F1 waits for a click
// and opens the help of the window clicked, Esc ends it without help.
TEST(HelpPages, F1AndTheHelpCommandsOpenTheHelpWindow)
{
    StartedApp run;
    ASSERT_TRUE(run.started);
    CommandRouter& router = run.app->Router();
    const auto context = [](int c) { return CHelpWindow::TargetOf(QString::number(c)).toStdString(); };
    // A key as the user presses it: to the focus widget, else to the window.
    const auto press = [](QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, key, modifiers);
    };
    CMainFrame* frame = run.app->MainFrame();
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    press(frame, Qt::Key_F1);
    EXPECT_EQ(Shown(), CHelpWindow::kContentsPage);
    HideHelp();
    for (int id : {cmd::kHelpFinder, cmd::kDefaultHelp}) {
        router.Execute(id);
        EXPECT_EQ(Shown(), CHelpWindow::kContentsPage) << id;
        HideHelp();
    }

    // A modal dialog: F1 in its field.
    std::string shown;
    ModalAnswerer answer([&](QDialog* d) {
        QWidget* field = d->findChild<QLineEdit*>();
        QTest::keyClick(field ? static_cast<QWidget*>(field) : d, Qt::Key_F1);
        shown = Shown();
        d->reject();
    });
    router.Execute(viewcmd::kChangeProjection);
    EXPECT_EQ(answer.answered, 1);
    EXPECT_EQ(shown, context(kHelpContextBase + 601));
    HideHelp();

    // A sheet's page.
    router.Execute(cmd::kWorldSettings);
    QWidget* sheet = Window("World Settings");
    ASSERT_NE(sheet, nullptr);
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    QTabWidget* tabs = sheet->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(1);
    press(sheet, Qt::Key_F1);
    EXPECT_EQ(Shown(), CHelpWindow::TargetOf("World Settings/" + tabs->tabText(1)).toStdString());
    HideHelp();

    // Context help: the click is not acted on, it opens the help of the window clicked.
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    press(sheet, Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_TRUE(ContextHelpActive());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WhatsThisCursor);
    EXPECT_EQ(Shown(), "");
    press(sheet, Qt::Key_Escape);
    EXPECT_FALSE(ContextHelpActive());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(sheet->isVisible()); // Esc ended the wait, not the sheet
    EXPECT_EQ(Shown(), "");
    router.Execute(cmd::kContextHelp);
    EXPECT_TRUE(ContextHelpActive());
    QPushButton* apply = nullptr;
    for (QPushButton* b : sheet->findChildren<QPushButton*>())
        if (b->text().remove('&') == "Apply Now")
            apply = b;
    ASSERT_NE(apply, nullptr);
    int applied = 0;
    QObject::connect(apply, &QPushButton::clicked, [&] { ++applied; });
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_EQ(applied, 0);
    EXPECT_FALSE(ContextHelpActive());
    EXPECT_EQ(Shown(), CHelpWindow::TargetOf("World Settings/" + tabs->tabText(1)).toStdString());
    HideHelp();
    sheet->hide();
}
