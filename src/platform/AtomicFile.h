// Saving without losing what was there: write a temporary file beside the target and
// rename it over the target only when everything was written and is on the disk.
//
// A target that is a symbolic link is saved through it: the file the link finally names
// is replaced and the link stays. Only a regular file is replaced: a target that is a
// folder, a FIFO or a device (or a link to one) is refused before anything is written
// (kNotRegularFileError). A file that is replaced keeps its owner, group and permission
// bits; where the system does not let the saver give the new file the old owner and group
// (a member of the file's group who does not own it), the complete temporary file is
// written over the old file itself, which so keeps its owner, group, links and mode, and
// the temporary is removed. A new file gets the usual permissions (0666 less the umask). A
// target the user may not write is refused. The temporary file is flushed to the disk
// before the rename and the folder after it, so a power cut leaves either the old file or
// the new one. A later successful save of the same file removes the temporaries a killed
// save of it left. The temporary is named after the target (`name.tmpXXXXXX`, the name
// shortened where that would pass the folder's name limit), in the target's folder.
//
// While an AtomicFileSet's scope is alive on the committing thread, Commit only makes the
// file ready and hands it to the set, which puts it in place with the set's other files.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kv {

class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile(); // an uncommitted file is removed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Opens the temporary file for `target`; false when the target may not be written, is
    // not a regular file or the temporary cannot be created (Error() tells why).
    bool Open(const std::string& target);
    std::FILE* File() const { return m_file; }
    // Flushes, writes to the disk, closes and renames over the target (or writes over it,
    // see above: should that fail part way, the complete temporary is renamed into its place
    // after all); false (and the temporary removed, the target untouched) when any step
    // before fails (Error() tells why). Within an AtomicFileSet's scope: flushes, writes to
    // the disk, closes and hands the temporary to the set.
    bool Commit();
    // Closes and removes the temporary file; the target is untouched.
    void Discard();

    // The error number of the step that failed last (0 when none failed; a failure leaves it
    // in errno too), and its text ("Permission denied", "No space left on device", "not a
    // regular file").
    int Error() const { return m_error; }
    std::string ErrorText() const;

    // Removes `path` when it is a regular file that no save holds locked: a temporary that a
    // killed save left (a save holds its temporary locked while it writes; the lock goes
    // with the process). True when it was removed.
    static bool RemoveIfLeftBehind(const std::string& path);

    // Whether a save to `target` could begin now (its folder exists and takes a new file):
    // the temporary file is made and removed again. For work that would otherwise be
    // done before a failing save finds out. `error` (may be null) takes the system's error
    // number of a refusal.
    static bool CanCreate(const std::string& target, int* error = nullptr);

    // The other changes the program makes to files, here so that there is one way to
    // change one. Each returns false with the error number (errno's, or
    // kNotRegularFileError) in `error` (may be null) and in errno.
    //
    // Removes the name `path`: a regular file, or a link itself (not what it names). A
    // folder, a FIFO or a device is refused and stays.
    static bool Remove(const std::string& path, int* error = nullptr);
    // Renames the regular file `from` to `to`. A file that `to` names (links followed) is
    // replaced by the save rules above: only a regular file, its owner, group and mode
    // kept, the old bytes kept when the new ones cannot be written; `from` is removed once
    // the new file is in place. The folders are flushed to the disk after it.
    static bool Rename(const std::string& from, const std::string& to, int* error = nullptr);
    // Removes the folder `path` when it is empty (a folder an export made and did not use).
    static bool RemoveEmptyFolder(const std::string& path);
    // Removes the folder `path` and all it holds, links not followed (a working folder a
    // killed export left). False when it is not a folder or something in it stays.
    static bool RemoveFolderTree(const std::string& path);

private:
    friend class AtomicFileSet;

    bool Fail(int error);
    // Writes the complete temporary (read from `from`) over `target` itself; false when any
    // step fails.
    static bool WriteOverTarget(int from, const std::string& target);
    // Puts the finished temporary in the place of `target` (written over it or renamed, see
    // above), syncs the folder and removes left-over temporaries; 0, or the error number of
    // the step that failed (the temporary then still exists). `from` reads the temporary.
    // Without `tidy` the folder is neither synced nor cleared of left-over temporaries:
    // TidyAfter does that for several targets at once, reading each folder once.
    static int Place(const std::string& temp, const std::string& target, bool writeOver, int from, bool tidy = true);
    static void TidyAfter(const std::vector<std::string>& targets);
    // False (and `error` set) when `target` became something that is not replaced.
    static bool CanStillReplace(const std::string& target, int* error);

    std::FILE* m_file = nullptr;
    std::string m_target; // the file the target finally names, links followed
    std::string m_temp;
    int m_error = 0;
    // The replaced file's owner and group could not be given to the temporary: the new
    // bytes are written over the old file instead of renamed over it.
    bool m_writeOver = false;
};

} // namespace kv
