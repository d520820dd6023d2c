/*
 * Exports saved views one after another: each view gets a projection built from its saved values,
 * a sampler over the document's world, and then an FCW drawing and a JPEG picture as the settings
 * ask. Every file joins one AtomicFileSet. The set is discarded on Esc or on the first failed
 * write, and is committed only after the last view, so the export ends with a return code and at
 * most one message.
 */
#include "exchange/SavedViewsExport.h"

#include "base/MessageService.h"
#include "base/Progress.h"
#include "document/CKVDoc.h"
#include "document/CViewInfo.h"
#include "exchange/CFCWImage.h"
#include "exchange/ExportCommon.h"
#include "exchange/PW2Output.h"
#include "platform/AtomicFileSet.h"
#include "projection/ProjectionParms.h"
#include "view/CRawImage.h"
#include "world/SurfaceSampler.h"

#include <algorithm>
#include <cerrno>

namespace kv {

namespace {

std::string Join(const std::string& folder, const std::string& name)
{
    // An empty folder gives the bare name, and a folder that already ends in "/" gets no second
    // one.
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

} // namespace

int ExportSavedViews(CKVDoc& document, const std::vector<const CViewInfo*>& views,
                     const ViewExportSettings& settings, const std::string& definitionFolder)
{
    PW2Output definition;
    if (settings.generatePW2) {
        const std::string path = Join(definitionFolder, settings.exportDefinition + ".xpt");
        if (definition.LoadFromFile(path) != 0) {
            ShowMessage("Error reading export def file " + path);
            return -1;
        }
    }
    ViewSettings& view = document.GetViewSettings();
    // Sizes below the smallest fall back to the default, and sizes above the largest are clamped
    // to it.
    const int size = settings.jpegSize < ViewExportSettings::kSmallestJpegSize
                         ? CRawImage::kDefaultSize
                         : std::min(settings.jpegSize, ViewExportSettings::kMaxJpegSize);
    // The views' files are put in place together, when every one is complete: a failure
    // or Esc leaves the folder as it was.
    AtomicFileSet files;
    std::string failure;
    // A write that fails on the file system's calls leaves the reason in errno.
    auto failed = [&failure](const std::string& file) { failure = ErrorWritingFile(file, errno); };
    bool cancelled = false;
    // Cleared before and after the export, so an Esc left from earlier work neither stops this
    // export nor outlives it.
    g_abortValue = 0;
    ProgressBeginHook("Exporting Views", 1);
    const int count = static_cast<int>(views.size());
    for (int k = 0; k < count && failure.empty(); ++k) {
        if (AbortRequested()) {
            cancelled = true;
            break;
        }
        const CViewInfo& info = *views[static_cast<std::size_t>(k)];
        ProgressStepHook(k, count);
        ProgressPollHook();
        // Before the view's own work, which begins with no Esc pending.
        if (AbortRequested()) {
            cancelled = true;
            break;
        }
        // Each view starts from a copy of the document's projection, so the document's view
        // settings stay unchanged.
        ProjectionParms projection(view.projection);
        if (!settings.useViewAsBasis)
            projection.SetProjectionByName(info.projectionName);
        projection.SetCenter(info.centerLatitude, info.centerLongitude);
        projection.SetOffset(info.offsetX, info.offsetY);
        projection.SetScale(info.scale * kSavedViewSizeFactor);
        // The sampler writes into its lighting as it prepares: a copy of the view's.
        LightParms light = view.light;
        light.temperatureList = light.rainfallList = light.climateList = nullptr;
        SurfaceSampler sampler(&projection, &document.GetWorld(), &light, view.shaderId);
        const std::string base = ViewFileBase(settings.outputDirectory, info.name);
        AtomicFileSet::Scope inSet(files);
        if (settings.generatePW2) {
            CFCWImage image(&sampler);
            const std::string file = base + ".fcw";
            // Cleared before each write so that failed reports the reason for this write, not an
            // older one.
            errno = 0;
            if (image.WriteMap(file, &document, definition, nullptr) != 0) {
                cancelled = AbortRequested();
                if (!cancelled)
                    failed(file);
                break;
            }
        }
        if (settings.generateJPEG) {
            CRawImage picture(&sampler);
            picture.SetSize(size, static_cast<int>(size * kSavedViewSizeFactor));
            errno = 0;
            const int computed = picture.Compute(nullptr, true, true); // with the relief
            // A nonzero result while Esc is pending counts as cancelled; any other nonzero result
            // falls through to the write failure below.
            if (computed == -1 || (computed != 0 && AbortRequested())) { // -1: Esc
                cancelled = true;
                break;
            }
            // With onlyIfLand, a picture that shows no land is not saved, but a drawing already
            // written for this view stays in the set.
            if (computed == 0 && settings.onlyIfLand && !picture.HasLand())
                continue;
            if (computed != 0 || picture.SaveJPEG(base + ".jpg", true) != 0) {
                cancelled = AbortRequested();
                if (!cancelled)
                    failed(base + ".jpg");
                break;
            }
        }
    }
    // An Esc during the last view's work, which no check inside the loop caught, still cancels the
    // export.
    cancelled = cancelled || (failure.empty() && AbortRequested());
    ProgressEndHook();
    g_abortValue = 0;
    if (cancelled || !failure.empty()) {
        files.Discard();
        if (!failure.empty())
            ShowMessage(failure);
        // Returns 1 for Esc and -2 for a failed write; a cancel shows no message.
        return cancelled ? 1 : -2;
    }
    // Commit can still fail while the files are put in place; the set reports which path failed
    // and why.
    if (!files.Commit()) {
        ShowMessage(ErrorWritingFile(files.FailedPath(), files.Error()));
        return -2;
    }
    return 0;
}

} // namespace kv
