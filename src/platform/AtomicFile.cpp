#include "platform/AtomicFile.h"

#include "platform/AtomicFileSet.h"
#include "platform/RegularFile.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string_view>
#include <unordered_set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kv {

namespace {

constexpr std::string_view kTempMark = ".tmp";
constexpr std::string_view kTempPattern = "XXXXXX"; // what mkstemp fills in
// As many links as the system itself follows in one path.
constexpr int kMaxLinkHops = 40;
// The block in which a temporary is written over its target.
constexpr size_t kCopyBlockBytes = size_t(1) << 20;

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Replaces `path` by the file it finally names: each link by what it holds (a relative one
// read from the link's folder). A path that names nothing yet stays: that file is made.
// False (errno set) when the links do not end.
bool FollowLinks(std::string& path)
{
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        std::string held(PATH_MAX, '\0');
        const ssize_t length = readlink(path.c_str(), held.data(), held.size());
        if (length < 0)
            return false;
        if (length == 0 || static_cast<size_t>(length) >= held.size()) {
            errno = length == 0 ? ENOENT : ENAMETOOLONG;
            return false;
        }
        held.resize(static_cast<size_t>(length));
        path = held.front() == '/' ? held : FolderOf(path) + "/" + held;
    }
    errno = ELOOP;
    return false;
}

// The longest name the folder takes (the usual 255 bytes when the system does not say).
size_t NameLimit(const std::string& folder)
{
    errno = 0;
    const long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<size_t>(limit) : size_t(NAME_MAX);
}

// What a temporary's name of `name` begins with: the name itself, or as much of it as
// leaves room for ".tmpXXXXXX" within the folder's name limit (cut before a character, not
// inside one), so that any name the folder takes can be saved.
std::string TemporaryStem(const std::string& name, size_t nameLimit)
{
    const size_t mark = kTempMark.size() + kTempPattern.size();
    if (name.size() + mark <= nameLimit)
        return name;
    size_t cut = nameLimit > mark ? nameLimit - mark : 1;
    while (cut > 1 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut);
}

// A name mkstemp made from `stem` + ".tmpXXXXXX".
bool IsTemporaryOf(std::string_view entry, const std::string& stem)
{
    if (entry.size() != stem.size() + kTempMark.size() + kTempPattern.size() ||
        entry.compare(0, stem.size(), stem) != 0 || entry.compare(stem.size(), kTempMark.size(), kTempMark) != 0)
        return false;
    for (char c : entry.substr(stem.size() + kTempMark.size()))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// Removes from `folder` the temporaries of the targets whose temporaries' names begin with
// one of `stems` that no save is writing any more, in one reading of the folder. A save
// holds its temporary locked until the rename (the lock goes with the process when it is
// killed), so a temporary that can be locked was left behind.
void RemoveLeftovers(const std::string& folder, const std::unordered_set<std::string>& stems)
{
    const size_t mark = kTempMark.size() + kTempPattern.size();
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() <= mark)
            continue;
        const std::string stem(name.substr(0, name.size() - mark));
        if (stems.count(stem) == 0 || !IsTemporaryOf(name, stem))
            continue;
        AtomicFile::RemoveIfLeftBehind(folder + "/" + entry->d_name);
    }
    closedir(dir);
}

void RemoveLeftovers(const std::string& target)
{
    const std::string folder = FolderOf(target);
    RemoveLeftovers(folder, {TemporaryStem(NameOf(target), NameLimit(folder))});
}

// Writes the folder's entries to the disk, so that the rename outlives a power cut. The new
// file is in place already: a folder that cannot be synced does not undo the save.
void SyncFolder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

// Whether `path` names something that is not a regular file (a folder, a FIFO, a device);
// a name that names nothing yet may be made.
bool NamesOtherThanRegularFile(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

// Writes all of `size` bytes; false (errno set) when the system refuses.
bool WriteAll(int fd, const char* data, size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t written = pwrite(fd, data, size, offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
        offset += written;
    }
    return true;
}

} // namespace

AtomicFile::~AtomicFile()
{
    Discard();
}

bool AtomicFile::Fail(int error)
{
    m_error = error != 0 ? error : EIO;
    // The callers' messages read the reason from errno, which the clean-up may have changed.
    errno = m_error;
    return false;
}

std::string AtomicFile::ErrorText() const
{
    return m_error != 0 ? ErrorNumberText(m_error) : std::string();
}

bool AtomicFile::Open(const std::string& target)
{
    Discard();
    m_error = 0;
    m_writeOver = false;
    m_target = target;
    if (!FollowLinks(m_target))
        return Fail(errno);
    // Only a regular file is replaced: renaming over a FIFO or a device node would destroy
    // it. One the user may not write is refused (renaming over it would replace it all the
    // same).
    struct stat replaced;
    const bool exists = lstat(m_target.c_str(), &replaced) == 0;
    if (exists && !S_ISREG(replaced.st_mode))
        return Fail(kNotRegularFileError);
    if (exists && faccessat(AT_FDCWD, m_target.c_str(), W_OK, AT_EACCESS) != 0)
        return Fail(errno);
    const std::string folder = FolderOf(m_target);
    m_temp = (folder == "/" ? folder : folder + "/") + TemporaryStem(NameOf(m_target), NameLimit(folder)) +
             std::string(kTempMark) + std::string(kTempPattern);
    int fd = mkstemp(m_temp.data());
    if (fd < 0) {
        m_temp.clear();
        return Fail(errno);
    }
    // Locked while it is written: see RemoveLeftovers.
    flock(fd, LOCK_EX | LOCK_NB);
    // mkstemp makes the file private and the saver's; a replaced file's owner, group and
    // permission bits go to the new one (the owner first: a change of owner may clear the
    // set-user and set-group bits). Where the owner or group cannot be given, the new bytes
    // will be written over the old file, and the temporary gets no special bits.
    mode_t mode;
    if (exists) {
        struct stat made;
        if (fstat(fd, &made) == 0 && (made.st_uid != replaced.st_uid || made.st_gid != replaced.st_gid) &&
            fchown(fd, replaced.st_uid, replaced.st_gid) != 0)
            m_writeOver = true;
        mode = replaced.st_mode & (m_writeOver ? 0777 : 07777);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    m_file = fdopen(fd, "wb");
    if (!m_file) {
        const int error = errno;
        close(fd);
        unlink(m_temp.c_str());
        m_temp.clear();
        return Fail(error);
    }
    return true;
}

bool AtomicFile::WriteOverTarget(int from, const std::string& target)
{
    const int to = open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (to < 0)
        return false;
    struct stat st;
    bool ok = fstat(to, &st) == 0 && S_ISREG(st.st_mode);
    off_t offset = 0;
    try {
        std::vector<char> block(kCopyBlockBytes);
        while (ok) {
            const ssize_t got = pread(from, block.data(), block.size(), offset);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                ok = got == 0;
                break;
            }
            ok = WriteAll(to, block.data(), static_cast<size_t>(got), offset);
            offset += got;
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    // The old file may have been longer; a file system that cannot sync has nothing to
    // wait for.
    ok = ok && ftruncate(to, offset) == 0 && (fsync(to) == 0 || errno == EINVAL);
    return close(to) == 0 && ok;
}

bool AtomicFile::RemoveIfLeftBehind(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    const bool removed =
        fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 && unlink(path.c_str()) == 0;
    close(fd);
    return removed;
}

int AtomicFile::Place(const std::string& temp, const std::string& target, bool writeOver, int from, bool tidy)
{
    // The complete new bytes written over the old file keep its owner and group. Should that
    // fail part way, the rename below still puts the complete file in its place.
    if (writeOver && WriteOverTarget(from, target)) {
        unlink(temp.c_str());
        if (tidy)
            RemoveLeftovers(target);
        return 0;
    }
    // What was made in the target's place meanwhile is not replaced either.
    if (NamesOtherThanRegularFile(target))
        return kNotRegularFileError;
    if (std::rename(temp.c_str(), target.c_str()) != 0)
        return errno != 0 ? errno : EIO;
    if (tidy) {
        SyncFolder(FolderOf(target));
        RemoveLeftovers(target);
    }
    return 0;
}

void AtomicFile::TidyAfter(const std::vector<std::string>& targets)
{
    std::map<std::string, std::unordered_set<std::string>> stemsByFolder;
    for (const std::string& target : targets) {
        const std::string folder = FolderOf(target);
        auto [at, added] = stemsByFolder.try_emplace(folder);
        (void)added;
        at->second.insert(TemporaryStem(NameOf(target), NameLimit(folder)));
    }
    for (const auto& [folder, stems] : stemsByFolder) {
        SyncFolder(folder);
        RemoveLeftovers(folder, stems);
    }
}

bool AtomicFile::CanStillReplace(const std::string& target, int* error)
{
    if (NamesOtherThanRegularFile(target)) {
        *error = kNotRegularFileError;
        return false;
    }
    return true;
}

bool AtomicFile::Commit()
{
    if (!m_file)
        return Fail(EBADF);
    int error = 0;
    errno = 0;
    if (std::fflush(m_file) != 0 || std::ferror(m_file))
        error = errno != 0 ? errno : EIO;
    // On the disk before the rename: otherwise a power cut can leave the target empty. A
    // file system that cannot sync (EINVAL) has nothing to wait for.
    if (error == 0 && fsync(fileno(m_file)) != 0 && errno != EINVAL)
        error = errno;
    if (error == 0) {
        if (AtomicFileSet* set = AtomicFileSet::Active()) {
            // Ready, and put in place with the rest of the set. A copy of the descriptor
            // keeps the temporary locked after the close.
            const int lockFd = set->Count() < AtomicFileSet::kLockedMembers
                                   ? fcntl(fileno(m_file), F_DUPFD_CLOEXEC, 0)
                                   : -1;
            std::fclose(m_file);
            m_file = nullptr;
            set->Adopt(m_temp, m_target, m_writeOver, lockFd);
            m_temp.clear();
            return true;
        }
        // The rename comes before the close, while the temporary is still locked.
        error = Place(m_temp, m_target, m_writeOver, fileno(m_file));
    }
    std::fclose(m_file);
    m_file = nullptr;
    if (error != 0) {
        unlink(m_temp.c_str());
        m_temp.clear();
        return Fail(error);
    }
    m_temp.clear();
    return true;
}

void AtomicFile::Discard()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_temp.empty()) {
        unlink(m_temp.c_str());
        m_temp.clear();
    }
}

bool AtomicFile::CanCreate(const std::string& target, int* error)
{
    AtomicFile probe;
    const bool ok = probe.Open(target);
    if (error != nullptr)
        *error = ok ? 0 : probe.Error();
    probe.Discard();
    return ok;
}

namespace {

bool Refuse(int code, int* error)
{
    if (error != nullptr)
        *error = code;
    errno = code;
    return false;
}

} // namespace

bool AtomicFile::Remove(const std::string& path, int* error)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return Refuse(errno, error);
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
        return Refuse(kNotRegularFileError, error);
    if (unlink(path.c_str()) != 0)
        return Refuse(errno, error);
    SyncFolder(FolderOf(path));
    if (error != nullptr)
        *error = 0;
    return true;
}

bool AtomicFile::Rename(const std::string& from, const std::string& to, int* error)
{
    struct stat st;
    if (lstat(from.c_str(), &st) != 0)
        return Refuse(errno, error);
    if (!S_ISREG(st.st_mode))
        return Refuse(kNotRegularFileError, error);
    std::string target = to;
    if (!FollowLinks(target))
        return Refuse(errno, error);
    if (lstat(target.c_str(), &st) != 0) {
        // No file of that name: the file is renamed, as it is.
        if (errno != ENOENT)
            return Refuse(errno, error);
        if (std::rename(from.c_str(), target.c_str()) != 0)
            return Refuse(errno != 0 ? errno : EIO, error);
        SyncFolder(FolderOf(target));
        if (FolderOf(from) != FolderOf(target))
            SyncFolder(FolderOf(from));
        if (error != nullptr)
            *error = 0;
        return true;
    }
    // A file replaced by the rename is saved over as any other (owner, group and mode kept,
    // only a regular file replaced), and the renamed one removed after.
    const int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return Refuse(errno, error);
    AtomicFile out;
    bool ok = out.Open(target);
    int failed = out.Error();
    std::vector<char> block(kCopyBlockBytes);
    while (ok) {
        const ssize_t got = read(in, block.data(), block.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            failed = ok ? 0 : errno;
            break;
        }
        errno = 0;
        if (std::fwrite(block.data(), 1, static_cast<size_t>(got), out.File()) != static_cast<size_t>(got)) {
            failed = errno != 0 ? errno : EIO;
            ok = false;
        }
    }
    close(in);
    if (ok && !out.Commit()) {
        ok = false;
        failed = out.Error();
    }
    if (!ok) {
        out.Discard();
        return Refuse(failed != 0 ? failed : EIO, error);
    }
    unlink(from.c_str());
    SyncFolder(FolderOf(from));
    if (error != nullptr)
        *error = 0;
    return true;
}

bool AtomicFile::RemoveEmptyFolder(const std::string& path)
{
    return rmdir(path.c_str()) == 0;
}

bool AtomicFile::RemoveFolderTree(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    return !ec;
}

} // namespace kv
