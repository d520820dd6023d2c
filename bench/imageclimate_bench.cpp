// Taking a picture as the image climate through its dialog: "Load Image From Disk..." and
// OK with an 8000 x 8000 picture (256 MB decoded), then the dialog opened again and OK. Beside
// the time each reports the peak of the process's resident memory above its level when the
// step started (peak_above_start_MB) and the bound it is held to (bound_MB): 1.3 x the
// decoded picture for the first, where nothing was held before, and 0.3 x for the second,
// where the shader already holds it (the dialog and OK share that one copy). A 20000 x 20000
// picture is refused from its header: its time and peak show that nothing was decoded.
//
// The pictures are 1-bit black PNGs (small files) in a scratch folder removed at the end.
#include "LargeImageFiles.h"
#include "ResidentMemory.h"

#include "base/raster/VideoBuffer.h"
#include "gui/dialogs/CImageClimateDlg.h"
#include "shading/Shaders.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int kSide = 8000;
constexpr double kPictureBytes = 4.0 * kSide * kSide;

QApplication& App()
{
    static int argc = 1;
    static char name[] = "imageclimate_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

struct Pictures {
    Pictures()
    {
        std::filesystem::create_directories(folder);
        written = WriteBlackPng(large, kSide, kSide) && WriteBlackPng(huge, 20000, 20000);
    }
    ~Pictures()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kv-imageclimate-bench-" + std::to_string(getpid()));
    std::string large = (folder / "large.png").string();
    std::string huge = (folder / "huge.png").string();
    bool written = false;
};

Pictures& Files()
{
    static Pictures pictures;
    return pictures;
}

void Report(benchmark::State& state, long long peak, double bound)
{
    state.counters["peak_above_start_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["bound_MB"] = bound / 1e6;
    state.counters["within_bound"] = static_cast<double>(peak) <= bound ? 1.0 : 0.0;
}

// Load in the dialog and OK, as the command does (the shader is then told to use the path,
// which it already does).
long long LoadAndOk(kv::Shader_ImgClimate& shader, const std::string& path, bool load)
{
    const long long start = StartPeak();
    {
        kv::ImageClimateValues values;
        values.shader = &shader;
        kv::CImageClimateDlg dialog(values);
        if (load)
            dialog.LoadImage(path);
        dialog.accept();
    }
    if (!shader.UsesPictureOf(path))
        shader.SetImage(1, path);
    return StatusBytes("VmHWM") - start;
}

void BM_ImageClimateLoadAndOk(benchmark::State& state)
{
    App();
    Pictures& files = Files();
    if (!files.written) {
        state.SkipWithError("the pictures could not be written");
        return;
    }
    long long first = 0, again = 0;
    for (auto _ : state) {
        kv::Shader_ImgClimate shader;
        shader.SetImage(1, "");
        first = LoadAndOk(shader, files.large, true);
        again = LoadAndOk(shader, files.large, false);
        if (!shader.IsImageLoaded())
            state.SkipWithError("the picture was not taken");
    }
    Report(state, first, 1.3 * kPictureBytes);
    state.counters["reopen_peak_above_start_MB"] = static_cast<double>(again) / 1e6;
    state.counters["reopen_bound_MB"] = 0.3 * kPictureBytes / 1e6;
    state.counters["reopen_within_bound"] = static_cast<double>(again) <= 0.3 * kPictureBytes ? 1.0 : 0.0;
    state.counters["picture_MB"] = kPictureBytes / 1e6;
}

void BM_ImageClimateRefusesHugePicture(benchmark::State& state)
{
    App();
    Pictures& files = Files();
    if (!files.written) {
        state.SkipWithError("the pictures could not be written");
        return;
    }
    long long peak = 0;
    for (auto _ : state) {
        kv::Shader_ImgClimate shader;
        const long long start = StartPeak();
        std::string reason;
        if (shader.SetImage(1, files.huge, &reason) == 0)
            state.SkipWithError("the 20000 x 20000 picture was taken");
        peak = StatusBytes("VmHWM") - start;
        state.SetLabel(reason);
    }
    Report(state, peak, 0.05 * kPictureBytes);
}

BENCHMARK(BM_ImageClimateLoadAndOk)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImageClimateRefusesHugePicture)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
