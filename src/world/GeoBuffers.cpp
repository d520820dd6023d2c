/*
 * Allocates and releases the grids of GeoBuffers; Allocate starts with Free, so the struct holds
 * either the full set of grids it asked for or none, and its minimum, maximum and flag are reset
 * either way.
 */
#include "world/GeoBuffers.h"

namespace kv {

Grid2D* GeoBuffers::Allocate(int w, int h, bool withRawBasis)
{
    Free();
    if (w < 1 || h < 1)
        return nullptr;
    const auto uw = static_cast<std::size_t>(w);
    const auto uh = static_cast<std::size_t>(h);
    // Index 3 is the raw basis, left null on purpose without withRawBasis; index 4 is the one-byte
    // validity grid.
    std::shared_ptr<Grid2D> grids[5] = {Alloc2D(uw, uh, sizeof(float)), Alloc2D(uw, uh, sizeof(float)),
                                        Alloc2D(uw, uh, sizeof(float)),
                                        withRawBasis ? Alloc2D(uw, uh, sizeof(float)) : nullptr, Alloc2D(uw, uh, 1)};
    // Any other missing grid fails the call; the local pointers then release what was allocated,
    // and the fields stay as Free left them.
    for (int i = 0; i < 5; ++i)
        if (!grids[i] && (i != 3 || withRawBasis))
            return nullptr;
    altitude = grids[0];
    latitude = grids[1];
    longitude = grids[2];
    rawBasis = grids[3];
    valid = grids[4];
    width = w;
    height = h;
    return valid.get();
}

void GeoBuffers::Free()
{
    latitude.reset();
    longitude.reset();
    altitude.reset();
    rawBasis.reset();
    valid.reset();
    minValue = 0.0f;
    maxValue = 1.0f;
    width = height = 0;
    positionsValid = false;
}

} // namespace kv
