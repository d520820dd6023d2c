// VideoBuffer::SavePNG: the buffer's own rows written by libpng (the rendered pictures have
// their own encoder, spread over cores, in view/ImageFileWriters).
#include "base/raster/VideoBuffer.h"
#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <png.h>

namespace kv {

int VideoBuffer::SavePNG(const std::string& path) const
{
    if (!m_bits)
        return -1;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(m_width);
    image.height = static_cast<png_uint_32>(m_height);
    switch (GetBitCount()) {
    case 8: image.format = PNG_FORMAT_GRAY; break;
    case 24: image.format = PNG_FORMAT_BGR; break;
    default: image.format = PNG_FORMAT_BGRA; break;
    }
    AtomicFile file;
    if (!file.Open(path))
        return -1;
    // Memory rows run bottom-up: a negative stride hands libpng the top row first.
    const auto stride = -static_cast<png_int_32>(RowBytes());
    errno = 0;
    const bool encoded = png_image_write_to_stdio(&image, file.File(), 0, m_bits.get(), stride, nullptr) != 0;
    png_image_free(&image);
    if (!encoded) {
        // A refused write leaves its reason in errno; an encoder failure has none of its own.
        const int error = errno != 0 ? errno : EIO;
        file.Discard();
        errno = error;
        return -2;
    }
    return file.Commit() ? 0 : -2;
}

} // namespace kv
