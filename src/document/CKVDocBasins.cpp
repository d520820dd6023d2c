// Basins filled into the land offset or kept as lakes.
#include "document/CKVDoc.h"

#include "base/Progress.h"
#include "world/BasinFill.h"

namespace kv {

namespace {

// Fill depths below this are the rounding of the altitude just filled (a second fill of
// basins filled already finds them): they are no basin and change nothing.
constexpr float kLeastFillDepth = 0.001f;

bool IsChannelOfSize(const Grid2D* grid, int w, int h)
{
    return grid != nullptr && grid->ElementSize() == sizeof(float) && grid->Width() == static_cast<std::size_t>(w) &&
           grid->Height() == static_cast<std::size_t>(h);
}

// The cells of two grids of one size as flat arrays, with the selection weight of each.
template <class Body>
void ForEachCell(int w, int h, const CSelection& selection, Body body)
{
    const bool weighted = selection.IsActive();
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            body(static_cast<std::size_t>(r) * static_cast<std::size_t>(w) + static_cast<std::size_t>(c),
                 weighted ? selection.GetWeightOrOne(c, r) : 1.0, weighted);
}

} // namespace

void CKVDoc::FillOffsetBasins()
{
    int w = 0, h = 0;
    Grid2D* offset = m_world.Channel(kChannelLandOffset);
    const Grid2D* water = m_world.Channel(kChannelWaterLevel);
    if (m_world.GetGridSize(w, h) < 0 || !IsChannelOfSize(offset, w, h) || !IsChannelOfSize(water, w, h))
        return;
    Grid2DPtr z = ComputeHeightGrid(m_world, w, h, kHeightsProgressText);
    if (!z) {
        g_abortValue.store(0);
        return;
    }
    // The fill only reads the water level: the channel itself serves.
    Grid2DPtr filled = Alloc2D(z->Width(), z->Height(), sizeof(float));
    if (filled && FillBasins(z.get(), water, filled.get(), w, h, 0.0f)) {
        RecordUndo(kFillOffsetStep, kChannelLandOffset);
        float* out = offset->DataAs<float>();
        const float* f = filled->DataAs<float>();
        const float* a = z->DataAs<float>();
        ForEachCell(w, h, m_world.selection, [&](std::size_t i, double weight, bool weighted) {
            const float depth = f[i] - a[i];
            if (!(depth >= kLeastFillDepth))
                return;
            StoreChannelValue(out[i], weighted ? static_cast<float>(out[i] + weight * depth) : out[i] + depth);
        });
        // Basins filled already (a second run) leave the offset as it was: no step.
        if (KeepStepIfChanged())
            SetModifiedFlag(true);
    }
    g_abortValue.store(0);
    UpdateAllViews(nullptr, kHintChannels);
}

void CKVDoc::FillLakeBasins()
{
    int w = 0, h = 0;
    Grid2D* water = m_world.Channel(kChannelWaterLevel);
    if (m_world.GetGridSize(w, h) < 0 || !IsChannelOfSize(water, w, h))
        return;
    Grid2DPtr z = ComputeHeightGrid(m_world, w, h, kHeightsProgressText);
    if (!z) {
        g_abortValue.store(0);
        return;
    }
    // Recorded before the fill: an aborted fill keeps the step when it changed something.
    RecordUndo(kFillLakesStep, kChannelWaterLevel);
    Grid2DPtr filled = Alloc2D(z->Width(), z->Height(), sizeof(float));
    if (filled && FillBasins(z.get(), water, filled.get(), w, h, 0.0f)) {
        float* out = water->DataAs<float>();
        const float* f = filled->DataAs<float>();
        const float* a = z->DataAs<float>();
        ForEachCell(w, h, m_world.selection, [&](std::size_t i, double weight, bool weighted) {
            if (!weighted) {
                if (f[i] > a[i])
                    StoreChannelValue(out[i], f[i]);
                return;
            }
            const float value = f[i] - a[i] > 0.0f ? f[i] : out[i];
            StoreChannelValue(out[i], static_cast<float>(out[i] + weight * (value - out[i])));
        });
    }
    // Esc puts the water level back; lakes filled already keep no step.
    EndRecordedStep();
    UpdateAllViews(nullptr, kHintChannels);
}

} // namespace kv
