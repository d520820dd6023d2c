/*
 * Runs the deterrace filter over a float channel grid into a scratch grid, then writes the result
 * back through the channel bound. With no active selection, every cell takes the smoothed value.
 * Otherwise each cell is blended toward it by the selection weight, with progress reported per
 * row. The filter's epsilon comes from the application settings.
 */
#include "world/ChannelDeterrace.h"

#include "base/AppSettings.h"
#include "base/Progress.h"
#include "base/grid/GridFilters.h"
#include "base/layers/CSelection.h"
#include "platform/CLocale.h"
#include "world/ChannelBound.h"

#include <cmath>
#include <string>

namespace kv {

float DeterraceEpsilon()
{
    constexpr float kDefault = 1e-5f;
    const std::string text = GetAppSettings().GetString("Settings", "DeterraceEpsilon", "0.00001");
    char* end = nullptr;
    // Text that does not parse leaves end at the start and falls back to 1e-5. So does a value
    // such as "1e40", which is infinite as a float.
    const double value = StrToDoubleC(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(static_cast<float>(value)))
        return kDefault;
    return static_cast<float>(value);
}

int DeterraceChannelGrid(Grid2D& grid, int directions, const CSelection& selection)
{
    // Only grids of 4-byte elements are accepted; the write-back reads and writes them as float.
    if (grid.ElementSize() != sizeof(float))
        return -1;
    Grid2DPtr terraced = Alloc2D(grid.Width(), grid.Height(), sizeof(float));
    if (!terraced)
        return -1;
    DeterraceSurface(grid, *terraced, directions, DeterraceEpsilon());
    // An abort during the filter skips the write-back, and the grid stays unchanged.
    if (!AbortRequested()) {
        if (!selection.IsActive()) {
            // Every cell takes the smoothed value held within the channels' bound.
            float* cells = grid.DataAs<float>();
            const float* smooth = std::as_const(*terraced).DataAs<float>();
            for (std::size_t i = 0; i < grid.CellCount(); ++i)
                StoreChannelValue(cells[i], smooth[i]);
        } else {
            ProgressBeginHook("Blending result back into surface", 1);
            const auto height = static_cast<int>(grid.Height());
            const auto width = static_cast<int>(grid.Width());
            const GridRows<float> old = grid.Rows<float>();
            const GridRows<const float> smooth = std::as_const(*terraced).Rows<float>();
            // An abort between rows keeps the rows already blended and leaves the rest unchanged.
            for (int r = 0; r < height && !AbortRequested(); ++r) {
                for (int c = 0; c < width; ++c) {
                    const double w = selection.GetWeightOrOne(c, r);
                    BlendChannelValue(old[r][c], smooth[r][c], w);
                }
                ProgressStepHook(r, height);
                ProgressPollHook();
            }
            ProgressEndHook();
        }
    }
    const bool stopped = AbortRequested();
    // The abort flag is cleared so later operations do not see it; the return value still reports
    // the stop.
    g_abortValue.store(0);
    return stopped ? kDeterraceStopped : 0;
}

} // namespace kv
