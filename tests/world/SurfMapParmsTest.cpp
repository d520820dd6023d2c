/*
 * Tests how a world's parameters travel through text. ParmsTextOf writes a SurfMap's fields as a
 * block between FracParms and FracParmsEnd, and ReadParmsText, ReadParmsFile and
 * SurfMap::ReadParms read such a block back. ParseTempRainParam and ParseWorldParms apply
 * command-line values in three forms: a bare comma list, temp= and rain=. Reading a block is
 * lenient: a bad value keeps its field or takes a default and adds a note, and a missing end
 * returns -1 but keeps what was read. A command-line value is all or nothing: one bad item leaves
 * the world untouched, and ParmsReading says which item failed and why.
 */
#include "SurfMapSamples.h"
#include "world/SurfMapParms.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>

using namespace kv;

namespace {

// The exact text ParmsTextOf gives for a default-constructed SurfMap. Several tests compare whole
// strings against it, so any change to a default field value or to the number format must be made
// here too. The empty-text case below also uses it to show that a failed read of nothing leaves
// every default in place.
const char* const kDefaultText = "FracParms\n"
                                 "Type 0, 1\n"
                                 "Seed 12345\n"
                                 "Procedural 1.00000, 2.00000, 13.00000, 1.00000, 2.00000, 0.00000, 1.00000, "
                                 "1.00000, 1.00000, 1.00000, 1.00000\n"
                                 "Axis 0.00000, 0.00000, 1, 0\n"
                                 "Position -10.00000, -10.00000, -10.00000\n"
                                 "Range 2.00000, 2.00000, 2.00000\n"
                                 "World 70.00000, -304.80000376701355, 9144.000113010406, -9144.000113010406, "
                                 "1.20000, 40233.60049724579, 1\n"
                                 "Misc 1.75000, 0.60000, 0, 0, 1\n"
                                 "Climate 1.00000, 1.10000, 0.30000, 0.41015237421866746, 50.00000, 16.00000, "
                                 "80.00000, 130.00000\n"
                                 "FracParmsEnd\n";

} // namespace

TEST(SurfMapParms, TextOfTheDefaultWorld)
{
    SurfMap world;
    // A whole-string comparison, so the order of lines and of values within each line is fixed by
    // this text.
    EXPECT_EQ(ParmsTextOf(world), kDefaultText);
    // Every value reads back as the same double (five places where they hold it, more where
    // not), so a file read and written again keeps its bytes; so does one written by hand
    // with five places.
    SurfMap read;
    ASSERT_EQ(ReadParmsText(read, kDefaultText), 0);
    // Exact double equality, not a tolerance: the long digit strings in the World line must parse
    // to the very doubles the default world holds.
    EXPECT_EQ(read.minAltitude, world.minAltitude);
    EXPECT_EQ(read.maxAltitude, world.maxAltitude);
    EXPECT_EQ(read.shelfAltitude, world.shelfAltitude);
    EXPECT_EQ(read.circumference, world.circumference);
    EXPECT_EQ(ParmsTextOf(read), kDefaultText);
    // A World line rounded to five places. The reader must keep these rounded values rather than
    // the defaults, and the writer must print them back with five places.
    const std::string fivePlaces = "FracParms\nWorld 70.00000, -304.80000, 9144.00011, -9144.00011, 1.20000, "
                                   "40233.60050, 1\nFracParmsEnd\n";
    SurfMap handWritten;
    ASSERT_EQ(ReadParmsText(handWritten, fivePlaces), 0);
    // Searched for rather than compared whole, because every other line of the block comes from
    // defaults.
    EXPECT_NE(ParmsTextOf(handWritten).find("World 70.00000, -304.80000, 9144.00011, -9144.00011, 1.20000, "
                                            "40233.60050, 1\n"),
              std::string::npos);
}

TEST(SurfMapParms, TextRoundTripCarriesEveryField)
{
    SurfMap world;
    // The checks after the round trip pin four fields of this sample world. The text comparison is
    // what covers the rest.
    MakeUnusualWorld(world, 8);
    const std::string text = ParmsTextOf(world);

    SurfMap read;
    EXPECT_EQ(ReadParmsText(read, text), 0);
    // Equal text after the read shows that every written field is also read. A field the reader
    // skipped would come back at its default and change the text.
    EXPECT_EQ(ParmsTextOf(read), text);
    EXPECT_EQ(read.sphericalMapping, 0);
    EXPECT_EQ(read.sourceParms.extras[7], 8.5);
    EXPECT_EQ(read.climate.axialTilt, 0.5);
    EXPECT_EQ(read.randomOrigin, 0);

    // Through a file written in place of an old one.
    const std::string path = ParmsScratchPath("world.srf");
    // The file starts out holding other bytes, so the write must replace them entirely, not append
    // or leave a tail.
    std::ofstream(path) << "old";
    ASSERT_EQ(world.WriteParmsFile(path), 0);
    // Opened in binary so the comparison sees the exact bytes, with no newline translation.
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
    // A path under a subdirectory named missing. Writing it gives -1 and reading it gives -2, so
    // callers can tell the two failures apart.
    const std::string missing = ParmsScratchPath("missing/x.srf");
    EXPECT_EQ(world.WriteParmsFile(missing), -1);
    EXPECT_EQ(read.ReadParmsFile(missing), -2);
}

TEST(SurfMapParms, ReadingTakesLinesInAnyOrderAndKeepsWhatIsMissing)
{
    SurfMap world;
    world.exponentAbove = 3;
    world.mirrorLatitude = 1;
    world.sphericalMapping = 0;
    world.axisRotate = 0;
    world.sourceParms.extras[5] = 42;
    // Lines before FracParms are applied, unknown keys are skipped, and the sixth World value
    // 2*20000 is expected back as 40000, so the reader evaluates the product. Procedural fills H,
    // lacunarity, octaves and then extras[0] and extras[1]. The second Axis value is the axis
    // latitude.
    const std::string text = "Unknown 1 2 3\n"
                             "World 60, -100, 8000, -8000, 1.5, 2*20000, 0\n"
                             "Axis 10, 20\n"
                             "Seed 99\n"
                             "Type 1\n"
                             "Procedural 0.5, 3, 8, 4, 5\n"
                             "FracParms\n"
                             "FracParmsEnd\n"
                             "Seed 5\n";
    EXPECT_EQ(ReadParmsText(world, text), 0);
    // Reading stops at FracParmsEnd, so the later Seed 5 never overrides 99.
    EXPECT_EQ(world.sourceParms.seed, 99); // nothing after the end is read
    EXPECT_EQ(world.circumference, 40000.0);
    EXPECT_EQ(world.shapingOn, 0);
    EXPECT_EQ(world.basisId, 1);
    EXPECT_EQ(world.sourceParms.lacunarity, 3.0);
    EXPECT_EQ(world.sourceParms.extras[1], 5.0);
    EXPECT_EQ(world.axisLatitude, 20.0);
    // Optional tails and a missing "Misc" line leave their fields.
    EXPECT_EQ(world.sphericalMapping, 0);
    EXPECT_EQ(world.axisRotate, 0);
    // The Procedural line gave only five values, so extras[5] keeps the 42 set before the read.
    EXPECT_EQ(world.sourceParms.extras[5], 42.0);
    EXPECT_EQ(world.exponentAbove, 3.0);
    EXPECT_EQ(world.mirrorLatitude, 1);
}

TEST(SurfMapParms, BadValuesAndAnEarlyEnd)
{
    struct Case {
        const char* text;
        int result;
        std::function<void(const SurfMap&)> check;
    };
    // Each case reads its text into a fresh default world, then checks the return and the fields
    // that show where reading stopped or what it skipped.
    const Case cases[] = {
        // A lacunarity that is not above 0 keeps the old one; the others are read.
        {"Procedural 0.5, 0, 8, 1, 2\nFracParmsEnd", 0,
         [](const SurfMap& w) {
             // The zero lacunarity keeps the default 2, while octaves 8 after it is still read.
             // One refused value does not end the line.
             EXPECT_EQ(w.sourceParms.lacunarity, 2.0);
             EXPECT_EQ(w.sourceParms.octaves, 8.0);
         }},
        {"Procedural 0.5, -2, 8, 1, 2\nFracParmsEnd", 0,
         [](const SurfMap& w) { EXPECT_EQ(w.sourceParms.lacunarity, 2.0); }},
        {"Procedural 0.5, 0.000004, 8, 1, 2\nFracParmsEnd", 0, // written back it would be 0.00000
         [](const SurfMap& w) { EXPECT_EQ(w.sourceParms.lacunarity, 2.0); }},
        {"Procedural 0.5, 0.1, 8, 1, 2\nFracParmsEnd", 0,
         [](const SurfMap& w) { EXPECT_EQ(w.sourceParms.lacunarity, 0.1); }},
        // A value that does not parse keeps its field; one that overflows takes its default.
        {"Position 1, (, 3\nRange 1e400, 5, 6\nFracParmsEnd", 0,
         [](const SurfMap& w) {
             // The unparsable "(" leaves originY at its default -10 while originX takes 1. The
             // overflowing 1e400 sends scaleX to its default 2, and scaleZ still reads 6.
             EXPECT_EQ(w.originX, 1.0);
             EXPECT_EQ(w.originY, -10.0);
             EXPECT_EQ(w.scaleX, 2.0);
             EXPECT_EQ(w.scaleZ, 6.0);
         }},
        // The text ends before "FracParmsEnd": -1, what was read is kept.
        {"FracParms\nSeed 31\nMisc 2, 0.5, 1, 1, 0\n", -1,
         [](const SurfMap& w) {
             // No FracParmsEnd, so the result is -1, yet Seed 31 and the fourth Misc value, the
             // longitude mirror flag, were already applied.
             EXPECT_EQ(w.sourceParms.seed, 31);
             EXPECT_EQ(w.mirrorLongitude, 1);
         }},
        {"World 50, -10, 7000", -1,
         [](const SurfMap& w) {
             // A World line cut after three values: water 50, shelf -10 and peak 7000 are read,
             // and minAltitude keeps its default because nothing follows.
             EXPECT_EQ(w.waterPercent, 50.0);
             EXPECT_EQ(w.maxAltitude, 7000.0);
             EXPECT_EQ(w.minAltitude, -9144.000113010406);
         }},
        {"", -1, [](const SurfMap& w) { EXPECT_EQ(ParmsTextOf(w), kDefaultText); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new world per case, so no case sees fields changed by an earlier one.
        SurfMap world;
        EXPECT_EQ(ReadParmsText(world, c.text), c.result);
        c.check(world);
    }
}

// ---- command-line values ----

namespace {

// The fields of a "parms=" list in their order, as doubles.
// A value for every item of a parms= list, each within its range and other than the default
// world's.
const char* const kDistinctItems[] = {
    "101", "40000.5", "60.5", "8000.5", "-7000.5", "2.5", "0", "1.5", "2.5", "3.5", "4.5", "5.5", "6.5", "0",
    "-200.5", "115", "0.75", "2.5", "9.5", "1.5", "2.5", "3.5", "4.5", "5.5", "6.5", "7.5", "8.5", "10.5", "20.5",
    "1.5", "0.5", "1", "1", "1.5", "2.5", "0.5", "0.5", "40.5", "10.5", "70.5", "120.5"};

// Joins the first n items with commas and no blanks. For example, n = 3 gives "101,40000.5,60.5".
// Requires n to be at most the table's 41 entries.
std::string DistinctList(size_t n)
{
    std::string text;
    for (size_t k = 0; k < n; ++k)
        text += (k ? "," : "") + std::string(kDistinctItems[k]);
    return text;
}

// Reads each field a parms= list sets, in list order, as a double: index k reads the field that
// item k + 1 sets. That is 19 named fields, eight noise extras, six axis, exponent and mirror
// fields, and eight climate model values, 41 in all.
std::vector<std::function<double(const SurfMap&)>> ParmsFields()
{
    std::vector<std::function<double(const SurfMap&)>> f = {
        [](const SurfMap& w) { return w.sourceParms.seed; },
        [](const SurfMap& w) { return w.circumference; },
        [](const SurfMap& w) { return w.waterPercent; },
        [](const SurfMap& w) { return w.maxAltitude; },
        [](const SurfMap& w) { return w.minAltitude; },
        [](const SurfMap& w) { return w.landSize; },
        [](const SurfMap& w) { return w.randomOrigin; },
        [](const SurfMap& w) { return w.originX; },
        [](const SurfMap& w) { return w.originY; },
        [](const SurfMap& w) { return w.originZ; },
        [](const SurfMap& w) { return w.scaleX; },
        [](const SurfMap& w) { return w.scaleY; },
        [](const SurfMap& w) { return w.scaleZ; },
        [](const SurfMap& w) { return w.shapingOn; },
        [](const SurfMap& w) { return w.shelfAltitude; },
        [](const SurfMap& w) { return w.basisId; },
        [](const SurfMap& w) { return w.sourceParms.H; },
        [](const SurfMap& w) { return w.sourceParms.lacunarity; },
        [](const SurfMap& w) { return w.sourceParms.octaves; },
    };
    // Items 20 to 27 go to extras[0] through extras[7]; the refusal messages call item 20 noise
    // parameter 1.
    for (int i = 0; i < 8; ++i)
        f.push_back([i](const SurfMap& w) { return w.sourceParms.extras[i]; });
    f.push_back([](const SurfMap& w) { return w.axisLongitude; });
    f.push_back([](const SurfMap& w) { return w.axisLatitude; });
    f.push_back([](const SurfMap& w) { return w.exponentAbove; });
    f.push_back([](const SurfMap& w) { return w.exponentBelow; });
    f.push_back([](const SurfMap& w) { return w.mirrorLatitude; });
    f.push_back([](const SurfMap& w) { return w.mirrorLongitude; });
    // Items 34 to 41 go to the climate model, read back by index through GetModelDouble.
    for (int i = 0; i < 8; ++i)
        f.push_back([i](const SurfMap& w) { return w.climate.GetModelDouble(i); });
    return f;
}

} // namespace

TEST(SurfMapParms, ParmsListsCutShortAtEveryItem)
{
    const auto fields = ParmsFields();
    ASSERT_EQ(fields.size(), 41u);
    const SurfMap defaults;
    // For each length n, the first n fields must take the given items and the rest must equal a
    // default world's. This shows each item reaches its own field and a short list leaves the
    // others alone.
    for (size_t n = 1; n <= fields.size(); ++n) {
        SCOPED_TRACE(n);
        // The item table and the accessor list must grow together; adding a list item means adding
        // to both.
        ASSERT_EQ(std::size(kDistinctItems), fields.size());
        const std::string text = DistinctList(n);
        SurfMap world;
        world.sphericalMapping = 0;
        ASSERT_EQ(ParseTempRainParam(world, text), 0);
        // Any accepted list, even of one item, sets sphericalMapping to 1, starting here from 0.
        EXPECT_EQ(world.sphericalMapping, 1);
        for (size_t k = 0; k < fields.size(); ++k) {
            // The expected value is parsed from the same text, and every item differs from the
            // default, so a field left unset would fail whenever k < n.
            const double given = std::strtod(kDistinctItems[k], nullptr);
            EXPECT_EQ(fields[k](world), k < n ? given : fields[k](defaults)) << "item " << k;
        }
    }
}

// Items are read whole: blanks around them, a list that ends in commas, the ends of the int
// range and the forms' keys in any case are taken as written.
TEST(SurfMapParms, ParmsItemsAreTakenAsWritten)
{
    struct Case {
        const char* text;
        int seed;
        double circumference;
        double waterPercent;
    };
    // Blanks and tabs around items are dropped, trailing commas and blank trailing items are
    // ignored, the int limits read exactly, and a leading + or an exponent is accepted. Missing
    // items keep the defaults 40233.60049724579 and 70.
    const Case cases[] = {
        {"77", 77, 40233.60049724579, 70.0},
        {" 12 , 8.5 ,\t60 ", 12, 8.5, 60.0},
        {"5,6,", 5, 6.0, 70.0},
        {"5,6,,, ,", 5, 6.0, 70.0},
        {"2147483647,1e7,100", INT_MAX, 1e7, 100.0},
        {"-2147483648, 7", INT_MIN, 7.0, 70.0},
        {"+3,1e3,5e1", 3, 1000.0, 50.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SurfMap world;
        ASSERT_EQ(ParseTempRainParam(world, c.text), 0);
        EXPECT_EQ(world.sourceParms.seed, c.seed);
        EXPECT_EQ(world.circumference, c.circumference);
        EXPECT_EQ(world.waterPercent, c.waterPercent);
    }
    SurfMap world;
    // The form keys match in any case: TEMP= sets the fixed mean temperature and Rain= sets the
    // rainfall noise.
    ASSERT_EQ(ParseTempRainParam(world, "TEMP=3"), 0);
    EXPECT_EQ(world.climate.fixedMeanTemperature, 3.0);
    ASSERT_EQ(ParseTempRainParam(world, "Rain=4"), 0);
    EXPECT_EQ(world.climate.rainfallNoise, 4.0);
    // Seventeen items ending at roughness 0.5, so 2.75 is item 18, lacunarity, and 9 is item 19,
    // octaves.
    const std::string head = "1,2,3,4,5,6,0,8,9,10,11,12,13,1,15,0,0.5,";
    ASSERT_EQ(ParseTempRainParam(world, head + "2.75,9"), 0);
    EXPECT_EQ(world.sourceParms.lacunarity, 2.75);
    EXPECT_EQ(world.sourceParms.octaves, 9.0);
}

TEST(SurfMapParms, TemperatureAndRainfallValues)
{
    SurfMap world;
    world.sphericalMapping = 0;
    // temp= sets up to three values in order: fixed mean temperature, latitude range and
    // temperature noise. It also turns useFixedTemperature on and sets sphericalMapping to 1.
    ParseTempRainParam(world, "temp=21.5,40,12");
    EXPECT_EQ(world.climate.fixedMeanTemperature, 21.5);
    EXPECT_EQ(world.climate.useFixedTemperature, 1);
    EXPECT_EQ(world.climate.latitudeRange, 40.0);
    EXPECT_EQ(world.climate.temperatureNoise, 12.0);
    EXPECT_EQ(world.sphericalMapping, 1);
    // The fixed temperature is what the climate model now starts from.
    double rainfall, kelvin;
    int cls;
    // After one evaluation, the model's base temperature is the fixed mean in kelvin: 21.5 +
    // 273.15 = 294.65.
    world.climate.EvaluateClimate(0, 0, 0, rainfall, kelvin, cls, 0, 0, 0, -1, 0, 0, 0);
    EXPECT_DOUBLE_EQ(world.climate.baseTemperature, 21.5 + 273.15);

    // A one-item temp= changes only the mean; the latitude range keeps 40.
    ParseTempRainParam(world, "temp=-5");
    EXPECT_EQ(world.climate.fixedMeanTemperature, -5.0);
    EXPECT_EQ(world.climate.latitudeRange, 40.0);

    // rain= sets the rainfall noise and then the base rainfall, and leaves the seed at its default
    // 12345.
    ParseTempRainParam(world, "rain=60,110");
    EXPECT_EQ(world.climate.rainfallNoise, 60.0);
    EXPECT_EQ(world.climate.rainfallBase, 110.0);
    EXPECT_EQ(world.sourceParms.seed, 12345);
    // An empty first item refuses the whole value, so the rainfall noise stays 60.
    ParseTempRainParam(world, "rain=,5");
    EXPECT_EQ(world.climate.rainfallNoise, 60.0);
}

// The three forms together set what each sets; a second value of one form, or an item that
// sets what an earlier value set, refuses them all and says which value.
TEST(SurfMapParms, FormsCombineAndARepeatIsRefused)
{
    SurfMap world;
    ParmsReading reading;
    // Each string is one value in one form, and the reading records how the parse went.
    ASSERT_EQ(ParseWorldParms(world, {"temp=-30,10", "rain=0.5,80", "77,40000"}, &reading), 0);
    // Items across all values: two each from temp=, rain= and the list, six in all.
    EXPECT_EQ(reading.numbers, 6);
    EXPECT_EQ(world.climate.fixedMeanTemperature, -30.0);
    EXPECT_EQ(world.climate.useFixedTemperature, 1);
    EXPECT_EQ(world.climate.latitudeRange, 10.0);
    EXPECT_EQ(world.climate.rainfallNoise, 0.5);
    EXPECT_EQ(world.climate.rainfallBase, 80.0);
    EXPECT_EQ(world.sourceParms.seed, 77);
    EXPECT_EQ(world.circumference, 40000.0);

    // Thirty-eight items reach the fifth climate model value, so the list overlaps what temp= and
    // rain= set.
    const std::string list38 = DistinctList(38);
    struct Case {
        std::vector<std::string> values;
        size_t refusedValue;
        std::string refused;
    };
    // refusedValue is the zero-based index of the value blamed. RAIN=2 counts as a second rain=
    // despite its case. A list of 40 items reaches the random rainfall that rain=1 already set.
    const Case cases[] = {
        {{"temp=-30,10", "temp=5"}, 1, "a second temp= value (\"temp=-30,10\" came first): give each form once"},
        {{"rain=1", "77", "RAIN=2"}, 2, "a second rain= value (\"rain=1\" came first): give each form once"},
        {{"77", "rain=1", "78"}, 2, "a second list of world parameters (\"77\" came first): give each form once"},
        {{list38, "temp=5,6"}, 1, "item 2: the temperature variance is set by \"" + list38 + "\" as well"},
        {{"rain=1", list38 + ",39,40"}, 1, "item 40: the random rainfall is set by \"rain=1\" as well"},
        {{"temp=5", "rain=1", "1,nan"}, 2, "item 2: world size \"nan\" is not a number between 1e-05 and "
                                           "1e+07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        SurfMap unchanged;
        unchanged.sphericalMapping = 0;
        const std::string before = ParmsTextOf(unchanged);
        // Refusal is all or nothing: even when earlier values were fine, none of them is applied.
        EXPECT_EQ(ParseWorldParms(unchanged, c.values, &reading), -1);
        EXPECT_EQ(reading.refusedValue, c.refusedValue);
        EXPECT_EQ(reading.refused, c.refused);
        EXPECT_EQ(ParmsTextOf(unchanged), before);
        // The first case's valid temp= would have set this flag; it stays 0 because the whole call
        // was refused.
        EXPECT_EQ(unchanged.climate.useFixedTemperature, 0);
    }
}

// Every int of the block at the ends of the int range reads back as written (the fuzzer
// found a value at INT_MIN that read back one higher); a flag is 0 or 1, and one that is
// neither (the list refuses it) takes its default with a note; past the int range, or not
// whole, an integer keeps its value with a note.
TEST(SurfMapParms, IntegersAtTheEndsOfTheRangeReadBackAsWritten)
{
    // Both ends of the int range and their neighbours, written into several int fields and read
    // back.
    for (int v : {INT_MIN, INT_MIN + 1, -1, INT_MAX - 1, INT_MAX}) {
        SCOPED_TRACE(v);
        SurfMap world;
        world.basisId = world.sphericalMapping = world.sourceParms.seed = v;
        world.axisRotate = world.axisShiftsGrids = v;
        // The reread text must match byte for byte, so no int may drift by one on the way.
        const std::string text = ParmsTextOf(world);
        SurfMap read;
        ASSERT_EQ(ReadParmsText(read, text), 0);
        EXPECT_EQ(read.sourceParms.seed, v);
        EXPECT_EQ(read.basisId, v);
        EXPECT_EQ(ParmsTextOf(read), text);
    }
    SurfMap world;
    // The list form takes INT_MIN for the seed as well.
    EXPECT_EQ(ParseTempRainParam(world, "-2147483648,2,3,4,5,6,1"), 0);
    EXPECT_EQ(world.sourceParms.seed, INT_MIN);
    const SurfMap defaults;
    struct Case {
        const char* text;
        const char* note;
    };
    // Each block line holds one bad value. ReadParms still returns 0, gives exactly this one note,
    // and the field keeps its value or takes its default. A bad flag or an out-of-range lacunarity
    // takes the default, while a value that is not a whole int, or not wholly a number, keeps the
    // field as it was.
    const Case cases[] = {
        {"Misc 1, 1, 7, 0, 1", "The world's mirror latitude flag 7 is neither 0 nor 1: the default 0 is used instead."},
        {"Misc 1, 1, 0, 0, 3e9", "The world's random origin 3000000000 is not a whole number between -2147483648 and "
                                 "2147483647: it stays 1."},
        {"Seed -3e9", "The world's seed -3000000000 is not a whole number between -2147483648 and 2147483647: it "
                      "stays 12345."},
        {"Seed 12.5", "The world's seed 12.5 is not a whole number between -2147483648 and 2147483647: it stays "
                      "12345."},
        {"Seed 9223372036854775808", "The world's seed 9.2233720368547758e+18 is not a whole number between "
                                     "-2147483648 and 2147483647: it stays 12345."},
        {"Seed nan", "The world's seed \"nan\" is not a whole number: it stays 12345."},
        {"Seed 12abc", "The world's seed \"12\" is followed by \"abc\", which is not part of a number: it stays 12345."},
        {"Procedural 12abc, 2, 12", "The world's roughness \"12\" is followed by \"abc\", which is not part of a number: "
                                    "it stays 1."},
        {"World 0.5abc, -300, 9000, -9000, 1.2, 40000, 1", "The world's percent sea \"0.5\" is followed by \"abc\", "
                                                            "which is not part of a number: it stays 70."},
        {"Procedural 1, 0, 12", "The world's lacunarity 0 is outside 0.1 to 12: the default 2 is used instead."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SurfMap read;
        CTokenizer tokenizer;
        // Read through ReadParms on a tokenizer, not ReadParmsText, to collect the notes.
        ASSERT_EQ(tokenizer.OpenText(std::string("FracParms\n") + c.text + "\nFracParmsEnd\n", false), 0);
        std::vector<std::string> notes;
        ASSERT_EQ(read.ReadParms(tokenizer, &notes), 0);
        EXPECT_EQ(notes, std::vector<std::string>{c.note});
        // The world is fresh, so keeping a value and taking a default both show up as these six
        // fields equal to a default world's.
        EXPECT_EQ(read.sourceParms.seed, defaults.sourceParms.seed);
        EXPECT_EQ(read.randomOrigin, defaults.randomOrigin);
        EXPECT_EQ(read.mirrorLatitude, defaults.mirrorLatitude);
        EXPECT_EQ(read.sourceParms.H, defaults.sourceParms.H);
        EXPECT_EQ(read.sourceParms.lacunarity, defaults.sourceParms.lacunarity);
        EXPECT_EQ(read.waterPercent, defaults.waterPercent);
    }
    // The values after a number with a word are read.
    SurfMap read;
    CTokenizer tokenizer;
    // The bad first value does not stop the line: lacunarity 3 and octaves 14 after it are read.
    ASSERT_EQ(tokenizer.OpenText("FracParms\nProcedural 12abc, 3, 14\nFracParmsEnd\n", false), 0);
    std::vector<std::string> notes;
    ASSERT_EQ(read.ReadParms(tokenizer, &notes), 0);
    EXPECT_EQ(read.sourceParms.lacunarity, 3.0);
    EXPECT_EQ(read.sourceParms.octaves, 14.0);
}

// Every item is used or the whole value is refused: an item that is not wholly a number, a
// number the world cannot hold (not finite, beyond single precision, a size not above 0, a
// lacunarity the noise cannot use), an integer item that is not a whole int, an empty item
// before others, more items than the form sets, no item at all. The world stays as it was
// and the reading says which item and why.
TEST(SurfMapParms, ValuesTheWorldCannotHoldRefuseTheList)
{
    // Range texts shared by the expected refusal messages below.
    const std::string heights = "between -1e+07 and 1e+07";
    const std::string sizes = "between 1e-05 and 1e+07";
    const std::string flags = "between 0 and 1";
    const std::string ints = "between -2147483648 and 2147483647";
    // All 41 items plus a 42nd, one more than the list form sets.
    const std::string longList = DistinctList(std::size(kDistinctItems)) + ",42";
    struct Case {
        std::string text;
        std::string refused;
    };
    // Only the first bad item is named. For example, "1,nan,inf,-inf,1e400" is refused at item 2
    // and the later items are never reported. Emptiness counts only before other items; trailing
    // blanks were accepted earlier.
    const Case cases[] = {
        {"1,nan,inf,-inf,1e400", "item 2: world size \"nan\" is not a number " + sizes},
        {"1,inf", "item 2: world size \"inf\" is not a number " + sizes},
        {"1,1e400", "item 2: world size \"1e400\" is not a number " + sizes},
        {"1,0", "item 2: world size \"0\" is not a number " + sizes},
        {"1,-40000", "item 2: world size \"-40000\" is not a number " + sizes},
        {"1,abc", "item 2: world size \"abc\" is not a number " + sizes},
        {"1,40000,70,1e40", "item 4: highest peak \"1e40\" is not a number " + heights},
        {"1,40000,70,3e38", "item 4: highest peak \"3e38\" is not a number " + heights},
        {"1,40000,70,9000,-3.5e38", "item 5: lowest depth \"-3.5e38\" is not a number " + heights},
        {"1,40000,70,9000,-9000,-3e38", "item 6: land size \"-3e38\" is not a number between 1 and 10"},
        {"1,2,3,4,5,6,0,8,9,10,11,12,13,1,15,16,1,nan", "item 18: lacunarity \"nan\" is not a number between 0.1 and 12"},
        {"1,2,3,4,5,6,0,8,9,3e38", "item 10: basis position z \"3e38\" is not a number between -1e+06 and 1e+06"},
        {"1,2,3,4,5,6,0,8,9,10,11,12,13,1,15,16,-3e38", "item 17: roughness \"-3e38\" is not a number between 0.01 "
                                                         "and 1.49"},
        {"1,2,3,4,5,6,0,8,9,10,11,12,13,1,15,16,1,2,3e38", "item 19: octaves \"3e38\" is not a number between 1 and "
                                                            "20"},
        {"1,2,3,4,5,6,0,8,9,10,11,12,13,1,15,16,1,2,12,3e38", "item 20: noise parameter 1 \"3e38\" is not a number "
                                                               "between -1000 and 1000"},
        {"temp=inf", "item 1: base temperature \"inf\" is not a number between -1000 and 1000"},
        {"temp=3e38", "item 1: base temperature \"3e38\" is not a number between -1000 and 1000"},
        {"temp=10,nan", "item 2: temperature variance \"nan\" is not a number between 0 and 1000"},
        {"rain=5,-1e39", "item 2: base rainfall \"-1e39\" is not a number between 0 and 100000"},
        {"rain=5,-5", "item 2: base rainfall \"-5\" is not a number between 0 and 100000"},
        // Text that is no number, or more than one.
        {"77,40000,60,abc", "item 4: highest peak \"abc\" is not a number " + heights},
        {"5,6x", "item 2: world size \"6x\" is not a number " + sizes},
        {"5,6,7 8", "item 3: percent sea \"7 8\" is not a number between 0 and 100"},
        {"temp=abc", "item 1: base temperature \"abc\" is not a number between -1000 and 1000"},
        {"rain=x,y", "item 1: random rainfall \"x\" is not a number between 0 and 100000"},
        {"abc", "item 1: seed \"abc\" is not a whole number " + ints},
        {"12.9,8", "item 1: seed \"12.9\" is not a whole number " + ints},
        {"99999999999", "item 1: seed \"99999999999\" is not a whole number " + ints},
        {"1,2,3,4,5,6,-2147483649", "item 7: random origin \"-2147483649\" is not a whole number " + flags},
        {"1,2,3,4,5,6,2", "item 7: random origin \"2\" is not a whole number " + flags},
        {"1,2,3,4,5,6,0,8,9,10,11,12,13,1e3", "item 14: shaping \"1e3\" is not a whole number " + flags},
        {"1,2,3,4,5,6,0,8,9,10,11,12,13,1,15,16,1,0", "item 18: lacunarity \"0\" is not a number between 0.1 and 12"},
        {"1,2,3,4,5,6,0,8,9,10,11,12,13,1,15,16,1,1e-5", "item 18: lacunarity \"1e-5\" is not a number between 0.1 "
                                                          "and 12"},
        {"1,2,3,4,5,6,0,8,9,10,11,12,13,1,15,16,1,2,12,1,2,0,1,1,1,1,1,0,0,1.75,0.6,7",
         "item 32: mirror latitude \"7\" is not a whole number " + flags},
        // Items that would be dropped.
        {"5,,7", "item 2 is empty"},
        {"5, ,7", "item 2 is empty"},
        {"rain=,5", "item 1 is empty"},
        {"temp=20,30,40,50", "item 4: the temp= value sets 3 values at most"},
        {"rain=1,2,3", "item 3: the rain= value sets 2 values at most"},
        {longList, "item 42: the list of world parameters sets 41 values at most"},
        {"", "no number in them"},
        {",", "no number in them"},
        {"temp=", "no number in them"},
        // A fuzzer's input (a list whose randomOrigin once read back other than written):
        // its first item is no number.
        {"\xe2 238,40000,65,8\xd6" "00,-0000 0008362165,8\xd6" "00,-00005342149973,1.5",
         "item 1: seed \"\xe2 238\" is not a whole number " + ints},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SurfMap world;
        // Starting from 0, so the check below shows a refused list does not set the flag that an
        // accepted one sets.
        world.sphericalMapping = 0;
        const std::string before = ParmsTextOf(world);
        ParmsReading reading;
        // Every case must return -1 and leave the whole written text as it was.
        EXPECT_EQ(ParseTempRainParam(world, c.text, &reading), -1);
        EXPECT_EQ(reading.refused, c.refused);
        EXPECT_EQ(ParmsTextOf(world), before);
        EXPECT_EQ(world.sphericalMapping, 0);
        EXPECT_EQ(world.climate.useFixedTemperature, 0);
    }
    // The ends of the ranges are taken.
    SurfMap world;
    // The range ends are inclusive: a world size of exactly 1e-05 and a peak of exactly 1e7 are
    // taken.
    EXPECT_EQ(ParseTempRainParam(world, "1,0.00001,70,1e7,-1e7"), 0);
    EXPECT_EQ(world.circumference, 0.00001);
    EXPECT_EQ(world.maxAltitude, 1e7);
}

// A block holding numbers the world cannot hold (as earlier versions wrote them: "inf",
// "-nan", 1e40) reads with each replaced by its default and a note; the values after them
// are read.
TEST(SurfMapParms, BlockValuesTheWorldCannotHoldTakeTheirDefaults)
{
    SurfMap world;
    CTokenizer tokenizer;
    // Unlike the list form, a block does not refuse: inf, -nan, 0, 1e40, -INF and the overflowing
    // 1e400 each take their field's default with a note, while the in-range values around them are
    // read.
    ASSERT_EQ(tokenizer.OpenText("FracParms\n"
                                 "World 50, -200, inf, -nan, 1.5, 0, 0\n"
                                 "Range 1e40, -INF, 3\n"
                                 "Climate 1, 1, 0.3, 0.4, 50, 16, 80, 1e400\n"
                                 "FracParmsEnd\n",
                                 false),
              0);
    std::vector<std::string> replaced;
    EXPECT_EQ(world.ReadParms(tokenizer, &replaced), 0);
    const SurfMap defaults;
    EXPECT_EQ(world.waterPercent, 50.0);
    EXPECT_EQ(world.shelfAltitude, -200.0);
    EXPECT_EQ(world.maxAltitude, defaults.maxAltitude);
    EXPECT_EQ(world.minAltitude, defaults.minAltitude);
    EXPECT_EQ(world.landSize, 1.5);
    EXPECT_EQ(world.circumference, defaults.circumference);
    EXPECT_EQ(world.shapingOn, 0);
    EXPECT_EQ(world.scaleX, 2.0);
    EXPECT_EQ(world.scaleY, 2.0);
    EXPECT_EQ(world.scaleZ, 3.0);
    EXPECT_EQ(world.climate.rainfallBase, defaults.climate.rainfallBase);
    // The notes are compared as an exact list in this order; the world size note comes first
    // although it is the sixth World value.
    EXPECT_EQ(replaced, (std::vector<std::string>{
                            "The world's world size 0 is outside 1e-05 to 1e+07: the default 40233.6 is used "
                            "instead.",
                            "The world's highest peak inf is outside -1e+07 to 1e+07: the default 9144 is used "
                            "instead.",
                            "The world's lowest depth nan is outside -1e+07 to 1e+07: the default -9144 is used "
                            "instead.",
                            "The world's basis scale x 1e+40 is outside -1e+06 to 1e+06: the default 2 is used "
                            "instead.",
                            "The world's basis scale y inf is outside -1e+06 to 1e+06: the default 2 is used "
                            "instead.",
                            "The world's base rainfall inf is outside 0 to 100000: the default 130 is used instead.",
                        }));
    // What it writes reads back with nothing to replace.
    SurfMap again;
    CTokenizer text;
    // The repaired world is written and read again.
    ASSERT_EQ(text.OpenText(ParmsTextOf(world), false), 0);
    replaced.clear();
    EXPECT_EQ(again.ReadParms(text, &replaced), 0);
    // No notes on the second read: every replaced value is now within its range, and the text is
    // stable.
    EXPECT_TRUE(replaced.empty());
    EXPECT_EQ(ParmsTextOf(again), ParmsTextOf(world));
}

