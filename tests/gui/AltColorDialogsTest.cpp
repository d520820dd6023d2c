/*
 * Exercises the single-entry and list colour-altitude dialogs without user input: each helper
 * below installs itself as the global file chooser, entry editor or colour chooser and gives a
 * scripted answer. The single-entry test checks the hex display of the stored colour, the labels
 * and enabled edits for each entry kind, and the refusal of non-finite or empty altitudes. The
 * list test checks unit conversion on add, deleting an unordered multi-row selection, and load and
 * save messages through the recorded message texts. Each hook keeps the one it replaced and puts
 * it back when destroyed, so hooks must be destroyed in reverse order of creation.
 */
#include "base/DisplayUnits.h"
#include "base/color/ColorChooser.h"
#include "gui/dialogs/CAltColorDlg.h"
#include "gui/dialogs/CAltColorSingleDlg.h"
#include "gui/dialogs/FileChoice.h"

#include "OutsideTools.h"
#include "QtTestApp.h"
#include "WorldFixtures.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <deque>

using namespace kv;

namespace {

struct OneFile : FileChoice {
    // Installing in the constructor and restoring in the destructor ties the hook to the object's
    // scope, which is why the tests wrap each use in its own block.
    explicit OneFile(std::string p) : path(std::move(p)) { m_previous = SetFileChoice(this); }
    ~OneFile() override { SetFileChoice(m_previous); }
    bool Choose(QWidget*, const FileRequest& request, std::string& out) override
    {
        // Every request's title is kept, so a test can check which dialog asked for the file.
        titles.push_back(request.title);
        out = path;
        return true;
    }
    std::string path;
    std::vector<std::string> titles;

private:
    FileChoice* m_previous = nullptr;
};

// Confirms each edit after setting the altitude it is given.
struct ConfirmingEditor : AltColorEditor {
    ConfirmingEditor() { m_previous = SetAltColorEditor(this); }
    ~ConfirmingEditor() override { SetAltColorEditor(m_previous); }
    int Edit(AltColor& shown, bool) override
    {
        seen.push_back(shown);
        shown.altitude = nextAltitude;
        // Returning 2 declines the edit, and the dialog then adds nothing, as the unconfirmed
        // AddEntryForColor below shows.
        return confirm ? 1 : 2;
    }
    float nextAltitude = 0;
    bool confirm = true;
    std::vector<AltColor> seen;

private:
    AltColorEditor* m_previous = nullptr;
};

struct FixedColour : ColorChooser {
    bool PickSystemColor(uint32_t& colour) override
    {
        // The chooser is handed the current colour, so start records what the dialog offered.
        start = colour;
        colour = 0x336699;
        return true;
    }
    uint32_t start = 0;
};

} // namespace

TEST(CAltColorSingleDlg, SwatchTypeRulesAndRefusals)
{
    TestApp();
    MessageRecorder messages;
    auto chooser = std::make_shared<FixedColour>();
    auto previous = SetColorChooser(chooser);
    CAltColorSingleDlg dlg;
    EXPECT_EQ(dlg.entry.color, 255u);
    dlg.entry.kind = AltColor::kBasin;
    dlg.LoadControls();
    // The stored 255 shows as FF0000, so the hex text puts the lowest byte first; likewise the
    // picked 0x336699 shows as 996633.
    EXPECT_EQ(dlg.HexText()->text(), "FF0000");
    dlg.OnSwatchClicked();
    EXPECT_EQ(chooser->start, 255u);
    EXPECT_EQ(dlg.HexText()->text(), "996633");

    struct Case {
        int kind;
        const char* altitudeLabel;
        const char* maxLabel;
        bool maxEnabled, exponentEnabled;
    };
    // Kinds 1 and 3 take a single altitude; only kinds 0 and 2 enable the exponent, while kind 3
    // still enables the max edit.
    const Case cases[] = {{0, "Base Alt:", "Low Alt:", true, true},
                          {1, "Altitude:", "", false, false},
                          {2, "Base Alt:", "High Alt:", true, true},
                          {3, "Altitude:", "", true, false}};
    for (const Case& c : cases) {
        dlg.TypeList()->setCurrentIndex(c.kind);
        dlg.OnTypeChanged();
        EXPECT_EQ(dlg.entry.kind, c.kind);
        EXPECT_EQ(dlg.AltitudeLabel()->text(), c.altitudeLabel) << c.kind;
        EXPECT_EQ(dlg.MaxLabel()->text(), c.maxLabel) << c.kind;
        EXPECT_EQ(dlg.MaxEdit()->isEnabled(), c.maxEnabled) << c.kind;
        EXPECT_EQ(dlg.ExponentEdit()->isEnabled(), c.exponentEnabled) << c.kind;
    }
    // Text that parses to NaN, infinity or an overflowing value is refused, and so is no text at
    // all.
    for (const char* bad : {"nan", "inf", "1e999", ""}) {
        dlg.AltitudeEdit()->setText(bad);
        EXPECT_FALSE(dlg.StoreControls()) << bad;
    }
    dlg.AltitudeEdit()->setText("12.5");
    EXPECT_TRUE(dlg.StoreControls());
    EXPECT_EQ(dlg.entry.altitude, 12.5f);
    SetColorChooser(previous);
}

TEST(CAltColorDlg, RowsAddEditDeleteAndFiles)
{
    TestApp();
    MessageRecorder messages;
    ConfirmingEditor editor;
    const int saved = MetricUnits.load();
    // Zero selects feet, so entered altitudes are converted: 100 ft is stored as 100 × 0.3048 =
    // 30.48 m.
    MetricUnits.store(0);
    CAltColorDlg dlg(nullptr, nullptr);
    EXPECT_EQ(dlg.minimumSize(), QSize(400, 200));

    // Add starts from black, then from what the previous Add left.
    editor.nextAltitude = 100;
    dlg.OnAdd();
    EXPECT_EQ(editor.seen.back().color, 0u);
    ASSERT_EQ(dlg.List().size(), 1u);
    EXPECT_NEAR(dlg.List()[0].altitude, 30.48f, 1e-3);  // 100 ft entered
    editor.nextAltitude = 328.084f;
    EXPECT_EQ(dlg.AddEntryForColor(0x336699), 0x336699u);
    // The next Add opens on the last entry shown back in feet; the 328.084 ft entered becomes
    // about 100 m, which the row lists as 328.1.
    EXPECT_NEAR(editor.seen.back().altitude, 100.0f, 1e-3);  // the last one's 30.48 m in feet
    QTreeWidget* rows = dlg.ListControl();
    ASSERT_EQ(rows->topLevelItemCount(), 2);
    EXPECT_EQ(rows->topLevelItem(1)->text(0), "2");
    EXPECT_EQ(rows->topLevelItem(1)->text(1), "996633");
    EXPECT_EQ(rows->topLevelItem(1)->text(2), "328.1");
    EXPECT_EQ(rows->topLevelItem(1)->text(3), "Contour");
    editor.confirm = false;
    dlg.AddEntryForColor(0x111111);
    EXPECT_EQ(dlg.List().size(), 2u);
    MetricUnits.store(saved);

    // Delete rows 1, 3 and 4 (from 1) of five, selected in any order.
    dlg.List().resize(5);
    for (int i = 0; i < 5; ++i)
        dlg.List()[i].altitude = float(i);
    dlg.Refresh();
    // Indices are zero-based and unsorted; deleting 0, 2 and 3 of the altitudes 0..4 leaves 1 and
    // 4.
    dlg.SelectRows({3, 0, 2});
    dlg.OnDelete();
    ASSERT_EQ(dlg.List().size(), 2u);
    EXPECT_EQ(dlg.List()[0].altitude, 1.0f);
    EXPECT_EQ(dlg.List()[1].altitude, 4.0f);
    dlg.SelectRows({});
    dlg.OnDelete();
    EXPECT_EQ(messages.texts.back(), "Please select an entry to delete");

    // Files: a bad list leaves the rows; an unwritable save says so.
    ScratchFolder dir;
    WriteText(dir / "bad.acf", "Nothing here\n");
    {
        // Each block limits the file hook to one dialog action.
        OneFile file(dir / "bad.acf");
        dlg.OnLoad();
        EXPECT_EQ(file.titles.back(), "Load Color-Altitude File");
    }
    EXPECT_EQ(messages.texts.back(),
              "Error loading file " + dir / "bad.acf" + ": no \"AltColor\" list and no \"Color\" entry in it");
    EXPECT_EQ(dlg.List().size(), 2u);
    {
        OneFile file(dir / "no/such/x.acf");
        dlg.OnSave();
    }
    EXPECT_EQ(messages.texts.back(), "Error savinging file " + dir / "no/such/x.acf" + ": No such file or directory");
    {
        OneFile file(dir / "good.acf");
        dlg.OnSave();
        dlg.List().clear();
        // Saving, clearing and loading the same file brings back both rows, both in the list and
        // in the tree control.
        dlg.OnLoad();
    }
    EXPECT_EQ(dlg.List().size(), 2u);
    EXPECT_EQ(dlg.ListControl()->topLevelItemCount(), 2);
}
