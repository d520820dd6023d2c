/*
 * Turns text, read from a regular file, a string in memory or one loaded line, into tokens held
 * one at a time. Open or OpenText primes the first token through ReadLine. NextToken then
 * alternates SkipLineEnds and Scan. Each file line passes through LoadNextFileLine and LoadBytes
 * into m_line, where Scan walks it through m_pos and fills m_code, m_text and m_number. Keywords
 * come from the one KeywordTable, and user symbols live per tokenizer in m_symbols. Close or a new
 * tokenizer resets everything.
 */
#include "base/text/CTokenizer.h"

#include "base/text/TextProbe.h"
#include "platform/CLocale.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <cstring>

namespace kv {

// Each X(name, id) of the keyword list becomes an entry such as {"ColorList", 100}, and the list
// ends with an empty-named entry that the searches stop at.
#define KV_KEYWORD_ENTRY(name, id) {#name, id},
const KeywordEntry KeywordTable[] = {KV_TOKENIZER_KEYWORDS(KV_KEYWORD_ENTRY){"", 0}};
#undef KV_KEYWORD_ENTRY
// Ties the table's length to kKeywordCount plus the closing entry, so adding a keyword without
// updating the count fails to compile.
static_assert(sizeof(KeywordTable) / sizeof(KeywordTable[0]) == kKeywordCount + 1);

namespace {

// Character classes of the C locale, whatever locale the program runs in.
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }
bool IsBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// Adding 32 maps 'A'..'Z' onto 'a'..'z' in ASCII; every other byte is returned unchanged.
unsigned char Lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

// Checks name[i] for its end before comparing, so a word longer than the name never reads past it;
// the final test rejects names longer than the word. For example, "sea" against "SeaColor" matches
// three letters and then fails on 'C'.
bool EqualIgnoringCase(const char* word, std::size_t length, const char* name)
{
    for (std::size_t i = 0; i < length; ++i) {
        if (name[i] == '\0' || Lower(static_cast<unsigned char>(word[i])) != Lower(static_cast<unsigned char>(name[i])))
            return false;
    }
    return name[length] == '\0';
}

// Linear search in table order, so the first entry whose spelling matches (ignoring case) wins.
// "COLORLIST" gives 100; a word matching no entry is an identifier.
int LookupKeyword(const char* word, std::size_t length)
{
    for (const KeywordEntry* e = KeywordTable; e->name[0] != '\0'; ++e)
        if (EqualIgnoringCase(word, length, e->name))
            return e->id;
    return kTokIdentifier;
}

// Characters outside this switch (and '.', handled by Scan) become kTokChar, with the character
// itself as the token text.
int PunctuationCode(unsigned char c)
{
    switch (c) {
    case '@': return kTokAt;
    case ':': return kTokColon;
    case ',': return kTokComma;
    case '{': return kTokLeftBrace;
    case '(': return kTokLeftParen;
    case '[': return kTokLeftBracket;
    case '%': return kTokPercent;
    case '?': return kTokQuestion;
    case '}': return kTokRightBrace;
    case ')': return kTokRightParen;
    case ']': return kTokRightBracket;
    case '+': return kTokPlus;
    case '/': return kTokSlash;
    case '*': return kTokStar;
    case '-': return kTokMinus;
    default: return kTokChar;
    }
}

// The divisor of an angle unit written right after a number, or 0 when c is no unit.
double AngleUnitDivisor(unsigned char c)
{
    switch (c) {
    case 'D': case 'd': return 1.0;
    case '\'': case 'M': case 'm': return 60.0;
    case '"': case 'S': case 's': return 3600.0;
    default: return 0.0;
    }
}

// Length of the number part at p: digits, an optional point, digits, then an optional
// exponent letter, an optional minus and digits.
std::size_t NumberPartLength(const char* p)
{
    // For "1.5e-3x" this stops at 'x' and gives 6. A second point or a plus sign after the
    // exponent letter ends the number part.
    const char* q = p;
    while (IsDigit(static_cast<unsigned char>(*q)))
        ++q;
    if (*q == '.')
        ++q;
    while (IsDigit(static_cast<unsigned char>(*q)))
        ++q;
    if (*q == 'e' || *q == 'E') {
        ++q;
        if (*q == '-')
            ++q;
        while (IsDigit(static_cast<unsigned char>(*q)))
            ++q;
    }
    return static_cast<std::size_t>(q - p);
}

bool StartsNumber(const char* p)
{
    // A point starts a number only when a digit follows it, so ".5" is a number and a lone "." is
    // kTokPoint.
    return IsDigit(static_cast<unsigned char>(p[0])) || (p[0] == '.' && IsDigit(static_cast<unsigned char>(p[1])));
}

double NumberPartValue(const char* p, std::size_t length)
{
    // The number part comes from one line, so it is at most kMaxLineChars bytes and fits here with
    // its terminator.
    char buffer[CTokenizer::kMaxLineChars + 1];
    std::memcpy(buffer, p, length);
    buffer[length] = '\0';
    return StrToDoubleC(buffer, nullptr);
}

} // namespace

// Table entries are searched first, so a keyword's spelling takes precedence. The switch covers
// the punctuation codes; both minus codes are spelled "-".
const char* KeywordName(int id)
{
    for (const KeywordEntry* e = KeywordTable; e->name[0] != '\0'; ++e)
        if (e->id == id)
            return e->name;
    switch (id) {
    case kTokAt: return "@";
    case kTokColon: return ":";
    case kTokComma: return ",";
    case kTokCommentEnd: return "*/";
    case kTokCommentBegin: return "/*";
    case kTokLineComment: return "//";
    case kTokLeftBrace: return "{";
    case kTokLeftParen: return "(";
    case kTokLeftBracket: return "[";
    case kTokQuestion: return "?";
    case kTokRightBrace: return "}";
    case kTokRightParen: return ")";
    case kTokRightBracket: return "]";
    case kTokPlus: return "+";
    case kTokSlash: return "/";
    case kTokStar: return "*";
    case kTokMinus:
    case kTokUnaryMinus: return "-";
    default: return "";
    }
}

CTokenizer::CTokenizer() { Reset(); }

CTokenizer::~CTokenizer()
{
    if (m_file)
        std::fclose(m_file);
}

void CTokenizer::Reset()
{
    // Clearing both buffers leaves GetTokenText empty and the line buffer terminated before
    // anything is read.
    m_symbols.clear();
    std::memset(m_text, 0, sizeof(m_text));
    m_textLength = 0;
    m_code = kTokEnd;
    m_number = 0.0;
    m_file = nullptr;
    m_lineCount = 0;
    std::memset(m_line, 0, sizeof(m_line));
    m_pos = 0;
    m_stripLineComments = false;
}

// On success the current token is already the first token of the file, or kTokEnd when there is
// none.
int CTokenizer::Open(const std::string& path, bool stripLineComments, std::string* reason)
{
    if (m_file) {
        if (reason)
            *reason = "a file is already open";
        return -1;
    }
    // Only a regular file: a folder has no text, a FIFO would wait for a writer and a
    // device such as /dev/zero never ends.
    std::FILE* f = OpenRegularFile(path, reason);
    if (!f)
        return -2;
    // A file that fails the text probe is closed here, so m_file is never set for it.
    if (!StartsAsText(f)) {
        std::fclose(f);
        if (reason)
            *reason = kNotTextReason;
        return kNotText;
    }
    m_file = f;
    m_stripLineComments = stripLineComments;
    m_lineCount = 0;
    ReadLine();
    return 0;
}

int CTokenizer::OpenText(const std::string& text, bool stripLineComments)
{
    if (m_file)
        return -1;
    // Empty text is replaced by a single line feed, so the stream is never opened over zero bytes.
    // The copy is kept in m_memoryText because the stream reads from that buffer until the next
    // OpenText.
    m_memoryText = text.empty() ? std::string(1, '\n') : text;
    std::FILE* f = fmemopen(m_memoryText.data(), m_memoryText.size(), "r");
    if (!f)
        return -2;
    m_file = f;
    m_stripLineComments = stripLineComments;
    m_lineCount = 0;
    ReadLine();
    return 0;
}

int CTokenizer::Close()
{
    if (!m_file)
        return -1;
    std::fclose(m_file);
    m_file = nullptr;
    // Reset also drops the user symbols, so they do not carry over to the next file.
    Reset();
    return 0;
}

void CTokenizer::SetEndOfInput()
{
    m_code = kTokEnd;
    m_text[0] = '\0';
    m_textLength = 0;
    // Both terminators are cleared, matching the double terminator LoadBytes writes.
    m_line[0] = m_line[1] = '\0';
    m_pos = 0;
}

bool CTokenizer::LoadNextFileLine()
{
    if (!m_file)
        return false;
    // One read takes at most kMaxLineChars bytes, up to and including a line feed; the rest of
    // a longer physical line is left for the next read.
    char buffer[kMaxLineChars];
    std::size_t n = 0;
    // Stops after a line feed or after kMaxLineChars bytes. A longer physical line is split, and
    // its rest is counted as a new line by the caller.
    while (n < sizeof(buffer)) {
        const int c = std::getc(m_file);
        if (c == EOF)
            break;
        buffer[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    // A last line with no line feed still counts; only a read that gets nothing at all ends the
    // input.
    if (n == 0)
        return false;
    LoadBytes(buffer, n);
    return true;
}

const char* CTokenizer::ReadLine()
{
    // LoadBytes has already scanned the line's first token, so SkipLineEnds only moves on when
    // that line was blank.
    if (!LoadNextFileLine()) {
        SetEndOfInput();
        return nullptr;
    }
    SkipLineEnds();
    // SkipLineEnds counts the lines it skipped, and this counts the line read here. For example,
    // two blank lines then "x" leave the count at 3.
    ++m_lineCount;
    return m_line;
}

int CTokenizer::LoadLine(const char* text)
{
    // strnlen keeps the scan within kMaxLineChars even without a terminator. A null text loads as
    // an empty line, whose code is kTokEndOfLine.
    const std::size_t length = text ? strnlen(text, kMaxLineChars) : 0;
    LoadBytes(text ? text : "", length);
    return m_code;
}

void CTokenizer::LoadBytes(const char* text, std::size_t length)
{
    // Clamping keeps both terminators inside m_line, which has kMaxLineChars + 2 bytes.
    length = std::min<std::size_t>(length, kMaxLineChars);
    std::memcpy(m_line, text, length);
    // Control characters (line ends, tabs, NUL bytes included) read as blanks.
    for (std::size_t i = 0; i < length; ++i)
        if (IsControl(static_cast<unsigned char>(m_line[i])))
            m_line[i] = ' ';
    m_line[length] = '\0';
    // Runs after control characters are blanked, so the cut applies to the line's visible text.
    if (m_stripLineComments)
        if (char* comment = std::strstr(m_line, "//"))
            *comment = '\0';
    m_line[length + 1] = '\0';
    m_pos = 0;
    Scan();
}

void CTokenizer::SkipLineEnds()
{
    for (;;) {
        // Each line loaded here is scanned by LoadBytes, so the loop repeats while lines are
        // blank.
        if (m_code == kTokEndOfLine || m_code == kTokLineComment) {
            if (!LoadNextFileLine()) {
                SetEndOfInput();
                return;
            }
            ++m_lineCount;
        } else if (m_code == kTokCommentBegin) {
            // A block comment runs, across lines, to its end mark; the token after it counts.
            while (m_code != kTokCommentEnd && m_code != kTokEnd) {
                if (Scan() == kTokEndOfLine) {
                    if (!LoadNextFileLine()) {
                        SetEndOfInput();
                        return;
                    }
                    ++m_lineCount;
                }
            }
            if (m_code == kTokCommentEnd)
                Scan();
        } else {
            return;
        }
    }
}

int CTokenizer::NextToken()
{
    SkipLineEnds();
    // A scan that reaches the line's end is crossed at once, so callers see kTokEndOfLine only
    // through Scan, never as NextToken's result.
    const int code = Scan();
    if (code == kTokEndOfLine || code == kTokCommentBegin || code == kTokLineComment)
        SkipLineEnds();
    return m_code;
}

void CTokenizer::AppendText(const char* begin, std::size_t length)
{
    // Text past kMaxTokenChars is dropped here, but callers still advance m_pos over it, so the
    // rest of a long token is consumed.
    const std::size_t room = kMaxTokenChars - m_textLength;
    const std::size_t n = std::min(length, room);
    std::memcpy(m_text + m_textLength, begin, n);
    m_textLength += n;
    m_text[m_textLength] = '\0';
}

int CTokenizer::Scan()
{
    m_text[0] = '\0';
    m_textLength = 0;
    m_number = 0.0;
    // kTokEndOfLine is the default result: a line with only blanks left returns it with empty
    // text.
    m_code = kTokEndOfLine;
    const char* p = m_line + m_pos;
    while (IsBlank(static_cast<unsigned char>(*p)))
        ++p;
    m_pos = static_cast<std::size_t>(p - m_line);
    const auto c = static_cast<unsigned char>(*p);
    if (c == '\0')
        return m_code;

    if (IsLetter(c) || c == '_') {
        const char* q = p;
        while (IsLetter(static_cast<unsigned char>(*q)) || IsDigit(static_cast<unsigned char>(*q)) || *q == '_')
            ++q;
        const auto length = static_cast<std::size_t>(q - p);
        AppendText(p, length);
        m_code = LookupKeyword(p, length);
        // Advances by the full word length even when AppendText kept only part of it.
        m_pos += length;
    } else if (StartsNumber(p)) {
        ScanNumber();
    } else if (c == '"' || c == '\'') {
        // A string runs to the same quote character or to the end of the line; an unterminated
        // string takes the rest of the line and is still kTokString.
        const char* q = p + 1;
        while (*q != '\0' && *q != static_cast<char>(c))
            ++q;
        AppendText(p + 1, static_cast<std::size_t>(q - p - 1));
        if (*q == static_cast<char>(c))
            ++q;
        m_code = kTokString;
        m_pos = static_cast<std::size_t>(q - m_line);
    } else {
        AppendText(p, 1);
        m_code = c == '.' ? kTokPoint : PunctuationCode(c);
        ++m_pos;
    }
    return m_code;
}

void CTokenizer::ScanNumber()
{
    const char* p = m_line + m_pos;
    std::size_t length = NumberPartLength(p);
    double value = NumberPartValue(p, length);
    AppendText(p, length);
    p += length;

    // Angle notation: parts followed directly by a unit add up (12d30m is 12.5). A part without
    // a unit after an angle is not part of it and starts the next token.
    double divisor = AngleUnitDivisor(static_cast<unsigned char>(*p));
    // Trace "12d30m": 12 / 1 gives 12. The next part 30 has unit 'm', so 30 / 60 is added, making
    // 12.5, and the text is "12d30m". For "12d 5", the 5 has no unit, so the scan stops there and
    // 5 starts the next token.
    if (divisor != 0.0) {
        double sum = 0.0;
        for (;;) {
            sum += value / divisor;
            const char* unitStart = p++;
            // Blanks after a unit are consumed and kept in the text, so the next part may be
            // separated by spaces.
            while (IsBlank(static_cast<unsigned char>(*p)))
                ++p;
            AppendText(unitStart, static_cast<std::size_t>(p - unitStart));
            if (!StartsNumber(p))
                break;
            length = NumberPartLength(p);
            // The unit is checked before the part's value is taken, so a part without a unit is
            // left for the next token.
            divisor = AngleUnitDivisor(static_cast<unsigned char>(p[length]));
            if (divisor == 0.0)
                break;
            value = NumberPartValue(p, length);
            AppendText(p, length);
            p += length;
        }
        value = sum;
    }
    m_number = value;
    m_code = kTokNumber;
    m_pos = static_cast<std::size_t>(p - m_line);
}

// For the line "Gamma  1.8  " this gives "1.8". It reads the whole buffered line, not the current
// token, so it works wherever the scan is.
std::string CTokenizer::GetLineValueText() const
{
    const char* p = m_line;
    while (IsBlank(static_cast<unsigned char>(*p)))
        ++p;
    while (*p != '\0' && !IsBlank(static_cast<unsigned char>(*p)))
        ++p;
    while (IsBlank(static_cast<unsigned char>(*p)))
        ++p;
    const char* end = p + std::strlen(p);
    while (end > p && IsBlank(static_cast<unsigned char>(end[-1])))
        --end;
    return std::string(p, end);
}

std::string CTokenizer::GetKeywordName(int id) const
{
    // Ids from kFirstUserSymbol index m_symbols; an id past the vector gives the empty text.
    if (id >= kFirstUserSymbol) {
        const auto index = static_cast<std::size_t>(id - kFirstUserSymbol);
        return index < m_symbols.size() ? m_symbols[index] : std::string();
    }
    return KeywordName(id);
}

namespace {
// 0 for a user symbol id, -1 below the range, -2 above it.
int CheckSymbolId(int id) { return id < kFirstUserSymbol ? -1 : id > kLastUserSymbol ? -2 : 0; }
} // namespace

int CTokenizer::SetSymbol(int id, const std::string& text)
{
    if (const int bad = CheckSymbolId(id))
        return bad;
    const auto index = static_cast<std::size_t>(id - kFirstUserSymbol);
    // Growing fills the skipped slots with empty texts. For example, setting 2050 on an empty list
    // makes three slots, and ClearSymbol(2048) then returns 0, not -3.
    if (index >= m_symbols.size())
        m_symbols.resize(index + 1);
    m_symbols[index] = text;
    return 0;
}

int CTokenizer::ClearSymbol(int id)
{
    if (const int bad = CheckSymbolId(id))
        return bad;
    const auto index = static_cast<std::size_t>(id - kFirstUserSymbol);
    if (index >= m_symbols.size())
        return -3;
    m_symbols[index].clear();
    return 0;
}

std::string QuoteTokenString(const std::string& name)
{
    std::string text = name;
    // Control characters become blanks because a line break would split the token across lines.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    if (text.find('"') == std::string::npos)
        return '"' + text + '"';
    if (text.find('\'') == std::string::npos)
        return '\'' + text + '\'';
    // When both quote kinds occur, a"b'c becomes "a'b'c": the double quotes turn into apostrophes
    // and the text is put in double quotes.
    std::replace(text.begin(), text.end(), '"', '\'');
    return '"' + text + '"';
}

} // namespace kv
