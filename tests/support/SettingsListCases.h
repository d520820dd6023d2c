// Files that a settings list page (lighting schemes, world definitions) cannot load: each
// is made as an entry of the page's folder and loaded through the page; the message names
// the file once and gives the reason the reader found.
#pragma once

#include "WorldFixtures.h"
#include "base/text/TextProbe.h"
#include "gui/sheets/CSettingsListPage.h"
#include "platform/RegularFile.h"

#include <QListWidget>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace kv::test {

// `endKeyword` is the word whose absence makes a cut or empty file fail ("LightParmsEnd").
inline void ExpectRefusedSettingsFiles(CSettingsListPage& page, const std::string& extension,
                                       const std::string& startKeyword, const std::string& endKeyword,
                                       MessageRecorder& messages)
{
    enum class Made { kWritten, kFifo, kZeros, kVanished };
    const std::string cantOpen = "Can't open", cantRead = "Error reading";
    const std::string endsEarly = "it ends before \"" + endKeyword + "\"";
    const struct {
        const char* name;
        std::string text;
        Made made;
        std::string lead;
        std::string reason;
    } cases[] = {
        {"Empty", "", Made::kWritten, cantRead, endsEarly},
        {"Cut", startKeyword + "\n", Made::kWritten, cantRead, endsEarly},
        {"Picture", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), Made::kWritten, cantRead, kNotTextReason},
        {"Zeros", "", Made::kZeros, cantRead, kNotTextReason},
        {"Pipe", "", Made::kFifo, cantOpen, kNotRegularFileReason},
        {"Vanished", "", Made::kVanished, cantOpen, std::strerror(ENOENT)},
    };
    const std::string folder = page.Folder();
    for (const auto& c : cases) {
        const std::string path = folder + c.name + "." + extension;
        std::ofstream(path, std::ios::binary) << c.text;
        page.FillList();
        const auto found = page.List()->findItems(c.name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << c.name;
        page.List()->setCurrentItem(found.front());
        // Made what it is to be once listed: the list shows regular files only.
        if (c.made == Made::kZeros)
            std::filesystem::resize_file(path, std::uintmax_t(2) << 30); // sparse
        if (c.made == Made::kFifo || c.made == Made::kVanished)
            std::filesystem::remove(path);
        if (c.made == Made::kFifo) {
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        }
        const std::size_t before = messages.texts.size();
        page.Load();
        ASSERT_EQ(messages.texts.size(), before + 1) << c.name;
        EXPECT_EQ(messages.texts.back(), c.lead + " \"" + path + "\": " + c.reason) << c.name;
        std::filesystem::remove(path);
    }
    page.FillList();
}

} // namespace kv::test
