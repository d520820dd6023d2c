#include "base/AppSettings.h"
#include "base/DisplayUnits.h"
#include "base/layers/ImageOverlay.h"
#include "base/raster/VideoBuffer.h"
#include "base/text/CTokenizer.h"
#include "shading/ShaderIds.h"
#include "shading/ShaderRegistry.h"
#include "projection/builtin/BuiltinProjections.h"
#include "view/CKVView.h"
#include "view/CRawImage.h"
#include "view/ViewLayers.h"

#include "ViewFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace kv;
namespace fs = std::filesystem;

namespace {

// Profile values set for one test and forgotten afterwards.
struct TestSettings : AppSettings {
    TestSettings() { m_previous = SetAppSettings(this); }
    ~TestSettings() override { SetAppSettings(m_previous); }

private:
    const AppSettings* m_previous = nullptr;
};

struct CountingFrame : ViewFrame {
    void SetFrameTimer(int ms) override { timer = ms; }
    void ShowProjectedAxes(SurfaceSampler&, int w, int h, double radius) override
    {
        measured = w * 10000 + h;
        this->radius = radius;
    }
    void DrawImageBlock(int x, int y) override { blocks.push_back({x, y}); }
    void Invalidate() override { ++invalidated; }
    int timer = 0;
    int invalidated = 0;
    int measured = 0;
    double radius = 0;
    std::vector<std::pair<int, int>> blocks;
};

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetShaderRegistry().Init(&doc.world, &light);
        folder = fs::temp_directory_path() / ("kv-view-tests-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        ShaderRegistry::Destroy();
        fs::remove_all(folder);
    }

    // A view of w x h at scale 0.5, prepared and rendered to the end.
    std::unique_ptr<CKVView> RenderedView(int w, int h)
    {
        auto view = std::make_unique<CKVView>(doc, &frame);
        view->Projection().SetScale(0.5);
        view->SetClientSize(w, h);
        EXPECT_TRUE(kvtest::WaitUntil([&] { return view->PrepareRender(); }));
        return view;
    }

    // The off-screen picture of the view at w x h: the picture alone (as the batch run, the
    // sphere map and the net make it) or the whole render.
    VideoBuffer PictureOf(CKVView& view, bool alone, int w, int h)
    {
        CRawImage image(view.GetSampler());
        image.SetDocument(&doc);
        image.SetColourOnly(alone);
        image.SetSize(w, h);
        EXPECT_EQ(image.Compute(nullptr, true, false), 0);
        return image.ColorBuffer();
    }

    TestSettings settings;
    kvtest::TestViewDocument doc;
    LightParms light;
    CountingFrame frame;
    fs::path folder;
};

// A 36 x 18 overlay over the whole world: half-transparent cells and `opaque` ones in a
// checkerboard.
ImageOverlay* AddCheckerOverlay(ImageOverlayList& list, uint32_t opaque)
{
    ImageOverlay* overlay = list.AddNamed("paint", 36, 18, true);
    for (int r = 0; r < 18; ++r)
        for (int c = 0; c < 36; ++c)
            overlay->PixelRow(r)[c] = ((c + r) % 2) ? 0x80406080u : opaque;
    return overlay;
}

bool SameImage(const VideoBuffer& a, const VideoBuffer& b)
{
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
           std::memcmp(a.GetBits(), b.GetBits(), a.RowBytes() * static_cast<size_t>(a.GetHeight())) == 0;
}

} // namespace

TEST_F(ViewTest, PreparationRendersEveryPixelAndReportsOnce)
{
    auto view = RenderedView(100, 52);
    int w, h;
    view->GetRenderSize(w, h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 52);
    // Buffers are rounded up to multiples of 8.
    EXPECT_EQ(view->ImageBuffer().GetWidth(), 104);
    EXPECT_EQ(view->ImageBuffer().GetHeight(), 56);
    EXPECT_EQ(view->GetPass(), CKVView::kPassReported);
    EXPECT_FALSE(view->PrepareRender());
    EXPECT_EQ(frame.measured, 100 * 10000 + 52);
    EXPECT_NEAR(frame.radius, doc.world.circumference / (2 * M_PI), 1e-9);
    // Every pixel inside the render size was computed: on the map, with its position.
    const GeoBuffers& geo = *view->GetGeoBuffers();
    EXPECT_TRUE(geo.positionsValid);
    for (int y = 0; y < 52; ++y)
        for (int x = 0; x < 100; ++x) {
            double lat, lon;
            ASSERT_TRUE(view->PixelToLatLon(x, y, lat, lon));
            ASSERT_EQ(geo.valid->Row<uint8_t>(y)[x], 1);
            ASSERT_NEAR(geo.longitude->Row<float>(y)[x] * 180 / M_PI, lon, 1e-3);
            ASSERT_EQ(view->CoverageMask().GetPixel(x, y) & 0xFFFFFF, 0xFFFFFFu);
        }
}

// Zoomed in to metres a pixel, the relief's slopes take altitudes evaluated again in double
// precision; the view's passes light the cells in a lattice order, and each cell's altitude
// is evaluated once for the three slopes that read it (its own, its left and its upper
// neighbour's), not once for each.
TEST_F(ViewTest, DeepZoomEvaluatesEachCellsExactAltitudeOnce)
{
    constexpr int w = 160, h = 120;
    auto view = std::make_unique<CKVView>(doc, &frame);
    view->Projection().SetProjection(kv::kMapOrthographic);
    view->Projection().SetCenter(58.0, 129.0);
    view->Projection().SetScale(2e-5);
    view->SetClientSize(w, h);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return view->PrepareRender(); }));
    const long long evaluated = view->ExactEvaluationsOfRound();
    EXPECT_GT(evaluated, static_cast<long long>(w) * h * 9 / 10);
    EXPECT_LE(evaluated, static_cast<long long>(w) * h);
}

TEST_F(ViewTest, PassCountFollowsAmbientAndSeaOpacityAndTheLightingStaysUntouched)
{
    struct Case {
        double ambient, seaOpacity;
        int limit;  // XS and YS
        bool full;  // 25 passes
    } cases[] = {
        {0.25, 0.0, 2048, false},
        {0.99, 0.99, 2048, true},
        {0.99, 0.5, 2048, false},
        // Limited below the view's size: ambient counts as 1 (shading off).
        {0.25, 0.99, 32, true},
    };
    for (const Case& c : cases) {
        settings.WriteInt("Settings", "XS", c.limit);
        settings.WriteInt("Settings", "YS", c.limit);
        CKVView view(doc, &frame);
        view.Projection().SetScale(0.5);
        view.Light().ambient = c.ambient;
        view.Light().seaOpacity = c.seaOpacity;
        view.SetClientSize(64, 40);
        std::vector<int> passes;
        ASSERT_TRUE(kvtest::WaitUntil([&] {
            const int p = view.GetPass();
            if (p >= 0 && (passes.empty() || passes.back() != p))
                passes.push_back(p);
            return view.PrepareRender();
        }));
        // The worker never reached pass 25 on a 25-pass round.
        const int highest = passes.empty() ? 0 : *std::max_element(passes.begin(), passes.end());
        if (c.full) {
            EXPECT_LT(highest, 25) << c.ambient << " " << c.seaOpacity << " " << c.limit;
        }
        EXPECT_EQ(view.Light().ambient, c.ambient);
        EXPECT_EQ(view.GetGeoBuffers()->positionsValid, !c.full);
    }
}

TEST_F(ViewTest, LimitedDisplaySpreadsCellsOverRunsOfPixels)
{
    settings.WriteInt("Settings", "XS", 32);
    settings.WriteInt("Settings", "YS", 5);  // clamped to 32
    auto view = RenderedView(100, 50);
    const GeoBuffers& geo = *view->GetGeoBuffers();
    // Rows of one cell share their positions and colours; runs are 3 or 4 pixels wide.
    for (int y = 0; y < 50; ++y) {
        std::vector<int> runs;
        int run = 1;
        for (int x = 1; x < 100; ++x) {
            if (geo.longitude->Row<float>(y)[x] == geo.longitude->Row<float>(y)[x - 1]) {
                ASSERT_EQ(view->ImageBuffer().GetPixel(x, y), view->ImageBuffer().GetPixel(x - 1, y));
                ++run;
            } else {
                runs.push_back(run);
                run = 1;
            }
        }
        runs.push_back(run);
        ASSERT_EQ(runs.size(), 32u) << y;
        for (int r : runs)
            ASSERT_TRUE(r == 3 || r == 4) << r;
    }
    // 50 rows over 32 cells: rows come in pairs and singles.
    int distinctRows = 1;
    for (int y = 1; y < 50; ++y)
        distinctRows += geo.latitude->Row<float>(y)[10] != geo.latitude->Row<float>(y - 1)[10];
    EXPECT_EQ(distinctRows, 32);
}

TEST_F(ViewTest, RestartAfterAnEditIsNeverLost)
{
    auto view = std::make_unique<CKVView>(doc, &frame);
    view->Projection().SetScale(0.5);
    view->SetClientSize(96, 48);
    view->PrepareRender(); // (may report a render finished at once)
    ASSERT_TRUE(view->IsPrepared());
    SurfaceSampler* sampler = view->GetSampler();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return view->GetPass() >= 2 || view->GetPass() < 0; }));
    {
        // The worker waits for the lock; meanwhile the world changes and hint 16 arrives.
        std::lock_guard<std::mutex> lock(view->ViewLock());
        Grid2D* offset = doc.world.Channel(kChannelLandOffset);
        float* cells = offset->DataAs<float>();
        for (size_t i = 0; i < offset->CellCount(); ++i)
            cells[i] += 3000.0f;
        view->OnUpdate(16);
        EXPECT_EQ(view->GetPass(), 0);
    }
    ASSERT_TRUE(kvtest::WaitUntil([&] { return view->PrepareRender(); }));
    // Not prepared again: same sampler.
    EXPECT_EQ(view->GetSampler(), sampler);

    // A fresh view of the edited world shows the same picture.
    auto fresh = RenderedView(96, 48);
    EXPECT_TRUE(SameImage(view->ImageBuffer(), fresh->ImageBuffer()));

    // Hint 1 asks for a full preparation: a new sampler.
    view->OnUpdate(1);
    EXPECT_FALSE(view->IsPrepared());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return view->PrepareRender(); }));
    EXPECT_TRUE(view->IsPrepared());
    EXPECT_TRUE(SameImage(view->ImageBuffer(), fresh->ImageBuffer()));
}

// A command that stops the worker, changes the world and then asks for the redraw (hint 16)
// gets the new picture without any other event: the worker starts again.
TEST_F(ViewTest, RedrawAfterAStoppedWorkerShowsTheEdit)
{
    auto view = RenderedView(96, 48);
    SurfaceSampler* sampler = view->GetSampler();
    ASSERT_EQ(view->StopRenderWorker(), 0);
    Grid2D* offset = doc.world.Channel(kChannelLandOffset);
    float* cells = offset->DataAs<float>();
    for (size_t i = 0; i < offset->CellCount(); ++i)
        cells[i] += 3000.0f;
    view->OnUpdate(16);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return view->PrepareRender(); }));
    EXPECT_EQ(view->GetSampler(), sampler);
    auto fresh = RenderedView(96, 48);
    EXPECT_TRUE(SameImage(view->ImageBuffer(), fresh->ImageBuffer()));
}

TEST_F(ViewTest, HeldBusyCounterBlocksPreparation)
{
    CKVView view(doc, &frame);
    view.SetClientSize(64, 32);
    view.EnterBusy();
    EXPECT_FALSE(view.PrepareRender());
    EXPECT_FALSE(view.IsPrepared());
    EXPECT_EQ(view.GetSampler(), nullptr);
    EXPECT_EQ(view.BusyCount(), 1);
    // Through the hooks, as the world model and long computations hold it.
    EXPECT_EQ(GetActiveKVView(), nullptr);
    view.InstallHooks();
    EXPECT_EQ(GetActiveKVView(), &view);
    {
        ViewBusyScope busy;
        EXPECT_EQ(view.BusyCount(), 2);
    }
    view.LeaveBusy();
    EXPECT_EQ(view.BusyCount(), 0);
    view.PrepareRender();
    EXPECT_TRUE(view.IsPrepared());
    EXPECT_NE(view.GetSampler(), nullptr);
    EXPECT_EQ(StopActiveViewRender(), 0);
    EXPECT_FALSE(view.HasWorker());
}

// The busy counter keeps the worker off whatever its holders change: the first holder stops
// it, a restart asked meanwhile waits for the last one to leave, and the last one lets a
// stopped render go on from its pass.
TEST_F(ViewTest, TheFirstBusyHolderStopsTheWorkerAndTheLastLetsItGoOn)
{
    auto view = std::make_unique<CKVView>(doc, &frame);
    view->Projection().SetScale(0.5);
    view->SetClientSize(160, 80);
    view->PrepareRender(); // (may report a render finished at once)
    ASSERT_TRUE(view->IsPrepared());
    SurfaceSampler* sampler = view->GetSampler();
    ASSERT_TRUE(view->HasWorker());
    view->EnterBusy();
    EXPECT_FALSE(view->HasWorker());
    const int pass = view->GetPass();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(view->GetPass(), pass);
    // An edit without the view lock, and its hint: nothing runs until the holders are gone.
    view->EnterBusy();
    Grid2D* offset = doc.world.Channel(kChannelLandOffset);
    float* cells = offset->DataAs<float>();
    for (size_t i = 0; i < offset->CellCount(); ++i)
        cells[i] += 3000.0f;
    view->OnUpdate(16);
    view->LeaveBusy();
    EXPECT_FALSE(view->HasWorker());
    EXPECT_EQ(view->GetPass(), 0);
    view->LeaveBusy();
    EXPECT_TRUE(view->HasWorker());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return view->PrepareRender(); }));
    EXPECT_EQ(view->GetSampler(), sampler);
    auto fresh = RenderedView(160, 80);
    EXPECT_TRUE(SameImage(view->ImageBuffer(), fresh->ImageBuffer()));

    // A finished render held and left: no worker until a hint asks for one.
    view->EnterBusy();
    view->LeaveBusy();
    EXPECT_FALSE(view->HasWorker());
    EXPECT_FALSE(view->NeedsFrames());
    view->OnUpdate(16);
    EXPECT_TRUE(view->HasWorker());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return view->PrepareRender(); }));

    // Held and left in the middle of a render with nothing changed: it goes on from its pass
    // and ends in the same picture.
    view->OnUpdate(1);
    view->PrepareRender(); // (may report a render finished at once)
    ASSERT_TRUE(view->IsPrepared());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return view->GetPass() >= 3 || view->GetPass() < 0; }));
    view->EnterBusy();
    const int stoppedAt = view->GetPass();
    view->LeaveBusy();
    EXPECT_TRUE(stoppedAt < 0 || view->GetPass() >= stoppedAt);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return view->PrepareRender(); }));
    EXPECT_TRUE(SameImage(view->ImageBuffer(), fresh->ImageBuffer()));
}

// A paint for the window while an operation holds the view takes no lock and shows the last
// composite; the window is asked for a new paint when the hold ends. Printing composes anyway.
TEST_F(ViewTest, AWindowPaintWhileHeldShowsTheLastComposite)
{
    auto view = RenderedView(64, 32);
    const VideoBuffer before = view->Compose();
    // The grid layer now draws row 3: the next composition shows it.
    doc.grids = true;
    view->RedrawGridLayer();
    const int invalidated = frame.invalidated;
    view->EnterBusy();
    EXPECT_TRUE(SameImage(view->Compose(), before));
    EXPECT_EQ(frame.invalidated, invalidated);
    EXPECT_EQ(view->Compose(true).GetPixel(20, 3), 0x0000FFu);
    view->LeaveBusy();
    EXPECT_EQ(frame.invalidated, invalidated + 1);
    EXPECT_EQ(view->Compose().GetPixel(20, 3), 0x0000FFu);
    // A hold with no paint in it asks for none.
    view->EnterBusy();
    view->LeaveBusy();
    EXPECT_EQ(frame.invalidated, invalidated + 1);
}

// A modal dialog that only waits for the user while a command holds the view: the render
// goes on to its end and window paints compose it; a hold taken inside the wait stops the
// worker again, and the end of the wait leaves the command holding a stopped worker.
TEST_F(ViewTest, AWaitForTheUserLetsTheRenderGoOnUntilItEnds)
{
    auto view = std::make_unique<CKVView>(doc, &frame);
    view->Projection().SetScale(0.5);
    view->SetClientSize(160, 80);
    view->PrepareRender(); // (may report a render finished at once)
    ASSERT_TRUE(view->IsPrepared());
    view->EnterBusy();
    view->EnterBusy();
    // Whatever the worker had done, the render now starts again from pass 0 when it may.
    view->OnUpdate(16);
    EXPECT_FALSE(view->HasWorker());
    view->BeginUserWait();
    EXPECT_TRUE(view->HasWorker());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return view->GetPass() == CKVView::kPassFinished; }));
    auto fresh = RenderedView(160, 80);
    EXPECT_TRUE(SameImage(view->ImageBuffer(), fresh->ImageBuffer()));
    // A paint composes the finished picture and asks for no repaint afterwards.
    EXPECT_TRUE(SameImage(view->Compose(), fresh->Compose()));

    // A hold inside the wait stops the worker; its leaving lets the new render go on.
    view->EnterBusy();
    EXPECT_FALSE(view->HasWorker());
    view->OnUpdate(16);
    EXPECT_FALSE(view->HasWorker());
    view->LeaveBusy();
    EXPECT_TRUE(view->HasWorker());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return view->GetPass() == CKVView::kPassFinished; }));

    // Nested waits end with the outer one: the command goes on with the worker stopped.
    view->BeginUserWait();
    view->EndUserWait();
    EXPECT_TRUE(view->HasWorker());
    view->EndUserWait();
    EXPECT_FALSE(view->HasWorker());
    EXPECT_EQ(view->BusyCount(), 2);
    EXPECT_FALSE(view->PrepareRender());
    view->LeaveBusy();
    view->LeaveBusy();
    EXPECT_EQ(view->BusyCount(), 0);
    EXPECT_TRUE(view->PrepareRender());
    EXPECT_TRUE(SameImage(view->ImageBuffer(), fresh->ImageBuffer()));
}

TEST_F(ViewTest, AFinishedRenderRestsUntilHint16WakesTheWorker)
{
    CKVView view(doc, &frame);
    view.SetClientSize(64, 32);
    EXPECT_TRUE(view.NeedsFrames());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return view.PrepareRender(); }));
    // Reported: nothing more to show, and the worker stays (asleep).
    EXPECT_FALSE(view.NeedsFrames());
    EXPECT_TRUE(view.HasWorker());
    view.OnUpdate(16);
    EXPECT_TRUE(view.NeedsFrames());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return view.PrepareRender(); }));
    EXPECT_FALSE(view.NeedsFrames());
    // An active selection shown as an outline keeps its pattern moving.
    doc.world.selection.Create(8, 4);
    doc.world.selection.SelectAll();
    doc.world.selection.SetActive(true);
    ASSERT_TRUE(doc.world.selection.IsActive());
    EXPECT_TRUE(view.NeedsFrames());
    view.SetSelectionDisplayMode(0);
    EXPECT_FALSE(view.NeedsFrames());
}

TEST_F(ViewTest, TimedOutStopKeepsTheOneWorkerAndTheBuffers)
{
    CKVView view(doc, &frame);
    view.Projection().SetScale(0.5);
    view.SetClientSize(64, 32);
    // (The worker may finish so small a render before the preparation reports.)
    view.PrepareRender();
    ASSERT_TRUE(view.IsPrepared());
    SurfaceSampler* sampler = view.GetSampler();
    const uint8_t* bits = view.ImageBuffer().GetBits();
    view.SetStopTimeout(20);
    {
        std::unique_lock<std::mutex> lock(view.ViewLock());
        // Once the worker waits for the lock held here (in the render under way, or in the
        // new round the hint starts) it cannot reach a stop test.
        view.OnUpdate(16);
        ASSERT_TRUE(kvtest::WaitUntil([&] { return view.WorkerWaitsForViewLock(); }));
        ASSERT_EQ(view.StopRenderWorker(), -1);
        EXPECT_TRUE(view.HasWorker());
        view.SetClientSize(80, 40);  // asks for a preparation, whose stop times out too
        EXPECT_FALSE(view.PrepareRender());
        EXPECT_FALSE(view.IsPrepared());
        EXPECT_EQ(view.GetSampler(), sampler);
        EXPECT_EQ(view.ImageBuffer().GetBits(), bits);
    }
    view.SetStopTimeout(CKVView::kStopTimeoutMs);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return view.PrepareRender(); }));
    int w, h;
    view.GetRenderSize(w, h);
    EXPECT_EQ(w, 80);
    EXPECT_EQ(view.ImageBuffer().GetWidth(), 80);
}

TEST_F(ViewTest, LayersComposedOverTheImage)
{
    doc.grids = true;
    doc.rivers = true;
    auto view = RenderedView(64, 32);
    EXPECT_NEAR(doc.gridStep, 360.0 / (65 / 0.5), 1e-12);
    const VideoBuffer& image = view->ImageBuffer();
    // River column 2: opaque, the river's own colour and nothing of the image, once the
    // worker has made the river layer.
    const uint32_t river = 0x204080;
    ASSERT_TRUE(kvtest::WaitUntil([&] { return view->Compose().GetPixel(2, 10) == river; }));
    const VideoBuffer& composite = view->Compose();
    EXPECT_NE(image.GetPixel(2, 10) & 0xFFFFFFu, river);
    // Grid row 3 replaces the pixel by the grid colour, masked by the coverage.
    EXPECT_EQ(composite.GetPixel(20, 3), 0x0000FFu);
    EXPECT_EQ(composite.GetPixel(20, 4), image.GetPixel(20, 4));
    EXPECT_EQ(view->GridMask().GetPixel(20, 3) & 0xFFFFFF, 0xFFFFFFu);

    // A selection outline, moving pattern over it, nothing inside.
    CSelection& selection = doc.world.selection;
    for (int y = 0; y < selection.GetHeight(); ++y)
        for (int x = 0; x < selection.GetWidth(); ++x)
            selection.SetAt(x, y, x < selection.GetWidth() / 2 ? 255 : 0);
    view->OnUpdate(8);
    const VideoBuffer& outline = view->SelectionOutline();
    int outlined = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            outlined += (outline.GetPixel(x, y) & 0xFFFFFF) != 0;
    EXPECT_GT(outlined, 20);
    EXPECT_EQ(outline.GetPixel(10, 16) & 0xFFFFFF, 0u);
    int patterned = 0;
    VideoBuffer first = view->Compose();
    const VideoBuffer& second = view->Compose();
    for (int y = 5; y < 32; ++y)
        for (int x = 5; x < 64; ++x)
            if (outline.GetPixel(x, y) & 0xFFFFFF) {
                const uint32_t p = first.GetPixel(x, y) & 0xFFFFFF;
                EXPECT_TRUE(p == 0 || p == 0xFFFFFF);
                patterned += p != (second.GetPixel(x, y) & 0xFFFFFF);
            } else {
                ASSERT_EQ(first.GetPixel(x, y), second.GetPixel(x, y));
            }
    EXPECT_GT(patterned, 0);  // the pattern moved between draws

    // Printing whitens what lies off the map and leaves the selection out.
    view->Projection().SetScale(1.0);
    view->OnUpdate(1);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return view->PrepareRender(); }));
    const VideoBuffer& printed = view->Compose(true);
    EXPECT_EQ(printed.GetPixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
}

// The river layer grows with the world's rivers, so the render worker draws it: composing
// for the window never does, and shows the map without rivers until the layer is ready.
// A change of the rivers (hint 15) has them drawn again, on the worker too.
TEST_F(ViewTest, RiversAreDrawnByTheWorkerNeverWhileComposing)
{
    doc.rivers = true;
    auto view = RenderedView(64, 32);
    const uint32_t river = 0x204080; // opaque: the river's own colour
    ASSERT_TRUE(kvtest::WaitUntil([&] { return view->Compose().GetPixel(2, 10) == river; }));
    view->OnUpdate(15);
    size_t drawn = 0;
    ASSERT_TRUE(kvtest::WaitUntil([&] {
        view->Compose();
        std::lock_guard<std::mutex> lock(doc.riverMutex);
        drawn = doc.riverThreads.size();
        return drawn >= 2 && view->Compose().GetPixel(2, 10) == river;
    }));
    std::lock_guard<std::mutex> lock(doc.riverMutex);
    for (const std::thread::id& id : doc.riverThreads)
        EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_EQ(doc.riverWidth, 64);
}

TEST_F(ViewTest, LookupsAndPaintStrokesNeedASamplerAndAPaintingTool)
{
    CKVView view(doc, &frame);
    double lat = 1, lon = 1;
    EXPECT_FALSE(view.PixelToLatLon(3, 3, lat, lon));
    EXPECT_EQ(lat, 0.0);
    EXPECT_EQ(lon, 0.0);
    struct NoBrush : ChannelBrush {
        int StrokeSegment(Grid2D&, int, int, Grid2D&, int, int, const CSelection*, int, int) override { return 0; }
    } brush;
    EXPECT_FALSE(view.PaintStroke(3, 5, 5, true, brush));

    view.Projection().SetScale(0.5);
    view.SetClientSize(64, 32);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return view.PrepareRender(); }));
    int x, y;
    ASSERT_TRUE(view.LatLonToPixel(0.0, 0.0, x, y));
    EXPECT_NEAR(x, 32, 1);
    EXPECT_NEAR(y, 16, 1);

    struct Case {
        int tool;
        int channel;
        const char* step;
    } cases[] = {{15 | 0x40300000, kChannelTemperature, "Temperature Edit"},
                 {5, kChannelRainfall, "Rainfall Edit"},
                 {13, kChannelLandOffset, "Offset Edit"},
                 {9, kChannelRoughness, "Roughness Edit"},
                 {11, kChannelWaterLevel, "Water Level Edit"},
                 {12, kChannelClimate, "Climate Edit"},
                 {37, kChannelPrescale, "PreOffset Edit"}};
    for (const Case& c : cases) {
        doc.painted.clear();
        EXPECT_TRUE(view.PaintStroke(c.tool, 20, 10, c.tool == 5, brush)) << c.tool;
        ASSERT_EQ(doc.painted.size(), 1u);
        EXPECT_EQ(doc.painted[0].channel, c.channel);
        EXPECT_EQ(doc.painted[0].step, c.step);
        EXPECT_EQ(doc.painted[0].start, c.tool == 5);
    }
    EXPECT_EQ(frame.blocks.back(), std::make_pair(4, -6));
    doc.painted.clear();
    EXPECT_FALSE(view.PaintStroke(29, 20, 10, true, brush));
    EXPECT_TRUE(doc.painted.empty());
}

TEST_F(ViewTest, StartupLightingShaderAndProfileValues)
{
    // A "color=" file read in full replaces the lighting; a malformed one changes nothing.
    const std::string good = (folder / "good.lgt").string(), bad = (folder / "bad.lgt").string();
    {
        LightParms written;
        written.ambient = 0.625;
        std::FILE* file = std::fopen(good.c_str(), "w");
        CTokenizer tokenizer;
        written.WriteText(file, tokenizer);
        std::fclose(file);
        std::ofstream(bad) << "LightParms\nAmbient 0.75\nAltColor {{{\n";
    }
    ViewStartup startup;
    startup.settingsFolder = folder.string();
    startup.colorType = kShaderImgClimate;
    {
        CKVView view(doc, &frame);
        startup.colorFile = bad;
        view.OnInitialUpdate(startup);
        EXPECT_EQ(view.Light().ambient, LightParms().ambient);
        EXPECT_EQ(view.GetShader(), kShaderClimate);  // 9 becomes 2
        EXPECT_EQ(frame.timer, 250);
        // A binary file is no lighting text: refused from its first bytes, with the reason.
        const std::string binary = (folder / "binary.lgt").string();
        std::ofstream(binary, std::ios::binary) << std::string("LightParms\0", 11);
        startup.colorFile = binary;
        EXPECT_EQ(view.OnInitialUpdate(startup), "Unable to read " + binary + ": not a text file (it holds NUL bytes)");
        EXPECT_EQ(view.Light().ambient, LightParms().ambient);
        startup.colorFile = good;
        view.OnInitialUpdate(startup);
        EXPECT_EQ(view.Light().ambient, 0.625);
        view.Light().ambient = 0.375;
    }
    // Destruction wrote Default.lgt beside the world parameters; it is read next time.
    ASSERT_TRUE(fs::exists(folder / "Default.lgt"));
    {
        CKVView view(doc, &frame);
        startup.colorFile.clear();
        startup.colorType = -1;
        view.OnInitialUpdate(startup);
        EXPECT_EQ(view.Light().ambient, 0.375);
        startup.readDefaults = false;  // RS off or Ctrl held
        CKVView other(doc, &frame);
        other.Light().ambient = 0.5;
        other.OnInitialUpdate(startup);
        EXPECT_EQ(other.Light().ambient, 0.5);
        other.SetBatch(true);
    }

    // Out-of-range profile values are clamped.
    settings.WriteInt("Settings", "DR", 0);
    settings.WriteInt("Bkgnd", "Hatch", 9);
    CKVView clamped(doc, &frame);
    EXPECT_EQ(clamped.FrameInterval(), 1000);
    settings.WriteInt("Settings", "DR", 40);
    clamped.OnUpdate(12);
    EXPECT_EQ(clamped.FrameInterval(), 100);
    EXPECT_EQ(frame.timer, 100);
    clamped.SetBatch(true);
}

TEST_F(ViewTest, HintsThatMoveTheMap)
{
    auto view = RenderedView(64, 32);
    ProjectionParms& p = view->Projection();
    auto offset = [&] {
        double x, y;
        p.GetOffset(x, y);
        return std::make_pair(x, y);
    };
    const auto start = offset();

    // 11: scale times the factor; a factor of 0 would freeze the zoom and is ignored.
    TwoPtHint zoom(0.5, 0, 0, 0);
    view->OnUpdate(11, &zoom);
    EXPECT_DOUBLE_EQ(p.GetScale(), 0.25);
    EXPECT_FALSE(view->IsPrepared());
    TwoPtHint none;
    view->OnUpdate(11, &none);
    EXPECT_DOUBLE_EQ(p.GetScale(), 0.25);
    p.SetScale(0.5);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return view->PrepareRender(); }));

    // 4: the rectangle's centre moves to the map centre, the scale follows its width (the
    // client is wider than high); an empty rectangle does nothing.
    TwoPtHint box;
    box.px1 = 16, box.py1 = 8, box.px2 = 48, box.py2 = 24;
    view->OnUpdate(4, &box);
    EXPECT_DOUBLE_EQ(p.GetScale(), 0.25);
    EXPECT_NEAR(offset().first, start.first, 0.02);
    EXPECT_NEAR(offset().second, start.second, 0.04);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return view->PrepareRender(); }));
    TwoPtHint flat;
    flat.px1 = 40, flat.py1 = 8, flat.px2 = 40, flat.py2 = 24;
    const auto beforeFlat = offset();
    view->OnUpdate(4, &flat);
    EXPECT_DOUBLE_EQ(p.GetScale(), 0.25);
    // Nothing moves, nothing restarts.
    EXPECT_EQ(offset(), beforeFlat);
    EXPECT_TRUE(view->IsPrepared());

    // An off-centre rectangle: its centre pixel's point lies at the client centre after.
    double lat0, lon0;
    ASSERT_TRUE(view->PixelToLatLon(44, 20, lat0, lon0));
    TwoPtHint corner;
    corner.px1 = 40, corner.py1 = 16, corner.px2 = 48, corner.py2 = 24;
    view->OnUpdate(4, &corner);
    EXPECT_DOUBLE_EQ(p.GetScale(), 0.25 * 8 / 64);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return view->PrepareRender(); }));
    double lat1, lon1;
    ASSERT_TRUE(view->PixelToLatLon(32, 16, lat1, lon1));
    EXPECT_NEAR(lat1, lat0, 0.5);
    EXPECT_NEAR(lon1, lon0, 0.5);
    p.SetScale(0.25);

    // 5: the offsets where the drag began (y first, then x) plus the drag over the client
    // size, scale and 2.
    TwoPtHint pan(0.2, 0.1, 0, 0);
    pan.px1 = 10, pan.py1 = 10, pan.px2 = 20, pan.py2 = 5;
    view->OnUpdate(5, &pan);
    EXPECT_NEAR(offset().first, 0.1 + 10.0 / 64 * 0.25 * 2, 1e-12);
    EXPECT_NEAR(offset().second, 0.2 + 5.0 / 32 * 0.25 * 2, 1e-12);
}

TEST_F(ViewTest, WorldSettingsWithAnUnusableWidthKeepTheGridSize)
{
    const int metric = MetricUnits, size = WorldSizeDisplay;
    MessageRecorder messages;
    CKVView view(doc, &frame);
    ASSERT_EQ(doc.world.SetResolution(SurfMap::kResolution256, false), 0);
    SurfMap parms;
    parms.gridWidth = 3;  // even part 2: below the smallest grid
    parms.waterPercent = 40.0;
    EXPECT_EQ(view.ApplyWorldSettings(parms, 1, 0, true), SurfMap::kResolutionRefused);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(doc.world.gridWidth, 256);
    EXPECT_EQ(doc.world.gridHeight, 128);
    int w, h;
    doc.world.GetGridSize(w, h);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(doc.world.waterPercent, 40.0);
    EXPECT_EQ(view.BusyCount(), 0);
    MetricUnits = metric;
    WorldSizeDisplay = size;
}

TEST_F(ViewTest, WorldSettingsReplaceTheWorld)
{
    const int metric = MetricUnits, size = WorldSizeDisplay;
    CKVView view(doc, &frame);
    SurfMap parms;
    parms.gridWidth = 512;
    parms.waterPercent = 40.0;
    doc.world.SetCellValue(3, 3, 9.0f, kChannelRainfall);
    view.ApplyWorldSettings(parms, 0, 1, false);
    EXPECT_EQ(MetricUnits, 0);
    EXPECT_EQ(WorldSizeDisplay, 1);
    EXPECT_TRUE(doc.untitled);
    EXPECT_TRUE(doc.modified);
    EXPECT_EQ(doc.recalculations, 1);
    EXPECT_EQ(doc.world.waterPercent, 40.0);
    int w, h;
    doc.world.GetGridSize(w, h);
    EXPECT_EQ(w, 512);
    EXPECT_NE(doc.world.GetCellValue(3, 3, kChannelRainfall), 9.0f);
    EXPECT_EQ(view.BusyCount(), 0);
    MetricUnits = metric;
    WorldSizeDisplay = size;
}

// Edits of every kind arrive while the worker renders, as they do from the window: world
// edits under the view lock with hint 16, paint strokes, shader and projection changes, and a
// stop that times out. Under ThreadSanitizer (make test TSAN=1) this runs without a report;
// in every build the picture at the end is the one a fresh view of the same state draws.
TEST_F(ViewTest, WorkerKeepsUpWithEditsArrivingWhileItRenders)
{
    auto view = RenderedView(96, 48);
    struct NoBrush : ChannelBrush {
        int StrokeSegment(Grid2D&, int, int, Grid2D&, int, int, const CSelection*, int, int) override { return 0; }
    } brush;
    Grid2D* offset = doc.world.Channel(kChannelLandOffset);
    const int shaders[] = {kShaderAltitude, kShaderClimate, kShaderAltitude, kShaderRainfall};
    int shader = kShaderAltitude;
    double scale = 0.5;
    for (int i = 0; i < 24; ++i) {
        view->PrepareRender();
        {
            std::lock_guard<std::mutex> lock(view->ViewLock());
            float* cells = offset->DataAs<float>();
            for (size_t c = static_cast<size_t>(i); c < offset->CellCount(); c += 97)
                cells[c] += 250.0f;
            view->OnUpdate(16);
        }
        view->PaintStroke(13, 10 + i, 20, i == 0, brush);
        if (i % 4 == 1) {
            shader = shaders[(i / 4) % 4];
            view->SetShader(shader);
            view->OnUpdate(16);
        }
        if (i % 6 == 3 && view->StopRenderWorker() == 0) {
            scale += 0.05;
            view->Projection().SetScale(scale);
            view->OnUpdate(1);
        }
        if (i == 10) {
            // A stop that cannot reach the worker while the lock is held times out; the
            // worker carries on afterwards.
            view->OnUpdate(1);
            view->PrepareRender();
            ASSERT_TRUE(view->IsPrepared());
            view->SetStopTimeout(20);
            std::unique_lock<std::mutex> lock(view->ViewLock());
            view->OnUpdate(16);
            ASSERT_TRUE(kvtest::WaitUntil([&] { return view->WorkerWaitsForViewLock(); }));
            EXPECT_EQ(view->StopRenderWorker(), -1);
            lock.unlock();
            view->SetStopTimeout(CKVView::kStopTimeoutMs);
        }
    }
    ASSERT_TRUE(kvtest::WaitUntil([&] { return view->PrepareRender(); }));

    auto fresh = std::make_unique<CKVView>(doc, &frame);
    fresh->Projection().SetScale(scale);
    fresh->SetClientSize(96, 48);
    fresh->SetShader(shader);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return fresh->PrepareRender(); }));
    EXPECT_TRUE(SameImage(view->ImageBuffer(), fresh->ImageBuffer()));
}

// A brush stamp on an overlay (hint 13 with the stamped box) redraws only the map pixels that
// show the box, and the picture is the one a full overlay redraw gives. A stamp that wraps
// round the overlay's edge asks for the full redraw.
TEST_F(ViewTest, OverlayStampRedrawsItsBoxLikeAFullRedraw)
{
    ImageOverlayList list;
    doc.overlayList = &list;
    ImageOverlay* overlay = list.AddNamed("paint", 360, 180, true);
    for (int r = 0; r < 180; ++r)
        for (int c = 0; c < 360; ++c)
            overlay->PixelRow(r)[c] = ((c / 10 + r / 10) % 2) ? 0x80406080u : 0u;
    auto view = RenderedView(192, 96);
    const VideoBuffer before = view->Compose();

    ImageBrush brush;
    brush.SetParameters(15, 15, ImageBrush::kWrapColumns, 0xFF0000FFu, 1.0f, 1.0f);
    for (const auto& [lat, lon] : {std::pair{10.0, 20.0}, std::pair{-40.0, -100.0}}) {
        OverlayStampHint stamped;
        brush.StampAt(*overlay, lat, lon, nullptr, &stamped);
        ASSERT_FALSE(stamped.whole);
        EXPECT_EQ(stamped.col1 - stamped.col0, 14);
        view->OnUpdate(13, &stamped);
    }
    const VideoBuffer partial = view->Compose();
    int changed = 0;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 192; ++x)
            changed += partial.GetPixel(x, y) != before.GetPixel(x, y);
    EXPECT_GT(changed, 20);
    view->OnUpdate(13);
    EXPECT_TRUE(SameImage(partial, view->Compose()));

    OverlayStampHint wrapped;
    brush.StampAt(*overlay, 0.0, 179.5, nullptr, &wrapped);
    EXPECT_TRUE(wrapped.whole);
    view->OnUpdate(13, &wrapped);
    const VideoBuffer afterWrap = view->Compose();
    view->OnUpdate(13);
    EXPECT_TRUE(SameImage(afterWrap, view->Compose()));
    doc.overlayList = nullptr;
}

// A picture made without the window (the picture alone, as the batch run, the sphere map and
// the net make it) from the window's view shows the visible overlays with the bytes of the
// whole render; a hidden overlay shows in neither.
TEST_F(ViewTest, APictureAloneShowsTheVisibleOverlays)
{
    ImageOverlayList list;
    doc.overlayList = &list;
    ImageOverlay* overlay = AddCheckerOverlay(list, 0xFF102030u);
    auto view = RenderedView(192, 96);
    auto render = [&](bool alone) { return PictureOf(*view, alone, 192, 96); };
    const VideoBuffer shown = render(false);
    EXPECT_TRUE(SameImage(render(true), shown));
    overlay->visible = false;
    const VideoBuffer hidden = render(true);
    EXPECT_TRUE(SameImage(hidden, render(false)));
    EXPECT_FALSE(SameImage(hidden, shown));
    doc.overlayList = nullptr;
}

TEST_F(ViewTest, TheWindowShowsTheOverlaysAsThePictureDoes)
{
    // Opaque and half-transparent cells everywhere, and over them a half-transparent overlay
    // shown on land only (the altitude each side passes decides where it shows).
    ImageOverlayList list;
    doc.overlayList = &list;
    AddCheckerOverlay(list, 0xFFF0E0D0u);
    ImageOverlay* land = list.AddNamed("land", 8, 4, true);
    land->mode = 1;
    ASSERT_TRUE(land->Fill(0x60FF2000u));
    // 192 x 96 is a multiple of 8: the map's last row and column lie inside the window.
    auto view = RenderedView(192, 96);
    const VideoBuffer& window = view->Compose();
    const GeoBuffers& geo = *view->GetGeoBuffers();
    for (bool alone : {true, false}) {
        const VideoBuffer picture = PictureOf(*view, alone, 192, 96);
        int onMap = 0, differ = 0;
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 192; ++x) {
                // Off the window's map the picture fills its dead edge from the next column.
                if (!geo.valid->Row<uint8_t>(static_cast<size_t>(y))[x])
                    continue;
                ++onMap;
                if ((window.GetPixel(x, y) & 0xFFFFFFu) != (picture.GetPixel(x, y) & 0xFFFFFFu)) {
                    if (++differ <= 5)
                        ADD_FAILURE() << "alone " << alone << " pixel (" << x << ", " << y << "): window " << std::hex
                                      << window.GetPixel(x, y) << ", picture " << picture.GetPixel(x, y);
                }
            }
        EXPECT_GT(onMap, 190 * 95);
        EXPECT_EQ(differ, 0) << "alone " << alone;
    }
    // The overlays reach the last row and column: every pixel there differs from the map
    // beneath (the base image).
    const VideoBuffer& base = view->ImageBuffer();
    int edge = 0, covered = 0;
    for (int i = 0; i < 192 + 96; ++i) {
        const int x = i < 192 ? i : 191, y = i < 192 ? 95 : i - 192;
        if (!geo.valid->Row<uint8_t>(static_cast<size_t>(y))[x])
            continue;
        ++edge;
        covered += (window.GetPixel(x, y) & 0xFFFFFFu) != (base.GetPixel(x, y) & 0xFFFFFFu);
    }
    EXPECT_GT(edge, 250);
    EXPECT_EQ(covered, edge);
    doc.overlayList = nullptr;
}
