// Worked colours of the shaders from the lighting steps and each shader's formula.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <thread>
#include <vector>

#include "LargeImageFiles.h"
#include "OutsideTools.h"
#include "ShaderTestWorld.h"
#include "shading/ShaderMath.h"
#include "shading/Shaders.h"
#include "base/noise/CSourceDatabase.h"
#include "base/raster/VideoBuffer.h"

namespace kv {
namespace {

using shading::Rgb;

template <class Shader>
struct Fixture {
    Fixture() { shader.Init(&world, &light); }
    TestWorld world;
    LightParms light;
    Shader shader;
};

// Blue sits in the high byte and red in the low byte, as the channels in the comment show; Rgb
// builds the expected colours below in the same order.
constexpr uint32_t kAltColor = 0xC08040;  // red 64, green 128, blue 192

// One lighting case: the normals need not be unit length, altitude against waterLevel decides
// whether the point is under water, seaOpacity picks which normal lights it there, and expected is
// the whole packed colour.
struct LightCase {
    const char* what;
    float landNormal[3];
    float seaNormal[3];
    float altitude, waterLevel;
    double seaOpacity;
    float ambient, gamma;
    uint32_t expected;
};

// Light (0, 0, 1) throughout: d is the z of the unit normal.
const LightCase kLightCases[] = {
    {"facing the light", {0, 0, 1}, {0, 0, 1}, 10, 0, 0, 0.25f, 2.0f / 3.0f, kAltColor},
    {"facing away gives the ambient", {0, 0, -1}, {0, 0, 1}, 10, 0, 0, 0.25f, 2.0f / 3.0f, Rgb(16, 32, 48)},
    {"tilted, unnormalised: d^2 + ambient", {3, 0, 3}, {0, 0, 1}, 10, 0, 0, 0.1f, 2.0f, Rgb(38, 76, 115)},
    {"full ambient ignores the normal", {0, 0, -1}, {0, 0, -1}, 10, 0, 0, 1.0f, 2.0f, kAltColor},
    {"254/255 ambient is full", {0, 0, -1}, {0, 0, -1}, 10, 0, 0, 254.0f / 255.0f, 2.0f, kAltColor},
    {"just below full ambient", {0, 0, -1}, {0, 0, -1}, 10, 0, 0, 0.99f, 2.0f, Rgb(63, 126, 190)},
    {"under an opaque sea: sea normal", {0, 0, -1}, {0, 0, 1}, -10, 0, 0.5, 0.25f, 1.0f, kAltColor},
    {"under a clear sea: land normal", {0, 0, -1}, {0, 0, 1}, -10, 0, 0.49, 0.25f, 1.0f, Rgb(16, 32, 48)},
    {"at the water level: land normal", {0, 0, -1}, {0, 0, 1}, 0, 0, 1.0, 0.25f, 1.0f, Rgb(16, 32, 48)},
    {"zero normal faces no light", {0, 0, 0}, {0, 0, 1}, 10, 0, 0, 0.25f, 1.0f, Rgb(16, 32, 48)},
};

TEST(ShaderShadeTest, AltitudeShaderFollowsTheLightingSteps) {
    Fixture<Shader_altitude> f;
    for (const LightCase& c : kLightCases) {
        SCOPED_TRACE(c.what);
        ShadeSample s = UnlitSample();
        s.altitudeColor = kAltColor;
        SetVec(s.landNormal, c.landNormal[0], c.landNormal[1], c.landNormal[2]);
        SetVec(s.seaNormal, c.seaNormal[0], c.seaNormal[1], c.seaNormal[2]);
        s.altitude = c.altitude;
        s.waterLevel = c.waterLevel;
        s.ambient = c.ambient;
        s.gamma = c.gamma;
        // Set on every pass because all cases share the fixture's light. The under-water cases
        // show that 0.5 counts as opaque and 0.49 as clear. A point exactly at the water level
        // uses the land normal whatever the opacity.
        f.light.seaOpacity = c.seaOpacity;
        EXPECT_EQ(f.shader.Shade(&s), c.expected);
    }
}

TEST(ShaderShadeTest, ClimateShadersMixTheAltitudeColourThenLight) {
    Fixture<Shader_climate> climate;
    Fixture<Shader_TexClimate> textured;
    Fixture<Shader_temperature> temperature;
    Fixture<Shader_rainfall> rainfall;

    // The altitude colour, grey 100, is mixed into each shader's own colour, and only then is the
    // lighting applied.
    ShadeSample s = UnlitSample();
    s.altitudeColor = Rgb(100, 100, 100);
    s.climateCode = 3;          // desert: 255, 255, 0
    s.temperature = 273.15f;    // stop 14: 147, 136, 207
    s.rainfall = 100.0f;        // stop 6: 25, 75, 14
    // Each channel: trunc(C (1 - 16/255) + 100 x 16/255).
    EXPECT_EQ(climate.shader.Shade(&s), Rgb(245, 245, 6));
    // The textured climate shader gives the same colour as the plain one for this sample.
    EXPECT_EQ(textured.shader.Shade(&s), Rgb(245, 245, 6));
    // Temperature stop 147: 147 x 239/255 = 137.78, plus 100 x 16/255 = 6.27, gives 144.05,
    // truncated to 144; green and blue go the same way to 133 and 200.
    EXPECT_EQ(temperature.shader.Shade(&s), Rgb(144, 133, 200));
    EXPECT_EQ(rainfall.shader.Shade(&s), Rgb(29, 76, 19));

    // Lit from behind: the mixed colour times the ambient 0.25.
    SetVec(s.landNormal, 0, 0, -1);
    // Lighting scales the mixed and already truncated channels: 245 x 0.25 = 61.25 gives 61, and 6
    // x 0.25 = 1.5 gives 1.
    EXPECT_EQ(climate.shader.Shade(&s), Rgb(61, 61, 1));
    EXPECT_EQ(temperature.shader.Shade(&s), Rgb(36, 33, 50));
    EXPECT_EQ(rainfall.shader.Shade(&s), Rgb(7, 19, 4));

    // A class code far outside 0..16 (or not a number) is clamped, never converted as is.
    s.climateCode = 1e30f;
    // The normal faces the light again and the altitude colour's weight drops to zero, so each
    // expectation is the class colour alone, neither dimmed nor mixed.
    SetVec(s.landNormal, 0, 0, 1);
    s.altitudeColorWeight = 0;
    EXPECT_EQ(climate.shader.Shade(&s), 0xFF4040u);
    s.climateCode = std::nanf("");
    EXPECT_EQ(climate.shader.Shade(&s), 0xC0C0C0u);
}

// The land normal faces away, yet no ambient dimming appears: the world's colour comes back as it
// stands. With the test world's starting rawColor that is 0x80000000.
TEST(ShaderShadeTest, RawShaderReturnsTheImportedSurfaceColourUnlit) {
    Fixture<Shader_raw> f;
    ShadeSample s = UnlitSample();
    s.latitude = 12.5f;
    s.longitude = -40.25f;
    SetVec(s.landNormal, 0, 0, -1);
    EXPECT_EQ(f.shader.Shade(&s), 0x80000000u);
    f.world.rawColor = 0x123456;
    EXPECT_EQ(f.shader.Shade(&s), 0x123456u);
    // The test world's recorded coordinates equal the sample's, so the lookup used the sample's
    // latitude and longitude as given.
    EXPECT_EQ(f.world.lastLatitude, 12.5);
    EXPECT_EQ(f.world.lastLongitude, -40.25);
}

TEST(ShaderShadeTest, NormalMapWritesTheUnitNormal) {
    Fixture<Shader_NormalMap> f;
    ShadeSample s = UnlitSample();
    // The unlit sample's z of 1 drives blue down to 0.
    EXPECT_EQ(f.shader.Shade(&s), Rgb(128, 128, 0));  // unlit: (0, 0, 1)
    // Flat ground as the sampler computes it points down the z axis: blue 128 + 128 clamps.
    SetVec(s.landNormal, 0, 0, -5000);
    EXPECT_EQ(f.shader.Shade(&s), Rgb(128, 128, 255));
    SetVec(s.landNormal, 2, 0, 2);
    // (2, 0, 2) normalises to (0.7071, 0, 0.7071). Red is 128 + 90.51, truncated to 218, and blue
    // is 128 - 90.51, truncated to 37. So x and y are added and z is subtracted, each channel
    // clamped to 0..255.
    EXPECT_EQ(f.shader.Shade(&s), Rgb(218, 128, 37));
    SetVec(s.landNormal, 0, -1, 0);
    // y = -1 takes green to 128 - 128 = 0, the bottom of its range.
    EXPECT_EQ(f.shader.Shade(&s), Rgb(128, 0, 128));
    // Under an opaque sea the flat sea-surface normal is written.
    s.altitude = -100;
    s.waterLevel = 0;
    f.light.seaOpacity = 0.5;
    SetVec(s.seaNormal, 0, 0, -1);
    // The point lies 100 below the water with opacity 0.5, so the sea normal is written even
    // though the land normal still points along -y.
    EXPECT_EQ(f.shader.Shade(&s), Rgb(128, 128, 255));
}

// Grey is altitude over maxAltitude times 255, truncated and clamped to 0..255. For example, 4572
// / 9144.0001 x 255 is just under 127.5 and gives 127, and altitudes at or below zero give 0.
// Under water with opacity 0.5 the water level takes the altitude's place; with 0.4 the altitude
// itself is used.
TEST(ShaderShadeTest, BumpMapIsSinglePrecisionGrey) {
    Fixture<Shader_BumpMap> f;
    ShadeSample s = UnlitSample();
    // The first case reuses this very float, so in single precision the ratio is exactly 1.
    s.maxAltitude = static_cast<float>(9144.000113010406);  // the default maximum altitude
    struct Case {
        float altitude, waterLevel;
        double seaOpacity;
        int grey;
    } cases[] = {
        {s.maxAltitude, 0, 0, 255},   // double precision would give 254
        {20000, 0, 0, 255},           // clamped
        {0, 0, 0, 0},
        {-100, 0, 0, 0},
        {-100, 4572, 0.5, 127},       // an opaque sea raises the grey to its surface
        {-100, 4572, 0.4, 0},
        {4572, 4572, 0.5, 127},
    };
    for (const Case& c : cases) {
        s.altitude = c.altitude;
        s.waterLevel = c.waterLevel;
        f.light.seaOpacity = c.seaOpacity;
        EXPECT_EQ(f.shader.Shade(&s), Rgb(c.grey, c.grey, c.grey)) << c.altitude << " " << c.waterLevel;
    }
}

class GaiaTest : public ::testing::Test {
protected:
    // Runs once before the suite's tests. It loads the noise sources from a freshly made, empty
    // folder and then deletes the folder; the noise test still finds source 1 in the database
    // afterwards.
    static void SetUpTestSuite() {
        const auto empty = std::filesystem::temp_directory_path() / "kv_gaia_no_plugins";
        std::filesystem::create_directories(empty);
        GetSourceDatabase().LoadSources(empty.string());
        std::filesystem::remove_all(empty);
    }
    void SetUp() override {
        world.originX = 5.0;
        gaia.Init(&world, &light);
        // Init has already run, but the shader reads light through its pointer at shade time, so
        // these bounds and later changes to them apply. With the sea ending at -1000 and land
        // running from 0 to 9144, the altitudes -500 and 4572 sit in the middle of each range.
        light.seaLowest = -1000;
        light.landLow = 0;
        light.landHigh = 9144;
    }
    // The tests rebuild expected list positions from this scaled noise instead of fixing colours,
    // so they hold whatever the noise is at a point.
    double Noise(double lat, double lon) const { return gaia.NoiseSurface().Evaluate(lat, lon) * 0.1; }

    TestWorld world;
    LightParms light;
    Shader_Gaia gaia;
};

TEST_F(GaiaTest, NoiseFieldSitsAtTheWorldOriginAndBindsBrownianNoise) {
    const UnitNoiseSurface& noise = gaia.NoiseSurface();
    EXPECT_EQ(noise.BasisId(), 1);
    EXPECT_DOUBLE_EQ(noise.Origin()[0], 1.2);
    EXPECT_DOUBLE_EQ(noise.Origin()[1], 2.35);
    EXPECT_DOUBLE_EQ(noise.Origin()[2], 7.1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(noise.Scale()[i], 7.0);
    }
    ASSERT_TRUE(noise.IsBound());

    const CSourceDatabase::SourceEntry* entry = nullptr;
    ASSERT_GE(GetSourceDatabase().FindById(1, &entry), 0);
    TexParms parms = noise.Parms();
    EXPECT_EQ(parms.size, 128);
    EXPECT_EQ(parms.H, 1.0);
    EXPECT_EQ(parms.octaves, 13.0);
    // Degrees become radians. The point is the unit-sphere direction of 30 N, 45 E, times the
    // scale 7, plus the origin; Evaluate must place a latitude and longitude the same way.
    const double lat = 30 * std::numbers::pi / 180, lon = 45 * std::numbers::pi / 180;
    parms.point[0] = 1.2 + std::cos(lat) * std::cos(lon) * 7;
    parms.point[1] = 2.35 + std::cos(lat) * std::sin(lon) * 7;
    parms.point[2] = 7.1 + std::sin(lat) * 7;
    const double expected = entry->Evaluate(parms);
    // A zero value would let a surface that evaluates nothing pass the comparison below.
    EXPECT_NE(expected, 0.0);
    // Evaluating the bound surface must match calling the source directly on that point, to within
    // 1e-6.
    EXPECT_NEAR(noise.Evaluate(30, 45), expected, 1e-6);
    // The surface's own block is untouched by evaluation.
    EXPECT_EQ(noise.Parms().point[0], 0.0);
}

TEST_F(GaiaTest, ColourListsAreRebuiltFromTheirFractions) {
    const uint32_t land[] = {Rgb(191, 165, 51), Rgb(127, 99, 51), Rgb(127, 99, 51),  Rgb(51, 76, 0),
                             Rgb(21, 51, 10),   Rgb(16, 56, 10),  Rgb(127, 107, 71), Rgb(153, 153, 160),
                             Rgb(255, 255, 255)};
    // Nine land stops, with equal neighbours at indices 1 and 2, and three sea stops.
    ASSERT_EQ(gaia.LandColors().GetSize(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(gaia.LandColors().GetColorAt(i), land[i]) << i;
    }
    ASSERT_EQ(gaia.SeaColors().GetSize(), 3);
    EXPECT_EQ(gaia.SeaColors().GetColorAt(0), Rgb(25, 51, 127));
    EXPECT_EQ(gaia.SeaColors().GetColorAt(2), Rgb(25, 78, 127));
    EXPECT_EQ(gaia.LandColors().GetInterpolation(), 2);
    // A second Init rebuilds rather than appends.
    gaia.Init(&world, &light);
    // A size of 9 after the second Init shows the lists are cleared first; appending would give
    // 18.
    EXPECT_EQ(gaia.LandColors().GetSize(), 9);
}

TEST_F(GaiaTest, PolesAreIceLitThroughTheSeaSurface) {
    ShadeSample s = UnlitSample();
    s.latitude = 90;
    s.altitude = 3000;
    // Guards the precondition: the ice rule needs this noise product above 0.85 here, so the
    // expectations below test the lighting rather than the noise.
    ASSERT_GT((Noise(90, 0) + 1.0) * 1.2, 0.85);
    SetVec(s.landNormal, 0, 0, -1);
    // The land normal faces away, yet the ice stays full white, so ice is not lit by the land
    // normal.
    EXPECT_EQ(gaia.Shade(&s), 0xFFFFFFu);
    SetVec(s.landNormal, 0, 0, 1);
    SetVec(s.seaNormal, 0, 0, -1);
    // Turning the sea normal away instead drops the white to the ambient: 255 x 0.25 = 63.75 gives
    // 63.
    EXPECT_EQ(gaia.Shade(&s), Rgb(63, 63, 63));
}

TEST_F(GaiaTest, SeaAndLandRulesAtTheEquator) {
    for (float lon : {-120.0f, 0.0f, 75.0f}) {
        SCOPED_TRACE(lon);
        const double n = Noise(0, lon);
        // Rules out ice, so the sea and land rules below are what is tested.
        ASSERT_LT(n * 1.2, 0.85);  // no ice at the equator
        ShadeSample s = UnlitSample();
        s.longitude = lon;

        // Half way down to the sea lowest: the sea list at n + 1 - 0.5.
        s.altitude = -500;
        uint32_t c = gaia.Shade(&s);
        // The first and last sea stops share red 25 and blue 127, so any position along the sea
        // list keeps those two channels.
        EXPECT_EQ(shading::Red(c), 25);
        EXPECT_EQ(shading::Blue(c), 127);
        EXPECT_EQ(c, gaia.SeaColors().Interpolate(std::clamp(n + 1.0 - 0.5, 0.0, 1.0)));

        // Half way up the land range: the land list at 0.5 + 0.8 x 1.2 n.
        s.altitude = 4572;
        // n + 1 - 1 is simply n. The land position is the height fraction 0.5 that 4572 gives
        // within 0..9144, shifted by 0.8 x 1.2 n.
        const double p = (n + 1.0 - 1.0) * 1.2;
        EXPECT_EQ(gaia.Shade(&s), gaia.LandColors().Interpolate(std::clamp(0.5 + 0.8 * p, 0.0, 1.0)));
    }
}

TEST_F(GaiaTest, NormalChoiceIsTheOppositeOpacityTest) {
    ShadeSample s = UnlitSample();
    s.altitude = -500;
    SetVec(s.landNormal, 0, 0, -1);
    SetVec(s.seaNormal, 0, 0, 1);
    // With the fixture's starting seaOpacity the clear-sea branch is taken, and the sea normal
    // faces the light, giving full colour.
    const uint32_t full = gaia.Shade(&s);  // clear sea: sea-surface normal
    EXPECT_EQ(shading::Red(full), 25);
    light.seaOpacity = 0.5;                // opaque sea: the land normal, facing away
    // Opaque water switches to the land normal, which faces away, so the full colour is dimmed to
    // ambient 0.25. The altitude shader does the reverse and takes the sea normal for opaque
    // water.
    EXPECT_EQ(gaia.Shade(&s), shading::LitColor(full, 0.25f));
}

TEST_F(GaiaTest, EqualBoundsGiveTheNearerEnd) {
    ShadeSample s = UnlitSample();
    const double n = Noise(0, 0);
    const double p = (n + 1.0 - 1.0) * 1.2;
    // With seaLowest at the water level the depth range is empty. A point below counts as the far
    // end, 1, and one at the water level as 0, with no division by the zero range.
    light.seaLowest = 0;  // the water level: no depth range
    s.altitude = -10;
    EXPECT_EQ(gaia.Shade(&s), gaia.SeaColors().Interpolate(std::clamp(n + 1.0 - 1.0, 0.0, 1.0)));
    s.altitude = 0;
    // Altitude 0, exactly at the water level, still takes the sea list here.
    EXPECT_EQ(gaia.Shade(&s), gaia.SeaColors().Interpolate(std::clamp(n + 1.0 - 0.0, 0.0, 1.0)));
    // Equal land bounds likewise give 1 above them and 0 at them.
    light.landLow = light.landHigh = 100;
    s.altitude = 200;
    EXPECT_EQ(gaia.Shade(&s), gaia.LandColors().Interpolate(std::clamp(1.0 + 0.8 * p, 0.0, 1.0)));
    s.altitude = 100;
    EXPECT_EQ(gaia.Shade(&s), gaia.LandColors().Interpolate(std::clamp(0.0 + 0.8 * p, 0.0, 1.0)));
}

class ImgClimateTest : public ::testing::Test {
protected:
    // Red encodes the column and green the row, so a shaded colour tells which pixel was read; for
    // example, column 6 has red 65 and row 2 has green 45.
    static uint32_t Pixel(int x, int y, int blue) { return Rgb(10 * x + 5, 20 * y + 5, blue); }
    // Writes an 8 x 4 BMP into the temporary folder. It uses EXPECT rather than ASSERT because the
    // helper returns a value.
    static std::string WriteImage(const char* name, int blue) {
        VideoBuffer image;
        EXPECT_EQ(image.Create(8, 4), 0);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 8; ++x) {
                image.SetPixel(x, y, Pixel(x, y, blue));
            }
        }
        const auto path = std::filesystem::temp_directory_path() / name;
        EXPECT_EQ(image.SaveBMP(path.string()), 0);
        return path.string();
    }
    void SetUp() override { shader.Init(&world, &light); }

    TestWorld world;
    LightParms light;
    Shader_ImgClimate shader;
};

TEST_F(ImgClimateTest, LandSamplesThePictureByTemperatureAndRainfall) {
    const std::string path = WriteImage("kv_img_climate_a.bmp", 200);
    // Any nonzero enable value is accepted; GetImage reports it back as 1.
    ASSERT_EQ(shader.SetImage(7, path), 0);
    EXPECT_TRUE(shader.IsImageLoaded());
    int enabled = 0;
    std::string stored;
    shader.GetImage(enabled, stored);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(stored, path);

    ShadeSample s = UnlitSample();
    s.altitudeColorWeight = 0;
    s.altitude = 100;
    s.temperature = 250.0f;  // below 0 F: the first column
    s.rainfall = 0;
    EXPECT_EQ(shader.Shade(&s), Pixel(0, 0, 200));
    s.temperature = 400.0f;  // past 100 F: column width - 2
    // 400 clamps to column 6, one short of the last of the 8 columns; rainfall 1000 clamps
    // likewise to row 2 of the 4 rows.
    EXPECT_EQ(shader.Shade(&s), Pixel(6, 0, 200));
    s.rainfall = 1000.0f;    // past 300 cm/yr: row height - 2
    EXPECT_EQ(shader.Shade(&s), Pixel(6, 2, 200));
    // 150 cm/yr is half way down: row 1.5 blends rows 1 and 2 of the column.
    s.rainfall = 150.0f;
    // Rows 1 and 2 have green 25 and 45, so an even blend is 35, with 1 allowed either way.
    EXPECT_NEAR(shading::Green(shader.Shade(&s)), (25 + 45) / 2, 1);

    // Water takes the altitude colour; lit from behind, the ambient.
    s.altitude = -5;
    s.altitudeColor = 0x336699;
    // Below the water level the altitude colour passes through unchanged instead of a picture
    // colour.
    EXPECT_EQ(shader.Shade(&s), 0x336699u);
    s.altitude = 100;
    s.rainfall = 0;
    SetVec(s.landNormal, 0, 0, -1);
    // Back on land with the normal facing away, the picture colour is dimmed to the ambient 0.25.
    EXPECT_EQ(shader.Shade(&s), shading::LitColor(Pixel(6, 0, 200), 0.25f));
}

TEST_F(ImgClimateTest, DisabledMissingOrUnreadableImagesShadeLandBlack) {
    ShadeSample s = UnlitSample();
    s.altitudeColorWeight = 0;
    s.altitude = 100;
    // With no picture ever set, land shades to 0.
    EXPECT_EQ(shader.Shade(&s), 0u);
    EXPECT_EQ(shader.SetImage(0, WriteImage("kv_img_climate_b.bmp", 10)), 0);
    EXPECT_FALSE(shader.IsImageLoaded());
    // A missing file returns a negative value and leaves no picture loaded.
    EXPECT_LT(shader.SetImage(1, "/nonexistent/picture.bmp"), 0);
    EXPECT_FALSE(shader.IsImageLoaded());
    EXPECT_EQ(shader.Shade(&s), 0u);
}

// The new picture is read before the old one goes: a file that does not load (missing, not
// a picture, a PNG cut short) returns its failure and leaves picture, flag and path in force.
TEST_F(ImgClimateTest, APictureThatDoesNotLoadLeavesTheWorkingOne) {
    const std::string good = WriteImage("kv_img_climate_kept.bmp", 120);
    ASSERT_EQ(shader.SetImage(1, good), 0);
    const auto dir = std::filesystem::temp_directory_path();
    const std::string text = (dir / "kv_img_climate_text.bmp").string();
    const std::string cut = (dir / "kv_img_climate_cut.png").string();
    std::ofstream(text) << "not a picture\n";
    // The length 17 is given so that the embedded zero bytes are written too; the file ends there.
    std::ofstream(cut, std::ios::binary) << std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0", 17);
    ShadeSample s = UnlitSample();
    s.altitudeColorWeight = 0;
    s.altitude = 100;
    s.temperature = 250.0f;
    s.rainfall = 0;
    // Each failure must return a negative value with a reason. It must also leave the loaded flag,
    // the enable value, the path and the colour shaded from the good picture, blue 120, as they
    // were.
    for (const std::string& bad : {std::string("/nonexistent/picture.bmp"), text, cut}) {
        std::string error;
        EXPECT_LT(shader.SetImage(1, bad, &error), 0) << bad;
        EXPECT_FALSE(error.empty()) << bad;
        EXPECT_TRUE(shader.IsImageLoaded()) << bad;
        int enabled = 0;
        std::string path;
        shader.GetImage(enabled, path);
        EXPECT_EQ(enabled, 1);
        EXPECT_EQ(path, good);
        EXPECT_EQ(shader.Shade(&s), Pixel(0, 0, 120)) << bad;
    }
}

// A picture of more than kMaxImagePixels is refused from its header with the reason: one
// row more than 2^27 pixels (a small 1-bit PNG that would decode to 512 MB), the working
// picture kept. The dialog reads through ReadPicture alike.
TEST_F(ImgClimateTest, APictureAboveThePixelLimitIsRefusedFromItsHeader) {
    ScratchFolder dir;
    const std::string good = dir / "small.bmp";
    VideoBuffer small;
    ASSERT_EQ(small.Create(8, 4), 0);
    ASSERT_EQ(small.SaveBMP(good), 0);
    ASSERT_EQ(shader.SetImage(1, good), 0);
    const std::string huge = dir / "huge.png";
    ASSERT_TRUE(WriteBlackPng(huge, 16384, 8193));
    // Checks that the size really is over the limit: 16384 x 8193 = 134234112 against 134217728,
    // one 16384-pixel row more.
    ASSERT_GT(int64_t(16384) * 8193, Shader_ImgClimate::kMaxImagePixels);
    const std::string refusal =
        "a picture of 16384 x 8193 pixels is larger than allowed here (at most 134217728 pixels in all)";
    std::string error;
    EXPECT_LT(shader.SetImage(1, huge, &error), 0);
    EXPECT_EQ(error, refusal);
    int enabled = 0;
    std::string path;
    shader.GetImage(enabled, path);
    EXPECT_EQ(path, good);
    // Confirms the small picture is still the one in use, not merely the stored path.
    EXPECT_TRUE(shader.UsesPictureOf(good));
    std::shared_ptr<const VideoBuffer> picture;
    error.clear();
    // The static ReadPicture gives the same refusal text and leaves the pointer null.
    EXPECT_LT(Shader_ImgClimate::ReadPicture(huge, picture, &error), 0);
    EXPECT_EQ(picture, nullptr);
    EXPECT_EQ(error, refusal);
}

TEST_F(ImgClimateTest, ReplacingTheImageWhileShadingIsSafe) {
    const std::string a = WriteImage("kv_img_climate_c.bmp", 40);
    const std::string b = WriteImage("kv_img_climate_d.bmp", 80);
    ASSERT_EQ(shader.SetImage(1, a), 0);
    std::atomic<bool> stop{false};
    std::atomic<int> unexpected{0};
    std::atomic<long> shaded{0};
    auto worker = [&] {
        ShadeSample s = UnlitSample();
        s.altitudeColorWeight = 0;
        s.altitude = 100;
        s.temperature = 250.0f;
        while (!stop.load()) {
            const uint32_t c = shader.Shade(&s);
            // Only black, a's pixel or b's pixel may appear; any other colour is counted.
            if (c != 0 && c != Pixel(0, 0, 40) && c != Pixel(0, 0, 80)) {
                ++unexpected;
            }
            ++shaded;
        }
    };
    // Waits (boundedly) until the workers have shaded n more points, so that every swap
    // lands among reads in flight.
    auto awaitShading = [&](long n) {
        const long target = shaded.load() + n;
        // The five-second deadline stops a stalled worker from hanging the test; the final count
        // then shows the stall.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (shaded.load() < target && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
    };
    std::thread t1(worker), t2(worker);
    awaitShading(100);
    for (int i = 0; i < 40; ++i) {
        // i % 2 alternates the picture, starting with b, so it is replaced 40 times while both
        // workers read.
        EXPECT_EQ(shader.SetImage(1, i % 2 ? a : b), 0);
        awaitShading(20);
    }
    stop = true;
    t1.join();
    t2.join();
    EXPECT_EQ(unexpected.load(), 0);
    // If every wait reached its target the count is at least 100 + 40 x 20 = 900; more than that
    // shows the deadlines did not cut the waits short.
    EXPECT_GT(shaded.load(), 900);
}

// A group of points shades as each point alone (the lighting steps taken over the group),
// for every shader, over groups that end inside, at and past a chunk of points.
std::vector<ShadeSample> VariedSamples(int count) {
    std::vector<ShadeSample> samples;
    // A fixed seed and a linear congruential step make the samples the same on every run.
    uint32_t state = 12345;
    auto next = [&](float low, float high) {
        state = state * 1664525u + 1013904223u;
        // state >> 8 keeps the top 24 bits, and dividing by 2^24 gives a fraction in [0, 1), which
        // is then scaled into [low, high).
        return low + (high - low) * static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    };
    const float ambients[] = {0.25f, 0.0f, 0.99f, 1.0f};
    const float gammas[] = {2.0f / 3.0f, 1.0f, 2.0f};
    for (int i = 0; i < count; ++i) {
        ShadeSample s = UnlitSample();
        s.latitude = next(-90, 90);
        s.longitude = next(-180, 180);
        s.altitude = next(-3000, 3000);
        // Every seventh point sits exactly at its water level, to cover that boundary.
        s.waterLevel = i % 7 == 0 ? s.altitude : next(-500, 500);
        s.temperature = next(200, 350);
        s.rainfall = next(0, 400);
        // i % 17 cycles through every climate code from 0 to 16.
        s.climateCode = static_cast<float>(i % 17);
        s.altitudeColor = static_cast<uint32_t>(next(0, 16777215));
        s.ambient = ambients[i % 4];
        s.gamma = gammas[i % 3];
        SetVec(s.landNormal, next(-1, 1), next(-1, 1), next(-1, 1));
        // Sea normals keep z between 0 and 1.
        SetVec(s.seaNormal, next(-1, 1), next(-1, 1), next(0, 1));
        if (i % 11 == 0) {
            SetVec(s.landNormal, 0, 0, 0);
        }
        if (i % 13 == 6) {
            // When both rules hit, as at i = 110, the NaN wins because it is set second.
            SetVec(s.landNormal, std::nanf(""), 0.5f, 0.5f);
        }
        // The light differs from point to point, so a group that mixes up its points shows.
        const float lights[][3] = {{0.5f, -0.5f, 0.70710677f}, {0.0f, 0.6f, 0.8f}, {-0.8f, 0.0f, 0.6f}};
        SetVec(s.lightVector, lights[i % 3][0], lights[i % 3][1], lights[i % 3][2]);
        s.flags = kShaderFlagsClimate;
        samples.push_back(s);
    }
    return samples;
}

template <class Shader>
void ExpectGroupsShadeAsPoints(Shader& shader, LightParms& light, const char* what) {
    const std::vector<ShadeSample> samples = VariedSamples(100);
    // 0.3 and 0.7 lie on either side of the 0.5 at which water turns opaque.
    for (double opacity : {0.3, 0.7}) {
        light.seaOpacity = opacity;
        // Besides a single point and 100, the counts 31, 32 and 33 fall on either side of the
        // chunk boundary the comment above describes.
        for (int count : {1, 31, 32, 33, 100}) {
            // Filled with a marker, so a slot that ShadeMany never writes fails the comparison.
            std::vector<uint32_t> group(static_cast<size_t>(count), 0xDEADBEEFu);
            shader.ShadeMany(samples.data(), count, group.data());
            for (int i = 0; i < count; ++i) {
                // ASSERT stops at the first mismatch, so one wrong group does not flood the
                // output.
                ASSERT_EQ(group[static_cast<size_t>(i)], shader.Shade(&samples[static_cast<size_t>(i)]))
                    << what << ", opacity " << opacity << ", group of " << count << ", point " << i;
            }
        }
    }
}

TEST(ShaderShadeTest, GroupsShadeAsEachPointAlone) {
    Fixture<Shader_raw> raw;
    Fixture<Shader_altitude> altitude;
    Fixture<Shader_climate> climate;
    Fixture<Shader_temperature> temperature;
    Fixture<Shader_rainfall> rainfall;
    Fixture<Shader_Gaia> gaia;
    Fixture<Shader_ImgClimate> image;
    Fixture<Shader_NormalMap> normalMap;
    Fixture<Shader_BumpMap> bumpMap;
    Fixture<Shader_TexClimate> textured;
    ExpectGroupsShadeAsPoints(raw.shader, raw.light, "raw");
    ExpectGroupsShadeAsPoints(altitude.shader, altitude.light, "altitude");
    ExpectGroupsShadeAsPoints(climate.shader, climate.light, "climate");
    ExpectGroupsShadeAsPoints(temperature.shader, temperature.light, "temperature");
    ExpectGroupsShadeAsPoints(rainfall.shader, rainfall.light, "rainfall");
    ExpectGroupsShadeAsPoints(gaia.shader, gaia.light, "Gaia");
    // Without a picture, the image shader must still agree point for point.
    ExpectGroupsShadeAsPoints(image.shader, image.light, "image climate without a picture");
    ExpectGroupsShadeAsPoints(normalMap.shader, normalMap.light, "normal map");
    ExpectGroupsShadeAsPoints(bumpMap.shader, bumpMap.light, "bump map");
    ExpectGroupsShadeAsPoints(textured.shader, textured.light, "textured climate");

    // With a picture: land from the picture, water from the altitude colour.
    VideoBuffer picture;
    ASSERT_EQ(picture.Create(8, 4), 0);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            picture.SetPixel(x, y, Rgb(30 * x, 60 * y, 90));
        }
    }
    const std::string path = (std::filesystem::temp_directory_path() / "kv_group_climate.bmp").string();
    ASSERT_EQ(picture.SaveBMP(path), 0);
    // The same shader is compared again, now taking its land colours from the picture.
    ASSERT_EQ(image.shader.SetImage(1, path), 0);
    ExpectGroupsShadeAsPoints(image.shader, image.light, "image climate");
    // The picture file is deleted once its comparison is done.
    std::filesystem::remove(path);
}

} // namespace
} // namespace kv
