// The document's menu commands by id: undo steps, hints, modified flag and messages, menu
// states, undo and redo, display units, range and climate selections, Moundtain, the math
// tool's messages, the globe layers and the refusal of answers outside the dialogs.
#include "LargeImageFiles.h"
#include "ProgressFixtures.h"
#include "SmallDocument.h"

#include "base/DisplayUnits.h"
#include "base/color/ClimateParms.h"
#include "base/raster/VideoBuffer.h"
#include "document/ColorLinks.h"
#include "document/MathTool.h"
#include "document/MoundDialogs.h"
#include "document/ScriptInterpreter.h"
#include "document/TerrainDialogs.h"
#include "world/SurfaceSampler.h"
#include "world/GridGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <sys/stat.h>

using namespace kv;
using namespace kv::doccmd;

namespace {

// Drives the document's menu commands through OnCommand and OnUpdateCommand, then checks what each
// one leaves behind: the undo step's description, owner and channel, the hints sent, the modified
// flag, the messages shown and the grids themselves. AnsweringDialogs installs itself as the
// terrain dialogs for as long as it exists. It answers every dialog with one shared OK or Cancel,
// after an optional callback for that dialog has edited the record the document filled in.
// CommandsTest starts each test from the same state: a SmallDocument with a disc selected, metric
// units, no math user buffer, a clear modified flag and no hints. The undo list, the remembered
// answers in DocCommandMemory, the ColorLinks instance and the installed exporter and renderer are
// all shared globals, so each test resets the ones it relies on, both before and after use.
template <class T> using Answer = std::function<void(T&)>;

// Answers every dialog with OK (or Cancel), after letting the test change the record.
struct AnsweringDialogs : TerrainDialogs {
    // SetTerrainDialogs returns the dialogs it replaces; keeping them lets the destructor put them
    // back when the fixture ends.
    AnsweringDialogs() { m_previous = SetTerrainDialogs(this); }
    ~AnsweringDialogs() override { SetTerrainDialogs(m_previous); }

    // The single answer every Run method returns: true acts as OK and false as Cancel. A test sets
    // it before running the command.
    bool ok = true;
    // Counts every dialog shown, Incise Flow included, so a test can check that a command showed
    // exactly one dialog.
    int calls = 0;
    // Optional edits for each dialog. They are applied to the record after the document has filled
    // it and before the answer is returned. An empty function leaves the document's own defaults
    // as the answer.
    Answer<CSingleEditDlg> single;
    Answer<CGlobalAltSetDlg> globalSet;
    Answer<CRangeSelectDlg> range;
    Answer<CClimateSelectDlg> climate;
    Answer<CMathToolDlg> math;
    Answer<CMoundSettingsDlg> mound;
    Answer<CMoundtainSettingsDlg> moundtain;
    Answer<CSelectionFileDlg> file;
    Answer<CGlobeExportDlg> globe;

    // Each override forwards to Reply with the callback that matches its dialog type.
    bool RunSingleEdit(CSingleEditDlg& d) override { return Reply(single, d); }
    bool RunGlobalAltSet(CGlobalAltSetDlg& d) override { return Reply(globalSet, d); }
    bool RunRangeSelect(CRangeSelectDlg& d) override { return Reply(range, d); }
    bool RunClimateSelect(CClimateSelectDlg& d) override { return Reply(climate, d); }
    bool RunMathTool(CMathToolDlg& d) override { return Reply(math, d); }
    bool RunMoundSettings(CMoundSettingsDlg& d) override { return Reply(mound, d); }
    bool RunMoundtainSettings(CMoundtainSettingsDlg& d) override { return Reply(moundtain, d); }
    bool RunFileDialog(CSelectionFileDlg& d) override { return Reply(file, d); }
    bool RunGlobeExport(CGlobeExportDlg& d) override { return Reply(globe, d); }
    // Incise Flow has no callback; it only counts the call and returns ok.
    bool RunInciseFlow(InciseFlowProcessDlg&) override { return ++calls, ok; }

private:
    // Counts the call, lets the test change the record in place, then answers. The edit is made
    // even when ok is false, so a cancelled dialog may still carry changed values.
    template <class T> bool Reply(const Answer<T>& answer, T& dialog)
    {
        ++calls;
        if (answer)
            answer(dialog);
        return ok;
    }
    // Holds what SetTerrainDialogs reported as installed before this object.
    TerrainDialogs* m_previous = nullptr;
};

class CommandsTest : public ::testing::Test {
protected:
    // A disc centred at column 20, row 16 is selected before the flag and hints are cleared, so
    // the setup's own changes count toward neither.
    void SetUp() override
    {
        MetricUnits.store(1);
        FreeMathUserBuffer();
        d.SelectDisc(20, 16, 6);
        d.doc.SetModifiedFlag(false);
        d.hints.sent.clear();
    }
    // MetricUnits and the math user buffer are global, so they are reset after each test as well;
    // otherwise one test's units or buffer would reach the next.
    void TearDown() override
    {
        MetricUnits.store(1);
        FreeMathUserBuffer();
    }
    // The object and channel of the newest undo step.
    const UndoData* NewestStep() const
    {
        // The newest step sits at index count minus one. A missing step gives null instead of
        // being dereferenced.
        const UndoBuffer* step = GetUndoList().Step(GetUndoList().GetUndoCount() - 1);
        return step != nullptr ? step->Data() : nullptr;
    }

    // The dialogs are declared after the document, so they are destroyed first and restore the
    // earlier dialogs while the document still exists.
    SmallDocument d;
    AnsweringDialogs dialogs;
};

// Marks rows whose step is owned by the selection rather than the world.
constexpr int kSel = kUndoChannelSelection;
// Moundtain's step is on this channel. The test compares the land offset for it and also expects
// its undo to restore the selection.
constexpr int kOffsetAndSelection = kUndoChannelWorldParts;

// One row per command: the undo description it must record, where its step lives, the single hint
// it must send and whether it marks the document modified.
struct CommandCase {
    int id;
    const char* step;
    int channel; // kSel: the selection
    int hint;
    bool modified;
};

// Selection commands record a step owned by the selection, send hint 8 and leave the flag clear.
// World edits record a step on one channel, send hint 16 and set the flag.
const CommandCase kCommandCases[] = {
    {kSelectAll, "Select All", kSel, 8, false},
    {kDeselect, "Deselect", kSel, 8, false},
    {kInverse, "Invert Selection", kSel, 8, false},
    {kFeather, "Feather Selection", kSel, 8, false},
    {kContract, "Contract Selection", kSel, 8, false},
    {kExpand, "Expand Selection", kSel, 8, false},
    {kBinarize, "Threshold Selection", kSel, 8, false},
    {kBorder, "Set Selection Border", kSel, 8, false},
    {kDistance, "Distance Selection", kSel, 8, false},
    {kAltitudeRange, "Select Altitude Range", kSel, 8, false},
    {kRainfallRange, "Select Rainfall Range", kSel, 8, false},
    {kTemperatureRange, "Select Temperature Range", kSel, 8, false},
    {kClimateRange, "Select Climate Range", kSel, 8, false},
    {kSetAltitude, "Set Altitude", kChannelLandOffset, 16, true},
    {kSetRainfall, "Set Rainfall", kChannelRainfall, 16, true},
    {kSetTemperature, "Set Temperature", kChannelTemperature, 16, true},
    {kMound, "Mound", kChannelLandOffset, 16, true},
    {kMoundtain, "Moundtain", kOffsetAndSelection, 16, true},
    {kMathTool, "Global Math Tools", kChannelLandOffset, 16, true},
};

} // namespace

// Runs each command once on a fresh, feathered disc with an empty undo list. It then checks the
// step, hint, flag and change, and checks that a single Undo restores both the selection and the
// compared channel exactly.
TEST_F(CommandsTest, EveryCommandRecordsItsStepSendsItsHintAndUndoesExactly)
{
    // Values that change something in every command.
    dialogs.climate = [](CClimateSelectDlg& c) { c.states.assign(c.states.size(), 1); };
    // A very low bottom for the range, so that the range selections end up different from the soft
    // disc.
    dialogs.range = [](CRangeSelectDlg& r) { r.low = -100000.0f; };
    dialogs.globalSet = [](CGlobalAltSetDlg& g) { g.value = 12.5f; };
    // Uses the constant 5 as the second source; the destination and operation stay as the dialog
    // offers them.
    dialogs.math = [](CMathToolDlg& m) {
        m.source2 = kMathConstant;
        m.constant = 5.0f;
    };
    for (const CommandCase& c : kCommandCases) {
        SCOPED_TRACE(c.step);
        // A soft disc, so that every selection command changes it.
        d.SelectDisc(20, 16, 6);
        // Feathering leaves partial values in the mask, which gives the threshold, contract and
        // similar commands something to change.
        d.Selection().Feather(2.0f);
        // Clearing the undo list, flag and hints for each case keeps one command's step or hint
        // from being counted for the next.
        GetUndoList().Clear();
        d.doc.SetModifiedFlag(false);
        d.hints.sent.clear();
        // Snapshots taken before the command. Throughout this file, Equal2D returning 1 is read as
        // the two grids being equal.
        const Grid2DPtr selectionBefore = Clone2D(d.Selection().Cells());
        // Selection rows and Moundtain name no single world channel, so the land offset is
        // compared for them. For selection commands it must simply stay unchanged.
        const int channel = c.channel == kSel || c.channel == kOffsetAndSelection ? kChannelLandOffset : c.channel;
        const Grid2DPtr channelBefore = Clone2D(d.World().Channel(channel));

        // OnCommand returns true for any id the document handles, whatever the dialog answered.
        ASSERT_TRUE(d.doc.OnCommand(c.id));
        EXPECT_EQ(GetUndoList().GetUndoDescription(), c.step);
        const UndoData* data = NewestStep();
        ASSERT_NE(data, nullptr);
        if (c.channel == kSel) {
            EXPECT_EQ(data->Owner(), &d.Selection());
        } else {
            EXPECT_EQ(data->Owner(), &d.World());
            EXPECT_EQ(data->Channel(), c.channel);
        }
        EXPECT_EQ(d.hints.Hints(), std::vector<int>{c.hint});
        EXPECT_EQ(d.doc.IsModified(), c.modified);
        EXPECT_TRUE(d.messages.texts.empty());
        // A selection command counts as changed if its mask differs or the selection went
        // inactive, which covers Deselect. A world command must change its own channel.
        const bool changed = c.channel == kSel ? Equal2D(selectionBefore.get(), d.Selection().Cells()) != 1 ||
                                                     !d.Selection().IsActive()
                                               : Equal2D(channelBefore.get(), d.World().Channel(channel)) != 1;
        EXPECT_TRUE(changed);

        d.doc.OnEditUndo();
        // Moundtain's one step gives back the selection it contracted too.
        EXPECT_TRUE(d.Selection().IsActive());
        // Both grids must match their snapshots exactly, which shows that the one step held
        // everything the command touched.
        EXPECT_EQ(Equal2D(selectionBefore.get(), d.Selection().Cells()), 1);
        EXPECT_EQ(Equal2D(channelBefore.get(), d.World().Channel(channel)), 1);
    }
}

// With every dialog cancelled, each command still shows its dialog exactly once, but records no
// step, sends no hint and leaves the flag clear.
TEST_F(CommandsTest, CancelledDialogsRecordAndChangeNothing)
{
    dialogs.ok = false;
    for (const CommandCase& c : kCommandCases) {
        // These four are skipped because the checks below expect a dialog that can be cancelled.
        if (c.id == kSelectAll || c.id == kDeselect || c.id == kInverse || c.id == kDistance)
            continue;
        SCOPED_TRACE(c.step);
        const int calls = dialogs.calls;
        ASSERT_TRUE(d.doc.OnCommand(c.id));
        EXPECT_EQ(dialogs.calls, calls + 1);
        // The count stays at zero across all cases, since no earlier case recorded anything
        // either.
        EXPECT_EQ(GetUndoList().GetUndoCount(), 0);
        EXPECT_TRUE(d.hints.sent.empty());
        EXPECT_FALSE(d.doc.IsModified());
    }
}

TEST_F(CommandsTest, ReselectBringsTheMaskBackAsOneStep)
{
    // Deselect keeps the mask, so that Reselect has something to bring back.
    d.doc.OnCommand(kDeselect);
    EXPECT_FALSE(d.Selection().IsActive());
    GetUndoList().Clear();
    d.hints.sent.clear();
    d.doc.OnCommand(kReselect);
    EXPECT_TRUE(d.Selection().IsActive());
    // Reselect is one step with hint 8, like the other selection commands.
    EXPECT_EQ(GetUndoList().GetUndoCount(), 1);
    EXPECT_EQ(d.hints.Hints(), std::vector<int>{8});
    // Undo drops the selection again.
    d.doc.OnEditUndo();
    EXPECT_FALSE(d.Selection().IsActive());
    // After Undo, Reselect is offered again, so the kept mask survived the round trip.
    EXPECT_TRUE(d.Selection().CanReselect());
}

TEST_F(CommandsTest, MenuStates)
{
    CommandUpdate state;
    // An unknown id is reported as unhandled by both the update path and the command path.
    EXPECT_FALSE(d.doc.OnUpdateCommand(12345, state));
    EXPECT_FALSE(d.doc.OnCommand(12345));
    // Save is the framework's to run; the document gives its state.
    EXPECT_FALSE(CKVDoc::HasCommand(kFileSave));

    // With an empty undo list Undo is disabled. Once a step exists, the menu text carries the
    // step's name followed by a tab and the shortcut.
    ASSERT_TRUE(d.doc.OnUpdateCommand(kEditUndo, state));
    EXPECT_FALSE(state.enabled);
    d.doc.OnCommand(kSelectAll);
    d.doc.OnUpdateCommand(kEditUndo, state);
    EXPECT_TRUE(state.enabled);
    EXPECT_EQ(state.text, "Undo Select All\tCtrl+Z");
    d.doc.OnUpdateCommand(kEditRedo, state);
    EXPECT_FALSE(state.enabled);
    d.doc.OnCommand(kEditUndo);
    d.doc.OnUpdateCommand(kEditRedo, state);
    EXPECT_TRUE(state.enabled);
    EXPECT_EQ(state.text, "Redo Select All\tCtrl+Y");

    // The Save state follows the modified flag alone.
    d.doc.SetModifiedFlag(false);
    d.doc.OnUpdateCommand(kFileSave, state);
    EXPECT_FALSE(state.enabled);
    d.doc.SetModifiedFlag(true);
    d.doc.OnUpdateCommand(kFileSave, state);
    EXPECT_TRUE(state.enabled);

    // Every command that needs a selection is enabled exactly when the selection is active, and
    // disabled otherwise.
    const int selectionIds[] = {kBinarize, kDeselect, kFeather, kInverse, kBorder, kContract,
                                kExpand,   kSaveSelection, kMound, kMoundtain, kProfiledMound};
    for (bool active : {true, false}) {
        d.Selection().SetActive(active);
        for (int id : selectionIds) {
            CommandUpdate s;
            ASSERT_TRUE(d.doc.OnUpdateCommand(id, s)) << id;
            EXPECT_EQ(s.enabled, active) << id;
        }
    }
    // Reselect is enabled only while a deselected mask is waiting; using it disables the entry
    // again.
    d.Selection().SetActive(true);
    d.doc.OnCommand(kDeselect);
    d.doc.OnUpdateCommand(kReselect, state);
    EXPECT_TRUE(state.enabled);
    d.doc.OnCommand(kReselect);
    d.doc.OnUpdateCommand(kReselect, state);
    EXPECT_FALSE(state.enabled);

    // The multiple-file export is disabled until an exporter is installed.
    struct Exporter : MultipleFilesExport {
        int runs = 0;
        void ExportMultipleFiles() override { ++runs; }
    } exporter;
    d.doc.OnUpdateCommand(kMultipleFiles, state);
    EXPECT_FALSE(state.enabled);
    // The exporter is global, so it is cleared at the end and later tests see the command disabled
    // again.
    SetMultipleFilesExport(&exporter);
    d.doc.OnUpdateCommand(kMultipleFiles, state);
    EXPECT_TRUE(state.enabled);
    d.doc.OnCommand(kMultipleFiles);
    EXPECT_EQ(exporter.runs, 1);
    SetMultipleFilesExport(nullptr);
}

TEST_F(CommandsTest, UndoThenRedoAfterAnEdit)
{
    // With no active selection the math tool acts on every cell, including cell 7, which lies
    // outside the disc.
    d.Selection().SetActive(false);
    const Grid2DPtr before = Clone2D(d.World().Channel(kChannelLandOffset));
    dialogs.math = [](CMathToolDlg& m) {
        m.destination = kMathOffset;
        m.source1 = kMathOffset;
        m.operation = kMathAdd;
        m.source2 = kMathConstant;
        m.constant = 10.0f;
    };
    d.doc.OnCommand(kMathTool);
    const Grid2DPtr after = Clone2D(d.World().Channel(kChannelLandOffset));
    // Worked case: cell 7 ends exactly 10 above its old value, so offset = offset + 10 was applied
    // there.
    EXPECT_FLOAT_EQ(after->DataAs<float>()[7], before->DataAs<float>()[7] + 10.0f);

    d.hints.sent.clear();
    d.doc.OnCommand(kEditUndo);
    EXPECT_EQ(Equal2D(before.get(), d.World().Channel(kChannelLandOffset)), 1);
    EXPECT_EQ(GetUndoList().GetRedoCount(), 1);
    d.doc.OnCommand(kEditRedo);
    EXPECT_EQ(Equal2D(after.get(), d.World().Channel(kChannelLandOffset)), 1);
    // Undo and Redo each send hint 1, once apiece.
    EXPECT_EQ(d.hints.Hints(), (std::vector<int>{1, 1}));
}

TEST_F(CommandsTest, ImperialAnswersAreConvertedToMetres)
{
    // 0 switches later conversions to imperial units for this test; TearDown sets metric back.
    MetricUnits.store(0);
    d.Selection().SetActive(false);
    CGlobalAltSetDlg shown;
    dialogs.globalSet = [&](CGlobalAltSetDlg& g) {
        shown = g;
        // 328.084 feet is 100 metres (328.084 x 0.3048 = 100.0000), and that is the value the
        // document must remember.
        g.value = 328.084f;
    };
    d.doc.OnCommand(kSetAltitude);
    EXPECT_EQ(shown.unit, "feet");
    EXPECT_EQ(shown.caption, "Set Global Altitude");
    // The dialog is shown in feet, with its caption and one sample as the defaults.
    EXPECT_EQ(shown.samples, 1);
    EXPECT_NEAR(DocCommandMemory::Remembered().setAltitude, 100.0f, 1e-3);
    // The offset makes roughness x shaped basis + offset = 100 m at every cell.
    const SurfaceSampler& sampler = *d.doc.GetSampler();
    // Three sample cells, mapped to column i mod width and row i / width, then to latitude and
    // longitude for the basis lookup.
    for (int i : {0, 100, 700}) {
        const int c = i % d.Width(), r = i / d.Width();
        double lat = 0, lon = 0;
        sampler.GridCellToLatLon(c, r, lat, lon);
        // Rebuilds the altitude from its parts: roughness times the sampled basis plus the land
        // offset must come to 100 m. This shows the command solved the offset cell by cell rather
        // than writing 100 into it.
        EXPECT_NEAR(d.Cells(kChannelRoughness)[i] * sampler.GetBasisValue(lat, lon) + d.Cells(kChannelLandOffset)[i],
                    100.0, 1e-3);
    }

    // The temperature range shows Fahrenheit and keeps Kelvin.
    CRangeSelectDlg range;
    dialogs.range = [&](CRangeSelectDlg& r) {
        range = r;
        r.high = 77.0f;
    };
    d.doc.OnCommand(kTemperatureRange);
    // The shown low of 32 F is 0 C. The answer of 77 F is 25 C and is remembered in Kelvin as
    // 298.15 (25 + 273.15).
    EXPECT_NEAR(range.low, 32.0f, 1e-3);
    EXPECT_NEAR(range.high, 77.0f, 1e-3);
    EXPECT_EQ(range.imperialUnit, "F");
    EXPECT_NEAR(DocCommandMemory::Remembered().rangeHigh[CKVDoc::kRangeTemperature], 298.15f, 1e-3);

    // Set Global Temperature keeps degrees Celsius.
    dialogs.globalSet = [](CGlobalAltSetDlg& g) { g.value = 77.0f; };
    d.doc.OnCommand(kSetTemperature);
    // 77 F again gives (77 - 32) x 5 / 9 = 25, but this command remembers degrees Celsius rather
    // than Kelvin.
    EXPECT_NEAR(DocCommandMemory::Remembered().setTemperature, 25.0f, 1e-4);
}

TEST_F(CommandsTest, RangeSelectionSelectsExactlyTheCellsInRange)
{
    // The altitudes are read before the command, which selects cells but does not alter them.
    const Grid2DPtr altitudes = d.Altitudes();
    dialogs.range = [](CRangeSelectDlg& r) {
        // Selects between 0 and 1000 inclusive. Combine 0 makes the result replace the disc, since
        // cells outside the disc are expected as well.
        r.test = CRangeSelectDlg::kBetween;
        r.combine = 0;
        r.low = 0.0f;
        r.high = 1000.0f;
    };
    d.doc.OnCommand(kAltitudeRange);
    int selected = 0;
    for (int r = 0; r < d.Height(); ++r)
        for (int c = 0; c < d.Width(); ++c) {
            const float a = altitudes->Rows<float>()[r][c];
            const bool inside = a >= 0.0f && a <= 1000.0f;
            // Each cell must be either fully selected (255) or not at all (0), with no feathered
            // edge, and selected exactly where 0 <= altitude <= 1000.
            ASSERT_EQ(d.Selection().GetAt(c, r), inside ? 255 : 0) << c << "," << r;
            selected += inside;
        }
    // The range must pick some cells but not all of them; otherwise the check would prove nothing.
    EXPECT_GT(selected, 0);
    EXPECT_LT(selected, d.Width() * d.Height());
}

TEST_F(CommandsTest, ClimateRangeWithOnlyClassThreeSelectsTheCellsOfClassThree)
{
    // A painted block of class 3.
    Grid2D* climate = d.World().Channel(kChannelClimate);
    // Paints rows 10 to 19 and columns 5 to 39 as class 3. The expected mask, however, is taken
    // from the sampler rather than from this block.
    for (int r = 10; r < 20; ++r)
        for (int c = 5; c < 40; ++c)
            climate->Rows<float>()[r][c] = 3.0f;
    CClimateSelectDlg shown;
    dialogs.climate = [&](CClimateSelectDlg& c) {
        shown = c;
        // Clears every state and ticks only index 3, keeping the answer the size the dialog
        // offered.
        c.states.assign(c.states.size(), 0);
        c.states[3] = 1;
    };
    d.doc.OnCommand(kClimateRange);
    // 17 class names are offered, and each name's index matches its class number.
    ASSERT_EQ(shown.names.size(), 17u);
    EXPECT_EQ(shown.names[3], ClimateParms::GetClimateName(3));

    const SurfaceSampler& sampler = *d.doc.GetSampler();
    int selected = 0;
    for (int r = 0; r < d.Height(); ++r)
        for (int c = 0; c < d.Width(); ++c) {
            double lat = 0, lon = 0;
            GridCellToLatLon(c, r, d.Width(), d.Height(), lat, lon);
            float rain = 0, temperature = 0;
            int cls = -1;
            // The class the sampler gives at the cell's own altitude sets the expectation: a cell
            // is selected exactly when that class is 3.
            sampler.GetClimate(lat, lon, sampler.GetAltitude(lat, lon), rain, temperature, cls, nullptr);
            ASSERT_EQ(d.Selection().GetAt(c, r), cls == 3 ? 255 : 0) << c << "," << r;
            selected += cls == 3;
        }
    EXPECT_GT(selected, 0);
    // The choice is remembered.
    EXPECT_EQ(DocCommandMemory::Remembered().climateStates[3], 1);
    EXPECT_EQ(DocCommandMemory::Remembered().climateStates[0], 0);
}

TEST_F(CommandsTest, MoundtainOnEmptyDiscAndWholeSelection)
{
    // Empty mask: stops at once, changing nothing: no step.
    d.Selection().Fill(0);
    d.Selection().SetActive(false);
    Grid2DPtr before = Clone2D(d.World().Channel(kChannelLandOffset));
    d.doc.OnCommand(kMoundtain);
    EXPECT_EQ(Equal2D(before.get(), d.World().Channel(kChannelLandOffset)), 1);
    EXPECT_EQ(GetUndoList().GetUndoCount(), 0);
    EXPECT_FALSE(d.doc.IsModified());

    // A disc: raised inside, unchanged outside; the selection ends contracted.
    d.SelectDisc(20, 16, 6);
    // The cell count before the command, used to show that the selection ends smaller.
    const int discCells = d.SelectedCount();
    d.doc.OnCommand(kMoundtain);
    const float* now = d.Cells(kChannelLandOffset);
    const float* old = before->DataAs<float>();
    const int w = d.Width();
    // The disc centre rises by more than 500. Column 40 of the same row lies outside the disc and
    // keeps its offset exactly.
    EXPECT_GT(now[16 * w + 20], old[16 * w + 20] + 500.0f);
    EXPECT_EQ(now[16 * w + 40], old[16 * w + 40]);
    EXPECT_TRUE(d.doc.IsModified());
    // The command leaves the selection contracted, with fewer cells than the disc it started from.
    EXPECT_LT(d.SelectedCount(), discCells);

    // Everything selected: contraction changes nothing, so one mound and done.
    d.doc.SetModifiedFlag(false);
    before = Clone2D(d.World().Channel(kChannelLandOffset));
    d.doc.OnCommand(kSelectAll);
    // Called directly with everything selected. It returns a positive value and sets the modified
    // flag.
    const float largest = d.doc.Moundtain(0.0f, 1000.0f, 1.0f, 1, 2.0f);
    EXPECT_GT(largest, 0.0f);
    EXPECT_TRUE(d.doc.IsModified());
    // Cell 5 is on the first row; with the whole grid selected it rises by 1000, within 1.
    EXPECT_NEAR(d.Cells(kChannelLandOffset)[5], before->DataAs<float>()[5] + 1000.0f, 1.0f);
}

TEST_F(CommandsTest, MathToolMessages)
{
    struct MathCase {
        int destination, source1, operation, source2;
        const char* message; // null: none
        bool recorded;
    };
    // Out-of-range choices each get their own message: destination 8, first source 10, second
    // source -1 and operation 8. So do a user buffer used before it exists and the prescale
    // destination without its grid.
    const MathCase cases[] = {
        {8, 0, 0, 0, "Somehow you have selected an invalid destination\nNo operation will be performed", false},
        {0, 10, 0, 0, "Unable to select a valid first source", false},
        {0, 0, 0, -1, "Unable to select a valid second source", false},
        {0, 0, 8, 0, "Unable to determine correct operation", false},
        {0, kMathUserBuffer, 0, 0,
         "The user buffer cannot be used without first defining it.\nThe buffer can be defined by using it as the "
         "destination of a math tool operation",
         true},
        // Without the prescale grid there is nothing a step could keep.
        {kMathPrescale, 0, 0, 0, "Unable to select a valid destination", false},
    };
    for (const MathCase& m : cases) {
        SCOPED_TRACE(m.message);
        GetUndoList().Clear();
        d.messages.texts.clear();
        // Captures m by reference; this is sound because the callback runs within this iteration,
        // while m is still alive.
        dialogs.math = [&](CMathToolDlg& dlg) {
            dlg.destination = m.destination;
            dlg.source1 = m.source1;
            dlg.operation = m.operation;
            dlg.source2 = m.source2;
        };
        const Grid2DPtr before = Clone2D(d.World().Channel(kChannelLandOffset));
        d.doc.OnCommand(kMathTool);
        // Exactly one message per case, and it must match the text in full.
        EXPECT_EQ(d.messages.texts, std::vector<std::string>{m.message});
        // A step recorded before the failure changed nothing: it goes again.
        EXPECT_EQ(GetUndoList().GetUndoCount(), 0);
        // The offset is unchanged and the flag still clear, since no case got as far as writing.
        EXPECT_EQ(Equal2D(before.get(), d.World().Channel(kChannelLandOffset)), 1);
        EXPECT_FALSE(d.doc.IsModified());
    }

    // The user buffer: made as a destination (no step, no hint, unmodified), then stale
    // after the grids change size.
    d.messages.texts.clear();
    d.hints.sent.clear();
    GetUndoList().Clear();
    dialogs.math = [](CMathToolDlg& dlg) {
        dlg.destination = kMathUserBuffer;
        dlg.source1 = kMathAltitude;
        dlg.operation = kMathCopy;
    };
    // Copying altitude into the user buffer only fills the buffer. The world is untouched, so
    // there is no step, no hint and no flag.
    d.doc.OnCommand(kMathTool);
    EXPECT_TRUE(d.messages.texts.empty());
    EXPECT_TRUE(d.hints.sent.empty());
    EXPECT_EQ(GetUndoList().GetUndoCount(), 0);
    EXPECT_FALSE(d.doc.IsModified());
    // A new resolution makes the grids a different size from the buffer, so the next use of the
    // buffer is refused and the buffer is dropped.
    d.World().SetResolution(32, false);
    dialogs.math = [](CMathToolDlg& dlg) {
        dlg.destination = kMathOffset;
        dlg.source1 = kMathUserBuffer;
        dlg.operation = kMathCopy;
    };
    d.doc.OnCommand(kMathTool);
    EXPECT_EQ(d.messages.texts,
              std::vector<std::string>{"User buffer was not the same size as the surface editing values and has "
                                       "been destroyed.\nPlease create a new user buffer by using it as the "
                                       "destination for a math tool operation"});

    // The selection as destination: hint 8, the flag stays.
    d.hints.sent.clear();
    // Writing into the selection sends the selection's hint 8 and leaves the modified flag clear.
    dialogs.math = [](CMathToolDlg& dlg) {
        dlg.destination = kMathSelection;
        dlg.source1 = kMathAltitude;
        dlg.operation = kMathCopy;
    };
    d.doc.OnCommand(kMathTool);
    EXPECT_EQ(d.hints.Hints(), std::vector<int>{8});
    EXPECT_FALSE(d.doc.IsModified());
}

TEST_F(CommandsTest, AnswersOutsideTheDialogsAreRefused)
{
    // Each answer is installed and then tried on all three Set commands: samples of 0 and of 33,
    // and a NaN value.
    const std::vector<std::function<void()>> answers = {
        [&] { dialogs.globalSet = [](CGlobalAltSetDlg& g) { g.samples = 0; }; },
        [&] { dialogs.globalSet = [](CGlobalAltSetDlg& g) { g.samples = 33; }; },
        [&] { dialogs.globalSet = [](CGlobalAltSetDlg& g) { g.value = NAN; }; },
    };
    for (const auto& answer : answers) {
        answer();
        for (int id : {kSetAltitude, kSetRainfall, kSetTemperature})
            d.doc.OnCommand(id);
    }
    // Moundtain answers with a contract of 0 or 65, or a feather of 1000.5.
    dialogs.moundtain = [](CMoundtainSettingsDlg& m) { m.contract = 0; };
    d.doc.OnCommand(kMoundtain);
    dialogs.moundtain = [](CMoundtainSettingsDlg& m) { m.contract = 65; };
    d.doc.OnCommand(kMoundtain);
    dialogs.moundtain = [](CMoundtainSettingsDlg& m) { m.feather = 1000.5f; };
    d.doc.OnCommand(kMoundtain);
    // Test and combine values outside those the range dialog offers: -1 and 4 for the test, -1 and
    // 3 for combine.
    for (auto [test, combine] : {std::pair{-1, 0}, {4, 0}, {0, -1}, {0, 3}}) {
        dialogs.range = [test, combine](CRangeSelectDlg& r) {
            r.test = test;
            r.combine = combine;
        };
        d.doc.OnCommand(kAltitudeRange);
    }
    // Dropping one state makes the answer shorter than the list of climates offered.
    dialogs.climate = [](CClimateSelectDlg& c) { c.states.pop_back(); };
    d.doc.OnCommand(kClimateRange);
    // A combine of 3 on the selection file dialog.
    dialogs.file = [](CSelectionFileDlg& f) {
        f.path = "x.bmp";
        f.combine = 3;
    };
    d.doc.OnCommand(kLoadSelection);
    // An infinite value in Contract's single edit.
    dialogs.single = [](CSingleEditDlg& s) { s.value = INFINITY; };
    d.doc.OnCommand(kContract);

    // None of these answers may record a step, send a hint or set the flag.
    EXPECT_EQ(GetUndoList().GetUndoCount(), 0);
    EXPECT_TRUE(d.hints.sent.empty());
    EXPECT_FALSE(d.doc.IsModified());
    // Refused answers are not remembered.
    EXPECT_EQ(DocCommandMemory::Remembered().setAltitudeSamples, 1);
    EXPECT_EQ(DocCommandMemory::Remembered().moundtainStep, 1);
}

TEST_F(CommandsTest, SelectionFilesAndTheirMessages)
{
    // Saves the disc as a bitmap in the test folder; the dialog offers .bmp as its default
    // extension.
    const std::string saved = (d.env.folder / "Mask.bmp").string();
    dialogs.file = [&](CSelectionFileDlg& f) {
        EXPECT_EQ(f.defaultExtension, ".bmp");
        f.path = saved;
    };
    d.doc.OnCommand(kSaveSelection);
    // Saving sends hint 8 and remembers the file's folder for the next dialog.
    EXPECT_EQ(d.hints.Hints(), std::vector<int>{8});
    EXPECT_EQ(DocCommandMemory::Remembered().selectionFolder, d.env.folder.string());

    const Grid2DPtr mask = Clone2D(d.Selection().Cells());
    // Select All followed by Load must give back exactly the saved disc, as one step named Load
    // Selection.
    d.doc.OnCommand(kSelectAll);
    d.doc.OnCommand(kLoadSelection);
    EXPECT_EQ(GetUndoList().GetUndoDescription(), "Load Selection");
    EXPECT_EQ(Equal2D(mask.get(), d.Selection().Cells()), 1);

    // A missing file on load and a save into folders that do not exist each give one message,
    // containing the path and the system's reason.
    const std::string missing = (d.env.folder / "none.bmp").string();
    dialogs.file = [&](CSelectionFileDlg& f) { f.path = missing; };
    d.doc.OnCommand(kLoadSelection);
    const std::string badSave = (d.env.folder / "no" / "such" / "x.bmp").string();
    dialogs.file = [&](CSelectionFileDlg& f) { f.path = badSave; };
    d.doc.OnCommand(kSaveSelection);
    EXPECT_EQ(d.messages.texts, (std::vector<std::string>{"Can't open file " + missing + ": No such file or directory",
                                                          "Unable to save the file " + badSave +
                                                              " as a selection: No such file or directory."}));
}

// A selection image that does not load records no step, keeps Redo and the mask, and says
// why after the command's own text.
TEST_F(CommandsTest, ARefusedSelectionImageRecordsNoStepAndSaysWhy)
{
    // Select All and then Undo leave one Redo step; each refused load below must keep it.
    d.doc.OnCommand(kSelectAll);
    d.doc.OnEditUndo();
    ASSERT_EQ(GetUndoList().GetRedoCount(), 1);
    const int undoCount = GetUndoList().GetUndoCount();
    const Grid2DPtr mask = Clone2D(d.Selection().Cells());
    const bool active = d.Selection().IsActive();
    d.hints.sent.clear();

    const std::string cut = (d.env.folder / "cut.png").string();
    // The explicit length of 18 keeps the embedded zero bytes, which a plain string literal would
    // cut off at the first one.
    std::ofstream(cut, std::ios::binary) << std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0", 18);
    // A whole picture cut short in its pixel data.
    const std::string cutRows = (d.env.folder / "cut-rows.png").string();
    {
        const std::string whole = (d.env.folder / "whole.png").string();
        // A valid 2000 x 1000 picture is copied and truncated to half its size, so the file ends
        // partway through its pixel data.
        ASSERT_TRUE(WriteBlackPng(whole, 2000, 1000));
        std::filesystem::copy_file(whole, cutRows);
        std::filesystem::resize_file(cutRows, std::filesystem::file_size(whole) / 2);
    }
    const std::string text = (d.env.folder / "notes.bmp").string();
    // Text under a .bmp name, an empty file and a named pipe each expect their own reason.
    std::ofstream(text) << "not a picture\n";
    const std::string empty = (d.env.folder / "empty.bmp").string();
    std::ofstream(empty) << "";
    const std::string fifo = (d.env.folder / "pipe.bmp").string();
    // Opening a FIFO for reading blocks until a writer opens it, so the expected reason is that it
    // is not a regular file.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string zeros = (d.env.folder / "zeros.bmp").string();
    {
        std::ofstream(zeros) << "";
        // 2 << 30 is 2,147,483,648 bytes. resize_file pads with zero bytes, and that content
        // matches no picture kind.
        std::filesystem::resize_file(zeros, std::uintmax_t(2) << 30); // sparse: no disk taken
    }
    // A BMP header of 30000 x 30000 pixels, 8 bits each, with the pixel bytes it claims (sparse).
    const std::string huge = (d.env.folder / "huge.bmp").string();
    {
        // bitsOffset = 14 + 40 + 1024 = 1078: the 14-byte file header, the 40-byte info header and
        // a palette of 256 four-byte entries for 8 bits a pixel.
        const uint32_t side = 30000, bitsOffset = 14 + 40 + 1024;
        std::string head(bitsOffset, '\0');
        // Writes v lowest byte first, as BMP stores its numbers, starting at offset at.
        auto put32 = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i)
                head[at + size_t(i)] = char(v >> (8 * i));
        };
        head[0] = 'B';
        head[1] = 'M';
        // BMP fields: the pixel offset at 10, the info header size at 14, the width at 18, the
        // height at 22, the planes at 26 and the bits per pixel at 28.
        put32(10, bitsOffset);
        put32(14, 40);
        put32(18, side);
        put32(22, side);
        head[26] = 1;
        head[28] = 8;
        std::ofstream(huge, std::ios::binary) << head;
        // The file is given its full size, 1078 + 30000 x 30000 = 900,001,078 bytes. It is
        // therefore not short, and the refusal rests on the picture's size, as the expected reason
        // says.
        std::filesystem::resize_file(huge, bitsOffset + std::uintmax_t(side) * side);
    }
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {{cut, "bad PNG file: it ends before its picture does (cut short)"},
                 {cutRows, "bad PNG file: it ends before its picture does (cut short)"},
                 {text, "not a BMP, PNG, JPEG or GIF file"},
                 {empty, "the file is empty"},
                 {fifo, "not a regular file"},
                 {zeros, "not a BMP, PNG, JPEG or GIF file"},
                 {huge, "a picture of 30000 x 30000 pixels is larger than a selection takes"}};
    auto& messages = d.messages;
    std::string filter;
    for (const auto& c : cases) {
        dialogs.file = [&](CSelectionFileDlg& f) {
            f.path = c.path;
            filter = f.filter;
        };
        d.doc.OnCommand(kLoadSelection);
        ASSERT_FALSE(messages.texts.empty());
        const std::string& shown = messages.texts.back();
        // The path once, then the reader's reason.
        EXPECT_EQ(shown.rfind("Can't open file " + c.path + ": ", 0), 0u) << shown;
        // A second search that starts past the first match shows the path appears only once.
        EXPECT_EQ(shown.find(c.path, shown.find(c.path) + 1), std::string::npos) << shown;
        EXPECT_NE(shown.find(c.reason), std::string::npos) << shown;
        // After every refusal the undo and redo counts, the Redo's name, the mask and the active
        // state are all as they were.
        EXPECT_EQ(GetUndoList().GetUndoCount(), undoCount);
        EXPECT_EQ(GetUndoList().GetRedoCount(), 1);
        EXPECT_EQ(GetUndoList().GetRedoDescription(), "Select All");
        EXPECT_EQ(Equal2D(mask.get(), d.Selection().Cells()), 1);
        EXPECT_EQ(d.Selection().IsActive(), active);
    }
    // No hint at any point, since the selection never changed.
    EXPECT_TRUE(d.hints.sent.empty());
    // The file chooser offers every kind the selection reads.
    EXPECT_EQ(filter.rfind("Image Files (*.bmp;*.jpg;*.png;*.gif)|*.bmp;*.jpg;*.png;*.gif|", 0), 0u) << filter;
}

// A large picture read into the selection shows its reading from its first row, and Esc
// stops it: nothing changed, no step, nothing said, from the menu as from a script's line
// (the script ends there).
TEST_F(CommandsTest, ALargeSelectionImageShowsItsReadingAndStopsOnEsc)
{
    // 2048 x 2048 pixels reach the count at which reading shows its progress, as the assertion
    // checks.
    const std::string large = (d.env.folder / "large.png").string();
    ASSERT_TRUE(WriteBlackPng(large, 2048, 2048));
    ASSERT_GE(int64_t(2048) * 2048, CSelection::kShownReadPixels);
    {
        // The recorder lives only for this block, so it captures just this one load.
        RecordProgress recording;
        ASSERT_EQ(d.doc.LoadSelection(large, 0), 0);
    }
    ASSERT_FALSE(RecordProgress::s_begun.empty());
    // The first progress begun is the read's own text, and its first share is 0, shown before any
    // row has been read.
    EXPECT_EQ(RecordProgress::s_begun.front(), CSelection::kReadProgressText);
    ASSERT_FALSE(RecordProgress::s_shares.empty());
    EXPECT_EQ(RecordProgress::s_shares.front(), 0.0);
    EXPECT_FALSE(d.Selection().IsActive()); // black everywhere

    d.doc.OnCommand(kSelectAll);
    const Grid2DPtr mask = Clone2D(d.Selection().Cells());
    const int undoCount = GetUndoList().GetUndoCount();
    d.messages.texts.clear();
    {
        // Esc comes while the read's progress text is showing, and only within this block.
        AbortDuring esc(CSelection::kReadProgressText, 1);
        dialogs.file = [&](CSelectionFileDlg& f) {
            f.path = large;
            f.combine = 0;
        };
        d.doc.OnCommand(kLoadSelection);
    }
    // A cancelled load says nothing, records nothing and leaves the mask as Select All made it.
    EXPECT_TRUE(d.messages.texts.empty());
    EXPECT_EQ(GetUndoList().GetUndoCount(), undoCount);
    EXPECT_EQ(Equal2D(mask.get(), d.Selection().Cells()), 1);
    // The abort flag is back to 0 afterwards, so the next command is not cancelled as well.
    EXPECT_EQ(g_abortValue.load(), 0);

    const std::string script = (d.env.folder / "load.ksr").string();
    std::ofstream(script) << "select l " << large << " r\nselect n\n";
    {
        AbortDuring esc(CSelection::kReadProgressText, 1);
        // The file dialog now answers with the script's path when OnRunScript asks for a file.
        dialogs.file = [&](CSelectionFileDlg& f) { f.path = script; };
        d.doc.OnRunScript();
    }
    ASSERT_EQ(d.messages.texts.size(), 1u);
    EXPECT_EQ(d.messages.texts[0].rfind("load.ksr stopped at line 1: cancelled", 0), 0u) << d.messages.texts[0];
    EXPECT_EQ(Equal2D(mask.get(), d.Selection().Cells()), 1);
    EXPECT_EQ(GetUndoList().GetUndoCount(), undoCount);
}

// Esc at an operation's first poll leaves the world as it was: the step the operation
// recorded goes again, and the raise before it stays on top (menu and script line alike).
TEST_F(CommandsTest, ACancelThatLeftTheWorldAsItWasLeavesNoStep)
{
    // The same answers as the first test, so that the range and climate commands would change the
    // selection.
    dialogs.climate = [](CClimateSelectDlg& c) { c.states.assign(c.states.size(), 1); };
    dialogs.range = [](CRangeSelectDlg& r) { r.low = -100000.0f; };
    // Wraps a script line as a case; the line must return 0 even when it is cancelled.
    auto line = [](const char* text) {
        return [text] {
            std::string l = text;
            EXPECT_EQ(RunScriptLine(l), 0);
        };
    };
    auto command = [this](int id) { return [this, id] { EXPECT_TRUE(d.doc.OnCommand(id)); }; };
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"select r a b r 0 1000", line("select r a b r 0 1000")},
        {"tool i 0 1 0.6666667 1", line("tool i 0 1 0.6666667 1")},
        {"tool f a 100", line("tool f a 100")},
        {"Altitude Range", command(kAltitudeRange)},
        {"Climate Range", command(kClimateRange)},
        {"Set Altitude", command(kSetAltitude)},
        {"Incise Flow", command(kInciseFlow)},
    };
    for (const auto& [what, run] : cases) {
        SCOPED_TRACE(what);
        GetUndoList().Clear();
        // Each case first raises the offset as a Global Offset step, so that a cancelled
        // operation's step would sit on top of it.
        std::string raise = "tool r o 5";
        ASSERT_EQ(RunScriptLine(raise), 0);
        const Grid2DPtr offset = Clone2D(d.World().Channel(kChannelLandOffset));
        const Grid2DPtr mask = Clone2D(d.Selection().Cells());
        {
            // An empty text with 1 cancels at the first poll, and exactly one poll must have
            // matched.
            AbortDuring cancel("", 1);
            run();
            ASSERT_EQ(AbortDuring::s_matchingPolls, 1);
        }
        ASSERT_EQ(Equal2D(offset.get(), d.World().Channel(kChannelLandOffset)), 1);
        ASSERT_EQ(Equal2D(mask.get(), d.Selection().Cells()), 1);
        // Only the raise remains, and the offset and mask equal their snapshots.
        EXPECT_EQ(GetUndoList().GetUndoCount(), 1);
        EXPECT_EQ(GetUndoList().GetUndoDescription(), "Global Offset");
    }
}

// The six layer pictures the alternative climate model writes into the user's profile folder.
constexpr const char* kLayerPictures[] = {"M_MAIN.bmp", "M_HEAT.bmp", "M_PRESS.bmp",
                                          "M_WIND.bmp", "M_RAIN.bmp", "M_CLIM.bmp"};

TEST_F(CommandsTest, AlternativeClimateModelWritesClassesFromTheChannels)
{
    // Switching to the alternative model sets directClimate to 1, marks the document modified and
    // sends hint 1.
    d.doc.OnCommand(kAshgroveClimate);
    EXPECT_EQ(d.World().directClimate, 1);
    EXPECT_TRUE(d.doc.IsModified());
    EXPECT_EQ(d.hints.Hints(), std::vector<int>{1});
    const float* climate = d.Cells(kChannelClimate);
    const float* rain = d.Cells(kChannelRainfall);
    const float* temperature = d.Cells(kChannelTemperature);
    // Every cell's class must equal the lookup from that cell's own rainfall and temperature.
    for (int i = 0; i < d.Width() * d.Height(); ++i)
        ASSERT_EQ(climate[i], ClimateParms::LookupClimateClass(rain[i], temperature[i])) << i;
    // The layer pictures go to the user's own folder.
    const std::filesystem::path folder = d.env.folder / "profile";
    for (const char* name : kLayerPictures)
        EXPECT_TRUE(std::filesystem::is_regular_file(folder / name)) << name;

    d.hints.sent.clear();
    d.doc.SetModifiedFlag(false);
    // The default model sets directClimate back to 0 and sets the flag again.
    d.doc.OnCommand(kDefaultClimate);
    EXPECT_EQ(d.World().directClimate, 0);
    EXPECT_TRUE(d.doc.IsModified());
    // The map is drawn again with the default model's climate.
    EXPECT_EQ(d.hints.Hints(), std::vector<int>{16});

    // A folder that other users may write into is no folder of the user's own.
    for (const char* name : kLayerPictures)
        std::filesystem::remove(folder / name);
    // Adds others_write to the folder. The model still switches, but no picture is written into
    // the folder.
    std::filesystem::permissions(folder, std::filesystem::perms::others_write, std::filesystem::perm_options::add);
    d.doc.OnCommand(kAshgroveClimate);
    EXPECT_EQ(d.World().directClimate, 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "M_CLIM.bmp"));
}

// The climate model is one undo step: Undo gives back the rainfall, temperature and climate
// channels byte for byte and the climate switch, with the step before it beneath; Redo
// brings the model's climate back.
TEST_F(CommandsTest, AlternativeClimateModelUndoneRestoresItsChannels)
{
    // The three channels the model rewrites and its Undo must restore.
    constexpr int kChannels[] = {kChannelRainfall, kChannelTemperature, kChannelClimate};
    GetUndoList().Clear();
    // Adds 5 to the offset as one Global Offset step, so that Undo can be shown to stop at it; 0
    // means success.
    ASSERT_EQ(d.doc.GlobalAdjust(kChannelLandOffset, 5.0f, -1e20f, 1e20f), 0);
    std::vector<Grid2DPtr> before, after;
    for (int channel : kChannels)
        before.push_back(Clone2D(d.World().Channel(channel)));
    ASSERT_EQ(d.World().directClimate, 0);

    d.doc.OnCommand(kAshgroveClimate);
    ASSERT_EQ(d.World().directClimate, 1);
    bool changed = false;
    for (std::size_t i = 0; i < std::size(kChannels); ++i) {
        after.push_back(Clone2D(d.World().Channel(kChannels[i])));
        changed = changed || Equal2D(before[i].get(), after[i].get()) != 1;
    }
    ASSERT_TRUE(changed);
    EXPECT_TRUE(d.messages.texts.empty());
    // Two steps: the offset step and the model step.
    EXPECT_EQ(GetUndoList().GetUndoCount(), 2);
    EXPECT_EQ(GetUndoList().GetUndoDescription(), "Ashgrove Climate Model");

    d.doc.OnEditUndo();
    for (std::size_t i = 0; i < std::size(kChannels); ++i)
        EXPECT_EQ(Equal2D(before[i].get(), d.World().Channel(kChannels[i])), 1) << kChannels[i];
    EXPECT_EQ(d.World().directClimate, 0);
    EXPECT_EQ(GetUndoList().GetUndoDescription(), "Global Offset");

    d.doc.OnEditRedo();
    for (std::size_t i = 0; i < std::size(kChannels); ++i)
        EXPECT_EQ(Equal2D(after[i].get(), d.World().Channel(kChannels[i])), 1) << kChannels[i];
    EXPECT_EQ(d.World().directClimate, 1);

    // Where no step can be kept, the command asks first; after a Yes the older steps go.
    ASSERT_EQ(GetUndoList().SetDepth(0), 0);
    d.doc.OnCommand(kDefaultClimate);
    QuestionRecorder questions;
    questions.yes = false;
    d.doc.OnCommand(kAshgroveClimate);
    EXPECT_EQ(questions.asked, std::vector<std::string>{"This action cannot be undone.\nContinue?"});
    EXPECT_EQ(d.World().directClimate, 0);
    questions.yes = true;
    // After a Yes the model switches and the undo list is left empty.
    d.doc.OnCommand(kAshgroveClimate);
    EXPECT_EQ(d.World().directClimate, 1);
    EXPECT_EQ(GetUndoList().GetUndoCount(), 0);
    // The depth is restored because the undo list is shared by every test.
    GetUndoList().SetDepth(UndoList::kDefaultDepth);
}

namespace {

// Paints every pixel of the world image with one colour.
struct FlatRenderer : WorldImageRenderer {
    // Installed as the world image renderer while this object exists, and removed by the
    // destructor.
    FlatRenderer() { SetWorldImageRenderer(this); }
    ~FlatRenderer() override { SetWorldImageRenderer(nullptr); }
    // Creates a 32-bit image of the requested size and fills it with one colour, returning 0;
    // returns -1 if the image cannot be created.
    int Render(CKVDoc&, int width, int height, VideoBuffer& image) override
    {
        if (image.Create(width, height, 32) != 0)
            return -1;
        image.Clear(0x336699);
        return 0;
    }
};

} // namespace

// Running Globe Setup twice must add its 4 overlays and 4 colour link groups only once.
TEST_F(CommandsTest, GlobeSetupTwiceAddsTheLayersAndGroupsOnce)
{
    // ColorLinks is one shared instance. Destroying it before and after the test keeps other
    // tests' groups out of the count.
    ColorLinks::DestroyInstance();
    d.doc.OnCommand(kGlobeSetup);
    d.doc.OnCommand(kGlobeSetup);
    ASSERT_EQ(d.doc.GetOverlays().Count(), 4);
    for (int level = 1; level <= 4; ++level) {
        const ImageOverlay* overlay = d.doc.GetOverlays().FindByName("Globe Level " + std::to_string(level));
        ASSERT_NE(overlay, nullptr);
        // Level n is 256 << n by 128 << n, so level 1 is 512 x 256 and level 4 is 4096 x 2048;
        // each begins at 90 north and 180 west.
        EXPECT_EQ(overlay->width, 256 << level);
        EXPECT_EQ(overlay->height, 128 << level);
        EXPECT_EQ(overlay->north, 90.0);
        EXPECT_EQ(overlay->west, -180.0);
    }
    EXPECT_EQ(ColorLinks::GetInstance().groups.size(), 4u);
    ASSERT_EQ(d.messages.texts.size(), 2u);
    EXPECT_EQ(d.messages.texts[0],
              "Added 4 layers to the image overlay list and 4 groups to the color\nlink list.");
    // The second run reports that 0 layers were added.
    EXPECT_EQ(d.messages.texts[1].rfind("Added 0 layers", 0), 0u);
    ColorLinks::DestroyInstance();
}

TEST_F(CommandsTest, GlobeExportWritesLevelImagesLinkImagesAndKey)
{
    ColorLinks::DestroyInstance();
    // Before setup there are no layers, so the export only shows a message.
    d.doc.OnCommand(kGlobeExport);
    EXPECT_EQ(d.messages.texts.size(), 1u); // no layers yet

    d.doc.OnCommand(kGlobeSetup);
    // Only Level 1 remains, so the export covers a single level.
    for (int level = 2; level <= 4; ++level)
        d.doc.GetOverlays().Remove(d.doc.GetOverlays().FindByName("Globe Level " + std::to_string(level)));
    ColorLinks& links = ColorLinks::GetInstance();
    ColorLinkEntry red, blue;
    // The key below shows 0x0000FF as 255, 0, 0 and 0xFF0000 as 0, 0, 255, so the lowest byte is
    // read as red.
    red.color = 0x0000FF;
    red.name = "Red";
    red.targets = {"red.htm"};
    blue.color = 0xFF0000;
    blue.name = "Blue";
    links.groups[0].links = {red, blue};
    ImageOverlay* overlay = d.doc.GetOverlays().FindByName("Globe Level 1");
    // Paints column 7 of row 3 with blue's colour plus a set top byte. The link picture must then
    // hold 1 at that pixel and 0 beside it.
    overlay->PixelRow(3)[7] = 0xFF000000u | 0xFF0000u;

    FlatRenderer renderer;
    const std::string folder = d.env.folder.string();
    dialogs.globe = [&](CGlobeExportDlg& g) {
        g.folder = folder;
        g.name = "World";
        g.linkImages = true;
    };
    d.doc.OnCommand(kGlobeExport);

    VideoBuffer level;
    // Level 1 is written as World1a.bmp, 512 wide and filled with the renderer's colour.
    ASSERT_EQ(level.LoadImageFile(folder + "/World1a.bmp"), 0);
    EXPECT_EQ(level.GetWidth(), 512);
    EXPECT_EQ(level.GetPixel(3, 3) & 0xFFFFFF, 0x336699u);
    VideoBuffer link;
    ASSERT_EQ(link.LoadImageFile(folder + "/link1.bmp"), 0);
    EXPECT_EQ(link.GetPixel(7, 3) & 0xFF, 1u);
    EXPECT_EQ(link.GetPixel(8, 3) & 0xFF, 0u);

    // The key holds two header rows, then one row per link: R, G and B padded to width 3, then a
    // name and a file for each of four levels, padded to 33.
    std::ifstream key(folder + "/L0Key.txt");
    std::stringstream text;
    text << key.rdbuf();
    char expectedRed[512];
    // %3d pads 255 to three places and %-33s pads each field to 33 characters on the right. Blue
    // has no target, so all of its other fields are blanks.
    std::snprintf(expectedRed, sizeof expectedRed, "%3d,%3d,%3d,%-33s,%-33s,%-33s,%-33s,%-33s,%-33s,%-33s,%-33s\n", 255,
                  0, 0, "Red", "red.htm", "", "", "", "", "", "");
    EXPECT_EQ(text.str(), std::string(", , ,LOD0, ,LOD1, ,LOD2, ,LOD3,\nR,G,B,Name,File,Name,File,Name,File,Name,File\n") +
                              expectedRed +
                              "  0,  0,255,Blue                             ,                                 ,"
                              "                                 ,                                 ,"
                              "                                 ,                                 ,"
                              "                                 ,                                 \n");
    ColorLinks::DestroyInstance();
}

TEST_F(CommandsTest, GlobeExportHonoursLevelSwitchesAndFileSet)
{
    ColorLinks::DestroyInstance();
    // The remembered choices are reset so the test starts from defaults and leaves none behind.
    DocCommandMemory::Reset();
    d.doc.OnCommand(kGlobeSetup);
    FlatRenderer renderer;
    const std::string folder = d.env.folder.string();
    struct Case {
        bool levels[4];
        int fileSet;
        std::vector<std::string> present, absent;
    };
    // All levels with file set a; level 3 off with set b; level 1 off with set c.
    const Case cases[] = {
        {{true, true, true, true}, 0, {"Globe1a.bmp", "Globe2a.bmp", "Globe3a.bmp", "Globe4a.bmp"}, {}},
        // A level needs every coarser one: level 3 off leaves out 3 and 4.
        {{true, true, false, true}, 1, {"Globe1b.bmp", "Globe2b.bmp"}, {"Globe3b.bmp", "Globe4b.bmp"}},
        {{false, true, true, true}, 2, {}, {"Globe1c.bmp", "Globe2c.bmp", "Globe3c.bmp", "Globe4c.bmp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileSet);
        std::vector<std::string> offered;
        dialogs.globe = [&](CGlobeExportDlg& g) {
            offered = g.fileSets;
            g.folder = folder;
            g.linkImages = false;
            // Copies the four level switches into the dialog's array and picks the file set by
            // index.
            std::copy(std::begin(c.levels), std::end(c.levels), g.levels);
            g.fileSetIndex = c.fileSet;
        };
        d.doc.OnCommand(kGlobeExport);
        // 26 file sets are offered, and index 1 is named Globe1b.bmp .. Globe4b.bmp.
        ASSERT_EQ(offered.size(), 26u);
        EXPECT_EQ(offered[1], "Globe1b.bmp .. Globe4b.bmp");
        for (const std::string& name : c.present) {
            VideoBuffer image;
            ASSERT_EQ(image.LoadImageFile(folder + "/" + name), 0) << name;
            // name[5] is the level digit in GlobeNx.bmp, so level n is 512 << (n - 1) by 256 << (n
            // - 1); for example, Globe3a.bmp is 2048 x 1024.
            EXPECT_EQ(image.GetWidth(), 512 << (name[5] - '1'));
            EXPECT_EQ(image.GetHeight(), 256 << (name[5] - '1'));
        }
        for (const std::string& name : c.absent)
            EXPECT_FALSE(std::filesystem::exists(folder + "/" + name)) << name;
        EXPECT_TRUE(std::filesystem::exists(folder + "/L0Key.txt"));
    }
    // The choices are remembered for the next export.
    EXPECT_FALSE(DocCommandMemory::Remembered().globeLevels[0]);
    EXPECT_EQ(DocCommandMemory::Remembered().globeFileSet, 2);
    EXPECT_EQ(d.messages.texts.size(), 1u); // only the setup message
    DocCommandMemory::Reset();
    ColorLinks::DestroyInstance();
}

TEST_F(CommandsTest, GlobeExportFailuresAreReportedNotWrittenAsSuccess)
{
    ColorLinks::DestroyInstance();
    d.doc.OnCommand(kGlobeSetup);
    d.messages.texts.clear();
    CGlobeExportDlg options;
    options.linkImages = false;

    // No world image: a message, no level picture and no key file.
    options.folder = (d.env.folder / "none").string();
    // With no renderer installed there is no world image. The export returns -1, shows one message
    // naming the world image and leaves no folder behind.
    EXPECT_EQ(d.doc.WriteGlobeExport(options), -1);
    ASSERT_EQ(d.messages.texts.size(), 1u);
    EXPECT_NE(d.messages.texts[0].find("world image"), std::string::npos);
    // The folder the export made for its files goes again with them.
    EXPECT_FALSE(std::filesystem::exists(options.folder));

    // A folder that cannot be written (a plain file stands in its way): the message names it.
    FlatRenderer renderer;
    // A plain file stands where the folder's parent should be, so the folder cannot be made. The
    // export returns -2 with one message giving the path and the system's reason.
    const std::filesystem::path blocker = d.env.folder / "blocker";
    std::ofstream(blocker) << "x";
    options.folder = (blocker / "globe").string();
    d.messages.texts.clear();
    EXPECT_EQ(d.doc.WriteGlobeExport(options), -2);
    ASSERT_EQ(d.messages.texts.size(), 1u);
    EXPECT_EQ(d.messages.texts[0], "Unable to write the globe export files in the folder " + options.folder +
                                       ": Not a directory.\nNothing was exported.");
    ColorLinks::DestroyInstance();
}
