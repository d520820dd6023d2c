/*
 * Keeps the profile as an INI file. The file is read once at construction into sections of
 * key/value strings, which are then read and changed under a lock. The whole text is written back
 * through an atomic file by Sync and by the destructor, only when some value differs. Section and
 * key names are escaped and values quoted and escaped so that they read back as written, and the
 * unnamed section is written as [General]. A file that cannot be read, is not text or is too large
 * sets m_problem and is never written over. A failed write shows one message; later failures stay
 * silent.
 */
#include "gui/app/ProfileSettings.h"

#include "base/MessageService.h"
#include "base/text/TextProbe.h"
#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"

#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace kv {

namespace {

constexpr char kGeneral[] = "General";
// Upper-case hex digits for the "%XX" and "\xHH" forms.
constexpr char kHex[] = "0123456789ABCDEF";

bool IsPlainNameByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

// A section or key name: "/" as "\", other bytes but the plain ones as "%XX".
std::string EscapedName(const std::string& name)
{
    std::string out;
    for (unsigned char c : name) {
        // A name such as "a/b c" is written as "a\b%20c"; UnescapedName maps "\" back to "/".
        if (c == '/') {
            out += '\\';
        } else if (IsPlainNameByte(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Encodes a code point in one to three UTF-8 bytes; four hex digits reach at most 0xFFFF, so no
// four-byte form is needed. For example, 0xE9 gives 0xC3 0xA9.
void AppendUtf8(std::string& out, unsigned code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The name back from its written form ("%XX", "%UXXXX" and "\" for "/").
std::string UnescapedName(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            out += '/';
        } else if (c == '%' && i + 5 < text.size() && text[i + 1] == 'U' &&
                   std::all_of(text.begin() + static_cast<long>(i) + 2, text.begin() + static_cast<long>(i) + 6,
                               [](char h) { return HexValue(h) >= 0; })) {
            unsigned code = 0;
            for (size_t k = i + 2; k < i + 6; ++k)
                code = code * 16 + static_cast<unsigned>(HexValue(text[k]));
            AppendUtf8(out, code);
            i += 5;
        } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string EscapedValue(const std::string& value)
{
    // Reading trims blanks outside quotes, so a value with a leading or trailing blank is quoted
    // to keep it.
    bool quote = !value.empty() && (value.front() == ' ' || value.front() == '\t' || value.back() == ' ' ||
                                    value.back() == '\t');
    // A value starting with '@' gets one more '@' in front, so "@x" is written "@@x";
    // UnescapedValue drops that first '@' again.
    std::string body = value.rfind('@', 0) == 0 ? "@" : "";
    for (unsigned char c : value) {
        switch (c) {
        case '\\': body += "\\\\"; break;
        case '"': body += "\\\""; break;
        case '\n': body += "\\n"; break;
        case '\r': body += "\\r"; break;
        case '\t': body += "\\t"; break;
        case ';':
        case ',':
        case '=':
            // These characters are kept as they are but force quotes around the whole value.
            quote = true;
            body += static_cast<char>(c);
            break;
        default:
            // Other control bytes are written as "\x" and two hex digits.
            if (c < 0x20 || c == 0x7F) {
                body += "\\x";
                body += kHex[c >> 4];
                body += kHex[c & 15];
            } else {
                body += static_cast<char>(c);
            }
        }
    }
    return quote ? "\"" + body + "\"" : body;
}

std::string Trimmed(const std::string& text)
{
    const size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return std::string();
    // Both ends are cut at the first and last non-blank; an all-blank line gives the empty string.
    return text.substr(begin, text.find_last_not_of(" \t\r") + 1 - begin);
}

// A value as written: quoted parts taken whole, escapes read, blanks outside quotes at the
// ends dropped.
std::string UnescapedValue(const std::string& written)
{
    const std::string text = Trimmed(written);
    std::string out;
    bool quoted = false;
    // Starts after the first '@' of a leading "@@", undoing EscapedValue's prefix.
    size_t i = text.rfind("@@", 0) == 0 ? 1 : 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            // The quote marks themselves are dropped, so "\" a \"" reads as " a " with its blanks.
            quoted = !quoted;
        } else if (c == '\\' && i + 1 < text.size()) {
            const char e = text[++i];
            switch (e) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'a': out += '\a'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'v': out += '\v'; break;
            case '0': out += '\0'; break;
            case 'x': {
                unsigned code = 0;
                int digits = 0;
                // Takes at most four hex digits, so the code point stays within what AppendUtf8
                // encodes.
                while (i + 1 < text.size() && HexValue(text[i + 1]) >= 0 && digits < 4) {
                    code = code * 16 + static_cast<unsigned>(HexValue(text[++i]));
                    ++digits;
                }
                AppendUtf8(out, code);
                break;
            }
            default: out += e; break; // \\, \", \', \?
            }
        } else {
            out += c;
        }
    }
    return out;
}

std::string DefaultPath()
{
    // The path is the platform's generic configuration folder, then kOrganisation, then
    // kApplication with ".ini".
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString() + "/" +
           ProfileSettings::kOrganisation + "/" + ProfileSettings::kApplication + ".ini";
}

} // namespace

// Lines are split at '\n' and trimmed, which also drops a '\r'. Comment lines, lines without '='
// and empty keys are skipped. A key seen again in the same section replaces the earlier value.
ProfileSettings::Values ProfileSettings::ParseIni(const std::string& text)
{
    Values values;
    std::string section;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = Trimmed(text.substr(at, end - at));
        at = end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[') {
            const size_t close = line.find(']');
            // A section line without ']' takes the rest of the line as its name.
            const std::string name = UnescapedName(line.substr(1, (close == std::string::npos ? line.size() : close) - 1));
            // "[General]" is the unnamed section, and "[%General]" is a section really named
            // General; FormatIni writes these two forms the other way round.
            section = name == kGeneral ? std::string() : name == std::string("%") + kGeneral ? kGeneral : name;
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = UnescapedName(Trimmed(line.substr(0, equals)));
        if (!key.empty())
            values[section][key] = UnescapedValue(line.substr(equals + 1));
    }
    return values;
}

std::string ProfileSettings::FormatIni(const Values& values)
{
    std::string text;
    // The values without a section first, under [General].
    auto write = [&](const std::string& section, const std::map<std::string, std::string>& keys) {
        if (keys.empty())
            return;
        if (!text.empty())
            text += '\n';
        // Sections with no keys are not written, and a blank line separates each section from the
        // one before.
        text += "[" + (section.empty() ? std::string(kGeneral) : section == kGeneral ? "%" + section : EscapedName(section)) +
                "]\n";
        for (const auto& [key, value] : keys)
            text += EscapedName(key) + "=" + EscapedValue(value) + "\n";
    };
    // The unnamed section is written first so that its [General] heading comes before any other.
    if (auto general = values.find(std::string()); general != values.end())
        write(general->first, general->second);
    for (const auto& [section, keys] : values)
        if (!section.empty())
            write(section, keys);
    return text;
}

ProfileSettings::ProfileSettings() : m_path(DefaultPath())
{
    Read();
}

ProfileSettings::ProfileSettings(const QString& iniPath) : m_path(iniPath.toStdString())
{
    Read();
}

ProfileSettings::~ProfileSettings()
{
    // Quietly: the window that would show a message may be gone.
    std::lock_guard lock(m_lock);
    // Set first so that a failed final write shows no message.
    m_failed = true;
    WriteLocked();
}

void ProfileSettings::Read()
{
    struct stat st;
    // Only a missing file counts as a first run; any other lstat failure still goes on to the
    // open, which reports the reason.
    if (lstat(m_path.c_str(), &st) != 0 && errno == ENOENT)
        return; // a first run: the file is made at the first write
    std::string unopened;
    std::FILE* file = OpenRegularFile(m_path, &unopened);
    if (file == nullptr) {
        m_problem = "Unable to read the profile " + m_path + ": " + unopened + "; the defaults are used";
        return;
    }
    // A picture or a disk image in the profile's place is told from its first bytes, and no
    // more than kMaxBytes are read: such a file is refused (and so kept) rather than read
    // whole into memory and written over with the few values of this run.
    std::string reason;
    if (!StartsAsText(file))
        reason = kNotTextReason;
    std::string text;
    char block[1 << 14];
    // Reading stops as soon as a reason is set, so at most kMaxBytes plus one block is ever held.
    for (size_t got; reason.empty() && (got = std::fread(block, 1, sizeof block, file)) > 0;) {
        text.append(block, got);
        if (text.size() > kMaxBytes)
            reason = "larger than " + std::to_string(kMaxBytes >> 20) + " MB, more than a profile holds";
    }
    if (reason.empty() && std::ferror(file) != 0)
        reason = ErrorNumberText(EIO);
    std::fclose(file);
    if (!reason.empty()) {
        m_problem = "Unable to read the profile " + m_path + ": " + reason + "; the defaults are used";
        return;
    }
    // Reached only on success. After a failure m_values stays empty and m_problem stays set, so
    // WriteLocked never writes the file.
    m_values = ParseIni(text);
}

std::string ProfileSettings::GetString(const std::string& section, const std::string& key,
                                       const std::string& defaultValue) const
{
    std::lock_guard lock(m_lock);
    const auto s = m_values.find(section);
    if (s == m_values.end())
        return defaultValue;
    const auto k = s->second.find(key);
    return k == s->second.end() ? defaultValue : k->second;
}

void ProfileSettings::WriteString(const std::string& section, const std::string& key,
                                  const std::string& value) const
{
    std::lock_guard lock(m_lock);
    auto [at, added] = m_values[section].try_emplace(key, value);
    // m_changed is set only when a key is new or its value differs, so writing back the same value
    // causes no file write.
    if (added || at->second != value) {
        at->second = value;
        m_changed = true;
    }
}

std::string ProfileSettings::ProfileFolder() const
{
    std::error_code ec;
    const std::filesystem::path path(m_path);
    const std::filesystem::path folder = std::filesystem::absolute(path, ec).parent_path();
    // If absolute fails, the parent of the path as given is used instead.
    return (ec ? path.parent_path() : folder).string();
}

bool ProfileSettings::Sync() const
{
    std::lock_guard lock(m_lock);
    return WriteLocked();
}

bool ProfileSettings::WriteLocked() const
{
    // A refused profile is the user's to mend: it is never written over.
    if (!m_changed || !m_problem.empty())
        return m_problem.empty();
    std::error_code ec;
    // A failure to create the folder is ignored here; the Open below fails and reports it.
    std::filesystem::create_directories(std::filesystem::path(m_path).parent_path(), ec);
    const std::string text = FormatIni(m_values);
    AtomicFile file;
    // Cleared so that a failure reason from errno comes from this attempt only.
    errno = 0;
    bool ok = file.Open(m_path);
    if (ok && std::fwrite(text.data(), 1, text.size(), file.File()) != text.size()) {
        // A short fwrite may leave errno 0, so EIO stands in; errno is set again after Discard,
        // which may change it.
        const int error = errno != 0 ? errno : EIO;
        file.Discard();
        errno = error;
        ok = false;
    } else if (ok) {
        ok = file.Commit();
    }
    if (ok) {
        m_changed = false;
        return true;
    }
    const int error = file.Error() != 0 ? file.Error() : errno;
    // Only the first failure shows a message. m_changed stays true, so a later Sync tries again,
    // silently.
    if (!m_failed)
        ShowMessage("Unable to save the profile " + m_path + ReasonText(error));
    m_failed = true;
    return false;
}

} // namespace kv
