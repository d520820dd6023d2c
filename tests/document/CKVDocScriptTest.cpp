// Run Script: the file dialog's start, the script run on the active document, the hint
// and the remembered path.
#include "DocumentFixtures.h"
#include "ProgressFixtures.h"
#include "SmallDocument.h"
#include "WorldFixtures.h"

#include "base/AppFolders.h"
#include "document/CKVDoc.h"
#include "document/DocumentCommands.h"
#include "document/ScriptInterpreter.h"
#include "base/text/TextProbe.h"
#include "document/TerrainDialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace kv;

namespace {

struct ScriptDialog : TerrainDialogs {
    ScriptDialog() { m_previous = SetTerrainDialogs(this); }
    ~ScriptDialog() override { SetTerrainDialogs(m_previous); }
    bool RunFileDialog(CSelectionFileDlg& d) override
    {
        shown = d;
        d.path = answer;
        return ok;
    }
    CSelectionFileDlg shown;
    std::string answer;
    bool ok = true;

private:
    TerrainDialogs* m_previous = nullptr;
};

} // namespace

TEST(RunScript, RunsTheChosenFileOnTheActiveDocument)
{
    DocumentEnvironment env;
    DocCommandMemory::Reset();
    CKVDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    ActiveDocument active(&doc);
    HintRecorder hints;
    ScriptDialog dialog;
    const std::string script = (env.folder / "all.ksr").string();
    std::ofstream(script) << "select a\n";

    dialog.ok = false;
    doc.OnRunScript();
    EXPECT_EQ(dialog.shown.title, "Load Script File");
    EXPECT_EQ(dialog.shown.filter, "KV Script Files (*.ksr)|*.ksr|All Files (*.*)|*.*||");
    EXPECT_TRUE(dialog.shown.open);
    EXPECT_EQ(dialog.shown.path, GetScriptsDir(env.settings) + "*.ksr");
    EXPECT_FALSE(doc.GetSelection().IsActive());
    EXPECT_TRUE(hints.sent.empty());

    dialog.ok = true;
    dialog.answer = script;
    doc.OnRunScript();
    EXPECT_TRUE(doc.GetSelection().IsActive());
    ASSERT_FALSE(hints.sent.empty());
    EXPECT_EQ(hints.sent.back().hint, 1);
    doc.OnRunScript();
    EXPECT_EQ(dialog.shown.path, script);
    DocCommandMemory::Reset();
}

// Lines that are not run are listed in one message with their numbers and reasons; the
// world keeps what the good lines did.
TEST(RunScript, RefusedLinesAreListedInOneMessage)
{
    DocumentEnvironment env;
    DocCommandMemory::Reset();
    CKVDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    ActiveDocument active(&doc);
    ScriptDialog dialog;
    MessageRecorder messages;
    dialog.answer = (env.folder / "mixed.ksr").string();
    std::ofstream(dialog.answer) << "tool f o 250\n"
                                    "paint everything\n"
                                    "tool f o nan\n"
                                    "tool f o 1e999\n"
                                    "# only a comment\n"
                                    "select a\n"
                                    "tool z o 1\n";
    doc.OnRunScript();
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0],
              "4 lines of mixed.ksr did nothing (the other lines were run):\n"
              "Line 2: not a command (\"tool\" or \"select\" and an operation), or too long\n"
              "Line 3: unknown channel, bad range or a number that is not usable\n"
              "Line 4: unknown channel, bad range or a number that is not usable\n"
              "Line 7: unknown tool operation");
    EXPECT_TRUE(doc.GetSelection().IsActive());
    const Grid2D* offset = doc.GetWorld().Channel(kChannelLandOffset);
    EXPECT_EQ(offset->Rows<float>()[3][5], 250.0f);

    // A clean script says nothing; one that cannot be opened says so.
    std::ofstream(dialog.answer) << "select i\n";
    doc.OnRunScript();
    EXPECT_EQ(messages.texts.size(), 1u);
    dialog.answer = (env.folder / "absent.ksr").string();
    doc.OnRunScript();
    ASSERT_EQ(messages.texts.size(), 2u);
    EXPECT_EQ(messages.texts[1], "Unable to open file " + dialog.answer + ": No such file or directory");
    // Past the listed number the rest are counted.
    ScriptReport many;
    many.listed.assign(kMostRefusalsListed + 3, ScriptLineResult{9, kScriptBadTool, "unknown tool operation"});
    const std::string text = ScriptReportMessage("x.ksr", many);
    EXPECT_EQ(text.substr(text.rfind('\n') + 1), "... and 3 more");
    DocCommandMemory::Reset();
}

namespace {

// Runs `text` as the script `name` through the command on a small document; the messages.
std::vector<std::string> RunAsCommand(SmallDocument& d, const std::string& name, const std::string& text)
{
    ScriptDialog dialog;
    dialog.answer = (d.env.folder / name).string();
    std::ofstream(dialog.answer) << text;
    d.messages.texts.clear();
    d.doc.OnRunScript();
    return d.messages.texts;
}

} // namespace

// Cancel in a line's progress ends the script at that line: the range selection it
// cancelled leaves no selection, and the raise after it must not run on the whole world.
TEST(RunScript, CancelEndsTheScriptAtItsLine)
{
    SmallDocument d;
    const Grid2DPtr water = Clone2D(d.doc.GetWorld().Channel(kChannelWaterLevel));
    std::vector<std::string> messages;
    {
        AbortDuring cancel(CKVDoc::kCalculatingText);
        messages = RunAsCommand(d, "cancel.ksr",
                                "select none\nselect range a g r 0\ntool raise w 1\n"
                                "select none\nselect range a g r 0\ntool raise w 1\n");
    }
    EXPECT_EQ(Equal2D(water.get(), d.doc.GetWorld().Channel(kChannelWaterLevel)), 1);
    EXPECT_FALSE(AbortRequested());
    // (Deselecting with nothing selected changes nothing, and is listed.)
    EXPECT_EQ(messages, std::vector<std::string>{"cancel.ksr stopped at line 2: cancelled; lines 3 to 6 did not run.\n"
                                                 "1 line before it did nothing:\n"
                                                 "Line 1: nothing was selected"});

    // Lines listed before the cancel come after the stop; a cancel in the last line has no
    // lines after it.
    {
        AbortDuring cancel(CKVDoc::kCalculatingText);
        messages = RunAsCommand(d, "last.ksr", "tool x\nselect range a g r 0\n");
    }
    EXPECT_EQ(messages, std::vector<std::string>{"last.ksr stopped at line 2: cancelled.\n"
                                                 "1 line before it did nothing:\n"
                                                 "Line 1: unknown tool operation"});
}

// A selection image that cannot be read or written is reported as the menu reports it, with
// the reader's reason.
TEST(RunScript, SelectionFileErrorsAreReportedAsTheMenuReportsThem)
{
    SmallDocument d;
    const std::string missing = (d.env.folder / "missing.bmp").string();
    const std::string nowhere = (d.env.folder / "no" / "folder.bmp").string();
    const std::vector<std::string> messages =
        RunAsCommand(d, "files.ksr", "select a\nselect l " + missing + " r\nselect s " + nowhere + "\n");
    EXPECT_EQ(messages, std::vector<std::string>{"2 lines of files.ksr did nothing (the other lines were run):\n"
                                                 "Line 2: Can't open file " +
                                                 missing + ": No such file or directory\nLine 3: Unable to save the file " + nowhere +
                                                 " as a selection: No such file or directory."});
}

// Lines that change nothing are listed with the reason, as refused lines are.
TEST(RunScript, LinesThatChangeNothingAreListed)
{
    SmallDocument d;
    ASSERT_FALSE(d.doc.GetWorld().prescaleEnabled);
    ASSERT_FALSE(d.doc.GetSelection().IsActive());
    const std::vector<std::string> messages = RunAsCommand(d, "nothing.ksr",
                                                           "tool raise p 5\n"
                                                           "tool smooth a 2\n"
                                                           "tool c a 0 100\n"
                                                           "tool m 0 1000 y 1\n"
                                                           "tool r o 1\n"
                                                           "tool rivers\n"
                                                           "tool e o 5\n"
                                                           "tool i 1 2 3\n"
                                                           "select l only.bmp\n"
                                                           "select s\n"
                                                           "select r q b r 100\n");
    EXPECT_EQ(messages, std::vector<std::string>{"10 lines of nothing.ksr did nothing (the other lines were run):\n"
                                                 "Line 1: the world has no prescale offset grid\n"
                                                 "Line 2: the altitude cannot be smoothed\n"
                                                 "Line 3: the altitude cannot be clamped\n"
                                                 "Line 4: No pixels were selected\n"
                                                 "Line 6: rivers are not traced by a script\n"
                                                 "Line 7: this operation changes nothing\n"
                                                 "Line 8: four numbers are needed\n"
                                                 "Line 9: a file name and a mode are needed\n"
                                                 "Line 10: a file name is needed\n"
                                                 "Line 11: unknown range channel (a, r or t)"});
    EXPECT_TRUE(d.doc.IsModified());
}

// A file that is no text (a NUL byte among its first bytes: 2 GB of zeros, a picture) is
// refused before any line is read, with the reason; nothing runs. A NUL byte further on is
// part of a line like any other byte.
TEST(RunScript, AFileThatIsNoTextIsRefusedBeforeAnyLineRuns)
{
    SmallDocument d;
    const std::string zeros = (d.env.folder / "zeros.ksr").string();
    std::ofstream(zeros, std::ios::binary).put('\0');
    std::filesystem::resize_file(zeros, std::uintmax_t(2) << 30); // sparse: nothing is written
    const std::string picture = (d.env.folder / "picture.ksr").string();
    std::ofstream(picture, std::ios::binary) << std::string("select a\n\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 25);
    for (const std::string& path : {zeros, picture}) {
        ScriptReport report;
        std::string reason;
        EXPECT_EQ(RunScriptFile(path, &report, &reason), -2) << path;
        EXPECT_EQ(reason, kNotTextReason);
        EXPECT_EQ(report.lines, 0);
        ScriptDialog dialog;
        dialog.answer = path;
        d.messages.texts.clear();
        d.doc.OnRunScript();
        EXPECT_EQ(d.messages.texts, std::vector<std::string>{"Unable to open file " + path + ": " + kNotTextReason});
        EXPECT_FALSE(d.doc.GetSelection().IsActive()) << path;
        EXPECT_FALSE(d.doc.IsModified()) << path;
    }
    const std::string late = "# " + std::string(5000, ' ') + '\0' + "\nselect a\n";
    EXPECT_EQ(RunAsCommand(d, "late.ksr", late), std::vector<std::string>{});
    EXPECT_TRUE(d.doc.GetSelection().IsActive());
}
