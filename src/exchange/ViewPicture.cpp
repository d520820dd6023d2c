/*
 * Saves the view as a picture. A dialog, whose last answers are kept in the "Info" settings, sets
 * the size and, for JPEG and PNG, the quality. The part of the map the view shows is found by
 * sampling the projection over the globe and clipping to the window. A copy of the projection is
 * then rescaled and recentred so that part fills the picture before the format's writer runs.
 */
#include "exchange/ViewPicture.h"

#include "base/AppSettings.h"
#include "base/MessageService.h"
#include "document/CKVDoc.h"
#include "document/DocumentServices.h"
#include "exchange/ExportCommon.h"
#include "view/CRawImage.h"
#include "world/SurfaceSampler.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace kv {

bool ShowImageSaveParms(CRawImage& image, int width, int height, int withQuality)
{
    const AppSettings& profile = GetAppSettings();
    ImageSaveParms parms;
    // Stored values win over the view's size, which is only their default.
    parms.height = profile.GetInt("Info", "ImgH", height);
    parms.width = profile.GetInt("Info", "ImgW", width);
    parms.keepProportions = profile.GetInt("Info", "ImgP", 0);
    parms.quality = profile.GetInt("Info", "ImgQ", CRawImage::kDefaultQuality);
    parms.mainWidth = width;
    parms.mainHeight = height;
    if (!GetExportDialogs().ImageSaveParameters(parms, withQuality))
        return false;
    // The window's dialog refuses other sizes itself; any other dialog is answered here.
    constexpr int kMinSide = ImageSaveValues::kMinSide, kMaxSide = ImageSaveValues::kMaxSide;
    // Sizes out of range are refused before anything is stored, so the settings keep their last
    // accepted values.
    if (parms.width < kMinSide || parms.width > kMaxSide || parms.height < kMinSide || parms.height > kMaxSide) {
        ShowMessage("The picture's width and height must lie between " + std::to_string(kMinSide) + " and " +
                    std::to_string(kMaxSide) + " pixels.");
        return false;
    }
    image.SetSize(parms.width, parms.height);
    image.SetQuality(parms.quality);
    profile.WriteInt("Info", "ImgH", parms.height);
    profile.WriteInt("Info", "ImgW", parms.width);
    profile.WriteInt("Info", "ImgP", parms.keepProportions);
    profile.WriteInt("Info", "ImgQ", parms.quality);
    return true;
}

MapRectangle WholeMapRectangle(const ProjectionParms& projection)
{
    // The extremes of the built-in projections lie on the poles, the equator, the central
    // meridian or the edge meridians, all among these points.
    constexpr int kPerDegree = 2;
    MapRectangle r{HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL};
    // Sampling every half degree takes 361 by 721 = 260,281 points; points the projection refuses
    // or sends to infinity are skipped.
    for (int i = -90 * kPerDegree; i <= 90 * kPerDegree; ++i)
        for (int j = -180 * kPerDegree; j <= 180 * kPerDegree; ++j) {
            double x = 0.0, y = 0.0;
            if (projection.LatLonToMap(static_cast<double>(i) / kPerDegree, static_cast<double>(j) / kPerDegree, x,
                                       y) != 0 ||
                !std::isfinite(x) || !std::isfinite(y))
                continue;
            r.left = std::min(r.left, x);
            r.right = std::max(r.right, x);
            r.bottom = std::min(r.bottom, y);
            r.top = std::max(r.top, y);
        }
    // A rectangle still empty after sampling gives a default MapRectangle instead of the inverted
    // start values.
    return r.Empty() ? MapRectangle() : r;
}

MapRectangle ShownMapRectangle(const ProjectionParms& projection, int width, int height)
{
    if (width < 1 || height < 1)
        return MapRectangle();
    // k is map units per pixel, with the scale spanning half the shorter side: scale 2 in an 800
    // by 600 view gives k = 2/300, a window of ±2.67 by ±2.
    const double k = projection.GetScale() / (std::min(width, height) * 0.5);
    // For odd sizes the extra pixel goes to the right and to the bottom: width 5 spans -2k to 3k.
    const MapRectangle window{-(width / 2) * k, (width - width / 2) * k, -(height - height / 2) * k, (height / 2) * k};
    const MapRectangle map = WholeMapRectangle(projection);
    const MapRectangle shown{std::max(map.left, window.left), std::min(map.right, window.right),
                             std::max(map.bottom, window.bottom), std::min(map.top, window.top)};
    // When the map and the window do not overlap, the whole window is used.
    return map.Empty() || shown.Empty() ? window : shown;
}

double FitScale(const MapRectangle& rect, int width, int height)
{
    if (rect.Empty() || width < 1 || height < 1)
        return 1.0;
    // The larger ratio makes the rectangle fit both ways, and the result inverts
    // ShownMapRectangle's k: a 4 by 2 rectangle in 400 by 400 gives 0.01 per pixel and scale
    // 0.01·200 = 2.
    const double perPixel = std::max(rect.Width() / width, rect.Height() / height);
    return perPixel * std::min(width, height) * 0.5;
}

ProjectionParms CentredOn(const ProjectionParms& projection, const MapRectangle& rect, double scale)
{
    ProjectionParms centred(projection);
    double ox = 0.0, oy = 0.0;
    centred.GetOffset(ox, oy);
    // Subtracting the rectangle's centre from the offset puts that centre in the picture's middle;
    // the projection passed in is left unchanged.
    centred.SetOffset(ox - (rect.left + rect.right) * 0.5, oy - (rect.bottom + rect.top) * 0.5);
    centred.SetScale(scale);
    return centred;
}

int SaveViewPicture(CKVDoc& doc, const std::string& path, int kind)
{
    SurfaceSampler* sampler = doc.GetSampler();
    if (sampler == nullptr || sampler->Projection() == nullptr)
        return -1;
    CRawImage image(sampler);
    image.SetSampler(sampler);
    const int withQuality = kind == kViewJpeg || kind == kViewPng ? 1 : 0;
    if (!ShowImageSaveParms(image, sampler->Width(), sampler->Height(), withQuality))
        return 1;
    // What the view shows of the map, whole and centred in the picture.
    const MapRectangle shown = ShownMapRectangle(*sampler->Projection(), sampler->Width(), sampler->Height());
    const ProjectionParms projection =
        CentredOn(*sampler->Projection(), shown, FitScale(shown, image.GetWidth(), image.GetHeight()));
    // The image is given this local's address, so the local stays in scope through the saves
    // below.
    image.SetProjection(&projection);
    int result = -1;
    // errno is cleared so the message gives this save's reason; an unrecognised kind leaves result
    // at -1 and is reported like a failed save.
    errno = 0;
    switch (kind) {
    case kViewBmp: result = image.SaveBMP(path, true); break;
    case kViewJpeg: result = image.SaveJPEG(path, true); break;
    case kViewPng: result = image.SavePNG(path, true); break;
    case kViewMdr: result = image.SaveMDR(path); break;
    default: break;
    }
    if (result < 0)
        ShowMessage(ErrorWritingFile(path, errno));
    // Callers see 0 when saved, 1 when the dialog is cancelled, and a negative value on failure,
    // including -1 when the view has no sampler or projection.
    return result < 0 ? result : 0;
}

} // namespace kv
