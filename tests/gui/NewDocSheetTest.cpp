// The "New Document" wizard on the offscreen platform: pages by kind, summaries, the
// Synthetic World page's own copy, the Binary Data page's surface mapping, and the
// document's new-world step finished and cancelled through the window.
#include "DialogDriver.h"
#include "DocumentFixtures.h"
#include "OutsideTools.h"
#include "QtTestApp.h"
#include "WorldFixtures.h"

#include "base/DisplayUnits.h"
#include "base/Undo.h"
#include "base/noise/CSourceDatabase.h"
#include "document/CKVDoc.h"
#include "document/NewWorldWizardSteps.h"
#include "gui/exchange/CBinaryImportDlg.h"
#include "gui/sheets/CNewDocSheet.h"
#include "gui/sheets/CWorldEditPages.h"
#include "view/WorldSettingsValues.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <gtest/gtest.h>

using namespace kv;

namespace {

// A 4 x 2 raster of unsigned 16-bit samples after an 8-byte header: 24 bytes.
constexpr int kRasterBytes = 24;

// SetUp writes the raster file afresh for every test and saves the two unit globals, which the
// wizard can change. TearDown restores those globals.
class NewDocSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        // Writes 24 bytes that are all 1, so each little-endian 16-bit sample reads as 0x0101 =
        // 257.
        WriteBytes(Raster(), std::vector<uint8_t>(kRasterBytes, 1));
        metric = MetricUnits;
        sizeDisplay = WorldSizeDisplay;
    }
    void TearDown() override
    {
        MetricUnits = metric;
        WorldSizeDisplay = sizeDisplay;
    }
    // The raster lives in the test's scratch folder, so each test gets its own copy.
    std::string Raster() const { return dir / "e.raw"; }
    // The description of the raster above.
    void Describe(CISurf& s) const
    {
        // The layout exactly fills the file: an 8-byte header plus 2 rows of 8 bytes (4 samples of
        // 2 bytes each) makes kRasterBytes, 24.
        s.SetFileName(Raster());
        s.SetSampleType(CISurf::kUnsigned);
        s.SetSampleSize(2);
        s.SetBigEndian(false);
        s.SetHeaderOffset(8);
        s.SetRowStride(8);
        // Shown in the binary dialog as x start 1, y start 0, width 3, height 2, so 3 of the 4
        // columns on both rows.
        s.SetRasterWindow(RasterWindow{1, 0, 3, 2});
        GeoBounds b;
        b.west = -20, b.east = 30, b.north = 40, b.south = -10;
        s.SetBounds(b);
        s.SetWrapColumns(true);
        // Shown in the dialog as no-data value -5 with replacement checked, and 7 as the value
        // that replaces it.
        s.SetNoData(true, -5.0f, 7.0f);
    }
    // Settings for a given kind, with metric set and the first surface described as above.
    NewDocSettings Settings(int kind) const
    {
        NewDocSettings s;
        s.surfaceType = kind;
        s.metric = 1;
        Describe(s.surface1);
        return s;
    }

    DocumentEnvironment env;
    ScratchFolder dir;
    MessageRecorder messages;
    // Hold the globals' values from SetUp so TearDown can put them back.
    int metric = 1, sizeDisplay = 0;
};

// Presses a wizard button as the user does.
void Press(QWizard& wizard, QWizard::WizardButton which) { wizard.button(which)->click(); }

} // namespace

TEST_F(NewDocSheetTest, PagesSummariesAndBackFollowTheCheckedKind)
{
    struct Case {
        int kind;
        int page;
        const char* parameters; // the window title on Synthetic World
    };
    // The imported kind has no Synthetic page title to check, so its entry is null.
    const Case cases[] = {
        {kSurfaceProcedural, kPageSynthetic, "Synthetic World Parameters"},
        {kSurfaceProceduralNoRoughness, kPageSynthetic, "Flat World Parameters"},
        {kSurfaceProceduralPlanar, kPageSynthetic, "Planar World Parameters"},
        {kSurfaceImported, kPageBinary, nullptr},
    };
    for (const Case& c : cases) {
        // The wizard opens on the Type page with the document's kind checked (Planar here).
        CNewDocSheet sheet(Settings(kSurfaceProceduralPlanar));
        sheet.show();
        EXPECT_EQ(sheet.windowTitle(), "New Document");
        ASSERT_EQ(sheet.currentId(), kPageType);
        EXPECT_TRUE(sheet.TypePage()->Button(kSurfaceProceduralPlanar)->isChecked());
        // Back starts disabled, because Type is the first page.
        EXPECT_FALSE(sheet.button(QWizard::BackButton)->isEnabled());

        // The kind reaches Working() once Next leaves the Type page.
        sheet.TypePage()->Button(c.kind)->click();
        Press(sheet, QWizard::NextButton);
        EXPECT_EQ(sheet.currentId(), c.page) << c.kind;
        EXPECT_EQ(sheet.Working().surfaceType, c.kind);
        if (c.parameters) {
            EXPECT_EQ(sheet.windowTitle(), c.parameters);
        }
        // A second Next goes straight to Summary, whichever middle page came before.
        Press(sheet, QWizard::NextButton);
        ASSERT_EQ(sheet.currentId(), kPageSummary) << c.kind;
        EXPECT_EQ(sheet.SummaryPage()->TitleLabel()->text().toStdString(), SummaryTitle(c.kind));
        // The summary text is built from the kind and the raster path, so the imported kind's text
        // names the file.
        EXPECT_EQ(sheet.SummaryPage()->TextLabel()->text().toStdString(), SummaryText(c.kind, Raster()));
        EXPECT_TRUE(sheet.button(QWizard::FinishButton)->isVisible());
        // Going back twice returns to Type with the chosen kind still checked.
        Press(sheet, QWizard::BackButton);
        EXPECT_EQ(sheet.currentId(), c.page) << c.kind;
        Press(sheet, QWizard::BackButton);
        EXPECT_EQ(sheet.currentId(), kPageType);
        EXPECT_TRUE(sheet.TypePage()->Button(c.kind)->isChecked());
    }
    // None of the four walks may raise a message.
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(NewDocSheetTest, AKindWithoutAButtonChecksNoneAndNextStays)
{
    // Kind 3 has no radio button on the Type page.
    CNewDocSheet sheet(Settings(3));
    sheet.show();
    for (int kind : {0, 4, 5, 6})
        EXPECT_FALSE(sheet.TypePage()->Button(kind)->isChecked()) << kind;
    // Next refuses with the unimplemented-type message, stays on Type and keeps kind 3.
    Press(sheet, QWizard::NextButton);
    EXPECT_EQ(sheet.currentId(), kPageType);
    EXPECT_EQ(messages.texts, std::vector<std::string>{kUnimplementedTypeMessage});
    EXPECT_EQ(sheet.Working().surfaceType, 3);
}

TEST_F(NewDocSheetTest, SyntheticValuesReachTheWorkingWorldOnlyByNext)
{
    NewDocSettings settings = Settings(kSurfaceProcedural);
    SurfMap& world = settings.world;
    world.sourceParms.H = 2.2f; // beyond the roughness slider's range
    world.landSize = 1.0f;
    world.waterPercent = 63.5f;
    world.maxAltitude = 4000.0f;
    world.sourceParms.seed = 77;
    world.basisId = 0;
    // Size display 1 selects combo entry 1.
    settings.worldSizeDisplay = 1;
    CNewDocSheet sheet(settings);
    sheet.show();
    Press(sheet, QWizard::NextButton);
    ASSERT_EQ(sheet.currentId(), kPageSynthetic);
    CWorldEditPrimary* primary = sheet.SyntheticPage()->Primary();
    // isVisibleTo(primary) checks only within the page, so it does not depend on whether the sheet
    // itself is showing.
    EXPECT_FALSE(primary->ApplyCheck()->isVisibleTo(primary));
    EXPECT_EQ(primary->SizeCombo()->currentIndex(), 1); // Diameter, from the size choice
    EXPECT_EQ(primary->PeakEdit()->text(), "4000");

    // The new seed stays in the page until Next.
    const QString shownSeed = primary->SeedEdit()->text();
    // The first push button on the page draws a new seed. The working world keeps 77 until Next.
    primary->findChild<QPushButton*>()->click();
    EXPECT_EQ(sheet.Working().world.sourceParms.seed, 77);
    primary->PeakEdit()->setText("5000");
    // Entry 0 of the size combo sets worldSizeDisplay to 0 once Next is pressed.
    primary->SizeCombo()->setCurrentIndex(0);
    primary->SliderControl(CWorldEditPrimary::kPercentSea)->setValue(40);
    QComboBox* method = sheet.SyntheticPage()->MethodCombo();
    ASSERT_GE(method->count(), 2);
    method->setCurrentIndex(1);
    const int chosenBasis = method->currentData().toInt();
    // Edits and the method choice stay on the page, so the working altitude is still 4000.
    EXPECT_EQ(sheet.Working().world.maxAltitude, 4000.0f);

    // A refused value: the message, no page change, nothing written. Numbers a world cannot
    // hold are refused as every field refuses them.
    const struct {
        QLineEdit* edit;
        const char* text;
    } refused[] = {{primary->DepthEdit(), "nan"}, {primary->PeakEdit(), "1e40"}, {primary->SizeEdit(), "0"}};
    for (const auto& r : refused) {
        // The old text is put back after each case, so the next case fails only on its own field.
        const QString kept = r.edit->text();
        r.edit->setText(r.text);
        // Messages are cleared so each press must produce exactly one message of its own.
        messages.texts.clear();
        Press(sheet, QWizard::NextButton);
        EXPECT_EQ(sheet.currentId(), kPageSynthetic) << r.text;
        EXPECT_EQ(messages.texts.size(), 1u) << r.text;
        EXPECT_EQ(sheet.Working().world.maxAltitude, 4000.0f);
        r.edit->setText(kept);
    }
    // Depth -3000 becomes the minimum altitude once Next is pressed.
    primary->DepthEdit()->setText("-3000");

    Press(sheet, QWizard::NextButton);
    ASSERT_EQ(sheet.currentId(), kPageSummary);
    const SurfMap& w = sheet.Working().world;
    EXPECT_EQ(w.maxAltitude, 5000.0f);
    EXPECT_EQ(w.minAltitude, -3000.0f);
    EXPECT_EQ(w.sourceParms.seed, primary->SeedEdit()->text().toInt());
    // The drawn seed differs from the one first shown, and it is the one written on Next.
    EXPECT_NE(primary->SeedEdit()->text(), shownSeed);
    EXPECT_EQ(w.waterPercent, 40.0f);
    // Sliders never moved keep their values exactly, even outside the slider's range.
    EXPECT_EQ(w.sourceParms.H, 2.2f);
    EXPECT_EQ(w.landSize, 1.0f);
    EXPECT_EQ(w.basisId, chosenBasis);
    EXPECT_EQ(sheet.Working().worldSizeDisplay, 0);

    // Back to Type, another kind: the page keeps what was typed and writes it by Next.
    Press(sheet, QWizard::BackButton);
    primary->PeakEdit()->setText("6000");
    Press(sheet, QWizard::BackButton);
    sheet.TypePage()->Button(kSurfaceProceduralNoRoughness)->click();
    Press(sheet, QWizard::NextButton);
    EXPECT_EQ(sheet.windowTitle(), "Flat World Parameters");
    EXPECT_EQ(primary->PeakEdit()->text(), "6000");
    // The working world still holds 5000 until Next writes 6000.
    EXPECT_EQ(sheet.Working().world.maxAltitude, 5000.0f);
    Press(sheet, QWizard::NextButton);
    EXPECT_EQ(sheet.Working().world.maxAltitude, 6000.0f);
    EXPECT_EQ(sheet.Working().world.waterPercent, 40.0f);
}

TEST_F(NewDocSheetTest, BinaryDataMapsTheFirstSurfaceBothWaysAndRefusesAnUnmappableOne)
{
    CNewDocSheet sheet(Settings(kSurfaceImported));
    // Mode 0 is set before the page opens; after a successful Next it reads 1.
    sheet.Working().surface2.SetFileName("/pictures/colour.bmp");
    sheet.Working().secondSurfaceMode = 0;
    sheet.show();
    Press(sheet, QWizard::NextButton);
    ASSERT_EQ(sheet.currentId(), kPageBinary);
    CNewDocBinData* page = sheet.BinaryPage();
    EXPECT_EQ(page->ElevationName()->text().toStdString(), Raster());
    EXPECT_EQ(page->ColorName()->text(), "/pictures/colour.bmp");

    // The surface's settings in the dialog; float and big-endian back.
    {
        // Answers the modal dialog as it opens: checks every field Describe set, then switches to
        // float and big-endian and accepts.
        ModalAnswerer answer([&](QDialog* d) {
            auto* dlg = qobject_cast<CBinaryImportDlg*>(d);
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->FileNameEdit()->text().toStdString(), Raster());
            EXPECT_EQ(dlg->SampleTypeList()->currentText(), "2 byte");
            EXPECT_FALSE(dlg->SignedCheck()->isChecked());
            EXPECT_TRUE(dlg->LittleEndianCheck()->isChecked());
            EXPECT_EQ(dlg->HeaderLengthEdit()->text(), "8");
            EXPECT_EQ(dlg->LineWidthEdit()->text(), "8");
            EXPECT_EQ(dlg->XStartEdit()->text(), "1");
            EXPECT_EQ(dlg->YStartEdit()->text(), "0");
            EXPECT_EQ(dlg->WidthEdit()->text(), "3");
            EXPECT_EQ(dlg->HeightEdit()->text(), "2");
            EXPECT_EQ(dlg->TopEdit()->text(), "40");
            EXPECT_EQ(dlg->LeftEdit()->text(), "-20");
            EXPECT_EQ(dlg->RightEdit()->text(), "30");
            EXPECT_EQ(dlg->BottomEdit()->text(), "-10");
            EXPECT_TRUE(dlg->WrapCheck()->isChecked());
            EXPECT_EQ(dlg->NoDataEdit()->text(), "-5");
            EXPECT_TRUE(dlg->ReplaceCheck()->isChecked());
            EXPECT_EQ(dlg->NewValueEdit()->text(), "7");
            dlg->SampleTypeList()->setCurrentText("4 byte, float");
            dlg->LittleEndianCheck()->setChecked(false);
            dlg->accept();
        });
        page->ChooseButton()->click();
        EXPECT_EQ(answer.answered, 1);
    }
    CISurf& s = sheet.Working().surface1;
    // A float sample is stored as 4 bytes. The window and the replacement value survive the edit.
    EXPECT_EQ(s.GetSampleType(), CISurf::kFloat32);
    EXPECT_EQ(s.GetSampleSize(), 4);
    EXPECT_TRUE(s.GetBigEndian());
    EXPECT_EQ(s.GetHeaderOffset(), 8);
    EXPECT_EQ((s.GetRasterWindow()), (RasterWindow{1, 0, 3, 2}));
    EXPECT_EQ(s.GetNoDataResult(), 7.0f);

    // Signed one byte; then a cancelled dialog changes nothing.
    for (bool ok : {true, false}) {
        ModalAnswerer answer([&](QDialog* d) {
            auto* dlg = static_cast<CBinaryImportDlg*>(d);
            EXPECT_EQ(dlg->SampleTypeList()->currentText(), ok ? "4 byte, float" : "1 byte");
            dlg->SampleTypeList()->setCurrentText(ok ? "1 byte" : "2 byte");
            dlg->SignedCheck()->setChecked(ok);
            dlg->HeaderLengthEdit()->setText(ok ? "100" : "0");
            ok ? dlg->accept() : dlg->reject();
        });
        page->ChooseButton()->click();
        EXPECT_EQ(s.GetSampleType(), CISurf::kSigned);
        EXPECT_EQ(s.GetSampleSize(), 1);
        EXPECT_EQ(s.GetHeaderOffset(), 100);
    }

    // A header of 100 bytes reaches past the 24-byte file: Next refuses with the reason.
    Press(sheet, QWizard::NextButton);
    EXPECT_EQ(sheet.currentId(), kPageBinary);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], UnmappableElevationMessage(CISurf::kMapFileTooShort, Raster()));
    EXPECT_NE(messages.texts[0].find("past the end of the file"), std::string::npos);
    // An empty file name fails with a different reason, and no path is shown in the message.
    s.SetFileName("");
    Press(sheet, QWizard::NextButton);
    EXPECT_EQ(sheet.currentId(), kPageBinary);
    EXPECT_EQ(messages.texts.back(), UnmappableElevationMessage(CISurf::kMapCannotMapFile, ""));

    // Restores the described layout; Next then passes without a third message.
    Describe(s);
    Press(sheet, QWizard::NextButton);
    EXPECT_EQ(sheet.currentId(), kPageSummary);
    EXPECT_EQ(messages.texts.size(), 2u);
    EXPECT_EQ(sheet.Working().secondSurfaceMode, 1);
}

namespace {

// A minimal view with no surface sampler that ignores overlays, so the document has a view to
// attach.
struct WizardView : DocumentView {
    SurfaceSampler* GetSurfaceSampler() override { return nullptr; }
    void SetActiveOverlay(ImageOverlay*) override {}
};

// The window's wizard in force while the test runs.
struct WindowWizard {
    // Makes the window wizard the global one while this object lives, and restores the previous
    // wizard when it is destroyed.
    WindowWizard() { previous = SetNewWorldWizard(&wizard); }
    ~WindowWizard() { SetNewWorldWizard(previous); }
    WindowNewWorldWizard wizard;
    NewWorldWizard* previous = nullptr;
};

// An answer that picks `kind` and goes to the Summary; `finish` presses Finish, else Cancel.
ModalAnswerer::Answer RunTo(int kind, bool finish)
{
    // Chooses the kind and presses Next twice to reach Summary, so the middle page must accept its
    // values unchanged. It then finishes or cancels.
    return [kind, finish](QDialog* d) {
        auto* sheet = qobject_cast<CNewDocSheet*>(d);
        ASSERT_NE(sheet, nullptr);
        sheet->TypePage()->Button(kind)->click();
        Press(*sheet, QWizard::NextButton);
        Press(*sheet, QWizard::NextButton);
        ASSERT_EQ(sheet->currentId(), kPageSummary);
        Press(*sheet, finish ? QWizard::FinishButton : QWizard::CancelButton);
    };
}

} // namespace

TEST_F(NewDocSheetTest, TheDocumentTakesTheWizardsCopiesOnFinishOnly)
{
    CKVDoc doc;
    doc.OnNewDocument();
    WizardView view;
    doc.AttachView(&view);
    // With the window wizard in force, OnNewDocument opens the sheet, and ModalAnswerer answers
    // it.
    WindowWizard window;

    // An edited, named world with an undo step.
    doc.GetWorld().SetCellValue(2, 3, 55.0f, kChannelTemperature);
    doc.GetOverlays().AddNamed("kept", 8, 4, true);
    doc.RecordUndo("Edit", kChannelRainfall);
    doc.SetPathName(dir / "open.kvw");
    doc.SetModifiedFlag(true);
    doc.GetViewSettings().light.azimuth = 33.0;
    MetricUnits = 0;
    WorldSizeDisplay = 1;
    Describe(doc.GetWorld().surface1);
    const int kind = doc.GetWorld().surfaceType;
    const int undoSteps = GetUndoList().GetUndoCount();

    {
        ModalAnswerer answer(RunTo(kSurfaceProceduralPlanar, false));
        // Cancel returns false and leaves the world, undo list, path, view settings and globals
        // exactly as they were.
        EXPECT_FALSE(doc.OnNewDocument());
        EXPECT_EQ(answer.answered, 1);
    }
    EXPECT_EQ(doc.GetWorld().GetCellValue(2, 3, kChannelTemperature), 55.0f);
    EXPECT_EQ(doc.GetOverlays().Count(), 1);
    EXPECT_EQ(GetUndoList().GetUndoCount(), undoSteps);
    EXPECT_EQ(doc.GetPathName(), dir / "open.kvw");
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetWorld().surfaceType, kind);
    EXPECT_EQ(doc.GetViewSettings().light.azimuth, 33.0);
    EXPECT_EQ(MetricUnits.load(), 0);
    EXPECT_EQ(WorldSizeDisplay.load(), 1);

    {
        ModalAnswerer answer(RunTo(kSurfaceProceduralPlanar, true));
        // Finish builds a planar world with no spherical mapping, clears overlays and undo, and
        // leaves the document unnamed and unmodified.
        EXPECT_TRUE(doc.OnNewDocument());
    }
    EXPECT_EQ(doc.GetWorld().surfaceType, kSurfaceProceduralPlanar);
    EXPECT_EQ(doc.GetWorld().sphericalMapping, 0);
    EXPECT_EQ(doc.GetWorld().GetCellValue(2, 3, kChannelTemperature), 0.0f);
    EXPECT_EQ(doc.GetOverlays().Count(), 0);
    EXPECT_EQ(GetUndoList().GetUndoCount(), 0);
    EXPECT_EQ(doc.GetPathName(), "");
    EXPECT_FALSE(doc.IsModified());

    {
        ModalAnswerer answer(RunTo(kSurfaceImported, true));
        // The imported world maps the raster described on the document's world, which reached it
        // through the wizard.
        EXPECT_TRUE(doc.OnNewDocument());
    }
    EXPECT_EQ(doc.GetWorld().surfaceType, kSurfaceImported);
    EXPECT_EQ(doc.GetWorld().sphericalMapping, 1);
    EXPECT_TRUE(doc.GetWorld().surface1.IsMapped());
    EXPECT_EQ(doc.GetWorld().surface1.GetFileName(), Raster());
    EXPECT_TRUE(messages.texts.empty());
    // The view is destroyed before the document, so it is detached first to leave the document no
    // pointer to it.
    doc.AttachView(nullptr);
}
