// No work is lost in the running program: undo steps never reach another world, Undo, Redo
// and World Settings' Apply Now mark the world modified, and neither Apply Now nor reading
// the open world again drops unsaved edits without a question.
#include "QtTestApp.h"
#include "StartedApp.h"
#include "ViewFixtures.h"

#include "base/Undo.h"
#include "base/grid/Grid2D.h"
#include "document/CKVDoc.h"
#include "document/DocumentCommands.h"
#include "gui/app/KVApp.h"
#include "gui/commands/CommandIds.h"
#include "gui/frame/CMainFrame.h"
#include "gui/sheets/CWorldEditPages.h"
#include "gui/sheets/CWorldEditSheet.h"
#include "gui/view/MapWidget.h"
#include "view/ViewCommandIds.h"
#include "view/tools/MouseTool.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <algorithm>

using namespace kv;

namespace {

constexpr int kRaiseOffsetTool = 8;
const char* const kChangeWorld = "Changing worlds will lose your editing - continue?";

class UnsavedWorkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(run.started);
        GetUndoList().Clear();
    }
    void TearDown() override
    {
        // The program ends without asking about what the test left.
        doc().SetModifiedFlag(false);
        GetUndoList().Clear();
    }
    CKVDoc& doc() const { return *run.app->Document(); }
    CDocManager& docs() const { return *run.app->DocManager(); }
    CommandRouter& router() const { return run.app->Router(); }
    bool Enabled(int id) const { return router().Update(id).enabled; }
    Grid2DPtr Offsets() const { return Clone2D(doc().GetWorld().Channel(kChannelLandOffset)); }
    bool OffsetsAre(const Grid2DPtr& grid) const
    {
        return Equal2D(doc().GetWorld().Channel(kChannelLandOffset), grid.get()) == 1;
    }
    // One dab of the raise-offset brush, as the user paints on the map: an undo step
    // "Offset Edit" and a modified world.
    void Paint(int dx)
    {
        MapWidget& map = *run.app->Map();
        ASSERT_TRUE(kvtest::WaitUntil([&] { return map.View().PrepareRender(); }));
        // The command chosen again would put the tool down.
        if (map.Input().CurrentId() != kRaiseOffsetTool)
            map.OnCommand(cmd::kPaintRaiseOffset);
        const int x = map.width() / 2 + dx, y = map.height() / 2;
        const Grid2DPtr before = Offsets();
        map.Input().OnMouse(kToolMsgLButtonDown, kToolFlagLButton, x, y);
        map.Input().OnMouse(kToolMsgLButtonUp, 0, x, y);
        ASSERT_FALSE(OffsetsAre(before));
        ASSERT_TRUE(doc().IsModified());
    }
    size_t Asked(const std::string& question) const
    {
        const auto& shown = run.app->Messages().Shown();
        return static_cast<size_t>(std::count(shown.begin(), shown.end(), question));
    }

    StartedApp run;
};

} // namespace

TEST_F(UnsavedWorkTest, OpeningAnotherWorldOrMakingTheNextLeavesNothingToUndo)
{
    const std::string a2 = run.scratch.Path("a2.kvw"), b = run.scratch.Path("b.kvw");
    Paint(0);
    ASSERT_TRUE(docs().DoSave(a2));
    Paint(20);
    ASSERT_TRUE(docs().DoSave(b));
    ASSERT_EQ(GetUndoList().GetUndoCount(), 2);

    // a2 from the recent list (b is the newest entry): b's steps do not apply to it.
    ASSERT_TRUE(router().Execute(cmd::kFileMruFirst + 1));
    ASSERT_EQ(doc().GetPathName(), a2);
    const Grid2DPtr opened = Offsets();
    EXPECT_FALSE(Enabled(doccmd::kEditUndo));
    for (int i = 0; i < 2; ++i)
        doc().OnCommand(doccmd::kEditUndo);
    EXPECT_TRUE(OffsetsAre(opened));
    EXPECT_FALSE(doc().IsModified());

    // Next World (Yes to its question): the new seed's cleared channels stay cleared.
    Paint(0);
    run.app->Messages().Script({1});
    ASSERT_TRUE(router().Execute(viewcmd::kNextWorld));
    EXPECT_EQ(Asked(kChangeWorld), 1u);
    const Grid2DPtr next = Offsets();
    EXPECT_FALSE(OffsetsAre(opened));
    EXPECT_FALSE(Enabled(doccmd::kEditUndo));
    for (int i = 0; i < 2; ++i)
        doc().OnCommand(doccmd::kEditUndo);
    EXPECT_TRUE(OffsetsAre(next));
    EXPECT_FALSE(doc().IsModified());
}

TEST_F(UnsavedWorkTest, UndoAndRedoMarkTheWorldModified)
{
    const std::string path = run.scratch.Path("w.kvw");
    Paint(0);
    ASSERT_TRUE(docs().DoSave(path));
    ASSERT_FALSE(Enabled(cmd::kFileSave));
    ASSERT_TRUE(router().Execute(doccmd::kEditUndo));
    EXPECT_TRUE(doc().IsModified());
    EXPECT_TRUE(Enabled(cmd::kFileSave));
    ASSERT_TRUE(docs().DoSave(path));
    ASSERT_TRUE(router().Execute(doccmd::kEditRedo));
    EXPECT_TRUE(doc().IsModified());
    EXPECT_TRUE(Enabled(cmd::kFileSave));
}

TEST_F(UnsavedWorkTest, ApplyNowMarksTheWorldModifiedAndAsksBeforeClearingItsChannels)
{
    const std::string path = run.scratch.Path("w.kvw");
    ASSERT_TRUE(docs().DoSave(path));
    ASSERT_TRUE(router().Execute(cmd::kWorldSettings));
    CWorldEditSheet* sheet = run.app->MainFrame()->WorldSettingsSheet();
    ASSERT_NE(sheet, nullptr);
    CWorldEditPrimary* primary = sheet->Primary();
    sheet->Tabs()->setCurrentWidget(primary);

    // Kept channels: the new parameters are an edit to save.
    const double peak = doc().GetWorld().maxAltitude;
    ASSERT_TRUE(primary->ApplyCheck()->isChecked());
    primary->PeakEdit()->setText("15000");
    sheet->ApplyButton()->click();
    EXPECT_NE(doc().GetWorld().maxAltitude, peak);
    EXPECT_TRUE(doc().IsModified());
    EXPECT_TRUE(Enabled(cmd::kFileSave));
    EXPECT_EQ(Asked(kChangeWorld), 0u);

    // Cleared channels of a painted world: No changes nothing.
    ASSERT_TRUE(docs().DoSave(path));
    Paint(0);
    const Grid2DPtr painted = Offsets();
    const double applied = doc().GetWorld().maxAltitude;
    primary->ApplyCheck()->setChecked(false);
    primary->PeakEdit()->setText("12000");
    run.app->Messages().Script({0});
    sheet->ApplyButton()->click();
    EXPECT_EQ(Asked(kChangeWorld), 1u);
    EXPECT_TRUE(OffsetsAre(painted));
    EXPECT_EQ(doc().GetWorld().maxAltitude, applied);
    EXPECT_EQ(doc().GetPathName(), path);
    EXPECT_EQ(GetUndoList().GetUndoCount(), 1);
}

TEST_F(UnsavedWorkTest, ReopeningAModifiedWorldAsksFirst)
{
    const std::string path = run.scratch.Path("w.kvw");
    ASSERT_TRUE(docs().DoSave(path));
    const Grid2DPtr saved = Offsets();
    Paint(0);
    const Grid2DPtr painted = Offsets();
    // Cancel: the world stays as it is.
    run.app->Messages().Script({-1});
    ASSERT_TRUE(router().Execute(cmd::kFileMruFirst));
    EXPECT_EQ(Asked("Save changes to w.kvw?"), 1u);
    EXPECT_TRUE(OffsetsAre(painted));
    EXPECT_TRUE(doc().IsModified());
    // No: the file is read as it is and stays as it was.
    run.app->Messages().Script({0});
    ASSERT_TRUE(router().Execute(cmd::kFileMruFirst));
    EXPECT_EQ(Asked("Save changes to w.kvw?"), 2u);
    EXPECT_TRUE(OffsetsAre(saved));
    EXPECT_FALSE(doc().IsModified());
}
