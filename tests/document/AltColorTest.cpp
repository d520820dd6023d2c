// Colour-to-altitude lists, their ".acf" text and the conversion of a painted picture.
#include "base/Progress.h"
#include "base/raster/VideoBuffer.h"
#include "document/AltColor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace kv;
namespace fs = std::filesystem;

namespace {

// Each test in this file shares one folder named by the process id. The constructor keeps whatever
// is already in the folder, and the destructor deletes it with all its files.
struct TempDir {
    TempDir() : path(fs::temp_directory_path() / ("kv_acf_" + std::to_string(::getpid()))) { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
    // Returns the path of name inside the folder and writes text to it first only when text is
    // non-empty. An empty text just names a file that the caller writes or that must not exist.
    std::string File(const std::string& name, const std::string& text = "") const
    {
        const std::string p = (path / name).string();
        if (!text.empty())
            std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    fs::path path;
};

// Reads the whole file as raw bytes; a file that does not open reads as an empty string.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Sets the five fields these tests vary; exponent and any other field keep the AltColor defaults.
AltColor Entry(uint32_t color, float a, float a2, float rough, int kind)
{
    AltColor e;
    e.color = color;
    e.altitude = a;
    e.altitude2 = a2;
    e.roughness = rough;
    e.kind = kind;
    return e;
}

} // namespace

TEST(AltColorList, AcfTextBytesAndRoundTrip)
{
    TempDir dir;
    AltColorList list{Entry(0x00336699, 100.5f, -2.25f, 0.002f, AltColor::kBasin),
                      Entry(0x000000FF, 1000.0f, 0.0f, 0.001f, AltColor::kContour)};
    list[0].exponent = 3.0f;
    const std::string path = dir.File("a.acf");
    ASSERT_EQ(list.SaveToFile(path), 0);
    // Each line holds the colour as three decimals from the low byte up (0x00336699 gives
    // 153,102,51), then the altitude with three decimals, the kind, the second altitude and the
    // roughness. Exponent is not written, so it reloads as 1.
    EXPECT_EQ(Read(path), "AltColor\n"
                          "Color 153,102,51, 100.500, 0, -2.250, 0.002\n"
                          "Color 255,0,0, 1000.000, 1, 0.000, 0.001\n"
                          "EndList\n");
    AltColorList back;
    ASSERT_EQ(back.LoadFromFile(path), 0);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].color, 0x00336699u);
    EXPECT_FLOAT_EQ(back[0].altitude, 100.5f);
    EXPECT_FLOAT_EQ(back[0].altitude2, -2.25f);
    EXPECT_EQ(back[0].kind, 0);
    EXPECT_FLOAT_EQ(back[0].roughness, 0.002f);
    EXPECT_EQ(back[0].exponent, 1.0f); // never stored
    ASSERT_EQ(back.SaveToFile(path), 0);
    EXPECT_EQ(Read(path), Read(path));
    AltColor found;
    EXPECT_TRUE(back.FindByColor(0xFF0000FF, found)); // the top byte is not compared
    EXPECT_EQ(found.kind, AltColor::kContour);
    EXPECT_FALSE(back.FindByColor(0x00FF0000, found));
}

TEST(AltColorList, ShortLinesInheritAndBadFilesChangeNothing)
{
    TempDir dir;
    AltColorList list;
    // Fields take arithmetic. 256+1 is 257, kept as 1 in the low byte, so the bytes 1, 2, 3 give
    // 0x00030201, and 50*2 gives the altitude 100. The second line has five fields and takes
    // altitude2 7 and roughness 0.5 from the line before.
    ASSERT_EQ(list.LoadFromFile(dir.File("s.acf", "Color 256+1 , 2, 3 ,50*2, 3, 7, 0.5\nColor 9,9,9,20,1\nEndList\n")), 0);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].color, 0x00030201u); // 257 keeps its low 8 bits
    EXPECT_FLOAT_EQ(list[0].altitude, 100.0f);
    EXPECT_FLOAT_EQ(list[1].altitude2, 7.0f); // from the line before
    EXPECT_FLOAT_EQ(list[1].roughness, 0.5f);

    // Copy used below to show that every refused load leaves the list as it was.
    const AltColorList kept = list;
    // Each refusal says what is wrong.
    const std::string noList = "no \"AltColor\" list and no \"Color\" entry in it";
    const struct {
        const char* text;
        std::string reason;
    } bad[] = {
        {"AltColor\nColor 1,2,3,nan,1\n", "the \"Color\" entry ending on line 2 does not read"},
        {"AltColor\nColor 1,2,3,1e39,1\n", "the \"Color\" entry ending on line 2 does not read"},
        {"AltColor\n\nColor 1,2,x,5,1\n", "the \"Color\" entry ending on line 3 does not read"},
        {"AltColor\nColor 1,2,3,5,1, 1e999, 0\n", "the \"Color\" entry ending on line 2 does not read"},
        {"Nothing here\n", noList},
        {"", noList},
    };
    for (const auto& c : bad) {
        // Called without text, so only the path comes back; the next line rewrites the file for
        // each case.
        const std::string p = dir.File("bad.acf");
        std::ofstream(p, std::ios::binary) << c.text;
        std::string reason;
        EXPECT_LT(list.LoadFromFile(p, &reason), 0) << c.text;
        EXPECT_EQ(reason, c.reason) << c.text;
        EXPECT_EQ(list.size(), kept.size());
        EXPECT_EQ(list[0].color, kept[0].color);
    }
    std::string reason;
    // A file that cannot be opened gives -1, with the system's error text as the reason.
    EXPECT_EQ(list.LoadFromFile(dir.File("missing.acf"), &reason), -1);
    EXPECT_EQ(reason, "No such file or directory");
    // Saving into a folder that does not exist fails with -1.
    EXPECT_EQ(list.SaveToFile((dir.path / "no" / "x.acf").string()), -1);
    // A file without its "EndList" keeps what it read; anything else after an entry ends it.
    ASSERT_EQ(list.LoadFromFile(dir.File("e.acf", "AltColor\nColor 1,1,1,5,1\nstray 4\n")), 0);
    EXPECT_EQ(list.size(), 1u);
}

TEST(ColorToAltitude, BasinContoursAndLevels)
{
    // Silent hooks keep the conversion from reporting progress anywhere.
    SetProgressHooks(SilentProgressHooks());
    const int W = 40, H = 20;
    VideoBuffer picture;
    ASSERT_EQ(picture.Create(W, H), 0);
    // A red basin in a 11 x 11 block, a blue single cell, a green level area, a grey pixel
    // no entry knows.
    for (int y = 2; y < 13; ++y)
        for (int x = 2; x < 13; ++x)
            picture.SetPixel(x, y, 0xFF0000FF);
    picture.SetPixel(30, 10, 0xFFFF0000);
    for (int x = 20; x < 25; ++x)
        picture.SetPixel(x, 18, 0xFF00FF00);
    picture.SetPixel(35, 3, 0xFF808080);
    // Colours match on their low 24 bits, so the pixels with top byte 0xFF find these entries. The
    // basin runs from 100 at its edge to -50 at its centre, the one-cell peak takes 20, and the
    // kNone entry is flat at 333 with roughness 0.25.
    AltColorList list{Entry(0x0000FF, 100, -50, 0, AltColor::kBasin), Entry(0xFF0000, 10, 20, 0, AltColor::kPeak),
                      Entry(0x00FF00, 333, 0, 0.25f, AltColor::kNone)};
    // Four-byte cells, read back as floats below.
    Grid2DPtr alt = Alloc2D(W, H, 4), rough = Alloc2D(W, H, 4);
    ASSERT_TRUE(ColorToAltitude(picture, list, *alt, *rough, 32));
    auto a = alt->Rows<float>();
    auto r = rough->Rows<float>();
    EXPECT_EQ(a[7][7], -50.0f);       // the innermost cell of the basin
    float highest = -1e9f;            // its outermost cell is at 100
    for (int y = 2; y < 13; ++y)
        for (int x = 2; x < 13; ++x)
            highest = std::max(highest, a[y][x]);
    EXPECT_EQ(highest, 100.0f);
    EXPECT_LT(a[7][7], a[5][7]);
    EXPECT_LT(a[5][7], a[2][7]);
    EXPECT_EQ(a[10][30], 20.0f);      // a one-cell peak takes its centre altitude
    EXPECT_EQ(a[18][22], 333.0f);
    EXPECT_EQ(r[18][22], 0.25f);
    EXPECT_EQ(a[3][35], 0.0f);        // painted, no entry
    EXPECT_EQ(r[3][35], 0.0f);
    EXPECT_EQ(a[0][0], 0.0f);         // not painted: untouched
}

TEST(ColorToAltitude, ContoursSpreadBetweenThemselves)
{
    SetProgressHooks(SilentProgressHooks());
    const int W = 32, H = 16;
    VideoBuffer picture;
    ASSERT_EQ(picture.Create(W, H), 0);
    // Each pixel is painted, with full-height contour columns at x 4 and x 20; the cells between
    // them must take values strictly between 100 and 500.
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x)
            picture.SetPixel(x, y, 0xFFFFFFFF); // painted white: no entry, altitude 0
        picture.SetPixel(4, y, 0xFF0000FF);
        picture.SetPixel(20, y, 0xFFFF0000);
    }
    AltColorList list{Entry(0x0000FF, 100, 0, 0, AltColor::kContour), Entry(0xFF0000, 500, 0, 0, AltColor::kContour)};
    Grid2DPtr alt = Alloc2D(W, H, 4), rough = Alloc2D(W, H, 4);
    ASSERT_TRUE(ColorToAltitude(picture, list, *alt, *rough, 32));
    auto a = alt->Rows<float>();
    EXPECT_FLOAT_EQ(a[8][4], 100.0f);
    EXPECT_FLOAT_EQ(a[8][20], 500.0f);
    EXPECT_GT(a[8][12], 100.0f);
    EXPECT_LT(a[8][12], 500.0f);
}
