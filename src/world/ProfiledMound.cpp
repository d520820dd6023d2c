/*
 * Builds a mound over the selected cells, and turns a selection into a 0..255 ramp from its
 * distance fill. ProfiledMound needs an active selection with a mask. It fills a float grid from
 * the mask and runs the selection's distance sweeps over it. It then divides every value by the
 * largest one, takes the height from the remap curve at that fraction and adds seeded noise. Each
 * result is combined with the old cell value and written back. DistanceSelectionRamp calls
 * beforeChange only after its distance fill succeeds, and then overwrites the selection.
 */
#include "world/ProfiledMound.h"

#include "base/color/LightParms.h"
#include "base/Random.h"
#include "world/ChannelBound.h"
#include "world/RemapCurve.h"
#include "world/SurfMap.h"

#include <algorithm>
#include <cmath>

namespace kv {

namespace {

constexpr float kMoundSeed = 3;
// Noise percent / 100 per unit of the generator's 0..32767 output.
constexpr float kNoisePerDraw = 3.051851e-7f;
constexpr float kSelectedStart = 65535.0f;
constexpr float kDistanceBlurSigma = 1.0f;

} // namespace

bool ProfiledMound(SurfMap& world, const RemapCurve& profile, float minimum, float maximum, float noisePercent,
                   int operation)
{
    CSelection& selection = world.selection;
    const Grid2D* cells = selection.Cells();
    // Without a selection in force every cell would be written: the mound needs one.
    if (!selection.HasMask() || cells == nullptr || !selection.IsActive())
        return false;
    const int w = selection.GetWidth(), h = selection.GetHeight();
    Grid2DPtr g = Alloc2D(static_cast<std::size_t>(w), static_cast<std::size_t>(h), sizeof(float));
    if (!g)
        return false;
    GridRows<float> d = g->Rows<float>();
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            d[r][c] = selection.GetAt(c, r) != 0 ? kSelectedStart : 0.0f;
    CSelection::DistanceSweeps(*g);

    float m = d[0][0];
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            m = std::max(m, d[r][c]);
    // An all-zero grid would divide by zero below; 1 keeps every fraction at 0.
    if (std::fabs(m) < 1e-6f)
        m = 1.0f;

    // A fixed seed gives the same noise on every run with the same inputs.
    SRand(kMoundSeed);
    // In double: the range of two heights near the float limit passes single precision.
    const double range = static_cast<double>(maximum) - minimum;
    const double amplitude = range * noisePercent * kNoisePerDraw;
    // The reverse scan fixes which random draw each cell gets, so changing the order changes the
    // noise pattern.
    for (int r = h - 1; r >= 0; --r) {
        for (int c = w - 1; c >= 0; --c) {
            // Only t is clamped for the curve; the noise uses dist as it is. Example: range 100,
            // noisePercent 10, dist 1 and a draw of 32767 add about 10.
            const double dist = d[r][c] / m;
            const double t = std::clamp(dist, 0.0, 1.0);
            const double v = minimum + range * profile.Evaluate(static_cast<float>(t)) + Rand() * dist * amplitude;
            const float old = world.GetCellValue(c, r, -1);
            // The cell write holds the result within the channels' bound.
            world.SetCellValue(c, r, HoldToChannelBound(CombineValues(operation, old, v), old), -1);
        }
    }
    return true;
}

bool DistanceSelectionRamp(SurfMap& world, const std::function<void()>& beforeChange)
{
    int w = 0, h = 0;
    world.GetGridSize(w, h);
    Grid2DPtr distance = Alloc2D(static_cast<std::size_t>(std::max(w, 0)), static_cast<std::size_t>(std::max(h, 0)),
                                 sizeof(float));
    if (!distance)
        return false;
    float largest = 0.0f;
    if (world.selection.DistanceFill(*distance, &largest, kDistanceBlurSigma) != CSelection::kOk ||
        !(largest > 0.0f) || !std::isfinite(largest))
        return false;
    // A failed fill returns before this call, leaving the selection untouched and beforeChange
    // unrun.
    if (beforeChange)
        beforeChange();
    GridRows<const float> dist = static_cast<const Grid2D&>(*distance).Rows<float>();
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            float x = dist[r][c] / largest * 255.0f;
            // A nonzero distance below 1/255 of the largest would truncate to 0, so it is raised
            // to 1. Example: 0.002 / 1 * 255 = 0.51 becomes 1.
            if (x > 0.0f && x < 1.0f)
                x = 1.0f;
            else if (x > 255.0f)
                x = 255.0f;
            world.selection.SetAt(c, r, static_cast<uint8_t>(x));
        }
    }
    return true;
}

} // namespace kv
