// The undo contract of every tool of the tool table, checked in the running program on the
// world census's varied world (a feathered selection, rivers) with an image overlay: one row
// per tool id of the table says how the tool is used on the map, and each row is held to
//   - the action changes the world, marks it modified (the title's "*", Save enabled) unless
//     it changed the selection alone, and keeps one step under the Edit menu's name; Undo
//     gives back every part byte for byte and Redo gives the result back;
//   - an action that changes nothing keeps no step: the redo step and the oldest of eight
//     steps stay, and the modified mark stays as it was;
//   - Esc at each progress poll the action makes leaves the world as it was, with no step,
//     no mark and the abort value cleared.
// A tool that changes nothing in the world (zoom, pan, measuring, pickers that only read) has
// a reason instead, and is used on the map to show it. A tool id of the table without a row
// or a reason fails here.
#include "AppFixtures.h"
#include "ProgressFixtures.h"
#include "WaitUntil.h"
#include "WorldCensusFixtures.h"

#include "base/layers/ImageOverlay.h"
#include "gui/commands/CommandIds.h"
#include "gui/frame/CMainFrame.h"
#include "gui/view/PaintCommands.h"
#include "view/ViewCommandIds.h"
#include "view/ViewCommands.h"
#include "view/tools/ToolFactory.h"

#include <QAction>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace kv;
using kvtest::ScratchProfile;
using namespace kvtest::census;

namespace {

using W = WorldCensus;
using Action = std::function<void(W&)>;

struct ToolRow {
    int tool;              // the id in the tool table
    std::string step;      // the Edit menu's name of its step; empty: it changes nothing in the world (why)
    std::string reason;    // for a tool that changes nothing in the world
    Action run;            // the action (the tool chosen first)
    Action runUnchanged;   // after `settle`: the action where it changes nothing (empty: none such)
    Action settle = nullptr;
    Action prepare = nullptr;
};

// The overlay's colours: red over the western three quarters, blue over the rest.
constexpr uint32_t kRed = 0xFF0000FFu, kBlue = 0xFFFF0000u, kGreen = 0xFF00FF00u;
// What the eraser leaves.
constexpr uint32_t kErased = 0x00FFFFFFu;

// The world census's world with an active overlay the overlay tools and the colour pick use.
void AddOverlay(W& c)
{
    ImageOverlayList& list = c.Doc().GetOverlays();
    ImageOverlay* layer = list.AddNamed("census overlay", 64, 32, true);
    ASSERT_NE(layer, nullptr);
    layer->SetGeometry(64, 32, -180.0, 90.0, 180.0, -90.0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            layer->PixelRow(y)[x] = x < 48 ? kRed : kBlue;
    list.SetActive(layer);
    c.Map().View().SetActiveOverlay(layer);
}

std::string OverlayPart(const CKVDoc& doc)
{
    const ImageOverlayList& list = doc.GetOverlays();
    std::string out = std::to_string(list.Count());
    for (int i = 0; i < list.Count(); ++i) {
        const ImageOverlay* o = list.At(i);
        uint64_t hash = Hash(o->name.data(), o->name.size());
        if (o->HasPixels())
            hash = Hash(o->pixels->Data(), o->pixels->ByteCount(), hash);
        out += " " + std::to_string(hash) + " " + std::to_string(o->visible) + " " + std::to_string(o->opacity);
    }
    return out;
}

std::map<std::string, std::string> ToolParts(const CKVDoc& doc)
{
    auto parts = Parts(doc);
    parts["overlays"] = OverlayPart(doc);
    return parts;
}

// The command that chooses a tool id (0: none chooses it).
int CommandOfTool(int tool)
{
    for (const CommandDef& def : CommandRows()) {
        if (def.id == 0)
            continue;
        const int code = PaintCommands::ToolCommandOf(def.id);
        if (PaintCommands::ToolOf(def.id) == tool || (code >= 0 && (code & ViewInput::kIdMask) == tool))
            return def.id;
    }
    return 0;
}

// Chooses the tool unless it is current (choosing it again would put it away).
void Choose(W& c, int tool)
{
    if (c.Map().Input().CurrentId() == tool)
        return;
    if (const int command = tool != 0 ? CommandOfTool(tool) : 0)
        c.Execute(command);
    else
        c.Map().Input().SetTool(tool);
    c.Pump();
}

// The active overlay all in one colour, the overlay tool put away (it takes its colour when
// chosen again).
Action FillOverlay(uint32_t colour)
{
    return [colour](W& c) {
        Choose(c, 0);
        ImageOverlay* layer = c.Doc().GetOverlays().GetActive();
        ASSERT_NE(layer, nullptr);
        layer->Fill(colour);
    };
}

Action Use(int tool, std::vector<QPoint> points, bool drag)
{
    return [tool, points, drag](W& c) {
        Choose(c, tool);
        c.Mouse(points, drag);
    };
}

// A freehand outline: a click at the first point, the mouse through the others, a click at
// the last.
Action Outline(int tool, std::vector<QPoint> points)
{
    return [tool, points](W& c) {
        Choose(c, tool);
        c.Mouse({points.front()}, false);
        ViewInput& input = c.Map().Input();
        const QPoint centre(c.Map().width() / 2, c.Map().height() / 2);
        for (size_t i = 1; i < points.size(); ++i)
            input.OnMouse(kToolMsgMouseMove, 0, centre.x() + points[i].x(), centre.y() + points[i].y());
        c.Mouse({points.back()}, false);
    };
}

// A stroke with the tool's amount at 0 (a raise or lower that moves nothing).
Action WithNoAmount(int tool, std::vector<QPoint> points)
{
    return [tool, points](W& c) {
        ViewInput& input = c.Map().Input();
        const float amount = input.AmountFor(tool);
        // The tool takes the amount when it is chosen.
        Choose(c, 0);
        input.SetToolAmount(tool, 0.0f);
        Use(tool, points, true)(c);
        input.SetToolAmount(tool, amount);
    };
}

Action WholeWorld(Action again)
{
    return [again](W& c) {
        c.Doc().GetSelection().SetActive(false);
        again(c);
    };
}

Action InColour(uint32_t colour, Action then)
{
    return [colour, then](W& c) {
        c.Map().Input().SetDrawingColour(colour);
        then(c);
    };
}

const std::vector<QPoint> kStroke = {{-40, 0}, {0, 10}, {40, 0}};
// Inside the overlay's red part.
const std::vector<QPoint> kWestStroke = {{-90, -10}, {-70, 0}, {-50, 10}};

std::vector<ToolRow> ToolRows()
{
    std::vector<ToolRow> rows;
    // ---- the paint tools: one stroke; raise and lower by 0 change nothing ----
    const struct {
        int tool;
        const char* step;
        bool amount; // raises or lowers by its amount
    } paints[] = {{3, "Temperature Edit", true},  {4, "Temperature Edit", true},  {5, "Rainfall Edit", true},
                  {6, "Rainfall Edit", true},     {7, "Offset Edit", true},       {8, "Offset Edit", true},
                  {9, "Roughness Edit", true},    {10, "Roughness Edit", true},   {11, "Water Level Edit", false},
                  {12, "Climate Edit", false},    {13, "Offset Edit", false},     {14, "Roughness Edit", false},
                  {15, "Temperature Edit", false}, {16, "Rainfall Edit", false},  {36, "PreOffset Edit", true},
                  {37, "PreOffset Edit", true},   {38, "PreOffset Edit", false}};
    for (const auto& p : paints)
        rows.push_back({p.tool, p.step, "", Use(p.tool, kStroke, true),
                        // A stroke towards a value blends towards it again: no stroke is sure to
                        // change nothing.
                        p.amount ? WithNoAmount(p.tool, kStroke) : Action()});
    // ---- gradients: the same gradient over the whole world again changes nothing ----
    const struct {
        int tool;
        const char* step;
    } gradients[] = {{39, "Gradient"}, {40, "Gradient"}, {41, "Gradient"}, {42, "Gradient"}, {43, "Gradient"}};
    for (const auto& g : gradients)
        rows.push_back({g.tool, g.step, "", Use(g.tool, {{-60, 0}, {0, 0}, {60, 0}}, true),
                        Use(g.tool, {{-60, 0}, {0, 0}, {60, 0}}, true),
                        WholeWorld(Use(g.tool, {{-60, 0}, {0, 0}, {60, 0}}, true))});
    // ---- the crater tool: every click stamps again ----
    rows.push_back({30, "Crater", "", Use(30, {{0, 0}}, false), nullptr});
    // ---- selection tools: the same outline again changes nothing ----
    rows.push_back({18, "Freehand Selection", "", Outline(18, {{-60, -20}, {40, -20}, {40, 25}, {-60, 25}}),
                    Outline(18, {{-60, -20}, {40, -20}, {40, 25}, {-60, 25}})});
    rows.push_back({19, "Polygon Selection", "", Use(19, {{-60, -20}, {40, -20}, {0, 30}, {0, 30}}, false),
                    Use(19, {{-60, -20}, {40, -20}, {0, 30}, {0, 30}}, false)});
    rows.push_back({20, "Rectangle Selection", "", Use(20, {{-60, -30}, {60, 30}}, false),
                    Use(20, {{-60, -30}, {60, 30}}, false)});
    rows.push_back({21, "Ellipse Selection", "", Use(21, {{-60, -30}, {60, 30}}, false),
                    Use(21, {{-60, -30}, {60, 30}}, false)});
    // ---- the colour pick selection: the same pick again changes nothing ----
    rows.push_back({34, "Freehand Selection", "", Use(34, {{-70, 0}}, false), Use(34, {{-70, 0}}, false), nullptr,
                    AddOverlay});
    // ---- overlay paint and erase: a stroke in the colour the pixels have, an erase of
    // erased pixels, change nothing ----
    rows.push_back({31, "Paint Tool on Overlay", "", InColour(kGreen, Use(31, kWestStroke, true)),
                    InColour(kRed, Use(31, kWestStroke, true)), FillOverlay(kRed), AddOverlay});
    rows.push_back({32, "Erase Tool on Overlay", "", Use(32, kWestStroke, true), Use(32, kWestStroke, true),
                    FillOverlay(kErased), AddOverlay});

    // ---- tools that change nothing in the world ----
    const char* const kView = "moves the view only";
    const std::vector<QPoint> drag = {{-30, -10}, {20, 10}};
    for (const auto& [tool, reason] : std::vector<std::pair<int, const char*>>{
             {1, kView},
             {2, kView},
             {29, "turns the start-up guide's pages"},
             {28, "measures"},
             {22, "paints no channel (the selection brush and pencil have no strokes)"},
             {23, "paints no channel (the selection brush and pencil have no strokes)"},
             {24, "the wands select nothing themselves"},
             {25, "the wands select nothing themselves"},
             {26, "the wands select nothing themselves"},
             {27, "the wands select nothing themselves"},
             {33, "picks a colour for the colour-to-altitude list"},
             {35, "picks a colour for a colour link"},
             {44, "picks the overlay drawing colour"}})
        rows.push_back({tool, "", reason, Use(tool, drag, true), nullptr, nullptr, AddOverlay});
    return rows;
}

std::string EditMenuText(W& c, int id)
{
    c.run.app.OnIdle(0);
    QAction* action = c.run.app.Actions()->Action(id);
    return action != nullptr ? action->text().toStdString() : std::string("(no action)");
}

// The "*" of the title and the Save command, which follow the mark at idle.
void ExpectMarkShown(W& c, bool modified)
{
    c.run.app.OnIdle(0);
    EXPECT_EQ(c.run.app.MainFrame()->isWindowModified(), modified) << "the title's \"*\"";
    QAction* save = c.run.app.Actions()->Action(cmd::kFileSave);
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->isEnabled(), modified) << "File > Save";
}

} // namespace

TEST(ToolCensus, EveryToolOfTheTableHasARowOrAReason)
{
    int count = 0;
    const MouseToolEntry* table = MouseToolTable(count);
    std::set<int> ids;
    for (int i = 0; i < count; ++i)
        ids.insert(table[i].id);
    std::set<int> rowIds;
    for (const ToolRow& row : ToolRows()) {
        EXPECT_TRUE(rowIds.insert(row.tool).second) << "tool " << row.tool << " has two rows";
        EXPECT_TRUE(ids.count(row.tool)) << "row for tool " << row.tool << ", which the table does not hold";
        EXPECT_NE(row.step.empty(), row.reason.empty()) << "tool " << row.tool << ": a step name or a reason";
    }
    for (int id : ids)
        EXPECT_TRUE(rowIds.count(id)) << "tool " << id << " of the tool table has no row in the tool census";
}

TEST(ToolCensus, UndoGivesEverythingBackUnchangedActionsKeepNoStepAndEscLeavesNoTrace)
{
    ScratchProfile scratch;
    WorldCensus census(scratch);
    ASSERT_TRUE(census.run.started);
    CKVDoc& doc = census.Doc();
    ASSERT_TRUE(census.WaitForMap());
    const bool report = std::getenv("KV_CENSUS_REPORT") != nullptr;
    FailedRows failed;

    for (const ToolRow& row : ToolRows()) {
        SCOPED_TRACE("tool " + std::to_string(row.tool) + " " + row.step + row.reason);
        failed.Start();
        const auto start = [&] {
            census.dialogs.Clear();
            Choose(census, 0);
            census.MakeWorld();
            doc.GetOverlays().RemoveAll();
            census.Map().View().SetActiveOverlay(nullptr);
            if (row.prepare)
                row.prepare(census);
            census.Pump();
            GetUndoList().Clear();
            doc.SetModifiedFlag(false);
        };
        start();
        if (::testing::Test::HasFatalFailure())
            return;
        const auto before = ToolParts(doc);
        const int polls = PollsOf([&] { row.run(census); });
        const auto after = ToolParts(doc);
        const std::string changed = Differences(before, after);

        if (!row.step.empty()) {
            // ---- the action, its mark and name, Undo and Redo ----
            EXPECT_NE(changed, "") << "the action changed nothing";
            const bool marks = changed != "selection; ";
            EXPECT_EQ(doc.IsModified(), marks) << "the modified mark, after changing " << changed;
            ExpectMarkShown(census, marks);
            EXPECT_EQ(GetUndoList().GetUndoCount(), 1) << UndoState();
            EXPECT_EQ(EditMenuText(census, doccmd::kEditUndo), "Undo " + row.step + "\tCtrl+Z");
            census.Execute(doccmd::kEditUndo);
            EXPECT_EQ(Differences(before, ToolParts(doc)), "") << "Undo did not give these back";
            EXPECT_EQ(EditMenuText(census, doccmd::kEditRedo), "Redo " + row.step + "\tCtrl+Y");
            EXPECT_EQ(doc.IsModified(), marks) << "the mark after Undo";
            census.Execute(doccmd::kEditRedo);
            EXPECT_EQ(Differences(after, ToolParts(doc)), "") << "Redo did not give these back";
        } else {
            EXPECT_EQ(changed, "") << "a tool that changes nothing in the world (" << row.reason << ") changed these";
            EXPECT_EQ(GetUndoList().GetUndoCount() + GetUndoList().GetRedoCount(), 0) << UndoState();
            EXPECT_FALSE(doc.IsModified());
            ExpectMarkShown(census, false);
        }

        // ---- an action that changes nothing ----
        if (row.runUnchanged) {
            if (row.settle)
                row.settle(census);
            Counter counter;
            const std::string steps = OutsideStepsWithARedo(counter);
            doc.SetModifiedFlag(false);
            const auto settled = ToolParts(doc);
            row.runUnchanged(census);
            EXPECT_EQ(Differences(settled, ToolParts(doc)), "") << "the second action changed these";
            EXPECT_EQ(UndoState(), steps) << "an action that changed nothing touched the undo list";
            EXPECT_FALSE(doc.IsModified()) << "an action that changed nothing marked the world modified";
            ExpectMarkShown(census, false);
        }

        // ---- Esc at each poll ----
        for (int at = 1; at <= polls; ++at) {
            SCOPED_TRACE("Esc at poll " + std::to_string(at) + " of " + std::to_string(polls));
            start();
            const auto calm = ToolParts(doc);
            {
                AbortDuring esc("", at);
                row.run(census);
            }
            EXPECT_EQ(g_abortValue.load(), 0) << "the abort value stayed set";
            g_abortValue.store(0);
            EXPECT_EQ(Differences(calm, ToolParts(doc)), "") << "Esc left these changed";
            EXPECT_EQ(GetUndoList().GetUndoCount(), 0) << UndoState();
            EXPECT_FALSE(doc.IsModified()) << "Esc marked the world modified";
        }
        if (report)
            std::printf("tool census %d %s: %d polls\n", row.tool, (row.step + row.reason).c_str(), polls);
        failed.Finish(std::to_string(row.tool) + " " + row.step + row.reason);
    }
    failed.ExpectNone();
}

// Undo with the button held ends the stroke first: the stroke so far is one step that Undo
// takes back and Redo gives again, and the rest of the drag paints nothing.
TEST(ToolCensus, ACommandDuringAStrokeEndsTheStrokeFirst)
{
    ScratchProfile scratch;
    WorldCensus census(scratch);
    ASSERT_TRUE(census.run.started);
    CKVDoc& doc = census.Doc();
    ASSERT_TRUE(census.WaitForMap());
    census.MakeWorld();
    doc.GetSelection().SetActive(false);
    const auto before = Parts(doc);
    Choose(census, 8);
    ViewInput& input = census.Map().Input();
    const QPoint centre(census.Map().width() / 2, census.Map().height() / 2);
    input.OnMouse(kToolMsgLButtonDown, kToolFlagLButton, centre.x() - 40, centre.y());
    input.OnMouse(kToolMsgMouseMove, kToolFlagLButton, centre.x() - 20, centre.y());
    const auto painted = Parts(doc);
    ASSERT_NE(Differences(before, painted), "");
    census.Execute(doccmd::kEditUndo);
    EXPECT_EQ(Differences(before, Parts(doc)), "") << "Undo during the stroke";
    EXPECT_EQ(EditMenuText(census, doccmd::kEditRedo), "Redo Offset Edit\tCtrl+Y");
    // The drag goes on over new ground and the button comes up.
    input.OnMouse(kToolMsgMouseMove, kToolFlagLButton, centre.x() + 20, centre.y());
    input.OnMouse(kToolMsgMouseMove, kToolFlagLButton, centre.x() + 40, centre.y());
    input.OnMouse(kToolMsgLButtonUp, 0, centre.x() + 40, centre.y());
    EXPECT_EQ(Differences(before, Parts(doc)), "") << "the drag painted after Undo";
    EXPECT_EQ(GetUndoList().GetRedoCount(), 1) << UndoState();
    census.Execute(doccmd::kEditRedo);
    EXPECT_EQ(Differences(painted, Parts(doc)), "") << "Redo gives the stroke made before Undo";
    EXPECT_TRUE(doc.IsModified());
}

// Moving the north pole has no step of its own: the list goes (a step recorded under the old
// axis would give its channels back under the new one) and the world is marked modified.
TEST(ToolCensus, MovingTheNorthPoleClearsTheUndoList)
{
    ScratchProfile scratch;
    WorldCensus census(scratch);
    ASSERT_TRUE(census.run.started);
    CKVDoc& doc = census.Doc();
    census.MakeWorld();
    census.Execute(doccmd::kSelectAll);
    census.Execute(doccmd::kInverse);
    ASSERT_GT(GetUndoList().GetUndoCount(), 0);
    const double latitude = doc.GetWorld().axisLatitude, longitude = doc.GetWorld().axisLongitude;
    doc.SetWorldShift(latitude, longitude);
    EXPECT_GT(GetUndoList().GetUndoCount(), 0) << "the same axis changes nothing";
    EXPECT_FALSE(doc.IsModified());
    doc.SetWorldShift(latitude + 20.0, longitude - 30.0);
    EXPECT_EQ(GetUndoList().GetUndoCount() + GetUndoList().GetRedoCount(), 0) << UndoState();
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(EditMenuText(census, doccmd::kEditUndo), "Undo \tCtrl+Z");
    EXPECT_FALSE(census.run.app.Actions()->Action(doccmd::kEditUndo)->isEnabled());
}

// Erase Selection on the active overlay is a step that marks the world; on an overlay it
// leaves as it was, it keeps no step (the redo step stays) and no mark.
TEST(ToolCensus, EraseSelectionOnAnErasedOverlayKeepsNoStep)
{
    ScratchProfile scratch;
    WorldCensus census(scratch);
    ASSERT_TRUE(census.run.started);
    CKVDoc& doc = census.Doc();
    census.MakeWorld();
    AddOverlay(census);
    doc.GetSelection().SetActive(false);
    GetUndoList().Clear();
    doc.SetModifiedFlag(false);
    census.Execute(viewcmd::kEraseSelection);
    EXPECT_EQ(GetUndoList().GetUndoCount(), 1) << UndoState();
    EXPECT_EQ(EditMenuText(census, doccmd::kEditUndo), std::string("Undo ") + ViewCommands::kEraseStep + "\tCtrl+Z");
    EXPECT_TRUE(doc.IsModified());
    ExpectMarkShown(census, true);

    // Erased already: a second erase changes no pixel.
    Counter counter;
    const std::string steps = OutsideStepsWithARedo(counter, 1);
    doc.SetModifiedFlag(false);
    const std::string before = OverlayPart(doc);
    census.Execute(viewcmd::kEraseSelection);
    EXPECT_EQ(OverlayPart(doc), before);
    EXPECT_EQ(UndoState(), steps);
    EXPECT_FALSE(doc.IsModified());
    ExpectMarkShown(census, false);
}
