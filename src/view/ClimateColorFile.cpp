/*
 * Reads, writes and formats the climate-class colour table, in which each line "code, red, green,
 * blue" sets one class and every class not given takes its default climate colour. Loading gathers
 * the file line by line, drops lines over the length limit, then parses the gathered text and
 * returns how many lines it accepted. Saving formats every class from the climate's list, or from
 * the defaults where the list is short, and writes the text through an AtomicFile.
 */
#include "view/ClimateColorFile.h"

#include "base/color/CColorList.h"
#include "base/color/ClimateParms.h"
#include "base/text/TextProbe.h"
#include "platform/AtomicFile.h"
#include "platform/CLocale.h"
#include "platform/RegularFile.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace kv {

namespace {

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// "%d" at `pos`: leading white space, an optional sign, digits; false when there are no
// digits or the value leaves int.
bool ReadInt(std::string_view text, size_t& pos, int& value)
{
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const size_t digits = pos;
    long long magnitude = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        magnitude = magnitude * 10 + (text[pos] - '0');
        // The loop stops once the magnitude passes INT_MAX + 1, so it never overflows. INT_MAX + 1
        // itself is kept so that "-2147483648" parses.
        if (magnitude > static_cast<long long>(INT_MAX) + 1)
            return false;
        ++pos;
    }
    if (pos == digits)
        return false;
    const long long signedValue = negative ? -magnitude : magnitude;
    // "+2147483648" gets through the loop and is refused here.
    if (signedValue > INT_MAX)
        return false;
    value = static_cast<int>(signedValue);
    return true;
}

CColorList DefaultClassColors()
{
    CColorList list;
    ClimateParms::DefaultClimateColors(list);
    return list;
}

} // namespace

bool ParseClimateColorLine(std::string_view line, int& code, uint32_t& colour)
{
    int values[4];
    size_t pos = 0;
    // Each comma must follow the previous number directly, because ReadInt skips blanks only
    // before a number: "1, 2" parses but "1 ,2" fails. Nothing checks what follows the fourth
    // number, so a trailing "\r" or comment is ignored.
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (pos >= line.size() || line[pos] != ',')
                return false;
            ++pos;
        }
        if (!ReadInt(line, pos, values[i]))
            return false;
    }
    // Only the code is range-checked; the three colour values go to ColorOf as read.
    if (values[0] < 0 || values[0] >= kClimateClassCount)
        return false;
    code = values[0];
    colour = ColorOf(values[1], values[2], values[3]);
    return true;
}

int ReadClimateColorText(std::string_view text, CColorList& list)
{
    list.RemoveAll();
    bool given[kClimateClassCount] = {};
    int taken = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        int code;
        uint32_t colour;
        if (line.size() > static_cast<size_t>(kClimateColorLineMax) || !ParseClimateColorLine(line, code, colour))
            continue;
        // A repeated code overwrites the earlier colour but still counts in `taken`, so two lines
        // for code 3 give 2.
        list.SetAt(code, colour);
        given[code] = true;
        ++taken;
    }
    // Codes no line set take the defaults, so the list always ends up with every class.
    const CColorList defaults = DefaultClassColors();
    for (int code = 0; code < kClimateClassCount; ++code)
        if (!given[code])
            list.SetAt(code, defaults.GetColorAt(code));
    return taken;
}

int LoadClimateColorFile(const std::string& path, CColorList& list, std::string* reason)
{
    auto fail = [reason](int code, std::string why) {
        if (reason)
            *reason = std::move(why);
        return code;
    };
    std::FILE* file = OpenRegularFile(path, reason);
    // OpenRegularFile's failure returns -1 without this function setting `reason`.
    if (file == nullptr)
        return -1;
    if (!StartsAsText(file)) {
        std::fclose(file);
        return fail(-2, kNotTextReason);
    }
    // Lines are gathered one at a time; an overlong one is dropped as it is read, so the
    // file's size never decides what is held in memory.
    std::string text;
    std::string line;
    bool overlong = false;
    auto endLine = [&] {
        if (!overlong) {
            text += line;
            text += '\n';
        }
        line.clear();
        overlong = false;
    };
    for (int c; (c = std::fgetc(file)) != EOF;) {
        if (c == '\n') {
            endLine();
        } else if (!overlong) {
            line += static_cast<char>(c);
            // Once a line passes the limit, its remaining characters are skipped until the
            // newline, and endLine then drops the whole line.
            overlong = line.size() > static_cast<size_t>(kClimateColorLineMax);
        }
    }
    // This picks up a last line that has no newline. An empty tail adds only "\n", which parses as
    // nothing.
    endLine();
    const bool failed = std::ferror(file) != 0;
    // errno is read before fclose, which could change it.
    const int error = errno;
    std::fclose(file);
    if (failed)
        return fail(-1, std::strerror(error));
    const int taken = ReadClimateColorText(text, list);
    // Zero accepted lines is not an error code; it only sets `reason`, and the list still holds
    // every default.
    if (taken == 0 && reason)
        *reason = "no line of the form \"code, red, green, blue\" with a code from 0 to "
                  + std::to_string(kClimateClassCount - 1);
    return taken;
}

uint32_t ClimateCodeColor(const ClimateParms& climate, int code)
{
    const CColorList& list = climate.ClimateList();
    if (code >= 0 && code < list.GetSize())
        return list.Stop(code).Color();
    return DefaultClassColors().GetColorAt(code);
}

std::string ClimateColorCellText(uint32_t colour)
{
    // A colour of red 255, green 128, blue 0 gives "FF8000".
    return FormatC("%02X%02X%02X", RedOf(colour), GreenOf(colour), BlueOf(colour));
}

std::string ClimateColorText(const ClimateParms& climate)
{
    std::string text;
    for (int code = 0; code < kClimateClassCount; ++code) {
        const uint32_t colour = ClimateCodeColor(climate, code);
        text += FormatC("%d, %d, %d, %d\n", code, RedOf(colour), GreenOf(colour), BlueOf(colour));
    }
    return text;
}

bool SaveClimateColorFile(const std::string& path, const ClimateParms& climate)
{
    AtomicFile out;
    if (!out.Open(path))
        return false;
    const std::string text = ClimateColorText(climate);
    // A short write returns before Commit.
    if (std::fwrite(text.data(), 1, text.size(), out.File()) != text.size())
        return false;
    return out.Commit();
}

} // namespace kv
