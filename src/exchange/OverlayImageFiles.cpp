/*
 * Reads image files into an overlay's pixel store and writes the store back out. LoadOverlayImage
 * decodes within the overlay's size limits, and ImportOverlayColor or ImportOverlayOpacity then
 * turns the decoded buffer into overlay pixels. Pixels are built or read outside OverlayLock()
 * where possible, and the lock is held only while the overlay itself is read or changed. Every
 * direction flips rows, because overlay row 0 is the image's last line.
 */
#include "exchange/OverlayImageFiles.h"

#include "base/layers/ImageOverlay.h"
#include "base/raster/ImageCodecs.h"
#include "base/raster/VideoBuffer.h"
#include "exchange/ExportCommon.h"
#include "view/ImageFileWriters.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace kv {

std::string OverlayImageReadMessage(const std::string& path, const std::string& reason)
{
    return ImageReadMessage(path, reason);
}

// Only the stem is kept: "maps/coast.png" gives "coast".
std::string FileTitle(const std::string& path)
{
    return std::filesystem::path(path).stem().string();
}

bool LoadOverlayImage(const std::string& path, VideoBuffer& image, std::string* reason)
{
    // The overlay's limits are checked against the file's header, before decoding.
    ImageLimits limits;
    limits.maxSide = ImageOverlay::kMaxSide;
    limits.maxPixels = ImageOverlay::kMaxPixels;
    std::string error;
    // ReadImageFile returns 0 on success; otherwise its error text is passed on only when the
    // caller asked for it.
    if (ReadImageFile(path, image, error, limits) == 0)
        return true;
    if (reason)
        *reason = error;
    return false;
}

bool ImportOverlayColor(ImageOverlay& overlay, const VideoBuffer& image, const std::string& title,
                        bool transparentKey)
{
    const int w = image.GetWidth(), h = image.GetHeight();
    if (w < 1 || h < 1)
        return false;
    // Pixels are built in a separate overlay so that a failed allocation leaves `overlay`
    // untouched; they are moved in under the lock at the end.
    ImageOverlay staged;
    staged.width = w;
    staged.height = h;
    if (!staged.AllocatePixels())
        return false;

    const uint32_t key = image.GetPixel(0, 0);
    // The image counts as having alpha as soon as one pixel's top byte differs from the upper-left
    // pixel's, and the scan stops there. A uniform alpha, even a non-opaque one, is therefore
    // treated as no alpha, and those pixels become opaque.
    bool hasAlpha = false;
    for (int row = 0; row < h && !hasAlpha; ++row)
        for (int col = 0; col < w; ++col)
            if ((image.GetPixel(col, row) >> 24) != (key >> 24)) {
                hasAlpha = true;
                break;
            }
    for (int i = 0; i < h; ++i) {
        uint32_t* out = staged.PixelRow(i);
        // Row flip: with h = 4, overlay row 0 takes image row 3 and row 3 takes image row 0.
        const int source = h - 1 - i;
        for (int j = 0; j < w; ++j) {
            const uint32_t p = image.GetPixel(j, source);
            uint32_t alpha = 255;
            if (transparentKey)
                alpha = (p & 0xFFFFFF) == (key & 0xFFFFFF) ? 0 : 255;
            else if (hasAlpha)
                alpha = p >> 24;
            out[j] = (p & 0xFFFFFF) | (alpha << 24);
        }
    }

    std::lock_guard<std::recursive_mutex> lock(OverlayLock());
    overlay.name = title;
    overlay.width = w;
    overlay.height = h;
    overlay.visible = true;
    overlay.pixels = std::move(staged.pixels);
    return true;
}

bool ImportOverlayOpacity(ImageOverlay& overlay, const VideoBuffer& image)
{
    const int iw = image.GetWidth(), ih = image.GetHeight();
    if (iw < 1 || ih < 1)
        return false;
    std::lock_guard<std::recursive_mutex> lock(OverlayLock());
    // An overlay with no pixels first gets a store of the image's size, so that there is an alpha
    // to scale.
    if (!overlay.HasPixels()) {
        ImageOverlay staged;
        staged.width = iw;
        staged.height = ih;
        if (!staged.AllocatePixels())
            return false;
        overlay.width = iw;
        overlay.height = ih;
        overlay.pixels = std::move(staged.pixels);
    }
    overlay.visible = true;
    // The overlay's existing size is kept, and the image is sampled to fit it by nearest pixel: a
    // 200-wide image on a 100-wide overlay gives sx = 2, so column j reads image column 2j,
    // clamped to the last column.
    const int w = static_cast<int>(overlay.pixels->Width());
    const int h = static_cast<int>(overlay.pixels->Height());
    const double sx = double(iw) / w, sy = double(ih) / h;
    for (int i = 0; i < h; ++i) {
        const int scaled = std::clamp(static_cast<int>(i * sy), 0, ih - 1);
        const int source = ih - 1 - scaled;
        uint32_t* row = overlay.PixelRow(i);
        for (int j = 0; j < w; ++j) {
            const int col = std::clamp(static_cast<int>(j * sx), 0, iw - 1);
            const uint32_t grey = static_cast<uint32_t>(OverlayGrey(image.GetPixel(col, source)));
            // Rounded product: alpha 255 with grey 128 gives (32640 + 127) / 255 = 128. Grey 0
            // clears the pixel, and grey 255 keeps its alpha.
            const uint32_t alpha = ((row[j] >> 24) * grey + 127) / 255;
            row[j] = (row[j] & 0xFFFFFF) | (alpha << 24);
        }
    }
    return true;
}

std::string OverlayImageTypeReason(const std::string& path)
{
    return "unknown image type \"" + LowerPathExtension(path) + "\" (use .png or .bmp)";
}

int ExportOverlayImage(const ImageOverlay& overlay, const std::string& path)
{
    const std::string ext = LowerPathExtension(path);
    if (ext == ".bmp") {
        VideoBuffer image;
        {
            // Pixels are copied under the lock, and the file is written after the lock is
            // released, so the overlay is not held during disk output.
            std::lock_guard<std::recursive_mutex> lock(OverlayLock());
            if (!overlay.HasPixels())
                return -1;
            const int w = static_cast<int>(overlay.pixels->Width());
            const int h = static_cast<int>(overlay.pixels->Height());
            if (image.Create(w, h, 32) != 0)
                return -1;
            for (int i = 0; i < h; ++i) {
                const uint32_t* src = overlay.PixelRow(i);
                for (int j = 0; j < w; ++j)
                    image.SetPixelFast(j, h - 1 - i, src[j]);
            }
        }
        return image.SaveBMP(path);
    }
    // Any other extension returns before anything is read or written. An empty extension falls
    // through to PNG.
    if (ext != ".png" && !ext.empty())
        return kUnknownOverlayImageType;
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(OverlayLock());
        if (!overlay.HasPixels())
            return -1;
        w = static_cast<int>(overlay.pixels->Width());
        h = static_cast<int>(overlay.pixels->Height());
        // The size is computed in size_t so that w * h * 4 cannot overflow int.
        rgba.resize(size_t(w) * size_t(h) * 4);
        for (int i = 0; i < h; ++i) {
            const uint32_t* src = overlay.PixelRow(i);
            uint8_t* out = rgba.data() + size_t(h - 1 - i) * size_t(w) * 4;
            for (int j = 0; j < w; ++j) {
                const uint32_t p = src[j];
                // The low byte goes first. With the 0x..BBGGRR layout this gives R, G, B, A in
                // byte order.
                out[4 * j] = static_cast<uint8_t>(p);
                out[4 * j + 1] = static_cast<uint8_t>(p >> 8);
                out[4 * j + 2] = static_cast<uint8_t>(p >> 16);
                out[4 * j + 3] = static_cast<uint8_t>(p >> 24);
            }
        }
    }
    return WritePngFile(path, rgba.data(), w, h);
}

} // namespace kv
