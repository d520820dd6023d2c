/*
 * Makes the Skyloom template: the world is rendered as an icosahedral net and saved as a BMP, and
 * an FCW drawing is written whose one picture record points at that BMP, placed between fixed head
 * and tail records. SkyloomReference and SkyloomDrawingPath derive the record's text and the
 * drawing's name, and WriteDrawing writes the three parts through an AtomicFile.
 * ExportSkyloomTemplateCommand runs the dialog, the rendering and both writes, and replaces the
 * two files together through an AtomicFileSet.
 */
#include "exchange/SkyloomTemplate.h"

#include "base/MessageService.h"
#include "base/ViewHooks.h"
#include "base/raster/VideoBuffer.h"
#include "document/CKVDoc.h"
#include "exchange/ExportCommon.h"
#include "exchange/ExportDialogs.h"
#include "exchange/FCWBuiltins.h"
#include "exchange/FCWRecords.h"
#include "exchange/IcosahedralNet.h"
#include "exchange/WorldImages.h"
#include "platform/AtomicFile.h"
#include "platform/AtomicFileSet.h"
#include "view/CRawImage.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>

namespace kv {

namespace {

std::string& LastPath()
{
    // Static for the run: the command's dialog starts from the path chosen last, which is empty
    // the first time.
    static std::string path;
    return path;
}

bool WriteAll(std::FILE* f, const std::vector<uint8_t>& bytes)
{
    // True only when every byte was written; an empty vector writes nothing and succeeds.
    return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

} // namespace

std::string SkyloomReference(const std::string& imagePath)
{
    const std::size_t slash = imagePath.find_last_of("/\\");
    // "C:\maps\world.bmp" gives "$world.bmp", while "world.bmp", which has no separator, stays as
    // given.
    return slash == std::string::npos ? imagePath : "$" + imagePath.substr(slash + 1);
}

std::vector<uint8_t> SkyloomPictureRecord(const std::string& reference)
{
    std::vector<uint8_t> r;
    // The first field is the record's length, covering the fixed fields plus the reference text;
    // the offsets in the comments count from the start of the record.
    fcw::PutU32(r, static_cast<uint32_t>(59 + reference.size()));
    for (uint8_t b : {4, 0, 0, 1, 1, 0})
        fcw::PutU8(r, b);
    fcw::PutI16(r, 0);  // 10
    fcw::PutI16(r, 1);  // 12 layer
    fcw::PutI16(r, 0);  // 14
    fcw::PutI16(r, 0);  // 16
    fcw::PutI16(r, 0);  // 18
    fcw::PutU32(r, 0);  // 20
    fcw::PutU32(r, kSkyloomPictureNumber);
    fcw::PutI16(r, 32); // 28
    fcw::PutU32(r, 33); // 30
    fcw::PutU32(r, 0);  // 34
    fcw::PutU32(r, 0);  // 38
    fcw::PutF32(r, fcw::kSkyloomPictureWidth);
    fcw::PutU32(r, fcw::kSkyloomPictureHeightBits);
    fcw::PutU32(r, 0);  // 50
    fcw::PutU32(r, 0);  // 54
    fcw::PutText(r, reference);
    return r;
}

std::string SkyloomDrawingPath(const std::string& imagePath)
{
    const std::string extension = LowerPathExtension(imagePath);
    // "maps/world.bmp" gives "maps/world.FCW", and "maps/world.Fcw" is kept as it is.
    return extension == ".fcw" ? imagePath : CutExtension(imagePath) + ".FCW";
}

namespace {

// WriteSkyloomTemplate without the message: false with `failure` saying what failed.
bool WriteDrawing(const std::string& imagePath, const std::string& drawingPath, std::string& failure)
{
    // An explicit drawing path also goes through SkyloomDrawingPath, so "out.dat" becomes
    // "out.FCW".
    const std::string path = SkyloomDrawingPath(drawingPath.empty() ? imagePath : drawingPath);
    AtomicFile file;
    if (!file.Open(path)) {
        failure = "Unable to open output file\n" + path + ReasonText(file.Error());
        return false;
    }
    // Cleared so that ErrorWritingFile reports the reason from this write or from the commit.
    errno = 0;
    if (!WriteAll(file.File(), fcw::SkyloomHead()) ||
        !WriteAll(file.File(), SkyloomPictureRecord(SkyloomReference(imagePath))) ||
        !WriteAll(file.File(), fcw::SkyloomTail()) || !file.Commit()) {
        failure = ErrorWritingFile(path, errno);
        return false;
    }
    return true;
}

} // namespace

int WriteSkyloomTemplate(const std::string& imagePath, const std::string& drawingPath)
{
    std::string failure;
    if (WriteDrawing(imagePath, drawingPath, failure))
        return 0;
    ShowMessage(failure);
    return -1;
}

int ExportSkyloomTemplateCommand(CKVDoc& doc)
{
    WorldImageSettings settings = WorldImageMemory();
    // The icosahedral command's stored settings are copied and given this command's own path,
    // filter and type, so that command's stored values are not changed.
    settings.path = LastPath();
    settings.filter = kSkyloomDialogFilter;
    settings.defaultExtension = kSkyloomDialogExtension;
    settings.fileType = 1;
    if (!GetExportDialogs().WorldImageFile(kSkyloomDialogTitle, true, settings))
        return 0;
    // Saved as soon as the dialog is accepted, so a later failure still leaves the path for next
    // time.
    LastPath() = settings.path;
    ViewBusyScope busy;
    const int width = std::clamp(settings.width, WorldImageSettings::kMinWidth, WorldImageSettings::kMaxWidth);
    CRawImage image;
    image.SetColourOnly(true);
    if (doc.RenderWorldImage(width, image, -1) != 0)
        return -1;
    VideoBuffer& net = image.ColorBuffer();
    if (!MakeIcosahedralNet(net, WorldImageMemory().background))
        return -2;
    // For "maps/world.fcw" the picture goes to "maps/world.bmp", which the drawing references as
    // "$world.bmp".
    const std::string picture = CutExtension(settings.path) + ".bmp";
    // The picture and the drawing replace the old ones together, or neither does.
    AtomicFileSet files;
    {
        AtomicFileSet::Scope inSet(files);
        errno = 0;
        if (net.SaveOpaqueBMP(picture) != 0) {
            ShowMessage(ErrorWritingFile(picture, errno));
            return -3;
        }
        std::string failure;
        if (!WriteDrawing(picture, settings.path, failure)) {
            // The picture made ready goes before the message shows.
            files.Discard();
            ShowMessage(failure);
            return -4;
        }
    }
    // Rare: a target that became something else meanwhile.
    if (!files.Commit()) {
        ShowMessage(ErrorWritingFile(files.FailedPath(), files.Error()));
        return -4;
    }
    return 0;
}

} // namespace kv
