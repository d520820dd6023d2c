#include "document/CKVDoc.h"

#include "base/AppFolders.h"
#include "base/AppSettings.h"
#include "base/DisplayUnits.h"
#include "base/MessageService.h"
#include "base/Progress.h"
#include "base/Random.h"
#include "base/Undo.h"
#include "base/ViewHooks.h"
#include "base/noise/BuiltinSources.h"
#include "base/text/CTokenizer.h"
#include "base/text/SettingsTextSave.h"
#include "document/DocumentContext.h"
#include "document/DocumentServices.h"
#include "world/SurfaceSampler.h"
#include "world/WorldData.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

std::atomic<bool> g_firstDocument{true};

ImageOverlayList* ActiveDocOverlays()
{
    CKVDoc* doc = GetActiveDoc();
    return doc != nullptr ? &doc->GetOverlays() : nullptr;
}

std::string ProfileFolder()
{
    const char* home = std::getenv("HOME");
    const std::string fallback = home != nullptr && *home != '\0' ? std::string(home) + "/.kelvane" : std::string(".");
    return GetAppSettings().GetString("Settings", "ProfileDir", fallback);
}

bool IsWritableFolder(const std::string& folder)
{
    std::error_code error;
    return std::filesystem::is_directory(folder, error) && access(folder.c_str(), W_OK) == 0;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Construction

CKVDoc::CKVDoc() : m_world(this), m_title("Untitled")
{
    SetActiveOverlayListLookup(&ActiveDocOverlays);
}

CKVDoc::~CKVDoc()
{
    if (m_writesDefaultParms)
        WriteDefaultParms();
    m_ownSampler.reset();
}

bool CKVDoc::IsFirstDocument() { return g_firstDocument.load(); }
void CKVDoc::SetFirstDocument(bool first) { g_firstDocument.store(first); }

void CKVDoc::SetPathName(const std::string& path)
{
    m_pathName = path;
    m_title = path.empty() ? std::string("Untitled") : std::filesystem::path(path).filename().string();
}

void CKVDoc::DetachView(DocumentView* view)
{
    if (m_view == view)
        m_view = nullptr;
}

void CKVDoc::UpdateAllViews(const void* sender, int hint, const HintObject* object)
{
    GetViewHooks().UpdateDocumentViews(this, sender, hint, object);
}

SurfaceSampler* CKVDoc::GetSampler()
{
    if (m_view != nullptr) {
        if (SurfaceSampler* sampler = m_view->GetSurfaceSampler())
            return sampler;
    }
    if (!m_ownSampler)
        m_ownSampler = std::make_unique<SurfaceSampler>(&m_ownProjection, &m_world, nullptr, 1);
    return m_ownSampler.get();
}

int CKVDoc::GetGridSize(int& width, int& height) const { return m_world.GetGridSize(width, height); }

// ---------------------------------------------------------------------------------------
// New document

void CKVDoc::ResetHeader()
{
    layerFlag = kNewLayerFlag;
    headerValue2 = 0;
    headerValue3 = kNewHeaderValue3;
    headerValue4 = 0;
    headerValue5 = 0;
    headerSpacing1 = kNewHeaderSpacing;
    headerSpacing2 = kNewHeaderSpacing;
}

void CKVDoc::ReadDefaultParms()
{
    CTokenizer tokenizer;
    if (tokenizer.Open(DefaultParmsPath(), false) != 0)
        return;
    // The text block sets parameters only: the grids stay those of the document's world.
    // They are set aside while the parameters are copied and read (copying them twice would
    // cost more than the rest of starting a world), then put back as the copy would have
    // left them: the prescale grid only while prescaling stays enabled.
    Grid2DPtr kept[kChannelGridCount];
    for (int ch = 0; ch < kChannelGridCount; ++ch)
        kept[ch] = std::move(m_world.ChannelSlot(ch));
    SurfMap read(m_world);
    std::vector<std::string> replaced;
    if (read.ReadParms(tokenizer, &replaced) >= 0) {
        m_world = read;
        for (const std::string& note : replaced)
            ShowMessage(DefaultParmsPath() + ": " + note);
    }
    for (int ch = 0; ch < kChannelGridCount; ++ch)
        if (ch != kChannelPrescale || m_world.prescaleEnabled)
            m_world.ChannelSlot(ch) = std::move(kept[ch]);
    tokenizer.Close();
}

bool CKVDoc::RunNewWorldWizard()
{
    if (m_view == nullptr) {
        ShowMessage(kNoViewMessage);
        return true;
    }
    NewDocSettings settings;
    settings.world = m_world;
    settings.surface1 = m_world.surface1;
    settings.surface2 = m_world.surface2;
    settings.light = m_viewSettings.light;
    settings.landColorCount = m_viewSettings.LandColorCount();
    settings.seaColorCount = m_viewSettings.SeaColorCount();
    settings.surfaceType = m_world.surfaceType;
    settings.secondSurfaceMode = m_world.secondSurfaceMode;
    settings.metric = MetricUnits.load();
    settings.worldSizeDisplay = WorldSizeDisplay.load();
    if (GetNewWorldWizard().Run(settings) != NewWorldWizard::kFinish)
        return false;
    // The view's worker reads the world: it stops before the world is replaced.
    StopActiveViewRender();
    m_viewSettings.LandColorCount() = settings.landColorCount;
    m_viewSettings.SeaColorCount() = settings.seaColorCount;
    m_viewSettings.light = settings.light;
    m_world = settings.world;
    m_world.surface1 = settings.surface1;
    m_world.surface2 = settings.surface2;
    m_world.surfaceType = settings.surfaceType;
    m_world.secondSurfaceMode = settings.secondSurfaceMode;
    MetricUnits.store(settings.metric);
    WorldSizeDisplay.store(settings.worldSizeDisplay);
    m_world.sphericalMapping = settings.surfaceType != kPlanarSurfaceType ? 1 : 0;
    // A world made from binary data samples its elevation file from the start.
    if (m_world.surfaceType == kSurfaceImported && !m_world.surface1.IsMapped())
        m_world.surface1.MapFile();
    return true;
}

bool CKVDoc::OnNewDocument()
{
    // A cancelled wizard leaves the open world alone: it runs before anything is cleared.
    const bool first = g_firstDocument.load();
    if (!first && !RunNewWorldWizard())
        return false;
    // What the framework does for every new document; no undo step of the old world is
    // left to apply to the new one.
    DeleteContents();
    GetUndoList().Clear();
    m_pathName.clear();
    m_title = "Untitled";
    m_modified = false;

    if (first) {
        m_world.SetResolution(SurfMap::kResolution512, false);
        ResetHeader();
        if (const SurfMap* parameterWorld = GetParameterWorld()) {
            m_world = *parameterWorld;
        } else {
            if (GetRunInt("Settings", "RS", 1) != 0 && !GetInputState().IsCtrlDown())
                ReadDefaultParms();
            m_world.sourceParms.seed = static_cast<int32_t>(static_cast<uint32_t>(GetSeedClock().Counter()));
        }
    }
    g_firstDocument.store(false);

    if (m_view != nullptr)
        m_view->SetActiveOverlay(nullptr);
    RemoveOverlaysAndRivers();
    ResetWorld();
    m_modified = false;
    return true;
}

void CKVDoc::DeleteContents() { UpdateAllViews(nullptr, kHintDeleteContents, nullptr); }

// ---------------------------------------------------------------------------------------
// Recalculation

bool CKVDoc::RecalculatesTwice() { return GetRunInt("Settings", "123", 0) != 0; }

void CKVDoc::RecalculateWorld()
{
    WaitCursorScope wait;
    m_ownSampler.reset();
    SRand(static_cast<uint32_t>(m_world.sourceParms.seed));
    if (m_world.randomOrigin) {
        const float unit = static_cast<float>(1.0 / 32767.0);
        m_world.originX = static_cast<float>(Rand()) * unit * 40.0f - 20.0f;
        m_world.originY = static_cast<float>(Rand()) * unit * 40.0f - 20.0f;
        m_world.originZ = static_cast<float>(Rand()) * unit * 40.0f - 20.0f;
        m_world.scaleX = m_world.scaleY = m_world.scaleZ = m_world.landSize * 0.25;
    } else {
        // The same draws either way, so the sequence after this step does not depend on it.
        Rand();
        Rand();
        Rand();
    }
    m_world.seaBias = 0.0f;
    m_world.factorBelow = 1.0f;
    m_world.factorAbove = 1.0f;
    m_world.CreateFractalBasis();

    // The sea level lies where the water percentage of the sampled basis lies below it; the
    // factors map the raw extremes to the world's lowest and highest altitude.
    WorldData data;
    data.Compute(m_world);
    const double bias = data.Percentile(m_world.waterPercent);
    m_world.seaBias = static_cast<float>(bias);
    const double below = static_cast<double>(data.GetMinimum()) - bias;
    const double above = static_cast<double>(data.GetMaximum()) - bias;
    m_world.factorBelow = below != 0.0 ? static_cast<float>(m_world.minAltitude / below) : 1.0f;
    m_world.factorAbove = above != 0.0 ? static_cast<float>(m_world.maxAltitude / above) : 1.0f;
}

void CKVDoc::Recalculate()
{
    RecalculateWorld();
    if (RecalculatesTwice())
        RecalculateWorld();
    UpdateAllViews(nullptr, kHintWorldRecalculated, nullptr);
}

void CKVDoc::UseGeneratedBasis()
{
    m_world.basisId = kBrownianNoiseId;
    m_world.shapingOn = 0;
    RecalculateWorld();
    if (RecalculatesTwice())
        RecalculateWorld();
}

void CKVDoc::SetWorldShift(double latitudeShift, double longitudeShift)
{
    if (m_world.axisLatitude == latitudeShift && m_world.axisLongitude == longitudeShift)
        return;
    // No step holds the axis: a step recorded under the old one would give back its channels
    // under the new axis, a world that never was. The list goes, as after Burn In.
    GetUndoList().Clear();
    m_world.axisLatitude = latitudeShift;
    m_world.axisLongitude = longitudeShift;
    Recalculate();
    SetModifiedFlag(true);
}

void CKVDoc::ResetWorld()
{
    InputState& keys = GetInputState();
    if (!(keys.IsShiftDown() && keys.IsCtrlDown()))
        m_world.ClearChannels();
    if (!keys.IsAltDown())
        m_world.selection.Fill(0);
    RemoveOverlaysAndRivers();
    SetModifiedFlag(true);
    Recalculate();
}

void CKVDoc::StepWorld(int step)
{
    // Another world: the old one's undo steps would bring its edits onto the new seed.
    GetUndoList().Clear();
    SetPathName(std::string());
    m_world.sourceParms.seed = static_cast<int32_t>(static_cast<uint32_t>(m_world.sourceParms.seed) +
                                                    static_cast<uint32_t>(step));
    ResetWorld();
    SetModifiedFlag(false);
}

void CKVDoc::RemoveOverlaysAndRivers()
{
    m_overlays.RemoveAll();
    m_rivers.rivers.clear();
}

// ---------------------------------------------------------------------------------------
// Undo

int CKVDoc::RecordUndo(const std::string& stepName, int channel)
{
    m_modifiedBeforeStep = m_modified;
    if (channel == kSelectionChannel) {
        GetUndoList().Add(&m_world.selection, stepName, 0, 0);
        m_selectionStepSerial = GetUndoList().AddSerial();
        return 0;
    }
    // The altitude lives in the land offset channel.
    if (channel < 0 || channel == kChannelAltitude)
        channel = kChannelLandOffset;
    GetUndoList().Add(&m_world, stepName, channel, 0);
    return 0;
}

void CKVDoc::RecordSelectionUndo(const std::string& stepName) { RecordUndo(stepName, kSelectionChannel); }

void CKVDoc::RecordOverlayUndo(ImageOverlay& overlay, const std::string& stepName)
{
    m_modifiedBeforeStep = m_modified;
    GetUndoList().Add(&overlay, stepName, 0, 0);
}

void CKVDoc::RecordWorldUndo(const std::string& stepName, int parts)
{
    m_modifiedBeforeStep = m_modified;
    GetUndoList().Add(&m_world, stepName, kUndoChannelWorldParts, parts);
    if (parts == kWorldPartSelection)
        m_selectionStepSerial = GetUndoList().AddSerial();
}

bool CKVDoc::DropCancelledStep()
{
    return AbortRequested() && RevertRecordedStep();
}

bool CKVDoc::RevertRecordedStep()
{
    if (!GetUndoList().RevertLastAdd())
        return false;
    m_modified = m_modifiedBeforeStep;
    return true;
}

bool CKVDoc::WithdrawUnchangedStep()
{
    if (!GetUndoList().WithdrawUnchanged())
        return false;
    m_modified = m_modifiedBeforeStep;
    return true;
}

bool CKVDoc::SettleCommandStep(unsigned long long serial)
{
    UndoList& undo = GetUndoList();
    if (undo.AddSerial() == serial || undo.LastAddTakenBack())
        return false;
    const bool kept = undo.LastAddKept();
    if (kept && WithdrawUnchangedStep())
        return true;
    // A step kept for a change, or one that an undo depth of 0 let go (a step whose state
    // could not be captured had nothing to change).
    if ((kept || undo.GetDepth() <= 0) && undo.AddSerial() != m_selectionStepSerial)
        SetModifiedFlag(true);
    return false;
}

void CKVDoc::SettleToolAction(unsigned long long serial)
{
    if (StrokeOpen() || GetUndoList().AddSerial() == serial)
        return;
    // Esc at one of the action's progress polls puts back what its step saved.
    const bool cancelled = DropCancelledStep();
    g_abortValue.store(0);
    if (cancelled) {
        UpdateAllViews(nullptr, kHintUndoRedo);
        return;
    }
    SettleCommandStep(serial);
}

void CKVDoc::BeginStroke()
{
    EndStroke();
    m_strokeSerial = GetUndoList().AddSerial();
}

void CKVDoc::EndStroke()
{
    if (!m_strokeSerial)
        return;
    const unsigned long long serial = *m_strokeSerial;
    m_strokeSerial.reset();
    SettleCommandStep(serial);
}

void CKVDoc::SavePovInclude(const std::string& path)
{
    (void)path;
    ShowMessage(kPovNotImplemented);
}

// ---------------------------------------------------------------------------------------
// "Default.srf"

std::string CKVDoc::DefaultParmsPath()
{
    std::string folder = GetInstallDir(GetAppSettings());
    if (!IsWritableFolder(folder))
        folder = ProfileFolder();
    return (std::filesystem::path(folder) / kDefaultParmsFile).string();
}

std::string CKVDoc::UserFolder()
{
    const std::string folder = GetAppSettings().ProfileFolder();
    return folder.empty() ? ProfileFolder() : folder;
}

bool CKVDoc::IsOwnPlaceToWrite(const std::string& path)
{
    const std::filesystem::path target(path);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
        (info.st_mode & S_IWOTH) != 0)
        return false;
    if (lstat(target.c_str(), &info) != 0)
        return errno == ENOENT;
    return !S_ISLNK(info.st_mode) || info.st_uid == geteuid();
}

bool CKVDoc::WriteDefaultParms() const
{
    const std::filesystem::path path = DefaultParmsPath();
    std::error_code made;
    std::filesystem::create_directories(path.parent_path(), made);
    // A file that cannot be replaced (a FIFO, a full disk) stays as it was, and is said at
    // exit.
    return SaveSettingsText(path.string(), [this](std::FILE* file, const CTokenizer& tokenizer) {
        return m_world.WriteParms(file, tokenizer);
    });
}

} // namespace kv
