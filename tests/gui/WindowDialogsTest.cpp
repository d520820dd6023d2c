// The command dialogs opened through the document's dialog interface, answered through their
// widgets: OK hands the values back, Cancel leaves them, values out of range keep the dialog
// open with the range message.
#include "gui/dialogs/CBackgroundDlg.h"
#include "gui/dialogs/CBombardmentDlg.h"
#include "gui/dialogs/CClimateSelectDlgFace.h"
#include "gui/dialogs/CEditWorldFParmsDlg.h"
#include "gui/dialogs/CGlobalAltSetDlgFace.h"
#include "gui/dialogs/CImageClimateDlg.h"
#include "gui/dialogs/CImageSaveParmsDlg.h"
#include "gui/dialogs/CMathToolDlgFace.h"
#include "gui/dialogs/CNoiseDataDlgFace.h"
#include "gui/dialogs/CRangeSelectDlgFace.h"
#include "gui/dialogs/CSelectionFileDlgFace.h"
#include "gui/dialogs/CSimpleCreateDlg.h"
#include "gui/dialogs/CSingleEditDlgFace.h"
#include "gui/dialogs/CGlobeExportDlg.h"
#include "gui/dialogs/WindowDialogs.h"

#include "DialogDriver.h"
#include "WorldFixtures.h"
#include "base/AppSettings.h"
#include "base/DisplayUnits.h"
#include "base/ViewHooks.h"
#include "base/color/CColorList.h"
#include "base/color/ClimateParms.h"
#include "base/color/ColorChooser.h"
#include "gui/controls/DialogData.h"
#include "gui/controls/ColorSwatch.h"
#include "shading/Shaders.h"
#include "view/ViewLayers.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>

#include <cstring>
#include <deque>
#include <fstream>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Gives each test the document's command dialogs after making sure the test application exists and
// the window dialogs are installed. Both steps run on every call, so a test may call this at any
// point, even after it has started an answerer.
CommandDialogs& Dialogs()
{
    TestApp();
    InstallWindowDialogs();
    return GetCommandDialogs();
}

// The terrain counterpart of Dialogs(): the same two set-up steps, then the terrain dialog
// interface that the Run... calls go through.
TerrainDialogs& Terrain()
{
    TestApp();
    InstallWindowDialogs();
    return GetTerrainDialogs();
}

// Casts the modal dialog an answerer received to the face the test expects. A wrong dialog is
// reported as a non-fatal failure at this point and comes back as null.
template <class D> D* As(QDialog* dialog)
{
    auto* d = dynamic_cast<D*>(dialog);
    EXPECT_NE(d, nullptr);
    return d;
}

// Sets the units for one test.
class UnitsScope {
public:
    // exchange stores the new setting and returns the old one in a single step. The destructor
    // puts the old one back even when an ASSERT returns early from the test body, so one test's
    // units never reach the next.
    explicit UnitsScope(int metric) : m_old(MetricUnits.exchange(metric)) {}
    ~UnitsScope() { MetricUnits = m_old; }

private:
    // The unit setting that was in force before this scope, restored on destruction.
    int m_old;
};

} // namespace

TEST(WindowDialogs, SingleEditAndGlobalSetTakeTheirValuesOnOkOnly)
{
    CSingleEditDlg single;
    single.title = "Raise Altitude";
    single.prompt = "Amount:";
    single.value = 2.5f;
    {
        // The answer runs while the dialog is shown modally. The prefilled "2.5" shows that the
        // edit starts from single.value, and the text typed with spaces around it is still read as
        // -12.25 on OK.
        ModalAnswerer answer([](QDialog* d) {
            auto* dlg = As<CSingleEditDlgFace>(d);
            EXPECT_EQ(dlg->windowTitle(), "Raise Altitude");
            EXPECT_EQ(dlg->Label()->text(), "Amount:");
            EXPECT_EQ(dlg->Edit()->text(), "2.5");
            dlg->Edit()->setText(" -12.25 ");
            dlg->accept();
        });
        EXPECT_TRUE(Terrain().RunSingleEdit(single));
    }
    EXPECT_FLOAT_EQ(single.value, -12.25f);
    {
        // Cancel path: the edit is changed before reject, yet RunSingleEdit returns false and the
        // value read on OK before stays -12.25.
        ModalAnswerer answer([](QDialog* d) {
            As<CSingleEditDlgFace>(d)->Edit()->setText("99");
            d->reject();
        });
        EXPECT_FALSE(Terrain().RunSingleEdit(single));
    }
    EXPECT_FLOAT_EQ(single.value, -12.25f);

    CGlobalAltSetDlg set;
    set.label = "Altitude:";
    set.unit = "m";
    // Collects the text of each message shown while it lives. It is declared before the answerer,
    // so it also outlives it.
    MessageRecorder messages;
    {
        // Samples 0 is refused; then 32 and a value are taken.
        ModalAnswerer answer([&](QDialog* d) {
            auto* dlg = As<CGlobalAltSetDlgFace>(d);
            EXPECT_EQ(dlg->windowTitle(), "Global Altitude Set");
            // Only the value is typed, and the samples field keeps what the dialog filled in. The
            // first accept is therefore refused.
            dlg->ValueEdit()->setText("150");
            dlg->accept();
            // The refusal keeps the dialog on screen, so the same answer can correct the field and
            // accept a second time; 32 is the top of the 1..32 range.
            EXPECT_TRUE(dlg->isVisible());
            dlg->SamplesEdit()->setText("32");
            dlg->accept();
        });
        EXPECT_TRUE(Terrain().RunGlobalAltSet(set));
    }
    // Exactly one message: only the first accept was refused.
    EXPECT_EQ(messages.texts, std::vector<std::string>{"Please enter an integer between 1 and 32."});
    EXPECT_EQ(set.samples, 32);
    EXPECT_FLOAT_EQ(set.value, 150.0f);
}

TEST(WindowDialogs, RangeRefusalsKeepTheDialogOpen)
{
    // what names the case in failure output; text is typed into octaves or, for the lacunarity
    // message, into lacunarity; message is the single refusal expected.
    struct Case {
        const char* what;
        const char* text;
        std::string message;
    };
    const std::string octaves = "Please enter a number between 1 and 20.";
    const std::string lacunarity = "Please enter a number between 0.1 and 12.";
    const Case cases[] = {
        {"octaves 0", "0", octaves},
        {"octaves 21", "21", octaves},
        {"lacunarity 13", "13", lacunarity},
        {"a lacunarity of nan", "nan", lacunarity},
        {"an octave count of inf", "inf", octaves},
        {"octaves beyond a double", "1e999", octaves},
    };
    FractalParmsValues values;
    values.parms = CEditWorldFParmsDlg::DefaultParms();
    std::strcpy(values.info.name, "Ridged");
    // Each case gets a fresh recorder and answerer, so messages and counts never carry over from
    // one case to the next.
    for (const Case& c : cases) {
        MessageRecorder messages;
        ModalAnswerer answer([&](QDialog* d) {
            auto* dlg = As<CEditWorldFParmsDlg>(d);
            EXPECT_EQ(dlg->windowTitle(), "Ridged");
            (c.message == lacunarity ? dlg->LacunarityEdit() : dlg->OctavesEdit())->setText(c.text);
            dlg->accept();
        });
        // The answer accepts only once. After the refusal the dialog is still open when the answer
        // returns, the answerer counts that in leftOpen, and the run ends without OK, so
        // EditFractalParms returns false.
        EXPECT_FALSE(Dialogs().EditFractalParms(values)) << c.what;
        EXPECT_EQ(answer.leftOpen, 1) << c.what;
        EXPECT_EQ(messages.texts, std::vector<std::string>{c.message}) << c.what;
        // Nothing is written back on a refusal: octaves and lacunarity keep the values
        // DefaultParms put into the record.
        EXPECT_EQ(values.parms.octaves, 12.0) << c.what;
        EXPECT_EQ(values.parms.lacunarity, 2.0) << c.what;
    }

    // A float beyond a float's range is no value either.
    MessageRecorder messages;
    // 1e39 is above the largest float, about 3.4e38. It gets the plain "Please enter a number."
    // message rather than a range message, and single.value keeps 1.0.
    CSingleEditDlg single;
    single.value = 1.0f;
    ModalAnswerer answer([](QDialog* d) {
        As<CSingleEditDlgFace>(d)->Edit()->setText("1e39");
        d->accept();
    });
    EXPECT_FALSE(Terrain().RunSingleEdit(single));
    EXPECT_EQ(messages.texts, std::vector<std::string>{"Please enter a number."});
    EXPECT_FLOAT_EQ(single.value, 1.0f);
}

TEST(WindowDialogs, FractalParmsShowTheSourcesExtrasOnly)
{
    FractalParmsValues values;
    values.parms = CEditWorldFParmsDlg::DefaultParms();
    values.info.extrasMask = 0x05; // extras 0 and 2
    std::strcpy(values.info.extraNames[0], "Offset");
    std::strcpy(values.info.extraNames[2], "Gain");
    ModalAnswerer answer([](QDialog* d) {
        auto* dlg = As<CEditWorldFParmsDlg>(d);
        // isVisibleTo(dlg) asks about visibility relative to the dialog itself. Only the edits
        // whose bit is set in extrasMask, 0 and 2, are expected to show.
        for (int i = 0; i < kTexExtraCount; ++i)
            EXPECT_EQ(dlg->ExtraEdit(i)->isVisibleTo(dlg), i == 0 || i == 2) << i;
        EXPECT_EQ(dlg->ExtraLabel(2)->text(), "Gain");
        dlg->ExtraEdit(2)->setText("0.75");
        // 20 is the top of the octave range and 0.5 lies inside 0.1..12, so this accept is taken.
        dlg->OctavesEdit()->setText("20");
        dlg->LacunarityEdit()->setText("0.5");
        dlg->accept();
    });
    ASSERT_TRUE(Dialogs().EditFractalParms(values));
    EXPECT_EQ(values.parms.extras[2], 0.75);
    EXPECT_EQ(values.parms.octaves, 20.0);
    EXPECT_EQ(values.parms.lacunarity, 0.5);
    // The seed is never edited, so it comes back as the one DefaultParms set.
    EXPECT_EQ(values.parms.seed, 12345);
}

TEST(WindowDialogs, BombardmentRefusesNoCratersAndTakesTheRest)
{
    // Imperial units make the unit label read "mi" instead of a metric unit.
    UnitsScope imperial(0);
    BombardmentSettings settings;
    MessageRecorder messages;
    ModalAnswerer answer([](QDialog* d) {
        auto* dlg = As<CBombardmentDlg>(d);
        EXPECT_EQ(dlg->windowTitle(), "Planetary Bombardment");
        // The unit label has no accessor, so it is found by its object name.
        auto* unit = dlg->findChild<QLabel*>("5599");
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->text(), "mi");
        // A crater count of 0 is refused and the dialog stays open. 100000 below is the top of the
        // allowed range.
        dlg->CountEdit()->setText("0");
        dlg->accept();
        ASSERT_TRUE(dlg->isVisible());
        dlg->CountEdit()->setText("100000");
        dlg->LargestEdit()->setText("1000");
        dlg->SmallestEdit()->setText("1");
        dlg->SmoothEdit()->setText("0.1");
        dlg->IntervalEdit()->setText("1000000");
        dlg->ExponentEdit()->setText("0.001");
        // The unchecked box comes back as 0 in largestFirst.
        dlg->LargestFirstCheck()->setChecked(false);
        dlg->accept();
    });
    ASSERT_TRUE(Terrain().RunBombardment(settings));
    EXPECT_EQ(messages.texts, std::vector<std::string>{"Please enter an integer between 1 and 100000."});
    EXPECT_EQ(settings.count, 100000);
    // These fields are compared after a cast to float, so values read at float precision still
    // match the literals.
    EXPECT_FLOAT_EQ(static_cast<float>(settings.largest), 1000.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(settings.smallest), 1.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(settings.smoothingAmount), 0.1f);
    EXPECT_EQ(settings.smoothingInterval, 1000000);
    EXPECT_FLOAT_EQ(static_cast<float>(settings.sizeExponent), 0.001f);
    EXPECT_EQ(settings.largestFirst, 0);
}

TEST(WindowDialogs, RangeSelectRelabelsByTheTest)
{
    // Imperial units make the relabelled fields say "ft" rather than "m".
    UnitsScope imperial(0);
    CRangeSelectDlg values;
    values.metricUnit = "m";
    values.imperialUnit = "ft";
    values.low = 10.0f;
    ModalAnswerer answer([](QDialog* d) {
        auto* dlg = As<CRangeSelectDlgFace>(d);
        EXPECT_EQ(dlg->windowTitle(), "Altitude Range Selection");
        // Nothing is relabelled while the test is -1.
        EXPECT_EQ(dlg->TestList()->currentIndex(), -1);
        EXPECT_EQ(dlg->LowLabel()->text(), "Low:");
        dlg->LowEdit()->setText("120");
        // A one-value test relabels Low to "Value (ft):", blanks and hides the High field, and
        // keeps the text already typed in Low.
        dlg->TestList()->setCurrentIndex(CRangeSelectDlg::kAbove);
        EXPECT_EQ(dlg->LowLabel()->text(), "Value (ft):");
        EXPECT_EQ(dlg->HighLabel()->text(), "");
        EXPECT_FALSE(dlg->HighEdit()->isVisibleTo(dlg));
        EXPECT_EQ(dlg->LowEdit()->text(), "120");
        dlg->TestList()->setCurrentIndex(CRangeSelectDlg::kNotBetween);
        EXPECT_EQ(dlg->LowLabel()->text(), "Low (ft):");
        EXPECT_EQ(dlg->HighLabel()->text(), "High (ft):");
        EXPECT_TRUE(dlg->HighEdit()->isVisibleTo(dlg));
        // The test that is finally selected, not one passed through on the way, is what comes back
        // in values.test.
        dlg->TestList()->setCurrentIndex(CRangeSelectDlg::kBelow);
        dlg->CombineList()->setCurrentIndex(2);
        dlg->accept();
    });
    ASSERT_TRUE(Terrain().RunRangeSelect(values));
    EXPECT_EQ(values.test, CRangeSelectDlg::kBelow);
    EXPECT_EQ(values.combine, 2);
    EXPECT_FLOAT_EQ(values.low, 120.0f);
}

TEST(WindowDialogs, NoiseDialogKeepsAutoRandseedAndDrawsANewSeedPerOpening)
{
    AppSettings profile;
    // SetAppSettings returns the profile it replaces, and that profile is put back at the end. The
    // test therefore reads and writes only its own empty profile.
    const AppSettings* old = SetAppSettings(&profile);
    CNoiseDataDlg values;
    values.seed = 5;
    std::vector<int> seeds;
    // One modal opening of the noise dialog. With switchOff, the click turns the on-by-default
    // auto-seed box off before a seed, type and mean are typed in.
    auto open = [&](bool switchOff) {
        ModalAnswerer answer([&](QDialog* d) {
            auto* dlg = As<CNoiseDataDlgFace>(d);
            // The seed is recorded before anything is changed, so each entry is what the dialog
            // itself drew or kept for that opening.
            seeds.push_back(dlg->SeedEdit()->text().toInt());
            EXPECT_EQ(dlg->windowTitle(), "Add Noise");
            if (switchOff) {
                dlg->AutoRandseedCheck()->click();
                dlg->SeedEdit()->setText("77");
                dlg->TypeList()->setCurrentIndex(1);
                dlg->MeanEdit()->setText("3");
            }
            dlg->accept();
        });
        return Terrain().RunNoiseData(values);
    };
    // Default on: two openings, two drawn seeds.
    ASSERT_TRUE(open(false));
    ASSERT_TRUE(open(false));
    ASSERT_EQ(seeds.size(), 2u);
    EXPECT_NE(seeds[0], seeds[1]);
    EXPECT_EQ(values.seed, seeds[1]);
    // GetInt returns -1 when the key is absent, so reading 1 shows the opening wrote the setting
    // back.
    EXPECT_EQ(profile.GetInt("Settings", "AutoRandseed", -1), 1);
    // Switched off: the typed seed is taken and stays on the next opening.
    ASSERT_TRUE(open(true));
    EXPECT_EQ(profile.GetInt("Settings", "AutoRandseed", -1), 0);
    EXPECT_EQ(values.seed, 77);
    EXPECT_EQ(values.noiseType, 1);
    EXPECT_FLOAT_EQ(values.mean, 3.0f);
    // With auto-seed now off in the profile, the next opening shows the 77 taken last time instead
    // of drawing.
    ASSERT_TRUE(open(false));
    EXPECT_EQ(seeds.back(), 77);
    // A hand-edited profile value other than 0 counts as on.
    profile.WriteInt("Settings", "AutoRandseed", 7);
    ASSERT_TRUE(open(false));
    EXPECT_NE(seeds.back(), 77);
    EXPECT_EQ(profile.GetInt("Settings", "AutoRandseed", -1), 1);
    SetAppSettings(old);
}

TEST(WindowDialogs, ImageSaveKeepsTheMainWindowsProportions)
{
    ImageSaveValues values;
    // The stored width of -1000 and height of 5 are not the main window's 800x600 proportions.
    // Checking Keep must rebuild the height from the width.
    values.mainWidth = 800;
    values.mainHeight = 600;
    values.jpeg = false;
    values.width = -1000;
    values.height = 5;
    MessageRecorder messages;
    ModalAnswerer answer([&messages](QDialog* d) {
        auto* dlg = As<CImageSaveParmsDlg>(d);
        EXPECT_FALSE(dlg->QualitySlider()->isEnabledTo(dlg));
        EXPECT_TRUE(dlg->HeightEdit()->isEnabled());
        dlg->KeepCheck()->setChecked(true);
        // With Keep checked the width shows 1000 and the height follows from 800x600: 1000 × 600 /
        // 800 = 750. The height edit is then disabled because it is derived.
        EXPECT_EQ(dlg->WidthEdit()->text(), "1000");
        EXPECT_EQ(dlg->HeightEdit()->text(), "750");
        EXPECT_FALSE(dlg->HeightEdit()->isEnabled());
        // A size no picture may have keeps the dialog open on it.
        for (const char* refused : {"0", "65501", "12abc"}) {
            dlg->WidthEdit()->setText(refused);
            dlg->accept();
            EXPECT_TRUE(dlg->isVisible()) << refused;
        }
        EXPECT_EQ(messages.texts, std::vector<std::string>(3, "Please enter an integer between 1 and 65500."));
        dlg->WidthEdit()->setText("1000");
        dlg->accept();
    });
    ASSERT_TRUE(Dialogs().ImageSaveParms(values));
    EXPECT_EQ(values.width, 1000);
    EXPECT_EQ(values.height, 750);
    EXPECT_TRUE(values.keepProportions);
    // For a non-JPEG the slider is disabled, and quality comes back as 75.
    EXPECT_EQ(values.quality, 75);

    // A JPEG's quality comes from the slider.
    values.jpeg = true;
    // A second answerer for the second run; the first one stays alive alongside it until the end
    // of the test.
    ModalAnswerer answer2([](QDialog* d) {
        auto* dlg = As<CImageSaveParmsDlg>(d);
        EXPECT_TRUE(dlg->QualitySlider()->isEnabledTo(dlg));
        dlg->QualitySlider()->setValue(30);
        dlg->accept();
    });
    ASSERT_TRUE(Dialogs().ImageSaveParms(values));
    EXPECT_EQ(values.quality, 30);
}

TEST(WindowDialogs, ClimateSelectionWritesEachCheckBack)
{
    CClimateSelectDlg values;
    values.names = {"Ice", "Tundra", "Desert"};
    // states runs parallel to names, one int per item, and each item's check is written back into
    // it on OK.
    values.states = {1, 0, 0};
    ModalAnswerer answer([](QDialog* d) {
        auto* dlg = As<CClimateSelectDlgFace>(d);
        ASSERT_EQ(dlg->List()->count(), 3);
        EXPECT_EQ(dlg->List()->item(0)->checkState(), Qt::Checked);
        dlg->List()->item(0)->setCheckState(Qt::Unchecked);
        dlg->List()->item(2)->setCheckState(Qt::Checked);
        dlg->accept();
    });
    ASSERT_TRUE(Terrain().RunClimateSelect(values));
    EXPECT_EQ(values.states, (std::vector<int>{0, 0, 1}));
}

TEST(WindowDialogs, MathToolEnablesTheConstantAndTakesTheChoice)
{
    CMathToolDlg values;
    // source2 3 and operation 5 are the preset choices. Operation 5 shows with Source 2 and the
    // constant disabled.
    values.source2 = 3;
    values.operation = 5;
    ModalAnswerer answer([](QDialog* d) {
        auto* dlg = As<CMathToolDlgFace>(d);
        EXPECT_EQ(dlg->windowTitle(), "Math Tools");
        // Copy takes one source: Source 2 and the constant are off.
        EXPECT_FALSE(dlg->Source2List()->isEnabled());
        EXPECT_FALSE(dlg->ConstantEdit()->isEnabled());
        // Operation index 2, Multiply, takes a second source, so Source 2 is enabled. The constant
        // stays off until Source 2 names the constant entry.
        dlg->OperationList()->setCurrentIndex(2);
        EXPECT_TRUE(dlg->Source2List()->isEnabled());
        EXPECT_EQ(dlg->OperationList()->currentText(), " * (Multiply)");
        dlg->Source2List()->setCurrentIndex(0);
        EXPECT_FALSE(dlg->ConstantEdit()->isEnabled());
        dlg->Source2List()->setCurrentIndex(CMathToolDlgFace::kConstantSource);
        EXPECT_TRUE(dlg->ConstantEdit()->isEnabled());
        dlg->ConstantEdit()->setText("0.5");
        dlg->DestinationList()->setCurrentIndex(7);
        dlg->Source1List()->setCurrentIndex(8);
        dlg->accept();
    });
    ASSERT_TRUE(Terrain().RunMathTool(values));
    EXPECT_EQ(values.destination, 7);
    EXPECT_EQ(values.source1, 8);
    EXPECT_EQ(values.operation, 2);
    // Choosing the constant entry in Source 2 comes back as 9 in the record.
    EXPECT_EQ(values.source2, 9);
    EXPECT_FLOAT_EQ(values.constant, 0.5f);
}

TEST(WindowDialogs, SelectionFileGivesThePathAndTheCombineMode)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("mask.bmp");
    {
        // Two bytes are enough to make the file exist for the file dialog; its content is never
        // read here.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("BM");
    }
    CSelectionFileDlg values;
    values.showCombine = true;
    // The filter is given in the "|"-separated form, with pairs of description and pattern ended
    // by "||".
    values.filter = "Bitmap Files (*.bmp)|*.bmp|All Files (*.*)|*.*||";
    values.path = file.toStdString();
    ModalAnswerer answer([](QDialog* d) {
        auto* dlg = As<CSelectionFileDlgFace>(d);
        // The combine list starts at index 0, and the index chosen is what comes back in
        // values.combine.
        EXPECT_EQ(dlg->CombineList()->currentIndex(), 0);
        EXPECT_EQ(dlg->CombineList()->itemText(1), "Add to Selection");
        dlg->CombineList()->setCurrentIndex(2);
        dlg->accept();
    });
    ASSERT_TRUE(Terrain().RunFileDialog(values));
    EXPECT_EQ(values.combine, 2);
    EXPECT_EQ(values.path, file.toStdString());
}

TEST(WindowDialogs, ImageClimateChartsTheModelAndSetsTheShaderOnOk)
{
    UnitsScope metric(1);
    Shader_ImgClimate shader;
    // Image off with no path, so the dialog opens with its image box unchecked.
    shader.SetImage(0, "");
    ClimateParms climate;
    ImageClimateValues values{&shader, &climate};
    ModalAnswerer answer([&](QDialog* d) {
        auto* dlg = As<CImageClimateDlg>(d);
        EXPECT_EQ(dlg->TemperatureUnit(), "C");
        EXPECT_EQ(dlg->RainfallUnit(), "cm/yr");
        EXPECT_FALSE(dlg->ImageCheck()->isChecked());
        // Row 100 of 200 is 150 cm/yr; column 150 of 300 is 10 degrees C.
        const uint32_t expected =
            climate.ClimateColor(ClimateParms::LookupClimateClass(150.0, 10.0 + ClimateParms::kKelvinOffset));
        // The top byte is masked off, so only the 24 colour bits are compared with the climate's
        // colour for that point.
        EXPECT_EQ(dlg->ChartImage().GetPixel(150, 100) & 0xFFFFFFu, expected);
        // ShowPoint reads out the same chart point whose colour was checked just above, so the
        // texts match that class.
        dlg->ShowPoint(150, 100);
        EXPECT_EQ(dlg->TemperatureText(), "10.00");
        EXPECT_EQ(dlg->RainfallText(), "150.00");
        EXPECT_EQ(dlg->ClimateText().toStdString(),
                  ClimateParms::GetClimateName(
                      ClimateParms::LookupClimateClass(150.0, 10.0 + ClimateParms::kKelvinOffset)));
        // The grid draws black lines at row 0 and column 0.
        dlg->GridCheck()->setChecked(true);
        EXPECT_EQ(dlg->ChartImage().GetPixel(0, 57) & 0xFFFFFFu, 0u);
        dlg->PathEdit()->setText("/nowhere/climate.bmp");
        dlg->accept();
    });
    // OK hands the typed path to the shader with the image still off; the path names no existing
    // file.
    ASSERT_TRUE(Dialogs().ImageClimate(values));
    int enabled = -1;
    std::string path;
    shader.GetImage(enabled, path);
    EXPECT_EQ(enabled, 0);
    EXPECT_EQ(path, "/nowhere/climate.bmp");
}

// A picture that does not load, chosen through "Load Image From Disk...", is reported with
// the overlay import's message and changes nothing: the path, the chart (byte for byte) and
// the shader's picture stay; OK then keeps the working picture.
TEST(WindowDialogs, ImageClimateKeepsItsPictureWhenAFileDoesNotLoad)
{
    UnitsScope metric(1);
    QTemporaryDir dir;
    const std::string good = (dir.path() + "/green.bmp").toStdString();
    const std::string bad = (dir.path() + "/notes.bmp").toStdString();
    // An 8x4 all-green bitmap that does load, paired below with a file of plain text that does
    // not.
    VideoBuffer green(8, 4);
    green.Clear(0x00FF00);
    ASSERT_EQ(green.SaveBMP(good), 0);
    std::ofstream(bad) << "not a picture\n";
    Shader_ImgClimate shader;
    // SetImage returns 0 here, so the dialog opens with a loaded picture and its image box
    // checked.
    ASSERT_EQ(shader.SetImage(1, good), 0);
    ClimateParms climate;
    ImageClimateValues values{&shader, &climate};
    MessageRecorder messages;
    // Two answers, taken in order. The button click inside the first one opens the file dialog
    // modally, so the second answer runs before the click returns and the first answer continues.
    ModalAnswerer answer(std::deque<ModalAnswerer::Answer>{
        [&](QDialog* d) {
            auto* dlg = As<CImageClimateDlg>(d);
            ASSERT_TRUE(dlg->ImageCheck()->isChecked());
            // A copy of the chart taken before the failed load, for the byte comparison below.
            const VideoBuffer chart = dlg->ChartImage();
            for (QPushButton* button : dlg->findChildren<QPushButton*>())
                if (button->text() == "&Load Image From Disk...")
                    button->click();
            EXPECT_EQ(messages.texts, std::vector<std::string>{"Unable to properly read image file " + bad
                                                               + ": not a BMP, PNG, JPEG or GIF file"});
            EXPECT_EQ(dlg->PathEdit()->text().toStdString(), good);
            EXPECT_TRUE(dlg->ImageCheck()->isChecked());
            // RowBytes × height covers each row including any padding, so the whole buffer must be
            // unchanged.
            EXPECT_EQ(std::memcmp(chart.GetBits(), dlg->ChartImage().GetBits(), chart.RowBytes() * chart.GetHeight()),
                      0);
            dlg->accept();
        },
        [&](QDialog* d) {
            auto* files = qobject_cast<QFileDialog*>(d);
            ASSERT_NE(files, nullptr);
            files->selectFile(QString::fromStdString(bad));
            static_cast<QDialog*>(files)->accept();
        }});
    ASSERT_TRUE(Dialogs().ImageClimate(values));
    // Both answers ran: the climate dialog and the nested file dialog.
    EXPECT_EQ(answer.answered, 2);
    int enabled = 0;
    std::string path;
    shader.GetImage(enabled, path);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(path, good);
    EXPECT_TRUE(shader.IsImageLoaded());
    EXPECT_EQ(messages.texts.size(), 1u);
}

TEST(WindowDialogs, ImageClimateReadsOutInImperialUnits)
{
    // The dialog is built directly and never run modally, but its widgets still need the test
    // application.
    TestApp();
    UnitsScope imperial(0);
    ImageClimateValues values;
    CImageClimateDlg dlg(values);
    EXPECT_EQ(dlg.TemperatureUnit(), "F");
    EXPECT_EQ(dlg.RainfallUnit(), "in/yr");
    // The same chart point as in the metric test, read out in imperial units.
    dlg.ShowPoint(150, 100);
    EXPECT_EQ(dlg.TemperatureText(), "50.00");      // 10 C
    EXPECT_EQ(dlg.RainfallText(), "59.06");         // 150 cm/yr x 0.39370078
}

namespace {

// Counts the busy counter of the view while installed.
struct BusyRecorder : kv::ViewHooks {
    // SetViewHooks returns the hooks it replaces. They are kept and restored by the destructor, so
    // the recorder is active only while it lives.
    BusyRecorder() { m_previous = kv::SetViewHooks(this); }
    ~BusyRecorder() override { kv::SetViewHooks(m_previous); }
    // The two view calls a dialog might make are answered with 0 and do nothing, so no real view
    // is needed.
    int StopActiveViewRender() override { return 0; }
    int UpdateActiveDocViews(int) override { return 0; }
    // busy rises on EnterBusy and falls on LeaveBusy, so 0 means every enter was matched by a
    // leave.
    void EnterBusy() override { ++busy; }
    void LeaveBusy() override { --busy; }
    int busy = 0;

private:
    kv::ViewHooks* m_previous = nullptr;
};

struct PaletteChooser : ColorChooser {
    // Always picks palette entry 9 and reports success, so the colour chosen through the dialog is
    // known to be PaletteColor(9).
    bool PickPaletteIndex(int& index) override
    {
        index = 9;
        return true;
    }
};

} // namespace

TEST(WindowDialogs, AnOpenDialogHoldsTheViewsBusyCounter)
{
    BusyRecorder view;
    int busyWhileOpen = -1;
    CMathToolDlg values;
    ModalAnswerer answer([&](QDialog* d) {
        // Read while the dialog is open: 1 shows it entered busy once. The 0 after the run shows
        // it left again on Cancel.
        busyWhileOpen = view.busy;
        d->reject();
    });
    EXPECT_FALSE(Terrain().RunMathTool(values));
    EXPECT_EQ(busyWhileOpen, 1);
    EXPECT_EQ(view.busy, 0);
}

TEST(WindowDialogs, BackgroundPicksAPatternAndColours)
{
    CommandDialogs& dialogs = Dialogs(); // installs the window's chooser first
    // SetColorChooser returns the chooser it replaces, restored after the run. Every colour pick
    // in the dialog goes to PaletteChooser in the meantime.
    auto old = SetColorChooser(std::make_shared<PaletteChooser>());
    // Pattern 2 with white and black. The checks at the end show the white one is the foreground.
    BackgroundValues values{2, ColorOf(255, 255, 255), ColorOf(0, 0, 0)};
    ModalAnswerer answer([](QDialog* d) {
        auto* dlg = As<CBackgroundDlg>(d);
        EXPECT_EQ(dlg->windowTitle(), "Background Settings");
        // Each pattern swatch shows its hatch style in the menu text colour on the window colour.
        for (int i = 0; i < CBackgroundDlg::kPatternCount; ++i) {
            const QImage picture = dlg->Pattern(i)->Picture();
            const QColor text = dlg->palette().color(QPalette::Active, QPalette::WindowText);
            const QColor base = dlg->palette().color(QPalette::Active, QPalette::Base);
            // Each swatch is checked over its 8x8 picture, pixel by pixel, against HatchLineAt for
            // that pattern.
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    ASSERT_EQ(QColor(picture.pixel(x, y)), HatchLineAt(i, x, y) ? text : base) << i;
        }
        // The pattern in use is the one framed, and a click moves the frame.
        for (int i = 0; i < CBackgroundDlg::kPatternCount; ++i)
            EXPECT_EQ(dlg->Pattern(i)->IsSelected(), i == 2) << i;
        dlg->OnPatternClicked(4);
        for (int i = 0; i < CBackgroundDlg::kPatternCount; ++i)
            EXPECT_EQ(dlg->Pattern(i)->IsSelected(), i == 4) << i;
        // false picks the background colour. The chooser answers palette entry 9, and the preview
        // redraws pattern 4 in white on it.
        dlg->OnColorClicked(false);
        EXPECT_EQ(dlg->Background()->Color(), PaletteColor(9));
        const QImage preview = dlg->Preview()->Picture();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(FromQColor(QColor(preview.pixel(x, y))),
                          HatchLineAt(4, x, y) ? ColorOf(255, 255, 255) : PaletteColor(9));
        dlg->accept();
    });
    ASSERT_TRUE(dialogs.Background(values));
    SetColorChooser(old);
    EXPECT_EQ(values.pattern, 4);
    EXPECT_EQ(values.background, PaletteColor(9));
    EXPECT_EQ(values.foreground, ColorOf(255, 255, 255));
}

TEST(WindowDialogs, SimpleCreateTakesAltitudesAndQualityOnOkOnly)
{
    SimpleCreateSettings settings;
    // 100 rays is the value the quality dialog's rays slider must find in its table, at position
    // 6.
    settings.rays = 100;
    MessageRecorder messages;
    {
        // "nan" is refused and the dialog stays open; the quality dialog's sliders pick from
        // their tables; OK takes everything.
        ModalAnswerer answer({[](QDialog* d) {
                                  auto* dlg = As<CSimpleCreateDlg>(d);
                                  EXPECT_EQ(dlg->windowTitle(), "Simple Create Mode");
                                  EXPECT_EQ(dlg->Edit(0)->text(), "7620");
                                  EXPECT_EQ(dlg->Edit(3)->text(), "243.84");
                                  // "nan" in the trench field is refused with the plain number
                                  // message, and the dialog stays open.
                                  dlg->Edit(6)->setText("nan");
                                  dlg->accept();
                                  ASSERT_TRUE(dlg->isVisible());
                                  dlg->Edit(6)->setText("-9000.5");
                                  dlg->Edit(0)->setText("8000");
                                  dlg->ClimatesOnlyCheck()->setChecked(true);
                                  // Opens the quality dialog modally, answered by the second
                                  // answer before this line returns. Its sliders map positions to
                                  // table values: resolution 5 is 1024 and rays 0 is 8.
                                  dlg->OpenQuality();
                                  dlg->accept();
                              },
                              [](QDialog* d) {
                                  auto* q = As<CSimpleCreateQualityDlg>(d);
                                  EXPECT_EQ(q->ResolutionSlider()->value(), 1); // 256
                                  EXPECT_EQ(q->RaysSlider()->value(), 6);       // 100
                                  EXPECT_EQ(q->RaysLabel()->text(), "Per-Sample Quality (100)");
                                  q->ResolutionSlider()->setValue(5);
                                  q->RaysSlider()->setValue(0);
                                  EXPECT_EQ(q->ResolutionLabel()->text(), "Image Resolution (1024)");
                                  q->accept();
                              }});
        ASSERT_TRUE(Terrain().RunSimpleCreate(settings));
    }
    EXPECT_EQ(messages.texts, std::vector<std::string>{"Please enter a number."});
    EXPECT_EQ(settings.mountainPeak, 8000.0);
    EXPECT_EQ(settings.trench, -9000.5);
    // Never edited: the hill base keeps the 243.84 the dialog showed.
    EXPECT_EQ(settings.hillBase, 243.84);
    EXPECT_EQ(settings.climatesOnly, 1);
    EXPECT_EQ(settings.resolution, 1024);
    EXPECT_EQ(settings.rays, 8);

    // Cancel, also after a cancelled quality dialog, leaves the record as it was.
    const SimpleCreateSettings before = settings;
    {
        // Both dialogs are cancelled after edits, the inner one first. Neither the typed peak nor
        // the moved resolution slider may reach the record.
        ModalAnswerer answer({[](QDialog* d) {
                                  auto* dlg = As<CSimpleCreateDlg>(d);
                                  dlg->Edit(0)->setText("1");
                                  dlg->OpenQuality();
                                  dlg->reject();
                              },
                              [](QDialog* d) {
                                  As<CSimpleCreateQualityDlg>(d)->ResolutionSlider()->setValue(0);
                                  d->reject();
                              }});
        EXPECT_FALSE(Terrain().RunSimpleCreate(settings));
    }
    EXPECT_EQ(settings.mountainPeak, before.mountainPeak);
    EXPECT_EQ(settings.resolution, before.resolution);
}

TEST(WindowDialogs, GlobeExportGivesFolderLevelsLinkImagesAndFileSetOnOkOnly)
{
    CGlobeExportDlg record;
    record.folder = "/tmp/old";
    record.linkImages = true;
    // Two file sets, shown in the box numbered from 1, so index 1 reads "2. ...".
    record.fileSets = {"Globe1a.bmp .. Globe4a.bmp", "Globe1b.bmp .. Globe4b.bmp"};
    {
        ModalAnswerer answer([](QDialog* d) {
            auto* dlg = As<CGlobeExportDlgFace>(d);
            EXPECT_EQ(dlg->windowTitle(), "Globe Setup File Export");
            EXPECT_EQ(dlg->FileSetBox()->itemText(1), "2. Globe1b.bmp .. Globe4b.bmp");
            EXPECT_TRUE(dlg->LevelBox(3)->isChecked());
            // The directory edit and link box have no accessors; they are found by the numeric
            // object names their ids give.
            auto* dir = dlg->findChild<QLineEdit*>(QString::number(CGlobeExportDlgFace::kDirectoryId));
            ASSERT_NE(dir, nullptr);
            EXPECT_EQ(dir->text(), "/tmp/old");
            dir->setText("/tmp/new");
            dlg->findChild<QCheckBox*>(QString::number(CGlobeExportDlgFace::kLinkFileId))->setChecked(false);
            // Edits followed by Cancel: folder and linkImages must stay as they were before the
            // dialog.
            d->reject();
        });
        EXPECT_FALSE(Terrain().RunGlobeExport(record));
    }
    EXPECT_EQ(record.folder, "/tmp/old");
    EXPECT_TRUE(record.linkImages);
    {
        ModalAnswerer answer([](QDialog* d) {
            auto* dlg = As<CGlobeExportDlgFace>(d);
            dlg->findChild<QLineEdit*>(QString::number(CGlobeExportDlgFace::kDirectoryId))->setText("/tmp/new");
            dlg->findChild<QCheckBox*>(QString::number(CGlobeExportDlgFace::kLinkFileId))->setChecked(false);
            dlg->FileSetBox()->setCurrentIndex(1);
            // Clicking level box 2 leaves level 2 off and disables box 3, and the record ends with
            // level 1 on and level 2 off.
            dlg->LevelBox(2)->click();
            EXPECT_FALSE(dlg->LevelBox(3)->isEnabled());
            // OK is pressed through its own button, found by its text with the mnemonic '&'
            // removed, rather than by calling accept.
            for (auto* b : dlg->findChildren<QPushButton*>())
                if (b->text().remove('&') == "OK")
                    b->click();
        });
        EXPECT_TRUE(Terrain().RunGlobeExport(record));
    }
    EXPECT_EQ(record.folder, "/tmp/new");
    EXPECT_FALSE(record.linkImages);
    // The name is never set by the test, so "Globe" comes from the dialog.
    EXPECT_EQ(record.name, "Globe");
    EXPECT_EQ(record.fileSetIndex, 1);
    EXPECT_TRUE(record.levels[1]);
    EXPECT_FALSE(record.levels[2]);
}
