// Every writer of a channel cell keeps the channels' bound: whatever number, infinity or
// NaN its input takes, each cell of every channel stays finite and within +-kChannelBound.
#include "SmallDocument.h"

#include "base/color/LightParms.h"
#include "base/layers/CISurf.h"
#include "base/layers/ImageOverlay.h"
#include "document/AltColorGenerate.h"
#include "document/Craters.h"
#include "document/MathTool.h"
#include "document/ScriptInterpreter.h"
#include "world/ChannelBound.h"
#include "world/ChannelDeterrace.h"
#include "world/GradientRenderers.h"
#include "world/ProfiledMound.h"
#include "world/RemapCurve.h"
#include "world/SurfBrush.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace kv;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Input {
    const char* name;
    double value;
};
const Input kInputs[] = {{"3e38", 3e38}, {"-3e38", -3e38}, {"NaN", kNaN}, {"inf", kInf}, {"-inf", -kInf}};

struct Writer {
    std::string name;
    std::function<void(SmallDocument&)> run;
};

// The first cell of any channel that is not finite or lies beyond the bound, as text.
std::string FirstCellOutOfBound(SurfMap& world)
{
    for (int channel = 0; channel < kChannelGridCount; ++channel) {
        const Grid2D* g = world.Channel(channel);
        if (g == nullptr)
            continue;
        const float* cells = g->DataAs<float>();
        for (std::size_t i = 0; i < g->CellCount(); ++i)
            if (!(std::fabs(cells[i]) <= kChannelBound))
                return "channel " + std::to_string(channel) + " cell " + std::to_string(i) + " holds " +
                       std::to_string(cells[i]);
    }
    return {};
}

std::vector<Writer> Writers()
{
    std::vector<Writer> writers;
    for (const Input& in : kInputs) {
        const double v = in.value;
        const std::string n = in.name;
        const auto f = static_cast<float>(v);
        // The profiled mound over a disc (the rest of the world unselected, weight 0).
        for (int op : {kCombineReplace, kCombineAdd, kCombineMultiply})
            writers.push_back({"profiled mound min -" + n + " max " + n + " op " + std::to_string(op),
                               [f, op](SmallDocument& d) {
                                   d.SelectDisc(20, 10, 6);
                                   ProfiledMound(d.World(), RemapCurve(), -f, f, 10.0f, op);
                               }});
        writers.push_back({"profiled mound min 0 max " + n, [f](SmallDocument& d) {
                               d.SelectDisc(20, 10, 6);
                               ProfiledMound(d.World(), RemapCurve(), 0.0f, f, 0.0f, kCombineReplace);
                           }});
        // The math tool: a constant copied, added; the user buffer and a weighted selection.
        writers.push_back({"math offset = copy " + n, [f](SmallDocument& d) {
                               RunMathTool(d.World(), nullptr, kMathOffset, kMathConstant, kMathCopy, kMathOffset, f);
                           }});
        writers.push_back({"math temperature + " + n, [f](SmallDocument& d) {
                               RunMathTool(d.World(), nullptr, kMathTemperature, kMathTemperature, kMathAdd,
                                           kMathConstant, f);
                           }});
        writers.push_back({"math rainfall = copy " + n + " over a selection", [f](SmallDocument& d) {
                               d.SelectDisc(20, 10, 6);
                               d.Selection().SetAt(20, 10, 128);
                               RunMathTool(d.World(), nullptr, kMathRainfall, kMathConstant, kMathCopy, kMathOffset, f);
                           }});
        writers.push_back({"math offset = user buffer (" + n + ")", [f](SmallDocument& d) {
                               FreeMathUserBuffer();
                               RunMathTool(d.World(), nullptr, kMathUserBuffer, kMathConstant, kMathCopy, kMathOffset, f);
                               RunMathTool(d.World(), nullptr, kMathOffset, kMathUserBuffer, kMathCopy, kMathOffset, 0);
                               FreeMathUserBuffer();
                           }});
        // A brush stroke in every combine mode, with and without a selection.
        for (int mode = 0; mode < 8; ++mode)
            for (bool selected : {false, true})
                writers.push_back({"brush mode " + std::to_string(mode) + " value " + n + (selected ? " selected" : ""),
                                   [f, mode, selected](SmallDocument& d) {
                                       if (selected)
                                           d.SelectDisc(32, 16, 4);
                                       BrushSettings s;
                                       s.width = s.height = 9;
                                       s.value = f;
                                       s.SetMode(mode);
                                       SurfBrush brush(s);
                                       d.World().BrushAtLatLon(kChannelLandOffset, 0.0, 0.0, brush);
                                   }});
        // A gradient from -v to v, replacing and added.
        for (int kind = 0; kind < kGradientKindCount; ++kind)
            for (int op : {kCombineReplace, kCombineAdd})
                writers.push_back({"gradient kind " + std::to_string(kind) + " op " + std::to_string(op) + " to " + n,
                                   [v, kind, op](SmallDocument& d) {
                                       GradientSetup s;
                                       s.startX = 4, s.startY = 4, s.endX = 40, s.endY = 20;
                                       s.startValue = -v, s.endValue = v, s.operation = op;
                                       RenderGradient(d.World(), kChannelLandOffset, kind, s, 1);
                                   }});
        // Colour to altitude: a painted band whose colour means that altitude.
        for (int kind : {AltColor::kContour, AltColor::kPeak, AltColor::kNone})
            writers.push_back({"colour to altitude kind " + std::to_string(kind) + " at " + n, [f, kind](SmallDocument& d) {
                                   ImageOverlay* band = d.doc.GetOverlays().AddNamed("band", 32, 16, true);
                                   band->north = 30;
                                   band->south = -30;
                                   band->Fill(0xFF0000FFu);
                                   AltColorList list(1);
                                   list[0].color = 0x0000FF;
                                   list[0].altitude = f;
                                   list[0].altitude2 = -f;
                                   list[0].roughness = f;
                                   list[0].kind = kind;
                                   GenerateFromOverlays(d.doc, list);
                               }});
        // A cell written as such: NaN keeps the cell's value.
        writers.push_back({"cell write " + n, [f](SmallDocument& d) {
                               for (int channel = 0; channel < 7; ++channel)
                                   d.World().SetCellValue(3, 3, f, channel);
                           }});
        // Script lines (the global commands).
        for (const char* form : {"tool f o %s", "tool raise t %s", "tool i 0 1 %s 1"}) {
            char line[64];
            std::snprintf(line, sizeof line, form, std::isnan(v) ? "nan" : (v > 0 ? "3e38" : "-3e38"));
            writers.push_back({std::string("script ") + line, [text = std::string(line)](SmallDocument&) {
                                   std::string l = text;
                                   RunScriptLine(l);
                               }});
        }
    }
    // Offsets at the bound meeting an operation that adds or multiplies.
    auto atBound = [](SmallDocument& d, float value) {
        float* cells = d.Cells(kChannelLandOffset);
        for (int i = 0; i < d.Width() * d.Height(); ++i)
            cells[i] = value;
    };
    writers.push_back({"math offset ^ 30 (offsets 15)", [atBound](SmallDocument& d) {
                           atBound(d, 15.0f);
                           RunMathTool(d.World(), nullptr, kMathOffset, kMathOffset, kMathExponent, kMathConstant, 30.0f);
                       }});
    // The ejecta add the crater's mean height (basis x roughness) to the old offset.
    writers.push_back({"crater on offsets and roughness at the bound", [atBound](SmallDocument& d) {
                           atBound(d, kChannelBound);
                           float* rough = d.Cells(kChannelRoughness);
                           for (int i = 0; i < d.Width() * d.Height(); ++i)
                               rough[i] = kChannelBound;
                           CraterStamper(d.World(), d.doc.GetSampler()).Draw(10, 20, 40, true, false, true);
                       }});
    writers.push_back({"brush add 1e20 to offsets at the bound", [atBound](SmallDocument& d) {
                           atBound(d, kChannelBound);
                           BrushSettings s;
                           s.value = kChannelBound;
                           s.SetMode(brush::kModeAdd);
                           SurfBrush brush(s);
                           d.World().BrushAtLatLon(kChannelLandOffset, 0.0, 0.0, brush);
                       }});
    // Deterracing plateaus at both ends of the bound, over the whole world and a selection.
    for (bool selected : {false, true})
        writers.push_back({std::string("deterrace plateaus at the bound") + (selected ? " selected" : ""),
                           [selected](SmallDocument& d) {
                               float* cells = d.Cells(kChannelLandOffset);
                               for (int i = 0; i < d.Width() * d.Height(); ++i)
                                   cells[i] = (i / 5) % 2 == 0 ? kChannelBound : -kChannelBound;
                               if (selected)
                                   d.SelectDisc(20, 10, 6);
                               DeterraceChannelGrid(*d.World().Channel(kChannelLandOffset), 8, d.Selection());
                           }});
    // An imported float raster holding NaN, infinities and values beyond the bound as the
    // world's basis, then the commands that write the altitude or climate it gives.
    auto importRaster = [](SmallDocument& d) {
        // Land 1000 m high with every seventh sample one of the values that are no height.
        constexpr int w = 32, h = 16;
        const float bad[] = {static_cast<float>(kNaN), static_cast<float>(kInf), static_cast<float>(-kInf),
                             3e38f, -3e38f};
        std::string bytes;
        for (int i = 0; i < w * h; ++i) {
            const float v = i % 7 == 0 ? bad[(i / 7) % std::size(bad)] : 1000.0f;
            char b[4];
            std::memcpy(b, &v, 4); // the test machines are little-endian
            bytes.append(b, 4);
        }
        const std::string path = (d.env.folder / "imported.raw").string();
        std::ofstream(path, std::ios::binary) << bytes;
        CISurf& s = d.World().surface1;
        s.SetFileName(path);
        s.SetSampleType(CISurf::kFloat32);
        s.SetSampleSize(4);
        s.SetBigEndian(false);
        s.SetRowStride(w * 4);
        s.SetRasterWindow(RasterWindow{0, 0, w, h});
        GeoBounds b;
        b.west = -180, b.east = 180, b.north = 90, b.south = -90;
        s.SetBounds(b);
        s.SetNoData(false, 0.0f, 0.0f);
        d.World().surfaceType = kSurfaceImported;
    };
    writers.push_back({"imported raster burnt in", [importRaster](SmallDocument& d) {
                           importRaster(d);
                           d.doc.BurnIn();
                       }});
    writers.push_back({"imported raster through the seasonal climate model", [importRaster](SmallDocument& d) {
                           importRaster(d);
                           d.doc.OnAshgroveClimate();
                       }});
    return writers;
}

} // namespace

TEST(ChannelBound, EveryWriterKeepsEveryCellFiniteAndWithinTheBound)
{
    for (const Writer& w : Writers()) {
        SCOPED_TRACE(w.name);
        SmallDocument d;
        w.run(d);
        EXPECT_EQ(FirstCellOutOfBound(d.World()), "");
    }
}

TEST(ChannelBound, NaNKeepsTheCellAndBeyondTheBoundTakesItsEnd)
{
    float cell = 7.0f;
    StoreChannelValue(cell, kNaN);
    EXPECT_EQ(cell, 7.0f);
    BlendChannelValue(cell, kNaN, 0.5);
    EXPECT_EQ(cell, 7.0f);
    BlendChannelValue(cell, 1.0, kNaN);
    EXPECT_EQ(cell, 7.0f);
    StoreChannelValue(cell, -kInf);
    EXPECT_EQ(cell, -kChannelBound);
    // The target is held before the blend: half way from 0 to the bound.
    cell = 0.0f;
    BlendChannelValue(cell, 3e38, 0.5);
    EXPECT_EQ(cell, kChannelBound / 2);
    // A NaN already in a cell (an old file) gives way to 0 rather than staying.
    cell = static_cast<float>(kNaN);
    StoreChannelValue(cell, kNaN);
    EXPECT_EQ(cell, 0.0f);

    // Through the world's cell write, with and without a selection.
    SmallDocument d;
    SurfMap& world = d.World();
    world.SetCellValue(5, 5, 2.5f, kChannelLandOffset);
    world.SetCellValue(5, 5, static_cast<float>(kNaN), kChannelLandOffset);
    EXPECT_EQ(world.GetCellValue(5, 5, kChannelLandOffset), 2.5f);
    d.SelectDisc(5, 5, 2);
    world.SetCellValue(5, 5, static_cast<float>(kNaN), kChannelLandOffset);
    EXPECT_EQ(world.GetCellValue(5, 5, kChannelLandOffset), 2.5f);
    world.SetCellValue(5, 5, 3e38f, kChannelLandOffset);
    EXPECT_EQ(world.GetCellValue(5, 5, kChannelLandOffset), kChannelBound);
}

// The mound's range is worked in double: -3e38 .. 3e38 makes a mound from the lowest to the
// highest value the channel holds, not NaN.
TEST(ChannelBound, ProfiledMoundOverTheWholeFloatRangeIsHeldToTheBound)
{
    SmallDocument d;
    d.SelectDisc(20, 10, 6);
    const float outside = d.World().GetCellValue(0, 0, kChannelLandOffset);
    ASSERT_TRUE(ProfiledMound(d.World(), RemapCurve(), -3e38f, 3e38f, 0.0f, kCombineReplace));
    EXPECT_EQ(d.World().GetCellValue(0, 0, kChannelLandOffset), outside); // unselected
    EXPECT_EQ(d.World().GetCellValue(20, 10, kChannelLandOffset), kChannelBound); // the centre: the top
    // The edge cells take the profile's lowest values: the bound's lower end.
    EXPECT_EQ(d.World().GetCellValue(14, 10, kChannelLandOffset), -kChannelBound);
}

// A world file whose channel cells hold NaN, infinities or values beyond the bound (written
// by an earlier version or damaged) opens with those cells held as the bound holds a value,
// NaN read as 0, and one note per channel; every other cell reads as stored.
TEST(ChannelBound, WorldFileCellsOutsideTheBoundAreReadHeldWithANote)
{
    SmallDocument d;
    float* offset = d.Cells(kChannelLandOffset);
    const float stored[] = {static_cast<float>(kNaN), static_cast<float>(kInf), static_cast<float>(-kInf),
                            3e38f, -3e38f, 1.5e20f, kChannelBound, -7.25f};
    const float expected[] = {0.0f, kChannelBound, -kChannelBound, kChannelBound, -kChannelBound, kChannelBound,
                              kChannelBound, -7.25f};
    std::copy(std::begin(stored), std::end(stored), offset);
    d.Cells(kChannelTemperature)[3] = static_cast<float>(kNaN);
    const float climateBefore = d.Cells(kChannelClimate)[3];
    const std::string path = (d.env.folder / "damaged.kvw").string();
    ASSERT_TRUE(d.doc.OnSaveDocument(path));

    d.messages.texts.clear();
    CKVDoc opened;
    ASSERT_TRUE(opened.OnOpenDocument(path));
    EXPECT_EQ(FirstCellOutOfBound(opened.GetWorld()), "");
    const float* read = opened.GetWorld().Channel(kChannelLandOffset)->DataAs<float>();
    for (std::size_t i = 0; i < std::size(stored); ++i)
        EXPECT_EQ(read[i], expected[i]) << "cell " << i << " stored as " << stored[i];
    EXPECT_EQ(opened.GetWorld().Channel(kChannelTemperature)->DataAs<float>()[3], 0.0f);
    EXPECT_EQ(opened.GetWorld().Channel(kChannelClimate)->DataAs<float>()[3], climateBefore);
    EXPECT_EQ(d.messages.texts,
              (std::vector<std::string>{
                  "The world's land offset channel holds 6 cells that are not a number, infinite or beyond 1e+20 "
                  "either way: they are read as 0 or the nearer of -1e+20 and 1e+20.",
                  "The world's temperature channel holds 1 cell that is not a number, infinite or beyond 1e+20 "
                  "either way: it is read as 0 or the nearer of -1e+20 and 1e+20."}));
}
