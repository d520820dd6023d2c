/*
 * Routes the map view's command ids to the view, the document and the host. Update works out each
 * id's enabled and checked state from the view, the document's selection, overlays and climate
 * grids, and the host's dialogs and windows. OnCommand asks Update first, so a disabled command
 * does nothing, then opens a settle scope on the document and dispatches. Shader commands are
 * turned into shader ids by ShaderOfCommand; most others go straight to the view or host, and
 * those with dialogs or overlay edits use the private helpers below.
 */
#include "view/ViewCommands.h"

#include "base/MessageService.h"
#include "base/Undo.h"
#include "base/ViewHooks.h"
#include "base/color/ColorChooser.h"
#include "base/raster/ImageCodecs.h"
#include "document/CKVDoc.h"
#include "document/DocumentServices.h"
#include "shading/ShaderIds.h"
#include "shading/ShaderRegistry.h"
#include "shading/Shaders.h"
#include "view/CKVView.h"
#include "view/ViewCommandIds.h"
#include "view/ViewInput.h"

namespace kv {

namespace {

using namespace viewcmd;

// Update hints for the views: 1 makes the full preparation of the image that the background hatch
// needs, and 13 is sent after overlay pixels or overlay visibility change.
constexpr int kHintRedraw = 1;
constexpr int kHintOverlays = 13;
// Top byte set to 255 for an opaque colour; the red, green and blue stay in the low three bytes,
// which the 0x00FFFFFF masks below keep.
constexpr uint32_t kOpaque = 0xFF000000u;

// The display modes of the selection: its mask, or its outline.
constexpr int kSelectionMask = 0;
// Both values are compared with the view's SelectionDisplayMode, so at most one of Show Select
// Mask and Show Outline is checked at a time.
constexpr int kSelectionOutline = 1;

} // namespace

// The view, document and host are held by reference and must outlive this object. Without `input`,
// Set Overlay Colour does nothing and Fill uses opaque black.
ViewCommands::ViewCommands(CKVView& view, CKVDoc& document, ViewCommandHost& host, ViewInput* input)
    : m_view(view), m_doc(document), m_host(host), m_input(input)
{
}

// Only the nine view-shader commands map to a shader. HasCommand, Update and OnCommand test for a
// result of 0 or more to tell shader commands from the rest.
int ViewCommands::ShaderOfCommand(int id)
{
    switch (id) {
    case kShowAltitude: return kShaderAltitude;
    case kShowClimate: return kShaderClimate;
    case kShowRainfall: return kShaderRainfall;
    case kShowTemperature: return kShaderTemperature;
    case kShowGaia: return kShaderGaia;
    case kShowNormalMap: return kShaderNormalMap;
    case kShowBumpMap: return kShaderBumpMap;
    case kTexturedClimate: return kShaderTexClimate;
    case kShowImageClimate: return kShaderImgClimate;
    default: return -1;
    }
}

// Shader commands are recognised through ShaderOfCommand. An id handled in OnCommand's switch but
// missing from this list is reported as not being a command of the view.
bool ViewCommands::HasCommand(int id) const
{
    if (ShaderOfCommand(id) >= 0)
        return true;
    switch (id) {
    case kNextWorld: case kPreviousWorld: case kChangeProjection: case kBackground: case kGridSettings:
    case kShowSelectMask: case kShowOutline: case kViewWindow: case kAltColorConversion: case kShowOverlayWindow:
    case kSetOverlayColor: case kFillSelection: case kEraseSelection: case kHideAllOverlays:
    case kWorldSettings: case kLightingAndColor:
    case kGlobeQuit: case kGlobeCancel: case kGlobeHelp:
    case kZoomExtents: case kZoomIn: case kZoomOut: case kZoomPrior:
    case kPanDown: case kPanLeft: case kPanRight: case kPanUp:
    case kCentreDown: case kCentreLeft: case kCentreRight: case kCentreUp:
    case kAddView:
        return true;
    default:
        return false;
    }
}

// Both grids must exist. A world with only one of them disables Show Climate, Show Rainfall and
// Show Temperature alike.
bool ViewCommands::HasClimateData(const CKVDoc& document)
{
    const SurfMap& world = document.GetWorld();
    return world.grids[kChannelTemperature] != nullptr && world.grids[kChannelRainfall] != nullptr;
}

bool ViewCommands::HasActiveOverlay() const { return m_doc.GetOverlays().GetActive() != nullptr; }

// A default state is enabled, not checkable and unchecked. So ids without a case here are always
// enabled: next and previous world, background, overlay colour, hide all, the Globe Tools buttons,
// and zoom and pan except Zoom Prior.
ViewCommandState ViewCommands::Update(int id) const
{
    ViewCommandState state;
    const int shader = ShaderOfCommand(id);
    // Every shader command is a check item, checked while it is the view's shader. Only the three
    // shaders that need climate data can be disabled.
    if (shader >= 0) {
        state.checkable = true;
        state.checked = m_view.GetShader() == shader;
        if (id == kShowClimate || id == kShowRainfall || id == kShowTemperature)
            state.enabled = HasClimateData(m_doc);
        return state;
    }
    switch (id) {
    case kChangeProjection: state.enabled = m_host.HasProjectionDialog(); break;
    case kGridSettings: state.enabled = m_host.HasGridDialog(); break;
    case kShowSelectMask:
    case kShowOutline:
        state.enabled = m_doc.GetSelection().IsActive();
        state.checkable = true;
        state.checked = m_view.SelectionDisplayMode() == (id == kShowSelectMask ? kSelectionMask : kSelectionOutline);
        break;
    case kViewWindow:
        state.enabled = m_host.HasViewWindow();
        state.checkable = true;
        state.checked = m_host.ViewWindowVisible();
        break;
    case kAltColorConversion:
        state.enabled = m_host.HasAltColorWindow();
        state.checkable = true;
        state.checked = m_host.AltColorWindowVisible();
        break;
    case kShowOverlayWindow: state.enabled = m_host.HasOverlayWindow(); break;
    case kFillSelection:
    case kEraseSelection: state.enabled = HasActiveOverlay(); break;
    case kWorldSettings:
        state.enabled = m_host.HasWorldSettings();
        state.checkable = true;
        state.checked = m_host.WorldSettingsVisible();
        break;
    case kLightingAndColor:
        state.enabled = m_host.HasLightingAndColor();
        state.checkable = true;
        state.checked = m_host.LightingAndColorVisible();
        break;
    // Zoom Prior needs at least one entry in the view's zoom history.
    case kZoomPrior: state.enabled = m_view.HistoryCount() > 0; break;
    case kAddView: state.enabled = true; break;
    default: break;
    }
    return state;
}

// Example: with overlays defined but none active, Update disables Erase Selection, yet it still
// reaches FillOrErase(false), which shows kNoActiveOverlayMessage.
void ViewCommands::OnCommand(int id)
{
    // A command whose dialog or window is not there, or a climate shader without climate
    // data, does nothing even when reached; the fill and erase commands explain themselves.
    if (!Update(id).enabled && id != kFillSelection && id != kEraseSelection)
        return;
    // A step the command recorded is settled as the document's commands are: taken back
    // when it changed nothing, else the world is marked modified.
    const CommandStepScope settle(m_doc);
    const int shader = ShaderOfCommand(id);
    // Image climate is tested before the general shader branch because ShaderOfCommand maps it
    // too; it goes through its dialog rather than a plain shader switch.
    if (id == kShowImageClimate) {
        ShowImageClimate();
        return;
    }
    if (shader >= 0) {
        SelectShader(shader);
        return;
    }
    switch (id) {
    case kNextWorld: StepWorld(1); break;
    case kPreviousWorld: StepWorld(-1); break;
    case kChangeProjection: ChangeProjection(); break;
    case kBackground: ChangeBackground(); break;
    case kGridSettings: ChangeGrids(); break;
    case kShowSelectMask:
    case kShowOutline:
        m_view.SetSelectionDisplayMode(id == kShowSelectMask ? kSelectionMask : kSelectionOutline);
        m_view.OnUpdate(kHintSelectionChanged);
        break;
    case kViewWindow: m_host.ToggleViewWindow(); break;
    case kAltColorConversion: m_host.ToggleAltColorWindow(); break;
    case kShowOverlayWindow:
        // Toggles the overlay dialog: it is hidden while visible, otherwise shown.
        m_doc.GetOverlays().ShowDialog(m_doc.GetOverlays().IsDialogVisible() ? 0 : 5);
        break;
    case kSetOverlayColor: SetOverlayColour(); break;
    case kFillSelection: FillOrErase(true); break;
    case kEraseSelection: FillOrErase(false); break;
    case kHideAllOverlays: HideAllOverlays(); break;
    case kWorldSettings: m_host.ToggleWorldSettings(); break;
    case kLightingAndColor: m_host.ToggleLightingAndColor(); break;
    case kGlobeQuit: m_host.CloseMainWindowNow(); break;
    case kGlobeCancel: m_host.PostCloseMainWindow(); break;
    case kGlobeHelp: m_host.ShowHelp(kGlobeHelpContext); break;
    case kZoomExtents: m_view.ZoomExtents(); break;
    case kZoomIn: m_view.ZoomIn(); break;
    case kZoomOut: m_view.ZoomOut(); break;
    case kZoomPrior: m_view.ZoomPrior(); break;
    case kPanDown: m_view.PanStep(0, 1); break;
    case kPanLeft: m_view.PanStep(-1, 0); break;
    case kPanRight: m_view.PanStep(1, 0); break;
    case kPanUp: m_view.PanStep(0, -1); break;
    case kCentreDown: m_view.MoveCentreStep(-1, 0); break;
    case kCentreLeft: m_view.MoveCentreStep(0, -1); break;
    case kCentreRight: m_view.MoveCentreStep(0, 1); break;
    case kCentreUp: m_view.MoveCentreStep(1, 0); break;
    case kAddView: AddView(); break;
    default: break;
    }
}

// Choosing the shader already shown returns before the modified mark, so clicking a checked shader
// command again does not make the document ask to be saved.
void ViewCommands::SelectShader(int shaderId)
{
    if (m_view.GetShader() == shaderId)
        return;
    m_view.SetShader(shaderId);
    // The world file keeps the shader.
    m_doc.SetModifiedFlag(true);
    m_view.OnUpdate(kHintRedraw);
}

void ViewCommands::ShowImageClimate()
{
    // The dialog sets the shader's image on OK; OK or Cancel, the image named then decides.
    auto* shader = dynamic_cast<Shader_ImgClimate*>(GetShaderRegistry().GetShader(kShaderImgClimate));
    // The registry's entry must be the image-climate shader type; otherwise the command does
    // nothing.
    if (!shader)
        return;
    ImageClimateValues values;
    values.shader = shader;
    values.climate = m_doc.GetWorld().GetClimateParms();
    GetCommandDialogs().ImageClimate(values);
    int enabled = 0;
    std::string path;
    shader->GetImage(enabled, path);
    // With no image named after the dialog, the message is shown and neither the view's shader nor
    // the modified mark changes.
    if (path.empty()) {
        ShowMessage(kNoImageMessage);
        return;
    }
    // The switch and the modified mark happen only when the view was not already using this
    // shader.
    if (m_view.GetShader() != kShaderImgClimate) {
        m_view.SetShader(kShaderImgClimate);
        m_doc.SetModifiedFlag(true);
    }
    // A picture that no longer loads leaves the shader's current one; the picture the
    // dialog's OK just gave the shader is not read again.
    std::string reason;
    if (!shader->UsesPictureOf(path) && shader->SetImage(1, path, &reason) < 0)
        ShowMessage(ImageReadMessage(path, reason));
    m_view.OnUpdate(kHintRedraw);
}

// A modified world is replaced only after the user agrees. The render worker is stopped before the
// document changes its world, since document changes must wait for the worker. The world settings
// window is refreshed once the new world is in place.
void ViewCommands::StepWorld(int step)
{
    if (m_doc.IsModified() && !AskYesNo(kChangeWorldQuestion))
        return;
    m_view.StopRenderWorker();
    m_doc.StepWorld(step);
    m_host.RefreshWorldSettings();
}

// The dialog edits a copy, so Cancel leaves the view's projection untouched. On OK the render
// worker is stopped before the projection is replaced, and then the image is prepared again.
void ViewCommands::ChangeProjection()
{
    ViewBusyHold busy(m_view);
    ProjectionParms copy = m_view.Projection();
    if (!m_host.RunProjectionDialog(copy, m_doc.GetWorld(), m_view.Light()))
        return;
    m_view.StopRenderWorker();
    m_view.Projection() = copy;
    m_view.OnUpdate(kHintRedraw);
}

void ViewCommands::ChangeBackground()
{
    ViewBusyHold busy(m_view);
    const ViewSettings& settings = m_view.Settings();
    // The dialog starts from the view's current pattern and colours; Cancel changes nothing.
    BackgroundValues values;
    values.pattern = settings.hatchIndex;
    values.foreground = settings.hatchColor;
    values.background = settings.backgroundColor;
    if (!GetCommandDialogs().Background(values))
        return;
    m_view.SetHatch(values.pattern, values.foreground, values.background);
    // The hatch is drawn into the image only by a full preparation: a restart of the
    // passes alone would leave the old background on screen.
    m_view.OnUpdate(kHintRedraw);
}

void ViewCommands::ChangeGrids()
{
    ViewBusyHold busy(m_view);
    CRectGrid copy = m_doc.GetRectGrid();
    // OK with unchanged values returns just as Cancel does, so the document is not marked
    // modified. Otherwise the copy replaces the document's grid, the grid layer is redrawn and the
    // view is told with the selection-changed hint.
    if (!m_host.RunGridDialog(copy) || copy.SameValues(m_doc.GetRectGrid()))
        return;
    m_doc.GetRectGrid() = copy;
    m_doc.SetModifiedFlag();
    m_view.RedrawGridLayer();
    m_view.OnUpdate(kHintSelectionChanged);
}

// The chooser sees and returns only red, green and blue; the drawing colour's alpha byte is kept.
// Example: drawing colour 0x80112233 and a picked 0x445566 give 0x80445566. Without an input
// object, or on Cancel, nothing changes.
void ViewCommands::SetOverlayColour()
{
    if (!m_input)
        return;
    uint32_t colour = m_input->DrawingColour() & 0x00FFFFFFu;
    if (!GetColorChooser().PickSystemColor(colour))
        return;
    m_input->SetDrawingColour((m_input->DrawingColour() & kOpaque) | (colour & 0x00FFFFFFu));
    m_input->SyncToolValues();
}

// Fill paints the selection on the active overlay with the drawing colour made opaque; Erase
// writes colour 0. Example: drawing colour 0x40AABBCC fills as 0xFFAABBCC.
void ViewCommands::FillOrErase(bool fill)
{
    ImageOverlayList& overlays = m_doc.GetOverlays();
    if (overlays.Count() == 0) {
        ShowMessage(kNoOverlaysMessage);
        return;
    }
    ImageOverlay* overlay = overlays.GetActive();
    if (!overlay) {
        ShowMessage(kNoActiveOverlayMessage);
        return;
    }
    uint32_t colour = 0;
    if (fill) {
        if (m_input) {
            m_input->SyncToolValues();
            colour = (m_input->DrawingColour() & 0x00FFFFFFu) | kOpaque;
        } else {
            colour = kOpaque;
        }
    }
    // The command's settle takes the step back when no pixel changed, else marks the world.
    m_doc.RecordOverlayUndo(*overlay, fill ? kFillStep : kEraseStep);
    {
        // The overlay lock is held only while the pixels change.
        std::lock_guard<std::recursive_mutex> lock(OverlayLock());
        overlay->FillSelection(colour, &m_doc.GetSelection());
    }
    m_view.OnUpdate(kHintOverlays);
}

// Any overlay tool, current or suspended, is dropped before the active overlay is cleared, and the
// tool values are synced after that, so the remaining tool sees no active overlay. Every view of
// the document is updated, not only this one.
void ViewCommands::HideAllOverlays()
{
    if (m_input)
        m_input->DropOverlayTool();
    m_doc.GetOverlays().SetActive(nullptr);
    m_view.SetActiveOverlay(nullptr);
    if (m_input)
        m_input->SyncToolValues();
    {
        std::lock_guard<std::recursive_mutex> lock(OverlayLock());
        m_doc.GetOverlays().SetAllVisible(false);
    }
    m_doc.UpdateAllViews(nullptr, kHintOverlays);
}

bool ViewCommands::AddView()
{
    std::string name;
    if (!m_host.AskViewName(name))
        return false;
    // The saved view is built from this view's current state and stored in this view's settings.
    m_view.Settings().savedViews.Add(m_view.MakeViewInfo(name));
    m_host.RefillViewWindow();
    m_doc.SetModifiedFlag(true);
    return true;
}

} // namespace kv
