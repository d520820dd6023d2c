/*
 * Derives a seasonal climate for a height grid whose columns wrap, then writes mean temperature,
 * rainfall and a climate class into a SurfMap's channels. RunOn checks the channels, allocates the
 * model's own grids and evaluates heights. It then runs fixed stages in order: surface classes,
 * heat per season, pressure codes and thermal equator, winds from pressure fields, moisture
 * transport and rainfall, and class codes; Output writes the world only when no stop was
 * requested. Stages share member grids: pressureBytes is scratch for Heat and then carries each
 * season's pressure into IsobarFlags, and the ring grids are reused by every ring growth. Sweeps
 * go through ForRanges, which uses the run's thread pool and, while polling, splits work into
 * blocks and checks for an abort between them.
 */
#include "document/AshgroveClimateModel.h"

#include "base/color/ClimateParms.h"
#include "base/MessageService.h"
#include "base/Progress.h"
#include "base/raster/VideoBuffer.h"
#include "platform/ParallelFor.h"
#include "world/ChannelBound.h"
#include "world/SurfMap.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace kv {

namespace {

// Side of the square grid that SetDefaults and the constructor size the model to, before RunOn
// sets the real size.
constexpr int kDefaultSide = 128;
// Each neighbour's arrivals count this much in a cell's rainfall.
constexpr int kNeighbourSumWeight = 3;
// A cell is highland when its height exceeds this share of the highest height in the grid; see
// ClassifySurface.
constexpr float kHighlandFraction = 0.7f;
// The highest label of a grid just filled with -1 and 0.
constexpr int kNoPositiveLabel = 0;
// Columns handled together by the column passes (their per-column state lives on the stack).
constexpr int kColumnChunk = 64;

// Colours for the surface mask, indexed by mask value; DrawCodes skips values of 3 and above.
const uint32_t kSurfaceColours[3] = {0xFF0000, 0x408080, 0xC0C0C0};
// Colours for the model codes 0 to 10 that Classify and Output store, indexed by code.
const uint32_t kClimateColours[11] = {0xFF0000, 0x408080, 0xC0C0C0, 0xFFFFFF, 0xFFFFC0, 0x40C0C0,
                                      0x00FFFF, 0x208080, 0x008000, 0x00FF00, 0xC0FF80};

// Typed row access to a member grid held through a Grid2DPtr.
template <class T>
GridRows<T> RowsOf(const Grid2DPtr& grid)
{
    return grid->Rows<T>();
}

// Number of items of a column range handled by one chunk.
int ChunkCount(int w) { return (w + kColumnChunk - 1) / kColumnChunk; }

} // namespace

// pi and degreesToRadians are fixed here; the defaults then size the model to kDefaultSide square,
// and the grids are allocated at that size so the model holds grids before any run if allocation
// succeeds.
AshgroveClimateModel::AshgroveClimateModel() : pi(3.14159265359), degreesToRadians(0.01745329251994)
{
    SetDefaults();
    AllocateGrids();
}

// Restores every tuning value and sizes the model back to the default square; it ends by freeing
// the grids, so AllocateGrids or RunOn must follow before any pass.
void AshgroveClimateModel::SetDefaults()
{
    axialTilt = 35.0;
    eccentricity = 0.0;
    perihelionPhase = 0.0;
    continentalAmplitude = 45.0;
    continentalBase = 275.0;
    continentalTiltFactor = 1.0;
    landWeightBase = 0.6;
    landWeightDivisor = 180.0;
    maritimeAmplitude = 30.0;
    maritimeBase = 275.0;
    maritimeTiltFactor = 0.2;
    seaWeightBase = 0.2;
    seaWeightDivisor = 250.0;
    continentalInteriorDistance = 5;
    continentalCoastDistance = 1;
    oceanicCoastDistance = 3;
    oceanicInteriorDistance = 7;
    continentalWindow2Low = 130;
    continentalWindow2High = 180;
    continentalWindow1Low = 40;
    continentalWindow1High = 65;
    oceanicWindow2Low = 0;
    oceanicWindow2High = 20;
    oceanicWindow1Low = 220;
    oceanicWindow1High = 255;
    moistureSteps = 5;
    rainBase = 32;
    landRainBonus = 10;
    highlandRainOut = 32;
    ownArrivalWeight = 4;
    neighbourArrivalWeight = 3;
    thermalEquatorBonus = 32;
    nearEquatorBonus = 24;
    nextRowFlowBonus = -24;
    pressureTop = 255;
    isobarStep = 16;
    // Unused slots stay zero; TemperatureBand reads only the first temperatureThresholdCount
    // entries.
    std::fill(std::begin(temperatureThresholds), std::end(temperatureThresholds), 0);
    // Band edges in degrees Fahrenheit, as TemperatureBand compares them against the converted
    // mean temperature.
    const int temperatures[4] = {0, 40, 90, 120};
    std::copy(std::begin(temperatures), std::end(temperatures), temperatureThresholds);
    temperatureThresholdCount = 4;
    std::fill(std::begin(rainfallThresholds), std::end(rainfallThresholds), 0);
    // Band edges on the scale that Rainfall clamps to 0..255.
    const int rainfalls[5] = {40, 60, 110, 160, 180};
    std::copy(std::begin(rainfalls), std::end(rainfalls), rainfallThresholds);
    rainfallThresholdCount = 5;
    highlandCooling = 20;
    freezingTemperature = 263.0;
    std::memset(codeTable, 0, sizeof(codeTable));
    // Rows are temperature bands 0..3 and columns are rainfall bands 0..4, matching the threshold
    // counts, since Classify indexes codeTable[TemperatureBand][RainfallBand].
    const uint8_t table[4][5] = {{4, 4, 4, 4, 4}, {5, 5, 8, 8, 8}, {6, 7, 8, 9, 10}, {6, 7, 9, 10, 10}};
    for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 5; ++l)
            codeTable[k][l] = table[k][l];
    // Ring labels run from 1 to ringSteps-1, and every cell left unreached gets ringSteps.
    ringSteps = 15;
    // Half-width of the square window Heat counts land in: 3 gives 7×7 = 49 cells.
    neighbourhoodRadius = 3;
    m_width = m_height = kDefaultSide;
    m_seasons = kSeasons;
    FreeGrids();
}

// Drops every grid and the equator-row buffer; shrink_to_fit releases the buffer's storage as well
// as its size.
void AshgroveClimateModel::FreeGrids()
{
    Grid2DPtr* singles[] = {&heights, &surfaceMask, &ringLabels, &modelCodes, &moistureA,
                            &moistureB, &arrivals,  &ringsLow,   &ringsHigh,  &pressureBytes};
    for (Grid2DPtr* grid : singles)
        grid->reset();
    for (int s = 0; s < kSeasons; ++s) {
        temperature[s].reset();
        pressureCode[s].reset();
        pressure[s].reset();
        rain[s].reset();
        windFlags[s].reset();
    }
    m_equatorRows.clear();
    m_equatorRows.shrink_to_fit();
}

// Runs body over [0, count) in ranges, on the run's pool or, with no pool set, on ParallelRows
// with the threads setting. Outside polling the whole count goes in one call; while polling,
// nothing runs once a stop has been seen.
void AshgroveClimateModel::ForRanges(int count, const std::function<void(int begin, int end)>& body) const
{
    const auto run = [&](int items, const std::function<void(int, int)>& part) {
        if (m_pool != nullptr)
            m_pool->Run(items, part);
        else
            ParallelRows(items, part, threads);
    };
    if (!m_polling) {
        run(count, body);
        return;
    }
    if (m_stopped || count <= 0)
        return;
    // The ranges cover the grid: an item is about cells / count cells. Blocks split the
    // items only; each range is computed as it would be in one go.
    const long long cells = static_cast<long long>(m_width) * m_height;
    // Example: a 128×128 grid swept by 128 rows gives 128 cells per item, so a block holds
    // kCellsPerBlock / 128 rows, at least one and at most all.
    const long long perItem = std::max(1LL, cells / count);
    const int block = static_cast<int>(std::clamp<long long>(kCellsPerBlock / perItem, 1, count));
    for (int first = 0; first < count; first += block) {
        const int items = std::min(block, count - first);
        // body sees absolute item numbers: each block's begin and end are offset by first.
        run(items, [&](int begin, int end) { body(first + begin, first + end); });
        // A stop found here leaves the remaining blocks unrun; RunOn then writes nothing.
        if (PollByClock())
            return;
    }
}

// Returns whether a stop has been requested. The hook and the abort check run at most once per
// kPollSeconds, or at once when always is set; outside polling it only reports the stored flag.
bool AshgroveClimateModel::PollByClock(bool always) const
{
    if (!m_polling || m_stopped)
        return m_stopped;
    const auto now = std::chrono::steady_clock::now();
    if (always || std::chrono::duration<double>(now - m_lastPoll).count() >= kPollSeconds) {
        m_lastPoll = now;
        ProgressPollHook();
        m_stopped = AbortRequested();
    }
    return m_stopped;
}

// Frees the grids before taking the new size, so old grids never outlive a size change;
// AllocateGrids must follow.
void AshgroveClimateModel::SetGridSize(int width, int height)
{
    FreeGrids();
    m_width = width;
    m_height = height;
}

// Allocates every grid at the current size. Allocation stops at the first failure and every grid
// is then freed again, so the model holds either all grids or none.
bool AshgroveClimateModel::AllocateGrids()
{
    FreeGrids();
    const auto w = static_cast<std::size_t>(m_width), h = static_cast<std::size_t>(m_height);
    bool ok = true;
    // make does nothing once an earlier allocation has failed.
    auto make = [&](Grid2DPtr& grid, std::size_t elementSize) {
        if (ok) {
            grid = Alloc2D(w, h, elementSize);
            ok = grid != nullptr;
        }
    };
    make(heights, sizeof(float));
    make(surfaceMask, 1);
    make(ringLabels, 1);
    make(modelCodes, 1);
    for (int s = 0; s < kSeasons; ++s) {
        make(temperature[s], sizeof(float));
        make(pressureCode[s], 1);
        make(pressure[s], sizeof(float));
        make(rain[s], sizeof(float));
        make(windFlags[s], 1);
    }
    make(moistureA, 1);
    make(moistureB, 1);
    make(arrivals, 1);
    make(ringsLow, 1);
    make(ringsHigh, 1);
    make(pressureBytes, 1);
    if (ok) {
        try {
            // One equator row per column, filled by ThermalEquator.
            m_equatorRows.assign(w, 0);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (!ok)
        FreeGrids();
    return ok;
}

// Returns true only when the channels were written; on false the world's channels are as they
// were.
bool AshgroveClimateModel::RunOn(SurfMap& world, int width, int height, const HeightGridEvaluator& evaluate)
{
    // The old grids are dropped here even when the checks below fail.
    SetGridSize(width, height);
    // A channel fits when it exists, holds floats and has exactly the model's size.
    auto fits = [&](int channel) {
        const Grid2D* grid = world.Channel(channel);
        return grid != nullptr && grid->ElementSize() == sizeof(float) &&
               grid->Width() == static_cast<std::size_t>(width) && grid->Height() == static_cast<std::size_t>(height);
    };
    if (width < 1 || height < 1 || !fits(kChannelRainfall) || !fits(kChannelTemperature) ||
        !fits(kChannelWaterLevel) || !fits(kChannelClimate)) {
        ShowMessage("The climate model needs the world's channel grids; nothing was changed.");
        return false;
    }
    if (!AllocateGrids()) {
        ShowMessage("Not enough memory to run the climate model; nothing was changed.");
        return false;
    }
    // The passes are many short sweeps: their threads are started once for the run.
    ParallelRowPool pool(threads);
    // ForRanges uses this pool only while m_pool points at it. PoolReset is declared after pool,
    // so it clears the pointer on every return before pool is destroyed.
    m_pool = &pool;
    struct PoolReset {
        ParallelRowPool*& pool;
        ~PoolReset() { pool = nullptr; }
    } poolReset{m_pool};

    // An Esc while the heights are evaluated ends the run there: nothing is written.
    if (evaluate && !evaluate(*heights, "Evaluating heights"))
        return false;
    // Needs the evaluated heights, since the highland threshold depends on the highest of them.
    ClassifySurface(*world.Channel(kChannelWaterLevel));
    ProgressBeginHook("Computing climate", 1);
    // Every stage polls when it ends and, by the clock, within its passes; an Esc ends the
    // run there with nothing written (the model's own grids are all it changed).
    m_stopped = false;
    // From here ForRanges splits work into blocks and PollByClock may end the run; PollingReset
    // turns polling off on every return.
    m_polling = true;
    m_lastPoll = std::chrono::steady_clock::now();
    struct PollingReset {
        bool& polling;
        ~PollingReset() { polling = false; }
    } pollingReset{m_polling};
    // A stage is skipped once stopped; after each finished stage, progress is reported and a poll
    // is forced.
    const auto stage = [&](double done, const std::function<void()>& pass) {
        if (m_stopped)
            return;
        pass();
        ProgressStepHook(done, 100);
        PollByClock(true);
    };
    // Heat fills every season's temperature before any pressure pass reads it.
    stage(20, [&] { Heat(); });
    for (int s = 0; s < m_seasons; ++s) {
        // Progress example with four seasons: season 0 reports 22.5 after its pressure codes and
        // 25 after its equator.
        stage(20 + 20.0 * (s + 0.5) / m_seasons, [&] {
            ContinentalPressure(s);
            OceanicPressure(s);
        });
        stage(20 + 20.0 * (s + 1) / m_seasons, [&] { ThermalEquator(s); });
    }
    // Winds needs every season's pressure codes and equator lines, so it runs after the season
    // loop.
    stage(60, [&] { Winds(); });
    // Moisture and rainfall run in season order: rain[s] starts from the highland rain-out of
    // MoistureTransport(s), and moistureB carries over from one season into the next.
    for (int s = 0; s < m_seasons; ++s) {
        stage(60 + 20.0 * (s + 0.5) / m_seasons, [&] { MoistureTransport(s); });
        stage(60 + 20.0 * (s + 1) / m_seasons, [&] { Rainfall(s); });
    }
    stage(100, [&] { Classify(); });
    ProgressEndHook();
    // The channels are written whole: no poll while they are.
    m_polling = false;
    if (m_stopped)
        return false;
    Output(world);
    return true;
}

// ---------------------------------------------------------------------------- surface

void AshgroveClimateModel::ClassifySurface(const Grid2D& waterLevel)
{
    const int w = m_width, h = m_height;
    GridRows<const float> z = RowsOf<const float>(heights);
    GridRows<const float> water = waterLevel.Rows<float>();
    GridRows<uint8_t> mask = RowsOf<uint8_t>(surfaceMask);
    // highest starts far below any height, so the first cell sets it.
    float highest = -1e20f;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            highest = std::max(highest, z[r][c]);
    // Example: a highest height of 1000 gives a threshold of 700. If every height is negative, the
    // threshold lies above them all and no cell is highland.
    const float threshold = highest * kHighlandFraction;
    EachRow(h, [&](int r) {
        for (int c = 0; c < w; ++c) {
            const float v = z[r][c];
            // The highland test comes first, so a cell over the threshold is highland even below
            // its water level; otherwise it is land only when strictly above the water.
            mask[r][c] = v > threshold ? kHighland : (v > water[r][c] ? kLand : kSea);
        }
    });
}

// ---------------------------------------------------------------------------- heat

int AshgroveClimateModel::LandCountAround(int col, int row) const
{
    // Counts non-sea cells in the window of neighbourhoodRadius around the cell: rows are clipped
    // at the grid edges and columns wrap. This is the same count Heat builds from its per-column
    // sums.
    const int w = m_width, h = m_height, radius = neighbourhoodRadius;
    GridRows<const uint8_t> mask = RowsOf<const uint8_t>(surfaceMask);
    int n = 0;
    for (int r = std::max(0, row - radius); r <= std::min(h - 1, row + radius); ++r)
        for (int dc = -radius; dc <= radius; ++dc) {
            // The double modulo keeps negative columns in range: column -2 on a width of 128
            // becomes 126.
            const int c = ((col + dc) % w + w) % w;
            n += mask[r][c] != kSea ? 1 : 0;
        }
    return n;
}

void AshgroveClimateModel::Heat()
{
    // Builds every season's temperature in kelvin as a blend of a continental and a maritime
    // curve, weighted by how much land surrounds each cell.
    const int w = m_width, h = m_height, seasons = m_seasons, radius = neighbourhoodRadius;
    // g and f stretch latitude so the cosine reaches π at 90 degrees plus the seasonal shift. With
    // a tilt of 35 and a factor of 1, g = π/125, so the continental curve runs from 275+45 = 320
    // at its peak to 275-45 = 230 at a pole in its farthest season.
    const double g = (degreesToRadians * 180.0) / (axialTilt * continentalTiltFactor + 90.0);
    const double f = (degreesToRadians * 180.0) / (maritimeTiltFactor * axialTilt + 90.0);
    // Seasons are spaced evenly around the orbit, starting at angle 0.
    const double step = 2.0 * pi / seasons;
    GridRows<const uint8_t> mask = RowsOf<const uint8_t>(surfaceMask);
    // The window's land count per column for the rows around each row goes through the
    // pressure-byte grid, which is free until the pressure passes.
    GridRows<uint8_t> columnCounts = RowsOf<uint8_t>(pressureBytes);
    ForRanges(h, [&](int begin, int end) {
        for (int r = begin; r < end; ++r) {
            uint8_t* counts = columnCounts[r];
            std::memset(counts, 0, static_cast<std::size_t>(w));
            // Each row stores, per column, the non-sea count over the rows within radius; this is
            // at most 2·radius+1, so a byte holds it.
            for (int rr = std::max(0, r - radius); rr <= std::min(h - 1, r + radius); ++rr)
                for (int c = 0; c < w; ++c)
                    counts[c] = static_cast<uint8_t>(counts[c] + (mask[rr][c] != kSea ? 1 : 0));
        }
    });
    ForRanges(h, [&](int begin, int end) {
        double a[kSeasons], b[kSeasons];
        for (int r = begin; r < end; ++r) {
            // p is latitude in degrees: row 0 is 90 and row h/2 is 0, so h = 128 puts the equator
            // at row 64, with later rows negative.
            const double p = 90.0 - r * 180.0 / h;
            double angle = 0.0;
            for (int s = 0; s < seasons; ++s) {
                // The distance term uses the season angle shifted by perihelionPhase; with
                // eccentricity 0, l is 1 and the phase has no effect.
                double shifted = angle + perihelionPhase;
                if (shifted > 2.0 * pi)
                    shifted -= 2.0 * pi;
                const double l = 1.0 + eccentricity * std::cos(shifted);
                // The seasonal shift cos(angle)·tilt·factor moves each curve's peak off the
                // equator: at angle 0 the continental peak lies at latitude -35 with the defaults.
                a[s] = l * (continentalBase +
                            continentalAmplitude *
                                std::cos(g * (p + std::cos(angle) * axialTilt * continentalTiltFactor)));
                b[s] = l * (maritimeBase +
                            maritimeAmplitude * std::cos(f * (p + std::cos(angle) * maritimeTiltFactor * axialTilt)));
                angle += step;
            }
            const uint8_t* counts = columnCounts[r];
            float* out[kSeasons];
            for (int s = 0; s < seasons; ++s)
                out[s] = temperature[s]->Row<float>(static_cast<std::size_t>(r));
            for (int c = 0; c < w; ++c) {
                int n = 0;
                // n sums the column counts over the wrapped columns around c, giving the non-sea
                // cells of the full (2·radius+1)² window.
                for (int dc = -radius; dc <= radius; ++dc) {
                    int cc = c + dc;
                    if (cc < 0 || cc >= w)
                        cc = (cc % w + w) % w;
                    n += counts[cc];
                }
                // Land and sea cells use separate bases and divisors, and more non-sea cells in
                // the window raise the weight.
                const double weight = mask[r][c] != kSea ? n / landWeightDivisor + landWeightBase
                                                          : n / seaWeightDivisor + seaWeightBase;
                for (int s = 0; s < seasons; ++s)
                    out[s][c] = static_cast<float>(b[s] + weight * (a[s] - b[s]));
            }
        }
    });
}

// ---------------------------------------------------------------------------- rings

void AshgroveClimateModel::GrowRings(Grid2D& labels) const
{
    // Finds the highest label in the grid, then grows rings with it.
    const int w = static_cast<int>(labels.Width()), h = static_cast<int>(labels.Height());
    GridRows<const int8_t> lab = static_cast<const Grid2D&>(labels).Rows<int8_t>();
    // Each range takes its own maximum and merges it with compare_exchange, which retries only
    // while the stored value is still lower.
    std::atomic<int> highestLabel{-128};
    ForRanges(h, [&](int begin, int end) {
        int8_t local = -128;
        for (int r = begin; r < end; ++r)
            for (int c = 0; c < w; ++c)
                local = std::max(local, lab[r][c]);
        int seen = highestLabel.load();
        while (local > seen && !highestLabel.compare_exchange_weak(seen, local)) {
        }
    });
    GrowRings(labels, highestLabel.load());
}

void AshgroveClimateModel::GrowRings(Grid2D& labels, int highest) const
{
    // On step i, a 0 cell becomes i when it sits next to a positive label other than i; left and
    // right wrap, while up and down stop at the edges. Negative labels never change and never
    // start a ring.
    const int w = static_cast<int>(labels.Width()), h = static_cast<int>(labels.Height());
    GridRows<int8_t> lab = labels.Rows<int8_t>();
    // Labels only become positive next to a positive label: without one nothing grows.
    for (int i = 1; i < ringSteps && highest > 0; ++i) {
        const auto step = static_cast<int8_t>(i);
        // A cell takes the step next to a positive label other than the step. Labels only
        // change from 0 to the step, and neither qualifies, so a step reads the same
        // whatever the scan order: even rows run side by side, then odd rows.
        std::atomic<bool> changed{false};
        for (int parity = 0; parity < 2; ++parity) {
            // Example: h = 5 gives 3 even rows (0, 2, 4) and 2 odd rows (1, 3); item k of a range
            // is row 2k + parity.
            const int count = (h - parity + 1) / 2;
            ForRanges(count, [&](int begin, int end) {
                bool any = false;
                for (int k = begin; k < end; ++k) {
                    const int r = 2 * k + parity;
                    int8_t* row = lab[r];
                    const int8_t* next = r < h - 1 ? lab[r + 1] : nullptr;
                    const int8_t* previous = r > 0 ? lab[r - 1] : nullptr;
                    for (int c = 0; c < w; ++c) {
                        if (row[c] != 0)
                            continue;
                        // Columns wrap: column 0's left neighbour is the last column.
                        const int left = c == 0 ? w - 1 : c - 1, right = c == w - 1 ? 0 : c + 1;
                        auto qualifies = [step](int8_t v) { return v > 0 && v != step; };
                        if (qualifies(row[left]) || qualifies(row[right]) || (next && qualifies(next[c])) ||
                            (previous && qualifies(previous[c]))) {
                            row[c] = step;
                            any = true;
                        }
                    }
                }
                if (any)
                    changed.store(true, std::memory_order_relaxed);
            });
        }
        // A step that changed nothing leaves the next step the same grid to read, with no
        // label equal to either step unless one was there from the start: nothing more
        // can change.
        if (!changed.load() && highest < i)
            break;
    }
    // Cells never reached get ringSteps, including every 0 cell when the grid starts with no
    // positive label.
    const auto last = static_cast<int8_t>(ringSteps);
    EachRow(h, [&](int r) {
        for (int c = 0; c < w; ++c)
            if (lab[r][c] == 0)
                lab[r][c] = last;
    });
}

// ---------------------------------------------------------------------------- pressure

void AshgroveClimateModel::SurfacePressure(int season, bool startOnLand, int coastDistance, int interiorDistance,
                                           int window1Low, int window1High, int window2Low, int window2High)
{
    // Sets every cell of the season's pressure code: kNoPressure, or a low or high code where the
    // ring label exceeds interiorDistance and the temperature falls inside window 1 or window 2.
    const int w = m_width, h = m_height;
    GridRows<const uint8_t> mask = RowsOf<const uint8_t>(surfaceMask);
    GridRows<int8_t> lab = RowsOf<int8_t>(ringLabels);
    // Cells of the kind startOnLand selects (non-sea or sea) start at -1; the others start at 0.
    EachRow(h, [&](int r) {
        for (int c = 0; c < w; ++c)
            lab[r][c] = (mask[r][c] != kSea) == startOnLand ? -1 : 0;
    });
    // With only -1 and 0 in the grid, growth adds nothing and every 0 becomes ringSteps: the other
    // kind ends at ringSteps and the chosen kind stays -1.
    GrowRings(*ringLabels, kNoPositiveLabel);
    EachRow(h, [&](int r) {
        for (int c = 0; c < w; ++c)
            lab[r][c] = lab[r][c] > coastDistance ? -1 : 0;
    });
    GrowRings(*ringLabels, kNoPositiveLabel);
    GridRows<uint8_t> code = RowsOf<uint8_t>(pressureCode[season]);
    GridRows<const float> t = RowsOf<const float>(temperature[season]);
    EachRow(h, [&](int r) {
        for (int c = 0; c < w; ++c) {
            code[r][c] = kNoPressure;
            if (lab[r][c] > interiorDistance) {
                const float v = t[r][c];
                // Window 2 is tested second, so a temperature inside both windows gives the high
                // code.
                if (window1Low <= v && v <= window1High)
                    code[r][c] = kLowPressure;
                if (window2Low <= v && v <= window2High)
                    code[r][c] = kHighPressure;
            }
        }
    });
}

// Continental pass: the chosen kind is non-sea, with the continental distances and temperature
// windows.
void AshgroveClimateModel::ContinentalPressure(int season)
{
    SurfacePressure(season, true, continentalCoastDistance, continentalInteriorDistance, continentalWindow1Low,
                    continentalWindow1High, continentalWindow2Low, continentalWindow2High);
}

// Oceanic pass: the chosen kind is sea, with the oceanic distances and temperature windows.
void AshgroveClimateModel::OceanicPressure(int season)
{
    SurfacePressure(season, false, oceanicCoastDistance, oceanicInteriorDistance, oceanicWindow1Low,
                    oceanicWindow1High, oceanicWindow2Low, oceanicWindow2High);
}

void AshgroveClimateModel::ThermalEquator(int season)
{
    // For each column, finds the row where the running temperature sum from row 0 first reaches
    // half the column total, marks it kThermalEquator in the season's codes, and joins
    // neighbouring columns' rows into one line.
    const int w = m_width, h = m_height;
    GridRows<const float> t = RowsOf<const float>(temperature[season]);
    GridRows<uint8_t> code = RowsOf<uint8_t>(pressureCode[season]);
    ForRanges(ChunkCount(w), [&](int begin, int end) {
        double half[kColumnChunk];
        int found[kColumnChunk];
        for (int chunk = begin; chunk < end; ++chunk) {
            const int c0 = chunk * kColumnChunk, c1 = std::min(w, c0 + kColumnChunk), n = c1 - c0;
            std::fill(half, half + n, 0.0);
            for (int r = 0; r < h; ++r)
                for (int c = c0; c < c1; ++c)
                    half[c - c0] += t[r][c];
            // Each column walks down from row 0 taking off its rows until half its total is
            // gone; the columns of a chunk walk together, row by row.
            int open = 0;
            for (int i = 0; i < n; ++i) {
                half[i] *= 0.5;
                // A column whose half is not positive needs no walk and takes row 0.
                found[i] = half[i] > 0.0 ? -1 : 0;
                open += found[i] < 0 ? 1 : 0;
            }
            for (int r = 0; r < h && open > 0; ++r)
                for (int i = 0; i < n; ++i) {
                    if (found[i] >= 0)
                        continue;
                    half[i] -= t[r][c0 + i];
                    if (!(half[i] > 0.0)) {
                        // found is the row after the one that used up the half. Example: four rows
                        // of 300 K give a half of 600, used up by row 1, so found is 2.
                        found[i] = r + 1;
                        --open;
                    }
                }
            for (int c = c0; c < c1; ++c) {
                const int j = found[c - c0] < 0 ? h : found[c - c0];
                // A column whose last row holds more than half its total ends past the grid.
                m_equatorRows[static_cast<std::size_t>(c)] = std::min(j, h - 1);
            }
        }
    });
    // This pass runs serially after the chunks, since column c reads the row of column c-1.
    for (int c = 0; c < w; ++c) {
        const int j = m_equatorRows[static_cast<std::size_t>(c)];
        code[j][c] = kThermalEquator;
        if (c > 0) {
            const int previous = m_equatorRows[static_cast<std::size_t>(c - 1)];
            // The vertical run keeps the line connected when rows jump: rows 10 then 14 mark rows
            // 10 to 14 in column c. Column 0 is not joined to the last column.
            for (int r = std::min(previous, j); r <= std::max(previous, j); ++r)
                code[r][c] = kThermalEquator;
        }
    }
}

// ---------------------------------------------------------------------------- winds

void AshgroveClimateModel::Winds()
{
    // For each season, builds the pressure field, sets the isobar flags, then keeps at most one
    // flag per axis.
    const int w = m_width, h = m_height;
    for (int s = 0; s < m_seasons; ++s) {
        // PressureField zeroes the flags and fills pressureBytes, which IsobarFlags reads next, so
        // the two must run in this order for the same season.
        PressureField(s);
        IsobarFlags(s);
        GridRows<uint8_t> flags = RowsOf<uint8_t>(windFlags[s]);
        EachRow(h, [&](int r) {
            for (int c = 0; c < w; ++c) {
                // When both flags of an axis are set, the row-down and column-up flags are kept.
                uint8_t v = flags[r][c];
                if (v & kWindRowDown)
                    v &= static_cast<uint8_t>(~kWindRowUp);
                if (v & kWindColumnUp)
                    v &= static_cast<uint8_t>(~kWindColumnDown);
                flags[r][c] = v;
            }
        });
    }
}

void AshgroveClimateModel::PressureField(int season)
{
    const int w = m_width, h = m_height;
    GridRows<const uint8_t> code = RowsOf<const uint8_t>(pressureCode[season]);
    GridRows<uint8_t> flags = RowsOf<uint8_t>(windFlags[season]);
    GridRows<int8_t> low = RowsOf<int8_t>(ringsLow);
    GridRows<int8_t> high = RowsOf<int8_t>(ringsHigh);
    EachRow(h, [&](int r) {
        for (int c = 0; c < w; ++c) {
            flags[r][c] = 0;
            const uint8_t v = code[r][c];
            // Low seeds are low-pressure and thermal-equator cells, and high seeds are
            // high-pressure cells; seeds start at -1 and every other cell at 0.
            low[r][c] = v == kLowPressure || v == kThermalEquator ? -1 : 0;
            high[r][c] = v == kHighPressure ? -1 : 0;
        }
    });
    // Grown from grids of -1 and 0 only, every non-seed cell ends at ringSteps in each grid.
    GrowRings(*ringsLow, kNoPositiveLabel);
    GrowRings(*ringsHigh, kNoPositiveLabel);
    GridRows<uint8_t> bytes = RowsOf<uint8_t>(pressureBytes);
    GridRows<float> out = RowsOf<float>(pressure[season]);
    EachRow(h, [&](int r) {
        for (int c = 0; c < w; ++c) {
            int v;
            // A high seed is checked first, so it takes top pressure.
            if (high[r][c] == -1)
                v = pressureTop;
            else if (low[r][c] == -1)
                v = 0;
            else {
                // Between seeds the value is low·top/(low+high) in integer steps. Example: 2 from
                // low and 6 from high give 2·255/8 = 63; with both at 15 it is 15·255/30 = 127.
                const int sum = low[r][c] + high[r][c];
                v = sum != 0 ? low[r][c] * pressureTop / sum : 0;
            }
            // pressureBytes keeps the byte for IsobarFlags, and the float grid holds the same
            // value for drawing.
            bytes[r][c] = static_cast<uint8_t>(v);
            out[r][c] = static_cast<float>(bytes[r][c]);
        }
    });
}

void AshgroveClimateModel::IsobarFlags(int season)
{
    // Flags each cell where an isobar at a multiple of isobarStep lies between it and the row
    // before or the column before. The direction follows which side is higher and reverses in a
    // column from its first thermal-equator cell downward.
    const int w = m_width, h = m_height;
    // Level b = step, 2 step, ... up to the top. For two pressures p < q some level lies in
    // (p, q] exactly when fewer levels lie at or below p than at or below q, so every
    // comparison of the level loop comes down to the count of levels at or below a value.
    const int levels = isobarStep > 0 ? pressureTop / isobarStep : 0;
    // Example with step 16 and top 255: there are 15 levels, and pressures 40 and 50 give counts 2
    // and 3, so the level 48 lies between them.
    auto below = [&](int v) { return isobarStep > 0 ? std::clamp(v / isobarStep, 0, levels) : 0; };
    GridRows<const uint8_t> bytes = RowsOf<const uint8_t>(pressureBytes);
    GridRows<const uint8_t> code = RowsOf<const uint8_t>(pressureCode[season]);
    GridRows<uint8_t> flags = RowsOf<uint8_t>(windFlags[season]);
    // A step of 0, or one above the top, gives no levels, and the flags stay as PressureField
    // cleared them.
    if (levels < 1)
        return;
    ForRanges(ChunkCount(w), [&](int begin, int end) {
        bool past[kColumnChunk];
        for (int chunk = begin; chunk < end; ++chunk) {
            const int c0 = chunk * kColumnChunk, c1 = std::min(w, c0 + kColumnChunk);
            std::fill(past, past + (c1 - c0), false);
            for (int k = 0; k < h; ++k) {
                const uint8_t* row = bytes[k];
                for (int x = c0; x < c1; ++x) {
                    bool& isPast = past[x - c0];
                    // Once a column meets the thermal equator, every later row of that column uses
                    // the reversed directions.
                    if (code[k][x] == kThermalEquator)
                        isPast = true;
                    const int here = below(row[x]);
                    uint8_t v = flags[k][x];
                    if (k > 0) {
                        const int above = below(bytes[k - 1][x]);
                        if (here > above) // at or above b here, below b in the row before
                            v |= isPast ? kWindColumnDown : kWindColumnUp;
                        if (above > here)
                            v |= isPast ? kWindColumnUp : kWindColumnDown;
                    }
                    // The column before wraps: column 0 compares with the last column.
                    const int left = below(row[x == 0 ? w - 1 : x - 1]);
                    if (here > left)
                        v |= isPast ? kWindRowUp : kWindRowDown;
                    if (left > here)
                        v |= isPast ? kWindRowDown : kWindRowUp;
                    flags[k][x] = v;
                }
            }
        }
    });
}

// ---------------------------------------------------------------------------- moisture

void AshgroveClimateModel::MoistureTransport(int season)
{
    // Starts moisture on every sea cell and moves it for moistureSteps steps along the season's
    // wind flags, counting each arrival per cell. Moisture reaching highland rains out into
    // rain[season] instead of moving on.
    const int w = m_width, h = m_height;
    GridRows<const uint8_t> mask = RowsOf<const uint8_t>(surfaceMask);
    GridRows<const uint8_t> flags = RowsOf<const uint8_t>(windFlags[season]);
    GridRows<uint8_t> arrived = RowsOf<uint8_t>(arrivals);
    GridRows<float> wet = RowsOf<float>(rain[season]);
    GridRows<uint8_t> a = RowsOf<uint8_t>(moistureA);
    EachRow(h, [&](int r) {
        for (int c = 0; c < w; ++c) {
            // arrivals and rain[season] restart at 0 for each season.
            a[r][c] = mask[r][c] == kSea ? 1 : 0;
            arrived[r][c] = 0;
            wet[r][c] = 0.0f;
        }
    });
    // Moisture B keeps the front the previous season's last step left in it.
    for (int t = 0; t < moistureSteps; ++t) {
        // Steps alternate between the two grids; reading a cell clears it, so the grid read in a
        // step ends empty and is ready to be the next step's target.
        GridRows<uint8_t> current = RowsOf<uint8_t>(t % 2 == 0 ? moistureA : moistureB);
        GridRows<uint8_t> next = RowsOf<uint8_t>(t % 2 == 0 ? moistureB : moistureA);
        // A cell writes only into the rows next to it and its own, and the counts add up
        // in any order: rows three apart run side by side, in three rounds.
        for (int phase = 0; phase < 3; ++phase) {
            // Example: h = 8 gives rows 0, 3, 6 in phase 0, rows 1, 4, 7 in phase 1, and rows 2, 5
            // in phase 2.
            const int count = (h - phase + 2) / 3;
            EachRow(count, [&](int k) {
                const int r = 3 * k + phase;
                for (int c = 0; c < w; ++c) {
                    if (current[r][c] == 0)
                        continue;
                    current[r][c] = 0;
                    if (mask[r][c] == kHighland) {
                        wet[r][c] += static_cast<float>(highlandRainOut);
                        continue;
                    }
                    int dr = 0, dc = 0;
                    // Value 1 moves to the row before, 2 to the row after, 4 to the next column
                    // and 8 to the column before; the sums combine one row move with one column
                    // move, and any other value, 0 included, drops the moisture.
                    switch (flags[r][c]) {
                    case 1: dr = -1; break;
                    case 2: dr = 1; break;
                    case 4: dc = 1; break;
                    case 8: dc = -1; break;
                    case 5: dr = -1; dc = 1; break;
                    case 6: dr = 1; dc = 1; break;
                    case 9: dr = -1; dc = -1; break;
                    case 10: dr = 1; dc = -1; break;
                    default: continue;
                    }
                    const int tr = r + dr;
                    // Rows do not wrap, so moisture moving off the top or bottom row is dropped;
                    // columns wrap.
                    if (tr < 0 || tr >= h)
                        continue;
                    const int tc = (c + dc + w) % w;
                    next[tr][tc] = 1;
                    arrived[tr][tc] = static_cast<uint8_t>(arrived[tr][tc] + 1);
                }
            });
        }
    }
}

void AshgroveClimateModel::Rainfall(int season)
{
    // Turns each cell's arrivals, its four neighbours' arrivals and the highland rain-out already
    // in rain[season] into a value clamped to 0..255. It adds bonuses for land and the thermal
    // equator, and nextRowFlowBonus near row-up flow.
    const int w = m_width, h = m_height;
    GridRows<const uint8_t> mask = RowsOf<const uint8_t>(surfaceMask);
    GridRows<const uint8_t> flags = RowsOf<const uint8_t>(windFlags[season]);
    GridRows<const uint8_t> code = RowsOf<const uint8_t>(pressureCode[season]);
    GridRows<const uint8_t> arrived = RowsOf<const uint8_t>(arrivals);
    GridRows<float> wet = RowsOf<float>(rain[season]);
    ForRanges(h, [&](int begin, int end) {
        for (int r = begin; r < end; ++r)
            for (int c = 0; c < w; ++c) {
                const int left = c == 0 ? w - 1 : c - 1, right = c == w - 1 ? 0 : c + 1;
                // Neighbours are left, right, the row after and the row before; off-grid rows are
                // skipped and columns wrap.
                int cols[4] = {left, right, c, c};
                int rowsOf[4] = {r, r, r + 1, r - 1};
                const int n = arrived[r][c];
                int neighbourSum = 0;
                bool nearEquator = code[r][c] == kThermalEquator;
                bool nextRowFlow = (flags[r][c] & kWindRowUp) != 0;
                for (int k = 0; k < 4; ++k) {
                    const int nr = rowsOf[k];
                    if (nr < 0 || nr >= h)
                        continue;
                    neighbourSum += arrived[nr][cols[k]];
                    nearEquator = nearEquator || code[nr][cols[k]] == kThermalEquator;
                    nextRowFlow = nextRowFlow || (flags[nr][cols[k]] & kWindRowUp) != 0;
                }
                // Example with the defaults: a sea cell with 2 arrivals and 3 arrivals at its
                // neighbours gives 32 + 4·2 + 3·2 + 3·3 = 55 before bonuses.
                float value = static_cast<float>(rainBase + ownArrivalWeight * n + neighbourArrivalWeight * n +
                                                 kNeighbourSumWeight * neighbourSum) +
                              wet[r][c];
                if (mask[r][c] != kSea)
                    value += static_cast<float>(landRainBonus);
                if (code[r][c] == kThermalEquator)
                    value += static_cast<float>(thermalEquatorBonus);
                if (nearEquator)
                    value += static_cast<float>(nearEquatorBonus);
                if (nextRowFlow)
                    value += static_cast<float>(nextRowFlowBonus);
                // The pass reads wet only at the cell it writes, so writing here does not affect
                // other cells of this pass.
                wet[r][c] = std::clamp(value, 0.0f, 255.0f);
            }
    });
}

// ---------------------------------------------------------------------------- classes

int AshgroveClimateModel::TemperatureBand(double fahrenheit) const
{
    // Returns the index of the first threshold not exceeded, or else the last index: with 0, 40,
    // 90, 120, a value of 65 °F gives band 2 and 130 °F gives band 3.
    int k = 0;
    while (k < temperatureThresholdCount - 1 && fahrenheit > temperatureThresholds[k])
        ++k;
    return k;
}

int AshgroveClimateModel::RainfallBand(double rainfall) const
{
    // Same rule on the rainfall thresholds: with 40, 60, 110, 160, 180, a rainfall of 100 gives
    // band 2 and anything above 160 gives band 4.
    int l = 0;
    while (l < rainfallThresholdCount - 1 && rainfall > rainfallThresholds[l])
        ++l;
    return l;
}

void AshgroveClimateModel::Classify()
{
    // Averages temperature and rain over the seasons per cell. Sea cells get code 0 or 3 by
    // whether any season is above freezingTemperature; other cells look up codeTable by
    // temperature and rainfall band.
    const int w = m_width, h = m_height, seasons = m_seasons;
    const float inverse = 1.0f / static_cast<float>(seasons);
    GridRows<const uint8_t> mask = RowsOf<const uint8_t>(surfaceMask);
    GridRows<uint8_t> codes = RowsOf<uint8_t>(modelCodes);
    ForRanges(h, [&](int begin, int end) {
        for (int r = begin; r < end; ++r)
            for (int c = 0; c < w; ++c) {
                float tSum = 0.0f, rSum = 0.0f;
                bool aboveFreezing = false;
                for (int s = 0; s < seasons; ++s) {
                    const float t = temperature[s]->Row<float>(static_cast<std::size_t>(r))[c];
                    tSum += t;
                    rSum += rain[s]->Row<float>(static_cast<std::size_t>(r))[c];
                    aboveFreezing = aboveFreezing || t > freezingTemperature;
                }
                if (mask[r][c] == kSea) {
                    codes[r][c] = aboveFreezing ? 0 : 3;
                    continue;
                }
                const float t = tSum * inverse, rainfall = rSum * inverse;
                // Kelvin to Fahrenheit with 273: a mean of 288 K gives 59 °F, band 2, and with a
                // rainfall of 100, also band 2, the code is 8.
                double fahrenheit = (t - 273.0) * 1.8 + 32.0;
                // With the defaults, highland cells count 20 °F colder, which can drop them a
                // band.
                if (mask[r][c] == kHighland)
                    fahrenheit -= highlandCooling;
                codes[r][c] = codeTable[TemperatureBand(fahrenheit)][RainfallBand(rainfall)];
            }
    });
}

void AshgroveClimateModel::Output(SurfMap& world)
{
    // Writes the seasonal means of non-sea cells into the temperature and rainfall channels and a
    // class into the climate channel. Sea cells leave the world's channels as they were and set
    // their model code to open water or frozen sea.
    const int w = m_width, h = m_height, seasons = m_seasons;
    const float inverse = 1.0f / static_cast<float>(seasons);
    GridRows<const uint8_t> mask = RowsOf<const uint8_t>(surfaceMask);
    GridRows<uint8_t> codes = RowsOf<uint8_t>(modelCodes);
    GridRows<float> rainfallOut = world.Channel(kChannelRainfall)->Rows<float>();
    GridRows<float> temperatureOut = world.Channel(kChannelTemperature)->Rows<float>();
    GridRows<float> climateOut = world.Channel(kChannelClimate)->Rows<float>();
    ForRanges(h, [&](int begin, int end) {
        for (int r = begin; r < end; ++r)
            for (int c = 0; c < w; ++c) {
                float tSum = 0.0f, rSum = 0.0f;
                bool aboveFreezing = false;
                for (int s = 0; s < seasons; ++s) {
                    const float t = temperature[s]->Row<float>(static_cast<std::size_t>(r))[c];
                    tSum += t;
                    rSum += rain[s]->Row<float>(static_cast<std::size_t>(r))[c];
                    aboveFreezing = aboveFreezing || t > freezingTemperature;
                }
                if (mask[r][c] == kSea) {
                    codes[r][c] = aboveFreezing ? kOpenWater : kFrozenSea;
                    continue;
                }
                // Kelvin, as the class lookup and the direct climate read it.
                StoreChannelValue(temperatureOut[r][c], static_cast<double>(inverse) * tSum);
                StoreChannelValue(rainfallOut[r][c], static_cast<double>(inverse) * rSum);
                // The class is looked up from the values just stored in the channels, so it
                // matches what the world holds.
                climateOut[r][c] = static_cast<float>(
                    ClimateParms::LookupClimateClass(rainfallOut[r][c], temperatureOut[r][c]));
            }
    });
}

// ---------------------------------------------------------------------------- layers

void AshgroveClimateModel::DrawCodes(VideoBuffer& bitmap, const Grid2D& grid, const uint32_t* colours,
                                     int count) const
{
    // Draws each cell in its code's colour; codes at or above count leave the pixel as it was. Row
    // 0 goes to the bottom of the bitmap.
    const int w = m_width, h = m_height;
    GridRows<const uint8_t> v = grid.Rows<uint8_t>();
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            if (v[r][c] < count)
                bitmap.SetPixel(c, h - 1 - r, colours[v[r][c]]);
}

void AshgroveClimateModel::DrawValues(VideoBuffer& bitmap, const Grid2D& grid, const uint32_t* colours,
                                      int count) const
{
    // Scales the layer from its lowest to its highest value across the colour ramp and blends each
    // pixel's 24 bits byte by byte.
    const int w = m_width, h = m_height;
    GridRows<const float> v = grid.Rows<float>();
    float lo = 1e20f, hi = -1e20f;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            lo = std::min(lo, v[r][c]);
            hi = std::max(hi, v[r][c]);
        }
    const float span = hi - lo;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            // A flat layer draws every cell in the first colour.
            float position = span > 0.0f ? (v[r][c] - lo) / span * static_cast<float>(count - 1) : 0.0f;
            // A NaN position fails this test and is drawn in the first colour.
            if (!(position >= 0.0f))
                position = 0.0f;
            const int i = std::min(static_cast<int>(position), count - 1);
            // Example with black and white: a value halfway between lowest and highest gives
            // position 0.5 and i = 0, so each byte is 255·0.5 = 127, giving 0x7F7F7F.
            const float f = position - static_cast<float>(i);
            const uint32_t from = colours[i], to = colours[i + 1];
            uint32_t colour = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const int b0 = static_cast<int>((from >> shift) & 0xFF), b1 = static_cast<int>((to >> shift) & 0xFF);
                const int b = static_cast<int>(static_cast<float>(b1 - b0) * f + static_cast<float>(b0));
                colour |= static_cast<uint32_t>(b & 0xFF) << shift;
            }
            bitmap.SetPixel(c, h - 1 - r, colour);
        }
}

void AshgroveClimateModel::DrawLayer(VideoBuffer& bitmap, int layer, int season) const
{
    // Draws nothing without grids, or with a season outside 0..m_seasons-1.
    if (!HasGrids() || season < 0 || season >= m_seasons)
        return;
    // The palette: 0 black, 1 white, the rest 0; value layers ramp between the first two.
    uint32_t palette[256] = {0x000000, 0xFFFFFF};
    // Layers are 0 surface mask, 1 temperature, 2 pressure, 3 wind flags, 4 rainfall and 5 model
    // codes; any other number draws nothing.
    switch (layer) {
    case 0:
        DrawCodes(bitmap, *surfaceMask, kSurfaceColours, 3);
        break;
    case 1:
        DrawValues(bitmap, *temperature[season], palette, 2);
        break;
    case 2:
        DrawValues(bitmap, *pressure[season], palette, 2);
        break;
    case 3:
        // Only wind-flag values 0 and 1 are drawn, in black and white; cells with other flags keep
        // their pixels.
        DrawCodes(bitmap, *windFlags[season], palette, 2);
        break;
    case 4:
        DrawValues(bitmap, *rain[season], palette, 2);
        break;
    case 5:
        DrawCodes(bitmap, *modelCodes, kClimateColours, 11);
        break;
    default:
        break;
    }
}

} // namespace kv
