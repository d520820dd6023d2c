// The first bytes of a settings text. A text file holds no NUL byte: one among its first
// kTextProbeBytes bytes marks a picture, an archive or a disk image given where a text is
// expected, which is refused before any line is read (a large one would otherwise be
// scanned to its end as blanks).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace kv {

constexpr std::size_t kTextProbeBytes = 4096;
// The reason a message gives for such a file.
constexpr const char* kNotTextReason = "not a text file (it holds NUL bytes)";

// True when the first kTextProbeBytes bytes of `file` (from its current position, which is
// then put back) hold no NUL byte. False when one is there, or when the position cannot be
// put back (a stream that cannot seek is no settings file either).
bool StartsAsText(std::FILE* file);
// The same for the file at `path`; false when it cannot be opened or is not a regular file.
bool FileStartsAsText(const std::string& path);

} // namespace kv
