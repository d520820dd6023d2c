// Mutated copies of valid records, texts, rasters and image files through every reader of
// outside input. Each reader must refuse a damaged input with its error or load something
// usable; none may crash or read outside what it was given (the sanitizer build checks the
// latter on every case). The seeds come from the program's own writers or the image
// libraries' encoders; the mutations are seeded, so every run sees the same cases.
#include "ArchiveBytes.h"
#include "ImageSeeds.h"
#include "platform/Archive.h"
#include "projection/MapProject.h"
#include "projection/ProjectionRegistry.h"
#include "base/color/CColorList.h"
#include "base/layers/CISurf.h"
#include "base/layers/CSelection.h"
#include "base/text/CTokenizer.h"
#include "base/text/TextProbe.h"
#include "base/color/ClimateParms.h"
#include "base/raster/ImageCodecs.h"
#include "base/layers/ImageOverlay.h"
#include "base/color/LightParms.h"
#include "base/raster/VideoBuffer.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

using namespace kv;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr int kCases = 300;

// A folder inside the running test's own temporary folder (which goes when the test ends),
// looked up at each use: the tests of this file may run in one process or in several.
std::string PathOf(const std::string& name)
{
    const fs::path dir = fs::temp_directory_path() / "kv_malformed";
    fs::create_directories(dir);
    return (dir / name).string();
}

std::string WriteFile(const std::string& name, const Bytes& bytes)
{
    const std::string path = PathOf(name);
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                                    static_cast<std::streamsize>(bytes.size()));
    return path;
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes FromText(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Applies one to four random edits to a seed: bit flips, boundary bytes, 32-bit length and
// count fields set to boundary values, insertions, deletions, repeats, texts that readers
// treat specially (quotes, comments, overflowing numbers) and truncation.
class Mutator {
public:
    explicit Mutator(uint32_t seed) : m_rng(seed) {}

    Bytes operator()(Bytes b)
    {
        const int edits = 1 + static_cast<int>(Below(4));
        for (int i = 0; i < edits; ++i)
            Edit(b);
        return b;
    }

private:
    size_t Below(size_t n) { return n ? m_rng() % n : 0; }

    void Edit(Bytes& b)
    {
        static const uint8_t kBytes[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF, '\n', '"', '(', '-', '9'};
        static const uint32_t kWords[] = {0, 1, 0xFF, 0xFFFF, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0x10000,
                                          0x7F7FFFFF /* largest float */, 0x7F800000 /* infinity */,
                                          0x7FC00000 /* NaN */};
        const size_t at = Below(b.size() + 1);
        switch (Below(b.empty() ? 1 : 8)) {
        case 0: { // insert random bytes
            Bytes junk(1 + Below(16));
            for (uint8_t& c : junk)
                c = static_cast<uint8_t>(m_rng());
            b.insert(b.begin() + static_cast<long>(at), junk.begin(), junk.end());
            break;
        }
        case 1:
            b[Below(b.size())] ^= static_cast<uint8_t>(1u << Below(8));
            break;
        case 2:
            b[Below(b.size())] = kBytes[Below(std::size(kBytes))];
            break;
        case 3: { // a boundary value over any 4 bytes
            if (b.size() < 4)
                break;
            const uint32_t w = kWords[Below(std::size(kWords))];
            const size_t p = Below(b.size() - 3);
            for (int k = 0; k < 4; ++k)
                b[p + k] = static_cast<uint8_t>(w >> (8 * k));
            break;
        }
        case 4: // delete a run
            b.erase(b.begin() + static_cast<long>(std::min(at, b.size() - 1)),
                    b.begin() + static_cast<long>(std::min(b.size(), at + 1 + Below(32))));
            break;
        case 5: { // repeat a run
            const size_t from = Below(b.size()), n = std::min<size_t>(1 + Below(64), b.size() - from);
            const Bytes run(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(from + n));
            b.insert(b.begin() + static_cast<long>(at), run.begin(), run.end());
            break;
        }
        case 6: { // a text that readers treat specially
            static const char* const kTexts[] = {"e400", "*1e308*10", "\"", "'", "//", "(((", ",", "\r\n", "-"};
            const std::string t = kTexts[Below(std::size(kTexts))];
            b.insert(b.begin() + static_cast<long>(at), t.begin(), t.end());
            break;
        }
        default:
            b.resize(Below(b.size()));
            break;
        }
    }

    std::mt19937 m_rng;
};

// Runs `check` on kCases mutations of each seed.
void ForMutations(const std::vector<Bytes>& seeds, uint32_t seed, const std::function<void(const Bytes&)>& check)
{
    Mutator mutate(seed);
    for (int i = 0; i < kCases; ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        check(mutate(seeds[static_cast<size_t>(i) % seeds.size()]));
    }
}

// Loads an archived object from bytes: true when it loaded, false when the archive error
// was raised (any other exception fails the test).
template <typename T> bool TryLoad(T& object, const Bytes& bytes)
{
    try {
        LoadBytes(object, bytes);
        return true;
    } catch (const CArchiveException&) {
        return false;
    }
}

// A colour list that differs from the defaults in every part.
CColorList SampleList()
{
    CColorList list;
    list.FillSpectrum(0.1, 0.9, 5);
    list.SetExponent(1.7);
    list.SetInterpolation(1);
    list.Stop(2).SetName("mid \"stop\"");
    return list;
}

} // namespace

// ---- archive records ----

TEST(MalformedInput, ColourListRecordsLoadOrLeaveTheListAsItWas)
{
    CColorList seedList = SampleList();
    ForMutations({StoreBytes(seedList)}, 1, [&](const Bytes& bytes) {
        CColorList list;
        list.ResetBlackWhite();
        const CColorList before = list;
        if (!TryLoad(list, bytes)) {
            EXPECT_TRUE(list.Equals(before));
            return;
        }
        for (int k = 0; k <= 8; ++k)
            list.Interpolate(k / 8.0);
        CColorList again;
        ASSERT_TRUE(TryLoad(again, StoreBytes(list)));
        EXPECT_TRUE(again.Equals(list));
    });
}

TEST(MalformedInput, ClimateRecordsLoadOrLeaveTheParametersAsTheyWere)
{
    ClimateParms seedParms;
    seedParms.SetModelDouble(2, 0.75);
    ForMutations({StoreBytes(seedParms)}, 2, [&](const Bytes& bytes) {
        ClimateParms parms;
        const ClimateParms before = parms;
        if (!TryLoad(parms, bytes)) {
            EXPECT_TRUE(parms.Equals(before));
            return;
        }
        double rainfall, kelvin;
        int cls;
        for (int k = 0; k < 5; ++k) {
            parms.EvaluateClimate(-90 + 45 * k, -180 + 90 * k, -4000 + 2500 * k, rainfall, kelvin, cls, 0, 0, 0, -1,
                                  0, 0, 0);
            parms.ClimateColor(cls);
            parms.TemperatureColor(kelvin);
            parms.RainfallColor(rainfall);
        }
    });
}

TEST(MalformedInput, OverlayListRecordsLoadOrFail)
{
    ImageOverlayList seedList;
    seedList.AddNamed("one", 6, 4, true)->Fill(0x80FF0000u);
    ImageOverlay* two = seedList.AddNamed("two", 3, 5, true);
    two->Fill(0xFF00FF00u);
    two->mode = kOverlaySoftRange;
    two->west = -30;
    two->east = 40;
    ForMutations({StoreBytes(seedList)}, 3, [&](const Bytes& bytes) {
        ImageOverlayList list;
        TryLoad(list, bytes);
        std::lock_guard<std::recursive_mutex> lock(OverlayLock());
        for (int i = 0; i < list.Count(); ++i) {
            const ImageOverlay& o = *list.At(i);
            if (o.HasPixels()) {
                EXPECT_EQ(static_cast<int>(o.pixels->Width()), o.width);
                EXPECT_EQ(static_cast<int>(o.pixels->Height()), o.height);
            }
        }
        for (int k = 0; k < 25; ++k)
            list.CompositeAt(-90 + 45 * (k / 5), -180 + 90 * (k % 5), -2000.0 + 1000 * (k % 5), k, k);
    });
}

// ---- imported rasters: the record and the mapped file ----

TEST(MalformedInput, ImportedSurfacesMapOrRefuseTheirFiles)
{
    // A 6 x 4 raster of 16-bit big-endian samples after a 10-byte header, and a bitmap.
    Bytes raster(10 + 6 * 4 * 2);
    for (size_t i = 0; i < raster.size(); ++i)
        raster[i] = static_cast<uint8_t>(i * 37);
    CISurf ints;
    ints.SetSampleType(CISurf::kSigned);
    ints.SetSampleSize(2);
    ints.SetBigEndian(true);
    ints.SetHeaderOffset(10);
    ints.SetRowStride(12);
    ints.SetRasterWindow({0, 0, 6, 4});
    ints.SetBounds({-40.0, -20.0, 60.0, 30.0});
    VideoBuffer picture;
    ASSERT_EQ(picture.Create(5, 3, 24), 0);
    ASSERT_EQ(picture.SaveBMP(PathOf("surface-seed.bmp")), 0);
    CISurf colours = ints;
    colours.SetSampleType(CISurf::kBitmap24);
    colours.SetBounds({170.0, -20.0, -170.0, 30.0}); // across the 180th meridian
    colours.SetBilinear(false);

    const std::vector<Bytes> rasters = {raster, ReadFile(PathOf("surface-seed.bmp"))};
    const std::vector<Bytes> records = {StoreBytes(ints), StoreBytes(colours)};
    Mutator mutateRaster(4);
    ForMutations(records, 5, [&](const Bytes& record) {
        CISurf s;
        TryLoad(s, record);
        const size_t kind = s.GetSampleType() == CISurf::kBitmap24 ? 1 : 0;
        s.SetFileName(WriteFile("surface.raw", mutateRaster(rasters[kind])));
        const int mapped = s.MapFile();
        EXPECT_EQ(s.IsMapped(), mapped == CISurf::kMapOk);
        for (int k = 0; k < 36; ++k) {
            s.SampleValue(-30 + 12 * (k / 6), -180 + 72 * (k % 6));
            s.SampleColor(-30 + 12 * (k / 6), -180 + 72 * (k % 6));
        }
        // A record that loaded writes the same record back.
        CISurf again;
        ASSERT_TRUE(TryLoad(again, StoreBytes(s)));
        EXPECT_EQ(again.GetRasterWindow(), s.GetRasterWindow());
        EXPECT_EQ(again.GetFileName(), s.GetFileName());
    });
}

// ---- text blocks ----

namespace {

// Reads every block of a file with `read` and returns the text the reader's object writes.
template <typename T> std::string ReadAndWrite(const Bytes& text, T& object, int* result = nullptr)
{
    // A file with a NUL byte near its start is refused as no text; its block is read from
    // memory then, so that the reader still meets every damaged byte.
    CTokenizer tokenizer;
    const std::string bytes(text.begin(), text.end());
    if (bytes.find('\0') < kTextProbeBytes) {
        EXPECT_EQ(tokenizer.Open(WriteFile("block.txt", text), false), CTokenizer::kNotText);
        EXPECT_EQ(tokenizer.OpenText(bytes, false), 0);
    } else {
        EXPECT_EQ(tokenizer.Open(WriteFile("block.txt", text), false), 0);
    }
    const int r = object.ReadText(tokenizer);
    if (result)
        *result = r;
    const std::string out = PathOf("block-out.txt");
    std::FILE* f = std::fopen(out.c_str(), "wb");
    EXPECT_EQ(object.WriteText(f, tokenizer), 0);
    std::fclose(f);
    const Bytes written = ReadFile(out);
    return std::string(written.begin(), written.end());
}

} // namespace

TEST(MalformedInput, TextBlocksReadAndWriteBackWhatTheyRead)
{
    // Whatever a damaged block yields, writing it out and reading that back gives the same.
    CColorList colours = SampleList();
    const std::string colourText = ReadAndWrite(Bytes{}, colours);
    ForMutations({FromText(colourText)}, 6, [&](const Bytes& text) {
        CColorList list;
        int result = 0;
        const std::string written = ReadAndWrite(text, list, &result);
        EXPECT_TRUE(result == 0 || result == -1);
        CColorList reread;
        EXPECT_EQ(ReadAndWrite(FromText(written), reread, &result), written);
        EXPECT_EQ(result, 0);
    });

    LightParms seedLight;
    const std::string lightText = ReadAndWrite(FromText("LightParmsEnd\n"), seedLight);
    ForMutations({FromText(lightText)}, 7, [&](const Bytes& text) {
        LightParms light;
        int result = 0;
        const std::string written = ReadAndWrite(text, light, &result);
        EXPECT_TRUE(result == 0 || result == -1 || result == LightParms::kBadValue);
        light.UpdateLight(-1000, 0, 1000);
        for (int k = 0; k < 6; ++k)
            light.AltitudeColor(-3000 + 1200 * k);
        LightParms reread;
        EXPECT_EQ(ReadAndWrite(FromText(written), reread, &result), written);
        EXPECT_EQ(result, 0);
    });
}

TEST(MalformedInput, CompositeDefinitionsRegisterWhatIsValid)
{
    const std::string definitions = R"(Projection 100, "Lobes"
Description "Two lobes"
Extent -2, 1, 2, -1
Segment Sinusoidal, 0, -90, 0, 0, 1, 50, 10
Offset -1, 0
Effective -180, 90, 0, -90
Exclude 1 1 0 0 0.5
EndSegment
Segment Sinusoidal 0 90 0 0 1 50 10
Offset 1 0
Scale 2 2
Rotate 90
Exclude 2 0  0.5 0  1.5 0  1.5 1  0.5 1
EndSegment
EndProjection
Projection 101 Nested
NoCache
Segment Lobes 0 0 0 0 1 30, -30
EndSegment
EndProjection
)";
    const fs::path folder = fs::path(PathOf("projections"));
    fs::create_directories(folder);
    ProjectionRegistry::Destroy();
    ForMutations({FromText(definitions)}, 8, [&](const Bytes& text) {
        WriteFile("projections/" + std::string(kCompositeDefinitionFile), text);
        ProjectionRegistry& r = ProjectionRegistry::Get();
        ASSERT_EQ(r.Load(folder.string()), 0);
        const size_t baseline = r.OutstandingInstances();
        for (int id = 100; id < ProjectionRegistry::kSlots; ++id) {
            MapProject* p = r.CreateInstance(id);
            if (!p)
                continue;
            p->Init(0, 0, 0, 0, 1, 1, 0, 0);
            double x, y, lat, lon;
            for (int k = 0; k < 5; ++k) {
                p->Forward(-80 + 40 * k, -170 + 85 * k, x, y);
                p->Inverse(-1.5 + 0.75 * k, -1 + 0.5 * k, lat, lon);
            }
            r.ReleaseInstance(p);
        }
        EXPECT_EQ(r.OutstandingInstances(), baseline);
        ProjectionRegistry::Destroy();
    });
}

// ---- image files ----

namespace {

using image_seeds::Channel;

Bytes BmpSeed(int bitCount)
{
    VideoBuffer picture;
    EXPECT_EQ(picture.Create(12, 10, bitCount), 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x)
            picture.SetPixel(x, y, static_cast<uint32_t>(Channel(x, y, 0) | Channel(x, y, 1) << 8 | Channel(x, y, 2) << 16));
    const std::string path = PathOf("seed.bmp");
    EXPECT_EQ(picture.SaveBMP(path), 0);
    return ReadFile(path);
}

} // namespace

TEST(MalformedInput, ImageFilesLoadOrFailWithAReason)
{
    // The seed picture, 12 x 10, a colour per pixel.
    const std::vector<Bytes> seeds = {BmpSeed(24),
                                      BmpSeed(32),
                                      image_seeds::Png(12, 10, PNG_FORMAT_RGBA),
                                      image_seeds::Jpeg(12, 10, 3),
                                      image_seeds::Gif(12, 10, false),
                                      image_seeds::Gif(12, 10, true)};
    for (const Bytes& seed : seeds) {
        VideoBuffer image;
        std::string error;
        ASSERT_EQ(ReadImageFile(WriteFile("seed.img", seed), image, error), 0) << error;
    }
    ForMutations(seeds, 9, [&](const Bytes& bytes) {
        const std::string path = WriteFile("image.img", bytes);
        VideoBuffer image;
        std::string error;
        if (ReadImageFile(path, image, error) == 0) {
            ASSERT_FALSE(image.IsEmpty());
            EXPECT_GE(image.GetWidth(), 1);
            EXPECT_GE(image.GetHeight(), 1);
            image.GetPixel(image.GetWidth() - 1, image.GetHeight() - 1);
        } else {
            EXPECT_TRUE(image.IsEmpty());
            EXPECT_FALSE(error.empty());
        }
        // The selection reads the same file into a mask of another size, or keeps its mask.
        CSelection mask;
        ASSERT_EQ(mask.Create(7, 5), CSelection::kOk);
        // It reads by rows within its own side limit: it takes what the buffer took within
        // that limit, and beyond the buffer only pictures too large for a 32-bit image.
        const int loaded = mask.LoadImage(path, 1);
        if (!image.IsEmpty()) {
            EXPECT_EQ(loaded == CSelection::kOk,
                      image.GetWidth() <= CSelection::kMaxSide && image.GetHeight() <= CSelection::kMaxSide);
        } else if (loaded == CSelection::kOk) {
            EXPECT_NE(error.find(" refused"), std::string::npos) << error;
        }
        EXPECT_EQ(mask.GetWidth(), 7);
    });
}

TEST(MalformedInput, ImageFilesFoundByFuzzing)
{
    // An interlaced 12 x 10 GIF frame placed 44545 rows down an 11789 x 44555 picture: the
    // rows above it take no line of the frame (the reader once reached for one before it).
    const std::string bytes(
        "\x47\x49\x46\x38\x39\x61\x0e\x00\x0a\x00\xf3\x00\x00\x00\x3c\x78\x14\xff\xd8\xff\x10\xa0\x3c\x78"
        "\xb4\x50\x8c\xc8\x64\xa0\xdc\x78\xb4\xf0\x8c\xc8\x04\xa0\x50\x15\x04\x00\x40\x60\x00\x00\xdc\x18"
        "\xb4\xf0\x2c\xc8\x04\x40\xdc\x18\x54\x90\x2c\x68\xa4\x21\xf9\x04\x01\x00\x00\x03\x00\x2c\x01\x2e"
        "\x01\xae\x0c\x00\x0a\x00\x40\x04\x2e\x10\x04\x31\x48\x31\x07\x25\xb5\x66\xbd\xd9\xb6\x30\x94\x85"
        "\x69\x1c\xd3\x7c\xa7\xa8\x3a\x66\x98\x36\xce\x03\xa2\x23\xfd\x00\xed\x5c\x4b\xb2\xdc\x6f\x82\x7b"
        "\xed\x3c\x2e\x9d\xa4\x14\x01\x00\x3b",
        129);
    const std::string path = WriteFile("found.gif", Bytes(bytes.begin(), bytes.end()));
    VideoBuffer image;
    std::string error;
    ASSERT_EQ(ReadImageFile(path, image, error), 0) << error;
    EXPECT_EQ(image.GetWidth(), 11789);
    EXPECT_EQ(image.GetHeight(), 44555);
    EXPECT_EQ(image.GetPixel(0, 0), 0u);
    CSelection mask;
    ASSERT_EQ(mask.Create(7, 5), CSelection::kOk);
    EXPECT_EQ(mask.LoadImage(path, 0, &error), CSelection::kImageError);
    EXPECT_NE(error.find("larger than a selection takes"), std::string::npos) << error;
}
