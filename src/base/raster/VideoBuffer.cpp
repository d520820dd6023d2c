/*
 * VideoBuffer owns one picture of 8, 24 or 32 bits per pixel: a packed, unpadded pixel block plus
 * a BMP info header that records its size, together with an optional canvas that Free and
 * KeepBottomRows drop. Create makes every block through zeroed allocation, so a new picture starts
 * cleared; copy assignment goes through Create and a memcpy, while moves only swap. GetPixel,
 * Clear, ClearRow, FillRect and SampleBilinear share one colour packing, with red in the low byte
 * and blue in bits 16 to 23. WriteBMP writes the rows in memory order through an AtomicFile, so a
 * failed save leaves the target as it was.
 */
#include "base/raster/VideoBuffer.h"

#include "platform/AtomicFile.h"
#include "platform/ZeroedPages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace kv {

// A nonzero `mapped` is the size MapZeroedPages reported, and the block goes back through
// UnmapZeroedPages; otherwise the block came from calloc and is freed.
void VideoBuffer::PixelDeleter::operator()(uint8_t* p) const
{
    if (mapped)
        UnmapZeroedPages(p, mapped);
    else
        std::free(p);
}

VideoBuffer::VideoBuffer() = default;

VideoBuffer::VideoBuffer(int width, int height)
{
    CreateMapped(width, height);
}

// Takes the other picture's pixels through copy assignment, so a failed allocation leaves this one
// empty.
VideoBuffer::VideoBuffer(const VideoBuffer& other)
{
    *this = other;
}

VideoBuffer::VideoBuffer(VideoBuffer&& other) noexcept
{
    // The object gives its own state to `other`, which is being emptied.
    Swap(other);
}

VideoBuffer& VideoBuffer::operator=(const VideoBuffer& other)
{
    // Without this check, Free would destroy the source before it is copied.
    if (this == &other)
        return *this;
    // The old picture is dropped first, so a Create that fails leaves this buffer empty rather
    // than holding the old image.
    Free();
    if (!other.IsEmpty() && Create(other.m_width, other.m_height, other.GetBitCount()) == 0)
        std::memcpy(m_bits.get(), other.m_bits.get(), m_header->sizeImage);
    return *this;
}

VideoBuffer& VideoBuffer::operator=(VideoBuffer&& other) noexcept
{
    if (this != &other) {
        // Free runs before Swap so that `other` receives an empty buffer. Because Swap leaves
        // canvases in place, this also drops the canvas drawn for this object's old image.
        Free();
        Swap(other);
    }
    return *this;
}

VideoBuffer::~VideoBuffer() = default;

void VideoBuffer::Swap(VideoBuffer& other) noexcept
{
    // A canvas draws into the buffer object it was made for (whatever image that holds),
    // so each canvas stays with its own buffer.
    std::swap(m_width, other.m_width);
    std::swap(m_height, other.m_height);
    std::swap(m_bits, other.m_bits);
    std::swap(m_header, other.m_header);
}

int VideoBuffer::Create(int width, int height, int bitCount)
{
    if (width < kVideoBufferMinWidth || height < kVideoBufferMinHeight)
        return -1;
    if (bitCount != 8 && bitCount != 24 && bitCount != 32)
        return -1;
    const size_t bytesPerPixel = static_cast<size_t>(bitCount / 8);
    const size_t w = static_cast<size_t>(width);
    const size_t h = static_cast<size_t>(height);
    // Dividing the limit instead of multiplying cannot wrap, and the rounding down keeps
    // w*h*bytesPerPixel at or under kVideoBufferMaxBytes. For example, 32 bits and a height of
    // 1000 allow a width of at most kVideoBufferMaxBytes/4/1000.
    if (w > kVideoBufferMaxBytes / bytesPerPixel / h)
        return -1;
    const size_t bytes = w * h * bytesPerPixel;

    // Fresh pages come zeroed from the system: a cleared image costs no pass over it.
    std::unique_ptr<uint8_t, PixelDeleter> bits;
    // Large blocks are mapped as fresh pages, and small ones come from calloc; both arrive zeroed.
    if (bytes >= kZeroedPagesMinBytes) {
        size_t mapped = 0;
        if (auto* p = static_cast<uint8_t*>(MapZeroedPages(bytes, mapped)))
            bits = std::unique_ptr<uint8_t, PixelDeleter>(p, PixelDeleter{mapped});
    } else {
        bits.reset(static_cast<uint8_t*>(std::calloc(bytes, 1)));
    }
    if (!bits)
        return -1;
    auto header = std::make_unique<BitmapInfoHeader>();
    header->size = kBitmapInfoHeaderSize;
    header->width = width;
    header->height = height;
    header->planes = 1;
    header->bitCount = static_cast<uint16_t>(bitCount);
    header->compression = 0;
    header->sizeImage = static_cast<uint32_t>(bytes);

    // The current picture is released only after the new one is fully built, so any early return
    // above leaves it untouched.
    Free();
    m_width = width;
    m_height = height;
    m_bits = std::move(bits);
    m_header = std::move(header);
    return 0;
}

void VideoBuffer::Free()
{
    m_canvas.reset();
    m_bits.reset();
    m_header.reset();
    m_width = 0;
    m_height = 0;
}

// No pixels move and the block keeps its full size: only the height and sizeImage shrink, so the
// first `rows` memory rows remain. A `rows` below the minimum or above the height changes nothing.
void VideoBuffer::KeepBottomRows(int rows)
{
    if (!m_bits || rows < kVideoBufferMinHeight || rows > m_height)
        return;
    m_canvas.reset(); // a canvas is bound to the picture's size
    m_height = rows;
    m_header->height = rows;
    m_header->sizeImage = static_cast<uint32_t>(RowBytes() * static_cast<size_t>(rows));
}

// The result holds red in bits 0-7, green in 8-15, blue in 16-23 and, at 32 bits, the extra byte
// in 24-31. For example, bytes 10 20 30 FF (blue, green, red, extra) give 0xFF302010. An 8-bit
// pixel is returned as its single byte. A point outside the picture returns 0, the same value as a
// black pixel whose extra byte is zero.
uint32_t VideoBuffer::GetPixel(int col, int row) const
{
    if (!m_bits || col < 0 || col >= m_width || row < 0 || row >= m_height)
        return 0;
    const uint8_t* p = RowPointer(row) + static_cast<size_t>(col) * static_cast<size_t>(BytesPerPixel());
    switch (BytesPerPixel()) {
    case 4:
        return p[2] | (p[1] << 8) | (p[0] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    case 3:
        return p[2] | (p[1] << 8) | (p[0] << 16);
    default:
        return p[0];
    }
}

namespace {

// Sets `pixels` pixels of `bytesPerPixel` bytes from p on as Clear does.
void FillPixels(uint8_t* p, size_t pixels, int bytesPerPixel, uint32_t colour)
{
    // The colour uses GetPixel's packing: its low byte goes to p[2] and bits 16-23 go to p[0]. At
    // 32 bits the extra byte is written as 0. At 8 bits only the low byte is used.
    switch (bytesPerPixel) {
    case 4: {
        const uint8_t px[4] = {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                               static_cast<uint8_t>(colour), 0};
        uint32_t word;
        // The four bytes are packed into a word once and then stored for each pixel.
        std::memcpy(&word, px, 4);
        for (size_t i = 0; i < pixels; ++i, p += 4)
            std::memcpy(p, &word, 4);
        break;
    }
    case 3:
        for (size_t i = 0; i < pixels; ++i, p += 3) {
            p[0] = static_cast<uint8_t>(colour >> 16);
            p[1] = static_cast<uint8_t>(colour >> 8);
            p[2] = static_cast<uint8_t>(colour);
        }
        break;
    default:
        std::memset(p, static_cast<uint8_t>(colour), pixels);
        break;
    }
}

} // namespace

void VideoBuffer::Clear(uint32_t colour)
{
    if (!m_bits)
        return;
    // Rows are packed with no padding, so the whole picture is one run of width*height pixels.
    FillPixels(m_bits.get(), static_cast<size_t>(m_width) * static_cast<size_t>(m_height), BytesPerPixel(), colour);
}

void VideoBuffer::ClearRow(int row, uint32_t colour)
{
    if (!m_bits || row < 0 || row >= m_height)
        return;
    FillPixels(RowPointer(row), static_cast<size_t>(m_width), BytesPerPixel(), colour);
}

void VideoBuffer::FillRect(int x, int y, int w, int h, uint32_t colour)
{
    if (!m_bits || w <= 0 || h <= 0)
        return;
    // Columns x .. x+w-1, top-based rows y-h+1 .. y; work in 64 bits so that no sum wraps.
    const int64_t c0 = std::max<int64_t>(x, 0);
    // Clipping example: x=-2, w=5 on a width of 10 gives columns 0 to 2.
    const int64_t c1 = std::min<int64_t>(int64_t(x) + w, m_width);
    const int64_t r0 = std::max<int64_t>(int64_t(y) - h + 1, 0);
    const int64_t r1 = std::min<int64_t>(int64_t(y) + 1, m_height);
    if (c0 >= c1 || r0 >= r1)
        return;
    const size_t bpp = static_cast<size_t>(BytesPerPixel());
    for (int64_t r = r0; r < r1; ++r) {
        uint8_t* p = RowPointer(static_cast<int>(r)) + static_cast<size_t>(c0) * bpp;
        for (int64_t c = c0; c < c1; ++c, p += bpp) {
            // Only the colour bytes are written here; unlike Clear, this leaves a 32-bit pixel's
            // extra byte as it was.
            if (bpp >= 3) {
                p[0] = static_cast<uint8_t>(colour >> 16);
                p[1] = static_cast<uint8_t>(colour >> 8);
                p[2] = static_cast<uint8_t>(colour);
            } else {
                p[0] = static_cast<uint8_t>(colour);
            }
        }
    }
}

uint32_t VideoBuffer::SampleBilinear(float x, float y) const
{
    if (!m_bits || GetBitCount() < 24)
        return 0;
    // Written as negations so that a NaN coordinate also fails the test and returns 0.
    if (!(x >= 0.0f) || !(y >= 0.0f) || !(x < static_cast<float>(m_width)) || !(y < static_cast<float>(m_height)))
        return 0;
    const int c = static_cast<int>(x);
    const int r = static_cast<int>(y);
    const float fx = x - static_cast<float>(c);
    const float fy = y - static_cast<float>(r);
    // At the last column or row, the neighbours lie outside the picture and GetPixel returns 0 for
    // them.
    const uint32_t p00 = GetPixel(c, r), p10 = GetPixel(c + 1, r);
    const uint32_t p01 = GetPixel(c, r + 1), p11 = GetPixel(c + 1, r + 1);
    uint32_t result = 0;
    // Only the three colour channels are blended, so the result's extra byte is 0. Each step
    // truncates: x=1.25 with channel values 100 and 200 gives 100*0.75+200*0.25 = 125.
    for (int shift = 0; shift < 24; shift += 8) {
        auto ch = [shift](uint32_t v) { return static_cast<float>((v >> shift) & 0xFF); };
        const int top = static_cast<int>(ch(p00) * (1.0f - fx) + ch(p10) * fx);
        const int bottom = static_cast<int>(ch(p01) * (1.0f - fx) + ch(p11) * fx);
        const int v = static_cast<int>(static_cast<float>(top) * (1.0f - fy) + static_cast<float>(bottom) * fy);
        result |= static_cast<uint32_t>(std::clamp(v, 0, 255)) << shift;
    }
    return result;
}

namespace {

// Bytes an opaque BMP is written in at a time.
constexpr size_t kOpaqueRunBytes = size_t(1) << 20;


void PutU16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

int VideoBuffer::WriteBMP(const std::string& path, bool opaque) const
{
    if (!m_bits)
        return -1;
    const BitmapInfoHeader& h = *m_header;
    const size_t rowBytes = RowBytes();
    // BMP rows are padded to a multiple of 4 bytes: a 24-bit row 3 pixels wide takes 9 bytes in
    // memory and 12 in the file.
    const size_t stride = (rowBytes + 3) & ~size_t(3);
    const uint32_t paletteBytes = h.bitCount == 8 ? 256 * 4 : 0;
    const uint32_t bitsOffset = kBmpFileHeaderSize + kBitmapInfoHeaderSize + paletteBytes;
    const size_t imageBytes = stride * static_cast<size_t>(m_height);
    // The file size field is 32 bits, so the pixel data and the headers together must fit in it.
    if (imageBytes > 0xFFFFFFFFu - bitsOffset)
        return -2;

    uint8_t head[kBmpFileHeaderSize + kBitmapInfoHeaderSize] = {};
    head[0] = 'B';
    head[1] = 'M';
    PutU32(head + 2, static_cast<uint32_t>(imageBytes) + bitsOffset);
    PutU32(head + 10, bitsOffset);
    uint8_t* info = head + kBmpFileHeaderSize;
    PutU32(info + 0, h.size);
    PutU32(info + 4, static_cast<uint32_t>(h.width));
    PutU32(info + 8, static_cast<uint32_t>(h.height));
    PutU16(info + 12, h.planes);
    PutU16(info + 14, h.bitCount);
    PutU32(info + 16, h.compression);
    PutU32(info + 20, static_cast<uint32_t>(imageBytes));
    PutU32(info + 24, static_cast<uint32_t>(h.xPelsPerMeter));
    PutU32(info + 28, static_cast<uint32_t>(h.yPelsPerMeter));
    PutU32(info + 32, h.clrUsed);
    PutU32(info + 36, h.clrImportant);

    AtomicFile file;
    if (!file.Open(path))
        return -1;
    std::FILE* f = file.File();
    bool ok = std::fwrite(head, 1, sizeof head, f) == sizeof head;
    if (ok && paletteBytes) {
        // An 8-bit picture is written with a grey palette in which entry i is (i, i, i).
        uint8_t grey[256 * 4];
        for (int i = 0; i < 256; ++i) {
            grey[i * 4 + 0] = grey[i * 4 + 1] = grey[i * 4 + 2] = static_cast<uint8_t>(i);
            grey[i * 4 + 3] = 0;
        }
        ok = std::fwrite(grey, 1, sizeof grey, f) == sizeof grey;
    }
    // A 32-bit row is a multiple of 4 bytes and needs no padding, so runs of whole rows can be
    // written back to back.
    if (ok && opaque && h.bitCount == 32) {
        // Runs of rows through one block that takes the fourth byte 255: the picture itself
        // is not copied.
        const size_t runRows = std::max<size_t>(1, kOpaqueRunBytes / rowBytes);
        std::vector<uint8_t> run(std::min(runRows, static_cast<size_t>(m_height)) * rowBytes);
        for (size_t r = 0; ok && r < static_cast<size_t>(m_height); r += runRows) {
            const size_t bytes = std::min(runRows, static_cast<size_t>(m_height) - r) * rowBytes;
            std::memcpy(run.data(), m_bits.get() + r * rowBytes, bytes);
            for (size_t i = 3; i < bytes; i += 4)
                run[i] = 0xFF;
            ok = std::fwrite(run.data(), 1, bytes, f) == bytes;
        }
    } else if (ok && stride == rowBytes) {
        // Memory rows are already bottom-up and need no padding: one write.
        ok = std::fwrite(m_bits.get(), 1, imageBytes, f) == imageBytes;
    } else if (ok) {
        const uint8_t pad[3] = {0, 0, 0};
        const uint8_t* row = m_bits.get();
        // This path covers 8- and 24-bit rows whose length is not a multiple of 4: each row is
        // followed by 1 to 3 zero bytes.
        for (int r = 0; ok && r < m_height; ++r, row += rowBytes) {
            ok = std::fwrite(row, 1, rowBytes, f) == rowBytes
                 && std::fwrite(pad, 1, stride - rowBytes, f) == stride - rowBytes;
        }
    }
    if (!ok || !file.Commit())
        return -2;  // the temporary file is removed, the target untouched
    return 0;
}

int VideoBuffer::SaveBMP(const std::string& path) const { return WriteBMP(path, false); }

int VideoBuffer::SaveOpaqueBMP(const std::string& path) const { return WriteBMP(path, true); }

} // namespace kv
