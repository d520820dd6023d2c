// Whole-channel operations of the world surface: set, add, smooth, clamp, roughen, and the
// whole-world evaluations that make altitude, temperature or rainfall equal to a value,
// remap altitudes and raise mounds over the selection.
#include "world/SurfMap.h"

#include "platform/ParallelFor.h"
#include "base/grid/GridFilters.h"
#include "base/Progress.h"
#include "base/Random.h"
#include "world/RemapCurve.h"
#include "world/RowEvaluation.h"
#include "world/SurfaceSampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kv {

namespace {

// Subtracted from the mean sampled temperature, so the sampler's temperatures are taken as kelvin
// and the channel is adjusted in Celsius (a mean of 300 gives 26.85).
constexpr double kKelvinOffset = 273.15;
// Noise only reaches cells at least this far above the floor: with floor 0, a cell at 0.005 is
// kept and one at 0.02 is changed.
constexpr double kNoiseFloorMargin = 0.01;
// Highest t of an altitude remap: the top of the range stays inside the last curve segment.
constexpr double kRemapTop = 0.99999;
// When high minus low is this narrow or narrower, the range itself stands in for its reciprocal,
// so no huge or infinite factor is formed and t stays near 0 (exactly 0 when low equals high).
constexpr double kRemapMinRange = 0.00001;
// Grids smaller than this are filled on the calling thread.
constexpr std::size_t kParallelCells = 1 << 16;
// Jitter draws buffered at once for a block of rows (two bytes each).
constexpr std::size_t kDrawBudget = std::size_t{1} << 22;
// Rows per thread in one block of a whole-world evaluation, and the fewest rows a block has.
constexpr int kRowsPerThread = 4;
constexpr int kMinBlockRows = 16;

// The grid forms return -1 unless this holds: a non-null grid of 4-byte cells with non-zero width
// and height.
bool IsFloatGrid(const Grid2D* grid)
{
    return grid != nullptr && grid->ElementSize() == sizeof(float) && grid->Width() > 0 && grid->Height() > 0;
}

// Low is tested first, so with low above high, values below low become low and all others become
// high; a NaN fails both tests and is returned as it is.
float ClampValue(float v, float low, float high)
{
    return v < low ? low : (v > high ? high : v);
}

// Weight 0 keeps the old value and 1 gives the new one; old 10, new 20 and weight 0.25 give 12.5,
// computed in double and then narrowed.
float Blend(float oldValue, float newValue, double weight)
{
    return static_cast<float>(oldValue + weight * (newValue - oldValue));
}

// Zero or a negative count means one thread per hardware thread.
int ThreadCount(int threads)
{
    return threads > 0 ? threads : HardwareThreads();
}

// body(firstRow, endRow) over the grid's rows, spread over threads when it is large.
template <class Body>
void ForRows(const Grid2D& grid, int threads, Body body)
{
    // A 256 by 256 grid has 65536 cells, not fewer than kParallelCells, so it is split over
    // threads; 255 by 256 runs as one call on the calling thread.
    const int h = static_cast<int>(grid.Height());
    if (grid.CellCount() < kParallelCells || ThreadCount(threads) == 1)
        body(0, h);
    else
        ParallelRows(h, body, ThreadCount(threads));
}

// Every cell of a float grid from its old value, blended by the selection's weight while
// it is active.
template <class NewValue>
void MapCells(Grid2D& grid, const CSelection& selection, int threads, NewValue newValue)
{
    // With an active selection each cell moves only by its weight toward newValue's result;
    // otherwise it takes the result directly.
    const int w = static_cast<int>(grid.Width());
    GridRows<float> cells = grid.Rows<float>();
    const bool weighted = selection.IsActive();
    ForRows(grid, threads, [&](int first, int end) {
        for (int r = first; r < end; ++r) {
            float* row = cells[static_cast<std::size_t>(r)];
            if (weighted) {
                for (int c = 0; c < w; ++c)
                    StoreChannelValue(row[c], Blend(row[c], newValue(row[c]), selection.GetWeightOrOne(c, r)));
            } else {
                for (int c = 0; c < w; ++c)
                    StoreChannelValue(row[c], newValue(row[c]));
            }
        }
    });
}

// Rows of a whole-world evaluation through EvaluateRows (a sampler copy per thread):
// body(sampler, row, draws) for every row, each row's jitter draws (drawsPerCell per cell)
// taken from the calling thread's generator in row order before a block of rows is
// evaluated, so that the draws, and the results, do not depend on the number of threads.
// The generator goes on from where the draws left it (preparing the copies reseeds it).
// Progress steps and polls after every row; false when the user aborted.
class JitteredRows {
public:
    // Block rows start at four per thread with at least 16, then shrink so a block's draws fit
    // kDrawBudget, never below one row. For example, width 4096 with 6 draws per cell needs 24576
    // per row, and 4194304 / 24576 = 170 does not cap 8 threads' 32 rows. With no draws the buffer
    // stays empty.
    JitteredRows(const SurfaceSampler& sampler, int width, int height, int drawsPerCell, int threads)
        : m_sampler(sampler),
          m_height(height),
          m_rowDraws(static_cast<std::size_t>(width) * static_cast<std::size_t>(drawsPerCell)),
          m_threads(threads)
    {
        m_blockRows = std::max(ThreadCount(threads) * kRowsPerThread, kMinBlockRows);
        if (m_rowDraws > 0)
            m_blockRows = static_cast<int>(std::clamp<std::size_t>(kDrawBudget / m_rowDraws, 1, m_blockRows));
        m_draws.resize(m_rowDraws * static_cast<std::size_t>(m_blockRows));
    }

    template <class Body>
    bool Run(Body body)
    {
        // Rows are handled a block at a time, so the draw buffer never holds more than one block.
        for (int first = 0; first < m_height; first += m_blockRows) {
            const int end = std::min(first + m_blockRows, m_height);
            const std::size_t count = m_rowDraws * static_cast<std::size_t>(end - first);
            // All of the block's draws are taken on the calling thread in row order, so the
            // evaluating threads only read them.
            for (std::size_t i = 0; i < count; ++i)
                m_draws[i] = static_cast<uint16_t>(Rand());
            // The state after the block's draws is kept and restored once EvaluateRows has
            // reseeded the generator, so the next block's draws follow on from this block's.
            const uint32_t state = RandState();
            EvaluateRows(
                m_sampler, end - first,
                [&](SurfaceSampler& s, int i) {
                    // Row i of the block reads its draws from offset i * m_rowDraws in the buffer,
                    // and its row number in the grid is first + i.
                    body(static_cast<const SurfaceSampler&>(s), first + i,
                         m_draws.data() + m_rowDraws * static_cast<std::size_t>(i));
                },
                nullptr, m_threads);
            SRand(state);
            // Progress and the abort test run only after the whole block is evaluated, so an abort
            // stops at a block's end, with the rows already done written by the body.
            for (int r = first; r < end; ++r) {
                ProgressStepHook(r, m_height);
                ProgressPollHook();
                if (AbortRequested())
                    return false;
            }
        }
        return true;
    }

private:
    // Held by reference: the sampler passed in must outlive this object.
    const SurfaceSampler& m_sampler;
    int m_height;
    std::size_t m_rowDraws;
    int m_threads;
    int m_blockRows = 1;
    std::vector<uint16_t> m_draws;
};

// Runs an evaluation between a progress begin and end, with the abort value cleared first.
template <class Body>
bool EvaluateWithProgress(const char* text, JitteredRows& evaluation, Body body)
{
    // Cleared before the run so an earlier abort cannot stop this one; the value is tested again
    // after the progress ends.
    g_abortValue.store(0);
    ProgressBeginHook(text, 1);
    const bool done = evaluation.Run(body);
    ProgressEndHook();
    return done && !AbortRequested();
}

// Zero or negative counts become one sample and counts above kMaxWorldSamples are cut to it.
int ClampSamples(int samples)
{
    return std::clamp(samples, 1, SurfMap::kMaxWorldSamples);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Channel forms

int SurfMap::GlobalSetChannel(int channel, float value, const SurfaceSampler* sampler)
{
    // Altitude is made equal to the value through the land offset with one sample; without a
    // caller's sampler, one built on this world is used for the call.
    if (channel == kChannelAltitude) {
        if (sampler != nullptr)
            return GlobalSetAltitude(value, 1, *sampler);
        const SurfaceSampler own(nullptr, this, nullptr, 1);
        return GlobalSetAltitude(value, 1, own);
    }
    // The altitude test comes first; the other channels must lie between 0 and kChannelPrescale
    // and are filled directly.
    if (channel < 0 || channel > kChannelPrescale)
        return -1;
    return FillGridValue(grids[channel].get(), value);
}

namespace {

// Channels 0, 1, 2, 3, 4 and 6 (the climate channel holds class codes, not amounts).
bool IsAmountChannel(int channel)
{
    return channel >= kChannelRoughness && channel <= kChannelPrescale && channel != kChannelClimate;
}

} // namespace

int SurfMap::AddToChannel(int channel, float amount, float low, float high)
{
    // Adding to altitude adds to the land offset grid instead, so the two channel numbers act the
    // same here.
    if (channel == kChannelAltitude)
        channel = kChannelLandOffset;
    if (!IsAmountChannel(channel))
        return -1;
    return AddToGrid(grids[channel].get(), amount, low, high);
}

// Unlike AddToChannel, altitude is not redirected here: it is refused with -1.
int SurfMap::SmoothChannel(int channel, float radius)
{
    if (!IsAmountChannel(channel))
        return -1;
    return BlurGrid(grids[channel].get(), radius);
}

int SurfMap::ClampChannel(int channel, float low, float high)
{
    if (!IsAmountChannel(channel))
        return -1;
    return ClampGrid(grids[channel].get(), low, high);
}

// Any channel up to kChannelPrescale is accepted, the climate channel included, unlike the amount
// forms.
int SurfMap::AddNoiseToChannel(int channel, bool gaussian, float offset, float amplitude, float floor)
{
    if (channel < 0 || channel > kChannelPrescale)
        return -1;
    return AddNoiseToGrid(grids[channel].get(), gaussian, offset, amplitude, floor);
}

// ---------------------------------------------------------------------------------------
// Grid forms

int SurfMap::FillGridValue(Grid2D* grid, float value, int threads)
{
    if (!IsFloatGrid(grid) || !std::isfinite(value))
        return -1;
    // The value is held once, before any cell is touched, so each cell is given the same value.
    const float held = HoldToChannelBound(value, 0.0f);
    MapCells(*grid, selection, threads, [held](float) { return held; });
    return 0;
}

int SurfMap::AddToGrid(Grid2D* grid, float amount, float low, float high, int threads)
{
    if (!IsFloatGrid(grid) || !std::isfinite(amount))
        return -1;
    low = HoldToChannelBound(low, -kChannelBound);
    high = HoldToChannelBound(high, kChannelBound);
    const int w = static_cast<int>(grid->Width());
    GridRows<float> cells = grid->Rows<float>();
    const bool weighted = selection.IsActive();
    ForRows(*grid, threads, [&](int first, int end) {
        for (int r = first; r < end; ++r) {
            float* row = cells[static_cast<std::size_t>(r)];
            for (int c = 0; c < w; ++c) {
                // Weight 0.5 with amount 10 turns a cell of 3 into 8. The clamp below applies to
                // every cell, so even a cell of weight 0 outside [low, high] is moved to the
                // nearer bound.
                const float added = weighted ? static_cast<float>(row[c] + selection.GetWeightOrOne(c, r) * amount)
                                             : row[c] + amount;
                StoreChannelValue(row[c], ClampValue(added, low, high));
            }
        }
    });
    return 0;
}

int SurfMap::BlurGrid(Grid2D* grid, float radius)
{
    if (!IsFloatGrid(grid))
        return -1;
    // A long smoothing shows its progress and stops on Esc with the grid as it was.
    const BlurProgress progress;
    int result;
    if (selection.IsActive()) {
        // An active selection without a cell grid fails before the grid is touched.
        const Grid2D* mask = selection.Cells();
        if (mask == nullptr)
            return -1;
        result = MaskedBlurFloatGrid(*grid, radius, *mask, &progress);
    } else {
        result = GaussianBlurFloatGrid(*grid, radius, &progress);
    }
    // Any filter result other than kFilterOk, an aborted smoothing included, is -1.
    return result == kFilterOk ? 0 : -1;
}

int SurfMap::ClampGrid(Grid2D* grid, float low, float high, int threads)
{
    if (!IsFloatGrid(grid))
        return -1;
    low = HoldToChannelBound(low, -kChannelBound);
    high = HoldToChannelBound(high, kChannelBound);
    // With a selection the clamp is blended: a cell of 10 at weight 0.5 with high 6 becomes 8.
    MapCells(*grid, selection, threads, [low, high](float v) { return ClampValue(v, low, high); });
    return 0;
}

int SurfMap::AddNoiseToGrid(Grid2D* grid, bool gaussian, float offset, float amplitude, float floor)
{
    if (!IsFloatGrid(grid) || !std::isfinite(offset) || !std::isfinite(amplitude))
        return -1;
    // The draws follow the cells in order: one thread.
    MapCells(*grid, selection, 1, [&](float e) {
        // The negated test also keeps NaN cells; kept cells take no draw, so how many draws are
        // taken depends on the cells.
        if (!(e - static_cast<double>(floor) >= kNoiseFloorMargin))
            return e;
        // The Gaussian draw is taken as a magnitude, so that noise only goes the way amplitude's
        // sign points.
        const double r = gaussian ? std::fabs(RandomGaussian()) : RandomUniform() - 0.5;
        // For example, cell 100, offset 2, amplitude 10 and r 0.3 give 105; the old value is
        // passed as the hold's second argument.
        return HoldToChannelBound(offset + (amplitude * r + e), e);
    });
    return 0;
}

// ---------------------------------------------------------------------------------------
// Whole-world evaluations

int SurfMap::GlobalSetAltitude(double value, int samples, const SurfaceSampler& sampler, int threads)
{
    Grid2D* offset = grids[kChannelLandOffset].get();
    const Grid2D* scale = grids[kChannelRoughness].get();
    // Roughness multiplies the basis cell by cell, so the two grids must have the same size.
    if (!IsFloatGrid(offset) || !IsFloatGrid(scale) || scale->Width() != offset->Width() ||
        scale->Height() != offset->Height() || !std::isfinite(value))
        return -1;
    samples = ClampSamples(samples);
    const int w = static_cast<int>(offset->Width());
    const int h = static_cast<int>(offset->Height());
    // Basis means go to a separate grid, so an abort leaves the land offset untouched.
    Grid2DPtr basis = Alloc2D(offset->Width(), offset->Height(), sizeof(float));
    if (!basis)
        return -1;
    GridRows<float> b = basis->Rows<float>();
    // A draw of 32767 moves lat by 360 / w and lon by 180 / h; with w of 1024 the move is
    // 0.3515625.
    const double latJitter = 360.0 / (w * 32767.0);
    const double lonJitter = 180.0 / (h * 32767.0);
    const double inverse = 1.0 / samples;

    // The first sample of a cell is the cell's own point, so only samples - 1 pairs of draws are
    // taken, and one sample takes none.
    JitteredRows evaluation(sampler, w, h, 2 * (samples - 1), threads);
    const bool done = EvaluateWithProgress("Calculating World Data", evaluation,
                                           [&](const SurfaceSampler& s, int r, const uint16_t* draws) {
        float* row = b[static_cast<std::size_t>(r)];
        for (int c = 0; c < w; ++c) {
            double lat = 0.0, lon = 0.0;
            s.GridCellToLatLon(c, r, lat, lon);
            float sum = static_cast<float>(s.GetBasisValue(lat, lon));
            for (int k = 1; k < samples; ++k) {
                const int r1 = *draws++;
                const int r2 = *draws++;
                sum = static_cast<float>(sum + s.GetBasisValue(lat + r2 * latJitter, lon + r1 * lonJitter));
            }
            row[c] = static_cast<float>(sum * inverse);
        }
    });
    if (!done)
        return -1;
    GridRows<const float> roughness = static_cast<const Grid2D*>(scale)->Rows<float>();
    const bool weighted = selection.IsActive();
    GridRows<float> cells = offset->Rows<float>();
    ForRows(*offset, threads, [&](int first, int end) {
        for (int r = first; r < end; ++r)
            for (int c = 0; c < w; ++c) {
                const auto ur = static_cast<std::size_t>(r);
                // The target is value minus roughness times basis: value 500, roughness 2 and
                // basis 100 give an offset of 300.
                const float target = HoldToChannelBound(value - roughness[ur][c] * b[ur][c], cells[ur][c]);
                StoreChannelValue(cells[ur][c],
                                  weighted ? Blend(cells[ur][c], target, selection.GetWeightOrOne(c, r)) : target);
            }
    });
    return 0;
}

namespace {

// Temperature (Celsius) or rainfall made equal to value on `grid` (channel 3 or 2).
int GlobalSetClimate(SurfMap& world, Grid2D* grid, bool temperature, double value, int samples,
                     const SurfaceSampler& sampler, int threads)
{
    if (!IsFloatGrid(grid) || !std::isfinite(value))
        return -1;
    samples = ClampSamples(samples);
    const int w = static_cast<int>(grid->Width());
    const int h = static_cast<int>(grid->Height());
    Grid2DPtr mean = Alloc2D(grid->Width(), grid->Height(), sizeof(float));
    if (!mean)
        return -1;
    GridRows<float> b = mean->Rows<float>();
    const double latJitter = 360.0 / (w * 32767.0);
    const double lonJitter = 180.0 / (h * 32767.0);
    const double inverse = 1.0 / samples;

    // Two draws for every sample: unlike the altitude form, even the first sample is jittered.
    JitteredRows evaluation(sampler, w, h, 2 * samples, threads);
    const bool done = EvaluateWithProgress("Calculating World Data", evaluation,
                                           [&](const SurfaceSampler& s, int r, const uint16_t* draws) {
        float* row = b[static_cast<std::size_t>(r)];
        for (int c = 0; c < w; ++c) {
            double lat = 0.0, lon = 0.0;
            s.GridCellToLatLon(c, r, lat, lon);
            // Altitude is read once at the cell's own point and used for every jittered climate
            // sample.
            const float altitude = s.GetAltitude(lat, lon);
            float sum = 0.0f;
            for (int k = 0; k < samples; ++k) {
                const double jitteredLat = lat + *draws++ * latJitter;
                const double jitteredLon = lon + *draws++ * lonJitter;
                float rain = 0.0f, temp = 0.0f;
                int climateClass = 0;
                s.GetClimate(jitteredLat, jitteredLon, altitude, rain, temp, climateClass, nullptr);
                sum += temperature ? temp : rain;
            }
            // Temperature sums become a mean in Celsius; rainfall sums become a plain mean.
            row[c] = temperature ? static_cast<float>(sum * inverse - kKelvinOffset) : static_cast<float>(sum * inverse);
        }
    });
    if (!done)
        return -1;
    const CSelection& selection = world.selection;
    const bool weighted = selection.IsActive();
    GridRows<float> cells = grid->Rows<float>();
    ForRows(*grid, threads, [&](int first, int end) {
        for (int r = first; r < end; ++r)
            for (int c = 0; c < w; ++c) {
                const auto ur = static_cast<std::size_t>(r);
                // The cell is shifted by value minus the sampled mean: a cell of 12 with mean 15
                // and value 20 becomes 17.
                const float target = HoldToChannelBound(cells[ur][c] + value - b[ur][c], cells[ur][c]);
                StoreChannelValue(cells[ur][c],
                                  weighted ? Blend(cells[ur][c], target, selection.GetWeightOrOne(c, r)) : target);
            }
    });
    return 0;
}

} // namespace

int SurfMap::GlobalSetTemperature(double value, int samples, const SurfaceSampler& sampler, int threads)
{
    // Temperature and rainfall differ only in the grid passed and the temperature flag.
    return GlobalSetClimate(*this, grids[kChannelTemperature].get(), true, value, samples, sampler, threads);
}

int SurfMap::GlobalSetRainfall(double value, int samples, const SurfaceSampler& sampler, int threads)
{
    return GlobalSetClimate(*this, grids[kChannelRainfall].get(), false, value, samples, sampler, threads);
}

int SurfMap::RemapAltitudes(double low, double high, std::span<const double> curve, const SurfaceSampler& sampler,
                            int threads)
{
    Grid2D* offset = grids[kChannelLandOffset].get();
    // The curve needs at least two points, one segment, and every point must be finite.
    if (curve.size() < 2 || !IsFloatGrid(offset) || !std::isfinite(low) || !std::isfinite(high))
        return -1;
    for (double v : curve)
        if (!std::isfinite(v))
            return -1;
    // Every altitude is read from the world as it was; the new offsets go to a copy that
    // replaces the channel's cells once every row is done.
    Grid2DPtr result = Clone2D(offset);
    if (!result)
        return -1;
    const int w = static_cast<int>(offset->Width());
    const int h = static_cast<int>(offset->Height());
    // n is the count of segments: five curve points give four.
    const int n = static_cast<int>(curve.size()) - 1;
    const double range = high - low;
    const double inverse = std::fabs(range) > kRemapMinRange ? 1.0 / range : range;
    const bool selectedOnly = selection.IsActive();
    GridRows<float> out = result->Rows<float>();

    JitteredRows evaluation(sampler, w, h, 0, threads);
    g_abortValue.store(0);
    ProgressBeginHook(kRemapAltitudesText, 1);
    const bool done = evaluation.Run([&](const SurfaceSampler& s, int r, const uint16_t*) {
        float* row = out[static_cast<std::size_t>(r)];
        for (int c = 0; c < w; ++c) {
            // A selection only picks the cells with a non-zero value; unlike the other forms there
            // is no blending by weight.
            if (selectedOnly && selection.GetAtIfActive(c, r) == 0)
                continue;
            double lat = 0.0, lon = 0.0;
            s.GridCellToLatLon(c, r, lat, lon);
            const float a = s.GetAltitude(lat, lon);
            // Altitudes outside [low, high] keep their offset; with low above high every cell is
            // kept.
            if (a < low || a > high)
                continue;
            // Clamping below 1 keeps k at most n - 1, so curve[k + 1] exists. With curve {0, 0.5,
            // 1} and t 0.75, x is 1.5, k is 1, f is 0.5 and v is 0.75.
            const double t = std::clamp((a - low) * inverse, 0.0, kRemapTop);
            const double x = t * n;
            const int k = static_cast<int>(x);
            const double f = x - k;
            const double v = curve[static_cast<std::size_t>(k)] +
                             (curve[static_cast<std::size_t>(k) + 1] - curve[static_cast<std::size_t>(k)]) * f;
            // The offset moves by the target altitude minus the current one: low 0, high 1000, a
            // 750 and v 0.6 give 600, so the offset falls by 150.
            StoreChannelValue(row[c], row[c] + (v * range + low - a));
        }
    });
    // The progress ends before the abort test, so it ends on both outcomes.
    ProgressEndHook();
    if (!done || AbortRequested())
        return -1;
    // The result grid's cells are copied into the land offset only when every row has finished.
    Copy2D(offset, result.get());
    return 0;
}

float SurfMap::MoundFromSelection(float low, float high, bool set, float exponent)
{
    Grid2D* offset = grids[kChannelLandOffset].get();
    if (!IsFloatGrid(offset) || !std::isfinite(low) || !std::isfinite(high) || !std::isfinite(exponent))
        return -1.0f;
    // Without an active selection nothing is raised and 0 is returned; bad input returns -1.
    if (!selection.IsActive())
        return 0.0f;
    if (selection.GetWidth() != static_cast<int>(offset->Width()) ||
        selection.GetHeight() != static_cast<int>(offset->Height()))
        return -1.0f;
    Grid2DPtr distance = Alloc2D(offset->Width(), offset->Height(), sizeof(float));
    if (!distance)
        return -1.0f;
    float largest = 0.0f;
    // Cells with no positive distance lie outside the mound and are skipped below; a largest
    // distance that is not positive returns 0 with nothing changed.
    if (selection.DistanceFill(*distance, &largest, 0.0f) != CSelection::kOk || !(largest > 0.0f))
        return 0.0f;
    GridRows<const float> d = static_cast<const Grid2D&>(*distance).Rows<float>();
    GridRows<float> cells = offset->Rows<float>();
    const double span = static_cast<double>(high) - low;
    // Thread count 0 means hardware threads when the grid is large enough.
    ForRows(*offset, 0, [&](int first, int end) {
        for (int r = first; r < end; ++r) {
            const auto ur = static_cast<std::size_t>(r);
            for (std::size_t c = 0; c < offset->Width(); ++c) {
                if (!(d[ur][c] > 0.0f))
                    continue;
                // A negative exponent grows without bound near the selection's edge: the
                // height is held within the channels' bound (an equal pair of altitudes
                // gives the first whatever the power).
                const double power = std::pow(d[ur][c] / largest, exponent);
                const float raised = HoldToChannelBound(span == 0.0 ? low : span * power + low, 0.0f);
                // With set the offset is replaced; otherwise the height is added to it in double.
                StoreChannelValue(cells[ur][c], set ? raised : cells[ur][c] + static_cast<double>(raised));
            }
        }
    });
    // The largest distance is returned on success, so a positive value means a mound was raised.
    return largest;
}

} // namespace kv
