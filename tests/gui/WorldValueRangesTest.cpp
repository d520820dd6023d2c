// Every number of a world has one range (world/WorldValues.h), and every reader takes its ends
// and refuses just outside them, naming the value and the range: the command line's parms=,
// the parameter text of Default.srf, a .kvw world and the World Settings pages (in either
// unit system). A world at any end, and at every low or every high end together, renders
// without a window to finite altitudes and writes an MDR raster without NaN or infinity.
#include "BatchRunFixtures.h"
#include "DocumentFixtures.h"
#include "QtTestApp.h"
#include "WorldFixtures.h"
#include "WorldSheetFixtures.h"

#include "base/DisplayUnits.h"
#include "base/Progress.h"
#include "document/CKVDoc.h"
#include "gui/sheets/CWorldEditPages.h"
#include "gui/sheets/CWorldEditSheet.h"
#include "platform/CLocale.h"
#include "shading/ShaderRegistry.h"
#include "view/CKVView.h"
#include "view/DocumentAdapter.h"
#include "view/WorldSettingsValues.h"
#include "world/SurfMapParms.h"
#include "world/WorldValues.h"

#include <QLineEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace kv;
namespace fs = std::filesystem;

namespace {

// The items of a parms= list in their order: the world value each sets, or for an integer
// item the text the lists below give it.
struct ListItem {
    const char* field;
    const char* whole;
};
const ListItem kListItems[] = {
    {nullptr, "1"}, // seed
    {"world size", nullptr},
    {"percent sea", nullptr},
    {"highest peak", nullptr},
    {"lowest depth", nullptr},
    {"land size", nullptr},
    {nullptr, "0"}, // random origin: off, so that the basis values are used
    {"basis position x", nullptr},
    {"basis position y", nullptr},
    {"basis position z", nullptr},
    {"basis scale x", nullptr},
    {"basis scale y", nullptr},
    {"basis scale z", nullptr},
    {nullptr, "1"}, // shaping
    {"continental shelf level", nullptr},
    {nullptr, "0"}, // basis
    {"roughness", nullptr},
    {"lacunarity", nullptr},
    {"octaves", nullptr},
    {"noise parameter 1", nullptr},
    {"noise parameter 2", nullptr},
    {"noise parameter 3", nullptr},
    {"noise parameter 4", nullptr},
    {"noise parameter 5", nullptr},
    {"noise parameter 6", nullptr},
    {"noise parameter 7", nullptr},
    {"noise parameter 8", nullptr},
    {"north pole longitude", nullptr},
    {"north pole latitude", nullptr},
    {"exponent above sea level", nullptr},
    {"exponent below sea level", nullptr},
    {nullptr, "0"}, // mirror latitude
    {nullptr, "0"}, // mirror longitude
    {"light", nullptr},
    {"greenhouse", nullptr},
    {"albedo", nullptr},
    {"axis tilt", nullptr},
    {"temperature variance", nullptr},
    {"random temperature", nullptr},
    {"random rainfall", nullptr},
    {"base rainfall", nullptr},
};

std::string Exact(double v) { return FormatC("%.17g", v); }

const WorldValueField& Named(const std::string& name)
{
    for (const WorldValueField& f : WorldValueFields())
        if (name == f.name)
            return f;
    ADD_FAILURE() << "no world value named " << name;
    return WorldValueFields()[0];
}

// The parms= values that set every world value to `value(field)` (the base temperature
// through temp=).
std::vector<std::string> ParmsFor(const std::function<double(const WorldValueField&)>& value)
{
    std::string list;
    for (const ListItem& item : kListItems) {
        if (!list.empty())
            list += ",";
        list += item.whole ? item.whole : Exact(value(Named(item.field)));
    }
    return {list, "temp=" + Exact(value(Named("base temperature")))};
}

// The parms= values that set `field` to `v`, every other value as the default world has it.
std::vector<std::string> ParmsWith(const WorldValueField& field, double v)
{
    SurfMap defaults;
    return ParmsFor([&](const WorldValueField& f) { return &f == &field ? v : f.field(defaults); });
}

// The ends of a range and a step beyond each, large enough to show in five decimals.
struct Row {
    const char* end;
    double value;
    bool inside;
};
std::vector<Row> RowsOf(const WorldValueField& f)
{
    auto beyond = [](double end) { return std::max(std::fabs(end) * 1e-3, 1e-3); };
    return {{"lowest", f.Lowest(), true},
            {"highest", f.Highest(), true},
            {"below the lowest", f.Lowest() - beyond(f.Lowest()), false},
            {"above the highest", f.Highest() + beyond(f.Highest()), false}};
}

std::string RangeText(const WorldValueField& f) { return FormatC("%g and %g", f.Lowest(), f.Highest()); }

} // namespace

// parms=: each end taken as given, just outside refused naming the value and its range.
TEST(WorldValueRanges, TheCommandLineTakesEachEndAndRefusesBeyond)
{
    RegisterBuiltinSources();
    ASSERT_EQ(std::size(kListItems), 41u);
    for (const WorldValueField& f : WorldValueFields()) {
        for (const Row& row : RowsOf(f)) {
            SCOPED_TRACE(std::string(f.name) + " " + row.end);
            SurfMap world;
            ParmsReading reading;
            const int result = ParseWorldParms(world, ParmsWith(f, row.value), &reading);
            if (row.inside) {
                ASSERT_EQ(result, 0) << reading.refused;
                EXPECT_EQ(f.field(world), row.value);
            } else {
                ASSERT_EQ(result, -1);
                EXPECT_NE(reading.refused.find(std::string(f.name) + " \""), std::string::npos) << reading.refused;
                EXPECT_NE(reading.refused.find(RangeText(f)), std::string::npos) << reading.refused;
            }
        }
    }
    // The 0-or-1 items take 0 and 1 only; the seed any int.
    for (const char* list : {"1,40000,70,9144,-9144,1.2,2", "1,40000,70,9144,-9144,1.2,0,0,0,0,1,1,1,-1",
                             "1,40000,70,9144,-9144,1.2,0,0,0,0,1,1,1,1,-300,0,1,2,12,1,2,0,1,1,1,1,1,0,0,1.75,0.6,7"}) {
        SurfMap world;
        ParmsReading reading;
        EXPECT_EQ(ParseWorldParms(world, {list}, &reading), -1) << list;
        EXPECT_NE(reading.refused.find("is not a whole number between 0 and 1"), std::string::npos)
            << reading.refused;
    }
    SurfMap world;
    EXPECT_EQ(ParseWorldParms(world, {"-2147483648,40000,70,9144,-9144,1.2,1"}), 0);
    EXPECT_EQ(world.sourceParms.seed, INT32_MIN);
}

// Default.srf (the parameter text) and a .kvw world: each end reads back as written; just
// outside is held at the default with a note naming the value and its range. (A value a form
// does not hold, the base temperature in both and the shaping exponents in a .kvw, is left
// out for that form.)
TEST(WorldValueRanges, FilesKeepEachEndAndHoldBeyondWithANote)
{
    TestApp();
    DocumentEnvironment env;
    const std::string srf = (env.folder / "world.srf").string(), kvw = (env.folder / "world.kvw").string();
    struct Read {
        std::vector<std::string> notes;
        double value;
    };
    // The text writes five decimals: an end reads back to them.
    auto throughText = [&](const WorldValueField& f, double v) {
        SurfMap written;
        f.field(written) = v;
        EXPECT_EQ(written.WriteParmsFile(srf), 0);
        MessageRecorder messages;
        SurfMap read;
        EXPECT_EQ(read.ReadParmsFile(srf), 0);
        return Read{messages.texts, f.field(read)};
    };
    auto throughWorldFile = [&](const WorldValueField& f, double v) {
        CKVDoc doc;
        doc.OnNewDocument();
        doc.GetWorld().SetResolution(16, false);
        doc.GetWorld().randomOrigin = 0; // the basis values as given
        f.field(doc.GetWorld()) = v;
        EXPECT_TRUE(doc.OnSaveDocument(kvw));
        MessageRecorder messages;
        CKVDoc opened;
        EXPECT_TRUE(opened.OnOpenDocument(kvw));
        return Read{messages.texts, f.field(opened.GetWorld())};
    };
    SurfMap defaults;
    for (const WorldValueField& f : WorldValueFields()) {
        const double fallback = f.field(defaults);
        const double inside = f.Lowest() * 0.75 + f.Highest() * 0.25;
        for (const auto& [form, through] : {std::pair<const char*, std::function<Read(const WorldValueField&, double)>>{
                                                "Default.srf", throughText},
                                            {".kvw", throughWorldFile}}) {
            if (through(f, inside).value != inside)
                continue; // the form does not hold this value
            for (const Row& row : RowsOf(f)) {
                SCOPED_TRACE(std::string(form) + ": " + f.name + " " + row.end);
                const Read read = through(f, row.value);
                if (row.inside) {
                    EXPECT_TRUE(read.notes.empty()) << read.notes.front();
                    EXPECT_EQ(read.value, row.value);
                    continue;
                }
                ASSERT_EQ(read.notes.size(), 1u);
                EXPECT_NE(read.notes[0].find(std::string("The world's ") + f.name + " "), std::string::npos)
                    << read.notes[0];
                EXPECT_NE(read.notes[0].find(FormatC("outside %g to %g", f.Lowest(), f.Highest())), std::string::npos)
                    << read.notes[0];
                EXPECT_EQ(read.value, fallback);
            }
        }
    }
}

namespace {

// The program without a window, in a folder of its own with a private profile.
class WindowlessWorld : public kvtest::BatchRunFixture {
protected:
    // Renders the world of `parms` as a 64 x 32 MDR raster; its samples, none when the run
    // fails (`errors` says why).
    std::vector<float> Altitudes(const std::vector<std::string>& parms, std::string& errors)
    {
        fs::remove(root + "/h.mdr");
        std::string arguments = "mdr=h.mdr imgwidth=64";
        for (const std::string& p : parms)
            arguments += " 'parms=" + p + "'";
        if (Run(arguments, &errors) != 0)
            return {};
        const std::string bytes = Bytes("h.mdr");
        if (bytes.size() != 1024u + 64u * 32u * 4u)
            return {};
        std::vector<float> samples(64 * 32);
        std::memcpy(samples.data(), bytes.data() + 1024, samples.size() * sizeof(float));
        return samples;
    }
};

} // namespace

TEST_F(WindowlessWorld, EveryEndOfEveryValueRendersFinite)
{
    auto expectFinite = [&](const std::vector<std::string>& parms) {
        std::string errors;
        const std::vector<float> samples = Altitudes(parms, errors);
        ASSERT_EQ(samples.size(), 64u * 32u) << errors;
        EXPECT_EQ(errors, "");
        int notFinite = 0;
        for (float v : samples)
            notFinite += !std::isfinite(v);
        EXPECT_EQ(notFinite, 0);
    };
    for (const WorldValueField& f : WorldValueFields()) {
        for (const Row& row : RowsOf(f)) {
            if (!row.inside)
                continue;
            SCOPED_TRACE(std::string(f.name) + " " + row.end);
            expectFinite(ParmsWith(f, row.value));
        }
    }
    {
        SCOPED_TRACE("every lowest end");
        expectFinite(ParmsFor([](const WorldValueField& f) { return f.Lowest(); }));
    }
    {
        SCOPED_TRACE("every highest end");
        expectFinite(ParmsFor([](const WorldValueField& f) { return f.Highest(); }));
    }
}

namespace {

class WorldSettingsRanges : public kvtest::WorldSheetFixture {};

} // namespace

// Every value with a field of its own on the pages, at each end, in both unit systems: shown
// as a finite number, applied unchanged; typed just beyond the end (in the shown units), it is
// refused with a range whose ends, read back, lie within the value's range.
TEST_F(WorldSettingsRanges, EachEndShowsAndAppliesUnchangedAndBeyondIsRefused)
{
    struct Field {
        const char* name;
        std::function<CSheetPage*()> page;
        std::function<QLineEdit*()> edit;
    };
    CWorldEditSheet& s = *sheet;
    const Field fields[] = {
        {"world size", [&] { return s.Primary(); }, [&] { return s.Primary()->SizeEdit(); }},
        {"highest peak", [&] { return s.Primary(); }, [&] { return s.Primary()->PeakEdit(); }},
        {"lowest depth", [&] { return s.Primary(); }, [&] { return s.Primary()->DepthEdit(); }},
        {"continental shelf level", [&] { return s.Misc(); }, [&] { return s.Misc()->ShelfEdit(); }},
        {"north pole latitude", [&] { return s.Misc(); }, [&] { return s.Misc()->LatitudeEdit(); }},
        {"north pole longitude", [&] { return s.Misc(); }, [&] { return s.Misc()->LongitudeEdit(); }},
        {"basis position x", [&] { return s.FractalBasis(); }, [&] { return s.FractalBasis()->PositionEdit(0); }},
        {"basis scale z", [&] { return s.FractalBasis(); }, [&] { return s.FractalBasis()->ScaleEdit(2); }},
        {"axis tilt", [&] { return s.Temperature(); }, [&] { return s.Temperature()->TiltEdit(); }},
        {"albedo", [&] { return s.Temperature(); }, [&] { return s.Temperature()->AlbedoEdit(); }},
        {"light", [&] { return s.Temperature(); }, [&] { return s.Temperature()->LightEdit(); }},
        {"greenhouse", [&] { return s.Temperature(); }, [&] { return s.Temperature()->GreenhouseEdit(); }},
        {"base temperature", [&] { return s.Temperature(); }, [&] { return s.Temperature()->BaseEdit(); }},
        {"random temperature", [&] { return s.Temperature(); }, [&] { return s.Temperature()->RandomEdit(); }},
        {"temperature variance", [&] { return s.Temperature(); }, [&] { return s.Temperature()->VarianceEdit(); }},
        {"base rainfall", [&] { return s.Rainfall(); }, [&] { return s.Rainfall()->BaseEdit(); }},
        {"random rainfall", [&] { return s.Rainfall(); }, [&] { return s.Rainfall()->RandomEdit(); }},
    };
    // The messages of one Apply (no question: the world is unmodified before each).
    auto apply = [&] {
        doc.SetModifiedFlag(false);
        QuestionRecorder recorder;
        sheet->ApplyChanges();
        EXPECT_TRUE(recorder.asked.empty());
        return recorder.shown;
    };
    for (int units : {1, 0}) {
        for (const Field& field : fields) {
            const WorldValueField& f = Named(field.name);
            for (const Row& row : RowsOf(f)) {
                if (!row.inside)
                    continue;
                SCOPED_TRACE(std::string(field.name) + " " + row.end + (units ? " metric" : " imperial"));
                MetricUnits = units;
                doc.GetWorld().randomOrigin = 0; // the basis values as given
                f.field(doc.GetWorld()) = row.value;
                sheet->hide();
                Show();
                ShowPage(field.page());
                QLineEdit* edit = field.edit();
                const auto shown = ParseEditNumber(edit->text().toStdString());
                ASSERT_TRUE(shown.has_value()) << edit->text().toStdString();
                {
                    const std::vector<std::string> messages = apply();
                    EXPECT_TRUE(messages.empty()) << messages.front();
                    EXPECT_EQ(f.field(doc.GetWorld()), row.value);
                }
                // Just beyond this end, in the units shown.
                const double step = std::max(std::fabs(*shown) * 1e-3, 1e-3);
                edit->setText(QString::fromStdString(FormatC("%.9g", row.value == f.Lowest() ? *shown - step
                                                                                             : *shown + step)));
                const std::vector<std::string> messages = apply();
                ASSERT_EQ(messages.size(), 1u);
                double low = 0.0, high = 0.0;
                ASSERT_EQ(std::sscanf(messages[0].c_str(), "Please enter a number between %lf and %lf.", &low, &high),
                          2)
                    << messages[0];
                EXPECT_EQ(f.field(doc.GetWorld()), row.value);
                // The ends the message gives are taken.
                for (double end : {low, high}) {
                    edit->setText(QString::fromStdString(FormatC("%g", end)));
                    const std::vector<std::string> taken = apply();
                    EXPECT_TRUE(taken.empty()) << end << ": " << taken.front();
                    EXPECT_TRUE(f.Usable(f.field(doc.GetWorld()))) << end;
                }
            }
        }
    }
}
