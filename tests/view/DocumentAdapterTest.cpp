// The view core and the off-screen image over a real world document: its hints reach the
// view, its grids and rivers are drawn, and its whole-world image.
#include "DocumentFixtures.h"
#include "ViewFixtures.h"

#include "base/Progress.h"
#include "base/Undo.h"
#include "base/raster/ImageCodecs.h"
#include "projection/ProjectionParms.h"
#include "document/CKVDoc.h"
#include "shading/ShaderRegistry.h"
#include "view/CKVView.h"
#include "view/CRawImage.h"
#include "view/DocumentAdapter.h"
#include "projection/builtin/BuiltinProjections.h"
#include "world/GridGeometry.h"
#include "world/SurfaceSampler.h"
#include "world/BrushSettings.h"
#include "world/SurfBrush.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace kv;

namespace {

class AdapterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousHooks = SetProgressHooks(SilentProgressHooks());
        doc.Recalculate();
        GetShaderRegistry().Init(&doc.GetWorld(), &doc.GetViewSettings().light);
    }
    void TearDown() override
    {
        ShaderRegistry::Destroy();
        SetProgressHooks(previousHooks);
    }

    DocumentEnvironment env;
    CKVDoc doc;
    ProgressHooks previousHooks{};
};

} // namespace

TEST_F(AdapterTest, WholeWorldImageIsHalfAsHighWithItsEdgesCopied)
{
    // Without a view, through the document's own sampler.
    CRawImage image;
    ASSERT_EQ(doc.RenderWorldImage(512, image, -1), 0);
    ASSERT_EQ(image.GetWidth(), 512);
    ASSERT_EQ(image.GetHeight(), 256);
    const VideoBuffer& c = image.ColorBuffer();
    for (int y = 0; y < 256; ++y) {
        ASSERT_EQ(c.GetPixel(0, y), c.GetPixel(1, y)) << y;
        ASSERT_EQ(c.GetPixel(511, y), c.GetPixel(510, y)) << y;
    }
    EXPECT_EQ(std::memcmp(c.RowPointer(255), c.RowPointer(254), c.RowBytes()), 0);
    // The whole world: every pixel inside the edges on the map.
    for (int y = 1; y < 255; y += 17)
        for (int x = 1; x < 511; x += 31)
            ASSERT_EQ(image.MaskBuffer().GetPixel(x, y) & 0xFFFFFF, 0xFFFFFFu);

    // Through a view zoomed in and moved off centre: the same world image (the view's
    // centre would stay), and the view keeps its map.
    DocumentAdapter adapter(doc);
    CKVView view(adapter);
    view.Projection().SetScale(0.1);
    view.Projection().SetOffset(0.3, -0.2);
    CRawImage throughView;
    ASSERT_EQ(doc.RenderWorldImage(512, throughView, 256), 0);
    EXPECT_EQ(std::memcmp(throughView.Geo().altitude->Data(), image.Geo().altitude->Data(), 512 * 256 * 4), 0);
    ASSERT_NE(view.GetSampler(), nullptr);
    EXPECT_EQ(view.GetSampler()->Projection(), &view.Projection());
    EXPECT_EQ(view.Projection().GetScale(), 0.1);
    // With the view's lighting the columns differ: relief and colour, edges still copied.
    const VideoBuffer& v = throughView.ColorBuffer();
    int differ = 0;
    for (int y = 0; y < 256; ++y) {
        ASSERT_EQ(v.GetPixel(0, y), v.GetPixel(1, y)) << y;
        ASSERT_EQ(v.GetPixel(511, y), v.GetPixel(510, y)) << y;
        differ += v.GetPixel(5, y) != v.GetPixel(6, y);
    }
    EXPECT_GT(differ, 50);

    CRawImage refused;
    EXPECT_EQ(doc.RenderWorldImage(0, refused, -1), -1);
}

TEST_F(AdapterTest, DocumentHintsReachTheViewAndItsLayersAreDrawn)
{
    DocumentAdapter adapter(doc);
    CKVView view(adapter);
    view.InstallHooks();
    EXPECT_EQ(doc.GetFirstView(), &view);
    view.Projection().SetScale(0.5);
    view.SetClientSize(64, 32);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return view.PrepareRender(); }));
    EXPECT_TRUE(view.IsPrepared());
    doc.Recalculate();  // hint 2 through the hooks: a full preparation next
    EXPECT_FALSE(view.IsPrepared());

    // A grid along the equator and a river down the prime meridian.
    RectInfo grid;
    grid.show = 1;
    grid.colour = 0x0000FF;
    grid.latSpacing = 90.0;
    grid.lonSpacing = 0.0;
    grid.lineWidth = 25;
    doc.GetRectGrid().grids.push_back(grid);
    RiverPath river;
    river.colour = 0x00FF00;
    river.points = {{-60.0, 0.0}, {60.0, 0.0}};
    doc.GetRivers().rivers.push_back(river);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return view.PrepareRender(); }));
    ASSERT_TRUE(kvtest::WaitUntil([&] { return view.RiverLayerReady(); }));
    const VideoBuffer& composite = view.Compose();
    int gridPixels = 0, riverPixels = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            gridPixels += composite.GetPixel(x, y) == 0x0000FFu;
            riverPixels += composite.GetPixel(x, y) == 0x00FF00u; // opaque: the river's own colour
        }
    EXPECT_GT(gridPixels, 50);
    EXPECT_GT(riverPixels, 10);

    // The off-screen image draws the rivers always, the grids on request.
    CRawImage image(view.GetSampler());
    image.SetSize(64, 32);
    ActiveDocument active(&doc);
    ASSERT_EQ(image.Compute(nullptr, false, false), 0);
    int green = 0, red = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            green += (image.ColorBuffer().GetPixel(x, y) & 0xFFFFFF) == 0x00FF00u;
            red += (image.ColorBuffer().GetPixel(x, y) & 0xFFFFFF) == 0x0000FFu;
        }
    EXPECT_GT(green, 10);
    EXPECT_EQ(red, 0);
    ASSERT_EQ(image.Compute(nullptr, false, true), 0);
    red = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            red += (image.ColorBuffer().GetPixel(x, y) & 0xFFFFFF) == 0x0000FFu;
    EXPECT_GT(red, 50);

    // The document's river flag hides them.
    doc.SetRiversHidden(true);
    ASSERT_EQ(image.Compute(nullptr, false, false), 0);
    green = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            green += (image.ColorBuffer().GetPixel(x, y) & 0xFFFFFF) == 0x00FF00u;
    EXPECT_EQ(green, 0);
}

// The river layer the render worker makes holds what the view drew over its map before the
// layer moved there: the marker, every river one after the other through RiverPath::Draw,
// then opaque where a drawn pixel is on the map and clear elsewhere. Thousands of rivers of
// several colours, across the date line, in Equirectangular and in a zoomed Orthographic
// view whose rim cuts them.
TEST_F(AdapterTest, TheWorkersRiverLayerIsTheLayerDrawnRiverByRiver)
{
    uint32_t seed = 7;
    auto next = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
    };
    std::vector<RiverPath>& rivers = doc.GetRivers().rivers;
    for (int i = 0; i < 6000; ++i) {
        RiverPath river;
        river.colour = next(2) != 0 ? 0x00C04000u : 0x000080FFu;
        int r = next(256), c = next(512);
        for (int k = next(30) + 2; k > 0; --k) {
            river.points.push_back({std::min(90.0, GridRowLatitude(r + 0.5, 256)), GridColumnLongitude(c + 0.5, 512)});
            r = std::clamp(r + next(3) - 1, 0, 255);
            c = (c + next(3) - 1 + 512) % 512;
        }
        rivers.push_back(river);
    }
    struct Case {
        const char* name;
        int projection;
        double scale, latitude, longitude;
    };
    const Case cases[] = {{"Equirectangular", 2, 1.0, 0.0, 0.0}, {"Orthographic zoomed", kMapOrthographic, 0.4, 30.0, 170.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentAdapter adapter(doc);
        CKVView view(adapter);
        view.Projection().SetProjection(c.projection);
        view.Projection().SetScale(c.scale);
        view.Projection().SetCenter(c.latitude, c.longitude);
        view.SetClientSize(250, 130);
        ASSERT_TRUE(kvtest::WaitUntil([&] { return view.PrepareRender(); }));
        ASSERT_TRUE(kvtest::WaitUntil([&] { return view.RiverLayerReady(); }));
        view.StopRenderWorker();
        const VideoBuffer& layer = view.RiverLayer();
        VideoBuffer drawn;
        ASSERT_EQ(drawn.CreateMapped(layer.GetWidth(), layer.GetHeight()), 0);
        const uint32_t marker = 0x04030201u;
        for (int y = 0; y < drawn.GetHeight(); ++y)
            for (int x = 0; x < drawn.GetWidth(); ++x)
                drawn.SetPixelFast(x, y, marker);
        Canvas* canvas = drawn.GetDC();
        for (const RiverPath& river : rivers)
            river.Draw(*canvas, *view.GetSampler(), 2, true);
        drawn.ReleaseDC();
        const GeoBuffers& geo = *view.GetGeoBuffers();
        int opaque = 0;
        for (int y = 0; y < drawn.GetHeight(); ++y)
            for (int x = 0; x < drawn.GetWidth(); ++x) {
                const uint32_t p = drawn.GetPixel(x, y);
                const bool onMap = geo.valid->Row<uint8_t>(static_cast<size_t>(y))[x] != 0;
                drawn.SetPixelFast(x, y, p != marker && onMap ? (p | 0xFF000000u) : 0u);
                opaque += p != marker && onMap;
            }
        EXPECT_GT(opaque, 500);
        EXPECT_EQ(std::memcmp(layer.GetBits(), drawn.GetBits(), layer.RowBytes() * static_cast<size_t>(layer.GetHeight())),
                  0);
    }
}

// Burn In writes every cell's altitude where the renderer reads it: the whole-world picture
// rendered after it is the picture before it, pixel for pixel (its columns lie on the cells'
// columns; between rows the colours hold the small differences of the interpolation).
TEST_F(AdapterTest, BurnInLeavesTheRenderedWorldAsItWas)
{
    ASSERT_EQ(doc.GetWorld().SetResolution(128, true), 0);
    doc.Recalculate();
    int w = 0, h = 0;
    doc.GetWorld().GetGridSize(w, h);
    CRawImage before;
    ASSERT_EQ(doc.RenderWorldImage(w, before, h), 0);
    doc.BurnIn();
    CRawImage after;
    ASSERT_EQ(doc.RenderWorldImage(w, after, h), 0);
    int differ = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            differ += before.ColorBuffer().GetPixel(x, y) != after.ColorBuffer().GetPixel(x, y);
    EXPECT_EQ(differ, 0);
}

// A picture saved with the grids draws their lines on the map only: around a conic map
// centred on the pole (and a conic map of middle latitudes), the lines the grid traces
// beyond the map's edge stay out of the background, whatever the grid's altitude limit.
TEST_F(AdapterTest, SavedGridLinesLieOnTheMapOnly)
{
    RectInfo grid;
    grid.show = 1;
    grid.colour = 0x0000FF;
    grid.lineWidth = 25;
    doc.GetRectGrid().grids.push_back(grid);
    DocumentAdapter adapter(doc);
    const struct {
        double latitude, longitude, scale;
    } views[] = {{90.0, 0.0, 1.2}, {45.0, 120.0, 0.8}};
    for (const auto& v : views) {
        ProjectionParms albers;
        albers.SetProjection(18);
        albers.SetCenter(v.latitude, v.longitude);
        albers.SetScale(v.scale);
        SurfaceSampler sampler(&albers, &doc.GetWorld(), &doc.GetViewSettings().light, 1);
        CRawImage plain(&sampler);
        plain.SetDocument(&adapter);
        plain.SetSize(160, 120);
        ASSERT_EQ(plain.Compute(nullptr, true, false), 0);
        for (bool colourOnly : {false, true}) {
            SCOPED_TRACE(std::to_string(v.latitude) + (colourOnly ? " picture alone" : ""));
            CRawImage lined(&sampler);
            lined.SetDocument(&adapter);
            lined.SetColourOnly(colourOnly);
            lined.SetSize(160, 120);
            const std::string path = (env.folder / ("grid" + std::to_string(colourOnly) + ".bmp")).string();
            ASSERT_EQ(lined.SaveBMP(path, true), 0);
            VideoBuffer saved;
            std::string error;
            ASSERT_EQ(ReadImageFile(path, saved, error), 0) << error;
            int onMap = 0, offMap = 0, background = 0;
            for (int y = 0; y < 120; ++y)
                for (int x = 0; x < 160; ++x) {
                    const bool map = (plain.MaskBuffer().GetPixel(x, y) & 0xFFFFFF) != 0;
                    background += !map;
                    if ((saved.GetPixel(x, y) & 0xFFFFFF) != (plain.ColorBuffer().GetPixel(x, y) & 0xFFFFFF))
                        ++(map ? onMap : offMap);
                }
            EXPECT_GT(background, 1000);
            EXPECT_GT(onMap, 100);
            EXPECT_EQ(offMap, 0);
        }
    }
}

// A paint stroke that leaves its channel as it was keeps no undo step: the redo steps stay
// and so does the modified mark. One that changes it keeps its step, and Undo gives the
// channel back byte for byte.
TEST_F(AdapterTest, AStrokeThatChangesNothingKeepsNoStep)
{
    ASSERT_EQ(doc.GetWorld().SetResolution(128, true), 0);
    doc.Recalculate();
    DocumentAdapter adapter(doc);
    // Undo may put back another grid: the channel is looked up each time.
    auto bytes = [&] {
        const Grid2D& offset = *doc.GetWorld().Channel(kChannelLandOffset);
        const auto* p = reinterpret_cast<const unsigned char*>(offset.Data());
        return std::vector<unsigned char>(p, p + offset.ByteCount());
    };
    auto stroke = [&](float value) {
        BrushSettings settings;
        settings.width = settings.height = 9;
        settings.value = value;
        settings.SetMode(brush::kModeAdd);
        SurfBrush brush(settings);
        EXPECT_EQ(adapter.PaintChannel(kChannelLandOffset, "Offset Edit", 10.0, 20.0, brush, true), 0);
        EXPECT_EQ(adapter.PaintChannel(kChannelLandOffset, "Offset Edit", 11.0, 22.0, brush, false), 0);
        adapter.EndStroke();
    };
    UndoList& steps = GetUndoList();
    const int undoBefore = steps.GetUndoCount();
    const auto before = bytes();

    stroke(50.0f);
    ASSERT_EQ(steps.GetUndoCount(), undoBefore + 1);
    EXPECT_NE(bytes(), before);
    doc.OnEditUndo();
    EXPECT_EQ(bytes(), before);
    ASSERT_EQ(steps.GetRedoCount(), 1);

    for (bool modified : {false, true}) {
        doc.SetModifiedFlag(modified);
        stroke(0.0f);
        EXPECT_EQ(steps.GetUndoCount(), undoBefore) << modified;
        EXPECT_EQ(steps.GetRedoCount(), 1) << modified;
        EXPECT_EQ(doc.IsModified(), modified);
        EXPECT_EQ(bytes(), before);
    }

    doc.SetModifiedFlag(false);
    stroke(-30.0f);
    EXPECT_EQ(steps.GetUndoCount(), undoBefore + 1);
    EXPECT_EQ(steps.GetRedoCount(), 0);
    EXPECT_TRUE(doc.IsModified());
    doc.OnEditUndo();
    EXPECT_EQ(bytes(), before);
}
