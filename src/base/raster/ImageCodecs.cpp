#include "base/raster/ImageCodecs.h"

#include "base/raster/VideoBuffer.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include <csetjmp>
#include <gif_lib.h>
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <sys/stat.h>

namespace kv {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

uint32_t U16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

int Fail(std::string& error, std::string why)
{
    error = std::move(why);
    return -1;
}

// An image file named by the user: a regular file only (a FIFO would wait for a writer, a
// device never ends); `unopened` is set to the reason when it cannot be opened (the
// messages that show it name the file themselves).
std::FILE* OpenImageFile(const std::string& path, std::string& unopened)
{
    return OpenRegularFile(path, &unopened);
}

std::string SizeText(int64_t width, int64_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

// Whole mebibytes, rounded up.
std::string MebibyteText(int64_t bytes)
{
    return std::to_string((bytes + (int64_t(1) << 20) - 1) >> 20) + " MB";
}

// Empty when a reader may hold `held` bytes for the picture; else why not. `what` names
// the layout ("an interlaced PNG").
std::string HeldRefusal(const ImageRowSink& sink, const char* what, int64_t width, int64_t height, int64_t held)
{
    const int64_t most = sink.MaxHeldBytes();
    if (held <= most)
        return {};
    return std::string(what) + " of " + SizeText(width, height) + " pixels needs " + MebibyteText(held)
           + " while it is read, more than the " + MebibyteText(most) + " a picture may take here";
}

// Takes the picture into a new 32-bit image within the caller's limits.
class BufferSink final : public ImageRowSink {
public:
    BufferSink(VideoBuffer& image, const ImageLimits& limits) : m_image(image), m_limits(limits) {}

    bool Begin(int width, int height, std::string& error) override
    {
        if (width > m_limits.maxSide || height > m_limits.maxSide
            || int64_t(width) * int64_t(height) > m_limits.maxPixels) {
            std::string most;
            if (m_limits.maxSide < INT32_MAX)
                most = std::to_string(m_limits.maxSide) + " pixels a side";
            if (m_limits.maxPixels < INT64_MAX)
                most += (most.empty() ? "" : " and ") + std::to_string(m_limits.maxPixels)
                        + (most.empty() ? " pixels in all" : " in all");
            error = "a picture of " + SizeText(width, height) + " pixels is larger than allowed here (at most " + most
                    + ")";
            return false;
        }
        if (m_image.Create(width, height) == 0)
            return true;
        // The buffer's own refusal, with its reason.
        const int64_t bytes = int64_t(width) * int64_t(height) * 4;
        error = "a picture of " + SizeText(width, height) + " pixels is refused: ";
        if (width < kVideoBufferMinWidth || height < kVideoBufferMinHeight)
            error += "an image has at least " + SizeText(kVideoBufferMinWidth, kVideoBufferMinHeight) + " pixels";
        else if (bytes > static_cast<int64_t>(kVideoBufferMaxBytes))
            error += "it needs " + MebibyteText(bytes) + ", more than the "
                     + MebibyteText(static_cast<int64_t>(kVideoBufferMaxBytes)) + " an image may hold";
        else
            error += "not enough memory for its " + MebibyteText(bytes);
        return false;
    }
    uint8_t* RowBuffer(int row) override { return m_image.RowPointer(row); }
    bool RowsStartCleared() const override { return true; }
    int64_t MaxHeldBytes() const override { return m_limits.maxHeldBytes; }
    void ExtraBytesOpaque() override
    {
        uint8_t* p = m_image.GetBits();
        const size_t pixels = size_t(m_image.GetWidth()) * size_t(m_image.GetHeight());
        for (size_t i = 0; i < pixels; ++i)
            p[i * 4 + 3] = 255;
    }

private:
    VideoBuffer& m_image;
    ImageLimits m_limits;
};

// Runs a row reader into a new image that replaces `out` only when the whole file read.
int ReadIntoBuffer(int (*read)(const std::string&, ImageRowSink&, std::string&), const std::string& path,
                   VideoBuffer& out, std::string& error, const ImageLimits& limits)
{
    VideoBuffer image;
    BufferSink sink(image, limits);
    if (read(path, sink, error) != 0) {
        out.Free();
        return -1;
    }
    out.Swap(image);
    return 0;
}

// Size of an open file, or -1.
int64_t FileSize(std::FILE* f)
{
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return st.st_size;
}

void PutBgra(uint8_t* p, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    p[0] = b;
    p[1] = g;
    p[2] = r;
    p[3] = a;
}

// ---------------------------------------------------------------- BMP

constexpr uint32_t kBmpRgb = 0;
constexpr uint32_t kBmpBitfields = 3;
constexpr uint32_t kBmpMaxInfoSize = 124;  // the largest header generation we read fields from

// One channel of a 32-bit bit-field pixel, scaled to 0..255.
struct BitField {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;  // largest value of the field

    bool Set(uint32_t m)
    {
        mask = m;
        if (m == 0)
            return true;
        shift = __builtin_ctz(m);
        const uint32_t v = m >> shift;
        if ((v & (v + 1)) != 0)  // not one run of ones
            return false;
        max = v;
        return true;
    }
    uint8_t Get(uint32_t px) const
    {
        if (mask == 0)
            return 0;
        const uint64_t v = (px & mask) >> shift;
        return static_cast<uint8_t>((v * 255 + max / 2) / max);
    }
};

} // namespace

namespace {

int ReadBmpRows(const std::string& path, ImageRowSink& sink, std::string& error)
{
    std::string unopened;
    FilePtr file(OpenImageFile(path, unopened));
    if (!file)
        return Fail(error, unopened);
    const int64_t fileSize = FileSize(file.get());
    uint8_t head[kBmpFileHeaderSize + kBmpMaxInfoSize + 16] = {};
    const size_t got = std::fread(head, 1, sizeof head, file.get());
    if (fileSize < 0 || got < kBmpFileHeaderSize + 4 || head[0] != 'B' || head[1] != 'M')
        return Fail(error, "not a BMP file");
    const uint32_t bitsOffset = U32(head + 10);
    const uint8_t* info = head + kBmpFileHeaderSize;
    const uint32_t infoSize = U32(info);
    if (infoSize < kBitmapInfoHeaderSize || infoSize > 0x10000)
        return Fail(error, "unsupported BMP header size " + std::to_string(infoSize));
    if (got < kBmpFileHeaderSize + kBitmapInfoHeaderSize)
        return Fail(error, "truncated BMP header");
    const int32_t width = static_cast<int32_t>(U32(info + 4));
    const int32_t rawHeight = static_cast<int32_t>(U32(info + 8));
    const uint32_t planes = U16(info + 12);
    const uint32_t bitCount = U16(info + 14);
    const uint32_t compression = U32(info + 16);
    const uint32_t clrUsed = U32(info + 32);
    if (planes != 1)
        return Fail(error, "BMP with " + std::to_string(planes) + " planes");
    if (bitCount != 8 && bitCount != 24 && bitCount != 32)
        return Fail(error, "unsupported BMP depth " + std::to_string(bitCount));
    if (!(compression == kBmpRgb || (compression == kBmpBitfields && bitCount == 32)))
        return Fail(error, "unsupported BMP compression " + std::to_string(compression));
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN)
        return Fail(error, "bad BMP size");
    const bool topDown = rawHeight < 0;
    const int32_t height = topDown ? -rawHeight : rawHeight;

    // Colour masks follow a 40-byte header, or sit inside the larger ones.
    uint64_t headersEnd = uint64_t(kBmpFileHeaderSize) + infoSize;
    BitField red, green, blue, alpha;
    if (compression == kBmpBitfields) {
        const uint8_t* masks = info + kBitmapInfoHeaderSize;
        const bool hasAlphaMask = infoSize >= 56;
        if (infoSize == kBitmapInfoHeaderSize)
            headersEnd += 12;
        if (got < kBmpFileHeaderSize + kBitmapInfoHeaderSize + (hasAlphaMask ? 16 : 12))
            return Fail(error, "truncated BMP header");
        if (!red.Set(U32(masks)) || !green.Set(U32(masks + 4)) || !blue.Set(U32(masks + 8))
            || !alpha.Set(hasAlphaMask ? U32(masks + 12) : 0) || !red.mask || !green.mask || !blue.mask)
            return Fail(error, "bad BMP colour masks");
    }

    // Palette of an 8-bit image: clrUsed entries (0 means 256) of blue, green, red, unused.
    uint8_t palette[256 * 4] = {};
    uint32_t paletteCount = 0;
    if (bitCount == 8) {
        paletteCount = clrUsed == 0 ? 256 : clrUsed;
        if (paletteCount > 256)
            return Fail(error, "BMP palette of " + std::to_string(clrUsed) + " entries");
        if (headersEnd + uint64_t(paletteCount) * 4 > uint64_t(fileSize)
            || std::fseek(file.get(), static_cast<long>(headersEnd), SEEK_SET) != 0
            || std::fread(palette, 4, paletteCount, file.get()) != paletteCount)
            return Fail(error, "truncated BMP palette");
    }

    const uint64_t rowBytes = uint64_t(width) * (bitCount / 8);
    const uint64_t stride = (rowBytes + 3) & ~uint64_t(3);
    if (bitsOffset < headersEnd)
        return Fail(error, "BMP pixel offset inside its header");
    if (uint64_t(bitsOffset) + stride * uint64_t(height) > uint64_t(fileSize))
        return Fail(error, "truncated BMP file");
    if (std::string held = HeldRefusal(sink, "a BMP", width, height, int64_t(stride)); !held.empty())
        return Fail(error, held);
    std::string why;
    if (!sink.Begin(width, height, why))
        return Fail(error, !why.empty() ? why
                                        : "BMP size " + std::to_string(width) + " x " + std::to_string(height)
                                              + " refused");

    // Rows are handed over from the top; a bottom-up file is read from its last row back.
    std::vector<uint8_t> row(stride);
    bool anyExtra = false;
    int64_t position = -1;
    for (int32_t i = 0; i < height; ++i) {
        const int64_t at = int64_t(bitsOffset) + int64_t(topDown ? i : height - 1 - i) * int64_t(stride);
        if (at != position && fseeko(file.get(), static_cast<off_t>(at), SEEK_SET) != 0)
            return Fail(error, "cannot seek in BMP file");
        if (std::fread(row.data(), 1, stride, file.get()) != stride)
            return Fail(error, "truncated BMP file");
        position = at + int64_t(stride);
        uint8_t* dst = sink.RowBuffer(i);
        if (sink.Stopped())
            return Fail(error, kImageReadStopped);
        const uint8_t* src = row.data();
        if (bitCount == 8) {
            for (int32_t x = 0; x < width; ++x)
                if (src[x] >= paletteCount)
                    return Fail(error, "BMP pixel index " + std::to_string(src[x]) + " beyond its palette");
        } else if (bitCount == 32 && compression == kBmpRgb) {
            for (int32_t x = 0; x < width && !anyExtra; ++x)
                anyExtra = src[x * 4 + 3] != 0;
        }
        if (!dst)
            continue;
        if (bitCount == 24) {
            for (int32_t x = 0; x < width; ++x, src += 3, dst += 4)
                PutBgra(dst, src[2], src[1], src[0], 255);
        } else if (bitCount == 8) {
            for (int32_t x = 0; x < width; ++x, dst += 4) {
                const uint8_t* c = palette + src[x] * 4;
                PutBgra(dst, c[2], c[1], c[0], 255);
            }
        } else if (compression == kBmpRgb) {
            std::memcpy(dst, src, static_cast<size_t>(rowBytes));
        } else {
            for (int32_t x = 0; x < width; ++x, src += 4, dst += 4) {
                const uint32_t px = U32(src);
                PutBgra(dst, red.Get(px), green.Get(px), blue.Get(px), alpha.mask ? alpha.Get(px) : 255);
            }
        }
        sink.RowDone(i);
    }
    // The fourth byte of a plain 32-bit BMP is unused by most writers: all zero means opaque.
    if (bitCount == 32 && compression == kBmpRgb && !anyExtra)
        sink.ExtraBytesOpaque();
    return 0;
}

} // namespace

// ---------------------------------------------------------------- PNG
//
// libpng reports errors by longjmp. The decoding function holds no C++ object: all its
// state lives in a plain record in the caller's frame, which the jump does not leave, and
// the caller releases what the record holds whichever way the decoding ended.

namespace {

struct PngJob {
    std::FILE* file;
    png_structp png;
    png_infop info;
    uint8_t* rows;  // malloc'd: one row, or every row of an interlaced image
    ImageRowSink* sink;
    std::string* refusal; // the sink's reason for refusing the size (lives in the caller's frame)
    char message[200];
};

void PngOnError(png_structp png, png_const_charp msg)
{
    PngJob* job = static_cast<PngJob*>(png_get_error_ptr(png));
    // The library's read fails alike at the end of the file and on a device error: a file
    // that ended is said to be cut short.
    if (std::feof(job->file))
        std::snprintf(job->message, sizeof job->message, "bad PNG file: it ends before its picture does (cut short)");
    else
        std::snprintf(job->message, sizeof job->message, "bad PNG file: %s", msg);
    png_longjmp(png, 1);
}

void PngOnWarning(png_structp, png_const_charp) {}

// Converts one decoded row (8-bit samples in the file's colour type) to 32-bit pixels, or
// without `dst` only checks it; false when a palette index lies beyond the palette.
bool PngConvertRow(const uint8_t* src, uint8_t* dst, png_uint_32 width, int colourType, png_const_colorp palette,
                   int paletteCount)
{
    if (!dst) {
        if (colourType != PNG_COLOR_TYPE_PALETTE)
            return true;
        for (png_uint_32 x = 0; x < width; ++x)
            if (src[x] >= paletteCount)
                return false;
        return true;
    }
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
        for (png_uint_32 x = 0; x < width; ++x, dst += 4)
            PutBgra(dst, src[x], src[x], src[x], 255);
        return true;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        for (png_uint_32 x = 0; x < width; ++x, src += 2, dst += 4)
            PutBgra(dst, src[0], src[0], src[0], src[1]);
        return true;
    case PNG_COLOR_TYPE_RGB:
        for (png_uint_32 x = 0; x < width; ++x, src += 3, dst += 4)
            PutBgra(dst, src[0], src[1], src[2], 255);
        return true;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        for (png_uint_32 x = 0; x < width; ++x, src += 4, dst += 4)
            PutBgra(dst, src[0], src[1], src[2], src[3]);
        return true;
    case PNG_COLOR_TYPE_PALETTE:
        for (png_uint_32 x = 0; x < width; ++x, dst += 4) {
            if (src[x] >= paletteCount)
                return false;
            const png_color& c = palette[src[x]];
            PutBgra(dst, c.red, c.green, c.blue, 255);
        }
        return true;
    default:
        return false;
    }
}

int PngSizeRefused(PngJob* job, png_uint_32 width, png_uint_32 height)
{
    std::snprintf(job->message, sizeof job->message, "PNG size %u x %u refused", unsigned(width), unsigned(height));
    return -1;
}

int DecodePng(PngJob* job)
{
    job->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job, PngOnError, PngOnWarning);
    if (!job->png) {
        std::snprintf(job->message, sizeof job->message, "cannot start the PNG reader");
        return -1;
    }
    job->info = png_create_info_struct(job->png);
    if (!job->info) {
        std::snprintf(job->message, sizeof job->message, "cannot start the PNG reader");
        return -1;
    }
    if (setjmp(png_jmpbuf(job->png)))
        return -1;

    png_init_io(job->png, job->file);
    png_read_info(job->png, job->info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(job->png, job->info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return PngSizeRefused(job, width, height);
    png_set_strip_16(job->png);
    png_set_packing(job->png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(job->png);
    const int passes = png_set_interlace_handling(job->png);
    png_read_update_info(job->png, job->info);

    const size_t channels = png_get_channels(job->png, job->info);
    const size_t rowBytes = png_get_rowbytes(job->png, job->info);
    if (rowBytes != size_t(width) * channels) {
        std::snprintf(job->message, sizeof job->message, "unexpected PNG row layout");
        return -1;
    }
    // An interlaced image is filled in over several passes, so it needs every row at once:
    // counted here, from the header, with the picture's size.
    const size_t heldRows = passes > 1 ? height : 1;
    *job->refusal = HeldRefusal(*job->sink, passes > 1 ? "an interlaced PNG" : "a PNG", width, height,
                                int64_t(rowBytes) * int64_t(heldRows));
    if (!job->refusal->empty())
        return -1;
    if (!job->sink->Begin(static_cast<int>(width), static_cast<int>(height), *job->refusal)) {
        if (!job->refusal->empty())
            std::snprintf(job->message, sizeof job->message, "%s", job->refusal->c_str());
        else
            PngSizeRefused(job, width, height);
        return -1;
    }
    png_colorp palette = nullptr;
    int paletteCount = 0;
    if (colourType == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(job->png, job->info, &palette, &paletteCount) == 0) {
        std::snprintf(job->message, sizeof job->message, "PNG palette missing");
        return -1;
    }
    job->rows = static_cast<uint8_t*>(std::malloc(rowBytes * heldRows));
    if (!job->rows) {
        std::snprintf(job->message, sizeof job->message, "out of memory reading PNG");
        return -1;
    }
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            uint8_t* row = job->rows + (passes > 1 ? y * rowBytes : 0);
            png_read_row(job->png, row, nullptr);
            if (pass != passes - 1)
                continue;
            uint8_t* dst = job->sink->RowBuffer(static_cast<int>(y));
            if (job->sink->Stopped()) {
                std::snprintf(job->message, sizeof job->message, "%s", kImageReadStopped);
                return -1;
            }
            if (!PngConvertRow(row, dst, width, colourType, palette, paletteCount)) {
                std::snprintf(job->message, sizeof job->message, "PNG pixel index beyond its palette");
                return -1;
            }
            if (dst)
                job->sink->RowDone(static_cast<int>(y));
        }
    }
    png_read_end(job->png, nullptr);
    return 0;
}

int ReadPngRows(const std::string& path, ImageRowSink& sink, std::string& error)
{
    std::string refusal;
    PngJob job{};
    job.sink = &sink;
    job.refusal = &refusal;
    std::string unopened;
    job.file = OpenImageFile(path, unopened);
    if (!job.file)
        return Fail(error, unopened);
    const int result = DecodePng(&job);
    if (job.png)
        png_destroy_read_struct(&job.png, job.info ? &job.info : nullptr, nullptr);
    std::free(job.rows);
    std::fclose(job.file);
    if (result != 0)
        return Fail(error, !refusal.empty() ? refusal : std::string(job.message));
    return 0;
}

} // namespace

// ---------------------------------------------------------------- JPEG
//
// Like libpng, libjpeg leaves by longjmp; the same plain-record arrangement applies.

namespace {

struct JpegJob {
    std::FILE* file;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    std::jmp_buf jump;
    bool created;
    ImageRowSink* sink;
    std::string* refusal; // the sink's reason for refusing the size (lives in the caller's frame)
    uint8_t* scratch;     // malloc'd: one row for the rows the sink does not take
    char message[JMSG_LENGTH_MAX + 32];
};

void JpegLeave(j_common_ptr cinfo)
{
    JpegJob* job = static_cast<JpegJob*>(cinfo->client_data);
    char text[JMSG_LENGTH_MAX];
    cinfo->err->format_message(cinfo, text);
    std::snprintf(job->message, sizeof job->message, "bad JPEG file: %s", text);
    std::longjmp(job->jump, 1);
}

// Warnings about truncated or corrupt compressed data end the decoding: the library would
// otherwise hand back an image padded with grey. Other warnings are ignored quietly.
void JpegOnMessage(j_common_ptr cinfo, int level)
{
    if (level != -1)
        return;
    switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_BOGUS_PROGRESSION:
        JpegLeave(cinfo);
        break;
    default:
        break;
    }
}

void JpegQuiet(j_common_ptr) {}

// The coefficient blocks the library keeps for a JPEG read in more than one scan (a
// progressive one, or one whose first scan holds fewer components than the frame): every
// block of every component, 64 coefficients each, as its coefficient controller allocates
// them (blocks per component rounded up to whole sampling units). 0 for a single-scan
// file, which is decoded one row of blocks at a time.
int64_t JpegHeldCoefficientBytes(const jpeg_decompress_struct& cinfo)
{
    if (!cinfo.progressive_mode && cinfo.comps_in_scan >= cinfo.num_components)
        return 0;
    int maxH = 1, maxV = 1;
    for (int c = 0; c < cinfo.num_components; ++c) {
        maxH = std::max(maxH, cinfo.comp_info[c].h_samp_factor);
        maxV = std::max(maxV, cinfo.comp_info[c].v_samp_factor);
    }
    auto roundUp = [](int64_t a, int64_t b) { return (a + b - 1) / b * b; };
    int64_t bytes = 0;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const int64_t h = std::max(cinfo.comp_info[c].h_samp_factor, 1);
        const int64_t v = std::max(cinfo.comp_info[c].v_samp_factor, 1);
        const int64_t across = (int64_t(cinfo.image_width) * h + maxH * DCTSIZE - 1) / (maxH * DCTSIZE);
        const int64_t down = (int64_t(cinfo.image_height) * v + maxV * DCTSIZE - 1) / (maxV * DCTSIZE);
        bytes += roundUp(across, h) * roundUp(down, v) * int64_t(sizeof(JBLOCK));
    }
    return bytes;
}

// The library's working memory besides those blocks (row buffers, tables), allowed on top
// of the bound in its own limit, which stops it should it ask for more than was counted.
constexpr int64_t kJpegWorkingBytes = int64_t(32) << 20;

int DecodeJpeg(JpegJob* job)
{
    job->cinfo.err = jpeg_std_error(&job->err);
    job->err.error_exit = JpegLeave;
    job->err.emit_message = JpegOnMessage;
    job->err.output_message = JpegQuiet;
    job->cinfo.client_data = job;
    if (setjmp(job->jump))
        return -1;
    jpeg_create_decompress(&job->cinfo);
    job->created = true;
    jpeg_stdio_src(&job->cinfo, job->file);
    jpeg_read_header(&job->cinfo, TRUE);
    if (job->cinfo.jpeg_color_space == JCS_CMYK || job->cinfo.jpeg_color_space == JCS_YCCK) {
        std::snprintf(job->message, sizeof job->message, "CMYK JPEG files are not supported");
        return -1;
    }
    job->cinfo.out_color_space = JCS_EXT_BGRA;  // the buffer's own byte order, extra byte 255
    jpeg_calc_output_dimensions(&job->cinfo);
    const JDIMENSION width = job->cinfo.output_width, height = job->cinfo.output_height;
    // A progressive picture's coefficients are allocated when decompression starts: they
    // are counted here, from the header, and the library is held to the same bound.
    *job->refusal = HeldRefusal(*job->sink, job->cinfo.progressive_mode ? "a progressive JPEG" : "a multi-scan JPEG",
                                width, height, JpegHeldCoefficientBytes(job->cinfo));
    if (!job->refusal->empty())
        return -1;
    job->cinfo.mem->max_memory_to_use = static_cast<long>(
        std::min<int64_t>(job->sink->MaxHeldBytes(), std::numeric_limits<long>::max() - kJpegWorkingBytes)
        + kJpegWorkingBytes);
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF
        || !job->sink->Begin(static_cast<int>(width), static_cast<int>(height), *job->refusal)) {
        std::snprintf(job->message, sizeof job->message, "JPEG size %u x %u refused", unsigned(width),
                      unsigned(height));
        return -1;
    }
    jpeg_start_decompress(&job->cinfo);
    while (job->cinfo.output_scanline < height) {
        const int y = static_cast<int>(job->cinfo.output_scanline);
        uint8_t* dst = job->sink->RowBuffer(y);
        if (job->sink->Stopped()) {
            std::snprintf(job->message, sizeof job->message, "%s", kImageReadStopped);
            return -1;
        }
        if (!dst && !job->scratch) {
            job->scratch = static_cast<uint8_t*>(std::malloc(size_t(width) * 4));
            if (!job->scratch) {
                std::snprintf(job->message, sizeof job->message, "out of memory reading JPEG");
                return -1;
            }
        }
        JSAMPROW row = dst ? dst : job->scratch;
        jpeg_read_scanlines(&job->cinfo, &row, 1);
        if (dst)
            job->sink->RowDone(y);
    }
    jpeg_finish_decompress(&job->cinfo);
    return 0;
}

int ReadJpegRows(const std::string& path, ImageRowSink& sink, std::string& error)
{
    std::string refusal;
    // Heap-held so that the large library record does not sit on the stack.
    auto job = std::make_unique<JpegJob>();
    std::memset(job.get(), 0, sizeof(JpegJob));
    job->sink = &sink;
    job->refusal = &refusal;
    std::string unopened;
    job->file = OpenImageFile(path, unopened);
    if (!job->file)
        return Fail(error, unopened);
    const int result = DecodeJpeg(job.get());
    if (job->created)
        jpeg_destroy_decompress(&job->cinfo);
    std::free(job->scratch);
    std::fclose(job->file);
    if (result != 0)
        return Fail(error, !refusal.empty() ? refusal : std::string(job->message));
    return 0;
}

} // namespace

// ---------------------------------------------------------------- GIF

namespace {

struct GifCloser {
    void operator()(GifFileType* gif) const
    {
        int err = 0;
        DGifCloseFile(gif, &err);
    }
};

std::string GifError(const char* what, int code)
{
    const char* text = GifErrorString(code);
    return std::string("bad GIF file: ") + what + (text ? std::string(": ") + text : std::string());
}

int ReadGifRows(const std::string& path, ImageRowSink& sink, std::string& error)
{
    int err = 0;
    // The library opens the file by its name: only once it is known to be a regular one.
    std::string unopened;
    if (std::FILE* file = OpenImageFile(path, unopened))
        std::fclose(file);
    else
        return Fail(error, unopened);
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpenFileName(path.c_str(), &err));
    if (!gif)
        return Fail(error, err == D_GIF_ERR_OPEN_FAILED ? std::string("the GIF reader cannot open it")
                                                        : GifError("header", err));

    // The first image, with the transparent colour of a graphic control block before it.
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR)
            return Fail(error, GifError("record", gif->Error));
        if (type == TERMINATE_RECORD_TYPE)
            return Fail(error, "GIF file without an image");
        if (type == IMAGE_DESC_RECORD_TYPE)
            break;
        if (type != EXTENSION_RECORD_TYPE)
            return Fail(error, "bad GIF record");
        int code = 0;
        GifByteType* ext = nullptr;
        if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR)
            return Fail(error, GifError("extension", gif->Error));
        if (code == GRAPHICS_EXT_FUNC_CODE && ext) {
            GraphicsControlBlock gcb;
            if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK)
                transparent = gcb.TransparentColor;
        }
        while (ext) {
            if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR)
                return Fail(error, GifError("extension", gif->Error));
        }
    }
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
        return Fail(error, GifError("image descriptor", gif->Error));

    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || !map->Colors || map->ColorCount <= 0)
        return Fail(error, "GIF image without a colour table");
    if (desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0)
        return Fail(error, "bad GIF image size");
    // The picture is the logical screen; a frame reaching past it widens the picture.
    const int64_t width = std::max<int64_t>(gif->SWidth, int64_t(desc.Left) + desc.Width);
    const int64_t height = std::max<int64_t>(gif->SHeight, int64_t(desc.Top) + desc.Height);
    // An interlaced frame comes in four passes: every line of it is held until the last.
    const int64_t heldLines = desc.Interlace ? desc.Height : 1;
    if (std::string held = HeldRefusal(sink, desc.Interlace ? "an interlaced GIF" : "a GIF", width, height,
                                       int64_t(desc.Width) * heldLines);
        !held.empty())
        return Fail(error, held);
    std::string why;
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF || !sink.Begin(int(width), int(height), why))
        return Fail(error, !why.empty() ? why : "GIF size " + SizeText(width, height) + " refused");

    // The frame's lines: read as the rows are handed over, or all first when interlaced
    // (they come in four passes), kept as palette indices. The block is left uninitialised:
    // a file that ends early touches no more of it than it wrote.
    const size_t frameWidth = static_cast<size_t>(desc.Width);
    const std::unique_ptr<GifPixelType[]> held(
        new (std::nothrow) GifPixelType[frameWidth * (desc.Interlace ? static_cast<size_t>(desc.Height) : 1)]);
    if (!held)
        return Fail(error, "out of memory reading GIF");
    GifPixelType* const lines = held.get();
    auto readLine = [&](GifPixelType* line) {
        if (DGifGetLine(gif.get(), line, desc.Width) == GIF_ERROR) {
            Fail(error, GifError("image data", gif->Error));
            return false;
        }
        for (size_t x = 0; x < frameWidth; ++x) {
            if (line[x] != transparent && line[x] >= map->ColorCount) {
                Fail(error, "GIF pixel index " + std::to_string(line[x]) + " beyond its palette");
                return false;
            }
        }
        return true;
    };
    if (desc.Interlace) {
        static const int kStart[4] = {0, 4, 2, 1};
        static const int kStep[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = kStart[pass]; y < desc.Height; y += kStep[pass])
                if (!readLine(lines + size_t(y) * frameWidth))
                    return -1;
    }
    const bool cleared = sink.RowsStartCleared();
    for (int y = 0; y < int(height); ++y) {
        const int frameRow = y - desc.Top;
        const bool inFrame = frameRow >= 0 && frameRow < desc.Height;
        const GifPixelType* line = lines + (desc.Interlace && inFrame ? size_t(frameRow) * frameWidth : 0);
        if (inFrame && !desc.Interlace && !readLine(lines))
            return -1;
        uint8_t* dst = sink.RowBuffer(y);
        if (sink.Stopped())
            return Fail(error, kImageReadStopped);
        if (!dst)
            continue;
        if (!cleared)
            std::memset(dst, 0, size_t(width) * 4);
        if (inFrame) {
            uint8_t* p = dst + size_t(desc.Left) * 4;
            for (size_t x = 0; x < frameWidth; ++x, p += 4) {
                if (line[x] == transparent) {
                    if (cleared)
                        continue; // stays 0: transparent black
                    std::memset(p, 0, 4);
                    continue;
                }
                const GifColorType& c = map->Colors[line[x]];
                PutBgra(p, c.Red, c.Green, c.Blue, 255);
            }
        }
        sink.RowDone(y);
    }
    return 0;
}

} // namespace

// ---------------------------------------------------------------- by contents

std::string ImageReadMessage(const std::string& path, const std::string& reason)
{
    return "Unable to properly read image file " + path + (reason.empty() ? std::string() : ": " + reason);
}

int ReadImageRows(const std::string& path, ImageRowSink& sink, std::string& error)
{
    uint8_t magic[8] = {};
    size_t got = 0;
    {
        std::string unopened;
        FilePtr file(OpenImageFile(path, unopened));
        if (!file)
            return Fail(error, unopened);
        got = std::fread(magic, 1, sizeof magic, file.get());
    }
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (got >= 2 && magic[0] == 'B' && magic[1] == 'M')
        return ReadBmpRows(path, sink, error);
    if (got >= 8 && std::memcmp(magic, kPng, 8) == 0)
        return ReadPngRows(path, sink, error);
    if (got >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF)
        return ReadJpegRows(path, sink, error);
    if (got >= 6 && (std::memcmp(magic, "GIF87a", 6) == 0 || std::memcmp(magic, "GIF89a", 6) == 0))
        return ReadGifRows(path, sink, error);
    if (got == 0)
        return Fail(error, "the file is empty");
    return Fail(error, "not a BMP, PNG, JPEG or GIF file");
}

int ReadImageFile(const std::string& path, VideoBuffer& out, std::string& error, const ImageLimits& limits)
{
    return ReadIntoBuffer(ReadImageRows, path, out, error, limits);
}

int ReadImageFile(const std::string& path, VideoBuffer& out, std::string& error)
{
    return ReadImageFile(path, out, error, ImageLimits());
}

int ReadBmpFile(const std::string& path, VideoBuffer& out, std::string& error)
{
    return ReadIntoBuffer(ReadBmpRows, path, out, error, ImageLimits());
}

int ReadPngFile(const std::string& path, VideoBuffer& out, std::string& error)
{
    return ReadIntoBuffer(ReadPngRows, path, out, error, ImageLimits());
}

int ReadJpegFile(const std::string& path, VideoBuffer& out, std::string& error)
{
    return ReadIntoBuffer(ReadJpegRows, path, out, error, ImageLimits());
}

int ReadGifFile(const std::string& path, VideoBuffer& out, std::string& error)
{
    return ReadIntoBuffer(ReadGifRows, path, out, error, ImageLimits());
}

int VideoBuffer::LoadImageFile(const std::string& path, std::string* error)
{
    Free();
    VideoBuffer loaded;
    std::string why;
    if (ReadImageFile(path, loaded, why) != 0) {
        if (error)
            *error = why;
        return -1;
    }
    Swap(loaded);
    return 0;
}

} // namespace kv
