/*
 * Turns the document's whole-world render into files: a sphere map or icosahedral net as BMP or
 * JPEG, or a VRML scene with its JPEG texture. Dialogs edit copies of settings kept in
 * function-local statics for the run; accepted values are clamped and stored before writing. A
 * name with another extension is rewritten with the chosen type's, and the scene and texture go
 * through one AtomicFileSet.
 */
#include "exchange/WorldImages.h"

#include "base/MessageService.h"
#include "base/ViewHooks.h"
#include "base/raster/VideoBuffer.h"
#include "document/CKVDoc.h"
#include "exchange/ExportCommon.h"
#include "exchange/IcosahedralNet.h"
#include "exchange/VRMLScene.h"
#include "platform/AtomicFile.h"
#include "platform/AtomicFileSet.h"
#include "view/CRawImage.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace kv {

namespace {

// The VRML command's width range and starting width, kept between uses by VRMLMemory.
struct VRMLSettings {
    static constexpr int kMinWidth = 64;
    static constexpr int kMaxWidth = 2048;
    std::string path;
    int width = 768;
};

VRMLSettings& VRMLMemory()
{
    static VRMLSettings memory;
    return memory;
}

void WorldImageCommand(CKVDoc& doc, bool icosahedral)
{
    ViewBusyScope busy;
    WorldImageSettings settings = WorldImageMemory();
    if (!GetExportDialogs().WorldImageFile(icosahedral ? "Save Icosahedral Image" : "Save Sphere Map Image",
                                           icosahedral, settings))
        return;
    // The width is clamped before storing, so the memory and the render see the same value.
    settings.width = std::clamp(settings.width, WorldImageSettings::kMinWidth, WorldImageSettings::kMaxWidth);
    WorldImageMemory() = settings;
    // The dialog asked about replacing the name it was given, not the one written in its place.
    const WorldImageFile file = WorldImageFileFor(settings);
    std::error_code exists;
    // Only a rewritten name needs this question; with the error_code form, a failing check counts
    // as not existing instead of throwing.
    if (file.renamed && std::filesystem::exists(file.path, exists) &&
        !AskYesNo(file.path + " already exists.\nDo you want to replace it?"))
        return;
    WriteWorldImage(doc, settings, icosahedral);
}

} // namespace

WorldImageSettings& WorldImageMemory()
{
    static WorldImageSettings memory;
    return memory;
}

WorldImageFile WorldImageFileFor(const WorldImageSettings& settings)
{
    const std::string ext = LowerPathExtension(settings.path);
    WorldImageFile file;
    if (ext == ".bmp" || ext == ".jpg" || ext == ".jpeg") {
        file.path = settings.path;
        file.jpeg = ext != ".bmp";
        return file;
    }
    file.jpeg = settings.fileType == WorldImageSettings::kJpegType;
    file.path = CutExtension(settings.path) + (file.jpeg ? ".jpg" : ".bmp");
    // For example, "map.png" with the JPEG type becomes "map.jpg" and is marked renamed, while
    // "map" becomes "map.bmp" and is not.
    file.renamed = ext.size() > 1;
    return file;
}

int WriteWorldImage(CKVDoc& doc, const WorldImageSettings& settings, bool icosahedral)
{
    ViewBusyScope busy;
    const int width = settings.width;
    const WorldImageFile file = WorldImageFileFor(settings);
    const bool jpeg = file.jpeg;
    const std::string& path = file.path;
    // A file that cannot be made is reported before the long render, not after it.
    if (int error = 0; !AtomicFile::CanCreate(path, &error)) {
        ShowMessage(ErrorWritingFile(path, error));
        return -3;
    }
    CRawImage image;
    image.SetColourOnly(true);
    if (doc.RenderWorldImage(width, image, -1) != 0)
        return -1;
    VideoBuffer& picture = image.ColorBuffer();
    if (icosahedral) {
        if (!MakeIcosahedralNet(picture, settings.background))
            return -2;
    }
    errno = 0;
    const int result = jpeg ? picture.SaveJPEG(path, kWorldImageJpegQuality) : picture.SaveOpaqueBMP(path);
    if (result != 0) {
        ShowMessage(ErrorWritingFile(path, errno));
        return -3;
    }
    // The user is told where a renamed picture went, and only after a successful write.
    if (file.renamed)
        ShowMessage(std::string("This picture is saved as BMP or JPEG only: it was saved as ") +
                    (jpeg ? "JPEG" : "BMP") + " in " + path);
    return 0;
}

void SaveSphereMapCommand(CKVDoc& doc)
{
    WorldImageCommand(doc, false);
}

void SaveIcosahedralCommand(CKVDoc& doc)
{
    WorldImageCommand(doc, true);
}

int WriteVRMLScene(CKVDoc& doc, const std::string& path, int width)
{
    ViewBusyScope busy;
    const std::string base = CutExtension(path);
    CRawImage image;
    if (doc.RenderWorldImage(width, image, -1) != 0)
        return -1;
    // Both files share the name without its extension: "world.wrl" gives world.jpg and world.wrl.
    const std::string texture = base + ".jpg";
    const std::string scene = base + ".wrl";
    const auto sceneNotWritten = [](const std::string& path, int error) {
        ShowMessage("Unable to write to file\n\"" + path + "\"" + ReasonText(error));
    };
    // The texture and the scene replace the old ones together, or neither does.
    AtomicFileSet files;
    {
        // Files saved while this scope lives join the set and wait beside their targets until
        // Commit.
        AtomicFileSet::Scope inSet(files);
        image.SetQuality(kVRMLTextureQuality);
        errno = 0;
        if (image.SaveJPEG(texture, false) != 0) {
            ShowMessage(ErrorWritingFile(texture, errno));
            // Returning here leaves the set uncommitted, so neither target has been replaced.
            return -2;
        }
        errno = 0;
        // The scene names the texture without its folder, so it looks for the texture beside
        // itself.
        if (!WriteVRMLSceneFile(scene, FileNamePart(texture))) {
            const int error = errno;
            // The texture made ready goes before the message shows.
            files.Discard();
            sceneNotWritten(scene, error);
            return -3;
        }
    }
    // Rare: a target that became something else meanwhile.
    if (!files.Commit()) {
        ShowMessage(ErrorWritingFile(files.FailedPath(), files.Error()));
        return -2;
    }
    return 0;
}

void ExportVRMLCommand(CKVDoc& doc)
{
    ViewBusyScope busy;
    // The dialog edits local copies, so Cancel leaves the remembered path and width as they were.
    VRMLSettings& memory = VRMLMemory();
    std::string path = memory.path;
    int width = memory.width;
    if (!GetExportDialogs().VRMLFile(path, width))
        return;
    memory.path = path;
    memory.width = std::clamp(width, VRMLSettings::kMinWidth, VRMLSettings::kMaxWidth);
    // The result is not used here: the failures WriteVRMLScene detects after the render show their
    // own messages.
    WriteVRMLScene(doc, memory.path, memory.width);
}

} // namespace kv
