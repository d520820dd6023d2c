#include "platform/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

std::string ErrorNumberText(int error)
{
    return error == kNotRegularFileError ? std::string(kNotRegularFileReason) : std::string(std::strerror(error));
}

std::FILE* OpenRegularFile(const std::string& path, std::string* reason)
{
    auto fail = [reason](const std::string& why) -> std::FILE* {
        if (reason)
            *reason = why;
        return nullptr;
    };
    // Non-blocking, so that opening a FIFO does not wait for a writer; no terminal is
    // taken as the controlling one.
    int fd;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return fail(std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(std::strerror(error));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(kNotRegularFileReason);
    }
    // A regular file reads the same either way; the stream gets ordinary blocking reads.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
        const int error = errno;
        ::close(fd);
        return fail(std::strerror(error));
    }
    std::FILE* file = ::fdopen(fd, "r");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        return fail(std::strerror(error));
    }
    return file;
}

bool IsReadableRegularFile(const std::string& path, std::string* reason)
{
    std::FILE* file = OpenRegularFile(path, reason);
    if (file == nullptr)
        return false;
    std::fclose(file);
    return true;
}

} // namespace kv
