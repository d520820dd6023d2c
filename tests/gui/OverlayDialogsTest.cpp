/*
 * Tests the image overlay edit dialog and the overlay list dialog under the Qt test application,
 * driving them through their public controls and handlers. Answers records every message and hands
 * out queued yes/no replies front first, answering no once the queue is empty. ScriptedFiles takes
 * the place of the file chooser for as long as it lives, records each request and returns queued
 * paths until none are left. The edit tests check field ranges, the unit display and which
 * altitude fields each mode enables, then BMP import with a transparent key and export with its
 * errors. The list test adds overlays through a stub editor, then checks the move, hide and delete
 * buttons and the hints they send.
 */
#include "base/DisplayUnits.h"
#include "base/raster/VideoBuffer.h"
#include "document/CKVDoc.h"
#include "gui/dialogs/CImageOverlayEditDlg.h"
#include "gui/dialogs/CImageOverlayListDlg.h"
#include "gui/dialogs/FileChoice.h"

#include "DocumentFixtures.h"
#include "OutsideTools.h"
#include "QtTestApp.h"
#include "WorldFixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <deque>

using namespace kv;

namespace {

// Records each yes/no question in the inherited texts, then pops the front of the queue as the
// reply; an empty queue replies false.
struct Answers : MessageRecorder {
    std::deque<bool> answers;
    bool AskYesNo(const std::string& text) override
    {
        texts.push_back(text);
        if (answers.empty())
            return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
};

struct ScriptedFiles : FileChoice {
    // Installs itself as the file chooser and keeps the one it replaced, which the destructor puts
    // back, so nested instances unwind in reverse order.
    ScriptedFiles() { m_previous = SetFileChoice(this); }
    ~ScriptedFiles() override { SetFileChoice(m_previous); }
    // Each request is recorded, even one that gets no path; with the queue empty it returns false
    // and leaves path untouched.
    bool Choose(QWidget*, const FileRequest& request, std::string& path) override
    {
        requests.push_back(request);
        if (paths.empty())
            return false;
        path = paths.front();
        paths.pop_front();
        return true;
    }
    std::deque<std::string> paths;
    std::vector<FileRequest> requests;

private:
    FileChoice* m_previous = nullptr;
};

} // namespace

TEST(CImageOverlayEditDlg, RangesUnitsOpacityAndEnabling)
{
    TestApp();
    Answers messages;
    // The global unit choice is saved here and stored back at the end; 0 selects feet, as the "ft"
    // label below shows.
    const int saved = MetricUnits.load();
    MetricUnits.store(0);
    CImageOverlayEditDlg dlg;
    // Starting without pixels lets each refused case below show that a failed store creates none.
    dlg.copy.pixels.reset();
    // 128 of 255 rounds to the 50% the label shows; the slider at 255 later gives 100%.
    dlg.copy.opacity = 128;
    // 304.8 m is 1000 ft, which the fourth altitude field shows while feet are selected.
    dlg.copy.softHigh = 304.8f;
    dlg.LoadControls();
    EXPECT_EQ(dlg.windowTitle(), "Edit Image Overlay");
    EXPECT_EQ(dlg.OpacityText()->text(), "50%");
    EXPECT_EQ(dlg.UnitLabel(0)->text(), "ft");
    EXPECT_EQ(dlg.AltitudeEdit(3)->text().toDouble(), 1000.0);
    EXPECT_EQ(dlg.ModeList()->count(), 5);
    // The mode chosen at load leaves the first two altitude fields disabled; mode 3 enables the
    // third field but not the first, and mode 4 enables the fourth.
    EXPECT_FALSE(dlg.AltitudeEdit(0)->isEnabled());
    EXPECT_FALSE(dlg.AltitudeEdit(1)->isEnabled());
    dlg.ModeList()->setCurrentIndex(3);
    EXPECT_FALSE(dlg.AltitudeEdit(0)->isEnabled());
    EXPECT_TRUE(dlg.AltitudeEdit(2)->isEnabled());
    dlg.ModeList()->setCurrentIndex(4);
    EXPECT_TRUE(dlg.AltitudeEdit(3)->isEnabled());
    dlg.OpacitySlider()->setValue(255);
    EXPECT_EQ(dlg.OpacityText()->text(), "100%");

    struct Case {
        QLineEdit* edit;
        const char* text;
        const char* message;
    };
    // Each refused entry must fail the store with exactly one message and leave the overlay
    // without pixels; the field's old text is put back after each case, so only one field is bad
    // at a time.
    const Case refused[] = {
        {dlg.WidthEdit(), "5101", "Please enter an integer between 16 and 5100."},
        {dlg.HeightEdit(), "15", "Please enter an integer between 16 and 5100."},
        {dlg.TopEdit(), "91", "Please enter a number between -90 and 90."},
        {dlg.LeftEdit(), "-180.5", "Please enter a number between -180 and 180."},
        {dlg.BottomEdit(), "nan", "Please enter a number between -90 and 90."},
        {dlg.AltitudeEdit(1), "inf", "Please enter a number."},
        {dlg.AltitudeEdit(2), "1e999", "Please enter a number."},
        {dlg.AltitudeEdit(0), "", "Please enter a number."},
    };
    for (const Case& c : refused) {
        const QString before = c.edit->text();
        c.edit->setText(c.text);
        messages.texts.clear();
        EXPECT_FALSE(dlg.StoreControls()) << c.text;
        EXPECT_EQ(messages.texts, std::vector<std::string>{c.message}) << c.text;
        EXPECT_FALSE(dlg.copy.HasPixels());
        c.edit->setText(before);
    }
    // The limits themselves are accepted: 5100 is the largest width and 16 the smallest height.
    dlg.WidthEdit()->setText("5100");
    dlg.HeightEdit()->setText("16");
    ASSERT_TRUE(dlg.StoreControls());
    EXPECT_EQ(dlg.copy.pixels->Width(), 5100u);
    EXPECT_FLOAT_EQ(dlg.copy.hardHigh, 304.8f);  // sorted below the 9144 m hard high
    EXPECT_EQ(dlg.copy.opacity, 255);
    MetricUnits.store(saved);
}

TEST(CImageOverlayEditDlg, ImportAndExportThroughTheButtons)
{
    TestApp();
    Answers messages;
    ScriptedFiles files;
    ScratchFolder dir;
    VideoBuffer picture;
    // A 4x2 picture in one colour except for its upper-left pixel, and a file that starts like a
    // BMP but is far too short to be one.
    ASSERT_EQ(picture.Create(4, 2), 0);
    picture.Clear(0x0000FF);
    picture.SetPixel(0, 0, 0x00FF00);  // the key, upper-left
    ASSERT_EQ(picture.SaveBMP(dir / "land.bmp"), 0);
    WriteBytes(dir / "bad.bmp", {'B', 'M', 0, 0});

    CImageOverlayEditDlg dlg;
    dlg.copy.pixels.reset();
    dlg.LoadControls();
    // Export with no pixels is refused before any file dialog is asked for, so no request is
    // recorded and the queued path is not taken.
    files.paths = {dlg.copy.name + ".png"};
    dlg.OnExport();
    EXPECT_EQ(messages.texts, std::vector<std::string>{"No Image Data has been created"});
    EXPECT_TRUE(files.requests.empty());

    files.paths = {dir / "bad.bmp"};
    dlg.OnImportColor();
    EXPECT_EQ(messages.texts.back(), "Unable to properly read image file " + dir / "bad.bmp" + ": not a BMP file");
    EXPECT_FALSE(dlg.copy.HasPixels());
    EXPECT_EQ(files.requests.back().title, "Load Image File");

    // Answering yes to the transparency question gives the key pixel zero alpha; the overlay's
    // name and width come from the file.
    messages.answers = {true};
    files.paths = {dir / "land.bmp"};
    dlg.OnImportColor();
    EXPECT_EQ(messages.texts.back(), "Use upper-left pixel as transparent color?");
    EXPECT_EQ(dlg.NameEdit()->text(), "land");
    EXPECT_EQ(dlg.WidthEdit()->text(), "4");
    ASSERT_TRUE(dlg.copy.HasPixels());
    // The key lands in row 1 and opaque fill in row 0, so the stored rows run from the picture's
    // bottom to its top.
    EXPECT_EQ(dlg.copy.PixelRow(1)[0] >> 24, 0u);  // north-west: the key
    EXPECT_EQ(dlg.copy.PixelRow(0)[0], 0xFF0000FFu);

    files.paths = {dir / "land.png"};
    dlg.OnExport();
    EXPECT_EQ(files.requests.back().title, "Export Image File");
    // The export dialog proposes the overlay's name with a .png extension.
    EXPECT_EQ(files.requests.back().fileName, "land.png");
    VideoBuffer written;
    ASSERT_EQ(written.LoadImageFile(dir / "land.png"), 0);
    // The key's zero alpha survives the round trip through the written PNG.
    EXPECT_EQ(written.GetPixel(0, 0) >> 24, 0u);

    // A folder that does not exist and an extension other than .png or .bmp each fail with a
    // message; the .jpg case leaves no file behind.
    files.paths = {dir / "no/such/dir/x.png"};
    dlg.OnExport();
    EXPECT_EQ(messages.texts.back(), "Unable to save image to file " + dir / "no/such/dir/x.png" + ": No such file or directory");
    files.paths = {dir / "land.jpg"};
    dlg.OnExport();
    EXPECT_EQ(messages.texts.back(),
              "Unable to save image to file " + dir / "land.jpg" + ": unknown image type \".jpg\" (use .png or .bmp)");
    EXPECT_FALSE(std::filesystem::exists(dir / "land.jpg"));
}

TEST(CImageOverlayListDlg, ButtonsDriveTheListAndRefreshIt)
{
    TestApp();
    Answers messages;
    HintRecorder hints;
    DocumentEnvironment env; // the document's "Default.srf" goes to the test's own folder
    CKVDoc doc;
    ActiveDocument active{&doc};
    // Stands in for the edit dialog: every edit names the copy ov1, ov2 and so on and accepts it.
    struct Renamer : OverlayEditor {
        int n = 0;
        bool Edit(ImageOverlay& copy) override
        {
            copy.name = "ov" + std::to_string(++n);
            return true;
        }
    } editor;
    CImageOverlayListDlg dlg(doc.GetOverlays());
    dlg.SetEditor(&editor);
    EXPECT_EQ(dlg.ActiveText()->text(), "<No active Overlay; no overlay tools usable>");
    dlg.OnAdd();
    dlg.OnAdd();
    QTreeWidget* rows = dlg.ListControl();
    ASSERT_EQ(rows->topLevelItemCount(), 2);
    EXPECT_EQ(rows->headerItem()->text(0), "Name");
    EXPECT_EQ(rows->headerItem()->text(3), "Height");
    EXPECT_EQ(rows->columnWidth(0), 181);
    EXPECT_EQ(rows->topLevelItem(1)->text(0), "ov2");
    EXPECT_EQ(rows->topLevelItem(1)->text(1), "Yes");
    // The first overlay added is the active one and stays active after the second is added.
    EXPECT_EQ(dlg.ActiveText()->text(), "ov1");

    // With no row selected Hide only reports; moving row 0 down swaps ov1 below ov2 and keeps it
    // selected, so the next Hide acts on ov1.
    dlg.OnHide();
    EXPECT_EQ(messages.texts.back(), "Please select an entry to hide");
    dlg.SelectRow(0);
    dlg.OnMoveDown();
    EXPECT_EQ(rows->topLevelItem(1)->text(0), "ov1");
    EXPECT_TRUE(rows->topLevelItem(1)->isSelected());
    dlg.OnHide();
    EXPECT_EQ(rows->topLevelItem(1)->text(1), "No");

    // The queued yes confirms deleting the selected ov1; since it was the active overlay, none is
    // active afterwards.
    messages.answers = {true};
    dlg.OnDelete();
    EXPECT_EQ(messages.texts.back(), "Delete overlay \"ov1\"");
    EXPECT_EQ(rows->topLevelItemCount(), 1);
    EXPECT_EQ(dlg.ActiveText()->text(), "<No active Overlay; no overlay tools usable>");
    EXPECT_TRUE(doc.IsModified());
    // Five hints, all 13, match the five changes made: two adds, the move, the hide that had a
    // selection, and the delete.
    EXPECT_EQ(hints.Hints(), std::vector<int>(5, 13));
}
