/*
 * Tests that MapFileView maps a whole file into a MappedFileView and that UnmapFileView releases
 * it, checking bytes, size and the view's return to its null state. Counting entries in
 * /proc/self/fd before and after shows that no descriptor stays open on success or on failure.
 * Failing calls are told apart by return code: -1 when the open step rejects the path, and -2 for
 * rejections that come after it. The FIFO case uses a helper thread as a fallback writer, so an
 * open that blocks ends as a failure rather than a hang.
 */
#include "platform/FileMapping.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The process id in the name keeps concurrent test runs apart; the directory is created if absent
// and is not removed here.
fs::path TempDir()
{
    fs::path dir = fs::temp_directory_path() / ("kv_filemapping_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

// Lists /proc/self/fd, which is Linux-only; the directory iterator holds a descriptor of its own
// while it runs, so only differences between two counts are meaningful.
int OpenDescriptors()
{
    int n = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// The null state expected after a successful unmap and after every failed map: file -1, no
// mapping, null view, size 0.
void ExpectNull(const kv::MappedFileView& m)
{
    EXPECT_EQ(m.file, -1);
    EXPECT_FALSE(m.mapping);
    EXPECT_EQ(m.view, nullptr);
    EXPECT_EQ(m.size, 0u);
}

} // namespace

TEST(FileMapping, MapsTheWholeFileAndUnmapsEveryHandle)
{
    fs::path p = TempDir() / "data.bin";
    std::ofstream(p, std::ios::binary) << "kelvane";
    // Taken after the temporary ofstream is destroyed, so its descriptor is already closed and not
    // counted.
    const int before = OpenDescriptors();

    kv::MappedFileView m;
    ASSERT_EQ(kv::MapFileView(p.string(), kv::kPageReadOnly, m), 0);
    // operator<< writes the seven characters of "kelvane" without the literal's terminating zero.
    ASSERT_EQ(m.size, 7u);
    EXPECT_EQ(std::memcmp(m.Bytes(), "kelvane", 7), 0);
    EXPECT_TRUE(m.mapping);
    EXPECT_GE(m.file, 0);

    EXPECT_EQ(kv::UnmapFileView(m), 0);
    ExpectNull(m);
    EXPECT_EQ(OpenDescriptors(), before);
    // Nothing left to unmap: the first step fails.
    EXPECT_EQ(kv::UnmapFileView(m), -1);
}

TEST(FileMapping, CopyOnWriteViewLeavesTheFileAlone)
{
    fs::path p = TempDir() / "cow.bin";
    std::ofstream(p, std::ios::binary) << "abc";
    kv::MappedFileView m;
    ASSERT_EQ(kv::MapFileView(p.string(), kv::kPageWriteCopy, m), 0);
    // The write goes to the process's private copy of the page, and the re-read below shows it
    // never reaches the file.
    static_cast<char*>(m.view)[0] = 'X';
    EXPECT_EQ(kv::UnmapFileView(m), 0);
    std::ifstream in(p, std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(s, "abc");
}

TEST(FileMapping, FailuresReportTheStepAndLeaveNothingOpen)
{
    fs::path dir = TempDir();
    fs::path empty = dir / "empty.bin";
    std::ofstream(empty, std::ios::binary).close();
    fs::path some = dir / "some.bin";
    std::ofstream(some, std::ios::binary) << "x";

    struct Case { std::string path; int protection; int expect; };
    const Case cases[] = {
        {(dir / "missing.bin").string(), kv::kPageReadOnly, -1},
        {dir.string(), kv::kPageReadOnly, -1},        // a folder is not a file
        {empty.string(), kv::kPageReadOnly, -2},      // nothing to map
        {some.string(), 0x04, -2},                    // a file opened for reading cannot back a shared writable mapping
    };
    const int before = OpenDescriptors();
    for (const Case& c : cases) {
        kv::MappedFileView m;
        // A non-null file value going in shows that a failing call resets every field, not just
        // the ones it got to.
        m.file = 99; // stale values are cleared
        EXPECT_EQ(kv::MapFileView(c.path, c.protection, m), c.expect) << c.path;
        ExpectNull(m);
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST(FileMapping, AFifoIsRefusedWithoutWaitingForAWriter)
{
    const fs::path fifo = TempDir() / "pipe";
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Should the open wait for a writer, a helper becomes that writer (long after a refusal
    // would have come, even on a busy machine), so the test fails instead of hanging.
    std::mutex lock;
    std::condition_variable done;
    bool returned = false;
    bool rescued = false;
    std::thread rescue([&] {
        std::unique_lock<std::mutex> guard(lock);
        // The predicate covers spurious wakeups and a notify sent before the wait begins; the wait
        // returns false only after 60 seconds without returned being set.
        if (!done.wait_for(guard, std::chrono::seconds(60), [&] { return returned; })) {
            rescued = true;
            // O_NONBLOCK keeps the helper from blocking itself, and opening the write end releases
            // a reader stuck in open.
            const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (w >= 0)
                ::close(w);
        }
    });
    kv::MappedFileView m;
    const int result = kv::MapFileView(fifo.string(), kv::kPageReadOnly, m);
    {
        std::lock_guard<std::mutex> guard(lock);
        returned = true;
    }
    done.notify_one();
    rescue.join();
    EXPECT_EQ(result, -1);
    ExpectNull(m);
    // rescued is read after join, so the helper's write is visible here without holding the lock.
    EXPECT_FALSE(rescued) << "the open waited for a writer";
    fs::remove(fifo);
}
