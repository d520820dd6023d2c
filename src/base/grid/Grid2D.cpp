/*
 * Allocates, releases, copies and compares two-dimensional grids whose cells sit in one
 * zero-filled block, with a table of row pointers into it. Alloc2D checks the size products for
 * overflow and takes the block from a zeroed page mapping when it is large enough, from calloc
 * otherwise. It records which source was used in the block's deleter, so FreeBlock and DiscardRows
 * pick the matching release. Every successful allocation adds its bytes to a process-wide counter
 * that the destructor subtracts, with a peak kept alongside. Comparison and copying treat the
 * whole block as one run of bytes and accept null grids.
 */
#include "base/grid/Grid2D.h"

#include "platform/ZeroedPages.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace kv {

// mapped holds the size MapZeroedPages reported; 0 means the block came from calloc and goes back
// through free.
void Grid2D::FreeBlock::operator()(std::byte* p) const
{
    if (mapped != 0)
        UnmapZeroedPages(p, mapped);
    else
        std::free(p);
}

namespace {

std::atomic<std::size_t> g_bytesInUse{0};
std::atomic<std::size_t> g_peakBytes{0};

void CountBytes(std::size_t bytes)
{
    // fetch_add returns the old total, so bytes is added again to get the total that includes this
    // grid.
    const std::size_t now = g_bytesInUse.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    std::size_t peak = g_peakBytes.load(std::memory_order_relaxed);
    // On failure compare_exchange_weak reloads peak, so the loop ends once this total is stored or
    // another thread has stored a larger one.
    while (now > peak && !g_peakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

} // namespace

std::size_t Grid2DBytesInUse() { return g_bytesInUse.load(std::memory_order_relaxed); }
std::size_t Grid2DPeakBytes() { return g_peakBytes.load(std::memory_order_relaxed); }
void ResetGrid2DPeakBytes()
{
    // Starting the peak from the present total makes later readings show the most held since this
    // call.
    g_peakBytes.store(g_bytesInUse.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

Grid2D::~Grid2D()
{
    // m_data is null only for a grid Alloc2D gave up on before counting it, so only counted bytes
    // are taken off.
    if (m_data)
        g_bytesInUse.fetch_sub(ByteCount(), std::memory_order_relaxed);
    // Cells first, then the row table that points into them.
    m_data.reset();
    m_rows.reset();
}

void Grid2D::Clear() { std::memset(m_data.get(), 0, ByteCount()); }

void Grid2D::DiscardRows(std::size_t first, std::size_t end)
{
    // An empty or reversed range, after clamping end to the height, does nothing.
    end = std::min(end, m_height);
    if (first >= end)
        return;
    std::byte* from = m_data.get() + first * m_width * m_elementSize;
    const std::size_t bytes = (end - first) * m_width * m_elementSize;
    // A mapped block hands its pages back and reads as zero afterwards; a calloc block is zeroed
    // by hand.
    if (m_data.get_deleter().mapped != 0)
        ReleaseZeroedPages(from, bytes);
    else
        std::memset(from, 0, bytes);
}

void Grid2D::PlaceRow(std::size_t row, std::size_t slot)
{
    assert(row < m_height && slot < m_height);
    const std::size_t rowBytes = m_width * m_elementSize;
    // Example: width 10 and elementSize 4 give rowBytes 40, so slot 3 points the row at byte 120
    // of the block.
    m_rows[row] = m_data.get() + slot * rowBytes;
    std::memset(m_rows[row], 0, rowBytes);
}

Grid2DPtr Alloc2D(std::size_t width, std::size_t height, std::size_t elementSize)
{
    if (width == 0 || height == 0 || elementSize == 0)
        return nullptr;
    std::size_t rowBytes = 0;
    std::size_t totalBytes = 0;
    std::size_t tableBytes = 0;
    // Any overflow in the row size, block size or row table size gives null instead of a short
    // block.
    if (__builtin_mul_overflow(width, elementSize, &rowBytes) ||
        __builtin_mul_overflow(rowBytes, height, &totalBytes) ||
        __builtin_mul_overflow(height, sizeof(std::byte*), &tableBytes))
        return nullptr;
    // Offsets into the block must stay representable as pointer differences.
    if (totalBytes > static_cast<std::size_t>(PTRDIFF_MAX) || tableBytes > static_cast<std::size_t>(PTRDIFF_MAX))
        return nullptr;

    Grid2DPtr grid(new (std::nothrow) Grid2D());
    if (!grid)
        return nullptr;
    grid->m_rows.reset(new (std::nothrow) std::byte*[height]);
    // Returning here drops grid, whose destructor finds m_data null and subtracts nothing.
    if (!grid->m_rows)
        return nullptr;
    // Large grids come as their own zeroed mapping (filled by several threads at once
    // without waiting on one another's page faults).
    if (totalBytes >= kZeroedPagesMinBytes) {
        std::size_t mapped = 0;
        // On failure m_data stays null and calloc below is tried instead.
        if (void* block = MapZeroedPages(totalBytes, mapped))
            grid->m_data = std::unique_ptr<std::byte, Grid2D::FreeBlock>(static_cast<std::byte*>(block), Grid2D::FreeBlock{mapped});
    }
    if (!grid->m_data)
        grid->m_data.reset(static_cast<std::byte*>(std::calloc(height, rowBytes)));
    if (!grid->m_data)
        return nullptr;
    grid->m_width = width;
    grid->m_height = height;
    grid->m_elementSize = elementSize;
    CountBytes(totalBytes);
    // Example: width 3, elementSize 4 and height 2 give rowBytes 12 and rows at offsets 0 and 12.
    std::byte* row = grid->m_data.get();
    for (std::size_t i = 0; i < height; ++i, row += rowBytes)
        grid->m_rows[i] = row;
    return grid;
}

void Free2D(Grid2DPtr& grid) { grid.reset(); }

void GetDims2D(const Grid2D* grid, std::size_t* width, std::size_t* height, std::size_t* elementSize)
{
    if (width)
        *width = grid ? grid->Width() : 0;
    if (height)
        *height = grid ? grid->Height() : 0;
    if (elementSize)
        *elementSize = grid ? grid->ElementSize() : 0;
}

namespace {
bool SameShape(const Grid2D& a, const Grid2D& b)
{
    return a.Width() == b.Width() && a.Height() == b.Height() && a.ElementSize() == b.ElementSize();
}
} // namespace

int Equal2D(const Grid2D* a, const Grid2D* b)
{
    if (!a && !b)
        return 1;
    if (!a || !b)
        return 0;
    if (a == b)
        return 1;
    if (!SameShape(*a, *b))
        return 0;
    return std::memcmp(a->Data(), b->Data(), a->ByteCount()) == 0 ? 1 : 0;
}

int Copy2D(Grid2D* destination, const Grid2D* source)
{
    if (destination == source)
        return kGridOk;
    if (!source)
        return kGridNoSource;
    if (!destination)
        return kGridNoDestination;
    if (!SameShape(*destination, *source))
        return kGridSizeMismatch;
    // The same shape means the same ByteCount, so the copy fills the destination exactly.
    std::memcpy(destination->Data(), source->Data(), source->ByteCount());
    return kGridOk;
}

Grid2DPtr Clone2D(const Grid2D* grid)
{
    if (!grid)
        return nullptr;
    // A failed allocation is passed on as null without copying.
    Grid2DPtr copy = Alloc2D(grid->Width(), grid->Height(), grid->ElementSize());
    if (copy)
        std::memcpy(copy->Data(), grid->Data(), grid->ByteCount());
    return copy;
}

} // namespace kv
