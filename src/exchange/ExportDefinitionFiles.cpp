/*
 * Carries out the definition-file commands and the export. Each checks the name, builds
 * "<folder>/<name>.xpt", reports file failures through ShowMessage and returns 1 silently on
 * cancel or refusal. Create and Edit run the wizard and then save, asking for a name only on
 * Create. Duplicate writes through an AtomicFile that is committed only after the whole source was
 * read. The export reads the chosen definition, asks for the output path and renders the view
 * through a CFCWImage on a sampler built from the view's projection, light and shader.
 */
#include "exchange/ExportDefinitionFiles.h"

#include "base/MessageService.h"
#include "base/AppSettings.h"
#include "base/Progress.h"
#include "base/ServiceSlots.h"
#include "document/CKVDoc.h"
#include "exchange/CFCWImage.h"
#include "exchange/ExportDialogs.h"
#include "exchange/MultiFileAtlas.h"
#include "exchange/PW2Output.h"
#include "world/SurfaceSampler.h"
#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"
#include "exchange/ExportCommon.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace kv {

namespace {

// Create and Edit set the drawing to 1000 by 1000 before the wizard, overriding what was loaded.
constexpr int32_t kDefinitionDrawingSize = 1000;
DefinitionNamePrompt g_defaultPrompt;
// Null means no prompt is installed: GetDefinitionNamePrompt then falls back to g_defaultPrompt,
// whose Ask returns false. The pointer is read and swapped atomically.
std::atomic<DefinitionNamePrompt*> g_prompt{nullptr};

std::string PathOf(const std::string& folder, const std::string& name)
{
    const std::string file = name + ".xpt";
    // A folder ending in "/" gets no second one, and an empty folder gives just "name.xpt".
    return folder.empty() || folder.back() == '/' ? folder + file : folder + "/" + file;
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// A definition file the commands can edit or export: its first word is a version this
// program reads in full (a file of another version would load as defaults, and saving
// the edit would replace what it held). 0, -1 when it cannot be opened, -2 otherwise.
int ReadDefinitionFile(const std::string& path, PW2Output& definition)
{
    std::FILE* file = OpenRegularFile(path);
    if (file == nullptr)
        return -1;
    unsigned char word[4] = {};
    const std::size_t got = std::fread(word, 1, sizeof word, file);
    std::fclose(file);
    // The first four bytes are read as a little-endian version whatever the host's byte order. A
    // file shorter than four bytes fails the got check.
    const int32_t version = static_cast<int32_t>(static_cast<uint32_t>(word[0]) | static_cast<uint32_t>(word[1]) << 8 |
                                                 static_cast<uint32_t>(word[2]) << 16 |
                                                 static_cast<uint32_t>(word[3]) << 24);
    if (got != sizeof word || version < PW2Output::kOldestVersion || version > PW2Output::kVersion)
        return -2;
    return definition.LoadFromFile(path);
}

// Wizard over the definition; then saved to `path` after Finish.
int EditAndSave(PW2Output& definition, const std::string& path, bool askName, const std::string& folder)
{
    definition.drawingWidth = kDefinitionDrawingSize;
    definition.drawingHeight = kDefinitionDrawingSize;
    // Any wizard result other than Finish returns 1 before anything is written.
    if (definition.RunWizard() != ExportWizard::kFinished)
        return 1;
    std::string target = path;
    if (askName) {
        std::string name;
        if (!GetDefinitionNamePrompt().Ask(name))
            return 1;
        if (!IsDefinitionName(name)) {
            ShowMessage("Not a valid setting name: " + Quoted(name));
            return 1;
        }
        target = PathOf(folder, name);
    }
    // Cleared so the message shows the errno left by this save, not by an earlier call.
    errno = 0;
    if (definition.SaveToFile(target) != 0) {
        ShowMessage("Error Writing File " + Quoted(target) + ReasonText(errno));
        return -1;
    }
    return 0;
}

} // namespace

std::string DefaultDefinitionPath()
{
    return (std::filesystem::path(CKVDoc::DefaultParmsPath()).parent_path() / "Default.xpt").string();
}

bool IsDefinitionName(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

DefinitionNamePrompt& GetDefinitionNamePrompt()
{
    DefinitionNamePrompt* p = g_prompt.load();
    return p != nullptr ? *p : g_defaultPrompt;
}

DefinitionNamePrompt* SetDefinitionNamePrompt(DefinitionNamePrompt* prompt) { return g_prompt.exchange(prompt); }

int CreateDefinition(const std::string& folder, const std::string& defaultPath)
{
    PW2Output definition;
    PW2Output loaded;
    // Loading into a separate object means the definition takes the default file only when that
    // load returns 0; otherwise Create starts from PW2Output's own defaults.
    if (loaded.LoadFromFile(defaultPath) == 0)
        definition = loaded;
    // An empty path with askName set makes EditAndSave ask for the name and build the target in
    // folder.
    return EditAndSave(definition, std::string(), true, folder);
}

int EditDefinition(const std::string& folder, const std::string& name)
{
    if (!IsDefinitionName(name))
        return 1;
    PW2Output definition;
    const std::string path = PathOf(folder, name);
    if (ReadDefinitionFile(path, definition) != 0) {
        ShowMessage("Unable to read file " + Quoted(name) + ".\nFile may be corrupted");
        return -1;
    }
    return EditAndSave(definition, path, false, folder);
}

int DeleteDefinition(const std::string& folder, const std::string& name)
{
    if (!IsDefinitionName(name) || !AskYesNo("Delete " + Quoted(name) + "?"))
        return 1;
    const std::string path = PathOf(folder, name);
    if (int error = 0; !AtomicFile::Remove(path, &error)) {
        ShowMessage("Can't delete " + Quoted(name) + " (" + path + ")" + ReasonText(error));
        return -1;
    }
    return 0;
}

int RenameDefinition(const std::string& folder, const std::string& name)
{
    if (!IsDefinitionName(name))
        return 1;
    std::string to = name;
    // Cancelling the prompt, or keeping the same name, returns 1 with no file touched.
    if (!GetDefinitionNamePrompt().Ask(to) || to == name)
        return 1;
    if (!IsDefinitionName(to)) {
        ShowMessage("Not a valid setting name: " + Quoted(to));
        return 1;
    }
    // One step that replaces a file of the new name.
    const std::string target = PathOf(folder, to);
    if (int error = 0; !AtomicFile::Rename(PathOf(folder, name), target, &error)) {
        ShowMessage("Error renaming " + Quoted(name) + " to " + target + ReasonText(error));
        return -1;
    }
    return 0;
}

int DuplicateDefinition(const std::string& folder, const std::string& name)
{
    if (!IsDefinitionName(name))
        return 1;
    const std::string source = PathOf(folder, name);
    const std::string copy = PathOf(folder, "Copy of " + name);
    auto failed = [&](int error) {
        ShowMessage("Error copying " + Quoted(name) + " to " + copy + ReasonText(error));
        return -1;
    };
    // An existing copy is never overwritten.
    struct stat st;
    // lstat does not follow links, so even a dangling link counts as existing. An existing regular
    // file or link reports EEXIST; anything else there, such as a folder, reports
    // kNotRegularFileError.
    if (lstat(copy.c_str(), &st) == 0)
        return failed(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode) ? EEXIST : kNotRegularFileError);
    std::string reason;
    std::FILE* in = OpenRegularFile(source, &reason);
    if (in == nullptr) {
        ShowMessage("Error copying " + Quoted(name) + ": " + source + ": " + reason);
        return -1;
    }
    AtomicFile out;
    if (!out.Open(copy)) {
        std::fclose(in);
        return failed(out.Error());
    }
    char block[1 << 14];
    bool ok = true;
    int error = 0;
    // The copy goes in 16 KiB blocks until fread returns 0. A short fwrite stops the loop and
    // keeps errno, or EIO when the write left none.
    for (std::size_t got; ok && (got = std::fread(block, 1, sizeof block, in)) > 0;) {
        errno = 0;
        ok = std::fwrite(block, 1, got, out.File()) == got;
        if (!ok)
            error = errno != 0 ? errno : EIO;
    }
    // fread returns 0 both at end of file and on a read error; ferror tells them apart so a failed
    // read is not committed as a complete copy.
    if (ok && std::ferror(in)) {
        ok = false;
        error = EIO;
    }
    std::fclose(in);
    if (!ok) {
        out.Discard();
        return failed(error);
    }
    if (!out.Commit())
        return failed(out.Error());
    return 0;
}

int ExportWorldWithDefinition(const std::string& folder, const std::string& name, const AtlasSource& view)
{
    if (name.empty()) {
        ShowMessage("Select export settings before exporting");
        return 1;
    }
    // A bad name or a view without a document is refused silently.
    if (!IsDefinitionName(name) || view.document == nullptr)
        return 1;
    PW2Output definition;
    if (ReadDefinitionFile(PathOf(folder, name), definition) != 0) {
        ShowMessage("Unable to read file " + Quoted(name) + ".\nFile may be corrupted");
        return -1;
    }
    const AppSettings& profile = GetAppSettings();
    SaveFileRequest request;
    request.title = "Save PW2 File";
    request.filter = "Plotwright 2 Files (*.fcw)|*.fcw||";
    request.defaultExtension = ".fcw";
    // The dialog starts at the last saved path. The choice is written back before the export, so
    // it is kept even when the write fails.
    request.initialPath = profile.GetString("Settings", "PW2Export", std::string());
    std::string path;
    if (!GetExportDialogs().SaveFile(request, path) || path.empty())
        return 1;
    profile.WriteString("Settings", "PW2Export", path);
    // The sampler renders with projection and light built from the view. Sampler and drawing exist
    // only for this write.
    ProjectionParms projection(view.projection);
    LightParms light(view.light);
    SurfaceSampler sampler(&projection, &view.document->GetWorld(), &light, view.shaderId);
    CFCWImage drawing(&sampler);
    errno = 0;
    if (drawing.WriteMap(path, view.document, definition, nullptr) < 0) {
        // Esc: the drawing there stays as it was, and that is no error.
        if (AbortRequested()) {
            // Resetting g_abortValue consumes the Esc left pending by WriteMap.
            g_abortValue = 0;
            return 1;
        }
        ShowMessage(ErrorWritingFile(path, errno));
        return -1;
    }
    return 0;
}

namespace {

// Registers the "DefinitionNamePrompt" slot with a check that reports whether a prompt has been
// installed.
const ServiceSlotRegistration kDefinitionNamePromptSlot("DefinitionNamePrompt", [] { return g_prompt.load() != nullptr; });

} // namespace

} // namespace kv
