/*
 * Gives the built-in factory the equirectangular map. Latitude and longitude become y and x,
 * scaled by the major radius and offset by m_x0 and m_y0. The extents span 2π by π, twice as wide
 * as high. Forward wraps longitude about m_lon0; Inverse undoes the scaling, refuses latitudes
 * past the poles and wraps longitude back.
 */
#include "projection/builtin/BuiltinCommon.h"
#include "projection/builtin/BuiltinProjections.h"

namespace kv {
namespace {
using namespace builtin;

class MapEquirectangular final : public MapGlobal {
public:
    const char* GetName() const override { return "Equirectangular"; }
    int GetFlags() const override { return kProjEquidistant | kProjCylindrical; }
    int GetId() const override { return kMapEquirectangular; }
    double GetUnitScale() const override { return kInvPi; }
    void GetExtents(double& xmin, double& ymax, double& xmax, double& ymin) const override
    {
        xmin = -kPi, ymax = kHalfPi, xmax = kPi, ymin = -kHalfPi;
    }
    std::string GetDescription() const override
    {
        // Its type line reads "Cylindrical Equidistant", the name it also goes by.
        return "The cylindrical equidistant projection: latitude and longitude are plotted "
               "directly as y and x, giving a grid of equal "
               "squares twice as wide as it is high. Distances along the meridians are true; "
               "areas and shapes are increasingly stretched east-west away from the equator. "
               "It is the natural layout of whole-world raster data and texture maps.";
    }

    int Forward(double lat, double lon, double& x, double& y) const override
    {
        // There is no standard parallel: the centre latitude is not used.
        x = m_x0 + m_majorRadius * WrapLongitude(lon - m_lon0);
        // Example: with radius 1, no offsets, lon0 0, lat 0.5 and lon 1.0 (already in range), this
        // gives x 1.0 and y 0.5.
        y = m_y0 + m_majorRadius * lat;
        return 0;
    }

    int Inverse(double x, double y, double& lat, double& lon) const override
    {
        lat = (y - m_y0) / m_majorRadius;
        // Example: with radius 1 and y0 0, y 2 gives lat 2, which is past π/2, so the result is -1
        // and lon is not set.
        if (std::fabs(lat) > kHalfPi)
            return -1;
        const double unwrapped = m_lon0 + (x - m_x0) / m_majorRadius;
        lon = WrapLongitude(unwrapped);
        // InBounds is given the longitude before wrapping, not the wrapped lon that is returned.
        return InBounds(lat, unwrapped);
    }
};

} // namespace

MapProject* CreateMapEquirectangular() { return CreateProjection<MapEquirectangular>(); }

} // namespace kv
