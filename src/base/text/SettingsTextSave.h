// Saving a settings text the program writes by itself at exit (Default.srf, Default.lgt).
#pragma once

#include "base/text/CTokenizer.h"

#include <cstdio>
#include <functional>
#include <string>

namespace kv {

// Writes `path` through the save path with `write` (0 on success). A file that cannot be
// replaced (a FIFO, a full disk) stays as it was and is said with the reason; where no file
// can be made (no such folder, one the user may not write) or a folder stands in the file's
// place nothing is said. True when the file was written.
bool SaveSettingsText(const std::string& path, const std::function<int(std::FILE*, const CTokenizer&)>& write);

} // namespace kv
