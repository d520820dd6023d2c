#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
