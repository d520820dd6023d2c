// The undo contract of every command that changes the world, checked in the running program
// on a small varied world with a feathered selection, rivers and the direct-climate switch:
// one row per command (a menu id with its dialog answered, a script line run through Run
// Script, or a tool stroke on the map) says how it is invoked, and each row is held to
//   - Undo gives back every part of the world byte for byte (the channels, the selection mask
//     and its flags, the basis and its id, the direct-climate switch, the rivers) and Redo
//     gives the result back (or, for a command that cannot be undone, the list is cleared
//     and the world marked modified);
//   - a run that changes nothing records no step, leaves the modified mark, keeps the redo
//     step and does not push the oldest of eight steps out (a script lists such a line);
//   - Esc at the first, a middle and the last progress poll leaves the world as it was, with
//     no step and the modified mark as it was.
// Every command the document runs, and every entry of the Global submenus, needs a row or a
// place in the list of commands that leave these parts alone: a command added later without
// either fails here.
#include "AppFixtures.h"
#include "WorldCensusFixtures.h"
#include "ProgressFixtures.h"
#include "WaitUntil.h"

#include "base/Undo.h"
#include "base/color/ClimateParms.h"
#include "base/layers/CSelection.h"
#include "base/layers/ImageOverlay.h"
#include "document/CKVDoc.h"
#include "document/DocumentCommands.h"
#include "document/DocumentServices.h"
#include "document/MathTool.h"
#include "document/MoundDialogs.h"
#include "document/ProcessCurvesDlg.h"
#include "document/RiverDialogs.h"
#include "document/SimpleCreate.h"
#include "document/TerrainDialogs.h"
#include "document/Craters.h"
#include "gui/app/QtServices.h"
#include "gui/commands/CommandIds.h"
#include "gui/commands/CommandTable.h"
#include "gui/frame/CMainFrame.h"
#include "gui/view/MapWidget.h"
#include "view/GlobalAdjustCommands.h"
#include "view/ViewCommandIds.h"
#include "view/ViewInput.h"
#include "base/ViewHooks.h"
#include "view/tools/MouseTool.h"
#include "world/SurfMap.h"

#include <QApplication>
#include <QDialog>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace kv;
using kvtest::RunningApp;
using kvtest::ScratchProfile;
using namespace kvtest::census;

namespace {

// What a row's command promises.
enum class Contract {
    Undoable,    // one step gives back what it changed
    NotUndoable, // the list is cleared and the world marked modified (its Part says so)
    NoStep,      // changes the rivers or their display only, with no step (its Part says so)
};

struct WorldRow {
    std::string name;
    int id;                   // the command id it runs (0 for a stroke)
    Contract contract;
    std::function<void(WorldCensus&)> run;
    // Runs it where it changes nothing, after `run`; empty: the command has no such run
    // (each run raises, carves or stamps again).
    std::function<void(WorldCensus&)> runUnchanged;
    // Set up before the command (after the varied world is made).
    std::function<void(WorldCensus&)> prepare = nullptr;
    // Brings the world, after `run`, where `runUnchanged` changes nothing (empty: `run` did).
    std::function<void(WorldCensus&)> settle = nullptr;
};

// The rows: every command that writes a part of the world. A few commands are reached by a
// script line too; their lines have rows of their own.
std::vector<WorldRow> WorldRows()
{
    using namespace doccmd;
    using C = Contract;
    using W = WorldCensus;
    std::vector<WorldRow> rows;
    const auto id = [](int command) { return [command](W& c) { c.Execute(command); }; };
    const auto singleEdit = [](int command, float value) {
        return [command, value](W& c) {
            c.dialogs.singleEdit = [value](CSingleEditDlg& d) {
                d.value = value;
                return true;
            };
            c.Execute(command);
        };
    };
    const auto range = [](int command, float low, float high) {
        return [command, low, high](W& c) {
            c.dialogs.range = [low, high](CRangeSelectDlg& d) {
                d.test = CRangeSelectDlg::kBetween;
                d.low = low;
                d.high = high;
                d.combine = 0;
                return true;
            };
            c.Execute(command);
        };
    };
    const auto altSet = [](int command, float value) {
        return [command, value](W& c) {
            c.dialogs.altSet = [value](CGlobalAltSetDlg& d) {
                d.samples = 1;
                d.value = value;
                return true;
            };
            c.Execute(command);
        };
    };
    const auto math = [](float constant) {
        return [constant](W& c) {
            c.dialogs.math = [constant](CMathToolDlg& d) {
                d.destination = kMathOffset;
                d.source1 = kMathOffset;
                d.operation = kMathAdd;
                d.source2 = kMathConstant;
                d.constant = constant;
                return true;
            };
            c.Execute(kMathTool);
        };
    };
    const auto incise = [](float amount) {
        return [amount](W& c) {
            c.dialogs.incise = [amount](InciseFlowProcessDlg& d) {
                d.settings = InciseFlowSettings{1.0f, amount, 0.6666667f, 1.0f};
                return true;
            };
            c.Execute(kInciseFlow);
        };
    };
    const auto remap = [](std::vector<float> samples) {
        return [samples](W& c) {
            c.dialogs.curves = [samples](ProcessCurvesDlg& d) {
                d.curve.samples.assign(samples.begin(), samples.end());
                d.lower = d.worldLowest;
                d.upper = d.worldHighest;
                return true;
            };
            c.Execute(kRemapAltitudes);
        };
    };
    const auto script = [](std::string line) { return [line](W& c) { c.RunScript(line); }; };

    // ---- Select menu ----
    rows.push_back({"Select All", kSelectAll, C::Undoable, id(kSelectAll), id(kSelectAll)});
    rows.push_back({"Deselect", kDeselect, C::Undoable, id(kDeselect), nullptr});
    rows.push_back({"Reselect", kReselect, C::Undoable, id(kReselect), nullptr, id(kDeselect)});
    rows.push_back({"Invert Selection", kInverse, C::Undoable, id(kInverse), nullptr});
    rows.push_back({"Feather", kFeather, C::Undoable, singleEdit(kFeather, 2.0f), singleEdit(kFeather, 0.0f)});
    rows.push_back({"Contract", kContract, C::Undoable, singleEdit(kContract, 2.0f), singleEdit(kContract, 0.0f)});
    rows.push_back({"Expand", kExpand, C::Undoable, singleEdit(kExpand, 2.0f), singleEdit(kExpand, 0.0f)});
    rows.push_back({"Threshold", kBinarize, C::Undoable, singleEdit(kBinarize, 100.0f), singleEdit(kBinarize, 100.0f)});
    rows.push_back({"Border", kBorder, C::Undoable, singleEdit(kBorder, 2.0f), nullptr});
    rows.push_back({"Distance", kDistance, C::Undoable, id(kDistance), nullptr});
    rows.push_back({"Load Selection", kLoadSelection, C::Undoable,
                    [](W& c) {
                        const std::string path = c.scratch.Path("census-selection.bmp");
                        CSelection image(c.Doc().GetSelection());
                        image.Invert();
                        ASSERT_GE(image.SaveImage(path), 0);
                        c.dialogs.file = [path](CSelectionFileDlg& d) {
                            d.path = path;
                            d.combine = 0;
                            return true;
                        };
                        c.Execute(kLoadSelection);
                    },
                    [](W& c) { c.Execute(kLoadSelection); }});
    rows.push_back({"Altitude Range", kAltitudeRange, C::Undoable, range(kAltitudeRange, 0.0f, 2000.0f),
                    range(kAltitudeRange, 0.0f, 2000.0f)});
    rows.push_back({"Rainfall Range", kRainfallRange, C::Undoable, range(kRainfallRange, 0.0f, 80.0f),
                    range(kRainfallRange, 0.0f, 80.0f)});
    rows.push_back({"Temperature Range", kTemperatureRange, C::Undoable, range(kTemperatureRange, -50.0f, 10.0f),
                    range(kTemperatureRange, -50.0f, 10.0f)});
    const auto climateRange = [](W& c) {
        c.dialogs.climate = [](CClimateSelectDlg& d) {
            for (size_t i = 0; i < d.states.size(); ++i)
                d.states[i] = i % 3 == 0;
            return true;
        };
        c.Execute(kClimateRange);
    };
    rows.push_back({"Climate Range", kClimateRange, C::Undoable, climateRange, climateRange});

    // ---- Tools: whole-world commands ----
    // A feathered selection blends each run towards the value: the run that changes nothing
    // comes after a run over the whole world.
    const auto whole = [](std::function<void(W&)> again) {
        return [again](W& c) {
            c.Doc().GetSelection().SetActive(false);
            again(c);
        };
    };
    rows.push_back({"Set Global Altitude", kSetAltitude, C::Undoable, altSet(kSetAltitude, 1000.0f),
                    altSet(kSetAltitude, 1000.0f), nullptr, whole(altSet(kSetAltitude, 1000.0f))});
    // The climate sets are evaluated through the climate model, which reads the channel they
    // set: a second run moves the cells again.
    rows.push_back({"Set Global Rainfall", kSetRainfall, C::Undoable, altSet(kSetRainfall, 50.0f), nullptr});
    rows.push_back({"Set Global Temperature", kSetTemperature, C::Undoable, altSet(kSetTemperature, 12.0f), nullptr});
    rows.push_back({"Mound", kMound, C::Undoable,
                    [](W& c) {
                        c.dialogs.mound = [](CMoundSettingsDlg& d) {
                            d.min = 0.0f;
                            d.max = 800.0f;
                            d.replaceOffset = false;
                            d.gamma = 1.0f;
                            return true;
                        };
                        c.Execute(kMound);
                    },
                    nullptr});
    rows.push_back({"Moundtain", kMoundtain, C::Undoable,
                    [](W& c) {
                        c.dialogs.moundtain = [](CMoundtainSettingsDlg& d) {
                            d.min = 0.0f;
                            d.max = 500.0f;
                            d.gamma = 1.0f;
                            d.contract = 1;
                            d.feather = 1.0f;
                            return true;
                        };
                        c.Execute(kMoundtain);
                    },
                    nullptr});
    rows.push_back({"Profiled Mound", kProfiledMound, C::Undoable,
                    [](W& c) {
                        c.dialogs.moundEdit = [](CMoundEditDlg& d) {
                            d.minimum = 0.0f;
                            d.maximum = 700.0f;
                            d.noise = 0.0f;
                            d.operation = 0;
                            return true;
                        };
                        c.Execute(kProfiledMound);
                    },
                    nullptr});
    rows.push_back({"Math Tool", kMathTool, C::Undoable, math(250.0f), math(0.0f)});
    rows.push_back({"Ashgrove Climate Model", kAshgroveClimate, C::Undoable, id(kAshgroveClimate),
                    id(kAshgroveClimate)});
    rows.push_back({"Default Model", kDefaultClimate, C::Undoable, id(kDefaultClimate), id(kDefaultClimate),
                    [](W& c) { c.Doc().GetWorld().directClimate = 1; }});
    // A feathered selection fills part of each depth: the run that changes nothing comes
    // after a fill of the whole world.
    rows.push_back({"Fill Basins in Offset", kFillOffsetBasins, C::Undoable, id(kFillOffsetBasins),
                    id(kFillOffsetBasins), nullptr, whole(id(kFillOffsetBasins))});
    rows.push_back({"Fill Basins as Lakes", kFillLakeBasins, C::Undoable, id(kFillLakeBasins), id(kFillLakeBasins),
                    nullptr, whole(id(kFillLakeBasins))});
    rows.push_back({"Expand Land", kExpandLand, C::Undoable, singleEdit(kExpandLand, 2.0f), nullptr});
    rows.push_back({"Incise Flow", kInciseFlow, C::Undoable, incise(1.0f), incise(0.0f)});
    rows.push_back({"Burn In", kBurnIn, C::NotUndoable,
                    [](W& c) {
                        c.run.app.Messages().Script({QtMessageService::kYes});
                        c.Execute(kBurnIn);
                    },
                    nullptr});
    rows.push_back({"Remap Altitudes", kRemapAltitudes, C::Undoable, remap({0.0f, 0.1f, 0.3f, 1.0f}), nullptr});
    rows.push_back({"Planetary Bombardment", kPlanetaryBombardment, C::Undoable,
                    [](W& c) {
                        c.dialogs.bombardment = [](BombardmentSettings& s) {
                            s.largest = 3000.0;
                            s.smallest = 1500.0;
                            s.count = 6;
                            s.smoothingInterval = 10000;
                            return true;
                        };
                        // The same craters every run, so that the polls are the same.
                        struct FixedClock : SeedClock {
                            uint64_t Counter() const override { return 4242; }
                        } clock;
                        SeedClock* previous = SetSeedClock(&clock);
                        c.Execute(kPlanetaryBombardment);
                        SetSeedClock(previous);
                    },
                    nullptr});
    rows.push_back({"Find Rivers", kFindRivers, C::NoStep,
                    [](W& c) {
                        c.dialogs.riverWidth = 64;
                        c.Execute(kFindRivers);
                    },
                    nullptr});
    rows.push_back({"Clear River Overlays", kClearRivers, C::NoStep, id(kClearRivers), nullptr});
    rows.push_back({"Hide/Show Rivers", kToggleRivers, C::NoStep, id(kToggleRivers), nullptr});
    rows.push_back({"Execute Simple Create", kExecuteSimpleCreate, C::Undoable,
                    [](W& c) {
                        c.dialogs.simple = [](SimpleCreateSettings& s) {
                            s.resolution = 128;
                            s.rays = 8;
                            return true;
                        };
                        c.Execute(kExecuteSimpleCreate);
                    },
                    nullptr,
                    [](W& c) {
                        // Mountains in the west, ocean elsewhere.
                        ImageOverlayList& list = c.Doc().GetOverlays();
                        ImageOverlay* layer = list.AddNamed(kSimpleCreateLayer, 64, 32, true);
                        ASSERT_NE(layer, nullptr);
                        layer->SetGeometry(64, 32, -180.0, 90.0, 180.0, -90.0);
                        const ClimateParms& climate = c.Doc().GetWorld().climate;
                        for (int y = 0; y < 32; ++y)
                            for (int x = 0; x < 64; ++x)
                                layer->PixelRow(y)[x] =
                                    0xFF000000u | (climate.ClimateColor(x < 20 && y > 8 && y < 24 ? 13 : 11) & 0xFFFFFFu);
                    }});
    // ---- script lines (Run Script) ----
    rows.push_back({"script: tool r o 500", kRunScript, C::Undoable, script("tool r o 500"), script("tool r o 0")});
    // A low limit above the high one is refused with its line and reason, changing nothing.
    rows.push_back({"script: tool r o 5 -1000 1000", kRunScript, C::Undoable, script("tool r o 5 -1000 1000"),
                    script("tool r o 5 10 0")});
    rows.push_back({"script: tool f a 1000", kRunScript, C::Undoable, script("tool f a 1000"),
                    script("tool f a 1000"), nullptr, whole(script("tool f a 1000"))});
    rows.push_back({"script: tool fill_basins", kRunScript, C::Undoable, script("tool fill_basins"),
                    script("tool fill_basins"), nullptr, whole(script("tool fill_basins"))});
    rows.push_back({"script: select r a b r 0 2000", kRunScript, C::Undoable, script("select r a b r 0 2000"),
                    script("select r a b r 0 2000")});
    rows.push_back({"script: tool b", kRunScript, C::NotUndoable, script("tool b"), nullptr});
    // ---- tool strokes ----
    rows.push_back({"stroke: Raise Offset", 0, C::Undoable,
                    [](W& c) { c.Stroke(cmd::kPaintRaiseOffset, {{-40, 0}, {0, 10}, {40, 0}}, true); },
                    [](W& c) {
                        // The same stroke with an amount of 0 (the tool takes it when chosen).
                        ViewInput& input = c.Map().Input();
                        const int raise = 8; // the Raise Offset tool
                        const float amount = input.AmountFor(raise);
                        c.Execute(cmd::kToolCrater);
                        input.SetToolAmount(raise, 0.0f);
                        c.Stroke(cmd::kPaintRaiseOffset, {{-40, 0}, {0, 10}, {40, 0}}, true);
                        input.SetToolAmount(raise, amount);
                    }});
    rows.push_back({"click: Crater", 0, C::Undoable, [](W& c) { c.Stroke(cmd::kToolCrater, {{0, 0}}, false); },
                    nullptr});
    rows.push_back({"clicks: Select Rectangle", 0, C::Undoable,
                    [](W& c) { c.Stroke(cmd::kToolSelectRectangle, {{-60, -30}, {60, 30}}, false); }, nullptr});

    // ---- the Global submenus: one row per entry of their table ----
    for (const CommandDef& def : CommandRows()) {
        const GlobalCommandRow* g = FindGlobalCommand(def.id);
        if (g == nullptr)
            continue;
        const int command = def.id;
        static const char* const kKinds[] = {"Lower", "Raise", "Set", "Smooth", "Deterrace", "Noise"};
        const std::string name = std::string("Global ") + kKinds[static_cast<int>(g->kind)] + " " + def.text + " (" +
                                 std::to_string(command) + ")";
        switch (g->kind) {
        case GlobalCommandKind::Lower:
        case GlobalCommandKind::Raise:
            rows.push_back({name, command, C::Undoable, singleEdit(command, 5.0f), singleEdit(command, 0.0f)});
            break;
        case GlobalCommandKind::Set:
            rows.push_back({name, command, C::Undoable, singleEdit(command, 7.0f), singleEdit(command, 7.0f), nullptr,
                            whole(singleEdit(command, 7.0f))});
            break;
        case GlobalCommandKind::Smooth:
            rows.push_back({name, command, C::Undoable, singleEdit(command, 2.0f), singleEdit(command, 0.0f)});
            break;
        case GlobalCommandKind::Deterrace:
            rows.push_back({name, command, C::Undoable, singleEdit(command, 8.0f), nullptr,
                            [g](W& c) {
                                // Terraces to remove: a staircase across the world.
                                Grid2D& grid = *c.Doc().GetWorld().Channel(g->channel);
                                GridRows<float> v = grid.Rows<float>();
                                for (size_t r = 0; r < grid.Height(); ++r)
                                    for (size_t col = 0; col < grid.Width(); ++col)
                                        v[r][col] = static_cast<float>(((col + r) / 8) * 10);
                            }});
            break;
        case GlobalCommandKind::Noise: {
            const auto noise = [command](float variance) {
                return [command, variance](W& c) {
                    c.dialogs.noise = [variance](CNoiseDataDlg& d) {
                        d.noiseType = CNoiseDataDlg::kUniform;
                        d.mean = 0.0f;
                        d.variance = variance;
                        d.except = -1e9f;
                        return true;
                    };
                    c.Execute(command);
                };
            };
            rows.push_back({name, command, C::Undoable, noise(3.0f), noise(0.0f)});
            break;
        }
        }
    }
    return rows;
}

// The commands the document runs (or the menu reaches) that leave every part of the world
// alone: they save, export, show, or change the overlays (whose own steps are not part of
// this census).
const std::set<int>& LeavesTheWorld()
{
    using namespace doccmd;
    static const std::set<int> ids = {kEditUndo,       kEditRedo,      kSaveSelection,
                                      kMultipleFiles,  kGlobeSetup,     kGlobeExport,   kEnableRiverMask,
                                      kRemoveRiverMask, kSetUpSimpleCreate};
    return ids;
}

struct Result {
    std::string row;
    std::string failure;
};

} // namespace

TEST(WorldCommandCensus, EveryCommandThatChangesTheWorldHasARow)
{
    std::set<int> rowIds;
    for (const WorldRow& row : WorldRows())
        if (row.id != 0)
            rowIds.insert(row.id);
    for (const CommandDef& def : CommandRows()) {
        if (def.id == 0)
            continue;
        const bool writes = CKVDoc::HasCommand(def.id) || FindGlobalCommand(def.id) != nullptr;
        if (writes) {
            EXPECT_TRUE(rowIds.count(def.id) || LeavesTheWorld().count(def.id))
                << "command " << def.id << " \"" << def.text << "\" has no row in the world census";
        }
        EXPECT_FALSE(rowIds.count(def.id) && LeavesTheWorld().count(def.id)) << def.id;
    }
    for (int id : LeavesTheWorld())
        EXPECT_TRUE(CKVDoc::HasCommand(id)) << id;
}

TEST(WorldCommandCensus, UndoGivesEverythingBackUnchangedRunsKeepNoStepAndEscLeavesNoTrace)
{
    ScratchProfile scratch;
    WorldCensus census(scratch);
    ASSERT_TRUE(census.run.started);
    CKVDoc& doc = census.Doc();
    ASSERT_TRUE(census.WaitForMap());
    const bool report = std::getenv("KV_CENSUS_REPORT") != nullptr;
    FailedRows failed;

    for (const WorldRow& row : WorldRows()) {
        SCOPED_TRACE(row.name);
        failed.Start();
        const auto start = [&] {
            census.dialogs.Clear();
            census.MakeWorld();
            if (row.prepare)
                row.prepare(census);
            census.Pump();
            GetUndoList().Clear();
            doc.SetModifiedFlag(false);
        };

        // ---- the command, Undo and Redo ----
        start();
        if (::testing::Test::HasFatalFailure())
            return;
        const auto before = Parts(doc);
        const int polls = PollsOf([&] { row.run(census); });
        const auto after = Parts(doc);
        const std::string changed = Differences(before, after);
        EXPECT_NE(changed, "") << "the command changed nothing";
        // The selection is not kept in the world's file: a change of it alone leaves the mark.
        EXPECT_EQ(doc.IsModified(), changed != "selection; ") << "the modified mark, after changing " << changed;
        switch (row.contract) {
        case Contract::Undoable:
            EXPECT_EQ(GetUndoList().GetUndoCount(), 1) << UndoState();
            census.Execute(doccmd::kEditUndo);
            EXPECT_EQ(Differences(before, Parts(doc)), "") << "Undo did not give these back";
            census.Execute(doccmd::kEditRedo);
            EXPECT_EQ(Differences(after, Parts(doc)), "") << "Redo did not give these back";
            break;
        case Contract::NotUndoable:
            EXPECT_EQ(GetUndoList().GetUndoCount() + GetUndoList().GetRedoCount(), 0) << UndoState();
            break;
        case Contract::NoStep:
            EXPECT_EQ(GetUndoList().GetUndoCount(), 0) << UndoState();
            break;
        }

        // ---- a run that changes nothing ----
        if (row.runUnchanged) {
            if (row.settle)
                row.settle(census);
            Counter counter;
            const std::string steps = OutsideStepsWithARedo(counter);
            doc.SetModifiedFlag(false);
            const auto settled = Parts(doc);
            const size_t messages = census.Messages().size();
            row.runUnchanged(census);
            EXPECT_EQ(Differences(settled, Parts(doc)), "") << "the second run changed these";
            EXPECT_EQ(UndoState(), steps) << "a run that changed nothing touched the undo list";
            EXPECT_FALSE(doc.IsModified()) << "a run that changed nothing marked the world modified";
            if (row.id == doccmd::kRunScript) {
                // The script lists the line with its reason.
                EXPECT_GT(census.Messages().size(), messages);
                if (census.Messages().size() > messages) {
                    EXPECT_NE(census.Messages().back().find("Line 1: "), std::string::npos)
                        << census.Messages().back();
                }
            }
        }

        // ---- Esc at the first, a middle and the last poll ----
        if (row.contract != Contract::NotUndoable && polls > 0) {
            for (int at : std::set<int>{1, (polls + 1) / 2, polls}) {
                // Some stages poll by the clock: a run that makes fewer polls than the counted
                // one (a sanitizer build, a busy machine) is run again with the Esc at its
                // own last poll.
                for (;;) {
                    SCOPED_TRACE("Esc at poll " + std::to_string(at) + " of " + std::to_string(polls));
                    start();
                    const auto calm = Parts(doc);
                    int made = 0;
                    {
                        AbortDuring esc("", at);
                        row.run(census);
                        made = AbortDuring::s_polls;
                    }
                    g_abortValue.store(0);
                    if (made > 0 && made < at) {
                        at = made;
                        continue;
                    }
                    EXPECT_EQ(Differences(calm, Parts(doc)), "") << "Esc left these changed";
                    EXPECT_EQ(GetUndoList().GetUndoCount(), 0) << UndoState();
                    EXPECT_FALSE(doc.IsModified()) << "Esc marked the world modified";
                    break;
                }
            }
        }
        if (report)
            std::printf("world census %s: %d polls\n", row.name.c_str(), polls);
        failed.Finish(row.name);
        census.dialogs.Clear();
    }
    failed.ExpectNone();
}
