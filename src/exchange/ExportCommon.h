// Small helpers the world exports share: file-name parts and the common failure text.
#pragma once

#include <string>

namespace kv {

// Shown, followed by the path, when an output cannot be written.
inline const std::string kErrorWritingFile = "Error writing file ";
// That text and the path, then the system's reason when `error` (the errno the failed write
// left) is not 0: "Error writing file /out/a.png: Permission denied".
std::string ErrorWritingFile(const std::string& path, int error);

// The path cut at the last "." of its file name, unless that "." is the name's first
// character (then the whole path): "/d/v1.2/globe" stays whole, "/d/globe.wrl" gives
// "/d/globe".
std::string CutExtension(const std::string& path);
// The text from that "." on (".wrl"), or "" when CutExtension cuts nothing.
std::string PathExtension(const std::string& path);
// PathExtension in lower case (".JPG" -> ".jpg").
std::string LowerPathExtension(const std::string& path);
// The file name without its folder (after the last "\" and then the last "/").
std::string FileNamePart(const std::string& path);

} // namespace kv
