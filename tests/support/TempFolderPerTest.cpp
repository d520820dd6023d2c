// Every test writes in a temporary folder of its own: while a test runs, TMPDIR names a fresh
// folder inside the run's temporary folder (TMPDIR as the run was started, else /tmp), and
// that folder goes, with whatever the test left in it, when the test ends. Linked into every
// test program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

class TempFolderPerTest : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override
    {
        const char* previous = std::getenv("TMPDIR");
        m_hadPrevious = previous != nullptr;
        m_previous = previous ? previous : "";
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        m_folder = (ec ? std::filesystem::path("/tmp") : base) /
                   ("kv-test-" + std::to_string(::getpid()) + "-" + std::to_string(++m_count));
        std::filesystem::create_directories(m_folder, ec);
        if (!ec)
            ::setenv("TMPDIR", m_folder.c_str(), 1);
    }
    void OnTestEnd(const testing::TestInfo&) override
    {
        if (m_hadPrevious)
            ::setenv("TMPDIR", m_previous.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }

private:
    std::filesystem::path m_folder;
    std::string m_previous;
    bool m_hadPrevious = false;
    int m_count = 0;
};

const bool kInstalled = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new TempFolderPerTest);
    return true;
}();

} // namespace
