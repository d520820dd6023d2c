/*
 * Pages through the start-up guide. HitTest reads the host's current page and finds which of its
 * three rectangles holds a point. A mouse move turns that result into a cursor. A left-button
 * release steps the host's page number or clears the start-up file.
 */
#include "view/tools/CToolStartup.h"

#include "view/ViewInput.h"

namespace kv {

CToolStartup::~CToolStartup()
{
    if (ToolWindow* window = GetWindow())
        window->ApplyCursor(kCursorArrow);
}

int CToolStartup::HitTest(ToolHost& host, int x, int y)
{
    StartupPage page;
    if (host.ReadStartupPage(host.GetStartupLine(), page) != 0)
        return kNone;
    if (page.next.Contains(x, y))
        return kNext;
    if (page.previous.Contains(x, y))
        return kPrevious;
    if (page.close.Contains(x, y))
        return kClose;
    return kNone;
}

bool CToolStartup::OnMouseMove(ToolEvent& event)
{
    if (!event.view)
        return false;
    // Indexed by the Hit value, so the order must follow the enum: 0 arrow, 1 previous, 2 next, 3
    // close.
    static const int kCursors[] = {kCursorArrow, kCursorStartupPrevious, kCursorStartupNext, kCursorStartupClose};
    ChangeCursor(kCursors[HitTest(event.view->Host(), event.x, event.y)]);
    return true;
}

bool CToolStartup::OnLButtonUp(ToolEvent& event)
{
    if (!event.view)
        return false;
    ToolHost& host = event.view->Host();
    const int line = host.GetStartupLine();
    switch (HitTest(host, event.x, event.y)) {
    case kPrevious:
        // Page 0 has nothing before it, so the click is still handled but the line stays.
        if (line > 0)
            host.SetStartupLine(line - 1);
        return true;
    case kNext: {
        StartupPage page;
        // Next moves on only when page line+1 can be read, so the last page stays shown.
        if (host.ReadStartupPage(line + 1, page) == 0)
            host.SetStartupLine(line + 1);
        return true;
    }
    case kClose:
        host.ClearStartupFile();
        return true;
    default:
        return false;
    }
}

bool CToolStartup::OnKeyDown(ToolEvent& event)
{
    if (!event.view || event.keyCode != kKeyEscape)
        return false;
    ToolHost& host = event.view->Host();
    // A negative line means no guide is shown, so Esc is left for others to handle.
    if (host.GetStartupLine() < 0)
        return false;
    host.ClearStartupFile();
    return true;
}

} // namespace kv
