/*
 * Tests OpenRegularFile and IsReadableRegularFile against a plain file, a symlink to it, a missing
 * path, a directory, a FIFO, a symlink to the FIFO, /dev/zero and /dev/null. Only the plain file
 * and its link open, and the first line read must be "hello\n". The other cases must report either
 * the errno text or kNotRegularFileReason, and both functions must give the same verdict and
 * reason. Each open runs on an async task with a 60-second limit, so an open that blocks shows up
 * as a failure.
 */
#include "platform/RegularFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kv;

namespace {

class RegularFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("kv_regularfile_test_" + std::to_string(::getpid()));
        // Removing first clears leftovers from an earlier run that had the same pid.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Path(const char* name) const { return (dir / name).string(); }

    fs::path dir;
};

} // namespace

TEST_F(RegularFile, OnlyARegularFileOpensAndNothingWaits)
{
    std::ofstream(Path("text.txt")) << "hello\n";
    fs::create_directory(Path("folder"));
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    fs::create_symlink(Path("text.txt"), Path("link-to-text"));
    fs::create_symlink(Path("fifo"), Path("link-to-fifo"));
    struct Case {
        std::string path;
        bool opens;
        std::string reason;
    };
    const Case cases[] = {
        {Path("text.txt"), true, ""},
        {Path("link-to-text"), true, ""},
        {Path("missing.txt"), false, "No such file or directory"},
        {Path("folder"), false, kNotRegularFileReason},
        {Path("fifo"), false, kNotRegularFileReason},
        {Path("link-to-fifo"), false, kNotRegularFileReason},
        {"/dev/zero", false, kNotRegularFileReason},
        {"/dev/null", false, kNotRegularFileReason},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A FIFO without a writer would block an ordinary open for ever.
        auto opening = std::async(std::launch::async, [&c] {
            std::string reason;
            std::FILE* file = OpenRegularFile(c.path, &reason);
            std::string first;
            if (file) {
                char line[16] = {};
                if (std::fgets(line, sizeof line, file))
                    first = line;
                std::fclose(file);
            }
            // The reason string is only meaningful when file is null; for the opening cases it
            // must stay empty.
            return std::make_tuple(file != nullptr, reason, first);
        });
        if (opening.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "opening waited";
            // Let the blocked open go on, so the test can end.
            const int writer = ::open(c.path.c_str(), O_WRONLY | O_NONBLOCK);
            opening.wait();
            if (writer >= 0)
                ::close(writer);
            continue;
        }
        const auto [opened, reason, first] = opening.get();
        EXPECT_EQ(opened, c.opens);
        EXPECT_EQ(reason, c.reason);
        // fgets keeps the newline, and the 16-byte buffer holds all of "hello\n".
        EXPECT_EQ(first, c.opens ? "hello\n" : "");
        std::string again;
        EXPECT_EQ(IsReadableRegularFile(c.path, &again), c.opens);
        EXPECT_EQ(again, c.reason);
    }
}
