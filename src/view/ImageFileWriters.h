// The PNG (RGBA) writer of rendered images, encoded on all cores (JPEG: VideoBuffer::SaveJPEG).
// It writes a temporary file beside the target and renames it over the target only when
// everything was written, so a failure leaves any earlier file as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kv {

// `rgba`: width x height pixels of four bytes red, green, blue, alpha, rows top first.
// 0; -1 the file cannot be created or the write structure cannot be made; -2 the info
// structure cannot be made; -3 the encoder or a write failed.
int WritePngFile(const std::string& path, const uint8_t* rgba, int width, int height);

// Row `y` of a picture as red, green, blue, alpha bytes, top row 0: a pointer to the row,
// which may be `buffer` (width x 4 bytes) filled by the source. Called from several threads
// at once, for any row in any order.
using PngRowSource = std::function<const uint8_t*(int y, uint8_t* buffer)>;
// WritePngFile with the rows taken from `rows` as they are encoded, a few bands at a time:
// the file holds the same bytes, and no copy of the whole picture is made.
int WritePngRows(const std::string& path, int width, int height, const PngRowSource& rows);

} // namespace kv
