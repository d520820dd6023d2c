#include "gui/app/BatchRun.h"

#include "base/AppFolders.h"
#include "base/AppSettings.h"
#include "base/MessageService.h"
#include "base/Progress.h"
#include "base/noise/CSourceDatabase.h"
#include "document/CKVDoc.h"
#include "document/ColorLinks.h"
#include "document/DocumentContext.h"
#include "document/DocumentServices.h"
#include "gui/app/CmdLineInfo.h"
#include "gui/app/Preferences.h"
#include "gui/app/ProfileSettings.h"
#include "projection/ProjectionRegistry.h"
#include "shading/ShaderIds.h"
#include "shading/ShaderRegistry.h"
#include "view/CKVView.h"
#include "view/CRawImage.h"
#include "view/DocumentAdapter.h"
#include "platform/AtomicFileSet.h"
#include "platform/RegularFile.h"
#include "world/SurfMapParms.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace kv {

namespace {

constexpr const char* kSettings = "Settings";
constexpr int kBatchClientWidth = 64;
constexpr int kBatchClientHeight = 32;

// Why `path` cannot take an output of the run, by its name alone: an image type the run
// cannot write (an MDR output only the MDR type); empty when it can.
std::string NameFailure(const std::string& path, bool mdrOnly)
{
    const std::string ext = LowerExtension(path);
    if (mdrOnly)
        return ext == "mdr" ? std::string()
                            : "Unable to save \"" + path +
                                  "\": mdr= writes an MDR elevation raster, whose name needs the .mdr extension "
                                  "(image= writes .bmp, .jpg, .png or .mdr)";
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "Unable to save \"" + path + "\": the file name has no extension (use .bmp, .jpg, .png or .mdr)";
    if (ext != "bmp" && ext != "jpg" && ext != "jpeg" && ext != "png" && ext != "mdr")
        return "Unable to save \"" + path + "\": unknown image type \"." + path.substr(dot + 1) +
               "\" (use .bmp, .jpg, .png or .mdr)";
    return std::string();
}

std::string SaveFailure(const std::string& path, int code, int error)
{
    const std::string name = NameFailure(path, false);
    if (!name.empty())
        return name;
    if (error != 0)
        return "Unable to save \"" + path + "\": " + ErrorNumberText(error);
    return "Unable to save \"" + path + "\" (error " + std::to_string(code) + ")";
}

void Save(CRawImage& image, const std::string& path, BatchReport& report)
{
    // The writers fail on the file system's calls (creating, writing or renaming the
    // file), which leave the reason in errno.
    errno = 0;
    const int r = image.SaveByExtension(path, false);
    const int error = errno;
    if (r != 0)
        report.failures.push_back(SaveFailure(path, r, error));
}

// The document of the batch run is the active one.
class BatchContext : public DocumentContext {
public:
    explicit BatchContext(CKVDoc& doc) : m_doc(doc) {}
    CKVDoc* GetActiveDoc() override { return &m_doc; }

private:
    CKVDoc& m_doc;
};

} // namespace

BatchReport RenderBatchOutputs(const CCmdLineInfo& info, CKVDoc& document, CKVView& view)
{
    BatchReport report;
    // Every output is written beside its target first; all are put in place together
    // once every one is complete, or none is (the set removes them).
    AtomicFileSet outputs;
    AtomicFileSet::Scope joined(outputs);
    const ProgressHooks previous = SetProgressHooks(SilentProgressHooks());
    CRawImage image;
    // The bump and normal pictures are shaded again from every cell's position: they need
    // the whole render. Without them the picture is made alone, band by band, keeping only
    // what its saves read besides the colours (a PNG's coverage, an MDR's altitudes), so
    // that it costs little more than its own bytes.
    if (info.bumpPath.empty() && info.normalPath.empty()) {
        bool coverage = false, altitudes = false;
        for (const std::string* path : {&info.mdrPath, &info.imagePath}) {
            const std::string ext = LowerExtension(*path);
            coverage = coverage || ext == "png";
            altitudes = altitudes || ext == "mdr";
        }
        image.SetColourOnly(true);
        image.SetColourOnlyKeeps(coverage, altitudes);
    }
    if (document.RenderWorldImage(info.imageWidth, image) != 0) {
        report.failures.push_back("Unable to render the world at width " + std::to_string(info.imageWidth));
    } else {
        if (!info.mdrPath.empty())
            Save(image, info.mdrPath, report);
        if (!info.imagePath.empty())
            Save(image, info.imagePath, report);
    }
    const struct {
        const std::string& path;
        int shader;
    } recoloured[] = {{info.bumpPath, kShaderBumpMap}, {info.normalPath, kShaderNormalMap}};
    for (const auto& r : recoloured) {
        if (r.path.empty())
            continue;
        view.SetShader(r.shader);
        view.RestartRender();
        view.PrepareRender();
        SurfaceSampler* sampler = view.GetSampler();
        if (!sampler || !image.Geo().altitude) {
            report.failures.push_back("Unable to render \"" + r.path + "\": no rendered world to shade");
            continue;
        }
        image.SetSampler(sampler);
        if (image.ColorFromGeo(true) != 0) {
            report.failures.push_back("Unable to shade \"" + r.path + "\"");
            continue;
        }
        image.CopyEdgePixels();
        Save(image, r.path, report);
    }
    image.Free();
    SetProgressHooks(previous);
    if (report.Succeeded() && !outputs.Commit())
        report.failures.push_back("Unable to save \"" + outputs.FailedPath() + "\": " + outputs.ErrorText());
    outputs.Discard();
    return report;
}

int RunBatch(const CCmdLineInfo& info, const AppSettings* givenProfile)
{
    std::unique_ptr<ProfileSettings> own;
    const AppSettings* profile = givenProfile;
    if (!profile) {
        own = std::make_unique<ProfileSettings>();
        profile = own.get();
        if (!own->Problem().empty())
            ShowMessage(own->Problem());
    }
    const AppSettings* previousSettings = SetAppSettings(profile);
    auto sync = [&] {
        if (own)
            own->Sync();
    };

    // Preferences (an unclean last exit restores no layout); the clean-exit marker is set
    // once every value is checked: a refused run writes nothing, the profile included.
    Preferences prefs;
    prefs.Read(*profile);
    if (profile->GetInt(kSettings, "Running", 0) != 0)
        prefs.DT = 1;
    if (info.parameterDefault)
        prefs.DT = 1;

    int result = 0;
    for (const std::string& e : info.errors) {
        ShowMessage(e);
        result = 2;
    }
    // A misspelt option would otherwise have been opened as a world and failed.
    for (const std::string& o : info.unknown) {
        ShowMessage("unknown option " + o);
        if (result == 0)
            result = 1;
    }
    // An output name of a type the run cannot write fails before anything is rendered.
    for (const std::string* path : {&info.mdrPath, &info.imagePath, &info.bumpPath, &info.normalPath}) {
        const std::string failure = path->empty() ? std::string() : NameFailure(*path, path == &info.mdrPath);
        if (!failure.empty()) {
            ShowMessage(failure);
            if (result == 0)
                result = 1;
        }
    }

    SurfMap parameterWorld;
    if (result == 0 && info.HasParms()) {
        ParmsReading reading;
        if (ParseWorldParms(parameterWorld, info.parms, &reading) != 0) {
            ShowMessage("Invalid world parameters \"" + info.parms[reading.refusedValue] + "\": " + reading.refused);
            result = 2;
        } else {
            SetParameterWorld(&parameterWorld);
        }
    }

    if (result != 0) {
        SetParameterWorld(nullptr);
        SetAppSettings(previousSettings);
        return result;
    }
    profile->WriteInt(kSettings, "Running", 1);
    sync();

    const std::string install = GetInstallDir(*profile);
    if (result == 0 && GetSourceDatabase().LoadSources(install + "plugins") <= 0) {
        ShowMessage("Unable to locate any data source DLLs; unable to continue");
        result = 1;
    }
    if (result == 0) {
        ProjectionRegistry::Get().LoadAtStartup(profile->GetString(kSettings, "MapMgrDir", std::string()),
                                                [](const std::string& text) { ShowMessage(text); });

        // The world: the first file named, reopened from the recent files, or new.
        std::string path = info.files.empty() ? std::string() : info.files.front();
        if (path.empty() && !info.HasParms() && prefs.RF) {
            const std::string recent = profile->GetString("Recent File List", "File1", std::string());
            if (!recent.empty() && IsReadableRegularFile(recent))
                path = recent;
        }
        CKVDoc::SetFirstDocument(true);
        auto doc = std::make_unique<CKVDoc>();
        BatchContext context(*doc);
        DocumentContext* previousContext = SetDocumentContext(&context);
        {
            DocumentAdapter adapter(*doc);
            CKVView view(adapter);
            view.SetBatch(true);
            // The hidden window of a batch run still has a size: the view prepares its
            // sampler only for one (the images render through their own projection).
            view.SetClientSize(kBatchClientWidth, kBatchClientHeight);
            view.InstallHooks();
            // A world named but not there is an error here: the render would show some
            // other world (the window, by contrast, starts a new world under that name).
            // Opening reports why it failed.
            bool opened = true;
            if (!path.empty()) {
                opened = doc->OnOpenDocument(path);
                if (opened)
                    doc->SetPathName(path);
            } else {
                doc->OnNewDocument();
            }
            if (!opened) {
                result = 1;
            } else {
                ViewStartup startup;
                startup.colorFile = info.colorFile;
                startup.colorType = info.colorType;
                startup.readDefaults = prefs.RS != 0;
                startup.batch = true;
                const std::string lightingError = view.OnInitialUpdate(startup);
                if (!lightingError.empty()) {
                    ShowMessage(lightingError);
                    result = 1;
                } else {
                    const BatchReport report = RenderBatchOutputs(info, *doc, view);
                    for (const std::string& f : report.failures)
                        ShowMessage(f);
                    if (!report.Succeeded())
                        result = 1;
                    UpdateActiveDocViews(nullptr, kHintDocumentLoaded, nullptr);
                }
            }
            // A failed run leaves the user's settings files as they were.
            view.SetWritesDefaultLighting(result == 0);
            doc->SetWritesDefaultParms(result == 0);
        }
        doc.reset(); // writes "Default.srf" (the view wrote "Default.lgt")
        SetDocumentContext(previousContext);
        SetParameterWorld(nullptr);
    }

    // Exit, in order: no world outlives its plug-in.
    ShaderRegistry::Destroy();
    ProjectionRegistry::Destroy();
    GetSourceDatabase().UnloadAll();
    ColorLinks::DestroyInstance();
    profile->WriteInt(kSettings, "Running", 0);
    sync();
    SetAppSettings(previousSettings);
    return result;
}

} // namespace kv
