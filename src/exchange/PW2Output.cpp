/*
 * Keeps the PW2 output settings, saves them to and loads them from an archive file, and edits them
 * through an installed wizard. Serialize writes every field at the current version in one fixed
 * order, and loading must read that same order. Fields added in later versions are read only when
 * the file's version reaches them. Saving goes through an AtomicFile, and both loading and wizard
 * editing work on a copy, so the settings are replaced only on success.
 */
#include "exchange/PW2Output.h"

#include "base/ServiceSlots.h"
#include "platform/Archive.h"
#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"

#include <cstdio>
#include <memory>

namespace kv {

namespace {

// The wizard used by RunWizard; while it is null, RunWizard reports a cancel.
ExportWizard* g_wizard = nullptr;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

// The previous wizard is returned so that the caller can put it back.
ExportWizard* SetExportWizard(ExportWizard* wizard)
{
    ExportWizard* previous = g_wizard;
    g_wizard = wizard;
    return previous;
}

void PW2Output::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The int32_t{0} fills a slot that loading reads into a discarded local. Any change to
        // this sequence must be mirrored in the loading branch below.
        ar << kVersion << optionA << optionB << optionC << imageWidth << imageHeight << drawingWidth << drawingHeight
           << colorBarsOn << int32_t{0} << scaleBarOn << optionD << linkPanelOn << titleBlockOn;
        ar.WriteString(mapTitle);
        ar << borderScaleOn << groupLevels << contourLineOn << contourFillOn << altFillStyle << contourFillColor
           << seaOnIntervals << seaColorIntervals << seaPenIntervals << resolution;
        ar << altContourMode << altInterval << altParam2 << altParam3 << altParam4 << altMax << altMin;
        ar << seaOnList << seaColorList << seaPenList << labelContours << labelPlacement << altContoursOn
           << climateContoursOn << rainContoursOn << tempContoursOn;
        ar << separateOutlines << tempLineOn << tempFillOn << tempFillColor << tempInterval;
        ar << rainLineOn << rainFillOn << rainFillColor << rainInterval;
        contours.Serialize(ar);
        grid.Serialize(ar);
        ar << borderSymbolOn;
        ar.WriteString(templatePath);
        ar << drawInMapUnits << seaLevelRelative << seaSmoothRadius;
        return;
    }
    int32_t version = 0;
    ar >> version;
    // For a file older than kOldestVersion only the version is consumed, every field keeps its
    // value, and no error is raised.
    if (version < kOldestVersion)
        return;
    int32_t reserved = 0;
    ar >> optionA >> optionB >> optionC >> imageWidth >> imageHeight >> drawingWidth >> drawingHeight >> colorBarsOn >>
        reserved >> scaleBarOn >> optionD >> linkPanelOn >> titleBlockOn;
    mapTitle = ar.ReadStringAllowWide();
    ar >> borderScaleOn >> groupLevels >> contourLineOn >> contourFillOn >> altFillStyle >> contourFillColor >>
        seaOnIntervals >> seaColorIntervals >> seaPenIntervals >> resolution;
    ar >> altContourMode >> altInterval >> altParam2 >> altParam3 >> altParam4 >> altMax >> altMin;
    ar >> seaOnList >> seaColorList >> seaPenList >> labelContours >> labelPlacement >> altContoursOn >>
        climateContoursOn >> rainContoursOn >> tempContoursOn;
    ar >> separateOutlines >> tempLineOn >> tempFillOn >> tempFillColor >> tempInterval;
    ar >> rainLineOn >> rainFillOn >> rainFillColor >> rainInterval;
    contours.Serialize(ar);
    // Later fields are read only if the file has them. A version-261 file reads grid,
    // borderSymbolOn and templatePath, and keeps the current drawInMapUnits, seaLevelRelative and
    // seaSmoothRadius.
    if (version >= 259)
        grid.Serialize(ar);
    if (version >= 260)
        ar >> borderSymbolOn;
    if (version >= 261)
        templatePath = ar.ReadStringAllowWide();
    if (version >= 262)
        ar >> drawInMapUnits;
    if (version >= 263)
        ar >> seaLevelRelative;
    if (version >= 264)
        ar >> seaSmoothRadius;
}

int PW2Output::SaveToFile(const std::string& path) const
{
    // -1 when the file cannot be opened. -2 when serializing throws, in which case the partial
    // output is discarded, or when the commit fails.
    AtomicFile file;
    if (!file.Open(path))
        return -1;
    try {
        CArchive ar(file.File(), CArchive::store);
        // Serialize is not const only because it also loads.
        const_cast<PW2Output*>(this)->Serialize(ar);
        ar.Flush();
    } catch (const CArchiveException&) {
        file.Discard();
        return -2;
    }
    return file.Commit() ? 0 : -2;
}

int PW2Output::LoadFromFile(const std::string& path)
{
    // -1 when the file cannot be opened as a regular file. The FileCloser closes it on every
    // return.
    std::unique_ptr<std::FILE, FileCloser> file(OpenRegularFile(path));
    if (!file)
        return -1;
    // Read into a copy, so that a damaged file leaves these settings as they were.
    PW2Output read(*this);
    try {
        CArchive ar(file.get(), CArchive::load);
        read.Serialize(ar);
    } catch (const CArchiveException&) {
        // An archive error returns -2 before the copy is assigned, so the settings stay unchanged.
        return -2;
    }
    *this = std::move(read);
    return 0;
}

int PW2Output::RunWizard()
{
    if (!g_wizard)
        return ExportWizard::kCancelled;
    // The wizard edits a copy; only a kFinished result copies the edits back.
    PW2Output edited(*this);
    if (g_wizard->Run(edited) != ExportWizard::kFinished)
        return ExportWizard::kCancelled;
    *this = edited;
    return ExportWizard::kFinished;
}

bool PW2Output::SameValues(const PW2Output& o) const
{
    // Compares the fields that Serialize writes, apart from the version and the reserved zero. A
    // field added to Serialize must be added here too, or a changed value of it will compare
    // equal.
    return optionA == o.optionA && optionB == o.optionB && optionC == o.optionC && imageWidth == o.imageWidth &&
           imageHeight == o.imageHeight && drawingWidth == o.drawingWidth && drawingHeight == o.drawingHeight &&
           colorBarsOn == o.colorBarsOn && scaleBarOn == o.scaleBarOn && optionD == o.optionD &&
           linkPanelOn == o.linkPanelOn && titleBlockOn == o.titleBlockOn && mapTitle == o.mapTitle &&
           borderScaleOn == o.borderScaleOn && drawInMapUnits == o.drawInMapUnits && groupLevels == o.groupLevels &&
           borderSymbolOn == o.borderSymbolOn && contourLineOn == o.contourLineOn &&
           contourFillOn == o.contourFillOn && altFillStyle == o.altFillStyle &&
           contourFillColor == o.contourFillColor && seaOnIntervals == o.seaOnIntervals &&
           seaColorIntervals == o.seaColorIntervals && seaPenIntervals == o.seaPenIntervals &&
           resolution == o.resolution && contours.SameValues(o.contours) && altContourMode == o.altContourMode &&
           altInterval == o.altInterval && altParam2 == o.altParam2 && altParam3 == o.altParam3 &&
           altParam4 == o.altParam4 && altMax == o.altMax && altMin == o.altMin && seaOnList == o.seaOnList &&
           seaColorList == o.seaColorList && seaPenList == o.seaPenList && labelContours == o.labelContours &&
           labelPlacement == o.labelPlacement && altContoursOn == o.altContoursOn &&
           climateContoursOn == o.climateContoursOn && rainContoursOn == o.rainContoursOn &&
           tempContoursOn == o.tempContoursOn && seaLevelRelative == o.seaLevelRelative &&
           separateOutlines == o.separateOutlines && tempLineOn == o.tempLineOn && tempFillOn == o.tempFillOn &&
           tempFillColor == o.tempFillColor && tempInterval == o.tempInterval && rainLineOn == o.rainLineOn &&
           rainFillOn == o.rainFillOn && rainFillColor == o.rainFillColor && rainInterval == o.rainInterval &&
           seaSmoothRadius == o.seaSmoothRadius && grid.SameValues(o.grid) && templatePath == o.templatePath;
}

namespace {

// Registers the "ExportWizard" slot with a check that reports whether a wizard is currently
// installed.
const ServiceSlotRegistration kExportWizardSlot("ExportWizard", [] { return g_wizard != nullptr; });

} // namespace

} // namespace kv
