/*
 * Turns the program's arguments into a CCmdLineInfo: Parse hands each argument to ParseParam, then
 * CheckClashes judges the whole set. ParseParam sorts an argument into the help or version flag, a
 * keyed option, an unknown option or a file name. It finds keys by a case-insensitive prefix match
 * against kKeys and checks each value for its key. A refused value becomes a message in errors and
 * parsing goes on, so every problem on the line is reported. HelpText, VersionText and
 * NoDisplayReason build the texts printed for --help, --version and a window run with no display.
 */
#include "gui/app/CmdLineInfo.h"

#include "base/AppFolders.h"
#include "base/raster/VideoBuffer.h"
#include "shading/ShaderRegistry.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

namespace kv {

namespace {

// None has no entry in kKeys, so FindKey never yields it.
enum class Key { ImgWidth, Bump, Mdr, Normal, Image, Parms, Startup, Color, ColorType, None };

struct KeyName {
    const char* text;
    Key key;
};

// In the order they are tried: the first key the parameter begins with is taken.
constexpr KeyName kKeys[] = {
    {"imgwidth=", Key::ImgWidth}, {"bump=", Key::Bump},       {"mdr=", Key::Mdr},
    {"normal=", Key::Normal},     {"image=", Key::Image},     {"parms=", Key::Parms},
    {"startup=", Key::Startup},   {"color=", Key::Color},     {"colortype=", Key::ColorType},
};

// Only the text is lowered, so every prefix must be written in lower case, as the table's keys
// are. For example, "IMAGE=a.png" matches "image=".
bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    size_t i = 0;
    for (; prefix[i]; ++i) {
        // The size check stops at the end of a text shorter than the prefix, so "ima" fails
        // against "image=" without reading past it.
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    }
    return true;
}

bool EqualsNoCase(const std::string& text, const char* word)
{
    // A prefix match of equal length is a whole-word match, so "-H" equals "-h" but "-hx" does
    // not.
    return StartsWithNoCase(text, word) && text.size() == std::char_traits<char>::length(word);
}

const KeyName* FindKey(const std::string& text)
{
    for (const KeyName& k : kKeys) {
        if (StartsWithNoCase(text, k.text))
            return &k;
    }
    // The result points into the static table, so it stays valid for the whole run.
    return nullptr;
}

// A whole decimal integer (optional sign, digits, nothing else) within the int range.
bool ParseWholeInt(const std::string& text, int& value)
{
    // An empty text is refused here, before strtoll could report it as a parse with no digits.
    if (text.empty())
        return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    // errno is cleared so that any ERANGE seen below comes from this call only.
    errno = 0;
    const long long v = std::strtoll(begin, &end, 10);
    // For "12a", end stops at 'a' and the text is refused. For "3000000000", the value passes
    // strtoll but exceeds INT_MAX and is refused.
    if (end == begin || *end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    // strtoll accepts leading blanks: a value is digits only.
    if (std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    // The range check above makes this narrowing exact.
    value = static_cast<int>(v);
    return true;
}

// "word=..." where the word is letters, digits and underscores beginning with a letter.
bool LooksLikeOption(const std::string& text)
{
    // Rejects texts such as "1x=2" and "=x", whose first character is no letter.
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    // "imgwdth=500" reaches '=' and is option-shaped. "my file=x" stops at the blank, and "abc"
    // ends without '='; neither is option-shaped.
    for (char c : text) {
        if (c == '=')
            return true;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    }
    return false;
}

} // namespace

// Binary search for the largest width w whose image of w by w/2 pixels, at 4 bytes each, fits in
// kVideoBufferMaxBytes. It assumes kMinImageWidth itself fits and returns it if nothing larger
// does.
int CCmdLineInfo::MaxImageWidth()
{
    // Width w makes a w x (w / 2) image of 4 bytes a pixel.
    int lo = kMinImageWidth, hi = INT_MAX;
    auto fits = [](long long w) {
        const long long h = w / 2;
        // Unsigned 64-bit arithmetic keeps the product from overflowing even at INT_MAX, whose
        // product is about 2^63. Odd widths round the height down, so 5 gives a height of 2.
        return h > 0 && static_cast<unsigned long long>(w) * static_cast<unsigned long long>(h) * 4ull <=
                            kVideoBufferMaxBytes;
    };
    while (lo < hi) {
        // The midpoint rounds up, so "lo = mid" always moves: with lo 4 and hi 5, mid is 5. hi -
        // lo + 1 cannot overflow because lo is at least kMinImageWidth.
        const int mid = lo + (hi - lo + 1) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

void CCmdLineInfo::ParseParam(const std::string& argument)
{
    if (argument.empty())
        return;
    // These words are matched whole and in any case, before any key is looked for, so "-HELP" sets
    // help and nothing else from that argument.
    for (const char* word : {"--help", "-help", "-h", "-?"})
        if (EqualsNoCase(argument, word)) {
            help = true;
            return;
        }
    for (const char* word : {"--version", "-version"})
        if (EqualsNoCase(argument, word)) {
            version = true;
            return;
        }
    // An option shaped argument ("word=...") that names no file is a misspelt option.
    auto notAFile = [](const std::string& text) {
        std::error_code error;
        // symlink_status does not follow links, so a dangling link still counts as an existing
        // file. A failed check counts as no file.
        return !std::filesystem::exists(std::filesystem::symlink_status(text, error));
    };
    std::string text;
    // An argument starting with "-" is always treated as an option; "-foo" becomes unknown even if
    // a file of that name exists.
    if (argument[0] == '-') {
        text = argument.substr(1);
    } else if (argument[0] == '/') {
        const std::string rest = argument.substr(1);
        if (EqualsNoCase(rest, "default") || FindKey(rest)) {
            text = rest;
        } else {
            if (LooksLikeOption(rest) && notAFile(argument))
                unknown.push_back(argument);
            else
                files.push_back(argument);
            return;
        }
    } else if (FindKey(argument)) {
        text = argument;
    } else {
        if (LooksLikeOption(argument) && notAFile(argument))
            unknown.push_back(argument);
        else
            files.push_back(argument);
        return;
    }
    if (EqualsNoCase(text, "default")) {
        parameterDefault = true;
        return;
    }
    const KeyName* key = FindKey(text);
    // Only a "-" argument can get here without a key; it is recorded exactly as written.
    if (!key) {
        unknown.push_back(argument);
        return;
    }
    // The value keeps its own case, and it may be empty, as in "bump=".
    const std::string value = text.substr(std::char_traits<char>::length(key->text));
    // Each path key takes its first value only. For "bump=a bump=b", the second adds an error and
    // bumpPath stays "a". An empty value is refused and leaves the field unset.
    auto path = [&](std::string& field, const char* what) {
        if (value.empty())
            errors.push_back("Invalid option \"" + argument + "\": give the " + what + " after \"=\"");
        else if (!field.empty())
            errors.push_back("Invalid option \"" + argument + "\": " + key->text + " is given twice (\"" + field +
                             "\" came first): give each once");
        else
            field = value;
    };
    switch (key->key) {
    case Key::ImgWidth: {
        int w = 0;
        const int maxWidth = MaxImageWidth();
        // The same bounds are printed by HelpText, so the message and the help agree.
        if (!ParseWholeInt(value, w) || w < kMinImageWidth || w > maxWidth) {
            errors.push_back("Invalid image width \"" + value + "\": give a whole number of pixels from " +
                             std::to_string(kMinImageWidth) + " to " + std::to_string(maxWidth));
            break;
        }
        imageWidth = w;
        break;
    }
    // batch is set even when the value is refused, so a refused output still makes the run
    // windowless.
    case Key::Bump: batch = true; path(bumpPath, "file to write"); break;
    case Key::Mdr: batch = true; path(mdrPath, "file to write"); break;
    case Key::Normal: batch = true; path(normalPath, "file to write"); break;
    case Key::Image: batch = true; path(imagePath, "file to write"); break;
    case Key::Parms:
        if (value.empty())
            errors.push_back("Invalid world parameters \"\": no number in them");
        else
            parms.push_back(value);
        break;
    case Key::Startup: path(startupFile, "start-up file"); break;
    case Key::Color: path(colorFile, "lighting file"); break;
    case Key::ColorType: {
        int t = 0;
        if (!ParseWholeInt(value, t) || !ShaderRegistry::IsRegisteredId(t)) {
            std::string ids;
            // The message lists every registered shader id, joined with ", ".
            for (int id : ShaderRegistry::RegisteredIds())
                ids += (ids.empty() ? "" : ", ") + std::to_string(id);
            errors.push_back("Invalid colour type \"" + value + "\": give one of the shader numbers " + ids);
            break;
        }
        colorType = t;
        break;
    }
    case Key::None: break;
    }
}

std::string CCmdLineInfo::HelpText()
{
    // The width range is computed on each call from MaxImageWidth, so it follows
    // kVideoBufferMaxBytes.
    return "Usage: KV [OPTION]... [FILE.kvw]\n"
           "Opens the window on a world (FILE.kvw, else the last world opened, else a new one), or,\n"
           "with any of image=, mdr=, bump=, normal=, renders the whole world without a window and\n"
           "writes the pictures named (no display needed).\n"
           "\n"
           "  image=FILE       the coloured world picture; the type follows the extension:\n"
           "                   .bmp, .jpg/.jpeg, .png, or .mdr (an elevation raster)\n"
           "  mdr=FILE.mdr     the world's altitudes as an MDR elevation raster\n"
           "  bump=FILE        the world shaded as a bump map (grey relief), type by extension\n"
           "  normal=FILE      the world shaded as a normal map, type by extension\n"
           "  imgwidth=N       the width in pixels of every picture (height N / 2), from " +
           std::to_string(kMinImageWidth) + " to " + std::to_string(MaxImageWidth()) +
           "; 384 by default\n"
           "  parms=LIST       the world's parameters, comma-separated: seed, circumference (km),\n"
           "                   percent sea, highest peak (m), lowest depth (m), land size, then\n"
           "                   further noise and climate values; a list may stop after any item\n"
           "  parms=temp=MEAN[,RANGE[,NOISE]]  a fixed mean temperature (degrees Celsius), its\n"
           "                   range from equator to pole and its noise\n"
           "  parms=rain=NOISE[,BASE]  the rainfall's noise and base value\n"
           "                   (each form of parms= at most once; the forms combine)\n"
           "  color=FILE.lgt   the lighting and colours, in place of Default.lgt\n"
           "  colortype=N      the shader that colours image=: 0 raw, 1 altitude, 2 climate,\n"
           "                   3 temperature, 4 rainfall, 8 Gaia, 9 image climate, 10 normal map,\n"
           "                   11 bump map, 12 textured climate\n"
           "  startup=FILE     window only: a guide of pictures shown over the map\n"
           "  -default         window only: the default place, size and bars for this run\n"
           "  --help, -h       print this and exit\n"
           "  --version        print the version and exit\n"
           "\n"
           "Options may also be written -image=world.png or /image=world.png; keys match in any\n"
           "case. A windowless run that fails writes nothing and exits 2 for a refused value, 1 for\n"
           "a file that cannot be read or written or an unknown option.\n"
           "Example: KV image=world.png imgwidth=1024 parms=1234\n";
}

std::string CCmdLineInfo::VersionText()
{
    // The version is packed one byte per field, highest byte first, and printed as four dotted
    // numbers.
    const unsigned v = static_cast<unsigned>(GetProductVersion());
    return "Kelvane Pro " + std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 0xFF) + "." +
           std::to_string((v >> 8) & 0xFF) + "." + std::to_string(v & 0xFF) + "\n";
}

std::string CCmdLineInfo::NoDisplayReason(const char* platform, const char* display, const char* wayland)
{
    // A variable that is set but empty counts as unset.
    const bool x11 = display != nullptr && display[0] != '\0';
    const bool wl = wayland != nullptr && wayland[0] != '\0';
    const std::string platforms = platform != nullptr ? platform : "";
    // Qt tries the platforms of a ";"-separated list in turn; none named: its default
    // (X11, or Wayland where that is running).
    bool usable = false;
    size_t start = 0;
    // The loop walks the ";"-separated names and stops once one is usable. For "wayland;xcb" with
    // only DISPLAY set, wayland fails and xcb succeeds. An unset or empty platform gives one empty
    // name, which falls back to X11 or Wayland.
    do {
        const size_t end = platforms.find(';', start);
        const std::string name = platforms.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (name.empty())
            usable = usable || x11 || wl;
        else if (name.rfind("xcb", 0) == 0)
            usable = usable || x11;
        else if (name.rfind("wayland", 0) == 0)
            usable = usable || wl;
        else
            usable = true; // offscreen, minimal, vnc, eglfs, linuxfb: no window system needed
        // After the last name, end is npos and start becomes npos, which ends the loop.
        start = end == std::string::npos ? end : end + 1;
    } while (start != std::string::npos && !usable);
    if (usable)
        return std::string();
    return "The window needs a display, and none is set (no DISPLAY or WAYLAND_DISPLAY): to render without a window, "
           "name a picture to write, for example KV image=world.png (KV --help lists the options)";
}

CCmdLineInfo CCmdLineInfo::Parse(const std::vector<std::string>& arguments)
{
    CCmdLineInfo info;
    for (const std::string& a : arguments)
        info.ParseParam(a);
    // Clashes are checked after every argument is read, so outputs and worlds from any positions
    // are compared.
    info.CheckClashes();
    return info;
}

void CCmdLineInfo::CheckClashes()
{
    // Two outputs written to one file: the second would replace the first.
    struct Output {
        const char* key;
        const std::string* path;
    };
    const Output outputs[] = {{"image=", &imagePath}, {"mdr=", &mdrPath}, {"bump=", &bumpPath}, {"normal=", &normalPath}};
    // Equal strings always clash. Otherwise both names are made absolute and canonical, so
    // "out.png" and "./out.png" clash. An empty canonical path, left by a failure, never matches.
    auto sameFile = [](const std::string& a, const std::string& b) {
        std::error_code error;
        const auto ca = std::filesystem::weakly_canonical(std::filesystem::absolute(a, error), error);
        const auto cb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, error), error);
        return a == b || (!ca.empty() && ca == cb);
    };
    // Each of the six pairs of the four outputs is tested once, and each clashing pair gets its
    // own message.
    for (std::size_t i = 0; i < std::size(outputs); ++i)
        for (std::size_t j = i + 1; j < std::size(outputs); ++j)
            if (!outputs[i].path->empty() && !outputs[j].path->empty() &&
                sameFile(*outputs[i].path, *outputs[j].path))
                errors.push_back(std::string("Invalid options ") + outputs[i].key + *outputs[i].path + " and " +
                                 outputs[j].key + *outputs[j].path + ": both write the same file; give each its own");
    // One world at a time.
    if (files.size() > 1) {
        std::string named;
        for (const std::string& f : files)
            named += (named.empty() ? "\"" : ", \"") + f + "\"";
        errors.push_back("Invalid command line: " + std::to_string(files.size()) + " worlds are named (" + named +
                         "): name one");
    }
}

} // namespace kv
