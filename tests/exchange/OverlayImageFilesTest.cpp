#include "exchange/OverlayImageFiles.h"

#include "base/layers/ImageOverlay.h"
#include "base/raster/VideoBuffer.h"
#include "view/ImageFileWriters.h"

#include "LargeImageFiles.h"
#include "OutsideTools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

using namespace kv;

namespace {

constexpr int kW = 4, kH = 3;
// Top row first, 0xAABBGGRR; the upper-left pixel is the key colour (blue).
constexpr uint32_t kPicture[kH][kW] = {
    {0xFFFF0000u, 0xFF0000FFu, 0xFF0000FFu, 0xFFFF0000u},
    {0xFF00FF00u, 0xFF00FF00u, 0xFFFF0000u, 0xFF00FF00u},
    {0xFFFFFFFFu, 0xFF000000u, 0xFF000000u, 0xFFFFFFFFu},
};

void WritePng(const std::string& path, const uint32_t (*rows)[kW], uint8_t alpha = 255)
{
    std::vector<uint8_t> rgba;
    for (int r = 0; r < kH; ++r)
        for (int c = 0; c < kW; ++c) {
            const uint32_t p = rows[r][c];
            rgba.insert(rgba.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), alpha});
        }
    ASSERT_EQ(WritePngFile(path, rgba.data(), kW, kH), 0);
}

void FillBuffer(VideoBuffer& image)
{
    ASSERT_EQ(image.Create(kW, kH), 0);
    for (int r = 0; r < kH; ++r)
        for (int c = 0; c < kW; ++c)
            image.SetPixel(c, r, kPicture[r][c] & 0xFFFFFF);
}

// Overlay row i is picture row kH - 1 - i.
void ExpectUpright(const ImageOverlay& o, uint32_t mask)
{
    ASSERT_TRUE(o.HasPixels());
    ASSERT_EQ(o.width, kW);
    ASSERT_EQ(o.height, kH);
    for (int i = 0; i < kH; ++i)
        for (int j = 0; j < kW; ++j)
            EXPECT_EQ(o.PixelRow(i)[j] & mask, kPicture[kH - 1 - i][j] & mask) << i << "," << j;
}

} // namespace

TEST(OverlayImageFiles, ColorImportIsUprightInEveryFormat)
{
    ScratchFolder dir;
    WritePng(dir / "pic.png", kPicture);
    VideoBuffer source;
    FillBuffer(source);
    ASSERT_EQ(source.SaveBMP(dir / "pic.bmp"), 0);
    ASSERT_EQ(source.SaveJPEG(dir / "pic.jpg", 100), 0);

    for (const char* name : {"pic.png", "pic.bmp"}) {
        VideoBuffer image;
        ASSERT_TRUE(LoadOverlayImage(dir / name, image)) << name;
        ImageOverlay o;
        o.visible = false;
        ASSERT_TRUE(ImportOverlayColor(o, image, FileTitle(dir / name), false));
        EXPECT_EQ(o.name, "pic");
        EXPECT_TRUE(o.visible);
        ExpectUpright(o, 0xFFFFFFFFu);
    }
    // JPEG is lossy: compare the top-bit of each channel on the flat colours.
    VideoBuffer image;
    ASSERT_TRUE(LoadOverlayImage(dir / "pic.jpg", image));
    ImageOverlay o;
    ASSERT_TRUE(ImportOverlayColor(o, image, "pic", false));
    EXPECT_EQ(o.PixelRow(0)[0] >> 24, 255u);
    EXPECT_GT(o.PixelRow(0)[0] & 0xFF, 0xC0u);  // white at the bottom-left (south-west)
    EXPECT_LT(o.PixelRow(0)[1] & 0xFF, 0x40u);  // black beside it
}

TEST(OverlayImageFiles, TransparentKeyAndOwnAlpha)
{
    ScratchFolder dir;
    WritePng(dir / "key.png", kPicture);
    VideoBuffer image;
    ASSERT_TRUE(LoadOverlayImage(dir / "key.png", image));
    ImageOverlay keyed;
    ASSERT_TRUE(ImportOverlayColor(keyed, image, "key", true));
    // The key (blue) is clear wherever it occurs; everything else opaque.
    for (int i = 0; i < kH; ++i)
        for (int j = 0; j < kW; ++j) {
            const uint32_t picture = kPicture[kH - 1 - i][j];
            EXPECT_EQ(keyed.PixelRow(i)[j] >> 24, (picture & 0xFFFFFF) == 0xFF0000u ? 0u : 255u);
            EXPECT_EQ(keyed.PixelRow(i)[j] & 0xFFFFFF, picture & 0xFFFFFF);
        }

    // An alpha that differs somewhere is kept; a uniform one is not alpha at all.
    uint32_t varied[kH][kW];
    std::copy(&kPicture[0][0], &kPicture[0][0] + kW * kH, &varied[0][0]);
    std::vector<uint8_t> rgba;
    for (int r = 0; r < kH; ++r)
        for (int c = 0; c < kW; ++c)
            rgba.insert(rgba.end(), {uint8_t(varied[r][c]), uint8_t(varied[r][c] >> 8), uint8_t(varied[r][c] >> 16),
                                     uint8_t(r == 1 ? 77 : 255)});
    ASSERT_EQ(WritePngFile(dir / "alpha.png", rgba.data(), kW, kH), 0);
    VideoBuffer withAlpha;
    ASSERT_TRUE(LoadOverlayImage(dir / "alpha.png", withAlpha));
    ImageOverlay own;
    ASSERT_TRUE(ImportOverlayColor(own, withAlpha, "alpha", false));
    EXPECT_EQ(own.PixelRow(1)[0] >> 24, 77u);
    EXPECT_EQ(own.PixelRow(0)[0] >> 24, 255u);

    WritePng(dir / "flat.png", kPicture, 40);
    VideoBuffer flat;
    ASSERT_TRUE(LoadOverlayImage(dir / "flat.png", flat));
    ImageOverlay opaque;
    ASSERT_TRUE(ImportOverlayColor(opaque, flat, "flat", false));
    EXPECT_EQ(opaque.PixelRow(2)[3] >> 24, 255u);
}

TEST(OverlayImageFiles, OpacityImportScalesAlphaByGrey)
{
    // grey 100 on alpha 200 gives MulDiv(200, 100, 255) = 78; grey 23 on 255 stays 23;
    // the image's top row lands on the overlay's northern row.
    VideoBuffer image;
    ASSERT_EQ(image.Create(4, 2), 0);
    image.Clear(0x646464);  // grey 100 in the bottom row
    for (int c = 0; c < 4; ++c)
        image.SetPixel(c, 0, 0x171717);  // grey 23 on top
    ImageOverlay o;
    ASSERT_TRUE(o.SetGeometry(8, 4, -180, 90, 180, -90));
    o.Fill(0xC8123456u);
    for (int j = 0; j < 8; ++j)
        o.PixelRow(3)[j] = 0xFF123456u;
    ASSERT_TRUE(ImportOverlayOpacity(o, image));
    for (int j = 0; j < 8; ++j) {
        EXPECT_EQ(o.PixelRow(0)[j], (78u << 24) | 0x123456u);
        EXPECT_EQ(o.PixelRow(1)[j] >> 24, 78u);
        EXPECT_EQ(o.PixelRow(3)[j], (23u << 24) | 0x123456u);
    }
    // An overlay without pixels takes the image's size.
    ImageOverlay bare;
    ASSERT_TRUE(ImportOverlayOpacity(bare, image));
    EXPECT_EQ(bare.width, 4);
    EXPECT_EQ(bare.height, 2);
    EXPECT_EQ(OverlayGrey(0x00FFFFFF), 255);
    EXPECT_EQ(OverlayGrey(0x000000FF), 76);  // red: 30 x 255 / 100
}

// The export writes the type the name's extension gives, alpha kept in both, and refuses
// a type it cannot write without loss.
TEST(OverlayImageFiles, ExportKeepsAlphaAndRoundTrips)
{
    ScratchFolder dir;
    ImageOverlay o;
    ASSERT_TRUE(o.SetGeometry(5, 3, -10, 10, 10, -10));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 5; ++j)
            o.PixelRow(i)[j] = (uint32_t(40 * i + 10 * j + 5) << 24) | uint32_t(i * 50 + j);
    const struct {
        const char* name;
        std::vector<uint8_t> magic;
    } written[] = {{"o.png", {0x89, 'P', 'N', 'G'}}, {"o.BMP", {'B', 'M'}}, {"plain", {0x89, 'P', 'N', 'G'}}};
    for (const auto& c : written) {
        ASSERT_EQ(ExportOverlayImage(o, dir / c.name), 0) << c.name;
        std::vector<uint8_t> head = ReadBytes(dir / c.name);
        head.resize(c.magic.size());
        EXPECT_EQ(head, c.magic) << c.name;
        VideoBuffer image;
        ASSERT_TRUE(LoadOverlayImage(dir / c.name, image)) << c.name;
        ImageOverlay back;
        ASSERT_TRUE(ImportOverlayColor(back, image, "o", false));
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 5; ++j)
                EXPECT_EQ(back.PixelRow(i)[j], o.PixelRow(i)[j]) << c.name;
    }
    EXPECT_EQ(ExportOverlayImage(o, dir / "o.jpg"), kUnknownOverlayImageType);
    EXPECT_FALSE(std::filesystem::exists(dir / "o.jpg"));
    EXPECT_EQ(OverlayImageTypeReason(dir / "o.JPG"), "unknown image type \".jpg\" (use .png or .bmp)");

    REQUIRE_TOOL("pngcheck");
    REQUIRE_TOOL("identify");
    EXPECT_EQ(RunTool("pngcheck -q " + dir / "o.png").status, 0);
    EXPECT_EQ(RunTool("identify -format '%w %h %A' " + dir / "o.png").out.substr(0, 4), "5 3 ");
    // Row 0 is the south: the picture's bottom-left pixel.
    EXPECT_EQ(RunTool("identify -format '%[fx:int(255*p{0,2}.a+0.5)]' " + dir / "o.png").out, "5");
}

// An image the import cannot use: the message names the file once and gives the reason
// the reader found.
TEST(OverlayImageFiles, AnImageThatDoesNotLoadSaysWhy)
{
    ScratchFolder dir;
    ASSERT_EQ(mkfifo((dir / "pipe.png").c_str(), 0600), 0);
    WriteBytes(dir / "empty.png", {});
    WriteBytes(dir / "zeros.png", {});
    std::filesystem::resize_file(dir / "zeros.png", std::uintmax_t(2) << 30); // sparse
    WritePng(dir / "whole.png", kPicture);
    std::vector<uint8_t> cut;
    {
        std::ifstream in(dir / "whole.png", std::ios::binary);
        cut.assign(std::istreambuf_iterator<char>(in), {});
        cut.resize(cut.size() - 20);
    }
    WriteBytes(dir / "cut.png", cut);
    ASSERT_TRUE(WriteBlackPng(dir / "huge.png", 20000, 20000));
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"pipe.png", "not a regular file"},
        {"empty.png", "the file is empty"},
        {"zeros.png", "not a BMP, PNG, JPEG or GIF file"},
        {"cut.png", "bad PNG file"},
        {"huge.png", "a picture of 20000 x 20000 pixels is larger than allowed here"},
    };
    for (const auto& c : cases) {
        const std::string path = dir / c.name;
        VideoBuffer image;
        std::string reason;
        EXPECT_FALSE(LoadOverlayImage(path, image, &reason)) << c.name;
        EXPECT_TRUE(image.IsEmpty()) << c.name;
        const std::string shown = OverlayImageReadMessage(path, reason);
        EXPECT_EQ(shown.rfind("Unable to properly read image file " + path + ": " + c.reason, 0), 0u) << shown;
        EXPECT_EQ(shown.find(path, shown.find(path) + 1), std::string::npos) << shown;
    }
}

TEST(OverlayImageFiles, FailuresChangeNothing)
{
    ScratchFolder dir;
    WriteBytes(dir / "bad.png", {0x89, 'P', 'N', 'G', 1, 2, 3});
    VideoBuffer image;
    EXPECT_FALSE(LoadOverlayImage(dir / "bad.png", image));
    EXPECT_FALSE(LoadOverlayImage(dir / "missing.bmp", image));
    EXPECT_EQ(OverlayImageReadMessage("/x/y.bmp"), "Unable to properly read image file /x/y.bmp");

    ImageOverlay bare;
    EXPECT_EQ(ExportOverlayImage(bare, dir / "none.png"), -1);

    ImageOverlay o;
    ASSERT_TRUE(o.SetGeometry(4, 2, -10, 10, 10, -10));
    WriteBytes(dir / "old.png", {1, 2, 3});
    ::chmod(dir.path.c_str(), 0500);
    const bool root = ::geteuid() == 0;
    if (!root) {
        EXPECT_NE(ExportOverlayImage(o, dir / "old.png"), 0);
    }
    ::chmod(dir.path.c_str(), 0700);
    EXPECT_EQ(ReadBytes(dir / "old.png"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_NE(ExportOverlayImage(o, dir / "no/such/folder/x.png"), 0);
}

// A picture beyond the overlay's limits is refused from its header, before anything is
// decoded: a small PNG that holds 20000 x 20000 black pixels (400 million, above the pixel
// limit) costs no memory, and a side one past the side limit is refused while the limit
// itself loads.
TEST(OverlayImageFiles, APictureBeyondTheLimitsIsRefusedFromItsHeader)
{
    ScratchFolder dir;
    const std::string big = dir / "big.png";
    ASSERT_TRUE(WriteBlackPng(big, 20000, 20000));
    VideoBuffer image(8, 4);
    const int64_t before = PeakMemoryBytes();
    EXPECT_FALSE(LoadOverlayImage(big, image));
    EXPECT_LT(PeakMemoryBytes() - before, int64_t(256) << 20);
    EXPECT_TRUE(image.IsEmpty());

    const std::string wide = dir / "wide.png", widest = dir / "widest.png";
    ASSERT_TRUE(WriteBlackPng(widest, ImageOverlay::kMaxSide, 4));
    ASSERT_TRUE(WriteBlackPng(wide, ImageOverlay::kMaxSide + 1, 4));
    EXPECT_TRUE(LoadOverlayImage(widest, image));
    EXPECT_EQ(image.GetWidth(), ImageOverlay::kMaxSide);
    EXPECT_FALSE(LoadOverlayImage(wide, image));
}
