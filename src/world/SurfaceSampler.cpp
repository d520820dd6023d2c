#include "world/SurfaceSampler.h"

#include "platform/ParallelFor.h"
#include "projection/ProjectionParms.h"
#include "shading/ShadeSample.h"
#include "shading/ShaderRegistry.h"
#include "base/AppSettings.h"
#include "base/layers/ImageOverlay.h"
#include "base/color/LightParms.h"
#include "base/Random.h"
#include "base/raster/VideoBuffer.h"
#include "base/noise/BuiltinNoise.h"
#include "world/SurfMap.h"
#include "world/GridGeometry.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kv {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 180.0 * (1.0 / kPi);
constexpr int kFarRetries = SurfaceSampler::kFarRetries;
// Below this fraction of the larger of a cell's latitude and longitude (about 256 steps of
// single precision) a difference of stored positions may turn a normal by more than a
// colour level: the positions are unprojected again in double precision.
constexpr double kStoredResolution = 0x1p-15;
// Below this many metres between neighbouring pixels the altitudes behind a slope are
// evaluated again in double precision where the source gives them: there, the steps of
// single-precision altitudes (a basis value narrowed to float, scaled to metres) turn the
// relief's light by visible levels and show as a regular hatch.
constexpr double kExactAltitudeMetres = 50.0;

// ratio^e with the sign of ratio kept (2^(e log2 |ratio|)); 0 at 0.
double SignedPower(double ratio, double e)
{
    if (ratio == 0.0)
        return 0.0;
    double magnitude = std::exp2(e * std::log2(std::fabs(ratio)));
    return ratio < 0.0 ? -magnitude : magnitude;
}

// Multiplies m on the right by the rotation about z (axis 2) or x (axis 0) by angle.
void RotateRight(double m[3][3], int axis, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    double r[3][3];
    if (axis == 2) {
        const double z[3][3] = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
        std::copy(&z[0][0], &z[0][0] + 9, &r[0][0]);
    } else {
        const double x[3][3] = {{1, 0, 0}, {0, c, -s}, {0, s, c}};
        std::copy(&x[0][0], &x[0][0] + 9, &r[0][0]);
    }
    double out[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = m[i][0] * r[0][j] + m[i][1] * r[1][j] + m[i][2] * r[2][j];
    std::copy(&out[0][0], &out[0][0] + 9, &m[0][0]);
}

// Orders the corners of a pixel rectangle (both corners inside it) and clamps them to
// the width x height target; false when the rectangle misses the target.
bool OrderAndClampRect(int& x0, int& y0, int& x1, int& y1, int width, int height)
{
    if (x0 > x1)
        std::swap(x0, x1);
    if (y0 > y1)
        std::swap(y0, y1);
    if (width < 1 || height < 1 || x1 < 0 || y1 < 0 || x0 >= width || y0 >= height)
        return false;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width - 1);
    y1 = std::min(y1, height - 1);
    return true;
}

} // namespace

std::shared_mutex& NoiseTablesLock()
{
    static std::shared_mutex lock;
    return lock;
}

NoiseEvaluationScope::NoiseEvaluationScope() : m_lock(NoiseTablesLock()) {}

NoiseEvaluationScope::~NoiseEvaluationScope() = default;

// ---------------------------------------------------------------------------------------
// Construction and preparation

SurfaceSampler::SurfaceSampler(ProjectionParms* projection, SurfMap* world, LightParms* light, int shaderId)
    : m_shaderId(shaderId), m_projection(projection), m_world(world), m_light(light)
{
    ReadProjectionOffsets();
    Prepare();
}

SurfaceSampler::SurfaceSampler(const SurfaceSampler& other)
    : m_shaderId(other.m_shaderId),
      m_minSide(other.m_minSide),
      m_mapSize(other.m_mapSize),
      m_pixelScaleX(other.m_pixelScaleX),
      m_pixelScaleY(other.m_pixelScaleY),
      m_offsetX(other.m_offsetX),
      m_offsetY(other.m_offsetY),
      m_projection(other.m_projection),
      m_world(other.m_world),
      m_light(other.m_light),
      m_overlays(other.m_overlays),
      m_minValue(other.m_minValue),
      m_maxValue(other.m_maxValue),
      m_width(other.m_width),
      m_height(other.m_height),
      m_halfWidth(other.m_halfWidth),
      m_halfHeight(other.m_halfHeight),
      m_belowRange(other.m_belowRange),
      m_aboveRange(other.m_aboveRange),
      m_target(other.m_target),
      m_colorBuffer(other.m_colorBuffer),
      m_maskBuffer(other.m_maskBuffer)
{
    std::copy(&other.m_matrix[0][0], &other.m_matrix[0][0] + 9, &m_matrix[0][0]);
    Prepare();
}

SurfaceSampler::~SurfaceSampler() = default;

void SurfaceSampler::ReadProjectionOffsets()
{
    m_offsetX = 0.0;
    m_offsetY = 0.0;
}

void SurfaceSampler::Prepare()
{
    m_exactRows.clear();
    m_exactRowOf.clear();
    m_exactWidth = 0;
    m_exactHeight = 0;
    m_exactEvaluations = 0;
    if (GetAppSettings().RebuildNoiseOnPrepare()) {
        // Never while a render evaluates the tables.
        std::unique_lock<std::shared_mutex> exclusive(NoiseTablesLock());
        RebuildNoiseTables();
        // The octave weights follow the world's configuration: settle them here, so that
        // render threads only read them.
        if (m_world != nullptr) {
            if (const CSourceDatabase::SourceEntry* entry = m_world->LookupSource()) {
                TexParms local = m_world->sourceParms;
                entry->Evaluate(local);
            }
        }
    }
    if (m_world == nullptr)
        return;
    SRand(static_cast<uint32_t>(m_world->sourceParms.seed));
    m_minValue = 1e25f;
    m_maxValue = -1e25f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m_matrix[i][j] = i == j ? 1.0 : 0.0;
    double a = 0.0;
    double b = 90.0;
    if (m_world->axisRotate) {
        a = m_world->axisLongitude;
        b = 90.0 - m_world->axisLatitude;
    }
    RotateRight(m_matrix, 2, a * kDegToRad);
    RotateRight(m_matrix, 0, b * kDegToRad);
    m_preparedSource = m_world->LookupSource();
    // An imported basis is mapped here, on the preparing thread, never by a render.
    if (m_world->surfaceType == kSurfaceImported && !m_world->surface1.IsMapped())
        m_world->surface1.MapFile();
    UpdateRanges();
    if (m_light != nullptr)
        m_light->UpdateLight(m_world->minAltitude, 0.0, m_world->maxAltitude);
}

void SurfaceSampler::UpdateRanges()
{
    if (m_world == nullptr)
        return;
    m_belowRange = static_cast<float>(m_world->minAltitude - m_world->shelfAltitude);
    m_aboveRange = static_cast<float>(m_world->maxAltitude - m_world->shelfAltitude);
}

void SurfaceSampler::SetTarget(GeoBuffers* target, VideoBuffer* colorBuffer, VideoBuffer* maskBuffer)
{
    m_target = target;
    m_colorBuffer = colorBuffer;
    m_maskBuffer = maskBuffer;
    if (colorBuffer != nullptr && !colorBuffer->IsEmpty()) {
        m_width = colorBuffer->GetWidth();
        m_height = colorBuffer->GetHeight();
    } else if (target != nullptr && target->width > 0 && target->height > 0) {
        m_width = target->width;
        m_height = target->height;
    } else {
        m_width = m_height = 1;
    }
    m_minSide = std::min(m_width, m_height);
    if (m_projection != nullptr) {
        double scale = 1.0;
        m_projection->GetScale(scale);
        m_mapSize = scale;
    }
    m_pixelScaleX = m_pixelScaleY = m_mapSize / (m_minSide * 0.5);
    m_halfWidth = m_width / 2;
    m_halfHeight = m_height / 2;
    UpdateRanges();
}

ProjectionParms* SurfaceSampler::SetProjection(ProjectionParms* projection)
{
    ProjectionParms* previous = m_projection;
    m_projection = projection;
    ReadProjectionOffsets();
    return previous;
}

// ---------------------------------------------------------------------------------------
// Mappings

bool SurfaceSampler::PixelToLatLon(int col, int row, double& latitude, double& longitude) const
{
    latitude = longitude = 0.0;
    if (m_projection == nullptr)
        return false;
    const double x = (col + m_offsetX - m_halfWidth) * m_pixelScaleX;
    const double y = (m_halfHeight - (row + m_offsetY)) * m_pixelScaleY;
    if (m_projection->MapToLatLon(x, y, latitude, longitude) != 0)
        return false;
    Mirror(latitude, longitude);
    return true;
}

void SurfaceSampler::Mirror(double& latitude, double& longitude) const
{
    if (m_world == nullptr)
        return;
    if (m_world->mirrorLatitude)
        latitude = -latitude;
    if (m_world->mirrorLongitude)
        longitude = -longitude;
}

bool SurfaceSampler::LatLonToPixelD(double latitude, double longitude, double& x, double& y) const
{
    x = y = 0.0;
    if (m_projection == nullptr)
        return false;
    Mirror(latitude, longitude);
    double mapX = 0.0, mapY = 0.0;
    if (m_projection->LatLonToMap(latitude, longitude, mapX, mapY) != 0)
        return false;
    // The exact inverse of PixelToLatLon in both axes.
    x = mapX / m_pixelScaleX - m_offsetX + m_halfWidth;
    y = m_halfHeight - mapY / m_pixelScaleY - m_offsetY;
    return true;
}

bool SurfaceSampler::LatLonToPixelF(double latitude, double longitude, float& x, float& y) const
{
    double dx = 0.0, dy = 0.0;
    const bool onMap = LatLonToPixelD(latitude, longitude, dx, dy);
    x = static_cast<float>(dx);
    y = static_cast<float>(dy);
    return onMap;
}

bool SurfaceSampler::LatLonToPixel(double latitude, double longitude, int& x, int& y) const
{
    x = y = 0;
    double dx = 0.0, dy = 0.0;
    if (!LatLonToPixelD(latitude, longitude, dx, dy))
        return false;
    // Truncated from the double position (a float would round 39.9999999 up to 40).
    auto clampPixel = [](double v) {
        if (!(v > -32767.0))
            return -32767;
        if (v > 32767.0)
            return 32767;
        return static_cast<int>(v);
    };
    x = clampPixel(dx);
    y = clampPixel(dy);
    return true;
}

bool SurfaceSampler::GridCellToLatLon(int col, int row, double& latitude, double& longitude) const
{
    latitude = longitude = 0.0;
    if (m_world == nullptr)
        return true;
    kv::GridCellToLatLon(col, row, m_world->gridWidth, m_world->gridHeight, latitude, longitude);
    return true;
}

// ---------------------------------------------------------------------------------------
// Evaluation

const CSourceDatabase::SourceEntry* SurfaceSampler::BasisSource() const
{
    if (m_world == nullptr || m_world->surfaceType == kSurfaceImported)
        return nullptr;
    return m_world->source != nullptr ? m_world->source : m_preparedSource;
}

void SurfaceSampler::NoisePoint(double latitude, double longitude, double point[3], bool reuseRowTrig) const
{
    const SurfMap& world = *m_world;
    if (world.sphericalMapping) {
        if (!world.axisRotate) {
            longitude += world.axisLongitude;
            latitude += world.axisLatitude;
        }
        const double lat = latitude * kDegToRad;
        const double lon = longitude * kDegToRad;
        if (!reuseRowTrig) {
            const double cosLat = std::cos(lat);
            const double v[3] = {cosLat * std::cos(lon), cosLat * std::sin(lon), std::sin(lat)};
            RotatedPoint(v, point);
            return;
        }
        // A row of a cylindrical map keeps its latitude: its sine and cosine are reused
        // (compared bit for bit, so that -0 keeps its own sine).
        if (std::bit_cast<uint64_t>(lat) != std::bit_cast<uint64_t>(m_trigLatitude)) {
            m_cosLatitude = std::cos(lat);
            m_sinLatitude = std::sin(lat);
            m_trigLatitude = lat;
        }
        const double cosLat = m_cosLatitude;
        const double v[3] = {cosLat * std::cos(lon), cosLat * std::sin(lon), m_sinLatitude};
        RotatedPoint(v, point);
    } else {
        point[0] = (longitude / 360.0 + 0.5) * world.scaleX * 2.0 + world.originX;
        point[1] = (latitude / 180.0 + 0.5) * world.scaleY + world.originY;
        point[2] = world.originZ;
    }
}

void SurfaceSampler::RotatedPoint(const double v[3], double point[3]) const
{
    const SurfMap& world = *m_world;
    double t[3];
    for (int k = 0; k < 3; ++k)
        t[k] = v[0] * m_matrix[0][k] + v[1] * m_matrix[1][k] + v[2] * m_matrix[2][k];
    point[0] = world.scaleX * t[0] + world.originX;
    point[1] = world.scaleY * t[1] + world.originY;
    point[2] = world.scaleZ * t[2] + world.originZ;
}

double SurfaceSampler::EvaluateBasis(double latitude, double longitude) const
{
    if (m_world == nullptr)
        return 0.0;
    if (m_world->surfaceType == kSurfaceImported)
        return m_world->SampleStoredBasis(latitude, longitude);
    // Every call evaluates on its own copy of the block: sources rewrite the point.
    TexParms local = m_world->sourceParms;
    NoisePoint(latitude, longitude, local.point);
    const CSourceDatabase::SourceEntry* entry = BasisSource();
    return entry != nullptr ? entry->Evaluate(local) : 0.0;
}

double SurfaceSampler::ShapeBasis(double latitude, double longitude, double basis) const
{
    return ShapeBasisAs<float>(latitude, longitude, basis);
}

template <typename T>
double SurfaceSampler::ShapeBasisAs(double latitude, double longitude, double basis) const
{
    if (m_world == nullptr)
        return basis;
    const SurfMap& world = *m_world;
    if (world.surfaceType == kSurfaceImported)
        return basis;
    T b = static_cast<T>(basis);
    if (world.prescaleEnabled && world.grids[kChannelPrescale]) {
        if constexpr (std::is_same_v<T, float>) {
            float prescale = 0.0f;
            world.SamplePrescale(latitude, longitude, prescale);
            b += prescale;
        } else {
            b += world.SamplePrescaleExact(latitude, longitude);
        }
    }
    const T s = b - static_cast<T>(world.seaBias);
    const T v = s * static_cast<T>(s < 0 ? world.factorBelow : world.factorAbove);
    if (world.shapingOn && world.waterPercent > 0.0) {
        const double shelf = world.shelfAltitude;
        const double d = v - shelf;
        // A range of zero width has nowhere to go: the level stays at the shelf.
        if (d < 0.0)
            return m_belowRange == 0.0f ? shelf : shelf + m_belowRange * SignedPower(d / m_belowRange, world.exponentBelow);
        return m_aboveRange == 0.0f ? shelf : shelf + m_aboveRange * SignedPower(d / m_aboveRange, world.exponentAbove);
    }
    return v;
}

bool SurfaceSampler::GivesExactAltitudes() const
{
    if (m_world == nullptr || m_world->rasterMode)
        return false;
    const CSourceDatabase::SourceEntry* source = BasisSource();
    return source != nullptr && source->evaluateManyExact != nullptr;
}

bool SurfaceSampler::ExactAltitudes(int n, const double* latitude, const double* longitude, double* out) const
{
    constexpr int kMost = 8;
    if (!GivesExactAltitudes())
        return false;
    const CSourceDatabase::SourceEntry* source = BasisSource();
    for (int first = 0; first < n; first += kMost) {
        const int count = std::min(kMost, n - first);
        double x[kMost], y[kMost], z[kMost], basis[kMost];
        for (int k = 0; k < count; ++k) {
            double point[3];
            NoisePoint(latitude[first + k], longitude[first + k], point, false);
            x[k] = point[0];
            y[k] = point[1];
            z[k] = point[2];
        }
        source->EvaluateManyExact(m_world->sourceParms, count, x, y, z, basis);
        for (int k = 0; k < count; ++k) {
            const double lat = latitude[first + k], lon = longitude[first + k];
            double scale = 0.0, offset = 0.0;
            m_world->SampleScaleOffsetExact(lat, lon, scale, offset);
            out[first + k] = scale * ShapeBasisAs<double>(lat, lon, basis[k]) + offset;
        }
    }
    return true;
}

double SurfaceSampler::GetBasisValue(double latitude, double longitude) const
{
    return ShapeBasis(latitude, longitude, EvaluateBasis(latitude, longitude));
}

float SurfaceSampler::AltitudeFromShaped(double latitude, double longitude, double shaped) const
{
    if (m_world == nullptr)
        return static_cast<float>(shaped);
    if (m_world->rasterMode)
        return static_cast<float>(m_world->SampleStoredBasis(latitude, longitude));
    float scale = 0.0f, offset = 0.0f;
    m_world->SampleScaleOffset(latitude, longitude, scale, offset);
    return scale * static_cast<float>(shaped) + offset;
}

float SurfaceSampler::GetAltitude(double latitude, double longitude) const
{
    if (m_world == nullptr)
        return 0.0f;
    if (m_world->rasterMode)
        return static_cast<float>(m_world->SampleStoredBasis(latitude, longitude));
    return AltitudeFromShaped(latitude, longitude, GetBasisValue(latitude, longitude));
}

int SurfaceSampler::GetClimate(double latitude, double longitude, double altitude, float& rain, float& temperature,
                               int& climateClass, float* waterOut) const
{
    if (m_world == nullptr) {
        rain = temperature = 0.0f;
        climateClass = 0;
        if (waterOut != nullptr)
            *waterOut = 0.0f;
        return 0;
    }
    if (waterOut != nullptr)
        *waterOut = m_world->SampleWaterLevel(latitude, longitude);
    return m_world->EvaluateClimate(latitude, longitude, altitude, rain, temperature, climateClass);
}

namespace {

// The hash of a position an exact altitude is remembered with.
uint32_t PositionHash(double latitude, double longitude)
{
    const uint64_t h = std::bit_cast<uint64_t>(latitude) * 0x9E3779B97F4A7C15ull ^
                       (std::bit_cast<uint64_t>(longitude) + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    return static_cast<uint32_t>(h >> 32) ^ static_cast<uint32_t>(h);
}

// Stored bits that no altitude has (a NaN the evaluation never makes): an entry not filled.
constexpr uint32_t kNoStoredAltitude = 0xFFFFFFFFu;

} // namespace

bool SurfaceSampler::ExactAltitudesOfCells(int n, const int* col, const int* row, const double* latitude,
                                           const double* longitude, const float* stored, double* out) const
{
    constexpr int kMost = 8;
    if (n > kMost || !GivesExactAltitudes())
        return false;
    // One row of entries a row of the target (or the rows held), the rows made as their cells
    // are first asked for.
    const int slots = m_exactRowsHeld > 0 ? std::min(m_exactRowsHeld, std::max(m_height, 0)) : std::max(m_height, 0);
    if (m_exactWidth != m_width || m_exactHeight != m_height || static_cast<int>(m_exactRows.size()) != slots) {
        m_exactRows.clear();
        m_exactRows.resize(static_cast<size_t>(slots));
        m_exactRowOf.assign(static_cast<size_t>(slots), -1);
        m_exactWidth = m_width;
        m_exactHeight = m_height;
    }
    int slotOf[kMost];
    auto slot = [&](int k) -> ExactAltitudeEntry* {
        slotOf[k] = -1;
        if (col[k] < 0 || row[k] < 0 || col[k] >= m_exactWidth || row[k] >= m_exactHeight || slots < 1)
            return nullptr;
        const int s = row[k] % slots;
        std::unique_ptr<ExactAltitudeEntry[]>& entries = m_exactRows[static_cast<size_t>(s)];
        if (!entries) {
            entries.reset(new (std::nothrow) ExactAltitudeEntry[static_cast<size_t>(m_exactWidth)]);
            if (!entries)
                return nullptr;
            m_exactRowOf[static_cast<size_t>(s)] = -1;
        }
        if (m_exactRowOf[static_cast<size_t>(s)] != row[k]) {
            std::fill_n(entries.get(), m_exactWidth, ExactAltitudeEntry{0.0, kNoStoredAltitude, 0});
            m_exactRowOf[static_cast<size_t>(s)] = row[k];
        }
        slotOf[k] = s;
        return &entries[static_cast<size_t>(col[k])];
    };
    int missing[kMost];
    ExactAltitudeEntry* entry[kMost];
    uint32_t position[kMost];
    double lat[kMost], lon[kMost], value[kMost];
    int misses = 0;
    for (int k = 0; k < n; ++k) {
        // A remembered altitude counts for the same position with the same stored altitude
        // (the world or the view may have changed since).
        entry[k] = slot(k);
        position[k] = PositionHash(latitude[k], longitude[k]);
        const uint32_t bits = std::bit_cast<uint32_t>(stored[k]);
        if (entry[k] != nullptr && entry[k]->stored == bits && bits != kNoStoredAltitude &&
            entry[k]->position == position[k]) {
            out[k] = entry[k]->altitude;
            continue;
        }
        missing[misses] = k;
        lat[misses] = latitude[k];
        lon[misses] = longitude[k];
        ++misses;
    }
    if (misses == 0)
        return true;
    ExactAltitudes(misses, lat, lon, value);
    m_exactEvaluations += misses;
    for (int m = 0; m < misses; ++m) {
        const int k = missing[m];
        out[k] = value[m];
        // Not where a later cell of this call gave the row's entries to another row.
        if (entry[k] != nullptr && m_exactRowOf[static_cast<size_t>(slotOf[k])] == row[k])
            *entry[k] = ExactAltitudeEntry{value[m], std::bit_cast<uint32_t>(stored[k]), position[k]};
    }
    return true;
}

void SurfaceSampler::SetExactRowsHeld(int rows)
{
    m_exactRowsHeld = std::max(rows, 0);
    m_exactRows.clear();
    m_exactRowOf.clear();
    m_exactWidth = 0;
    m_exactHeight = 0;
}

// ---------------------------------------------------------------------------------------
// Rendering

void SurfaceSampler::TrackRange(float value)
{
    if (value < m_minValue)
        m_minValue = value;
    if (value > m_maxValue)
        m_maxValue = value;
}

SurfaceSampler::AltitudeSource SurfaceSampler::CellAltitudeSource(bool inTarget, int mode) const
{
    if (m_world != nullptr && m_world->rasterMode)
        return AltitudeSource::StoredBasis;
    if ((mode & kCellColour) != 0 && inTarget && m_target->altitude)
        return AltitudeSource::Target;
    if (mode == kCellStoredPositions && inTarget && m_target->rawBasis)
        return AltitudeSource::RawBasis;
    return AltitudeSource::Evaluation;
}

bool SurfaceSampler::CellPosition(int col, int row, int mode, double& latitude, double& longitude) const
{
    const GeoBuffers* target = m_target;
    const bool inTarget = target != nullptr && col >= 0 && row >= 0 && col < target->width && row < target->height;
    if ((mode & kCellStoredPositions) != 0 && inTarget && target->latitude && target->longitude && target->valid) {
        const auto urow = static_cast<std::size_t>(row);
        latitude = target->latitude->Row<float>(urow)[col] * kRadToDeg;
        longitude = target->longitude->Row<float>(urow)[col] * kRadToDeg;
        return target->valid->Row<uint8_t>(urow)[col] != 0;
    }
    return PixelToLatLon(col, row, latitude, longitude);
}

bool SurfaceSampler::ComputeCell(int col, int row, int mode, bool* aboveWaterOut)
{
    double latitude = 0.0, longitude = 0.0;
    const bool valid = CellPosition(col, row, mode, latitude, longitude);
    return FinishCell(col, row, mode, valid, latitude, longitude, nullptr, aboveWaterOut);
}

bool SurfaceSampler::FinishCell(int col, int row, int mode, bool valid, double latitude, double longitude,
                                const float* sourceValue, bool* aboveWaterOut)
{
    GeoBuffers* target = m_target;
    const bool inTarget = target != nullptr && col >= 0 && row >= 0 && col < target->width && row < target->height;
    const auto urow = static_cast<std::size_t>(row);
    const bool colouring = (mode & kCellColour) != 0;
    const bool storedPositions = (mode & kCellStoredPositions) != 0 && inTarget && target->latitude &&
                                 target->longitude && target->valid;

    if (aboveWaterOut != nullptr)
        *aboveWaterOut = false;
    if (valid) {
        float altitude = 0.0f;
        bool fromTarget = false;
        switch (CellAltitudeSource(inTarget, mode)) {
        case AltitudeSource::StoredBasis:
            altitude = static_cast<float>(m_world->SampleStoredBasis(latitude, longitude));
            break;
        case AltitudeSource::Target:
            altitude = target->altitude->Row<float>(urow)[col];
            fromTarget = true;
            break;
        case AltitudeSource::RawBasis:
            altitude = AltitudeFromShaped(latitude, longitude,
                                          ShapeBasis(latitude, longitude, target->rawBasis->Row<float>(urow)[col]));
            break;
        case AltitudeSource::Evaluation: {
            const double basis = sourceValue != nullptr ? *sourceValue : EvaluateBasis(latitude, longitude);
            if (inTarget && target->rawBasis)
                target->rawBasis->Row<float>(urow)[col] = static_cast<float>(basis);
            altitude = AltitudeFromShaped(latitude, longitude, ShapeBasis(latitude, longitude, basis));
            break;
        }
        }

        TrackRange(altitude);
        // A value read back from the target is already there with its position and
        // range: the colouring pass writes nothing the neighbouring cells read.
        if (inTarget && !fromTarget) {
            target->minValue = m_minValue;
            target->maxValue = m_maxValue;
            if (target->altitude)
                target->altitude->Row<float>(urow)[col] = altitude;
            if (!storedPositions && target->latitude && target->longitude) {
                target->latitude->Row<float>(urow)[col] = static_cast<float>(latitude * kDegToRad);
                target->longitude->Row<float>(urow)[col] = static_cast<float>(longitude * kDegToRad);
            }
        }
        if (m_colorBuffer != nullptr)
            m_colorBuffer->SetPixel(col, row, ShadePoint(target, col, row, latitude, longitude, altitude, colouring));
        if (aboveWaterOut != nullptr && m_world != nullptr)
            *aboveWaterOut = m_world->SampleWaterLevel(latitude, longitude) < altitude;
    }

    if (inTarget && target->valid) {
        uint8_t& cell = target->valid->Row<uint8_t>(urow)[col];
        if (cell != static_cast<uint8_t>(valid ? 1 : 0))
            cell = valid ? 1 : 0;
    }
    if (m_maskBuffer != nullptr)
        m_maskBuffer->SetPixel(col, row, valid ? 0xFFFFFFu : 0u);
    return valid;
}

void SurfaceSampler::ComputeRun(int row, int x0, int x1, int mode, bool* anyAboveWater)
{
    // Cells per group: enough to keep the noise lanes full, few enough for the stack.
    constexpr int kGroup = 64;
    if (anyAboveWater != nullptr)
        *anyAboveWater = false;
    m_rampsReady = m_colorBuffer != nullptr && m_light != nullptr;
    if (m_rampsReady) {
        m_seaRamp.Prepare(m_light->seaColors);
        m_landRamp.Prepare(m_light->landColors);
    }
    // The colouring pass over altitudes already in the target: no noise, one lookup per run.
    if ((mode & kCellColour) != 0 && anyAboveWater == nullptr && ColourRunFromTarget(row, x0, x1, mode)) {
        m_rampsReady = false;
        return;
    }
    const GeoBuffers* target = m_target;
    const bool rowInTarget = target != nullptr && row >= 0 && row < target->height;
    for (int first = x0; first <= x1; first += kGroup) {
        const int n = std::min(kGroup, x1 - first + 1);
        double latitude[kGroup], longitude[kGroup];
        bool valid[kGroup];
        int slot[kGroup];
        double px[kGroup], py[kGroup], pz[kGroup];
        float value[kGroup];
        // The source is looked up per group, as the world may change between groups.
        const CSourceDatabase::SourceEntry* source = BasisSource();
        int points = 0;
        for (int k = 0; k < n; ++k) {
            const int col = first + k;
            valid[k] = CellPosition(col, row, mode, latitude[k], longitude[k]);
            slot[k] = -1;
            const bool inTarget = rowInTarget && col >= 0 && col < target->width;
            if (valid[k] && source != nullptr && CellAltitudeSource(inTarget, mode) == AltitudeSource::Evaluation) {
                double point[3];
                NoisePoint(latitude[k], longitude[k], point);
                px[points] = point[0];
                py[points] = point[1];
                pz[points] = point[2];
                slot[k] = points++;
            }
        }
        if (points > 0)
            source->EvaluateMany(m_world->sourceParms, points, px, py, pz, value);
        for (int k = 0; k < n; ++k) {
            bool above = false;
            FinishCell(first + k, row, mode, valid[k], latitude[k], longitude[k],
                       slot[k] >= 0 ? &value[slot[k]] : nullptr, anyAboveWater != nullptr ? &above : nullptr);
            if (above)
                *anyAboveWater = true;
        }
    }
    m_rampsReady = false;
}

int SurfaceSampler::RenderRect(GeoBuffers* target, VideoBuffer* colorBuffer, VideoBuffer* maskBuffer, int x0, int y0,
                               int x1, int y1)
{
    SetTarget(target, colorBuffer, maskBuffer);
    if (!OrderAndClampRect(x0, y0, x1, y1, m_width, m_height))
        return -1;

    NoiseEvaluationScope evaluating;
    const int firstMode = (target != nullptr && target->positionsValid) ? kCellStoredPositions : 0;
    // The colouring pass needs the neighbours' altitudes: every value first, then colours.
    VideoBuffer* colour = m_colorBuffer;
    m_colorBuffer = nullptr;
    for (int y = y0; y <= y1; ++y)
        ComputeRun(y, x0, x1, firstMode, nullptr);
    m_colorBuffer = colour;
    if (colour != nullptr) {
        for (int y = y0; y <= y1; ++y)
            ComputeRun(y, x0, x1, firstMode | kCellColour, nullptr);
    }
    if (target != nullptr) {
        target->minValue = m_minValue;
        target->maxValue = m_maxValue;
    }
    return 0;
}

int RenderRectInBands(const SurfaceSampler& prototype, GeoBuffers* target, VideoBuffer* colorBuffer,
                      VideoBuffer* maskBuffer, int x0, int y0, int x1, int y1, int bands)
{
    if (target == nullptr)
        return -1;
    int width = target->width, height = target->height;
    if (colorBuffer != nullptr && !colorBuffer->IsEmpty()) {
        width = colorBuffer->GetWidth();
        height = colorBuffer->GetHeight();
    }
    if (!OrderAndClampRect(x0, y0, x1, y1, width, height))
        return -1;
    if (bands <= 0)
        bands = HardwareThreads();
    const int rows = y1 - y0 + 1;
    bands = std::min(bands, rows);

    // One sampler and one view of the target per thread, each on its own cache lines: the
    // sampler and the view's range are written at every pixel. The grids are shared.
    struct alignas(64) Worker {
        explicit Worker(const SurfaceSampler& p, const GeoBuffers& t) : sampler(p), view(t) {}
        SurfaceSampler sampler;
        GeoBuffers view;
    };
    std::vector<std::unique_ptr<Worker>> workers;
    for (int i = 0; i < bands; ++i)
        workers.push_back(std::make_unique<Worker>(prototype, *target));
    // The threads take short runs of rows in turn, so that a thread that drew cheap rows
    // (near a pole, off the globe) takes more of them. A pixel does not depend on which
    // sampler computes it, and minimum and maximum merge in any order.
    const int runRows = std::max(1, rows / (bands * 16));
    const int runs = (rows + runRows - 1) / runRows;
    auto eachRun = [&](auto&& body) {
        std::atomic<int> next{0};
        ParallelRows(
            bands,
            [&](int begin, int end) {
                for (int i = begin; i < end; ++i) {
                    Worker& worker = *workers[static_cast<std::size_t>(i)];
                    for (int run = next.fetch_add(1, std::memory_order_relaxed); run < runs;
                         run = next.fetch_add(1, std::memory_order_relaxed)) {
                        const int first = y0 + run * runRows;
                        body(worker, first, std::min(first + runRows, y1 + 1));
                    }
                }
            },
            bands);
    };
    // Every value of every row first, then every colour.
    eachRun([&](Worker& worker, int first, int last) {
        worker.sampler.RenderRect(&worker.view, nullptr, maskBuffer, x0, first, x1, last - 1);
    });
    if (colorBuffer != nullptr) {
        const int mode = (target->positionsValid ? kCellStoredPositions : 0) | kCellColour;
        for (auto& worker : workers)
            worker->sampler.SetTarget(&worker->view, colorBuffer, maskBuffer);
        eachRun([&](Worker& worker, int first, int last) {
            NoiseEvaluationScope evaluating;
            for (int y = first; y < last; ++y)
                worker.sampler.ComputeRun(y, x0, x1, mode, nullptr);
        });
    }
    std::vector<GeoBuffers*> views;
    for (auto& worker : workers)
        views.push_back(&worker->view);
    target->minValue = views[0]->minValue;
    target->maxValue = views[0]->maxValue;
    for (const GeoBuffers* view : views) {
        target->minValue = std::min(target->minValue, view->minValue);
        target->maxValue = std::max(target->maxValue, view->maxValue);
    }
    return 0;
}

void SurfaceSampler::SurfaceNormal(const GeoBuffers* target, int col, int row, float normal[3], bool flat) const
{
    if (flat)
        SurfaceNormals(target, col, row, nullptr, normal);
    else
        SurfaceNormals(target, col, row, normal, nullptr);
}

bool SurfaceSampler::PrepareNormals(const GeoBuffers* target, NormalGrids& grids) const
{
    if (target == nullptr || !target->latitude || !target->longitude || !target->altitude)
        return false;
    grids.w = target->width;
    grids.h = target->height;
    // A target one pixel wide or high has no neighbour to measure a slope against.
    if (grids.w < 2 || grids.h < 2)
        return false;
    grids.lat = static_cast<const Grid2D&>(*target->latitude).Rows<float>();
    grids.lon = static_cast<const Grid2D&>(*target->longitude).Rows<float>();
    grids.alt = static_cast<const Grid2D&>(*target->altitude).Rows<float>();
    grids.latSign = (m_world != nullptr && m_world->mirrorLatitude) ? -1.0 : 1.0;
    grids.lonSign = (m_world != nullptr && m_world->mirrorLongitude) ? -1.0 : 1.0;
    grids.f = (m_world != nullptr ? m_world->circumference : 40233.60049724579) * 1000.0 / 360.0;
    grids.g = m_light != nullptr ? m_light->vertExag : 1.0;
    if (GivesExactAltitudes()) {
        const double step = kExactAltitudeMetres / grids.f * kDegToRad;
        grids.exactAltitudeStepSq = step * step;
    }
    grids.sampler = this;
    return true;
}

namespace {

// Sets the normals given (either may be null) to the vertical.
void SetVertical(float* relief, float* flat)
{
    for (float* normal : {relief, flat}) {
        if (normal != nullptr) {
            normal[0] = 0.0f;
            normal[1] = 0.0f;
            normal[2] = 1.0f;
        }
    }
}

// A normal too long for the shaders to square in single precision (a vast exaggeration on
// a slope) is scaled down in double before it is stored, so it keeps its direction and the
// light saturates by slope; every shorter normal keeps its value to the bit.
constexpr double kLongestStoredNormal = 1e18;

inline void FitNormal(double n[3])
{
    const double longest = std::max({std::fabs(n[0]), std::fabs(n[1]), std::fabs(n[2])});
    if (longest > kLongestStoredNormal) {
        for (int i = 0; i < 3; ++i)
            n[i] /= longest;
    }
}

// lon[a] - lon[b] of two stored longitudes (radians) the short way round the globe: as
// single precision gives it, or across the map seam in double precision brought into
// -pi .. pi.
inline double LongitudeStep(float a, float b)
{
    const float d = a - b;
    if (!(std::fabs(d) > kPi))
        return d;
    const double e = static_cast<double>(a) - static_cast<double>(b);
    return e > 0.0 ? e - 2.0 * kPi : e + 2.0 * kPi;
}

// The positions of a cell and of its neighbours across and down, unprojected in double
// precision: [0] the cell, [1] across, [2] down; in degrees and in radians.
struct ExactCells {
    double latitude[3], longitude[3];
    double lat[3], lon[3];
};

// The position of cell (col, row), unprojected in double precision, into slot k of `cells`;
// false off the map, or when the grids do not hold that position (a cell copied from
// another, or grids filled by other means).
bool ExactPosition(const SurfaceSampler::NormalGrids& grids, int col, int row, ExactCells& cells, int k)
{
    if (grids.sampler == nullptr || !grids.sampler->PixelToLatLon(col, row, cells.latitude[k], cells.longitude[k]))
        return false;
    const double lat = cells.lat[k] = cells.latitude[k] * kDegToRad;
    const double lon = cells.lon[k] = cells.longitude[k] * kDegToRad;
    const auto ur = static_cast<std::size_t>(row);
    const auto uc = static_cast<std::size_t>(col);
    auto holds = [](float stored, double exact) { return std::fabs(stored - exact) <= std::fabs(exact) * 0x1p-23; };
    return holds(grids.lat[ur][uc], lat) && holds(grids.lon[ur][uc], lon);
}

bool ExactPositions(const SurfaceSampler::NormalGrids& grids, int c, int r, int cx, int ry, ExactCells& cells)
{
    return ExactPosition(grids, c, r, cells, 0) && ExactPosition(grids, cx, r, cells, 1) &&
           ExactPosition(grids, c, ry, cells, 2);
}

// The latitude and longitude steps from the cell to its neighbour across and to the one
// down, as NormalsAt takes them, from positions unprojected in double precision.
void ExactSteps(const SurfaceSampler::NormalGrids& grids, const ExactCells& cells, double sx, double sy,
                double& dLatX, double& dLonX, double& dLatY, double& dLonY)
{
    // The short way round the globe.
    auto shortWay = [](double d) { return std::remainder(d, 2.0 * kPi); };
    dLatX = sx * grids.latSign * (cells.lat[1] - cells.lat[0]);
    dLonX = sx * grids.lonSign * shortWay(cells.lon[1] - cells.lon[0]);
    dLatY = sy * grids.latSign * (cells.lat[2] - cells.lat[0]);
    dLonY = sy * grids.lonSign * shortWay(cells.lon[2] - cells.lon[0]);
}

// How far an altitude evaluated in double precision may lie from the stored one (a part of
// the larger of its size and a metre) and still be taken for the same cell's: farther, the
// grids were filled by other means and their own altitudes are used.
constexpr double kExactAltitudeTolerance = 0x1p-10;

// The altitude steps across and down from the altitudes of the three cells evaluated again
// in double precision; false (nothing changed) where the sampler cannot give them or they
// are not the altitudes the grids hold.
bool ExactAltitudeSteps(const SurfaceSampler::NormalGrids& grids, const ExactCells& cells, const int col[3],
                        const int row[3], const float stored[3], double sx, double sy, double& dAltX, double& dAltY)
{
    double exact[3];
    if (!grids.sampler->ExactAltitudesOfCells(3, col, row, cells.latitude, cells.longitude, stored, exact))
        return false;
    for (int k = 0; k < 3; ++k) {
        const double held = stored[k];
        if (!(std::fabs(exact[k] - held) <= kExactAltitudeTolerance * std::max(1.0, std::fabs(held))))
            return false;
    }
    dAltX = sx * (exact[1] - exact[0]);
    dAltY = sy * (exact[2] - exact[0]);
    return true;
}

// The relief and flat normals of cell (col, row) of prepared grids (either output may be
// null); the vertical where there is no slope to measure.
inline void NormalsAt(const SurfaceSampler::NormalGrids& grids, int col, int row, float* relief, float* flat)
{
    SetVertical(relief, flat);
    const int w = grids.w;
    const int h = grids.h;
    if (col < 0 || row < 0 || col >= w || row >= h)
        return;
    const GridRows<const float>& lat = grids.lat;
    const GridRows<const float>& lon = grids.lon;
    const GridRows<const float>& alt = grids.alt;
    const double latSign = grids.latSign;
    const double lonSign = grids.lonSign;

    int c = col, r = row;
    for (int attempt = 0; attempt <= kFarRetries; ++attempt) {
        // The neighbour to the right and below; at the last column or row the one on the
        // other side, with the differences turned so they still point right and down.
        const int cx = c + 1 < w ? c + 1 : c - 1;
        const int ry = r + 1 < h ? r + 1 : r - 1;
        const double sx = cx > c ? 1.0 : -1.0;
        const double sy = ry > r ? 1.0 : -1.0;
        const auto uc = static_cast<std::size_t>(c);
        const auto ur = static_cast<std::size_t>(r);
        const auto ucx = static_cast<std::size_t>(cx);
        const auto ury = static_cast<std::size_t>(ry);
        double dLatX = sx * latSign * (lat[ur][ucx] - lat[ur][uc]);
        double dLonX = sx * lonSign * LongitudeStep(lon[ur][ucx], lon[ur][uc]);
        double dLatY = sy * latSign * (lat[ury][uc] - lat[ur][uc]);
        double dLonY = sy * lonSign * LongitudeStep(lon[ury][uc], lon[ur][uc]);
        const double acrossSq = dLatX * dLatX + dLonX * dLonX;
        const double downSq = dLatY * dLatY + dLonY * dLonY;
        if (acrossSq > kPi * kPi || downSq > kPi * kPi) {
            // A neighbour far away on the globe: try the next cell along the diagonal.
            c = (c + 1) % w;
            r = (r + 1) % h;
            continue;
        }
        const double resolution =
            std::max(std::fabs(lat[ur][uc]), std::fabs(lon[ur][uc])) * kStoredResolution;
        const bool coarse = acrossSq < resolution * resolution || downSq < resolution * resolution;
        // Below a few metres a pixel, steps of single-precision altitudes would show as a
        // hatch in the relief: the altitudes are evaluated again where the source allows.
        const bool deep = acrossSq < grids.exactAltitudeStepSq || downSq < grids.exactAltitudeStepSq;
        double dAltX = sx * (alt[ur][ucx] - alt[ur][uc]);
        double dAltY = sy * (alt[ury][uc] - alt[ur][uc]);
        ExactCells cells;
        if ((coarse || deep) && ExactPositions(grids, c, r, cx, ry, cells)) {
            ExactSteps(grids, cells, sx, sy, dLatX, dLonX, dLatY, dLonY);
            const float stored[3] = {alt[ur][uc], alt[ur][ucx], alt[ury][uc]};
            const int cols[3] = {c, cx, c}, rows[3] = {r, r, ry};
            if (deep)
                ExactAltitudeSteps(grids, cells, cols, rows, stored, sx, sy, dAltX, dAltY);
        }
        const double f = grids.f;
        const double g = grids.g;
        // (dLon F, dLat F, dAlt) across crossed with the same down; the flat normal has no
        // altitude differences.
        auto cross = [&](double dAltX, double dAltY, float* normal) {
            const double a[3] = {dLonX * f, dLatX * f, dAltX};
            const double b[3] = {dLonY * f, dLatY * f, dAltY};
            double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
            if (n[0] == 0.0 && n[1] == 0.0 && n[2] == 0.0)
                return; // coincident positions: no slope to measure, the vertical stays
            FitNormal(n);
            normal[0] = static_cast<float>(n[0]);
            normal[1] = static_cast<float>(n[1]);
            normal[2] = static_cast<float>(n[2]);
        };
        if (relief != nullptr)
            cross(dAltX * g, dAltY * g, relief);
        if (flat != nullptr)
            cross(0.0, 0.0, flat);
        return;
    }
}

// The normals of a group of cells along a row, as NormalsAlongRow leaves them.
struct RowNormals {
    float relief[3][SurfaceSampler::kShadeGroup];
    float flat[3][SurfaceSampler::kShadeGroup];
    bool byCell[SurfaceSampler::kShadeGroup];
};

// NormalsAt of cells first .. first + n - 1 of `row`, for cells whose neighbours to the
// right and below are inside the grids (first + n < w, row + 1 < h), two cells at a time in
// double lanes: each lane performs NormalsAt's steps in the same order (the turn factors are
// 1 here, and multiplying by them changes nothing). `byCell` marks the cells whose pair
// straddles the map seam, lies too close for the stored positions or so close that the
// altitudes are evaluated again: NormalsAt takes those further, and their normals here are
// not to be used. Returns the cells done (a last odd
// one, or all without SSE2, are left to NormalsAt).
int NormalsAlongRow(const SurfaceSampler::NormalGrids& grids, int row, int first, int n, RowNormals& out)
{
    int j = 0;
#if defined(__SSE2__)
    const auto ur = static_cast<std::size_t>(row);
    const float* latHere = grids.lat[ur] + first;
    const float* latBelow = grids.lat[ur + 1] + first;
    const float* lonHere = grids.lon[ur] + first;
    const float* lonBelow = grids.lon[ur + 1] + first;
    const float* altHere = grids.alt[ur] + first;
    const float* altBelow = grids.alt[ur + 1] + first;
    auto load2 = [](const float* p) { return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))); };
    // (a - b) in single precision, then widened.
    auto difference = [&](const float* a, const float* b) { return _mm_cvtps_pd(_mm_sub_ps(load2(a), load2(b))); };
    auto lowFloats = [](__m128d mask) {
        const __m128 m = _mm_castpd_ps(mask);
        return _mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 0, 2, 0));
    };
    auto choose = [](__m128 flat, __m128 vertical, __m128 value) {
        return _mm_or_ps(_mm_and_ps(flat, vertical), _mm_andnot_ps(flat, value));
    };
    auto store2 = [](float* p, __m128 v) { _mm_storel_pi(reinterpret_cast<__m64*>(p), v); };
    const __m128d latSign = _mm_set1_pd(grids.latSign), lonSign = _mm_set1_pd(grids.lonSign);
    const __m128d f = _mm_set1_pd(grids.f), g = _mm_set1_pd(grids.g), limit = _mm_set1_pd(kPi * kPi);
    const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1.0), resolution = _mm_set1_pd(kStoredResolution);
    const __m128d exactAltitudeStepSq = _mm_set1_pd(grids.exactAltitudeStepSq);
    const __m128d signBit = _mm_set1_pd(-0.0), longestStored = _mm_set1_pd(kLongestStoredNormal);
    const __m128 none = _mm_setzero_ps(), up = _mm_set1_ps(1.0f);
    for (; j + 2 <= n; j += 2) {
        const __m128d dLatX = _mm_mul_pd(latSign, difference(latHere + j + 1, latHere + j));
        const __m128d dLonX = _mm_mul_pd(lonSign, difference(lonHere + j + 1, lonHere + j));
        const __m128d dLatY = _mm_mul_pd(latSign, difference(latBelow + j, latHere + j));
        const __m128d dLonY = _mm_mul_pd(lonSign, difference(lonBelow + j, lonHere + j));
        const __m128d acrossSq = _mm_add_pd(_mm_mul_pd(dLatX, dLatX), _mm_mul_pd(dLonX, dLonX));
        const __m128d downSq = _mm_add_pd(_mm_mul_pd(dLatY, dLatY), _mm_mul_pd(dLonY, dLonY));
        const __m128d far = _mm_or_pd(_mm_cmpgt_pd(acrossSq, limit), _mm_cmpgt_pd(downSq, limit));
        const __m128d finest = _mm_mul_pd(
            resolution, _mm_max_pd(_mm_andnot_pd(signBit, _mm_cvtps_pd(load2(latHere + j))),
                                   _mm_andnot_pd(signBit, _mm_cvtps_pd(load2(lonHere + j)))));
        const __m128d finestSq = _mm_mul_pd(finest, finest);
        const __m128d coarse = _mm_or_pd(_mm_or_pd(_mm_cmplt_pd(acrossSq, finestSq), _mm_cmplt_pd(downSq, finestSq)),
                                         _mm_or_pd(_mm_cmplt_pd(acrossSq, exactAltitudeStepSq),
                                                   _mm_cmplt_pd(downSq, exactAltitudeStepSq)));
        const int byCell = _mm_movemask_pd(_mm_or_pd(far, coarse));
        out.byCell[j] = (byCell & 1) != 0;
        out.byCell[j + 1] = (byCell & 2) != 0;
        const __m128d dAltX = _mm_mul_pd(difference(altHere + j + 1, altHere + j), g);
        const __m128d dAltY = _mm_mul_pd(difference(altBelow + j, altHere + j), g);
        const __m128d a0 = _mm_mul_pd(dLonX, f), a1 = _mm_mul_pd(dLatX, f);
        const __m128d b0 = _mm_mul_pd(dLonY, f), b1 = _mm_mul_pd(dLatY, f);
        __m128d r0 = _mm_sub_pd(_mm_mul_pd(a1, dAltY), _mm_mul_pd(dAltX, b1));
        __m128d r1 = _mm_sub_pd(_mm_mul_pd(dAltX, b0), _mm_mul_pd(a0, dAltY));
        const __m128d r2 = _mm_sub_pd(_mm_mul_pd(a0, b1), _mm_mul_pd(a1, b0));
        // FitNormal in each lane: a lane too long is divided by its longest component, the
        // others by 1 (which changes nothing). r2 is the flat normal's third component too.
        const __m128d longest = _mm_max_pd(_mm_max_pd(_mm_andnot_pd(signBit, r0), _mm_andnot_pd(signBit, r1)),
                                           _mm_andnot_pd(signBit, r2));
        const __m128d tooLong = _mm_cmpgt_pd(longest, longestStored);
        __m128d r2Fitted = r2;
        if (_mm_movemask_pd(tooLong) != 0) {
            const __m128d divisor = _mm_or_pd(_mm_and_pd(tooLong, longest), _mm_andnot_pd(tooLong, one));
            r0 = _mm_div_pd(r0, divisor);
            r1 = _mm_div_pd(r1, divisor);
            r2Fitted = _mm_div_pd(r2, divisor);
        }
        // The flat normal: the same cross product with no altitude differences.
        const __m128d f0 = _mm_sub_pd(_mm_mul_pd(a1, zero), _mm_mul_pd(zero, b1));
        const __m128d f1 = _mm_sub_pd(_mm_mul_pd(zero, b0), _mm_mul_pd(a0, zero));
        const __m128d& f2 = r2;
        // Coincident positions leave the vertical.
        const __m128 reliefFlat = lowFloats(
            _mm_and_pd(_mm_and_pd(_mm_cmpeq_pd(r0, zero), _mm_cmpeq_pd(r1, zero)), _mm_cmpeq_pd(r2, zero)));
        const __m128 flatFlat = lowFloats(
            _mm_and_pd(_mm_and_pd(_mm_cmpeq_pd(f0, zero), _mm_cmpeq_pd(f1, zero)), _mm_cmpeq_pd(f2, zero)));
        store2(&out.relief[0][j], choose(reliefFlat, none, _mm_cvtpd_ps(r0)));
        store2(&out.relief[1][j], choose(reliefFlat, none, _mm_cvtpd_ps(r1)));
        store2(&out.relief[2][j], choose(reliefFlat, up, _mm_cvtpd_ps(r2Fitted)));
        store2(&out.flat[0][j], choose(flatFlat, none, _mm_cvtpd_ps(f0)));
        store2(&out.flat[1][j], choose(flatFlat, none, _mm_cvtpd_ps(f1)));
        store2(&out.flat[2][j], choose(flatFlat, up, _mm_cvtpd_ps(f2)));
    }
#else
    (void)grids, (void)row, (void)first, (void)n, (void)out;
#endif
    return j;
}

} // namespace

void SurfaceSampler::SurfaceNormals(const GeoBuffers* target, int col, int row, float* relief, float* flat) const
{
    NormalGrids grids;
    if (PrepareNormals(target, grids))
        NormalsAt(grids, col, row, relief, flat);
    else
        SetVertical(relief, flat);
}

uint32_t SurfaceSampler::ShadePoint(const GeoBuffers* target, int col, int row, double latitude, double longitude,
                                    float altitude, bool withNormals) const
{
    if (m_world == nullptr)
        return 0xFFFFFF;
    ShadeSetup setup;
    PrepareShade(setup, withNormals);
    return ShadeWith(setup, target, col, row, latitude, longitude, altitude, withNormals);
}

void SurfaceSampler::PrepareShade(ShadeSetup& setup, bool withNormals) const
{
    const ShaderRegistry& registry = GetShaderRegistry();
    setup.shader = registry.GetShader(m_shaderId);
    ShadeSample& sample = setup.sample;
    sample = ShadeSample{};
    sample.flags = registry.GetFlags(m_shaderId);
    sample.altitudeColorWeight = kShaderConstant;
    if (m_world != nullptr) {
        sample.minAltitude = static_cast<float>(m_world->minAltitude);
        sample.maxAltitude = static_cast<float>(m_world->maxAltitude);
    }
    if (m_light != nullptr) {
        sample.ambient = static_cast<float>(m_light->ambient);
        sample.gamma = static_cast<float>(m_light->gamma);
        if (withNormals) {
            const float* light = m_light->GetLightVector();
            std::copy(light, light + 3, sample.lightVector);
        }
    }
}

void SurfaceSampler::ShadeSurroundings(ShadeSample* samples, const double* latitude, const double* longitude,
                                       int n) const
{
    // The shaders of one run share their flags.
    const int flags = n > 0 ? samples[0].flags : 0;
    if (flags & kShaderWantsClimate) {
        for (int i = 0; i < n; ++i) {
            ShadeSample& sample = samples[i];
            int climateClass = 0;
            GetClimate(latitude[i], longitude[i], sample.altitude, sample.rainfall, sample.temperature, climateClass,
                       &sample.waterLevel);
            sample.climateCode = static_cast<float>(climateClass);
        }
    } else if ((flags & (kShaderWantsClimate | kShaderWantsWaterLevel)) == kShaderWantsWaterLevel) {
        float water[kShadeGroup];
        m_world->SampleWaterLevels(latitude, longitude, n, water);
        for (int i = 0; i < n; ++i)
            samples[i].waterLevel = water[i];
    } else {
        for (int i = 0; i < n; ++i)
            samples[i].waterLevel = 0.0f;
    }
    for (int i = 0; i < n; ++i) {
        samples[i].latitude = static_cast<float>(latitude[i]);
        samples[i].longitude = static_cast<float>(longitude[i]);
    }
}

void SurfaceSampler::ShadeAltitudeColors(ShadeSample* samples, int n) const
{
    // The point's water level is its sea level: depth is measured from it.
    if (m_light == nullptr)
        return;
    if (!m_rampsReady) {
        for (int i = 0; i < n; ++i)
            samples[i].altitudeColor = m_light->AltitudeColorAt(samples[i].altitude, samples[i].waterLevel);
        return;
    }
    float altitude[kShadeGroup] = {}, water[kShadeGroup] = {};
    uint32_t colour[kShadeGroup];
    for (int i = 0; i < n; ++i) {
        altitude[i] = samples[i].altitude;
        water[i] = samples[i].waterLevel;
    }
    m_light->AltitudeColorsAt(altitude, water, n, m_seaRamp, m_landRamp, colour);
    for (int i = 0; i < n; ++i)
        samples[i].altitudeColor = colour[i];
}

uint32_t SurfaceSampler::ShadeWith(const ShadeSetup& setup, const GeoBuffers* target, int col, int row,
                                   double latitude, double longitude, float altitude, bool withNormals) const
{
    ShadeSample sample = setup.sample;
    sample.altitude = altitude;
    ShadeSurroundings(&sample, &latitude, &longitude, 1);
    ShadeAltitudeColors(&sample, 1);
    if (withNormals && m_light != nullptr)
        SurfaceNormals(target, col, row, sample.landNormal, sample.seaNormal);
    return setup.shader != nullptr ? setup.shader->Shade(&sample) : kMissingShaderColor;
}

bool SurfaceSampler::ColourRunFromTarget(int row, int x0, int x1, int mode)
{
    GeoBuffers* target = m_target;
    VideoBuffer* colour = m_colorBuffer;
    VideoBuffer* mask = m_maskBuffer;
    if (m_world == nullptr || m_world->rasterMode || colour == nullptr || colour->IsEmpty() ||
        (mask != nullptr && mask->IsEmpty()) || target == nullptr || !target->altitude ||
        x0 < 0 || x1 < x0 || row < 0 || row >= target->height || x1 >= target->width || row >= colour->GetHeight() ||
        x1 >= colour->GetWidth() || (mask != nullptr && (row >= mask->GetHeight() || x1 >= mask->GetWidth())))
        return false;
    ShadeSetup setup;
    PrepareShade(setup, true);
    NormalGrids normals;
    const bool normalsReady = PrepareNormals(target, normals);
    RowNormals rowNormals;
    const auto urow = static_cast<std::size_t>(row);
    const float* altitude = target->altitude->Row<float>(urow);
    uint8_t* validRow = target->valid ? target->valid->Row<uint8_t>(urow) : nullptr;
    // The row's pixels are stored through pointers taken once: the buffers are not
    // re-read after every byte stored.
    uint8_t* const colourRow = colour->RowPointer(row);
    const int colourBytes = colour->BytesPerPixel();
    uint8_t* const maskRow = mask != nullptr ? mask->RowPointer(row) : nullptr;
    const int maskBytes = mask != nullptr ? mask->BytesPerPixel() : 0;
    // ShadeWith's steps, each over a group of cells before the next: a point's steps depend
    // on each other, the points do not, so the processor overlaps the points of a loop.
    ShadeSample samples[kShadeGroup];
    double latitude[kShadeGroup], longitude[kShadeGroup];
    int column[kShadeGroup];
    for (int first = x0; first <= x1; first += kShadeGroup) {
        const int last = std::min(first + kShadeGroup - 1, x1);
        int count = 0;
        for (int col = first; col <= last; ++col) {
            const bool valid = CellPosition(col, row, mode, latitude[count], longitude[count]);
            if (valid) {
                TrackRange(altitude[col]);
                samples[count] = setup.sample;
                samples[count].altitude = altitude[col];
                column[count++] = col;
            }
            if (validRow != nullptr && validRow[col] != static_cast<uint8_t>(valid ? 1 : 0))
                validRow[col] = valid ? 1 : 0;
            if (maskRow != nullptr)
                VideoBuffer::StorePixelBytes(maskRow + static_cast<std::size_t>(col) * maskBytes, maskBytes,
                                             valid ? 0xFFFFFFu : 0u);
        }
        ShadeSurroundings(samples, latitude, longitude, count);
        ShadeAltitudeColors(samples, count);
        if (m_light != nullptr && normalsReady) {
            // Cells with both neighbours inside the grids in lanes, the rest one by one.
            const int inside = row + 1 < normals.h ? std::min(last, normals.w - 2) - first + 1 : 0;
            const int done = inside > 0 ? NormalsAlongRow(normals, row, first, inside, rowNormals) : 0;
            for (int i = 0; i < count; ++i) {
                const int j = column[i] - first;
                if (j >= done || rowNormals.byCell[j]) {
                    NormalsAt(normals, column[i], row, samples[i].landNormal, samples[i].seaNormal);
                    continue;
                }
                for (int axis = 0; axis < 3; ++axis) {
                    samples[i].landNormal[axis] = rowNormals.relief[axis][j];
                    samples[i].seaNormal[axis] = rowNormals.flat[axis][j];
                }
            }
        }
        uint32_t shaded[kShadeGroup];
        if (setup.shader != nullptr)
            setup.shader->ShadeMany(samples, count, shaded);
        else
            std::fill(shaded, shaded + count, kMissingShaderColor);
        for (int i = 0; i < count; ++i)
            VideoBuffer::StorePixelBytes(colourRow + static_cast<std::size_t>(column[i]) * colourBytes, colourBytes,
                                         shaded[i]);
    }
    return true;
}

bool SurfaceSampler::ShowsOverlays() const
{
    return m_colorBuffer != nullptr && m_overlays != nullptr && m_overlays->AnyVisible();
}

int SurfaceSampler::ColorPixel(int col, int row)
{
    if (m_colorBuffer == nullptr || m_overlays == nullptr)
        return 1;
    if (col < 0 || row < 0 || col >= m_colorBuffer->GetWidth() || row >= m_colorBuffer->GetHeight())
        return 1;
    double latitude = 0.0, longitude = 0.0;
    if (!PixelToLatLon(col, row, latitude, longitude))
        return 1;
    float altitude = 0.0f;
    if (m_target != nullptr && m_target->altitude && col < m_target->width && row < m_target->height)
        altitude = m_target->altitude->Row<float>(static_cast<std::size_t>(row))[col];
    const uint32_t over = m_overlays->CompositeAt(latitude, longitude, altitude, col, row);
    if ((over >> 24) != 0)
        m_colorBuffer->SetPixel(col, row, LayPixelOver(m_colorBuffer->GetPixel(col, row), over));
    return 1;
}

// ---------------------------------------------------------------------------------------
// Shader helpers

uint32_t SurfaceSampler::ValueToColor(float value, int id) const
{
    if (m_world == nullptr)
        return 0xFFFFFF;
    return GetShaderRegistry().ValueToColor(id < 0 ? m_shaderId : id, value);
}

void SurfaceSampler::GetShaderRange(float& low, float& high, int id) const
{
    GetShaderRegistry().GetRange(id < 0 ? m_shaderId : id, &low, &high);
}

float SurfaceSampler::ToDisplayUnits(float value) const
{
    return GetShaderRegistry().ToDisplayUnits(m_shaderId, value);
}

std::string SurfaceSampler::GetShaderName(int id) const
{
    std::string text;
    GetShaderRegistry().GetUnits(id < 0 ? m_shaderId : id, text);
    return text;
}

std::string SurfaceSampler::GetClimateName(int code) const
{
    if (m_world == nullptr)
        return std::string();
    return m_world->climate.GetClimateName(code);
}

} // namespace kv
