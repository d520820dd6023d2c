// The colour-to-altitude list's texts and its Generate step: the document's overlays are
// composited into a picture of the world grid's size, converted by ColorToAltitude and
// written into the land-offset and roughness channels under the painted pixels.
#pragma once

#include "document/AltColor.h"

#include <string>

namespace kv {

class CKVDoc;
class VideoBuffer;

// A list row: "%02X%02X%02X" of red, green, blue; altitude "%0.1lf" in the display unit;
// the operation ("Contour" for an unknown kind).
std::string AltColorHexText(uint32_t color);
std::string AltColorAltitudeText(const AltColor& entry, bool metric);
std::string AltColorOperationText(int kind);

// The overlays at value 0 on the world grid: pixel (column j, row i) at longitude
// j / w x 360 - 180 and latitude i x 180 / (h - 1) - 90, the latitude of channel row i.
// Rows are spread over `threads` (<= 0: all cores), with identical results. -1 when
// aborted (progress "Calculating overlay image"), else 0.
int CompositeOverlayImage(const CKVDoc& doc, VideoBuffer& image, int threads = 0);

// Generate: 0 when the world was rewritten (basis id 1, shaping off, the new basis
// current, channels 1 and 0 from the altitude and scale grids where the picture is
// painted, hint 16, document modified), as one undo step kColorToAltitudeStep that gives
// back the offset, the roughness and the basis (none when nothing changed); -1 aborted or the conversion failed (world
// unchanged); -2 without a world grid or memory. The view's render worker is stopped
// first; on failure hint 1 has the map drawn again. While another long operation runs:
// the busy message and -1, and nothing is stopped.
constexpr char kColorToAltitudeStep[] = "Color to Altitude";
int GenerateFromOverlays(CKVDoc& doc, const AltColorList& list, int threads = 0);

} // namespace kv
