// Find Rivers and the river overlay commands of the document.
#include "document/CKVDoc.h"

#include "base/MessageService.h"
#include "base/Progress.h"
#include "base/grid/Grid2D.h"
#include "base/layers/ImageOverlay.h"
#include "document/RiverDialogs.h"
#include "document/TerrainDialogs.h"
#include "shading/ShaderRegistry.h"
#include "world/BasinFill.h"
#include "world/RiverGrids.h"
#include "world/RowEvaluation.h"
#include "world/SurfaceSampler.h"
#include "projection/ProjectionParms.h"
#include "world/GridGeometry.h"

#include <mutex>

namespace kv {

// Function-local static, so every Find Rivers run shares one settings object; it carries the
// width, threshold, colour, potential-flow and keep-overlay choices from one run to the next.
RiverSettings& GetRiverSettings()
{
    static RiverSettings settings;
    return settings;
}

namespace {

// The working grids of one Find Rivers run, all W x H.
struct RiverWorkGrids {
    // Directions hold one byte per cell; every other grid holds a float per cell.
    Grid2DPtr altitude, waterLevel, rainfall, filled, directions, flow, reach;

    // Each grid is allocated separately; a failed allocation leaves that pointer empty, and
    // Complete reports the failure before any work starts.
    RiverWorkGrids(int w, int h)
    {
        const auto cw = static_cast<std::size_t>(w), ch = static_cast<std::size_t>(h);
        altitude = Alloc2D(cw, ch, sizeof(float));
        waterLevel = Alloc2D(cw, ch, sizeof(float));
        rainfall = Alloc2D(cw, ch, sizeof(float));
        filled = Alloc2D(cw, ch, sizeof(float));
        directions = Alloc2D(cw, ch, sizeof(std::uint8_t));
        flow = Alloc2D(cw, ch, sizeof(float));
        reach = Alloc2D(cw, ch, sizeof(float));
    }
    bool Complete() const { return altitude && waterLevel && rainfall && filled && directions && flow && reach; }
};

// A top byte of 0xFF marks a colour as unset: 0xFF000000 counts as unset, while 0x00336699 is a
// colour.
bool IsUnsetColour(uint32_t colour) { return (colour >> 24) == 0xFF; }

} // namespace

// The overlay lock is recursive, so callers that already hold it can still call this.
void CKVDoc::RemoveRiverChannelsOverlay()
{
    std::lock_guard<std::recursive_mutex> lock(OverlayLock());
    if (ImageOverlay* preview = m_overlays.FindByName(kRiverChannelsOverlay))
        m_overlays.Remove(preview);
}

// Runs in stages: size dialog, sampling, basin fill, flow directions, preview overlay, flow
// accumulation, then the threshold dialog. Each stage runs only if the ones before it succeeded.
// Any rivers that existed before are restored unless routing is accepted.
void CKVDoc::OnFindRivers()
{
    RiverSettings& settings = GetRiverSettings();
    // A stale abort from an earlier command must not stop this one.
    g_abortValue.store(0);

    CRiverEditSizeDlg sizeDialog(settings.width);
    if (!GetTerrainDialogs().RunRiverEditSize(sizeDialog))
        return;
    const int w = sizeDialog.width;
    if (w < SurfMap::kMinGridWidth || w > SurfMap::kMaxGridWidth) {
        ShowMessage(kRiverWidthMessage);
        return;
    }
    settings.width = w;
    // The grid is always twice as wide as it is tall; for example, width 1024 gives 512 rows.
    const int h = w / 2;
    // The preview overlay is held across progress steps and the threshold dialog.
    const LongOperationScope operation;

    RiverWorkGrids grids(w, h);
    if (!grids.Complete()) {
        ShowMessage(kRiverMemoryMessage);
        return;
    }

    // The world sampled at every cell: altitude, then rainfall and water level there.
    const GridRows<float> altitude = grids.altitude->Rows<float>();
    const GridRows<float> waterLevel = grids.waterLevel->Rows<float>();
    const GridRows<float> rainfall = grids.rainfall->Rows<float>();
    ProjectionParms projection;
    const SurfaceSampler prototype(&projection, &m_world, nullptr, 1);
    // The latitude is fixed for the whole row. The climate lookup uses the altitude just sampled
    // and writes the water level straight into its grid through the last argument. Temperature and
    // climate class are discarded.
    auto sampleRow = [&](SurfaceSampler& sampler, int r) {
        const auto row = static_cast<std::size_t>(r);
        const double latitude = GridRowLatitude(r, h);
        for (int c = 0; c < w; ++c) {
            const double longitude = GridColumnLongitude(c, w);
            const float a = sampler.GetAltitude(latitude, longitude);
            altitude[row][c] = a;
            float rain = 0.0f, temperature = 0.0f;
            int climateClass = 0;
            sampler.GetClimate(latitude, longitude, a, rain, temperature, climateClass, &waterLevel[row][c]);
            rainfall[row][c] = rain;
        }
    };
    // EvaluateRows returns 0 on success; done then gates every later stage.
    bool done = EvaluateRows(prototype, h, sampleRow, kHeightsProgressText) == 0;
    done = done && FillBasins(grids.altitude.get(), grids.waterLevel.get(), grids.filled.get(), w, h, 0.0f);
    ImageOverlay* preview = nullptr;
    if (done) {
        // The basin-filled heights replace the raw altitudes, so directions are found on the
        // filled surface. The filled grid is then released early because nothing later reads it.
        Copy2D(grids.altitude.get(), grids.filled.get());
        grids.filled.reset();
        FindRiverDirections(*grids.altitude, *grids.waterLevel, *grids.directions);

        // Any previous preview is removed first, so only one overlay carries this name. An overlay
        // added without pixels counts as a memory failure and is removed.
        RemoveRiverChannelsOverlay();
        {
            std::lock_guard<std::recursive_mutex> lock(OverlayLock());
            preview = m_overlays.AddNamed(kRiverChannelsOverlay, w, h, true);
            if (preview != nullptr && !preview->HasPixels()) {
                m_overlays.Remove(preview);
                preview = nullptr;
            }
            if (preview != nullptr) {
                preview->mode = kOverlayLand;
                preview->Fill(0);
            }
        }
        if (preview == nullptr) {
            ShowMessage(kRiverMemoryMessage);
            done = false;
        }
    }
    // A failure here also drops the new preview. The existing rivers are left untouched because
    // they have not been moved out yet.
    if (done && AccumulateRiverFlow(*grids.directions, *grids.rainfall, *grids.flow, *grids.reach) != kRiverOk) {
        // Stopped while the flow was summed: the command ends here, the rivers stay.
        RemoveRiverChannelsOverlay();
        done = false;
    }
    if (done) {
        // The rivers there were come back when the routing is stopped.
        std::vector<RiverPath> before = std::move(m_rivers.rivers);
        const bool modifiedBefore = m_modified;
        m_rivers.rivers.clear();
        if (!before.empty())
            SetModifiedFlag(true);
        // Without a remembered colour the dialog starts at the colour of ground just
        // below sea level; the remembered one stays unset unless another is chosen.
        const uint32_t startColour = IsUnsetColour(settings.colour) ? GetShaderRegistry().ValueToColor(1, -0.001f)
                                                                     : settings.colour;
        // The dialog receives the work grids as raw pointers; they stay alive until this function
        // returns.
        CRiverThresholdDlg dialog;
        dialog.threshold = settings.threshold;
        dialog.colour = startColour;
        dialog.potentialFlow = settings.potentialFlow;
        dialog.keepOverlay = settings.keepOverlay;
        dialog.waterLevel = grids.waterLevel.get();
        dialog.altitude = grids.altitude.get();
        dialog.flow = grids.flow.get();
        dialog.reach = grids.reach.get();
        dialog.directions = grids.directions.get();
        dialog.exclusionMask = m_overlays.FindByName(kRiverExclusionMask);
        dialog.preview = preview;
        dialog.document = this;
        GetTerrainDialogs().RunRiverThreshold(dialog);
        // Esc or the close box ended the dialog without routing: the rivers come back too.
        if (!dialog.accepted || dialog.routingResult == kRiverAborted || AbortRequested()) {
            m_rivers.rivers = std::move(before);
            SetModifiedFlag(modifiedBefore);
            UpdateAllViews(nullptr, kHintRivers);
        }

        // preview cannot be null here, because done would have been cleared.
        preview->visible = false;
        settings.threshold = dialog.threshold;
        // Only a colour changed in the dialog is remembered, so an unset colour stays unset when
        // the suggested default is kept.
        if (dialog.colour != startColour)
            settings.colour = dialog.colour;
        settings.potentialFlow = dialog.potentialFlow;
        settings.keepOverlay = dialog.keepOverlay;
        if (!settings.keepOverlay)
            RemoveRiverChannelsOverlay();
    }
    // This hint goes out on every path past the width check, failures included.
    UpdateAllViews(nullptr, kHintRiverChannelsRemoved);
    g_abortValue.store(0);
}

void CKVDoc::OnClearRiverOverlays()
{
    // Each part acts only when there is something to clear, so the document is marked modified
    // only when rivers existed.
    if (m_overlays.FindByName(kRiverChannelsOverlay) != nullptr) {
        RemoveRiverChannelsOverlay();
        UpdateAllViews(nullptr, kHintRiverChannelsRemoved);
    }
    if (!m_rivers.rivers.empty()) {
        m_rivers.rivers.clear();
        SetModifiedFlag(true);
        UpdateAllViews(nullptr, kHintRivers);
    }
}

// Mirrors exactly the two conditions OnClearRiverOverlays acts on.
bool CKVDoc::CanClearRiverOverlays() const
{
    return !m_rivers.rivers.empty() || m_overlays.FindByName(kRiverChannelsOverlay) != nullptr;
}

void CKVDoc::OnToggleRiverOverlays()
{
    m_riversHidden = !m_riversHidden;
    SetModifiedFlag(true);
    UpdateAllViews(nullptr, kHintRivers);
}

bool CKVDoc::HasRiverExclusionMask() const { return m_overlays.FindByName(kRiverExclusionMask) != nullptr; }

void CKVDoc::OnEnableRiverExclusionMask()
{
    // An existing mask is reused as it is. Mode and opacity are set only when the mask is created,
    // so a reused mask keeps its own settings.
    ImageOverlay* mask = m_overlays.FindByName(kRiverExclusionMask);
    if (mask == nullptr) {
        int w = 0, h = 0;
        std::lock_guard<std::recursive_mutex> lock(OverlayLock());
        if (m_world.GetGridSize(w, h) >= 0)
            mask = m_overlays.AddNamed(kRiverExclusionMask, w, h, true);
        if (mask != nullptr && !mask->HasPixels()) {
            m_overlays.Remove(mask);
            mask = nullptr;
        }
        if (mask == nullptr) {
            ShowMessage(kRiverMaskMessage);
            return;
        }
        mask->mode = kOverlayLand;
        mask->opacity = kRiverMaskOpacity;
    }
    mask->visible = true;
    m_overlays.SetActive(mask);
    if (m_view != nullptr)
        m_view->SetActiveOverlay(mask);
    m_overlays.RefreshDialog();
}

void CKVDoc::OnRemoveRiverExclusionMask()
{
    // The view's active overlay is cleared before removal, so the view no longer refers to the
    // mask once it is gone.
    if (ImageOverlay* mask = m_overlays.FindByName(kRiverExclusionMask)) {
        if (m_view != nullptr && m_overlays.GetActive() == mask)
            m_view->SetActiveOverlay(nullptr);
        std::lock_guard<std::recursive_mutex> lock(OverlayLock());
        m_overlays.Remove(mask);
    }
    m_overlays.RefreshDialog();
}

} // namespace kv
