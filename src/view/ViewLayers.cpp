/*
 * Implements the pixel helpers of the view's composition: the hatch test and fill, the moving
 * selection pattern, the alpha blend of a layer, the masked copy and the spread table. BlendLayer
 * and ComposeMasked work only on 32-bit buffers of equal size and return without touching `dst`
 * otherwise. Pixels are read as four little-endian bytes with alpha in the fourth.
 */
#include "view/ViewLayers.h"

#include "base/raster/VideoBuffer.h"

#include <algorithm>

namespace kv {

// Row p holds the (column, row) offset of pass p; each of the 25 positions of the 5 x 5 lattice
// appears exactly once, so one round covers every offset.
const int kLatticeOrder[kLatticePasses][2] = {
    {0, 0}, {2, 2}, {2, 0}, {4, 2}, {1, 3}, {3, 1}, {4, 4}, {1, 1}, {3, 3}, {4, 0}, {0, 2}, {2, 4}, {0, 4},
    {1, 0}, {3, 2}, {2, 1}, {1, 4}, {4, 1}, {1, 2}, {0, 3}, {3, 4}, {2, 3}, {0, 1}, {3, 0}, {4, 3},
};

bool HatchLineAt(int style, int x, int y)
{
    // Masking with 7 repeats the pattern every 8 pixels and keeps it continuous for negative
    // coordinates, since x = -1 becomes 7.
    x &= 7;
    y &= 7;
    const bool horizontal = y == 0;
    const bool vertical = x == 0;
    const bool forward = x == y;          // top-left to bottom-right
    // For example (7, 0) and (0, 7) both lie on this line, the top-right and bottom-left corners
    // of the tile.
    const bool backward = x + y == 7;     // bottom-left to top-right
    switch (style) {
    case kHatchBackDiagonal:
        return backward;
    case kHatchCross:
        return horizontal || vertical;
    case kHatchDiagonalCross:
        return forward || backward;
    case kHatchForwardDiagonal:
        return forward;
    case kHatchHorizontal:
        return horizontal;
    case kHatchVertical:
        return vertical;
    // An unknown style draws no lines, so FillHatch then gives plain background.
    default:
        return false;
    }
}

void FillHatch(VideoBuffer& buffer, int style, uint32_t lineColour, uint32_t background)
{
    // The top byte is cleared, so every pixel written carries alpha 0 whatever the callers pass.
    lineColour &= 0xFFFFFFu;
    background &= 0xFFFFFFu;
    for (int y = 0; y < buffer.GetHeight(); ++y)
        for (int x = 0; x < buffer.GetWidth(); ++x)
            buffer.SetPixelFast(x, y, HatchLineAt(style, x, y) ? lineColour : background);
}

namespace {

// Diagonal stripes four pixels wide; bit 7 is the leftmost pixel.
constexpr uint8_t kSelectionTile[8] = {0xF0, 0x78, 0x3C, 0x1E, 0x0F, 0x87, 0xC3, 0xE1};

} // namespace

bool SelectionPatternAt(int x, int y, int originX)
{
    // The column is taken relative to `originX`; with originX 1, pixel x = 1 reads bit 7, the
    // tile's leftmost pixel.
    const int col = (x - originX) & 7;
    return (kSelectionTile[y & 7] >> (7 - col)) & 1;
}

void BlendLayer(VideoBuffer& dst, const VideoBuffer& layer)
{
    if (dst.GetBitCount() != 32 || layer.GetBitCount() != 32 || dst.GetWidth() != layer.GetWidth() ||
        dst.GetHeight() != layer.GetHeight())
        return;
    const size_t count = static_cast<size_t>(dst.GetWidth()) * static_cast<size_t>(dst.GetHeight());
    uint8_t* d = dst.GetBits();
    const uint8_t* s = layer.GetBits();
    auto pixel = [](const uint8_t* p) {
        return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    };
    for (size_t i = 0; i < count; ++i, d += 4, s += 4) {
        // A fully transparent layer pixel leaves the destination bytes untouched and skips
        // LayPixelOver.
        if (s[3] == 0)
            continue;
        // The result is written back byte by byte in the same little-endian order it was read.
        const uint32_t out = LayPixelOver(pixel(d), pixel(s));
        for (int k = 0; k < 4; ++k)
            d[k] = static_cast<uint8_t>(out >> (8 * k));
    }
}

void ComposeMasked(VideoBuffer& dst, const VideoBuffer& colour, const VideoBuffer& mask)
{
    if (dst.GetBitCount() != 32 || colour.GetBitCount() != 32 || mask.GetBitCount() != 32 ||
        dst.GetWidth() != colour.GetWidth() || dst.GetHeight() != colour.GetHeight() ||
        dst.GetWidth() != mask.GetWidth() || dst.GetHeight() != mask.GetHeight())
        return;
    // The count is in bytes, so the mask selects per channel, alpha byte included.
    const size_t count = static_cast<size_t>(dst.GetWidth()) * static_cast<size_t>(dst.GetHeight()) * 4;
    uint8_t* d = dst.GetBits();
    const uint8_t* c = colour.GetBits();
    const uint8_t* m = mask.GetBits();
    for (size_t i = 0; i < count; ++i)
        d[i] = static_cast<uint8_t>((c[i] & m[i]) | (d[i] & ~m[i]));
}

void SpreadTable::Build(int pixels, int cells)
{
    // Both arrays are zeroed first, so an early return leaves an all-zero table and entries past
    // the last cell stay 0.
    std::fill(width, width + kSpreadTableSize, 0);
    std::fill(first, first + kSpreadTableSize, 0);
    cells = std::clamp(cells, 0, kSpreadTableSize);
    if (cells == 0 || pixels <= 0)
        return;
    // The running sum of pixels / cells in exact integers: the whole part of (j + 1) x
    // pixels / cells less that of j x pixels / cells.
    for (int j = 0; j < cells; ++j) {
        // With pixels 10 and cells 4 the starts are 0, 2, 5, 7 and the widths 2, 3, 2, 3, summing
        // to 10; the long long product keeps large pixel counts from overflowing int.
        const long long start = static_cast<long long>(j) * pixels / cells;
        const long long end = static_cast<long long>(j + 1) * pixels / cells;
        first[j] = static_cast<int>(start);
        width[j] = static_cast<int>(end - start);
    }
}

} // namespace kv
