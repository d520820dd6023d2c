#include "world/RiverVectorOverlay.h"

#include "base/Progress.h"
#include "base/color/CColorList.h"
#include "base/raster/Canvas.h"
#include "platform/Archive.h"
#include "platform/ParallelFor.h"
#include "world/DrawingSink.h"
#include "world/LineSubdivision.h"
#include "world/SurfaceSampler.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace kv {

namespace {

// The smallest river record: version and colour.
constexpr uint64_t kMinRiverRecordBytes = 8;
constexpr uint64_t kPointBytes = 16;

// Profile values of the river drawing: the tolerance is given in ten-thousandths of a pixel.
constexpr double kDefaultRiverError = 10000.0;
constexpr double kErrorUnit = 0.0001;
constexpr int kDrawDepth = 1;
constexpr int kExportDepth = 6;
// A progress step and poll after every this many rivers.
constexpr size_t kRiversPerStep = 1024;

// River tracing may place points past the poles; they are drawn at the pole.
double ClampLatitude(double latitude)
{
    return std::clamp(latitude, -90.0, 90.0);
}

// Consecutive river points are neighbouring cells: a step between them that spans more than
// half the globe in longitude goes the short way round, across the date line.
struct DateLineStep {
    bool crosses = false;
    double fraction = 0.0;   // where along the step the date line lies, 0 .. 1
    double seamBefore = 0.0; // the date line's longitude on the first point's side (+-180)
    double seamAfter = 0.0;  // and on the second point's side
};

DateLineStep CrossDateLine(double lon1, double lon2)
{
    DateLineStep step;
    if (!(std::fabs(lon2 - lon1) > 180.0))
        return step;
    // The second longitude moved by a turn to the first one's side, and the odd multiple
    // of 180 degrees between them.
    const double turn = lon2 < lon1 ? 360.0 : -360.0;
    const double near2 = lon2 + turn;
    const double seam = 180.0 + 360.0 * std::floor((std::max(lon1, near2) - 180.0) / 360.0);
    if (seam < std::min(lon1, near2))
        return step;
    step.crosses = true;
    step.fraction = (seam - lon1) / (near2 - lon1);
    step.seamBefore = seam;
    step.seamAfter = seam - turn;
    return step;
}

} // namespace

void RiverPath::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kVersion << static_cast<int32_t>(colour) << static_cast<int32_t>(points.size());
        for (const RiverPoint& p : points)
            ar << p.latitude << p.longitude;
        ar << level;
        return;
    }
    int32_t version = 0;
    int32_t storedColour = 0;
    ar >> version >> storedColour;
    std::vector<RiverPoint> loaded;
    bool hasPoints = false;
    if (version >= 256) {
        int32_t count = 0;
        ar >> count;
        // A count outside the valid range would make the point bytes read as the fields
        // that follow: the record is damaged.
        if (count < 0 || count > kMaxPoints)
            CArchive::Throw(CArchiveException::badSchema, "river point count out of range");
        ar.Require(static_cast<uint64_t>(count) * kPointBytes);
        loaded.resize(static_cast<size_t>(count));
        for (RiverPoint& p : loaded)
            ar >> p.latitude >> p.longitude;
        hasPoints = true;
    }
    int32_t storedLevel = level;
    if (version >= 257)
        ar >> storedLevel;
    colour = static_cast<uint32_t>(storedColour);
    if (hasPoints)
        points = std::move(loaded);
    level = storedLevel;
}

void RiverVectorOverlay::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kVersion << static_cast<int32_t>(rivers.size());
        for (RiverPath& river : rivers)
            river.Serialize(ar);
        return;
    }
    int32_t version = 0;
    ar >> version;
    if (version != kVersion)
        return;
    int32_t count = 0;
    ar >> count;
    if (count < 0)
        CArchive::Throw(CArchiveException::badSchema, "negative river count");
    ar.Require(static_cast<uint64_t>(count) * kMinRiverRecordBytes);
    std::vector<RiverPath> loaded;
    loaded.reserve(static_cast<size_t>(std::min<int32_t>(count, 4096)));
    for (int32_t i = 0; i < count; ++i) {
        RiverPath river;
        river.Serialize(ar);
        loaded.push_back(std::move(river));
    }
    rivers = std::move(loaded);
}

void RiverPath::Trace(TraceCallback& sink, const SurfaceSampler& sampler, bool adaptive, double error, int depth,
                      int maxPoints) const
{
    if (points.empty())
        return;
    SubdivideGCLine line;
    line.clipWidth = static_cast<float>(sampler.Width());
    line.clipHeight = static_cast<float>(sampler.Height());
    // A river of one point is projected without any segment run first.
    line.sampler = &sampler;
    const int runDepth = adaptive ? depth : 0;
    // Whether the points collected since the last cut at the date line hold a step.
    bool stepSinceCut = true;
    auto run = [&](double lat1, double lon1, double lat2, double lon2) {
        line.Run(lat1, lon1, lat2, lon2, sampler, static_cast<float>(error), runDepth);
        stepSinceCut = true;
    };
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const RiverPoint& a = points[i];
        const RiverPoint& b = points[i + 1];
        if (a.latitude == b.latitude && a.longitude == b.longitude)
            continue;
        const double lat1 = ClampLatitude(a.latitude), lat2 = ClampLatitude(b.latitude);
        const DateLineStep cross = CrossDateLine(a.longitude, b.longitude);
        if (!cross.crosses) {
            run(lat1, a.longitude, lat2, b.longitude);
            continue;
        }
        // Up to the date line on this side, and on from it on the other: each side is a
        // polyline of its own, so that the step is never drawn across the whole map.
        const double seamLatitude = lat1 + cross.fraction * (lat2 - lat1);
        if (cross.fraction > 0.0)
            run(lat1, a.longitude, seamLatitude, cross.seamBefore);
        line.AppendProjected(seamLatitude, cross.seamBefore);
        if (line.points.size() > 1)
            DrawGCLinePoints(sink, sampler, line, maxPoints);
        line.Clear();
        stepSinceCut = false;
        if (cross.fraction < 1.0)
            run(seamLatitude, cross.seamAfter, lat2, b.longitude);
    }
    line.AppendProjected(ClampLatitude(points.back().latitude), points.back().longitude);
    // A river that ends on the date line leaves nothing after its cut.
    if (stepSinceCut)
        DrawGCLinePoints(sink, sampler, line, maxPoints);
}

void RiverPath::Draw(Canvas& dc, const SurfaceSampler& sampler, int /*width*/, bool adaptive) const
{
    const Pen previous = dc.SelectPen(Pen::Solid(colour, 1));
    TraceDCCallback sink(&dc);
    const RiverDrawOptions options = RiverDrawOptions::FromProfile();
    Trace(sink, sampler, adaptive, options.error, options.depth, kMaxDrawPoints);
    dc.SelectPen(previous);
}

void RiverPath::Export(DrawingSink& writer, const SurfaceSampler& sampler, int /*width*/, bool adaptive) const
{
    const int index = FindNearestPaletteIndex(colour);
    writer.pen.colour[0] = writer.pen.colour[1] = index;
    writer.pen.styleFlag[0] = writer.pen.styleFlag[1] = 1;
    writer.pen.width[0] = writer.pen.width[1] = 0.0;
    writer.pen.extra = 0;
    Trace(writer, sampler, adaptive, ReadAdaptiveGridError(kDefaultRiverError) * kErrorUnit,
          ReadAdaptiveGridDepth(kExportDepth), ReadMaxPolylinePoints());
}

RiverDrawOptions RiverDrawOptions::FromProfile()
{
    RiverDrawOptions options;
    options.error = ReadAdaptiveGridError(kDefaultRiverError) * kErrorUnit;
    options.depth = ReadAdaptiveGridDepth(kDrawDepth);
    return options;
}

namespace {

// The polylines of one river as a device-context sink hands them to the canvas: the
// points of every chunk, one after the other, and each chunk's count.
struct RiverStrokes {
    std::vector<CanvasPoint> points;
    std::vector<int> counts;
    void Clear()
    {
        points.clear();
        counts.clear();
    }
};

// Keeps what a TraceDCCallback would draw, for drawing later.
class StrokeRecorder final : public ChunkedTraceCallback {
public:
    StrokeRecorder() : ChunkedTraceCallback(true) {}
    RiverStrokes* target = nullptr;

protected:
    bool HasTarget() const override { return true; }
    void DrawChunk(const CanvasPoint* points, int count) override
    {
        target->points.insert(target->points.end(), points, points + count);
        target->counts.push_back(count);
    }
};

// A part ends after this many river points (or rivers): a few milliseconds of tracing on
// the machine's cores, so that a caller that stops the drawing waits no longer.
constexpr std::size_t kPartPoints = std::size_t{1} << 16;
constexpr std::size_t kPartRivers = 4096;
// Rivers a tracing thread takes at a time.
constexpr int kRiversPerTake = 8;

} // namespace

int RiverVectorOverlay::Draw(Canvas& dc, const SurfaceSampler& sampler, int levelLimit) const
{
    Draw(dc, sampler, levelLimit, RiverDrawOptions::FromProfile());
    return 0;
}

bool RiverVectorOverlay::Draw(Canvas& dc, const SurfaceSampler& sampler, int levelLimit,
                              const RiverDrawOptions& options) const
{
    std::vector<const RiverPath*> part;
    std::vector<RiverStrokes> strokes;
    std::size_t next = 0;
    while (next < rivers.size()) {
        if (options.carryOn && !options.carryOn())
            return false;
        // The next part: the rivers drawn at this level limit, up to a part's points.
        part.clear();
        std::size_t points = 0;
        for (; next < rivers.size() && points < kPartPoints && part.size() < kPartRivers; ++next)
            if (rivers[next].level <= levelLimit) {
                part.push_back(&rivers[next]);
                points += rivers[next].points.size();
            }
        if (strokes.size() < part.size())
            strokes.resize(part.size());
        const int count = static_cast<int>(part.size());
        std::atomic<int> taken{0};
        const int threads = std::min(HardwareThreads(), (count + kRiversPerTake - 1) / kRiversPerTake);
        // The threads share the sampler: tracing only projects and unprojects through it,
        // which changes nothing (a copy would prepare the lighting it points to).
        ParallelRows(std::max(threads, 1), [&](int, int) {
            StrokeRecorder recorder;
            for (int i = taken.fetch_add(kRiversPerTake); i < count; i = taken.fetch_add(kRiversPerTake))
                for (int k = i; k < std::min(count, i + kRiversPerTake); ++k) {
                    RiverStrokes& out = strokes[static_cast<std::size_t>(k)];
                    out.Clear();
                    recorder.target = &out;
                    part[static_cast<std::size_t>(k)]->Trace(recorder, sampler, adaptive, options.error, options.depth,
                                                              RiverPath::kMaxDrawPoints);
                }
        });
        // Drawn in the rivers' order, each with its own pen, as RiverPath::Draw draws.
        for (int k = 0; k < count; ++k) {
            const RiverStrokes& s = strokes[static_cast<std::size_t>(k)];
            const Pen previous = dc.SelectPen(Pen::Solid(part[static_cast<std::size_t>(k)]->colour, 1));
            std::size_t first = 0;
            for (const int n : s.counts) {
                dc.Polyline(s.points.data() + first, static_cast<std::size_t>(n));
                first += static_cast<std::size_t>(n);
            }
            dc.SelectPen(previous);
        }
    }
    return true;
}

int RiverVectorOverlay::Export(DrawingSink& writer, const SurfaceSampler& sampler, int levelLimit) const
{
    ProgressBeginHook("Writing Rivers", 1);
    const size_t count = rivers.size();
    for (size_t i = 0; i < count && !AbortRequested(); ++i) {
        if (rivers[i].level <= levelLimit)
            rivers[i].Export(writer, sampler, width, adaptive);
        if (i % kRiversPerStep == 0) {
            ProgressStepHook(static_cast<double>(i), static_cast<double>(count));
            ProgressPollHook();
        }
    }
    ProgressEndHook();
    return 0;
}

} // namespace kv
