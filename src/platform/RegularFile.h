// Files the program reads by a name it was given (on the command line, in a dialog, in a
// document, a script or a settings text). Only a regular file is read: a FIFO would wait
// for a writer for ever and a device such as /dev/zero never ends.
#pragma once

#include <cstdio>
#include <string>

namespace kv {

// The reason given for a name that is not a regular file (a folder, a FIFO, a device).
inline constexpr char kNotRegularFileReason[] = "not a regular file";
// The error number a save refused for such a name leaves in errno. It lies beyond the
// system's own numbers: ErrorNumberText gives its text.
inline constexpr int kNotRegularFileError = 0x10000;

// The text of an error number left in errno: the system's ("No space left on device"), or
// kNotRegularFileReason for kNotRegularFileError.
std::string ErrorNumberText(int error);

// Opens `path` for reading when it names a regular file (symbolic links followed); the
// check is made on the opened file itself, and opening never waits. Null otherwise, with
// `reason` (when given) saying why: kNotRegularFileReason, or the system's reason for a
// file that cannot be opened ("No such file or directory").
std::FILE* OpenRegularFile(const std::string& path, std::string* reason = nullptr);

// Whether `path` names a regular file that can be opened for reading; `reason` as above.
bool IsReadableRegularFile(const std::string& path, std::string* reason = nullptr);

} // namespace kv
