// Long operations on the largest world the program makes (8190 x 4095 channel grids): opening
// it from a file, saving it as a sphere map and an icosahedral net 16384 pixels wide, Global
// Smooth of its land offset, and Expand Land and Remap Altitudes, whose figures are how soon
// their progress begins (first_progress_ms) and the longest time between two polls of the
// event queue (longest_without_poll_ms), the time the window would not answer Esc. Each runs once; beside the time each reports the peak of
// the process's resident memory above its level when the operation started
// (peak_above_start_MB), the bound that peak is held to (bound_MB: 1.2 x the world's grid
// bytes for the open from a fresh start, 1.3 x for the open over the large world itself,
// 1.5 x the picture's bytes for the pictures; Global Smooth has none) and
// the sizes the bounds are made from.
//
// KV_BENCH_LARGE_WIDTH sets another grid width (the picture stays twice as wide). The world,
// its file (about 800 MB) and the pictures (about 500 MB each) live in a scratch folder that
// is removed at the end.
#include "ResidentMemory.h"
#include "base/Progress.h"
#include "document/StepProgress.h"
#include "base/Undo.h"
#include "document/CKVDoc.h"
#include "exchange/WorldImages.h"
#include "world/SurfMap.h"

#include "DocumentFixtures.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

int GridWidth()
{
    const char* text = std::getenv("KV_BENCH_LARGE_WIDTH");
    const int width = text != nullptr ? std::atoi(text) : 0;
    return width >= 16 && width <= kv::SurfMap::kMaxGridWidth ? width : kv::SurfMap::kMaxGridWidth;
}

long long PeakAbove(long long start) { return StatusBytes("VmHWM") - start; }

struct LargeWorld {
    LargeWorld()
    {
        kv::SetProgressHooks(kv::SilentProgressHooks());
        folder = std::filesystem::temp_directory_path() / ("kv-largeworld-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        doc.OnNewDocument();
        kv::SurfMap& world = doc.GetWorld();
        world.SetResolution(GridWidth(), false);
        // Land offset that varies from cell to cell, so that the smoothing and the file
        // have something to carry.
        world.AddNoiseToChannel(kv::kChannelLandOffset, false, 0.0f, 2000.0f, -1e30f);
        doc.Recalculate();
        for (int ch = 0; ch < kv::kChannelGridCount; ++ch)
            if (const kv::Grid2D* grid = world.Channel(ch))
                worldBytes += static_cast<long long>(grid->ByteCount());
        file = (folder / "large.kvw").string();
        saved = doc.OnSaveDocument(file);
    }
    ~LargeWorld()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    DocumentEnvironment env;
    kv::CKVDoc doc;
    std::filesystem::path folder;
    std::string file;
    long long worldBytes = 0;
    bool saved = false;
};

LargeWorld& Large()
{
    static LargeWorld world;
    return world;
}

void Report(benchmark::State& state, long long peak, double bound)
{
    state.counters["peak_above_start_MB"] = static_cast<double>(peak) / 1e6;
    if (bound > 0.0) {
        state.counters["bound_MB"] = bound / 1e6;
        state.counters["within_bound"] = static_cast<double>(peak) <= bound ? 1.0 : 0.0;
    }
}

void BM_OpenLargeWorld(benchmark::State& state)
{
    LargeWorld& large = Large();
    if (!large.saved) {
        state.SkipWithError("the world file could not be written");
        return;
    }
    long long peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            // A document holding the small world of a fresh start opens the large one.
            kv::CKVDoc::SetFirstDocument(true);
            kv::CKVDoc opened;
            opened.OnNewDocument();
            state.ResumeTiming();
            const long long start = StartPeak();
            if (!opened.OnOpenDocument(large.file))
                state.SkipWithError("the world file could not be read");
            peak = PeakAbove(start);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.counters["world_MB"] = static_cast<double>(large.worldBytes) / 1e6;
    Report(state, peak, 1.2 * static_cast<double>(large.worldBytes));
}

void PictureBench(benchmark::State& state, bool icosahedral)
{
    LargeWorld& large = Large();
    kv::WorldImageSettings settings;
    settings.width = 2 * GridWidth() + 4; // 16384 for the largest grid
    settings.fileType = kv::WorldImageSettings::kBmpType;
    settings.path = (large.folder / (icosahedral ? "net.bmp" : "sphere.bmp")).string();
    const double pictureBytes = 4.0 * settings.width * (settings.width / 2);
    long long peak = 0;
    for (auto _ : state) {
        const long long start = StartPeak();
        if (kv::WriteWorldImage(large.doc, settings, icosahedral) != 0)
            state.SkipWithError("the picture could not be written");
        peak = PeakAbove(start);
        state.PauseTiming();
        std::filesystem::remove(settings.path);
        state.ResumeTiming();
    }
    state.counters["picture_MB"] = pictureBytes / 1e6;
    Report(state, peak, 1.5 * pictureBytes);
}

void BM_SphereMapLargeWorld(benchmark::State& state) { PictureBench(state, false); }
void BM_IcosahedralLargeWorld(benchmark::State& state) { PictureBench(state, true); }

void BM_GlobalSmoothLargeWorld(benchmark::State& state)
{
    LargeWorld& large = Large();
    const float amount = static_cast<float>(state.range(0));
    long long peak = 0;
    for (auto _ : state) {
        const long long start = StartPeak();
        large.doc.SmoothGlobal(kv::kChannelLandOffset, amount);
        peak = PeakAbove(start);
        state.PauseTiming();
        kv::GetUndoList().Undo();
        kv::GetUndoList().Clear();
        state.ResumeTiming();
    }
    Report(state, peak, 0.0);
}

// Times the progress of one command: when it first began (a one-bar or a two-bar progress)
// and the longest stretch between two polls.
class ProgressClock : public kv::StepProgress {
public:
    using Clock = std::chrono::steady_clock;
    ProgressClock()
    {
        s_clock = this;
        m_saved = kv::SetProgressHooks({Begin, [] {}, [](double, double) { return 0; }, Poll});
        m_savedStep = kv::SetStepProgress(this);
    }
    ~ProgressClock() override
    {
        kv::SetProgressHooks(m_saved);
        kv::SetStepProgress(m_savedStep);
        s_clock = nullptr;
    }
    void Begin() override { Began(); }
    void SetTotalPos(int) override { Polled(); }
    void Report(benchmark::State& state) const
    {
        state.counters["first_progress_ms"] = Ms(m_start, m_firstBegin);
        state.counters["longest_without_poll_ms"] = m_longest;
        state.SetLabel("longest wait ended in: " + m_longestIn);
    }

private:
    static void Begin(const char* text, int)
    {
        s_clock->m_text = text != nullptr ? text : "";
        s_clock->Began();
    }
    static int Poll()
    {
        s_clock->Polled();
        return 0;
    }
    void Began()
    {
        if (m_firstBegin == Clock::time_point{})
            m_firstBegin = m_last = Clock::now();
    }
    void Polled()
    {
        const Clock::time_point now = Clock::now();
        if (m_last != Clock::time_point{} && Ms(m_last, now) > m_longest) {
            m_longest = Ms(m_last, now);
            m_longestIn = m_text;
        }
        m_last = now;
    }
    static double Ms(Clock::time_point a, Clock::time_point b)
    {
        return std::chrono::duration<double, std::milli>(b - a).count();
    }

    static inline ProgressClock* s_clock = nullptr;
    kv::ProgressHooks m_saved{};
    kv::StepProgress* m_savedStep = nullptr;
    Clock::time_point m_start = Clock::now(), m_firstBegin{}, m_last{};
    double m_longest = 0.0;
    std::string m_text = "(set-up)", m_longestIn;
};

void BM_ExpandLandLargeWorld(benchmark::State& state)
{
    LargeWorld& large = Large();
    for (auto _ : state) {
        ProgressClock clock;
        large.doc.RunLandExpansion(1);
        state.PauseTiming();
        clock.Report(state);
        kv::GetUndoList().Undo();
        kv::GetUndoList().Clear();
        state.ResumeTiming();
    }
}

// Opening the large world again over the document that holds it: the peak above the level
// with the open world is held to 1.3 x the grids read (the document's own grids are not
// copied before the file is read), and the progress begins at once.
void BM_OpenLargeWorldOverLarge(benchmark::State& state)
{
    LargeWorld& large = Large();
    if (!large.saved) {
        state.SkipWithError("the world file could not be written");
        return;
    }
    long long peak = 0;
    for (auto _ : state) {
        ProgressClock clock;
        const long long start = StartPeak();
        if (!large.doc.OnOpenDocument(large.file))
            state.SkipWithError("the world file could not be read");
        peak = PeakAbove(start);
        state.PauseTiming();
        clock.Report(state);
        state.ResumeTiming();
    }
    state.counters["world_MB"] = static_cast<double>(large.worldBytes) / 1e6;
    Report(state, peak, 1.3 * static_cast<double>(large.worldBytes));
}

BENCHMARK(BM_OpenLargeWorld)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenLargeWorldOverLarge)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SphereMapLargeWorld)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IcosahedralLargeWorld)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GlobalSmoothLargeWorld)->Arg(4)->Arg(400)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExpandLandLargeWorld)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
