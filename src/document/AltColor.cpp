/*
 * Reads, writes and applies colour-to-altitude lists: each AltColor entry round-trips through a
 * tokenized "Color" line or a compact profile string, and ColorToAltitude turns a colour-coded
 * picture into altitude and roughness grids in four passes. Entries match on their low 24 bits,
 * and where several match, the last one wins. Edit goes through an editor shared in one atomic
 * pointer and set by SetAltColorEditor, falling back to one that answers Cancel. Loads build into
 * a scratch list and assign only on success, so a failed read leaves the list as it was.
 */
#include "document/AltColor.h"

#include "base/DisplayUnits.h"
#include "base/Progress.h"
#include "base/ServiceSlots.h"
#include "base/grid/GridFilters.h"
#include "base/layers/CSelection.h"
#include "base/raster/VideoBuffer.h"
#include "base/text/CExpression.h"
#include "base/text/CTokenizer.h"
#include "platform/AtomicFile.h"
#include "platform/CLocale.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

namespace kv {

namespace {

// The low 24 bits hold the colour; a pixel above this value has a non-zero top byte, which is what
// Painted tests.
constexpr uint32_t kRgbMask = 0xFFFFFF;

// Fallback editor used when none is installed: it answers 2 (Cancel), so Edit leaves the entry
// untouched.
class CancelEditor : public AltColorEditor {
public:
    int Edit(AltColor&, bool) override { return 2; }
};
CancelEditor g_cancelEditor;
// Null means the fallback above; swapped atomically by SetAltColorEditor.
std::atomic<AltColorEditor*> g_editor{nullptr};

// Commas between values are optional and may repeat; all of them are skipped before each value.
void SkipCommas(CTokenizer& t)
{
    while (t.GetToken() == kTokComma)
        t.NextToken();
}

bool Painted(uint32_t pixel) { return pixel > kRgbMask; }

} // namespace

AltColorEditor* SetAltColorEditor(AltColorEditor* editor) { return g_editor.exchange(editor); }

const char* AltColor::KindName(int kind)
{
    switch (kind) {
    case kBasin: return "Basin";
    case kContour: return "Contour";
    case kPeak: return "Peak";
    case kNone: return "None";
    default: return "";
    }
}

int AltColor::Edit()
{
    AltColorEditor* editor = g_editor.load();
    if (!editor)
        editor = &g_cancelEditor;
    // With imperial units the copy handed to the editor carries feet (100 m becomes 100 ×
    // kFeetPerMetre), while the stored entry stays in metres.
    const bool metric = IsMetric();
    AltColor shown = *this;
    if (!metric) {
        shown.altitude = static_cast<float>(altitude * kFeetPerMetre);
        shown.altitude2 = static_cast<float>(altitude2 * kFeetPerMetre);
    }
    const int result = editor->Edit(shown, metric);
    // Only OK (1) writes back, after turning the feet back into metres.
    if (result == 1) {
        if (!metric) {
            shown.altitude = static_cast<float>(shown.altitude * kMetresPerFoot);
            shown.altitude2 = static_cast<float>(shown.altitude2 * kMetresPerFoot);
        }
        *this = shown;
    }
    return result;
}

// The colour is stored 0x00BBGGRR, so red is the low byte: 0x00336699 writes as 153,102,51. The
// exponent is not written, and floats keep three decimals.
int AltColor::Write(std::FILE* file, const CTokenizer& tokenizer) const
{
    const std::string line =
        FormatC("%s ", tokenizer.GetKeywordName(kw::Color).c_str()) +
        FormatC("%d,%d,%d, %0.3f, %d, %0.3f, %0.3f\n", static_cast<int>(color & 0xFF),
                static_cast<int>((color >> 8) & 0xFF), static_cast<int>((color >> 16) & 0xFF), altitude, kind,
                altitude2, roughness);
    return std::fputs(line.c_str(), file) < 0 ? -1 : 0;
}

int AltColor::Parse(CTokenizer& t)
{
    if (t.GetToken() != kw::Color)
        return -1;
    t.NextToken();
    bool ok = true;
    // Each reader skips commas, reads an expression and folds any failure into ok instead of
    // returning, so every field is consumed before the verdict.
    auto readInt = [&]() {
        SkipCommas(t);
        const int v = ReadExpressionInt(t);
        ok = ok && !ExpressionError() && v != kExpressionIntFailed;
        return v;
    };
    auto readDouble = [&]() {
        SkipCommas(t);
        const double v = ReadExpressionDouble(t);
        // A magnitude beyond about 3.4e38 would not fit a float, so it fails instead of becoming
        // infinity.
        ok = ok && !ExpressionError() && v != kExpressionFailed && std::isfinite(v) && std::fabs(v) <= 3.4e38;
        return v;
    };
    AltColor e = *this;
    // Each channel keeps only its low byte, so 256 reads as 0 and -1 as 255.
    const int r = readInt() & 0xFF, g = readInt() & 0xFF, b = readInt() & 0xFF;
    e.color = static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
    e.altitude = static_cast<float>(readDouble());
    e.kind = readInt();
    // altitude2 and roughness are read only when a comma follows kind; otherwise they keep the
    // values of the record Parse started from.
    if (t.GetToken() == kTokComma) {
        e.altitude2 = static_cast<float>(readDouble());
        e.roughness = static_cast<float>(readDouble());
    }
    // On failure *this is untouched, because every field went into the copy e.
    if (!ok)
        return -2;
    // The text holds no exponent, so a parsed entry resets it to 1.
    e.exponent = 1.0f;
    *this = e;
    return 0;
}

// Header keyword, one line per entry, then the EndList keyword; -1 at the first failed print.
int AltColorList::Write(std::FILE* file, const CTokenizer& tokenizer) const
{
    if (std::fprintf(file, "%s\n", tokenizer.GetKeywordName(kw::AltColor).c_str()) < 0)
        return -1;
    for (const AltColor& e : *this)
        if (e.Write(file, tokenizer) != 0)
            return -1;
    return std::fprintf(file, "%s\n", tokenizer.GetKeywordName(kw::EndList).c_str()) < 0 ? -1 : 0;
}

// Discard on a failed write and Commit only after a full write keep the save whole or not at all.
int AltColorList::SaveToFile(const std::string& path) const
{
    AtomicFile out;
    if (!out.Open(path))
        return -1;
    CTokenizer tokenizer;
    if (Write(out.File(), tokenizer) != 0) {
        out.Discard();
        return -1;
    }
    return out.Commit() ? 0 : -1;
}

int AltColorList::Parse(CTokenizer& t)
{
    AltColorList read;
    AltColor entry; // one record for the whole file: short lines keep the values before
    for (;;) {
        t.SkipLineEnds();
        // EndList is consumed; any other token that is not Color ends the list without being
        // consumed, and the result is still 0.
        if (t.GetToken() == kw::EndList) {
            t.NextToken();
            break;
        }
        if (t.GetToken() != kw::Color)
            break;
        // One bad entry abandons the whole read with *this untouched.
        if (entry.Parse(t) != 0)
            return -2;
        read.push_back(entry);
    }
    *this = std::move(read);
    return 0;
}

int AltColorList::LoadFromFile(const std::string& path, std::string* reason)
{
    CTokenizer t;
    if (t.Open(path, false, reason) != 0)
        return -1;
    t.SkipLineEnds();
    bool header = false;
    // The AltColor header is optional: a file that starts directly with Color entries also loads.
    if (t.GetToken() == kw::AltColor) {
        header = true;
        t.NextToken();
        t.SkipLineEnds();
    }
    if (!header && t.GetToken() != kw::Color) {
        if (reason)
            *reason = "no \"AltColor\" list and no \"Color\" entry in it";
        return -3;
    }
    AltColorList read;
    const int r = read.Parse(t);
    if (r != 0) {
        if (reason)
            *reason = "the \"Color\" entry ending on line " + std::to_string(t.GetLineCount()) + " does not read";
        return r;
    }
    *this = std::move(read);
    return 0;
}

// Scans from the back so that a later entry with the same colour wins over an earlier one.
bool AltColorList::FindByColor(uint32_t color, AltColor& out) const
{
    for (auto it = rbegin(); it != rend(); ++it) {
        if ((it->color & kRgbMask) == (color & kRgbMask)) {
            out = *it;
            return true;
        }
    }
    return false;
}

std::string AltColorList::ProfileText() const
{
    std::string text;
    for (const AltColor& e : *this) {
        if (!text.empty())
            text += ';';
        // %.9g gives enough digits for any float to read back exactly, unlike Write's three
        // decimals; the colour is a decimal integer, so 0x336699 is 3368601.
        text += FormatC("%u,%d,%.9g,%.9g,%.9g,%.9g", static_cast<unsigned>(e.color & kRgbMask), e.kind,
                        static_cast<double>(e.altitude), static_cast<double>(e.altitude2),
                        static_cast<double>(e.roughness), static_cast<double>(e.exponent));
    }
    return text;
}

bool AltColorList::ReadProfileText(const std::string& text)
{
    AltColorList read;
    const char* p = text.c_str();
    // One number and the separator after it (',' inside an entry, ';' or the end after it).
    auto number = [&p](double& value, bool last) {
        char* end = nullptr;
        value = StrToDoubleC(p, &end);
        // end == p means no number was found at p.
        if (end == p || !std::isfinite(value))
            return false;
        p = end;
        if (!last) {
            if (*p != ',')
                return false;
            ++p;
        } else if (*p == ';') {
            ++p;
        } else if (*p != '\0') {
            return false;
        }
        return true;
    };
    while (*p != '\0') {
        // Checked before each entry, so 65536 entries pass and a 65537th fails.
        if (read.size() >= kMostProfileEntries)
            return false;
        double v[6];
        for (int i = 0; i < 6; ++i)
            if (!number(v[i], i == 5))
                return false;
        const auto whole = [](double x, double low, double high) {
            return x >= low && x <= high && x == std::floor(x);
        };
        // The colour must be a whole number in 0..0xFFFFFF and the kind a 32-bit int: 1.5 or
        // 16777216 is refused.
        if (!whole(v[0], 0, kRgbMask) || !whole(v[1], INT32_MIN, INT32_MAX))
            return false;
        for (int i = 2; i < 6; ++i)
            if (std::fabs(v[i]) > 3.4e38)
                return false;
        AltColor e;
        e.color = static_cast<uint32_t>(v[0]);
        e.kind = static_cast<int>(v[1]);
        e.altitude = static_cast<float>(v[2]);
        e.altitude2 = static_cast<float>(v[3]);
        e.roughness = static_cast<float>(v[4]);
        e.exponent = static_cast<float>(v[5]);
        read.push_back(e);
    }
    *this = std::move(read);
    return true;
}

bool ColorToAltitude(const VideoBuffer& picture, const AltColorList& list, Grid2D& altitude, Grid2D& roughness,
                     int reach)
{
    const int W = picture.GetWidth(), H = picture.GetHeight();
    // Both grids must match the picture's size and hold floats.
    auto fits = [&](const Grid2D& g) {
        return static_cast<int>(g.Width()) == W && static_cast<int>(g.Height()) == H &&
               g.ElementSize() == sizeof(float);
    };
    if (W <= 0 || H <= 0 || !fits(altitude) || !fits(roughness))
        return false;
    auto alt = altitude.Rows<float>();
    auto rough = roughness.Rows<float>();
    // The last entry of a kind whose colour matches, or null.
    auto lastOfKind = [&](uint32_t pixel, int kind) -> const AltColor* {
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (it->kind == kind && (it->color & kRgbMask) == (pixel & kRgbMask))
                return &*it;
        return nullptr;
    };

    // 1. contours
    g_abortValue = 0;
    // Set once any painted pixel matched a contour entry; without any, the deterrace step is
    // skipped.
    bool contours = false;
    ProgressBeginHook("Creating raw height image", 1);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const uint32_t p = picture.GetPixel(x, y);
            if (!Painted(p))
                continue;
            const AltColor* e = lastOfKind(p, AltColor::kContour);
            // A painted pixel with no contour entry is set to 0; unpainted pixels keep what the
            // grid held.
            alt[y][x] = e ? e->altitude : 0.0f;
            contours = contours || e;
        }
        ProgressStepHook(y, H);
        ProgressPollHook();
        if (AbortRequested()) {
            ProgressEndHook();
            return false;
        }
    }
    ProgressEndHook();

    // 2. spread the altitudes between contours
    Grid2DPtr scratch = Alloc2D(W, H, sizeof(float));
    if (!scratch)
        return false;
    if (contours) {
        // Only an abort stops here; the spread surface lands in scratch and is copied back.
        const int r = DeterraceSurface(altitude, *scratch, reach, 0.00001f);
        if (r == kFilterAborted)
            return false;
        Copy2D(&altitude, scratch.get());
    }

    // 3. basins and peaks
    CSelection mask;
    if (mask.Create(W, H) != 0)
        return false;
    ProgressBeginHook("Creating High and Low", 1);
    const int count = static_cast<int>(list.size());
    for (int i = 0; i < count; ++i) {
        const AltColor& e = list[static_cast<size_t>(i)];
        // Contours and level areas are handled in other passes; every other kind, basins and peaks
        // among them, is shaped here.
        if (e.kind == AltColor::kContour || e.kind == AltColor::kNone) {
            ProgressStepHook(i, count);
            continue;
        }
        bool any = false;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const uint32_t p = picture.GetPixel(x, y);
                // The mask marks every painted pixel of this entry's colour, so entries sharing a
                // colour each reshape the same region, the later one last.
                const bool match = Painted(p) && (p & kRgbMask) == (e.color & kRgbMask);
                mask.SetAt(x, y, match ? 255 : 0);
                any = any || match;
            }
        }
        float largest = 0.0f;
        // scratch is free again after step 2's copy and now receives the distances from
        // DistanceFill.
        auto dist = scratch->Rows<float>();
        // Skipped when no pixel matches, the fill fails or the largest distance is 0.
        if (any && mask.DistanceFill(*scratch, &largest, 0.0f) == 0 && largest > 0.0f) {
            GaussianBlurFloatGrid(*scratch, 1.0f);
            // The first pass finds the range of normalised, blurred distances inside the region so
            // the second can stretch it to 0..1.
            double lo = 1e20, hi = -1e20;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    if (mask.GetAt(x, y)) {
                        const double ev = dist[y][x] / largest;
                        lo = std::min(lo, ev);
                        hi = std::max(hi, ev);
                    }
            ProgressPollHook();
            if (AbortRequested()) {
                ProgressEndHook();
                return false;
            }
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    if (mask.GetAt(x, y)) {
                        const double ev = dist[y][x] / largest;
                        // A region whose distances are all equal (one cell, a thin line)
                        // takes the centre's altitude.
                        const double ratio = hi > lo ? (ev - lo) / (hi - lo) : 1.0;
                        // With altitude 100, altitude2 300 and exponent 1, the edge (ratio 0) gets
                        // 100 and the centre (ratio 1) gets 300; with exponent 2, ratio 0.5 gives
                        // 100 + 200 × 0.25 = 150.
                        alt[y][x] = static_cast<float>(
                            e.altitude + (e.altitude2 - e.altitude) * std::pow(ratio, static_cast<double>(e.exponent)));
                    }
        }
        ProgressStepHook(i, count);
        ProgressPollHook();
        if (AbortRequested()) {
            ProgressEndHook();
            return false;
        }
    }
    ProgressEndHook();

    // 4. level areas and their roughness
    ProgressBeginHook("Final pass - roughness and level sets", 1);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const uint32_t p = picture.GetPixel(x, y);
            if (!Painted(p))
                continue;
            // Level areas come last, so they override contours, basins and peaks; roughness is
            // written only here.
            if (const AltColor* e = lastOfKind(p, AltColor::kNone)) {
                alt[y][x] = e->altitude;
                rough[y][x] = e->roughness;
            }
        }
        ProgressPollHook();
        if (AbortRequested()) {
            ProgressEndHook();
            return false;
        }
    }
    ProgressEndHook();
    return true;
}

namespace {

// Registers the AltColorEditor slot with a check that is true only while an editor is installed.
const ServiceSlotRegistration kAltColorEditorSlot("AltColorEditor", [] { return g_editor.load() != nullptr; });

} // namespace

} // namespace kv
