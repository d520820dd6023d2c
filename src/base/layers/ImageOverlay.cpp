/*
 * Holds georeferenced picture layers over the world and composites them front to back into display
 * colours. Each ImageOverlay owns a grid of 32-bit pixels, with alpha in the top byte, spanning
 * west to east and south to north. SampleAt and ShadePixel turn a point and a terrain value into a
 * shaded colour. ImageOverlayList::CompositeAt and OverlayRowCompositor blend the list from its
 * last overlay (the top) downwards through OverAccumulator. Pixel grids are guarded by the
 * recursive OverlayLock, taken by allocation, copying, filling and stamping. ImageBrush writes its
 * colour into an overlay, blended by the selection weight, and undo records find their overlay
 * again through a per-object identity and the active-list hook.
 */
#include "base/layers/ImageOverlay.h"

#include "base/ServiceSlots.h"
#include "platform/Archive.h"
#include "base/layers/CSelection.h"
#include "base/MessageService.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <tuple>

namespace kv {

// One process-wide mutex for every overlay's pixel grid. It is recursive because operator= and
// Serialize hold it while calling AllocatePixels, which takes it again.
std::recursive_mutex& OverlayLock()
{
    static std::recursive_mutex lock;
    return lock;
}

namespace {

// Hooks set through the setters below. While they are null, lists are built without a window and
// GetActiveOverlayList yields null.
std::atomic<OverlayListWindowFactory> g_windowFactory{nullptr};
std::atomic<ActiveOverlayListLookup> g_activeListLookup{nullptr};

// Truncates toward zero, with values beyond the int range (and NaN) pinned to a value
// far outside any overlay.
int TruncPixel(double v)
{
    // NaN fails v > -1e9, so NaN maps to the far negative value and the caller's range check then
    // fails.
    if (!(v > -1.0e9))
        return -1000000000;
    if (v > 1.0e9)
        return 1000000000;
    return static_cast<int>(v);
}

// std::lround (halves away from zero) for finite values well inside the range of long,
// without the library call: v minus its truncation is exact.
inline long RoundHalfAway(double v)
{
    // Example: -2.5 truncates to -2, leaving a fraction of -0.5, so r becomes -3. The value 2.49
    // keeps 2.
    long r = static_cast<long>(v);
    const double fraction = v - static_cast<double>(r);
    if (fraction >= 0.5)
        ++r;
    else if (fraction <= -0.5)
        --r;
    return r;
}

// MulDiv(a, b, 255) rounded to the nearest integer.
uint32_t ScaleAlpha(int a, uint32_t alpha)
{
    // Example: a = 128 and alpha = 200 give 25600 / 255 = 100.39, which rounds to 100.
    long v = RoundHalfAway(static_cast<double>(a) * static_cast<double>(alpha) / 255.0);
    return static_cast<uint32_t>(std::clamp(v, 0L, 255L));
}

// The alpha 0..255 of a soft ramp at `offset` along a ramp of `span` (both of one sign).
// Bounds read from a document may be infinite: a ramp of endless length is at full strength
// at any finite value (the limit of the ratio), so inf / inf counts as 255, not as NaN.
int RampAlpha(double offset, double span)
{
    // Example: an offset of 5 on a span of 10 gives 127.5, and the cast truncates it to 127.
    // Ratios above 1 clamp to 255 and negative ones to 0.
    const double a = offset * 255.0 / span;
    if (std::isnan(a))
        return 255;
    return static_cast<int>(std::clamp(a, 0.0, 255.0));
}

uint32_t WithAlpha(uint32_t colour, uint32_t alpha)
{
    // Keeps the RGB bytes and replaces the top byte, so alpha must already lie within 0..255.
    return (colour & 0x00FFFFFFu) | (alpha << 24);
}

// "Over" compositing done front to back: coverage is the alpha so far and the sums the
// premultiplied colour. Add takes the colours from the top overlay down and is false once
// a fully opaque one hides everything below it.
struct AlphaFractions {
    // Table of a / 255, so Add needs no division per colour.
    double of[256];
    AlphaFractions()
    {
        for (int a = 0; a < 256; ++a)
            of[a] = a / 255.0;
    }
};
const AlphaFractions kAlphaFraction;

struct OverAccumulator {
    double coverage = 0.0;
    double sum[3] = {0.0, 0.0, 0.0};

    // Each colour counts with its alpha share of what the earlier (higher) colours leave
    // uncovered. Example: a top colour of alpha 128 adds weight 0.502, and coverage becomes 0.502.
    // An opaque colour after it adds 0.498, coverage reaches 1, and Add returns false so callers
    // stop.
    bool Add(uint32_t colour)
    {
        const uint32_t alpha = colour >> 24;
        // A fully transparent colour adds nothing and lets compositing continue.
        if (alpha == 0)
            return true;
        const double weight = (1.0 - coverage) * kAlphaFraction.of[alpha];
        for (int k = 0; k < 3; ++k)
            sum[k] += weight * static_cast<double>((colour >> (8 * k)) & 0xFF);
        coverage += weight;
        return alpha != 255;
    }

    uint32_t Result() const
    {
        // When nothing is covered the result is all zero, which is transparent black.
        if (coverage <= 0.0)
            return 0;
        // Alpha is the total coverage. The RGB bytes divide the premultiplied sums back by
        // coverage, so a single colour of alpha 128 comes out with its own RGB and alpha 128.
        uint32_t out = static_cast<uint32_t>(std::clamp(RoundHalfAway(coverage * 255.0), 0L, 255L)) << 24;
        for (int k = 0; k < 3; ++k)
            out |= static_cast<uint32_t>(std::clamp(RoundHalfAway(sum[k] / coverage), 0L, 255L)) << (8 * k);
        return out;
    }
};

// Moves a pixel towards `colour` by t (0..1): each colour byte linearly, the alpha
// linearly when the pixel has some, else to colour alpha x t.
uint32_t BlendTowards(uint32_t pixel, uint32_t colour, float t)
{
    uint32_t out = 0;
    // Example: a pixel byte of 100 moving towards 200 at t = 0.25 becomes 100 + 100 x 0.25 = 125.
    for (int shift = 0; shift < 24; shift += 8) {
        float c = static_cast<float>((pixel >> shift) & 0xFF);
        float n = static_cast<float>((colour >> shift) & 0xFF);
        long v = std::lround(c + (n - c) * t);
        out |= static_cast<uint32_t>(std::clamp(v, 0L, 255L)) << shift;
    }
    float a = static_cast<float>(pixel >> 24);
    float na = static_cast<float>(colour >> 24);
    // A pixel with alpha below 1 counts as empty, so its alpha grows from 0 towards the colour's.
    // Example: colour alpha 255 at t = 0.5 gives 128.
    long alpha = a >= 1.0f ? std::lround(a + (na - a) * t) : std::lround(na * t);
    out |= static_cast<uint32_t>(std::clamp(alpha, 0L, 255L)) << 24;
    return out;
}

// The selection weight at a point (rounded cell), 0 outside the selection grid.
float SelectionWeightAt(const CSelection& selection, double latitude, double longitude)
{
    float col = 0, row = 0;
    // Takes the cell nearest to the fractional column and row. GetWidth and GetHeight are -1
    // without a mask, so every point then falls outside and weighs 0.
    selection.LatLonToCell(latitude, longitude, col, row);
    long c = std::lround(col);
    long r = std::lround(row);
    if (c < 0 || r < 0 || c >= selection.GetWidth() || r >= selection.GetHeight())
        return 0.0f;
    // 0.003921569 is 1 / 255, turning the byte into a weight from 0 to 1.
    return static_cast<float>(selection.GetAt(static_cast<int>(c), static_cast<int>(r))) * 0.003921569f;
}

bool SizeAcceptable(int w, int h)
{
    // The product is taken in int64_t, so the pixel-count test cannot overflow int.
    return w >= 1 && h >= 1 && w <= ImageOverlay::kMaxSide && h <= ImageOverlay::kMaxSide &&
           int64_t(w) * h <= ImageOverlay::kMaxPixels;
}

} // namespace

// ---------------------------------------------------------------------------------------
// ImageOverlay

namespace {
// Each construction, copies included, takes the next number from 1 upwards. Undo records can
// therefore tell overlays apart even when their names repeat.
std::atomic<uint64_t> g_nextOverlayIdentity{1};

// The values an assignment copies besides the pixels: one list for the copy and the
// comparison of states.
template <class Overlay>
auto CopiedValues(Overlay& o)
{
    // std::tie of references lets one assignment copy all these members and one != compare them.
    // The pixels and the identity are handled separately.
    return std::tie(o.visible, o.name, o.opacity, o.mode, o.west, o.north, o.east, o.south, o.width, o.height,
                    o.softLow, o.softHigh, o.hardLow, o.hardHigh, o.screenCoordinates, o.secondFlag);
}
} // namespace

ImageOverlay::ImageOverlay() : m_identity(g_nextOverlayIdentity.fetch_add(1, std::memory_order_relaxed)) {}

// The copy gets its own identity. operator= then copies the values and the pixels.
ImageOverlay::ImageOverlay(const ImageOverlay& other)
    : CUndoable(other), m_identity(g_nextOverlayIdentity.fetch_add(1, std::memory_order_relaxed))
{
    *this = other;
}

ImageOverlay::~ImageOverlay()
{
    // Releases the grid while holding OverlayLock, so the release does not overlap another holder
    // of the lock.
    std::lock_guard<std::recursive_mutex> lock(OverlayLock());
    pixels.reset();
}

ImageOverlay& ImageOverlay::operator=(const ImageOverlay& other)
{
    if (this == &other)
        return *this;
    // Values come first, so AllocatePixels sizes the grid by the copied width and height. Pixels
    // are copied only when both grids have the same byte count; otherwise this grid keeps its
    // contents.
    CopiedValues(*this) = CopiedValues(other);
    std::lock_guard<std::recursive_mutex> lock(OverlayLock());
    if (AllocatePixels() && other.pixels && other.pixels->ByteCount() == pixels->ByteCount())
        std::memcpy(pixels->Data(), other.pixels->Data(), pixels->ByteCount());
    return *this;
}

bool ImageOverlay::AllocatePixels()
{
    // A refused size keeps the old grid and returns false. A grid already of width x height is
    // kept with its contents. Otherwise a new grid replaces it, and a failed allocation keeps the
    // old one.
    if (!SizeAcceptable(width, height))
        return false;
    std::lock_guard<std::recursive_mutex> lock(OverlayLock());
    if (pixels && static_cast<int>(pixels->Width()) == width && static_cast<int>(pixels->Height()) == height)
        return true;
    Grid2DPtr grid = Alloc2D(static_cast<std::size_t>(width), static_cast<std::size_t>(height), sizeof(uint32_t));
    if (!grid)
        return false;
    pixels = std::move(grid);
    return true;
}

bool ImageOverlay::SetGeometry(int w, int h, double westBound, double northBound, double eastBound, double southBound)
{
    // The bounds are stored even when the size is refused. The result only tells whether pixels of
    // the new size exist.
    width = w;
    height = h;
    west = westBound;
    north = northBound;
    east = eastBound;
    south = southBound;
    return AllocatePixels();
}

bool ImageOverlay::Fill(uint32_t colour)
{
    std::lock_guard<std::recursive_mutex> lock(OverlayLock());
    // Without a grid nothing is filled and the call fails.
    if (!pixels)
        return false;
    uint32_t* p = pixels->DataAs<uint32_t>();
    std::fill(p, p + pixels->CellCount(), colour);
    return true;
}

bool ImageOverlay::FillSelection(uint32_t colour, const CSelection* selection)
{
    // Without an active selection the whole grid takes the colour outright.
    if (selection == nullptr || !selection->IsActive())
        return Fill(colour);
    std::lock_guard<std::recursive_mutex> lock(OverlayLock());
    if (!pixels)
        return false;
    const int w = static_cast<int>(pixels->Width());
    const int h = static_cast<int>(pixels->Height());
    // At least two pixels are needed each way, because positions divide by w - 1 and h - 1.
    if (w < 2 || h < 2)
        return false;
    for (int y = 0; y < h; ++y) {
        uint32_t* row = pixels->Row<uint32_t>(static_cast<std::size_t>(y));
        // Row 0 is at south and row h - 1 at north; columns run likewise from west to east.
        // Example: w = 361 over -180..180 puts column 180 at longitude 0.
        double latitude = south + y * (north - south) / (h - 1);
        for (int x = 0; x < w; ++x) {
            double longitude = west + x * (east - west) / (w - 1);
            float t = SelectionWeightAt(*selection, latitude, longitude);
            // Cells of weight 0 stay untouched, and weight 1 replaces the pixel with the colour.
            if (t > 0.0f)
                row[x] = BlendTowards(row[x], colour, t);
        }
    }
    return true;
}

bool ImageOverlay::LongitudeToColumn(double longitude, int& x) const
{
    // A zero-width span has no columns, so x is 0 but reported as outside.
    if (east == west) {
        x = 0;
        return false;
    }
    // Truncates rather than rounds. Example: west -180, east 180 and width 361 put longitude 0.9
    // at 180.9, which becomes column 180. Points less than a pixel before west truncate to 0 and
    // still count as inside.
    x = TruncPixel((longitude - west) / (east - west) * (width - 1));
    return x >= 0 && x < width;
}

bool ImageOverlay::LatitudeToRow(double latitude, int& y) const
{
    if (north == south) {
        y = 0;
        return false;
    }
    y = TruncPixel((latitude - south) / (north - south) * (height - 1));
    return y >= 0 && y < height;
}

bool ImageOverlay::LatLonToPixel(double latitude, double longitude, int& x, int& y) const
{
    // Both conversions run even when the first fails, so x and y are always written.
    const bool column = LongitudeToColumn(longitude, x);
    const bool row = LatitudeToRow(latitude, y);
    return column && row;
}

bool ImageOverlay::SampleAt(double latitude, double longitude, double value, int viewColumn, int viewRow,
                            uint32_t& colour) const
{
    // colour stays 0 on every false return.
    colour = 0;
    if (!visible || !pixels)
        return false;
    const int w = static_cast<int>(pixels->Width());
    const int h = static_cast<int>(pixels->Height());
    if (w < 2 || h < 2)
        return false;
    int x = 0, y = 0;
    if (!LatLonToPixel(latitude, longitude, x, y))
        return false;
    // Once the point lies on the overlay, screen mode takes the pixel from the view position
    // instead. Columns repeat every w - 1 view columns, and rows count down from h - 2. Example:
    // with h = 5, view row 0 gives row 3 and view row 3 gives row 0.
    if (screenCoordinates) {
        // Repeats with a period of one pixel less than the overlay, as it always has.
        x = static_cast<int>(std::abs(static_cast<long long>(viewColumn)) % (w - 1));
        y = h - 2 - static_cast<int>(std::abs(static_cast<long long>(viewRow)) % (h - 1));
    }
    // Checks x and y against the pixel grid itself, which may differ from width x height.
    if (x >= w || y >= h)
        return false;
    colour = ShadePixel(pixels->Row<uint32_t>(static_cast<std::size_t>(y))[x], value);
    return true;
}

uint32_t ImageOverlay::ShadePixel(uint32_t pixel, double value) const
{
    // The mode decides whether the terrain value shows this pixel and how much of its alpha
    // survives. opacity then scales the alpha, and RGB passes through unchanged.
    uint32_t alpha = pixel >> 24;
    switch (mode) {
    case kOverlayLand:
        // The negated tests also hide the pixel when value is NaN.
        if (!(value > 0.0))
            return 0;
        break;
    case kOverlaySea:
        if (!(value <= 0.0))
            return 0;
        break;
    case kOverlayHardRange:
        // The hard range is half-open: hardLow is included and hardHigh is not.
        if (!(hardLow <= value && value < hardHigh))
            return 0;
        break;
    case kOverlaySoftRange:
        // Between softLow and hardLow alpha ramps up from 0. Example: softLow 0, hardLow 10 and
        // value 5 give a ramp of 127, so alpha 255 becomes 127 before opacity.
        if (softLow <= value && value < hardLow) {
            alpha = ScaleAlpha(RampAlpha(value - softLow, static_cast<double>(hardLow) - softLow), alpha);
        } else if (hardLow <= value && value < hardHigh) {
            // the pixel as it is
        } else if (hardHigh <= value && value < softHigh) {
            // Offset and span are both negative here, so the ratio is positive and falls towards
            // softHigh. Example: hardHigh 20, softHigh 30 and value 25 give -5 x 255 / -10 = 127.
            alpha = ScaleAlpha(RampAlpha(value - softHigh, static_cast<double>(hardHigh) - softHigh), alpha);
        } else {
            return 0;
        }
        break;
    // Any other mode shows the pixel as it is.
    default:
        break;
    }
    // Example: opacity 255 leaves the alpha unchanged, while 128 roughly halves it.
    return WithAlpha(pixel, ScaleAlpha(opacity, alpha));
}

bool ImageOverlay::CreateUndoData(int channel, int extra, std::unique_ptr<UndoData>& out)
{
    // The record holds a full copy. On a failed capture nothing is handed out.
    auto data = std::make_unique<ImageOverlayUndoData>();
    if (!data->Capture(*this, channel, extra))
        return false;
    out = std::move(data);
    return true;
}

bool ImageOverlay::RestoreUndoData(UndoData& data)
{
    // Only overlay records are accepted. Assignment restores everything except the identity, which
    // operator= leaves alone.
    auto* record = dynamic_cast<ImageOverlayUndoData*>(&data);
    if (record == nullptr)
        return false;
    *this = record->Saved();
    return true;
}

bool ImageOverlay::SameState(const ImageOverlay& other) const
{
    // The plain values are compared first, then the pixels byte by byte under the lock. Two
    // overlays without grids are equal; one with a grid and one without are not.
    if (CopiedValues(*this) != CopiedValues(other))
        return false;
    std::lock_guard<std::recursive_mutex> lock(OverlayLock());
    if (!pixels || !other.pixels)
        return !pixels && !other.pixels;
    return pixels->ByteCount() == other.pixels->ByteCount() &&
           std::memcmp(pixels->Data(), other.pixels->Data(), pixels->ByteCount()) == 0;
}

void ImageOverlay::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // A size the reader refuses would make the whole document unreadable: fail the
        // save instead (the previous file stays as it was).
        if (!SizeAcceptable(width, height))
            CArchive::Throw(CArchiveException::badIndex, "image overlay size out of range");
        // Layout: version, visible, name, opacity, width, height, mode, the four bounds,
        // firstFlag, width x height pixels, then the four range limits and two flags. The reader
        // takes the last part only for versions above 256.
        ar << kArchiveVersion;
        ar << static_cast<uint8_t>(visible ? 1 : 0);
        ar << name;
        ar << opacity;
        ar << static_cast<int32_t>(width) << static_cast<int32_t>(height) << static_cast<int32_t>(mode);
        ar << west << north << east << south;
        ar << static_cast<uint8_t>(firstFlag ? 1 : 0);
        // The pixels of the archive are width x height, whatever the grid holds.
        const bool have = pixels && static_cast<int>(pixels->Width()) == width &&
                          static_cast<int>(pixels->Height()) == height;
        for (int y = 0; y < height; ++y) {
            const uint32_t* row = have ? PixelRow(y) : nullptr;
            for (int x = 0; x < width; ++x)
                ar << (row ? row[x] : uint32_t(0));
        }
        ar << softLow << softHigh << hardLow << hardHigh;
        ar << static_cast<uint8_t>(screenCoordinates ? 1 : 0);
        ar << static_cast<uint8_t>(secondFlag ? 1 : 0);
        return;
    }

    int32_t version = 0;
    ar >> version;
    // Versions below 256 carry nothing more, and the overlay is left unchanged.
    if (version < 256)
        return;
    uint8_t byte = 0;
    ar >> byte;
    visible = byte != 0;
    ar >> name;
    ar >> opacity;
    int32_t w = 0, h = 0, m = 0;
    ar >> w >> h >> m;
    // The size is checked before anything is allocated, so a bad header cannot ask for a huge
    // grid.
    if (!SizeAcceptable(w, h))
        CArchive::Throw(CArchiveException::badIndex, "image overlay size out of range");
    ar >> west >> north >> east >> south;
    ar >> byte;
    firstFlag = byte != 0;
    // w x h x 4 bytes of pixels are asked of the archive before the grid is allocated.
    ar.Require(uint64_t(w) * uint64_t(h) * 4);
    // Members change only after the header has passed its checks. width and height are set before
    // AllocatePixels, which sizes the grid by them.
    width = w;
    height = h;
    mode = m;
    {
        // The lock is held over both the allocation and the whole read of the pixels.
        std::lock_guard<std::recursive_mutex> lock(OverlayLock());
        if (!AllocatePixels())
            CArchive::Throw(CArchiveException::generic, "out of memory for image overlay pixels");
        for (int y = 0; y < height; ++y) {
            uint32_t* row = PixelRow(y);
            for (int x = 0; x < width; ++x)
                ar >> row[x];
        }
    }
    // Version 256 ends after the pixels, so the range limits and the two flags keep their previous
    // values.
    if (version > 256) {
        ar >> softLow >> softHigh >> hardLow >> hardHigh;
        ar >> byte;
        screenCoordinates = byte != 0;
        ar >> byte;
        secondFlag = byte != 0;
    }
}

// ---------------------------------------------------------------------------------------
// ImageOverlayUndoData

bool ImageOverlayUndoData::Capture(CUndoable& owner, int channel, int extra)
{
    // The base capture runs first. The copy gets an identity of its own, so the owner's identity
    // is kept separately.
    auto* overlay = dynamic_cast<ImageOverlay*>(&owner);
    if (overlay == nullptr || !UndoData::Capture(owner, channel, extra))
        return false;
    m_copy = *overlay;
    m_identity = overlay->Identity();
    return true;
}

bool ImageOverlayUndoData::MatchesTarget()
{
    // Compares against the overlay with that identity in the active list. A missing list or a
    // missing overlay never matches.
    ImageOverlayList* list = GetActiveOverlayList();
    const ImageOverlay* same = list != nullptr ? list->FindByIdentity(m_identity) : nullptr;
    return same != nullptr && same->SameState(m_copy);
}

CUndoable* ImageOverlayUndoData::Target()
{
    // Lookup order: same identity, then same name, then a new overlay added to the active list.
    ImageOverlayList* list = GetActiveOverlayList();
    if (list == nullptr)
        return nullptr;
    if (ImageOverlay* same = list->FindByIdentity(m_identity))
        return same;
    if (ImageOverlay* found = list->FindByName(m_copy.name))
        return found;
    // A failed allocation yields no target instead of an exception.
    try {
        // Named at once, so that the step finds the same overlay when it applies.
        ImageOverlay* made = list->AddNew();
        made->name = m_copy.name;
        return made;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void SetActiveOverlayListLookup(ActiveOverlayListLookup lookup)
{
    // The release store pairs with the acquire loads, so a reader that sees the hook also sees
    // what was set up before it.
    g_activeListLookup.store(lookup, std::memory_order_release);
}

ImageOverlayList* GetActiveOverlayList()
{
    ActiveOverlayListLookup lookup = g_activeListLookup.load(std::memory_order_acquire);
    return lookup ? lookup() : nullptr;
}

void SetOverlayListWindowFactory(OverlayListWindowFactory factory)
{
    g_windowFactory.store(factory, std::memory_order_release);
}

// ---------------------------------------------------------------------------------------
// ImageOverlayList

ImageOverlayList::ImageOverlayList()
{
    // The list gets a window only if the factory was installed before it was built.
    if (OverlayListWindowFactory factory = g_windowFactory.load(std::memory_order_acquire))
        m_window = factory(*this);
}

ImageOverlayList::~ImageOverlayList()
{
    // The overlays go first, so the refresh sees an empty list; the window is released afterwards.
    RemoveAll();
    m_window.reset();
}

void ImageOverlayList::Add(std::unique_ptr<ImageOverlay> overlay)
{
    // A null overlay is ignored.
    if (overlay)
        m_overlays.push_back(std::move(overlay));
}

ImageOverlay* ImageOverlayList::AddNew()
{
    // The new overlay goes at the end, which is the top in compositing. It has no pixels until
    // SetGeometry or Serialize gives it a size.
    m_overlays.push_back(std::make_unique<ImageOverlay>());
    return m_overlays.back().get();
}

ImageOverlay* ImageOverlayList::AddNamed(const std::string& overlayName, int w, int h, bool isVisible)
{
    auto overlay = std::make_unique<ImageOverlay>();
    overlay->name = overlayName;
    overlay->visible = isVisible;
    // Spans the whole world. If the size is refused, the overlay is still added but has no pixels.
    overlay->SetGeometry(w, h, -180.0, 90.0, 180.0, -90.0);
    m_overlays.push_back(std::move(overlay));
    return m_overlays.back().get();
}

bool ImageOverlayList::Remove(ImageOverlay* overlay)
{
    // The active pointer is cleared before the search, even when the overlay is not in the list.
    if (overlay == nullptr)
        return false;
    if (m_active == overlay)
        m_active = nullptr;
    auto it = std::find_if(m_overlays.begin(), m_overlays.end(),
                           [overlay](const std::unique_ptr<ImageOverlay>& p) { return p.get() == overlay; });
    // A pointer not held by the list is deleted here, so the caller gives up ownership either way.
    if (it == m_overlays.end()) {
        delete overlay;
        return false;
    }
    m_overlays.erase(it);
    return true;
}

void ImageOverlayList::RemoveAll()
{
    // Each destroyed overlay releases its grid under OverlayLock in its destructor.
    m_overlays.clear();
    m_active = nullptr;
    RefreshDialog();
}

bool ImageOverlayList::Swap(int first, int second)
{
    if (first < 0 || second < 0 || first >= Count() || second >= Count())
        return false;
    // Reordering changes which overlay lies on top, and it is done under OverlayLock.
    std::lock_guard<std::recursive_mutex> lock(OverlayLock());
    std::swap(m_overlays[static_cast<std::size_t>(first)], m_overlays[static_cast<std::size_t>(second)]);
    return true;
}

ImageOverlay* ImageOverlayList::FindByName(const std::string& overlayName) const
{
    // Searches from the bottom, so with duplicate names the earliest overlay is returned.
    for (const auto& overlay : m_overlays)
        if (overlay->name == overlayName)
            return overlay.get();
    return nullptr;
}

ImageOverlay* ImageOverlayList::FindByIdentity(uint64_t identity) const
{
    for (const auto& overlay : m_overlays)
        if (overlay->Identity() == identity)
            return overlay.get();
    return nullptr;
}

void ImageOverlayList::SetAllVisible(bool flag)
{
    for (auto& overlay : m_overlays)
        overlay->visible = flag;
    RefreshDialog();
}

bool ImageOverlayList::AnyVisible() const
{
    return std::any_of(m_overlays.begin(), m_overlays.end(),
                       [](const std::unique_ptr<ImageOverlay>& p) { return p->visible; });
}

void ImageOverlayList::RefreshDialog()
{
    if (m_window && m_window->Exists())
        m_window->FillList();
}

bool ImageOverlayList::IsDialogVisible() const
{
    return m_window && m_window->Exists() && m_window->IsVisible();
}

void ImageOverlayList::ShowDialog(int showCommand)
{
    // A window that does not exist yet is created first. With no window, or a failed creation, the
    // user is told and nothing is shown.
    if (!m_window || (!m_window->Exists() && !m_window->Create())) {
        ShowMessage("Severe problem creating the overlay window.\nPerhaps a system restart is in order?");
        return;
    }
    m_window->Show(showCommand);
    if (m_window->IsVisible())
        m_window->FillList();
}

uint32_t ImageOverlayList::CompositeAt(double latitude, double longitude, double value, int viewColumn,
                                       int viewRow) const
{
    // From the top overlay down, each one only shows through what the ones above leave
    // uncovered; a fully opaque overlay hides everything below it.
    OverAccumulator over;
    // Walks in reverse because the last overlay is the top. Overlays that are hidden or that miss
    // the point are skipped.
    for (auto it = m_overlays.rbegin(); it != m_overlays.rend(); ++it) {
        uint32_t colour = 0;
        if (!(*it)->SampleAt(latitude, longitude, value, viewColumn, viewRow, colour))
            continue;
        if (!over.Add(colour))
            break;
    }
    return over.Result();
}

// ---------------------------------------------------------------------------------------
// OverlayRowCompositor

OverlayRowCompositor::OverlayRowCompositor(const ImageOverlayList& list, const std::vector<double>& longitudes)
    : m_width(static_cast<int>(longitudes.size()))
{
    // Builds layers top first, keeping only visible overlays with a grid of at least 2 x 2. The
    // column index for each output longitude is worked out once here, so Row only needs to look up
    // rows.
    for (int k = list.Count() - 1; k >= 0; --k) {
        const ImageOverlay* overlay = list.At(k);
        if (!overlay->visible || !overlay->pixels)
            continue;
        const int w = static_cast<int>(overlay->pixels->Width());
        const int h = static_cast<int>(overlay->pixels->Height());
        if (w < 2 || h < 2)
            continue;
        Layer layer;
        layer.overlay = overlay;
        layer.plain = overlay->mode == kOverlayAlways;
        // Opacity-scaled alpha for each of the 256 pixel alphas, so plain layers need no
        // arithmetic per pixel.
        for (uint32_t a = 0; a < 256; ++a)
            layer.alpha[a] = static_cast<uint8_t>(ScaleAlpha(overlay->opacity, a));
        layer.columns.resize(longitudes.size());
        for (int j = 0; j < m_width; ++j) {
            int x = 0;
            // -1 marks output columns off the overlay. In screen mode a column on the overlay
            // repeats every w - 1 output columns; example: w = 5 and j = 9 give column 1.
            if (!overlay->LongitudeToColumn(longitudes[static_cast<std::size_t>(j)], x))
                x = -1;
            else if (overlay->screenCoordinates)
                x = j % (w - 1);
            layer.columns[static_cast<std::size_t>(j)] = x < w ? x : -1;
        }
        m_layers.push_back(std::move(layer));
    }
}

// out must hold one entry per longitude given to the constructor.
void OverlayRowCompositor::Row(double latitude, int row, double value, uint32_t* out) const
{
    // The layers that reach this row, top first, with their pixel rows.
    struct Live {
        const ImageOverlay* overlay;
        const int* columns;
        const uint32_t* pixels;
        const uint8_t* alpha;
        bool plain;
    };
    // Up to 16 layers live on the stack, and more spill into the vector.
    Live live[16];
    std::vector<Live> more;
    Live* layers = live;
    if (m_layers.size() > std::size(live)) {
        more.resize(m_layers.size());
        layers = more.data();
    }
    int count = 0;
    for (const Layer& layer : m_layers) {
        const ImageOverlay& overlay = *layer.overlay;
        const int h = static_cast<int>(overlay.pixels->Height());
        int y = 0;
        // A layer whose rows miss this latitude is dropped for the whole output row.
        if (!overlay.LatitudeToRow(latitude, y))
            continue;
        // Screen mode counts rows from the view row, as in ImageOverlay::SampleAt.
        if (overlay.screenCoordinates)
            y = h - 2 - std::abs(row) % (h - 1);
        if (y >= h)
            continue;
        layers[count++] = {&overlay, layer.columns.data(), overlay.pixels->Row<uint32_t>(static_cast<std::size_t>(y)),
                           layer.alpha, layer.plain};
    }
    for (int j = 0; j < m_width; ++j) {
        OverAccumulator over;
        bool first = true;
        for (int k = 0; k < count; ++k) {
            const Live& layer = layers[k];
            const int x = layer.columns[j];
            if (x < 0)
                continue;
            const uint32_t pixel = layer.pixels[x];
            const uint32_t colour = layer.plain ? WithAlpha(pixel, layer.alpha[pixel >> 24])
                                                : layer.overlay->ShadePixel(pixel, value);
            // While every layer above was fully transparent, an opaque colour is the result
            // itself. Coverage -1 marks out[j] as already written, so the Result step below is
            // skipped.
            if (first && (colour >> 24) == 255) {
                // An opaque top colour is the composite itself (weight exactly 1).
                over.coverage = -1.0;
                out[j] = colour;
                break;
            }
            // first stays true only while each colour so far had alpha 0, since such colours add
            // nothing.
            first = first && (colour >> 24) == 0;
            if (!over.Add(colour))
                break;
        }
        // With no layer reaching this column, Result gives 0.
        if (over.coverage >= 0.0)
            out[j] = over.Result();
    }
}

void ImageOverlayList::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The overlay count follows the version, and then each overlay in list order.
        ar << kArchiveVersion << static_cast<int32_t>(m_overlays.size());
        for (auto& overlay : m_overlays)
            overlay->Serialize(ar);
        return;
    }
    // Loading clears the list first. An archive of another version leaves it empty after only the
    // version has been read.
    RemoveAll();
    int32_t version = 0;
    ar >> version;
    if (version == kArchiveVersion) {
        int32_t count = 0;
        ar >> count;
        // A negative count is refused before any overlay is added.
        if (count < 0)
            CArchive::Throw(CArchiveException::badIndex, "negative image overlay count");
        // If an exception is thrown partway, the overlays read so far stay in the list.
        for (int32_t i = 0; i < count; ++i)
            AddNew()->Serialize(ar);
    }
    RefreshDialog();
}

// ---------------------------------------------------------------------------------------
// ImageBrush

ImageBrush::ImageBrush()
{
    // Builds the grids from the default size, flags and hardness.
    Rebuild();
}

ImageBrush::~ImageBrush() = default;

int ImageBrush::SetParameters(int w, int h, int flagBits, uint32_t colourValue, float hardnessValue,
                              float strengthValue)
{
    m_width = w;
    m_height = h;
    m_flags = flagBits;
    m_colour = colourValue;
    m_hardness = hardnessValue;
    m_strength = strengthValue;
    // Returns Rebuild's code: 0 on success, or a negative code with no grids.
    return Rebuild();
}

int ImageBrush::SetColor(uint32_t colourValue)
{
    m_colour = colourValue;
    return Rebuild();
}

int ImageBrush::Rebuild()
{
    // Within (0, 1): the falloff exponent is log(h) / log(0.5), which a negative or NaN
    // hardness would turn into NaN weights.
    float h = m_hardness;
    // NaN fails the fabs test, so it becomes 0.0001 like zero and negative values.
    if (!(std::fabs(h) >= 0.0001f) || h < 0.0f)
        h = 0.0001f;
    if (h >= 0.9999f)
        h = 0.9999f;
    m_hardness = h;

    m_weights.reset();
    m_shape.reset();
    // Returns -2 for a side below 1 or a failed weight grid, and -3 for a failed shape grid. Both
    // grids are null after any failure, so StampAt then does nothing.
    if (m_width < 1 || m_height < 1)
        return -2;
    m_weights = Alloc2D(static_cast<std::size_t>(m_width), static_cast<std::size_t>(m_height), sizeof(float));
    if (!m_weights)
        return -2;
    m_shape = Alloc2D(static_cast<std::size_t>(m_width), static_cast<std::size_t>(m_height), 1);
    if (!m_shape) {
        m_weights.reset();
        return -3;
    }

    // Example: hardness 0.5 gives exponent 1, a linear falloff 1 - r; hardness 0.25 gives exponent
    // 2.
    const double e = std::log(static_cast<double>(h)) / std::log(0.5);
    const double hx = m_width * 0.5;
    const double hy = m_height * 0.5;
    GridRows<float> weights = m_weights->Rows<float>();
    GridRows<uint8_t> shape = m_shape->Rows<uint8_t>();
    for (int i = 0; i < m_height; ++i) {
        for (int j = 0; j < m_width; ++j) {
            // Offsets are scaled by the half sides, so r is 1 on the ellipse inscribed in the
            // brush box.
            double dx = (j - hx) / hx;
            double dy = (i - hy) / hy;
            double r = std::sqrt(dx * dx + dy * dy);
            // With kElliptical only cells inside the ellipse are painted; without it the whole box
            // is.
            shape[i][j] = ((m_flags & kElliptical) && r > 1.0) ? 0 : 1;
            double weight = 1.0;
            if (m_flags & kSoftEdge)
                weight = r > 1.0 ? 0.0 : std::clamp(1.0 - std::pow(r + 0.0001, e), 0.0, 1.0);
            weights[i][j] = static_cast<float>(weight);
        }
    }
    return 0;
}

int ImageBrush::StampAt(ImageOverlay& overlay, double latitude, double longitude, const CSelection* selection,
                        OverlayStampHint* stamped) const
{
    if (!m_shape)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(OverlayLock());
    if (!overlay.pixels)
        return 0;
    const int ow = static_cast<int>(overlay.pixels->Width());
    const int oh = static_cast<int>(overlay.pixels->Height());
    int cx = 0, cy = 0;
    // The result is not used: a centre off the overlay still stamps whatever part of the brush
    // reaches it.
    overlay.LatLonToPixel(latitude, longitude, cx, cy);
    // The hint records the overlay's bounds and the clamped pixel box the brush covers. Example: a
    // brush 5 wide at cx = 1 spans columns -1 to 3, which clamp to 0 to 3. whole is set when the
    // changed area may not be that box: wrapping past an edge, screen mode, or a grid of another
    // size than width x height.
    if (stamped) {
        OverlayStampHint& box = *stamped;
        box.west = overlay.west, box.east = overlay.east, box.south = overlay.south, box.north = overlay.north;
        box.width = overlay.width, box.height = overlay.height;
        const long long c0 = static_cast<long long>(cx) - m_width / 2, c1 = c0 + m_width - 1;
        const long long r0 = static_cast<long long>(cy) - m_height / 2, r1 = r0 + m_height - 1;
        const bool wraps = ((m_flags & kWrapColumns) && (c0 < 0 || c1 >= ow)) ||
                           ((m_flags & kWrapRows) && (r0 < 0 || r1 >= oh));
        box.col0 = static_cast<int>(std::clamp<long long>(c0, 0, ow - 1));
        box.col1 = static_cast<int>(std::clamp<long long>(c1, 0, ow - 1));
        box.row0 = static_cast<int>(std::clamp<long long>(r0, 0, oh - 1));
        box.row1 = static_cast<int>(std::clamp<long long>(r1, 0, oh - 1));
        box.whole = wraps || overlay.screenCoordinates || ow != overlay.width || oh != overlay.height;
    }
    const bool selective = selection != nullptr && selection->IsActive();
    GridRows<const uint8_t> shape = static_cast<const Grid2D&>(*m_shape).Rows<uint8_t>();
    for (int m = 0; m < m_height; ++m) {
        // The brush's first row lies half its height before the centre.
        long long row = static_cast<long long>(cy) - m_height / 2 + m;
        // C++ % keeps the sign, so negative rows get one height added. Without kWrapRows, rows off
        // the overlay are skipped.
        if (m_flags & kWrapRows) {
            row %= oh;
            if (row < 0)
                row += oh;
        } else if (row < 0 || row >= oh) {
            continue;
        }
        uint32_t* pixelRow = overlay.pixels->Row<uint32_t>(static_cast<std::size_t>(row));
        for (int n = 0; n < m_width; ++n) {
            if (shape[m][n] != 1)
                continue;
            long long col = static_cast<long long>(cx) - m_width / 2 + n;
            if (m_flags & kWrapColumns) {
                col %= ow;
                if (col < 0)
                    col += ow;
            } else {
                // Without kWrapColumns, off-edge columns clamp to the edge, so the edge column
                // takes those shape cells too.
                col = std::clamp<long long>(col, 0, ow - 1);
            }
            uint32_t& pixel = pixelRow[col];
            // Without an active selection the brush colour replaces the pixel.
            if (!selective) {
                pixel = m_colour;
                continue;
            }
            // Turns the pixel back into latitude and longitude by stepping the bounds in oh and ow
            // parts, for the selection lookup.
            double lat = overlay.south + static_cast<double>(row) * (overlay.north - overlay.south) / oh;
            double lon = overlay.west + static_cast<double>(col) * (overlay.east - overlay.west) / ow;
            float t = SelectionWeightAt(*selection, lat, lon);
            if (t > 0.0f)
                pixel = BlendTowards(pixel, m_colour, t);
        }
    }
    return 0;
}

namespace {

// Registers the two hook slots by name, each reporting whether its hook has been installed.
const ServiceSlotRegistration kOverlayListWindowFactorySlot("OverlayListWindowFactory", [] { return g_windowFactory.load() != nullptr; });
const ServiceSlotRegistration kActiveOverlayListLookupSlot("ActiveOverlayListLookup", [] { return g_activeListLookup.load() != nullptr; });

} // namespace

} // namespace kv
