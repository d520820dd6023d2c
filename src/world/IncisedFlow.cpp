/*
 * Cuts flow channels into the land offset grid in passes that IncisePasses runs in order. The
 * heights are blended toward the filled surface by the selection weight, and flow counts are
 * accumulated from them. Erosion is each count raised to the flow exponent where land stands above
 * the water level; it is optionally blurred twice and its range found. That range scales a cut
 * into the land offset. All passes share one InciseFlowGrids whose grids must match the heights
 * grid in size and element size, and a failing pass makes IncisePasses return kInciseStopped at
 * once.
 */
#include "world/IncisedFlow.h"

#include "base/grid/FlowDirections.h"
#include "base/grid/GridFilters.h"
#include "base/layers/CSelection.h"
#include "base/Progress.h"
#include "world/ChannelBound.h"
#include "platform/ParallelFor.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <mutex>

namespace kv {

namespace {

constexpr int kFlowPathLimit = 32768;
// Band size of RowBands, and the row interval at which it polls and steps progress.
constexpr int kProgressRows = 128;
constexpr int kProgressMode = 3;
// The smallest scaled erosion range InciseCut still acts on.
constexpr double kFlatRange = 1e-10;

bool IsGrid(const Grid2D* grid, std::size_t w, std::size_t h, std::size_t elementSize)
{
    return grid != nullptr && grid->Width() == w && grid->Height() == h && grid->ElementSize() == elementSize;
}

// False on a null heights grid; the counts grid is checked only when needCounts is set.
bool GridsFit(const InciseFlowGrids& g, bool needCounts)
{
    if (g.heights == nullptr)
        return false;
    const std::size_t w = g.heights->Width(), h = g.heights->Height();
    return IsGrid(g.heights, w, h, sizeof(float)) && IsGrid(g.filled, w, h, sizeof(float)) &&
           IsGrid(g.waterLevel, w, h, sizeof(float)) && IsGrid(g.landOffset, w, h, sizeof(float)) &&
           IsGrid(g.erosion, w, h, sizeof(float)) && (!needCounts || IsGrid(g.counts, w, h, sizeof(int32_t)));
}

// A value that overflowed the float range (or a blur of such values) is held at the
// largest float.
inline float HoldFinite(double v)
{
    // The negated test also catches NaN; negative values, including -infinity, pass through
    // unchanged.
    if (!(v <= FLT_MAX))
        return FLT_MAX; // above it, +infinity or NaN
    return static_cast<float>(v);
}

// Runs body(begin, end) over rows [0, h) in the bands a row-by-row loop that polls after
// every 128th row would see: row 0 alone, then 1..128, 129..256, ... After each band the
// calling thread polls and steps (last row, h). Returns false when the abort value stopped
// the loop (at the start or after a band).
template <class Body>
bool RowBands(int h, const char* text, int threads, Body&& body)
{
    ProgressBeginHook(text, kProgressMode);
    bool stopped = false;
    for (int first = 0; first < h; ) {
        if (AbortRequested()) {
            stopped = true;
            break;
        }
        // For example, with h = 300 the bands are [0,1), [1,129), [129,257) and [257,300).
        const int last = first == 0 ? 1 : std::min(h, first + kProgressRows);
        ParallelRows(
            last - first, [&](int begin, int end) { body(first + begin, first + end); }, threads);
        // It polls after rows 0, 128 and 256, but not after the last, partial band ending at 299.
        if ((last - 1) % kProgressRows == 0) {
            ProgressPollHook();
            ProgressStepHook(last - 1, h);
        }
        first = last;
    }
    // An abort raised during the final band still counts as a stop.
    if (!stopped && AbortRequested())
        stopped = true;
    ProgressEndHook();
    return !stopped;
}

} // namespace

bool InciseFlowSettings::IsFinite() const
{
    return std::isfinite(blur) && std::isfinite(amount) && std::isfinite(flowExponent) && std::isfinite(effectBlend);
}

int InciseBlendFilled(const InciseFlowGrids& g, const CSelection& selection, int threads)
{
    if (!GridsFit(g, false))
        return kInciseStopped;
    const int w = static_cast<int>(g.heights->Width()), h = static_cast<int>(g.heights->Height());
    GridRows<float> z = g.heights->Rows<float>();
    GridRows<const float> f = g.filled->Rows<float>();
    ParallelRows(
        h,
        [&](int begin, int end) {
            for (int r = begin; r < end; ++r)
                for (int c = 0; c < w; ++c) {
                    // Weight 1 moves the height fully onto the filled surface, and weight 0 keeps
                    // it; this pass never checks the abort value.
                    const double weight = selection.GetWeightOrOne(c, r);
                    z[r][c] = static_cast<float>(z[r][c] + weight * (f[r][c] - z[r][c]));
                }
        },
        threads);
    return kInciseDone;
}

int InciseErosionFromCounts(const InciseFlowGrids& g, float flowExponent, int threads)
{
    if (!GridsFit(g, true))
        return kInciseStopped;
    const int w = static_cast<int>(g.heights->Width()), h = static_cast<int>(g.heights->Height());
    GridRows<const float> z = static_cast<const Grid2D*>(g.heights)->Rows<float>();
    GridRows<const float> water = g.waterLevel->Rows<float>();
    GridRows<const int32_t> n = static_cast<const Grid2D*>(g.counts)->Rows<int32_t>();
    GridRows<float> e = g.erosion->Rows<float>();
    const double exponent = flowExponent;
    const bool done = RowBands(h, "Computing Erosion", threads, [&](int begin, int end) {
        for (int r = begin; r < end; ++r)
            for (int c = 0; c < w; ++c)
                e[r][c] = z[r][c] > water[r][c] ? HoldFinite(std::pow(static_cast<double>(n[r][c]), exponent)) : 0.0f;
    });
    return done ? kInciseDone : kInciseStopped;
}

int InciseErosionRange(const InciseFlowGrids& g, float& minimum, float& maximum, int threads)
{
    // The sentinels are replaced by the first value seen; with no rows, or on a failed grid check,
    // they are left as they are (minimum above maximum).
    minimum = 1e20f;
    maximum = -1e20f;
    if (!GridsFit(g, false))
        return kInciseStopped;
    const int w = static_cast<int>(g.heights->Width()), h = static_cast<int>(g.heights->Height());
    GridRows<const float> z = static_cast<const Grid2D*>(g.heights)->Rows<float>();
    GridRows<const float> water = g.waterLevel->Rows<float>();
    GridRows<float> e = g.erosion->Rows<float>();
    std::mutex merge;
    ParallelRows(
        h,
        [&](int begin, int end) {
            float lo = 1e20f, hi = -1e20f;
            for (int r = begin; r < end; ++r)
                for (int c = 0; c < w; ++c) {
                    float& v = e[r][c];
                    // Cells at or below the water are zeroed again, since the blur between passes
                    // can spread erosion into them.
                    if (water[r][c] >= z[r][c])
                        v = 0.0f;
                    else
                        v = HoldFinite(v); // a blur of held values may overflow again
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
            // Each band merges its own extremes once under the lock, rather than once per cell.
            std::lock_guard<std::mutex> lock(merge);
            minimum = std::min(minimum, lo);
            maximum = std::max(maximum, hi);
        },
        threads);
    // The abort value is checked only once the whole pass is done.
    return AbortRequested() ? kInciseStopped : kInciseDone;
}

int InciseCut(const InciseFlowGrids& g, const CSelection& selection, const InciseFlowSettings& settings,
              float minimum, float maximum, int threads)
{
    if (!GridsFit(g, false) || !settings.IsFinite())
        return kInciseStopped;
    // Since k below works out to amount / (maximum - minimum), t runs from 0 at the minimum to
    // amount at the maximum before clamping.
    const double range = (static_cast<double>(maximum) - minimum) * settings.amount;
    // The negated test also takes a NaN range; a flat erosion grid or a zero amount leaves the
    // offset untouched and counts as done.
    if (!(std::fabs(range) > kFlatRange))
        return kInciseDone;
    const double k = settings.amount / range * settings.amount;
    const int w = static_cast<int>(g.heights->Width()), h = static_cast<int>(g.heights->Height());
    GridRows<const float> z = static_cast<const Grid2D*>(g.heights)->Rows<float>();
    GridRows<const float> e = static_cast<const Grid2D*>(g.erosion)->Rows<float>();
    GridRows<float> o = g.landOffset->Rows<float>();
    const double blend = settings.effectBlend;
    const bool done = RowBands(h, "Incising Flow", threads, [&](int begin, int end) {
        for (int r = begin; r < end; ++r)
            for (int c = 0; c < w; ++c) {
                double t = (e[r][c] - static_cast<double>(minimum)) * k;
                t = t < 0.0 ? 0.0 : (t >= 1.0 ? 1.0 : t);
                const double old = o[r][c];
                // For example, with minimum 0, maximum 8, amount 2, erosion 2 and blend 0.4, t is
                // 0.5, so a height of 100 lowers the offset by 20 before selection weighting.
                const double cut = old - blend * t * z[r][c];
                const double v = old + selection.GetWeightOrOne(c, r) * (cut - old);
                StoreChannelValue(o[r][c], v);
            }
    });
    return done ? kInciseDone : kInciseStopped;
}

int IncisePasses(const InciseFlowGrids& g, const CSelection& selection, const InciseFlowSettings& settings,
                 int threads)
{
    // Counts are required here because flow accumulation writes them before erosion reads them.
    if (!settings.IsFinite() || !GridsFit(g, true))
        return kInciseStopped;
    const std::size_t w = g.heights->Width(), h = g.heights->Height();
    if (InciseBlendFilled(g, selection, threads) != kInciseDone)
        return kInciseStopped;
    if (ComputeFlowAccumulation(g.heights, w, h, g.counts, kFlowPathLimit, false, true) < 0)
        return kInciseStopped;
    if (InciseErosionFromCounts(g, settings.flowExponent, threads) != kInciseDone)
        return kInciseStopped;
    // The same radius is applied twice, and a blur at or below 0 skips both passes.
    if (settings.blur > 0.0f) {
        GaussianBlurFloatGrid(*g.erosion, settings.blur);
        GaussianBlurFloatGrid(*g.erosion, settings.blur);
    }
    // The range pass fills these two values before InciseCut uses them.
    float minimum = 0.0f, maximum = 0.0f;
    if (InciseErosionRange(g, minimum, maximum, threads) != kInciseDone)
        return kInciseStopped;
    return InciseCut(g, selection, settings, minimum, maximum, threads);
}

} // namespace kv
