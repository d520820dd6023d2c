/*
 * Splits paths into folder, name and extension for the exports and builds the write-failure
 * message. Every extension helper goes through the one dot search, so they agree on what counts as
 * an extension.
 */
#include "exchange/ExportCommon.h"

#include "platform/RegularFile.h"

#include <cctype>
#include <cstring>

namespace kv {

namespace {

// The position of the extension's ".", or npos.
size_t ExtensionDot(const std::string& path)
{
    // Both separators count, so a dot in a folder name such as "/d/v1.2/globe" lies before
    // nameStart and is ignored.
    const size_t slash = path.find_last_of("/\\");
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    // A dot that is the name's first character, as in ".profile", sits at nameStart and is not
    // taken as an extension.
    return dot != std::string::npos && dot > nameStart ? dot : std::string::npos;
}

} // namespace

std::string CutExtension(const std::string& path)
{
    const size_t dot = ExtensionDot(path);
    return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string PathExtension(const std::string& path)
{
    const size_t dot = ExtensionDot(path);
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

std::string LowerPathExtension(const std::string& path)
{
    std::string ext = PathExtension(path);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

std::string FileNamePart(const std::string& path)
{
    std::string name = path;
    // The name is cut at the last backslash first and then at the last slash of what remains:
    // "a/b\c" gives "c".
    size_t cut = name.rfind('\\');
    if (cut != std::string::npos)
        name = name.substr(cut + 1);
    cut = name.rfind('/');
    if (cut != std::string::npos)
        name = name.substr(cut + 1);
    return name;
}

std::string ErrorWritingFile(const std::string& path, int error)
{
    return kErrorWritingFile + path + (error != 0 ? ": " + ErrorNumberText(error) : std::string());
}

} // namespace kv
