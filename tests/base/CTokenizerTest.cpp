/*
 * Tests for CTokenizer, which turns lines from a file or an in-memory text into a stream of coded
 * tokens carrying text and a numeric value. Each test drives the scanner with a loaded line, a
 * temporary file or a random buffer, and drains it with the helpers below. Open and OpenText load
 * the first line at once, so GetToken is valid right after a successful open. The tests also check
 * how user symbols are registered, how lines and tokens are cut to size, and how files whose first
 * bytes hold a NUL are refused.
 */
#include "base/text/CTokenizer.h"
#include "base/text/TextProbe.h"

#include "TimeBound.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <sys/stat.h>
#include <string>
#include <vector>

using namespace kv;

namespace {

// Snapshot of one token; operator== compares the number exactly, so tests whose values are not
// exact in binary (12.51 and the like) compare the fields one by one with EXPECT_DOUBLE_EQ
// instead.
struct Tok {
    int code;
    std::string text;
    double number;
    bool operator==(const Tok& o) const { return code == o.code && text == o.text && number == o.number; }
};

// Lets gtest print a whole token when an EXPECT_EQ on Tok or a vector of them fails.
std::ostream& operator<<(std::ostream& os, const Tok& t) { return os << "{" << t.code << ", \"" << t.text << "\", " << t.number << "}"; }

// Collects tokens until kTokEnd; the limit stops a scanner that never reaches the end from filling
// memory.
std::vector<Tok> Drain(CTokenizer& t, std::size_t limit = 100000)
{
    std::vector<Tok> out;
    while (t.GetToken() != kTokEnd && out.size() < limit) {
        // The current token is recorded before NextToken moves on, so the first token loaded by
        // LoadLine or Open is included.
        out.push_back({t.GetToken(), t.GetTokenText(), t.GetNumber()});
        t.NextToken();
    }
    return out;
}

std::vector<Tok> LineTokens(const char* line)
{
    CTokenizer t;
    t.LoadLine(line);
    return Drain(t);
}

std::string WriteFile(const std::string& name, const std::string& bytes)
{
    // The test's own temporary folder (TMPDIR names it while the test runs).
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

} // namespace

TEST(KeywordTable, EveryNameReadsBackAsItsIdInAnyCase)
{
    std::set<std::string> names;
    int count = 0;
    // The table ends at an entry with an empty name; count counts only the entries before it.
    for (const KeywordEntry* e = KeywordTable; e->name[0] != '\0'; ++e, ++count) {
        // insert returns false for a repeated name, which would make one spelling ambiguous.
        EXPECT_TRUE(names.insert(e->name).second) << e->name;
        EXPECT_EQ(KeywordName(e->id), std::string(e->name));
        std::string upper = e->name, lower = e->name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        CTokenizer t;
        EXPECT_EQ(t.LoadLine(upper.c_str()), e->id) << upper;
        EXPECT_EQ(t.GetTokenText(), upper); // the text keeps the spelling as written
        EXPECT_EQ(t.LoadLine(lower.c_str()), e->id) << lower;
    }
    // With 123 entries, index 122 is the last real one, which the YSize check at the end relies
    // on.
    EXPECT_EQ(count, 123);

    // Ids of the readers' keywords, from each reader's list.
    const std::pair<const char*, int> known[] = {
        {"az", 60}, {"el", 61}, {"Bias", 33}, {"ColorList", 100}, {"ColorListEnd", 103}, {"SeaFloat", 115},
        {"SeaEqual", 114}, {"BlendLat", 188}, {"BlendFacingSVal", 140}, {"ClimateList", 194}, {"Misc", 199},
        {"Climate", 166}, {"Axis", 165}, {"Scale", 81}, {"NoCache", 180}, {"EndRectGrid", 184}, {"End", 187},
        {"SCurve", 47}, {"Kernel", 79}, {"XSize", 64}, {"YSize", 65}, {"GaiaParms", 198}, {"Lo", 89}};
    // A fresh temporary tokenizer for each name, so no state carries over between lookups.
    for (const auto& [name, id] : known)
        EXPECT_EQ(CTokenizer().LoadLine(name), id) << name;
    EXPECT_EQ(kw::ColorList, 100);
    EXPECT_EQ(kw::az, 60);
    EXPECT_EQ(KeywordTable[0].name, std::string("az"));
    EXPECT_EQ(KeywordTable[122].name, std::string("YSize"));
}

TEST(KeywordTable, NamesOfPunctuationAndUserSymbols)
{
    const std::pair<int, const char*> cases[] = {
        {7, "@"}, {9, ":"}, {10, ","}, {11, "*/"}, {12, "/*"}, {13, "//"}, {14, "{"}, {15, "("}, {16, "["},
        {17, ""}, {18, ""}, {19, "?"}, {20, "}"}, {21, ")"}, {22, "]"}, {23, "+"}, {24, "/"}, {25, "*"},
        {26, "-"}, {28, "-"}, {0, ""}, {4, ""}, {27, ""}, {34, ""}, {-5, ""}, {2047, ""}};
    // The cases show that punctuation ids have names, while empty ids, negative ids and ids up to
    // 2047 name nothing.
    CTokenizer t;
    for (const auto& [id, name] : cases)
        EXPECT_EQ(t.GetKeywordName(id), name) << id;

    EXPECT_EQ(t.GetKeywordName(2048), "");
    // From these results, user symbols take ids 2048 through 65535: -1 is returned at or below
    // 2047, -2 at 65536 or above, and -3 when clearing an id that holds no symbol.
    EXPECT_EQ(t.SetSymbol(2047, "x"), -1);
    EXPECT_EQ(t.SetSymbol(65536, "x"), -2);
    EXPECT_EQ(t.ClearSymbol(2047), -1);
    EXPECT_EQ(t.ClearSymbol(65536), -2);
    EXPECT_EQ(t.ClearSymbol(2050), -3);
    EXPECT_EQ(t.SetSymbol(2050, "river"), 0);
    EXPECT_EQ(t.SetSymbol(65535, "last"), 0);
    EXPECT_EQ(t.GetKeywordName(2050), "river");
    EXPECT_EQ(t.GetKeywordName(2049), "");
    EXPECT_EQ(t.GetKeywordName(65535), "last");
    EXPECT_EQ(t.ClearSymbol(2050), 0);
    EXPECT_EQ(t.GetKeywordName(2050), "");
    // ClearSymbols drops every user symbol, so later clearing of 2048 reports -3.
    t.ClearSymbols();
    EXPECT_EQ(t.GetKeywordName(65535), "");
    EXPECT_EQ(t.ClearSymbol(2048), -3);
}

TEST(CTokenizer, ScansEveryKindOfToken)
{
    // In "1e+5" the scanner stops at the '+', so "1e" reads as 1 and "+" and "5" follow. The two
    // high bytes at the end each come back alone with code 2.
    const std::vector<Tok> expect = {
        {100, "cOLORlist", 0}, {3, "ColorList2", 0}, {3, "_x1", 0},
        {4, ".5", 0.5}, {18, ".", 0}, {4, "3.25e-2", 0.0325}, {4, "7.", 7},
        {4, "1e", 1}, {23, "+", 0}, {4, "5", 5},            // '+' is not part of an exponent
        {6, "a b", 0}, {6, "it\"s", 0}, {6, "", 0},
        {7, "@", 0}, {9, ":", 0}, {10, ",", 0}, {14, "{", 0}, {15, "(", 0}, {16, "[", 0}, {17, "%", 0},
        {19, "?", 0}, {20, "}", 0}, {22, "]", 0}, {21, ")", 0}, {23, "+", 0}, {24, "/", 0}, {25, "*", 0},
        {26, "-", 0}, {2, "#", 0}, {2, "\xC3", 0}, {2, "\xA9", 0}};
    EXPECT_EQ(LineTokens("cOLORlist ColorList2 _x1 .5 . 3.25e-2 7. 1e+5 \"a b\" 'it\"s' \"\" @:,{([%?}])+/*-#\xC3\xA9"),
              expect);
}

TEST(CTokenizer, AngleSuffixesAddUp)
{
    struct Case { const char* line; std::vector<Tok> expect; };
    // Suffixes add up as degrees, minutes over 60 and seconds over 3600: 12 + 30/60 + 36/3600 =
    // 12.51, and 7200/3600 = 2.
    const Case cases[] = {
        {"12d30m", {{4, "12d30m", 12.5}}},
        {"12d 30m 36s", {{4, "12d 30m 36s", 12.51}}},
        {"90D 30' 36\"", {{4, "90D 30' 36\"", 90.51}}},
        {"5m", {{4, "5m", 5.0 / 60}}},
        {"7200S", {{4, "7200S", 2.0}}},
        {"1.5d,", {{4, "1.5d", 1.5}, {10, ",", 0}}},
        // A bare number after an angle is a number of its own.
        {"12d 30", {{4, "12d ", 12}, {4, "30", 30}}},
        {"12d30 m", {{4, "12d", 12}, {4, "30", 30}, {3, "m", 0}}},
        // A unit letter needs the number right before it.
        {"10 d", {{4, "10", 10}, {3, "d", 0}}},
        {"4x", {{4, "4", 4}, {3, "x", 0}}},
    };
    for (const Case& c : cases) {
        const std::vector<Tok> got = LineTokens(c.line);
        ASSERT_EQ(got.size(), c.expect.size()) << c.line;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].code, c.expect[i].code) << c.line;
            EXPECT_EQ(got[i].text, c.expect[i].text) << c.line;
            EXPECT_DOUBLE_EQ(got[i].number, c.expect[i].number) << c.line;
        }
    }
}

TEST(CTokenizer, ReadsFilesLineByLine)
{
    // The text holds a trailing line comment, an empty line, a line of only blanks and a carriage
    // return, a line of two control bytes, and a string with no closing quote.
    const std::string text = "Seed 5 // the seed\n\n \t \r\n\x01\x02\nColorList 'x' \"unterminated\n  End\n";
    const std::string path = WriteFile("lexer-lines.txt", text);

    CTokenizer strip;
    ASSERT_EQ(strip.Open(path, true), 0);
    // Open has already read the first line, so the count is 1 before any token is consumed.
    EXPECT_EQ(strip.GetLineCount(), 1);
    const std::vector<Tok> stripped = {{kw::Seed, "Seed", 0}, {4, "5", 5}, {kw::ColorList, "ColorList", 0},
                                       {6, "x", 0}, {6, "unterminated ", 0}, {kw::End, "End", 0}};
    EXPECT_EQ(Drain(strip), stripped);
    // Six physical lines were read in all, even though only the first, fifth and sixth yield
    // tokens.
    EXPECT_EQ(strip.GetLineCount(), 6); // blank and control-only lines are counted
    EXPECT_EQ(strip.NextToken(), kTokEnd);
    EXPECT_EQ(strip.ReadLine(), nullptr);
    EXPECT_STREQ(strip.GetTokenText(), "");

    CTokenizer keep;
    ASSERT_EQ(keep.Open(path, false), 0);
    const std::vector<Tok> kept = Drain(keep);
    ASSERT_GE(kept.size(), 6u);
    // With stripping off, "//" is not dropped as a comment; it comes out as two "/" tokens, and
    // "seed" still matches Seed because keywords ignore case.
    EXPECT_EQ(kept[2], (Tok{24, "/", 0}));
    EXPECT_EQ(kept[3], (Tok{24, "/", 0}));
    EXPECT_EQ(kept[4], (Tok{3, "the", 0}));
    EXPECT_EQ(kept[5], (Tok{kw::Seed, "seed", 0}));

    // ReadLine returns the cleaned line and moves to its first token.
    CTokenizer lines;
    ASSERT_EQ(lines.Open(path, true), 0);
    // Open consumed the first line, and ReadLine skips the blank and control-only lines, so this
    // is the fifth physical line; its line break became a trailing blank.
    const char* second = lines.ReadLine();
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second, "ColorList 'x' \"unterminated ");
    EXPECT_EQ(lines.GetToken(), kw::ColorList);

    // Open / Close results.
    EXPECT_EQ(lines.Open(path, true), -1);
    EXPECT_EQ(lines.GetToken(), kw::ColorList); // the open file stays
    lines.SetSymbol(2048, "s");
    // Close also drops user symbols; a second Close returns -1 because nothing is open.
    EXPECT_EQ(lines.Close(), 0);
    EXPECT_EQ(lines.Close(), -1);
    EXPECT_EQ(lines.GetToken(), kTokEnd);
    EXPECT_EQ(lines.GetKeywordName(2048), "");
    EXPECT_EQ(lines.Open(path + ".missing", true), -2);
    EXPECT_FALSE(lines.IsOpen());
    EXPECT_EQ(lines.Open(std::filesystem::temp_directory_path().string(), true), -2); // a directory is no text file
    EXPECT_FALSE(lines.IsOpen());
    // Nor a FIFO (it would wait for a writer) or a device that never ends: refused at once.
    const std::string fifo = path + ".fifo";
    std::filesystem::remove(fifo);
    // A FIFO with no writer would block a plain open, so Open must reject it without waiting.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& device : {fifo, std::string("/dev/zero")}) {
        EXPECT_TRUE(test::FinishesInTime(60, [&] {
            CTokenizer t;
            return t.Open(device, false) == -2 && !t.IsOpen();
        })) << device;
    }
    std::filesystem::remove(fifo);

    CTokenizer empty;
    // An empty file opens successfully but yields no line and no token.
    ASSERT_EQ(empty.Open(WriteFile("lexer-empty.txt", ""), false), 0);
    EXPECT_EQ(empty.GetToken(), kTokEnd);
    EXPECT_EQ(empty.GetLineCount(), 0);
}

TEST(CTokenizer, LongLinesAndTokensAreCutNotOverrun)
{
    // A physical line of 10000 letters arrives as lines of at most 4094 characters; each is one
    // identifier whose text keeps 2047 characters.
    const std::string path = WriteFile("lexer-long.txt", std::string(10000, 'a') + "\nSeed\n");
    CTokenizer t;
    ASSERT_EQ(t.Open(path, false), 0);
    const std::vector<Tok> toks = Drain(t);
    ASSERT_EQ(toks.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(toks[i].code, kTokIdentifier);
        // The pieces hold 4094, 4094 and 10000 - 8188 = 1812 letters; the first two are cut to
        // 2047 characters of text, and the third fits whole.
        EXPECT_EQ(toks[i].text.size(), i < 2 ? 2047u : 10000u - 2 * 4094u);
    }
    EXPECT_EQ(toks[3].code, kw::Seed);
    // Three pieces of the long line plus the Seed line.
    EXPECT_EQ(t.GetLineCount(), 4);

    // Strings and numbers longer than the token text; a string line keeps 4094 characters.
    const std::string longString = "\"" + std::string(5000, 'q') + "\" 7";
    CTokenizer s;
    EXPECT_EQ(s.LoadLine(longString.c_str()), kTokString);
    EXPECT_EQ(std::string(s.GetTokenText()), std::string(2047, 'q'));
    // The closing quote and the 7 lie past the 4094-character cut, so nothing follows the string.
    EXPECT_EQ(s.NextToken(), kTokEnd); // the rest of the text was beyond the line's 4094 characters

    const std::string digits = std::string(3000, '1') + " x";
    EXPECT_EQ(s.LoadLine(digits.c_str()), kTokNumber);
    EXPECT_EQ(std::string(s.GetTokenText()).size(), 2047u);
    // Only a lower bound is checked, so the test holds whether the value comes from all 3000
    // digits or from the 2047 that are kept.
    EXPECT_GT(s.GetNumber(), 1e299);
    EXPECT_EQ(s.NextToken(), kTokIdentifier);
}

TEST(CTokenizer, NulBytesAndRandomBytesGiveAWellFormedStream)
{
    // Past the first bytes of a file (and in a text held in memory) NUL bytes read as blanks.
    const std::string nul("Seed\0 5\0\0\nEnd", 14);
    // kTextProbeBytes leading newlines push every NUL past the bytes Open checks, so the file is
    // accepted.
    const std::string path = WriteFile("lexer-nul.txt", std::string(kTextProbeBytes, '\n') + nul);
    const std::vector<Tok> expect = {{kw::Seed, "Seed", 0}, {4, "5", 5}, {kw::End, "End", 0}};
    CTokenizer t;
    ASSERT_EQ(t.Open(path, false), 0);
    EXPECT_EQ(Drain(t), expect);
    CTokenizer m;
    ASSERT_EQ(m.OpenText(nul, false), 0);
    EXPECT_EQ(Drain(m), expect);

    // A fixed seed makes the random rounds repeat exactly from run to run.
    std::mt19937 gen(99);
    for (int round = 0; round < 20; ++round) {
        std::string bytes(20000, '\0');
        for (char& c : bytes)
            c = static_cast<char>(gen() & 0xFF);
        CTokenizer r;
        // Even rounds strip comments and odd rounds keep them, so both modes see random input.
        ASSERT_EQ(r.OpenText(bytes, round % 2 == 0), 0);
        for (const Tok& tok : Drain(r)) {
            ASSERT_LE(tok.text.size(), 2047u);
            // End-of-line codes must never reach the caller; only the codes listed next may
            // appear.
            ASSERT_NE(tok.code, kTokEndOfLine);
            ASSERT_TRUE(tok.code == 2 || tok.code == 3 || tok.code == 4 || tok.code == 6 ||
                        (tok.code >= 7 && tok.code <= 26) || (tok.code >= 33 && tok.code <= 199))
                << tok.code;
        }
        EXPECT_EQ(r.GetToken(), kTokEnd);
    }
}

TEST(CTokenizer, AFileWithANulByteNearItsStartIsNoTextAndIsRefusedAtOnce)
{
    const std::string tail = "\nSeed 5\n";
    const struct {
        const char* name;
        std::string bytes;
        int opened;
    } cases[] = {
        {"first byte", std::string(1, '\0') + tail, CTokenizer::kNotText},
        {"last probed byte", std::string(kTextProbeBytes - 1, ' ') + std::string(1, '\0') + tail, CTokenizer::kNotText},
        {"after a line that reads", "Seed 5\n" + std::string(1, '\0'), CTokenizer::kNotText},
        {"first byte past the probe", std::string(kTextProbeBytes, ' ') + std::string(1, '\0') + tail, 0},
    };
    for (const auto& c : cases) {
        CTokenizer t;
        // Each case rewrites the same file name, so a case never sees an earlier case's bytes.
        EXPECT_EQ(t.Open(WriteFile("lexer-probe.txt", c.bytes), false), c.opened) << c.name;
        EXPECT_EQ(t.IsOpen(), c.opened == 0) << c.name;
        if (c.opened == 0) {
            EXPECT_EQ(Drain(t), (std::vector<Tok>{{kw::Seed, "Seed", 0}, {4, "5", 5}})) << c.name;
        }
    }

    // A 2 GB file of zero bytes (sparse: nothing is written) is refused from its first bytes,
    // not scanned to its end as blanks; the lexer stays free for the next file.
    const std::filesystem::path zeros = std::filesystem::path(testing::TempDir()) / "lexer-zeros.bin";
    // One byte is written and the file is then extended to 2 << 30 = 2147483648 bytes, so the
    // zeros exist without being written.
    std::ofstream(zeros, std::ios::binary).put('\0');
    std::filesystem::resize_file(zeros, std::uintmax_t(2) << 30);
    CTokenizer t;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(t.Open(zeros.string(), false), CTokenizer::kNotText);
    // The time bound shows the refusal comes from the first bytes rather than from a scan of the
    // whole file.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    std::filesystem::remove(zeros);
    EXPECT_FALSE(t.IsOpen());
    // A refused Open leaves nothing open, so the same tokenizer can open the next file.
    EXPECT_EQ(t.Open(WriteFile("lexer-after.txt", "Seed 5\n"), false), 0);
    EXPECT_EQ(t.GetToken(), kw::Seed);
}
