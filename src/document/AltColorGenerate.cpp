#include "document/AltColorGenerate.h"

#include "base/MessageService.h"
#include "base/Progress.h"
#include "base/Undo.h"
#include "base/ViewHooks.h"
#include "base/layers/ImageOverlay.h"
#include "base/raster/VideoBuffer.h"
#include "document/CKVDoc.h"
#include "platform/ParallelFor.h"
#include "platform/ZeroedPages.h"
#include "world/ChannelBound.h"
#include "world/GridGeometry.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdio>
#include <vector>
#include <mutex>

namespace kv {

namespace {

constexpr int kReach = 32;
constexpr int kRowsPerPoll = 64; // rows of the calling thread between progress polls
// The update hint that has the views prepare the map again: a new sampler, every position
// and basis value computed afresh (the channel hint reuses the stored basis values, which
// a new basis makes stale).
constexpr int kHintRedrawView = 1;

} // namespace

std::string AltColorHexText(uint32_t color)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    return text;
}

std::string AltColorAltitudeText(const AltColor& entry, bool metric)
{
    char text[64];
    std::snprintf(text, sizeof text, "%0.1lf", metric ? double(entry.altitude) : double(entry.altitude) * 3.28084);
    return text;
}

std::string AltColorOperationText(int kind)
{
    switch (kind) {
    case AltColor::kBasin:
        return "Basin";
    case AltColor::kPeak:
        return "Peak";
    case AltColor::kNone:
        return "None";
    default:
        return "Contour";
    }
}

int CompositeOverlayImage(const CKVDoc& doc, VideoBuffer& image, int threads)
{
    const int w = image.GetWidth(), h = image.GetHeight();
    const ImageOverlayList& overlays = doc.GetOverlays();
    const double latStep = h > 1 ? 180.0 / (h - 1) : 0.0;
    g_abortValue = 0;
    ProgressBeginHook("Calculating overlay image", 1);
    int result = 0;
    std::lock_guard<std::recursive_mutex> lock(OverlayLock());
    std::vector<double> longitudes(static_cast<std::size_t>(std::max(w, 0)));
    for (int j = 0; j < w; ++j)
        longitudes[static_cast<std::size_t>(j)] = GridColumnLongitude(j, w);
    const OverlayRowCompositor compositor(overlays, longitudes);
    // Rows are handed out one at a time (rows crossing more overlays cost more) to every
    // thread until none is left: an aborted picture is thrown away whole, so no row has to
    // wait for a poll. The calling thread steps the progress and polls between its rows.
    const int parts = std::max(1, std::min(threads > 0 ? threads : HardwareThreads(), h));
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::atomic<bool> stop{false};
    ParallelRows(
        parts,
        [&](int begin, int) {
            const bool caller = begin == 0;
            int sincePoll = 0;
            std::vector<uint32_t> colours(static_cast<std::size_t>(w));
            for (int i = next.fetch_add(1, std::memory_order_relaxed); i < h && !stop.load(std::memory_order_relaxed);
                 i = next.fetch_add(1, std::memory_order_relaxed)) {
                compositor.Row(i * latStep - 90.0, i, 0.0, colours.data());
                if (image.BytesPerPixel() == 4) {
                    // Stored blue, green, red, coverage.
                    uint8_t* p = image.RowPointer(i);
                    for (int j = 0; j < w; ++j) {
                        const uint32_t c = colours[static_cast<std::size_t>(j)];
                        const uint32_t stored = (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16);
                        std::memcpy(p + static_cast<std::size_t>(j) * 4, &stored, 4);
                    }
                } else {
                    for (int j = 0; j < w; ++j)
                        image.SetPixelFast(j, i, colours[static_cast<std::size_t>(j)]);
                }
                const int finished = done.fetch_add(1, std::memory_order_relaxed) + 1;
                if (caller && ++sincePoll >= kRowsPerPoll) {
                    sincePoll = 0;
                    ProgressStepHook(finished, h);
                    ProgressPollHook();
                    if (AbortRequested())
                        stop.store(true, std::memory_order_relaxed);
                }
            }
        },
        parts);
    if (!stop.load()) {
        ProgressStepHook(h, h);
        ProgressPollHook();
    }
    if (stop.load() || AbortRequested())
        result = -1;
    ProgressEndHook();
    return result;
}

namespace {

// Generate with the view's render worker stopped: 0, -1 aborted or failed, -2 out of memory
// or grids that do not match the world.
int GenerateStopped(CKVDoc& doc, const AltColorList& list, int threads)
{
    int w = 0, h = 0;
    doc.GetGridSize(w, h);
    SurfMap& world = doc.GetWorld();
    Grid2D* offset = world.Channel(kChannelLandOffset);
    Grid2D* rough = world.Channel(kChannelRoughness);
    auto fits = [&](const Grid2D* g) {
        return g && static_cast<int>(g->Width()) == w && static_cast<int>(g->Height()) == h;
    };
    if (w < 1 || h < 1 || !fits(offset) || !fits(rough))
        return -2;
    VideoBuffer image;
    if (image.Create(w, h) != 0)
        return -2;
    Grid2DPtr altitude = Alloc2D(w, h, sizeof(float));
    Grid2DPtr scale = Alloc2D(w, h, sizeof(float));
    if (!altitude || !scale)
        return -2;
    // Fresh blocks get their pages on first touch. The picture's rows are handed out one at
    // a time, so its threads would queue on the same large page, and ColorToAltitude's first
    // passes run on one core: every page is taken here, each thread in a block of its own.
    ParallelRows(
        h,
        [&](int begin, int end) {
            const std::size_t rows = static_cast<std::size_t>(end - begin);
            TouchPages(image.RowPointer(end - 1), rows * image.RowBytes());
            for (Grid2D* g : {altitude.get(), scale.get()})
                TouchPages(g->Row<float>(static_cast<std::size_t>(begin)), rows * g->Width() * g->ElementSize());
        },
        threads);
    if (CompositeOverlayImage(doc, image, threads) != 0)
        return -1;
    if (!ColorToAltitude(image, list, *altitude, *scale, kReach))
        return -1;

    // One step gives back all the conversion writes: the two channels and the basis it
    // switches to (an Undo of an earlier step alone would mix this world with that one).
    const unsigned long long serial = GetUndoList().AddSerial();
    doc.RecordWorldUndo(kColorToAltitudeStep,
                        WorldChannelPart(kChannelLandOffset) | WorldChannelPart(kChannelRoughness) | kWorldPartBasis);
    doc.UseGeneratedBasis();
    auto alt = altitude->Rows<float>();
    auto sc = scale->Rows<float>();
    auto off = offset->Rows<float>();
    auto ro = rough->Rows<float>();
    // Rows are independent: the write-back is spread over the same cores as the picture.
    ParallelRows(
        h,
        [&](int begin, int end) {
            for (int i = begin; i < end; ++i) {
                // The picture is 32-bit: the fourth byte of a pixel is its coverage.
                const uint8_t* pixels = image.RowPointer(i);
                float* o = off[i];
                float* r = ro[i];
                const float* a = alt[i];
                const float* s = sc[i];
                for (int j = 0; j < w; ++j) {
                    if (pixels[static_cast<size_t>(j) * 4 + 3] == 0)
                        continue;
                    StoreChannelValue(o[j], a[j]);
                    StoreChannelValue(r[j], s[j]);
                }
            }
        },
        threads);
    // A conversion that left the world as it was keeps no step and leaves the mark as it was.
    if (!doc.SettleCommandStep(serial))
        doc.SetModifiedFlag();
    // The basis changed with the channels: the map is made again from the world.
    UpdateActiveDocViews(kHintRedrawView);
    return 0;
}

} // namespace

int GenerateFromOverlays(CKVDoc& doc, const AltColorList& list, int threads)
{
    if (LongOperationRunning()) {
        ShowMessage(kBusyMessage);
        return -1;
    }
    // The overlays are read across progress steps.
    const LongOperationScope operation;
    ViewBusyScope busy;
    StopActiveViewRender();
    const int result = GenerateStopped(doc, list, threads);
    // Nothing changed, but the worker was stopped: the map is drawn again as it was.
    if (result != 0)
        UpdateActiveDocViews(kHintRedrawView);
    return result;
}

} // namespace kv
