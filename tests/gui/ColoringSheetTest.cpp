// The Lighting and Color sheet on the offscreen platform: the light direction edits, the
// ramp editors, the climate colour lists of the document and the scheme list.
#include "ArchiveBytes.h"
#include "DocumentFixtures.h"
#include "QtTestApp.h"
#include "SettingsListCases.h"
#include "WorldFixtures.h"

#include "base/Progress.h"
#include "base/color/ClimateParms.h"
#include "base/text/TextProbe.h"
#include "document/CKVDoc.h"
#include "gui/sheets/CColoringPages.h"
#include "gui/sheets/CColoringSheet.h"
#include "platform/RegularFile.h"
#include "shading/ShaderRegistry.h"
#include "view/CKVView.h"
#include "view/DocumentAdapter.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sys/stat.h>

using namespace kv;

namespace {

class ColoringSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        previousHooks = SetProgressHooks(SilentProgressHooks());
        doc.OnNewDocument();
        view = std::make_unique<CKVView>(adapter);
        view->InstallHooks();
        sheet = std::make_unique<CColoringSheet>();
        sheet->Working() = view->Light();
        sheet->show();
        sheet->RefreshPages();
    }
    void TearDown() override
    {
        sheet.reset();
        view.reset();
        ShaderRegistry::Destroy();
        SetProgressHooks(previousHooks);
    }
    void ShowPage(CSheetPage* page) { sheet->Tabs()->setCurrentWidget(page); }

    DocumentEnvironment env;
    CKVDoc doc;
    DocumentAdapter adapter{doc};
    ActiveDocument active{&doc};
    std::unique_ptr<CKVView> view;
    std::unique_ptr<CColoringSheet> sheet;
    ProgressHooks previousHooks{};
};

// A typed angle within its range applies and redraws (hint 16); a number outside it is refused
// with the range when the page is read, and the light keeps its direction; text that is no
// number leaves the direction in force.
TEST_F(ColoringSheetTest, TypedAnglesApplyWithinTheirRangeAndAreRefusedBeyond)
{
    view->Light().ambient = 0.255;
    view->Light().azimuth = 30.0;
    sheet->Working() = view->Light();
    CColoringIntensity* page = sheet->Intensity();
    sheet->RefreshPages();
    ShowPage(page);
    struct Case {
        const char* text;
        double azimuth;
        int slider;
        const char* refusal; // none: applied
    };
    const char* range = "Please enter a number between 0 and 360.";
    const Case cases[] = {{"400", 30.0, 30, range},   {"999", 30.0, 30, range},         {"-5", 30.0, 30, range},
                          {"nan", 30.0, 30, nullptr}, {"12.75", 12.75, 12, nullptr}, {"x", 12.75, 12, nullptr},
                          {"360", 360.0, 359, nullptr}, {"0", 0.0, 0, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        page->TypeAzimuth(c.text);
        EXPECT_EQ(page->AzimuthEdit()->text().toStdString(), c.text);
        EXPECT_EQ(page->AzimuthSlider()->value(), c.slider);
        HintRecorder hints;
        MessageRecorder messages;
        sheet->ApplyChanges();
        EXPECT_NEAR(view->Light().azimuth, c.azimuth, 1e-4);
        if (c.refusal) {
            EXPECT_EQ(messages.texts, std::vector<std::string>{c.refusal});
            EXPECT_TRUE(hints.Hints().empty());
        } else {
            EXPECT_TRUE(messages.texts.empty());
            EXPECT_EQ(hints.Hints(), std::vector<int>{CColoringSheet::kLightingHint});
        }
        EXPECT_EQ(view->BusyCount(), 0);
    }
    page->TypeElevation("-120");
    {
        MessageRecorder messages;
        sheet->ApplyChanges();
        EXPECT_EQ(messages.texts, std::vector<std::string>{"Please enter a number between -90 and 90."});
    }
    page->TypeElevation("-90");
    EXPECT_EQ(page->ElevationSlider()->value(), -90);
    // The shadows slider was never moved: the ambient level keeps its hundredths.
    sheet->ApplyChanges();
    EXPECT_NEAR(view->Light().ambient, 0.255, 1e-6);
    page->ShadowsSlider()->setValue(40);
    sheet->ApplyChanges();
    EXPECT_NEAR(view->Light().ambient, 0.40, 1e-6);
    EXPECT_NEAR(view->Light().elevation, -90.0, 1e-9);
    // Elevation below 0 draws the arrow in light red.
    page->Arrow()->resize(108, 108);
    page->TypeElevation("0");
    page->TypeAzimuth("0");
    const QImage arrow = page->Arrow()->Render();
    EXPECT_EQ(arrow.pixel(54, 20), qRgb(0xFF, 0xFF, 0x60));  // inside the upward arrow
    EXPECT_EQ(arrow.pixel(54, 80), qRgb(0xFF, 0xFF, 0xFF));  // below the centre: white
}

// While typing, an angle stays as typed: one within its range moves the slider, one beyond
// it leaves the slider where it was.
TEST_F(ColoringSheetTest, TypedAnglesStayAsTypedWhileTyping)
{
    CColoringIntensity* page = sheet->Intensity();
    ShowPage(page);
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get(), 60000));
    struct Case {
        QLineEdit* edit;
        const char* typed;
        QSlider* slider;
        int position;
    };
    const Case cases[] = {{page->ElevationEdit(), "-12.5", page->ElevationSlider(), -12},
                          {page->ElevationEdit(), "-120", page->ElevationSlider(), -12},
                          {page->ElevationEdit(), "95", page->ElevationSlider(), 9},
                          {page->ElevationEdit(), "-12.5", page->ElevationSlider(), -12},
                          {page->AzimuthEdit(), "123", page->AzimuthSlider(), 123},
                          {page->AzimuthEdit(), "400", page->AzimuthSlider(), 40},
                          {page->AzimuthEdit(), "123", page->AzimuthSlider(), 123}};
    for (const Case& c : cases) {
        c.edit->setFocus();
        c.edit->selectAll();
        QTest::keyClicks(c.edit, c.typed);
        EXPECT_TRUE(c.edit->hasFocus()) << c.typed;
        EXPECT_EQ(c.edit->text().toStdString(), c.typed);
        EXPECT_EQ(c.slider->value(), c.position) << c.typed;
    }
    sheet->ApplyChanges();
    EXPECT_NEAR(view->Light().elevation, -12.5, 1e-6);
    EXPECT_NEAR(view->Light().azimuth, 123.0, 1e-6);
}

TEST_F(ColoringSheetTest, ExaggerationBeyondSinglePrecisionIsRefused)
{
    CColoringIntensity* page = sheet->Intensity();
    ShowPage(page);
    for (const char* typed : {"1e39", "-1e39", "inf"}) {
        MessageRecorder refused;
        page->ExaggerationEdit()->setText(typed);
        EXPECT_FALSE(sheet->ReadPages()) << typed;
        ASSERT_EQ(refused.texts.size(), 1u) << typed;
        EXPECT_EQ(refused.texts[0].rfind("Please enter a number between", 0), 0u) << refused.texts[0];
    }
    page->ExaggerationEdit()->setText("1e38");
    sheet->ApplyChanges();
    EXPECT_EQ(view->Light().vertExag, static_cast<double>(1e38f));
}

TEST_F(ColoringSheetTest, ShadedClickThatCannotBeReadKeepsTheBoxAsTheLight)
{
    // A colour count the page refuses makes the sheet unreadable.
    CColoringAltitude* page = sheet->Altitude();
    ShowPage(page);
    const QString count = page->Sea()->CountEdit()->text();
    page->Sea()->TypeCount("300");
    ASSERT_LT(sheet->Working().ambient, 254.0 / 255.0);
    ASSERT_TRUE(page->LandShaded()->isChecked());
    {
        MessageRecorder refused;
        page->LandShaded()->click();
        EXPECT_EQ(refused.texts, std::vector<std::string>{"Please enter an integer between 0 and 256."});
    }
    EXPECT_TRUE(page->LandShaded()->isChecked());
    EXPECT_TRUE(page->SeaShaded()->isEnabled());
    EXPECT_LT(sheet->Working().ambient, 254.0 / 255.0);

    // Once the pages read, the click unticks the box and the map is drawn unshaded.
    page->Sea()->TypeCount(count);
    page->LandShaded()->click();
    EXPECT_FALSE(page->LandShaded()->isChecked());
    EXPECT_FALSE(page->SeaShaded()->isEnabled());
    sheet->ApplyChanges();
    EXPECT_EQ(view->Light().ambient, 1.0);
    EXPECT_FALSE(page->LandShaded()->isChecked());
}

// What is typed on a page stays through visits of other tabs and is what Apply Now applies;
// a count the page refuses keeps the page current.
TEST_F(ColoringSheetTest, TypedValuesOutliveVisitsOfOtherPages)
{
    CColoringIntensity* intensity = sheet->Intensity();
    ShowPage(intensity);
    intensity->ExaggerationEdit()->setText("7");
    intensity->TypeAzimuth("200");
    intensity->ShadowsSlider()->setValue(60);
    CColoringClimateRamp* temperature = sheet->Temperature();
    ShowPage(temperature);
    temperature->Editor()->TypeCount("5");
    const bool blended = temperature->Editor()->BlendedCheck()->isChecked();
    temperature->Editor()->BlendedCheck()->click();
    for (CSheetPage* page : {static_cast<CSheetPage*>(sheet->Altitude()), static_cast<CSheetPage*>(sheet->Rainfall()),
                             static_cast<CSheetPage*>(sheet->Climate()), static_cast<CSheetPage*>(sheet->Selection()),
                             static_cast<CSheetPage*>(intensity), static_cast<CSheetPage*>(sheet->Altitude())})
        ShowPage(page);
    ShowPage(intensity);
    EXPECT_EQ(intensity->ExaggerationEdit()->text(), "7");
    EXPECT_EQ(intensity->AzimuthEdit()->text(), "200");
    EXPECT_EQ(intensity->ShadowsSlider()->value(), 60);
    ShowPage(temperature);
    EXPECT_EQ(temperature->Editor()->CountEdit()->text(), "5");
    EXPECT_EQ(temperature->Editor()->BlendedCheck()->isChecked(), !blended);
    sheet->ApplyChanges();
    EXPECT_EQ(view->Light().vertExag, 7.0);
    EXPECT_EQ(view->Light().azimuth, 200.0);
    EXPECT_NEAR(view->Light().ambient, 0.60, 1e-6);
    EXPECT_EQ(doc.GetWorld().climate.TemperatureList().GetSize(), 5);

    temperature->Editor()->TypeCount("300");
    MessageRecorder refused;
    ShowPage(sheet->Rainfall());
    EXPECT_EQ(sheet->Tabs()->currentWidget(), temperature);
    EXPECT_EQ(refused.texts, std::vector<std::string>{"Please enter an integer between 0 and 256."});
    temperature->Editor()->TypeCount("5");
}

// The world file keeps the view's lighting and the climate colour lists: Apply Now marks the
// world modified when it changed what the file keeps, and only then.
TEST_F(ColoringSheetTest, ApplyMarksTheWorldModifiedOnlyForAChange)
{
    for (int i = sheet->PageCount() - 1; i >= 0; --i)
        ShowPage(sheet->Page(i));
    doc.SetModifiedFlag(false);
    sheet->ApplyChanges();
    EXPECT_FALSE(doc.IsModified());
    struct Case {
        const char* what;
        std::function<void()> edit;
    };
    const Case cases[] = {
        {"azimuth", [&] { sheet->Intensity()->TypeAzimuth("200"); }},
        {"exaggeration", [&] { sheet->Intensity()->ExaggerationEdit()->setText("2.5"); }},
        {"sea shading", [&] { sheet->Altitude()->SeaShaded()->click(); }},
        {"land colours", [&] { sheet->Altitude()->Land()->TypeCount("3"); }},
        {"rainfall colours", [&] { sheet->Rainfall()->Editor()->TypeCount("3"); }},
    };
    for (const Case& c : cases) {
        c.edit();
        sheet->ApplyChanges();
        EXPECT_TRUE(doc.IsModified()) << c.what;
        doc.SetModifiedFlag(false);
        sheet->ApplyChanges();
        EXPECT_FALSE(doc.IsModified()) << c.what << " applied again";
    }
}

// After Apply Now each field shows the value in force: text the edit did not take is gone.
TEST_F(ColoringSheetTest, ApplyShowsTheValuesInForce)
{
    CColoringIntensity* page = sheet->Intensity();
    ShowPage(page);
    // Typed key by key, as the edits see it.
    for (const char* typed : {"3", "30", "30x"})
        page->TypeElevation(typed);
    EXPECT_EQ(page->ElevationEdit()->text(), "30x");
    sheet->ApplyChanges();
    EXPECT_EQ(view->Light().elevation, 30.0);
    EXPECT_EQ(page->ElevationEdit()->text(), "30");
    for (const char* typed : {"1", "12", "12.", "12.5", "12.5a"})
        page->TypeAzimuth(typed);
    EXPECT_EQ(page->AzimuthEdit()->text(), "12.5a");
    sheet->ApplyChanges();
    EXPECT_EQ(view->Light().azimuth, 12.5);
    EXPECT_EQ(page->AzimuthEdit()->text(), "12.5");
}

TEST_F(ColoringSheetTest, CountsResampleFromTheListAsTypingBegan)
{
    ShowPage(sheet->Altitude());
    ColorRampEditor* land = sheet->Altitude()->Land();
    const CColorList before = sheet->Working().landColors;
    land->TypeCount("1");
    land->TypeCount("16");
    CColorList direct = before;
    ResampleColorListByShift(direct, 16);
    EXPECT_TRUE(sheet->Working().landColors.Equals(direct));
    land->TypeCount("0");
    EXPECT_EQ(sheet->Working().landColors.GetSize(), 1);
    land->TypeCount("256");
    EXPECT_EQ(sheet->Working().landColors.GetSize(), 256);
    // A count past 256 or with text after it resamples nothing, and reading the page
    // refuses it with the range message instead of clamping it.
    for (const char* bad : {"100000", "257", "12abc"}) {
        MessageRecorder refused;
        land->TypeCount(bad);
        EXPECT_EQ(sheet->Working().landColors.GetSize(), 256) << bad;
        EXPECT_FALSE(sheet->ReadPages()) << bad;
        EXPECT_EQ(refused.texts, std::vector<std::string>{"Please enter an integer between 0 and 256."}) << bad;
    }
    land->TypeCount("256");

    CColoringClimateRamp* temperature = sheet->Temperature();
    ShowPage(temperature);
    temperature->Editor()->TypeCount("0");
    EXPECT_EQ(temperature->List().GetSize(), 2);
    // The document takes the page's list when the sheet reads its pages, and is modified.
    doc.SetModifiedFlag(false);
    sheet->ApplyChanges();
    EXPECT_EQ(doc.GetWorld().climate.TemperatureList().GetSize(), 2);
    EXPECT_TRUE(doc.IsModified());

    // A damaged ".bcl" is reported and the list kept.
    MessageRecorder messages;
    const std::string bad = (env.folder / "bad.bcl").string();
    std::ofstream(bad, std::ios::binary) << "garbage";
    temperature->LoadListFile(bad);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(temperature->List().GetSize(), 2);
    temperature->LoadListFile((env.folder / "none.bcl").string());
    EXPECT_EQ(messages.texts.back(), "Unable to open file " + (env.folder / "none.bcl").string());
    const std::string good = (env.folder / "good.bcl").string();
    temperature->SaveListFile(good);
    temperature->Editor()->TypeCount("5");
    temperature->LoadListFile(good);
    EXPECT_EQ(temperature->List().GetSize(), 2);

    // Bars of fewer than four rows stay blank.
    EXPECT_TRUE(ColorBarImage(temperature->List(), QSize(10, 3)).isNull());
    EXPECT_EQ(ColorBarImage(temperature->List(), QSize(10, 4)).height(), 4);
}

TEST_F(ColoringSheetTest, EnterOnTheAltitudePageShowsOneColourAsTwoWithoutApplying)
{
    const auto pressEnter = [](QWidget* target) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    };
    ShowPage(sheet->Altitude());
    ColorRampEditor* land = sheet->Altitude()->Land();
    ColorRampEditor* sea = sheet->Altitude()->Sea();
    const CColorList seaBefore = sheet->Working().seaColors;
    ASSERT_GT(seaBefore.GetSize(), 2);
    land->TypeCount("0");
    ASSERT_EQ(sheet->Working().landColors.GetSize(), 1);
    const uint32_t only = sheet->Working().landColors.GetColorAt(0);
    const LightParms applied = view->Light();
    HintRecorder hints;
    pressEnter(land->CountEdit());
    // The count shown and the list agree: two stops of the one colour.
    EXPECT_EQ(land->CountEdit()->text(), "2");
    ASSERT_EQ(sheet->Working().landColors.GetSize(), 2);
    EXPECT_EQ(sheet->Working().landColors.GetColorAt(0), only);
    EXPECT_EQ(sheet->Working().landColors.GetColorAt(1), only);
    EXPECT_TRUE(sheet->Working().seaColors.Equals(seaBefore));
    EXPECT_EQ(sea->CountEdit()->text(), QString::number(seaBefore.GetSize()));
    // Nothing was applied from this page.
    EXPECT_TRUE(hints.Hints().empty());
    EXPECT_TRUE(view->Light().landColors.Equals(applied.landColors));

    // On any other page Enter applies the sheet.
    ShowPage(sheet->Intensity());
    pressEnter(sheet->Intensity());
    EXPECT_EQ(hints.Hints(), std::vector<int>{CColoringSheet::kLightingHint});
    EXPECT_EQ(view->Light().landColors.GetSize(), 2);
}

TEST_F(ColoringSheetTest, ClimateColoursLoadSaveAndEdit)
{
    CColoringClimate* page = sheet->Climate();
    ShowPage(page);
    ASSERT_EQ(page->Table()->topLevelItemCount(), kClimateClassCount);
    MessageRecorder messages;
    page->EditSelected();
    EXPECT_EQ(messages.texts.back(), CColoringClimate::kSelectMessage);

    const std::string path = (env.folder / "colors.clr").string();
    std::ofstream(path) << "17, 1, 2, 3\n3,10,20,30\n";
    doc.SetModifiedFlag(false);
    page->LoadFile(path);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(page->Table()->topLevelItem(3)->text(1), "0A141E");
    EXPECT_EQ(doc.GetWorld().climate.ClimateList().GetSize(), kClimateClassCount);

    const std::string saved = (env.folder / "saved.clr").string();
    page->SaveFile(saved);
    std::ifstream in(saved);
    int lines = 0;
    for (std::string line; std::getline(in, line);)
        ++lines;
    EXPECT_EQ(lines, kClimateClassCount);
    page->LoadFile((env.folder / "missing.clr").string());
    EXPECT_EQ(messages.texts.back(),
              "Error opening file \"" + (env.folder / "missing.clr").string() + "\": " + std::strerror(ENOENT));
}

TEST_F(ColoringSheetTest, SchemeListPreviewsLoadsAndRefusesDamagedFiles)
{
    CColoringSelection* list = sheet->Selection();
    const std::string folder = list->Folder();
    std::filesystem::create_directories(folder);
    sheet->Working().azimuth = 100.0;
    CSettingsListPage::SetNamePrompt([&](const std::string& f, const std::string& ext) {
        return std::optional<std::string>(f + "Dusk." + ext);
    });
    list->Save();
    CSettingsListPage::SetNamePrompt(nullptr);
    std::ofstream(folder + "Broken.lgt") << "LightParms\naz 50\n";
    list->FillList();
    ASSERT_EQ(list->List()->count(), 2);

    MessageRecorder messages;
    list->List()->setCurrentRow(0);  // Broken
    sheet->Working().azimuth = 7.0;
    list->Load();
    EXPECT_EQ(messages.texts.back(), "Error reading \"" + folder + "Broken.lgt\": it ends before \"LightParmsEnd\"");
    EXPECT_EQ(sheet->Working().azimuth, 7.0);
    kv::test::ExpectRefusedSettingsFiles(*list, "lgt", "LightParms", "LightParmsEnd", messages);
    EXPECT_EQ(sheet->Working().azimuth, 7.0);
    list->List()->setCurrentRow(1);  // Dusk
    list->Load();
    EXPECT_EQ(sheet->Working().azimuth, 100.0);

    // A preview shows the land list above the middle and the sea list below it.
    list->PreviewBox()->resize(71, 66);
    emit list->List()->itemClicked(list->List()->item(1));
    const QImage& preview = list->PreviewImage();
    ASSERT_EQ(preview.height(), 64);
    EXPECT_EQ(preview.width(), 72);  // 69 rounded up to a multiple of 4
    const LightParms& shown = list->Preview();
    const uint32_t top = shown.landColors.GetColorAt(shown.landColors.GetSize() - 1);
    EXPECT_EQ(preview.pixel(0, 0), qRgb(RedOf(top), GreenOf(top), BlueOf(top)));
    const uint32_t sea = shown.seaColors.GetColorAt(shown.seaColors.GetSize() - 1);
    EXPECT_EQ(preview.pixel(0, 32), qRgb(RedOf(sea), GreenOf(sea), BlueOf(sea)));
}

} // namespace

namespace {

// Clicks the page's button with this text.
void ClickButton(QWidget* page, const QString& text)
{
    for (QPushButton* button : page->findChildren<QPushButton*>())
        if (button->text() == text) {
            button->click();
            return;
        }
    ADD_FAILURE() << "no button " << text.toStdString();
}

} // namespace

// A climate colour file from which no line is taken (empty, random, cut short, a picture) is
// refused through the page's Load button with the page's message: the document's 17 colours
// stay as they were, byte for byte, and the document is not marked modified.
TEST_F(ColoringSheetTest, AClimateColourFileWithoutAColourLineIsRefusedAndChangesNothing)
{
    CColoringClimate* page = sheet->Climate();
    ShowPage(page);
    std::string typed;
    SetColorFilePrompt([&](bool, const char*, const char*, const char*) -> std::optional<std::string> { return typed; });
    typed = (env.folder / "one.clr").string();
    std::ofstream(typed) << "3, 10, 20, 30\n";
    ClickButton(page, "Load...");
    ASSERT_EQ(page->Table()->topLevelItem(3)->text(1), "0A141E");
    CColorList list;
    doc.GetWorld().climate.GetClimateList(list);
    const std::vector<uint8_t> before = StoreBytes(list);
    doc.SetModifiedFlag(false);

    // Each message names the file once and says what the reader found.
    const std::string noLine = "no line of the form \"code, red, green, blue\" with a code from 0 to 16";
    enum class Made { kWritten, kFifo, kZeros };
    const struct {
        const char* name;
        std::string bytes;
        std::string reason;
        Made made = Made::kWritten;
    } cases[] = {
        {"empty.clr", "", noLine},
        {"random.clr", "x7 ;; 3 4\n#,,,\n", noLine},
        {"cut.clr", "3, 10, 20", noLine},
        {"picture.clr", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), kNotTextReason},
        {"pipe.clr", "", kNotRegularFileReason, Made::kFifo},
        {"zeros.clr", "", kNotTextReason, Made::kZeros},
    };
    MessageRecorder messages;
    for (const auto& c : cases) {
        typed = (env.folder / c.name).string();
        if (c.made == Made::kFifo) {
            ASSERT_EQ(mkfifo(typed.c_str(), 0600), 0);
        } else {
            std::ofstream(typed, std::ios::binary) << c.bytes;
            if (c.made == Made::kZeros)
                std::filesystem::resize_file(typed, std::uintmax_t(2) << 30); // sparse
        }
        ClickButton(page, "Load...");
        ASSERT_FALSE(messages.texts.empty()) << c.name;
        EXPECT_EQ(messages.texts.back(), "Error opening file \"" + typed + "\": " + c.reason) << c.name;
        CColorList after;
        doc.GetWorld().climate.GetClimateList(after);
        EXPECT_EQ(StoreBytes(after), before) << c.name;
        EXPECT_EQ(page->Table()->topLevelItem(3)->text(1), "0A141E") << c.name;
        EXPECT_FALSE(doc.IsModified()) << c.name;
    }
    EXPECT_EQ(messages.texts.size(), std::size(cases));
    SetColorFilePrompt(nullptr);
}

// Save on the colour pages: a name typed without the file type's extension gets it (so Load
// lists it); any other extension is kept in front of it; the user is asked before a file the
// dialog did not ask about is replaced; a folder that cannot be written gives a message.
TEST_F(ColoringSheetTest, SavedColourFilesGetTheirExtension)
{
    std::string typed;
    SetColorFilePrompt([&](bool, const char*, const char*, const char*) -> std::optional<std::string> { return typed; });
    struct Case {
        CSheetPage* page;
        const char* name;
        const char* saved;
    };
    const Case cases[] = {
        {sheet->Rainfall(), "rain", "rain.bcl"},
        {sheet->Temperature(), "warm.BCL", "warm.BCL"},
        {sheet->Temperature(), "warm.clr", "warm.clr.bcl"},
        {sheet->Climate(), "classes", "classes.clr"},
        {sheet->Climate(), "classes.bcl", "classes.bcl.clr"},
    };
    QuestionRecorder messages;
    for (const Case& c : cases) {
        ShowPage(c.page);
        typed = (env.folder / c.name).string();
        ClickButton(c.page, "Save...");
        EXPECT_TRUE(std::filesystem::exists(env.folder / c.saved)) << c.name;
        if (std::string(c.name) != c.saved) {
            EXPECT_FALSE(std::filesystem::exists(env.folder / c.name)) << c.name;
        }
    }
    EXPECT_TRUE(messages.asked.empty());
    EXPECT_TRUE(messages.shown.empty());

    // "rain.bcl" exists now: typed as "rain" again the user is asked; No keeps the file.
    ShowPage(sheet->Rainfall());
    std::ofstream(env.folder / "rain.bcl") << "keep";
    messages.yes = false;
    typed = (env.folder / "rain").string();
    ClickButton(sheet->Rainfall(), "Save...");
    ASSERT_EQ(messages.asked.size(), 1u);
    EXPECT_NE(messages.asked[0].find("rain.bcl already exists"), std::string::npos);
    std::string content;
    std::getline(std::ifstream(env.folder / "rain.bcl"), content);
    EXPECT_EQ(content, "keep");
    messages.yes = true;
    ClickButton(sheet->Rainfall(), "Save...");
    std::getline(std::ifstream(env.folder / "rain.bcl"), content);
    EXPECT_NE(content, "keep");

    // A folder that is not there: a message naming the file, nothing written.
    typed = (env.folder / "missing" / "rain").string();
    ClickButton(sheet->Rainfall(), "Save...");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0],
              "Unable to open file " + (env.folder / "missing" / "rain.bcl").string() + ": No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(env.folder / "missing"));
    SetColorFilePrompt(nullptr);
}
