// Several files saved as one: an export that writes a set of files (an atlas, a globe's
// pictures, a scene and its texture, the pictures of one windowless run) replaces the old
// files only when every new one is complete.
//
// While a Scope of a set is alive on a thread, every AtomicFile committed on that thread
// (whichever writer made it) is only made ready: its temporary beside the target is
// written, flushed to the disk and closed, and handed to the set; the target is not
// touched. The set's Commit then puts every temporary in its place by the save rules of
// AtomicFile (a link written through, only a regular file replaced, owner, group and mode
// kept), after it checked that every target can still be replaced. A set that is
// discarded, or destroyed uncommitted, removes every temporary: the targets stay as they
// were, byte for byte, and nothing new is left.
//
// A file that a member saves twice keeps its last version. What a writer reads back of a
// target it saved in the set is the old file: the new one is not in place before Commit.
// Temporaries stay locked (so that no other save of the same target removes them as left
// behind) up to kLockedMembers members; past that they are closed unlocked.
//
// Scopes of one set may be alive on several threads at once (an export whose files are
// made on several threads): their members join the set one at a time. Commit and Discard
// come after those threads' scopes ended.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace kv {

class AtomicFileSet {
public:
    AtomicFileSet() = default;
    ~AtomicFileSet(); // an uncommitted set removes its temporaries
    AtomicFileSet(const AtomicFileSet&) = delete;
    AtomicFileSet& operator=(const AtomicFileSet&) = delete;

    // Makes `set` the one that the AtomicFiles committed on this thread join, until the
    // scope ends (the set that was active before is active again then).
    class Scope {
    public:
        explicit Scope(AtomicFileSet& set);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        AtomicFileSet* m_previous;
    };

    // The set the AtomicFiles committed on this thread join now; null when none.
    static AtomicFileSet* Active();

    // Puts every member in its place. False when a target can no longer be replaced (it
    // became other than a regular file, or its folder refuses): then nothing was replaced
    // and every temporary is removed, FailedPath and Error tell which and why. Should a
    // rename fail after others were made (which the check before makes rare), the members
    // not yet placed are removed and it is reported the same way.
    bool Commit();
    // Removes every temporary; the targets stay as they were.
    void Discard();

    size_t Count() const;
    // The targets of the members, in the order they were committed.
    std::vector<std::string> Targets() const;

    // The target whose step failed, its error number (errno's, or kNotRegularFileError) and
    // its text; empty and 0 when nothing failed.
    const std::string& FailedPath() const { return m_failedPath; }
    int Error() const { return m_error; }
    std::string ErrorText() const;

    static constexpr size_t kLockedMembers = 256;

    // Called by AtomicFile::Commit: takes the finished temporary `temp` of `target` (links
    // already followed); `lockFd` is a descriptor that holds the temporary's lock (-1:
    // none), closed by the set. A later member of the same target replaces the earlier.
    void Adopt(const std::string& temp, const std::string& target, bool writeOver, int lockFd);

private:
    struct Member {
        std::string temp;
        std::string target;
        bool writeOver = false;
        int lockFd = -1;
    };
    static void Release(Member& member, bool removeTemp);

    mutable std::mutex m_lock; // guards the members while scopes on several threads add to them
    std::vector<Member> m_members;
    std::unordered_map<std::string, size_t> m_memberOf; // target -> its index in m_members
    std::string m_failedPath;
    int m_error = 0;
};

} // namespace kv
