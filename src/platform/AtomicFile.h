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
// save of it left.
#pragma once

#include <cstdio>
#include <string>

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
    // before fails (Error() tells why).
    bool Commit();
    // Closes and removes the temporary file; the target is untouched.
    void Discard();

    // The error number of the step that failed last (0 when none failed; a failure leaves it
    // in errno too), and its text ("Permission denied", "No space left on device", "not a
    // regular file").
    int Error() const { return m_error; }
    std::string ErrorText() const;

    // Whether a save to `target` could begin now (its folder exists and takes a new file):
    // the temporary file is made and removed again. For work that would otherwise be
    // done before a failing save finds out. `error` (may be null) takes the system's error
    // number of a refusal.
    static bool CanCreate(const std::string& target, int* error = nullptr);

private:
    bool Fail(int error);
    // Writes the complete temporary over the target itself; false when any step fails.
    bool WriteOverTarget();

    std::FILE* m_file = nullptr;
    std::string m_target; // the file the target finally names, links followed
    std::string m_temp;
    int m_error = 0;
    // The replaced file's owner and group could not be given to the temporary: the new
    // bytes are written over the old file instead of renamed over it.
    bool m_writeOver = false;
};

} // namespace kv
