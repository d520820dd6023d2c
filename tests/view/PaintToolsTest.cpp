// The paint tools driven through the view's input, without a window.
#include "base/DisplayUnits.h"
#include "view/ViewInput.h"
#include "view/tools/CToolAbsPaint.h"
#include "view/tools/ToolOptionsBar.h"
#include "view/tools/ToolPaint.h"
#include "world/SurfBrush.h"
#include "world/SurfMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace kv;

namespace {

// Drives the paint tools through ViewInput with a fake host, options bar and brush panel, so
// strokes, panel reads and outline drawing can be counted without a window. PaintHost maps pixels
// to fixed latitudes and longitudes, answers point samples with fixed values and records every
// PaintStroke call with the brush value it carried. FakeBar hands each tool a FakePanel and keeps
// a raw pointer to the newest one, which tests edit to play the part of a user typing into the
// panel. The fixture puts metric units back after each test because several tests switch that
// global to imperial.
struct FakePanel : PaintbrushPanel {
    PaintbrushFields shown;
    bool valid = true;
    void Show(const PaintbrushFields& f) override { shown = f; }
    bool Read(PaintbrushFields& f) const override
    {
        // Only a valid panel overwrites the caller's fields; an invalid one leaves them as they
        // were and reports false, which the stroke test uses to stand for a box holding no number.
        if (valid)
            f = shown;
        return valid;
    }
};

struct FakeBar : ToolOptionsBar {
    FakePanel* panel = nullptr;
    std::string caption;
    void SetCaption(const std::string& text) override { caption = text; }
    std::unique_ptr<PaintbrushPanel> CreatePaintbrushPanel(ToolPaint&) override
    {
        // The bar gives ownership to the tool but keeps a raw pointer to the newest panel; the
        // fixture's Panel() dereferences it, so it is null until a paint tool has been selected.
        auto p = std::make_unique<FakePanel>();
        panel = p.get();
        return p;
    }
};

// One recorded PaintStroke call: message code, pixel, whether the call starts a step, and the
// brush value painted.
struct Stroke {
    int code, x, y;
    bool press;
    float value;
};

// Pixel (x, y) lies at latitude y / 2 and longitude x / 4; y >= 1000 is off the map.
struct PaintHost : ToolHost {
    SurfMap world{nullptr};
    FakeBar bar;
    std::vector<Stroke> strokes;
    int feedbackDraws = 0;
    int strokeEnds = 0;
    // The grid resolution is fixed once, before any tool exists; the resize test's expected widths
    // assume it.
    PaintHost() { world.SetResolution(SurfMap::kResolution1024, false); }
    SurfMap* World() override { return &world; }
    bool PixelToLatLon(int x, int y, double& lat, double& lon) override
    {
        // Example: pixel (40, 20) gives latitude 10 and longitude 10; a y of 1000 or more reports
        // off the map, though lat and lon are still written.
        lat = y * 0.5;
        lon = x * 0.25;
        return y < 1000;
    }
    bool LatLonToPixel(double lat, double lon, int& x, int& y) override
    {
        // Inverse of PixelToLatLon, truncating toward zero; it never reports off the map.
        x = static_cast<int>(lon * 4);
        y = static_cast<int>(lat * 2);
        return true;
    }
    void EvaluatePoint(CursorInfo& info) override
    {
        // Fixed samples for every point; the shift-click tests expect these back, with 288 K shown
        // as 14.85 C.
        info.altitude = 123.0f;
        info.temperature = 288.0f;
        info.rainfall = 55.0f;
        info.climate = 7;
    }
    ToolOptionsBar* OptionsBar() override { return &bar; }
    bool PaintStroke(int code, int x, int y, bool press, ChannelBrush& brush) override
    {
        // Assumes the brush handed over is a SurfBrush; the value recorded is the one the brush
        // holds at this call.
        strokes.push_back({code, x, y, press, static_cast<SurfBrush&>(brush).GetSettings().value});
        return y < 1000; // below row 1000 lies off the map
    }
    void EndPaintStroke() override { ++strokeEnds; }
    void ToggleToolFeedback() override { ++feedbackDraws; }
};

struct PaintToolsTest : ::testing::Test {
    PaintHost host;
    ViewInput input{host};
    // MetricUnits is a global; resetting it keeps an imperial test from changing the units later
    // tests see.
    ~PaintToolsTest() override { MetricUnits = 1; }
    ToolPaint& Select(int id)
    {
        // The painting family bit is added to the id and the small size asked for; dynamic_cast on
        // a reference throws if the current tool is not a ToolPaint.
        input.SetTool(id | ViewInput::kPaintingFamily, ViewInput::kSizeSM);
        return dynamic_cast<ToolPaint&>(*input.CurrentTool());
    }
    FakePanel& Panel() { return *host.bar.panel; }
};

} // namespace

TEST_F(PaintToolsTest, EveryPaintToolIsBuiltWithItsPanelAndDirection)
{
    // Each id is one paint tool; those whose table direction is 0 must be built as CToolAbsPaint,
    // the rest as plain ToolPaint.
    for (int id : {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 36, 37, 38}) {
        ToolPaint& tool = Select(id);
        EXPECT_EQ(tool.GetStatusText(), ToolPaint::kStatusText);
        EXPECT_EQ(tool.GetCursor(), kCursorPaintBrush);
        EXPECT_EQ(host.bar.caption, "Paintbrush Options");
        EXPECT_EQ(Panel().shown.width, 10);
        // Both the panel's operation and the settings' mode carry the direction from the tool's
        // table entry.
        EXPECT_EQ(Panel().shown.operation, FindPaintTool(id)->direction) << id;
        EXPECT_EQ(tool.Settings().Mode(), FindPaintTool(id)->direction) << id;
        EXPECT_EQ(dynamic_cast<CToolAbsPaint*>(&tool) != nullptr, FindPaintTool(id)->direction == 0) << id;
        EXPECT_TRUE(input.IsPainting());
    }
    // Id 0 is outside the painting family, so IsPainting turns false.
    input.SetTool(0);
    EXPECT_FALSE(input.IsPainting());
}

TEST_F(PaintToolsTest, ImperialValuesShownAndReadBack)
{
    // Imperial: temperatures, rainfall and heights are converted for display and converted back on
    // reading; roughness (id 9) is not.
    MetricUnits = 0;
    struct Case {
        int id;
        float stored, shown, typed, readBack;
    } cases[] = {
        {15, 10.0f, 50.0f, 50.0f, 10.0f},       // degrees: x 1.8 + 32
        {4, 10.0f, 18.0f, 50.0f, 27.777780f},   // a difference: x 1.8
        {3, 1.0f, 1.8f, 50.0f, 27.777780f},
        {6, 2.54f, 1.0f, 1.0f, 2.54f},          // in/yr
        {13, 0.3048f, 1.0f, 10.0f, 3.048f},     // feet
        {9, 0.5f, 0.5f, 0.25f, 0.25f},          // roughness as it is
    };
    for (const Case& c : cases) {
        // Amounts are reset so one case's stored value cannot leak into the next tool's panel.
        input.Amounts() = ToolAmounts();
        input.SetToolAmount(c.id, c.stored);
        ToolPaint& tool = Select(c.id);
        // For id 15, 10 stored shows as 10 x 1.8 + 32 = 50 and typing 50 reads back (50 - 32) /
        // 1.8 = 10; for id 4 the same 50 reads back 50 / 1.8 = 27.78.
        EXPECT_NEAR(Panel().shown.value, c.shown, 1e-4) << c.id;
        Panel().shown.value = c.typed;
        ASSERT_TRUE(tool.ReadPanel());
        EXPECT_NEAR(tool.Settings().value, c.readBack, 1e-4) << c.id;
    }
}

TEST_F(PaintToolsTest, AStrokePaintsTheViewsAmountAndEndsWithTheButton)
{
    // The offset amount is the value tool 8 takes when selected.
    input.Amounts().offset = 75.0f;
    ToolPaint& tool = Select(8);
    EXPECT_FLOAT_EQ(tool.Settings().value, 75.0f);
    input.OnMouse(kToolMsgLButtonDown, kToolFlagLButton, 40, 20);
    input.OnMouse(kToolMsgMouseMove, kToolFlagLButton, 40, 20); // no change of position: nothing
    input.OnMouse(kToolMsgMouseMove, kToolFlagLButton, 44, 20);
    // The release makes no PaintStroke call of its own, and the move after it paints nothing since
    // no button is held.
    input.OnMouse(kToolMsgLButtonUp, 0, 44, 20);
    input.OnMouse(kToolMsgMouseMove, 0, 48, 20);
    // Two calls: the press at x 40 starting the step, then the move to x 44 continuing it.
    ASSERT_EQ(host.strokes.size(), 2u);
    EXPECT_TRUE(host.strokes[0].press);
    EXPECT_FALSE(host.strokes[1].press);
    EXPECT_EQ(host.strokes[1].x, 44);
    EXPECT_FLOAT_EQ(host.strokes[0].value, 75.0f);
    // Painting leaves the stored amount as it was.
    EXPECT_FLOAT_EQ(input.Amounts().offset, 75.0f);
    EXPECT_EQ(tool.GetState(), ToolPaint::kIdle);

    // A panel holding no number starts no stroke.
    Panel().valid = false;
    // With the panel read failing, neither the press nor the drag reaches PaintStroke and the tool
    // stays idle.
    input.OnMouse(kToolMsgLButtonDown, kToolFlagLButton, 40, 20);
    input.OnMouse(kToolMsgMouseMove, kToolFlagLButton, 42, 20);
    EXPECT_EQ(host.strokes.size(), 2u);
    EXPECT_EQ(tool.GetState(), ToolPaint::kIdle);
}

TEST_F(PaintToolsTest, TheFirstPaintToolTakesTheSmallPreset)
{
    // The small preset is set before the first tool exists; a paint tool chosen with no size
    // argument then uses the current size bits, which CreateFirstTool leaves at SM.
    input.presetSM = 10;
    input.CreateFirstTool(false);
    input.SetTool(8 | ViewInput::kPaintingFamily);
    auto& tool = dynamic_cast<ToolPaint&>(*input.CurrentTool());
    EXPECT_EQ(tool.Settings().width, 10);
    EXPECT_EQ(input.CurrentSizeBits(), ViewInput::kSizeSM);
}

TEST_F(PaintToolsTest, AControlKeyUpLostElsewhereLeavesNoResizeBehind)
{
    // Ctrl went down over the map, its key-up went to a dialog: the next drag paints.
    ToolPaint& tool = Select(8);
    const int width = tool.Settings().width;
    // The hover gives the tool a position before Control goes down.
    input.OnMouse(kToolMsgMouseMove, 0, 40, 20);
    input.OnKeyDown(kKeyControl);
    ASSERT_EQ(tool.GetState(), ToolPaint::kResizing);
    // The press carries no Control flag, so it paints instead of continuing the resize left over
    // from the lost key-up.
    input.OnMouse(kToolMsgLButtonDown, kToolFlagLButton, 40, 20);
    input.OnMouse(kToolMsgMouseMove, kToolFlagLButton, 60, 30);
    input.OnMouse(kToolMsgLButtonUp, 0, 60, 30);
    ASSERT_EQ(host.strokes.size(), 2u);
    EXPECT_TRUE(host.strokes[0].press);
    EXPECT_FALSE(host.strokes[1].press);
    // The unchanged width shows the drag was taken as painting, not as resizing.
    EXPECT_EQ(tool.Settings().width, width);
    EXPECT_EQ(tool.GetState(), ToolPaint::kIdle);
}

TEST_F(PaintToolsTest, StrokesEndWhateverInterruptsThem)
{
    // Released while resizing: Control up does not bring the stroke back.
    ToolPaint& tool = Select(4);
    input.OnMouse(kToolMsgLButtonDown, kToolFlagLButton, 40, 20);
    input.OnKeyDown(kKeyControl);
    EXPECT_EQ(tool.GetState(), ToolPaint::kResizing);
    // Releasing the button while resizing still ends the paint step, once.
    input.OnMouse(kToolMsgLButtonUp, 0, 40, 20);
    EXPECT_EQ(host.strokeEnds, 1);
    input.OnKeyUp(kKeyControl);
    EXPECT_EQ(tool.GetState(), ToolPaint::kIdle);
    host.strokes.clear();
    // With no stroke left, a move after Control is released paints nothing.
    input.OnMouse(kToolMsgMouseMove, 0, 60, 20);
    EXPECT_TRUE(host.strokes.empty());

    // Suspended by Space: the stroke is over when the tool comes back.
    input.OnMouse(kToolMsgLButtonDown, kToolFlagLButton, 40, 20);
    // Space suspends the paint tool for the pan tool, and the open step ends at once.
    input.OnKeyDown(kKeySpace);
    EXPECT_EQ(host.strokeEnds, 2);
    input.OnKeyUp(kKeySpace);
    // The same ToolPaint object comes back on resume, idle rather than mid-stroke.
    ToolPaint& resumed = dynamic_cast<ToolPaint&>(*input.CurrentTool());
    EXPECT_EQ(&resumed, &tool);
    EXPECT_EQ(tool.GetState(), ToolPaint::kIdle);
    input.OnMouse(kToolMsgLButtonUp, 0, 40, 20);
    EXPECT_EQ(host.strokeEnds, 2); // ended once only

    // Another tool chosen mid-stroke ends it too.
    input.OnMouse(kToolMsgLButtonDown, kToolFlagLButton, 40, 20);
    // Switching tools with the button still down ends the step as well.
    Select(8);
    EXPECT_EQ(host.strokeEnds, 3);
}

TEST_F(PaintToolsTest, AStrokePressedOffTheMapStartsItsStepWhereItReachesIt)
{
    Select(7);
    // Rows 1200 and 1100 are off the map, so PaintStroke returns false for them.
    input.OnMouse(kToolMsgLButtonDown, kToolFlagLButton, 40, 1200);
    input.OnMouse(kToolMsgMouseMove, kToolFlagLButton, 40, 1100);
    input.OnMouse(kToolMsgMouseMove, kToolFlagLButton, 40, 20);
    input.OnMouse(kToolMsgMouseMove, kToolFlagLButton, 44, 20);
    input.OnMouse(kToolMsgLButtonUp, 0, 44, 20);
    ASSERT_EQ(host.strokes.size(), 4u);
    std::vector<bool> starts;
    for (const auto& s : host.strokes)
        starts.push_back(s.press);
    // The press flag stays true on each call until one lands on the map: the off-map press, the
    // off-map move and the first on-map move at row 20 all start the step, and only the move to x
    // 44 continues it.
    EXPECT_EQ(starts, (std::vector<bool>{true, true, true, false}));
    // Only the step begun on the map is ended.
    EXPECT_EQ(host.strokeEnds, 1);

    // A stroke that never reached the map has no step to end.
    input.OnMouse(kToolMsgLButtonDown, kToolFlagLButton, 40, 1200);
    // Press and release both off the map: no step began, so none is ended.
    input.OnMouse(kToolMsgLButtonUp, 0, 40, 1200);
    EXPECT_EQ(host.strokeEnds, 1);
}

TEST_F(PaintToolsTest, ControlDragAndWheelResize)
{
    ToolPaint& tool = Select(7);
    // Row 0 is latitude 0, the point the resize measures from.
    input.OnMouse(kToolMsgMouseMove, 0, 40, 0);
    input.OnKeyDown(kKeyControl);
    // 9 degrees on a grid 512 rows high: trunc(9 x 512 / 90) = 51.
    input.OnMouse(kToolMsgMouseMove, kToolFlagControl, 40, 18);
    EXPECT_EQ(tool.Settings().width, 51);
    EXPECT_EQ(tool.Settings().height, 51);
    EXPECT_EQ(Panel().shown.width, 51);
    input.OnMouse(kToolMsgMouseMove, kToolFlagControl, 40, 2000); // off the map: unchanged
    EXPECT_EQ(tool.Settings().width, 51);
    input.OnMouse(kToolMsgMouseMove, kToolFlagControl, 40, 900); // 450 degrees away: held at 512
    // 450 x 512 / 90 = 2560, held at the 512 maximum.
    EXPECT_EQ(tool.Settings().width, 512);
    input.OnKeyUp(kKeyControl);
    EXPECT_EQ(tool.GetState(), ToolPaint::kIdle);
    // A wheel-resized size survives the next press (the panel takes up to 512).
    input.OnMouse(kToolMsgLButtonDown, kToolFlagLButton, 40, 20);
    input.OnMouse(kToolMsgLButtonUp, 0, 40, 20);
    EXPECT_EQ(tool.Settings().width, 512);

    // The width was 512; the wheel result of 12 below shows the panel's 10 is read before the
    // notch is applied.
    Panel().shown.width = Panel().shown.height = 10;
    // One notch of 120 adds 2: 10 becomes 12.
    input.OnMouse(kToolMsgMouseWheel, 0, 40, 20, 120);
    EXPECT_EQ(tool.Settings().width, 12);
    for (int i = 0; i < 4; ++i) // a fine wheel: four quarter notches make one notch
        input.OnMouse(kToolMsgMouseWheel, 0, 40, 20, 30);
    EXPECT_EQ(tool.Settings().width, 14);
    // Twenty notches down would give 14 - 40 = -26; the width is held at 1.
    input.OnMouse(kToolMsgMouseWheel, 0, 40, 20, -120 * 20);
    EXPECT_EQ(tool.Settings().width, 1);
    // Typed sizes are held within 1..512.
    Panel().shown.width = 0;
    Panel().shown.height = 600;
    // 0 is raised to 1 and 600 lowered to 512.
    ASSERT_TRUE(tool.ReadPanel());
    EXPECT_EQ(tool.Settings().width, 1);
    EXPECT_EQ(tool.Settings().height, 512);
}

TEST_F(PaintToolsTest, ShiftClickPicksTheToolsValue)
{
    // The temperature tool paints the channel value that gives the picked temperature at the
    // point: the picked one comes back with the channel as it is (0 here).
    struct Case {
        int id;
        float picked, painted;
    } cases[] = {{14, 1.0f, 1.0f},   {38, 1.0f, 1.0f},   {13, 123.0f, 123.0f},
                 {11, 123.0f, 123.0f}, {15, 14.85f, 0.0f}, {16, 55.0f, 55.0f},
                 {12, 7.0f, 7.0f}};
    for (const Case& c : cases) {
        // Picked values come from PaintHost::EvaluatePoint: altitude 123 for 13 and 11, rainfall
        // 55 for 16, climate 7 for 12, and 288 K shown as 14.85 C for 15.
        ToolPaint& tool = Select(c.id);
        // Holding Shift alone switches to the picker cursor before any click.
        input.OnKeyDown(kKeyShift);
        EXPECT_EQ(tool.GetCursor(), kCursorPicker);
        input.OnMouse(kToolMsgLButtonDown, kToolFlagLButton | kToolFlagShift, 40, 20);
        input.OnMouse(kToolMsgLButtonUp, kToolFlagShift, 40, 20);
        input.OnKeyUp(kKeyShift);
        EXPECT_EQ(tool.GetCursor(), kCursorPaintBrush);
        EXPECT_NEAR(tool.Settings().value, c.picked, 1e-4f) << c.id;
        EXPECT_NEAR(Panel().shown.value, c.picked, 1e-4f) << c.id;
        EXPECT_NEAR(input.ToolValue(), c.picked, 1e-4f) << c.id;
        // A shift-click only picks; it paints nothing.
        EXPECT_TRUE(host.strokes.empty()) << c.id;
        // The next stroke paints it.
        input.OnMouse(kToolMsgLButtonDown, kToolFlagLButton, 40, 20);
        input.OnMouse(kToolMsgLButtonUp, 0, 40, 20);
        ASSERT_EQ(host.strokes.size(), 1u);
        // For 15 the painted value is the channel value that reproduces the picked temperature,
        // which is the channel's present 0.
        EXPECT_NEAR(host.strokes[0].value, c.painted, 1e-4f) << c.id;
        // The view's stored value keeps the picked value, not the painted one.
        EXPECT_NEAR(input.ToolValue(), c.picked, 1e-4f) << c.id;
        host.strokes.clear();
    }
}

TEST_F(PaintToolsTest, TheOutlineIsDrawnAndErasedInPairs)
{
    Select(8);
    // Counted from after activation, so drawing done by Select is left out.
    const int afterActivate = host.feedbackDraws;
    input.OnMouse(kToolMsgMouseMove, 0, 50, 20);
    // The move erases the outline at its old place and draws it at the new one: two toggles.
    EXPECT_EQ(host.feedbackDraws - afterActivate, 2);
    input.SetTool(0);
    // Leaving the tool erases what it drew, so the total stays even.
    EXPECT_EQ(host.feedbackDraws % 2, 0);
}

// The picked temperature is shown in the panel's unit: Celsius, or Fahrenheit when the
// document is not metric; it is never the sampler's Kelvin.
TEST_F(PaintToolsTest, PickedTemperatureIsShownInThePanelsUnit)
{
    // The global is saved so metric can be restored before the stroke at the end.
    const int metric = MetricUnits;
    ToolPaint& tool = Select(15);
    for (const int m : {1, 0}) {
        MetricUnits = m;
        input.OnKeyDown(kKeyShift);
        input.OnMouse(kToolMsgLButtonDown, kToolFlagLButton | kToolFlagShift, 40, 20);
        input.OnMouse(kToolMsgLButtonUp, kToolFlagShift, 40, 20);
        input.OnKeyUp(kKeyShift);
        EXPECT_NEAR(tool.Settings().value, 14.85f, 1e-4f);
        // Imperial: 14.85 x 1.8 + 32 = 58.73 F.
        EXPECT_NEAR(Panel().shown.value, m ? 14.85f : 14.85f * 1.8f + 32.0f, 1e-3f) << m;
        // Read back from the panel, the value is the picked one again.
        ASSERT_TRUE(tool.ReadPanel());
        EXPECT_NEAR(tool.Settings().value, 14.85f, 1e-3f) << m;
    }
    // Back in metric, the 20 typed below means 20 C.
    MetricUnits = metric;
    // 20 C where the world is 288 K with the channel at 3: the channel is painted 3 + 5.15.
    float* cells = host.world.Channel(kChannelTemperature)->DataAs<float>();
    // Every temperature cell is set to 3, so the painted value is 3 plus the change needed.
    std::fill(cells, cells + host.world.Channel(kChannelTemperature)->CellCount(), 3.0f);
    Panel().shown.value = 20.0f;
    host.strokes.clear();
    input.OnMouse(kToolMsgLButtonDown, kToolFlagLButton, 40, 20);
    input.OnMouse(kToolMsgLButtonUp, 0, 40, 20);
    ASSERT_EQ(host.strokes.size(), 1u);
    // 20 - 14.85 = 5.15 is added to the channel's 3, giving 8.15.
    EXPECT_NEAR(host.strokes[0].value, 3.0f + 5.15f, 1e-3f);
}
