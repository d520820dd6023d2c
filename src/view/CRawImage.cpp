#include "view/CRawImage.h"

#include "base/Progress.h"
#include "base/ViewHooks.h"
#include "base/grid/Grid2D.h"
#include "base/layers/ImageOverlay.h"
#include "base/raster/Canvas.h"
#include "base/raster/CrvlHeader.h"
#include "platform/AtomicFile.h"
#include "platform/ParallelFor.h"
#include "projection/ProjectionParms.h"
#include "document/CKVDoc.h"
#include "document/DocumentContext.h"
#include "view/DocumentAdapter.h"
#include "view/ImageFileWriters.h"
#include "view/ViewDocument.h"
#include "world/SurfaceSampler.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

namespace kv {

namespace {

constexpr double kRadToDeg = 57.29577951308232;

// The rows of altitudes evaluated again in double precision a worker's sampler remembers: a
// row's colours read that row and the next, so a worker taking rows in order finds each row
// again once, and its memory follows the rows it works on, not the picture.
constexpr int kExactRowsPerWorker = 4;

// One thread's share of a computation: its own sampler copy and view of the image's geo
// buffers (sharing the grids), each on its own cache lines.
struct alignas(64) RowWorker {
    RowWorker(const SurfaceSampler& prototype, const GeoBuffers& geo) : sampler(prototype), view(geo)
    {
        sampler.SetExactRowsHeld(kExactRowsPerWorker);
    }
    SurfaceSampler sampler;
    GeoBuffers view;
    bool land = false;
    bool evaluated = false; // any row: its view holds a range of values
};

// Threads for the renders' passes (one per core and one for progress), made on first use,
// and whether a render is using them.
ParallelRowPool& RenderPool()
{
    static ParallelRowPool pool(HardwareThreads() + 1);
    return pool;
}

std::atomic<bool>& RenderPoolBusy()
{
    static std::atomic<bool> busy{false};
    return busy;
}

// Runs share(from, to) over the indices 0..n: index 0 (progress) on this thread, the
// workers 1..n each on a thread of its own. The passes of a render follow each other
// closely: they run on threads kept waiting between them, unless another render (or one
// started from a progress poll) has them.
void RunShares(int n, const std::function<void(int, int)>& share)
{
    std::atomic<bool>& poolBusy = RenderPoolBusy();
    ParallelRowPool& pool = RenderPool();
    if (n + 1 == pool.Threads() && !poolBusy.exchange(true, std::memory_order_acquire)) {
        struct Release {
            std::atomic<bool>& busy;
            ~Release() { busy.store(false, std::memory_order_release); }
        } release{poolBusy};
        pool.Run(n + 1, share);
    } else {
        ParallelRows(n + 1, share, n + 1);
    }
}

// The calling thread's part of a pass: until `finished` reaches `n` (counted under
// `mutex`, signalled on `wake`), it steps progress by the steps `done` (from `progressBase`
// of `progressTotal`; none when 0) every 20 ms and at the end and, with `poll`, polls. On
// an abort it calls `stop` once, with the mutex held. True when aborted. Woken when the
// workers are done, else every 20 ms: waking it for every run of rows would take a core
// from the workers each time.
template <class Stop>
bool ReportUntilFinished(std::mutex& mutex, std::condition_variable& wake, const int& finished, int n,
                         const std::atomic<int>& done, double progressBase, double progressTotal, bool poll, Stop stop)
{
    bool aborted = false;
    int reported = 0;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait_for(lock, std::chrono::milliseconds(20), [&] { return finished == n; });
        const bool last = finished == n;
        lock.unlock();
        const int now = done.load(std::memory_order_relaxed);
        for (; reported < now && progressTotal > 0.0; ++reported)
            ProgressStepHook(progressBase + reported + 1, progressTotal);
        if (poll)
            ProgressPollHook();
        lock.lock();
        if (!aborted && AbortRequested()) {
            aborted = true;
            stop();
        }
        if (last)
            return aborted;
    }
}

// Runs body(worker, row) for every row of [first, last) on the workers, which take short
// runs of rows in turn. The calling thread steps progress by rows done (from `progressBase`
// of `progressTotal`; no steps when `progressTotal` is 0) every 20 ms and at the end and,
// with `poll`, polls; an abort stops the workers between runs. False when aborted.
template <class Body>
bool RunRows(std::vector<std::unique_ptr<RowWorker>>& workers, int first, int last, double progressBase,
             double progressTotal, bool poll, Body body)
{
    const int rows = last - first;
    if (rows <= 0)
        return !AbortRequested();
    const int n = static_cast<int>(workers.size());
    const int runRows = std::max(1, rows / (n * 16));
    const int runs = (rows + runRows - 1) / runRows;
    std::atomic<int> next{0};
    std::atomic<int> rowsDone{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable wake;
    int finished = 0;
    bool aborted = false;

    auto share = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            if (i == 0) {
                aborted = ReportUntilFinished(mutex, wake, finished, n, rowsDone, progressBase, progressTotal, poll,
                                              [&] { stop.store(true, std::memory_order_relaxed); });
                continue;
            }
            RowWorker& worker = *workers[static_cast<size_t>(i - 1)];
            for (int run = next.fetch_add(1, std::memory_order_relaxed);
                 run < runs && !stop.load(std::memory_order_relaxed);
                 run = next.fetch_add(1, std::memory_order_relaxed)) {
                const int begin = run * runRows;
                const int end = std::min(begin + runRows, rows);
                for (int y = begin; y < end; ++y)
                    body(worker, first + y);
                rowsDone.fetch_add(end - begin, std::memory_order_relaxed);
            }
            std::lock_guard<std::mutex> lock(mutex);
            ++finished;
            wake.notify_one();
        }
    };
    RunShares(n, share);
    return !aborted && next.load() >= runs;
}

// A render of the picture alone, band by band of `bandRows` rows: every value the band's
// colours read (kNormalRowsBelow rows ahead), its colours (with the shading pass), its
// overlays; then the rows of the `discard` grids that no later row reads are discarded, so
// that only a few bands of them are ever held. Each pixel is made from the same values as
// in passes over the whole image. False when aborted.
template <class Evaluate, class Shade, class ColourTargets, class Overlays>
bool RenderInBands(std::vector<std::unique_ptr<RowWorker>>& workers, const std::vector<Grid2D*>& discard, int height,
                   int bandRows, bool shadingPass, double& done, double total, Evaluate evaluate, Shade shade,
                   ColourTargets colourTargets, Overlays overlays)
{
    const int below = SurfaceSampler::kNormalRowsBelow;
    const int keepTop = below + 1; // read again by a seam step wrapping from the last rows
    int evaluated = 0, discarded = keepTop;
    for (int y0 = 0; y0 < height; y0 += bandRows) {
        const int y1 = std::min(height, y0 + bandRows);
        const int ahead = std::min(height, y1 + below);
        if (shadingPass) {
            for (auto& worker : workers)
                worker->sampler.SetTarget(&worker->view, nullptr, nullptr);
        }
        if (!RunRows(workers, evaluated, ahead, done, total, true, evaluate))
            return false;
        done += ahead - evaluated;
        evaluated = ahead;
        colourTargets();
        if (shadingPass) {
            if (!RunRows(workers, y0, y1, done, total, true, shade))
                return false;
            done += y1 - y0;
        }
        if (!overlays(y0, y1))
            return false;
        // Row y1 - 1 is read again by the last row only; the rows above it by none.
        const int dead = y1 - 1;
        if (dead > discarded) {
            for (Grid2D* grid : discard)
                grid->DiscardRows(static_cast<std::size_t>(discarded), static_cast<std::size_t>(dead));
            discarded = dead;
        }
    }
    return true;
}

// A render of the picture alone without overlays, as a pipeline over the rows: each row is
// evaluated, then (with the shading pass) coloured once every value its colours read has
// been evaluated, kNormalRowsBelow rows further on. The workers take the next row that can
// go ahead, colouring before evaluating, and evaluate at most `window` rows beyond the
// rows still read. The rows of the `reuse` grids that no row still to be made reads lend
// their cells to the rows evaluated next (Grid2D::PlaceRow), so that only about the rows
// being worked are ever held, and pages go back to the system only after a held-up worker (each
// release takes the process's memory map lock, which the workers' page faults wait on, and
// stops every worker to drop its cached address translations, which it then makes again).
// No worker waits for the others between bands: a worker that is held up (by a busy
// machine) holds up only the rows that need its row.
// Each pixel is made from the same values as in passes over the whole image. The calling
// thread steps progress (a step per row and pass, the absent overlay pass's included) and
// polls every 20 ms; an abort stops the workers at their next row. False when aborted.
template <class Evaluate, class Shade, class Targets>
bool RenderPipelined(std::vector<std::unique_ptr<RowWorker>>& workers, const std::vector<Grid2D*>& reuse,
                     int height, int window, bool shadingPass, double progressBase, double progressTotal,
                     Evaluate evaluate, Shade shade, Targets targets)
{
    const int below = SurfaceSampler::kNormalRowsBelow;
    const int keepTop = below + 1; // read again by a seam step wrapping from the last rows
    const int n = static_cast<int>(workers.size());
    enum Stage : uint8_t { kEvaluate, kShade };

    std::mutex mutex;
    std::condition_variable ready; // a row may go ahead
    std::condition_variable wake;  // the calling thread: every worker is done
    std::vector<uint8_t> evaluatedRow(static_cast<size_t>(height), 0), shadedRow(static_cast<size_t>(height), 0);
    int nextEvaluate = 0, nextShade = 0;
    int evaluated = 0, shaded = 0; // every row above these is done
    // The cells of the rows from keepTop on are slots of the grids' own rows, taken in
    // order: a row evaluated takes the slot of a row read no more, else the next slot not
    // yet used, so that the cells in use stay together at the start of the grids (their
    // pages are large ones). About the rows in flight of the slots set free are kept.
    constexpr size_t kSpareSlots = 32;
    std::vector<int> slotOf(static_cast<size_t>(height), -1);
    std::vector<int> freeSlots;
    freeSlots.reserve(static_cast<size_t>(height));
    size_t nextFree = 0;
    int nextSlot = keepTop;
    int freed = keepTop;
    int finished = 0;
    std::atomic<bool> stop{false};
    std::atomic<int> steps{0};
    bool aborted = false;

    // Rows above this are read by no row still to be made (a colour reads the row above its
    // own and kNormalRowsBelow below).
    auto deadRows = [&] { return shadingPass ? shaded - 1 : evaluated - below - 1; };

    auto work = [&](RowWorker& worker) {
        int lastStage = -1;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            Stage stage;
            int row;
            int slot = -1; // the cells an evaluated row takes
            for (;;) {
                if (stop.load(std::memory_order_relaxed))
                    return;
                if (shadingPass && nextShade < height && evaluated >= std::min(height, nextShade + below + 1)) {
                    stage = kShade;
                    row = nextShade++;
                    break;
                }
                if (nextEvaluate < height && nextEvaluate < std::max(deadRows(), keepTop) + window) {
                    stage = kEvaluate;
                    row = nextEvaluate++;
                    if (row >= keepTop) {
                        slot = nextFree < freeSlots.size() ? freeSlots[nextFree++] : nextSlot++;
                        slotOf[static_cast<size_t>(row)] = slot;
                    }
                    break;
                }
                if (nextEvaluate >= height && (!shadingPass || nextShade >= height))
                    return; // nothing left to take
                ready.wait(lock);
            }
            lock.unlock();
            // No other worker reads the row until this worker has evaluated it, nor the
            // cells of its slot: no row still to be made reads the row that had them.
            if (slot >= 0) {
                for (Grid2D* grid : reuse)
                    grid->PlaceRow(static_cast<std::size_t>(row), static_cast<std::size_t>(slot));
            }
            if (stage != lastStage) {
                targets(worker, stage == kShade);
                lastStage = stage;
            }
            if (stage == kShade)
                shade(worker, row);
            else
                evaluate(worker, row);
            // A row's last pass also steps for the overlay pass there is not.
            const bool last = stage == kShade || !shadingPass;
            steps.fetch_add(last ? 2 : 1, std::memory_order_relaxed);
            lock.lock();
            std::vector<uint8_t>& done = stage == kShade ? shadedRow : evaluatedRow;
            int& frontier = stage == kShade ? shaded : evaluated;
            done[static_cast<size_t>(row)] = 1;
            const int before = frontier;
            while (frontier < height && done[static_cast<size_t>(frontier)] != 0)
                ++frontier;
            if (frontier == before)
                continue;
            ready.notify_all();
            for (const int dead = deadRows(); freed < dead; ++freed)
                freeSlots.push_back(slotOf[static_cast<size_t>(freed)]);
            if (freeSlots.size() - nextFree > 2 * kSpareSlots) {
                // The others ran ahead while a worker was held up: beyond kSpareSlots, the
                // slots set free give their pages back, runs of them together (this worker
                // alone; none is read or taken again).
                std::vector<int> surplus(freeSlots.begin() + static_cast<std::ptrdiff_t>(nextFree + kSpareSlots),
                                         freeSlots.end());
                freeSlots.resize(nextFree + kSpareSlots);
                lock.unlock();
                std::sort(surplus.begin(), surplus.end());
                for (size_t i = 0; i < surplus.size();) {
                    size_t end = i + 1;
                    while (end < surplus.size() && surplus[end] == surplus[end - 1] + 1)
                        ++end;
                    for (Grid2D* grid : reuse)
                        grid->DiscardRows(static_cast<std::size_t>(surplus[i]),
                                          static_cast<std::size_t>(surplus[end - 1]) + 1);
                    i = end;
                }
                lock.lock();
            }
        }
    };

    auto share = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            if (i == 0) {
                aborted = ReportUntilFinished(mutex, wake, finished, n, steps, progressBase, progressTotal, true, [&] {
                    stop.store(true, std::memory_order_relaxed);
                    ready.notify_all();
                });
                continue;
            }
            work(*workers[static_cast<size_t>(i - 1)]);
            std::lock_guard<std::mutex> lock(mutex);
            ++finished;
            wake.notify_one();
        }
    };
    RunShares(n, share);
    return !aborted && (shadingPass ? shaded : evaluated) >= height;
}

} // namespace

std::string LowerExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

CRawImage::CRawImage() = default;

CRawImage::CRawImage(SurfaceSampler* source) : m_source(source) {}

CRawImage::~CRawImage()
{
    Free();
}

void CRawImage::SetSize(int width, int height)
{
    m_width = width;
    m_height = height;
    m_computed = false;
}

void CRawImage::SetQuality(int quality)
{
    m_quality = std::clamp(quality, 0, 100);
}

void CRawImage::SetSampler(SurfaceSampler* source)
{
    m_source = source;
    CopySource();
    m_computed = false;
}

void CRawImage::SetProjection(const ProjectionParms* projection)
{
    m_projection.reset();
    if (projection != nullptr)
        m_projection = std::make_unique<ProjectionParms>(*projection);
    CopySource();
    m_computed = false;
}

void CRawImage::CopySource()
{
    if (m_source == nullptr) {
        if (m_own)
            m_own->SetTarget(&m_geo, &m_colour, Mask());
        return;
    }
    m_own = std::make_unique<SurfaceSampler>(*m_source);
    if (m_projection)
        m_own->SetProjection(m_projection.get());
    m_own->SetTarget(&m_geo, &m_colour, Mask());
}

void CRawImage::CopyEdgePixels()
{
    VideoBuffer& image = m_colour;
    const int w = image.GetWidth(), h = image.GetHeight();
    if (w < 2 || h < 2)
        return;
    for (int y = 0; y < h; ++y) {
        image.SetPixelFast(0, y, image.GetPixel(1, y));
        image.SetPixelFast(w - 1, y, image.GetPixel(w - 2, y));
    }
    std::memcpy(image.RowPointer(h - 1), image.RowPointer(h - 2), image.RowBytes());
}

void CRawImage::FillDeadEdges()
{
    const int w = m_colour.GetWidth(), h = m_colour.GetHeight();
    if (w < 3 || h < 3 || !m_geo.valid || m_geo.width != w || m_geo.height != h)
        return;
    const bool withMask = m_mask.GetWidth() == w && m_mask.GetHeight() == h;
    Grid2D* const grids[] = {m_geo.latitude.get(), m_geo.longitude.get(), m_geo.altitude.get(), m_geo.rawBasis.get()};
    auto valid = [&](int x, int y) { return m_geo.valid->Row<uint8_t>(static_cast<size_t>(y))[x] != 0; };
    auto take = [&](int x, int y, int fromX, int fromY) {
        if (valid(x, y) || !valid(fromX, fromY))
            return;
        m_geo.valid->Row<uint8_t>(static_cast<size_t>(y))[x] = m_geo.valid->Row<uint8_t>(static_cast<size_t>(fromY))[fromX];
        for (Grid2D* g : grids)
            if (g != nullptr)
                g->Row<float>(static_cast<size_t>(y))[x] = g->Row<float>(static_cast<size_t>(fromY))[fromX];
        m_colour.SetPixelFast(x, y, m_colour.GetPixel(fromX, fromY));
        if (withMask)
            m_mask.SetPixelFast(x, y, m_mask.GetPixel(fromX, fromY));
    };
    // An edge line with no cell on the map beside a line mostly on it is the map's seam
    // falling just outside the picture (column 0 of a whole-world image), not the map's
    // own border: it takes its neighbour's cells.
    auto dead = [&](bool column, int line, int neighbour) {
        const int n = column ? h : w;
        int onMap = 0;
        for (int k = 0; k < n; ++k) {
            if (column ? valid(line, k) : valid(k, line))
                return false;
            onMap += column ? valid(neighbour, k) : valid(k, neighbour);
        }
        return 2 * onMap > n;
    };
    const bool left = dead(true, 0, 1), right = dead(true, w - 1, w - 2);
    const bool topRow = dead(false, 0, 1), bottomRow = dead(false, h - 1, h - 2);
    for (int y = 0; y < h; ++y) {
        if (left)
            take(0, y, 1, y);
        if (right)
            take(w - 1, y, w - 2, y);
    }
    for (int x = 0; x < w; ++x) {
        if (topRow)
            take(x, 0, x, 1);
        if (bottomRow)
            take(x, h - 1, x, h - 2);
    }
}

void CRawImage::Free()
{
    m_colour.Free();
    m_mask.Free();
    m_geo.Free();
    m_computed = false;
}

void CRawImage::SetColourOnly(bool colourOnly)
{
    if (colourOnly != m_colourOnly)
        Free();
    m_colourOnly = colourOnly;
}

void CRawImage::SetColourOnlyKeeps(bool coverage, bool altitudes)
{
    if (coverage != m_keepCoverage || altitudes != m_keepAltitudes)
        Free();
    m_keepCoverage = coverage;
    m_keepAltitudes = altitudes;
}

bool CRawImage::Allocate()
{
    // Buffers of the same size are kept: their rows are cleared by the render itself, on
    // its threads, rather than mapped and faulted in again. (A picture alone keeps none:
    // its render drops the geo buffers.)
    const bool sameSize = !m_colourOnly && m_colour.GetWidth() == m_width && m_colour.GetHeight() == m_height &&
                          m_mask.GetWidth() == m_width && m_mask.GetHeight() == m_height &&
                          m_geo.width == m_width && m_geo.height == m_height && m_geo.altitude && m_geo.latitude &&
                          m_geo.longitude && m_geo.rawBasis && m_geo.valid;
    m_geoStale = false;
    if (sameSize) {
        m_computed = false;
        m_geo.minValue = 0.0f;
        m_geo.maxValue = 1.0f;
        m_geo.positionsValid = false;
        m_geoStale = true;
    } else {
        Free();
        // A picture alone has no coverage mask, and its cells' positions are never read
        // back (no raw basis).
        if (m_colour.CreateMapped(m_width, m_height) != 0 ||
            (!m_colourOnly && m_mask.CreateMapped(m_width, m_height) != 0) ||
            m_geo.Allocate(m_width, m_height, !m_colourOnly) == nullptr) {
            Free();
            return false;
        }
    }
    CopySource();
    return true;
}

void CRawImage::ClearRow(int y)
{
    // As freshly made: a white image and zero grids (cells off the map keep them).
    m_colour.ClearRow(y, 0xFFFFFF);
    if (!m_geoStale)
        return;
    const auto row = static_cast<size_t>(y);
    for (Grid2D* grid : {m_geo.altitude.get(), m_geo.latitude.get(), m_geo.longitude.get(), m_geo.rawBasis.get()})
        std::memset(grid->Row<float>(row), 0, static_cast<size_t>(m_width) * sizeof(float));
    std::memset(m_geo.valid->Row<uint8_t>(row), 0, static_cast<size_t>(m_width));
}

int CRawImage::Compute(const char* progressText, bool shadingPass, bool riversAndGrids)
{
    // No render is prepared while the progress pumps events.
    ViewBusyScope busy;
    if (!Allocate())
        return (m_source != nullptr || m_own) ? -3 : -2;
    if (!m_own)
        return -2;

    const double total = 2.0 * m_height + (shadingPass ? m_height : 0);
    ProgressBeginHook(progressText != nullptr ? progressText : "Calculating Image Data");
    g_abortValue = 0;
    m_land = 0;

    int threads = m_threads > 0 ? m_threads : HardwareThreads();
    threads = std::clamp(threads, 1, m_height);
    std::vector<std::unique_ptr<RowWorker>> workers;
    // With the shading pass every colour is made there: the first pass only evaluates.
    for (int i = 0; i < threads; ++i) {
        workers.push_back(std::make_unique<RowWorker>(*m_own, m_geo));
        workers.back()->sampler.SetTarget(&workers.back()->view, shadingPass ? nullptr : &m_colour, Mask());
    }
    const int width = m_width;
    double done = 0.0;
    auto evaluate = [this, width](RowWorker& w, int y) {
        ClearRow(y);
        NoiseEvaluationScope evaluating;
        // Once this thread has seen land, the water level need not be sampled again.
        bool above = false;
        w.sampler.ComputeRun(y, 0, width - 1, 0, w.land ? nullptr : &above);
        w.land = w.land || above;
        w.evaluated = true;
    };
    auto shade = [width](RowWorker& w, int y) {
        NoiseEvaluationScope evaluating;
        w.sampler.ComputeRun(y, 0, width - 1, kCellColour, nullptr);
    };
    auto colourTargets = [&] {
        for (auto& worker : workers)
            worker->sampler.SetTarget(&worker->view, &m_colour, Mask());
    };
    // The overlays over rows [first, last). They are read by the workers while this thread
    // holds their lock; no events are pumped meanwhile, so nothing changes them.
    auto overlays = [&](int first, int last) {
        std::lock_guard<std::recursive_mutex> lock(OverlayLock());
        if (workers.front()->sampler.ShowsOverlays()) {
            const bool ran = RunRows(workers, first, last, done, total, false, [width](RowWorker& w, int y) {
                for (int x = 0; x < width; ++x)
                    w.sampler.ColorPixel(x, y);
            });
            done += last - first;
            return ran;
        }
        // Nothing to composite: the pass only steps the progress, a step per row.
        for (int y = first; y < last; ++y)
            ProgressStepHook(++done, total);
        return true;
    };

    bool ok = true;
    if (!m_colourOnly) {
        // Every pass over the whole image in turn.
        ok = RunRows(workers, 0, m_height, done, total, true, evaluate);
        done += m_height;
        if (ok && shadingPass) {
            colourTargets();
            ok = RunRows(workers, 0, m_height, done, total, true, shade);
            done += m_height;
        }
        colourTargets();
        if (ok)
            ok = overlays(0, m_height);
    } else {
        // Grid lines are drawn where the altitude allows, and an MDR raster is made of it:
        // then the altitudes are kept.
        std::vector<Grid2D*> discard = {m_geo.latitude.get(), m_geo.longitude.get()};
        if (!riversAndGrids && !m_keepAltitudes)
            discard.push_back(m_geo.altitude.get());
        // Asked of the own sampler, whose colour target is set: the workers have none yet
        // when the shading pass makes the colours.
        bool showsOverlays = false;
        {
            std::lock_guard<std::recursive_mutex> lock(OverlayLock());
            showsOverlays = m_own->ShowsOverlays();
        }
        if (showsOverlays) {
            // The overlays are read while this thread holds their lock, which it does not
            // while it polls: a pass of them follows each band.
            ok = RenderInBands(workers, discard, m_height, kBandRows, shadingPass, done, total, evaluate, shade,
                               colourTargets, overlays);
        } else {
            auto targets = [this, shadingPass](RowWorker& w, bool colouring) {
                w.sampler.SetTarget(&w.view, colouring || !shadingPass ? &m_colour : nullptr,
                                    colouring || !shadingPass ? Mask() : nullptr);
            };
            ok = RenderPipelined(workers, discard, m_height, PipelineWindow(m_height), shadingPass, done, total,
                                 evaluate, shade, targets);
            done = total;
        }
    }
    for (auto& worker : workers)
        m_land |= worker->land ? 1 : 0;
    // The range of the workers that evaluated rows: one that got none (a busy machine may
    // leave a thread without a turn) holds the range the grids were made with.
    bool ranged = false;
    for (auto& worker : workers) {
        if (!worker->evaluated)
            continue;
        m_geo.minValue = ranged ? std::min(m_geo.minValue, worker->view.minValue) : worker->view.minValue;
        m_geo.maxValue = ranged ? std::max(m_geo.maxValue, worker->view.maxValue) : worker->view.maxValue;
        ranged = true;
    }
    workers.clear();
    ProgressEndHook();
    if (m_colourOnly) {
        // The picture needs no more of the cells than whether they lie on the map (for its
        // dead edges), and the altitudes for grid lines and MDR rasters.
        m_geo.latitude.reset();
        m_geo.longitude.reset();
        if (!(ok && (riversAndGrids || m_keepAltitudes)))
            m_geo.altitude.reset();
    }
    if (ok) {
        FillDeadEdges();
        DrawRiversAndGrids(riversAndGrids);
    }
    if (m_colourOnly) {
        const float low = m_geo.minValue, high = m_geo.maxValue;
        const int w = m_geo.width, h = m_geo.height;
        std::shared_ptr<Grid2D> altitude = ok && m_keepAltitudes ? m_geo.altitude : nullptr;
        std::shared_ptr<Grid2D> coverage = ok && m_keepCoverage ? m_geo.valid : nullptr;
        m_geo.Free();
        m_geo.minValue = low;
        m_geo.maxValue = high;
        if (altitude || coverage) {
            m_geo.width = w;
            m_geo.height = h;
            m_geo.altitude = std::move(altitude);
            m_geo.valid = std::move(coverage);
        }
    }
    m_computed = ok;
    g_abortValue = 0;
    return ok ? 0 : -1;
}

void CRawImage::DrawRiversAndGrids(bool grids)
{
    // The document set for the image, else the active one.
    std::optional<DocumentAdapter> active;
    ViewDocument* document = m_document;
    if (document == nullptr) {
        if (CKVDoc* doc = GetActiveDoc()) {
            active.emplace(*doc);
            document = &*active;
        }
    }
    if (document == nullptr || !m_own)
        return;
    if (document->ShowsRivers()) {
        if (Canvas* canvas = m_colour.GetDC()) {
            document->DrawRivers(*canvas, *m_own, m_width);
            m_colour.ReleaseDC();
        }
    }
    if (!grids || !m_geo.altitude || !m_geo.valid)
        return;
    VideoBuffer lines;
    if (lines.CreateMapped(m_width, m_height) != 0)
        return;
    for (int i = document->GridCount() - 1; i >= 0; --i) {
        const ViewGridEntry entry = document->GridEntry(i);
        if (!entry.enabled)
            continue;
        const uint32_t clear = (entry.colour ^ 0xFFFFFFu) & 0xFFFFFFu;
        lines.Clear(clear);
        if (Canvas* canvas = lines.GetDC()) {
            document->DrawGridLines(i, *canvas, *m_own);
            lines.ReleaseDC();
        }
        // Only on the map: a cell off it holds no altitude (its zero would pass any limit
        // at or above sea level), and the lines traced beyond the map's edge stay unseen.
        for (int y = 0; y < m_height; ++y) {
            const float* value = m_geo.altitude->Row<float>(static_cast<size_t>(y));
            const uint8_t* onMap = m_geo.valid->Row<uint8_t>(static_cast<size_t>(y));
            for (int x = 0; x < m_width; ++x) {
                const uint32_t c = lines.GetPixel(x, y) & 0xFFFFFFu;
                if (c != clear && onMap[x] != 0 && value[x] <= entry.altitudeLimit)
                    m_colour.SetPixelFast(x, y, c);
            }
        }
    }
}

int CRawImage::ColorFromGeo(bool lighting)
{
    if (!m_geo.altitude || !m_geo.latitude || !m_geo.longitude)
        return -1;
    if (!m_own)
        return -2;
    ViewBusyScope busy;
    g_abortValue = 0;
    m_own->SetTarget(&m_geo, &m_colour, Mask());
    const int w = std::min(m_geo.width, m_colour.GetWidth());
    const int h = std::min(m_geo.height, m_colour.GetHeight());
    // Every pixel is shaded from the stored grids alone: the rows go to all cores.
    int threads = m_threads > 0 ? m_threads : HardwareThreads();
    threads = std::clamp(threads, 1, std::max(h, 1));
    std::vector<std::unique_ptr<RowWorker>> workers;
    for (int i = 0; i < threads; ++i) {
        workers.push_back(std::make_unique<RowWorker>(*m_own, m_geo));
        workers.back()->sampler.SetTarget(&m_geo, &m_colour, Mask());
    }
    const bool aborted = !RunRows(workers, 0, h, 0.0, 0.0, true, [this, w, lighting](RowWorker& worker, int y) {
        NoiseEvaluationScope evaluating;
        const auto row = static_cast<size_t>(y);
        const float* lat = m_geo.latitude->Row<float>(row);
        const float* lon = m_geo.longitude->Row<float>(row);
        const float* value = m_geo.altitude->Row<float>(row);
        for (int x = 0; x < w; ++x)
            m_colour.SetPixelFast(x, y,
                                  worker.sampler.ShadePoint(&m_geo, x, y, lat[x] * kRadToDeg, lon[x] * kRadToDeg,
                                                            value[x], lighting));
    });
    if (!aborted)
        CopyEdgePixels();
    m_computed = !aborted;
    g_abortValue = 0;
    return aborted ? -1 : 0;
}

int CRawImage::SaveJPEG(const std::string& path, bool riversAndGrids)
{
    // With the relief, as every other type shows it.
    if (!m_computed && Compute(nullptr, true, riversAndGrids) != 0)
        return -1;
    return m_colour.SaveJPEG(path, m_quality);
}

int CRawImage::SaveBMP(const std::string& path, bool riversAndGrids)
{
    if (!m_computed && Compute(nullptr, true, riversAndGrids) != 0)
        return -1;
    return m_colour.SaveOpaqueBMP(path);
}

int CRawImage::SavePNG(const std::string& path, bool riversAndGrids)
{
    if ((m_colourOnly && !m_keepCoverage) || (!m_computed && Compute(nullptr, true, riversAndGrids) != 0))
        return -1;
    const int w = m_colour.GetWidth(), h = m_colour.GetHeight();
    // The alpha: the coverage mask, or for a picture alone the cells' own flags (set
    // wherever the mask is white).
    const bool maskAlpha = !m_colourOnly;
    if (maskAlpha ? (m_mask.GetWidth() != w || m_mask.GetHeight() != h)
                  : (!m_geo.valid || m_geo.width != w || m_geo.height != h))
        return -1;
    // Both buffers stored blue, green, red (and a fourth byte): read straight from the rows.
    const int colourBytes = m_colour.BytesPerPixel(), maskBytes = m_mask.BytesPerPixel();
    const bool direct = m_colour.GetBits() != nullptr && colourBytes >= 3 &&
                        (!maskAlpha || (m_mask.GetBits() != nullptr && maskBytes >= 3));
    // Each row is made as the encoder reaches it: no copy of the whole picture is held.
    return WritePngRows(path, w, h, [&](int y, uint8_t* out) -> const uint8_t* {
        uint8_t* const row = out;
        const uint8_t* onMap = maskAlpha ? nullptr : m_geo.valid->Row<uint8_t>(static_cast<size_t>(y));
        if (direct) {
            const uint8_t* c = m_colour.RowPointer(y);
            const uint8_t* m = maskAlpha ? m_mask.RowPointer(y) : nullptr;
            for (int x = 0; x < w; ++x, c += colourBytes, out += 4) {
                out[0] = c[2];
                out[1] = c[1];
                out[2] = c[0];
                if (m != nullptr) {
                    out[3] = (m[0] | m[1] | m[2]) != 0 ? 255 : 0;
                    m += maskBytes;
                } else {
                    out[3] = onMap[x] != 0 ? 255 : 0;
                }
            }
            return row;
        }
        for (int x = 0; x < w; ++x) {
            const uint32_t c = m_colour.GetPixel(x, y);
            *out++ = static_cast<uint8_t>(c);
            *out++ = static_cast<uint8_t>(c >> 8);
            *out++ = static_cast<uint8_t>(c >> 16);
            *out++ = (maskAlpha ? (m_mask.GetPixel(x, y) & 0xFFFFFFu) != 0 : onMap[x] != 0) ? 255 : 0;
        }
        return row;
    });
}

int CRawImage::SaveMDR(const std::string& path)
{
    if ((m_colourOnly && !m_keepAltitudes) || (!m_computed && Compute("Creating MDR data", false, false) != 0))
        return -1;
    if (!m_geo.altitude || m_geo.width < 1 || m_geo.height < 1)
        return -1;
    AtomicFile file;
    if (!file.Open(path))
        return -2;
    const int w = m_geo.width, h = m_geo.height;
    CrvlHeader crvl;
    crvl.west = 0.0;
    crvl.east = 1.0;
    crvl.north = 0.0;
    crvl.south = 1.0;
    crvl.minValue = 0.0;
    crvl.maxValue = 1.0;
    crvl.cellWidth = 1.0 / w;
    crvl.cellHeight = -1.0 / h;
    crvl.width = w;
    crvl.height = h;
    uint8_t header[kCrvlHeaderSize];
    EncodeCrvlHeader(crvl, header);
    bool ok = std::fwrite(header, 1, sizeof header, file.File()) == sizeof header;

    ProgressBeginHook(("Writing MDR File " + path).c_str());
    std::vector<uint8_t> row(static_cast<size_t>(w) * 4);
    for (int y = h - 1; y >= 0 && ok; --y) {
        const float* value = m_geo.altitude->Row<float>(static_cast<size_t>(y));
        for (int x = 0; x < w; ++x)
            PutLEFloat(row.data() + static_cast<size_t>(x) * 4, value[x]);
        ok = std::fwrite(row.data(), 1, row.size(), file.File()) == row.size();
        ProgressStepHook(h - 1 - y, h);
        ProgressPollHook();
        if (AbortRequested())
            ok = false;
    }
    ProgressEndHook();
    g_abortValue = 0;
    if (!ok) {
        file.Discard();
        return -3;
    }
    return file.Commit() ? 0 : -3;
}

int CRawImage::SaveByExtension(const std::string& path, bool riversAndGrids)
{
    const std::string ext = LowerExtension(path);
    if (ext == "jpg" || ext == "jpeg")
        return SaveJPEG(path, riversAndGrids);
    if (ext == "bmp")
        return SaveBMP(path, riversAndGrids);
    if (ext == "mdr")
        return SaveMDR(path);
    if (ext == "png")
        return SavePNG(path, riversAndGrids);
    return -1;
}

} // namespace kv
