/*
 * Renders a document's world into a window through one background worker thread, and composes the
 * picture the window paints. PrepareRender, on the user-interface thread, sizes the buffers and
 * builds a sampler, the position grids and the grid layer, then starts RenderWorkerProc. The
 * worker's rounds fill m_image, m_coverage and the geo buffers pass by pass under m_viewLock, then
 * trace the river layer. OnUpdate turns hints into projection changes, restarts or layer requests,
 * shared with the worker through m_pass, m_prepared, m_restartRequested and the stop event.
 * EnterBusy and LeaveBusy stop the worker while an operation changes the world, and Compose blends
 * image, overlays, rivers, grids and the selection outline.
 */
#include "view/CKVView.h"

#include "base/AppSettings.h"
#include "base/DisplayUnits.h"
#include "base/MessageService.h"
#include "base/Undo.h"
#include "base/layers/ImageOverlay.h"
#include "base/raster/Canvas.h"
#include "base/text/CTokenizer.h"
#include "base/text/SettingsTextSave.h"
#include "base/text/TextProbe.h"
#include "platform/CLocale.h"
#include "platform/RegularFile.h"
#include "document/DocumentContext.h"
#include "shading/ShaderIds.h"
#include "shading/ShaderRegistry.h"
#include "view/ViewCommands.h"
#include "view/ViewDocument.h"
#include "view/ViewLayers.h"
#include "world/SurfMap.h"
#include "world/SurfaceSampler.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

namespace kv {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadToDeg = 180.0 / kPi;
// The fill value of the river lines buffer before each trace.
constexpr uint32_t kRiverMarker = 0x04030201u;
// Serves both as white and as the mask of a colour's low 24 bits, as in SetHatch and the printing
// test in Compose.
constexpr uint32_t kWhite = 0xFFFFFFu;
constexpr const char* kDefaultLightingFile = "Default.lgt";

// The view whose hooks were installed last; the destructor clears it only while it still names
// that view.
std::atomic<CKVView*> g_activeView{nullptr};

int RoundUp8(int v)
{
    // Rounds up to a multiple of 8 for non-negative values: 801 gives 808, and 800 stays 800.
    return (v + 7) & ~7;
}

std::string JoinPath(const std::string& folder, const char* name)
{
    if (folder.empty())
        return name;
    // A folder already ending in '/' takes the name directly, so "cfg/" and "cfg" both give
    // "cfg/Default.lgt"; an empty folder gives the name alone.
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The channel and undo step name of a paint tool id; false for an id that paints none.
bool PaintChannelOf(int toolId, int& channel, const char*& stepName)
{
    // The tool code's low 12 bits arrive here from PaintStroke; several ids share a channel, such
    // as 3, 4 and 15 for temperature.
    switch (toolId) {
    case 3: case 4: case 15:
        channel = kChannelTemperature, stepName = "Temperature Edit";
        return true;
    case 5: case 6: case 16:
        channel = kChannelRainfall, stepName = "Rainfall Edit";
        return true;
    case 7: case 8: case 13:
        channel = kChannelLandOffset, stepName = "Offset Edit";
        return true;
    case 9: case 10: case 14:
        channel = kChannelRoughness, stepName = "Roughness Edit";
        return true;
    case 11:
        channel = kChannelWaterLevel, stepName = "Water Level Edit";
        return true;
    case 12:
        channel = kChannelClimate, stepName = "Climate Edit";
        return true;
    case 36: case 37: case 38:
        channel = kChannelPrescale, stepName = "PreOffset Edit";
        return true;
    default:
        return false;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// Preferences and hooks

CKVView* GetActiveKVView()
{
    return g_activeView.load();
}

RenderPreferences RenderPreferences::Read()
{
    const AppSettings& settings = GetAppSettings();
    RenderPreferences p;
    // Each preference is clamped: a stored XS of 10 becomes 32, and missing keys give 2048 by 2048
    // cells, rate 4 and no coarse first pass.
    p.maxColumns = std::clamp(settings.GetInt("Settings", "XS", 2048), 32, kSpreadTableSize);
    p.maxRows = std::clamp(settings.GetInt("Settings", "YS", 2048), 32, kSpreadTableSize);
    // The rate range of 1 to 10 keeps the frame interval, 1000 / rate, between 100 and 1000 ms;
    // the default rate of 4 gives 250 ms.
    p.updateRate = std::clamp(settings.GetInt("Settings", "DR", 4), 1, 10);
    p.coarseFirstPass = settings.GetInt("Settings", "CD", 0) != 0;
    return p;
}

// Routes the global view hooks to this view while installed; the destructor puts the previous
// hooks back.
class CKVView::Hooks final : public ViewHooks {
public:
    explicit Hooks(CKVView& view) : m_view(view) {}
    int StopActiveViewRender() override { return m_view.StopRenderWorker(); }
    int UpdateActiveDocViews(int hint) override
    {
        m_view.OnUpdate(hint, nullptr);
        return 0;
    }
    int UpdateDocumentViews(const void* document, const void* sender, int hint, const HintObject* object) override
    {
        // A hint reaches the view only for its own document, and only when another sender issued
        // it.
        if (document == m_view.m_document.Identity() && sender != &m_view)
            m_view.OnUpdate(hint, object);
        return 0;
    }
    void EnterBusy() override { m_view.EnterBusy(); }
    void LeaveBusy() override { m_view.LeaveBusy(); }

private:
    CKVView& m_view;
};

void CKVView::StopEvent::Set()
{
    std::lock_guard<std::mutex> lock(mutex);
    // Set wakes both Wait and WaitForWake, and stays set until Reset.
    set = true;
    cv.notify_all();
}

void CKVView::StopEvent::Reset()
{
    std::lock_guard<std::mutex> lock(mutex);
    set = false;
    // Both flags are cleared, so a wake given before the reset does not end the next WaitForWake.
    woken = false;
}

bool CKVView::StopEvent::IsSet()
{
    std::lock_guard<std::mutex> lock(mutex);
    return set;
}

bool CKVView::StopEvent::Wait(int milliseconds)
{
    std::unique_lock<std::mutex> lock(mutex);
    // True once the stop is set, false when the time runs out first.
    return cv.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return set; });
}

void CKVView::StopEvent::Wake()
{
    std::lock_guard<std::mutex> lock(mutex);
    woken = true;
    cv.notify_all();
}

void CKVView::StopEvent::WaitForWake()
{
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait(lock, [this] { return set || woken; });
    // The wake is consumed, so the next call blocks again; a stop that is set keeps every later
    // call returning at once.
    woken = false;
}

// ---------------------------------------------------------------------------------------
// Life cycle

CKVView::CKVView(ViewDocument& document, ViewFrame* frame)
    : m_document(document), m_frame(frame != nullptr ? frame : &m_noFrame), m_geo(std::make_unique<GeoBuffers>())
{
    // Shader, hatch and colours come with the document's view settings (profile defaults).
    m_frameInterval = 1000 / RenderPreferences::Read().updateRate;
    // Registers with the document, which the destructor undoes with DetachView.
    m_document.AttachView(this);
}

ViewSettings& CKVView::Settings()
{
    return m_document.Settings();
}

const ViewSettings& CKVView::Settings() const
{
    return m_document.Settings();
}

void CKVView::SetShader(int shaderId)
{
    Settings().shaderId = shaderId;
}

int CKVView::GetShader() const
{
    return Settings().shaderId;
}

SurfaceSampler* CKVView::GetSurfaceSampler()
{
    // PrepareRender builds the sampler once the client size is known. It returns false while
    // anything holds the busy counter, so the sampler may still be missing afterwards.
    if (!m_sampler)
        PrepareRender();
    if (!m_sampler) {
        // No window size yet (a batch run before any): a sampler of the settings alone.
        m_sampler = std::make_unique<SurfaceSampler>(&Projection(), &m_document.World(), &Light(),
                                                     Settings().shaderId);
        m_sampler->SetOverlays(m_document.Overlays());
    }
    return m_sampler.get();
}

CKVView::~CKVView()
{
    // The stop waits at most m_stopTimeoutMs; a worker still running after that leaves the thread
    // joinable.
    StopRenderWorker();
    if (m_worker.joinable()) {
        // A worker that outlived the bounded wait still uses this view: wait for it.
        m_stop.Set();
        m_worker.join();
    }
    // The default lighting is written only after OnInitialUpdate ran, and only when
    // m_writesDefaultLighting asks for it.
    if (m_initialised && m_writesDefaultLighting)
        WriteDefaultLighting();
    if (m_hooks) {
        SetViewHooks(m_previousHooks);
        m_hooks.reset();
    }
    CKVView* self = this;
    // Clears the active view only if it is still this one, so a view that became active later
    // keeps its place.
    g_activeView.compare_exchange_strong(self, nullptr);
    m_document.DetachView(this);
    m_sampler.reset();
    FreeBuffers();
    m_hatchTile.Free();
    // The shader, hatch and colours become the profile defaults for the next view; a batch run
    // writes none of them.
    if (!m_batch) {
        const AppSettings& settings = GetAppSettings();
        settings.WriteInt("Tools", "Map", Settings().shaderId);
        settings.WriteInt("Bkgnd", "Hatch", Settings().hatchIndex);
        settings.WriteInt("Tools", "Fore", static_cast<int>(Settings().hatchColor));
        settings.WriteInt("Tools", "Back", static_cast<int>(Settings().backgroundColor));
    }
}

void CKVView::EnterBusy()
{
    // m_busy counts holders on any thread, but only the owner thread stops the worker. It does so
    // only for the holder that lifts the count past m_freeLevel (0 outside any user wait): the
    // first EnterBusy sees 0 and stops the worker, while a nested one sees 1 and only counts.
    const bool owner = std::this_thread::get_id() == m_ownerThread;
    // The first holder (above the holds a wait for the user suspended): nothing it changes
    // may meet a running worker.
    if (m_busy.fetch_add(1) != (owner ? m_freeLevel : 0) || !owner)
        return;
    m_held = true;
    // m_held records that this view is held, which LeaveBusy and EndUserWait check before going on
    // or holding again.
    StopRenderWorker();
}

void CKVView::LeaveBusy()
{
    const bool owner = std::this_thread::get_id() == m_ownerThread;
    // The mirror of EnterBusy: the owner's call that takes the count back down to m_freeLevel ends
    // the hold, provided m_held is set. With a free level of 0, that is the call that sees 1
    // before the decrement.
    if (m_busy.fetch_sub(1) != (owner ? m_freeLevel : 0) + 1 || !m_held || !owner)
        return;
    m_held = false;
    GoOnAfterHold();
}

void CKVView::GoOnAfterHold()
{
    // A paint that came during the hold was only deferred, so the window is invalidated now.
    if (m_composeDeferred) {
        m_composeDeferred = false;
        m_frame->Invalidate();
    }
    // A new preparation (hints 1, 2) starts its own worker; otherwise the stopped one goes
    // on from its pass (pass 0 after hint 16). A finished render needs none until a hint.
    if (m_prepared != 0 && !m_batch && !m_worker.joinable() &&
        (m_pass.load() >= 0 || m_restartRequested.load() || RiverLayerPending()))
        StartRenderWorker();
}

void CKVView::BeginUserWait()
{
    if (std::this_thread::get_id() != m_ownerThread)
        return;
    // The current free level is saved and the present count becomes the new one. With one holder
    // (count 1) showing a dialog, the worker goes on during the wait, and an EnterBusy inside it
    // sees 1 and stops the worker again.
    m_waitLevels.push_back(m_freeLevel);
    m_freeLevel = m_busy.load();
    if (m_held) {
        m_held = false;
        GoOnAfterHold();
    }
}

void CKVView::EndUserWait()
{
    if (std::this_thread::get_id() != m_ownerThread || m_waitLevels.empty())
        return;
    // Restores the level saved by the matching BeginUserWait; an unmatched call finds the stack
    // empty and does nothing.
    m_freeLevel = m_waitLevels.back();
    m_waitLevels.pop_back();
    // The holders the wait suspended go on with the worker stopped.
    if (!m_held && m_busy.load() > m_freeLevel) {
        m_held = true;
        StopRenderWorker();
    }
}

void CKVView::InstallHooks()
{
    // Installs only once; the previous hooks are kept for the destructor to restore.
    if (m_hooks)
        return;
    m_hooks = std::make_unique<Hooks>(*this);
    m_previousHooks = SetViewHooks(m_hooks.get());
    g_activeView = this;
}

std::string CKVView::ReadStartupLighting(const ViewStartup& startup)
{
    std::string path = startup.colorFile;
    // With no named file, the default lighting file in the settings folder is read, but only when
    // the startup asks for defaults.
    if (path.empty()) {
        if (!startup.readDefaults)
            return {};
        path = JoinPath(m_settingsFolder, kDefaultLightingFile);
    }
    // Only a "color=" file the user named is worth a message: Default.lgt is missing on
    // the first run of every install.
    const bool named = !startup.colorFile.empty();
    // Only a regular file is read (a FIFO would wait for a writer, a device never ends).
    CTokenizer tokenizer;
    std::string reason;
    // The result is a message for the user or an empty string; every failure on the default file
    // stays silent.
    if (!IsReadableRegularFile(path, &reason))
        return named ? "Unable to open " + path + ": " + reason : std::string();
    // kNotText marks a file that is not text; any other nonzero result counts as unable to open.
    const int opened = tokenizer.Open(path, false);
    if (opened == CTokenizer::kNotText)
        return named ? "Unable to read " + path + ": " + kNotTextReason : std::string();
    if (opened != 0)
        return named ? "Unable to open " + path + ": " + std::strerror(ENOENT) : std::string();
    // Copies of the document's climate lists are lent to the temporary block and given
    // back only when the whole block reads.
    ViewSettings& settings = Settings();
    const ClimateParms& climate = m_document.World().climate;
    climate.GetTemperatureList(settings.temperatureColors);
    climate.GetRainfallList(settings.rainfallColors);
    climate.GetClimateList(settings.climateColors);
    LightParms read;
    read.temperatureList = &settings.temperatureColors;
    read.rainfallList = &settings.rainfallColors;
    read.climateList = &settings.climateColors;
    std::string problem;
    const int result = read.ReadText(tokenizer, &problem);
    tokenizer.Close();
    // A block with a value that is not taken is refused whole: the view keeps its lighting.
    if (result == LightParms::kBadValue)
        return named ? "Unable to read " + path + ": " + problem : std::string();
    if (result != 0)
        return named ? "Unable to read " + path + ": no complete lighting block (LightParms ... LightParmsEnd)"
                     : std::string();
    // The list pointers are cleared before the copy, so the view's lighting keeps no pointers into
    // the settings' lists.
    read.temperatureList = read.rainfallList = read.climateList = nullptr;
    Light() = read;
    ClimateParms& target = m_document.World().climate;
    target.SetTemperatureList(settings.temperatureColors);
    target.SetRainfallList(settings.rainfallColors);
    target.SetClimateList(settings.climateColors);
    return {};
}

std::string CKVView::OnInitialUpdate(const ViewStartup& startup)
{
    // The startup's settings folder wins over the document's, and the lighting file paths are
    // built from it.
    m_batch = startup.batch;
    m_settingsFolder = startup.settingsFolder.empty() ? m_document.SettingsFolder() : startup.settingsFolder;
    std::string lightingError = ReadStartupLighting(startup);
    // A colour type from the startup overrides the document's shader, and the image-climate shader
    // starts as the plain climate one.
    if (startup.colorType >= 0)
        Settings().shaderId = startup.colorType;
    if (Settings().shaderId == kShaderImgClimate)
        Settings().shaderId = kShaderClimate;
    GetShaderRegistry().Init(&m_document.World(), &Light());
    m_frame->SetFrameTimer(m_frameInterval);
    // m_initialised lets the destructor write the default lighting only for a view that was
    // started.
    m_initialised = true;
    return lightingError;
}

void CKVView::WriteDefaultLighting()
{
    ViewSettings& settings = Settings();
    const ClimateParms& climate = m_document.World().climate;
    climate.GetTemperatureList(settings.temperatureColors);
    climate.GetRainfallList(settings.rainfallColors);
    climate.GetClimateList(settings.climateColors);
    // A copy of the lighting borrows the settings' lists only for the write, so Light() itself is
    // left without list pointers.
    LightParms lent(Light());
    lent.temperatureList = &settings.temperatureColors;
    lent.rainfallList = &settings.rainfallColors;
    lent.climateList = &settings.climateColors;
    // A file that cannot be replaced (a FIFO, a full disk) stays as it was, and is said at
    // exit.
    SaveSettingsText(JoinPath(m_settingsFolder, kDefaultLightingFile),
                     [&lent](std::FILE* file, const CTokenizer& tokenizer) { return lent.WriteText(file, tokenizer); });
}

// ---------------------------------------------------------------------------------------
// Buffers

void CKVView::FreeBuffers()
{
    // Frees every layer; this list must match the one Resize allocates.
    for (VideoBuffer* b : {&m_gridMask, &m_gridColour, &m_selectionOutline, &m_overlayLayer,
                           &m_riverLayer, &m_composite, &m_image, &m_coverage, &m_riverLines})
        b->Free();
    m_geo->Free();
    m_outlinePixels.clear();
    m_outlineComposed = false;
}

bool CKVView::Resize(int width, int height)
{
    if (width == m_renderWidth && height == m_renderHeight && !m_image.IsEmpty())
        return true;
    // The requested size is kept apart from the rounded buffer size used below.
    m_renderWidth = width;
    m_renderHeight = height;
    const int w = RoundUp8(width), h = RoundUp8(height);
    // Sizes that round to the same multiple of 8 keep the buffers: going from 801 to 805 pixels
    // records the new render size but reallocates nothing.
    if (w == m_geo->width && h == m_geo->height && !m_image.IsEmpty())
        return true;
    FreeBuffers();
    bool ok = true;
    for (VideoBuffer* b : {&m_gridMask, &m_gridColour, &m_selectionOutline, &m_overlayLayer,
                           &m_riverLayer, &m_composite, &m_image, &m_coverage, &m_riverLines})
        ok = ok && b->CreateMapped(w, h) == 0;
    ok = ok && m_geo->Allocate(w, h) != nullptr;
    // One failed allocation frees them all and zeroes the render size, so no partial set is ever
    // used as current.
    if (!ok) {
        FreeBuffers();
        m_renderWidth = m_renderHeight = 0;
    }
    return ok;
}

void CKVView::GetRenderSize(int& width, int& height) const
{
    width = m_renderWidth;
    height = m_renderHeight;
}

void CKVView::SetClientSize(int width, int height)
{
    // A zero or negative size, as from a minimised window, keeps the last size and the current
    // render.
    if (width <= 0 || height <= 0)
        return;
    m_clientWidth = width;
    m_clientHeight = height;
    StopRenderWorker();
    m_pass = 0;
    // Pass 0 with m_prepared at 0 is what makes the next PrepareRender rebuild everything.
    m_prepared = 0;
}

void CKVView::SetHatch(int index, uint32_t lineColour, uint32_t background)
{
    // An index out of range falls back to the default hatch. Colours keep their low 24 bits, so
    // 0xFF123456 is stored as 0x123456.
    Settings().hatchIndex = index >= 0 && index < kHatchStyleCount ? index : kDefaultHatchIndex;
    Settings().hatchColor = lineColour & kWhite;
    Settings().backgroundColor = background & kWhite;
}

void CKVView::SetLightParms(const LightParms& light)
{
    {
        // The worker copies the lighting under this lock at the start of each round, so it never
        // copies a half-assigned one.
        std::lock_guard<std::mutex> lock(m_viewLock);
        Light() = light;
    }
    // Hint 16 restarts the render, so the next round takes the new lighting.
    OnUpdate(16);
}

// ---------------------------------------------------------------------------------------
// Preparation

bool CKVView::PrepareRender()
{
    // Runs only when nothing holds the busy counter; a call made while an EnterBusy on any thread
    // holds it undoes its own count and returns false.
    if (m_busy.fetch_add(1) + 1 != 1) {
        m_busy.fetch_sub(1);
        return false;
    }
    // A new preparation is wanted only after a hint or a size change set both to 0; otherwise the
    // call only reports a finished render.
    if (m_pass.load() == 0 && m_prepared == 0) {
        // A worker that did not stop still uses the buffers: try again on the next tick.
        if (StopRenderWorker() != 0 || m_clientWidth <= 0 || m_clientHeight <= 0) {
            m_busy.fetch_sub(1);
            return false;
        }
        {
            std::lock_guard<std::mutex> lock(m_viewLock);
            m_geo->positionsValid = false;
            // Resize runs under the view lock, because the buffers it frees are the ones the
            // worker and Compose use.
            if (!Resize(m_clientWidth, m_clientHeight)) {
                m_sampler.reset();
                m_busy.fetch_sub(1);
                return false;
            }
            m_prefs = RenderPreferences::Read();
            // The hatch tile is drawn again, since the hatch settings may have changed since the
            // last preparation.
            m_hatchTile.CreateMapped(kHatchTileSize, kHatchTileSize);
            FillHatch(m_hatchTile, Settings().hatchIndex, Settings().hatchColor, Settings().backgroundColor);
            // With m_keepImage the old picture stays until the new render overwrites it; otherwise
            // the image starts as hatch.
            if (!m_keepImage)
                FillHatch(m_image, Settings().hatchIndex, Settings().hatchColor, Settings().backgroundColor);
            m_sampler.reset();
            m_sampler = std::make_unique<SurfaceSampler>(&Projection(), &m_document.World(), &Light(), Settings().shaderId);
            m_sampler->SetTarget(m_geo.get(), &m_image, &m_coverage);
            m_sampler->SetOverlays(m_document.Overlays());
            // A new sampler (and maybe size): the rivers are traced again.
            m_riverReady = false;
            ++m_riverContent;
            m_riverOptions = RiverDrawOptions::FromProfile();
        }
        // A batch run gets the sampler and buffers but no worker, and returns before the report
        // below.
        if (m_batch) {
            m_busy.fetch_sub(1);
            return false;
        }
        // The colour key and the globe follow the new sampler, with the globe centred on the
        // view's middle pixel.
        m_frame->RefreshColorKey(m_sampler.get());
        double latitude, longitude;
        if (m_sampler->PixelToLatLon(m_clientWidth / 2, m_clientHeight / 2, latitude, longitude))
            m_frame->SetGlobeView(latitude, longitude);
        // The position grids need the new sampler, and the grid layer masks by the coverage they
        // write, so the two come in this order.
        RebuildPositionGrids();
        m_overlayDirty = true;
        m_riverDirty = true;
        RedrawGridLayer();
        // The axes get the world's radius, its circumference over 2 pi.
        m_frame->ShowProjectedAxes(*m_sampler, m_clientWidth, m_clientHeight,
                                   m_document.World().circumference / (2.0 * kPi));
        m_restartRequested = false;
        StartRenderWorker();
        // m_prepared stays 1 until a hint or a size change clears it.
        m_prepared = 1;
    }
    bool reported = false;
    int finished = kPassFinished;
    // kPassFinished is swapped for kPassReported only once per finished render, so the globe trace
    // and the true result come once.
    if (m_pass.compare_exchange_strong(finished, kPassReported)) {
        if (m_frame->HasGlobeBar() && m_sampler) {
            double latitude, longitude;
            if (m_sampler->PixelToLatLon(m_clientWidth / 2, m_clientHeight / 2, latitude, longitude))
                m_frame->SetGlobeView(latitude, longitude);
            m_frame->TraceViewOnGlobe(m_coverage, Projection());
        }
        reported = true;
    }
    // The globe is redrawn on every call, whether or not the render has finished.
    m_frame->RedrawGlobe();
    m_busy.fetch_sub(1);
    return reported;
}

bool CKVView::NeedsFrames() const
{
    // A held render goes nowhere, and a paint meanwhile shows the last picture: the frames
    // start again when the hold ends.
    if (m_held)
        return false;
    // Frames are wanted while a render is running or unreported, a restart is pending or the view
    // was never prepared. They are also wanted while a traced river layer has not been shown, and
    // for the outline animation in selection mode 1.
    if (m_pass.load() != kPassReported || m_restartRequested.load() || m_prepared == 0)
        return true;
    if (m_riverUnshown.load() || RiverLayerPending())
        return true;
    return m_selectionMode == 1 && m_document.World().selection.IsActive();
}

void CKVView::RebuildPositionGrids()
{
    std::lock_guard<std::mutex> lock(m_viewLock);
    GeoBuffers& geo = *m_geo;
    const int w = std::min(m_coverage.GetWidth(), geo.width);
    const int h = std::min(m_coverage.GetHeight(), geo.height);
    // Nothing is done before the coverage buffer and the geo grids exist.
    if (w <= 0 || h <= 0 || !geo.latitude)
        return;
    for (int y = h - 1; y >= 0; --y) {
        const auto row = static_cast<size_t>(y);
        float* lat = geo.latitude->Row<float>(row);
        float* lon = geo.longitude->Row<float>(row);
        uint8_t* valid = geo.valid->Row<uint8_t>(row);
        for (int x = w - 1; x >= 0; --x) {
            double latitude, longitude;
            if (m_sampler && m_sampler->PixelToLatLon(x, y, latitude, longitude)) {
                // The sampler's degrees are stored as float radians; readers multiply by kRadToDeg
                // again.
                lat[x] = static_cast<float>(latitude / kRadToDeg);
                lon[x] = static_cast<float>(longitude / kRadToDeg);
                valid[x] = 1;
                // The coverage is white on the map and 0 off it, which the grid mask, the printing
                // pass and the globe trace read.
                m_coverage.SetPixelFast(x, y, kWhite);
            } else {
                valid[x] = 0;
                m_coverage.SetPixelFast(x, y, 0);
            }
        }
    }
    const CSelection& selection = m_document.World().selection;
    m_outlinePixels.clear();
    // The outline is rebuilt from nothing, and m_outlineWidth is the row length its packed indices
    // use.
    m_outlineWidth = w;
    m_outlineComposed = false;
    if (selection.IsActive() && !m_selectionOutline.IsEmpty()) {
        m_selectionOutline.Clear(0);
        // The selection byte under every on-map pixel (0 off the map).
        std::vector<uint8_t> bytes(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        for (int y = 0; y < h; ++y) {
            const auto row = static_cast<size_t>(y);
            const float* lat = geo.latitude->Row<float>(row);
            const float* lon = geo.longitude->Row<float>(row);
            const uint8_t* valid = geo.valid->Row<uint8_t>(row);
            for (int x = 0; x < w; ++x)
                if (valid[x])
                    bytes[row * w + x] = static_cast<uint8_t>(
                        std::clamp(selection.SampleAt(lat[x] * kRadToDeg, lon[x] * kRadToDeg), 0, 255));
        }
        auto at = [&](int x, int y) { return bytes[static_cast<size_t>(y) * w + x]; };
        // The border rows and columns are never outline pixels, since each test reads all four
        // neighbours.
        for (int y = 1; y + 1 < h; ++y) {
            const auto row = static_cast<size_t>(y);
            const uint8_t* valid = geo.valid->Row<uint8_t>(row);
            const uint8_t* above = geo.valid->Row<uint8_t>(row - 1);
            const uint8_t* below = geo.valid->Row<uint8_t>(row + 1);
            for (int x = 1; x + 1 < w; ++x) {
                if (!(valid[x] || valid[x - 1] || valid[x + 1] || above[x] || below[x]))
                    continue;
                // A pixel counts as selected from 128 up. It is on the outline when one of its
                // four neighbours is below 128, so a pixel inside the selection is skipped.
                if (at(x, y) < 128)
                    continue;
                if (at(x - 1, y) >= 128 && at(x + 1, y) >= 128 && at(x, y - 1) >= 128 && at(x, y + 1) >= 128)
                    continue;
                m_selectionOutline.SetPixelFast(x, y, kWhite);
                // Packed as y * w + x: at w = 800, the pixel (3, 2) is stored as 1603, and
                // DrawOutlinePixels takes it apart with % and /.
                m_outlinePixels.push_back(static_cast<uint32_t>(y) * static_cast<uint32_t>(w) + static_cast<uint32_t>(x));
            }
        }
    }
    // New positions mean the overlay and river layers are redrawn.
    m_overlayDirty = true;
    m_riverDirty = true;
}

void CKVView::RedrawGridLayer()
{
    if (!m_sampler || m_image.IsEmpty())
        return;
    m_frame->SetWaitCursor(true);
    // Both grid buffers are cleared each time, so a document with no grids ends with an empty
    // mask.
    m_gridMask.Clear(0);
    m_gridColour.Clear(0);
    const double scale = Projection().GetScale();
    // The grid step in degrees: an 800 by 600 view at scale 1 gives 360 / 801, about 0.45.
    const double step = 360.0 / ((std::max(m_renderWidth, m_renderHeight) + 1) / scale);
    if (m_document.HasGrids()) {
        Canvas* colour = m_gridColour.GetDC();
        Canvas* mask = m_gridMask.GetDC();
        if (colour != nullptr && mask != nullptr)
            m_document.DrawGrids(*colour, *mask, *m_sampler, step);
        m_gridColour.ReleaseDC();
        m_gridMask.ReleaseDC();
    }
    const size_t bytes = m_gridMask.RowBytes() * static_cast<size_t>(m_gridMask.GetHeight());
    uint8_t* mask = m_gridMask.GetBits();
    const uint8_t* coverage = m_coverage.GetBits();
    // Grid lines off the map are dropped byte by byte. The mask and the coverage are created at
    // the same size in Resize, so the byte counts agree.
    for (size_t i = 0; i < bytes; ++i)
        mask[i] &= coverage[i];
    m_frame->SetWaitCursor(false);
}

// ---------------------------------------------------------------------------------------
// The worker

int CKVView::StartRenderWorker()
{
    if (m_worker.joinable()) {
        if (!m_workerDone.load())
            return 0; // only one worker is ever running
        // A worker that has finished is joined, so the thread object can take the new one.
        m_worker.join();
    }
    // The stop is cleared first, or the new worker would end on its first wait.
    m_stop.Reset();
    m_workerDone = false;
    m_worker = std::thread(&CKVView::RenderWorkerProc, this);
    return 0;
}

void CKVView::LockForWorker(std::unique_lock<std::mutex>& lock)
{
    // The flag is true only while the worker is blocked waiting for the view lock.
    m_workerWaitsForLock = true;
    lock.lock();
    m_workerWaitsForLock = false;
}

int CKVView::StopRenderWorker()
{
    if (!m_worker.joinable()) {
        // With no worker the stop is still cleared, so a later start is not stopped at once.
        m_stop.Reset();
        return 0;
    }
    m_stop.Set();
    {
        std::unique_lock<std::mutex> lock(m_doneMutex);
        // Returns -1 when the worker has not finished within m_stopTimeoutMs. The stop stays set
        // and the thread stays joinable, and PrepareRender tries again on a later tick.
        if (!m_doneCv.wait_for(lock, std::chrono::milliseconds(m_stopTimeoutMs),
                               [this] { return m_workerDone.load(); }))
            return -1;
    }
    // Joined only after it reported done, so this join does not wait on a running round.
    m_worker.join();
    m_stop.Reset();
    return 0;
}

void CKVView::RestartRender()
{
    StopRenderWorker();
    m_restartRequested = false;
    // The next PrepareRender prepares from scratch and starts a new worker.
    m_pass = 0;
    m_prepared = 0;
}

void CKVView::RenderWorkerProc()
{
    // Each turn waits 10 ms on the stop event, and the loop ends once the stop is set.
    while (!m_stop.Wait(10)) {
        // A requested restart makes the next round begin again at pass 0.
        if (m_restartRequested.exchange(false))
            m_pass = 0;
        if (m_pass.load() < 0) {
            // The render is finished: the river layer when it is wanted, then the worker
            // sleeps until a restart (hint 16), a wanted layer or the stop.
            if (m_riverDirty.load()) {
                // A river trace broken by the stop ends the worker; one broken by a restart goes
                // round again.
                if (!UpdateRiverLayer() && m_stop.IsSet())
                    break;
                continue;
            }
            // The finished worker sleeps here instead of polling; a hint 16 or a river request
            // wakes it.
            m_stop.WaitForWake();
            continue;
        }
        // RenderRound returns false only when it saw the stop.
        if (!RenderRound())
            break;
    }
    {
        // m_workerDone is set under m_doneMutex, so StopRenderWorker cannot miss the notify
        // between its check and its wait.
        std::lock_guard<std::mutex> lock(m_doneMutex);
        m_workerDone = true;
    }
    m_doneCv.notify_all();
}

bool CKVView::RenderRound()
{
    RenderPreferences prefs;
    const int width = m_renderWidth, height = m_renderHeight;
    // With no image, the round counts as finished at once.
    if (width <= 0 || height <= 0 || m_image.IsEmpty()) {
        m_pass = kPassFinished;
        return true;
    }
    LightParms light;
    int shader;
    // The preferences, lighting and shader of this round, taken where the user-interface
    // thread writes them.
    {
        std::unique_lock<std::mutex> lock(m_viewLock, std::defer_lock);
        LockForWorker(lock);
        light = Light();
        shader = m_sampler ? m_sampler->ShaderId() : Settings().shaderId;
        prefs = m_prefs;
    }
    const int columns = std::min(width, prefs.maxColumns);
    const int rows = std::min(height, prefs.maxRows);
    auto colTable = std::make_unique<SpreadTable>();
    auto rowTable = std::make_unique<SpreadTable>();
    // The tables map each of the sampled columns and rows (at most the preference limits) to its
    // first pixel and width. A view larger than the limit is therefore sampled in cells more than
    // one pixel wide.
    colTable->Build(width, columns);
    rowTable->Build(height, rows);

    // The round shades with its own copy of the lighting: shading is off (ambient 1) when
    // the display is limited below the view's size.
    if (width > prefs.maxColumns || height > prefs.maxRows)
        light.ambient = 1.0;
    // There are 25 passes when both ambient and sea opacity are above 250/255, and 50 otherwise;
    // the passes from kLatticePasses on repeat the lattice with kCellColour in the mode.
    const int passes = (light.ambient > 250.0 / 255.0 && light.seaOpacity > 250.0 / 255.0) ? 25 : 50;
    // The round's own sampler works on the copied lighting, so a change to Light() during the
    // round reaches only the next round.
    SurfaceSampler sampler(&Projection(), &m_document.World(), &light, shader);
    sampler.SetTarget(m_geo.get(), &m_image, &m_coverage);
    GeoBuffers& geo = *m_geo;

    int pass = m_pass.load();
    while (pass >= 0 && pass < passes) {
        // Each pass samples every fifth row and column, starting from the offset pair
        // kLatticeOrder gives for pass % kLatticePasses.
        const int colOffset = kLatticeOrder[pass % kLatticePasses][0];
        const int rowOffset = kLatticeOrder[pass % kLatticePasses][1];
        const bool coarse = pass == 0 && prefs.coarseFirstPass;
        bool restart = false;
        std::unique_lock<std::mutex> lock(m_viewLock, std::defer_lock);
        LockForWorker(lock);
        // Once the first sweep over the lattice is complete, the stored positions are used, and
        // the overlay and river layers are marked for redrawing.
        if (pass == kLatticePasses) {
            m_overlayDirty = true;
            m_riverDirty = true;
            geo.positionsValid = true;
        }
        const int mode = (pass >= kLatticePasses ? kCellColour : 0) | (geo.positionsValid ? kCellStoredPositions : 0);
        std::optional<NoiseEvaluationScope> evaluating(std::in_place);
        int count = 0;
        for (int i = rowOffset; i < rows && !restart; i += 5) {
            const int y = rowTable->first[i];
            const int cellHeight = rowTable->width[i];
            for (int j = colOffset; j < columns; j += 5) {
                const int x = colTable->first[j];
                const int cellWidth = colTable->width[j];
                if (!sampler.ComputeCell(x, y, mode, nullptr))
                    m_image.SetPixel(x, y, m_hatchTile.GetPixel(j % 16, i % 16));
                // A cell wider or taller than one pixel copies the sampled pixel's colour,
                // coverage and geo values over its whole area, clipped at the view's edge.
                if (cellWidth > 1 || cellHeight > 1) {
                    const auto srcRow = static_cast<size_t>(y);
                    const uint32_t colour = m_image.GetPixel(x, y);
                    const uint32_t cover = m_coverage.GetPixel(x, y);
                    const float lat = geo.latitude->Row<float>(srcRow)[x];
                    const float lon = geo.longitude->Row<float>(srcRow)[x];
                    const float value = geo.altitude->Row<float>(srcRow)[x];
                    const float raw = geo.rawBasis->Row<float>(srcRow)[x];
                    const uint8_t onMap = geo.valid->Row<uint8_t>(srcRow)[x];
                    for (int yy = y; yy < y + cellHeight && yy < height; ++yy) {
                        const auto row = static_cast<size_t>(yy);
                        for (int xx = x; xx < x + cellWidth && xx < width; ++xx) {
                            m_image.SetPixelFast(xx, yy, colour);
                            m_coverage.SetPixelFast(xx, yy, cover);
                            geo.latitude->Row<float>(row)[xx] = lat;
                            geo.longitude->Row<float>(row)[xx] = lon;
                            geo.altitude->Row<float>(row)[xx] = value;
                            geo.rawBasis->Row<float>(row)[xx] = raw;
                            geo.valid->Row<uint8_t>(row)[xx] = onMap;
                        }
                    }
                }
                // The coarse first pass spreads each sample over its 5 by 5 block, so the first
                // frame shows no gaps between samples.
                if (coarse) {
                    const uint32_t colour = m_image.GetPixel(x, y);
                    for (int yy = y; yy < y + 5 && yy < height; ++yy)
                        for (int xx = x; xx < x + 5 && xx < width; ++xx)
                            m_image.SetPixelFast(xx, yy, colour);
                }
                // Every kCellsPerLock cells, the evaluation scope closes and the view lock is
                // released, so the user-interface thread can take it. The stop then ends the
                // worker, and a restart ends the pass.
                if (++count == kCellsPerLock) {
                    count = 0;
                    evaluating.reset();
                    lock.unlock();
                    if (m_stop.IsSet())
                        return false;
                    if (m_restartRequested.load()) {
                        restart = true;
                        break;
                    }
                    LockForWorker(lock);
                    evaluating.emplace();
                }
            }
        }
        evaluating.reset();
        // A broken pass may leave with the lock already released.
        if (lock.owns_lock())
            lock.unlock();
        if (m_stop.IsSet())
            return false;
        // A restart starts a new round, which takes the lighting afresh.
        if (m_restartRequested.exchange(false)) {
            m_pass = 0;
            return true;
        }
        // m_pass is stored after each pass, so a worker that is stopped and started again goes on
        // from the next pass.
        ++pass;
        // The sampler's exact-evaluation count for this round is stored in the view.
        m_exactEvaluations = sampler.ExactEvaluations();
        m_pass = pass;
        // The positions are final from pass 25 on: the river layer may be made.
        if (pass > kLatticePasses && m_riverDirty.load() && !UpdateRiverLayer()) {
            if (m_stop.IsSet())
                return false;
            return true; // a restart: the next round takes it
        }
    }
    // Only a round that ran all its passes marks the render finished.
    if (pass >= passes)
        m_pass = kPassFinished;
    return true;
}

// ---------------------------------------------------------------------------------------
// Queries and edits

bool CKVView::PixelToLatLon(int x, int y, double& latitude, double& longitude) const
{
    // Without a sampler, both outputs are zeroed and the result is false.
    if (!m_sampler) {
        latitude = longitude = 0.0;
        return false;
    }
    return m_sampler->PixelToLatLon(x, y, latitude, longitude);
}

bool CKVView::LatLonToPixel(double latitude, double longitude, int& x, int& y) const
{
    if (!m_sampler) {
        x = y = 0;
        return false;
    }
    return m_sampler->LatLonToPixel(latitude, longitude, x, y);
}

int CKVView::ApplyWorldSettings(const SurfMap& parms, int metric, int secondUnits, bool keep)
{
    // The question is asked only when the world would be cleared and has unsaved changes;
    // declining leaves everything as it was.
    if (!keep && m_document.IsModified() && !AskYesNo(ViewCommands::kChangeWorldQuestion))
        return kWorldSettingsDeclined;
    EnterBusy();
    const CKVDoc* active = GetActiveDoc();
    // Hint 10 stops the worker. For the active document it goes to all of that document's views,
    // otherwise only to this one.
    if (active != nullptr && static_cast<const void*>(active) == m_document.Identity())
        UpdateActiveDocViews(nullptr, 10, nullptr);
    else
        OnUpdate(10);
    MetricUnits = metric;
    WorldSizeDisplay = secondUnits;
    GetUndoList().Clear();
    m_document.SetUntitled();
    SurfMap& world = m_document.World();
    const int width = world.gridWidth, height = world.gridHeight;
    world.CopyParms(parms);
    const int resized = world.SetResolution(parms.gridWidth, keep);
    // A failed resize puts back the grid size the world had before, while the copied parameters
    // stay.
    if (resized != 0) {
        // The grids stayed as they were: so does the size the world records.
        world.gridWidth = width;
        world.gridHeight = height;
        GetMessageService().Show(
            FormatC("Can't resize the world to %d cells wide; it keeps %d x %d.", parms.gridWidth, width, height));
    }
    if (!keep)
        world.ClearChannels();
    m_document.Recalculate();
    // New parameters, maybe cleared channels: an untitled world to be saved.
    m_document.SetModified();
    LeaveBusy();
    return resized;
}

bool CKVView::PaintStroke(int toolCode, int x, int y, bool press, ChannelBrush& brush)
{
    double latitude, longitude;
    if (!m_sampler || !m_sampler->PixelToLatLon(x, y, latitude, longitude))
        return false;
    int channel;
    const char* stepName;
    // The low 12 bits choose the tool; a code that paints no channel is refused before anything
    // changes.
    if (!PaintChannelOf(toolCode & 0xFFF, channel, stepName))
        return false;
    // The restart is requested before the paint, so the worker redraws the whole view after the
    // stroke.
    OnUpdate(16);
    {
        // The worker reads the channels while it holds the view lock: the stroke writes them
        // under the same lock, so no pixel is evaluated from a half-written cell.
        std::lock_guard<std::mutex> lock(m_viewLock);
        // A failed paint returns false with the image untouched.
        if (m_document.PaintChannel(channel, stepName, latitude, longitude, brush, press) != 0)
            return false;
        // Only the 35 by 35 pixel square around the brush is rendered at once; the worker's
        // restart covers the rest.
        m_sampler->RenderRect(m_geo.get(), &m_image, &m_coverage, x - 17, y - 17, x + 17, y + 17);
    }
    // The frame is asked to show the block around the brush at once.
    m_frame->DrawImageBlock(x - 16, y - 16);
    return true;
}

void CKVView::EndPaintStroke()
{
    // Ending the stroke changes the document under the same lock the worker reads under.
    std::lock_guard<std::mutex> lock(m_viewLock);
    m_document.EndStroke();
}

// ---------------------------------------------------------------------------------------
// Update hints

void CKVView::OnUpdate(int hint, const HintObject* object)
{
    // A hint without a TwoPtHint reads the default-constructed one.
    const TwoPtHint* h = dynamic_cast<const TwoPtHint*>(object);
    const TwoPtHint none;
    const TwoPtHint& o = h != nullptr ? *h : none;
    SurfMap& world = m_document.World();
    // Projection changes wait for the worker: it reads the projection.
    auto moveMap = [&](auto&& change) {
        // The projection is changed only if the worker stopped in time; the state is reset either
        // way, so the next PrepareRender rebuilds.
        if (StopRenderWorker() == 0)
            change();
        m_restartRequested = false;
        m_pass = 0;
        m_prepared = 0;
    };
    // The pixel's position with the world's mirroring undone; false off the map.
    auto unprojectPixel = [&](int x, int y, double& latitude, double& longitude) {
        if (!PixelToLatLon(x, y, latitude, longitude))
            return false;
        if (world.mirrorLatitude)
            latitude = -latitude;
        if (world.mirrorLongitude)
            longitude = -longitude;
        return true;
    };
    auto centreOn = [&](double latitude, double longitude) {
        double mx, my, ox, oy;
        // A point the projection cannot map leaves the offset as it was.
        if (Projection().LatLonToMap(latitude, longitude, mx, my) != 0)
            return;
        Projection().GetOffset(ox, oy);
        // Subtracting the point's map position from the offset brings the point to the map's
        // origin.
        Projection().SetOffset(ox - mx, oy - my);
    };
    // At least 1, so the divisions in hints 4 and 5 never divide by zero before the window has a
    // size.
    const int cw = std::max(m_clientWidth, 1), ch = std::max(m_clientHeight, 1);

    switch (hint) {
    // Hints 1 and 2 force a full preparation; hint 2 also points the globe bar at this world and
    // lighting.
    case 1:
        StopRenderWorker();
        m_pass = 0;
        m_prepared = 0;
        break;
    case 2:
        m_frame->SetWaitCursor(true);
        if (m_frame->HasGlobeBar())
            m_frame->SetGlobeSource(&world, &Light());
        StopRenderWorker();
        m_pass = 0;
        m_prepared = 0;
        m_frame->SetWaitCursor(false);
        break;
    case 3:
        moveMap([&] {
            // With that projection flag, the point becomes the centre directly.
            if (Projection().GetProjectionFlags() & 0x40) {
                Projection().SetCenter(o.x1, o.y1);
            } else {
                // The centre keeps its latitude and takes the longitude; the offsets become
                // minus the point's map position under that centre (-latitude / 180 is
                // right only for Equirectangular).
                double lat, lon;
                Projection().GetCenter(lat, lon);
                Projection().SetCenter(lat, o.y1);
                centreOn(o.x1, o.y1);
            }
        });
        break;
    case 4:
    case 7: {
        const int x1 = std::min(o.px1, o.px2), x2 = std::max(o.px1, o.px2);
        const int y1 = std::min(o.py1, o.py2), y2 = std::max(o.py1, o.py2);
        // Hint 4 zooms about the rectangle's centre, and hint 7 about its first point by the
        // factor in x1.
        const int px = hint == 4 ? (x1 + x2) / 2 : o.px1;
        const int py = hint == 4 ? (y1 + y2) / 2 : o.py1;
        double latitude, longitude;
        if (!unprojectPixel(px, py, latitude, longitude))
            break;
        double factor = o.x1;
        // The factor is the rectangle's side along the longer client axis over that axis: 200 by
        // 100 pixels in an 800 by 600 view gives 200 / 800 = 0.25, and the scale is multiplied by
        // 0.25.
        if (hint == 4) {
            // A rectangle with no side in the axis that counts zooms nowhere: nothing moves.
            factor = cw > ch ? static_cast<double>(x2 - x1) / cw : static_cast<double>(y2 - y1) / ch;
            if (!(factor > 0.0))
                break;
        }
        moveMap([&] {
            centreOn(latitude, longitude);
            // A zero side or factor would freeze the zoom at scale 0.
            if (factor > 0.0)
                Projection().SetScale(Projection().GetScale() * factor);
        });
        break;
    }
    case 5:
        moveMap([&] {
            // With px2 80 greater than px1 in an 800 pixel wide view at scale 1, the first offset
            // becomes y1 + 80 / 800 * 1 * 2, that is y1 + 0.2.
            const double scale = Projection().GetScale();
            // The hint's first value is the y offset where the drag began, the second the x.
            Projection().SetOffset(o.y1 + static_cast<double>(o.px2 - o.px1) / cw * scale * 2.0,
                                   o.x1 + static_cast<double>(o.py1 - o.py2) / ch * scale * 2.0);
        });
        // The globe follows the new centre pixel.
        if (m_sampler) {
            double latitude, longitude;
            if (m_sampler->PixelToLatLon(m_clientWidth / 2, m_clientHeight / 2, latitude, longitude))
                m_frame->SetGlobeView(latitude, longitude);
        }
        break;
    case 6:
        // A world shift moves every position, so the grids are rebuilt and the render starts
        // again.
        m_document.SetWorldShift(o.x1, o.y1);
        RebuildPositionGrids();
        RestartRender();
        break;
    case 8:
        RebuildPositionGrids();
        AskForRiverLayer();
        m_frame->Invalidate();
        break;
    case 9:
        moveMap([&] {
            // m is the shorter client side: with m = 600 at scale 1, py2 60 greater than py1 moves
            // the first centre value by 60 / 600 * 360 = 36 degrees.
            const double m = std::max(1, std::min(m_clientWidth, m_clientHeight));
            const double scale = Projection().GetScale();
            Projection().SetCenter(o.x1 + (o.py2 - o.py1) / m * scale * 360.0,
                                   o.y1 - (o.px2 - o.px1) / m * scale * 360.0);
        });
        break;
    // Hint 10 stops the worker without resetting the pass, so a hold that ends goes on from where
    // the render stopped.
    case 10:
        StopRenderWorker();
        break;
    case 11:
        moveMap([&] {
            if (o.x1 > 0.0)
                Projection().SetScale(Projection().GetScale() * o.x1);
        });
        break;
    case 12:
        m_frameInterval = 1000 / RenderPreferences::Read().updateRate;
        m_frame->SetFrameTimer(m_frameInterval);
        break;
    case 13: {
        // A brush stamp names the overlay pixels it wrote; anything else redraws the layer.
        const auto* stamp = dynamic_cast<const OverlayStampHint*>(object);
        std::lock_guard<std::mutex> lock(m_stampLock);
        // Stamps queue only while the layer is otherwise current and fewer than kMaxPendingStamps
        // are waiting. A whole-layer change or a full queue drops them all for one full redraw in
        // Compose.
        if (stamp && !stamp->whole && !m_overlayDirty && m_overlayStamps.size() < kMaxPendingStamps) {
            m_overlayStamps.push_back(*stamp);
        } else {
            m_overlayStamps.clear();
            m_overlayDirty = true;
        }
    }
        m_frame->RefreshToolRange();
        m_frame->Invalidate();
        break;
    case 14:
        m_frame->LoadLightingSheet(Light());
        break;
    case 15: {
        // Other rivers, or shown or hidden: traced again by the worker.
        std::lock_guard<std::mutex> lock(m_viewLock);
        m_riverReady = false;
        // The content counter tells a trace already running that its result is out of date.
        ++m_riverContent;
        m_riverDirty = true;
    }
        AskForRiverLayer();
        m_frame->RefreshToolRange();
        m_frame->Invalidate();
        break;
    case 16:
        // Hint 16 restarts the render from pass 0 and wakes a worker sleeping after a finished
        // render.
        m_restartRequested = true;
        m_pass = 0;
        m_stop.Wake();
        // A command that stopped the worker before it changed the world (colour-to-altitude,
        // Simple Create, an undone channel) asks for the redraw here: the worker is started
        // again, or the request would wait for a worker that is not there. While the busy
        // counter is held the change may not be over: the last holder starts it.
        if (m_prepared != 0 && !m_batch && !m_worker.joinable() && !m_held)
            StartRenderWorker();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------
// Composition

namespace {

// Composes the overlays into `layer` at every valid map pixel whose position (degrees) the
// filter accepts: the composite where it has coverage, transparent elsewhere. The map's
// last row and column are composed too: a window whose size is a multiple of 8 has them
// on the map, and the overlays reach its edge as they do in the pictures.
template <class Filter>
void ComposeOverlayPixels(const GeoBuffers& geo, const ImageOverlayList& overlays, VideoBuffer& layer, Filter accept)
{
    const int w = std::min(layer.GetWidth(), geo.width);
    const int h = std::min(layer.GetHeight(), geo.height);
    for (int y = 0; y < h; ++y) {
        const auto row = static_cast<size_t>(y);
        const float* lat = geo.latitude->Row<float>(row);
        const float* lon = geo.longitude->Row<float>(row);
        const float* value = geo.altitude->Row<float>(row);
        const uint8_t* valid = geo.valid->Row<uint8_t>(row);
        for (int x = 0; x < w; ++x) {
            if (!valid[x])
                continue;
            const double latitude = lat[x] * kRadToDeg, longitude = lon[x] * kRadToDeg;
            if (!accept(latitude, longitude))
                continue;
            const uint32_t c = overlays.CompositeAt(latitude, longitude, value[x], x, y);
            // A composite above 0xFFFFFF is written as it is; one at or below it is written as 0.
            layer.SetPixelFast(x, y, c > 0xFFFFFFu ? c : 0u);
        }
    }
}

} // namespace

void CKVView::RedrawOverlayLayer()
{
    // The flag is cleared first, so a stamp hint that arrives during the redraw is queued for the
    // next compose.
    m_overlayDirty = false;
    m_overlayLayer.Clear(0);
    const ImageOverlayList* overlays = m_document.Overlays();
    if (overlays == nullptr || overlays->Count() == 0 || !m_geo->latitude)
        return;
    std::lock_guard<std::recursive_mutex> lock(OverlayLock());
    ComposeOverlayPixels(*m_geo, *overlays, m_overlayLayer, [](double, double) { return true; });
}

void CKVView::RedrawOverlayStamps(const std::vector<OverlayStampHint>& stamps)
{
    const ImageOverlayList* overlays = m_document.Overlays();
    if (overlays == nullptr || overlays->Count() == 0 || !m_geo->latitude)
        return RedrawOverlayLayer();
    // Each stamp as a latitude/longitude box one overlay pixel wider on every side than the
    // pixels it wrote: a map pixel outside every box samples no written pixel, so its layer
    // colour is unchanged. Non-finite positions are never skipped.
    struct Box {
        double lat0, lat1, lon0, lon1;
    };
    std::vector<Box> boxes;
    boxes.reserve(stamps.size());
    for (const OverlayStampHint& s : stamps) {
        // A stamp under two pixels on a side gives no spacing to compute, so the whole layer is
        // redrawn instead.
        if (s.width < 2 || s.height < 2)
            return RedrawOverlayLayer();
        const double dLon = (s.east - s.west) / (s.width - 1);
        const double dLat = (s.north - s.south) / (s.height - 1);
        const double lonA = s.west + (s.col0 - 1) * dLon, lonB = s.west + (s.col1 + 2) * dLon;
        // For a stamp spanning west 0 to east 10 over 11 pixels, dLon is 1, so columns 3 to 5 give
        // a box from longitude 2 to 7.
        const double latA = s.south + (s.row0 - 1) * dLat, latB = s.south + (s.row1 + 2) * dLat;
        boxes.push_back({std::min(latA, latB), std::max(latA, latB), std::min(lonA, lonB), std::max(lonA, lonB)});
    }
    std::lock_guard<std::recursive_mutex> lock(OverlayLock());
    ComposeOverlayPixels(*m_geo, *overlays, m_overlayLayer, [&](double latitude, double longitude) {
        for (const Box& b : boxes)
            if (!(latitude < b.lat0 || latitude > b.lat1 || longitude < b.lon0 || longitude > b.lon1))
                return true;
        return false;
    });
}

bool CKVView::RiverLayerReady()
{
    std::lock_guard<std::mutex> lock(m_viewLock);
    return m_riverReady;
}

bool CKVView::RiverLayerPending() const
{
    // Pending means a trace is still wanted for a prepared, interactive view that shows rivers.
    return m_riverDirty.load() && m_prepared != 0 && !m_batch && m_document.ShowsRivers();
}

void CKVView::AskForRiverLayer()
{
    if (m_prepared == 0 || m_batch || m_held || !m_document.ShowsRivers())
        return;
    // A running worker is woken from its sleep to trace; otherwise a new one is started.
    if (m_worker.joinable() && !m_workerDone.load())
        m_stop.Wake();
    else
        StartRenderWorker();
}

bool CKVView::UpdateRiverLayer()
{
    // The dirty flag is taken before tracing, so a hint during the trace sets it again and is not
    // lost.
    if (!m_riverDirty.exchange(false) || !m_document.ShowsRivers())
        return true;
    const unsigned content = m_riverContent.load();
    const int w = m_riverLines.GetWidth(), h = m_riverLines.GetHeight();
    // Tracing is skipped when m_riverLines already holds the lines for this content, and only the
    // copy below is redone.
    if (m_riverLinesFor != content) {
        // A sampler like the view's, over a copy of the lighting (a sampler prepares the
        // lighting it points to, and the view's is the window's), as a render round makes.
        LightParms light;
        std::optional<SurfaceSampler> sampler;
        {
            std::unique_lock<std::mutex> lock(m_viewLock, std::defer_lock);
            LockForWorker(lock);
            // Without a sampler or a river buffer there is nothing to trace.
            if (!m_sampler || m_riverLines.IsEmpty())
                return true;
            light = Light();
            sampler.emplace(&Projection(), &m_document.World(), &light, m_sampler->ShaderId());
            sampler->SetTarget(m_geo.get(), &m_image, &m_coverage);
        }
        uint8_t marker[4];
        VideoBuffer::StorePixelBytes(marker, 4, kRiverMarker);
        // The marker fills the buffer before drawing, so the copy below can tell drawn pixels from
        // untouched ones.
        for (int y = 0; y < h; ++y) {
            uint8_t* p = m_riverLines.RowPointer(y);
            for (int x = 0; x < w; ++x)
                std::memcpy(p + 4 * static_cast<size_t>(x), marker, 4);
        }
        RiverDrawOptions options = m_riverOptions;
        // The drawing gives up once the stop or a restart arrives; a broken trace sets the flag
        // again and returns false.
        options.carryOn = [this] { return !m_stop.IsSet() && !m_restartRequested.load(); };
        bool done = true;
        if (Canvas* canvas = m_riverLines.GetDC()) {
            // The trace is drawn at m_renderWidth with the river options taken from the profile at
            // preparation.
            done = m_document.DrawRiversInParts(*canvas, *sampler, m_renderWidth, options);
            m_riverLines.ReleaseDC();
        }
        if (!done) {
            m_riverDirty = true;
            return false;
        }
        // Recorded only after a complete trace, so a broken trace is done again.
        m_riverLinesFor = content;
    }
    std::unique_lock<std::mutex> lock(m_viewLock, std::defer_lock);
    LockForWorker(lock);
    if (m_riverContent.load() != content) {
        // The rivers or the sampler changed meanwhile: traced again on the next turn.
        m_riverDirty = true;
        return true;
    }
    // Row by row, under the lock the window's Compose waits for: a traced pixel on the map
    // keeps its colour with the fourth byte 0xFF, everything else is cleared.
    const GeoBuffers& geo = *m_geo;
    uint8_t marker[4];
    VideoBuffer::StorePixelBytes(marker, 4, kRiverMarker);
    for (int y = 0; y < h; ++y) {
        const uint8_t* valid = y < geo.height && geo.valid ? geo.valid->Row<uint8_t>(static_cast<size_t>(y)) : nullptr;
        // Pixels past the geo grid or off the map are cleared; onMapWidth is 0 for rows the grid
        // does not have.
        const int onMapWidth = valid != nullptr ? std::min(w, geo.width) : 0;
        const uint8_t* from = m_riverLines.RowPointer(y);
        uint8_t* to = m_riverLayer.RowPointer(y);
        for (int x = 0; x < w; ++x, from += 4, to += 4) {
            if (x < onMapWidth && valid[x] && std::memcmp(from, marker, 4) != 0) {
                to[0] = from[0];
                to[1] = from[1];
                to[2] = from[2];
                to[3] = 0xFF;
            } else {
                std::memset(to, 0, 4);
            }
        }
    }
    m_riverReady = true;
    // m_riverUnshown keeps frames coming until Compose blends the new layer.
    m_riverUnshown = true;
    return true;
}

const VideoBuffer& CKVView::Compose(bool printing)
{
    // A paint that arrives while an operation holds the view (its progress pumps events)
    // may come with the overlay lock or the view lock held by that operation: it shows the
    // last picture, and the window repaints when the operation is over.
    if (!printing && m_held) {
        // Another paint is wanted after the hold, and GoOnAfterHold invalidates the window for it.
        m_composeDeferred = true;
        return m_composite;
    }
    std::lock_guard<std::mutex> lock(m_viewLock);
    m_outlineComposed = false;
    // Until the buffers exist at matching sizes, the composite is returned as it is.
    if (m_image.IsEmpty() || m_composite.GetWidth() != m_image.GetWidth() ||
        m_composite.GetHeight() != m_image.GetHeight())
        return m_composite;
    // The render is copied whole into the composite, and the layers are then blended onto it.
    std::memcpy(m_composite.GetBits(), m_image.GetBits(), m_image.RowBytes() * static_cast<size_t>(m_image.GetHeight()));
    const ImageOverlayList* overlays = m_document.Overlays();
    if (overlays != nullptr && overlays->Count() > 0) {
        std::vector<OverlayStampHint> stamps;
        {
            std::lock_guard<std::mutex> stampLock(m_stampLock);
            stamps.swap(m_overlayStamps);
        }
        // A dirty layer is redrawn whole; otherwise only the areas of the queued stamps are
        // composed again.
        if (m_overlayDirty)
            RedrawOverlayLayer();
        else if (!stamps.empty())
            RedrawOverlayStamps(stamps);
        BlendLayer(m_composite, m_overlayLayer);
    }
    // The river layer is the worker's: blended once it is ready, never drawn here.
    if (m_document.ShowsRivers() && m_riverReady)
        BlendLayer(m_composite, m_riverLayer);
    // Cleared on every compose, so NeedsFrames stops asking for frames once a compose has run.
    m_riverUnshown = false;
    if (m_document.HasGrids())
        ComposeMasked(m_composite, m_gridColour, m_gridMask);
    // For printing, every pixel whose coverage has no colour bits, and so is off the map, is made
    // white, and no outline is drawn.
    if (printing) {
        const int w = m_composite.GetWidth(), h = m_composite.GetHeight();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((m_coverage.GetPixel(x, y) & kWhite) == 0)
                    m_composite.SetPixelFast(x, y, kWhite);
    } else if (m_selectionMode == 1 && m_document.World().selection.IsActive()) {
        DrawOutlinePixels();
        m_outlineComposed = true;
    }
    ++m_drawCounter;
    return m_composite;
}

void CKVView::DrawOutlinePixels()
{
    // The pattern's white or black over the outline's pixels; the rest of the composite
    // stays as it is.
    const int origin = static_cast<int>(m_drawCounter % 8);
    const int w = m_outlineWidth;
    // Only a 32-bit composite at least as wide as the outline's rows is drawn on, because each
    // pixel is written as four bytes.
    if (w <= 0 || m_composite.GetBitCount() != 32 || w > m_composite.GetWidth())
        return;
    for (uint32_t packed : m_outlinePixels) {
        const int x = static_cast<int>(packed % static_cast<uint32_t>(w));
        const int y = static_cast<int>(packed / static_cast<uint32_t>(w));
        if (y >= m_composite.GetHeight())
            continue;
        uint8_t* p = m_composite.RowPointer(y) + static_cast<size_t>(x) * 4;
        const uint8_t v = SelectionPatternAt(x, y, origin) ? 0xFF : 0x00;
        p[0] = p[1] = p[2] = v;
    }
}

bool CKVView::OnlyOutlineMoves() const
{
    // True when nothing but the outline animation would change the picture: no hold, a render
    // already reported, no restart or river work pending, and an outline composed before.
    return !m_held && m_outlineComposed && m_prepared != 0 && m_pass.load() == kPassReported &&
           !m_restartRequested.load() && !m_riverUnshown.load() && !RiverLayerPending() && m_selectionMode == 1 &&
           m_document.World().selection.IsActive();
}

bool CKVView::StepOutline(std::vector<uint32_t>& points, int& width)
{
    if (!OnlyOutlineMoves())
        return false;
    std::lock_guard<std::mutex> lock(m_viewLock);
    // Rechecked under the lock, since Compose and RebuildPositionGrids clear the flag.
    if (!m_outlineComposed)
        return false;
    DrawOutlinePixels();
    ++m_drawCounter;
    // The outline's packed pixels and row width go to the caller along with the true result.
    points = m_outlinePixels;
    width = m_outlineWidth;
    return true;
}

} // namespace kv
