/*
 * Keeps the map view's current mouse tool and at most one suspended tool. It creates tools from a
 * code that joins an id, size bits and family flags, and passes mouse, key, cursor, context-menu
 * and feedback events to the current tool. Painting amounts per channel live in m_amounts;
 * SyncToolValues turns the current tool's id into a signed value and range, which PaintStroke
 * hands to the brush. Space and Z suspend the current tool for the pan or zoom tool, and releasing
 * the same key resumes it. Each tool event runs inside a ToolActionScope so that the document
 * settles any undo step the event recorded.
 */
#include "view/ViewInput.h"

#include "base/AppSettings.h"
#include "base/Undo.h"
#include "document/CKVDoc.h"
#include "view/tools/MouseTool.h"
#include "view/tools/ToolFactory.h"
#include "world/SurfMap.h"
#include "world/ChannelBound.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace kv {

namespace {

constexpr const char* kTools = "Tools";

// One event of the tool, settled as a command is when it is over (CKVDoc::SettleToolAction):
// the one place where a tool's action that recorded a step marks the world modified, or
// takes the step back when it changed nothing.
class ToolActionScope {
public:
    // The undo serial is taken before the tool's handler runs, and the document settles from it in
    // the destructor, after the handler has returned. A host with no edited document settles
    // nothing.
    explicit ToolActionScope(ToolHost& host) : m_doc(host.EditedDocument()), m_serial(GetUndoList().AddSerial()) {}
    ~ToolActionScope()
    {
        if (m_doc)
            m_doc->SettleToolAction(m_serial);
    }
    ToolActionScope(const ToolActionScope&) = delete;
    ToolActionScope& operator=(const ToolActionScope&) = delete;

private:
    CKVDoc* m_doc;
    unsigned long long m_serial;
};

// Stored amounts are the value x 1000 as a 32-bit integer.
int ToThousandths(double value)
{
    // Example: 1.2345 becomes round(1234.5) = 1235. A NaN or infinite amount is stored as 0, and
    // anything beyond the 32-bit range as INT_MIN or INT_MAX.
    const double scaled = std::round(value * 1000.0);
    if (!std::isfinite(scaled))
        return 0;
    return static_cast<int>(std::clamp(scaled, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// The reverse conversion: 50000 gives 50.0f. The multiply is done in double and then narrowed to
// float.
float FromThousandths(int stored) { return static_cast<float>(stored * 0.001); }

// Which amount a tool id paints with.
enum class Channel { None, Temperature, Rainfall, Offset, Roughness, Water, Climate, Prescale };

// Tool ids on the same channel read and write one shared amount; for example, 3, 4 and 15 all use
// the temperature amount. SyncToolValues decides the sign for each id.
Channel ChannelOf(int id)
{
    switch (id) {
    case 3: case 4: case 15: return Channel::Temperature;
    case 5: case 6: case 16: return Channel::Rainfall;
    case 7: case 8: case 13: return Channel::Offset;
    case 9: case 10: case 14: return Channel::Roughness;
    case 11: return Channel::Water;
    case 12: return Channel::Climate;
    case 36: case 37: case 38: return Channel::Prescale;
    default: return Channel::None;
    }
}

} // namespace

ViewInput::ViewInput(ToolHost& host) : m_host(host) {}

// Both the current and the suspended tool are deactivated before they are released, the current
// one first.
ViewInput::~ViewInput()
{
    ToolEvent event = MakeEvent(kToolMsgNone);
    if (m_tool)
        m_tool->Deactivate(event);
    m_tool.reset();
    if (m_suspended)
        m_suspended->Deactivate(event);
    m_suspended.reset();
}

void ViewInput::ReadProfile(const AppSettings& p)
{
    // Defaults are in thousandths: Temp 1000 reads as 1.0, Ofs 50000 as 50.0 and Water 100000 as
    // 100.0. Only the climate code, the brush presets and the crater size are clamped; the amounts
    // are taken as stored.
    m_amounts.temperature = FromThousandths(p.GetInt(kTools, "Temp", 1000));
    m_amounts.rainfall = FromThousandths(p.GetInt(kTools, "Rain", 1000));
    m_amounts.roughness = FromThousandths(p.GetInt(kTools, "Scale", 100));
    m_amounts.offset = FromThousandths(p.GetInt(kTools, "Ofs", 50000));
    m_amounts.water = FromThousandths(p.GetInt(kTools, "Water", 100000));
    m_amounts.prescale = FromThousandths(p.GetInt(kTools, "PreOfs", 10));
    m_amounts.climate = std::clamp(p.GetInt(kTools, "Clim", 0), -1, kMaxClimateCode);
    presetXL = std::clamp(p.GetInt(kTools, "XL", 31), 0, kMaxBrushSize);
    presetLG = std::clamp(p.GetInt(kTools, "LG", 20), 0, kMaxBrushSize);
    presetSM = std::clamp(p.GetInt(kTools, "SM", 10), 0, kMaxBrushSize);
    presetXS = std::clamp(p.GetInt(kTools, "XS", 3), 0, kMaxBrushSize);
    // Crater is stored in thousandths too: 500000 gives 500.0 before the clamp to the crater size
    // limits.
    craterSize = std::clamp(p.GetInt(kTools, "Crater", 500000) * 0.001, kMinCraterSize, kMaxCraterSize);
    // The step is written under "dSea"; older profiles only have "Sea".
    seaStep = static_cast<float>(p.GetInt(kTools, "dSea", p.GetInt(kTools, "Sea", 5)));
}

// Amounts are written in the same thousandths. The sea step is written as a truncated whole number
// under dSea only, so 2.7 is stored as 2 and a non-finite step as 5.
void ViewInput::WriteProfile(const AppSettings& p) const
{
    p.WriteInt(kTools, "Temp", ToThousandths(m_amounts.temperature));
    p.WriteInt(kTools, "Rain", ToThousandths(m_amounts.rainfall));
    p.WriteInt(kTools, "Scale", ToThousandths(m_amounts.roughness));
    p.WriteInt(kTools, "Ofs", ToThousandths(m_amounts.offset));
    p.WriteInt(kTools, "Water", ToThousandths(m_amounts.water));
    p.WriteInt(kTools, "PreOfs", ToThousandths(m_amounts.prescale));
    p.WriteInt(kTools, "Clim", m_amounts.climate);
    p.WriteInt(kTools, "XL", presetXL);
    p.WriteInt(kTools, "LG", presetLG);
    p.WriteInt(kTools, "SM", presetSM);
    p.WriteInt(kTools, "XS", presetXS);
    p.WriteInt(kTools, "Crater", ToThousandths(craterSize));
    const double sea = std::isfinite(seaStep) ? std::clamp<double>(seaStep, INT_MIN, INT_MAX) : 5.0;
    p.WriteInt(kTools, "dSea", static_cast<int>(sea));
}

int ViewInput::CurrentCode() const { return m_tool ? m_tool->GetId() : 0; }

// Only the size bits of the argument count; anything other than XL, LG or XS gives the small
// preset.
int ViewInput::SizePreset(int sizeBits) const
{
    switch (sizeBits & kSizeMask) {
    case kSizeXL: return presetXL;
    case kSizeLG: return presetLG;
    case kSizeXS: return presetXS;
    default: return presetSM;
    }
}

double ViewInput::CraterRadiusDegrees() const
{
    const double size = std::max(craterSize, kMinCraterForRadius);
    const SurfMap* world = const_cast<ToolHost&>(m_host).World();
    const double circumference = world ? world->circumference : 40233.60049724579;
    if (!(circumference > 0.0))
        return 0.0;
    return size / (circumference / 360.0) * 0.5;
}

// Every event carries the host's world, options bar, window and feedback target, and each caller
// then fills in its own message-specific fields.
ToolEvent ViewInput::MakeEvent(int message) const
{
    ToolEvent event;
    event.message = message;
    event.world = m_host.World();
    event.view = const_cast<ViewInput*>(this);
    event.optionsBar = m_host.OptionsBar();
    event.window = m_host.Window();
    event.canvas = m_host.FeedbackTarget();
    return event;
}

void ViewInput::CreateFirstTool(bool startupFile)
{
    // The no-action tool's code carries the extra-large bits; the current size stays small,
    // so the first paint tool chosen takes the small preset.
    m_sizeBits = kSizeSM;
    CreateAndFinish(startupFile ? (kSizeSM | kStartupTool) : (kSizeXL | kNoTool), 0.0);
}

// A negative sizeBits keeps the current size, and a negative id reuses the current code without
// its size bits. An id of 0 with a tool suspended resumes that tool, which brings back its own
// size bits. With `suspend`, the current tool is suspended only when none is suspended yet;
// otherwise the current tool is simply replaced.
bool ViewInput::SetTool(int id, int sizeBits, bool suspend, double argument)
{
    // Another tool ends the start-up guide (and gives the window its size back).
    if (m_host.StartupFileActive())
        m_host.ClearStartupFile();
    if (sizeBits < 0)
        sizeBits = m_sizeBits;
    if (id < 0)
        id = CurrentCode() & ~kSizeMask;
    m_sizeBits = sizeBits;
    ToolEvent event = MakeEvent(kToolMsgNone);

    if (id == 0 && m_suspended) {
        if (m_tool)
            m_tool->Deactivate(event);
        m_tool = std::move(m_suspended);
        m_sizeBits = m_tool->GetId() & kSizeMask;
        m_tool->Resume(event);
        SyncToolValues();
        m_host.SetStatusText(m_tool->GetStatusText());
        return true;
    }

    int code = sizeBits | id;
    if (suspend && !m_suspended && m_tool) {
        m_tool->Suspend(event);
        m_suspended = std::move(m_tool);
        return CreateAndFinish(code, argument);
    }
    // Choosing the current tool again with the same code clears the low twelve bits before it is
    // made again. SetToolSize and RebuildTool set the tool's id to 0 first, so this rule does not
    // catch them.
    if (!suspend && m_tool && code == m_tool->GetId())
        code &= static_cast<int>(0xFFFFF000u);
    if (m_tool)
        m_tool->Deactivate(event);
    m_tool.reset();
    return CreateAndFinish(code, argument);
}

// The tool that CreateMouseTool puts in m_tool is given the full code, synced, activated and made
// to show its status text, in that order. The call's result only reports whether the code was
// known.
bool ViewInput::CreateAndFinish(int code, double argument)
{
    const int id = code & kIdMask;
    ToolCreateArgs args;
    args.code = code;
    args.size = SizePreset(code);
    // A crater tool with argument 0 takes its radius from the crater size; any other argument is
    // passed on as given.
    args.argument = id == kCraterTool && argument == 0.0 ? CraterRadiusDegrees() : argument;
    const SurfMap* world = m_host.World();
    // With no world, spherical mapping is assumed.
    args.spherical = !world || world->sphericalMapping != 0;
    args.zoomWindowStyle = m_host.ZoomWindowStyle();
    args.window = m_host.Window();
    const bool known = CreateMouseTool(args, m_tool);
    m_tool->SetId(code);
    SyncToolValues();
    ToolEvent event = MakeEvent(kToolMsgNone);
    m_tool->Activate(event);
    m_host.SetStatusText(m_tool->GetStatusText());
    // For a painting tool whose id has a brush record in use, the record is applied last, after
    // activation.
    if ((code & kPaintingFamily) && id != 0 && m_host.BrushRecordInUse(id))
        m_host.ApplyBrushRecord(*m_tool, id);
    return known;
}

// Only painting-family tools have sizes. The brush record's size follows the preset for the new
// size bits.
void ViewInput::SetToolSize(int sizeBits)
{
    const int code = CurrentCode();
    if (!(code & kPaintingFamily))
        return;
    const int id = code & kIdMask;
    if (id != 0 && m_host.BrushRecordInUse(id))
        m_host.SetBrushRecordSize(id, SizePreset(sizeBits));
    // Selected again with the new size: the same-tool rule must not apply.
    m_tool->SetId(0);
    SetTool(code & ~kSizeMask, sizeBits & kSizeMask);
}

void ViewInput::RebuildTool()
{
    const int code = CurrentCode();
    // Nothing is rebuilt when there is no tool, or when the current tool's id is 0 while another
    // tool is suspended.
    if (!m_tool || ((code & kIdMask) == 0 && m_suspended))
        return;
    // Its code is cleared first, so the same-tool rule does not apply.
    m_tool->SetId(0);
    SetTool(code & ~kSizeMask, code & kSizeMask);
}

void ViewInput::DropOverlayTool()
{
    // A suspended overlay tool is first resumed by SetTool(0). The second test then finds it
    // current, and SetTool(0) replaces it with a tool of id 0 at the current size.
    if (m_suspended && (m_suspended->GetId() & kOverlayTool))
        SetTool(0);
    if (m_tool && (CurrentCode() & kOverlayTool))
        SetTool(0);
}

// The sign of the value comes from the tool id. Example: with a temperature amount of 1.0, tool 3
// gets -1.0 and tools 4 and 15 get +1.0, both within -1000..1000. An id that is not listed keeps
// the previous value and range.
void ViewInput::SyncToolValues()
{
    const int id = CurrentCode() & kIdMask;
    const ToolAmounts& a = m_amounts;
    auto set = [this](float value, float minimum, float maximum) {
        m_value = value;
        m_minimum = minimum;
        m_maximum = maximum;
    };
    switch (id) {
    case 3: set(-a.temperature, -1000.0f, 1000.0f); break;
    case 4: case 15: set(a.temperature, -1000.0f, 1000.0f); break;
    case 5: set(-a.rainfall, -2500.0f, 2500.0f); break;
    case 6: case 16: set(a.rainfall, -2500.0f, 2500.0f); break;
    case 7: set(-a.offset, -kChannelBound, kChannelBound); break;
    case 8: case 13: set(a.offset, -kChannelBound, kChannelBound); break;
    case 9: case 14: set(a.roughness, 0.0f, 500.0f); break;
    case 10: set(-a.roughness, 0.0f, 500.0f); break;
    case 11: set(a.water, -kChannelBound, kChannelBound); break;
    case 12: set(static_cast<float>(a.climate), 0.0f, static_cast<float>(kMaxClimateCode)); break;
    case 36: set(-a.prescale, -kChannelBound, kChannelBound); break;
    case 37: case 38: set(a.prescale, -kChannelBound, kChannelBound); break;
    default: break;
    }
    // An overlay tool takes the active overlay's opacity as the colour's top byte: 128 gives 0x80,
    // and values outside 0..255 are clamped. When the host reports no opacity, the alpha stays as
    // it was.
    if (m_tool && (CurrentCode() & kOverlayTool)) {
        int alpha = 255;
        if (m_host.ActiveOverlayOpacity(alpha))
            m_drawingColour = (m_drawingColour & 0x00FFFFFFu) | (static_cast<uint32_t>(std::clamp(alpha, 0, 255)) << 24);
        m_host.GiveOverlayTool(*m_tool, m_drawingColour);
    }
}

// The value goes to the amount of the id's channel, so every tool on that channel shares it; for
// climate it is truncated to an integer. m_value takes the value as given, even for an id with no
// channel.
void ViewInput::SetToolAmount(int code, float value)
{
    switch (ChannelOf(code & kIdMask)) {
    case Channel::Temperature: m_amounts.temperature = value; break;
    case Channel::Rainfall: m_amounts.rainfall = value; break;
    case Channel::Offset: m_amounts.offset = value; break;
    case Channel::Roughness: m_amounts.roughness = value; break;
    case Channel::Water: m_amounts.water = value; break;
    case Channel::Climate: m_amounts.climate = static_cast<int>(value); break;
    case Channel::Prescale: m_amounts.prescale = value; break;
    case Channel::None: break;
    }
    m_value = value;
}

float ViewInput::AmountFor(int code) const
{
    switch (ChannelOf(code & kIdMask)) {
    case Channel::Temperature: return m_amounts.temperature;
    case Channel::Rainfall: return m_amounts.rainfall;
    case Channel::Offset: return m_amounts.offset;
    case Channel::Roughness: return m_amounts.roughness;
    case Channel::Water: return m_amounts.water;
    case Channel::Climate: return static_cast<float>(m_amounts.climate);
    case Channel::Prescale: return m_amounts.prescale;
    case Channel::None: break;
    }
    return 0.0f;
}

// The brush gets the value and range left by the last SyncToolValues or SetToolAmount before the
// host paints.
bool ViewInput::PaintStroke(int code, int x, int y, bool press, ChannelBrush& brush)
{
    brush.SetValue(m_value);
    brush.SetRange(m_minimum, m_maximum);
    return m_host.PaintStroke(code, x, y, press, brush);
}

CursorInfo ViewInput::EvaluateAt(double latitude, double longitude)
{
    CursorInfo info;
    info.onMap = true;
    info.latitude = latitude;
    info.longitude = longitude;
    m_host.EvaluatePoint(info);
    return info;
}

// Off the map, the coordinates are reset to 0 and the point is not evaluated; the info is stored
// and shown either way.
void ViewInput::UpdateCursorInfo(int x, int y)
{
    CursorInfo info;
    info.x = x;
    info.y = y;
    info.onMap = m_host.PixelToLatLon(x, y, info.latitude, info.longitude);
    if (!info.onMap)
        info.latitude = info.longitude = 0.0;
    else
        m_host.EvaluatePoint(info);
    m_cursor = info;
    m_host.ShowCursorInfo(m_cursor);
}

// Cursor info is updated for every mouse event, even with no tool. The scope ends after the
// handler returns, so a step the handler recorded is settled once per event. The wheel delta is
// clamped to 16 bits, so 40000 becomes 32767.
bool ViewInput::OnMouse(int message, unsigned keyFlags, int x, int y, int wheelDelta)
{
    UpdateCursorInfo(x, y);
    if (!m_tool)
        return false;
    const ToolActionScope action(m_host);
    ToolEvent event = MakeEvent(message);
    event.keyFlags = keyFlags;
    event.x = x;
    event.y = y;
    event.wheelDelta = static_cast<int16_t>(std::clamp(wheelDelta, -32768, 32767));
    switch (message) {
    case kToolMsgLButtonDown: return m_tool->OnLButtonDown(event);
    case kToolMsgLButtonUp: return m_tool->OnLButtonUp(event);
    case kToolMsgRButtonDown: return m_tool->OnRButtonDown(event);
    case kToolMsgRButtonUp: return m_tool->OnRButtonUp(event);
    case kToolMsgMouseMove: return m_tool->OnMouseMove(event);
    case kToolMsgMouseWheel: return m_tool->OnMouseWheel(event);
    default: return false;
    }
}

bool ViewInput::OnKeyDown(int keyCode, bool autoRepeat)
{
    (void)autoRepeat;
    const int id = CurrentCode() & kIdMask;
    // Space and Z switch to the pan or zoom tool with suspend, outside any action scope. A repeat
    // while that tool is already current falls through to the tool itself.
    if (keyCode == kKeySpace && id != kPanTool) {
        SetTool(kPanTool, -1, true);
        return true;
    }
    if (keyCode == kKeyZ && id != kZoomTool) {
        SetTool(kZoomTool, -1, true);
        return true;
    }
    if (!m_tool)
        return false;
    const ToolActionScope action(m_host);
    ToolEvent event = MakeEvent(kToolMsgKeyDown);
    event.keyCode = keyCode;
    return m_tool->OnKeyDown(event);
}

bool ViewInput::OnKeyUp(int keyCode, bool autoRepeat)
{
    // A held key repeats as release-press pairs: only the real release counts.
    if (autoRepeat)
        return true;
    const int id = CurrentCode() & kIdMask;
    // Only the release of the key that suspended the tool resumes it; releasing Space while the
    // zoom tool is current goes to the tool instead.
    if (m_suspended && ((keyCode == kKeySpace && id == kPanTool) || (keyCode == kKeyZ && id == kZoomTool))) {
        SetTool(0);
        return true;
    }
    if (!m_tool)
        return false;
    const ToolActionScope action(m_host);
    ToolEvent event = MakeEvent(kToolMsgKeyUp);
    event.keyCode = keyCode;
    return m_tool->OnKeyUp(event);
}

bool ViewInput::OnSetCursor()
{
    if (!m_tool)
        return false;
    ToolEvent event = MakeEvent(kToolMsgNone);
    return m_tool->SetCursor(event);
}

void ViewInput::OnContextMenu(int x, int y, bool fromKeyboard)
{
    // A context menu opened from the keyboard appears at (5, 5). When the tool handles the event,
    // the host's own menu is not shown.
    if (fromKeyboard) {
        x = 5;
        y = 5;
    }
    if (m_tool) {
        const ToolActionScope action(m_host);
        ToolEvent event = MakeEvent(kToolMsgContextMenu);
        event.x = x;
        event.y = y;
        if (m_tool->OnContextMenu(event, x, y))
            return;
    }
    m_host.ShowContextMenu(x, y);
}

bool ViewInput::DrawFeedback(FeedbackCanvas& canvas)
{
    if (!m_tool)
        return false;
    ToolEvent event = MakeEvent(kToolMsgNone);
    // The canvas passed here replaces the host's feedback target in the event.
    event.canvas = &canvas;
    return m_tool->DrawFeedback(event);
}

} // namespace kv
