/*
 * Drives the exchange dialogs in a test application: binary data import, image data, the raw
 * export width and the extended save dialogs for VRML, spin view movies and icosahedral images.
 * Each test sets a dialog's members or its edits' text, calls accept() or clicks OK, and checks
 * result(), the messages caught by a MessageRecorder and the members the dialog fills. A refused
 * number must leave the dialog unaccepted with one message naming the field's range. FixedChooser,
 * installed with SetColorChooser, replaces the colour picker for the colour buttons, and the
 * previous chooser is put back afterwards.
 */
#include "base/color/ColorChooser.h"
#include "exchange/SkyloomTemplate.h"
#include "gui/exchange/CBinaryImportDlg.h"
#include "gui/exchange/CBinaryPictureDlg.h"
#include "gui/exchange/CSuperMDRDlg.h"
#include "gui/exchange/ExportFileDlgs.h"

#include "ElevationFixtures.h"
#include "OutsideTools.h"
#include "QtTestApp.h"
#include "WorldFixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace kv;

namespace {

// Picks a fixed colour from the system dialog (Shift held).
struct FixedChooser : ColorChooser {
    // Sets the colour without showing any dialog and returns true, so a caller that checks the
    // result keeps the colour.
    bool PickSystemColor(uint32_t& colour) override
    {
        colour = 0x00336699;
        return true;
    }
    // Always true, so any check of Shift made by a colour button sees it held on every click.
    bool IsShiftHeld() override { return true; }
};

} // namespace

TEST(CBinaryImportDlg, FileButtonFillsTheControls)
{
    TestApp();
    ScratchFolder dir;
    WriteBytes(dir / "a.mdr", elevation::CrvlBytes(8, 4, kCrvlSigned16));
    WriteBytes(dir / "b.raw", std::vector<uint8_t>(64, 0));
    CBinaryImportDlg dlg;
    // lineWidth 99 and sampleType index 2 go into values, and RefreshControls copies them into the
    // edits; index 2 of the four entries is the "4 byte" item checked below.
    dlg.values.lineWidth = 99;
    dlg.values.sampleType = 2;
    dlg.RefreshControls();
    EXPECT_EQ(dlg.windowTitle(), "Binary Data");
    EXPECT_EQ(dlg.SampleTypeList()->count(), 4);
    EXPECT_EQ(dlg.SampleTypeList()->itemText(3), "4 byte, float");

    // What the user typed is taken before the file is tried.
    dlg.HeaderLengthEdit()->setText("12");
    // ReadControls moves the typed 12 into values before ApplyFile runs; the raw file of 64 zero
    // bytes then leaves line width 99, header 12 and "4 byte" as they were.
    dlg.ReadControls();
    dlg.ApplyFile(QString::fromStdString(dir / "b.raw"));
    EXPECT_EQ(dlg.FileNameEdit()->text().toStdString(), dir / "b.raw");
    EXPECT_EQ(dlg.LineWidthEdit()->text(), "99");
    EXPECT_EQ(dlg.HeaderLengthEdit()->text(), "12");
    EXPECT_EQ(dlg.SampleTypeList()->currentText(), "4 byte");

    // The fixture file holds 8 by 4 signed 16-bit samples, so a line is 8 × 2 = 16 bytes; header
    // length, byte order, sign and the four edges are all expected from it too.
    dlg.ApplyFile(QString::fromStdString(dir / "a.mdr"));
    EXPECT_EQ(dlg.SampleTypeList()->currentText(), "2 byte");
    EXPECT_TRUE(dlg.LittleEndianCheck()->isChecked());
    EXPECT_TRUE(dlg.SignedCheck()->isChecked());
    EXPECT_EQ(dlg.LineWidthEdit()->text(), "16");
    EXPECT_EQ(dlg.HeaderLengthEdit()->text(), "1024");
    EXPECT_EQ(dlg.WidthEdit()->text(), "8");
    EXPECT_EQ(dlg.HeightEdit()->text(), "4");
    EXPECT_EQ(dlg.LeftEdit()->text(), "-30");
    EXPECT_EQ(dlg.RightEdit()->text(), "60");
    EXPECT_EQ(dlg.TopEdit()->text(), "45");
    EXPECT_EQ(dlg.BottomEdit()->text(), "-15");
    // accept reads the edits into values, so lineWidth and north hold what ApplyFile put on
    // screen.
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.values.lineWidth, 16);
    EXPECT_EQ(dlg.values.north, 45.0);
}

TEST(CBinaryImportDlg, LineWidthOutsideItsRangeIsRefused)
{
    TestApp();
    MessageRecorder messages;
    CBinaryImportDlg dlg;
    // Zero, one past 1048576 and a text with no number: each OK is refused and adds one message.
    for (const char* text : {"0", "1048577", "x"}) {
        dlg.LineWidthEdit()->setText(text);
        dlg.accept();
        EXPECT_NE(dlg.result(), QDialog::Accepted) << text;
    }
    EXPECT_EQ(messages.texts.size(), 3u);
    EXPECT_EQ(messages.texts[0], "Please enter an integer between 1 and 1048576.");
    // The upper bound itself is taken, and the no-data value holds a magnitude near the float
    // limit.
    dlg.LineWidthEdit()->setText("1048576");
    dlg.NoDataEdit()->setText("-3.25e38");
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.values.lineWidth, 1048576);
    EXPECT_EQ(dlg.values.noData, -3.25e38f);
}

// Every number is refused outside its range, with the range in the message, and the edges
// are degrees: a Top of 1e40 is no edge.
TEST(CBinaryImportDlg, EveryFieldIsRefusedOutsideItsRange)
{
    TestApp();
    CBinaryImportDlg dlg;
    // A valid line width is typed first so that the final accept, once every case has typed its
    // taken value, can succeed.
    dlg.LineWidthEdit()->setText("16");
    struct Case {
        QLineEdit* edit;
        const char* refused;
        const char* taken;
        const char* message;
    };
    // Width appears twice, once under 0 and once over 1048576; Top and Right are refused at 1e40
    // and 1e308, numbers far beyond the degree ranges.
    const Case cases[] = {
        {dlg.HeaderLengthEdit(), "-1", "1024", "Please enter an integer between 0 and 2147483647."},
        {dlg.XStartEdit(), "-3", "3", "Please enter an integer between 0 and 2147483647."},
        {dlg.YStartEdit(), "-1", "0", "Please enter an integer between 0 and 2147483647."},
        {dlg.WidthEdit(), "-5", "1048576", "Please enter an integer between 0 and 1048576."},
        {dlg.WidthEdit(), "1048577", "8", "Please enter an integer between 0 and 1048576."},
        {dlg.HeightEdit(), "-1", "4", "Please enter an integer between 0 and 2147483647."},
        {dlg.TopEdit(), "1e40", "90", "Please enter a number between -90 and 90."},
        {dlg.BottomEdit(), "-90.5", "-90", "Please enter a number between -90 and 90."},
        {dlg.LeftEdit(), "-361", "-360", "Please enter a number between -360 and 360."},
        {dlg.RightEdit(), "1e308", "360", "Please enter a number between -360 and 360."},
    };
    for (const Case& c : cases) {
        // Labels a failure with the text the edit held before and the text typed, since several
        // rows use the same edit.
        const std::string typed = c.edit->text().toStdString() + " -> " + c.refused;
        MessageRecorder messages;
        c.edit->setText(c.refused);
        dlg.accept();
        EXPECT_NE(dlg.result(), QDialog::Accepted) << typed;
        EXPECT_EQ(messages.texts, std::vector<std::string>{c.message}) << typed;
        // Each row leaves its field valid, so later rows are refused only by their own field.
        c.edit->setText(c.taken);
    }
    // With every field holding its taken text, OK accepts with no message, and the exact bounds
    // 90, -90, -360 and 360 are stored.
    MessageRecorder messages;
    dlg.accept();
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.values.headerLength, 1024);
    EXPECT_EQ(dlg.values.xStart, 3);
    EXPECT_EQ(dlg.values.width, 8);
    EXPECT_EQ(dlg.values.north, 90.0);
    EXPECT_EQ(dlg.values.south, -90.0);
    EXPECT_EQ(dlg.values.west, -360.0);
    EXPECT_EQ(dlg.values.east, 360.0);
}

// A refused number typed and then OK pressed with the mouse: the edit loses the focus to OK
// and OK reads the values; the user is told once. Leaving it for another edit tells once too.
TEST(CBinaryImportDlg, ARefusalIsShownOncePerOk)
{
    // The dialog is shown and made active so that focus changes reach its edits; activation may
    // take up to 60000 ms.
    TestApp();
    CBinaryImportDlg dlg;
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg, 60000));
    // OK is found by its text with '&' removed, so a mnemonic in the caption still matches.
    QPushButton* ok = nullptr;
    for (QPushButton* button : dlg.findChildren<QPushButton*>())
        if (button->text().remove('&') == "OK")
            ok = button;
    ASSERT_NE(ok, nullptr);
    MessageRecorder messages;
    // Focus is moved by mouse reason, as a press on OK would move it; the one click then yields
    // exactly one message for the refused 0.
    dlg.LineWidthEdit()->setFocus(Qt::MouseFocusReason);
    dlg.LineWidthEdit()->setText("0");
    ok->setFocus(Qt::MouseFocusReason);
    ok->click();
    EXPECT_EQ(messages.texts, std::vector<std::string>{"Please enter an integer between 1 and 1048576."});
    EXPECT_TRUE(dlg.isVisible());
    // The refusal put the focus back on the edit; moving on to the next edit asks once.
    EXPECT_EQ(QApplication::focusWidget(), dlg.LineWidthEdit());
    // Tabbing away from the edit, which still holds 0, adds the second message.
    dlg.HeaderLengthEdit()->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(messages.texts.size(), 2u);
    // With 16 typed, the next OK adds no message and accepts with the line width 16.
    dlg.LineWidthEdit()->setText("16");
    ok->setFocus(Qt::MouseFocusReason);
    ok->click();
    EXPECT_EQ(messages.texts.size(), 2u);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.values.lineWidth, 16);
}

TEST(CBinaryPictureDlg, EdgesAndWindowWithTheOpacityHidden)
{
    TestApp();
    CBinaryPictureDlg dlg;
    dlg.fileName = "/d/picture.bmp";
    dlg.north = 60;
    dlg.south = -20.5;
    dlg.west = -100;
    dlg.east = 40;
    dlg.width = 300;
    dlg.height = 200;
    // All fields are set before show(), so the edits display them; opacity is hidden in this
    // dialog.
    dlg.shaded = true;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Image Data");
    EXPECT_EQ(dlg.FileNameLabel()->text(), "/d/picture.bmp");
    EXPECT_FALSE(dlg.OpacitySlider()->isVisible());
    // Checks only the labels whose text is one of the three opacity captions.
    for (QLabel* label : dlg.findChildren<QLabel*>())
        for (const char* hidden : {"Opacity", "Clear", "Solid"})
            if (label->text() == hidden) {
                EXPECT_FALSE(label->isVisible()) << hidden;
            }
    EXPECT_EQ(dlg.BottomEdit()->text(), "-20.5");
    dlg.XStartEdit()->setText("7");
    dlg.ShadedCheck()->setChecked(false);
    // accept reads the edits back: xStart takes the typed 7, width and east keep what was set, and
    // shaded follows the cleared box.
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.xStart, 7);
    EXPECT_EQ(dlg.width, 300);
    EXPECT_FALSE(dlg.shaded);
    EXPECT_EQ(dlg.east, 40.0);
}

TEST(CSuperMDRDlg, WidthAndSixteenBitChoice)
{
    TestApp();
    MessageRecorder messages;
    // The caption passed in becomes the window title; width starts at 0 and the 16-bit choice off.
    CSuperMDRDlg dlg("Raw File Export");
    EXPECT_EQ(dlg.width, 0);
    EXPECT_FALSE(dlg.sixteenBit);
    dlg.width = 8192;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Raw File Export");
    EXPECT_EQ(dlg.WidthEdit()->text(), "8192");
    // One past the 1000000 limit is refused with one message; 4096 with the box checked is then
    // taken.
    dlg.WidthEdit()->setText("1000001");
    dlg.accept();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(messages.texts, std::vector<std::string>{"Please enter an integer between 0 and 1000000."});
    dlg.WidthEdit()->setText("4096");
    dlg.SixteenBitCheck()->setChecked(true);
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.width, 4096);
    EXPECT_TRUE(dlg.sixteenBit);
    EXPECT_EQ(dlg.SixteenBitCheck()->text(), "&16-bit Integer Output");
}

TEST(ExportFileDlgs, EditsReadAsTheirTextChanges)
{
    TestApp();
    // These edits update their members on each text change, without OK; a text with no number
    // leaves the last value, here 1024 after "abc".
    CVRMLExportDlg vrml("", 768);
    EXPECT_EQ(vrml.WidthEdit()->text(), "768");
    vrml.WidthEdit()->setText("1024");
    EXPECT_EQ(vrml.width, 1024);
    vrml.WidthEdit()->setText("abc");
    EXPECT_EQ(vrml.width, 1024);
    // The VRML save dialog keeps Qt's overwrite confirmation and uses Qt's own dialog rather than
    // the native one.
    EXPECT_FALSE(vrml.testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_TRUE(vrml.testOption(QFileDialog::DontUseNativeDialog));

    SpinSettings spin;
    CMovieDlg movie(spin);
    EXPECT_EQ(movie.windowTitle(), "Save Spin View Sequence Files");
    EXPECT_EQ(movie.SizeEdit()->text(), "192");
    EXPECT_EQ(movie.FramesEdit()->text(), "12");
    movie.FramesEdit()->setText("24");
    movie.SizeEdit()->setText("64px"); // no number: the size stays
    movie.LatitudeEdit()->setText("22.5");
    movie.ShadedCheck()->click();
    EXPECT_EQ(movie.frames, 24);
    EXPECT_EQ(movie.size, 192);
    EXPECT_EQ(movie.latitude, 22.5f);
    EXPECT_TRUE(movie.shaded);
    EXPECT_EQ(movie.background, 0xFFFF00u);
    // The previous chooser is kept to restore it once the colour buttons have been clicked.
    auto previous = SetColorChooser(std::make_shared<FixedChooser>());
    movie.ColorButton()->click();
    // The picker's 0x00BBGGRR kept as 0xRRGGBB.
    EXPECT_EQ(movie.background, 0x00996633u);

    WorldImageSettings world;
    world.fileType = WorldImageSettings::kJpegType;
    // The sphere map template has no colour button, and with the JPEG type its filter index is 2;
    // the icosahedral one with default settings has a colour button and index 1.
    CIcosahedralFileDlg sphere("Save Sphere Map Image", CIcosahedralFileDlg::kSphereMapTemplate, world);
    EXPECT_EQ(sphere.ColorButton(), nullptr);
    EXPECT_EQ(sphere.FilterIndex(), 2);
    EXPECT_EQ(sphere.Settings().fileType, WorldImageSettings::kJpegType);
    CIcosahedralFileDlg net("Save Icosahedral Image", CIcosahedralFileDlg::kIcosahedralTemplate, WorldImageSettings());
    ASSERT_NE(net.ColorButton(), nullptr);
    EXPECT_EQ(net.ColorButton()->text(), "&Background Color");
    EXPECT_EQ(net.FilterIndex(), 1);
    net.WidthEdit()->setText("2048");
    net.ColorButton()->click();
    EXPECT_EQ(net.Settings().width, 2048);
    EXPECT_EQ(net.Settings().background, 0x00336699u);
    SetColorChooser(previous);
    // Choosing the JPEG type for the name globe.bmp makes it globe.jpg (the writer then
    // writes the type the name says).
    WorldImageSettings bmp;
    bmp.path = (QDir::tempPath() + "/globe.bmp").toStdString();
    CIcosahedralFileDlg typed("Save Sphere Map Image", CIcosahedralFileDlg::kSphereMapTemplate, bmp);
    // setCurrentIndex does not emit activated, which Qt sends only for a user choice, so the
    // signal is emitted by hand to run the dialog's handler.
    auto* types = typed.findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    types->setCurrentIndex(1);
    emit types->activated(1);
    EXPECT_EQ(typed.Settings().fileType, WorldImageSettings::kJpegType);
    EXPECT_EQ(typed.ChosenPath(), (QDir::tempPath() + "/globe.jpg").toStdString());

    // The Skyloom template's dialog of the same kind offers its drawing.
    WorldImageSettings drawing;
    // The settings' filter and extension decide nameFilters and defaultSuffix, while the file type
    // stays BMP.
    drawing.filter = kSkyloomDialogFilter;
    drawing.defaultExtension = kSkyloomDialogExtension;
    CIcosahedralFileDlg sky(kSkyloomDialogTitle, CIcosahedralFileDlg::kIcosahedralTemplate, drawing);
    EXPECT_EQ(sky.nameFilters(), (QStringList{"Plotwright 2 Files (*.fcw)", "All Files (*.*)"}));
    EXPECT_EQ(sky.defaultSuffix(), "fcw");
    EXPECT_EQ(sky.Settings().fileType, WorldImageSettings::kBmpType);
}

// OK reads every edit again with its range: text with anything after its number ("12abc")
// or a number outside the range shows the range message, and the dialog stays open with the
// value as it was; a value in range is taken.
TEST(ExportFileDlgs, RefusedValuesKeepTheDialogOpen)
{
    TestApp();
    ScratchFolder dir;
    struct Case {
        std::function<std::unique_ptr<ExtendedSaveDialog>()> make;
        std::function<QLineEdit*(ExtendedSaveDialog&)> edit;
        std::vector<const char*> refused;
        std::string message;
        const char* taken;
    };
    // Refused texts include trailing text, values one past each bound, numbers that are not
    // integers ("1e3" is 1000, inside 64..2048, yet refused) and nan for the latitude.
    const Case cases[] = {
        {[] { return std::make_unique<CVRMLExportDlg>("", 768); },
         [](ExtendedSaveDialog& d) { return static_cast<CVRMLExportDlg&>(d).WidthEdit(); },
         {"12abc", "63", "2049", "1e3"}, "Please enter an integer between 64 and 2048.", "1024"},
        {[] {
             return std::make_unique<CIcosahedralFileDlg>("Save Icosahedral Image",
                                                          CIcosahedralFileDlg::kIcosahedralTemplate,
                                                          WorldImageSettings());
         },
         [](ExtendedSaveDialog& d) { return static_cast<CIcosahedralFileDlg&>(d).WidthEdit(); },
         {"512px", "15", "16385"}, "Please enter an integer between 16 and 16384.", "512"},
        {[] { return std::make_unique<CMovieDlg>(SpinSettings()); },
         [](ExtendedSaveDialog& d) { return static_cast<CMovieDlg&>(d).SizeEdit(); },
         {"64px", "31", "4097"}, "Please enter an integer between 32 and 4096.", "64"},
        {[] { return std::make_unique<CMovieDlg>(SpinSettings()); },
         [](ExtendedSaveDialog& d) { return static_cast<CMovieDlg&>(d).FramesEdit(); },
         {"0", "1", "361", "2.5"}, "Please enter an integer between 2 and 360.", "24"},
        {[] { return std::make_unique<CMovieDlg>(SpinSettings()); },
         [](ExtendedSaveDialog& d) { return static_cast<CMovieDlg&>(d).LatitudeEdit(); },
         {"22.5deg", "-181", "361", "nan"}, "Please enter a number between -180 and 360.", "-45"},
    };
    for (const Case& c : cases) {
        for (const char* text : c.refused) {
            SCOPED_TRACE(text);
            MessageRecorder messages;
            // A fresh dialog for each refused text, so one refusal leaves nothing behind for the
            // next.
            std::unique_ptr<ExtendedSaveDialog> dialog = c.make();
            dialog->selectFile(QString::fromStdString(dir / "out.bmp"));
            c.edit(*dialog)->setText(text);
            // accept is invoked by name through the meta-object with a direct connection, so it
            // runs synchronously before result() is read.
            QMetaObject::invokeMethod(dialog.get(), "accept", Qt::DirectConnection);
            EXPECT_NE(dialog->result(), QDialog::Accepted);
            EXPECT_EQ(messages.texts, std::vector<std::string>{c.message});
        }
        MessageRecorder messages;
        std::unique_ptr<ExtendedSaveDialog> dialog = c.make();
        dialog->selectFile(QString::fromStdString(dir / "out.bmp"));
        c.edit(*dialog)->setText(c.taken);
        QMetaObject::invokeMethod(dialog.get(), "accept", Qt::DirectConnection);
        EXPECT_EQ(dialog->result(), QDialog::Accepted) << c.taken;
        EXPECT_TRUE(messages.texts.empty());
    }
}

