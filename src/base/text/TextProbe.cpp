/*
 * Checks the first bytes of a stream or file for a NUL byte, restoring the stream position so
 * reading can go on from where it was.
 */
#include "base/text/TextProbe.h"

#include "platform/RegularFile.h"

#include <cstring>

namespace kv {

bool StartsAsText(std::FILE* file)
{
    const long start = std::ftell(file);
    if (start < 0)
        return false;
    char head[kTextProbeBytes];
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    if (std::fseek(file, start, SEEK_SET) != 0)
        return false;
    // Only the bytes actually read count, so a short or empty file passes.
    return std::memchr(head, '\0', got) == nullptr;
}

bool FileStartsAsText(const std::string& path)
{
    std::FILE* file = OpenRegularFile(path);
    if (file == nullptr)
        return false;
    const bool text = StartsAsText(file);
    std::fclose(file);
    return text;
}

} // namespace kv
