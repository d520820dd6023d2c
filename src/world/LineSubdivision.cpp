#include "world/LineSubdivision.h"

#include "base/AppSettings.h"
#include "world/SurfaceSampler.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace kv {

namespace {

constexpr int kMinPolylinePoints = 3;
// Drawing positions are held within the range the canvas and the projections' pixel
// conversions use.
constexpr float kPixelLimit = 32767.0f;

int OutCode(const GCLinePoint& p, float width, float height)
{
    int code = 0;
    if (p.x < 0.0f)
        code |= 1;
    else if (p.x > width)
        code |= 2;
    if (p.y < 0.0f)
        code |= 4;
    else if (p.y > height)
        code |= 8;
    return code;
}

// Truncates a pixel position to an integer; false when it is not a number or lies beyond
// any image.
bool TruncateToPixel(float v, int& out)
{
    if (!(v > -kPixelLimit && v < kPixelLimit))
        return false;
    out = static_cast<int>(v);
    return true;
}

// The distance between two longitudes around the globe, 0 .. 180.
double LongitudeGap(double a, double b)
{
    double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

} // namespace

int ReadMaxPolylinePoints(int defaultValue)
{
    return std::max(GetAppSettings().GetInt("Settings", "nMaxPW2Pts", defaultValue), kMinPolylinePoints);
}

double ReadAdaptiveGridError(double defaultValue)
{
    const double value = GetAppSettings().GetDouble("Settings", "AdaptiveGridError", defaultValue);
    return std::isfinite(value) ? value : defaultValue;
}

int ReadAdaptiveGridDepth(int defaultValue)
{
    return std::clamp(GetAppSettings().GetInt("Settings", "AdaptiveGridDepth", defaultValue), 0,
                      kMaxSubdivisionDepth);
}

// ---------------------------------------------------------------------------------------
// Subdivision

void SubdivideGCLine::Midpoint(double lat1, double lon1, double lat2, double lon2, double& lat, double& lon) const
{
    lat = (lat1 + lat2) / 2.0;
    lon = (lon1 + lon2) / 2.0;
}

GCLinePoint SubdivideGCLine::Project(double lat, double lon) const
{
    GCLinePoint p;
    p.latitude = static_cast<float>(lat);
    p.longitude = static_cast<float>(lon);
    if (sampler == nullptr || !std::isfinite(lat) || !std::isfinite(lon))
        return p;
    float x = 0.0f, y = 0.0f;
    const bool onMap = sampler->LatLonToPixelF(lat, lon, x, y);
    p.x = x;
    p.y = y;
    p.visible = onMap && std::isfinite(x) && std::isfinite(y) ? 1 : 0;
    return p;
}

void SubdivideGCLine::Run(double lat1, double lon1, double lat2, double lon2, const SurfaceSampler& lineSampler,
                          float lineError, int depth)
{
    sampler = &lineSampler;
    error = lineError;
    const GCLinePoint p1 = Project(lat1, lon1);
    const GCLinePoint p2 = Project(lat2, lon2);
    points.push_back(p1);
    const bool finite = std::isfinite(lat1) && std::isfinite(lon1) && std::isfinite(lat2) && std::isfinite(lon2);
    if (depth > 0 && finite)
        Subdivide(p1, p2, depth);
}

void SubdivideGCLine::Subdivide(const GCLinePoint& p1, const GCLinePoint& p2, int depth)
{
    depth = std::min(depth, kMaxSubdivisionDepth);
    // Both ends beyond the same side of the clip box: nothing of the segment shows.
    if ((OutCode(p1, clipWidth, clipHeight) & OutCode(p2, clipWidth, clipHeight)) != 0)
        return;

    double lat = 0.0, lon = 0.0;
    Midpoint(p1.latitude, p1.longitude, p2.latitude, p2.longitude, lat, lon);
    GCLinePoint m = Project(lat, lon);
    if (!m.visible) {
        if (depth <= 0)
            return;
        Subdivide(p1, m, depth - 1);
        points.push_back(m);
        Subdivide(m, p2, depth - 1);
        return;
    }

    // The chord's midpoint on the screen must lie near the line's midpoint on the globe;
    // otherwise the segment crosses a seam of the projection.
    const float sx = (p1.x + p2.x) / 2.0f;
    const float sy = (p1.y + p2.y) / 2.0f;
    int col = 0, row = 0;
    double chordLat = 0.0, chordLon = 0.0;
    if (!TruncateToPixel(sx, col) || !TruncateToPixel(sy, row) || sampler == nullptr ||
        !sampler->PixelToLatLon(col, row, chordLat, chordLon) || std::fabs(chordLat - lat) > kSeamTolerance ||
        LongitudeGap(chordLon, lon) > kSeamTolerance)
        m.visible = 0;

    const float deviation = std::fabs(sx - m.x) + std::fabs(sy - m.y);
    if (deviation <= error)
        return;
    if (depth > 0)
        Subdivide(p1, m, depth - 1);
    points.push_back(m);
    if (depth > 0)
        Subdivide(m, p2, depth - 1);
}

// ---------------------------------------------------------------------------------------
// Polylines

void line_pts::Append(float x, float y)
{
    if (count >= capacity) {
        capacity = count + growStep;
        pts.resize(static_cast<std::size_t>(capacity));
    }
    pts[static_cast<std::size_t>(count)] = Point{x + 0.01f, y + 0.01f};
    ++count;
}

int line_pts::Grow(int n)
{
    if (n <= 0) {
        std::vector<Point>().swap(pts);
        count = capacity = 0;
        return 0;
    }
    if (n >= capacity) {
        const int wasCapacity = capacity;
        try {
            if (n > std::numeric_limits<int>::max() - growStep)
                throw std::bad_alloc();
            pts.resize(static_cast<std::size_t>(n + growStep));
        } catch (const std::bad_alloc&) {
            if (wasCapacity == 0) {
                count = capacity = 0;
                return -1;
            }
            return -2;
        }
        capacity = n + growStep;
    }
    count = n;
    return 0;
}

int line_pts::AddPoint(float x, float y)
{
    if (Grow(count + 1) != 0)
        return -1;
    pts[static_cast<std::size_t>(count - 1)] = Point{x + 0.01f, y + 0.01f};
    return count;
}

void line_pts::KeepLast()
{
    if (count == 0)
        return;
    pts[0] = pts[static_cast<std::size_t>(count - 1)];
    count = 1;
}

namespace {

// Where a line leaves the map or the picture is searched along the step in at most this
// many halvings; the search stops sooner once it is within half a pixel, measured on the
// picture, or, while nothing of the step is known to be drawn, once the part searched is a
// sixteenth of a pixel at the map's nominal scale (a whole map two map units across is
// at most 180 degrees a unit; projections stretch a few times at most near their cuts).
constexpr int kCutHalvings = 40;
constexpr double kCutPrecision = 0.5;         // pixels
constexpr double kNominalDegreesPerUnit = 90.0;
constexpr double kNominalPrecision = 1.0 / 16.0; // pixels

// A point of a line, its latitude and longitude kept in double precision for the search,
// and whether it is drawn.
struct LinePlace {
    double latitude = 0.0;
    double longitude = 0.0;
    GCLinePoint point;
    bool drawn = false;
};

// Cuts a line's steps where they leave the map or the picture, through the sampler the
// line is drawn with and the line's own midpoints.
class StepCutter {
public:
    StepCutter(const SurfaceSampler& sampler, const SubdivideGCLine& line)
        : m_sampler(sampler), m_line(line), m_width(static_cast<float>(sampler.Width())),
          m_height(static_cast<float>(sampler.Height())),
          m_finest(std::fabs(sampler.PixelScale()) * kNominalDegreesPerUnit * kNominalPrecision)
    {
    }

    // A point of the list: drawn when the subdivider placed it on the map and it lies
    // inside the picture. One marked off the map is projected again, as it may have been
    // marked for lying beyond a seam from a neighbour rather than off the map; one the
    // projection placed off the map has the position (0, 0) and stays off.
    LinePlace Place(const GCLinePoint& p) const
    {
        if (p.visible)
            return LinePlace{p.latitude, p.longitude, p, Inside(p)};
        if (p.x == 0.0f && p.y == 0.0f)
            return LinePlace{p.latitude, p.longitude, p, false};
        return At(p.latitude, p.longitude);
    }

    // Whether the line runs on from a to b (both drawn) without jumping across a seam: its
    // midpoint between them projects near the middle of their chord.
    bool Joined(const LinePlace& a, const LinePlace& b) const
    {
        const LinePlace m = Between(a, b);
        if (!m.point.visible)
            return false;
        const double chord = std::hypot(b.point.x - a.point.x, b.point.y - a.point.y);
        const double off = std::hypot(m.point.x - (a.point.x + b.point.x) / 2.0, m.point.y - (a.point.y + b.point.y) / 2.0);
        return off <= std::max(1.0, chord / 4.0);
    }

    // The farthest point from `from` (drawn) toward `to` up to which the line runs on on the
    // map and inside the picture, to within a pixel; false when it is `from` itself.
    bool Cut(const LinePlace& from, const LinePlace& to, LinePlace& cut) const
    {
        LinePlace reached = from, beyond = to;
        bool moved = false;
        // The pixel length of the part of the step still searched (unknown at first).
        double span = std::numeric_limits<double>::infinity();
        for (int i = 0; i < kCutHalvings && span > kCutPrecision; ++i) {
            if (!moved && std::max(std::fabs(beyond.latitude - reached.latitude),
                                   LongitudeGap(beyond.longitude, reached.longitude)) < m_finest)
                break;
            const LinePlace m = Between(reached, beyond);
            if (m.drawn && Joined(reached, m)) {
                span = std::hypot(m.point.x - reached.point.x, m.point.y - reached.point.y);
                reached = m;
                moved = true;
            } else {
                beyond = m;
                span /= 2.0;
            }
        }
        cut = reached;
        return moved;
    }

private:
    bool Inside(const GCLinePoint& p) const
    {
        return p.x >= 0.0f && p.x < m_width && p.y >= 0.0f && p.y < m_height;
    }
    // The point at (latitude, longitude), drawn when it projects inside the picture onto a
    // pixel of the map (the map as drawn ends where its pixels no longer unproject, which
    // may be short of where the projection still places points).
    LinePlace At(double latitude, double longitude) const
    {
        LinePlace place{latitude, longitude, GCLinePoint{}, false};
        place.point.latitude = static_cast<float>(latitude);
        place.point.longitude = static_cast<float>(longitude);
        if (!std::isfinite(latitude) || !std::isfinite(longitude))
            return place;
        float x = 0.0f, y = 0.0f;
        const bool onMap = m_sampler.LatLonToPixelF(latitude, longitude, x, y);
        place.point.x = x;
        place.point.y = y;
        place.point.visible = onMap && std::isfinite(x) && std::isfinite(y) ? 1 : 0;
        double pixelLatitude = 0.0, pixelLongitude = 0.0;
        place.drawn = place.point.visible && Inside(place.point) &&
                      m_sampler.PixelToLatLon(static_cast<int>(x), static_cast<int>(y), pixelLatitude, pixelLongitude);
        return place;
    }
    LinePlace Between(const LinePlace& a, const LinePlace& b) const
    {
        double latitude = 0.0, longitude = 0.0;
        m_line.Midpoint(a.latitude, a.longitude, b.latitude, b.longitude, latitude, longitude);
        return At(latitude, longitude);
    }

    const SurfaceSampler& m_sampler;
    const SubdivideGCLine& m_line;
    float m_width;
    float m_height;
    double m_finest; // degrees
};

} // namespace

void DrawGCLinePoints(TraceCallback& sink, const SurfaceSampler& sampler, const SubdivideGCLine& line,
                      int maxPoints)
{
    const int longest = std::max(maxPoints, kMinPolylinePoints);
    const StepCutter cutter(sampler, line);
    line_pts polyline;
    auto add = [&](const GCLinePoint& p) {
        polyline.Append(p.x, p.y);
        if (polyline.Count() >= longest - 1) {
            sink.Trace(polyline);
            polyline.KeepLast();
        }
    };
    LinePlace previous;
    for (std::size_t i = 0; i < line.points.size(); ++i) {
        const GCLinePoint& p = line.points[i];
        const LinePlace here = cutter.Place(p);
        if (previous.drawn && here.drawn &&
            ((line.points[i - 1].visible && p.visible) || cutter.Joined(previous, here))) {
            add(here.point);
        } else {
            LinePlace cut;
            // The polyline runs on to where its step leaves the map or the picture...
            if (previous.drawn) {
                if (cutter.Cut(previous, here, cut))
                    add(cut.point);
                if (polyline.Count() >= 2)
                    sink.Trace(polyline);
                polyline.Clear();
            }
            // ... and the next starts where its step enters them.
            if (here.drawn) {
                if (i > 0 && cutter.Cut(here, previous, cut))
                    add(cut.point);
                add(here.point);
            }
        }
        previous = here;
    }
    if (polyline.Count() >= 1)
        sink.Trace(polyline);
}

CanvasPoint TruncatePoint(const line_pts::Point& p)
{
    auto pixel = [](float v) {
        if (std::isnan(v))
            return 0;
        return static_cast<int>(std::clamp(v, -kPixelLimit, kPixelLimit));
    };
    return CanvasPoint{pixel(p.x), pixel(p.y)};
}

// ---------------------------------------------------------------------------------------
// Drawing sinks

ChunkedTraceCallback::ChunkedTraceCallback(bool dropDuplicates)
    : m_dropDuplicates(dropDuplicates), m_buffer(kChunk)
{
}

ChunkedTraceCallback::~ChunkedTraceCallback() = default;

void ChunkedTraceCallback::Add(const CanvasPoint& p)
{
    if (m_dropDuplicates && m_stored > 0 && m_buffer[static_cast<std::size_t>(m_stored - 1)] == p)
        return;
    m_buffer[static_cast<std::size_t>(m_stored++)] = p;
    if (m_stored == kChunk) {
        DrawChunk(m_buffer.data(), kChunk);
        m_buffer[0] = m_buffer[kChunk - 1];
        m_stored = 1;
    }
}

int ChunkedTraceCallback::Trace(const line_pts& line)
{
    if (!HasTarget())
        return -1;
    if (line.Count() < 2)
        return 0;
    m_stored = 0;
    for (int i = 0; i < line.Count(); ++i)
        Add(TruncatePoint(line[i]));
    if (line.IsClosed())
        Add(TruncatePoint(line[0]));
    if (m_stored >= 2)
        DrawChunk(m_buffer.data(), m_stored);
    return 0;
}

void TraceDCCallback::DrawChunk(const CanvasPoint* points, int count)
{
    m_dc->Polyline(points, static_cast<std::size_t>(count));
}

void MaskedDCCallback::DrawChunk(const CanvasPoint* points, int count)
{
    m_image->Polyline(points, static_cast<std::size_t>(count));
    m_mask->Polyline(points, static_cast<std::size_t>(count));
}

} // namespace kv
