// Export As PW2 of saved views: one drawing per view named after it, the definition read
// first, the two messages of the export, and Esc that keeps the older files.
#include "exchange/SavedViewsExport.h"

#include "base/Progress.h"
#include "base/raster/VideoBuffer.h"
#include "document/CKVDoc.h"
#include "document/CViewInfo.h"
#include "exchange/PW2Output.h"
#include "shading/ShaderRegistry.h"

#include "FCWReader.h"
#include "DocumentFixtures.h"
#include "ProgressFixtures.h"
#include "WorldFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <unistd.h>

using namespace kv;
namespace fs = std::filesystem;

namespace {

// Reads the whole file into a vector. A file that cannot be opened gives an empty vector, because
// the stream fails and both iterators start at end of stream.
std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A recalculated document with its shaders, silent progress and a scratch folder with "out".
class SavedViewsExport : public ::testing::Test {
protected:
    // The order matters: the progress hooks are swapped first and the old ones kept for TearDown,
    // and the world is recalculated before the shader registry is initialised with that world and
    // its light.
    void SetUp() override
    {
        m_previous = SetProgressHooks(SilentProgressHooks());
        RecalculateWorld(doc.GetWorld());
        GetShaderRegistry().Init(&doc.GetWorld(), &doc.GetViewSettings().light);
        fs::create_directories(dir / "out");
    }
    // Undoes SetUp in reverse order. Removing the whole scratch folder also removes every drawing
    // and picture the test left in "out".
    void TearDown() override
    {
        ShaderRegistry::Destroy();
        SetProgressHooks(m_previous);
        fs::remove_all(dir);
    }
    DocumentEnvironment env; // the document's "Default.srf" goes to the test's own folder
    CKVDoc doc;
    // The process id in the name keeps test processes that run at the same time out of one
    // another's folders.
    const fs::path dir = fs::temp_directory_path() / ("kv-views-" + std::to_string(::getpid()));

private:
    // The hooks that were active before SetUp; TearDown puts them back.
    ProgressHooks m_previous;
};

} // namespace

TEST_F(SavedViewsExport, DrawingsPerViewAndMessages)
{
    PW2Output definition;
    definition.altContoursOn = 0;
    definition.tempContoursOn = 0;
    definition.seaOnList = 0;
    definition.grid.shown = 0;
    // The export looks for the definition as dir / (exportDefinition + ".xpt"), so this file is
    // the one that "plain" names below.
    ASSERT_EQ(definition.SaveToFile((dir / "plain.xpt").string()), 0);

    CViewInfo a, b;
    a.name = "north";
    a.projectionName = "Equirectangular";
    a.scale = 0.5;
    b.name = "east";
    // An unknown projection name is not an error: this view's export still returns 0, writes
    // east.fcw and adds no message.
    b.projectionName = "no such projection";
    b.centerLongitude = 90.0;
    b.scale = 0.25;
    ViewExportSettings s;
    s.outputDirectory = (dir / "out").string();
    s.generatePW2 = true;
    s.exportDefinition = "plain";

    // The recorder collects every message while it lives, so across the three calls its count
    // grows from 0 to 1 to 2.
    MessageRecorder messages;
    EXPECT_EQ(ExportSavedViews(doc, {&a, &b}, s, dir.string()), 0);
    EXPECT_TRUE(messages.texts.empty());
    for (const char* name : {"north.fcw", "east.fcw"}) {
        // Each drawing must read back without problems and hold exactly one record of kind 129.
        const fcwtest::Drawing d = fcwtest::Read(ReadBytes(dir / "out" / name), 7000);
        EXPECT_TRUE(d.problems.empty()) << name;
        EXPECT_EQ(d.Of(129).size(), 1u) << name;
    }

    s.exportDefinition = "missing";
    // A definition that cannot be read returns -1 before anything is written.
    EXPECT_EQ(ExportSavedViews(doc, {&a}, s, dir.string()), -1);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "Error reading export def file " + (dir / "missing.xpt").string());

    s.exportDefinition = "plain";
    s.outputDirectory = (dir / "no-such-folder").string();
    // An output folder that does not exist returns -2. The message names the first view's file and
    // appends the system's error text.
    EXPECT_EQ(ExportSavedViews(doc, {&a}, s, dir.string()), -2);
    ASSERT_EQ(messages.texts.size(), 2u);
    EXPECT_EQ(messages.texts[1], "Error writing file " + (dir / "no-such-folder" / "north.fcw").string() + ": No such file or directory");
}

TEST_F(SavedViewsExport, PicturesAreSizedNamedInsideTheFolderAndSkippedWithoutLand)
{
    CViewInfo north, escape;
    north.name = "North";
    north.projectionName = "Equirectangular";
    escape.name = "../escape";
    escape.projectionName = "Equirectangular";
    escape.scale = 0.5;
    ViewExportSettings s;
    s.outputDirectory = (dir / "out").string();
    s.generateJPEG = true;
    MessageRecorder messages;
    struct Case {
        int jpegSize;
        int width;
    };
    // A jpegSize of 40 gives a 40 x 40 picture, while both 3 and 0 give 128 x 128. Every picture
    // is square.
    for (const Case c : {Case{40, 40}, Case{3, 128}, Case{0, 128}}) {
        s.jpegSize = c.jpegSize;
        // Each case writes over the same two files, so the check reads the pictures of that case.
        EXPECT_EQ(ExportSavedViews(doc, {&north, &escape}, s, dir.string()), 0);
        for (const char* file : {"North.jpg", ".._escape.jpg"}) {
            VideoBuffer back;
            ASSERT_EQ(back.LoadImageFile((dir / "out" / file).string()), 0) << file;
            EXPECT_EQ(back.GetWidth(), c.width) << file;
            EXPECT_EQ(back.GetHeight(), c.width) << file;
        }
    }
    EXPECT_FALSE(fs::exists(dir / "escape.jpg"));
    EXPECT_TRUE(messages.texts.empty());

    // Everything under water: with "Only Gen if Some Land" no picture is written.
    int w = 0, h = 0;
    // The water level of every cell is raised to 1e9, so no cell is land.
    doc.GetWorld().GetGridSize(w, h);
    for (int r = 0; r < h; ++r)
        for (int col = 0; col < w; ++col)
            doc.GetWorld().SetCellValue(col, r, 1e9f, kChannelWaterLevel);
    CViewInfo sea = north;
    sea.name = "Sea";
    s.onlyIfLand = true;
    s.jpegSize = 16;
    // Skipping a view for having no land still returns 0 and adds no message.
    EXPECT_EQ(ExportSavedViews(doc, {&sea}, s, dir.string()), 0);
    EXPECT_FALSE(fs::exists(dir / "out" / "Sea.jpg"));

    // A folder that does not exist: the failure is reported.
    s.onlyIfLand = false;
    // With onlyIfLand off again the view would be written, so the failure is down to the missing
    // folder alone.
    s.outputDirectory = (dir / "missing").string();
    EXPECT_EQ(ExportSavedViews(doc, {&sea}, s, dir.string()), -2);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "Error writing file " + (dir / "missing" / "Sea.jpg").string() + ": No such file or directory");
}

// Esc at any poll of the export, drawings or pictures: every older file stays byte for byte,
// nothing new is left and nothing is said; without Esc all three are replaced at once.
TEST_F(SavedViewsExport, EscAtAnyPollKeepsEveryOlderFile)
{
    PW2Output definition;
    definition.resolution = 1;
    definition.altContoursOn = 0;
    definition.tempContoursOn = 0;
    ASSERT_EQ(definition.SaveToFile((dir / "plain.xpt").string()), 0);
    // Three views named "a", "b" and "c", centred at longitudes 0, 50 and 100.
    std::vector<CViewInfo> views(3);
    std::vector<const CViewInfo*> chosen;
    for (size_t k = 0; k < views.size(); ++k) {
        views[k].name = std::string(1, static_cast<char>('a' + k));
        views[k].projectionName = "Equirectangular";
        views[k].centerLongitude = 50.0 * static_cast<double>(k);
        views[k].scale = 0.5;
        chosen.push_back(&views[k]);
    }
    // Runs once for drawings and once for pictures, with exactly one kind of output switched on
    // each time.
    for (const char* ext : {".fcw", ".jpg"}) {
        SCOPED_TRACE(ext);
        ViewExportSettings s;
        s.outputDirectory = (dir / "out").string();
        s.generatePW2 = std::string(ext) == ".fcw";
        s.generateJPEG = !s.generatePW2;
        s.jpegSize = 32;
        s.exportDefinition = "plain";
        // Rebuilds "out" with one placeholder under each name the export will write, for example
        // "a.fcw" holding "older a".
        const auto older = [&] {
            fs::remove_all(dir / "out");
            fs::create_directories(dir / "out");
            for (const CViewInfo& v : views)
                std::ofstream(dir / "out" / (v.name + ext)) << "older " << v.name;
        };
        // A snapshot from file name to bytes of everything in "out". A stray temporary file
        // therefore shows up as a difference as well as a changed one.
        const auto held = [&] {
            std::map<std::string, std::vector<uint8_t>> files;
            for (const auto& e : fs::directory_iterator(dir / "out"))
                files[e.path().filename().string()] = ReadBytes(e.path());
            return files;
        };
        MessageRecorder messages;
        older();
        const auto before = held();
        int polls = 0;
        {
            // With poll 0 nothing is pressed and the polls are only counted; the count is read
            // before the scope ends.
            AbortDuring count("", 0);
            EXPECT_EQ(ExportSavedViews(doc, chosen, s, dir.string()), 0);
            polls = AbortDuring::s_polls;
        }
        const auto written = held();
        // A full run replaces all three older files and adds no fourth.
        ASSERT_EQ(written.size(), 3u);
        for (const auto& [name, bytes] : written)
            EXPECT_NE(bytes, before.at(name)) << name;
        ASSERT_GE(polls, 3); // one a view at least
        // Up to 40 polls spread over the run, the first and the last among them. Some stages
        // poll by the clock: a run that ends before the poll counted here had no Esc.
        std::vector<int> at;
        // The step is polls / 40, at least 1. For 200 polls the step is 5, giving 1, 6, ..., 196,
        // with 200 appended after the loop.
        for (int poll = 1; poll < polls; poll += std::max(1, polls / 40))
            at.push_back(poll);
        at.push_back(polls);
        int pressed = 0;
        for (const int poll : at) {
            older();
            int result = 0;
            {
                AbortDuring esc("", poll);
                result = ExportSavedViews(doc, chosen, s, dir.string());
            }
            // An empty name means the run finished before the chosen poll was reached, which can
            // happen because clock-driven polls vary from run to run.
            const std::string pressedIn = AbortDuring::s_abortedIn;
            // The abort flag must be back at 0 once the scope ends, so it cannot cancel a later
            // run.
            EXPECT_EQ(g_abortValue.load(), 0);
            if (pressedIn.empty()) {
                EXPECT_EQ(result, 0);
                continue;
            }
            ++pressed;
            // A cancelled export returns 1, and "out" must hold exactly the older files byte for
            // byte.
            EXPECT_EQ(result, 1) << "Esc at poll " << poll << " in " << pressedIn;
            EXPECT_EQ(held(), before) << "Esc at poll " << poll << " of " << polls << " in " << pressedIn;
        }
        // At least three of the chosen polls have to land inside a run.
        EXPECT_GE(pressed, 3);
        EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
    }
}
