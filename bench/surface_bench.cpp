// The surface sampler: altitude evaluation and whole-map rendering of the default world
// at 1024 x 512, in Equirectangular and Orthographic, on one core and on all cores.
// Several samplers on disjoint bands of one image give the same pixels as one sampler;
// the multi-core cases check that before they are timed. The deep-zoom cases draw a view
// whose pixels lie a third of a metre apart, where the relief's slopes come from altitudes
// evaluated again in double precision; the window's view of the same place (its worker's
// passes in a 5 x 5 lattice order) is timed beside them, by the process's CPU time, with a
// normal scale of the same place for comparison.
#include "base/Progress.h"
#include "projection/ProjectionParms.h"
#include "projection/builtin/BuiltinProjections.h"
#include "view/CKVView.h"
#include "shading/ShaderRegistry.h"
#include "base/color/LightParms.h"
#include "base/raster/VideoBuffer.h"
#include "world/SurfaceSampler.h"
#include "world/SurfMap.h"

#include "ViewFixtures.h"
#include "WaitUntil.h"
#include "WorldFixtures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <sys/resource.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 512;

// The default world after a recalculation (on a finer sampling than the tests use).
struct DefaultWorld {
    kv::SurfMap world;
    kv::LightParms light;

    DefaultWorld()
    {
        RecalculateWorld(world, 96);
        kv::GetShaderRegistry().Init(&world, &light);
    }
};

DefaultWorld& World()
{
    static DefaultWorld w;
    return w;
}

// The view's projection with the whole map filling the image.
kv::ProjectionParms Projection(int id)
{
    kv::ProjectionParms p;
    p.SetProjection(id);
    p.SetScale(id == kv::kMapEquirectangular ? 0.5 : 1.0);
    return p;
}

struct Image {
    kv::GeoBuffers target;
    kv::VideoBuffer colour;
    kv::VideoBuffer mask;
    Image()
    {
        target.Allocate(kWidth, kHeight);
        colour.Create(kWidth, kHeight);
        mask.Create(kWidth, kHeight);
    }
};

void RenderOne(kv::ProjectionParms& projection, Image& image)
{
    kv::SurfaceSampler sampler(&projection, &World().world, &World().light, kv::kShaderAltitude);
    sampler.RenderRect(&image.target, &image.colour, &image.mask, 0, 0, kWidth - 1, kHeight - 1);
}

void RenderBands(kv::ProjectionParms& projection, Image& image, int bands)
{
    kv::SurfaceSampler prototype(&projection, &World().world, &World().light, kv::kShaderAltitude);
    kv::RenderRectInBands(prototype, &image.target, &image.colour, &image.mask, 0, 0, kWidth - 1, kHeight - 1, bands);
}

bool SamePixels(const Image& a, const Image& b)
{
    return std::memcmp(a.colour.GetBits(), b.colour.GetBits(), a.colour.RowBytes() * kHeight) == 0 &&
           kv::Equal2D(a.target.altitude.get(), b.target.altitude.get()) == 1 &&
           a.target.minValue == b.target.minValue && a.target.maxValue == b.target.maxValue;
}

void BM_SamplerAltitude(benchmark::State& state)
{
    kv::ProjectionParms projection = Projection(kv::kMapEquirectangular);
    kv::SurfaceSampler sampler(&projection, &World().world, &World().light, kv::kShaderAltitude);
    double sum = 0;
    for (auto _ : state) {
        for (int r = 0; r < kHeight; ++r) {
            const double lat = (r + 0.5) * 180.0 / kHeight - 90.0;
            for (int c = 0; c < kWidth; ++c)
                sum += sampler.GetAltitude(lat, (c + 0.5) * 360.0 / kWidth - 180.0);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_SamplerAltitude)->Unit(benchmark::kMillisecond);

void BM_RenderRect(benchmark::State& state)
{
    kv::ProjectionParms projection = Projection(static_cast<int>(state.range(0)));
    Image image;
    for (auto _ : state)
        RenderOne(projection, image);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    state.SetLabel(state.range(0) == kv::kMapEquirectangular ? "Equirectangular, 1 core" : "Orthographic, 1 core");
}
BENCHMARK(BM_RenderRect)->Arg(kv::kMapEquirectangular)->Arg(kv::kMapOrthographic)->Unit(benchmark::kMillisecond);

void BM_RenderRectAllCores(benchmark::State& state)
{
    kv::ProjectionParms projection = Projection(static_cast<int>(state.range(0)));
    const int bands = std::max(1u, std::thread::hardware_concurrency());
    Image single, banded;
    RenderOne(projection, single);
    RenderBands(projection, banded, bands);
    if (!SamePixels(single, banded)) {
        state.SkipWithError("bands differ from one sampler");
        return;
    }
    for (auto _ : state)
        RenderBands(projection, banded, bands);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    state.SetLabel((state.range(0) == kv::kMapEquirectangular ? "Equirectangular, " : "Orthographic, ") +
                   std::to_string(bands) + " samplers");
}
BENCHMARK(BM_RenderRectAllCores)->Arg(kv::kMapEquirectangular)->Arg(kv::kMapOrthographic)->Unit(benchmark::kMillisecond)->UseRealTime();

// Orthographic at 58 N 129 E, about 0.35 m a pixel; argument 0: one sampler, else all cores.
void BM_RenderRectDeepZoom(benchmark::State& state)
{
    kv::ProjectionParms projection = Projection(kv::kMapOrthographic);
    projection.SetScale(2e-5);
    projection.SetCenter(58.0, 129.0);
    const int bands = state.range(0) == 0 ? 1 : std::max(1u, std::thread::hardware_concurrency());
    Image image;
    for (auto _ : state) {
        if (bands == 1)
            RenderOne(projection, image);
        else
            RenderBands(projection, image, bands);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    state.SetLabel("Orthographic, scale 0.00002, " + std::to_string(bands) + (bands == 1 ? " core" : " samplers"));
}
BENCHMARK(BM_RenderRectDeepZoom)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The process's CPU time in seconds (every thread's).
double ProcessSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// The window's view, 640 x 480, Orthographic at 58 N 129 E, rendered to the end by its
// worker: argument 0 at scale 0.01 (about 230 m a pixel), 1 at 0.00002 (about half a metre,
// the relief's altitudes evaluated again in double precision). The counter cpu_ms is the
// process's CPU time per render; exact_per_cell how many double-precision altitudes each
// cell took.
void BM_ViewDeepZoom(benchmark::State& state)
{
    constexpr int w = 640, h = 480;
    static kvtest::TestViewDocument doc;
    static kv::LightParms light;
    kv::SetProgressHooks(kv::SilentProgressHooks());
    kv::GetShaderRegistry().Init(&doc.world, &light);
    kv::CKVView view(doc);
    view.Projection().SetProjection(kv::kMapOrthographic);
    view.Projection().SetCenter(58.0, 129.0);
    view.Projection().SetScale(state.range(0) == 0 ? 0.01 : 2e-5);
    view.SetClientSize(w, h);
    double cpu = 0.0;
    long long exact = 0;
    for (auto _ : state) {
        view.RestartRender();
        const double before = ProcessSeconds();
        if (!kvtest::WaitUntil([&] { return view.PrepareRender(); })) {
            state.SkipWithError("the view did not finish");
            return;
        }
        cpu += ProcessSeconds() - before;
        exact += view.ExactEvaluationsOfRound();
    }
    state.counters["cpu_ms"] = 1000.0 * cpu / static_cast<double>(state.iterations());
    state.counters["exact_per_cell"] = static_cast<double>(exact) / (static_cast<double>(state.iterations()) * w * h);
    state.SetItemsProcessed(state.iterations() * w * h);
    state.SetLabel(state.range(0) == 0 ? "view, Orthographic, scale 0.01" : "view, Orthographic, scale 0.00002");
}
BENCHMARK(BM_ViewDeepZoom)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
