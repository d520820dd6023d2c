// The calls in the program's source that write, copy, rename or remove a file, found by
// reading the source text. Every such call belongs to the save path (platform/AtomicFile and
// platform/AtomicFileSet); the tests read the source tree with these patterns, and the census
// of writers takes the files that use the save path from here.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace kv::test {

// Whether a call found by its name changes a file (its text from the name to the closing
// parenthesis).
using CallTest = bool (*)(const std::string& call);

// An fopen whose mode is not a literal of r, b and e alone (a mode in a variable counts).
inline bool OpensForWriting(const std::string& call)
{
    static const std::regex readOnly(R"(,\s*"[rbe]+"\s*\)$)");
    return !std::regex_search(call, readOnly);
}

// remove(path): one argument (std::remove(first, last, value) is the algorithm).
inline bool RemovesAFile(const std::string& call)
{
    static const std::regex oneArgument(R"(^[\w:]*remove\s*\((?:[^,()]|\((?:[^()]|\([^()]*\))*\))*\)$)");
    return std::regex_search(call, oneArgument);
}

struct WriteCallPattern {
    const char* name;
    const char* regex;
    CallTest counts = nullptr; // null: every match counts
};

// The ways a source file can change a file other than through the save path.
inline const std::vector<WriteCallPattern>& WriteCallPatterns()
{
    static const std::vector<WriteCallPattern> patterns = {
        {"fopen for writing", R"((?:^|[^\w.>:])(?:std::|::)?(?:fopen|fopen64|freopen|fdopen|popen)\s*\()", OpensForWriting},
        {"stream for writing", R"(\b(?:std::)?(?:w?ofstream|w?fstream|basic_ofstream|basic_fstream|filebuf)\b)"},
        {"QFile for writing", R"(\bQIODevice(?:Base)?::(?:WriteOnly|ReadWrite|Append|Truncate|NewOnly)\b)"},
        {"QSaveFile", R"(\bQSaveFile\b)"},
        {"QFile change", R"(\bQFile::(?:remove|rename|copy|link|moveToTrash|resize|setPermissions)\b)"},
        {"QDir change", R"(\bQDir\b[^;]*\.(?:remove|rename|rmdir|rmpath|removeRecursively)\s*\()"},
        {"Qt file writer", R"(\b(?:QImageWriter|QTextDocumentWriter|QTemporaryFile|QLockFile)\b)"},
        {"picture saved by name", R"(\.save\s*\(\s*[^)\s])"},
        {"QSettings", R"(\bQSettings\b)"},
        {"filesystem change",
         R"(\b(?:std::filesystem|filesystem|fs)::(?:copy|copy_file|copy_symlink|rename|remove|remove_all|resize_file|create_symlink|create_directory_symlink|create_hard_link|permissions)\s*\()"},
        {"C file call",
         R"((?:^|[^\w.>:])(?:std::|::)?(?:rename|renameat|renameat2|unlink|unlinkat|rmdir|truncate|ftruncate|creat|mkstemp|mkstemps|mkostemp|mkostemps|tmpfile|chmod|fchmod|chown|fchown|lchown)\s*\()"},
        {"C remove", R"((?:^|[^\w.>:])(?:std::|::)?remove\s*\()", RemovesAFile},
        {"C link call", R"(::(?:link|linkat|symlink|symlinkat)\s*\()"},
        {"open for writing", R"(\b(?:open|openat|open64)\s*\([^;]*\bO_(?:WRONLY|RDWR|CREAT|TRUNC|APPEND)\b)"},
    };
    return patterns;
}

// The text with comments, the insides of string and character literals and #include lines
// blanked (line breaks and the quotes kept, so that offsets give the same lines and places).
inline std::string CodeOnly(const std::string& text)
{
    std::string out = text;
    enum { kCode, kLine, kBlock, kString, kChar } state = kCode;
    for (size_t i = 0; i < out.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        switch (state) {
        case kCode:
            if (c == '/' && next == '/') {
                state = kLine;
                out[i] = ' ';
            } else if (c == '/' && next == '*') {
                state = kBlock;
                out[i] = ' ';
            } else if (c == 'R' && next == '"' && (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])))) {
                // A raw string: to its closing )delimiter".
                const size_t open = text.find('(', i + 2);
                if (open == std::string::npos)
                    break;
                const std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
                const size_t end = std::min(text.find(close, open), text.size());
                for (size_t k = open + 1; k < end; ++k)
                    if (out[k] != '\n')
                        out[k] = ' ';
                i = end == text.size() ? text.size() : end + close.size() - 1;
            } else if (c == '"') {
                state = kString;
            } else if (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(text[i - 1])))) {
                state = kChar; // a digit separator (1'000) is no character literal
            }
            break;
        case kLine:
            if (c == '\n')
                state = kCode;
            else
                out[i] = ' ';
            break;
        case kBlock:
            if (c == '*' && next == '/') {
                out[i] = out[i + 1] = ' ';
                ++i;
                state = kCode;
            } else if (c != '\n') {
                out[i] = ' ';
            }
            break;
        case kString:
        case kChar:
            if (c == '\\') {
                out[i] = ' ';
                if (i + 1 < out.size() && next != '\n')
                    out[++i] = ' ';
            } else if (c == (state == kString ? '"' : '\'')) {
                state = kCode;
            } else if (c == '\n') {
                state = kCode;
            } else {
                out[i] = ' ';
            }
            break;
        }
    }
    // #include lines name headers (<fstream>), not calls.
    static const std::regex include(R"((^|\n)[ \t]*#[ \t]*include[^\n]*)");
    std::string result;
    std::sregex_iterator it(out.begin(), out.end(), include), end;
    size_t at = 0;
    for (; it != end; ++it) {
        const size_t from = static_cast<size_t>(it->position()) + it->str(1).size();
        result += out.substr(at, from - at);
        result += std::string(static_cast<size_t>(it->length()) - it->str(1).size(), ' ');
        at = static_cast<size_t>(it->position() + it->length());
    }
    return result + out.substr(at);
}

struct WriteCall {
    std::string file;
    int line = 0;
    std::string pattern;
    std::string text; // the line
};

// The call's text (from `text`) from `from` (its name) to its closing parenthesis, at most
// to the `;`; the parentheses are counted in `code`, where literals are blank.
inline std::string CallText(const std::string& code, const std::string& text, size_t from)
{
    const size_t open = code.find('(', from);
    if (open == std::string::npos)
        return text.substr(from, 80);
    int depth = 0;
    for (size_t i = open; i < code.size(); ++i) {
        if (code[i] == '(')
            ++depth;
        else if (code[i] == ')' && --depth == 0)
            return text.substr(from, i + 1 - from);
        else if (code[i] == ';')
            break;
    }
    return text.substr(from, std::min<size_t>(code.size() - from, 200));
}

// The write calls in `text` (a source file's, named `file` in the results).
inline std::vector<WriteCall> FindWriteCalls(const std::string& text, const std::string& file)
{
    const std::string code = CodeOnly(text);
    std::vector<WriteCall> found;
    for (const WriteCallPattern& p : WriteCallPatterns()) {
        const std::regex re(p.regex);
        for (std::sregex_iterator it(code.begin(), code.end(), re), end; it != end; ++it) {
            size_t at = static_cast<size_t>(it->position());
            // A match that begins with the character before the name starts after it.
            while (at < code.size() && !(std::isalnum(static_cast<unsigned char>(code[at])) || code[at] == '_' ||
                                         code[at] == ':' || code[at] == '.'))
                ++at;
            if (p.counts != nullptr) {
                std::string call = CallText(code, text, at);
                std::replace(call.begin(), call.end(), '\n', ' ');
                if (!p.counts(call))
                    continue;
            }
            const int line = 1 + static_cast<int>(std::count(code.begin(), code.begin() + static_cast<long>(at), '\n'));
            if (!found.empty() && found.back().line == line && found.back().pattern == p.name)
                continue; // one a line and kind
            WriteCall c;
            c.file = file;
            c.line = line;
            c.pattern = p.name;
            const size_t lineStart = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
            c.text = text.substr(lineStart, text.find('\n', at) - lineStart);
            found.push_back(c);
        }
    }
    return found;
}

inline std::string ReadSource(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The source files under `root` (C++ sources and headers), by their paths relative to it.
inline std::vector<std::string> SourceFiles(const std::filesystem::path& root)
{
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        const std::string ext = e.path().extension().string();
        if (e.is_regular_file() && (ext == ".cpp" || ext == ".h" || ext == ".cc" || ext == ".hpp" || ext == ".c"))
            files.push_back(std::filesystem::relative(e.path(), root).generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The save path itself: the one place that may make those calls.
inline bool IsSavePath(const std::string& relative)
{
    return relative == "platform/AtomicFile.cpp" || relative == "platform/AtomicFileSet.cpp";
}

// The files under `root` (relative paths) that write files through the save path: they hold
// an AtomicFile or rename through it. Each is a writer the census holds to the rules.
inline std::set<std::string> SavePathUsers(const std::filesystem::path& root)
{
    // A rename writes its target by the save rules; a removal writes nothing.
    static const std::regex use(R"(\bAtomicFile\s+[A-Za-z_]\w*\s*[;({]|\bAtomicFile::Rename\s*\()");
    std::set<std::string> users;
    for (const std::string& file : SourceFiles(root)) {
        if (file.rfind("platform/", 0) == 0)
            continue;
        const std::string code = CodeOnly(ReadSource(root / file));
        if (std::regex_search(code, use))
            users.insert(file);
    }
    return users;
}

} // namespace kv::test
