// The paint tools on the offscreen platform: a stroke through the map widget, the paintbrush
// panel's presets, the selection panel's range check and the Tool Settings dialog.
#include "DocumentFixtures.h"
#include "QtTestApp.h"
#include "ViewFixtures.h"
#include "WorldFixtures.h"

#include "base/DisplayUnits.h"
#include "base/Progress.h"
#include "base/Undo.h"
#include "document/CKVDoc.h"
#include "gui/commands/CommandIds.h"
#include "gui/tools/CToolOptionsBar.h"
#include "gui/tools/CToolSettingsDlg.h"
#include "gui/tools/CToolbarPaintbrush.h"
#include "gui/tools/CToolbarSelectBase.h"
#include "gui/view/MapWidget.h"
#include "shading/ShaderRegistry.h"
#include "view/BrushPresets.h"
#include "view/tools/CToolOffset.h"
#include "view/tools/ToolFactory.h"
#include "world/SurfBrush.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace kv;

namespace {

// The paintbrush panel of a land offset tool, in a tool options bar.
struct OffsetBrushPanel {
    // Creation arguments for the offset tool: code 8 with bit 30 set, and a starting size of 10.
    static ToolCreateArgs Args()
    {
        ToolCreateArgs args;
        args.code = 8 | 0x40000000;
        args.size = 10;
        return args;
    }
    // Members initialise in declaration order, so the bar exists before the tool, and both before
    // CreatePaintbrushPanel; the panel widget is then found as the bar's child.
    CToolOptionsBar bar;
    CToolOffset tool{Args()};
    // handle is the interface the tests call Show and Read on; panel is the widget whose line
    // edits they fill in.
    std::unique_ptr<PaintbrushPanel> handle = bar.CreatePaintbrushPanel(tool);
    CToolbarPaintbrush* panel = bar.findChild<CToolbarPaintbrush*>();
};

// Each test gets a new document, silent progress hooks and an empty preset folder of its own,
// named in the settings with no preset chosen. TearDown drops the map widget first, then destroys
// the shaders, puts back the progress hooks and sets metric units back to 1.
class PaintGuiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        previousHooks = SetProgressHooks(SilentProgressHooks());
        doc.OnNewDocument();
        presets = env.folder / "presets";
        std::filesystem::create_directories(presets);
        GetAppSettings().WriteString("Settings", "PresetDir", presets.string());
        GetAppSettings().WriteString("Settings", "PresetName", "");
    }
    void TearDown() override
    {
        widget.reset();
        ShaderRegistry::Destroy();
        SetProgressHooks(previousHooks);
        MetricUnits = 1;
    }
    // Finds a child control by its numeric id, which the panels use as the object name; findChild
    // gives null when none matches.
    template <class T>
    T* Control(QWidget* w, int id)
    {
        return w->findChild<T*>(QString::number(id));
    }

    DocumentEnvironment env;
    CKVDoc doc;
    ProgressHooks previousHooks{};
    std::unique_ptr<MapWidget> widget;
    std::filesystem::path presets;
};

} // namespace

TEST_F(PaintGuiTest, AStrokeChangesOnlyCellsUnderTheDabsInOneUndoStep)
{
    widget = std::make_unique<MapWidget>(doc);
    // As the program does: the world model stops this view's worker before it replaces a
    // grid the worker reads (Undo below).
    widget->View().InstallHooks();
    // WaitUntil keeps calling PrepareRender until it succeeds, so the view is ready before any
    // mouse event is sent.
    widget->View().OnInitialUpdate(ViewStartup{});
    widget->show();
    widget->resize(160, 96);
    QCoreApplication::processEvents();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return widget->View().PrepareRender(); }));
    SurfMap& world = doc.GetWorld();
    // A copy of the offset grid taken before the stroke, and an emptied undo list, so that the
    // changed cells and the single undo step can be counted.
    Grid2DPtr before = Clone2D(world.Channel(kChannelLandOffset));
    GetUndoList().Clear();

    widget->OnCommand(cmd::kPaintRaiseOffset);
    ASSERT_EQ(widget->Input().CurrentId(), 8);
    // One press, two moves and one release make a single stroke of three dabs near the centre of
    // the 160x96 widget.
    const std::vector<QPoint> dabs = {{80, 48}, {84, 48}, {88, 50}};
    widget->Input().OnMouse(kToolMsgLButtonDown, kToolFlagLButton, dabs[0].x(), dabs[0].y());
    for (std::size_t i = 1; i < dabs.size(); ++i)
        widget->Input().OnMouse(kToolMsgMouseMove, kToolFlagLButton, dabs[i].x(), dabs[i].y());
    widget->Input().OnMouse(kToolMsgLButtonUp, 0, dabs.back().x(), dabs.back().y());

    // The cells each dab's stamp covers.
    const Grid2D& after = *world.Channel(kChannelLandOffset);
    const int w = static_cast<int>(after.Width()), h = static_cast<int>(after.Height());
    std::vector<char> covered(static_cast<std::size_t>(w * h), 0);
    // Each stamp is taken as a square of the small preset size made odd and centred on the dab's
    // cell; a preset of 10 gives 11, so cells up to 5 rows and 5 columns away count as covered.
    const int size = widget->Input().presetSM | 1;
    for (const QPoint& p : dabs) {
        double lat, lon;
        ASSERT_TRUE(widget->View().PixelToLatLon(p.x(), p.y(), lat, lon));
        // Longitude maps to a column that wraps around the grid and latitude to a row clamped into
        // it; longitude 0 gives column w/2 and latitude 0 gives row h/2.
        const int c = static_cast<int>((lon / 360.0 + 0.5) * w) % w;
        const int r = std::clamp(static_cast<int>((lat / 180.0 + 0.5) * h), 0, h - 1);
        // Adding w before the modulo wraps columns across the grid's edge; rows off the grid are
        // skipped.
        for (int dr = -size / 2; dr <= size / 2; ++dr)
            for (int dc = -size / 2; dc <= size / 2; ++dc)
                if (r + dr >= 0 && r + dr < h)
                    covered[static_cast<std::size_t>((r + dr) * w + (c + dc + w) % w)] = 1;
    }
    // Every changed cell must lie under some dab's stamp, and more than 20 must change, which
    // shows the stroke really painted.
    int changed = 0, outside = 0;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            if (after.Rows<float>()[r][c] != before->Rows<float>()[r][c]) {
                ++changed;
                outside += !covered[static_cast<std::size_t>(r * w + c)];
            }
    EXPECT_GT(changed, 20);
    EXPECT_EQ(outside, 0);
    // The whole stroke, press to release, is a single undo step.
    ASSERT_EQ(GetUndoList().GetUndoCount(), 1);
    EXPECT_EQ(GetUndoList().GetUndoDescription(), "Offset Edit");
    // After CheckpointAndUndo and then Undo, the grid must equal the copy taken before the stroke.
    ASSERT_TRUE(GetUndoList().CheckpointAndUndo());
    ASSERT_TRUE(GetUndoList().Undo());
    EXPECT_EQ(Equal2D(world.Channel(kChannelLandOffset), before.get()), 1);
}

TEST_F(PaintGuiTest, PresetsListedSavedUntitledAndErrorsShown)
{
    MessageRecorder messages;
    OffsetBrushPanel brush;
    CToolOffset& tool = brush.tool;
    PaintbrushPanel* handle = brush.handle.get();
    CToolbarPaintbrush* panel = brush.panel;
    ASSERT_TRUE(panel);
    // With an empty preset folder the list holds only kNoPresetsEntry, and choosing that entry
    // shows no message.
    handle->Show(PaintbrushFields{});
    ASSERT_EQ(panel->Presets()->count(), 1);
    EXPECT_EQ(panel->Presets()->itemText(0).toStdString(), kNoPresetsEntry);
    panel->ChoosePreset(panel->Presets()->itemText(0)); // nothing happens
    EXPECT_TRUE(messages.texts.empty());

    std::vector<std::string> proposed;
    // The replaceable save prompt is stubbed to record each proposed path and accept it as given,
    // so every save writes where it proposes.
    CToolbarPaintbrush::SaveDialog() = [&](const std::string& p) {
        proposed.push_back(p);
        return p;
    };
    panel->OnSave();
    panel->OnSave();
    // Successive unnamed saves propose Untitled-1.brs, then Untitled-2.brs, in the preset folder;
    // the no-presets entry gives way to the two saved files, so the list counts 2.
    const std::string folder = BrushPresetFolder(GetAppSettings());
    ASSERT_EQ(proposed.size(), 2u);
    EXPECT_EQ(proposed[0], folder + "Untitled-1.brs");
    EXPECT_EQ(proposed[1], folder + "Untitled-2.brs");
    EXPECT_EQ(panel->Presets()->count(), 2);

    // A chosen preset gives the tool every field; the panel shows its size.
    BrushSettings big;
    big.width = big.height = 41;
    big.value = 9.0f;
    std::string error;
    // big.brs is written straight into the folder; FillPresets reads the folder again so that
    // ChoosePreset can find it.
    ASSERT_EQ(SaveBrushPreset(folder + "big.brs", big, error), 0);
    panel->FillPresets("");
    panel->ChoosePreset(QStringLiteral("big.brs"));
    EXPECT_EQ(tool.Settings().width, 41);
    EXPECT_FLOAT_EQ(tool.Settings().value, 9.0f);
    EXPECT_EQ(Control<QLineEdit>(panel, 5578)->text(), "41");
    // The chosen preset's name is kept in the settings.
    EXPECT_EQ(GetAppSettings().GetString("Settings", "PresetName", ""), "big.brs");

    // Both errors name the file; the tool keeps its brush.
    std::ofstream(presets / "bad.brs") << "nothing of use\n";
    // A file without a definition gives a reading error and a name not in the folder an opening
    // error; neither changes the tool's width of 41.
    panel->ChoosePreset(QStringLiteral("bad.brs"));
    panel->ChoosePreset(QStringLiteral("gone.brs"));
    ASSERT_EQ(messages.texts.size(), 2u);
    EXPECT_EQ(messages.texts[0], "Error reading brush definition " + folder + "bad.brs");
    EXPECT_EQ(messages.texts[1], "Error opening brush definition " + folder + "gone.brs");
    EXPECT_EQ(tool.Settings().width, 41);
    // A save path inside a folder that does not exist fails with a writing error; only the start
    // of the message is checked.
    CToolbarPaintbrush::SaveDialog() = [](const std::string& p) { return p + "/no/such/folder.brs"; };
    panel->OnSave();
    ASSERT_EQ(messages.texts.size(), 3u);
    EXPECT_EQ(messages.texts[2].rfind("Error writing brush definition ", 0), 0u);
}

// A preset chosen in the list that does not read (no definition in it, or a binary file) is
// reported, and the list goes back to the preset in force, which the brush keeps.
TEST_F(PaintGuiTest, ARefusedPresetLeavesTheListOnThePresetInForce)
{
    MessageRecorder messages;
    OffsetBrushPanel brush;
    CToolOffset& tool = brush.tool;
    CToolbarPaintbrush* panel = brush.panel;
    ASSERT_TRUE(panel);
    const std::string folder = BrushPresetFolder(GetAppSettings());
    BrushSettings big;
    big.width = big.height = 41;
    std::string error;
    ASSERT_EQ(SaveBrushPreset(folder + "big.brs", big, error), 0);
    std::ofstream(presets / "bad.brs") << "nothing of use\n";
    // Eight bytes, "Brush" followed by zeros; building the string with an explicit length keeps
    // the embedded zero bytes.
    std::ofstream(presets / "binary.brs", std::ios::binary) << std::string("Brush\0\0\0", 8);
    panel->FillPresets("");
    QComboBox* list = panel->Presets();
    // Sets the index and then emits activated, the signal a user's pick sends and that
    // setCurrentIndex alone does not.
    auto choose = [&](const char* name) {
        const int index = list->findText(QString::fromUtf8(name));
        ASSERT_GE(index, 0) << name;
        list->setCurrentIndex(index);
        emit list->activated(index);
    };
    choose("big.brs");
    ASSERT_EQ(tool.Settings().width, 41);
    // The settings in force after big.brs; every refused choice must leave them equal, keep the
    // list on big.brs and keep the stored name.
    const BrushSettings inForce = tool.Settings();
    for (const char* name : {"bad.brs", "binary.brs"}) {
        choose(name);
        ASSERT_FALSE(messages.texts.empty()) << name;
        EXPECT_EQ(messages.texts.back(), "Error reading brush definition " + folder + name);
        EXPECT_EQ(list->currentText().toStdString(), "big.brs") << name;
        EXPECT_TRUE(tool.Settings() == inForce) << name;
        EXPECT_EQ(GetAppSettings().GetString("Settings", "PresetName", ""), "big.brs");
    }
    // Only the two refused choices produced messages.
    EXPECT_EQ(messages.texts.size(), 2u);

    // After a save the list shows the saved preset; a refused choice goes back to it.
    const CToolbarPaintbrush::AskPath previous = CToolbarPaintbrush::SaveDialog();
    CToolbarPaintbrush::SaveDialog() = [&](const std::string&) { return folder + "saved.brs"; };
    panel->OnSave();
    CToolbarPaintbrush::SaveDialog() = previous;
    ASSERT_EQ(list->currentText().toStdString(), "saved.brs");
    // A refused choice after the save goes back to saved.brs rather than big.brs.
    choose("bad.brs");
    EXPECT_EQ(list->currentText().toStdString(), "saved.brs");
    EXPECT_EQ(messages.texts.size(), 3u);
}

TEST_F(PaintGuiTest, PanelsRefuseWhatIsNoNumber)
{
    MessageRecorder messages;
    CToolOptionsBar bar;
    ToolCreateArgs args;
    args.code = 8;
    args.size = 10;
    CToolOffset tool(args);
    std::unique_ptr<PaintbrushPanel> handle = bar.CreatePaintbrushPanel(tool);
    auto* panel = bar.findChild<CToolbarPaintbrush*>();
    handle->Show(PaintbrushFields{});
    PaintbrushFields f;
    // Field 5551 holds the value; each of these texts, including a hex literal and an overflowing
    // exponent, makes Read fail.
    for (const char* bad : {"nan", "inf", "abc", "1e999", "", "0x10"}) {
        Control<QLineEdit>(panel, 5551)->setText(QString::fromUtf8(bad));
        EXPECT_FALSE(handle->Read(f)) << bad;
    }
    Control<QLineEdit>(panel, 5551)->setText(QStringLiteral("2.5"));
    // A fractional size in 5578 is refused even with a good value; the whole number 12 is taken.
    Control<QLineEdit>(panel, 5578)->setText(QStringLiteral("12.5"));
    EXPECT_FALSE(handle->Read(f));
    Control<QLineEdit>(panel, 5578)->setText(QStringLiteral("12"));
    ASSERT_TRUE(handle->Read(f));
    EXPECT_FLOAT_EQ(f.value, 2.5f);

    // The selection panel: width 0 is refused by its range; sides are enabled with a style.
    MouseTool selectTool;
    std::unique_ptr<SelectPanel> select = bar.CreateSelectPanel(selectTool);
    auto* sp = bar.findChild<CToolbarSelectBase*>();
    select->SetStyles({"Normal", "Fixed Size"});
    SelectFields sf;
    select->Show(sf);
    // Width field 5571 is disabled under style 0 and enabled under style 1; its range refuses 0
    // with a message and accepts 32767.
    EXPECT_FALSE(Control<QLineEdit>(sp, 5571)->isEnabled());
    sf.style = 1;
    select->Show(sf);
    EXPECT_TRUE(Control<QLineEdit>(sp, 5571)->isEnabled());
    Control<QLineEdit>(sp, 5571)->setText(QStringLiteral("0"));
    EXPECT_FALSE(select->Read(sf));
    EXPECT_FALSE(messages.texts.empty());
    Control<QLineEdit>(sp, 5571)->setText(QStringLiteral("32767"));
    EXPECT_TRUE(select->Read(sf));
    EXPECT_EQ(sf.width, 32767);
}

// As the selection panel: a size beyond the brush's 1..512 is refused with the range (not
// painted 512 wide while the field shows more), a value that is no number with a word.
TEST_F(PaintGuiTest, ThePaintPanelRefusesASizeBeyondItsRangeWithTheRange)
{
    OffsetBrushPanel brush;
    struct Case {
        int id;
        const char* text;
        const char* message; // none: taken
    };
    const char* sizes = "Please enter an integer between 1 and 512.";
    const Case cases[] = {{5578, "100000", sizes}, {5578, "0", sizes},   {5583, "513", sizes},
                          {5583, "512", nullptr},  {5578, "1", nullptr}, {5551, "abc", "Please enter a number."},
                          {5551, "12abc", "Please enter a number."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // All three fields are first reset to good values (width 10, height 10, value 1), so only
        // the field under test can fail; 5578 is width and 5583 height.
        brush.handle->Show(PaintbrushFields{});
        Control<QLineEdit>(brush.panel, 5578)->setText("10");
        Control<QLineEdit>(brush.panel, 5583)->setText("10");
        Control<QLineEdit>(brush.panel, 5551)->setText("1");
        Control<QLineEdit>(brush.panel, c.id)->setText(c.text);
        // A new recorder for each case, so each case's messages are checked on their own.
        MessageRecorder messages;
        PaintbrushFields f;
        if (c.message == nullptr) {
            ASSERT_TRUE(brush.handle->Read(f));
            EXPECT_TRUE(messages.texts.empty());
            // An accepted size is read back exactly, for example 512 as the height and 1 as the
            // width.
            EXPECT_EQ(c.id == 5578 ? f.width : f.height, std::atoi(c.text));
        } else {
            EXPECT_FALSE(brush.handle->Read(f));
            EXPECT_EQ(messages.texts, std::vector<std::string>{c.message});
        }
    }
}

TEST_F(PaintGuiTest, ToolSettingsDefaultsAndOkRebuildsTheTool)
{
    MessageRecorder messages;
    CToolSettingsDlg dialog(ToolSettingsValues{2, 3, 4, 5, 6, 1, 2, 3, 4, 5.0, 7}, true);
    // SetDefaults replaces the constructor's values: reading the controls gives presets 31, 20, 10
    // and 3 and an offset of 50.
    dialog.SetDefaults();
    ASSERT_TRUE(dialog.ReadControls());
    EXPECT_EQ(dialog.Values().presetXL, 31);
    EXPECT_EQ(dialog.Values().presetLG, 20);
    EXPECT_EQ(dialog.Values().presetSM, 10);
    EXPECT_EQ(dialog.Values().presetXS, 3);
    EXPECT_FLOAT_EQ(dialog.Values().offset, 50.0f);
    EXPECT_EQ(Control<QLabel>(&dialog, 5525)->text(), "C");
    // Field 5417 refuses inf; with it set back to 50, 128 in field 5510 is still refused.
    Control<QLineEdit>(&dialog, 5417)->setText(QStringLiteral("inf"));
    EXPECT_FALSE(dialog.ReadControls());
    Control<QLineEdit>(&dialog, 5417)->setText(QStringLiteral("50"));
    Control<QLineEdit>(&dialog, 5510)->setText(QStringLiteral("128"));
    EXPECT_FALSE(dialog.ReadControls());

    // With imperial units the dialog labels its distance field in miles; TearDown sets metric
    // units back afterwards.
    MetricUnits = 0;
    CToolSettingsDlg imperial(DefaultToolSettings(false), false);
    EXPECT_EQ(Control<QLabel>(&imperial, 5658)->text(), "mi");

    widget = std::make_unique<MapWidget>(doc);
    widget->OnCommand(cmd::kPaintRaiseTemperature);
    // A changed brush shows whether the tool was built again.
    BrushSettings wide = dynamic_cast<ToolPaint&>(*widget->Input().CurrentTool()).Settings();
    // Width 99 differs from presetSM, so finding presetSM as the width afterwards shows that the
    // tool was built again.
    wide.width = 99;
    dynamic_cast<ToolPaint&>(*widget->Input().CurrentTool()).TakeSettings(wide);
    // The stub sees the settings in imperial form, with a 1 degree difference shown as 1.8; its
    // answer of 9 comes back as 5 degrees.
    widget->Paint().askToolSettings = [](ToolSettingsValues& v, bool metric) {
        EXPECT_FALSE(metric);
        EXPECT_NEAR(v.temperature, 1.8f, 1e-5); // 1 degree shown as a Fahrenheit difference
        v.temperature = 9.0f;
        return true;
    };
    widget->OnCommand(cmd::kToolOptions);
    EXPECT_NEAR(widget->Input().Amounts().temperature, 5.0f, 1e-4);
    // The tool id stays 4, while the tool is built anew with presetSM as its width and the new
    // value 5, and the view's busy count ends at 0.
    EXPECT_EQ(widget->Input().CurrentId(), 4);
    auto* rebuilt = dynamic_cast<ToolPaint*>(widget->Input().CurrentTool());
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->Settings().width, widget->Input().presetSM);
    EXPECT_NEAR(rebuilt->Settings().value, 5.0f, 1e-4);
    EXPECT_EQ(widget->View().BusyCount(), 0);
}
