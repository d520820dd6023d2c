// Terrain tools on the default world at 4096 x 2048: the altitude grid of the math tool on
// all cores against one (identical grids checked first), colour-to-altitude against the
// deterrace filter it is built on, the smallest crater against one copy of the grid, and
// Simple Create (with its longest pause between progress reports on the largest world).
#include "base/Progress.h"
#include "base/color/LightParms.h"
#include "base/grid/GridFilters.h"
#include "base/raster/VideoBuffer.h"
#include "document/AltColor.h"
#include "document/Craters.h"
#include "document/MathTool.h"
#include "document/CKVDoc.h"
#include "document/SimpleCreate.h"
#include "world/RowEvaluation.h"
#include "platform/ParallelFor.h"
#include "projection/ProjectionParms.h"
#include "world/RowEvaluation.h"
#include "world/SurfMap.h"
#include "world/SurfaceSampler.h"
#include "world/GridGeometry.h"

#include "WorldFixtures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>

namespace {

// Width in cells of the world BigWorld is built at, and also the width used for the cells/s count
// of BM_AltitudeGrid.
constexpr int kWidth = 4096;

// One world shared by the altitude grid, crater and grid-copy benchmarks. Big() builds it on first
// use, which in each of those benchmarks happens before the timing loop.
struct BigWorld {
    kv::SurfMap world;
    kv::ProjectionParms projection;
    kv::LightParms light;
    BigWorld()
    {
        // Progress is silenced before the recalculation so that building the world reports
        // nothing.
        kv::SetProgressHooks(kv::SilentProgressHooks());
        RecalculateWorld(world);
        // The resolution is set after the recalculation, so the grid sizes read by AltitudeGrid
        // come from this call.
        world.SetResolution(kWidth, false);
    }
};

BigWorld& Big()
{
    static BigWorld w;
    return w;
}

// Fills a float grid of the world's own size with altitudes. `threads` goes straight to
// EvaluateRows.
kv::Grid2DPtr AltitudeGrid(int threads)
{
    BigWorld& b = Big();
    kv::SurfaceSampler sampler(&b.projection, &b.world, &b.light, 1);
    // W and H are read from the world rather than derived from kWidth.
    const int W = b.world.gridWidth, H = b.world.gridHeight;
    kv::Grid2DPtr g = kv::Alloc2D(W, H, sizeof(float));
    auto rows = g->Rows<float>();
    // Each call of the lambda writes only row i, through the sampler it is handed. The result
    // therefore should not depend on how rows are split over threads, and the Equal2D check below
    // tests exactly that.
    kv::EvaluateRows(
        sampler, H,
        [&](kv::SurfaceSampler& s, int i) {
            for (int j = 0; j < W; ++j) {
                double lat, lon;
                kv::GridCellToLatLon(j, i, W, H, lat, lon);
                rows[i][j] = s.GetAltitude(lat, lon);
            }
        },
        nullptr, threads);
    return g;
}

void BM_AltitudeGrid(benchmark::State& state)
{
    // Argument 0 means all cores, and the thread count is resolved here so that the counter
    // reports it. Argument 1 means one thread.
    const int threads = static_cast<int>(state.range(0)) == 0 ? kv::HardwareThreads() : 1;
    // A function-local static, so the two full grids are computed and compared once per process
    // and both Args rows share the verdict.
    static const bool same = [] {
        kv::Grid2DPtr one = AltitudeGrid(1), all = AltitudeGrid(0);
        return kv::Equal2D(one.get(), all.get()) == 1;
    }();
    if (!same) {
        state.SkipWithError("grids differ between one core and all cores");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(AltitudeGrid(threads));
    state.counters["threads"] = threads;
    // kIsRate divides by elapsed time. Each iteration counts 4096 x 2048 = 8,388,608 cells.
    state.counters["cells/s"] = benchmark::Counter(static_cast<double>(kWidth) * (kWidth / 2) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AltitudeGrid)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The deterrace walks across whole flat areas in 32 directions: at 4096 x 2048 one pass
// over a picture with wide flats takes minutes, so these two run at 1024 x 512.
constexpr int kPictureWidth = 1024;

// A picture of four contour colours in bands and two basins.
kv::VideoBuffer& Picture()
{
    // Built once on first call and then reused by BM_ColorToAltitude across its iterations.
    static kv::VideoBuffer p = [] {
        kv::VideoBuffer v;
        v.Create(kPictureWidth, kPictureWidth / 2);
        for (int y = 0; y < kPictureWidth / 2; ++y)
            for (int x = 0; x < kPictureWidth; ++x) {
                uint32_t c = 0xFFFFFFFF;
                // Every 128th column gets one of four codes cycling 1 to 4. For example, x = 0
                // gives 1, x = 384 gives 4 and x = 512 gives 1 again. All other pixels stay white.
                if (x % 128 == 0)
                    c = 0xFF000000u | static_cast<uint32_t>(1 + (x / 128) % 4);
                // Disc of radius 50 centred at (250, 200), drawn after the stripes so it
                // overwrites them.
                if ((x - 250) * (x - 250) + (y - 200) * (y - 200) < 50 * 50)
                    c = 0xFF0000FF;
                // Disc of radius 75 centred at (750, 300), also drawn over the stripes.
                if ((x - 750) * (x - 750) + (y - 300) * (y - 300) < 75 * 75)
                    c = 0xFFFF0000;
                v.SetPixel(x, y, c);
            }
        return v;
    }();
    return p;
}

void BM_ColorToAltitude(benchmark::State& state)
{
    kv::AltColorList list;
    // Four contour entries, colour k at k x 250, so 250, 500, 750 and 1000.
    for (uint32_t k = 1; k <= 4; ++k) {
        kv::AltColor e;
        e.color = k;
        e.altitude = static_cast<float>(k * 250);
        list.push_back(e);
    }
    // Two basin entries, one for each disc colour, both with the same altitude and altitude2.
    for (uint32_t c : {0x0000FFu, 0xFF0000u}) {
        kv::AltColor e;
        e.color = c;
        e.altitude = 100;
        e.altitude2 = -500;
        e.kind = kv::AltColor::kBasin;
        list.push_back(e);
    }
    // Four bytes per cell, so both grids hold floats.
    kv::Grid2DPtr alt = kv::Alloc2D(kPictureWidth, kPictureWidth / 2, 4);
    kv::Grid2DPtr rough = kv::Alloc2D(kPictureWidth, kPictureWidth / 2, 4);
    for (auto _ : state)
        benchmark::DoNotOptimize(kv::ColorToAltitude(Picture(), list, *alt, *rough, 32));
}
BENCHMARK(BM_ColorToAltitude)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Deterrace32(benchmark::State& state)
{
    kv::Grid2DPtr src = kv::Alloc2D(kPictureWidth, kPictureWidth / 2, 4);
    kv::Grid2DPtr dst = kv::Alloc2D(kPictureWidth, kPictureWidth / 2, 4);
    auto rows = src->Rows<float>();
    // Flat bands 128 columns wide, rising 250 per band. Columns 0 to 127 hold 0, 128 to 255 hold
    // 250, and so on up to 1750 for 896 to 1023.
    for (int y = 0; y < kPictureWidth / 2; ++y)
        for (int x = 0; x < kPictureWidth; ++x)
            rows[y][x] = static_cast<float>((x / 128) * 250);
    for (auto _ : state)
        benchmark::DoNotOptimize(kv::DeterraceSurface(*src, *dst, 32, 0.00001f));
}
BENCHMARK(BM_Deterrace32)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SmallestCrater(benchmark::State& state)
{
    BigWorld& b = Big();
    kv::SurfaceSampler sampler(&b.projection, &b.world, &b.light, 1);
    kv::CraterStamper stamper(b.world, &sampler);
    // The extent is derived from the world's circumference, so it follows the world's size.
    const float extent = static_cast<float>(kv::CraterExtentFromDiameter(6.2137117, b.world.circumference));
    for (auto _ : state)
        benchmark::DoNotOptimize(stamper.Draw(10.0f, 20.0f, extent, true, false, true));
}
BENCHMARK(BM_SmallestCrater)->Unit(benchmark::kMicrosecond);

void BM_GridCopy(benchmark::State& state)
{
    // The land offset channel is cloned whole each iteration, giving the baseline that the crater
    // is read against.
    kv::Grid2D& g = *Big().world.Channel(kv::kChannelLandOffset);
    for (auto _ : state)
        benchmark::DoNotOptimize(kv::Clone2D(&g));
}
BENCHMARK(BM_GridCopy)->Unit(benchmark::kMicrosecond);

// Simple Create at Res 1024, Rays 64 on a painted default document, against its own
// deterrace of the 1024 x 512 raw heights plus one pass of the basis over the world grid.
struct PaintedDocument {
    kv::CKVDoc doc;
    explicit PaintedDocument(int width = 1024)
    {
        kv::SetProgressHooks(kv::SilentProgressHooks());
        // The resolution is set before Recalculate so that the world is computed at `width`.
        kv::CKVDoc::SetFirstDocument(false);
        doc.GetWorld().SetResolution(width, false);
        doc.Recalculate();
        // The overlay is named with kSimpleCreateLayer and is 1024 x 512 whatever the world width.
        kv::ImageOverlay* o = doc.GetOverlays().AddNamed(kv::kSimpleCreateLayer, 1024, 512, true);
        // The geometry spans -180 to 180 and 90 to -90, so the overlay covers the whole globe.
        o->SetGeometry(1024, 512, -180, 90, 180, -90);
        const kv::ClimateParms& c = doc.GetWorld().climate;
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 1024; ++x) {
                // A checkerboard of 128-pixel squares. Odd squares get class 11, even ones 13 in
                // the west half and 14 in the east. For example, (0, 0) gives 13, (128, 0) gives
                // 11 and (768, 0) gives 14.
                const int cls = (x / 128 + y / 128) % 2 ? 11 : (x < 512 ? 13 : 14);
                // Only the low 24 bits of the climate colour are kept, with the alpha forced to
                // 0xFF.
                o->PixelRow(y)[x] = 0xFF000000u | (c.ClimateColor(cls) & 0xFFFFFF);
            }
    }
};

void BM_SimpleCreate(benchmark::State& state)
{
    static PaintedDocument painted;
    kv::SimpleCreateSettings s;
    s.resolution = 1024;
    s.rays = 64;
    for (auto _ : state) {
        // Every overlay is made visible before each run, so every iteration starts from the same
        // visibility whatever the previous run left.
        for (int i = 0; i < painted.doc.GetOverlays().Count(); ++i)
            painted.doc.GetOverlays().At(i)->visible = true;
        benchmark::DoNotOptimize(painted.doc.RunSimpleCreate(s));
    }
}
BENCHMARK(BM_SimpleCreate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Simple Create on a world of 8190 x 4095 cells: the longest time the calling thread goes
// without a progress step or poll, the only moments the window answers (and Esc is seen).
namespace pause {
// The state shared by the hooks: the time of the latest report and the longest gap seen between
// two reports.
std::mutex lock;
std::chrono::steady_clock::time_point last;
double longest = 0.0;
void Mark()
{
    // The read of `last`, the update of `longest` and the store of `now` happen under one lock, so
    // two callers cannot interleave them.
    const std::lock_guard<std::mutex> hold(lock);
    const auto now = std::chrono::steady_clock::now();
    longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
}
void Begin(const char*, int) { Mark(); }
void End() { Mark(); }
// Step and Poll both record a gap and always return 0.
int Step(double, double)
{
    Mark();
    return 0;
}
int Poll()
{
    Mark();
    return 0;
}
} // namespace pause

void BM_SimpleCreateLargeWorldLongestPause(benchmark::State& state)
{
    static PaintedDocument painted(8190);
    kv::SimpleCreateSettings s;
    s.resolution = 1024;
    s.rays = 64;
    // The previous hooks are kept so they can be restored after the loop.
    const kv::ProgressHooks previous =
        kv::SetProgressHooks(kv::ProgressHooks{pause::Begin, pause::End, pause::Step, pause::Poll});
    double longest = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < painted.doc.GetOverlays().Count(); ++i)
            painted.doc.GetOverlays().At(i)->visible = true;
        // Both values are reset before each run. Without resetting `last`, the first gap would be
        // measured from its default time point or from the previous run.
        pause::longest = 0.0;
        pause::last = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(painted.doc.RunSimpleCreate(s));
        // A final mark also counts the gap between the last report and the end of the run.
        pause::Mark();
        longest = std::max(longest, pause::longest);
    }
    // The earlier hooks are restored, so benchmarks that run later in the process do not call
    // these.
    kv::SetProgressHooks(previous);
    state.counters["longest_pause_ms"] = longest;
}
BENCHMARK(BM_SimpleCreateLargeWorldLongestPause)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_SimpleCreateParts(benchmark::State& state)
{
    static PaintedDocument painted;
    // The same 128-square checkerboard as the painted overlay, as two raw heights on a 1024 x 512
    // grid.
    kv::Grid2DPtr src = kv::Alloc2D(1024, 512, 4), dst = kv::Alloc2D(1024, 512, 4);
    auto rows = src->Rows<float>();
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 1024; ++x)
            rows[y][x] = (x / 128 + y / 128) % 2 ? -1524.0f : 304.8f;
    // Uses its own static PaintedDocument, separate from BM_SimpleCreate's, at the default width
    // of 1024.
    kv::SurfaceSampler* sampler = painted.doc.GetSampler();
    const int W = painted.doc.GetWorld().gridWidth, H = painted.doc.GetWorld().gridHeight;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kv::DeterraceSurface(*src, *dst, 64, 1e-5f));
        double sum = 0;
        // One basis evaluation per cell of the painted world's grid. The sum is kept only so the
        // loop cannot be optimised away.
        for (int i = 0; i < H; ++i)
            for (int j = 0; j < W; ++j) {
                double lat, lon;
                sampler->GridCellToLatLon(j, i, lat, lon);
                sum += sampler->GetBasisValue(lat, lon);
            }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_SimpleCreateParts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
