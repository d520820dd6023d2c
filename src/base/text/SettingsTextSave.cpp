/*
 * Saves a settings text through AtomicFile with a caller-supplied writer, keeping the old file on
 * any failure and reporting the reason.
 */
#include "base/text/SettingsTextSave.h"

#include "base/MessageService.h"
#include "platform/AtomicFile.h"

#include <cerrno>
#include <sys/stat.h>

namespace kv {

bool SaveSettingsText(const std::string& path, const std::function<int(std::FILE*, const CTokenizer&)>& write)
{
    AtomicFile file;
    bool ok = file.Open(path);
    const bool opened = ok;
    int error = file.Error();
    if (ok) {
        CTokenizer tokenizer;
        // Cleared so that a writer which fails without setting errno is reported as EIO.
        errno = 0;
        ok = write(file.File(), tokenizer) == 0 && std::fflush(file.File()) == 0;
        if (!ok) {
            error = errno != 0 ? errno : EIO;
            file.Discard();
        } else if (!(ok = file.Commit())) {
            error = file.Error();
        }
    }
    struct stat there;
    // Silent only when Open failed and the path is missing or is a directory.
    if (!ok && (opened || (lstat(path.c_str(), &there) == 0 && !S_ISDIR(there.st_mode))))
        ShowMessage("Unable to save \"" + path + "\"" + ReasonText(error));
    return ok;
}

} // namespace kv
