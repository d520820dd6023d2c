/*
 * Collects the finished temporaries of AtomicFile commits made while a scope is active and puts
 * them all in place together. A thread-local pointer names the set that the current thread's
 * commits join; Scope sets it and restores the earlier one, so scopes nest. Adopt adds members
 * under the mutex and keeps one member per target. Commit checks every target first, then places
 * each member without tidying and tidies all of their folders once at the end. Discard, which the
 * destructor also runs, unlinks every temporary still held.
 */
#include "platform/AtomicFileSet.h"

#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kv {

namespace {

// Kept per thread, so a scope on one thread never redirects another thread's commits; it is null
// outside any scope.
thread_local AtomicFileSet* t_activeSet = nullptr;

} // namespace

AtomicFileSet::Scope::Scope(AtomicFileSet& set)
    : m_previous(t_activeSet)
{
    t_activeSet = &set;
}

AtomicFileSet::Scope::~Scope()
{
    t_activeSet = m_previous;
}

AtomicFileSet* AtomicFileSet::Active()
{
    return t_activeSet;
}

AtomicFileSet::~AtomicFileSet()
{
    Discard();
}

void AtomicFileSet::Release(Member& member, bool removeTemp)
{
    if (removeTemp && !member.temp.empty())
        unlink(member.temp.c_str());
    if (member.lockFd >= 0)
        close(member.lockFd);
    member.lockFd = -1;
    member.temp.clear();
}

void AtomicFileSet::Adopt(const std::string& temp, const std::string& target, bool writeOver, int lockFd)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // A repeated target keeps the index of its first commit. The earlier temporary is unlinked,
    // its lock is closed and the new temporary takes its place, so Targets keeps the order of
    // first commits.
    const auto [at, added] = m_memberOf.emplace(target, m_members.size());
    if (!added) {
        Member& member = m_members[at->second];
        Release(member, true);
        member.temp = temp;
        member.writeOver = writeOver;
        member.lockFd = lockFd;
        return;
    }
    m_members.push_back(Member{temp, target, writeOver, lockFd});
}

size_t AtomicFileSet::Count() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_members.size();
}

std::vector<std::string> AtomicFileSet::Targets() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<std::string> targets;
    targets.reserve(m_members.size());
    for (const Member& member : m_members)
        targets.push_back(member.target);
    return targets;
}

std::string AtomicFileSet::ErrorText() const
{
    return m_error != 0 ? ErrorNumberText(m_error) : std::string();
}

bool AtomicFileSet::Commit()
{
    m_failedPath.clear();
    m_error = 0;
    // Every target must still take its file before any is replaced.
    for (const Member& member : m_members) {
        int error = 0;
        if (!AtomicFile::CanStillReplace(member.target, &error)) {
            m_failedPath = member.target;
            m_error = error;
            Discard();
            errno = m_error;
            return false;
        }
    }
    std::vector<std::string> placed;
    placed.reserve(m_members.size());
    for (Member& member : m_members) {
        int from = member.lockFd;
        int opened = -1;
        // Members past kLockedMembers arrive with -1, yet a write-over still needs a descriptor
        // that reads the temporary, so one is opened here and closed after Place.
        if (member.writeOver && from < 0)
            from = opened = open(member.temp.c_str(), O_RDONLY | O_CLOEXEC);
        // With tidy false, the folders are synced and cleared once by TidyAfter rather than once
        // per member.
        const int error = AtomicFile::Place(member.temp, member.target, member.writeOver, from, false);
        if (opened >= 0)
            close(opened);
        if (error != 0) {
            m_failedPath = member.target;
            m_error = error;
            // Unlinks the failed member's temporary and those not yet placed; placed members
            // already have empty temporary names. The placed ones still get their folders synced
            // next.
            Discard();
            AtomicFile::TidyAfter(placed);
            errno = m_error;
            return false;
        }
        // Placed: the temporary's name is gone (renamed, or removed after the write-over).
        member.temp.clear();
        Release(member, false);
        placed.push_back(member.target);
    }
    m_members.clear();
    m_memberOf.clear();
    // Each folder synced, and cleared of what killed saves of these files left, once.
    AtomicFile::TidyAfter(placed);
    return true;
}

void AtomicFileSet::Discard()
{
    for (Member& member : m_members)
        Release(member, true);
    m_members.clear();
    m_memberOf.clear();
}

} // namespace kv
