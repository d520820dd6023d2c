// Loading BMP, PNG, JPEG and GIF files into a VideoBuffer. Every fixture is written here:
// BMP byte by byte, PNG, JPEG and GIF through the libraries' own encoders.
#include "base/raster/ImageCodecs.h"
#include "base/raster/VideoBuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

// Fixture layouts below are written with designated initializers that leave most members at
// their defaults, which is what GCC 12's -Wmissing-field-initializers reports.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace fs = std::filesystem;
using kv::VideoBuffer;
using Bytes = std::vector<uint8_t>;

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// A folder inside the running test's own temporary folder (which goes when the test ends),
// looked up at each use: the tests of this file may run in one process or in several.
fs::path Dir()
{
    // create_directories does nothing when the folder already exists, so each call can rebuild the
    // path and ensure the folder without checking first.
    const fs::path path = fs::temp_directory_path() / "kv_image_files";
    fs::create_directories(path);
    return path;
}

// Every fixture and damaged file is written and then loaded through this one path, so the writer
// and the loader always agree on where a file lives.
std::string PathOf(const std::string& name)
{
    return (Dir() / name).string();
}

void WriteBytes(const std::string& path, const Bytes& b)
{
    // The temporary stream is closed, and so flushed, at the end of this statement, so the file is
    // complete before any loader opens it. An existing file of the same name is replaced.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Little-endian: the low byte goes first, so 0x1234 is written as 34 12. Bits above the lowest 16
// are dropped.
void Put16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

// Low half first, then high half, so 0x11223344 is written as 44 33 22 11.
void Put32(Bytes& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// Overwrites four existing bytes in place, little-endian, without growing the vector, so at + 4
// must not pass the end. Used to patch header fields of a file that is already built.
void Set32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// The reference picture: 24 x 16, six flat 8 x 8 blocks (so that JPEG keeps them nearly
// exact) whose top and bottom halves differ, so a picture upside down is caught.
constexpr int kW = 24, kH = 16;
// Indexed by IndexAt: entries 0 to 2 are the top row of blocks and 3 to 5 the bottom row. The same
// order serves as the BMP, PNG and GIF palette, so an index decodes to the same colour in every
// format.
const Rgb kBlockColours[6] = {{0xE0, 0x20, 0x20}, {0x20, 0xE0, 0x20}, {0x20, 0x20, 0xE0},
                              {0xF0, 0xF0, 0x10}, {0x10, 0xF0, 0xF0}, {0x80, 0x80, 0x80}};

int IndexAt(int x, int y)
{
    // Block number of a pixel, e.g. (10, 9) gives 1 * 3 + 10 / 8 = 4. It stays within 0 to 5 only
    // inside the kW x kH picture.
    return (y / 8) * 3 + x / 8;
}

Rgb ColourAt(int x, int y)
{
    return kBlockColours[IndexAt(x, y)];
}

uint32_t Opaque(Rgb c)
{
    // Packs alpha into the top byte, then blue, green and red in the lowest byte, the layout every
    // expected pixel in these tests uses. For example {0xE0, 0x20, 0x20} becomes 0xFF2020E0.
    return 0xFF000000u | (uint32_t(c.b) << 16) | (uint32_t(c.g) << 8) | c.r;
}

// ---- BMP writer: header fields given explicitly so that tests can lie in them.
struct BmpLayout {
    int width = kW, height = kH;  // negative height: top-down
    // MakeBmp works out row sizes from bits / 8, so only whole-byte depths lay out correctly.
    int bits = 24;
    // 0 is the plain layout and 3 means bit-field masks, as the BMP format numbers them.
    uint32_t compression = 0;
    // 40 is the basic info header; a larger size (124 below) makes room for the masks inside the
    // header.
    uint32_t infoSize = 40;
    uint32_t clrUsed = 0;
    std::vector<uint32_t> masks;  // written after a 40-byte header, or inside a larger one
    // Each entry is written as a little-endian 32-bit value, so 0x00RRGGBB lands in the file as
    // blue, green, red, 0, the BMP palette order.
    std::vector<uint32_t> palette;
};

// Writes the info header from the layout, then the pixel rows, then prepends the 14-byte file
// header whose size and offset fields are computed from those two parts. The callback appends the
// bytes of one pixel and is called row by row in file order.
Bytes MakeBmp(const BmpLayout& s, const std::function<void(Bytes&, int x, int y)>& pixel)
{
    Bytes info;
    // Info header fields in file order: size, width, height, planes (1), bit count, compression,
    // image size (left 0), horizontal and vertical resolution, colours used, colours important
    // (0).
    Put32(info, s.infoSize);
    Put32(info, uint32_t(s.width));
    Put32(info, uint32_t(s.height));
    Put16(info, 1);
    Put16(info, uint32_t(s.bits));
    Put32(info, s.compression);
    Put32(info, 0);
    Put32(info, 2835);
    Put32(info, 2835);
    Put32(info, s.clrUsed);
    Put32(info, 0);
    // Both branches write the masks right after the 40 bytes. With a larger header they then count
    // as part of it, and the header is zero-padded up to infoSize. With the basic header they
    // become separate bytes that the pixel offset also skips.
    if (s.infoSize > 40) {
        for (uint32_t m : s.masks)
            Put32(info, m);
        info.resize(s.infoSize, 0);
    } else {
        for (uint32_t m : s.masks)
            Put32(info, m);
    }
    // The palette follows the header and any masks, so the pixel offset written below includes it.
    for (uint32_t c : s.palette)
        Put32(info, c);
    const int h = s.height < 0 ? -s.height : s.height;
    // For example 23 pixels at 24 bits are 69 bytes, rounded up to a stride of 72 because BMP rows
    // are padded to a multiple of four bytes.
    const size_t rowBytes = size_t(s.width) * size_t(s.bits / 8);
    const size_t stride = (rowBytes + 3) & ~size_t(3);
    Bytes bits;
    for (int i = 0; i < h; ++i) {
        // A positive height stores the bottom row first (i = 0 gives y = h - 1); a negative height
        // stores y = 0 first.
        const int y = s.height < 0 ? i : h - 1 - i;
        const size_t start = bits.size();
        for (int x = 0; x < s.width; ++x)
            pixel(bits, x, y);
        // Pads each row with zeros up to the stride.
        bits.resize(start + stride, 0);
    }
    Bytes file = {'B', 'M'};
    // File size is the 14-byte file header plus info plus pixels. For the default 24 x 16 at 24
    // bits: 14 + 40 + 16 * 72 = 1206, with pixels at offset 54.
    Put32(file, uint32_t(14 + info.size() + bits.size()));
    Put32(file, 0);
    Put32(file, uint32_t(14 + info.size()));
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), bits.begin(), bits.end());
    return file;
}

void Bgr(Bytes& b, Rgb c)
{
    // BMP keeps each pixel as blue, green, red.
    b.insert(b.end(), {c.b, c.g, c.r});
}

// ---- PNG writer (libpng's own encoder). Rows are given as sample values; they are packed
// here at the bit depth (big-endian 16-bit samples).
struct PngLayout {
    int width = kW, height = kH;
    int colourType = PNG_COLOR_TYPE_RGB;
    // One of 1, 2, 4, 8 or 16 bits per sample; WritePng packs each row to match.
    int depth = 8;
    bool interlace = false;
    // Written as a PLTE chunk only when non-empty.
    std::vector<png_color> palette;
};

// samples holds one row per picture row, each with one value per channel per pixel. Each row is
// packed into bytes at the layout's depth, and libpng encodes the picture.
void WritePng(const std::string& path, const PngLayout& s, const std::vector<std::vector<uint32_t>>& samples)
{
    std::vector<Bytes> rows;
    for (const auto& srcRow : samples) {
        Bytes row;
        int bitPos = 0;
        for (uint32_t v : srcRow) {
            // 16-bit samples take two bytes, high byte first, as PNG stores them.
            if (s.depth == 16) {
                row.push_back(uint8_t(v >> 8));
                row.push_back(uint8_t(v));
            } else if (s.depth == 8) {
                row.push_back(uint8_t(v));
            } else {
                // Below 8 bits, samples fill each byte from its most significant bits. At depth 4
                // the shifts are 4 then 0; at depth 2 they are 6, 4, 2, 0. A fresh byte starts
                // whenever bitPos wraps to 0. bitPos restarts with each row, so each row begins on
                // a new byte and its last byte keeps zero low bits. A value wider than the depth
                // would spill into its neighbour's bits.
                if (bitPos == 0)
                    row.push_back(0);
                row.back() |= uint8_t(v << (8 - s.depth - bitPos));
                bitPos = (bitPos + s.depth) % 8;
            }
        }
        rows.push_back(row);
    }
    // The row vectors are not touched after this, so the data pointers taken here stay valid
    // through png_write_image.
    std::vector<png_bytep> pointers;
    for (Bytes& r : rows)
        pointers.push_back(r.data());

    std::FILE* f = std::fopen(path.c_str(), "wb");
    // ASSERT in a void function returns from it on failure, so nothing is written to a null file.
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    // Header fields come straight from the layout. png_write_image sets up interlace handling
    // itself, so full rows are passed even for Adam7.
    png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), s.depth, s.colourType,
                 s.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // A palette picture needs PLTE before the image data, so it is set before png_write_info.
    if (!s.palette.empty())
        png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
    png_write_info(png, info);
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// Channels 1 gives block indices (0 to 5) for palette pictures, 4 gives RGB plus alpha 255, and
// any other value gives RGB.
std::vector<std::vector<uint32_t>> ReferenceSamples(int channels)
{
    std::vector<std::vector<uint32_t>> rows(kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const Rgb c = ColourAt(x, y);
            if (channels == 1) {
                // An index rather than a colour: it decodes through ReferencePngPalette, whose
                // order matches IndexAt.
                rows[size_t(y)].push_back(uint32_t(IndexAt(x, y)));
                continue;
            }
            rows[size_t(y)].insert(rows[size_t(y)].end(), {c.r, c.g, c.b});
            if (channels == 4)
                rows[size_t(y)].push_back(255);
        }
    return rows;
}

std::vector<png_color> ReferencePngPalette()
{
    std::vector<png_color> pal;
    for (const Rgb& c : kBlockColours)
        pal.push_back({c.r, c.g, c.b});
    return pal;
}

// ---- JPEG encoder: best quality, no chroma subsampling; progressive with the library's own
// simple progression.
Bytes EncodeJpeg(int width, int height, const std::function<Rgb(int, int)>& colour, bool progressive = false)
{
    // Encodes into a buffer that libjpeg allocates. The callback gives the colour of each pixel,
    // and the bytes are returned as a copy.
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // The library allocates and grows the output buffer and sets out and size; the buffer must be
    // freed with free() afterwards.
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Defaults depend on in_color_space, so that is set first.
    jpeg_set_defaults(&cinfo);
    // TRUE keeps the quantisation tables baseline-compatible even at quality 100.
    jpeg_set_quality(&cinfo, 100, TRUE);
    // jpeg_set_defaults gives the luminance component 2 x 2 sampling. Setting every component to 1
    // x 1 afterwards turns off chroma subsampling, so each flat 8 x 8 block keeps its colour.
    for (int i = 0; i < cinfo.num_components; ++i)
        cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    Bytes row(size_t(width) * 3);
    // jpeg_write_scanlines advances next_scanline by one row per call, so it also serves as the y
    // of the row being filled.
    while (cinfo.next_scanline < cinfo.image_height) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = colour(x, int(cinfo.next_scanline));
            row[size_t(x) * 3] = c.r;
            row[size_t(x) * 3 + 1] = c.g;
            row[size_t(x) * 3 + 2] = c.b;
        }
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&cinfo, &p, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Copied out of the library's buffer, which is then freed here.
    Bytes file(out, out + size);
    std::free(out);
    return file;
}

void WriteJpeg(const std::string& path, int width, int height, const std::function<Rgb(int, int)>& colour)
{
    const Bytes jpeg = EncodeJpeg(width, height, colour);
    WriteBytes(path, jpeg);
    // Checks that the whole encoded stream reached the file.
    ASSERT_EQ(std::filesystem::file_size(path), jpeg.size());
}

// ---- GIF writer (giflib's encoder): one frame of palette indices.
struct GifLayout {
    // Logical screen size; the frame below is placed inside it.
    int screenW = kW, screenH = kH;
    int left = 0, top = 0, width = kW, height = kH;
    bool interlace = false;
    // A negative value writes no graphics control extension, so nothing is transparent.
    int transparent = -1;
    std::vector<Rgb> palette;  // padded to 256 entries
};

void WriteGif(const std::string& path, const GifLayout& s, const std::function<int(int, int)>& index)
{
    int err = 0;
    // false: an existing file of this name is overwritten rather than refused.
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &err);
    ASSERT_NE(gif, nullptr);
    // Asks for the GIF89a signature, which the graphics control extension belongs to.
    EGifSetGifVersion(gif, true);
    // Zero-filled, so every entry past the given palette is black.
    GifColorType colours[256] = {};
    for (size_t i = 0; i < s.palette.size(); ++i)
        colours[i] = {s.palette[i].r, s.palette[i].g, s.palette[i].b};
    // A full 256-entry map, so pixels are coded with 8-bit indices.
    ColorMapObject* map = GifMakeMapObject(256, colours);
    // Colour resolution 8 and background index 0.
    ASSERT_EQ(EGifPutScreenDesc(gif, s.screenW, s.screenH, 8, 0, map), GIF_OK);
    if (s.transparent >= 0) {
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = s.transparent;
        GifByteType ext[4];
        // Only the transparent index is set; the other control fields stay zero. The function
        // fills the four extension bytes and returns their count.
        const size_t len = EGifGCBToExtension(&gcb, ext);
        ASSERT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(len), ext), GIF_OK);
    }
    // No local colour map: the frame uses the global one.
    ASSERT_EQ(EGifPutImageDesc(gif, s.left, s.top, s.width, s.height, s.interlace, nullptr), GIF_OK);
    std::vector<int> order;
    // giflib writes lines in the order given, so an interlaced frame must be handed over in GIF
    // pass order: every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1. For
    // height 16 that is 0, 8, 4, 12, 2, 6, 10, 14, then the odd rows.
    if (s.interlace) {
        const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int p = 0; p < 4; ++p)
            for (int y = start[p]; y < s.height; y += step[p])
                order.push_back(y);
    } else {
        for (int y = 0; y < s.height; ++y)
            order.push_back(y);
    }
    std::vector<GifPixelType> line(size_t(s.width));
    for (int y : order) {
        for (int x = 0; x < s.width; ++x)
            line[size_t(x)] = GifPixelType(index(x, y));
        ASSERT_EQ(EGifPutLine(gif, line.data(), s.width), GIF_OK);
    }
    // Closing writes the trailer; the map object is freed after that.
    EGifCloseFile(gif, &err);
    GifFreeMapObject(map);
}

std::vector<Rgb> ReferenceGifPalette()
{
    // The six block colours in IndexAt order; WriteGif pads them to 256.
    return std::vector<Rgb>(std::begin(kBlockColours), std::end(kBlockColours));
}

::testing::AssertionResult Matches(const VideoBuffer& b, const std::function<uint32_t(int, int)>& want,
                                   int tolerance = 0)
{
    // Walks the buffer's own size, so want must give a value for each of its pixels. All four
    // bytes, alpha included, must be within tolerance: got 0xFF2020E2 against 0xFF2020E0 differs
    // by 2 in the low byte. The first pixel out of range is reported in hex.
    for (int y = 0; y < b.GetHeight(); ++y)
        for (int x = 0; x < b.GetWidth(); ++x) {
            const uint32_t got = b.GetPixel(x, y), exp = want(x, y);
            for (int shift = 0; shift < 32; shift += 8) {
                const int d = int((got >> shift) & 0xFF) - int((exp >> shift) & 0xFF);
                if (d > tolerance || d < -tolerance)
                    return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << std::hex << got
                                                         << ", expected " << exp;
            }
        }
    return ::testing::AssertionSuccess();
}

// The same file through libpng's simplified reader, as RGBA.
std::vector<uint8_t> DecodeWithPngImage(const std::string& path, int& w, int& h)
{
    // The simplified API needs a zeroed structure with its version set before the first call.
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> out;
    // On failure the vector comes back empty and w and h are left unchanged.
    if (!png_image_begin_read_from_file(&img, path.c_str()))
        return out;
    // The output format is chosen after the header is read and before the size is computed from
    // it.
    img.format = PNG_FORMAT_RGBA;
    out.resize(PNG_IMAGE_SIZE(img));
    // Row stride 0 means tightly packed rows. Bytes come out as R, G, B, A per pixel.
    if (!png_image_finish_read(&img, nullptr, out.data(), 0, nullptr))
        out.clear();
    w = int(img.width);
    h = int(img.height);
    return out;
}

} // namespace

TEST(ImageFiles, TheSamePictureLoadsToTheSamePixelsFromEveryFormat)
{
    // Every fixture below should load to these pixels: opaque block colours.
    const auto ref = [](int x, int y) { return Opaque(ColourAt(x, y)); };
    // Tolerance is 0 for every format except JPEG.
    std::vector<std::pair<std::string, int>> files;  // name, tolerance

    auto bmp = [&](const std::string& name, BmpLayout s, const std::function<void(Bytes&, int, int)>& px) {
        WriteBytes(PathOf(name), MakeBmp(s, px));
        files.push_back({name, 0});
    };
    const auto bgr = [](Bytes& b, int x, int y) { Bgr(b, ColourAt(x, y)); };
    bmp("bottom-up-24.bmp", BmpLayout{}, bgr);
    bmp("top-down-24.bmp", BmpLayout{.height = -kH}, bgr);
    // 23 pixels give 69 bytes per row, padded to 72. The loader must skip the 3 padding bytes, and
    // the last block is then 7 columns wide.
    bmp("odd-width-24.bmp", BmpLayout{.width = 23}, bgr);  // rows padded to 4 bytes
    // Compression 0 with the fourth byte 0 for every pixel. Unlike alpha-32.bmp later, whose
    // fourth byte varies, this one is expected to load as opaque.
    bmp("plain-32.bmp", BmpLayout{.bits = 32}, [](Bytes& b, int x, int y) {
        Bgr(b, ColourAt(x, y));
        b.push_back(0);  // unused fourth byte: the picture is opaque
    });
    // Each pixel is read as a little-endian 32-bit value of bytes 0x5A, r, g, b, that is b << 24 |
    // g << 16 | r << 8 | 0x5A. So red sits under mask 0x0000FF00, green under 0x00FF0000 and blue
    // under 0xFF000000. With three masks there is no alpha mask, and the 0x5A byte must not
    // appear; the picture is expected to be opaque.
    bmp("fields-32.bmp", BmpLayout{.bits = 32, .compression = 3, .masks = {0x0000FF00, 0x00FF0000, 0xFF000000}},
        [](Bytes& b, int x, int y) {
            const Rgb c = ColourAt(x, y);
            b.insert(b.end(), {0x5A, c.r, c.g, c.b});
        });
    // A 124-byte header holding four masks, the fourth for alpha, with every alpha byte 255 and
    // rows stored top-down.
    bmp("v5-top-down-32.bmp",
        BmpLayout{.height = -kH, .bits = 32, .compression = 3, .infoSize = 124,
                .masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
        [](Bytes& b, int x, int y) {
            Bgr(b, ColourAt(x, y));
            b.push_back(255);
        });
    std::vector<uint32_t> bmpPalette;
    for (const Rgb& c : kBlockColours)
        bmpPalette.push_back((uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b);
    // Six colours used; 24 one-byte indices per row need no padding.
    bmp("palette-8.bmp", BmpLayout{.bits = 8, .clrUsed = 6, .palette = bmpPalette},
        [](Bytes& b, int x, int y) { b.push_back(uint8_t(IndexAt(x, y))); });

    WritePng(PathOf("rgb.png"), PngLayout{}, ReferenceSamples(3));
    WritePng(PathOf("rgba.png"), PngLayout{.colourType = PNG_COLOR_TYPE_RGB_ALPHA}, ReferenceSamples(4));
    WritePng(PathOf("palette.png"), PngLayout{.colourType = PNG_COLOR_TYPE_PALETTE, .palette = ReferencePngPalette()},
             ReferenceSamples(1));
    WritePng(PathOf("interlaced.png"), PngLayout{.interlace = true}, ReferenceSamples(3));
    // Indices packed two to a byte (12 bytes per row), read through Adam7 passes.
    WritePng(PathOf("palette-4bit-interlaced.png"),
             PngLayout{.colourType = PNG_COLOR_TYPE_PALETTE, .depth = 4, .interlace = true,
                     .palette = ReferencePngPalette()},
             ReferenceSamples(1));
    for (const char* name : {"rgb.png", "rgba.png", "palette.png", "interlaced.png", "palette-4bit-interlaced.png"})
        files.push_back({name, 0});

    // With the frame as large as the screen, IndexAt serves as the index callback directly.
    WriteGif(PathOf("plain.gif"), GifLayout{.palette = ReferenceGifPalette()}, IndexAt);
    WriteGif(PathOf("interlaced.gif"), GifLayout{.interlace = true, .palette = ReferenceGifPalette()}, IndexAt);
    files.push_back({"plain.gif", 0});
    files.push_back({"interlaced.gif", 0});

    WriteJpeg(PathOf("picture.jpg"), kW, kH, ColourAt);
    // JPEG is lossy; a channel may be off by up to 4.
    files.push_back({"picture.jpg", 4});

    for (const auto& [name, tolerance] : files) {
        VideoBuffer b;
        std::string error;
        ASSERT_EQ(b.LoadImageFile(PathOf(name), &error), 0) << name << ": " << error;
        // Only the odd-width BMP has a width other than kW.
        const int width = name == "odd-width-24.bmp" ? 23 : kW;
        EXPECT_EQ(b.GetWidth(), width) << name;
        EXPECT_EQ(b.GetHeight(), kH) << name;
        EXPECT_EQ(b.GetBitCount(), 32) << name;
        EXPECT_TRUE(Matches(b, ref, tolerance)) << name;
    }

    // The PNG files read the same through libpng's own simplified reader.
    for (const char* name : {"rgb.png", "palette.png", "palette-4bit-interlaced.png"}) {
        int w = 0, h = 0;
        const std::vector<uint8_t> rgba = DecodeWithPngImage(PathOf(name), w, h);
        // The library must decode every pixel, or the comparison below would read past the vector.
        ASSERT_EQ(rgba.size(), size_t(kW) * kH * 4) << name;
        VideoBuffer b;
        ASSERT_EQ(b.LoadImageFile(PathOf(name)), 0);
        EXPECT_TRUE(Matches(b, [&](int x, int y) {
            const uint8_t* p = rgba.data() + (size_t(y) * kW + size_t(x)) * 4;
            // Repacks the R, G, B, A bytes into the same order as Opaque: alpha on top, red
            // lowest.
            return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
        })) << name;
    }
}

TEST(ImageFiles, PngSamplesOfEveryDepthExpandToBytes)
{
    struct Case {
        const char* name;
        int colourType, depth;
        int channels;
        // Used only for one-channel cases; for two to four channels the expected pixel is built
        // from the samples in the lambda below.
        std::function<uint32_t(uint32_t v)> expect;  // sample value -> opaque grey or colour
    };
    // Sixteen entries, enough for every index a 4-bit palette can hold.
    const std::vector<png_color> pal = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120},
                                        {130, 140, 150}, {160, 170, 180}, {190, 200, 210}, {220, 230, 240},
                                        {1, 2, 3},       {4, 5, 6},       {7, 8, 9},       {11, 12, 13},
                                        {14, 15, 16},    {17, 18, 19},    {21, 22, 23},    {24, 25, 26}};
    // Copies one grey byte into all three colour bytes, e.g. 0x55 becomes 0xFF555555.
    auto grey = [](uint32_t g) { return 0xFF000000u | g * 0x010101u; };
    // Same packing as Opaque, from the PNG palette entry.
    auto paletteColour = [&](uint32_t i) { return 0xFF000000u | (pal[i].blue << 16) | (pal[i].green << 8) | pal[i].red; };
    // Grey below 8 bits is scaled to the full byte: 1-bit by 255, 2-bit by 85 (3 * 85 = 255) and
    // 4-bit by 17 (15 * 17 = 255). 16-bit keeps its high byte.
    const Case cases[] = {
        {"grey1", PNG_COLOR_TYPE_GRAY, 1, 1, [&](uint32_t v) { return grey(v * 255); }},
        {"grey2", PNG_COLOR_TYPE_GRAY, 2, 1, [&](uint32_t v) { return grey(v * 85); }},
        {"grey4", PNG_COLOR_TYPE_GRAY, 4, 1, [&](uint32_t v) { return grey(v * 17); }},
        {"grey8", PNG_COLOR_TYPE_GRAY, 8, 1, [&](uint32_t v) { return grey(v); }},
        {"grey16", PNG_COLOR_TYPE_GRAY, 16, 1, [&](uint32_t v) { return grey(v >> 8); }},
        {"palette1", PNG_COLOR_TYPE_PALETTE, 1, 1, paletteColour},
        {"palette2", PNG_COLOR_TYPE_PALETTE, 2, 1, paletteColour},
        {"palette4", PNG_COLOR_TYPE_PALETTE, 4, 1, paletteColour},
        {"greyalpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2, nullptr},
        {"greyalpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, 2, nullptr},
        {"rgb16", PNG_COLOR_TYPE_RGB, 16, 3, nullptr},
        {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, 4, nullptr},
    };
    // At one bit per sample, 13 pixels need 2 bytes with the last 3 bits unused, so the decoder
    // must stop at the width.
    const int w = 13, h = 5;  // odd width: partly filled bytes at the end of packed rows
    for (const Case& c : cases) {
        const uint32_t maxSample = (1u << c.depth) - 1;
        // Palette indices are kept below 16 because the palette has 16 entries. palette1 thus gets
        // 2 levels and palette4 16; grey8 gets 256.
        const uint32_t levels = c.colourType == PNG_COLOR_TYPE_PALETTE ? std::min<uint32_t>(maxSample + 1, 16)
                                                                        : maxSample + 1;
        auto sample = [&](int x, int y, int ch) {
            const uint32_t v = uint32_t(x * 7 + y * 3 + ch * 5);
            // Below 16 bits the value wraps into range; at most 12 * 7 + 4 * 3 + 3 * 5 = 111, so
            // grey8 values are used as they are. At 16 bits the multiply spreads values: x = 1, y
            // = 0, channel 0 gives 7 * 2039 + 77 = 14350 = 0x380E, expected as 0x38.
            return c.depth == 16 ? (v * 2039 + 77) & 0xFFFF : v % levels;
        };
        std::vector<std::vector<uint32_t>> rows(h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int ch = 0; ch < c.channels; ++ch)
                    rows[size_t(y)].push_back(sample(x, y, ch));
        PngLayout layout{.width = w, .height = h, .colourType = c.colourType, .depth = c.depth};
        if (c.colourType == PNG_COLOR_TYPE_PALETTE)
            layout.palette.assign(pal.begin(), pal.begin() + std::min<size_t>(maxSample + 1, pal.size()));
        const std::string path = PathOf(std::string(c.name) + ".png");
        WritePng(path, layout, rows);

        VideoBuffer b;
        std::string error;
        ASSERT_EQ(b.LoadImageFile(path, &error), 0) << c.name << ": " << error;
        // A 16-bit sample is expected to keep its high byte.
        const int shift = c.depth == 16 ? 8 : 0;
        EXPECT_TRUE(Matches(b, [&](int x, int y) -> uint32_t {
            auto s = [&](int ch) { return sample(x, y, ch) >> shift; };
            switch (c.channels) {
            case 1:
                return c.expect(sample(x, y, 0));
            case 2:
                // Grey with alpha: alpha on top, grey copied into the three colour bytes.
                return (s(1) << 24) | s(0) * 0x010101u;
            case 3:
                return 0xFF000000u | (s(2) << 16) | (s(1) << 8) | s(0);
            default:
                return (s(3) << 24) | (s(2) << 16) | (s(1) << 8) | s(0);
            }
        })) << c.name;
    }
}

TEST(ImageFiles, AlphaAndTransparencyAreKept)
{
    // A 32-bit BMP that uses its fourth byte keeps it.
    WriteBytes(PathOf("alpha-32.bmp"), MakeBmp(BmpLayout{.bits = 32}, [](Bytes& b, int x, int y) {
                   Bgr(b, ColourAt(x, y));
                   // The fourth byte varies (0 to 230 across the row), so, unlike plain-32.bmp, it
                   // is expected to come through as alpha.
                   b.push_back(uint8_t(x * 10));
               }));
    VideoBuffer b;
    ASSERT_EQ(b.LoadImageFile(PathOf("alpha-32.bmp")), 0);
    // The mask drops Opaque's 0xFF alpha so that the written fourth byte takes its place.
    EXPECT_TRUE(Matches(b, [](int x, int y) { return (Opaque(ColourAt(x, y)) & 0xFFFFFF) | uint32_t(x * 10) << 24; }));

    // A GIF frame smaller than its screen, with a transparent index: transparent pixels and
    // the screen outside the frame are 0.
    GifLayout s{.screenW = 12, .screenH = 10, .left = 2, .top = 3, .width = 8, .height = 5, .transparent = 2,
              .palette = ReferenceGifPalette()};
    // Frame columns cycle through indices 0 to 3, so every column whose frame x % 4 is 2 is
    // transparent.
    WriteGif(PathOf("frame.gif"), s, [](int x, int) { return x % 4; });
    // The buffer still holds the BMP; loading replaces it, and the size becomes the GIF's screen.
    ASSERT_EQ(b.LoadImageFile(PathOf("frame.gif")), 0);
    ASSERT_EQ(b.GetWidth(), 12);
    ASSERT_EQ(b.GetHeight(), 10);
    EXPECT_TRUE(Matches(b, [](int x, int y) -> uint32_t {
        // The frame covers screen columns 2 to 9 and rows 3 to 7. Screen x = 4 is frame x = 2, the
        // transparent index, so all four bytes are 0. Screen x = 5 is index 3 and gives
        // kBlockColours[3], opaque.
        if (x < 2 || x >= 10 || y < 3 || y >= 8 || (x - 2) % 4 == 2)
            return 0;
        return Opaque(kBlockColours[(x - 2) % 4]);
    }));
}

namespace {

// PNG chunks with their CRC recomputed, so that a damaged field reaches the decoder.
Bytes PngChunk(const char* type, const Bytes& data)
{
    // Chunk layout: big-endian length, four-letter type, data, CRC.
    Bytes c;
    const uint32_t n = uint32_t(data.size());
    c.insert(c.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    c.insert(c.end(), type, type + 4);
    c.insert(c.end(), data.begin(), data.end());
    // The CRC covers type and data but not the length, hence the skip of four bytes.
    uint32_t crc = uint32_t(crc32(0, c.data() + 4, uInt(c.size() - 4)));
    c.insert(c.end(), {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
    return c;
}

// Assembles a PNG by hand: signature, IHDR, an optional PLTE, one IDAT holding raw compressed with
// zlib, and IEND. The header's size, depth and type are independent of raw, so a header can claim
// what its data does not hold.
Bytes PngFile(uint32_t width, uint32_t height, int depth, int colourType, const Bytes& palette, const Bytes& raw,
              bool damageDeflate = false, bool interlaced = false)
{
    Bytes f = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The 13 IHDR bytes: big-endian width and height, depth, colour type, compression 0, filter 0,
    // interlace flag.
    Bytes ihdr = {uint8_t(width >> 24), uint8_t(width >> 16), uint8_t(width >> 8), uint8_t(width),
                  uint8_t(height >> 24), uint8_t(height >> 16), uint8_t(height >> 8), uint8_t(height),
                  uint8_t(depth), uint8_t(colourType), 0, 0, uint8_t(interlaced ? 1 : 0)};
    Bytes z(compressBound(uLong(raw.size())));
    uLongf zlen = uLongf(z.size());
    // compress() gives a zlib stream: a 2-byte header, deflate data, then a 4-byte Adler-32.
    compress(z.data(), &zlen, raw.data(), uLong(raw.size()));
    z.resize(zlen);
    if (damageDeflate)
        for (size_t i = 2; i < z.size() - 4; ++i)
            z[i] = uint8_t(0xFF - z[i]);
    // Chunks are joined in this order; an empty palette adds no PLTE.
    for (const Bytes& c : {PngChunk("IHDR", ihdr), palette.empty() ? Bytes() : PngChunk("PLTE", palette),
                           PngChunk("IDAT", z), PngChunk("IEND", {})})
        f.insert(f.end(), c.begin(), c.end());
    return f;
}

// Raw PNG rows (filter byte 0 first) of an 8-bit image.
Bytes RawRows(int width, int height, int channels, uint8_t value)
{
    // Each row is a filter byte 0 followed by width * channels copies of value. RawRows(8, 4, 1,
    // 0) is 4 * (1 + 8) = 36 bytes.
    Bytes raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), size_t(width) * size_t(channels), value);
    }
    return raw;
}

Bytes Truncated(const Bytes& b, double fraction)
{
    // Keeps the leading fraction, rounded down: 1206 bytes at 0.9 keep 1085.
    return Bytes(b.begin(), b.begin() + std::ptrdiff_t(double(b.size()) * fraction));
}

} // namespace

TEST(ImageFiles, DamagedAndHostileFilesFailCleanly)
{
    // Each entry must fail to load: -1, an empty buffer, no bitmap info and a non-empty reason.
    std::vector<std::pair<std::string, Bytes>> bad;
    const auto bgr = [](Bytes& b, int x, int y) { Bgr(b, ColourAt(x, y)); };
    const Bytes goodBmp = MakeBmp(BmpLayout{}, bgr);

    // BMP
    bad.push_back({"empty.bmp", {}});
    // Cut off inside the 14-byte file header.
    bad.push_back({"ten-bytes.bmp", Bytes(goodBmp.begin(), goodBmp.begin() + 10)});
    bad.push_back({"truncated-pixels.bmp", Truncated(goodBmp, 0.9)});
    // The info header runs to byte 54, so this ends inside it.
    bad.push_back({"truncated-header.bmp", Bytes(goodBmp.begin(), goodBmp.begin() + 40)});
    // Width sits at file offset 18 and height at 22 (14 + 4 and 14 + 8). Each pair replaces them
    // while the pixel bytes stay those of a 24 x 16 picture. The pairs include zero sizes,
    // 0x80000000 taken as a negative int, sizes that disagree with the data, and 0x7FFFFFFF * 3
    // bytes per row, which is more than 32 bits can hold.
    for (auto [w, h] : {std::pair{0, 16}, {16, 0}, {int(0x80000000u), 16}, {16, int(0x80000000u)}, {3, 16},
                        {16, 1}, {60000, 60000}, {0x7FFFFFFF, 2}}) {
        Bytes f = goodBmp;
        Set32(f, 18, uint32_t(w));
        Set32(f, 22, uint32_t(h));
        bad.push_back({"size-" + std::to_string(w) + "x" + std::to_string(h) + ".bmp", f});
    }
    {
        Bytes f = goodBmp;
        // Offset 10 is where the pixel data is said to start.
        Set32(f, 10, uint32_t(f.size() + 100));  // pixels past the end
        bad.push_back({"offset-past-end.bmp", f});
        f = goodBmp;
        Set32(f, 10, 20);  // pixels inside the header
        bad.push_back({"offset-in-header.bmp", f});
        f = goodBmp;
        // Offset 14 is the info header's own size field.
        Set32(f, 14, 12);  // old-style header
        bad.push_back({"core-header.bmp", f});
        f = goodBmp;
        Set32(f, 14, 0xFFFFFFF0u);
        bad.push_back({"huge-header.bmp", f});
        f = goodBmp;
        // Bit count, at offset 28.
        f[28] = 16;
        bad.push_back({"depth-16.bmp", f});
        f = goodBmp;
        // The compression field, at offset 30.
        Set32(f, 30, 1);  // run-length compression
        bad.push_back({"rle.bmp", f});
    }
    // Only two palette colours while the indices reach 5.
    bad.push_back({"palette-too-short.bmp", MakeBmp(BmpLayout{.bits = 8, .clrUsed = 2, .palette = {0xFF0000, 0x00FF00}},
                                                    [](Bytes& b, int x, int y) { b.push_back(uint8_t(IndexAt(x, y))); })});
    // 300 palette colours, more than an 8-bit index can name.
    bad.push_back({"palette-300.bmp", MakeBmp(BmpLayout{.bits = 8, .clrUsed = 300, .palette = std::vector<uint32_t>(300)},
                                              [](Bytes& b, int, int) { b.push_back(0); })});
    {
        Bytes f = MakeBmp(BmpLayout{.bits = 8, .clrUsed = 256, .palette = std::vector<uint32_t>(256)},
                          [](Bytes& b, int, int) { b.push_back(0); });
        // 54 header bytes and 500 of the 1024 palette bytes (256 * 4), so the file ends inside its
        // palette.
        bad.push_back({"palette-cut.bmp", Bytes(f.begin(), f.begin() + 54 + 500)});
    }
    // The red mask's set bits are not one contiguous run.
    bad.push_back({"holey-mask.bmp", MakeBmp(BmpLayout{.bits = 32, .compression = 3, .masks = {0x00F0F000, 0xFF, 0xFF00}},
                                             [](Bytes& b, int, int) { Put32(b, 0); })});
    bad.push_back({"zero-mask.bmp", MakeBmp(BmpLayout{.bits = 32, .compression = 3, .masks = {0, 0xFF, 0xFF00}},
                                            [](Bytes& b, int, int) { Put32(b, 0); })});
    // Bit-field masks on a 24-bit picture.
    bad.push_back({"fields-24.bmp", MakeBmp(BmpLayout{.bits = 24, .compression = 3, .masks = {0xFF0000, 0xFF00, 0xFF}}, bgr)});

    // PNG
    WritePng(PathOf("good.png"), PngLayout{}, ReferenceSamples(3));
    const Bytes goodPng = ReadBytes(PathOf("good.png"));
    bad.push_back({"truncated.png", Truncated(goodPng, 0.6)});
    // The 8-byte PNG signature and nothing after it.
    bad.push_back({"signature-only.png", Bytes(goodPng.begin(), goodPng.begin() + 8)});
    {
        Bytes f = goodPng;
        // IHDR data begins at byte 16, so byte 20 is in the height field (bytes 20 to 23). The
        // chunk keeps its old CRC.
        f[20] ^= 0x40;  // width changed without fixing the checksum
        bad.push_back({"bad-crc.png", f});
    }
    // Each IHDR claims a size while the data holds the rows of an 8 x 4 grey picture.
    for (auto [w, h] : {std::pair{0u, 4u}, {4u, 0u}, {0x80000000u, 4u}, {4u, 0x80000000u}, {3u, 4u}, {100000u, 100000u},
                        {900000u, 900000u}})
        bad.push_back({"size-" + std::to_string(w) + "x" + std::to_string(h) + ".png",
                       PngFile(w, h, 8, PNG_COLOR_TYPE_GRAY, {}, RawRows(8, 4, 1, 0))});
    // Header says 8 rows; the data holds 3.
    bad.push_back({"short-data.png", PngFile(16, 8, 8, PNG_COLOR_TYPE_RGB, {}, RawRows(16, 3, 3, 9))});
    bad.push_back({"bad-deflate.png", PngFile(16, 8, 8, PNG_COLOR_TYPE_RGB, {}, RawRows(16, 8, 3, 9), true)});
    bad.push_back({"bad-filter.png", [] {
                       Bytes raw = RawRows(16, 8, 3, 9);
                       // The PNG standard defines row filter types 0 to 4 only.
                       raw[0] = 9;  // no such row filter
                       return PngFile(16, 8, 8, PNG_COLOR_TYPE_RGB, {}, raw);
                   }()});
    // Six bytes make a two-colour palette, while every index is 5.
    bad.push_back({"index-past-palette.png", PngFile(8, 4, 8, PNG_COLOR_TYPE_PALETTE, {1, 2, 3, 4, 5, 6}, RawRows(8, 4, 1, 5))});
    // A palette picture with no PLTE chunk.
    bad.push_back({"no-palette.png", PngFile(8, 4, 8, PNG_COLOR_TYPE_PALETTE, {}, RawRows(8, 4, 1, 0))});
    // Depth 3 is not a PNG depth.
    bad.push_back({"bad-depth.png", PngFile(8, 4, 3, PNG_COLOR_TYPE_GRAY, {}, RawRows(8, 4, 1, 0))});

    // JPEG
    WriteJpeg(PathOf("good.jpg"), 64, 48, [](int x, int y) { return Rgb{uint8_t(x * 4), uint8_t(y * 5), uint8_t(x ^ y)}; });
    const Bytes goodJpg = ReadBytes(PathOf("good.jpg"));
    bad.push_back({"truncated.jpg", Truncated(goodJpg, 0.7)});
    bad.push_back({"header-only.jpg", Truncated(goodJpg, 0.1)});
    // The start-of-image marker plus one stray byte.
    bad.push_back({"soi-only.jpg", Bytes{0xFF, 0xD8, 0xFF}});
    {
        // Returns the offset of the first 0xFF, code pair after the start-of-image marker. 0 means
        // none was found, since the search starts at 2.
        auto findMarker = [&](uint8_t code) {
            for (size_t i = 2; i + 1 < goodJpg.size(); ++i)
                if (goodJpg[i] == 0xFF && goodJpg[i + 1] == code)
                    return i;
            return size_t(0);
        };
        // The frame header (SOF0) holds the height and width after its length and precision.
        const size_t sof = findMarker(0xC0);
        ASSERT_GT(sof, 0u);
        for (auto [w, h] : {std::pair{0, 48}, {64, 0}, {65500, 65500}, {3, 48}}) {
            Bytes f = goodJpg;
            f[sof + 5] = uint8_t(h >> 8);
            f[sof + 6] = uint8_t(h);
            f[sof + 7] = uint8_t(w >> 8);
            f[sof + 8] = uint8_t(w);
            bad.push_back({"size-" + std::to_string(w) + "x" + std::to_string(h) + ".jpg", f});
        }
        // Entropy-coded data replaced by stuffed 0xFF bytes: a run of ones longer than any
        // Huffman code.
        const size_t sos = findMarker(0xDA);
        ASSERT_GT(sos, 0u);
        Bytes f = goodJpg;
        // The segment length counts itself but not the marker. With three components SOS is 12
        // bytes long, so data begins 14 bytes after the marker.
        const size_t dataStart = sos + 2 + (size_t(f[sos + 2]) << 8 | f[sos + 3]);
        // Keeps the first 16 data bytes and stops before the last three, so the end marker stays.
        // FF 00 is the stuffed form of a data byte 0xFF, so the decoder sees unbroken one bits.
        for (size_t i = dataStart + 16; i + 3 < f.size(); i += 2) {
            f[i] = 0xFF;
            f[i + 1] = 0x00;
        }
        bad.push_back({"bad-huffman.jpg", f});
    }

    // GIF
    WriteGif(PathOf("good.gif"), GifLayout{.palette = ReferenceGifPalette()}, IndexAt);
    const Bytes goodGif = ReadBytes(PathOf("good.gif"));
    bad.push_back({"truncated-palette.gif", Truncated(goodGif, 0.5)});
    bad.push_back({"truncated.gif", Truncated(goodGif, 0.97)});
    // 6 signature bytes, 7 of screen descriptor and a 256 * 3-byte colour table: the file stops
    // just before the image descriptor.
    bad.push_back({"screen-only.gif", Bytes(goodGif.begin(), goodGif.begin() + 13 + 768)});
    {
        Bytes f = goodGif;
        // Bytes 6 to 9 are screen width and height, little-endian.
        f[6] = f[7] = f[8] = f[9] = 0xFF;  // a 65535 x 65535 screen
        bad.push_back({"huge-screen.gif", f});
        // The global colour table claimed as 2 entries while the data uses 8-bit indices.
        f = goodGif;
        // Byte 10's low three bits give the table size as 2^(n + 1); 0 means 2 entries, and only
        // their 6 bytes are kept.
        f[10] = uint8_t((f[10] & 0xF8) | 0);
        f.erase(f.begin() + 13 + 6, f.begin() + 13 + 768);
        bad.push_back({"palette-too-short.gif", f});
        // No colour table at all.
        f = goodGif;
        // Clearing the top bit says no global table follows, and its 768 bytes are removed.
        f[10] &= 0x7F;
        f.erase(f.begin() + 13, f.begin() + 13 + 768);
        bad.push_back({"no-palette.gif", f});
        // LZW data scrambled.
        f = goodGif;
        // Zero bytes are left alone and each changed byte is made odd, so no zero byte is created
        // or removed.
        for (size_t i = f.size() - 40; i < f.size() - 3; ++i)
            if (f[i] != 0)
                f[i] = uint8_t(f[i] * 37 + 11) | 1;
        bad.push_back({"bad-lzw.gif", f});
    }
    {
        // The image descriptor follows the colour table: separator, left, top, width, height.
        const size_t desc = 13 + 768;
        ASSERT_EQ(goodGif[desc], 0x2C);
        Bytes f = goodGif;
        // Width is at +5 (little-endian); setting both bytes to 0 gives an empty frame.
        f[desc + 5] = f[desc + 6] = 0;
        bad.push_back({"empty-frame.gif", f});
        f = goodGif;
        // A 65535 x 65535 frame at (65535, 65535) widens the picture past the limit.
        for (size_t i = desc + 1; i < desc + 9; ++i)
            f[i] = 0xFF;
        bad.push_back({"far-frame.gif", f});
    }

    // Neither
    bad.push_back({"text.png", Bytes{'h', 'e', 'l', 'l', 'o'}});

    for (const auto& [name, bytes] : bad) {
        WriteBytes(PathOf("bad-" + name), bytes);
        // Starts with an 8 x 8 image so that the empty checks below show a failed load frees what
        // was held.
        VideoBuffer b(8, 8);  // an image held before is freed even when loading fails
        std::string error;
        EXPECT_EQ(b.LoadImageFile(PathOf("bad-" + name), &error), -1) << name;
        EXPECT_TRUE(b.IsEmpty()) << name;
        EXPECT_EQ(b.GetBitmapInfo(), nullptr) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
    VideoBuffer b;
    std::string error;
    EXPECT_EQ(b.LoadImageFile(PathOf("no-such-file.png"), &error), -1);
    // A missing file reports the system's own message for ENOENT.
    EXPECT_EQ(error, std::strerror(ENOENT));
}

namespace {

// Takes nothing: it records whether the reader got as far as handing over the size.
struct SizeOnlySink final : kv::ImageRowSink {
    bool begun = false;
    bool Begin(int, int, std::string&) override
    {
        begun = true;
        return true;
    }
    uint8_t* RowBuffer(int) override { return nullptr; }
};

// The reference picture, repeated, as a progressive JPEG.
Bytes ProgressiveJpeg(int width, int height)
{
    // The 24 x 16 reference tiled over the whole size.
    return EncodeJpeg(width, height, [](int x, int y) { return ColourAt(x % kW, y % kH); }, true);
}

// A GIF whose header and image descriptor claim `width` x `height` (one frame, two colours),
// with a few bytes of image data.
Bytes GifHeader(int width, int height, bool interlaced)
{
    // Signature, then screen width and height, little-endian.
    Bytes f = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(f, uint32_t(width));
    Put16(f, uint32_t(height));
    // Flags 0x80: a global table with size bits 0, so 2 entries. Then background 0 and aspect 0,
    // then colour 0 as 0, 0, 0 and colour 1 as FF FF FF.
    f.insert(f.end(), {0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF});  // a two-entry colour table
    // Image separator, then a frame at (0, 0) as large as the screen.
    f.push_back(0x2C);
    Put16(f, 0);
    Put16(f, 0);
    Put16(f, uint32_t(width));
    Put16(f, uint32_t(height));
    // Bit 0x40 of the descriptor flags marks an interlaced frame.
    f.push_back(interlaced ? 0x40 : 0x00);
    // Minimum code size 2, a 2-byte data block, the block terminator 0 and the trailer 0x3B.
    f.insert(f.end(), {0x02, 0x02, 0x44, 0x01, 0x00, 0x3B});  // code size 2, one data block, end
    return f;
}

// The bytes of the frame header (SOF) of a JPEG: height and width set.
void SetJpegSize(Bytes& f, int width, int height)
{
    // The first SOF0 (baseline) or SOF2 (progressive) marker. Height and width sit at the same
    // offsets as in the damaged-file test.
    for (size_t i = 2; i + 8 < f.size(); ++i)
        if (f[i] == 0xFF && (f[i + 1] == 0xC0 || f[i + 1] == 0xC2)) {
            f[i + 5] = uint8_t(height >> 8);
            f[i + 6] = uint8_t(height);
            f[i + 7] = uint8_t(width >> 8);
            f[i + 8] = uint8_t(width);
            return;
        }
    // Non-fatal: the test goes on with the bytes unchanged.
    ADD_FAILURE() << "no frame header";
}

} // namespace

// Pictures that make a decoder hold more than the rows it hands over (every row of an
// interlaced PNG or GIF, every coefficient of a progressive JPEG) are refused from their
// header when that is beyond the bound, before the sink sees a size; within it they read.
TEST(ImageFiles, WhatADecoderHoldsIsBoundedFromTheHeader)
{
    Bytes progressive = ProgressiveJpeg(64, 48);
    Bytes bigProgressive = progressive;
    // The header claims 16000 x 16000 while the scan data stays that of 64 x 48, so only a check
    // on the header can refuse it.
    SetJpegSize(bigProgressive, 16000, 16000);
    const struct {
        const char* name;
        Bytes bytes;
        const char* layout; // in the reason; null: the picture reads
    } cases[] = {
        // 24999 x 24999 RGBA: 2.3 GB of rows in a 69-byte file.
        {"interlaced-rgba.png", PngFile(24999, 24999, 8, PNG_COLOR_TYPE_RGB_ALPHA, {}, {}, false, true),
         "an interlaced PNG"},
        {"interlaced-grey.png", PngFile(20000, 20000, 1, PNG_COLOR_TYPE_GRAY, {}, {}, false, true),
         "an interlaced PNG"},
        {"progressive.jpg", bigProgressive, "a progressive JPEG"},
        {"interlaced.gif", GifHeader(24999, 24999, true), "an interlaced GIF"},
        {"small-progressive.jpg", progressive, nullptr},
    };
    for (const auto& c : cases) {
        const std::string path = PathOf("held-" + std::string(c.name));
        WriteBytes(path, c.bytes);
        SizeOnlySink sink;
        std::string error;
        // Reads through the sink, which takes no pixels, so only the header checks and Begin
        // decide the result.
        const int result = kv::ReadImageRows(path, sink, error);
        if (c.layout == nullptr) {
            EXPECT_EQ(result, 0) << c.name << ": " << error;
            continue;
        }
        EXPECT_EQ(result, -1) << c.name;
        // Refused before Begin: the sink never learned a size.
        EXPECT_FALSE(sink.begun) << c.name;
        // rfind at 0 tests that the reason begins with the layout's name, and it must state a size
        // in MB.
        EXPECT_EQ(error.rfind(c.layout, 0), 0u) << c.name << ": " << error;
        EXPECT_NE(error.find("MB"), std::string::npos) << c.name << ": " << error;
    }

    // The same layouts within the bound read to the same pixels as plain files.
    WriteBytes(PathOf("small-progressive.jpg"), progressive);
    WriteJpeg(PathOf("small-plain.jpg"), 64, 48, [](int x, int y) { return ColourAt(x % kW, y % kH); });
    VideoBuffer a, b;
    std::string error;
    ASSERT_EQ(a.LoadImageFile(PathOf("small-progressive.jpg"), &error), 0) << error;
    ASSERT_EQ(b.LoadImageFile(PathOf("small-plain.jpg"), &error), 0) << error;
    // Progressive and baseline encodings of one picture may differ by 2 per channel.
    EXPECT_TRUE(Matches(a, [&](int x, int y) { return b.GetPixel(x, y); }, 2));

    // A sink may set its own bound: an interlaced PNG of 64 x 64 grey holds 4096 bytes.
    WritePng(PathOf("interlaced-64.png"), PngLayout{.width = 64, .height = 64, .colourType = PNG_COLOR_TYPE_GRAY,
                                                    .interlace = true},
             std::vector<std::vector<uint32_t>>(64, std::vector<uint32_t>(64, 7)));
    // 64 x 64 grey at 8 bits is 4096 bytes held, so 4095 refuses it and 4096 admits it: the bound
    // is inclusive.
    kv::ImageLimits limits;
    limits.maxHeldBytes = 4095;
    EXPECT_EQ(kv::ReadImageFile(PathOf("interlaced-64.png"), a, error, limits), -1);
    // The reason starts with the layout and the pixel size.
    EXPECT_EQ(error.rfind("an interlaced PNG of 64 x 64 pixels", 0), 0u) << error;
    limits.maxHeldBytes = 4096;
    EXPECT_EQ(kv::ReadImageFile(PathOf("interlaced-64.png"), a, error, limits), 0) << error;
}

// A size the image buffer cannot take (more than its 2 GB) is refused with the reason, as a
// command's own limit is, from the header (the files hold no rows).
TEST(ImageFiles, APictureBeyondTheBufferIsRefusedWithTheReason)
{
    kv::ImageLimits pixelLimit;
    // 2^27 = 134217728 pixels.
    pixelLimit.maxPixels = int64_t(1) << 27;
    // 24999 * 24999 * 4 bytes is 2,499,800,004 bytes, about 2384 units of 2^20, against a buffer
    // limit of 2048 such units.
    const std::string tooLarge =
        "a picture of 24999 x 24999 pixels is refused: it needs 2384 MB, more than the 2048 MB an image may hold";
    const struct {
        const char* name;
        Bytes bytes;
        kv::ImageLimits limits;
        std::string reason;
    } cases[] = {
        {"huge.png", PngFile(24999, 24999, 1, PNG_COLOR_TYPE_GRAY, {}, {}), {}, tooLarge},
        {"huge.gif", GifHeader(24999, 24999, false), {}, tooLarge},
        {"limited.png", PngFile(20000, 20000, 1, PNG_COLOR_TYPE_GRAY, {}, {}), pixelLimit,
         "a picture of 20000 x 20000 pixels is larger than allowed here (at most 134217728 pixels in all)"},
    };
    for (const auto& c : cases) {
        const std::string path = PathOf(std::string("buffer-") + c.name);
        WriteBytes(path, c.bytes);
        VideoBuffer image;
        std::string error;
        // The limits of each case go with the read; the default ones for the first two.
        EXPECT_EQ(kv::ReadImageFile(path, image, error, c.limits), -1) << c.name;
        EXPECT_EQ(error, c.reason) << c.name;
        // A refused picture leaves the buffer empty.
        EXPECT_TRUE(image.IsEmpty()) << c.name;
    }
}
