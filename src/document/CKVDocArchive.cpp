// The world document file (".kvw"): the document header, the world surface record, the view
// block of the first view, two imported data surfaces, the latitude/longitude grid, the image
// overlays and the river vector overlay, each embedded record with its own version.
#include "document/CKVDoc.h"

#include "base/AppSettings.h"
#include "base/DisplayUnits.h"
#include "base/MessageService.h"
#include "base/Progress.h"
#include "base/Undo.h"
#include "document/DocumentContext.h"
#include "platform/Archive.h"
#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"
#include "world/SurfaceSampler.h"
#include "world/WorldValues.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace kv {

namespace {
constexpr uint32_t kMetricVersion = 257;
constexpr uint32_t kSurfacesVersion = 258;
constexpr uint32_t kGridVersion = 259;
constexpr uint32_t kWizardOptionVersion = 260;
// Files up to this version were made with the older calculation: loading one switches on
// the "123" preference for the rest of the run.
constexpr uint32_t kLastOldCalculationVersion = 260;
constexpr uint32_t kOverlaysVersion = 262;
constexpr uint32_t kRiversVersion = 263;
constexpr uint32_t kRiversHiddenVersion = 264;

// Raised from the progress of a large open or save when the user stops it.
struct Stopped : std::runtime_error {
    Stopped() : std::runtime_error("stopped by the user") {}
};

// The progress of a large open or save: `done` of `total` bytes, then a poll; the user's
// abort stops the read or write.
void ReportOrStop(std::uint64_t done, std::uint64_t total)
{
    ProgressStepHook(static_cast<double>(std::min(done, total)), static_cast<double>(total));
    ProgressPollHook();
    if (AbortRequested())
        throw Stopped();
}
} // namespace

// Everything a file holds, read before the document takes it. What an older file does not
// hold keeps a new document's value; the world and the view settings start as the
// document's own (records that read nothing leave them as they were).
struct CKVDoc::Loaded {
    // The world's grids are not copied: the record reads its own, and takes the document's
    // only for a channel it does not hold.
    explicit Loaded(const CKVDoc& doc) : world(doc.m_world, SurfMap::WithoutGrids{}) { view = doc.m_viewSettings; }

    uint32_t version = 0;
    int32_t layerFlag = kNewLayerFlag;
    int32_t headerValue2 = 0;
    int32_t headerValue3 = kNewHeaderValue3;
    int32_t headerValue4 = 0;
    int32_t headerValue5 = 0;
    double headerSpacing1 = kNewHeaderSpacing;
    double headerSpacing2 = kNewHeaderSpacing;
    uint32_t metric = 0;
    uint32_t wizardOption = 0;
    SurfMap world;
    ViewSettings view;
    CISurf surface1;
    CISurf surface2;
    CRectGrid grid;
    ImageOverlayList overlays;
    RiverVectorOverlay rivers;
    bool riversHidden = false;
};

void CKVDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kArchiveVersion;
        ar << layerFlag << headerValue2 << headerValue3 << headerValue4 << headerValue5;
        ar << headerSpacing1 << headerSpacing2;
        ar << static_cast<uint32_t>(MetricUnits.load()) << static_cast<uint32_t>(WorldSizeDisplay.load());
        m_world.Serialize(ar);
        m_viewSettings.Serialize(ar, m_world.climate);
        ar << uint32_t{0};
        m_surface1.Serialize(ar);
        m_surface2.Serialize(ar);
        m_grid.Serialize(ar);
        m_overlays.Serialize(ar);
        m_rivers.Serialize(ar);
        ar << static_cast<uint32_t>(m_riversHidden ? 1 : 0);
        return;
    }

    SetFirstDocument(false);
    auto loaded = std::make_unique<Loaded>(*this);
    Loaded& in = *loaded;
    ar >> in.version;
    const uint32_t v = in.version;
    // A world file begins with a version this program writes or an older one; any other
    // file (a picture, a text) begins with far larger a number.
    if (v > kArchiveVersion)
        CArchive::Throw(CArchiveException::badSchema, "it is not a world file");
    if (v >= kFirstHeaderVersion) {
        ar >> in.layerFlag >> in.headerValue2 >> in.headerValue3 >> in.headerValue4 >> in.headerValue5;
        ar >> in.headerSpacing1 >> in.headerSpacing2;
        if (v >= kMetricVersion)
            ar >> in.metric;
        if (v >= kWizardOptionVersion)
            ar >> in.wizardOption;
    }
    const uint64_t beforeWorld = ar.Remaining();
    in.world.LoadReplacing(ar, m_world);
    // A world record that stops at its version (below 256) holds no world: such a file (one
    // of zero bytes reads so) would leave the document's world in place under its name.
    if (beforeWorld != UINT64_MAX && beforeWorld - ar.Remaining() <= sizeof(uint32_t))
        CArchive::Throw(CArchiveException::badSchema, "the file holds no world");
    in.view.Serialize(ar, in.world.climate);
    if (v >= kSurfacesVersion) {
        uint32_t reserved = 0;
        ar >> reserved;
        in.surface1.Serialize(ar);
        in.surface2.Serialize(ar);
    }
    if (v >= kGridVersion)
        in.grid.Serialize(ar);
    if (v >= kOverlaysVersion)
        in.overlays.Serialize(ar);
    if (v >= kRiversVersion)
        in.rivers.Serialize(ar);
    if (v >= kRiversHiddenVersion) {
        uint32_t hidden = 0;
        ar >> hidden;
        in.riversHidden = hidden != 0;
    }
    // Nothing follows the records: bytes left over mean the file is not what its version says.
    const uint64_t left = ar.Remaining();
    if (left != 0 && left != UINT64_MAX) {
        const std::string count = left == 1 ? "1 byte follows" : std::to_string(left) + " bytes follow";
        CArchive::Throw(CArchiveException::badSchema, count + " the world's records");
    }

    // A number the world cannot hold (stored by an earlier version) takes its default.
    for (const std::string& note : ReplaceUnusableWorldValues(in.world))
        ShowMessage(note);
    Adopt(in);
}

void CKVDoc::Adopt(Loaded& in)
{
    const uint32_t v = in.version;
    if (v >= kFirstHeaderVersion) {
        layerFlag = in.layerFlag;
        headerValue2 = in.headerValue2;
        headerValue3 = in.headerValue3;
        headerValue4 = in.headerValue4;
        headerValue5 = in.headerValue5;
        headerSpacing1 = in.headerSpacing1;
        headerSpacing2 = in.headerSpacing2;
        if (v >= kMetricVersion)
            MetricUnits.store(static_cast<int>(in.metric));
        if (v >= kWizardOptionVersion)
            WorldSizeDisplay.store(static_cast<int>(in.wizardOption));
    } else {
        ResetHeader();
    }
    m_ownSampler.reset();
    m_world.TakeFrom(in.world);
    m_viewSettings = in.view;
    m_surface1 = in.surface1;
    m_surface2 = in.surface2;
    if (v >= kSurfacesVersion) {
        // A surface whose raster file is missing stays unmapped; the document opens all the same.
        m_surface1.MapFile();
        m_surface2.MapFile();
    }
    m_grid = in.grid;
    {
        std::lock_guard lock(OverlayLock());
        if (m_view != nullptr)
            m_view->SetActiveOverlay(nullptr);
        m_overlays.RemoveAll();
        for (int i = 0; i < in.overlays.Count(); ++i)
            m_overlays.Add(std::make_unique<ImageOverlay>(*in.overlays.At(i)));
        m_overlays.RefreshDialog();
    }
    m_rivers.rivers = std::move(in.rivers.rivers);
    m_riversHidden = in.riversHidden;

    if (v <= kLastOldCalculationVersion)
        SetRunInt("Settings", "123", 1);
    RecalculateWorld();
    if (RecalculatesTwice())
        RecalculateWorld();
    UpdateAllViews(nullptr, kHintWorldRecalculated, nullptr);
    UpdateActiveDocViews(nullptr, kHintDocumentLoaded, nullptr);
}

bool CKVDoc::OnOpenDocument(const std::string& path)
{
    // Only a regular file: a pipe or device would wait for a writer or never end.
    std::string reason;
    std::FILE* file = OpenRegularFile(path, &reason);
    if (file == nullptr) {
        ShowMessage("Unable to open " + path + ": " + reason);
        return false;
    }
    DeleteContents();
    bool ok = true;
    std::error_code sizeError;
    const std::uintmax_t bytes = std::filesystem::file_size(path, sizeError);
    const bool reported = !sizeError && bytes >= kLargeOpenBytes;
    if (reported) {
        g_abortValue = 0;
        ProgressBeginHook(kOpenProgressText, 1);
    }
    try {
        CArchive ar(file, CArchive::load);
        if (reported) {
            ar.SetReadReport([bytes](uint64_t read) { ReportOrStop(read, bytes); }, bytes / 100);
        }
        Serialize(ar);
    } catch (const Stopped&) {
        ok = false; // the user's choice: nothing to tell
    } catch (const std::exception& e) {
        ShowMessage("Unable to read " + path + ": " + e.what());
        ok = false;
    }
    if (reported) {
        ProgressEndHook();
        g_abortValue = 0;
    }
    std::fclose(file);
    if (ok) {
        // The world read replaces the one the undo steps were recorded on.
        GetUndoList().Clear();
        SetPathName(path);
        SetModifiedFlag(false);
    }
    return ok;
}

std::uint64_t CKVDoc::StoredBytesEstimate() const
{
    std::uint64_t bytes = 0;
    for (int ch = 0; ch < kChannelGridCount; ++ch)
        if (const Grid2D* grid = m_world.Channel(ch))
            bytes += grid->ByteCount();
    for (int i = 0; i < m_overlays.Count(); ++i) {
        const ImageOverlay* overlay = m_overlays.At(i);
        bytes += static_cast<std::uint64_t>(std::max(overlay->width, 0)) * std::max(overlay->height, 0) * 4;
    }
    for (const RiverPath& river : m_rivers.rivers)
        bytes += river.points.size() * sizeof(RiverPoint);
    return bytes;
}

bool CKVDoc::OnSaveDocument(const std::string& path)
{
    // The atomic save fails on the file system's calls (making, writing or renaming the
    // file), which leave the reason in errno: the message gives it after the path.
    AtomicFile file;
    errno = 0;
    bool ok = file.Open(path);
    bool stopped = false;
    const std::uint64_t bytes = ok ? StoredBytesEstimate() : 0;
    const bool reported = bytes >= kLargeSaveBytes;
    if (reported) {
        g_abortValue = 0;
        ProgressBeginHook(kSaveProgressText, 1);
    }
    if (ok) {
        try {
            CArchive ar(file.File(), CArchive::store);
            if (reported) {
                ar.SetWriteReport([bytes](uint64_t written) { ReportOrStop(written, bytes); }, bytes / 100);
            }
            Serialize(ar);
            ar.Flush();
        } catch (const Stopped&) {
            ok = false; // the user's choice: nothing to tell
            stopped = true;
        } catch (const std::exception&) {
            ok = false;
        }
    }
    ok = ok && file.Commit();
    const int error = errno;
    // A stopped or failed save leaves no temporary behind (on a full disk it would hold the
    // space while the message is read).
    file.Discard();
    if (reported) {
        ProgressEndHook();
        g_abortValue = 0;
    }
    if (!ok) {
        if (!stopped)
            ShowMessage("Unable to save " + path + (error != 0 ? ": " + ErrorNumberText(error) : ""));
        return false;
    }
    SetPathName(path);
    SetModifiedFlag(false);
    return true;
}

} // namespace kv
