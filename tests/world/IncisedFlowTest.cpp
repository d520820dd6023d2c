/*
 * Tests IncisePasses, which lowers an offset grid by the normalised flow power of each cell times
 * its filled altitude. Its inputs are heights, filled heights, water levels, flow counts and an
 * erosion grid. A fixture builds a V-shaped valley with nothing under water and a uniform offset
 * of 1000, so any cut shows as a value below 1000. The tests check the cut formula, that blend 0
 * changes nothing, that water cells are skipped, and that the selection weights the fill and the
 * cut. They also check that overflow and negative blends stay finite and bounded. Non-finite
 * settings, mismatched grid sizes or an abort must return kInciseStopped.
 */
#include "base/layers/CSelection.h"
#include "base/Progress.h"
#include "world/IncisedFlow.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

using namespace kv;

namespace {

// Column 8 is the valley floor of the 16-column grid.
constexpr int kW = 16, kH = 8;

// The grids of one run: a V-shaped valley along column 8 falling towards row 0, nothing
// under water, an offset of 1000 everywhere.
struct Fixture {
    Grid2DPtr heights = Alloc2D(kW, kH, sizeof(float));
    Grid2DPtr filled = Alloc2D(kW, kH, sizeof(float));
    Grid2DPtr water = Alloc2D(kW, kH, sizeof(float));
    Grid2DPtr offset = Alloc2D(kW, kH, sizeof(float));
    // The run fills the counts; the tests only read them afterwards.
    Grid2DPtr counts = Alloc2D(kW, kH, sizeof(int32_t));
    Grid2DPtr erosion = Alloc2D(kW, kH, sizeof(float));
    CSelection selection;

    Fixture()
    {
        for (int r = 0; r < kH; ++r)
            for (int c = 0; c < kW; ++c) {
                // For example, (8, 0) gives 100, (0, 0) gives 180 and (8, 7) gives 135, so column
                // 8 is lowest and falls toward row 0.
                const float z = 100.0f + 10.0f * std::abs(c - 8) + 5.0f * r;
                Z(c, r) = z;
                filled->Row<float>(r)[c] = z;
                // A water level of -1000 lies below every altitude (the lowest is 100), so no cell
                // counts as under water.
                water->Row<float>(r)[c] = -1000.0f;
                O(c, r) = 1000.0f;
            }
    }
    float& Z(int c, int r) { return heights->Row<float>(r)[c]; }
    float& O(int c, int r) { return offset->Row<float>(r)[c]; }
    int32_t N(int c, int r) const { return counts->Row<int32_t>(r)[c]; }
    InciseFlowGrids Grids()
    {
        // The pointers are given in the field order of InciseFlowGrids.
        return {heights.get(), filled.get(), water.get(), offset.get(), counts.get(), erosion.get()};
    }
};

InciseFlowSettings Settings(float blur, float amount, float exponent, float blend)
{
    InciseFlowSettings s;
    s.blur = blur;
    s.amount = amount;
    s.flowExponent = exponent;
    s.effectBlend = blend;
    return s;
}

// Installs silent hooks whose poll sets g_abortValue to kAbortValue and returns 0, so the run
// stops at its first poll. The destructor restores the previous hooks and clears the flag, so
// later tests run normally.
struct AbortingPoll {
    ProgressHooks previous;
    AbortingPoll()
    {
        ProgressHooks hooks = SilentProgressHooks();
        hooks.poll = [] { return g_abortValue = kAbortValue, 0; };
        previous = SetProgressHooks(hooks);
    }
    ~AbortingPoll()
    {
        SetProgressHooks(previous);
        g_abortValue = 0;
    }
};

} // namespace

TEST(IncisedFlow, CutFollowsTheNormalisedFlowPower)
{
    Fixture f;
    const InciseFlowSettings s = Settings(0.0f, 1.0f, 0.6666667f, 1.0f);
    // Blur 0 leaves the counts unblurred, so the expected cut can be worked straight from them.
    ASSERT_EQ(IncisePasses(f.Grids(), f.selection, s), kInciseDone);
    // Worked from the counts the run left: E = N ^ exponent, t = (E - min) / (max - min).
    double lo = 1e300, hi = -1e300;
    int bestC = 0, bestR = 0;
    for (int r = 0; r < kH; ++r)
        for (int c = 0; c < kW; ++c) {
            // Rounds through float, so the expected power carries float precision.
            const double e = static_cast<float>(std::pow(double(f.N(c, r)), double(s.flowExponent)));
            lo = std::min(lo, e);
            if (e > hi) {
                hi = e;
                bestC = c;
                bestR = r;
            }
        }
    ASSERT_GT(hi, lo);
    for (int r = 0; r < kH; ++r)
        for (int c = 0; c < kW; ++c) {
            const double e = static_cast<float>(std::pow(double(f.N(c, r)), double(s.flowExponent)));
            const double t = (e - lo) / (hi - lo);
            // Expected offset = 1000 - t * Z; for example, t = 0.5 at Z = 120 gives 940, and the
            // cell with the least flow (t = 0) keeps 1000.
            EXPECT_NEAR(f.O(c, r), 1000.0 - t * f.Z(c, r), 1e-3) << c << "," << r;
        }
    // The cell of most flow loses its whole filled altitude.
    EXPECT_NEAR(f.O(bestC, bestR), 1000.0f - f.Z(bestC, bestR), 1e-3f);
    // The most flow gathers on the valley floor.
    EXPECT_EQ(bestC, 8);
}

TEST(IncisedFlow, BlendZeroChangesNothing)
{
    Fixture f;
    // Blend 0 leaves the offset unchanged even with blur 2.
    ASSERT_EQ(IncisePasses(f.Grids(), f.selection, Settings(2.0f, 1.0f, 0.6666667f, 0.0f)), kInciseDone);
    for (int r = 0; r < kH; ++r)
        for (int c = 0; c < kW; ++c)
            EXPECT_EQ(f.O(c, r), 1000.0f);
}

TEST(IncisedFlow, WaterCellsAreNeverCut)
{
    Fixture f;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < kW; ++c)
            f.water->Row<float>(r)[c] = f.Z(c, r); // at its water level
    ASSERT_EQ(IncisePasses(f.Grids(), f.selection, Settings(1.0f, 1.0f, 0.6666667f, 1.0f)), kInciseDone);
    bool anyCut = false;
    for (int r = 0; r < kH; ++r)
        for (int c = 0; c < kW; ++c) {
            if (r < 3) {
                EXPECT_EQ(f.O(c, r), 1000.0f) << c << "," << r;
                // Water cells also get no erosion.
                EXPECT_EQ(f.erosion->Row<float>(r)[c], 0.0f);
            } else {
                anyCut = anyCut || f.O(c, r) < 1000.0f;
            }
        }
    EXPECT_TRUE(anyCut);
}

TEST(IncisedFlow, SelectionWeightsTheFillAndTheCut)
{
    Fixture f;
    // A pit at (4, 5) filled to 200; the selection holds the left half at weight 1 and
    // column 4 at half weight.
    f.Z(4, 5) = 20.0f;
    // The fill raises the pit by 180.
    f.filled->Row<float>(5)[4] = 200.0f;
    // A Create result of 0 means success.
    ASSERT_EQ(f.selection.Create(kW, kH), 0);
    for (int r = 0; r < kH; ++r)
        for (int c = 0; c < 8; ++c)
            f.selection.SetAt(c, r, c == 4 ? 128 : 255);
    ASSERT_EQ(IncisePasses(f.Grids(), f.selection, Settings(0.0f, 1.0f, 0.6666667f, 1.0f)), kInciseDone);
    // Weight 128 / 255 applies about half of the 180 fill, which gives about 110.35.
    EXPECT_NEAR(f.Z(4, 5), 20.0f + 128.0f / 255.0f * 180.0f, 1e-3f);
    for (int r = 0; r < kH; ++r)
        for (int c = 8; c < kW; ++c)
            EXPECT_EQ(f.O(c, r), 1000.0f) << c << "," << r;
}

TEST(IncisedFlow, HugeExponentStaysFinite)
{
    for (float blur : {0.0f, 2.0f}) {
        Fixture f;
        // An exponent of 50 overflows counts ^ 50 in float; the test expects values held at
        // FLT_MAX only when blur is 0.
        ASSERT_EQ(IncisePasses(f.Grids(), f.selection, Settings(blur, 1.0f, 50.0f, 1.0f)), kInciseDone);
        bool held = false, cut = false;
        for (int r = 0; r < kH; ++r)
            for (int c = 0; c < kW; ++c) {
                EXPECT_TRUE(std::isfinite(f.O(c, r)));
                EXPECT_TRUE(std::isfinite(f.erosion->Row<float>(r)[c]));
                held = held || f.erosion->Row<float>(r)[c] == FLT_MAX;
                cut = cut || f.O(c, r) < 1000.0f;
            }
        EXPECT_EQ(held, blur == 0.0f); // counts ^ 50 overflow: held at the float maximum
        EXPECT_TRUE(cut);
    }
}

// A cut driven past the channels' bound by a huge negative effect blend raises the offset
// to +1e20 and no further.
TEST(IncisedFlow, ACutStaysWithinTheChannelBound)
{
    Fixture f;
    // A negative blend turns the cut into a rise, which must stop at 1e20.
    ASSERT_EQ(IncisePasses(f.Grids(), f.selection, Settings(0.0f, 1.0f, 0.6666667f, -1e30f)), kInciseDone);
    bool held = false;
    for (int r = 0; r < kH; ++r)
        for (int c = 0; c < kW; ++c) {
            ASSERT_TRUE(f.O(c, r) <= 1e20f && f.O(c, r) >= 1000.0f) << c << "," << r << " " << f.O(c, r);
            held = held || f.O(c, r) == 1e20f;
        }
    EXPECT_TRUE(held);
}

TEST(IncisedFlow, RefusedOrStoppedRunsReturnMinusOne)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Each setting holds a single non-finite value.
    const InciseFlowSettings bad[] = {Settings(nan, 1, 1, 1), Settings(0, inf, 1, 1), Settings(0, 1, -inf, 1),
                                      Settings(0, 1, 1, nan)};
    for (const InciseFlowSettings& s : bad) {
        Fixture f;
        EXPECT_EQ(IncisePasses(f.Grids(), f.selection, s), kInciseStopped);
        // (8, 3) is a valley cell that a successful run would cut.
        EXPECT_EQ(f.O(8, 3), 1000.0f);
    }
    Fixture wrong;
    // Counts one row short must be refused.
    wrong.counts = Alloc2D(kW, kH - 1, sizeof(int32_t));
    EXPECT_EQ(IncisePasses(wrong.Grids(), wrong.selection, Settings(0, 1, 1, 1)), kInciseStopped);

    Fixture stopped;
    AbortingPoll abort;
    EXPECT_EQ(IncisePasses(stopped.Grids(), stopped.selection, Settings(0, 1, 1, 1)), kInciseStopped);
}

TEST(IncisedFlow, FlatErosionCutsNothing)
{
    Fixture f;
    for (int r = 0; r < kH; ++r)
        for (int c = 0; c < kW; ++c)
            f.water->Row<float>(r)[c] = 1e6f; // everything under water: erosion all 0
    EXPECT_EQ(IncisePasses(f.Grids(), f.selection, Settings(0, 1, 1, 1)), kInciseDone);
    EXPECT_EQ(f.O(8, 0), 1000.0f);
}
