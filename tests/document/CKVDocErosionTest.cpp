/*
 * Tests three terrain commands of the document (Incise Flow, Profiled Mound and Remap Altitudes)
 * on a small world built from a fixed seed, without a window. The Answers type takes over the
 * terrain dialogs: it records what each command offered, hands back the values a test set, and
 * returns ok, where false acts as Cancel. Each test then checks the land offset channel, the undo
 * list, the hints sent to the views and the settings the commands remember. The fixture resets the
 * abort flag and every remembered setting first, so tests do not depend on their order.
 */
#include "DocumentFixtures.h"
#include "base/Progress.h"
#include "base/Undo.h"
#include "document/DocumentServices.h"
#include "document/MoundDialogs.h"
#include "document/TerrainDialogs.h"
#include "world/BasinFill.h"
#include "world/SurfaceSampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace kv;

namespace {

// SetResolution(kW) gives kW columns by kH rows, the height being half the width, as the loops and
// Heights() assume.
constexpr int kW = 64, kH = 32;

// Answers the dialogs: OK with the values set here, or Cancel.
struct Answers : TerrainDialogs {
    // Installing itself on construction and restoring the previous dialogs on destruction means an
    // Answers object must outlive every command it answers.
    Answers() { m_previous = SetTerrainDialogs(this); }
    ~Answers() override { SetTerrainDialogs(m_previous); }
    // The offered settings are saved in seenIncise before being overwritten, which lets a test
    // check what the command remembered from its last run.
    bool RunInciseFlow(InciseFlowProcessDlg& d) override
    {
        seenIncise = d.settings;
        d.settings = incise;
        return ok;
    }
    bool RunProcessCurves(ProcessCurvesDlg& d) override
    {
        seenLower = d.lower;
        seenUpper = d.upper;
        d.lower = lower;
        d.upper = upper;
        return ok;
    }
    // A fixed 0 to 10 range, so a full-weight selection is raised above 5 in ProfiledMoundCommand.
    bool RunMoundEdit(CMoundEditDlg& d) override
    {
        d.minimum = 0.0f;
        d.maximum = 10.0f;
        return ok;
    }
    bool ok = true;
    InciseFlowSettings incise, seenIncise;
    float lower = 0.0f, upper = 0.0f, seenLower = 0.0f, seenUpper = 0.0f;

private:
    TerrainDialogs* m_previous = nullptr;
};

class ErosionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProgressHooks(SilentProgressHooks());
        // A previous test may have left the abort value set, which would stop the first poll here.
        g_abortValue = 0;
        GetUndoList().Clear();
        // Cleared so that the first dialog shows the initial settings, such as the 0.6666667 flow
        // exponent.
        RememberedInciseFlow() = InciseFlowSettings();
        RememberedRemap() = RemapMemory();
        RememberedProfiledMound() = CMoundEditDlg();
        // A fixed seed: the world, and so the land there is to cut, is the same every run.
        SeedClock* previous = SetSeedClock(&m_clock);
        doc.OnNewDocument();
        SetSeedClock(previous);
        ASSERT_EQ(world().SetResolution(kW, false), 0);
        // Hints sent while the document was created are dropped, so tests see only those of their
        // own command.
        hints.sent.clear();
    }
    void TearDown() override { g_abortValue = 0; }
    SurfMap& world() { return doc.GetWorld(); }
    Grid2DPtr Heights() { return ComputeHeightGrid(world(), kW, kH, "heights"); }
    float Offset(int c, int r) { return world().GetCellValue(c, r, kChannelLandOffset); }
    // Weight 255 on columns 0 to 31 only; columns 32 to 63 keep weight 0 and must not change.
    void SelectLeftHalf()
    {
        for (int r = 0; r < kH; ++r)
            for (int c = 0; c < kW / 2; ++c)
                world().selection.SetAt(c, r, 255);
    }

    struct FixedClock : SeedClock {
        uint64_t Counter() const override { return 4242; }
    };
    FixedClock m_clock;
    DocumentEnvironment env;
    HintRecorder hints;
    CKVDoc doc;
};

} // namespace

TEST_F(ErosionTest, InciseFlowCutsTheLandAndSparesWhatItMust)
{
    Grid2DPtr before = Clone2D(world().Channel(kChannelLandOffset));
    EXPECT_EQ(doc.InciseFlow(0.0f, 1.0f, 0.6666667f, 0.0f), 0); // blend 0
    EXPECT_EQ(Equal2D(before.get(), world().Channel(kChannelLandOffset)), 1);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN or infinite parameter is rejected with -1 before any cell is touched.
    EXPECT_EQ(doc.InciseFlow(nan, 1.0f, 0.6666667f, 1.0f), -1);
    EXPECT_EQ(doc.InciseFlow(0.0f, 1.0f, std::numeric_limits<float>::infinity(), 1.0f), -1);
    EXPECT_EQ(Equal2D(before.get(), world().Channel(kChannelLandOffset)), 1);

    SelectLeftHalf();
    Grid2DPtr z = Heights();
    EXPECT_EQ(doc.InciseFlow(1.0f, 1.0f, 0.6666667f, 1.0f), 0);
    bool cut = false;
    for (int r = 0; r < kH; ++r)
        for (int c = 0; c < kW; ++c) {
            const float water = world().GetCellValue(c, r, kChannelWaterLevel);
            // Right-half cells have weight 0 and flooded cells are spared, so both must keep a
            // zero offset; elsewhere at least one cell must have been lowered.
            if (c >= kW / 2 || z->Row<float>(r)[c] <= water)
                EXPECT_EQ(Offset(c, r), 0.0f) << c << "," << r; // weight 0, or under water
            else
                cut = cut || Offset(c, r) < 0.0f;
            EXPECT_TRUE(std::isfinite(Offset(c, r)));
        }
    EXPECT_TRUE(cut);
}

TEST_F(ErosionTest, InciseFlowCommand)
{
    Answers answers;
    answers.ok = false;
    doc.OnInciseFlow();
    EXPECT_EQ(GetUndoList().GetUndoCount(), 0);
    EXPECT_TRUE(hints.sent.empty());
    EXPECT_FLOAT_EQ(answers.seenIncise.flowExponent, 0.6666667f); // the initial settings

    answers.ok = true;
    answers.incise.blur = 2.0f;
    answers.incise.effectBlend = 0.5f;
    doc.SetModifiedFlag(false);
    doc.OnInciseFlow();
    EXPECT_EQ(GetUndoList().GetUndoDescription(), "Incise Flow");
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(hints.Hints(), std::vector<int>{kHintChannels});
    EXPECT_EQ(RememberedInciseFlow().blur, 2.0f);
    doc.OnInciseFlow();
    EXPECT_EQ(answers.seenIncise.effectBlend, 0.5f); // remembered

    // Stopped while the heights are computed: nothing cut; the command takes its step back
    // and leaves the document unmarked.
    ProgressHooks hooks = SilentProgressHooks();
    // Every poll raises the abort value, so the height computation stops at its first poll.
    hooks.poll = [] { return g_abortValue = kAbortValue, 0; };
    SetProgressHooks(hooks);
    Grid2DPtr before = Clone2D(world().Channel(kChannelLandOffset));
    EXPECT_EQ(doc.InciseFlow(0.0f, 1.0f, 1.0f, 1.0f), -1);
    EXPECT_EQ(Equal2D(before.get(), world().Channel(kChannelLandOffset)), 1);
    g_abortValue = 0;
    const int steps = GetUndoList().GetUndoCount();
    doc.SetModifiedFlag(false);
    // The hooks still abort here: the command must return the world unchanged, add no undo step,
    // leave the document unmarked and clear the abort value itself.
    doc.OnInciseFlow();
    EXPECT_EQ(Equal2D(before.get(), world().Channel(kChannelLandOffset)), 1);
    EXPECT_EQ(GetUndoList().GetUndoCount(), steps);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(g_abortValue.load(), 0);
}

TEST_F(ErosionTest, ProfiledMoundCommand)
{
    Answers answers;
    answers.ok = false;
    doc.OnProfiledMound();
    EXPECT_EQ(GetUndoList().GetUndoCount(), 0);
    answers.ok = true;
    // A 10 by 10 selection around cell (25,15); cell (5,5) lies outside it and must stay at zero.
    for (int r = 10; r < 20; ++r)
        for (int c = 20; c < 30; ++c)
            world().selection.SetAt(c, r, 255);
    doc.OnProfiledMound();
    EXPECT_EQ(GetUndoList().GetUndoDescription(), "Profiled Mound");
    EXPECT_EQ(hints.Hints(), std::vector<int>{kHintChannels});
    EXPECT_GT(Offset(25, 15), 5.0f);
    EXPECT_EQ(Offset(5, 5), 0.0f);
    ASSERT_TRUE(GetUndoList().Undo());
    EXPECT_EQ(Offset(25, 15), 0.0f);
}

TEST_F(ErosionTest, RemapAltitudesCommand)
{
    Answers answers;
    answers.ok = false;
    float lowest = 0.0f, highest = 0.0f;
    world().GetAltitudeRange(lowest, highest);
    doc.OnRemapAltitudes();
    // The first use starts from the world's altitude range.
    EXPECT_EQ(answers.seenLower, lowest);
    EXPECT_EQ(answers.seenUpper, highest);
    EXPECT_EQ(GetUndoList().GetUndoCount(), 0);

    // The straight line over -1 .. 1 m: altitudes inside stay where they are.
    answers.ok = true;
    answers.lower = -1000.0f;
    answers.upper = 1000.0f;
    Grid2DPtr before = Heights();
    {
        // The progress is up, and pumping events, before the undo step is recorded (on a
        // large world that takes a while).
        static int stepsAtBegin, stepsAtFirstPoll;
        stepsAtBegin = stepsAtFirstPoll = -1;
        ProgressHooks hooks = SilentProgressHooks();
        hooks.begin = [](const char*, int) {
            if (stepsAtBegin < 0)
                stepsAtBegin = GetUndoList().GetUndoCount();
        };
        hooks.poll = [] {
            if (stepsAtFirstPoll < 0)
                stepsAtFirstPoll = GetUndoList().GetUndoCount();
            return 0;
        };
        const ProgressHooks previous = SetProgressHooks(hooks);
        doc.OnRemapAltitudes();
        SetProgressHooks(previous);
        EXPECT_EQ(stepsAtBegin, 0);
        EXPECT_EQ(stepsAtFirstPoll, 0);
    }
    EXPECT_EQ(GetUndoList().GetUndoDescription(), "Remap Altitudes");
    EXPECT_EQ(hints.Hints(), std::vector<int>{kHintChannels});
    Grid2DPtr after = Heights();
    for (int r = 0; r < kH; ++r)
        for (int c = 0; c < kW; ++c) {
            const float a = before->Row<float>(r)[c];
            // Altitudes inside this window may move by at most 0.05; all others must come back
            // exactly as they were.
            if (a > -1000.0f && a < 999.0f)
                EXPECT_NEAR(after->Row<float>(r)[c], a, 0.05f);
            else
                EXPECT_EQ(after->Row<float>(r)[c], a);
        }
    // Answered OK again, so the dialog's starting values show what the last run remembered.
    doc.OnRemapAltitudes();
    EXPECT_EQ(answers.seenLower, -1000.0f); // remembered
}
