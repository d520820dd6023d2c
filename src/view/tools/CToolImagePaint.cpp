/*
 * A round brush that stamps onto the current image overlay while the left button is held. Each
 * stroke is one document step, opened on press and closed on release or deactivation. The feedback
 * is an XOR outline of the brush circle around the last mouse pixel, built from a shared table of
 * 128 cosine and sine values. The mouse wheel resizes the brush within kMinSize..kMaxSize and
 * rebuilds it. m_lastX and m_lastY drive both the feedback position and the skipping of repeated
 * stamps while the mouse is still.
 */
#include "view/tools/ToolImageOverlay.h"

#include "document/DocumentContext.h"

#include "base/ViewHooks.h"
#include "document/CKVDoc.h"
#include "view/tools/MapEditTools.h"

#include <algorithm>
#include <cmath>

namespace kv {

namespace {

constexpr int kTablePoints = 128;
constexpr int kSkippedTail = 2;

struct UnitCircle {
    double c[kTablePoints], s[kTablePoints];
    UnitCircle()
    {
        for (int i = 0; i < kTablePoints; ++i) {
            // Steps of pi/63.5 put point 127 at exactly 2 pi, so the 128 points close the circle,
            // with the first and last both at angle 0.
            c[i] = std::cos(i * M_PI / 63.5);
            s[i] = std::sin(i * M_PI / 63.5);
        }
    }
};

const UnitCircle& Circle()
{
    // Built once on first use and shared by every paint tool.
    static const UnitCircle table;
    return table;
}

} // namespace

// The requested size is clamped into the brush range before the brush is built.
CToolImagePaint::CToolImagePaint(int size) : m_size(std::clamp(size, kMinSize, kMaxSize))
{
    m_colour = 0xFFFFFFFFu;
    m_name = "Paint Tool on Overlay";
    SetStatusText("Tool erases while left mouse button is down");
    LoadToolCursor(kCursorPaintBrush);
    MakeBrush();
}

void CToolImagePaint::MakeBrush()
{
    m_brush = std::make_unique<ImageBrush>();
    m_brush->SetParameters(m_size, m_size, m_flags, m_colour, 0.5f, 1.0f);
}

bool CToolImagePaint::Activate(ToolEvent& event)
{
    if (ToolHost* host = HostOf(event))
        host->SetKeepImage(true);
    m_lastX = event.x;
    m_lastY = event.y;
    DrawFeedback(event);
    return true;
}

bool CToolImagePaint::Deactivate(ToolEvent& event)
{
    EndStroke(event);
    if (ToolHost* host = HostOf(event))
        host->SetKeepImage(false);
    DrawFeedback(event);
    return true;
}

bool CToolImagePaint::OnLButtonDown(ToolEvent& event)
{
    // A second press during a stroke is ignored, so the open step is not begun twice.
    if (m_painting)
        return true;
    // The stroke's one step stays open until the button comes up.
    if (CKVDoc* doc = DocumentOf(event)) {
        doc->BeginStroke();
        if (m_overlay)
            doc->RecordOverlayUndo(*m_overlay, m_name);
    }
    m_painting = 1;
    m_lastX = event.x;
    m_lastY = event.y;
    Stamp(event);
    return true;
}

bool CToolImagePaint::OnMouseMove(ToolEvent& event)
{
    DrawFeedback(event);
    // A stamp is made only when the pixel changed, so holding the mouse still does not stamp the
    // same place again.
    if (m_painting && (event.x != m_lastX || event.y != m_lastY))
        Stamp(event);
    m_lastX = event.x;
    m_lastY = event.y;
    DrawFeedback(event);
    return true;
}

bool CToolImagePaint::OnLButtonUp(ToolEvent& event)
{
    m_lastX = event.x;
    m_lastY = event.y;
    EndStroke(event);
    return true;
}

void CToolImagePaint::EndStroke(ToolEvent& event)
{
    if (!m_painting)
        return;
    // Cleared first, so a second EndStroke (release after deactivation) does nothing.
    m_painting = 0;
    // The step goes again when the stroke changed no pixel; else the world is marked modified.
    if (CKVDoc* doc = DocumentOf(event))
        doc->EndStroke();
}

bool CToolImagePaint::OnMouseWheel(ToolEvent& event)
{
    const int steps = m_wheel.Take(event.wheelDelta, 2);
    // No whole wheel step has built up yet, so neither the size nor the outline changes.
    if (steps == 0)
        return true;
    DrawFeedback(event);
    // The outline is erased at the old size and redrawn at the new one, around the same pixel.
    m_size = std::clamp(m_size + steps, kMinSize, kMaxSize);
    MakeBrush();
    DrawFeedback(event);
    return true;
}

bool CToolImagePaint::Stamp(ToolEvent& event)
{
    double lat = 0.0, lon = 0.0;
    if (!PixelToLatLon(event, event.x, event.y, lat, lon))
        return false;
    CKVDoc* doc = DocumentOf(event);
    // A command ended the stroke (Undo with the button held): the drag stamps no more.
    if (!m_overlay || (doc && !doc->StrokeOpen()))
        return false;
    m_brush->SetColor(m_colour);
    OverlayStampHint stamped;
    m_brush->StampAt(*m_overlay, lat, lon, doc ? &doc->GetSelection() : nullptr, &stamped);
    // The views redraw only what the stamp wrote.
    if (UpdateActiveDocViews(nullptr, kHintOverlayStamped, &stamped) < 0)
        UpdateActiveDocViews(kHintOverlayStamped);
    return true;
}

bool CToolImagePaint::DrawFeedback(ToolEvent& event)
{
    double lat = 0.0, lon = 0.0;
    SurfMap* world = event.world;
    // Around the last mouse pixel (the view's own drawing events carry no position).
    if (!m_overlay || !world || !PixelToLatLon(event, m_lastX, m_lastY, lat, lon))
        return false;
    int gw = 0, gh = 0;
    world->GetGridDims(gw, gh);
    const int ow = std::max(1, m_overlay->width), oh = std::max(1, m_overlay->height);
    // The half-width in grid columns is the overlay's longitude share times half the brush
    // (integer division: size 5 gives 2), scaled from overlay pixels to grid columns. Example:
    // overlay spanning 360 degrees, 1000 wide, grid 2000 wide, size 10: 360*5/360*2 = 10 columns.
    const double hx = (m_overlay->east - m_overlay->west) * (m_size / 2) / 360.0 * (static_cast<double>(gw) / ow);
    const double hy = (m_overlay->north - m_overlay->south) * (m_size / 2) / 180.0 * (static_cast<double>(gh) / oh);
    const int mw = gw / 2, mh = gh / 2;
    if (mw < 1 || mh < 1)
        return false;
    // The mouse's grid column: with gw 2000 (mw 1000), longitude 90 gives 1000 + 500 = 1500.
    const int column = static_cast<int>(mw + mw * lon / 180.0);
    const int row = static_cast<int>(mh + mh * lat / 90.0);
    std::vector<FeedbackPoint> points;
    points.reserve(kTablePoints);
    const UnitCircle& table = Circle();
    for (int i = 0; i < kTablePoints; ++i) {
        const int c = static_cast<int>(table.c[i] * hx + 0.5) + column;
        const int r = static_cast<int>(table.s[i] * hy + 0.5) + row;
        // Each circle point goes back to latitude and longitude; points beyond the globe's range
        // are dropped rather than drawn.
        const double plat = static_cast<double>(r - mh) / mh * 90.0;
        const double plon = static_cast<double>(c - mw) / mw * 180.0;
        int x = 0, y = 0;
        if (plat >= -90.0 && plat <= 90.0 && plon >= -180.0 && plon <= 180.0 && LatLonToPixel(event, plat, plon, x, y))
            points.push_back({x, y});
    }
    // The last two gathered points are left out of the polyline; with two or fewer, nothing is
    // drawn.
    if (points.size() > kSkippedTail && event.canvas) {
        points.resize(points.size() - kSkippedTail);
        event.canvas->XorPolyline(points);
    }
    // Returns false even after drawing.
    return false;
}

std::unique_ptr<MouseTool> MakeImagePaint(const ToolCreateArgs& args) { return std::make_unique<CToolImagePaint>(args.size); }

} // namespace kv
