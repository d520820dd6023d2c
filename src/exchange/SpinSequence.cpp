/*
 * Renders a turning globe as a sequence of square frames through a frame writer chosen by the
 * file's extension. For each frame, the document's sampler is drawn through a separate projection
 * whose centre longitude steps round the circle. Pixels off the globe take the background colour,
 * and the rest can be shaded toward the edge. The command edits a copy of the remembered settings,
 * and the save reports open and write failures.
 */
#include "exchange/SpinSequence.h"

#include "base/MessageService.h"
#include "base/Progress.h"
#include "base/ViewHooks.h"
#include "base/raster/VideoBuffer.h"
#include "document/CKVDoc.h"
#include "exchange/ExportCommon.h"
#include "exchange/ExportDialogs.h"
#include "projection/ProjectionParms.h"
#include "view/CRawImage.h"
#include "world/SurfaceSampler.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>

namespace kv {

SpinSettings& SpinMemory()
{
    static SpinSettings memory;
    return memory;
}

// Any extension other than .bmp, .jpg or .jpeg, or none at all, gives null, which SaveSpinSequence
// reports.
std::unique_ptr<CMovieFrameWriter> FrameWriterFor(const std::string& path)
{
    const std::string ext = LowerPathExtension(path);
    if (ext == ".bmp")
        return std::make_unique<CBMPFrameWriter>();
    if (ext == ".jpg" || ext == ".jpeg")
        return std::make_unique<CJPGFrameWriter>();
    return nullptr;
}

void PaintSpinFrame(VideoBuffer& colour, const VideoBuffer& coverage, uint32_t background, bool shaded)
{
    const int w = std::min(colour.GetWidth(), coverage.GetWidth());
    const int h = std::min(colour.GetHeight(), coverage.GetHeight());
    const double half = colour.GetWidth() / 2.0;
    const uint32_t space = SwapRedBlue(background);
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) {
            // A pixel whose coverage is zero in its low 24 bits lies off the globe and takes the
            // background; covered pixels keep their colour unless shading is on.
            if ((coverage.GetPixel(j, i) & 0xFFFFFF) == 0) {
                colour.SetPixelFast(j, i, space);
                continue;
            }
            if (!shaded)
                continue;
            const double x = (j - half) / half, y = (i - half) / half;
            // Brightness falls with distance from the centre: r 0 gives f 1, r 1 (an edge
            // midpoint) gives cos(π/2) = 0 so f is 0.5, and a corner at r √2 gives about 0.2.
            const double f = std::clamp((std::cos(std::sqrt(x * x + y * y) * M_PI / 2) + 1) / 2, 0.0, 1.0);
            const auto q = static_cast<uint32_t>(f * 255);
            const uint32_t v = colour.GetPixel(j, i);
            // Each channel is scaled by q/256, so at the centre (q 255) a channel of 200 becomes
            // 199.
            const uint32_t r = ((v & 0xFF) * q) >> 8, g = (((v >> 8) & 0xFF) * q) >> 8, b = (((v >> 16) & 0xFF) * q) >> 8;
            colour.SetPixelFast(j, i, r | (g << 8) | (b << 16));
        }
}

namespace {

constexpr int kOrthographicId = 9;
constexpr int kMinFrameSize = 4;

} // namespace

int WriteSpinFrames(SurfaceSampler& sampler, const SpinSettings& settings, CMovieFrameWriter& writer,
                    int* failedFrame, int threads)
{
    // Forcing at least one frame keeps the angle step below from dividing by zero.
    const int frames = std::max(settings.frames, 1);
    const int size = std::max(settings.size, kMinFrameSize);
    // The frames render through their own projection: the view's sampler keeps its own.
    ProjectionParms orthographic;
    orthographic.SetProjection(kOrthographicId);
    orthographic.SetCenter(settings.latitude, 0.0);

    auto image = std::make_unique<CRawImage>(&sampler);
    image->SetSize(size, size);
    if (writer.Open(settings.path, image->ColorBuffer(), frames) != 0)
        return -1;
    g_abortValue = 0;
    int result = 0;
    for (int k = 0; k < frames && !AbortRequested(); ++k) {
        // Frame k faces longitude k·360/frames: 36 frames step 10°, and frame 35 sits at 350°, one
        // step short of the first.
        orthographic.SetCenter(settings.latitude, k * 360.0 / frames);
        image = std::make_unique<CRawImage>(&sampler);
        image->SetSize(size, size);
        image->SetProjection(&orthographic);
        image->SetThreads(threads);
        const std::string title = "Calculating Frame " + std::to_string(k + 1) + " of " + std::to_string(frames);
        if (image->Compute(title.c_str(), true, false) < 0) {
            // -4 when the failed compute was a stop, -2 otherwise.
            result = AbortRequested() ? -4 : -2;
            g_abortValue = kAbortValue;
            break;
        }
        PaintSpinFrame(image->ColorBuffer(), image->MaskBuffer(), settings.background, settings.shaded);
        if (writer.WriteFrame(image->ColorBuffer(), k) != 0) {
            result = -3;
            if (failedFrame != nullptr)
                *failedFrame = k;
            break;
        }
        ProgressPollHook();
        // A stop noticed after a frame is written ends the loop with -4, even after the last
        // frame.
        if (AbortRequested())
            result = -4;
    }
    writer.Close();
    g_abortValue = 0;
    return result;
}

void SaveSpinSequence(CKVDoc& doc, const SpinSettings& settings)
{
    ViewBusyScope busy;
    std::unique_ptr<CMovieFrameWriter> writer = FrameWriterFor(settings.path);
    if (!writer) {
        ShowMessage("Unable to determine the extension provided (" + PathExtension(settings.path) + ")");
        return;
    }
    SurfaceSampler* sampler = doc.GetSampler();
    if (sampler == nullptr)
        return;
    int failed = 0;
    // errno is cleared before the run and read straight after it, so the write failure's reason is
    // not replaced by a later call.
    errno = 0;
    const int result = WriteSpinFrames(*sampler, settings, *writer, &failed);
    const int error = errno;
    if (result == -1)
        ShowMessage("Unable to open movie file");
    else if (result == -3)
        ShowMessage(ErrorWritingFile(static_cast<CBMPFrameWriter&>(*writer).FrameName(failed), error));
}

// The dialog edits a copy, so Cancel leaves the remembered settings alone. Accepted settings are
// stored before the save, so they are kept even if the save fails.
void SaveSpinSequenceCommand(CKVDoc& doc)
{
    ViewBusyScope busy;
    SpinSettings settings = SpinMemory();
    if (!GetExportDialogs().SpinFile(settings))
        return;
    SpinMemory() = settings;
    SaveSpinSequence(doc, settings);
}

} // namespace kv
