// The river layer of the map view on a world with very many rivers: about 32 million
// points in a million rivers traced on a grid 8190 cells wide (what Find Rivers leaves on
// the largest world with a low threshold), shown whole in Equirectangular in a view of
// 1536 x 960 pixels and zoomed in eight times.
//
// WindowThreadPerRedraw: what one redraw of the window costs its thread (CKVView::Compose).
// OldLayerOnWindowThread: the layer made as a redraw made it before the worker did: the
// marker, every river drawn one after the other through RiverPath::Draw (the profile read
// for each), the on-map flags; this was part of every redraw after a change of the view.
// LayerOnWorker: from hint 15 to the layer being ready, made by the render worker with the
// rivers traced on every core. StopWhileTracing: how long the window's thread waits for the
// worker when a command stops it in the middle of tracing.
//
// KV_BENCH_RIVER_POINTS sets another number of points.
#include "base/Progress.h"
#include "base/raster/Canvas.h"
#include "document/CKVDoc.h"
#include "shading/ShaderRegistry.h"
#include "view/CKVView.h"
#include "view/DocumentAdapter.h"
#include "world/GridGeometry.h"
#include "world/SurfaceSampler.h"

#include "DocumentFixtures.h"
#include "WaitUntil.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>

namespace {

constexpr int kGridWidth = 8190;
constexpr int kGridHeight = 4095;
constexpr int kViewWidth = 1536;
constexpr int kViewHeight = 960;

long long RiverPoints()
{
    const char* text = std::getenv("KV_BENCH_RIVER_POINTS");
    const long long n = text != nullptr ? std::atoll(text) : 0;
    return n >= 1000 ? n : 32000000LL;
}

// Waits at most ten minutes for what the render worker does.
template <class Step>
bool WaitFor(Step step)
{
    return kvtest::WaitUntil(step, std::chrono::minutes(10));
}

// Rivers as the routing leaves them: runs of neighbouring cells at cell centres, 2 to 60
// points each, wandering with a drift so that they spread over the whole world.
void AddRivers(kv::RiverVectorOverlay& overlay, long long points)
{
    std::mt19937 random(65);
    std::uniform_int_distribution<int> length(2, 60), row(1, kGridHeight - 2), column(0, kGridWidth - 1), step(-1, 1);
    long long made = 0;
    while (made < points) {
        kv::RiverPath river;
        river.colour = 0x00C04000;
        river.level = static_cast<int>(overlay.rivers.size() % 10000);
        int r = row(random), c = column(random);
        // A drift, and a random step one time in two.
        const int dr = step(random), dc = step(random) < 0 ? -1 : 1;
        std::bernoulli_distribution drift(0.5);
        const int n = length(random);
        for (int i = 0; i < n; ++i) {
            river.points.push_back({std::min(90.0, kv::GridRowLatitude(r + 0.5, kGridHeight)),
                                    kv::GridColumnLongitude(c + 0.5, kGridWidth)});
            r = std::clamp(r + (drift(random) ? dr : step(random)), 0, kGridHeight - 1);
            c = (c + (drift(random) ? dc : step(random)) + kGridWidth) % kGridWidth;
        }
        made += n;
        overlay.rivers.push_back(std::move(river));
    }
}

struct RiverScene {
    DocumentEnvironment env;
    kv::CKVDoc doc;
    std::unique_ptr<kv::DocumentAdapter> adapter;
    std::unique_ptr<kv::CKVView> view;
    bool ready = false;

    RiverScene()
    {
        kv::SetProgressHooks(kv::SilentProgressHooks());
        doc.Recalculate();
        kv::GetShaderRegistry().Init(&doc.GetWorld(), &doc.GetViewSettings().light);
        AddRivers(doc.GetRivers(), RiverPoints());
        adapter = std::make_unique<kv::DocumentAdapter>(doc);
        view = std::make_unique<kv::CKVView>(*adapter);
        view->SetClientSize(kViewWidth, kViewHeight);
        ready = Show(1.0);
    }
    // The view at a scale, rendered, its river layer made.
    bool Show(double scale)
    {
        view->Projection().SetScale(scale);
        view->OnUpdate(1);
        return WaitFor([&] { return view->PrepareRender(); }) && WaitFor([&] { return view->RiverLayerReady(); });
    }
};

RiverScene& Scene()
{
    static RiverScene scene;
    return scene;
}

void SetScale(benchmark::State& state, RiverScene& s)
{
    const double scale = state.range(0) == 1 ? 1.0 : 1.0 / static_cast<double>(state.range(0));
    if (!s.ready || !s.Show(scale))
        state.SkipWithError("the view did not render");
    state.counters["rivers"] = static_cast<double>(s.doc.GetRivers().rivers.size());
}

void BM_WindowThreadPerRedraw(benchmark::State& state)
{
    RiverScene& s = Scene();
    SetScale(state, s);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.view->Compose().GetBits());
}

void BM_OldLayerOnWindowThread(benchmark::State& state)
{
    RiverScene& s = Scene();
    SetScale(state, s);
    kv::VideoBuffer layer;
    layer.CreateMapped(s.view->RiverLayer().GetWidth(), s.view->RiverLayer().GetHeight());
    const kv::SurfaceSampler& sampler = *s.view->GetSampler();
    const kv::GeoBuffers& geo = *s.view->GetGeoBuffers();
    const kv::RiverVectorOverlay& rivers = s.doc.GetRivers();
    for (auto _ : state) {
        const int w = layer.GetWidth(), h = layer.GetHeight();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                layer.SetPixelFast(x, y, 0x04030201u);
        kv::Canvas* canvas = layer.GetDC();
        for (const kv::RiverPath& river : rivers.rivers)
            river.Draw(*canvas, sampler, rivers.width, rivers.adaptive);
        layer.ReleaseDC();
        for (int y = 0; y < h; ++y) {
            const uint8_t* valid = geo.valid->Row<uint8_t>(static_cast<size_t>(y));
            for (int x = 0; x < w; ++x) {
                const uint32_t c = layer.GetPixel(x, y);
                layer.SetPixelFast(x, y, c != 0x04030201u && valid[x] ? (c | 0xFF000000u) : 0u);
            }
        }
    }
    // The layer the worker made is this one.
    if (std::memcmp(layer.GetBits(), s.view->RiverLayer().GetBits(),
                    layer.RowBytes() * static_cast<size_t>(layer.GetHeight())) != 0)
        state.SkipWithError("the worker's river layer differs from the one drawn here");
}

void BM_LayerOnWorker(benchmark::State& state)
{
    RiverScene& s = Scene();
    SetScale(state, s);
    for (auto _ : state) {
        s.view->OnUpdate(15);
        if (!WaitFor([&] { return s.view->RiverLayerReady(); }))
            state.SkipWithError("no river layer");
    }
}

void BM_StopWhileTracing(benchmark::State& state)
{
    RiverScene& s = Scene();
    SetScale(state, s);
    for (auto _ : state) {
        state.PauseTiming();
        s.view->OnUpdate(15);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        state.ResumeTiming();
        s.view->EnterBusy();
        state.PauseTiming();
        s.view->LeaveBusy();
        WaitFor([&] { return s.view->RiverLayerReady(); });
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_WindowThreadPerRedraw)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.2);
BENCHMARK(BM_OldLayerOnWindowThread)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_LayerOnWorker)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_StopWhileTracing)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

BENCHMARK_MAIN();
