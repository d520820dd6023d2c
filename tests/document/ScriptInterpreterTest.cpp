// World scripts: the code of every kind of line, what each operation does to the active
// document, the file reader, and a script matching the same calls made directly.
#include "SmallDocument.h"

#include "ProgressFixtures.h"

#include "base/Progress.h"
#include "document/DocumentCommands.h"
#include "document/ScriptInterpreter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace kv;

namespace {

class ScriptTest : public ::testing::Test {
protected:
    int Run(std::string line) { return RunScriptLine(line); }
    std::string WriteScript(const std::string& name, const std::string& text)
    {
        const std::string path = (d.env.folder / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    Grid2DPtr Copy(int channel) { return Clone2D(d.World().Channel(channel)); }
    // The bytes of every channel grid and of the selection mask, and whether it is active.
    std::vector<std::vector<uint8_t>> Snapshot()
    {
        std::vector<std::vector<uint8_t>> state;
        auto add = [&state](const Grid2D* grid) {
            const auto* bytes = grid != nullptr ? reinterpret_cast<const uint8_t*>(grid->Data()) : nullptr;
            state.emplace_back(bytes, bytes + (grid != nullptr ? grid->ByteCount() : 0));
        };
        for (int channel = 0; channel < kChannelGridCount; ++channel)
            add(d.World().Channel(channel));
        add(d.Selection().Cells());
        state.push_back({static_cast<uint8_t>(d.Selection().IsActive())});
        return state;
    }

    SmallDocument d;
};

// Counts the busy counter's raises and lowers while installed.
struct BusyCounter : HintRecorder {
    void EnterBusy() override { ++enters; }
    void LeaveBusy() override { ++leaves; }
    int enters = 0, leaves = 0;
};

} // namespace

TEST_F(ScriptTest, LineCodesWithoutEffects)
{
    struct Case {
        const char* line;
        int code;
    };
    const Case cases[] = {
        {"", 0},
        {"   # tool l o 5", 0},
        {"// select a", 0},
        {"tool", -1},
        {"tool   # r o 5", -1},
        {"paint o 5", -1},
        {"tool x", -2},
        {"tool x q", -5},
        {"tool r q 5", -5},
        {"tool rivers", 0},
        {"tool e o 5", 0},
        {"tool echo", 0},
        {"select q", -3},
        {"select l ThisFile.bmp", 0},
        {"select r a", -5},
        {"select r a x r 100", -5},
        {"select r a b x 100", -5},
        {"select r q b r 100", 0},
        {"tool i 1 2 3", 0},
        {"tool m 1 2 y", 0},
        {"tool c o 5 1", -5},
    };
    const Grid2DPtr offset = Copy(kChannelLandOffset);
    const Grid2DPtr mask = Clone2D(d.Selection().Cells());
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.line), c.code) << c.line;
    }
    EXPECT_EQ(Equal2D(offset.get(), d.World().Channel(kChannelLandOffset)), 1);
    EXPECT_EQ(Equal2D(mask.get(), d.Selection().Cells()), 1);
    EXPECT_FALSE(d.doc.IsModified());
    EXPECT_EQ(GetUndoList().GetUndoCount(), 0);
}

TEST_F(ScriptTest, ToolLinesChangeTheirChannel)
{
    const Grid2DPtr offset = Copy(kChannelLandOffset);
    const float* o = offset->DataAs<float>();
    const int n = d.Width() * d.Height();

    // "tool c o 5": the offset clamped to [5, no limit].
    ASSERT_EQ(Run("tool c o 5"), 0);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(d.Cells(kChannelLandOffset)[i], std::max(o[i], 5.0f)) << i;
    EXPECT_TRUE(d.doc.IsModified());
    EXPECT_TRUE(d.hints.sent.empty());

    // Raise and lower with limits; commas and CRLF separate words too.
    ASSERT_EQ(Run("tool,raise,offset,10,-1e20,1e20\r\n"), 0);
    EXPECT_EQ(d.Cells(kChannelLandOffset)[3], std::max(o[3], 5.0f) + 10.0f);
    ASSERT_EQ(Run("TOOL Lower T 4"), 0);
    const Grid2DPtr temperature = Copy(kChannelTemperature);
    ASSERT_EQ(Run("tool f t 300"), 0);
    EXPECT_EQ(d.Cells(kChannelTemperature)[9], 300.0f);

    // Roughness lowered by 5 and kept within [0, 100000].
    float* rough = d.Cells(kChannelRoughness);
    rough[0] = 2.0f;
    rough[1] = 200000.0f;
    rough[2] = 50.0f;
    ASSERT_EQ(Run("tool l s 5 -3 200000"), 0);
    EXPECT_EQ(rough[0], 0.0f);
    EXPECT_EQ(rough[1], 100000.0f);
    EXPECT_EQ(rough[2], 45.0f);

    // Setting the altitude.
    ASSERT_EQ(Run("tool f a 250"), 0);
    EXPECT_NEAR(d.Altitudes()->DataAs<float>()[40], 250.0f, 0.05f);
}

TEST_F(ScriptTest, EveryOperationHoldsTheBusyCounter)
{
    BusyCounter busy;
    for (const char* line : {"tool e", "tool r o 1", "select a", "select r a b r 0", "select i"})
        Run(line);
    Run("tool x");
    EXPECT_EQ(busy.enters, 5);
    EXPECT_EQ(busy.leaves, 5);
}

TEST_F(ScriptTest, SelectLines)
{
    ASSERT_EQ(Run("select a"), 0);
    EXPECT_EQ(d.SelectedCount(), d.Width() * d.Height());
    ASSERT_EQ(Run("select n"), 0);
    EXPECT_FALSE(d.Selection().IsActive());
    EXPECT_FALSE(d.doc.IsModified());

    // Altitude range without a high word: [100, 100000].
    const Grid2DPtr altitudes = d.Altitudes();
    ASSERT_EQ(Run("select r a b r 100"), 0);
    int selected = 0;
    for (int r = 0; r < d.Height(); ++r)
        for (int c = 0; c < d.Width(); ++c) {
            const float a = altitudes->Rows<float>()[r][c];
            ASSERT_EQ(d.Selection().GetAt(c, r), a >= 100.0f && a <= 100000.0f ? 255 : 0);
            selected += a >= 100.0f;
        }
    EXPECT_GT(selected, 0);
    EXPECT_EQ(GetUndoList().GetUndoDescription(), "Select Altitude Range");
    EXPECT_EQ(d.hints.Hints(), std::vector<int>{8});

    // Save and load keep the file name's case.
    const std::string path = (d.env.folder / "MixedCase.BMP").string();
    const Grid2DPtr mask = Clone2D(d.Selection().Cells());
    ASSERT_EQ(Run("select s " + path), 0);
    ASSERT_TRUE(std::filesystem::exists(path));
    Run("select i");
    ASSERT_EQ(Run("select l " + path + " replace"), 0);
    EXPECT_EQ(Equal2D(mask.get(), d.Selection().Cells()), 1);
    EXPECT_EQ(Run("select l " + (d.env.folder / "missing.bmp").string() + " r"), CSelection::kImageError);

    // Whole amounts.
    d.SelectDisc(20, 16, 6);
    const int disc = d.SelectedCount();
    Run("select c 2.9");
    const int contracted = d.SelectedCount();
    d.SelectDisc(20, 16, 6);
    d.Selection().Contract(2);
    EXPECT_EQ(contracted, d.SelectedCount());
    EXPECT_LT(contracted, disc);
}

TEST_F(ScriptTest, ScriptFileMatchesDirectCalls)
{
    const std::string path = WriteScript("edit.ksr", "# a small edit\r\n"
                                                     "tool r o 100 -1e20 1e20\r\n"
                                                     "select r a g r 0\n"
                                                     "select c 3\n"
                                                     "tool m 0 500 n 1.5   // mound\n"
                                                     "tool s t 2\n"
                                                     "bogus line\n"
                                                     "tool x q\n"
                                                     "select f 1.5\n"
                                                     "tool fill_lakes\n"
                                                     "tool incise 1.5 1 0.6666667 0.5\n"
                                                     "tool burn\n");
    SmallDocument direct;
    // A temperature that varies, so that smoothing it changes it.
    for (SmallDocument* doc : {&d, &direct})
        for (int i = 0; i < doc->Width() * doc->Height(); ++i)
            doc->Cells(kChannelTemperature)[i] += static_cast<float>((i * 37) % 101);
    direct.World().AddToChannel(kChannelLandOffset, 100.0f, -1e20f, 1e20f);
    ASSERT_EQ(direct.doc.SelectRange(CKVDoc::kRangeAltitude, 0.0f, 100000.0f, 2, 0), 0);
    direct.Selection().Contract(3);
    direct.World().MoundFromSelection(0.0f, 500.0f, true, 1.5f);
    direct.World().SmoothChannel(kChannelTemperature, 2.0f);
    direct.Selection().Feather(1.5f);
    direct.doc.FillLakeBasins();
    direct.doc.InciseFlow(1.5f, 1.0f, 0.6666667f, 0.5f);
    direct.doc.BurnIn();

    // `direct` is the active document now; make `d` the active one for the script.
    ActiveDocument active(&d.doc);
    ScriptReport report;
    ASSERT_EQ(RunScriptFile(path, &report), 0);
    const std::vector<ScriptLineResult>& refused = report.listed;
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0].line, 7);
    EXPECT_EQ(refused[0].code, -1);
    EXPECT_EQ(refused[1].line, 8);
    EXPECT_EQ(refused[1].code, -5);
    for (int channel = 0; channel < kChannelGridCount; ++channel) {
        if (d.World().Channel(channel) != nullptr) {
            EXPECT_EQ(Equal2D(direct.World().Channel(channel), d.World().Channel(channel)), 1) << channel;
        }
    }
    EXPECT_EQ(Equal2D(direct.Selection().Cells(), d.Selection().Cells()), 1);
    EXPECT_TRUE(d.doc.IsModified());
    // Burn In runs without asking (the recorder installed last hears every message).
    EXPECT_TRUE(direct.messages.texts.empty());
    EXPECT_EQ(d.Cells(kChannelRoughness)[5], 0.0f);
}

TEST_F(ScriptTest, FilesThatCannotBeRead)
{
    EXPECT_EQ(RunScriptFile((d.env.folder / "none.ksr").string()), -1);
    EXPECT_EQ(RunScriptFile(d.env.folder.string()), -1);
    // No active document: every line is refused.
    ActiveDocument none(nullptr);
    const std::string path = WriteScript("a.ksr", "select a\n");
    ScriptReport report;
    EXPECT_EQ(RunScriptFile(path, &report), 0);
    ASSERT_EQ(report.listed.size(), 1u);
    EXPECT_EQ(report.listed[0].code, -1);
    EXPECT_EQ(report.listed[0].reason, "no world is open");
    EXPECT_FALSE(d.Selection().IsActive() && d.SelectedCount() == d.Width() * d.Height());
}

// Word 4 of a mound line: "yes" adds the ramp to the land offset, "no" replaces the offset
// by it (the menu's Replace Offset).
TEST_F(ScriptTest, MoundWordYesAddsAndNoReplaces)
{
    d.World().AddToChannel(kChannelLandOffset, 250.0f, -1e20f, 1e20f);
    d.SelectDisc(20, 16, 6);
    const Grid2DPtr offset = Copy(kChannelLandOffset);
    for (const bool add : {true, false}) {
        Copy2D(d.World().Channel(kChannelLandOffset), offset.get());
        ASSERT_EQ(Run(std::string("tool m 0 1000 ") + (add ? "yes" : "no") + " 1.5"), 0);
        const Grid2DPtr scripted = Copy(kChannelLandOffset);
        Copy2D(d.World().Channel(kChannelLandOffset), offset.get());
        ASSERT_GT(d.World().MoundFromSelection(0.0f, 1000.0f, !add, 1.5f), 0.0f);
        EXPECT_EQ(Equal2D(scripted.get(), d.World().Channel(kChannelLandOffset)), 1) << add;
    }
}

// A line cancelled in its progress leaves no abort behind: the climate model run next gives
// what it gives without the cancel. A cancel while the valleys are cut keeps the rows cut
// and marks the document modified; a climate model that cannot run leaves the world on the
// climate it had.
TEST_F(ScriptTest, ACancelledLineLeavesNoAbortBehind)
{
    SmallDocument plain;
    plain.doc.OnCommand(doccmd::kAshgroveClimate);
    ASSERT_EQ(plain.World().directClimate, 1);

    ActiveDocument active(&d.doc);
    const Grid2DPtr offset = Copy(kChannelLandOffset);
    {
        AbortDuring cancel(CKVDoc::kHeightsProgressText);
        EXPECT_EQ(Run("tool i 0 1 0.6666667 1"), 0);
    }
    EXPECT_EQ(Equal2D(offset.get(), d.World().Channel(kChannelLandOffset)), 1);
    d.doc.OnCommand(doccmd::kAshgroveClimate);
    EXPECT_EQ(d.World().directClimate, 1);
    for (int channel : {kChannelRainfall, kChannelTemperature, kChannelClimate})
        EXPECT_EQ(Equal2D(plain.World().Channel(channel), d.World().Channel(channel)), 1) << channel;

    SmallDocument tall(512);
    ActiveDocument activeTall(&tall.doc);
    const Grid2DPtr tallOffset = Clone2D(tall.World().Channel(kChannelLandOffset));
    {
        // The cut polls every 128 rows: Esc at the second poll puts back the rows already
        // cut, with no step and no modified mark.
        AbortDuring cancel("Incising Flow", 2);
        EXPECT_EQ(Run("tool i 0 1 0.6666667 1"), 0);
        ASSERT_EQ(AbortDuring::s_matchingPolls, 2);
    }
    EXPECT_EQ(Equal2D(tallOffset.get(), tall.World().Channel(kChannelLandOffset)), 1);
    EXPECT_FALSE(tall.doc.IsModified());
    EXPECT_EQ(GetUndoList().GetUndoCount(), 0);

    d.World().directClimate = 0;
    d.World().ChannelSlot(kChannelClimate).reset();
    d.doc.OnCommand(doccmd::kAshgroveClimate);
    EXPECT_EQ(d.World().directClimate, 0);
}

// Every line that changes a channel or the selection is one undo step, named as the menu
// names the same operation, and Undo brings back what the line changed.
TEST_F(ScriptTest, EachLineIsOneUndoStep)
{
    // Channels that vary from cell to cell, so that smoothing and clamping change them.
    for (int channel : {kChannelLandOffset, kChannelRainfall, kChannelTemperature})
        for (int i = 0; i < d.Width() * d.Height(); ++i)
            d.Cells(channel)[i] += static_cast<float>((i * 37) % 101);
    const std::string mask = (d.env.folder / "mask.bmp").string();
    d.SelectDisc(40, 10, 5);
    ASSERT_EQ(d.Selection().SaveImage(mask), 0);
    struct Case {
        std::string line;
        const char* step;
    };
    const Case cases[] = {
        {"tool r o 50", "Global Offset"},
        {"tool l t 3", "Global Temperature"},
        {"tool r a 7", "Global Offset"},
        {"tool s r 1", "Smooth Global Rainfall"},
        {"tool f w 3", "Set Global Water Level"},
        {"tool f a 100", "Set Altitude"},
        {"tool c o 0 10", "Clamp Global Offset"},
        {"tool m 0 100 y 1", "Mound"},
        {"tool i 0 1 0.6666667 1", "Incise Flow"},
        {"select a", "Select All"},
        {"select n", "Deselect"},
        {"select i", "Invert Selection"},
        {"select f 2", "Feather Selection"},
        {"select c 1", "Contract Selection"},
        {"select e 1", "Expand Selection"},
        {"select t 100", "Threshold Selection"},
        {"select b 1", "Set Selection Border"},
        {"select l " + mask + " a", "Load Selection"},
        {"select r a b r 0", "Select Altitude Range"},
    };
    for (const Case& c : cases) {
        d.SelectDisc(20, 16, 6);
        d.Selection().Feather(1.0f);
        const auto before = Snapshot();
        GetUndoList().Clear();
        ASSERT_EQ(Run(c.line), 0) << c.line;
        EXPECT_TRUE(Snapshot() != before) << c.line;
        EXPECT_EQ(GetUndoList().GetUndoCount(), 1) << c.line;
        EXPECT_EQ(GetUndoList().GetUndoDescription(), c.step) << c.line;
        d.doc.OnEditUndo();
        EXPECT_TRUE(Snapshot() == before) << c.line;
    }

    // A menu edit, then two script lines: Undo takes the lines back one at a time.
    d.Selection().Deselect();
    GetUndoList().Clear();
    const Grid2DPtr offset = Copy(kChannelLandOffset), rain = Copy(kChannelRainfall);
    d.doc.GlobalAdjust(kChannelLandOffset, 100.0f, -1e20f, 1e20f);
    Run("tool raise o 50");
    Run("tool raise r 20");
    d.doc.OnEditUndo();
    EXPECT_EQ(Equal2D(rain.get(), d.World().Channel(kChannelRainfall)), 1);
    EXPECT_EQ(d.Cells(kChannelLandOffset)[7], offset->DataAs<float>()[7] + 150.0f);
    d.doc.OnEditUndo();
    EXPECT_EQ(d.Cells(kChannelLandOffset)[7], offset->DataAs<float>()[7] + 100.0f);
}

// A line that changes nothing keeps no undo step, leaves the document unmarked and is
// listed with why: amounts that do nothing (or more than the blur can reach), a smoothing
// of an even channel, an incise that cuts nothing. The undo list stays as it was, full or
// not, with its redo step. Smoothing takes the amount without its sign, as the menu does.
TEST_F(ScriptTest, LinesThatChangeNothingKeepNoStepAndAreListed)
{
    std::fill(d.Cells(kChannelLandOffset), d.Cells(kChannelLandOffset) + d.Width() * d.Height(), 0.0f);
    for (int i = 0; i < d.Width() * d.Height(); ++i)
        d.Cells(kChannelRainfall)[i] += static_cast<float>((i * 37) % 101);
    d.SelectDisc(20, 16, 6);
    d.Selection().Feather(1.0f);
    const std::vector<std::string> lines = {"tool s o 0",   "tool s o -5",  "select c 0",  "select c -4",
                                            "select e -3",  "select f 0",   "select f -2", "select f 1e9",
                                            "tool i -5 -5 -5 -5", "tool s o 1e30", "tool r o 0",
                                            "tool s o 0.0005"};
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    const std::string path = WriteScript("nothing.ksr", text);

    // One earlier step; a full list; a full list with a step to redo.
    for (const int earlier : {1, 9, 10}) {
        GetUndoList().Clear();
        for (int k = 0; k < std::min(earlier, 9); ++k)
            d.doc.GlobalAdjust(kChannelRainfall, 1.0f, -1e20f, 1e20f);
        if (earlier == 10)
            d.doc.OnEditUndo();
        const int undo = GetUndoList().GetUndoCount(), redo = GetUndoList().GetRedoCount();
        d.doc.SetModifiedFlag(false);
        const auto before = Snapshot();
        ScriptReport report;
        ASSERT_EQ(RunScriptFile(path, &report), 0);
        EXPECT_TRUE(Snapshot() == before);
        EXPECT_EQ(GetUndoList().GetUndoCount(), undo) << earlier;
        EXPECT_EQ(GetUndoList().GetRedoCount(), redo) << earlier;
        EXPECT_EQ(GetUndoList().GetUndoDescription(), "Global Rainfall");
        EXPECT_FALSE(d.doc.IsModified());
        ASSERT_EQ(report.listed.size(), lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(report.listed[i].line, static_cast<int>(i) + 1);
            EXPECT_EQ(report.listed[i].code, 0) << lines[i];
            EXPECT_FALSE(report.listed[i].reason.empty()) << lines[i];
            EXPECT_NE(report.listed[i].reason, "the channel could not be changed") << lines[i];
        }
        EXPECT_FALSE(ScriptReportMessage("nothing.ksr", report).empty());
    }

    // A negative amount smooths as the menu's Smooth does with the same number: by its size.
    GetUndoList().Clear();
    const Grid2DPtr rain = Copy(kChannelRainfall);
    ASSERT_EQ(Run("tool s r -2"), 0);
    EXPECT_EQ(GetUndoList().GetUndoDescription(), "Smooth Global Rainfall");
    const Grid2DPtr scripted = Copy(kChannelRainfall);
    ASSERT_EQ(Equal2D(rain.get(), scripted.get()), 0);
    Copy2D(d.World().Channel(kChannelRainfall), rain.get());
    ASSERT_EQ(d.doc.SmoothGlobal(kChannelRainfall, 2.0f), 0);
    EXPECT_EQ(Equal2D(scripted.get(), d.World().Channel(kChannelRainfall)), 1);
}

// A script that runs no line says so, even with no line to list: an empty file, one of
// comments and blank lines, and one line far too long. A script with one line that ran has
// nothing to say. (A file of zero bytes is no text: refused before it runs, see RunScript.)
TEST_F(ScriptTest, AScriptThatRunsNoLineSaysSo)
{
    const struct {
        std::string path;
        std::size_t listed;
    } cases[] = {
        {WriteScript("empty.ksr", ""), 0},
        {WriteScript("comments.ksr", "# nothing here\n\n   // nor here\r\n"), 0},
        {WriteScript("long.ksr", "select " + std::string(kMaxScriptLine, 'a') + "\n"), 1},
    };
    for (const auto& c : cases) {
        ScriptReport report;
        ASSERT_EQ(RunScriptFile(c.path, &report), 0) << c.path;
        EXPECT_EQ(report.ran, 0) << c.path;
        EXPECT_EQ(report.listed.size(), c.listed) << c.path;
        const std::string name = std::filesystem::path(c.path).filename().string();
        const std::string message = ScriptReportMessage(name, report);
        EXPECT_EQ(message.rfind(name + " ran no line", 0), 0u) << message;
    }

    ScriptReport report;
    ASSERT_EQ(RunScriptFile(WriteScript("one.ksr", "# all\nselect a\n\n"), &report), 0);
    EXPECT_EQ(report.ran, 1);
    EXPECT_EQ(ScriptReportMessage("one.ksr", report), "");
}

// A line run again where it changes nothing keeps no step and is listed with its reason.
TEST_F(ScriptTest, LinesRunAgainKeepNoStepAndAreListed)
{
    const std::vector<std::string> lines = {"tool f a 1000", "tool fill_basins", "tool fill_lakes",
                                            "select r a b r 0 1000"};
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n" + line + "\n";
    GetUndoList().Clear();
    d.doc.SetModifiedFlag(false);
    ScriptReport report;
    ASSERT_EQ(RunScriptFile(WriteScript("twice.ksr", text), &report), 0);
    ASSERT_EQ(report.listed.size(), lines.size()) << ScriptReportMessage("twice.ksr", report);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_EQ(report.listed[i].line, static_cast<int>(2 * i + 2));
        EXPECT_FALSE(report.listed[i].reason.empty());
    }
    EXPECT_EQ(report.ran, static_cast<int>(lines.size()));
    EXPECT_EQ(GetUndoList().GetUndoCount(), static_cast<int>(lines.size()));
}

// Burn In cannot be stopped: an Esc during it ends the script after it, and the report says
// that the line ran (the undo list is gone, as after every Burn In).
TEST_F(ScriptTest, EscDuringBurnInEndsTheScriptAfterTheLineThatRan)
{
    d.doc.GlobalAdjust(kChannelRainfall, 1.0f, -1e20f, 1e20f);
    const Grid2DPtr offset = Copy(kChannelLandOffset);
    ScriptReport report;
    {
        AbortDuring esc(CKVDoc::kBurnInProgressText, 1);
        ASSERT_EQ(RunScriptFile(WriteScript("burn.ksr", "tool b\nselect a\n"), &report), 0);
        EXPECT_GE(AbortDuring::s_matchingPolls, 1);
    }
    EXPECT_EQ(report.stoppedAt, 1);
    EXPECT_TRUE(report.stoppedLineRan);
    EXPECT_EQ(report.ran, 1);
    EXPECT_EQ(Equal2D(offset.get(), d.World().Channel(kChannelLandOffset)), 0);
    EXPECT_EQ(GetUndoList().GetUndoCount(), 0);
    EXPECT_EQ(ScriptReportMessage("burn.ksr", report),
              "burn.ksr stopped after line 1: cancelled (line 1 cannot be stopped and ran to its end); line 2 did "
              "not run.");
}
