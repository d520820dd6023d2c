/*
 * The test fills the grid settings dialog's copy, loads it into the controls, and then reads the
 * controls back with StoreControls. StoreControls refuses a bad endcap with one message and
 * otherwise writes the endcap, the division level and the shown row into the copy. Save and Load
 * ask a FileChoice for their path; each scoped PathAnswer answers exactly one call. Add and Edit
 * go through whatever grid-entry editor is installed.
 */
#include "document/CKVDoc.h"
#include "gui/dialogs/CGridSettingsDlg.h"
#include "gui/dialogs/FileChoice.h"

#include "OutsideTools.h"
#include "QtTestApp.h"
#include "WorldFixtures.h"

#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace kv;

namespace {

// Installs itself as the file choice for as long as it lives and puts the previous one back when
// destroyed; Choose always answers with its path.
struct PathAnswer : FileChoice {
    explicit PathAnswer(std::string p) : path(std::move(p)) { m_previous = SetFileChoice(this); }
    ~PathAnswer() override { SetFileChoice(m_previous); }
    bool Choose(QWidget*, const FileRequest&, std::string& out) override
    {
        out = path;
        return true;
    }
    std::string path;

private:
    FileChoice* m_previous = nullptr;
};

} // namespace

TEST(CGridSettingsDlg, EndcapRangeFilesAndEntryEditor)
{
    TestApp();
    MessageRecorder messages;
    CGridSettingsDlg dlg;
    dlg.copy.grids.resize(2);
    dlg.copy.grids[1].altitude = 1000;
    dlg.copy.subdivisionLevel = 7;
    dlg.LoadControls();
    EXPECT_EQ(dlg.LevelText()->text(), "7 Divisions");
    dlg.LevelSlider()->setValue(9);
    EXPECT_EQ(dlg.LevelText()->text(), "9 Divisions");
    ASSERT_EQ(dlg.ListControl()->topLevelItemCount(), 2);
    EXPECT_EQ(dlg.ListControl()->topLevelItem(0)->text(6), "On Top");
    EXPECT_EQ(dlg.ListControl()->topLevelItem(1)->text(6), "1000");

    // Too large, negative, not a number, infinite and empty are all refused with the same range
    // message.
    for (const char* bad : {"91", "-1", "nan", "inf", ""}) {
        dlg.EndcapEdit()->setText(bad);
        // Cleared before each try, so exactly one message must come from each refusal.
        messages.texts.clear();
        EXPECT_FALSE(dlg.StoreControls()) << bad;
        EXPECT_EQ(messages.texts, std::vector<std::string>{"Please enter a number between 0 and 90."});
    }
    dlg.EndcapEdit()->setText("45");
    dlg.SelectRows({1});
    dlg.OnShow();
    ASSERT_TRUE(dlg.StoreControls());
    EXPECT_EQ(dlg.copy.polarEndcap, 45.0);
    EXPECT_EQ(dlg.copy.subdivisionLevel, 9);
    EXPECT_EQ(dlg.copy.shown, 1);

    ScratchFolder dir;
    {
        PathAnswer answer(dir / "g.grd");
        dlg.OnSave();
    }
    WriteText(dir / "other.txt", "Something else\n");
    {
        PathAnswer answer(dir / "other.txt");
        dlg.OnLoad();
    }
    // A file that does not begin with "RectGrid" is refused and the copy keeps its two grids.
    EXPECT_EQ(messages.texts.back(),
              "Error -1 reading file \"" + dir / "other.txt" + "\": it does not begin with \"RectGrid\"");
    EXPECT_EQ(dlg.copy.grids.size(), 2u);
    {
        PathAnswer answer(dir / "no/such/g.grd");
        dlg.OnSave();
    }
    EXPECT_EQ(messages.texts.back(), "Error Writing File \"" + dir / "no/such/g.grd" + "\": No such file or directory");
    // Emptied so that the next load must restore the two grids and level 9 from the g.grd saved
    // earlier; the failed save into a missing folder did not touch that file.
    dlg.copy.grids.clear();
    {
        PathAnswer answer(dir / "g.grd");
        dlg.OnLoad();
    }
    EXPECT_EQ(dlg.copy.grids.size(), 2u);
    EXPECT_EQ(dlg.copy.subdivisionLevel, 9);

    // Add and Edit go through the grid-entry dialog when one is installed.
    SetGridEntryEditor([](QWidget*, RectInfo& grid) {
        grid.latSpacing = 12.5;
        return true;
    });
    dlg.OnAdd();
    ASSERT_EQ(dlg.copy.grids.size(), 3u);
    EXPECT_EQ(dlg.copy.grids[2].latSpacing, 12.5);
    dlg.SelectRows({});
    dlg.OnEdit();
    EXPECT_EQ(messages.texts.back(), "Please select a grid entry to edit");
    // Removed again, so no later test uses this lambda.
    SetGridEntryEditor(nullptr);
}
