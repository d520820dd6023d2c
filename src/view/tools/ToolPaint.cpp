/*
 * Implements the paint tool's side of the view. Each point of a left-button stroke goes to the
 * view's PaintStroke with the tool's brush. The options panel and BrushSettings are kept in step:
 * ReadPanel writes the panel into the settings, and UpdatePanel writes the settings back to the
 * panel. The brush outline is an XOR drawing, so every change to the position or size is wrapped
 * in a pair of ToggleOutline calls: the first erases the old outline, the second draws the new
 * one. The wheel or a Control-drag changes the size.
 */
#include "view/tools/ToolPaint.h"

#include "base/DisplayUnits.h"
#include "base/MessageService.h"
#include "platform/CLocale.h"
#include "view/ViewInput.h"
#include "view/tools/FeedbackCanvas.h"
#include "view/tools/ToolFactory.h"
#include "world/ChannelBound.h"
#include "world/SurfMap.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace kv {

namespace {

constexpr int kOutlinePoints = 128;
constexpr PaintToolRow kNoRow = {0, kChannelLandOffset, 1, PaintUnit::None, PaintPick::None};
constexpr int kPaintType = brush::kBiasData | brush::kFalloff | brush::kWrapColumns;

const PaintToolRow& RowOf(int code)
{
    // Only the low 12 bits pick the table row. A code with no row falls back to kNoRow, a
    // land-offset row with no unit or pick.
    const PaintToolRow* row = FindPaintTool(code & 0xFFF);
    return row ? *row : kNoRow;
}

} // namespace

ToolPaint::ToolPaint(const ToolCreateArgs& args) : MouseTool(args.code, args.window), m_row(RowOf(args.code))
{
    SetStatusText(kStatusText);
    LoadToolCursor(kCursorPaintBrush);
    // The requested size is clamped, so a size of 0 gives brush::kMinSize.
    m_settings.width = m_settings.height = std::clamp(args.size, brush::kMinSize, brush::kMaxSize);
    m_settings.type = kPaintType;
    m_settings.SetMode(m_row.direction);
    m_brush.SetWholeValues(m_row.channel == kChannelClimate);
    m_brush.SetSettings(m_settings);
}

ToolPaint::~ToolPaint() = default;

void ToolPaint::Remember(const ToolEvent& event)
{
    m_lastX = event.x;
    m_lastY = event.y;
    if (event.view)
        m_view = event.view;
}

void ToolPaint::FollowControl(const ToolEvent& event)
{
    if (m_state == kResizing && !(event.keyFlags & kToolFlagControl))
        m_state = m_savedState;
}

void ToolPaint::ToggleOutline()
{
    if (m_view)
        m_view->ToggleToolFeedback();
}

void ToolPaint::SetSize(int width, int height)
{
    m_settings.width = std::clamp(width, brush::kMinSize, brush::kMaxSize);
    m_settings.height = std::clamp(height, brush::kMinSize, brush::kMaxSize);
    m_brush.SetSettings(m_settings);
}

bool ToolPaint::Activate(ToolEvent& event)
{
    m_view = event.view;
    m_bar = event.optionsBar;
    // Without a view, the settings keep their constructed value and the last position stays at
    // 0,0.
    if (m_view) {
        m_view->SetPainting(true);
        // The tool paints the view's amount of its channel.
        m_settings.value = m_view->AmountFor(GetId());
        m_brush.SetSettings(m_settings);
        m_lastX = m_view->Cursor().x;
        m_lastY = m_view->Cursor().y;
    }
    // Draws the outline at the cursor position just taken from the view.
    ToggleOutline();
    if (m_bar) {
        m_panel = m_bar->CreatePaintbrushPanel(*this);
        m_bar->SetCaption(kPanelCaption);
    }
    // Called after the panel exists, so the new panel shows the current settings.
    UpdatePanel();
    return true;
}

void ToolPaint::EndStroke()
{
    if (!m_stroking)
        return;
    m_stroking = false;
    if (m_strokePainted && m_view)
        m_view->EndPaintStroke();
    m_strokePainted = false;
}

bool ToolPaint::Deactivate(ToolEvent& event)
{
    // Panel edits are taken into the settings before the panel is destroyed. If the panel cannot
    // be read, the old settings stay.
    ReadPanel();
    EndStroke();
    m_state = kIdle;
    if (m_view)
        m_view->SetPainting(false);
    // Erases the outline drawn in Activate or Resume.
    ToggleOutline();
    m_panel.reset();
    // The caption goes with the panel: a tool without one leaves the bar untitled.
    if (event.optionsBar)
        event.optionsBar->SetCaption(std::string());
    return true;
}

bool ToolPaint::Suspend(ToolEvent&)
{
    // The stroke ends with the button; a temporary tool takes the mouse meanwhile.
    EndStroke();
    m_state = kIdle;
    // Clearing both states means a Control-resize in progress does not come back after Resume.
    m_savedState = kIdle;
    ToggleOutline();
    return true;
}

bool ToolPaint::Resume(ToolEvent& event)
{
    // Remembers first, so the outline is drawn at the pixel the tool resumes at, not where it was
    // suspended.
    Remember(event);
    ToggleOutline();
    return true;
}

bool ToolPaint::UpdatePanel()
{
    if (!m_panel)
        return true;
    PaintbrushFields f;
    f.width = m_settings.width;
    f.height = m_settings.height;
    // The stored value is converted to the displayed units, and to metric or not as IsMetric says.
    f.value = PaintValueToDisplay(m_row.unit, m_settings.value, IsMetric());
    f.autoRotate = m_settings.autoRotate;
    f.operation = m_row.direction;
    m_panel->Show(f);
    return true;
}

bool ToolPaint::ReadPanel()
{
    if (!m_panel)
        return true;
    PaintbrushFields f;
    if (!m_panel->Read(f))
        return false;
    // A value a channel cannot hold is refused with the range, in the units shown.
    const float value = PaintValueFromDisplay(m_row.unit, f.value, IsMetric());
    // The negated test also refuses NaN, since any comparison with NaN is false.
    if (!(std::fabs(value) <= kChannelBound)) {
        const double a = PaintValueToDisplay(m_row.unit, -kChannelBound, IsMetric());
        const double b = PaintValueToDisplay(m_row.unit, kChannelBound, IsMetric());
        // The conversion may map the bounds in either order, so min and max put the range's ends
        // the right way round in the message.
        ShowMessage(FormatC("Please enter a number between %g and %g.", std::min(a, b), std::max(a, b)));
        return false;
    }
    m_settings.width = std::clamp(f.width, brush::kMinSize, brush::kMaxSize);
    m_settings.height = std::clamp(f.height, brush::kMinSize, brush::kMaxSize);
    m_settings.value = value;
    m_settings.autoRotate = f.autoRotate;
    m_settings.SetMode(f.operation);
    m_brush.SetSettings(m_settings);
    return true;
}

void ToolPaint::TakeSettings(const BrushSettings& settings)
{
    // The old outline is erased before the settings change, so the second toggle draws the new
    // size and XOR does not leave a stale ring.
    ToggleOutline();
    m_settings = settings;
    m_brush.SetSettings(m_settings);
    ToggleOutline();
    UpdatePanel();
}

bool ToolPaint::GetToolInfo(ToolInfo& info)
{
    // Starts from a default ToolInfo so fields not set here carry no stale values.
    info = ToolInfo();
    info.first = 0;
    info.second = 7;
    info.name = "Paint Tool";
    info.toolTip = "Paint\nPaint";
    info.description = "Paints an area on the map according to the current brush settings";
    info.valueCaption = "Paint Value";
    return true;
}

void ToolPaint::SetAmount(ToolEvent& event, float value)
{
    if (event.view)
        event.view->SetToolAmount(GetId(), value);
}

bool ToolPaint::ApplyAt(ToolEvent& event)
{
    // Replayed or queued events may carry no view, so the one last seen is used.
    ViewInput* view = event.view ? event.view : m_view;
    if (!view)
        return false;
    // A stroke pressed off the map starts its step where it first reaches the map.
    const bool first = m_stroking ? !m_strokePainted : event.message == kToolMsgLButtonDown;
    // If the point is off the map, PaintStroke fails and m_strokePainted stays false. The next
    // point that lands on the map is then flagged first.
    if (!view->PaintStroke(GetId(), event.x, event.y, first, m_brush))
        return false;
    if (m_stroking)
        m_strokePainted = true;
    return true;
}

bool ToolPaint::OnLButtonDown(ToolEvent& event)
{
    // Ends a stale Control-resize first, so a press without Control can start painting.
    FollowControl(event);
    if (m_state != kIdle)
        return true;
    // A panel holding no number starts no stroke (nothing painted, no undo step).
    if (!ReadPanel())
        return true;
    m_state = kPainting;
    m_stroking = true;
    m_strokePainted = false;
    // The view is given the amount before the first point is painted.
    SetAmount(event, m_settings.value);
    Remember(event);
    ApplyAt(event);
    return true;
}

bool ToolPaint::OnLButtonUp(ToolEvent& event)
{
    FollowControl(event);
    Remember(event);
    EndStroke();
    // The button is released while resizing, so the saved state becomes idle. Releasing Control
    // then returns to idle instead of painting.
    if (m_state == kResizing)
        m_savedState = kIdle;
    else
        m_state = kIdle;
    return true;
}

bool ToolPaint::OnMouseMove(ToolEvent& event)
{
    FollowControl(event);
    m_lastEvent = event;
    if (event.view)
        m_view = event.view;
    // Outside a resize, the outline follows the pointer. While painting, a point is applied only
    // when the pixel differs from the last one, so repeated moves on one pixel do not stamp twice.
    if (m_state != kResizing) {
        // Painted first, while the outline is up: the view's patch redraw keeps it consistent.
        if (m_state == kPainting && (event.x != m_lastX || event.y != m_lastY))
            ApplyAt(event);
        ToggleOutline();
        Remember(event);
        ToggleOutline();
        return true;
    }
    double latitude, longitude;
    SurfMap* world = m_view ? m_view->World() : nullptr;
    // While resizing, m_lastX/Y are not updated, so the outline stays centred on the anchor.
    if (!m_view || !world || !m_view->PixelToLatLon(event.x, event.y, latitude, longitude))
        return true; // off the map: the size stays
    int w = 0, h = 0;
    world->GetGridSize(w, h);
    // The size is the latitude distance from the anchor in grid rows: a grid h rows high spans 90
    // per h/… For example, h=180 and a 2.5° difference give trunc(5.0) = 5 cells.
    const double size = std::trunc(std::fabs(m_anchorLatitude - latitude) * h / 90.0);
    const int s = static_cast<int>(std::clamp(size, double(brush::kMinSize), double(brush::kMaxSize)));
    ToggleOutline();
    SetSize(s, s);
    ToggleOutline();
    UpdatePanel();
    return true;
}

bool ToolPaint::OnKeyDown(ToolEvent& event)
{
    if (event.keyCode != kKeyControl || m_state == kResizing || !m_view)
        return false;
    // The anchor is the latitude and longitude under the last remembered pixel. If that pixel is
    // off the map, no resize starts.
    if (!m_view->PixelToLatLon(m_lastX, m_lastY, m_anchorLatitude, m_anchorLongitude))
        return false;
    // Returns false on each path, including when the resize starts.
    m_resizeEvent = event;
    m_savedState = m_state;
    m_state = kResizing;
    return false;
}

bool ToolPaint::OnKeyUp(ToolEvent& event)
{
    if (event.keyCode != kKeyControl || m_state != kResizing)
        return false;
    m_state = m_savedState;
    // The last mouse event is replayed as a move after the state is restored. The outline then
    // jumps to the current pointer and, while painting, paints there.
    ToolEvent replay = m_lastEvent;
    replay.message = kToolMsgMouseMove;
    if (!replay.view)
        replay.view = m_view;
    OnMouseMove(replay);
    return false;
}

bool ToolPaint::OnMouseWheel(ToolEvent& event)
{
    if (!ReadPanel())
        return true;
    // The delta is doubled, and whole notches become size steps; the remainder is kept. For
    // example, a delta of a quarter notch adds half a notch, giving no step. A second such delta
    // completes a notch: one step, remainder 0.
    m_wheelRest += event.wheelDelta * 2;
    const int steps = m_wheelRest / kWheelNotch;
    m_wheelRest -= steps * kWheelNotch;
    ToggleOutline();
    // Width and height grow by the same number of steps and are clamped separately in SetSize.
    SetSize(m_settings.width + steps, m_settings.height + steps);
    ToggleOutline();
    UpdatePanel();
    return true;
}

bool ToolPaint::DrawFeedback(ToolEvent& event)
{
    ViewInput* view = event.view ? event.view : m_view;
    SurfMap* world = view ? view->World() : nullptr;
    if (!event.canvas || !world)
        return false;
    double latitude, longitude;
    if (!view->PixelToLatLon(m_lastX, m_lastY, latitude, longitude))
        return false;
    int gw = 0, gh = 0;
    world->GetGridSize(gw, gh);
    if (gw <= 0 || gh <= 0)
        return false;
    const double halfW = gw / 2.0, halfH = gh / 2.0;
    // The half-axes in grid cells are half the brush size plus one. For example, width 5 gives 3.
    const int hw = (m_settings.width >> 1) + 1, hh = (m_settings.height >> 1) + 1;
    // Maps the cursor's longitude and latitude to a grid column and row. For example, on a 360×180
    // grid, longitude 90 gives column 180+180·0.5 = 270, and latitude 45 gives row 90+90·0.5 =
    // 135.
    const int c0 = static_cast<int>(halfW + halfW * longitude / 180.0);
    const int r0 = static_cast<int>(halfH + halfH * latitude / 90.0);
    std::vector<std::pair<int, int>> points;
    points.reserve(kOutlinePoints);
    for (int k = 0; k < kOutlinePoints; ++k) {
        // The angle step is 2π/127, so point 0 and point 127 both fall at angle 0 and the ring
        // closes.
        const double a = k * 2.0 * std::numbers::pi / (kOutlinePoints - 1);
        const int col = static_cast<int>(hw * std::cos(a) + 0.5) + c0;
        const int row = static_cast<int>(hh * std::sin(a) + 0.5) + r0;
        const double lat = (row - halfH) / halfH * 90.0, lon = (col - halfW) / halfW * 180.0;
        int x, y;
        // Points past the poles or the ±180 meridian, and points the view cannot show, are
        // dropped.
        if (lat < -90.0 || lat > 90.0 || lon < -180.0 || lon > 180.0 || !view->LatLonToPixel(lat, lon, x, y))
            continue;
        points.emplace_back(x, y);
    }
    // With two or fewer points there is nothing to draw, but it still reports success.
    if (points.size() <= 2)
        return true;
    // Joins consecutive kept points with XOR lines. Drawing the same points again erases them.
    for (std::size_t i = 0; i + 3 < points.size(); ++i)
        event.canvas->XorLine(points[i].first, points[i].second, points[i + 1].first, points[i + 1].second);
    return true;
}

} // namespace kv
