// Every command that writes a file, held to the save rules: a target that is not a regular
// file (a FIFO) is left as it is and the message says which file and why; a link is written
// through and stays a link; a replaced file keeps its owner, group and mode; a disk that
// takes no more bytes leaves the folder as it was, with the file and the reason named. A
// command that writes several files (globe, VRML scene, Skyloom template) replaces an older
// set only when every new file is complete: a failure on one of them, or Esc in the middle,
// leaves the older set byte for byte and nothing new. The disk that takes no more bytes is
// both a file size limit and, where the test may mount one, a small file system filled up.
// A command that Esc may stop in the middle of its only file keeps that file on Esc.
//
// The rows name the source files whose writers they run: every file that the source check
// (SourceWriteCalls.h) finds using the save path is named by a row, so that a writer added
// later without a row fails here.
#include "base/color/ClimateParms.h"
#include "base/Progress.h"
#include "document/CKVDoc.h"
#include "document/ColorLinks.h"
#include "document/DocumentCommands.h"
#include "document/TerrainDialogs.h"
#include "document/CViewInfo.h"
#include "exchange/ExportDefinitionFiles.h"
#include "exchange/ExportDialogs.h"
#include "exchange/MultiFileAtlas.h"
#include "exchange/SavedViewsExport.h"
#include "exchange/SaveAs.h"
#include "exchange/SkyloomTemplate.h"
#include "exchange/WorldImages.h"
#include "document/ProcessCurvesDlg.h"
#include "exchange/PW2Output.h"
#include "gui/dialogs/CAltColorDlg.h"
#include "gui/dialogs/CGridSettingsDlg.h"
#include "gui/dialogs/CImageOverlayEditDlg.h"
#include "gui/dialogs/FileChoice.h"
#include "gui/app/ProfileSettings.h"
#include "gui/exchange/CExportWizard.h"
#include "gui/sheets/CWorldEditPages.h"
#include "gui/sheets/CWorldEditSheet.h"
#include "gui/tools/CToolOptionsBar.h"
#include "gui/tools/CToolbarPaintbrush.h"
#include "view/tools/CToolOffset.h"
#include "view/tools/ToolFactory.h"
#include "gui/sheets/CColoringPages.h"
#include "gui/sheets/CColoringSheet.h"
#include "shading/ShaderRegistry.h"
#include "view/CKVView.h"
#include "view/DocumentAdapter.h"
#include "view/WorldImageRenderers.h"

#include "DocumentFixtures.h"
#include "OutsideTools.h"
#include "ProgressFixtures.h"
#include "QtTestApp.h"
#include "SourceWriteCalls.h"
#include "WorldFixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kv;
namespace fs = std::filesystem;

namespace {

constexpr uid_t kOtherOwner = 4321;
constexpr gid_t kOtherGroup = 4322;
constexpr mode_t kOtherMode = 0640;

// What one folder entry is: its kind, its bytes (a link: what it holds), owner and mode.
struct Entry {
    char kind = '?';
    std::string content;
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
    bool operator==(const Entry&) const = default;
};
using Snapshot = std::map<std::string, Entry>;

Snapshot Take(const fs::path& folder)
{
    Snapshot shot;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        struct stat st;
        if (lstat(e.path().c_str(), &st) != 0)
            continue;
        Entry entry;
        entry.uid = st.st_uid;
        entry.gid = st.st_gid;
        entry.mode = st.st_mode & 07777;
        if (S_ISREG(st.st_mode)) {
            entry.kind = 'f';
            const std::vector<uint8_t> bytes = ReadBytes(e.path().string());
            entry.content.assign(bytes.begin(), bytes.end());
        } else if (S_ISLNK(st.st_mode)) {
            entry.kind = 'l';
            entry.content = fs::read_symlink(e.path(), ec).string();
        } else {
            entry.kind = S_ISFIFO(st.st_mode) ? 'p' : S_ISDIR(st.st_mode) ? 'd' : 'o';
        }
        shot[e.path().filename().string()] = entry;
    }
    return shot;
}

std::string Names(const Snapshot& shot)
{
    std::string names;
    for (const auto& [name, entry] : shot)
        names += name + "(" + entry.kind + ") ";
    return names;
}

// A disk that takes no more bytes: every write of this process past the file size limit
// (0) fails with EFBIG while the object lives.
class FullDisk {
public:
    FullDisk()
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = m_old;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~FullDisk()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_signal);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit m_old{};
    void (*m_signal)(int) = SIG_DFL;
};

// A real full disk: a small file system mounted on `folder` (which must be empty), holding
// the files `fill` gives it and then a filler file that takes every byte left. Not
// available (Mounted() false) where the test may not mount one.
class FullFileSystem {
public:
    FullFileSystem(const fs::path& folder, const std::function<void(const fs::path&)>& fill) : m_folder(folder)
    {
        if (geteuid() != 0 || mount("kvfull", folder.c_str(), "tmpfs", 0, "size=4m") != 0)
            return;
        m_mounted = true;
        fill(folder);
        std::FILE* filler = std::fopen((folder / "filler").c_str(), "wb");
        if (filler == nullptr)
            return;
        std::vector<char> block(4096, 'f');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
        }
        std::fclose(filler);
        // Byte by byte up to the last one.
        filler = std::fopen((folder / "filler").c_str(), "ab");
        while (filler != nullptr && std::fputc('f', filler) != EOF && std::fflush(filler) == 0) {
        }
        if (filler != nullptr)
            std::fclose(filler);
    }
    ~FullFileSystem()
    {
        if (m_mounted)
            umount2(m_folder.c_str(), MNT_DETACH);
    }
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;
    bool Mounted() const { return m_mounted; }

private:
    fs::path m_folder;
    bool m_mounted = false;
};

// The dialogs of the document, the exports and the window, answered from the test.
struct Answers : ExportDialogs, TerrainDialogs, FileChoice {
    Answers()
    {
        m_export = SetExportDialogs(this);
        m_terrain = SetTerrainDialogs(this);
        m_files = SetFileChoice(this);
    }
    ~Answers() override
    {
        SetExportDialogs(m_export);
        SetTerrainDialogs(m_terrain);
        SetFileChoice(m_files);
    }
    bool SaveFile(SaveFileRequest& request, std::string& chosen) override
    {
        chosen = path;
        request.filterIndex = filterIndex;
        return true;
    }
    bool ImageSaveParameters(ImageSaveParms& parms, int) override
    {
        parms = {40, 20, 0, 75};
        return true;
    }
    bool SpecialMDRParameters(const std::string&, int& width, bool& sixteenBit) override
    {
        width = 64;
        sixteenBit = false;
        return true;
    }
    bool VRMLFile(std::string& chosen, int& width) override
    {
        chosen = path;
        width = 64;
        return true;
    }
    bool WorldImageFile(const std::string&, bool, WorldImageSettings& settings) override
    {
        settings.path = path;
        settings.width = 64;
        return true;
    }
    bool RunFileDialog(CSelectionFileDlg& dialog) override
    {
        dialog.path = path;
        return true;
    }
    bool RunGlobeExport(CGlobeExportDlg& dialog) override
    {
        dialog.folder = path;
        dialog.levels[0] = dialog.levels[1] = true;
        dialog.levels[2] = dialog.levels[3] = false;
        dialog.linkImages = true;
        dialog.fileSetIndex = 0;
        return true;
    }
    bool Choose(QWidget*, const FileRequest&, std::string& chosen) override
    {
        chosen = path;
        return true;
    }

    std::string path;
    int filterIndex = 1;

private:
    ExportDialogs* m_export = nullptr;
    TerrainDialogs* m_terrain = nullptr;
    FileChoice* m_files = nullptr;
};

// Records the messages and what the output folder held when each was shown.
struct WatchingRecorder : QuestionRecorder {
    void Show(const std::string& text) override
    {
        QuestionRecorder::Show(text);
        if (!watched.empty())
            seen.push_back(Take(watched));
    }
    fs::path watched;
    std::vector<Snapshot> seen;
};

class FileWriterCensus;

// One command: the files it writes (by their names in the output folder, the second the
// one a several-file row makes special), and how it is run on `target` (a several-file
// command is given the first file's path, the globe its folder).
struct Writer {
    std::string command;
    std::vector<std::string> files;
    std::function<void(FileWriterCensus&, const std::string& target)> run;
    // The source files (under src/) whose writers the command runs.
    std::vector<std::string> sources{};
    // One file that Esc may stop in the middle: the Esc case too.
    bool esc = false;
    // Files of the folder the command reads (written by the row in each case's folder).
    std::function<void(const fs::path& folder)> given{};
    // False for a command that never writes over a file there (Duplicate): a link or a file
    // there is refused and kept, with the file named.
    bool replaces = true;
    bool several() const { return files.size() > 1; }
};

class FileWriterCensus : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        ASSERT_TRUE(doc.OnNewDocument());
        WorldImageMemory() = WorldImageSettings();
        SpecialMDRMemory() = SpecialMDRSettings();
        doc.GetWorld().selection.SelectAll();
        root = scratch.path.string();
        fs::create_directories(root + "/cfg/Brannock Software");
        fs::create_directories(root + "/install");
        fs::create_directory_symlink(KV_PLUGINS, root + "/install/plugins");
        std::ofstream(root + "/cfg/Brannock Software/KVPro230.ini") << "[Settings]\nInstall=" << root << "/install/\n";
    }
    void TearDown() override { ShaderRegistry::Destroy(); }

public:
    // The program run windowless on `arguments`; what it printed is kept as a message.
    // `fullDisk`: its files take no bytes.
    void RunWindowless(const std::string& arguments)
    {
        // What the program prints goes to the pipe: a file would take no bytes either.
        const std::string limit = m_fullDisk ? "trap '' XFSZ; ulimit -f 0; " : "";
        const ToolRun run = RunTool("cd '" + root + "' && (" + limit + "exec env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME='" +
                                    root + "/cfg' QT_QPA_PLATFORM= timeout -s KILL 120 '" KV_PROGRAM "' " + arguments +
                                    " 2>&1)");
        if (!run.out.empty() || !run.err.empty())
            messages.shown.push_back(run.out + run.err);
    }
    // The Lighting and Color sheet over a view of the document.
    template <class Use> void WithColouringSheet(Use use)
    {
        DocumentAdapter adapter{doc};
        CKVView view(adapter);
        view.InstallHooks();
        CColoringSheet sheet;
        sheet.Working() = view.Light();
        use(sheet);
    }

    DocumentEnvironment env;
    CKVDoc doc;
    std::string definitions; // DefinitionFolder
    ActiveDocument active{&doc};
    Answers answers;
    WatchingRecorder messages;
    ScratchFolder scratch;
    std::string root;
    bool m_fullDisk = false;
};

void WritePlainDefinition(const fs::path& path, int resolution = 1);

std::string DefinitionFolder(FileWriterCensus& c)
{
    if (c.definitions.empty()) {
        c.definitions = c.root + "/definitions";
        fs::create_directories(c.definitions);
        WritePlainDefinition(c.definitions + "/plain.xpt");
        // A drawing that takes long enough to poll (some of its stages poll by the clock).
        WritePlainDefinition(c.definitions + "/larger.xpt", 8);
    }
    return c.definitions;
}

void SaveAsType(FileWriterCensus& c, const std::string& target, int type)
{
    c.answers.path = target;
    c.answers.filterIndex = type;
    SaveWorldAs(c.doc);
}

// A definition of drawings that are quick to make: no contours, a 128-cell raster (or
// `resolution` x 128).
void WritePlainDefinition(const fs::path& path, int resolution)
{
    PW2Output plain;
    plain.resolution = resolution;
    plain.altContoursOn = 0;
    plain.tempContoursOn = 0;
    plain.rainContoursOn = 0;
    plain.climateContoursOn = 0;
    ASSERT_EQ(plain.SaveToFile(path.string()), 0);
}

// The export definitions' folder of the drawing rows (beside the rows' folders).
std::string DefinitionFolder(FileWriterCensus& c);

// The saved views "a", "b" and "c" written as drawings or pictures into `target`'s folder.
void ExportViews(FileWriterCensus& c, const std::string& target, bool drawings)
{
    std::vector<CViewInfo> views(3);
    std::vector<const CViewInfo*> chosen;
    for (size_t k = 0; k < views.size(); ++k) {
        views[k].name = std::string(1, static_cast<char>('a' + k));
        views[k].projectionName = "Equirectangular";
        views[k].centerLongitude = 60.0 * static_cast<double>(k);
        views[k].scale = 0.5;
        chosen.push_back(&views[k]);
    }
    ViewExportSettings settings;
    settings.outputDirectory = fs::path(target).parent_path().string();
    settings.generatePW2 = drawings;
    settings.generateJPEG = !drawings;
    settings.jpegSize = 32;
    settings.exportDefinition = "plain";
    ExportSavedViews(c.doc, chosen, settings, DefinitionFolder(c));
}

// The drawing exports, the export definitions' commands and the settings the program keeps
// for the next run.
void AddDrawingAndSettingsRows(std::vector<Writer>& rows)
{
    rows.push_back({"PW2 Export World", {"world.fcw"}, [](FileWriterCensus& c, const std::string& target) {
                        AtlasSource view;
                        view.document = &c.doc;
                        view.projection = c.doc.GetViewSettings().projection;
                        view.light = c.doc.GetViewSettings().light;
                        view.shaderId = c.doc.GetViewSettings().shaderId;
                        c.answers.path = target;
                        ExportWorldWithDefinition(DefinitionFolder(c), "larger", view);
                    }, {"exchange/TracerCall.h"}, true});
    rows.push_back({"saved views Export As PW2",
                    {"a.fcw", "b.fcw", "c.fcw"},
                    [](FileWriterCensus& c, const std::string& target) { ExportViews(c, target, true); },
                    {"exchange/TracerCall.h"}});
    rows.push_back({"saved views Export As PW2 JPEG",
                    {"a.jpg", "b.jpg", "c.jpg"},
                    [](FileWriterCensus& c, const std::string& target) { ExportViews(c, target, false); },
                    {"base/raster/JpegWriter.cpp"}});

    // Multiple Files: an atlas of a root map and one map under it, pictures, pages and buttons.
    std::vector<std::string> atlasFiles = {"A000000.html", "B000000.bmp"};
    for (const char* file : {"A000000.bmp", "A000000.fcw", "B000000.fcw", "B000000.html"})
        atlasFiles.push_back(file);
    for (const char* form : {"a", "d"})
        for (const char* button : {"p", "l", "r", "u", "d", "c"})
            atlasFiles.push_back(std::string(form) + button + ".gif");
    rows.push_back({"Multiple Files", atlasFiles, [](FileWriterCensus& c, const std::string& target) {
                        struct Dialog : MultiImageDialog {
                            bool Run(MultiMapSettings& s) override
                            {
                                s = answer;
                                return true;
                            }
                            MultiMapSettings answer;
                        } dialog;
                        dialog.answer.levelCount = 1;
                        dialog.answer.levels[0].columns = 1;
                        dialog.answer.levels[0].rows = 1;
                        dialog.answer.levels[0].pictureWidth = 4;
                        dialog.answer.levels[0].definition = "plain";
                        dialog.answer.writeDrawings = true;
                        dialog.answer.writePictures = true;
                        dialog.answer.writePages = true;
                        dialog.answer.picturesAsJpeg = false;
                        dialog.answer.outputFolder = fs::path(target).parent_path().string();
                        MultiImageDialog* previous = SetMultiImageDialog(&dialog);
                        AtlasSource source;
                        source.document = &c.doc;
                        source.projection = c.doc.GetViewSettings().projection;
                        source.projection.SetScale(1.0);
                        source.light = c.doc.GetViewSettings().light;
                        source.shaderId = c.doc.GetViewSettings().shaderId;
                        source.definitionFolder = DefinitionFolder(c);
                        ExportMultipleFiles(source);
                        SetMultiImageDialog(previous);
                        GetMultiMapSettings() = MultiMapSettings();
                    }, {"exchange/MultiFileAtlas.cpp", "exchange/AtlasButtons.cpp", "exchange/TracerCall.h"}});

    // The definitions' dialog: Create (through the wizard and the name prompt), Rename over
    // another definition, Duplicate.
    struct DefinitionAnswers : ExportWizard, DefinitionNamePrompt {
        explicit DefinitionAnswers(std::string answer) : name(std::move(answer))
        {
            m_wizard = SetExportWizard(this);
            m_prompt = SetDefinitionNamePrompt(this);
        }
        ~DefinitionAnswers() override
        {
            SetExportWizard(m_wizard);
            SetDefinitionNamePrompt(m_prompt);
        }
        int Run(PW2Output& d) override
        {
            d.mapTitle = "new";
            return kFinished;
        }
        bool Ask(std::string& n) override
        {
            n = name;
            return true;
        }
        std::string name;
        ExportWizard* m_wizard = nullptr;
        DefinitionNamePrompt* m_prompt = nullptr;
    };
    const auto coast = [](const fs::path& folder) { WritePlainDefinition(folder / "Coast.xpt"); };
    rows.push_back({"export definition Create", {"Relief.xpt"}, [](FileWriterCensus&, const std::string& target) {
                        DefinitionAnswers answers("Relief");
                        CreateDefinition(fs::path(target).parent_path().string(), std::string());
                    }, {"exchange/PW2Output.cpp"}});
    rows.push_back({"export definition Rename", {"Relief.xpt"}, [](FileWriterCensus&, const std::string& target) {
                        DefinitionAnswers answers("Relief");
                        RenameDefinition(fs::path(target).parent_path().string(), "Coast");
                    }, {"exchange/ExportDefinitionFiles.cpp"}, false, coast});
    rows.push_back({"export definition Duplicate", {"Copy of Coast.xpt"},
                    [](FileWriterCensus&, const std::string& target) {
                        DuplicateDefinition(fs::path(target).parent_path().string(), "Coast");
                    },
                    {"exchange/ExportDefinitionFiles.cpp"}, false, coast, false});

    rows.push_back({"World Settings Save", {"world.srf"}, [](FileWriterCensus&, const std::string& target) {
                        CWorldEditSheet sheet;
                        CSettingsListPage::SetNamePrompt(
                            [&](const std::string&, const std::string&) { return std::optional<std::string>(target); });
                        sheet.Selection()->Save();
                        CSettingsListPage::SetNamePrompt(nullptr);
                    }, {"world/SurfMapParms.cpp"}});
    rows.push_back({"brush preset Save", {"wide.brs"}, [](FileWriterCensus&, const std::string& target) {
                        ToolCreateArgs args;
                        args.code = 8 | 0x40000000;
                        args.size = 10;
                        CToolOptionsBar bar;
                        CToolOffset tool{args};
                        const std::unique_ptr<PaintbrushPanel> handle = bar.CreatePaintbrushPanel(tool);
                        CToolbarPaintbrush* panel = bar.findChild<CToolbarPaintbrush*>();
                        ASSERT_NE(panel, nullptr);
                        handle->Show(PaintbrushFields{});
                        const CToolbarPaintbrush::AskPath previous = CToolbarPaintbrush::SaveDialog();
                        CToolbarPaintbrush::SaveDialog() = [&](const std::string&) { return target; };
                        panel->OnSave();
                        CToolbarPaintbrush::SaveDialog() = previous;
                    }, {"world/BrushSettings.cpp"}});
    // Written when the document and the view close (the install folder is the target's).
    rows.push_back({"world settings at exit", {"Default.srf"}, [](FileWriterCensus& c, const std::string& target) {
                        c.env.settings.WriteString("Settings", "Install", fs::path(target).parent_path().string());
                        {
                            CKVDoc closing;
                            closing.GetWorld().waterPercent = 41.0;
                        }
                        c.env.settings.WriteString("Settings", "Install", c.env.folder.string());
                    }, {"base/text/SettingsTextSave.cpp"}});
    rows.push_back({"lighting at exit", {"Default.lgt"}, [](FileWriterCensus& c, const std::string& target) {
                        DocumentAdapter adapter{c.doc};
                        CKVView view(adapter);
                        ViewStartup startup;
                        startup.settingsFolder = fs::path(target).parent_path().string();
                        startup.readDefaults = false;
                        view.OnInitialUpdate(startup);
                        view.Light().ambient = 0.375;
                    }, {"base/text/SettingsTextSave.cpp"}});
    // The profile, as the program reads it at the start and writes it (the run's marker).
    rows.push_back({"profile", {"KVPro230.ini"}, [](FileWriterCensus&, const std::string& target) {
                        ProfileSettings profile(QString::fromStdString(target));
                        if (!profile.Problem().empty())
                            ShowMessage(profile.Problem());
                        profile.WriteInt("Settings", "Running", 1);
                        profile.WriteString("Recent File List", "File1", "/worlds/first.kvw");
                        profile.Sync();
                    }, {"gui/app/ProfileSettings.cpp"}});
}

std::vector<Writer> Writers()
{
    std::vector<Writer> rows;
    const struct {
        const char* name;
        int type;
    } saveAs[] = {{"w.kvw", 1}, {"v.bmp", 2}, {"v.jpg", 3}, {"v.png", 4}, {"v.mdr", 5}, {"s.mdr", 6}, {"s.raw", 7}};
    for (const auto& t : saveAs)
        rows.push_back({std::string("Save As type ") + std::to_string(t.type), {t.name},
                        [type = t.type](FileWriterCensus& c, const std::string& target) { SaveAsType(c, target, type); }});
    for (const char* name : {"sphere.bmp", "sphere.jpg"})
        rows.push_back({"Save Sphere Map Image", {name}, [](FileWriterCensus& c, const std::string& target) {
                            c.answers.path = target;
                            SaveSphereMapCommand(c.doc);
                        }});
    rows.push_back({"Save Icosahedral Image", {"ico.bmp"}, [](FileWriterCensus& c, const std::string& target) {
                        c.answers.path = target;
                        SaveIcosahedralCommand(c.doc);
                    }});
    for (const char* name : {"sel.bmp", "sel.png"})
        rows.push_back({"Save Selection", {name}, [](FileWriterCensus& c, const std::string& target) {
                            c.answers.path = target;
                            c.doc.OnCommand(doccmd::kSaveSelection);
                        }});
    for (const char* name : {"overlay.png", "overlay.bmp"})
        rows.push_back({"Overlay Export Image", {name}, [](FileWriterCensus& c, const std::string& target) {
                            CImageOverlayEditDlg dialog;
                            ASSERT_TRUE(dialog.copy.SetGeometry(16, 8, -180, 90, 180, -90));
                            dialog.copy.Fill(0x80336699u);
                            c.answers.path = target;
                            dialog.OnExport();
                        }});
    rows.push_back({"Grid Settings Save", {"grid.grd"}, [](FileWriterCensus& c, const std::string& target) {
                        CGridSettingsDlg dialog;
                        dialog.copy.grids.resize(1);
                        c.answers.path = target;
                        dialog.OnSave();
                    }});
    rows.push_back({"export wizard grid Save", {"wizard.grd"}, [](FileWriterCensus& c, const std::string& target) {
                        CExportWizard wizard;
                        PW2Output definition;
                        definition.grid.grids.resize(1);
                        wizard.Load(definition);
                        c.answers.path = target;
                        wizard.grid->OnSave();
                    }});
    rows.push_back({"colour-to-altitude Save", {"heights.acf"}, [](FileWriterCensus& c, const std::string& target) {
                        CAltColorDlg dialog(nullptr, nullptr);
                        dialog.List().resize(2);
                        c.answers.path = target;
                        dialog.OnSave();
                    }});
    rows.push_back({"remap curve Save", {"curve.remap"}, [](FileWriterCensus&, const std::string& target) {
                        struct Chooser : CurveFileChooser {
                            std::string path;
                            bool ChooseFile(const CurveFileRequest&, std::string& chosen) override
                            {
                                chosen = path;
                                return true;
                            }
                        } chooser;
                        chooser.path = target;
                        ProcessCurvesDlg dialog;
                        dialog.curve.samples = {0.0f, 0.5f, 1.0f};
                        dialog.OnSave(chooser);
                    }});
    rows.push_back({"climate colours Save", {"classes.clr"}, [](FileWriterCensus& c, const std::string& target) {
                        c.WithColouringSheet([&](CColoringSheet& sheet) { sheet.Climate()->SaveFile(target); });
                    }});
    rows.push_back({"colour list Save", {"ramp.bcl"}, [](FileWriterCensus& c, const std::string& target) {
                        c.WithColouringSheet([&](CColoringSheet& sheet) { sheet.Temperature()->SaveListFile(target); });
                    }});
    rows.push_back({"named lighting Save", {"dusk.lgt"}, [](FileWriterCensus& c, const std::string& target) {
                        c.WithColouringSheet([&](CColoringSheet& sheet) {
                            CSettingsListPage::SetNamePrompt(
                                [&](const std::string&, const std::string&) { return std::optional<std::string>(target); });
                            sheet.Selection()->Save();
                            CSettingsListPage::SetNamePrompt(nullptr);
                        });
                    }});
    const struct {
        const char* option;
        const char* name;
    } windowless[] = {{"image=", "out.png"}, {"image=", "out.bmp"}, {"image=", "out.jpg"},
                      {"image=", "out.mdr"}, {"bump=", "bump.png"}, {"normal=", "normal.jpg"}};
    for (const auto& o : windowless)
        rows.push_back({std::string("windowless ") + o.option, {o.name},
                        [option = std::string(o.option)](FileWriterCensus& c, const std::string& target) {
                            c.RunWindowless(option + "'" + target + "' imgwidth=32 parms=5");
                        }});

    // Several files.
    rows.push_back({"Globe export",
                    {"Globe1a.bmp", "Globe2a.bmp", "link1.bmp", "link2.bmp", "L0Key.txt"},
                    [](FileWriterCensus& c, const std::string& target) {
                        ColorLinks::DestroyInstance();
                        if (c.doc.GetOverlays().FindByName("Globe Level 1") == nullptr) {
                            c.doc.OnCommand(doccmd::kGlobeSetup);
                            c.messages.shown.clear();
                        }
                        RawWorldImageRenderer renderer;
                        WorldImageRenderer* previous = SetWorldImageRenderer(&renderer);
                        c.answers.path = fs::path(target).parent_path().string();
                        c.doc.OnCommand(doccmd::kGlobeExport);
                        SetWorldImageRenderer(previous);
                        ColorLinks::DestroyInstance();
                    }});
    rows.push_back({"VRML", {"globe.jpg", "globe.wrl"}, [](FileWriterCensus& c, const std::string& target) {
                        c.answers.path = target;
                        ExportVRMLCommand(c.doc);
                    }});
    rows.push_back({"Skyloom template", {"sky.bmp", "sky.fcw"}, [](FileWriterCensus& c, const std::string& target) {
                        // The drawing is the file chosen; the picture goes beside it.
                        c.answers.path = fs::path(target).replace_extension(".fcw").string();
                        ExportSkyloomTemplateCommand(c.doc);
                    }});
    AddDrawingAndSettingsRows(rows);

    // The source files whose writers each of the rows above runs.
    const std::map<std::string, std::vector<std::string>> sources = {
        {"Save As type 1 w.kvw", {"document/CKVDocArchive.cpp"}},
        {"Save As type 2 v.bmp", {"base/raster/VideoBuffer.cpp"}},
        {"Save As type 3 v.jpg", {"base/raster/JpegWriter.cpp"}},
        {"Save As type 4 v.png", {"view/ImageFileWriters.cpp"}},
        {"Save As type 5 v.mdr", {"view/CRawImage.cpp"}},
        {"Save As type 6 s.mdr", {"exchange/SpecialMDR.cpp"}},
        {"Save As type 7 s.raw", {"exchange/SpecialMDR.cpp"}},
        {"Save Selection sel.png", {"base/raster/PngWriter.cpp"}},
        {"Grid Settings Save grid.grd", {"world/CRectGrid.cpp"}},
        {"colour-to-altitude Save heights.acf", {"document/AltColor.cpp"}},
        {"remap curve Save curve.remap", {"world/RemapCurve.cpp"}},
        {"climate colours Save classes.clr", {"view/ClimateColorFile.cpp"}},
        {"colour list Save ramp.bcl", {"view/ColorListFile.cpp"}},
        {"named lighting Save dusk.lgt", {"gui/sheets/CColoringPages.cpp"}},
        {"Globe export Globe1a.bmp", {"document/CKVDocGlobe.cpp"}},
        {"VRML globe.jpg", {"exchange/VRMLScene.cpp"}},
        {"Skyloom template sky.bmp", {"exchange/SkyloomTemplate.cpp", "exchange/TracerCall.h"}},
    };
    for (Writer& w : rows)
        if (const auto found = sources.find(w.command + " " + w.files[0]); found != sources.end())
            w.sources = found->second;
    return rows;
}

std::string AllShown(const WatchingRecorder& messages)
{
    std::string all;
    for (const std::string& text : messages.shown)
        all += text + "\n";
    return all;
}

std::string Old(const std::string& name) { return "older " + name + "\n"; }

// Whether a picture's first bytes are those of the type its extension names (other files
// pass).
bool HoldsItsType(const std::string& name, const std::string& bytes)
{
    const std::string ext = fs::path(name).extension().string();
    const std::string magic = ext == ".png" ? "\x89PNG" : ext == ".bmp" ? "BM" : ext == ".jpg" ? "\xFF\xD8\xFF" : "";
    return bytes.compare(0, magic.size(), magic) == 0;
}

} // namespace

TEST_F(FileWriterCensus, EveryWriterKeepsTheSaveRules)
{
    std::vector<std::string> failed;
    int index = 0;
    for (const Writer& w : Writers()) {
        ++index;
        const std::string row = w.command + " " + w.files[0];
        SCOPED_TRACE(row);
        const size_t special = w.several() ? 1 : 0;
        const std::string& name = w.files[special];
        int n = 0;
        // The older set (every file of the command but the special one) and the files the
        // command reads.
        const auto fill = [&](const fs::path& folder) {
            for (const std::string& file : w.files)
                if (file != name)
                    WriteText((folder / file).string(), Old(file));
            if (w.given)
                w.given(folder);
        };
        const auto fresh = [&](const char* what) {
            const fs::path folder = scratch.path / ("row" + std::to_string(index) + "_" + what + std::to_string(++n));
            fs::create_directories(folder);
            fill(folder);
            return folder;
        };
        const auto run = [&](const fs::path& folder) {
            messages.shown.clear();
            messages.seen.clear();
            messages.watched = folder;
            g_abortValue.store(0);
            w.run(*this, (folder / w.files[0]).string());
            messages.watched.clear();
        };
        // The folder held `before` whenever a message showed.
        const auto keptWhileShown = [&](const Snapshot& before) {
            for (const Snapshot& shot : messages.seen)
                if (shot != before)
                    return false;
            return true;
        };
        const auto check = [&](const char* what, bool ok) {
            if (!ok)
                failed.push_back(row + ": " + what);
        };

        // A FIFO where the file goes: kept, nothing else written, the message says why.
        {
            const fs::path folder = fresh("fifo");
            ASSERT_EQ(mkfifo((folder / name).c_str(), 0600), 0);
            const Snapshot before = Take(folder);
            run(folder);
            const std::string shown = AllShown(messages);
            EXPECT_EQ(Take(folder), before) << Names(Take(folder));
            EXPECT_TRUE(keptWhileShown(before)) << (messages.seen.empty() ? "" : Names(messages.seen.back()));
            EXPECT_NE(shown.find((folder / name).string()), std::string::npos) << shown;
            EXPECT_NE(shown.find("not a regular file"), std::string::npos) << shown;
            check("FIFO", Take(folder) == before && keptWhileShown(before) &&
                              shown.find((folder / name).string()) != std::string::npos &&
                              shown.find("not a regular file") != std::string::npos);
        }
        // A link to a file elsewhere: that file is written, the link stays.
        {
            const fs::path folder = fresh("link");
            const fs::path elsewhere = folder.string() + "_elsewhere";
            fs::create_directories(elsewhere);
            WriteText((elsewhere / name).string(), Old(name));
            const std::string held = "../" + elsewhere.filename().string() + "/" + name;
            fs::create_symlink(held, folder / name);
            const Snapshot before = Take(folder);
            run(folder);
            const Snapshot after = Take(folder);
            const std::vector<uint8_t> written = ReadBytes((elsewhere / name).string());
            const bool ok =
                w.replaces ? fs::is_symlink(folder / name) && fs::read_symlink(folder / name) == held &&
                                 !written.empty() && std::string(written.begin(), written.end()) != Old(name) &&
                                 after.size() == w.files.size() && messages.shown.empty()
                           : after == before && std::string(written.begin(), written.end()) == Old(name) &&
                                 AllShown(messages).find((folder / name).string()) != std::string::npos;
            EXPECT_TRUE(ok) << Names(after) << AllShown(messages);
            check("link", ok);
        }
        // Another owner, group and mode: kept by the new file.
        {
            const fs::path folder = fresh("owner");
            const std::string path = (folder / name).string();
            WriteText(path, Old(name));
            ASSERT_EQ(chown(path.c_str(), kOtherOwner, kOtherGroup), 0);
            ASSERT_EQ(chmod(path.c_str(), kOtherMode), 0);
            const Snapshot before = Take(folder);
            run(folder);
            struct stat st {};
            const bool ok = w.replaces ? lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                                             st.st_uid == kOtherOwner && st.st_gid == kOtherGroup &&
                                             (st.st_mode & 07777) == kOtherMode && !ReadBytes(path).empty() &&
                                             Take(folder)[name].content != Old(name)
                                       : Take(folder) == before;
            EXPECT_TRUE(ok) << st.st_uid << ":" << st.st_gid << " " << std::oct << (st.st_mode & 07777)
                            << AllShown(messages);
            // Every file of a set is new, and of the type its name says.
            bool typed = true;
            for (const std::string& file : w.replaces ? w.files : std::vector<std::string>{}) {
                const std::string content = Take(folder)[file].content;
                EXPECT_NE(content, Old(file)) << file;
                typed = typed && HoldsItsType(file, content);
            }
            EXPECT_TRUE(typed);
            check("owner", ok);
            check("type", typed);
        }
        // A full disk over an older set: the folder as it was, the file and the reason named.
        {
            const fs::path folder = fresh("full");
            if (w.replaces)
                WriteText((folder / name).string(), Old(name));
            const Snapshot before = Take(folder);
            m_fullDisk = true;
            {
                std::optional<FullDisk> full;
                if (w.command.rfind("windowless", 0) != 0)
                    full.emplace();
                run(folder);
            }
            m_fullDisk = false;
            const std::string shown = AllShown(messages);
            bool named = false;
            for (const std::string& file : w.files)
                named = named || shown.find((folder / file).string()) != std::string::npos;
            const bool ok = Take(folder) == before && keptWhileShown(before) && named &&
                            shown.find(std::strerror(EFBIG)) != std::string::npos;
            EXPECT_TRUE(ok) << Names(Take(folder)) << shown;
            check("full disk", ok);
        }
        // A file system with no byte left, the older set on it: as it was, the reason named.
        {
            const fs::path folder = scratch.path / ("row" + std::to_string(index) + "_filled");
            fs::create_directories(folder);
            FullFileSystem full(folder, [&](const fs::path& on) {
                fill(on);
                if (w.replaces)
                    WriteText((on / name).string(), Old(name));
            });
            if (full.Mounted()) {
                const Snapshot before = Take(folder);
                run(folder);
                const std::string shown = AllShown(messages);
                bool named = false;
                for (const std::string& file : w.files)
                    named = named || shown.find((folder / file).string()) != std::string::npos;
                const bool ok = Take(folder) == before && keptWhileShown(before) && named &&
                                shown.find(std::strerror(ENOSPC)) != std::string::npos;
                EXPECT_TRUE(ok) << Names(Take(folder)) << shown;
                check("full file system", ok);
            }
        }
        if (!w.several() && !w.esc)
            continue;
        // Esc at the middle poll of the command over an older set: the folder as it was.
        {
            const fs::path count = fresh("count");
            int polls = 0;
            {
                AbortDuring never("", 0);
                run(count);
                polls = AbortDuring::s_polls;
            }
            // A command that makes no poll cannot be stopped by Esc: that fails the row.
            EXPECT_GT(polls, 1);
            if (polls <= 1) {
                check("Esc: no polls", false);
                continue;
            }
            // Some commands poll by the clock: a run quicker than the counted one may end
            // before its middle poll, and then the Esc comes at the first poll instead.
            fs::path folder;
            Snapshot before;
            for (int at = polls / 2;; at = 1) {
                folder = fresh("esc");
                WriteText((folder / name).string(), Old(name));
                before = Take(folder);
                bool pressed = false;
                {
                    AbortDuring esc("", at);
                    run(folder);
                    pressed = AbortDuring::s_matchingPolls >= at;
                }
                g_abortValue.store(0);
                if (pressed || at == 1)
                    break;
            }
            // Esc is no failure: nothing is said.
            const bool ok = Take(folder) == before && messages.shown.empty();
            EXPECT_TRUE(ok) << Names(Take(folder)) << AllShown(messages);
            check("Esc", ok);
        }
    }
    for (const std::string& f : failed)
        std::printf("census row failed: %s\n", f.c_str());
}

// Every file that the source check finds using the save path is named by a row, and every
// file a row names is one: a writer added without a row fails here.
TEST(FileWriterCensusList, HasARowForEveryWriterTheSourceCheckFinds)
{
    const fs::path root = fs::path(KV_TEST_SOURCE_DIR) / ".." / ".." / "src";
    const std::set<std::string> users = test::SavePathUsers(root);
    ASSERT_FALSE(users.empty()) << root;
    std::set<std::string> named;
    for (const Writer& w : Writers())
        named.insert(w.sources.begin(), w.sources.end());
    std::string missing, stale;
    for (const std::string& file : users)
        if (!named.count(file))
            missing += file + " ";
    for (const std::string& file : named)
        if (!users.count(file))
            stale += file + " ";
    EXPECT_EQ(missing, "") << "writers without a census row";
    EXPECT_EQ(stale, "") << "rows naming files that write nothing through the save path";
}

// The settings a windowless run keeps for the next one: written again by the next run
// unchanged they keep their bytes (every value with the digits it takes to read back the
// same); one that is a FIFO is left as it is and named at the end, with the reason.
TEST_F(FileWriterCensus, SettingsKeptForTheNextRunKeepTheirBytesAndAFifoIsNamed)
{
    const fs::path install = fs::path(root) / "install";
    const auto bytes = [&](const char* name) {
        const std::vector<uint8_t> b = ReadBytes((install / name).string());
        return std::string(b.begin(), b.end());
    };
    RunWindowless("image='" + root + "/first.png' imgwidth=32 parms=5");
    const std::string parms = bytes("Default.srf"), lighting = bytes("Default.lgt");
    ASSERT_FALSE(parms.empty()) << AllShown(messages);
    ASSERT_FALSE(lighting.empty());
    EXPECT_NE(lighting.find("SeaLowest"), std::string::npos);
    RunWindowless("image='" + root + "/second.png' imgwidth=32 parms=5");
    EXPECT_EQ(bytes("Default.srf"), parms);
    EXPECT_EQ(bytes("Default.lgt"), lighting);

    for (const char* name : {"Default.lgt", "Default.srf"}) {
        const fs::path fifo = install / name;
        fs::remove(fifo);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        messages.shown.clear();
        RunWindowless("image='" + root + "/third.png' imgwidth=32 parms=5");
        const std::string shown = AllShown(messages);
        EXPECT_NE(shown.find("Unable to save \"" + fifo.string() + "\": not a regular file"), std::string::npos)
            << name << ": " << shown;
        EXPECT_TRUE(fs::is_fifo(fifo)) << name;
        fs::remove(fifo);
    }
}
