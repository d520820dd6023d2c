// The Multiple Files export: the pages' exact text, the maps' centres, scales and picture
// sizes, every file of a small atlas (checked by outside readers: tidy, a headless browser
// and ImageMagick), and the messages that stop it.
#include "exchange/MultiFileAtlas.h"

#include "base/Progress.h"
#include "base/layers/ImageOverlay.h"
#include "base/raster/ImageCodecs.h"
#include "base/raster/VideoBuffer.h"
#include "document/CKVDoc.h"
#include "document/StepProgress.h"
#include "exchange/CFCWImage.h"
#include "exchange/PW2Output.h"
#include "view/CRawImage.h"
#include "world/SurfaceSampler.h"
#include "shading/ShaderRegistry.h"

#include "OutsideTools.h"
#include "DocumentFixtures.h"
#include "WorldFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>
#include <regex>
#include <map>
#include <set>

using namespace kv;

namespace {

// One level of 3 x 2 maps at 10% overlap under a whole-world root; width 4 means 128.
MultiMapSettings OneLevel()
{
    MultiMapSettings s;
    s.levelCount = 1;
    s.levels[0].columns = 3;
    s.levels[0].rows = 2;
    s.levels[0].overlap = 10.0f;
    s.levels[0].pictureWidth = 4;
    s.levels[0].download = 1;
    s.writeDrawings = true;
    return s;
}

// True when `part` appears somewhere in `whole` at its own size (each channel within 2).
bool ShowsImage(const VideoBuffer& whole, const VideoBuffer& part)
{
    const int pw = part.GetWidth(), ph = part.GetHeight();
    auto near = [](uint32_t a, uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2)
                return false;
        return true;
    };
    for (int y = 0; y + ph <= whole.GetHeight(); ++y)
        for (int x = 0; x + pw <= whole.GetWidth(); ++x) {
            bool same = true;
            for (int j = 0; j < ph && same; ++j)
                for (int i = 0; i < pw && same; ++i)
                    same = near(whole.GetPixel(x + i, y + j), part.GetPixel(i, j));
            if (same)
                return true;
        }
    return false;
}

std::string Head(const std::string& title)
{
    return "<HTML>\n<HEAD>\n<TITLE>" + title + "</TITLE>\n"
           "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=iso-8859-1\">\n"
           "</HEAD>\n<BODY BGCOLOR=#FFFFFF>\n";
}

// Answers the multiple-image dialog with fixed settings.
struct AnswerDialog : MultiImageDialog {
    explicit AnswerDialog(MultiMapSettings s) : answer(std::move(s)) { m_previous = SetMultiImageDialog(this); }
    ~AnswerDialog() override { SetMultiImageDialog(m_previous); }
    bool Run(MultiMapSettings& s) override
    {
        ++calls;
        s = answer;
        return ok;
    }
    MultiMapSettings answer;
    bool ok = true;
    int calls = 0;

private:
    MultiImageDialog* m_previous = nullptr;
};

class AtlasExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_hooks = SetProgressHooks(SilentProgressHooks());
        RecalculateWorld(doc.GetWorld());
        GetShaderRegistry().Init(&doc.GetWorld(), &doc.GetViewSettings().light);
        source.document = &doc;
        source.projection = doc.GetViewSettings().projection;
        source.projection.SetScale(1.0);
        source.light = doc.GetViewSettings().light;
        source.shaderId = doc.GetViewSettings().shaderId;
        source.definitionFolder = scratch.path.string();
        PW2Output plain;
        plain.altContoursOn = 0;
        plain.tempContoursOn = 0;
        plain.seaOnList = 0;
        plain.grid.shown = 0;
        ASSERT_EQ(plain.SaveToFile(scratch / "plain.xpt"), 0);
        GetMultiMapSettings() = MultiMapSettings();
    }
    void TearDown() override
    {
        SetProgressHooks(m_hooks);
        ShaderRegistry::Destroy();
        GetMultiMapSettings() = MultiMapSettings();
    }
    MultiMapSettings Atlas(const std::string& folder)
    {
        MultiMapSettings s = OneLevel();
        s.outputFolder = folder;
        s.writePictures = true;
        s.writePages = true;
        s.picturesAsJpeg = false;
        // No navigation switch (the dialog has none): the pages bring their buttons.
        s.levels[0].definition = "plain";
        return s;
    }
    // Atlas with a second level of 2 x 1 maps under each map of the first.
    MultiMapSettings TwoLevelAtlas(const std::string& folder)
    {
        MultiMapSettings s = Atlas(folder);
        s.levelCount = 2;
        s.levels[1] = s.levels[0];
        s.levels[1].columns = 2;
        s.levels[1].rows = 1;
        return s;
    }

    ScratchFolder scratch;
    DocumentEnvironment env; // the document's "Default.srf" goes to the test's own folder
    CKVDoc doc;
    AtlasSource source;
    ProgressHooks m_hooks;
};

} // namespace

TEST(MultiFileAtlas, RootPageOfOneLevelIsExact)
{
    MultiMapSettings s = OneLevel();
    PlaceAtlasMap(s, 0, 0, -1);
    const std::string expected =
        Head("A000000") +
        "<A><IMG SRC=\"dp.gif\" ALT=\"Map Parent\" BORDER=0 WIDTH=36 HEIGHT=32></A>\n"
        "<A><IMG SRC=\"dl.gif\" ALT=\"Map Left\" BORDER=0 WIDTH=32 HEIGHT=32></A>\n"
        "<A><IMG SRC=\"dr.gif\" ALT=\"Map Right\" BORDER=0 WIDTH=32 HEIGHT=32></A>\n"
        "<A><IMG SRC=\"du.gif\" ALT=\"Map Above\" BORDER=0 WIDTH=32 HEIGHT=32></A>\n"
        "<A><IMG SRC=\"dd.gif\" ALT=\"Map Below\" BORDER=0 WIDTH=32 HEIGHT=32></A>\n"
        "<A HREF=\"A000000.fcw\"><IMG SRC=\"ac.gif\" ALT=\"Download PW2 File\" BORDER=0 WIDTH=80 HEIGHT=32></A>\n"
        "<P>\n<MAP NAME=\"ImageMap1\">\n"
        "<AREA SHAPE=\"rect\" ALT=\"Submap 0,0\" COORDS=\"0,0,42,32\" HREF=\"B000000.html\">\n"
        "<AREA SHAPE=\"rect\" ALT=\"Submap 1,0\" COORDS=\"42,0,85,32\" HREF=\"B001000.html\">\n"
        "<AREA SHAPE=\"rect\" ALT=\"Submap 2,0\" COORDS=\"85,0,128,32\" HREF=\"B002000.html\">\n"
        "<AREA SHAPE=\"rect\" ALT=\"Submap 0,1\" COORDS=\"0,32,42,64\" HREF=\"B000001.html\">\n"
        "<AREA SHAPE=\"rect\" ALT=\"Submap 1,1\" COORDS=\"42,32,85,64\" HREF=\"B001001.html\">\n"
        "<AREA SHAPE=\"rect\" ALT=\"Submap 2,1\" COORDS=\"85,32,128,64\" HREF=\"B002001.html\">\n"
        "</MAP>\n"
        "<IMG SRC=\"A000000.jpg\" WIDTH=128 HEIGHT=64 BORDER=0 USEMAP=\"#ImageMap1\">\n"
        "</BODY>\n</HTML>\n";
    EXPECT_EQ(FormatMultiMapPage(s), expected);
    EXPECT_EQ(s.columns, 1);
    EXPECT_EQ(s.mapScale, 0.5);
    // The atlas's title, when it has one, names the pages (as text of the page).
    s.title = "Isles & <Seas>";
    EXPECT_NE(FormatMultiMapPage(s).find("<TITLE>Isles &amp; &lt;Seas&gt;</TITLE>"), std::string::npos);
}

TEST(MultiFileAtlas, FirstMapOfTheLevelLinksItsParentAndNeighbours)
{
    MultiMapSettings s = OneLevel();
    s.levels[0].download = 0;
    PlaceAtlasMap(s, 0, 0, 0);
    const std::string expected =
        Head("B000000") +
        "<A HREF=\"A000000.html\"><IMG SRC=\"ap.gif\" ALT=\"Map Parent\" BORDER=0 WIDTH=36 HEIGHT=32></A>\n"
        "<A><IMG SRC=\"dl.gif\" ALT=\"Map Left\" BORDER=0 WIDTH=32 HEIGHT=32></A>\n"
        "<A HREF=\"B001000.html\"><IMG SRC=\"ar.gif\" ALT=\"Map Right\" BORDER=0 WIDTH=32 HEIGHT=32></A>\n"
        "<A><IMG SRC=\"du.gif\" ALT=\"Map Above\" BORDER=0 WIDTH=32 HEIGHT=32></A>\n"
        "<A HREF=\"B000001.html\"><IMG SRC=\"ad.gif\" ALT=\"Map Below\" BORDER=0 WIDTH=32 HEIGHT=32></A>\n"
        "<P>\n"
        "<IMG SRC=\"B000000.jpg\" WIDTH=128 HEIGHT=96 BORDER=0 USEMAP=\"#ImageMap1\">\n"
        "</BODY>\n</HTML>\n";
    EXPECT_EQ(FormatMultiMapPage(s), expected);
}

TEST(MultiFileAtlas, RectanglesScalesAndParentsOfTheLevels)
{
    // A root of 2 x 1 map units: a 3 x 2 map spans 2/3 x 1/2, so its scale is half its
    // shorter side, widened by 10%.
    MultiMapSettings s = OneLevel();
    struct Case {
        int column, row;
        double left, top;
    };
    for (const Case& c : {Case{0, 0, -1.0, 0.5}, Case{2, 1, 1.0 / 3.0, 0.0}, Case{1, 0, -1.0 / 3.0, 0.5}}) {
        PlaceAtlasMap(s, c.column, c.row, 0);
        EXPECT_DOUBLE_EQ(s.left, c.left);
        EXPECT_DOUBLE_EQ(s.right, c.left + 2.0 / 3.0);
        EXPECT_DOUBLE_EQ(s.top, c.top);
        EXPECT_DOUBLE_EQ(s.bottom, c.top - 0.5);
        EXPECT_DOUBLE_EQ(s.mapScale, 0.275);
        EXPECT_EQ(s.columns, 3);
        EXPECT_EQ(s.rows, 2);
    }
    // A second level of 2 x 2: map (5, 3) of 6 x 4 has parent (2, 1) of the first level.
    s.levelCount = 2;
    s.levels[1].columns = 2;
    s.levels[1].rows = 2;
    s.levels[1].overlap = 0.0f;
    s.levels[1].pictureWidth = 200;
    PlaceAtlasMap(s, 5, 3, 1);
    EXPECT_DOUBLE_EQ(s.mapScale, 0.125); // 2/6 x 1/4 map units
    const std::string page = FormatMultiMapPage(s);
    EXPECT_NE(page.find("<A HREF=\"B002001.html\"><IMG SRC=\"ap.gif\""), std::string::npos) << page;
    EXPECT_NE(page.find("<A><IMG SRC=\"dr.gif\""), std::string::npos);
    EXPECT_NE(page.find("<A><IMG SRC=\"dd.gif\""), std::string::npos);
    int w = 0, h = 0;
    AtlasPictureSize(s, w, h);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 150); // 200 x (1/4) / (2/6)
}

TEST(MultiFileAtlas, LevelCountsThatRepeatNamesAreRefused)
{
    MultiMapSettings s = OneLevel();
    EXPECT_EQ(CheckAtlasLevels(s), "");
    s.levels[0].rows = 0;
    EXPECT_NE(CheckAtlasLevels(s), "");
    s = OneLevel();
    s.levelCount = 3;
    for (int i = 0; i < 3; ++i)
        s.levels[i].columns = 32;
    EXPECT_EQ(CheckAtlasLevels(s), ""); // 32768 across
    s.levels[2].columns = 33;
    EXPECT_NE(CheckAtlasLevels(s), "");
}

TEST_F(AtlasExportTest, WritesEveryMapButtonAndPageThatOutsideReadersAccept)
{
    const std::string out = scratch / "atlas";
    AnswerDialog dialog(Atlas(" \t" + out + "/// "));
    MessageRecorder messages;
    ASSERT_EQ(ExportMultipleFiles(source), 0);
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(GetMultiMapSettings().outputFolder, out);

    std::vector<std::string> pages = {"A000000"};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            pages.push_back(FormatLinkName(c, r, 0));
    for (const std::string& p : pages)
        for (const char* ext : {".fcw", ".bmp", ".html"})
            EXPECT_TRUE(std::filesystem::exists(out + "/" + p + ext)) << p << ext;
    const char* files[] = {"p", "l", "r", "u", "d", "c"};
    const int widths[] = {36, 32, 32, 32, 32, 80};
    for (int i = 0; i < 6; ++i)
        for (const char* form : {"a", "d"}) {
            VideoBuffer image;
            std::string error;
            const std::string path = out + "/" + form + files[i] + ".gif";
            ASSERT_EQ(ReadGifFile(path, image, error), 0) << path << error;
            EXPECT_EQ(image.GetWidth(), widths[i]);
            EXPECT_EQ(image.GetHeight(), 32);
        }
    VideoBuffer picture;
    std::string error;
    ASSERT_EQ(ReadImageFile(out + "/B000000.bmp", picture, error), 0);
    EXPECT_EQ(picture.GetWidth(), 128);
    EXPECT_EQ(picture.GetHeight(), 96);

    // ImageMagick reads the pictures and buttons.
    REQUIRE_TOOL("identify");
    const ToolRun id = RunTool("identify " + out + "/*.gif " + out + "/*.bmp");
    EXPECT_EQ(id.status, 0) << id.err;

    // tidy: only the old-fashioned markup the pages are made of is warned about.
    REQUIRE_TOOL("tidy");
    for (const std::string& p : pages) {
        const ToolRun t = RunTool("tidy -q -e " + out + "/" + p + ".html");
        EXPECT_EQ(t.status, 1) << p << t.err;
        std::istringstream lines(t.err);
        for (std::string line; std::getline(lines, line);)
            EXPECT_TRUE(line.find("DOCTYPE") != std::string::npos || line.find("alt") != std::string::npos ||
                        line.find("bgcolor") != std::string::npos)
                << p << ": " << line;
    }

    // A headless browser: a crawl from the root reaches every page, and every link and
    // picture it finds names a written file.
    REQUIRE_TOOL("chromium");
    const std::string browser = "chromium --headless --no-sandbox --disable-gpu --no-first-run "
                                "--disable-background-networking --disable-component-update --disable-sync ";
    std::set<std::string> seen, queue = {"A000000.html"};
    const std::regex attribute("(href|src)=\"([^\"]*)\"", std::regex::icase);
    while (!queue.empty()) {
        const std::string page = *queue.begin();
        queue.erase(queue.begin());
        seen.insert(page);
        const ToolRun dom = RunTool(browser + "--dump-dom file://" + out + "/" + page);
        ASSERT_EQ(dom.status, 0) << dom.err;
        for (std::sregex_iterator m(dom.out.begin(), dom.out.end(), attribute), end; m != end; ++m) {
            const std::string target = (*m)[2].str();
            if (target.rfind("#", 0) == 0)
                continue;
            EXPECT_TRUE(std::filesystem::exists(out + "/" + target)) << page << " -> " << target;
            if (target.size() > 5 && target.substr(target.size() - 5) == ".html" && !seen.count(target))
                queue.insert(target);
        }
    }
    EXPECT_EQ(seen.size(), pages.size());

    // The browser's picture of the first map's page holds its map picture and every button
    // image it names, pixel for pixel as written.
    const std::string shot = scratch / "shot.png";
    const ToolRun screen = RunTool(browser + "--hide-scrollbars --force-device-scale-factor=1 "
                                             "--force-color-profile=srgb --window-size=480,240 --screenshot=" +
                                   shot + " file://" + out + "/B000000.html");
    ASSERT_EQ(screen.status, 0) << screen.err;
    VideoBuffer shown;
    ASSERT_EQ(ReadImageFile(shot, shown, error), 0) << error;
    const std::vector<uint8_t> bytes = ReadBytes(out + "/B000000.html");
    const std::string page(bytes.begin(), bytes.end());
    const std::regex image("SRC=\"([^\"]*)\"");
    int images = 0;
    for (std::sregex_iterator m(page.begin(), page.end(), image), end; m != end; ++m, ++images) {
        VideoBuffer written;
        ASSERT_EQ(ReadImageFile(out + "/" + (*m)[1].str(), written, error), 0) << error;
        EXPECT_TRUE(ShowsImage(shown, written)) << (*m)[1].str();
    }
    EXPECT_EQ(images, 7); // five navigation buttons, the download button and the map
}

TEST_F(AtlasExportTest, StopsWithItsMessages)
{
    MessageRecorder messages;
    {
        // Cancel changes nothing.
        AnswerDialog dialog(Atlas(scratch / "never"));
        dialog.ok = false;
        EXPECT_EQ(ExportMultipleFiles(source), 0);
        EXPECT_FALSE(std::filesystem::exists(scratch / "never"));
        EXPECT_EQ(GetMultiMapSettings().outputFolder, "");
    }
    {
        MultiMapSettings s = Atlas(scratch / "zero");
        s.levels[0].columns = 0;
        AnswerDialog dialog(s);
        EXPECT_LT(ExportMultipleFiles(source), 0);
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_FALSE(std::filesystem::exists(scratch / "zero"));
    }
    {
        // A file stands where the folder should be: the message names it and the reason.
        WriteBytes(scratch / "file", {1});
        AnswerDialog dialog(Atlas(scratch / "file"));
        EXPECT_LT(ExportMultipleFiles(source), 0);
        ASSERT_EQ(messages.texts.size(), 2u);
        EXPECT_EQ(messages.texts[1], "Error trying to write a file\nin directory " + scratch / "file" +
                                         "\nThis directory must exist for this command\nto operate correctly.\n" +
                                         scratch / "file" + ": Not a directory");
        EXPECT_EQ(ReadBytes(scratch / "file"), std::vector<uint8_t>{1});
    }
    {
        MultiMapSettings s = Atlas(scratch / "nodef");
        s.levels[0].definition = "missing";
        AnswerDialog dialog(s);
        EXPECT_LT(ExportMultipleFiles(source), 0);
        ASSERT_EQ(messages.texts.size(), 4u);
        EXPECT_EQ(messages.texts[2], "Error reading export def file " + scratch / "missing.xpt");
        EXPECT_EQ(messages.texts[3], "Error generating root image, exiting");
    }
    {
        // The root page cannot be written: the export says so and stops.
        std::filesystem::create_directories(scratch / "blocked/A000000.html/x");
        AnswerDialog dialog(Atlas(scratch / "blocked"));
        EXPECT_LT(ExportMultipleFiles(source), 0);
        ASSERT_EQ(messages.texts.size(), 6u);
        EXPECT_EQ(messages.texts[4], "Error writing file " + scratch / "blocked/A000000.html" + ": not a regular file");
        EXPECT_EQ(messages.texts[5], "Error generating root image, exiting");
        EXPECT_FALSE(std::filesystem::exists(scratch / "blocked/B000000.bmp"));
    }
}

namespace {

// Every entry of a folder (hidden ones too) by name: a file with its bytes, a folder by its
// name and "/", a link by what it holds, anything else (a FIFO) by its name and "|".
std::map<std::string, std::vector<uint8_t>> FolderFiles(const std::string& folder)
{
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const std::filesystem::file_status status = entry.symlink_status();
        if (std::filesystem::is_symlink(status)) {
            const std::string held = std::filesystem::read_symlink(entry.path()).string();
            files[name + " -> " + held] = {};
        } else if (std::filesystem::is_directory(status)) {
            files[name + "/"] = {};
        } else if (std::filesystem::is_regular_file(status)) {
            files[name] = ReadBytes(entry.path().string());
        } else {
            files[name + "|"] = {};
        }
    }
    return files;
}

int PollEscape()
{
    g_abortValue = kAbortValue;
    return -1;
}

} // namespace

// Several maps made at once on their own threads give the files, the messages and the
// stopping point of one map at a time.
TEST_F(AtlasExportTest, MapsMadeAtOnceMatchOneAtATime)
{
    struct Run {
        int result = 0;
        std::vector<std::string> messages;
        std::map<std::string, std::vector<uint8_t>> files;
    };
    auto run = [&](const std::string& folder, int threads, const std::string& blocked) {
        if (!blocked.empty())
            std::filesystem::create_directories(folder + "/" + blocked + "/x");
        MultiMapSettings s = TwoLevelAtlas(folder);
        AnswerDialog dialog(s);
        MessageRecorder recorder;
        source.threads = threads;
        Run r;
        r.result = ExportMultipleFiles(source);
        source.threads = 0;
        r.messages = recorder.texts;
        r.files = FolderFiles(folder);
        return r;
    };
    // 19 maps: the second level's are made while the first level's are written.
    const Run one = run(scratch / "one", 1, "");
    const Run three = run(scratch / "three", 3, "");
    EXPECT_EQ(one.result, 0);
    EXPECT_EQ(three.result, 0);
    EXPECT_TRUE(three.messages.empty());
    EXPECT_EQ(three.files.size(), 19u * 3u + 12u);
    EXPECT_TRUE(three.files == one.files);

    // A page that cannot be written ends the run there, and nothing of the run is left: the
    // folder holds what stands in the page's place, and no temporary.
    const Run oneBlocked = run(scratch / "oneBlocked", 1, "B000001.html");
    const Run threeBlocked = run(scratch / "threeBlocked", 3, "B000001.html");
    EXPECT_LT(oneBlocked.result, 0);
    EXPECT_EQ(threeBlocked.result, oneBlocked.result);
    // The message gives the reason, taken where the page was written.
    ASSERT_EQ(threeBlocked.messages.size(), 1u);
    EXPECT_EQ(threeBlocked.messages[0], "Error writing file " + scratch / "threeBlocked/B000001.html" + ": not a regular file");
    EXPECT_EQ(oneBlocked.messages,
              std::vector<std::string>{"Error writing file " + scratch / "oneBlocked/B000001.html" + ": not a regular file"});
    const std::map<std::string, std::vector<uint8_t>> onlyTheBlock = {{"B000001.html/", {}}};
    EXPECT_TRUE(oneBlocked.files == onlyTheBlock);
    EXPECT_TRUE(threeBlocked.files == onlyTheBlock);

    // Esc while the root is being made: nothing of the run is left, not even staged, nothing
    // is said and the abort is cleared.
    const ProgressHooks quiet = SilentProgressHooks();
    SetProgressHooks({quiet.begin, quiet.end, quiet.step, PollEscape});
    const Run escaped = run(scratch / "escaped", 3, "");
    SetProgressHooks(quiet);
    EXPECT_EQ(escaped.result, 1);
    EXPECT_TRUE(escaped.messages.empty());
    EXPECT_EQ(g_abortValue.load(), 0);
    EXPECT_TRUE(escaped.files.empty());
}

namespace {

// The export's overall bar (the share of the maps handed on, in percent); at the first poll
// once it reaches g_escapeAt, Esc (-1: never), and once it reaches g_fifoAt, a FIFO in the
// place of the file g_fifoInPlaceOf names (when it names one).
std::atomic<int> g_totalPos{0};
int g_escapeAt = -1;
int g_fifoAt = -1;
std::string g_fifoInPlaceOf;
struct RecordedTotal : StepProgress {
    RecordedTotal() { g_totalPos = 0; m_previous = SetStepProgress(this); }
    ~RecordedTotal() override { SetStepProgress(m_previous); }
    void SetTotalPos(int percent) override { g_totalPos = percent; }

private:
    StepProgress* m_previous = nullptr;
};
int PollEscapeAt()
{
    if (!g_fifoInPlaceOf.empty() && g_fifoAt >= 0 && g_totalPos >= g_fifoAt) {
        std::filesystem::remove(g_fifoInPlaceOf);
        ::mkfifo(g_fifoInPlaceOf.c_str(), 0644);
        g_fifoInPlaceOf.clear();
    }
    if (g_escapeAt >= 0 && g_totalPos >= g_escapeAt)
        g_abortValue = kAbortValue;
    return 0;
}

// The older atlas in `settings`' folder: larger pictures, so that every new picture and page
// differs from it.
void ExportOlderAtlas(AtlasSource& source, const MultiMapSettings& settings)
{
    MultiMapSettings older = settings;
    for (MultiMapLevel& level : older.levels)
        level.pictureWidth = 96;
    AnswerDialog dialog(older);
    MessageRecorder messages;
    ASSERT_EQ(ExportMultipleFiles(source), 0);
    ASSERT_TRUE(messages.texts.empty());
}

} // namespace

// Esc is the user's choice, not a failure: the export says nothing and leaves the folder as
// it was, byte for byte (an empty one empty, an older atlas whole), whether it comes at
// once, once the root and the buttons are made, or in the middle of the first level, with
// the maps made one at a time or several at once.
TEST_F(AtlasExportTest, EscLeavesNoAtlasAndNoMessage)
{
    const ProgressHooks quiet = SilentProgressHooks();
    // Of the 19 maps, the root is 5% and the first level's six 37%.
    const struct {
        const char* name;
        bool older;
        int escapeAt;
    } cases[] = {{"empty, at once", false, 0},      {"empty, after the root", false, 5},
                 {"older, at once", true, 0},       {"older, after the root", true, 5},
                 {"older, middle of the first level", true, 20}, {"older, second level", true, 60}};
    int folder = 0;
    for (int threads : {1, 3})
        for (const auto& c : cases) {
            const std::string out = scratch / ("esc" + std::to_string(++folder));
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            std::filesystem::create_directories(out);
            const MultiMapSettings s = TwoLevelAtlas(out);
            source.threads = threads;
            if (c.older) {
                ExportOlderAtlas(source, s);
                ASSERT_EQ(FolderFiles(out).size(), 19u * 3u + 12u);
            }
            const auto before = FolderFiles(out);
            RecordedTotal total;
            SetProgressHooks({quiet.begin, quiet.end, quiet.step, PollEscapeAt});
            g_escapeAt = c.escapeAt;
            AnswerDialog dialog(s);
            MessageRecorder messages;
            EXPECT_EQ(ExportMultipleFiles(source), 1);
            SetProgressHooks(quiet);
            g_escapeAt = -1;
            EXPECT_TRUE(messages.texts.empty());
            EXPECT_EQ(g_abortValue.load(), 0);
            const auto after = FolderFiles(out);
            EXPECT_TRUE(after == before) << after.size() << " entries, " << before.size() << " before";
        }
    source.threads = 0;
}

// A failure part way, with an older atlas in the folder: the map that cannot be written
// ends the export with its message, and the older atlas stays whole, byte for byte, with
// nothing of the run left. So too when every map was made but a file's place became a FIFO
// meanwhile: then no file is replaced.
TEST_F(AtlasExportTest, AFailurePartWayLeavesTheOlderAtlas)
{
    const ProgressHooks quiet = SilentProgressHooks();
    int folder = 0;
    for (int threads : {1, 3})
        for (bool fifoMeanwhile : {false, true}) {
            const std::string out = scratch / ("fail" + std::to_string(++folder));
            SCOPED_TRACE(std::string(fifoMeanwhile ? "FIFO meanwhile" : "page blocked") + ", threads " +
                         std::to_string(threads));
            const MultiMapSettings s = TwoLevelAtlas(out);
            source.threads = threads;
            ExportOlderAtlas(source, s);
            std::string message;
            if (fifoMeanwhile) {
                // Once the root is handed on, the root's picture's place becomes a FIFO.
                g_fifoAt = 5;
                g_fifoInPlaceOf = out + "/A000000.bmp";
                message = "Error writing file " + out + "/A000000.bmp: not a regular file";
            } else {
                // A folder stands in the place of a page of the first level.
                std::filesystem::remove(out + "/B000001.html");
                std::filesystem::create_directories(out + "/B000001.html/x");
                message = "Error writing file " + out + "/B000001.html: not a regular file";
            }
            const auto before = FolderFiles(out);
            RecordedTotal total;
            SetProgressHooks({quiet.begin, quiet.end, quiet.step, PollEscapeAt});
            AnswerDialog dialog(s);
            MessageRecorder messages;
            EXPECT_LT(ExportMultipleFiles(source), 0);
            SetProgressHooks(quiet);
            g_fifoAt = -1;
            EXPECT_EQ(messages.texts, std::vector<std::string>{message});
            auto after = FolderFiles(out);
            if (fifoMeanwhile && after.erase("A000000.bmp|") == 1) {
                // The FIFO the test made is all that changed.
                after["A000000.bmp"] = before.at("A000000.bmp");
            }
            EXPECT_TRUE(after == before) << after.size() << " entries, " << before.size() << " before";
        }
    source.threads = 0;
    g_fifoInPlaceOf.clear();
}

// Every file of the atlas keeps the save rules: a link is written through and kept, a
// replaced file keeps its owner, group and mode, and a FIFO in a file's place is refused
// and kept (the export stops naming the file and the reason, the folder as it was).
TEST_F(AtlasExportTest, EveryFileKeepsTheSaveRules)
{
    const bool root = ::geteuid() == 0;
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        const std::string out = scratch / ("rules" + std::to_string(threads));
        source.threads = threads;
        {
            AnswerDialog dialog(Atlas(out));
            ASSERT_EQ(ExportMultipleFiles(source), 0);
        }
        // The root's page a link to a page outside the folder; a map's picture and a button
        // another user's, readable by the group only.
        const std::string keepName = "keep" + std::to_string(threads) + ".html";
        WriteText(scratch / keepName, "kept page");
        std::filesystem::remove(out + "/A000000.html");
        std::filesystem::create_symlink("../" + keepName, out + "/A000000.html");
        for (const char* name : {"B001000.bmp", "ap.gif"}) {
            const std::string path = out + "/" + name;
            if (root) {
                ASSERT_EQ(::chown(path.c_str(), 4321, 4322), 0);
            }
            ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        }
        MultiMapSettings s = Atlas(out);
        s.title = "second";
        {
            AnswerDialog dialog(s);
            MessageRecorder messages;
            ASSERT_EQ(ExportMultipleFiles(source), 0);
            EXPECT_TRUE(messages.texts.empty());
        }
        EXPECT_TRUE(std::filesystem::is_symlink(out + "/A000000.html"));
        PlaceAtlasMap(s, 0, 0, -1);
        const std::vector<uint8_t> page = ReadBytes(scratch / keepName);
        EXPECT_EQ(std::string(page.begin(), page.end()), FormatMultiMapPage(s));
        for (const char* name : {"B001000.bmp", "ap.gif"}) {
            struct stat st {};
            ASSERT_EQ(::stat((out + "/" + name).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0640u) << name;
            if (root) {
                EXPECT_EQ(st.st_uid, 4321u) << name;
                EXPECT_EQ(st.st_gid, 4322u) << name;
            }
        }

        // A FIFO in the place of a map's picture.
        std::filesystem::remove(out + "/B000001.bmp");
        ASSERT_EQ(::mkfifo((out + "/B000001.bmp").c_str(), 0644), 0);
        const auto before = FolderFiles(out);
        const auto outside = FolderFiles(scratch.path.string());
        AnswerDialog dialog(Atlas(out));
        MessageRecorder messages;
        EXPECT_LT(ExportMultipleFiles(source), 0);
        EXPECT_EQ(messages.texts,
                  std::vector<std::string>{"Error writing file " + out + "/B000001.bmp: not a regular file"});
        EXPECT_TRUE(FolderFiles(out) == before);
        EXPECT_TRUE(FolderFiles(scratch.path.string()) == outside); // the linked page too
    }
    source.threads = 0;
}

// An output folder the user may not write is named with the system's reason (tried with
// another user's rights where the test runs as root: root may write anywhere).
TEST_F(AtlasExportTest, AReadOnlyFolderIsNamedWithTheReason)
{
    const std::string out = scratch / "readonly";
    std::filesystem::create_directories(out);
    ASSERT_EQ(::chmod(out.c_str(), 0555), 0);
    MessageRecorder messages;
    AnswerDialog dialog(Atlas(out));
    const int previous = ::geteuid() == 0 ? ::setfsuid(4321) : -1;
    const int result = ExportMultipleFiles(source);
    if (previous >= 0)
        ::setfsuid(static_cast<uid_t>(previous));
    ::chmod(out.c_str(), 0755);
    EXPECT_LT(result, 0);
    EXPECT_EQ(messages.texts, std::vector<std::string>{"Error trying to write a file\nin directory " + out +
                                                       "\nThis directory must exist for this command\nto operate "
                                                       "correctly.\n" +
                                                       out + ": Permission denied"});
    EXPECT_TRUE(std::filesystem::is_empty(out));
}

// What a killed export left goes with the next atlas put in the folder: the temporaries of
// the atlas's files (of any kind, not only those the new atlas writes) and the staging
// folders of exports whose process is gone. A temporary that a save still holds locked, and
// anything not of the atlas, stays.
TEST_F(AtlasExportTest, WhatAKilledExportLeftGoesWithTheNextAtlas)
{
    const std::string out = scratch / "killed";
    std::filesystem::create_directories(out + "/.kvatlas_notes");
    // A process that is gone: a child that has ended.
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const std::string stale = out + "/.kvatlas" + std::to_string(gone) + "_0";
    std::filesystem::create_directories(stale);
    WriteText(stale + "/A000000.html", "staged");
    const std::string live = out + "/.kvatlas" + std::to_string(::getpid()) + "_0";
    std::filesystem::create_directories(live);
    for (const char* name : {"B000000.jpg.tmpAbC123", "A000000.html.tmpx9Y8z7", "ap.gif.tmpQQQQQQ", "B001000.bmp.tmp000001",
                             "notes.txt.tmpAbC123", "B000000.jpg.tmpheld01"})
        WriteText(out + "/" + name, "left");
    // A save still writing: its temporary is locked.
    const int held = ::open((out + "/B000000.jpg.tmpheld01").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    AnswerDialog dialog(Atlas(out));
    ASSERT_EQ(ExportMultipleFiles(source), 0);
    ::close(held);
    std::set<std::string> left;
    for (const auto& entry : FolderFiles(out))
        if (entry.first.find(".tmp") != std::string::npos || entry.first.rfind(".kvatlas", 0) == 0)
            left.insert(entry.first);
    // The staging folder of a process that still runs (this one) stays, as does a folder
    // whose name holds no process.
    const std::set<std::string> expected = {".kvatlas" + std::to_string(::getpid()) + "_0/", ".kvatlas_notes/",
                                            "B000000.jpg.tmpheld01", "notes.txt.tmpAbC123"};
    EXPECT_EQ(left, expected);
}

namespace {

VideoBuffer ReadPicture(const std::string& path)
{
    VideoBuffer picture;
    std::string error;
    EXPECT_EQ(ReadImageFile(path, picture, error), 0) << path << ": " << error;
    return picture;
}

// The share of the compared pixels whose channels differ by at most 3.
double Agreement(const std::function<bool(int, int, uint32_t&, uint32_t&)>& pair, int width, int height)
{
    long long same = 0, compared = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t a = 0, b = 0;
            if (!pair(x, y, a, b))
                continue;
            ++compared;
            bool near = true;
            for (int shift = 0; shift < 24; shift += 8)
                near = near && std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) <= 3;
            same += near;
        }
    return compared == 0 ? 0.0 : static_cast<double>(same) / static_cast<double>(compared);
}

} // namespace

// Each map of a level shows its own share of its parent: a map of a 2 x 2 division at the
// same picture width is its parent's quarter at twice the resolution, so its even pixels
// are the parent's pixels of that quarter. Checked over three levels in Equirectangular
// and two in Orthographic; the Equirectangular root is the whole world filling its picture,
// as a direct render of the whole world shows it. The relief is flattened (no vertical
// exaggeration): the shading of a slope depends on the resolution it is measured at.
TEST_F(AtlasExportTest, EachMapShowsItsShareOfItsParent)
{
    source.light.vertExag = 0.0;
    const struct {
        int projection;
        int levels;
    } cases[] = {{2, 3}, {9, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.projection);
        source.projection.SetProjection(c.projection);
        const std::string out = scratch / ("share" + std::to_string(c.projection));
        MultiMapSettings s = Atlas(out);
        s.writeDrawings = false;
        s.levelCount = c.levels;
        for (int i = 0; i < c.levels; ++i) {
            s.levels[i] = MultiMapLevel();
            s.levels[i].columns = s.levels[i].rows = 2;
            s.levels[i].pictureWidth = 128;
        }
        AnswerDialog dialog(s);
        MessageRecorder messages;
        ASSERT_EQ(ExportMultipleFiles(source), 0);
        EXPECT_TRUE(messages.texts.empty());
        for (int level = 0; level < c.levels; ++level) {
            const int across = 2 << level;
            for (int row = 0; row < across; ++row)
                for (int column = 0; column < across; ++column) {
                    SCOPED_TRACE(FormatLinkName(column, row, level));
                    const VideoBuffer child = ReadPicture(out + "/" + FormatLinkName(column, row, level) + ".bmp");
                    const VideoBuffer parent =
                        ReadPicture(out + "/" + FormatLinkName(column / 2, row / 2, level - 1) + ".bmp");
                    ASSERT_EQ(child.GetWidth(), parent.GetWidth());
                    ASSERT_EQ(child.GetHeight(), parent.GetHeight());
                    const int w = parent.GetWidth() / 2, h = parent.GetHeight() / 2;
                    const int x0 = (column % 2) * w, y0 = (row % 2) * h;
                    EXPECT_GE(Agreement(
                                  [&](int x, int y, uint32_t& a, uint32_t& b) {
                                      a = child.GetPixel(2 * x, 2 * y);
                                      b = parent.GetPixel(x0 + x, y0 + y);
                                      return true;
                                  },
                                  w, h),
                              0.97);
                }
        }
        if (c.projection != 2)
            continue;
        // The whole world, rendered directly: Equirectangular, centred, at scale 0.5.
        ProjectionParms whole(source.projection);
        whole.SetOffset(0.0, 0.0);
        whole.SetScale(0.5);
        LightParms light(source.light);
        SurfaceSampler sampler(&whole, &doc.GetWorld(), &light, source.shaderId);
        CRawImage world(&sampler);
        world.SetSize(128, 64);
        ASSERT_EQ(world.Compute(nullptr, true, true), 0);
        const VideoBuffer root = ReadPicture(out + "/A000000.bmp");
        ASSERT_EQ(root.GetWidth(), 128);
        ASSERT_EQ(root.GetHeight(), 64);
        EXPECT_GE(Agreement(
                      [&](int x, int y, uint32_t& a, uint32_t& b) {
                          a = root.GetPixel(x, y);
                          b = world.ColorBuffer().GetPixel(x, y);
                          return x > 0 && x < 127 && y < 63;
                      },
                      128, 64),
                  0.97);
    }
}

// The pictures show the document's image overlays as the view does: the root of a
// whole-world map with an opaque overlay over a sixth of the world is the whole world
// rendered with its overlays, and the overlay's colour is there.
TEST_F(AtlasExportTest, PicturesShowTheImageOverlays)
{
    ImageOverlay* overlay = doc.GetOverlays().AddNamed("patch", 16, 8, true);
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(overlay->SetGeometry(16, 8, -60.0, 30.0, 60.0, -30.0));
    ASSERT_TRUE(overlay->Fill(0xFFFF00FFu));
    const std::string out = scratch / "overlay";
    MultiMapSettings s = Atlas(out);
    s.writeDrawings = false;
    s.writePages = false;
    s.levelCount = 0;
    s.levels[0].pictureWidth = 128;
    AnswerDialog dialog(s);
    ASSERT_EQ(ExportMultipleFiles(source), 0);

    ProjectionParms whole(source.projection);
    whole.SetOffset(0.0, 0.0);
    whole.SetScale(0.5);
    LightParms light(source.light);
    SurfaceSampler sampler(&whole, &doc.GetWorld(), &light, source.shaderId);
    sampler.SetOverlays(&doc.GetOverlays());
    CRawImage world(&sampler);
    world.SetSize(128, 64);
    ASSERT_EQ(world.Compute(nullptr, true, true), 0);
    const VideoBuffer root = ReadPicture(out + "/A000000.bmp");
    ASSERT_EQ(root.GetWidth(), 128);
    ASSERT_EQ(root.GetHeight(), 64);
    int patch = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
            patch += (root.GetPixel(x, y) & 0xFFFFFF) == 0xFF00FFu;
    EXPECT_GT(patch, 128 * 64 / 6 * 8 / 10);
    EXPECT_GE(Agreement(
                  [&](int x, int y, uint32_t& a, uint32_t& b) {
                      a = root.GetPixel(x, y);
                      b = world.ColorBuffer().GetPixel(x, y);
                      return x > 0 && x < 127 && y < 63;
                  },
                  128, 64),
              0.97);
}
