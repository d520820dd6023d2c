// Lighting parameters: defaults, light vector, altitude colours, the combine and blend
// operations, copying, and the keyword text form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>

#include "base/text/CTokenizer.h"
#include "base/color/LightParms.h"

namespace kv {
namespace {

TEST(LightParmsTest, DefaultsAndLightVector) {
    LightParms light;
    EXPECT_EQ(light.ambient, 0.25);
    EXPECT_EQ(light.gamma, 2.0 / 3.0);
    EXPECT_EQ(light.vertExag, 1.1);
    EXPECT_EQ(light.azimuth, 315.0);
    EXPECT_EQ(light.elevation, 45.0);
    EXPECT_EQ(light.seaLowest, -1.0);
    EXPECT_EQ(light.iceColor, 0xFFFFFF);
    EXPECT_EQ(light.blendAlt, 1);
    EXPECT_EQ(light.facingSouthDir, 180.0);
    EXPECT_EQ(light.colors, 15);
    EXPECT_EQ(light.unit, 1);
    EXPECT_EQ(light.temperatureList, nullptr);
    EXPECT_EQ(light.northColors.GetSize(), 0);
    // (-cos el cos(90 - az), -cos el sin(90 - az), -sin el)
    EXPECT_NEAR(light.GetLightVector()[0], 0.5f, 1e-6);
    // With az 315 and el 45: cos 45 = 0.7071, cos(90 - 315) = cos(-225) = -0.7071 and sin(-225) =
    // 0.7071, so x = -0.7071 * -0.7071 = 0.5, y = -0.5 and z = -sin 45 = -0.7071.
    EXPECT_NEAR(light.GetLightVector()[1], -0.5f, 1e-6);
    EXPECT_NEAR(light.GetLightVector()[2], -0.70710678f, 1e-6);

    const uint32_t land[] = {0x97DA62, 0xB9E696, 0x97FDA0, 0xCBFDCE, 0xC8DAFE,
                             0xAECAFE, 0x94BAFE, 0x7AAAFE, 0xE8E8E8};
    // ASSERT rather than EXPECT, so the loop never indexes past a list of the wrong size; each
    // colour is compared at its own index, so the order counts.
    ASSERT_EQ(light.landColors.GetSize(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(light.landColors.GetColorAt(i), land[i]) << i;
    }
    const uint32_t sea[] = {0xFFE85B, 0xFFEE91, 0xFFF4C7, 0xFFF7E2};
    ASSERT_EQ(light.seaColors.GetSize(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(light.seaColors.GetColorAt(i), sea[i]) << i;
    }

    // Light from straight overhead points straight down.
    light.UpdateLight(-500, 10, 20);
    // lightVector is a stored field, so UpdateLightVector is called after elevation changes and
    // before the vector is read. With el 90, cos el is 0, leaving only z = -sin 90 = -1.
    light.elevation = 90;
    light.UpdateLightVector();
    EXPECT_NEAR(light.lightVector[2], -1.0f, 1e-6);
    // UpdateLight takes the sea lowest, the land low and the land high, in that order.
    EXPECT_EQ(light.seaLowest, -500);
    EXPECT_EQ(light.landLow, 10);
    EXPECT_EQ(light.landHigh, 20);
}

// A sea altitude maps into the sea list by where it lies between seaLowest and the sea level, a
// land altitude by where it lies between landLow and landHigh; the position is clamped to 0..1 and
// each channel is interpolated.
TEST(LightParmsTest, AltitudeColourPicksSeaOrLandList) {
    LightParms light;
    light.UpdateLight(-1000, 0, 1000);
    // ResetDefaults leaves the list empty, as the round-trip test finds one colour after it and
    // one Add, so the two Adds are the only stops; SetInterpolation(1) blends between them, as the
    // half-way values show.
    light.landColors.ResetDefaults();
    light.landColors.SetInterpolation(1);
    light.landColors.Add(0x000000);
    light.landColors.Add(0x0000FF);  // red rises from 0 to 255 over the land range
    light.seaColors.ResetDefaults();
    light.seaColors.SetInterpolation(1);
    light.seaColors.Add(0x000000);
    light.seaColors.Add(0xFF0000);   // blue rises from the sea lowest to the sea level

    EXPECT_EQ(light.AltitudeColor(0.0), 0xFF0000u);     // at the sea level: the sea list's end
    // (-500 - -1000) / (0 - -1000) = 0.5, and 255 * 0.5 = 127.5 comes out as 0x7F, so the channel
    // is truncated, not rounded.
    EXPECT_EQ(light.AltitudeColor(-500.0), 0x7F0000u);  // half way down
    EXPECT_EQ(light.AltitudeColor(-5000.0), 0u);        // clamped
    // 1 / 1000 of 255 is 0.255, which truncates to 0.
    EXPECT_EQ(light.AltitudeColor(1.0), 0u);            // just above: land near 0
    EXPECT_EQ(light.AltitudeColor(500.0), 0x00007Fu);
    EXPECT_EQ(light.AltitudeColor(9000.0), 0x0000FFu);
    // The sea level of the point decides, not the block's own.
    EXPECT_EQ(light.AltitudeColorAt(-500.0, -1000.0), 0u);
    // With the sea level at 1000 the sea spans 2000 down to -1000; -500 lies 1500 below the sea
    // level, so 1 - 0.75 = 0.25 and 255 * 0.25 = 63.75 gives 0x3F.
    EXPECT_EQ(light.AltitudeColorAt(-500.0, 1000.0), 0x3F0000u);  // 1 - 1500/2000

    // Equal bounds give position 0 instead of a division by zero.
    light.UpdateLight(0, 100, 100);
    // The sea span, sea level minus seaLowest, is 0 here, so the depth fraction is taken as 0 and
    // the point gets the sea list's end.
    EXPECT_EQ(light.AltitudeColor(-50.0), 0xFF0000u);  // sea: 1 - 0
    EXPECT_EQ(light.AltitudeColor(200.0), 0u);         // land: 0
}

// Shade takes the dot product of the normal with the light vector, raises it to gamma, adds the
// ambient and caps the sum at 1; a normal facing away gets the ambient alone.
TEST(LightParmsTest, ShadeIsTheLitFactor) {
    LightParms light;
    light.elevation = 90;
    light.UpdateLightVector();  // (0, 0, -1)
    light.gamma = 2.0;
    light.ambient = 0.1;
    EXPECT_NEAR(light.Shade(0, 0, -1), 1.0, 1e-12);            // 1 + 0.1 clamped
    EXPECT_NEAR(light.Shade(0, 0, 1), 0.1, 1e-12);             // facing away: the ambient
    // The dot product is 0.7071; 0.7071 squared is 0.5, and adding the ambient 0.1 gives 0.6.
    EXPECT_NEAR(light.Shade(0, std::sqrt(0.5), -std::sqrt(0.5)), 0.6, 1e-6);
    light.ambient = 254.0 / 255.0;
    // With an ambient of 254/255, a face turned away gets exactly 1.0 rather than the ambient
    // itself.
    EXPECT_EQ(light.Shade(0, 0, 1), 1.0);
}

// Each case runs CombineValues(op, a, b). Code 0 keeps b; codes 1 to 6 add, subtract (a - b),
// multiply, divide, or take the min or the max.
TEST(LightParmsTest, CombineAndBlendOperations) {
    struct Case {
        int op;
        double a, b, expected;
    } cases[] = {
        {0, 5, 7, 7},  {1, 5, 7, 12}, {2, 5, 7, -2}, {3, 5, 7, 35},  {4, 5, 2, 2.5},
        {4, 5, 0, 5},  {4, 5, 1e-11, 5}, {5, 5, 7, 5}, {6, 5, 7, 7}, {9, 5, 7, 7},
    };
    for (const Case& c : cases) {
        // A divisor of 0 or 1e-11 leaves a unchanged, where 5 / 1e-11 would be 5e11. The unknown
        // code 9 behaves like Replace and gives b.
        EXPECT_EQ(CombineValues(c.op, c.a, c.b), c.expected) << c.op;
    }
    EXPECT_STREQ(CombineOpName(0), "Replace");
    EXPECT_STREQ(CombineOpName(4), "Divide");
    EXPECT_STREQ(CombineOpName(6), "Max");
    // A code past the last mode gives an empty name, not a null pointer.
    EXPECT_STREQ(CombineOpName(7), "");
    EXPECT_STREQ(BlendCurveName(1), "Cosine");
    std::string items;
    // Each fill function calls the callback once per entry, in code order, with the display name
    // and its code; both append to one string, so the whole sequence is checked at once.
    FillCombineModeCombo([&](const char* name, int code) { items += std::to_string(code) + name + ";"; });
    FillBlendCurveCombo([&](const char* name, int code) { items += std::to_string(code) + name + ";"; });
    EXPECT_EQ(items, "0Replace;1Add;2Subtract;3Multiply;4Divide;5Min;6Max;0Linear;1Cosine;");

    EXPECT_EQ(ApplyBlendCurve(0, 0.3), 0.3);
    EXPECT_NEAR(ApplyBlendCurve(1, 0.5), 0.5, 1e-12);
    // The cosine curve is (1 - cos(pi t)) / 2: t = 0.25 gives (1 - 0.7071) / 2 = 0.1464, t = 0.5
    // gives 0.5 and t = 1 gives 1.
    EXPECT_NEAR(ApplyBlendCurve(1, 0.25), (1 - std::cos(std::numbers::pi / 4)) / 2, 1e-12);
    EXPECT_NEAR(ApplyBlendCurve(1, 1.0), 1.0, 1e-12);

    // The line from (0, 0) to (4, 0): points above it are at negative distance.
    EXPECT_NEAR(PointLineDistance(2, 3, 0, 0, 4, 0), -3.0, 1e-12);
    EXPECT_NEAR(PointLineDistance(2, -3, 0, 0, 4, 0), 3.0, 1e-12);
    // A line whose two ends coincide gives 0 instead of dividing by its zero length.
    EXPECT_EQ(PointLineDistance(2, 3, 1, 1, 1, 1), 0.0);
}

// Assignment copies the values, the name and the colour lists but leaves the target's
// temperatureList as it was; copy construction starts with none.
TEST(LightParmsTest, CopyKeepsTheTargetsListReferences) {
    CColorList mine, theirs;
    LightParms a, b;
    a.ambient = 0.5;
    a.name = "Dusk";
    a.northColors.Add(0x123456);
    a.temperatureList = &theirs;
    b.temperatureList = &mine;
    // b already points at mine, and after the assignment it still does, not at a's theirs.
    b = a;
    EXPECT_EQ(b.ambient, 0.5);
    EXPECT_EQ(b.name, "Dusk");
    EXPECT_EQ(b.northColors.GetColorAt(0), 0x123456u);
    EXPECT_EQ(b.temperatureList, &mine);
    LightParms c(a);
    EXPECT_EQ(c.temperatureList, nullptr);
    EXPECT_EQ(c.ambient, 0.5);
}

// Uses fixed names under the system temp directory, so each run overwrites the same files.
std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

// Writes one block to a fresh file and returns its path. WriteText returns 0 on success, and the
// file is closed before the path is read so that the text is flushed.
std::string WriteBlock(const LightParms& light, const char* name) {
    const std::string path = TempPath(name);
    CTokenizer tokenizer;
    std::FILE* file = std::fopen(path.c_str(), "w");
    EXPECT_NE(file, nullptr);
    EXPECT_EQ(light.WriteText(file, tokenizer), 0);
    std::fclose(file);
    return path;
}

// Reads the whole file in 4096-byte chunks until fread returns 0.
std::string ReadAll(const std::string& path) {
    std::string text;
    std::FILE* file = std::fopen(path.c_str(), "r");
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, n);
    }
    std::fclose(file);
    return text;
}

// ReadText returns 0 on a complete block, -1 when the end keyword is missing and kBadValue when a
// value is refused, as the tests below show.
int ReadBlock(LightParms& light, const std::string& path) {
    CTokenizer tokenizer;
    EXPECT_EQ(tokenizer.Open(path, false), 0);
    return light.ReadText(tokenizer);
}

// Lets a test feed a hand-written block through the same file path that WriteBlock output takes.
int ReadBlockText(LightParms& light, const char* text, const char* name) {
    const std::string path = TempPath(name);
    std::FILE* file = std::fopen(path.c_str(), "w");
    std::fputs(text, file);
    std::fclose(file);
    return ReadBlock(light, path);
}

TEST(LightParmsTextTest, WritesKeywordLinesInOrder) {
    LightParms light;
    light.name = "Dusk";
    light.ambient = 0.125;
    const std::string text = ReadAll(WriteBlock(light, "kv_light_layout.lgt"));
    // rfind at position 0 can only match at the start, so this checks that the text begins with
    // these lines; each keyword is padded to 15 columns, and most doubles get five places.
    EXPECT_EQ(text.rfind("LightParms\n"
                         "Name           \"Dusk\"\n"
                         "BitDepth       0\n"
                         "Colors         15\n"
                         "Levels         15\n"
                         "Ambient        0.12500\n"
                         "Gamma          0.6666666666666666\n",  // 2/3: as many places as read back exactly
                         0),
              0u)
        << text;
    // AbsMin and AbsMax are written with six places, unlike their neighbours.
    EXPECT_NE(text.find("\naz             315.00000\nel             45.00000\nAbsColor       0\n"
                        "AbsMin         0.000000\nAbsMax         1000.000000\nIceNorth       0.35000\n"),
              std::string::npos);
    // A blank line comes before the nested AltColor colour list, which follows FacingRelate.
    EXPECT_NE(text.find("FacingRelate   0\n\nAltColor ColorList\n"), std::string::npos);
    EXPECT_EQ(text.find("TemperatureList"), std::string::npos);  // no list lent, none written
    // "LightParmsEnd\n" is 14 characters long, so this checks that it is the very last line.
    EXPECT_EQ(text.substr(text.size() - 14), "LightParmsEnd\n");
}

TEST(LightParmsTextTest, RoundTripKeepsEveryField) {
    CColorList temperatures, readTemperatures;
    temperatures.Add(0x010203);
    temperatures.Add(0x040506);
    LightParms a;
    // The quotes survive the round trip, and the line break comes back as a space.
    a.name = "Mixed \"quotes\" and\nbreaks";
    a.bitDepth = 24;
    a.ambient = 0.3;
    a.gamma = 1.5;
    a.vertExag = 2.25;
    a.azimuth = 200;
    a.elevation = 30.5;
    a.seaLevel = -12.5;
    a.seaLowest = -8000;
    a.seaOpacity = 0.75;
    a.altMode = 2;
    a.seaEqual = 1;
    a.seaFloat = 1;
    a.seaSatMin = 0.1;
    a.seaSatMax = 0.9;
    a.corner = 3;
    a.unit = 0;
    a.landOpacity = 0.4;
    a.absColor = 1;
    a.absMax = 2500.5;
    a.absMin = -100.25;
    a.iceNorth = 0.5;
    a.iceSouth = 0.6;
    a.iceColor = 0xABCDEF;
    a.iceOpacity = 0.2;
    a.blendLat = 1;
    a.blendAlt = 0;
    a.blendSlope = 1;
    a.blendFacing = 1;
    a.blendLatVal = 0.11;
    a.blendAltVal = 0.22;
    a.blendSlopeVal = 0.33;
    a.blendFacingVal = 0.44;
    a.facingNorthDir = 10;
    a.facingNorthVal = 0.55;
    a.facingSouthDir = 170;
    a.facingSouthVal = 0.66;
    a.facingRelate = kCombineMultiply;
    a.colors = 7;
    a.levels = 9;
    a.landColors.ResetDefaults();
    a.landColors.Add(0x0A0B0C);
    // The sea list keeps its four default colours; only its interpolation setting is checked after
    // the read.
    a.seaColors.SetInterpolation(0);
    a.northColors.Add(0x112233);
    a.southColors.Add(0x445566);
    a.slopeColors.Add(0x778899);
    // The written block carries the lent temperature list; on reading, b fills the list it points
    // to, readTemperatures, with the two colours.
    a.temperatureList = &temperatures;
    const std::string path = WriteBlock(a, "kv_light_round.lgt");

    LightParms b;
    b.temperatureList = &readTemperatures;
    ASSERT_EQ(ReadBlock(b, path), 0);
    EXPECT_EQ(b.name, "Mixed \"quotes\" and breaks");
    EXPECT_EQ(b.bitDepth, 24);
    EXPECT_EQ(b.ambient, 0.3);
    EXPECT_EQ(b.gamma, 1.5);
    EXPECT_EQ(b.vertExag, 2.25);
    EXPECT_EQ(b.azimuth, 200);
    EXPECT_EQ(b.elevation, 30.5);
    EXPECT_EQ(b.seaLevel, -12.5);
    EXPECT_EQ(b.seaLowest, -8000);
    EXPECT_EQ(b.seaOpacity, 0.75);
    EXPECT_EQ(b.altMode, 2);
    EXPECT_EQ(b.seaEqual, 1);
    EXPECT_EQ(b.seaFloat, 1);
    EXPECT_EQ(b.seaSatMin, 0.1);
    EXPECT_EQ(b.seaSatMax, 0.9);
    EXPECT_EQ(b.corner, 3);
    EXPECT_EQ(b.unit, 0);
    EXPECT_EQ(b.landOpacity, 0.4);
    EXPECT_EQ(b.absColor, 1);
    EXPECT_EQ(b.absMax, 2500.5);
    EXPECT_EQ(b.absMin, -100.25);
    EXPECT_EQ(b.iceNorth, 0.5);
    EXPECT_EQ(b.iceSouth, 0.6);
    EXPECT_EQ(b.iceColor, 0xABCDEF);
    EXPECT_EQ(b.iceOpacity, 0.2);
    EXPECT_EQ(b.blendLat, 1);
    EXPECT_EQ(b.blendAlt, 0);
    EXPECT_EQ(b.blendSlope, 1);
    EXPECT_EQ(b.blendFacing, 1);
    EXPECT_EQ(b.blendLatVal, 0.11);
    EXPECT_EQ(b.blendAltVal, 0.22);
    EXPECT_EQ(b.blendSlopeVal, 0.33);
    EXPECT_EQ(b.blendFacingVal, 0.44);
    EXPECT_EQ(b.facingNorthDir, 10);
    EXPECT_EQ(b.facingNorthVal, 0.55);
    EXPECT_EQ(b.facingSouthDir, 170);
    EXPECT_EQ(b.facingSouthVal, 0.66);
    EXPECT_EQ(b.facingRelate, kCombineMultiply);
    EXPECT_EQ(b.colors, 7);
    EXPECT_EQ(b.levels, 9);
    ASSERT_EQ(b.landColors.GetSize(), 1);
    EXPECT_EQ(b.landColors.GetColorAt(0), 0x0A0B0Cu);
    EXPECT_EQ(b.seaColors.GetInterpolation(), 0);
    EXPECT_EQ(b.seaColors.GetSize(), 4);
    EXPECT_EQ(b.northColors.GetColorAt(0), 0x112233u);
    EXPECT_EQ(b.southColors.GetColorAt(0), 0x445566u);
    EXPECT_EQ(b.slopeColors.GetColorAt(0), 0x778899u);
    ASSERT_EQ(readTemperatures.GetSize(), 2);
    EXPECT_EQ(readTemperatures.GetColorAt(1), 0x040506u);
    // The light vector follows the azimuth and elevation read.
    LightParms expected;
    expected.azimuth = 200;
    expected.elevation = 30.5;
    expected.UpdateLightVector();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b.lightVector[i], expected.lightVector[i]);
    }
}

// Values that five places would round (2/3 of the defaults among them) are written with as
// many places as read back to the same double, so a view renders the same after its
// lighting went through the file.
TEST(LightParmsTextTest, EveryDoubleReadsBackExactly) {
    LightParms a;
    a.ambient = 1.0 / 3.0;
    a.vertExag = 1.0 + 1e-12;
    a.azimuth = 123.456789012345;
    a.absMin = -1e-9;
    a.absMax = 4.0e15 / 3.0;
    a.iceOpacity = 5e-300;
    // 0.1 + 0.2 is 0.30000000000000004 as a double, which five places would write as 0.30000, just
    // as 5e-300 would become 0.00000.
    a.facingSouthVal = 0.1 + 0.2;
    LightParms b;
    ASSERT_EQ(ReadBlock(b, WriteBlock(a, "kv_light_exact.lgt")), 0);
    EXPECT_EQ(b.gamma, 2.0 / 3.0);
    EXPECT_EQ(b.ambient, a.ambient);
    EXPECT_EQ(b.vertExag, a.vertExag);
    EXPECT_EQ(b.azimuth, a.azimuth);
    EXPECT_EQ(b.absMin, a.absMin);
    EXPECT_EQ(b.absMax, a.absMax);
    EXPECT_EQ(b.iceOpacity, a.iceOpacity);
    EXPECT_EQ(b.facingSouthVal, a.facingSouthVal);
    // Writing the read-back copy gives the same bytes as writing the source, so a second pass
    // through the file changes nothing.
    EXPECT_EQ(ReadAll(WriteBlock(b, "kv_light_exact2.lgt")), ReadAll(WriteBlock(a, "kv_light_exact3.lgt")));
}

// An empty block resets the fields it covers to their defaults, the name and the land list among
// them, while iceNorth and seaOpacity keep what they had.
TEST(LightParmsTextTest, EmptyBlockResetsOnlyTheLight) {
    LightParms light;
    light.ambient = 0.9;
    light.gamma = 3;
    light.corner = 5;
    light.unit = 0;
    light.name = "Old";
    light.landColors.Add(0x123456);
    light.iceNorth = 0.9;
    light.seaOpacity = 0.8;
    ASSERT_EQ(ReadBlockText(light, "LightParms\nLightParmsEnd\n", "kv_light_empty.lgt"), 0);
    EXPECT_EQ(light.ambient, 0.25);
    EXPECT_EQ(light.gamma, 2.0 / 3.0);
    EXPECT_EQ(light.corner, 0);
    EXPECT_EQ(light.unit, 1);
    EXPECT_EQ(light.name, "");
    EXPECT_EQ(light.landColors.GetSize(), 9);
    EXPECT_EQ(light.iceNorth, 0.9);
    EXPECT_EQ(light.seaOpacity, 0.8);
}

TEST(LightParmsTextTest, OverflowingValuesAreRefusedAndLeaveTheField) {
    // "inf" would be written back, and no reader takes it for a number.
    LightParms light;
    light.iceNorth = 0.9;
    light.seaOpacity = 0.8;
    // 1e400 overflows a double, and the expression -1e308*10 overflows to minus infinity; both are
    // refused, and IceSouth on the next line is still read.
    ASSERT_EQ(ReadBlockText(light, "LightParms\nIceNorth 1e400\nSeaOpacity -1e308*10\nIceSouth 0.5\nLightParmsEnd\n",
                            "kv_light_overflow.lgt"),
              LightParms::kBadValue);
    EXPECT_EQ(light.iceNorth, 0.9);
    EXPECT_EQ(light.seaOpacity, 0.8);
    EXPECT_EQ(light.iceSouth, 0.5);
}

// VertExag has to fit a float. 1e39 and -1e39 lie past the float maximum of about 3.4e38 and 3e38
// does not; an accepted value is kept as the double read.
TEST(LightParmsTextTest, ExaggerationMustFitSinglePrecision) {
    const struct {
        const char* text;
        double expected;
        int result;
    } cases[] = {{"1e39", 1.1, LightParms::kBadValue},
                 {"-1e39", 1.1, LightParms::kBadValue},
                 {"1e400", 1.1, LightParms::kBadValue},
                 {"3e38", 3e38, 0},
                 {"1e20", 1e20, 0}};
    for (const auto& c : cases) {
        LightParms light;
        const std::string text = std::string("LightParms\nVertExag ") + c.text + "\nLightParmsEnd\n";
        // Each case uses a fresh LightParms, so a refused value leaves the default 1.1.
        ASSERT_EQ(ReadBlockText(light, text.c_str(), "kv_light_exag.lgt"), c.result) << c.text;
        EXPECT_EQ(light.vertExag, c.expected) << c.text;
    }
}

// With no list lent, a TemperatureList block is skipped together with its own keywords, an unknown
// keyword is passed over, and values that do not parse are refused.
TEST(LightParmsTextTest, ClimateListWithNothingToReadIntoIsSkipped) {
    LightParms light;
    const char* text =
        "LightParms\n"
        "Ambient 0.1*2\n"
        "TemperatureList ColorList\nGamma 3.00000\nMode 1\nData\n   1,   2,   3,\"\"\nColorListEnd\n"
        "Mystery 12\n"
        "SeaOpacity 0.75\n"
        "VertExag oops\n"
        "Levels )\n"
        "LightParmsEnd\n";
    // The two values that do not parse refuse the block, which is read through all the same.
    ASSERT_EQ(ReadBlockText(light, text, "kv_light_scratch.lgt"), LightParms::kBadValue);
    // Values may be arithmetic: 0.1*2 reads as 0.2 within rounding, hence EXPECT_DOUBLE_EQ.
    EXPECT_DOUBLE_EQ(light.ambient, 0.2);
    EXPECT_EQ(light.gamma, 2.0 / 3.0);  // the list's own Gamma stays in the list
    EXPECT_EQ(light.seaOpacity, 0.75);
    EXPECT_EQ(light.vertExag, 1.1);  // values that do not parse leave the field alone
    EXPECT_EQ(light.levels, 15);
    // The skipped list's Gamma reached neither the land list nor the sea list, whose exponents
    // stay at 1.
    EXPECT_EQ(light.landColors.GetExponent(), 1.0);
    EXPECT_EQ(light.seaColors.GetExponent(), 1.0);

    // Without the end keyword: -1, keeping what was read.
    LightParms cut;
    // The file ends before LightParmsEnd, so the result is -1, yet the fields read before that
    // point keep their new values.
    EXPECT_EQ(ReadBlockText(cut, "LightParms\nAmbient 0.5\nVertExag 3\n", "kv_light_cut.lgt"), -1);
    EXPECT_EQ(cut.ambient, 0.5);
    EXPECT_EQ(cut.vertExag, 3.0);
}


// A value that is no number, or lies outside the range the Lighting and Color sheet (or, for
// the fields it does not show, the reader) takes, refuses the block with its line and reason;
// the field keeps its value and the rest of the block is still read.
TEST(LightParmsTextTest, BadValuesRefuseTheBlockWithLineAndReason) {
    const struct {
        const char* line;
        const char* problem;
    } cases[] = {
        {"Gamma abc", "line 2: Gamma: \"abc\" is not a number"},
        {"Gamma", "line 2: Gamma: no number"},
        {"Ambient 1e40", "line 2: Ambient: 1e+40 lies outside 0 to 1"},
        {"Ambient -0.01", "line 2: Ambient: -0.01 lies outside 0 to 1"},
        {"Levels -5", "line 2: Levels: -5 lies outside 1 to 256"},
        {"Colors 1e40", "line 2: Colors: 1e+40 lies outside 1 to 256"},
        {"Colors 257", "line 2: Colors: 257 lies outside 1 to 256"},
        {"az 361", "line 2: az: 361 lies outside 0 to 360"},
        {"el -91", "line 2: el: -91 lies outside -90 to 90"},
        {"SeaOpacity 2", "line 2: SeaOpacity: 2 lies outside 0 to 1"},
        {"IceColor 16777216", "line 2: IceColor: 16777216 lies outside 0 to 16777215"},
        {"FacingRelate 7", "line 2: FacingRelate: 7 lies outside 0 to 6"},
        {"BitDepth 64", "line 2: BitDepth: 64 lies outside 0 to 32"},
        {"AltMode 1e10", "line 2: AltMode: 1e+10 lies outside -2147483647 to 2147483647"},
        {"SeaLevel 1e21", "line 2: SeaLevel: 1e+21 lies outside -1e+20 to 1e+20"},
        {"BlendFacingNDir 400", "line 2: BlendFacingNDir: 400 lies outside -360 to 360"},
        {"Gamma nan", "line 2: Gamma: \"nan\" is not a number"},
        {"Gamma 1e400", "line 2: Gamma: \"1e400\" is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        LightParms light;
        light.gamma = 5;
        CTokenizer tokenizer;
        // SeaLevel 7 follows the bad line to show that reading goes on after a refusal.
        const std::string text = std::string("LightParms\n") + c.line + "\nSeaLevel 7\nLightParmsEnd\n";
        ASSERT_EQ(tokenizer.OpenText(text, false), 0);
        std::string problem;
        // ReadText's second argument receives the problem as "line N: keyword: reason".
        EXPECT_EQ(light.ReadText(tokenizer, &problem), LightParms::kBadValue);
        EXPECT_EQ(problem, c.problem);
        // A refused value leaves its field at the default, whichever field the case names.
        EXPECT_EQ(light.colors, 15);
        EXPECT_EQ(light.levels, 15);
        EXPECT_EQ(light.ambient, 0.25);
        if (std::string(c.line).rfind("SeaLevel", 0) != 0) {
            EXPECT_EQ(light.seaLevel, 7); // read after the refused line
        }
    }
    // The ends of each range are taken.
    LightParms light;
    CTokenizer tokenizer;
    // Each range is inclusive at both ends, and Gamma 0 is taken.
    ASSERT_EQ(tokenizer.OpenText("LightParms\nAmbient 1\nColors 256\nLevels 1\naz 360\nel -90\nIceColor 16777215\n"
                                 "FacingRelate 6\nSeaLevel -1e20\nGamma 0\nLightParmsEnd\n",
                                 false),
              0);
    std::string problem;
    EXPECT_EQ(light.ReadText(tokenizer, &problem), 0);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(light.ambient, 1.0);
    EXPECT_EQ(light.colors, 256);
    EXPECT_EQ(light.levels, 1);
    EXPECT_EQ(light.azimuth, 360.0);
    EXPECT_EQ(light.iceColor, 0xFFFFFF);
    EXPECT_EQ(light.seaLevel, -1e20);
}

} // namespace
} // namespace kv
