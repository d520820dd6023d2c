/*
 * Reads and writes latitude/longitude grid overlays in two forms: binary archive records
 * (Serialize) and keyword text (Parse and Write, with Load and Save as file wrappers). CRectGrid
 * writes its shared settings and delegates each grid record to RectInfo. Every reader fills locals
 * or a copy and assigns only at the end, so a refused input leaves the object as it was. Both read
 * paths clamp the subdivision level. Assignment goes through AssignGrids, which assigns element by
 * element, so each existing RectInfo keeps its drawn flag.
 */
#include "world/CRectGrid.h"

#include "base/text/CExpression.h"
#include "base/text/CTokenizer.h"
#include "platform/Archive.h"
#include "platform/AtomicFile.h"
#include "platform/CLocale.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kv {

namespace {

// The smallest grid record: its version alone.
constexpr uint64_t kMinGridRecordBytes = 4;

// Reads one number after an optional comma. False when it does not parse, is not a
// constant or does not fit (a value that could not be written back as a number).
bool ReadReal(CTokenizer& t, double& value)
{
    // The comma between numbers is optional, so "1, 2" and "1 2" read the same.
    if (t.GetToken() == kTokComma)
        t.NextToken();
    value = ReadExpressionDouble(t);
    // A result equal to the failure sentinel is refused even when no error was flagged.
    return !ExpressionError() && value != kExpressionFailed && std::isfinite(value);
}

bool ReadInteger(CTokenizer& t, int32_t& value)
{
    if (t.GetToken() == kTokComma)
        t.NextToken();
    value = ReadExpressionInt(t);
    return !ExpressionError() && value != kExpressionIntFailed;
}

int32_t ClampLevel(int32_t level)
{
    // For example, 0 becomes 1 and 40 becomes 32.
    return std::clamp<int32_t>(level, CRectGrid::kMinLevel, CRectGrid::kMaxLevel);
}

} // namespace

// ---- RectInfo ----

RectInfo::RectInfo(const RectInfo& other)
    : show(other.show), colour(other.colour), latSpacing(other.latSpacing), lonSpacing(other.lonSpacing),
      west(other.west), north(other.north), east(other.east), south(other.south), lineWidth(other.lineWidth),
      altitude(other.altitude)
{
}

// drawn is not assigned, so the target keeps its own flag.
RectInfo& RectInfo::operator=(const RectInfo& other)
{
    show = other.show;
    colour = other.colour;
    latSpacing = other.latSpacing;
    lonSpacing = other.lonSpacing;
    west = other.west;
    north = other.north;
    east = other.east;
    south = other.south;
    lineWidth = other.lineWidth;
    altitude = other.altitude;
    return *this;
}

bool RectInfo::SameValues(const RectInfo& o) const
{
    return show == o.show && colour == o.colour && latSpacing == o.latSpacing && lonSpacing == o.lonSpacing &&
           west == o.west && north == o.north && east == o.east && south == o.south && lineWidth == o.lineWidth &&
           altitude == o.altitude;
}

void RectInfo::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // colour is stored as a signed 32-bit value and cast back on load, so every bit pattern
        // round-trips.
        ar << kVersion << show << static_cast<int32_t>(colour) << latSpacing << lonSpacing << lineWidth;
        ar << west << north << east << south << altitude;
        return;
    }
    int32_t version = 0;
    ar >> version;
    // A version below 256 has consumed only the version field, and the record stays unchanged.
    if (version < 256)
        return;
    // The copy is taken from *this so that a version 256 record, which has no extent or altitude,
    // keeps the current ones. A throw in the middle of the reads also leaves *this unchanged.
    RectInfo loaded(*this);
    int32_t storedColour = 0;
    ar >> loaded.show >> storedColour >> loaded.latSpacing >> loaded.lonSpacing >> loaded.lineWidth;
    loaded.colour = static_cast<uint32_t>(storedColour);
    if (version > 256)
        ar >> loaded.west >> loaded.north >> loaded.east >> loaded.south >> loaded.altitude;
    *this = loaded;
}

int RectInfo::Parse(CTokenizer& t)
{
    if (t.GetToken() != kw::Grid)
        return -1;
    t.NextToken();
    RectInfo read;
    int32_t storedColour = 0;
    // valid stands to the right of each &&, so every read runs even after a failure. The tokenizer
    // therefore moves through all of the block's numbers, and a bad block is dropped only after
    // its "EndGrid" has been consumed.
    bool valid = ReadInteger(t, read.show);
    valid = ReadInteger(t, storedColour) && valid;
    valid = ReadReal(t, read.latSpacing) && valid;
    valid = ReadReal(t, read.lonSpacing) && valid;
    valid = ReadInteger(t, read.lineWidth) && valid;
    valid = ReadReal(t, read.altitude) && valid;
    read.colour = static_cast<uint32_t>(storedColour);

    // A missing "Effective" keyword returns without consuming up to "EndGrid"; the caller's loop
    // then skips the leftover tokens one by one.
    if (t.GetToken() != kw::Effective)
        return -1;
    t.NextToken();
    valid = ReadReal(t, read.west) && valid;
    valid = ReadReal(t, read.north) && valid;
    valid = ReadReal(t, read.east) && valid;
    valid = ReadReal(t, read.south) && valid;

    // Any tokens between the extent and "EndGrid" are ignored; reaching the end of input first
    // refuses the block.
    while (t.GetToken() != kw::EndGrid) {
        if (t.GetToken() == kTokEnd)
            return -1;
        t.NextToken();
    }
    t.NextToken();
    // A block with a number that does not read is dropped whole.
    if (!valid)
        return -1;
    *this = read;
    return 0;
}

int RectInfo::Save(std::FILE* file, const CTokenizer& tokenizer) const
{
    if (file == nullptr)
        return -1;
    CLocaleScope cLocale;
    std::fprintf(file, "%s %d, %d, %0.5lf, %0.5lf, %d, %0.5lf\n", tokenizer.GetKeywordName(kw::Grid).c_str(), show,
                 static_cast<int32_t>(colour), latSpacing, lonSpacing, lineWidth, altitude);
    std::fprintf(file, "%s %0.5lf, %0.5lf, %0.5lf, %0.5lf\n", tokenizer.GetKeywordName(kw::Effective).c_str(), west,
                 north, east, south);
    std::fprintf(file, "%s\n", tokenizer.GetKeywordName(kw::EndGrid).c_str());
    std::fprintf(file, "\n");
    // ferror reports any error from all of the writes above, because the stream's error flag stays
    // set.
    return std::ferror(file) ? -1 : 0;
}

// ---- CRectGrid ----

CRectGrid& CRectGrid::operator=(const CRectGrid& other)
{
    // The self-assignment guard also keeps AssignGrids from reading a list it is resizing.
    if (this == &other)
        return *this;
    shown = other.shown;
    polarEndcap = other.polarEndcap;
    subdivisionLevel = other.subdivisionLevel;
    adaptive = other.adaptive;
    AssignGrids(other.grids);
    return *this;
}

void CRectGrid::AssignGrids(const std::vector<RectInfo>& values)
{
    // Resizing default-constructs new elements (drawn 0) and removes any surplus; the elements
    // kept are assigned, so they keep their drawn flags.
    grids.resize(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        grids[i] = values[i];
}

bool CRectGrid::SameValues(const CRectGrid& o) const
{
    if (shown != o.shown || polarEndcap != o.polarEndcap || subdivisionLevel != o.subdivisionLevel ||
        adaptive != o.adaptive || grids.size() != o.grids.size())
        return false;
    for (size_t i = 0; i < grids.size(); ++i)
        if (!grids[i].SameValues(o.grids[i]))
            return false;
    return true;
}

void CRectGrid::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kVersion << shown << polarEndcap << subdivisionLevel << adaptive << static_cast<int32_t>(grids.size());
        // The grids are stored last first; the loader reverses them back into order.
        for (auto it = grids.rbegin(); it != grids.rend(); ++it)
            it->Serialize(ar);
        return;
    }
    int32_t version = 0;
    ar >> version;
    if (version < 256)
        return;
    int32_t storedShown = 0, storedLevel = 0, storedAdaptive = 0, count = 0;
    double storedEndcap = 0.0;
    ar >> storedShown >> storedEndcap >> storedLevel;
    // Version 256 has no adaptive field, so such archives load adaptive as 0, not the default of
    // 1.
    if (version > 256)
        ar >> storedAdaptive;
    ar >> count;
    if (count < 0)
        CArchive::Throw(CArchiveException::badSchema, "negative grid count");
    // At least four bytes per record are required before the loop begins, for example 4000 bytes
    // for a count of 1000.
    ar.Require(static_cast<uint64_t>(count) * kMinGridRecordBytes);

    // The archive holds the grids last first: record k goes to element count - 1 - k. An
    // element that exists already is read over (a short record keeps its other values),
    // as when the list is resized and filled from the back.
    std::vector<RectInfo> loaded;
    // The reservation is capped at 1024, so a large stored count does not allocate before its
    // records have actually read.
    loaded.reserve(std::min<size_t>(static_cast<size_t>(count), 1024));
    for (int32_t k = 0; k < count; ++k) {
        // With a count of 3, k = 0, 1, 2 gives indexes 2, 1, 0; the reverse below restores the
        // order 0, 1, 2.
        const size_t index = static_cast<size_t>(count - 1 - k);
        RectInfo grid = index < grids.size() ? grids[index] : RectInfo();
        grid.Serialize(ar);
        loaded.push_back(std::move(grid));
    }
    std::reverse(loaded.begin(), loaded.end());

    // The overlay is assigned only after every record has been read; an archive throw above leaves
    // it unchanged.
    shown = storedShown;
    polarEndcap = storedEndcap;
    subdivisionLevel = ClampLevel(storedLevel);
    adaptive = storedAdaptive;
    AssignGrids(loaded);
}

int CRectGrid::Write(std::FILE* file, const CTokenizer& tokenizer) const
{
    if (file == nullptr)
        return -1;
    CLocaleScope cLocale;
    std::fprintf(file, "%s %d, %0.5lf, %d, %d\n\n", tokenizer.GetKeywordName(kw::RectGrid).c_str(), shown,
                 polarEndcap, subdivisionLevel, adaptive);
    int result = 0;
    // Every grid is still written after one fails; result remembers the failure.
    for (const RectInfo& grid : grids)
        if (grid.Save(file, tokenizer) != 0)
            result = -1;
    std::fprintf(file, "%s\n", tokenizer.GetKeywordName(kw::EndRectGrid).c_str());
    return result != 0 || std::ferror(file) ? -1 : 0;
}

int CRectGrid::Save(const std::string& path) const
{
    AtomicFile file;
    if (!file.Open(path))
        return -1;
    CTokenizer tokenizer;
    // The temporary file is discarded on a write failure and committed only otherwise.
    if (Write(file.File(), tokenizer) != 0) {
        file.Discard();
        return -1;
    }
    return file.Commit() ? 0 : -1;
}

int CRectGrid::Load(const std::string& path, std::string* reason)
{
    CTokenizer tokenizer;
    if (tokenizer.Open(path, false, reason) != 0)
        return -1;
    // The first token is captured before Parse moves the tokenizer; it decides which reason is
    // reported.
    const int first = tokenizer.GetToken();
    const int result = Parse(tokenizer);
    if (result != 0 && reason) {
        if (first == kTokEnd)
            *reason = "it holds no text";
        else if (first != kw::RectGrid)
            *reason = "it does not begin with \"" + tokenizer.GetKeywordName(kw::RectGrid) + "\"";
        else
            *reason = "it holds no complete grid (it is cut short or damaged)";
    }
    tokenizer.Close();
    return result;
}

int CRectGrid::Parse(CTokenizer& t)
{
    if (t.GetToken() != kw::RectGrid)
        return -1;
    t.NextToken();
    int32_t readShown = 0, readLevel = 0, readAdaptive = 0;
    double readEndcap = 0.0;
    // All four settings must read, otherwise the file is refused with nothing changed.
    if (!ReadInteger(t, readShown) || !ReadReal(t, readEndcap) || !ReadInteger(t, readLevel) ||
        !ReadInteger(t, readAdaptive))
        return -1;

    std::vector<RectInfo> read;
    bool ended = false, dropped = false;
    for (bool reading = true; reading;) {
        switch (t.GetToken()) {
        case kTokEnd:
            reading = false;
            break;
        case kw::Grid: {
            RectInfo grid;
            // A refused block marks dropped; parsing goes on from wherever RectInfo::Parse
            // stopped.
            if (grid.Parse(t) == 0)
                read.push_back(grid);
            else
                dropped = true;
            break;
        }
        case kw::EndRectGrid:
            t.NextToken();
            reading = false;
            ended = true;
            break;
        // Stray tokens between blocks are skipped.
        default:
            t.NextToken();
            break;
        }
    }
    // Grids read before a cut are kept; a file cut (or spoilt) before any grid could be
    // read is refused. A complete list of no grids is an overlay without grids.
    if (read.empty() && (dropped || !ended))
        return -1;
    shown = readShown;
    polarEndcap = readEndcap;
    subdivisionLevel = ClampLevel(readLevel);
    adaptive = readAdaptive;
    grids = std::move(read);
    return 0;
}

} // namespace kv
