/*
 * Implements the logic of the two Find Rivers dialogs. The resolution dialog ties a width to a
 * preset radio button or to "Custom". The threshold dialog turns a slider position into a fraction
 * of the selected grid's value range. That cut, the chosen colour and the exclusion mask (built at
 * most once) redraw the preview overlay on each change. OK erases the document's rivers and routes
 * new ones into its list. Cut depends on the flow and reach ranges that OnInitDialog reads.
 */
#include "document/RiverDialogs.h"

#include "base/AppSettings.h"
#include "base/Progress.h"
#include "base/color/ColorChooser.h"
#include "base/layers/ImageOverlay.h"
#include "document/CKVDoc.h"
#include "document/DocumentContext.h"
#include "platform/CLocale.h"
#include "world/RiverGrids.h"

#include <algorithm>
#include <cmath>

namespace kv {

namespace {

constexpr int kDefaultMaxTinySegments = 200;

int MaxTinySegments()
{
    // A stored value of zero or below falls back to 200.
    const int value = GetAppSettings().GetInt("Settings", "MaxTinySegments", kDefaultMaxTinySegments);
    return value < 1 ? kDefaultMaxTinySegments : value;
}

} // namespace

// ---- CRiverEditSizeDlg ----

CRiverEditSizeDlg::CRiverEditSizeDlg(int initialWidth) : width(initialWidth), custom(true)
{
    // The width is custom unless it equals a preset width: 1024 checks Medium, while 1500 stays
    // Custom.
    for (const Preset& p : kPresets)
        if (p.width == initialWidth)
            custom = false;
}

int CRiverEditSizeDlg::CheckedControl() const
{
    // While the custom flag is set, Custom stays checked even when the width matches a preset.
    if (!custom)
        for (const Preset& p : kPresets)
            if (p.width == width)
                return p.control;
    return kCustomRadio;
}

void CRiverEditSizeDlg::OnRadio(int control)
{
    if (control == kCustomRadio) {
        custom = true;
        return;
    }
    // A control that is neither Custom nor a preset changes nothing.
    for (const Preset& p : kPresets)
        if (p.control == control) {
            width = p.width;
            custom = false;
        }
}

// ---- CRiverThresholdDlg ----

void CRiverThresholdDlg::OnInitDialog()
{
    // The threshold 0.02 gives 200, and 0.5 gives 5000, which is clamped to 2000.
    const double position = std::clamp(static_cast<double>(threshold) * 10000.0, double(kSliderMinimum),
                                       double(kSliderMaximum));
    sliderPosition = static_cast<int>(std::lround(position)); // rounded: 0.02f x 10000 is 199.9999...
    if (flow != nullptr)
        RiverGridRange(*flow, flowMinimum, flowMaximum);
    if (reach != nullptr)
        RiverGridRange(*reach, reachMinimum, reachMaximum);
    UpdatePreview();
}

float CRiverThresholdDlg::Cut() const
{
    // With a flow range of 0 to 500 and a threshold of 0.02, the cut is 10; the range is 0 until
    // OnInitDialog has run.
    const float range = potentialFlow ? reachMaximum - reachMinimum : flowMaximum - flowMinimum;
    return range * threshold;
}

uint32_t CRiverThresholdDlg::Pixel() const
{
    // The channels keep their positions and an opaque top byte is added, so the default 0xC04000
    // becomes 0xFFC04000.
    const uint32_t red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
    return 0xFF000000u | blue << 16 | green << 8 | red;
}

const Grid2D* CRiverThresholdDlg::Excluded()
{
    // With no mask or no flow grid it returns null and tries again on the next call.
    if (!m_excludedMade && exclusionMask != nullptr && flow != nullptr) {
        m_excluded = RiverExclusionGrid(exclusionMask, static_cast<int>(flow->Width()), static_cast<int>(flow->Height()));
        m_excludedMade = true;
    }
    return m_excluded.get();
}

void CRiverThresholdDlg::UpdatePreview()
{
    const Grid2D* g = SelectedGrid();
    if (g != nullptr && preview != nullptr)
        FillRiverPreview(*preview, *g, Cut(), Pixel(), Excluded());
    Hint(kHintRiverChannelsRemoved);
    percentText = FormatC("%0.2f", threshold * 100.0);
}

void CRiverThresholdDlg::OnHScroll(int position)
{
    sliderPosition = std::clamp(position, kSliderMinimum, kSliderMaximum);
    // The scaling inverts the one in OnInitDialog: position 200 gives a threshold of 0.02.
    threshold = static_cast<float>(sliderPosition * 0.0001);
    if (!busy)
        UpdatePreview();
}

void CRiverThresholdDlg::OnPotentialFlow(bool checked)
{
    potentialFlow = checked;
    UpdatePreview();
}

bool CRiverThresholdDlg::OnSwatchClicked()
{
    uint32_t chosen = colour;
    if (!GetColorChooser().PickSystemColor(chosen))
        return false;
    // The top byte is dropped so the colour stays in 0x00BBGGRR form.
    colour = chosen & 0xFFFFFF;
    UpdatePreview();
    return true;
}

std::string CRiverThresholdDlg::SwatchText() const
{
    // Red is printed first although it is stored in the low byte.
    return FormatC("%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

void CRiverThresholdDlg::OnOK()
{
    accepted = true;
    routingResult = 0;
    // The threshold is recomputed from the slider so the routing uses exactly the value shown.
    threshold = static_cast<float>(sliderPosition * 0.0001);
    const Grid2D* g = SelectedGrid();
    if (document == nullptr)
        return;
    // The progress shows from the start: on a large grid erasing the rivers and the preview
    // take a while. The routing's own progress goes on in the same window.
    ProgressBeginHook(kRiverRoutingText, 1);
    ProgressPollHook();
    RiverVectorOverlay& rivers = document->GetRivers();
    // The rivers are erased and the document marked modified even when a missing grid then skips
    // the routing.
    rivers.rivers.clear();
    document->SetModifiedFlag(true);
    if (g == nullptr || altitude == nullptr || waterLevel == nullptr || preview == nullptr) {
        ProgressEndHook();
        return;
    }
    // The preview is rebuilt so the overlay matches the cut used for routing.
    UpdatePreview();
    ProgressPollHook();

    RiverRoutingInput in;
    in.value = g;
    in.altitude = altitude;
    in.waterLevel = waterLevel;
    in.excluded = Excluded();
    in.preview = preview;
    in.cut = Cut();
    in.colour = Pixel();
    in.maxTinySegments = MaxTinySegments();
    // Each routed river is copied as a path with its colour, level and the first two coordinates
    // of each point.
    routingResult = RouteRivers(in, [&](RoutedRiver& routed) {
        RiverPath path;
        path.colour = routed.colour;
        path.level = routed.level;
        path.points.reserve(routed.points.size());
        for (const auto& p : routed.points)
            path.points.push_back({p[0], p[1]});
        rivers.rivers.push_back(std::move(path));
    });
    ProgressEndHook();
    Hint(kHintRivers);
}

void CRiverThresholdDlg::Hint(int hint) const
{
    // Without a document, the hint goes to the active document's views.
    if (document != nullptr)
        document->UpdateAllViews(nullptr, hint);
    else
        UpdateActiveDocViews(nullptr, hint, nullptr);
}

} // namespace kv
