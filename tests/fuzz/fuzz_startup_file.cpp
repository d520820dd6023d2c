// The start-up guide's file ("startup=FILE"), read as the program reads it: checked once when
// it is given, then one page (line) at a time.
// - A file with a NUL byte among its first bytes is refused as no text (-3) for every page.
// - Else page n reads (0) exactly while the file holds more than n lines of at most
//   kStartupLineChars characters (a longer line goes on as the next), then -2.
// - A page's text keeps no line end; a rectangle either holds the four numbers its group
//   gave or is the empty one, which no point lies in; a page written back as a line reads
//   to the same page.
// - The check accepts the file exactly when its first page names a picture and one of its
//   rectangles parsed; the picture's path lies beside the file when relative.
#include "FuzzSupport.h"

#include "base/text/TextProbe.h"
#include "gui/app/StartupFile.h"

#include <climits>
#include <cstring>

using namespace kv;

namespace {

// How many lines a reader through a buffer of kStartupLineChars characters finds.
int BufferedLines(const uint8_t* data, size_t size)
{
    int lines = 0;
    size_t at = 0;
    while (at < size) {
        size_t taken = 0;
        while (at < size && taken < static_cast<size_t>(kStartupLineChars)) {
            ++taken;
            if (data[at++] == '\n')
                break;
        }
        ++lines;
    }
    return lines;
}

bool IsEmptyRect(const StartupRect& r)
{
    const StartupRect none;
    return r.left == none.left && r.top == none.top && r.right == none.right && r.bottom == none.bottom;
}

std::string Group(const StartupRect& r)
{
    if (IsEmptyRect(r))
        return ";";
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ";";
}

bool SameRect(const StartupRect& a, const StartupRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

void CheckRect(const StartupRect& r)
{
    if (IsEmptyRect(r)) {
        for (int x : {INT_MIN, -2, -1, 0, 1, INT_MAX})
            for (int y : {INT_MIN, -2, -1, 0, 1, INT_MAX})
                FUZZ_CHECK(!r.Contains(x, y));
        return;
    }
    // A rectangle holds its top-left corner unless it is empty, never its far corner.
    FUZZ_CHECK(r.Contains(r.left, r.top) == (r.left < r.right && r.top < r.bottom));
    FUZZ_CHECK(!r.Contains(r.right, r.bottom));
}

void MakeSeeds(const fuzz::SeedWriter& out)
{
    out.Add("guide.txt", "page1.bmp;400,300,500,370;0,300,100,370;450,0,512,40;\n"
                         "page2.bmp;400,300,500,370;0,300,100,370;450,0,512,40;\r\n"
                         "/abs/page3.png;1,2,3,4;;-5, 6 ,7,8;\n");
    out.Add("odd.txt", "only a name\n;1,2,3,4;\nx.bmp;1,2,3;a,b,c,d;2147483647,-2147483648,0,0;trailing");
    out.Add("long.txt", std::string(1500, 'p') + ";1,2,3,4;\nnext.bmp;0,0,10,10;\n");
}

} // namespace

KV_FUZZ_SEEDS(MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteScratch("guide.txt", data, size);
    const bool text = std::memchr(data, 0, std::min(size, kTextProbeBytes)) == nullptr;
    const int lines = BufferedLines(data, size);

    StartupRecord first;
    const int readFirst = ReadStartupLine(path, 0, first);
    const std::string problem = CheckStartupFile(path);
    if (!text) {
        FUZZ_CHECK(readFirst == -3);
        FUZZ_CHECK(problem.find(kNotTextReason) != std::string::npos);
        return 0;
    }
    FUZZ_CHECK(readFirst == (lines > 0 ? 0 : -2));
    const bool pages = readFirst == 0 && !first.text.empty() &&
                       !(IsEmptyRect(first.next) && IsEmptyRect(first.previous) && IsEmptyRect(first.close));
    FUZZ_CHECK(problem.empty() == pages);

    // Every page (and the one after the last) as the guide reads them when paged.
    const int pagesRead = std::min(lines, 64);
    for (int n = 0; n <= pagesRead; ++n) {
        StartupRecord page;
        const int read = ReadStartupLine(path, n, page);
        if (n >= lines) {
            FUZZ_CHECK(read == -2);
            break;
        }
        FUZZ_CHECK(read == 0);
        FUZZ_CHECK(page.text.size() <= static_cast<size_t>(kStartupLineChars));
        FUZZ_CHECK(page.text.find('\n') == std::string::npos);
        for (const StartupRect* r : {&page.next, &page.previous, &page.close})
            CheckRect(*r);
        if (page.text.find_first_of(";\r") == std::string::npos) {
            const StartupRecord again =
                ParseStartupLine(page.text + ";" + Group(page.next) + Group(page.previous) + Group(page.close) + "\n");
            FUZZ_CHECK(again.text == page.text);
            FUZZ_CHECK(SameRect(again.next, page.next) && SameRect(again.previous, page.previous) &&
                       SameRect(again.close, page.close));
        }
        const std::string picture = StartupPicturePath(path, page);
        if (!page.text.empty() && page.text[0] != '/')
            FUZZ_CHECK(picture == (fuzz::ScratchDir() / page.text).string());
        else
            FUZZ_CHECK(picture == page.text);
    }
    StartupRecord none;
    FUZZ_CHECK(ReadStartupLine(path, -1, none) == -2);
    return 0;
}
