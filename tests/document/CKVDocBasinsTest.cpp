// Fill Basins in Offset and Fill Basins as Lakes: the channel changes by what the fill of
// the world's altitude grid adds, water cells stay, undo, selection and abort.
#include "DocumentFixtures.h"
#include "ProgressFixtures.h"

#include "base/Progress.h"
#include "base/Undo.h"
#include "document/CKVDoc.h"
#include "document/DocumentServices.h"
#include "world/BasinFill.h"
#include "world/SurfaceSampler.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kv;

namespace {

class BasinsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The undo list is shared by every document, so clearing it here and again in TearDown
        // keeps steps from other tests out of the description, step and Undo checks.
        GetUndoList().Clear();
        // A fixed seed: the world, and so its basins, is the same every run.
        struct FixedClock : SeedClock {
            uint64_t Counter() const override { return 4242; }
        } clock;
        // The fixed clock is a local of SetUp, so it is installed only around OnNewDocument and
        // the previous clock is put back before the local goes out of scope.
        SeedClock* previous = SetSeedClock(&clock);
        doc.OnNewDocument();
        SetSeedClock(previous);
        // The world is recalculated before its grid size and heights are read, so z and filled are
        // computed from the same state the document's commands later use.
        RecalculateWorld(doc.GetWorld());
        doc.GetWorld().GetGridSize(w, h);
        z = ComputeHeightGrid(doc.GetWorld(), w, h, "x");
        ASSERT_TRUE(z);
        filled = Alloc2D(w, h, sizeof(float));
        // filled has the same w by h as z; FillBasins also receives the water-level channel, and a
        // failed fill stops SetUp so no test body runs on missing grids.
        ASSERT_TRUE(FillBasins(z.get(), doc.GetWorld().Channel(kChannelWaterLevel), filled.get(), w, h, 0.0f));
        // The world must have basins and water for the cases to mean anything.
        int raised = 0, wet = 0;
        // Raised and wet use the same tests as the cases below: filled above height, and water
        // level above height.
        for (std::size_t i = 0; i < z->CellCount(); ++i) {
            raised += filled->DataAs<float>()[i] > z->DataAs<float>()[i];
            wet += Water()[i] > z->DataAs<float>()[i];
        }
        ASSERT_GT(raised, 0);
        ASSERT_GT(wet, 0);
        // The hints and the modified flag are cleared after setup, so each test sees only what its
        // own command sends and sets.
        hints.sent.clear();
        doc.SetModifiedFlag(false);
    }
    void TearDown() override { GetUndoList().Clear(); }

    // Channel returns the live float data of a world channel, so these helpers always read the
    // current values rather than a copy.
    float* Channel(int c) { return doc.GetWorld().Channel(c)->DataAs<float>(); }
    float* Water() { return Channel(kChannelWaterLevel); }
    // F and Z read the precomputed filled surface and heights by flat index, which the tests build
    // as r * w + c.
    float F(std::size_t i) const { return filled->DataAs<float>()[i]; }
    float Z(std::size_t i) const { return z->DataAs<float>()[i]; }

    DocumentEnvironment env;
    HintRecorder hints;
    CKVDoc doc;
    int w = 0, h = 0;
    Grid2DPtr z, filled;
};

} // namespace

TEST_F(BasinsTest, OffsetRisesByTheFillDepthAndUndoTakesItBack)
{
    Grid2DPtr before = Clone2D(doc.GetWorld().Channel(kChannelLandOffset));
    Grid2DPtr water = Clone2D(doc.GetWorld().Channel(kChannelWaterLevel));
    // The heights, the filled surface and the undo step: the water level is read in place.
    const std::size_t start = Grid2DBytesInUse();
    ResetGrid2DPeakBytes();
    doc.FillOffsetBasins();
    // The allowance is three channel-sized grids plus a tenth of one; for a 1000-byte channel the
    // command may peak at most 3100 bytes above where it started.
    EXPECT_LE(Grid2DPeakBytes() - start, 3 * before->ByteCount() + before->ByteCount() / 10);
    const float* old = before->DataAs<float>();
    for (std::size_t i = 0; i < before->CellCount(); ++i) {
        // The offset rises by exactly the fill depth: a cell at height 10, filled to 14, with
        // offset 2 must end at 6; exact equality requires the same float expression.
        const float expected = old[i] + (F(i) - Z(i));
        ASSERT_EQ(Channel(kChannelLandOffset)[i], expected) << i;
        // Together with the check above, this requires the fill to add nothing where water already
        // stands above the ground.
        if (Water()[i] > Z(i)) {
            ASSERT_EQ(Channel(kChannelLandOffset)[i], old[i]) << "water cell " << i;
        }
    }
    EXPECT_EQ(Equal2D(water.get(), doc.GetWorld().Channel(kChannelWaterLevel)), 1);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(hints.Hints(), std::vector<int>{kHintChannels});
    EXPECT_EQ(GetUndoList().GetUndoDescription(), "Fill Offset Basins");
    ASSERT_TRUE(GetUndoList().Undo());
    EXPECT_EQ(Equal2D(before.get(), doc.GetWorld().Channel(kChannelLandOffset)), 1);
}

// What the fill writes is what the renderer reads: after Fill Basins in Offset no filled
// cell, sampled at its own position, lies below its filled level.
TEST_F(BasinsTest, FilledCellsSampleAtTheirLevel)
{
    doc.FillOffsetBasins();
    SurfaceSampler* sampler = doc.GetSampler();
    ASSERT_NE(sampler, nullptr);
    int basinCells = 0, below = 0;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const std::size_t i = static_cast<std::size_t>(r) * w + c;
            // Only dry basin cells are sampled: cells the fill did not raise, and cells under
            // water, are skipped.
            if (!(F(i) > Z(i)) || Water()[i] > Z(i))
                continue;
            ++basinCells;
            double lat, lon;
            sampler->GridCellToLatLon(c, r, lat, lon);
            // A cell counts as below only when the sampled altitude is more than 0.01 under its
            // filled level.
            below += sampler->GetAltitude(lat, lon) < F(i) - 0.01f;
        }
    EXPECT_GT(basinCells, 0);
    EXPECT_EQ(below, 0) << basinCells;
}

TEST_F(BasinsTest, LakesTakeTheFilledLevelOnlyInBasins)
{
    Grid2DPtr before = Clone2D(doc.GetWorld().Channel(kChannelWaterLevel));
    Grid2DPtr offset = Clone2D(doc.GetWorld().Channel(kChannelLandOffset));
    doc.FillLakeBasins();
    const float* old = before->DataAs<float>();
    for (std::size_t i = 0; i < before->CellCount(); ++i)
        ASSERT_EQ(Water()[i], F(i) > Z(i) ? F(i) : old[i]) << i;
    EXPECT_EQ(Equal2D(offset.get(), doc.GetWorld().Channel(kChannelLandOffset)), 1);
    EXPECT_EQ(GetUndoList().GetUndoDescription(), "Fill Lake Basins");
    // The step at index 0 holds the water-level channel, so undo restores water and leaves the
    // land offset alone.
    EXPECT_EQ(GetUndoList().Step(0)->Data()->Channel(), kChannelWaterLevel);
    ASSERT_TRUE(GetUndoList().Undo());
    EXPECT_EQ(Equal2D(before.get(), doc.GetWorld().Channel(kChannelWaterLevel)), 1);
}

TEST_F(BasinsTest, SelectionWeightsTheChangeOfBothCommands)
{
    CSelection& selection = doc.GetSelection();
    ASSERT_EQ(selection.Create(w, h), CSelection::kOk);
    // The left half of the columns gets 255 where c % 3 is 0 and 100 elsewhere; the right half is
    // never set.
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w / 2; ++c)
            selection.SetAt(c, r, static_cast<uint8_t>(c % 3 == 0 ? 255 : 100));
    selection.SetActive(true);
    Grid2DPtr offset = Clone2D(doc.GetWorld().Channel(kChannelLandOffset));
    Grid2DPtr water = Clone2D(doc.GetWorld().Channel(kChannelWaterLevel));
    // each visits every cell with its selection weight and passes c and r through for the failure
    // messages.
    auto each = [&](auto check) {
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                const std::size_t i = static_cast<std::size_t>(r) * w + c;
                check(i, selection.GetWeightOrOne(c, r), c, r);
            }
    };
    doc.FillOffsetBasins();
    each([&](std::size_t i, double weight, int c, int r) {
        const float o = offset->DataAs<float>()[i];
        // The change is scaled by the weight: with a weight of 0.5 and a fill depth of 4, the
        // offset rises by 2.
        ASSERT_EQ(Channel(kChannelLandOffset)[i], static_cast<float>(o + weight * (F(i) - Z(i)))) << c << "," << r;
    });
    // The world is new each run: where its basins lie only outside the selection the fill
    // changes nothing and keeps no step.
    const bool changed = Equal2D(offset.get(), doc.GetWorld().Channel(kChannelLandOffset)) != 1;
    // Undo reports success only when a step was kept, which happens only if the fill changed the
    // offset.
    EXPECT_EQ(GetUndoList().Undo(), changed);
    EXPECT_EQ(Equal2D(offset.get(), doc.GetWorld().Channel(kChannelLandOffset)), 1);
    doc.FillLakeBasins();
    each([&](std::size_t i, double weight, int c, int r) {
        const float l = water->DataAs<float>()[i];
        // The target is the filled level in basins and the old water elsewhere, blended by weight;
        // for old water 3, target 7 and weight 0.25 the result is 4.
        const float v = F(i) - Z(i) > 0.0f ? F(i) : l;
        ASSERT_EQ(Water()[i], static_cast<float>(l + weight * (v - l))) << c << "," << r;
    });
}

TEST_F(BasinsTest, AbortsLeaveTheChannelsAsTheyWere)
{
    ASSERT_EQ(doc.GetWorld().SetResolution(SurfMap::kResolution512, false), 0);
    Grid2DPtr offset = Clone2D(doc.GetWorld().Channel(kChannelLandOffset));
    Grid2DPtr water = Clone2D(doc.GetWorld().Channel(kChannelWaterLevel));
    struct Case {
        const char* name;
        bool lakes;
        const char* phase;
        int steps;
        std::vector<int> hints;
    } cases[] = {
        {"offset, heights", false, "Calculating World Heights", 0, {}},
        {"offset, fill", false, "Filling Basins", 0, {kHintChannels}},
        {"lakes, heights", true, "Calculating World Heights", 0, {}},
        {"lakes, fill", true, "Filling Basins", 0, {kHintChannels}},
    };
    // Each case starts from an empty undo list and no recorded hints, so the counts belong to that
    // case alone.
    for (const Case& c : cases) {
        GetUndoList().Clear();
        hints.sent.clear();
        {
            // AbortDuring is scoped, so it stops acting before the checks after the block run.
            AbortDuring abort(c.phase);
            c.lakes ? doc.FillLakeBasins() : doc.FillOffsetBasins();
            EXPECT_EQ(AbortDuring::s_matchingPolls, 1) << c.name;
        }
        // After an abort the command leaves no abort value pending for later commands.
        EXPECT_EQ(g_abortValue.load(), 0) << c.name;
        EXPECT_EQ(GetUndoList().GetUndoCount(), c.steps) << c.name;
        // An abort while filling still sends kHintChannels, while an abort while computing heights
        // sends nothing; in every case the undo list stays empty and both channels are unchanged.
        EXPECT_EQ(hints.Hints(), c.hints) << c.name;
        EXPECT_EQ(Equal2D(offset.get(), doc.GetWorld().Channel(kChannelLandOffset)), 1) << c.name;
        EXPECT_EQ(Equal2D(water.get(), doc.GetWorld().Channel(kChannelWaterLevel)), 1) << c.name;
    }
}
