// One way to change a file: outside the save path (AtomicFile, AtomicFileSet) no source file
// opens a file for writing, copies, renames or removes one. The source tree is read with the
// patterns of SourceWriteCalls.h; a fixture with a planted call of each kind shows that they
// find what they look for and nothing else.
#include "SourceWriteCalls.h"

#include <gtest/gtest.h>

#include <regex>

using namespace kv::test;

namespace {

const std::filesystem::path kSourceRoot = std::filesystem::path(KV_TEST_SOURCE_DIR) / ".." / ".." / "src";
const std::filesystem::path kFixture = std::filesystem::path(KV_TEST_SOURCE_DIR) / "fixtures" / "PlantedWriters.txt";

} // namespace

TEST(SavePathSource, FindsEveryPlantedWriterAndNothingElse)
{
    const std::string text = ReadSource(kFixture);
    ASSERT_FALSE(text.empty()) << kFixture;
    // The lines marked planted, and the kind each is of.
    std::map<int, std::string> planted;
    std::istringstream lines(text);
    const std::regex mark(R"(// planted: (.+)$)");
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        std::smatch m;
        if (std::regex_search(line, m, mark))
            planted[number] = m[1];
    }
    std::map<int, std::string> found;
    for (const WriteCall& c : FindWriteCalls(text, "fixture")) {
        EXPECT_TRUE(found.emplace(c.line, c.pattern).second) << "line " << c.line << " found twice: " << c.text;
    }
    EXPECT_EQ(found, planted);
    // Every kind of call is planted once at least.
    std::set<std::string> kinds;
    for (const auto& [line, kind] : planted)
        kinds.insert(kind);
    for (const WriteCallPattern& p : WriteCallPatterns())
        EXPECT_TRUE(kinds.count(p.name)) << "nothing planted for " << p.name;
}

TEST(SavePathSource, NoFileIsChangedOutsideTheSavePath)
{
    const std::vector<std::string> files = SourceFiles(kSourceRoot);
    ASSERT_GT(files.size(), 100u) << kSourceRoot;
    std::string outside;
    size_t inSavePath = 0;
    for (const std::string& file : files) {
        const std::vector<WriteCall> calls = FindWriteCalls(ReadSource(kSourceRoot / file), file);
        if (IsSavePath(file)) {
            inSavePath += calls.size();
            continue;
        }
        for (const WriteCall& c : calls)
            outside += c.file + ":" + std::to_string(c.line) + ": " + c.pattern + ": " + c.text + "\n";
    }
    EXPECT_EQ(outside, "");
    // The save path itself is found making them: the patterns read the tree as it is.
    EXPECT_GT(inSavePath, 0u);
}
