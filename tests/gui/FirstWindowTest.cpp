// The started program's first window and what it leaves for the next start: without a saved
// placement the window takes three quarters of the screen; a start-up guide's 512 x 384 is the
// guided run's only; only a world opened or saved goes on the recent list.
#include "base/raster/VideoBuffer.h"
#include "document/CKVDoc.h"
#include "gui/app/DocManager.h"
#include "gui/app/KVApp.h"
#include "gui/commands/CommandIds.h"
#include "gui/frame/CMainFrame.h"
#include "gui/frame/WindowPlacement.h"
#include "gui/view/MapWidget.h"

#include "AppFixtures.h"
#include "OutsideTools.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

using namespace kv;
using namespace kvtest;

namespace {

QSize ThreeQuarters(const QRect& r) { return QSize(r.width() * 3 / 4, r.height() * 3 / 4); }

std::optional<QSize> SavedSize(const ScratchProfile& scratch)
{
    const auto p = WindowPlacement::Read(scratch.profile);
    if (!p)
        return std::nullopt;
    return QSize(p->right - p->left, p->bottom - p->top);
}

} // namespace

TEST(FirstWindow, WithoutASavedPlacementTheWindowTakesThreeQuartersOfTheScreen)
{
    ScratchProfile scratch;
    RunningApp run(scratch);
    ASSERT_TRUE(run.started);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    CMainFrame* frame = run.app.MainFrame();
    EXPECT_EQ(frame->size(), ThreeQuarters(screen));
    EXPECT_EQ(frame->geometry().center(), screen.center());
    // The floating View Properties bar is whole: its contents get the height they ask for.
    QDockWidget* properties = frame->ViewPropertiesBar();
    ASSERT_TRUE(properties->isVisible());
    EXPECT_GE(properties->widget()->height(), properties->widget()->minimumSizeHint().height());
}

TEST(FirstWindow, TheStartupGuideSizeIsNotSavedAsThePlacement)
{
    ScratchProfile scratch;
    // An ordinary run leaves a placement of its own.
    {
        RunningApp run(scratch);
        ASSERT_TRUE(run.started);
        run.app.MainFrame()->resize(700, 500);
        run.app.Router().Execute(cmd::kAppExit);
    }
    ASSERT_EQ(SavedSize(scratch), QSize(700, 500));

    ScratchFolder folder;
    VideoBuffer page;
    ASSERT_EQ(page.Create(64, 48, 24), 0);
    ASSERT_EQ(page.SaveBMP(folder / "one.bmp"), 0);
    std::ofstream(folder / "guide.txt") << folder / "one.bmp" << ";0,0,60,60;100,0,160,60;0,80,60,140;\n";
    CCmdLineInfo info;
    info.ParseParam("startup=" + folder / "guide.txt");
    // Guided and quit with the guide open: 512 x 384 while it runs, the placement kept.
    {
        RunningApp run(scratch, info);
        ASSERT_TRUE(run.started);
        ASSERT_TRUE(run.app.HasStartupFile());
        EXPECT_EQ(run.app.MainFrame()->size(), QSize(CMainFrame::kStartupWidth, CMainFrame::kStartupHeight));
        run.app.Router().Execute(cmd::kAppExit);
    }
    EXPECT_EQ(SavedSize(scratch), QSize(700, 500));
    // Guided, the guide closed during the run: the window takes the placement it would have
    // had, and may be sized again.
    {
        RunningApp run(scratch, info);
        ASSERT_TRUE(run.started);
        run.app.ClearStartupFile();
        EXPECT_EQ(run.app.MainFrame()->size(), QSize(700, 500));
        run.app.MainFrame()->resize(720, 520);
        EXPECT_EQ(run.app.MainFrame()->size(), QSize(720, 520));
        run.app.Router().Execute(cmd::kAppExit);
    }
    EXPECT_EQ(SavedSize(scratch), QSize(720, 520));
    // The next run without the guide opens where the last one left it.
    {
        RunningApp run(scratch);
        ASSERT_TRUE(run.started);
        EXPECT_EQ(run.app.MainFrame()->size(), QSize(720, 520));
    }
}

TEST(FirstWindow, OnlyAWorldOpenedOrSavedGoesOnTheRecentList)
{
    ScratchProfile scratch;
    scratch.profile.WriteInt("Settings", "RF", 1);
    const std::string saved = scratch.Path("first.kvw");
    {
        RunningApp run(scratch);
        ASSERT_TRUE(run.started);
        ASSERT_TRUE(run.app.DocManager()->DoSave(saved));
        EXPECT_EQ(run.app.DocManager()->RecentFiles(), std::vector<std::string>{saved});
    }
    // A named world that does not exist: a new world under that name, not on the list;
    // quitting without saving it leaves the list as it was.
    const std::string later = scratch.Path("later.kvw");
    {
        CCmdLineInfo info;
        info.ParseParam(later);
        RunningApp run(scratch, info);
        ASSERT_TRUE(run.started);
        EXPECT_EQ(run.app.Document()->GetPathName(), later);
        EXPECT_EQ(run.app.DocManager()->RecentFiles(), std::vector<std::string>{saved});
        run.app.Messages().Script({QtMessageService::kNo});
        run.app.Router().Execute(cmd::kAppExit);
        EXPECT_FALSE(run.app.MainFrame()->isVisible());
    }
    // The next start reopens the last real world.
    {
        RunningApp run(scratch);
        ASSERT_TRUE(run.started);
        EXPECT_EQ(run.app.Document()->GetPathName(), saved);
    }
    // Saved under its name, the new world goes on the list first.
    {
        CCmdLineInfo info;
        info.ParseParam(later);
        RunningApp run(scratch, info);
        ASSERT_TRUE(run.started);
        ASSERT_TRUE(run.app.DocManager()->OnFileSave());
        EXPECT_EQ(run.app.DocManager()->RecentFiles(), (std::vector<std::string>{later, saved}));
    }
}

// A guide's rectangles, given in its picture's pixels, hit where the picture (stretched over
// the map area) shows them; Esc ends the guide and the window gets its size back.
TEST(FirstWindow, TheGuidesRectanglesHitWhereItsPictureShowsThemAndEscEndsIt)
{
    ScratchProfile scratch;
    ScratchFolder folder;
    VideoBuffer page;
    ASSERT_EQ(page.Create(512, 384, 24), 0);
    ASSERT_EQ(page.SaveBMP(folder / "page1.bmp"), 0);
    ASSERT_EQ(page.SaveBMP(folder / "page2.bmp"), 0);
    {
        std::ofstream guide(folder / "guide.txt");
        guide << folder / "page1.bmp" << ";400,300,500,370;0,300,100,370;450,0,512,40;\n";
        guide << folder / "page2.bmp" << ";400,300,500,370;0,300,100,370;450,0,512,40;\n";
    }
    CCmdLineInfo info;
    info.ParseParam("startup=" + folder / "guide.txt");
    RunningApp run(scratch, info);
    ASSERT_TRUE(run.started);
    MapWidget* map = run.app.Map();
    CMainFrame* frame = run.app.MainFrame();
    ASSERT_EQ(frame->size(), QSize(CMainFrame::kStartupWidth, CMainFrame::kStartupHeight));
    ASSERT_LT(map->width(), 512); // the picture is drawn smaller than it is
    const auto shown = [map](int x, int y) { return QPoint(x * map->width() / 512, y * map->height() / 384); };
    // "Previous" on the first page does nothing; "next" where the picture shows it pages on.
    QTest::mouseClick(map, Qt::LeftButton, {}, shown(50, 335));
    EXPECT_EQ(run.app.GetStartupLine(), 0);
    QTest::mouseClick(map, Qt::LeftButton, {}, shown(450, 335));
    EXPECT_EQ(run.app.GetStartupLine(), 1);
    QTest::mouseClick(map, Qt::LeftButton, {}, shown(50, 335));
    EXPECT_EQ(run.app.GetStartupLine(), 0);
    // Beside the button: nothing.
    QTest::mouseClick(map, Qt::LeftButton, {}, shown(350, 335));
    EXPECT_EQ(run.app.GetStartupLine(), 0);

    map->setFocus();
    QTest::keyClick(map, Qt::Key_Escape);
    EXPECT_FALSE(run.app.HasStartupFile());
    EXPECT_EQ(frame->size(), ThreeQuarters(QGuiApplication::primaryScreen()->availableGeometry()));
}
