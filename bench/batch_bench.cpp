// The batch path of `KV image=world.png imgwidth=4096` in process: the whole-world image of a
// new document computed and saved as PNG, on all cores against one core (the PNG bytes are
// compared first) with the peak of the process's resident memory above its level at the
// start, the render alone without the file, and bare SurfaceSampler::GetAltitude of the
// same 4096 x 2048 pixels on one core.
//
// BM_BatchPicturePeak runs the batch's own outputs (RenderBatchOutputs) for one picture at
// KV_BENCH_BATCH_WIDTH (8192 unless set; 16384 is the case) as PNG, BMP and JPEG, with
// an MDR raster beside a PNG, and as PNG of a world 100 km round (`parms=1234,100`, whose
// relief is measured from altitudes evaluated again in double precision), and reports the
// peak of the process's resident memory above its level when the run started
// (peak_above_start_MB) against the picture's own bytes (width x height x 4, picture_MB; with
// the raster, both) and the bound of 1.5 times them.
//
// Every row reports the process's user CPU time of its run (user_cpu_s) beside its wall time.
#include "ResidentMemory.h"
#include "base/Progress.h"
#include "gui/app/BatchRun.h"
#include "gui/app/CmdLineInfo.h"
#include "document/CKVDoc.h"
#include "document/DocumentServices.h"
#include "platform/ParallelFor.h"
#include "projection/ProjectionParms.h"
#include "view/CKVView.h"
#include "view/CRawImage.h"
#include "view/DocumentAdapter.h"
#include "world/SurfMap.h"
#include "world/SurfMapParms.h"
#include "world/SurfaceSampler.h"

#include "WorldFixtures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <memory>
#include <string>
#include <sstream>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr int kWidth = 4096;

struct Batch {
    std::unique_ptr<kv::CKVDoc> doc;
    std::unique_ptr<kv::DocumentAdapter> adapter;
    std::unique_ptr<kv::CKVView> view;
    // `parms`: the values of "parms=" the world is made from (none: a new world).
    explicit Batch(const std::vector<std::string>& parms = {})
    {
        RegisterBuiltinSources();
        kv::SetProgressHooks(kv::SilentProgressHooks());
        kv::CKVDoc::SetFirstDocument(true);
        kv::SurfMap parameterWorld;
        if (!parms.empty() && kv::ParseWorldParms(parameterWorld, parms) == 0)
            kv::SetParameterWorld(&parameterWorld);
        doc = std::make_unique<kv::CKVDoc>();
        adapter = std::make_unique<kv::DocumentAdapter>(*doc);
        view = std::make_unique<kv::CKVView>(*adapter);
        view->SetBatch(true);
        view->SetClientSize(64, 32);
        doc->OnNewDocument();
        kv::ViewStartup startup;
        startup.batch = true;
        startup.readDefaults = false;
        view->OnInitialUpdate(startup);
        kv::SetParameterWorld(nullptr);
    }
};

Batch& TheBatch()
{
    static Batch b;
    return b;
}

// The world of `KV parms=1234,100`: 100 km round.
Batch& SmallWorldBatch()
{
    static Batch b({"1234,100"});
    return b;
}

// The process's user CPU time so far, in seconds.
double UserSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) * 1e-6;
}

int PeakWidth()
{
    const char* text = std::getenv("KV_BENCH_BATCH_WIDTH");
    const int width = text != nullptr ? std::atoi(text) : 0;
    return width >= 64 && width <= 65500 ? width : 8192;
}

std::string Path(int threads)
{
    return (std::filesystem::temp_directory_path() / ("kv_batch_bench_" + std::to_string(threads) + ".png")).string();
}

std::string RenderAndSave(int threads)
{
    kv::CRawImage image;
    image.SetThreads(threads);
    if (TheBatch().doc->RenderWorldImage(kWidth, image) != 0 || image.SavePNG(Path(threads), false) != 0)
        return std::string();
    std::ifstream in(Path(threads), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void BM_BatchImage(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    static const bool same = [] {
        const std::string one = RenderAndSave(1);
        return !one.empty() && one == RenderAndSave(0);
    }();
    if (!same) {
        state.SkipWithError("the PNG of one core differs from the PNG of all cores");
        return;
    }
    long long peak = 0;
    double user = 0.0;
    for (auto _ : state) {
        const long long start = StartPeak();
        const double userStart = UserSeconds();
        benchmark::DoNotOptimize(RenderAndSave(threads));
        user += UserSeconds() - userStart;
        peak = std::max(peak, StatusBytes("VmHWM") - start);
    }
    state.counters["user_cpu_s"] = user / static_cast<double>(state.iterations());
    state.counters["peak_above_start_MB"] = static_cast<double>(peak) / (1 << 20);
    state.counters["picture_MB"] = 4.0 * kWidth * (kWidth / 2) / (1 << 20);
    state.counters["threads"] = threads > 0 ? threads : kv::HardwareThreads();
    state.SetItemsProcessed(state.iterations() * kWidth * (kWidth / 2));
}
BENCHMARK(BM_BatchImage)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The render alone (no file): against BM_BatchImage it gives the share of the PNG.
void BM_BatchRender(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    double user = 0.0;
    for (auto _ : state) {
        const double userStart = UserSeconds();
        kv::CRawImage image;
        image.SetThreads(threads);
        if (TheBatch().doc->RenderWorldImage(kWidth, image) != 0)
            state.SkipWithError("render failed");
        user += UserSeconds() - userStart;
    }
    state.counters["user_cpu_s"] = user / static_cast<double>(state.iterations());
    state.counters["threads"] = threads > 0 ? threads : kv::HardwareThreads();
    state.SetItemsProcessed(state.iterations() * kWidth * (kWidth / 2));
}
BENCHMARK(BM_BatchRender)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Outputs: 0 PNG, 1 BMP, 2 JPEG, 3 PNG and MDR, 4 PNG of the world 100 km round.
void BM_BatchPicturePeak(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const int width = PeakWidth();
    const std::string base = (std::filesystem::temp_directory_path() / "kv_batch_peak").string();
    kv::CCmdLineInfo info;
    info.imageWidth = width;
    info.imagePath = base + (kind == 1 ? ".bmp" : kind == 2 ? ".jpg" : ".png");
    if (kind == 3)
        info.mdrPath = base + ".mdr";
    Batch& batch = kind == 4 ? SmallWorldBatch() : TheBatch();
    const double pictureBytes = 4.0 * width * (width / 2) * (kind == 3 ? 2 : 1);
    long long peak = 0;
    double user = 0.0;
    for (auto _ : state) {
        const long long start = StartPeak();
        const double userStart = UserSeconds();
        const kv::BatchReport report = kv::RenderBatchOutputs(info, *batch.doc, *batch.view);
        user += UserSeconds() - userStart;
        peak = StatusBytes("VmHWM") - start;
        if (!report.Succeeded())
            state.SkipWithError(report.failures.front().c_str());
        state.PauseTiming();
        std::filesystem::remove(info.imagePath);
        if (!info.mdrPath.empty())
            std::filesystem::remove(info.mdrPath);
        state.ResumeTiming();
    }
    state.counters["picture_MB"] = pictureBytes / 1e6;
    state.counters["peak_above_start_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["bound_MB"] = 1.5 * pictureBytes / 1e6;
    state.counters["within_bound"] = static_cast<double>(peak) <= 1.5 * pictureBytes ? 1.0 : 0.0;
    state.counters["user_cpu_s"] = user / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BatchPicturePeak)->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareAltitude(benchmark::State& state)
{
    kv::SurfaceSampler* viewSampler = TheBatch().view->GetSampler();
    kv::ProjectionParms whole = *viewSampler->Projection();
    whole.SetScale(0.5);
    whole.SetOffset(0, 0);
    kv::SurfaceSampler sampler(*viewSampler);
    sampler.SetProjection(&whole);
    kv::GeoBuffers geo;
    geo.Allocate(kWidth, kWidth / 2);
    sampler.SetTarget(&geo, nullptr, nullptr);
    for (auto _ : state) {
        kv::NoiseEvaluationScope evaluating;
        double sum = 0.0;
        for (int y = 0; y < kWidth / 2; ++y)
            for (int x = 0; x < kWidth; ++x) {
                double lat, lon;
                if (sampler.PixelToLatLon(x, y, lat, lon))
                    sum += sampler.GetAltitude(lat, lon);
            }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * (kWidth / 2));
}
BENCHMARK(BM_BareAltitude)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
