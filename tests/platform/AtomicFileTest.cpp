#include "platform/AtomicFile.h"
#include "platform/AtomicFileSet.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Save(const fs::path& target, const char* text)
{
    kv::AtomicFile f;
    if (!f.Open(target.string()))
        return false;
    std::fputs(text, f.File());
    return f.Commit();
}

mode_t ModeOf(const fs::path& p)
{
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("kv_atomic_test_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    size_t Entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }

    fs::path dir;
};

} // namespace

TEST_F(AtomicFileTest, CommitReplacesAndDiscardKeepsTheOldFile)
{
    fs::path target = dir / "out.bin";
    std::ofstream(target) << "old";

    {
        kv::AtomicFile f;
        ASSERT_TRUE(f.Open(target.string()));
        std::fputs("half", f.File());
        // destroyed without Commit: the old file stays and no temporary is left
    }
    EXPECT_EQ(ReadAll(target), "old");
    EXPECT_EQ(Entries(), 1u);

    const mode_t oldMask = umask(022);
    kv::AtomicFile f;
    ASSERT_TRUE(f.Open((dir / "new.bin").string()));
    umask(oldMask);
    std::fputs("new", f.File());
    ASSERT_TRUE(f.Commit());
    EXPECT_EQ(f.Error(), 0);
    EXPECT_EQ(ReadAll(dir / "new.bin"), "new");
    // A new file is readable by others like any file the user makes, not private.
    EXPECT_EQ(ModeOf(dir / "new.bin"), 0644u);
    EXPECT_EQ(Entries(), 2u);
}

TEST_F(AtomicFileTest, ReplacedFileKeepsItsPermissionBits)
{
    for (mode_t mode : {0600u, 0640u, 0751u, 0444u}) {
        const fs::path target = dir / ("m" + std::to_string(mode));
        std::ofstream(target) << "old";
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        // 0444 is written only by a user who may write anything.
        if ((mode & 0200) == 0 && ::geteuid() != 0)
            continue;
        ASSERT_TRUE(Save(target, "new")) << std::oct << mode;
        EXPECT_EQ(ReadAll(target), "new");
        EXPECT_EQ(ModeOf(target), mode) << std::oct << mode;
    }
}

TEST_F(AtomicFileTest, SavingThroughALinkReplacesItsTargetAndKeepsTheLink)
{
    fs::create_directories(dir / "worlds");
    std::ofstream(dir / "worlds" / "target.kvw") << "old";
    ::chmod((dir / "worlds" / "target.kvw").c_str(), 0600);
    // A relative link to the file, and an absolute link to that link.
    fs::create_symlink("worlds/target.kvw", dir / "link.kvw");
    fs::create_symlink(dir / "link.kvw", dir / "link2.kvw");
    ASSERT_TRUE(Save(dir / "link2.kvw", "new"));
    EXPECT_EQ(ReadAll(dir / "worlds" / "target.kvw"), "new");
    EXPECT_EQ(ModeOf(dir / "worlds" / "target.kvw"), 0600u);
    ASSERT_TRUE(fs::is_symlink(dir / "link.kvw"));
    ASSERT_TRUE(fs::is_symlink(dir / "link2.kvw"));
    EXPECT_EQ(fs::read_symlink(dir / "link.kvw"), "worlds/target.kvw");
    EXPECT_EQ(fs::read_symlink(dir / "link2.kvw"), dir / "link.kvw");
    // A link to a file not there yet makes that file.
    fs::create_symlink("worlds/later.kvw", dir / "dangling.kvw");
    ASSERT_TRUE(Save(dir / "dangling.kvw", "made"));
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.kvw"));
    EXPECT_EQ(ReadAll(dir / "worlds" / "later.kvw"), "made");
    // Nothing is left beside the files.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "worlds"), {}), 2);
    EXPECT_EQ(Entries(), 4u);
}

TEST_F(AtomicFileTest, RefusedTargetsGiveTheSystemsReason)
{
    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    const struct {
        fs::path target;
        int error;
    } cases[] = {{dir / "missing-folder" / "x.bin", ENOENT}, {dir / "loop-a", ELOOP}};
    for (const auto& c : cases) {
        kv::AtomicFile f;
        EXPECT_FALSE(f.Open(c.target.string())) << c.target;
        EXPECT_EQ(f.Error(), c.error) << c.target;
        EXPECT_EQ(f.ErrorText(), std::strerror(c.error)) << c.target;
        EXPECT_EQ(f.File(), nullptr);
    }

    // A file the user may not write is refused although its folder would take a new file
    // (renaming over it would replace it). Checked as an ordinary user: for one who may
    // write anything there is nothing to refuse.
    fs::permissions(dir, fs::perms::all);
    const fs::path locked = dir / "locked.kvw";
    std::ofstream(locked) << "old";
    ::chmod(locked.c_str(), 0444);
    auto refuse = [&] {
        kv::AtomicFile f;
        return !f.Open(locked.string()) && f.Error() == EACCES && f.ErrorText() == std::strerror(EACCES);
    };
    if (::geteuid() != 0) {
        EXPECT_TRUE(refuse());
    } else {
        const uid_t nobody = 65534;
        ASSERT_EQ(::chown(locked.c_str(), nobody, nobody), 0);
        EXPECT_EXIT(std::_Exit(::setgid(nobody) == 0 && ::setuid(nobody) == 0 && refuse() ? 0 : 1),
                    ::testing::ExitedWithCode(0), "");
    }
    EXPECT_EQ(ReadAll(locked), "old");
    EXPECT_EQ(Entries(), 3u);
}

TEST_F(AtomicFileTest, ASaveRemovesTheTemporariesAKilledSaveOfTheSameFileLeft)
{
    const fs::path target = dir / "K.kvw";
    std::ofstream(target) << "old";
    // Left by killed saves of K.kvw, and files that only look alike.
    const char* left[] = {"K.kvw.tmpAb12Cd", "K.kvw.tmpzzzzzz"};
    const char* kept[] = {"L.kvw.tmpAb12Cd", "K.kvw.tmpAb12C", "K.kvw.tmpAb12Cd.bak", "K.kvw.tmp-b12Cd"};
    for (const char* name : left)
        std::ofstream(dir / name) << "half a world";
    for (const char* name : kept)
        std::ofstream(dir / name) << "other";
    // A save of the same file still writing keeps its temporary.
    kv::AtomicFile busy;
    ASSERT_TRUE(busy.Open(target.string()));
    ASSERT_EQ(Entries(), 1u + 2u + 4u + 1u);

    ASSERT_TRUE(Save(target, "new"));
    EXPECT_EQ(ReadAll(target), "new");
    for (const char* name : left)
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    for (const char* name : kept)
        EXPECT_TRUE(fs::exists(dir / name)) << name;
    EXPECT_EQ(Entries(), 1u + 4u + 1u);
    std::fputs("busy", busy.File());
    ASSERT_TRUE(busy.Commit());
    EXPECT_EQ(ReadAll(target), "busy");
    EXPECT_EQ(Entries(), 1u + 4u);
}

// Only a regular file is replaced: a FIFO, a folder or a device node at the target, or at
// the end of a link, is refused before anything is written and stays what it was.
TEST_F(AtomicFileTest, ATargetThatIsNotARegularFileIsRefusedAndStays)
{
    ASSERT_EQ(::mkfifo((dir / "fifo.png").c_str(), 0644), 0);
    fs::create_symlink("fifo.png", dir / "link-to-fifo.srf");
    fs::create_directory(dir / "folder.kvw");
    std::vector<fs::path> targets = {dir / "fifo.png", dir / "link-to-fifo.srf", dir / "folder.kvw"};
    // A device node made in the test's own folder (/dev/zero's numbers) and a link to it.
    if (::mknod((dir / "zero").c_str(), S_IFCHR | 0666, ::makedev(1, 5)) == 0) {
        fs::create_symlink(dir / "zero", dir / "Default.srf");
        targets.push_back(dir / "zero");
        targets.push_back(dir / "Default.srf");
    }
    auto typeOf = [](const fs::path& p) {
        struct stat st {};
        ::lstat(p.c_str(), &st);
        return st.st_mode & S_IFMT;
    };
    std::vector<mode_t> types;
    for (const fs::path& target : targets)
        types.push_back(typeOf(target));
    const size_t entries = Entries();

    for (size_t i = 0; i < targets.size(); ++i) {
        const fs::path& target = targets[i];
        kv::AtomicFile f;
        errno = 0;
        EXPECT_FALSE(f.Open(target.string())) << target;
        EXPECT_EQ(errno, kv::kNotRegularFileError) << target;
        EXPECT_EQ(f.Error(), kv::kNotRegularFileError) << target;
        EXPECT_EQ(f.ErrorText(), kv::kNotRegularFileReason) << target;
        EXPECT_EQ(f.File(), nullptr);
        int error = 0;
        EXPECT_FALSE(kv::AtomicFile::CanCreate(target.string(), &error)) << target;
        EXPECT_EQ(error, kv::kNotRegularFileError) << target;
        EXPECT_EQ(typeOf(target), types[i]) << target;
    }
    EXPECT_EQ(Entries(), entries);
    EXPECT_TRUE(fs::is_empty(dir / "folder.kvw"));
    EXPECT_EQ(kv::ErrorNumberText(kv::kNotRegularFileError), kv::kNotRegularFileReason);
    EXPECT_EQ(kv::ErrorNumberText(ENOSPC), std::strerror(ENOSPC));
}

// Saved by a user who may give it any owner, a replaced file keeps its owner and group
// (and the set-user and set-group bits, which a change of owner may clear).
TEST_F(AtomicFileTest, AReplacedFileKeepsItsOwnerAndGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file another owner needs a user who may";
    for (mode_t mode : {0640u, 06750u}) {
        const fs::path target = dir / ("owned" + std::to_string(mode) + ".kvw");
        std::ofstream(target) << "old";
        ASSERT_EQ(::chown(target.c_str(), 4321, 4322), 0);
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        ASSERT_TRUE(Save(target, "new")) << std::oct << mode;
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 4321u);
        EXPECT_EQ(st.st_gid, 4322u);
        EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(ReadAll(target), "new");
    }
    EXPECT_EQ(Entries(), 2u);
}

namespace {

// Switches this process to user 4401 (group 4400), a member of group 4322 besides.
bool BecomeGroupMember()
{
    const gid_t groups[] = {4322};
    return ::setgroups(1, groups) == 0 && ::setresgid(4400, 4400, 4400) == 0 && ::setresuid(4401, 4401, 4401) == 0;
}

// Whether that user may create files in `folder` (every folder above it must let it pass).
bool GroupMemberCanWriteIn(const fs::path& folder)
{
    const pid_t child = ::fork();
    if (child == 0)
        std::_Exit(BecomeGroupMember() && ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : 1);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

// A member of a file's group who does not own it cannot give a new file that owner: the
// new bytes go over the old file itself, which keeps its owner, group, mode and links.
TEST_F(AtomicFileTest, ASaveByAGroupMemberKeepsTheFilesOwnerGroupAndLinks)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a second user is needed to save another's file";
    fs::path shared = dir / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    // The test's folder lies in the clone, which may sit in a folder only its owner may enter
    // (a root user's home): then the second user works in a folder of the system's temporary
    // folder, made for this test and removed at its end.
    struct Removed {
        fs::path path;
        ~Removed()
        {
            std::error_code ec;
            if (!path.empty())
                fs::remove_all(path, ec);
        }
    } outside;
    if (!GroupMemberCanWriteIn(shared)) {
        std::string pattern = (fs::path(P_tmpdir) / "kv_atomic_shared_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            GTEST_SKIP() << "user 4401 cannot enter " << dir << " and no folder could be made in " << P_tmpdir;
        outside.path = pattern;
        shared = outside.path / "shared";
        fs::create_directory(shared);
        ASSERT_EQ(::chmod(outside.path.c_str(), 0711), 0);
        ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
        if (!GroupMemberCanWriteIn(shared))
            GTEST_SKIP() << "user 4401 can reach neither " << dir << " nor " << shared
                         << ": a folder above them is closed to other users";
    }
    const fs::path target = shared / "w.kvw";
    std::ofstream(target) << "an older and longer world";
    ASSERT_EQ(::chown(target.c_str(), 0, 4322), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0664), 0);
    fs::create_hard_link(target, shared / "w-link.kvw");

    EXPECT_EXIT(std::_Exit(BecomeGroupMember() && Save(target, "new") ? 0 : 1), ::testing::ExitedWithCode(0), "");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, 4322u);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(st.st_nlink, 2u);
    EXPECT_EQ(ReadAll(target), "new");
    EXPECT_EQ(ReadAll(shared / "w-link.kvw"), "new");
    // The temporary is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(shared), {}), 2);
}

// Any name the folder takes can be saved: the temporary's name is shortened where the
// target's own name leaves no room for its mark, and a killed save of such a name is
// cleaned up by the next save of it as any other.
TEST_F(AtomicFileTest, NamesUpToTheFoldersLimitAreSavedAndCleanedUp)
{
    const long limit = ::pathconf(dir.c_str(), _PC_NAME_MAX);
    ASSERT_GT(limit, 20);
    for (const size_t length : {size_t(limit) - 10, size_t(limit) - 9, size_t(limit)}) {
        const std::string name = std::string(length - 4, 'a') + ".png";
        ASSERT_TRUE(Save(dir / name, "first")) << length << ": " << std::strerror(errno);
        EXPECT_EQ(ReadAll(dir / name), "first");
        {
            kv::AtomicFile killed; // left open as a killed save leaves it, then unlocked
            ASSERT_TRUE(killed.Open((dir / name).string()));
            std::fputs("half", killed.File());
            std::fflush(killed.File());
            std::vector<fs::path> before;
            for (const auto& entry : fs::directory_iterator(dir))
                before.push_back(entry.path());
            ASSERT_EQ(before.size(), 2u);
            const fs::path temp = before[0] == dir / name ? before[1] : before[0];
            EXPECT_LE(temp.filename().string().size(), size_t(limit));
            fs::copy_file(temp, dir / "left-over");
        }
        // What the killed save left, under its temporary's name again.
        std::vector<fs::path> names;
        kv::AtomicFile probe;
        ASSERT_TRUE(probe.Open((dir / name).string()));
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path() != dir / name && entry.path() != dir / "left-over")
                names.push_back(entry.path());
        probe.Discard();
        ASSERT_EQ(names.size(), 1u);
        fs::rename(dir / "left-over", names[0]);
        ASSERT_TRUE(Save(dir / name, "second"));
        EXPECT_EQ(ReadAll(dir / name), "second");
        EXPECT_EQ(Entries(), 1u) << length;
        fs::remove(dir / name);
    }
}

namespace {

std::vector<std::pair<std::string, std::string>> Listing(const fs::path& dir)
{
    std::vector<std::pair<std::string, std::string>> listing;
    for (const auto& entry : fs::directory_iterator(dir))
        listing.emplace_back(entry.path().filename().string(),
                             entry.is_regular_file() ? ReadAll(entry.path()) : std::string("(other)"));
    std::sort(listing.begin(), listing.end());
    return listing;
}

} // namespace

// Files committed within a set's scope wait for the set: the old files stay until every new
// one is ready, and a set that is not committed leaves the folder as it was.
TEST_F(AtomicFileTest, ASetReplacesItsFilesTogetherOrNotAtAll)
{
    std::ofstream(dir / "a.html") << "old a";
    std::ofstream(dir / "b.jpg") << "old b";
    fs::create_directory(dir / "real");
    std::ofstream(dir / "real" / "c.txt") << "old c";
    fs::create_symlink("real/c.txt", dir / "c.txt");
    ASSERT_EQ(::chmod((dir / "b.jpg").c_str(), 0640), 0);
    const auto before = Listing(dir);

    {
        kv::AtomicFileSet set;
        kv::AtomicFileSet::Scope scope(set);
        ASSERT_TRUE(Save(dir / "a.html", "new a"));
        ASSERT_TRUE(Save(dir / "b.jpg", "new b"));
        ASSERT_TRUE(Save(dir / "new.png", "new"));
        EXPECT_EQ(set.Count(), 3u);
        // destroyed uncommitted: nothing replaced, nothing left
    }
    EXPECT_EQ(Listing(dir), before);

    kv::AtomicFileSet set;
    {
        kv::AtomicFileSet::Scope scope(set);
        ASSERT_TRUE(Save(dir / "a.html", "first a"));
        ASSERT_TRUE(Save(dir / "b.jpg", "new b"));
        ASSERT_TRUE(Save(dir / "c.txt", "new c"));
        ASSERT_TRUE(Save(dir / "a.html", "new a")); // the last version of a file counts
        EXPECT_EQ(set.Count(), 3u);
        {
            // A nested set keeps its own files; the outer one is active again after it.
            kv::AtomicFileSet inner;
            kv::AtomicFileSet::Scope innerScope(inner);
            ASSERT_TRUE(Save(dir / "d.bin", "inner"));
            EXPECT_EQ(inner.Count(), 1u);
        }
        EXPECT_EQ(kv::AtomicFileSet::Active(), &set);
    }
    EXPECT_EQ(kv::AtomicFileSet::Active(), nullptr);
    EXPECT_EQ(ReadAll(dir / "a.html"), "old a");
    ASSERT_TRUE(set.Commit()) << set.ErrorText();
    EXPECT_EQ(ReadAll(dir / "a.html"), "new a");
    EXPECT_EQ(ReadAll(dir / "b.jpg"), "new b");
    EXPECT_EQ(ModeOf(dir / "b.jpg"), 0640u);
    EXPECT_TRUE(fs::is_symlink(dir / "c.txt"));
    EXPECT_EQ(ReadAll(dir / "real" / "c.txt"), "new c");
    EXPECT_FALSE(fs::exists(dir / "d.bin"));
    EXPECT_EQ(Entries(), 4u); // a.html, b.jpg, c.txt, real: no temporary left
}

// A target that became something other than a regular file while the set was written
// stops the whole set before any file is replaced, naming that target and the reason.
TEST_F(AtomicFileTest, ASetWhoseTargetCannotBeReplacedReplacesNothing)
{
    std::ofstream(dir / "a.html") << "old a";
    std::ofstream(dir / "b.jpg") << "old b";
    kv::AtomicFileSet set;
    {
        kv::AtomicFileSet::Scope scope(set);
        ASSERT_TRUE(Save(dir / "a.html", "new a"));
        ASSERT_TRUE(Save(dir / "b.jpg", "new b"));
    }
    fs::remove(dir / "b.jpg");
    ASSERT_EQ(::mkfifo((dir / "b.jpg").c_str(), 0644), 0);
    EXPECT_FALSE(set.Commit());
    EXPECT_EQ(set.FailedPath(), (dir / "b.jpg").string());
    EXPECT_EQ(set.Error(), kv::kNotRegularFileError);
    EXPECT_EQ(set.ErrorText(), kv::kNotRegularFileReason);
    const std::vector<std::pair<std::string, std::string>> expected = {{"a.html", "old a"}, {"b.jpg", "(other)"}};
    EXPECT_EQ(Listing(dir), expected);
}

// Scopes of one set on several threads at once: every file made on any of them joins the
// set (none lost to another thread's addition), and the set places them all together.
TEST_F(AtomicFileTest, ASetTakesTheFilesOfSeveralThreads)
{
    constexpr int kThreads = 4, kFilesEach = 60;
    kv::AtomicFileSet set;
    std::vector<std::thread> threads;
    std::atomic<int> saved{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            kv::AtomicFileSet::Scope scope(set);
            for (int k = 0; k < kFilesEach; ++k) {
                const std::string name = std::to_string(t) + "_" + std::to_string(k);
                saved += Save(dir / name, name.c_str()) ? 1 : 0;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(saved.load(), kThreads * kFilesEach);
    ASSERT_EQ(set.Count(), static_cast<size_t>(kThreads * kFilesEach));
    EXPECT_EQ(Entries(), static_cast<size_t>(kThreads * kFilesEach)); // the temporaries only
    ASSERT_TRUE(set.Commit()) << set.ErrorText();
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kFilesEach; ++k) {
            const std::string name = std::to_string(t) + "_" + std::to_string(k);
            EXPECT_EQ(ReadAll(dir / name), name);
        }
    EXPECT_EQ(Entries(), static_cast<size_t>(kThreads * kFilesEach));
}

// The other changes to files: a removal takes a regular file or a link itself and refuses
// anything else; a rename to a new name moves the file, one over a file saves over it by
// the save rules (a link written through, its owner and mode kept, a FIFO refused).
TEST_F(AtomicFileTest, RemovalsAndRenamesKeepTheSaveRules)
{
    ASSERT_TRUE(Save(dir / "target", "target"));
    fs::create_symlink("target", dir / "link");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    int error = 0;
    EXPECT_TRUE(kv::AtomicFile::Remove((dir / "link").string(), &error));
    EXPECT_TRUE(fs::exists(dir / "target"));
    for (const char* kept : {"fifo", "folder"}) {
        EXPECT_FALSE(kv::AtomicFile::Remove((dir / kept).string(), &error)) << kept;
        EXPECT_EQ(error, kv::kNotRegularFileError) << kept;
        EXPECT_TRUE(fs::exists(fs::symlink_status(dir / kept))) << kept;
    }
    EXPECT_FALSE(kv::AtomicFile::Remove((dir / "missing").string(), &error));
    EXPECT_EQ(error, ENOENT);

    // To a new name: the same file (its inode) under that name.
    struct stat before {}, after {};
    ASSERT_EQ(::stat((dir / "target").c_str(), &before), 0);
    ASSERT_TRUE(kv::AtomicFile::Rename((dir / "target").string(), (dir / "moved").string(), &error));
    ASSERT_EQ(::stat((dir / "moved").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_FALSE(fs::exists(dir / "target"));
    // Over a file through a link: the linked file gets the bytes and keeps its mode.
    ASSERT_TRUE(Save(dir / "old", "old"));
    ASSERT_EQ(::chmod((dir / "old").c_str(), 0640), 0);
    fs::create_symlink("old", dir / "to-old");
    ASSERT_TRUE(kv::AtomicFile::Rename((dir / "moved").string(), (dir / "to-old").string(), &error));
    EXPECT_TRUE(fs::is_symlink(dir / "to-old"));
    std::ifstream in(dir / "old");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "target");
    EXPECT_EQ(ModeOf(dir / "old"), 0640u);
    EXPECT_FALSE(fs::exists(dir / "moved"));
    // Over a FIFO: refused, both kept.
    ASSERT_TRUE(Save(dir / "source", "source"));
    EXPECT_FALSE(kv::AtomicFile::Rename((dir / "source").string(), (dir / "fifo").string(), &error));
    EXPECT_EQ(error, kv::kNotRegularFileError);
    EXPECT_TRUE(fs::exists(dir / "source"));
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));

    // Only an empty folder is removed; a tree goes whole.
    fs::create_directories(dir / "tree/inner");
    std::ofstream(dir / "tree/inner/file") << "x";
    EXPECT_FALSE(kv::AtomicFile::RemoveEmptyFolder((dir / "tree").string()));
    EXPECT_TRUE(kv::AtomicFile::RemoveEmptyFolder((dir / "folder").string()));
    EXPECT_FALSE(kv::AtomicFile::RemoveFolderTree((dir / "source").string()));
    EXPECT_TRUE(kv::AtomicFile::RemoveFolderTree((dir / "tree").string()));
    EXPECT_FALSE(fs::exists(dir / "tree"));
}
