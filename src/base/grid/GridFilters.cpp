#include "base/grid/GridFilters.h"

#include "platform/ParallelFor.h"
#include "base/Progress.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>

namespace kv {

namespace {

bool IsGrid(const Grid2D& g, std::size_t elementSize)
{
    return g.ElementSize() == elementSize && g.Width() > 0 && g.Height() > 0;
}

// out[c] += w x in[c] for c in 0..n-1, in blocks of eight that the compiler turns into
// vector instructions; each cell gets exactly the same arithmetic as one at a time.
void AddScaled(float* __restrict out, const float* __restrict in, float w, int n)
{
    int c = 0;
    for (; c + 8 <= n; c += 8)
        for (int j = 0; j < 8; ++j)
            out[c + j] += w * in[c + j];
    for (; c < n; ++c)
        out[c] += w * in[c];
}

// Sum of the weights, added in kernel order.
float WeightSum(const float* w, int first, int last)
{
    float s = 0.0f;
    for (int k = first; k <= last; ++k)
        s += w[k];
    return s;
}

// A kernel wider than the row it wraps around, folded onto the row: the weights of all
// the taps that land on the same cell added up (in kernel order), as radius ceil(W / 2)
// taps of a kernel of 2 ceil(W / 2) + 1. The row then costs its width in taps, however
// wide the kernel.
std::vector<float> FoldedKernel(const std::vector<float>& kernel, int width)
{
    const int64_t radius = static_cast<int64_t>(kernel.size() / 2);
    const int half = (width + 1) / 2;
    // Added in double: a cell may gather hundreds of thousands of taps.
    std::vector<double> sums(2 * static_cast<std::size_t>(half) + 1, 0.0);
    for (int64_t k = 0; k < static_cast<int64_t>(kernel.size()); ++k) {
        int64_t cell = (k - radius) % width; // the offset brought into -half..half
        if (cell > half)
            cell -= width;
        else if (cell < -half)
            cell += width;
        sums[static_cast<std::size_t>(cell + half)] += kernel[static_cast<std::size_t>(k)];
    }
    return std::vector<float>(sums.begin(), sums.end());
}

// How far a pass that another thread reports on has come (rows or strips done), and the
// request to stop taking more.
struct PassProgress {
    std::atomic<int> units{0};
    std::atomic<bool> stop{false};
};

// Runs body(begin, end, scratch) over rows [first, last) on every core, the threads taking
// runs of `run` rows in turn (so that a thread the rest of the machine slows down takes
// fewer); `scratch` is made once a thread by makeScratch(). Rows are independent, so the
// results do not depend on who computes them. With `progress`, every run done is counted
// there and no run is taken once it asks to stop.
template <class MakeScratch, class Body>
void ShareRuns(int first, int last, int run, MakeScratch makeScratch, Body body, PassProgress* progress = nullptr)
{
    const int count = last - first;
    if (count <= 0)
        return;
    const int parts = std::min(HardwareThreads(), (count + run - 1) / run);
    std::atomic<int> next{0};
    ParallelRows(parts, [&](int, int) {
        auto scratch = makeScratch();
        for (int b = next.fetch_add(run); b < count; b = next.fetch_add(run)) {
            if (progress != nullptr && progress->stop.load(std::memory_order_relaxed))
                return;
            const int end = std::min(b + run, count);
            body(first + b, first + end, scratch);
            if (progress != nullptr)
                progress->units.fetch_add(end - b, std::memory_order_relaxed);
        }
    });
}

// Rows a thread takes at a time in the row-wise passes.
constexpr int kRunRows = 4;

// The horizontal pass's kernel: the Gaussian one, folded when it is wider than the row it
// wraps around.
struct RowKernel {
    RowKernel(const std::vector<float>& full, int width)
        : weights(full.size() > static_cast<std::size_t>(width) + 2 ? FoldedKernel(full, width) : full),
          radius(static_cast<int>(weights.size() / 2)), taps(static_cast<int>(weights.size())),
          sum(WeightSum(weights.data(), 0, taps - 1))
    {
    }
    std::vector<float> weights;
    int radius, taps;
    float sum;
};

// Horizontal pass over every row: out[r][c] = sum over d of w(d) x
// in[r][(c + d) mod width] / sum of w. Each row is copied once into a buffer padded on both
// sides with the wrapped cells, so the inner loop needs no modulo whatever the radius.
template <class T>
void BlurRows(const Grid2D& in, Grid2D& out, const RowKernel& kernel, PassProgress* progress = nullptr)
{
    const int width = static_cast<int>(in.Width());
    const int radius = kernel.radius;
    const int taps = kernel.taps;
    const float* w = kernel.weights.data();
    const float sum = kernel.sum;
    GridRows<const T> src = in.Rows<T>();
    GridRows<float> dst = out.Rows<float>();
    const auto padding = static_cast<std::size_t>(width) + 2 * static_cast<std::size_t>(radius);
    ShareRuns(0, static_cast<int>(in.Height()), kRunRows, [&] { return std::vector<float>(padding); },
              [&](int begin, int stop, std::vector<float>& padded) {
        for (int r = begin; r < stop; ++r) {
            const T* row = src[r];
            float* centre = padded.data() + radius;
            for (int c = 0; c < width; ++c)
                centre[c] = static_cast<float>(row[c]);
            // The pads on both sides: true modulo, however many widths the radius spans.
            for (int d = 1; d <= radius; ++d) {
                int left = (-d) % width, right = (width - 1 + d) % width;
                if (left < 0)
                    left += width;
                centre[-d] = static_cast<float>(row[left]);
                centre[width - 1 + d] = static_cast<float>(row[right]);
            }
            // Tap by tap across the row: each cell still adds its taps in kernel order,
            // and the inner loop runs over neighbouring cells.
            float* o = dst[r];
            std::fill(o, o + width, 0.0f);
            for (int k = 0; k < taps; ++k)
                AddScaled(o, padded.data() + k, w[k], width);
            for (int c = 0; c < width; ++c)
                o[c] /= sum;
        }
    }, progress);
}

// The vertical pass's taps: rows outside the grid are left out and the weights
// renormalised over those taken. Row r takes kernel indices first[r]..last[r] (index k
// reads row r + k - radius), whose weights add up to sum[r].
struct ColumnKernel {
    ColumnKernel(const std::vector<float>& kernel, int height)
        : weights(kernel), radius(static_cast<int>(kernel.size() / 2)), first(static_cast<std::size_t>(height)),
          last(static_cast<std::size_t>(height)), sum(static_cast<std::size_t>(height))
    {
        for (int r = 0; r < height; ++r) {
            first[r] = std::max(0, radius - r);
            last[r] = static_cast<int>(std::min<int64_t>(2 * static_cast<int64_t>(radius),
                                                         static_cast<int64_t>(radius) + height - 1 - r));
            sum[r] = WeightSum(weights.data(), first[r], last[r]);
            taps += last[r] - first[r] + 1;
        }
    }
    std::vector<float> weights;
    int radius;
    std::vector<int> first, last;
    std::vector<float> sum;
    double taps = 0.0; // over all rows of one column
};

// Vertical pass over output rows [first, end), row by row across the whole width: each
// row's blurred cells go to emit(row, cells) as soon as they are known (the pass reads the
// buffer only).
template <class Emit>
void BlurColumnRows(const Grid2D& buffer, const ColumnKernel& kernel, int first, int end, Emit emit,
                    PassProgress* progress = nullptr)
{
    const int width = static_cast<int>(buffer.Width());
    const int radius = kernel.radius;
    const float* w = kernel.weights.data();
    GridRows<const float> src = buffer.Rows<float>();
    ShareRuns(first, end, kRunRows, [&] { return std::vector<float>(static_cast<std::size_t>(width)); },
              [&](int begin, int stop, std::vector<float>& acc) {
        for (int r = begin; r < stop; ++r) {
            std::fill(acc.begin(), acc.end(), 0.0f);
            for (int k = kernel.first[r]; k <= kernel.last[r]; ++k)
                AddScaled(acc.data(), src[r + k - radius], w[k], width);
            const float sum = kernel.sum[r];
            for (int c = 0; c < width; ++c)
                acc[c] /= sum;
            emit(r, acc.data());
        }
    }, progress);
}

// Columns a strip of the vertical pass holds: two cache lines of floats in every row, added
// up in registers down the whole kernel.
constexpr int kStripColumns = 32;

// Vertical pass over every strip of kStripColumns columns, in place in the buffer: each
// strip is copied out row by row, blurred down its columns into a second copy and written
// back, so the buffer holds the blurred grid once every strip is done and the grid itself
// is not touched.
void BlurStrips(Grid2D& buffer, const ColumnKernel& kernel, PassProgress* progress = nullptr)
{
    const int width = static_cast<int>(buffer.Width());
    const int height = static_cast<int>(buffer.Height());
    const int radius = kernel.radius;
    const float* w = kernel.weights.data();
    GridRows<float> rows = buffer.Rows<float>();
    const auto stripCells = static_cast<std::size_t>(height) * kStripColumns;
    struct Strip {
        std::vector<float> in, out;
    };
    const int strips = (width + kStripColumns - 1) / kStripColumns;
    ShareRuns(0, strips, 1, [&] { return Strip{std::vector<float>(stripCells), std::vector<float>(stripCells)}; },
              [&](int begin, int stop, Strip& strip) {
        float* in = strip.in.data();
        float* out = strip.out.data();
        for (int s = begin; s < stop; ++s) {
            const int c0 = s * kStripColumns;
            const int n = std::min(kStripColumns, width - c0);
            for (int r = 0; r < height; ++r) {
                float* to = in + static_cast<std::size_t>(r) * kStripColumns;
                std::copy(rows[r] + c0, rows[r] + c0 + n, to);
                std::fill(to + n, to + kStripColumns, 0.0f); // a last, narrower strip
            }
            for (int r = 0; r < height; ++r) {
                // Each cell adds its taps in kernel order, as AddScaled does.
                float acc[kStripColumns] = {};
                for (int k = kernel.first[r]; k <= kernel.last[r]; ++k) {
                    const float* p = in + static_cast<std::size_t>(r + k - radius) * kStripColumns;
                    const float wk = w[k];
                    for (int c = 0; c < kStripColumns; ++c)
                        acc[c] += wk * p[c];
                }
                const float sum = kernel.sum[r];
                float* o = out + static_cast<std::size_t>(r) * kStripColumns;
                for (int c = 0; c < n; ++c)
                    o[c] = acc[c] / sum;
            }
            for (int r = 0; r < height; ++r)
                std::copy(out + static_cast<std::size_t>(r) * kStripColumns,
                          out + static_cast<std::size_t>(r) * kStripColumns + n, rows[r] + c0);
        }
    }, progress);
}

bool BlurSigmaUsable(float sigma)
{
    return sigma > 0.0f && std::isfinite(sigma);
}

} // namespace

bool BlurKernelUsable(float sigma)
{
    return BlurSigmaUsable(sigma) && std::ceil(2.5 * static_cast<double>(sigma)) <= kMaxBlurRadius;
}

std::vector<float> GaussianKernel(float sigma)
{
    if (!BlurKernelUsable(sigma))
        return {};
    const double r = std::ceil(2.5 * static_cast<double>(sigma));
    const int radius = static_cast<int>(r);
    const double s = sigma;
    const double denom = s * s * s * std::sqrt(2.0 * M_PI);
    std::vector<float> w(2 * static_cast<std::size_t>(radius) + 1);
    for (int d = -radius; d <= radius; ++d)
        w[d + radius] = static_cast<float>(std::exp(-0.5 * d * d / denom));
    const float sum = WeightSum(w.data(), 0, static_cast<int>(w.size()) - 1);
    for (float& x : w)
        x /= sum;
    return w;
}

namespace {

// How often a reported blur steps and polls while a pass runs.
constexpr auto kBlurTick = std::chrono::milliseconds(25);
// A column kernel is short when its radius is at most this share of the height: the
// reported column pass then keeps R rows beside the buffer.
constexpr int kShortKernelShare = 8;
// Most rows of one band of a short kernel's column pass.
constexpr int kColumnBandRows = 256;

// The progress of one blur: silent below the caller's least work, else the long-loop
// protocol of the progress hooks. A reported pass runs on the machine's cores exactly as a
// silent one does, started from a thread of its own, while this thread steps and polls:
// no pass waits for a progress step, so reporting costs the blur next to nothing.
class BlurReport {
public:
    BlurReport(const BlurProgress* progress, double work)
        : m_on(progress != nullptr && work >= progress->minWork), m_total(work)
    {
        if (!m_on)
            return;
        g_abortValue = 0;
        ProgressBeginHook(progress->text != nullptr ? progress->text : kBlurProgressText, 1);
    }
    ~BlurReport()
    {
        if (m_on)
            ProgressEndHook();
    }
    BlurReport(const BlurReport&) = delete;
    BlurReport& operator=(const BlurReport&) = delete;

    bool On() const { return m_on; }

    // Runs pass(progress) on a thread of its own, `unitWork` the work of each unit (row or
    // strip) it counts, and reports from this thread: a step and a poll when it starts,
    // every kBlurTick while it runs and when it ends. When the user stops the blur the pass
    // is asked to stop taking units; false then.
    template <class Pass>
    bool RunPass(double unitWork, Pass pass)
    {
        if (!Tick(0.0))
            return false;
        PassProgress progress;
        std::mutex mutex;
        std::condition_variable ended;
        bool finished = false;
        std::exception_ptr error;
        std::thread runner([&] {
            try {
                pass(progress);
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
            ended.notify_all();
        });
        bool going = true;
        {
            std::unique_lock<std::mutex> lock(mutex);
            while (!ended.wait_for(lock, kBlurTick, [&] { return finished; })) {
                lock.unlock();
                if (going && !Tick(progress.units.load(std::memory_order_relaxed) * unitWork)) {
                    going = false;
                    progress.stop = true;
                }
                lock.lock();
            }
        }
        runner.join();
        if (error)
            std::rethrow_exception(error);
        const double work = progress.units.load() * unitWork;
        going = going && Tick(work);
        m_base += work;
        return going;
    }

private:
    // A step (the work of the passes before and `passWork` of this one) and a poll; false
    // when the user stopped the blur.
    bool Tick(double passWork)
    {
        ProgressStepHook(std::min(m_base + passWork, m_total), m_total);
        ProgressPollHook();
        return !AbortRequested();
    }

    bool m_on;
    double m_total;
    double m_base = 0.0; // the work of the passes done
};

// Both passes of a blur of `grid` (cells of type T): rows into a float buffer, then
// columns, every cell handed to store(row, column, value). Sigma was checked to be
// positive.
//
// A silent blur stores each row of the column pass as soon as it is known. A reported one
// leaves the grid untouched until both passes are done, so that a blur the user stops
// leaves it as it was: the column pass keeps its results in rows of the buffer that no
// later row reads (row r in row r - R, the first R rows beside it) for a short kernel, or
// blurs strips of columns in place for a tall one; the cells are stored at the end.
template <class T, class Store>
int Blur(Grid2D& grid, float sigma, const BlurProgress* progress, Store store)
{
    const std::vector<float> kernel = GaussianKernel(sigma);
    if (kernel.empty())
        return kFilterBadParameter;
    const int width = static_cast<int>(grid.Width());
    const int height = static_cast<int>(grid.Height());
    const RowKernel rowKernel(kernel, width);
    const ColumnKernel columnKernel(kernel, height);
    const double rowWork = static_cast<double>(width) * rowKernel.taps;
    BlurReport report(progress, rowWork * height + columnKernel.taps * width);
    Grid2DPtr buffer = Alloc2D(grid.Width(), grid.Height(), sizeof(float));
    if (!buffer)
        return kFilterBadGrid;
    auto storeRow = [&](int r, const float* cells) {
        for (int c = 0; c < width; ++c)
            store(r, c, cells[c]);
    };
    if (!report.On()) {
        BlurRows<T>(grid, *buffer, rowKernel);
        BlurColumnRows(*buffer, columnKernel, 0, height, storeRow);
        return kFilterOk;
    }

    if (!report.RunPass(rowWork, [&](PassProgress& p) { BlurRows<T>(grid, *buffer, rowKernel, &p); }))
        return kFilterAborted;
    GridRows<float> rows = buffer->Rows<float>();
    const int radius = columnKernel.radius;
    Grid2DPtr first; // the results of rows 0..R-1 of a short kernel
    if (radius <= height / kShortKernelShare)
        first = Alloc2D(grid.Width(), static_cast<std::size_t>(std::max(radius, 1)), sizeof(float));
    if (first) {
        // Bands of rows, one after the other: blurred into a band, then moved where no later
        // row reads.
        const int bandRows = std::min(height, kColumnBandRows);
        Grid2DPtr band = Alloc2D(grid.Width(), static_cast<std::size_t>(bandRows), sizeof(float));
        if (!band)
            return kFilterBadGrid;
        GridRows<float> bandCells = band->Rows<float>();
        GridRows<float> firstCells = first->Rows<float>();
        const double rowWorkAverage = columnKernel.taps * width / height;
        const bool done = report.RunPass(rowWorkAverage, [&](PassProgress& p) {
            for (int b = 0; b < height && !p.stop.load(); b += bandRows) {
                const int end = std::min(height, b + bandRows);
                BlurColumnRows(
                    *buffer, columnKernel, b, end,
                    [&](int r, const float* cells) { std::copy(cells, cells + width, bandCells[r - b]); }, &p);
                if (p.stop.load())
                    return; // a band left unfinished: the grid is not touched
                for (int r = b; r < end; ++r)
                    std::copy(bandCells[r - b], bandCells[r - b] + width, r < radius ? firstCells[r] : rows[r - radius]);
            }
        });
        if (!done)
            return kFilterAborted;
        ParallelRows(height, [&](int begin, int end) {
            for (int r = begin; r < end; ++r)
                storeRow(r, r < radius ? firstCells[r] : rows[r - radius]);
        });
        return kFilterOk;
    }
    const double stripWork = kStripColumns * columnKernel.taps;
    if (!report.RunPass(stripWork, [&](PassProgress& p) { BlurStrips(*buffer, columnKernel, &p); }))
        return kFilterAborted;
    ParallelRows(height, [&](int begin, int end) {
        for (int r = begin; r < end; ++r)
            storeRow(r, rows[r]);
    });
    return kFilterOk;
}

} // namespace

int GaussianBlurBytes(Grid2D& grid, float sigma)
{
    if (!IsGrid(grid, 1))
        return kFilterBadGrid;
    if (!(sigma > 0.0f))
        return kFilterBadParameter;
    GridRows<uint8_t> out = grid.Rows<uint8_t>();
    return Blur<uint8_t>(grid, sigma, nullptr, [&](int r, int c, float v) {
        out[r][c] = static_cast<uint8_t>(std::clamp(std::trunc(v + 0.5f), 0.0f, 255.0f));
    });
}

int GaussianBlurFloatGrid(Grid2D& grid, float sigma, const BlurProgress* progress)
{
    if (!IsGrid(grid, sizeof(float)))
        return kFilterBadGrid;
    if (!(sigma > 0.0f))
        return kFilterBadParameter;
    GridRows<float> out = grid.Rows<float>();
    return Blur<float>(grid, sigma, progress, [&](int r, int c, float v) { out[r][c] = v; });
}

int MaskedBlurFloatGrid(Grid2D& grid, float sigma, const Grid2D& mask, const BlurProgress* progress)
{
    if (!IsGrid(grid, sizeof(float)) || !IsGrid(mask, 1) || mask.Width() != grid.Width()
        || mask.Height() != grid.Height())
        return kFilterBadGrid;
    if (!(sigma > 0.0f))
        return kFilterBadParameter;
    GridRows<float> out = grid.Rows<float>();
    GridRows<const uint8_t> m = mask.Rows<uint8_t>();
    return Blur<float>(grid, sigma, progress, [&](int r, int c, float blurred) {
        const float v = out[r][c];
        out[r][c] = v + (blurred - v) * static_cast<float>(m[r][c]) / 255.0f;
    });
}

// ---- deterrace ----

namespace {

constexpr int kFixedShift = 12;       // 4096 = one cell
constexpr int kFixedStep = 4095;      // a unit step, kept just inside one cell

struct Walk {
    float end;   // the level reached
    int length;  // cells walked on the flat area
};

} // namespace

int DeterraceSurface(const Grid2D& source, Grid2D& destination, int directions, float epsilon)
{
    if (!IsGrid(source, sizeof(float)) || !IsGrid(destination, sizeof(float)) || &source == &destination
        || source.Width() != destination.Width() || source.Height() != destination.Height())
        return kFilterBadGrid;
    if (directions < 2) {
        Copy2D(&destination, &source);
        return kFilterBadParameter;
    }
    if (!(epsilon >= 0.0f))
        epsilon = 0.0f;

    const int width = static_cast<int>(source.Width());
    const int height = static_cast<int>(source.Height());
    const int64_t wrapWidth = static_cast<int64_t>(width) << kFixedShift;
    const int64_t rowLimit = static_cast<int64_t>(height) << kFixedShift;

    // Direction k: angle 2 pi k / N, steps in 12-bit fixed point.
    std::vector<int> stepCol(static_cast<std::size_t>(directions)), stepRow(static_cast<std::size_t>(directions));
    for (int k = 0; k < directions; ++k) {
        const double angle = 2.0 * M_PI * k / directions;
        stepCol[k] = static_cast<int>(std::trunc(std::cos(angle) * kFixedStep));
        stepRow[k] = static_cast<int>(std::trunc(std::sin(angle) * kFixedStep));
    }
    const int pairs = directions / 2;
    const float invPairs = 1.0f / static_cast<float>(pairs);

    GridRows<const float> src = source.Rows<float>();
    GridRows<float> dst = destination.Rows<float>();

    auto walk = [&](int row, int col, float g, int k) {
        int64_t x = static_cast<int64_t>(col) << kFixedShift;
        int64_t y = static_cast<int64_t>(row) << kFixedShift;
        const int64_t dx = stepCol[k];
        int64_t dy = stepRow[k];
        int count = 0;
        float v = g;
        for (;;) {
            v = src[y >> kFixedShift][x >> kFixedShift];
            if (!(std::fabs(v - g) <= epsilon))
                break;
            if (++count > height)
                break;
            x += dx;
            if (x < 0)
                x += wrapWidth;
            else if (x >= wrapWidth)
                x -= wrapWidth;
            const int64_t ny = y + dy;
            if (ny < 0 || ny >= rowLimit)
                dy = -dy; // bounce off the top or bottom edge; the row stays
            else
                y = ny;
        }
        return Walk{std::max(g, v), count};
    };

    auto doRows = [&](int begin, int end) {
        std::vector<Walk> walks(static_cast<std::size_t>(directions));
        for (int r = begin; r < end; ++r) {
            for (int c = 0; c < width; ++c) {
                const float g = src[r][c];
                for (int k = 0; k < 2 * pairs; ++k)
                    walks[k] = walk(r, c, g, k);
                float sum = 0.0f;
                for (int k = 0; k < pairs; ++k) {
                    const Walk& a = walks[k];
                    const Walk& b = walks[k + pairs];
                    sum += a.end + (b.end - a.end) * static_cast<float>(a.length)
                                       / static_cast<float>(a.length + b.length);
                }
                dst[r][c] = invPairs * sum;
            }
        }
    };

    // Rows are computed in bands over all cores; progress and the abort test run on
    // this thread, row by row, between bands.
    g_abortValue = 0;
    ProgressBeginHook("Deterracing Surface", 1);
    const int band = std::max(1, HardwareThreads() * 2);
    bool aborted = false;
    for (int begin = 0; begin < height && !aborted; begin += band) {
        const int end = std::min(height, begin + band);
        ParallelRows(end - begin, [&](int b, int e) { doRows(begin + b, begin + e); });
        for (int r = begin; r < end; ++r) {
            ProgressStepHook(r, height);
            ProgressPollHook();
            if (AbortRequested()) {
                aborted = true;
                break;
            }
        }
    }
    ProgressEndHook();
    return aborted ? kFilterAborted : kFilterOk;
}

// ---- resizing ----

namespace {

struct Axis {
    int i0, i1;
    float f;
};

// Positions of the new samples along one axis: x = j (old - 1) / (new - 1).
std::vector<Axis> AxisPositions(int oldSize, int newSize, bool wrap)
{
    std::vector<Axis> a(static_cast<std::size_t>(newSize));
    for (int j = 0; j < newSize; ++j) {
        const float x = static_cast<float>(j) * static_cast<float>(oldSize - 1) / static_cast<float>(newSize - 1);
        const int i0 = std::clamp(static_cast<int>(x), 0, oldSize - 1);
        int i1 = i0 + 1;
        if (i1 >= oldSize)
            i1 = wrap ? i1 % oldSize : i0;
        a[j] = Axis{i0, i1, x - static_cast<float>(i0)};
    }
    return a;
}

// Replaces `grid` (cells of type T) by a newWidth x newHeight grid whose cell (j, i) is
// blend(top-left, top-right, bottom-left, bottom-right, fx, fy) of the old neighbours.
template <class T, class Blend>
int Resize(Grid2DPtr& grid, int newWidth, int newHeight, bool wrapColumns, Blend blend)
{
    if (!grid || !IsGrid(*grid, sizeof(T)))
        return kFilterBadGrid;
    const int width = static_cast<int>(grid->Width()), height = static_cast<int>(grid->Height());
    if (width == newWidth && height == newHeight)
        return kFilterOk;
    if (newWidth < 2 || newHeight < 2)
        return kFilterBadParameter;
    Grid2DPtr out = Alloc2D(static_cast<std::size_t>(newWidth), static_cast<std::size_t>(newHeight), sizeof(T));
    if (!out)
        return kFilterBadGrid;
    const std::vector<Axis> cols = AxisPositions(width, newWidth, wrapColumns);
    const std::vector<Axis> rows = AxisPositions(height, newHeight, false);
    GridRows<const T> v = static_cast<const Grid2D&>(*grid).Rows<T>();
    GridRows<T> o = out->Rows<T>();
    ParallelRows(newHeight, [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
            const Axis& y = rows[i];
            const T* r0 = v[y.i0];
            const T* r1 = v[y.i1];
            for (int j = 0; j < newWidth; ++j) {
                const Axis& x = cols[j];
                o[i][j] = blend(r0[x.i0], r0[x.i1], r1[x.i0], r1[x.i1], x.f, y.f);
            }
        }
    });
    grid = std::move(out);
    return kFilterOk;
}

} // namespace

int ResizeFloatGrid(Grid2DPtr& grid, int newWidth, int newHeight)
{
    return Resize<float>(grid, newWidth, newHeight, true,
                         [](float p00, float p10, float p01, float p11, float fx, float fy) {
                             const float a = p00 + (p10 - p00) * fx;
                             const float b = p01 + (p11 - p01) * fx;
                             return a + (b - a) * fy;
                         });
}

int ResizeColorGrid(Grid2DPtr& grid, int newWidth, int newHeight)
{
    // Each byte channel along the rows, truncated, then between them, truncated again.
    auto lerp = [](uint32_t p, uint32_t q, int shift, float f) {
        const float a = static_cast<float>((p >> shift) & 0xFFu);
        const float b = static_cast<float>((q >> shift) & 0xFFu);
        return static_cast<int>(a + (b - a) * f);
    };
    return Resize<uint32_t>(grid, newWidth, newHeight, false,
                            [&](uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, float fx, float fy) {
                                uint32_t result = 0;
                                for (int shift = 0; shift < 32; shift += 8) {
                                    const int top = lerp(p00, p10, shift, fx);
                                    const int bottom = lerp(p01, p11, shift, fx);
                                    const int value = static_cast<int>(static_cast<float>(top)
                                                                       + static_cast<float>(bottom - top) * fy);
                                    result |= static_cast<uint32_t>(value & 0xFF) << shift;
                                }
                                return result;
                            });
}

} // namespace kv
