#include "exchange/MultiFileAtlas.h"

#include "base/AppFolders.h"
#include "base/AppSettings.h"
#include "base/MessageService.h"
#include "base/Progress.h"
#include "base/ServiceSlots.h"
#include "base/ViewHooks.h"
#include "document/CKVDoc.h"
#include "document/DocumentContext.h"
#include "document/StepProgress.h"
#include "exchange/CFCWImage.h"
#include "exchange/CMultiImageDlg.h"
#include "exchange/ExportCommon.h"
#include "exchange/PW2Output.h"
#include "platform/AtomicFile.h"
#include "platform/AtomicFileSet.h"
#include "platform/ParallelFor.h"
#include "platform/RegularFile.h"
#include "view/CKVView.h"
#include "world/SurfaceSampler.h"

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <string_view>
#include <sys/stat.h>
#include <vector>
#include <unistd.h>

namespace kv {

namespace {

MultiImageDialog g_defaultDialog;
std::atomic<MultiImageDialog*> g_dialog{nullptr};

struct Button {
    const char* file;
    const char* alt;
    int width;
    int height;
};
constexpr Button kButtons[] = {
    {"p.gif", "Map Parent", 36, 32}, {"l.gif", "Map Left", 32, 32},  {"r.gif", "Map Right", 32, 32},
    {"u.gif", "Map Above", 32, 32},  {"d.gif", "Map Below", 32, 32}, {"c.gif", "Download PW2 File", 80, 32},
};
enum { kParent, kLeft, kRight, kAbove, kBelow, kDownload };

std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

void AppendButton(std::string& out, int which, bool active, const std::string& target)
{
    const Button& b = kButtons[which];
    out += "<A";
    if (active && !target.empty())
        out += " HREF=\"" + target + "\"";
    out += "><IMG SRC=\"";
    out += active ? "a" : "d";
    out += b.file;
    out += "\" ALT=\"";
    out += b.alt;
    out += "\" BORDER=0 WIDTH=" + std::to_string(b.width) + " HEIGHT=" + std::to_string(b.height) + "></A>\n";
}

std::string EscapeHtml(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string Page(int column, int row, int level) { return FormatLinkName(column, row, level) + ".html"; }

// Leading blanks and tabs, trailing blanks, tabs and separators (a lone root stays).
std::string TrimFolder(const std::string& text)
{
    std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return std::string();
    std::size_t end = text.size();
    while (end > begin + 1 && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '/'))
        --end;
    return text.substr(begin, end - begin);
}

// Whether a file of a name no other file has can be made in `folder` (it is made and
// removed again); false with the system's error number in `error` when not.
bool CanWriteIn(const std::string& folder, int& error)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string probe =
            Join(folder, "kv" + std::to_string(getpid()) + "_" + std::to_string(attempt) + ".$$$");
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(probe, ec)))
            continue;
        if (!AtomicFile::CanCreate(probe, &error)) {
            if (error == 0)
                error = EIO;
            return false;
        }
        return true;
    }
    error = EEXIST;
    return false;
}

} // namespace

MultiMapSettings& GetMultiMapSettings()
{
    static MultiMapSettings settings = DefaultAtlasSettings();
    return settings;
}

MultiImageDialog& GetMultiImageDialog()
{
    MultiImageDialog* d = g_dialog.load();
    return d != nullptr ? *d : g_defaultDialog;
}

MultiImageDialog* SetMultiImageDialog(MultiImageDialog* dialog) { return g_dialog.exchange(dialog); }

bool AtlasSourceOfView(CKVView& view, AtlasSource& source)
{
    CKVDoc* doc = GetActiveDoc();
    if (doc == nullptr)
        return false;
    source.document = doc;
    source.projection = view.Projection();
    source.light = view.Light();
    source.shaderId = view.GetShader();
    int w = 0, h = 0;
    view.GetRenderSize(w, h);
    source.shown = ShownMapRectangle(source.projection, w, h);
    source.definitionFolder = GetExportDir(GetAppSettings());
    return true;
}

void SetAtlasRoot(MultiMapSettings& s, const AtlasSource& source)
{
    const MapRectangle root = source.shown.Empty() ? WholeMapRectangle(source.projection) : source.shown;
    s.rootLeft = root.left;
    s.rootRight = root.right;
    s.rootBottom = root.bottom;
    s.rootTop = root.top;
}

ProjectionParms AtlasMapProjection(const AtlasSource& source, const MultiMapSettings& s)
{
    return CentredOn(source.projection, MapRectangle{s.left, s.right, s.bottom, s.top}, s.mapScale);
}

const MultiMapLevel& AtlasLevelEntry(const MultiMapSettings& settings)
{
    return settings.levels[std::clamp(settings.level, 0, MultiMapSettings::kMaxLevels - 1)];
}

void AtlasPictureSize(const MultiMapSettings& s, int& width, int& height)
{
    const int entry = AtlasLevelEntry(s).pictureWidth;
    width = entry < kAtlasMinPictureWidth ? kAtlasDefaultPictureWidth : entry;
    const double aspect = (s.top - s.bottom) / (s.right - s.left);
    const double h = std::isfinite(aspect) && aspect > 0.0 ? std::round(width * aspect) : width;
    height = static_cast<int>(std::clamp(h, 1.0, static_cast<double>(CFCWImage::kMaxRasterSide)));
}

void AtlasLevelCounts(const MultiMapSettings& s, int level, double& across, double& down)
{
    across = down = 1.0;
    for (int i = 0; i <= level && i < MultiMapSettings::kMaxLevels; ++i) {
        across *= s.levels[i].columns;
        down *= s.levels[i].rows;
    }
}

void PlaceAtlasMap(MultiMapSettings& s, int column, int row, int level)
{
    double across = 1.0, down = 1.0;
    AtlasLevelCounts(s, level, across, down);
    s.column = column;
    s.row = row;
    s.level = level;
    s.columns = static_cast<int>(across);
    s.rows = static_cast<int>(down);
    const double width = (s.rootRight - s.rootLeft) / across, height = (s.rootTop - s.rootBottom) / down;
    s.left = s.rootLeft + column * width;
    s.right = s.left + width;
    s.top = s.rootTop - row * height;
    s.bottom = s.top - height;
    const double overlap = level < 0 ? 1.0 : 1.0 + s.levels[level].overlap * 0.01;
    s.mapScale = overlap * std::min(width, height) * 0.5;
}

std::string CheckAtlasLevels(const MultiMapSettings& s)
{
    if (s.levelCount < 0 || s.levelCount > MultiMapSettings::kMaxLevels)
        return "The number of levels must lie between 0 and 5.";
    if (!(s.rootRight > s.rootLeft) || !(s.rootTop > s.rootBottom))
        return "The map has no area to divide.";
    for (int i = 0; i < s.levelCount; ++i) {
        const MultiMapLevel& l = s.levels[i];
        double across = 1.0, down = 1.0;
        AtlasLevelCounts(s, i, across, down);
        if (l.columns < 1 || l.rows < 1 || across > kAtlasMaxAcross || down > kAtlasMaxAcross ||
            !std::isfinite(l.overlap) || l.overlap < 0.0f)
            return "Level " + std::to_string(i + 1) +
                   ": each level needs at least 1 column and 1 row, no more than 32768 maps across or down "
                   "in all, and an overlap of 0 or more.";
        if (l.pictureWidth > CFCWImage::kMaxRasterSide)
            return "Level " + std::to_string(i + 1) + ": pictures can be at most " +
                   std::to_string(CFCWImage::kMaxRasterSide) + " pixels wide.";
    }
    return std::string();
}

std::string FormatMultiMapPage(const MultiMapSettings& s)
{
    const std::string base = FormatLinkName(s.column, s.row, s.level);
    // The atlas's title names every page; without one, the page's own map name does.
    std::string out = "<HTML>\n<HEAD>\n<TITLE>" + EscapeHtml(s.title.empty() ? base : s.title) +
                      "</TITLE>\n"
                      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=iso-8859-1\">\n"
                      "</HEAD>\n<BODY BGCOLOR=#FFFFFF>\n";
    if (s.level < 0) {
        for (int b = kParent; b <= kBelow; ++b)
            AppendButton(out, b, false, std::string());
    } else {
        const MultiMapLevel& own = s.levels[s.level];
        const int parentColumn = s.level == 0 ? 0 : s.column / std::max(1, own.columns);
        const int parentRow = s.level == 0 ? 0 : s.row / std::max(1, own.rows);
        AppendButton(out, kParent, true, Page(parentColumn, parentRow, s.level - 1));
        AppendButton(out, kLeft, s.column - 1 >= 0, Page(s.column - 1, s.row, s.level));
        AppendButton(out, kRight, s.column + 1 < s.columns, Page(s.column + 1, s.row, s.level));
        AppendButton(out, kAbove, s.row - 1 >= 0, Page(s.column, s.row - 1, s.level));
        AppendButton(out, kBelow, s.row + 1 < s.rows, Page(s.column, s.row + 1, s.level));
    }
    if (s.writeDrawings && AtlasLevelEntry(s).download != 0)
        AppendButton(out, kDownload, true, base + ".fcw");
    out += "<P>\n";
    int width = 0, height = 0;
    AtlasPictureSize(s, width, height);
    const int next = s.level + 1;
    if (next < s.levelCount) {
        const MultiMapLevel& child = s.levels[next];
        const int firstColumn = (s.level < 0 ? 0 : s.column) * child.columns;
        const int firstRow = (s.level < 0 ? 0 : s.row) * child.rows;
        out += std::string("<MAP NAME=\"") + kAtlasMapName + "\">\n";
        for (int r = 0; r < child.rows; ++r)
            for (int c = 0; c < child.columns; ++c) {
                const long long x0 = static_cast<long long>(c) * width / child.columns;
                const long long x1 = static_cast<long long>(c + 1) * width / child.columns;
                const long long y0 = static_cast<long long>(r) * height / child.rows;
                const long long y1 = static_cast<long long>(r + 1) * height / child.rows;
                char line[256];
                std::snprintf(line, sizeof line,
                              "<AREA SHAPE=\"rect\" ALT=\"Submap %d,%d\" COORDS=\"%lld,%lld,%lld,%lld\" HREF=\"%s\">\n",
                              firstColumn + c, firstRow + r, x0, y0, x1, y1,
                              Page(firstColumn + c, firstRow + r, next).c_str());
                out += line;
            }
        out += "</MAP>\n";
    }
    out += "<IMG SRC=\"" + base + (s.picturesAsJpeg ? ".jpg" : ".bmp") + "\" WIDTH=" + std::to_string(width) +
           " HEIGHT=" + std::to_string(height) + " BORDER=0 USEMAP=\"#" + kAtlasMapName + "\">\n";
    out += "</BODY>\n</HTML>\n";
    return out;
}

int WriteMultiMapPage(const AtlasSource& source, const MultiMapSettings& s, AtlasMapFailure* failure)
{
    // The file that could not be written and why, read on the thread that wrote it.
    auto failed = [failure](const std::string& file, int code) {
        if (failure != nullptr) {
            failure->file = file;
            failure->error = errno;
        }
        return code;
    };
    int width = 0, height = 0;
    AtlasPictureSize(s, width, height);
    ProjectionParms projection = AtlasMapProjection(source, s);
    LightParms light(source.light);
    if (source.document == nullptr)
        return -1;
    SurfaceSampler sampler(&projection, &source.document->GetWorld(), &light, source.shaderId);
    // The picture shows the document's image overlays as the view does.
    sampler.SetOverlays(&source.document->GetOverlays());
    const std::string base = Join(s.outputFolder, FormatLinkName(s.column, s.row, s.level));

    if (s.writeDrawings) {
        const std::string path = Join(source.definitionFolder, AtlasLevelEntry(s).definition + ".xpt");
        PW2Output definition;
        if (definition.LoadFromFile(path) != 0) {
            ShowMessage("Error reading export def file " + path);
            return -2;
        }
        // The drawing's raster has the definition's proportions: it holds the map's whole
        // rectangle (widened by the overlap), as the picture does.
        ProjectionParms whole(projection);
        if (definition.resolution > 0 && definition.drawingWidth > 0 && definition.drawingHeight > 0) {
            const long long rasterWidth = static_cast<long long>(definition.resolution) * 128;
            const long long rasterHeight = rasterWidth * definition.drawingHeight / definition.drawingWidth;
            const double widen = s.mapScale / (std::min(s.right - s.left, s.top - s.bottom) * 0.5);
            const double halfWidth = (s.right - s.left) * widen * 0.5, halfHeight = (s.top - s.bottom) * widen * 0.5;
            if (rasterWidth <= CFCWImage::kMaxRasterSide && rasterHeight <= CFCWImage::kMaxRasterSide)
                whole.SetScale(FitScale(MapRectangle{-halfWidth, halfWidth, -halfHeight, halfHeight},
                                        static_cast<int>(rasterWidth), static_cast<int>(rasterHeight)));
        }
        SurfaceSampler drawingSampler(&whole, &source.document->GetWorld(), &light, source.shaderId);
        CFCWImage drawing(&drawingSampler);
        drawing.SetThreads(source.threads);
        errno = 0;
        if (drawing.WriteMap(base + ".fcw", source.document, definition, &s) < 0)
            return failed(base + ".fcw", -1);
    }
    if (s.writePictures) {
        CRawImage picture(&sampler);
        picture.SetSize(width, height);
        picture.SetThreads(source.threads);
        const std::string file = base + (s.picturesAsJpeg ? ".jpg" : ".bmp");
        errno = 0;
        // With the relief, as the view shows it, whether saved as JPEG or BMP.
        if (picture.Compute(nullptr, true, true) != 0)
            return failed(file, -2);
        errno = 0;
        const int saved = s.picturesAsJpeg ? picture.SaveJPEG(file, true) : picture.SaveBMP(file, true);
        if (saved != 0)
            return failed(file, -2);
    }
    if (s.writePages) {
        const std::string text = FormatMultiMapPage(s);
        AtomicFile file;
        errno = 0;
        if (!file.Open(base + ".html"))
            return failed(base + ".html", 1);
        if (std::fwrite(text.data(), 1, text.size(), file.File()) != text.size() || !file.Commit())
            return failed(base + ".html", 1);
    }
    return 0;
}

namespace {

// Map `index` of the export's order: the root first, then each level row by row.
void AtlasMapAt(const MultiMapSettings& s, long long index, int& column, int& row, int& level)
{
    column = row = 0;
    level = -1;
    if (index == 0)
        return;
    --index;
    for (level = 0; level < s.levelCount; ++level) {
        double across = 1.0, down = 1.0;
        AtlasLevelCounts(s, level, across, down);
        const long long columns = static_cast<long long>(across);
        const long long count = columns * static_cast<long long>(down);
        if (index < count) {
            column = static_cast<int>(index % columns);
            row = static_cast<int>(index / columns);
            return;
        }
        index -= count;
    }
}

long long AtlasMapCount(const MultiMapSettings& s)
{
    long long total = 1;
    for (int level = 0; level < s.levelCount; ++level) {
        double across = 1.0, down = 1.0;
        AtlasLevelCounts(s, level, across, down);
        total += static_cast<long long>(across) * static_cast<long long>(down);
    }
    return total;
}

// One map being made by a worker: its result, the messages it would have shown and the
// progress it reports, read by the calling thread.
struct AtlasSlot {
    long long index = -1;
    bool done = false;
    int written = 0;
    AtlasMapFailure failure;
    MultiMapSettings placed;
    std::vector<std::string> messages;
    std::string progressText;
    std::atomic<double> fraction{0.0};
};

// What a worker's progress hooks and messages report into: the slot of its map.
thread_local AtlasSlot* t_slot = nullptr;
thread_local std::mutex* t_slotLock = nullptr;

void SlotBegin(const char* text, int)
{
    std::lock_guard<std::mutex> lock(*t_slotLock);
    t_slot->progressText = text != nullptr ? text : "";
    t_slot->fraction = 0.0;
}
void SlotEnd() {}
int SlotStep(double current, double total)
{
    if (total > 0.0)
        t_slot->fraction = current / total;
    return 0;
}
int SlotPoll() { return 0; }

class SlotMessages final : public MessageService {
public:
    void Show(const std::string& text) override { t_slot->messages.push_back(text); }
};

class QuietViewHooks final : public ViewHooks {
public:
    int StopActiveViewRender() override { return 0; }
    int UpdateActiveDocViews(int) override { return 0; }
};

// The maps made at once allocate and free the same large buffers over and over on their
// threads. The allocator's own limits, which adapt to the sizes it has seen, hand those
// blocks back to the system between maps on some threads, and faulting them in again and
// flushing them from every core cost as much as a map's picture: the blocks are kept for
// reuse instead (up to 256 MB of freed memory, blocks up to 32 MB from the heap).
void KeepFreedBlocks()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
    });
#endif
}

// Whether `name` is a temporary that a save of one of the atlas's files makes beside it:
// a map's file ("B01a002.html": a level letter, six to eight hex digits) or a button
// ("ap.gif"), then ".tmp" and six letters or digits.
bool IsAtlasTemporary(std::string_view name)
{
    constexpr std::string_view kMark = ".tmp";
    if (name.size() < kMark.size() + 6)
        return false;
    for (char c : name.substr(name.size() - 6))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    name.remove_suffix(6);
    if (name.size() < kMark.size() || name.substr(name.size() - kMark.size()) != kMark)
        return false;
    name.remove_suffix(kMark.size());
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string_view stem = name.substr(0, dot), extension = name.substr(dot);
    if (extension == ".gif")
        return stem.size() == 2 && (stem[0] == 'a' || stem[0] == 'd') &&
               std::string_view("plrudc").find(stem[1]) != std::string_view::npos;
    if (extension != ".fcw" && extension != ".jpg" && extension != ".bmp" && extension != ".html")
        return false;
    if (stem.size() < 7 || stem.size() > 9 || stem[0] < 'A' || stem[0] > 'F')
        return false;
    for (char c : stem.substr(1))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// The process id of a staging folder ".kvatlas<pid>_<n>" that earlier versions made in
// the output folder; 0 for any other name.
long StagingFolderProcess(std::string_view name)
{
    constexpr std::string_view kPrefix = ".kvatlas";
    if (name.substr(0, kPrefix.size()) != kPrefix)
        return 0;
    name.remove_prefix(kPrefix.size());
    const std::size_t bar = name.find('_');
    if (bar == 0 || bar == std::string_view::npos || bar + 1 == name.size() || bar > 9)
        return 0;
    long pid = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (i == bar)
            continue;
        if (name[i] < '0' || name[i] > '9')
            return 0;
        if (i < bar)
            pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

// After an atlas was put in place: removes what a killed export left in the folder, the
// temporaries of the atlas's files that no save is writing any more (a save holds its
// temporary locked while it writes; the lock goes with a killed process) and the staging
// folders of exports whose process is gone.
void RemoveAtlasLeftovers(const std::string& folder)
{
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder.empty() ? std::string(".") : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string path = it->path().string();
        if (IsAtlasTemporary(name)) {
            AtomicFile::RemoveIfLeftBehind(path);
        } else if (const long pid = StagingFolderProcess(name); pid > 0) {
            struct stat st;
            if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && kill(static_cast<pid_t>(pid), 0) != 0 &&
                errno == ESRCH) {
                AtomicFile::RemoveFolderTree(path);
            }
        }
    }
}

} // namespace

namespace {

// The maps in the export's order, one at a time on the calling thread.
int WriteMapsInTurn(const AtlasSource& source, const MultiMapSettings& settings, const AtlasCommit& committed)
{
    const long long total = AtlasMapCount(settings);
    EscapeWatch watch;
    MultiMapSettings s = settings;
    for (long long k = 0; k < total; ++k) {
        int column = 0, row = 0, level = -1;
        AtlasMapAt(s, k, column, row, level);
        PlaceAtlasMap(s, column, row, level);
        AtlasMapFailure failure;
        const int written = WriteMultiMapPage(source, s, &failure);
        if (watch.Escaped())
            return kAtlasCancelled;
        if (!committed(s, written, failure))
            return -1;
    }
    return 0;
}

// The maps made at once, each on one of `workers` threads whose files join `set`, handed on
// in the export's order.
int WriteMapsAtOnce(const AtlasSource& source, const MultiMapSettings& settings, const AtlasCommit& committed,
                    int workers, AtomicFileSet& set)
{
    const long long total = AtlasMapCount(settings);
    KeepFreedBlocks();
    // Each map on one thread, at most `window` maps ahead of the one handed on last.
    const long long window = 2LL * workers;
    std::vector<std::unique_ptr<AtlasSlot>> slots;
    for (long long k = 0; k < window; ++k)
        slots.push_back(std::make_unique<AtlasSlot>());
    std::mutex lock;
    std::condition_variable changed;
    long long next = 0, head = 0;
    bool stop = false;
    std::atomic<int> running{0};
    AtlasSource one = source;
    one.threads = 1;

    auto work = [&]() {
        AtomicFileSet::Scope joined(set);
        ProgressHooks hooks{SlotBegin, SlotEnd, SlotStep, SlotPoll};
        SlotMessages messages;
        QuietViewHooks view;
        SetThreadProgressHooks(&hooks);
        SetThreadMessageService(&messages);
        SetThreadViewHooks(&view);
        t_slotLock = &lock;
        for (;;) {
            AtlasSlot* slot = nullptr;
            long long k = 0;
            {
                std::unique_lock<std::mutex> guard(lock);
                changed.wait(guard, [&] { return stop || next >= total || next < head + window; });
                if (stop || next >= total)
                    break;
                k = next++;
                slot = slots[static_cast<std::size_t>(k % window)].get();
                slot->index = k;
                slot->done = false;
                slot->messages.clear();
                slot->progressText.clear();
                slot->fraction = 0.0;
            }
            MultiMapSettings s = settings;
            int column = 0, row = 0, level = -1;
            AtlasMapAt(s, k, column, row, level);
            PlaceAtlasMap(s, column, row, level);
            t_slot = slot;
            AtlasMapFailure failure;
            const int written = WriteMultiMapPage(one, s, &failure);
            t_slot = nullptr;
            std::lock_guard<std::mutex> guard(lock);
            slot->placed = s;
            slot->written = written;
            slot->failure = failure;
            slot->done = true;
            changed.notify_all();
        }
        SetThreadViewHooks(nullptr);
        SetThreadMessageService(nullptr);
        SetThreadProgressHooks(nullptr);
        running.fetch_sub(1);
    };
    std::vector<std::thread> pool;
    for (int k = 0; k < workers; ++k) {
        running.fetch_add(1);
        pool.emplace_back(work);
    }

    int result = 0;
    bool escape = false;
    std::string shownText;
    bool shown = false;
    for (long long k = 0; k < total; ++k) {
        AtlasSlot& slot = *slots[static_cast<std::size_t>(k % window)];
        // Esc is looked for before every map, also one that is ready already.
        if (ProgressPollHook() != 0 || AbortRequested())
            escape = true;
        if (escape)
            g_abortValue = kAbortValue;
        std::unique_lock<std::mutex> guard(lock);
        while (!escape && !(slot.index == k && slot.done)) {
            if (slot.index == k && slot.progressText != shownText) {
                shownText = slot.progressText;
                guard.unlock();
                if (shown)
                    ProgressEndHook();
                ProgressBeginHook(shownText.c_str());
                shown = true;
                guard.lock();
            }
            const double fraction = slot.index == k ? slot.fraction.load() : 0.0;
            guard.unlock();
            if (shown)
                ProgressStepHook(fraction * 100.0, 100.0);
            if (ProgressPollHook() != 0 || AbortRequested())
                escape = true;
            // The maps' own loops clear the abort value as they start: it is kept up until
            // the run ends.
            if (escape)
                g_abortValue = kAbortValue;
            guard.lock();
            if (!(slot.index == k && slot.done))
                changed.wait_for(guard, std::chrono::milliseconds(20));
        }
        MultiMapSettings map = slot.placed;
        std::vector<std::string> messages = std::move(slot.messages);
        const int written = slot.written;
        AtlasMapFailure failure = slot.failure;
        guard.unlock();
        // Esc: the map waited for may have been cut short; nothing of the run stays.
        if (escape) {
            result = kAtlasCancelled;
            break;
        }
        for (const std::string& text : messages)
            ShowMessage(text);
        const bool go = committed(map, written, failure);
        guard.lock();
        head = k + 1;
        changed.notify_all();
        guard.unlock();
        if (!go) {
            result = -1;
            break;
        }
    }
    if (shown)
        ProgressEndHook();
    {
        std::lock_guard<std::mutex> guard(lock);
        stop = true;
        changed.notify_all();
    }
    // After Esc the maps still in work stop too: each map's render clears the abort value
    // as it stops, so it is raised again until every worker is done.
    while (result == kAtlasCancelled && running.load() > 0) {
        g_abortValue = kAbortValue;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (auto& thread : pool)
        thread.join();
    return result;
}

} // namespace

int WriteAtlasMaps(const AtlasSource& source, const MultiMapSettings& settings, const AtlasCommit& committed,
                   AtlasMapFailure* placing)
{
    const long long total = AtlasMapCount(settings);
    const int workers = source.threads > 0 ? source.threads : HardwareThreads();
    // Every file of the run (the maps' and whatever `committed` writes) joins one set: the
    // folder's files are replaced only once the whole atlas is ready.
    AtomicFileSet set;
    int result = 0;
    {
        AtomicFileSet::Scope scope(set);
        result = workers <= 1 || total <= workers ? WriteMapsInTurn(source, settings, committed)
                                                  : WriteMapsAtOnce(source, settings, committed, workers, set);
    }
    if (result != 0) {
        set.Discard();
        if (result == kAtlasCancelled)
            g_abortValue = 0;
        return result;
    }
    if (!set.Commit()) {
        if (placing != nullptr) {
            placing->file = set.FailedPath();
            placing->error = set.Error();
        }
        return kAtlasNotPlaced;
    }
    RemoveAtlasLeftovers(settings.outputFolder);
    return 0;
}


int ExportMultipleFiles(AtlasSource& source)
{
    MultiMapSettings& kept = GetMultiMapSettings();
    MultiMapSettings edited = kept;
    if (!GetMultiImageDialog().Run(edited))
        return 0;
    kept = edited;
    kept.outputFolder = TrimFolder(kept.outputFolder);
    MultiMapSettings s = kept;
    SetAtlasRoot(s, source);
    const std::string refused = CheckAtlasLevels(s);
    if (!refused.empty()) {
        ShowMessage(refused);
        return -1;
    }
    std::error_code made;
    if (!s.outputFolder.empty())
        std::filesystem::create_directories(s.outputFolder, made);
    const std::string folder = s.outputFolder.empty() ? std::string(".") : s.outputFolder;
    if (int error = 0; !CanWriteIn(folder, error)) {
        // The folder that could not be made says why better than the missing folder does.
        if (error == ENOENT && made)
            error = made.value();
        ShowMessage("Error trying to write a file\nin directory " + s.outputFolder +
                    "\nThis directory must exist for this command\nto operate correctly.\n" + folder + ": " +
                    ErrorNumberText(error));
        return -1;
    }

    double total = 1.0;
    for (int i = 0; i < s.levelCount; ++i) {
        double across = 1.0, down = 1.0;
        AtlasLevelCounts(s, i, across, down);
        total += across * down;
    }
    double done = 0.0;
    int result = 0;
    StepProgressScope progress;
    AtlasMapFailure notPlaced;
    // Said once the run is over: the folder is as it was (or complete) while a message shows.
    std::vector<std::string> said;
    const int stopped =
        WriteAtlasMaps(source, s, [&](const MultiMapSettings& placed, int written, const AtlasMapFailure& failure) {
            done += 1.0;
            GetStepProgress().SetTotalPos(static_cast<int>(done / total * 100.0));
            // A file that could not be written is named with the reason (a definition that
            // cannot be read was reported as it was read, and names no file here).
            if (written != 0 && !failure.file.empty())
                said.push_back(ErrorWritingFile(failure.file, failure.error));
            if (placed.level < 0) {
                if (written != 0) {
                    said.push_back("Error generating root image, exiting");
                    result = -2;
                    return false;
                }
                // The pages show the buttons: they are written with the pages.
                if (s.navigationImages || s.writePages) {
                    AtlasMapFailure buttonFailure;
                    if (WriteAtlasButtons(s.outputFolder, &buttonFailure) != 0) {
                        said.push_back(ErrorWritingFile(buttonFailure.file, buttonFailure.error));
                        result = -3;
                        return false;
                    }
                }
                return true;
            }
            if (written != 0)
                result = -4;
            return written == 0;
        },
                       &notPlaced);
    for (const std::string& text : said)
        ShowMessage(text);
    if (stopped == kAtlasCancelled) {
        // Esc: the run leaves nothing behind, and says nothing.
        g_abortValue = 0;
        return 1;
    }
    if (stopped == kAtlasNotPlaced) {
        ShowMessage(ErrorWritingFile(notPlaced.file, notPlaced.error));
        result = -5;
    }
    if (stopped != 0 && result == 0)
        result = -4;
    g_abortValue = 0;
    return result;
}

void AtlasExport::ExportMultipleFiles()
{
    CKVView* view = GetActiveKVView();
    AtlasSource source;
    if (view == nullptr || !AtlasSourceOfView(*view, source))
        return;
    view->EnterBusy();
    kv::ExportMultipleFiles(source);
    view->LeaveBusy();
}

namespace {

const ServiceSlotRegistration kMultiImageDialogSlot("MultiImageDialog", [] { return g_dialog.load() != nullptr; });

} // namespace

} // namespace kv
