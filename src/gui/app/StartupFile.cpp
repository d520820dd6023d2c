#include "gui/app/StartupFile.h"

#include "base/text/TextProbe.h"
#include "platform/RegularFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace kv {

namespace {

// Reads one integer of a group; false unless a whole integer stands before `stop`.
bool ReadInt(const std::string& s, size_t& pos, char stop, int& value)
{
    const size_t end = s.find(stop, pos);
    const std::string field = s.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    if (end == std::string::npos)
        return false;
    pos = end + 1;
    const char* begin = field.c_str();
    char* after = nullptr;
    errno = 0;
    const long v = std::strtol(begin, &after, 10);
    // strtol skips leading blanks. A field with no digits, or outside long or int range, fails: "
    // 12" gives 12, while "x" and "" fail.
    if (after == begin || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    while (*after == ' ' || *after == '\t')
        ++after;
    if (*after != '\0')
        return false;
    value = static_cast<int>(v);
    return true;
}

// A group is "l,t,r,b;". A group that does not give four integers becomes the empty
// rectangle; reading goes on after its ";".
StartupRect ReadGroup(const std::string& s, size_t& pos)
{
    StartupRect r;
    const size_t groupEnd = s.find(';', pos);
    // The group is cut at its ';' and a ';' is appended, so the fourth ReadInt finds its stop even
    // when the line's last group has none: "1,2,3,4" reads like "1,2,3,4;".
    const std::string group = s.substr(pos, groupEnd == std::string::npos ? std::string::npos : groupEnd - pos) + ";";
    // pos moves past this group whether or not it parses, so one bad group does not stop the later
    // groups from being read.
    pos = groupEnd == std::string::npos ? s.size() : groupEnd + 1;
    size_t p = 0;
    int v[4];
    const bool ok = ReadInt(group, p, ',', v[0]) && ReadInt(group, p, ',', v[1]) &&
                    ReadInt(group, p, ',', v[2]) && ReadInt(group, p, ';', v[3]) && p == group.size();
    if (ok) {
        r.left = v[0];
        r.top = v[1];
        r.right = v[2];
        r.bottom = v[3];
    }
    return r;
}

} // namespace

StartupRecord ParseStartupLine(const std::string& rawLine)
{
    std::string line = rawLine;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    StartupRecord record;
    const size_t semi = line.find(';');
    // With no ';' the whole line is the text, and pos starts at the end, so all three rectangles
    // keep the unparsed default.
    record.text = line.substr(0, semi);
    size_t pos = semi == std::string::npos ? line.size() : semi + 1;
    record.next = ReadGroup(line, pos);
    record.previous = ReadGroup(line, pos);
    record.close = ReadGroup(line, pos);
    return record;
}

int ReadStartupLine(const std::string& path, int n, StartupRecord& record)
{
    if (path.empty())
        return -4;
    std::unique_ptr<std::FILE, decltype(&std::fclose)> file(OpenRegularFile(path), &std::fclose);
    if (!file)
        return -1;
    // A binary file is refused from its first bytes.
    if (!StartsAsText(file.get()))
        return -3;
    // The negative line number is checked only after the open and the text probe, so a missing
    // file still gives -1 and a binary one -3 before -2 is returned.
    if (n < 0)
        return -2;
    // Lines are read through a buffer of kStartupLineChars characters: a longer line goes on
    // as the next one, so no file makes a line longer than that.
    char line[kStartupLineChars + 1];
    for (int i = 0; i <= n; ++i) {
        if (!std::fgets(line, sizeof line, file.get()))
            return -2;
    }
    record = ParseStartupLine(line);
    return 0;
}

std::string StartupPicturePath(const std::string& startupFile, const StartupRecord& record)
{
    const std::filesystem::path picture(record.text);
    // An empty text or an absolute path is returned unchanged. "welcome.bmp" read for
    // "/data/guide.txt" becomes "/data/welcome.bmp".
    if (record.text.empty() || picture.is_absolute())
        return record.text;
    return (std::filesystem::path(startupFile).parent_path() / picture).string();
}

std::string CheckStartupFile(const std::string& path)
{
    std::string reason;
    if (!IsReadableRegularFile(path, &reason))
        return "The start-up file " + path + " cannot be read: " + reason + ".\nThe map is shown instead.";
    StartupRecord first;
    switch (ReadStartupLine(path, 0, first)) {
    case 0: break;
    case -2: return "The start-up file " + path + " is empty.\nThe map is shown instead.";
    case -3: return "The start-up file " + path + " cannot be read: " + kNotTextReason + ".\nThe map is shown instead.";
    default: return "The start-up file " + path + " cannot be read.\nThe map is shown instead.";
    }
    const StartupRect none;
    // A rectangle counts as parsed when any bound differs from the default. A group written
    // literally as "-2,-2,-1,-1;" therefore counts as not parsed.
    auto parsed = [&none](const StartupRect& r) {
        return r.left != none.left || r.top != none.top || r.right != none.right || r.bottom != none.bottom;
    };
    if (first.text.empty() || !(parsed(first.next) || parsed(first.previous) || parsed(first.close)))
        return "The start-up file " + path +
               " is not a list of start-up pages: each line names a picture, then the next, previous and "
               "close rectangles (\"picture;l,t,r,b;l,t,r,b;l,t,r,b;\").\nThe map is shown instead.";
    return std::string();
}

} // namespace kv
