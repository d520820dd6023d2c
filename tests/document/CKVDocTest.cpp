// The world document: new worlds, recalculation, reset and stepping, undo steps, hints,
// "Default.srf" and the ".kvw" file form of every version.
#include "ArchiveBytes.h"
#include "DocumentFixtures.h"
#include "WorldFixtures.h"
#include "ProgressFixtures.h"

#include "base/DisplayUnits.h"
#include "base/Random.h"
#include "base/Undo.h"
#include "base/text/CTokenizer.h"
#include "document/CKVDoc.h"
#include "document/DocumentServices.h"
#include "platform/Archive.h"
#include "world/SurfaceSampler.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace kv;
using Bytes = std::vector<uint8_t>;

namespace {

// Installs itself as the global input state for its lifetime and puts back the one it replaced
// when destroyed, so nested or later tests see the earlier state again. The key flags are what the
// document reads for Shift, Ctrl and Alt, and waits counts each BeginWaitCursor call.
struct Keys : InputState {
    Keys() { m_previous = SetInputState(this); }
    ~Keys() override { SetInputState(m_previous); }
    bool IsShiftDown() const override { return shift; }
    bool IsCtrlDown() const override { return ctrl; }
    bool IsAltDown() const override { return alt; }
    // Counted so a test can tell how many recalculation passes ran: RecalculateSendsHintTwo…
    // expects one wait per pass.
    void BeginWaitCursor() override { ++waits; }
    bool shift = false, ctrl = false, alt = false;
    int waits = 0;

private:
    InputState* m_previous = nullptr;
};

// Replaces the seed clock with a fixed counter for its lifetime, so a new document's clock seed is
// predictable. With this counter the first-document test expects the seed to be the counter's low
// 32 bits, 0x90ABCDEF, read as int32_t.
struct FixedClock : SeedClock {
    FixedClock() { m_previous = SetSeedClock(this); }
    ~FixedClock() override { SetSeedClock(m_previous); }
    uint64_t Counter() const override { return 0x1234567890ABCDEFull; }

private:
    SeedClock* m_previous = nullptr;
};

// Stands in for a view: it hands out whatever sampler the test sets and counts only the calls that
// clear the active overlay.
struct TestView : DocumentView {
    SurfaceSampler* GetSurfaceSampler() override { return sampler; }
    // The bool adds 1 only when the overlay is null, so a call that sets a real overlay is not
    // counted.
    void SetActiveOverlay(ImageOverlay* overlay) override { activeCleared += overlay == nullptr; }
    SurfaceSampler* sampler = nullptr;
    int activeCleared = 0;
};

// Each test gets a fresh environment with its own folder and settings, a recorder of the hints
// sent to views, and the fixed seed clock. The members are destroyed in reverse order, so the
// clock is restored before the environment goes away.
class DocumentTest : public ::testing::Test {
protected:
    DocumentEnvironment env;
    HintRecorder hints;
    FixedClock clock;
};

} // namespace

// ---------------------------------------------------------------------------------------
// File form

TEST_F(DocumentTest, SavedOpenedAndSavedAgainGivesTheSameBytes)
{
    CKVDoc doc;
    doc.OnNewDocument();
    PopulateDocument(doc);
    // StoreBytes of a populated document must match the file built field by field for version 264,
    // which pins the current write order.
    const Bytes first = StoreBytes(doc);
    // Version 264 holds every field in the order of the file's table.
    EXPECT_EQ(first, FileOfVersion(doc, 264));

    // Reading the bytes into a fresh document and storing it again must give the same bytes, and
    // the fields below show what PopulateDocument put in.
    CKVDoc opened;
    LoadBytes(opened, first);
    EXPECT_EQ(StoreBytes(opened), first);
    EXPECT_EQ(opened.headerValue4, 4);
    EXPECT_EQ(opened.headerSpacing2, 7.25);
    EXPECT_EQ(opened.GetRectGrid().grids.size(), 1u);
    ASSERT_EQ(opened.GetOverlays().Count(), 1);
    EXPECT_EQ(opened.GetOverlays().At(0)->name, "River Channels");
    EXPECT_EQ(opened.GetRiverCount(), 1);
    EXPECT_TRUE(opened.GetRiversHidden());
    ASSERT_EQ(opened.GetViewSettings().savedViews.Count(), 2);
    EXPECT_EQ(opened.GetViewSettings().savedViews.At(1)->name, "Equator");
    EXPECT_EQ(opened.GetViewSettings().projection.GetProjectionId(), 10);
    EXPECT_FLOAT_EQ(opened.GetWorld().GetCellValue(3, 2, kChannelRainfall), 0.5f);
}

TEST_F(DocumentTest, FileThroughDiskRoundTripsAndClearsModified)
{
    CKVDoc doc;
    doc.OnNewDocument();
    PopulateDocument(doc);
    // The flag is set by hand so the test can show that a successful save clears it.
    doc.SetModifiedFlag(true);
    const std::string path = (env.folder / "world.kvw").string();
    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_FALSE(doc.IsModified());
    // The title is the saved file's name without its folder.
    EXPECT_EQ(doc.GetTitle(), "world.kvw");

    CKVDoc opened;
    ASSERT_TRUE(opened.OnOpenDocument(path));
    // Opening from disk must store to the same bytes as the document that wrote the file.
    EXPECT_EQ(StoreBytes(opened), StoreBytes(doc));
    EXPECT_EQ(opened.GetPathName(), path);
}

// A file that holds no world, or whose records leave bytes unread, is refused with the
// reason, and the document keeps its world, path, title and modified flag: files of zero
// bytes (read as the header-less form, whose world record then stops at its version 0) of
// 12 bytes, 1 MB and 2 GB (sparse), a good file with one byte after its records, and files
// that are no world files at all (a picture, a text).
TEST_F(DocumentTest, AFileWithBytesAfterItsRecordsIsRefusedAndChangesNothing)
{
    CKVDoc doc;
    doc.OnNewDocument();
    PopulateDocument(doc);
    const std::string own = (env.folder / "own.kvw").string();
    // Saved once so the document has a path and title of its own, which every refused open below
    // must leave in place.
    ASSERT_TRUE(doc.OnSaveDocument(own));
    // Set after the save so the test can check that a refused open does not clear the flag.
    doc.SetModifiedFlag(true);
    const Bytes before = StoreBytes(doc);

    // A good file with one extra zero byte, so the reader finds every record but has bytes left
    // over.
    Bytes trailing = before;
    trailing.push_back(0);
    const std::string appended = (env.folder / "appended.kvw").string();
    std::ofstream(appended, std::ios::binary).write(reinterpret_cast<const char*>(trailing.data()),
                                                   static_cast<std::streamsize>(trailing.size()));
    // zeros, when above 0, gives the size of a file made of zero bytes. text, when not empty, is
    // written as the file. left is the part of the reason the message must hold. The appended.kvw
    // case has neither, so it reads the file written above.
    const struct {
        const char* name;
        std::uintmax_t zeros;
        const char* left;
        std::string text = {};
    } cases[] = {{"zeros-12.kvw", 12, "the file holds no world"},
                 {"zeros-1M.kvw", std::uintmax_t(1) << 20, "the file holds no world"},
                 {"zeros-2G.kvw", std::uintmax_t(2) << 30, "the file holds no world"},
                 {"appended.kvw", 0, "1 byte follows the world's records"},
                 {"picture.png", 0, "it is not a world file", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
                 {"notes.txt", 0, "it is not a world file", "A world of islands, 40000 km round.\n"}};
    MessageRecorder messages;
    for (const auto& c : cases) {
        const std::string path = (env.folder / c.name).string();
        if (c.zeros > 0) {
            // One byte is written and resize_file then extends the file with zeros. No data is
            // written past the first byte, so even the 2 GB case costs little disk space.
            std::ofstream(path, std::ios::binary).put('\0');
            std::filesystem::resize_file(path, c.zeros); // sparse: nothing is written
        }
        // The picture case builds its string with an explicit length of 16 because it holds NUL
        // bytes, which a plain C string would cut short.
        if (!c.text.empty())
            std::ofstream(path, std::ios::binary) << c.text;
        EXPECT_FALSE(doc.OnOpenDocument(path)) << c.name;
        ASSERT_FALSE(messages.texts.empty()) << c.name;
        // rfind with position 0 only matches at the start, so this checks that the message begins
        // with the prefix and the path.
        EXPECT_EQ(messages.texts.back().rfind("Unable to read " + path + ": ", 0), 0u) << messages.texts.back();
        EXPECT_NE(messages.texts.back().find(c.left), std::string::npos) << messages.texts.back();
        // The stored bytes, path, title and modified flag must all be as they were before the
        // failed open.
        EXPECT_EQ(StoreBytes(doc), before) << c.name;
        EXPECT_EQ(doc.GetPathName(), own) << c.name;
        EXPECT_EQ(doc.GetTitle(), "own.kvw") << c.name;
        EXPECT_TRUE(doc.IsModified()) << c.name;
        // Only the large zero files are removed, so the temporary folder does not keep gigabytes
        // of sparse files.
        if (c.zeros > 0)
            std::filesystem::remove(path);
    }
    EXPECT_EQ(messages.texts.size(), std::size(cases));
}

// A save that fails says why, after the path: the system's reason from the atomic save.
TEST_F(DocumentTest, FailedSaveGivesTheSystemsReason)
{
    CKVDoc doc;
    doc.OnNewDocument();
    // A folder and a FIFO sit where the save wants to write a file, so both must be refused as not
    // regular files.
    std::filesystem::create_directory(env.folder / "taken.kvw");
    ASSERT_EQ(::mkfifo((env.folder / "pipe.kvw").c_str(), 0644), 0);
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {(env.folder / "no-folder" / "x.kvw").string(), "No such file or directory"},
        {(env.folder / "taken.kvw").string(), "not a regular file"},
        {(env.folder / "pipe.kvw").string(), "not a regular file"},
    };
    // A new recorder for each case, so each failed save must show exactly one message.
    for (const auto& c : cases) {
        MessageRecorder messages;
        EXPECT_FALSE(doc.OnSaveDocument(c.path));
        EXPECT_EQ(messages.texts, std::vector<std::string>{"Unable to save " + c.path + ": " + c.reason});
    }
}

// A save that fails part way (the file size limit stands in for a full disk here) removes
// its temporary before the message says why, so the space is free while it is read.
TEST_F(DocumentTest, AFailedSaveRemovesItsTemporaryBeforeItsMessage)
{
    CKVDoc doc;
    doc.OnNewDocument();
    const std::filesystem::path folder = env.folder / "full";
    std::filesystem::create_directory(folder);
    const std::string path = (folder / "f.kvw").string();
    // Counts the entries in the folder at the moment a message is shown. It stays -1 if no message
    // arrives, and a count of 0 means the temporary was already gone when the message appeared.
    struct EntriesAtMessage : MessageRecorder {
        explicit EntriesAtMessage(std::filesystem::path f) : folder(std::move(f)) {}
        void Show(const std::string& text) override
        {
            MessageRecorder::Show(text);
            entries = std::distance(std::filesystem::directory_iterator(folder), {});
        }
        std::filesystem::path folder;
        std::ptrdiff_t entries = -1;
    };
    // 0 when the save failed with the reason and no temporary was there at its message.
    auto saveOnAFullDisk = [&] {
        // With SIGXFSZ ignored, a write past the size limit fails with EFBIG instead of ending the
        // process. That failure is what the expected message names.
        std::signal(SIGXFSZ, SIG_IGN);
        // Both the soft and hard limits are 64 << 10 = 65536 bytes, smaller than the file the save
        // writes.
        const rlimit limit{64 << 10, 64 << 10};
        EntriesAtMessage messages(folder);
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 4;
        if (doc.OnSaveDocument(path))
            return 1;
        if (messages.texts != std::vector<std::string>{"Unable to save " + path + ": " + std::strerror(EFBIG)})
            return 2;
        return messages.entries == 0 ? 0 : 3;
    };
    // EXPECT_EXIT runs the lambda in a child process, so the lowered file size limit and the
    // ignored signal never reach the other tests. std::_Exit hands the lambda's code straight back
    // as the exit status.
    EXPECT_EXIT(std::_Exit(saveOnAFullDisk()), ::testing::ExitedWithCode(0), "");
    // Checked again from the parent after the child ends: the folder must be empty, so no
    // temporary was left behind.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// A large world's save shows its writing. Esc while it writes ends it with the old file as
// it was, no temporary beside it, the world still modified and nothing to tell.
TEST_F(DocumentTest, ALargeSaveShowsItsWritingAndEscLeavesTheOldFile)
{
    CKVDoc doc;
    doc.OnNewDocument();
    const std::filesystem::path folder = env.folder / "saves";
    std::filesystem::create_directory(folder);
    const std::string path = (folder / "w.kvw").string();
    // A small world is saved first, and its bytes are the old file that the aborted saves must not
    // touch.
    ASSERT_TRUE(doc.OnSaveDocument(path));
    auto bytesOf = [](const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string old = bytesOf(path);
    // A resolution of 2048 makes the next save large enough to show progress. 0 is the success
    // result here.
    ASSERT_EQ(doc.GetWorld().SetResolution(2048, false), 0);
    doc.SetModifiedFlag(true);

    MessageRecorder messages;
    const std::string other = (folder / "other.kvw").string();
    // The abort is tried over the existing file and over a new name. Neither may leave a file or a
    // temporary behind.
    for (const std::string& target : {path, other}) {
        AbortDuring esc(CKVDoc::kSaveProgressText, 3);
        EXPECT_FALSE(doc.OnSaveDocument(target));
        // The number of matching polls must equal the count given to AbortDuring, so the save did
        // reach its progress before Esc took effect.
        EXPECT_EQ(AbortDuring::s_matchingPolls, 3);
    }
    EXPECT_TRUE(bytesOf(path) == old) << "the old file changed";
    // The folder still holds only w.kvw: no other.kvw and no temporary.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetPathName(), path);
    EXPECT_TRUE(messages.texts.empty());
    // The abort request must be cleared again once the save has ended.
    EXPECT_EQ(g_abortValue.load(), 0);

    {
        // Progress is only recorded while this object lives, so begun and shares below hold just
        // this save.
        RecordProgress recording;
        EXPECT_TRUE(doc.OnSaveDocument(path));
    }
    const std::vector<std::string>& begun = RecordProgress::s_begun;
    const std::vector<double>& shares = RecordProgress::s_shares;
    EXPECT_FALSE(doc.IsModified());
    // The file must reach the large-save size, which is the case the progress assertions describe.
    EXPECT_GE(std::filesystem::file_size(path), CKVDoc::kLargeSaveBytes);
    EXPECT_EQ(begun, std::vector<std::string>{CKVDoc::kSaveProgressText});
    // At least 50 shares, never falling, ending above 0.9 and no higher than 1.
    ASSERT_GE(shares.size(), 50u);
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_GT(shares.back(), 0.9);
    EXPECT_LE(shares.back(), 1.0);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

// A large world file opens with the grids it was read into moved into the document, not
// copied: the grids never take much more than the world's own bytes. Its reading shows
// progress, and Esc while it reads stops the open with the document as it was.
TEST_F(DocumentTest, ALargeWorldOpensWithoutASecondCopyAndShowsItsReading)
{
    CKVDoc doc;
    doc.OnNewDocument();
    ASSERT_EQ(doc.GetWorld().SetResolution(2048, false), 0);
    // A marker value in one cell, so the opened world can be shown to carry the file's grids.
    ASSERT_TRUE(doc.GetWorld().SetCellValue(5, 7, 123.0f, kChannelLandOffset));
    const std::string path = (env.folder / "large.kvw").string();
    ASSERT_TRUE(doc.OnSaveDocument(path));
    ASSERT_GE(std::filesystem::file_size(path), CKVDoc::kLargeOpenBytes);
    // The bytes of the world's grids, summed over the channels that have one. A channel without a
    // grid adds nothing.
    std::size_t worldBytes = 0;
    for (int ch = 0; ch < kChannelGridCount; ++ch)
        if (const Grid2D* grid = doc.GetWorld().Channel(ch))
            worldBytes += grid->ByteCount();

    MessageRecorder messages;
    CKVDoc opened;
    // The target starts with a small 64-wide world, so its own grids hardly count against the peak
    // measured below.
    ASSERT_EQ(opened.GetWorld().SetResolution(64, false), 0);
    const std::size_t start = Grid2DBytesInUse();
    ResetGrid2DPeakBytes();
    {
        RecordProgress recording;
        ASSERT_TRUE(opened.OnOpenDocument(path));
    }
    const std::vector<std::string>& begun = RecordProgress::s_begun;
    const std::vector<double>& shares = RecordProgress::s_shares;
    // Peak growth may be at most 1.2 times the world's bytes. For a world of 100 MB the bound is
    // 120 MB, while a second copy would need about 200 MB.
    EXPECT_LE(Grid2DPeakBytes() - start, worldBytes + worldBytes / 5);
    EXPECT_EQ(opened.GetWorld().GetCellValue(5, 7, kChannelLandOffset), 123.0f);
    ASSERT_FALSE(begun.empty());
    EXPECT_EQ(begun.front(), CKVDoc::kOpenProgressText);
    ASSERT_GE(shares.size(), 50u);
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_GT(shares.back(), 0.9);

    // A separate document for the Esc case, so its unchanged 64 width and empty path show that the
    // aborted open left it as it was.
    CKVDoc other;
    ASSERT_EQ(other.GetWorld().SetResolution(64, false), 0);
    {
        AbortDuring esc(CKVDoc::kOpenProgressText, 3);
        EXPECT_FALSE(other.OnOpenDocument(path));
    }
    int w = 0, h = 0;
    other.GetWorld().GetGridSize(w, h);
    EXPECT_EQ(w, 64);
    EXPECT_TRUE(other.GetPathName().empty());
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(g_abortValue.load(), 0);

    // Opened over a document that holds a world as large: the document's grids are not
    // copied before the file's are read, so the peak above them is the world read.
    ASSERT_TRUE(doc.GetWorld().SetCellValue(5, 7, 7.0f, kChannelLandOffset));
    const std::size_t held = Grid2DBytesInUse();
    ResetGrid2DPeakBytes();
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_LE(Grid2DPeakBytes() - held, worldBytes + worldBytes / 5);
    EXPECT_EQ(doc.GetWorld().GetCellValue(5, 7, kChannelLandOffset), 123.0f);
}

TEST_F(DocumentTest, SameStateWritesSameBytesWithOrWithoutAView)
{
    // The view core keeps its settings in the document's record and builds its sampler over
    // them; preparing a sampler writes the lighting's altitude range, so both documents
    // prepare one over their record.
    CKVDoc alone, withView;
    TestView view;
    withView.AttachView(&view);
    for (CKVDoc* doc : {&alone, &withView}) {
        // Both documents take the first-document path rather than the wizard. With the fixed clock
        // they therefore start from the same seed.
        CKVDoc::SetFirstDocument(true);
        doc->OnNewDocument();
        PopulateDocument(*doc);
        doc->StepWorld(1);
    }
    ViewSettings& a = alone.GetViewSettings();
    ViewSettings& b = withView.GetViewSettings();
    // Each sampler is built over its own document's projection, world, light and shader, and
    // preparing it writes the lighting's altitude range into that record.
    SurfaceSampler samplerAlone(&a.projection, &alone.GetWorld(), &a.light, a.shaderId);
    SurfaceSampler samplerView(&b.projection, &withView.GetWorld(), &b.light, b.shaderId);
    // Once the view returns a sampler, the document must hand out that one. The document without a
    // view must still give a sampler of its own.
    view.sampler = &samplerView;
    EXPECT_EQ(withView.GetSampler(), &samplerView);
    EXPECT_NE(alone.GetSampler(), nullptr);
    EXPECT_EQ(StoreBytes(alone), StoreBytes(withView));
}

namespace {
struct VersionCase {
    uint32_t version;
    bool calculatesTwice;
};
} // namespace

TEST_F(DocumentTest, OlderVersionsReadTheirFieldsAndGiveOthersANewDocumentsValues)
{
    // Only files of version 260 or lower make the loader recalculate twice.
    const VersionCase cases[] = {{200, true}, {256, true}, {257, true}, {258, true}, {259, true},
                                 {260, true}, {261, false}, {262, false}, {263, false}, {264, false}};
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.version);
        // Values from the previous load are cleared, so RecalculatesTwice reflects only this
        // case's load.
        ClearRunValues();
        CKVDoc source;
        source.OnNewDocument();
        PopulateDocument(source);
        // A seed every version stores, so each case can show it was read.
        source.GetWorld().sourceParms.seed = 4711;
        const Bytes file = FileOfVersion(source, c.version);

        CKVDoc target;
        target.OnNewDocument();
        // The target is filled with values that differ from a new document's. Each check below
        // then shows whether the file's value or a new document's value took their place.
        PopulateDocument(target); // overlays, rivers and visible rivers to be replaced
        target.GetRectGrid().grids.clear();
        target.headerValue4 = 99;
        target.GetViewSettings().savedViews.RemoveAll();
        LoadBytes(target, file);

        EXPECT_EQ(CKVDoc::RecalculatesTwice(), c.calculatesTwice);
        EXPECT_EQ(target.GetWorld().sourceParms.seed, 4711);
        EXPECT_EQ(target.GetViewSettings().savedViews.Count(), 2);
        // The file's header value 4 only exists from version 256. Older files give 0, and
        // headerValue3 falls back to 6, a new document's value.
        EXPECT_EQ(target.headerValue4, c.version >= 256 ? 4 : 0);
        EXPECT_EQ(target.headerValue3, c.version >= 256 ? 3 : 6);
        // Each field appears from its own version: rectangle grids from 259, overlays from 262,
        // rivers from 263, and the hidden-rivers flag only in 264.
        EXPECT_EQ(target.GetRectGrid().grids.size(), c.version >= 259 ? 1u : 0u);
        EXPECT_EQ(target.GetOverlays().Count(), c.version >= 262 ? 1 : 0);
        EXPECT_EQ(target.GetRiverCount(), c.version >= 263 ? 1 : 0);
        EXPECT_EQ(target.GetRiversHidden(), c.version >= 264);
    }
}

TEST_F(DocumentTest, LoadingRecalculatesAndSendsHints)
{
    CKVDoc source;
    source.OnNewDocument();
    PopulateDocument(source);
    const Bytes file = StoreBytes(source);

    CKVDoc doc;
    // The document is active only while this object lives, so hints go to its views.
    ActiveDocument active(&doc);
    TestView view;
    doc.AttachView(&view);
    // Hints from setup are dropped, so only the load's hints are compared: first the
    // recalculation, then the load.
    hints.sent.clear();
    LoadBytes(doc, file);
    EXPECT_EQ(hints.Hints(), (std::vector<int>{kHintWorldRecalculated, kHintDocumentLoaded}));
    // The overlays were replaced: the view no longer paints into one of the old ones.
    EXPECT_EQ(view.activeCleared, 1);
    EXPECT_EQ(hints.sent[0].document, &doc);
    // Loading a file clears the first-document flag, so later new documents go through the wizard.
    EXPECT_FALSE(CKVDoc::IsFirstDocument());
    // The basis is recomputed: the sea bias is where the water percentage says.
    EXPECT_EQ(doc.GetWorld().seaBias, source.GetWorld().seaBias);
    EXPECT_NE(doc.GetWorld().seaBias, 0.0f);
}

TEST_F(DocumentTest, MetricFlagAndWorldSizeDisplayTravelInTheHeader)
{
    CKVDoc doc;
    doc.OnNewDocument();
    // The two display globals are stored in the file's header and set again when it is read.
    MetricUnits = 0;
    WorldSizeDisplay = 1;
    const Bytes file = StoreBytes(doc);
    MetricUnits = 1;
    WorldSizeDisplay = 0;
    LoadBytes(doc, file);
    EXPECT_EQ(MetricUnits.load(), 0);
    EXPECT_EQ(WorldSizeDisplay.load(), 1);
    // Put back to 1 and 0 because these globals outlive the test.
    MetricUnits = 1;
    WorldSizeDisplay = 0;
}

// ---------------------------------------------------------------------------------------
// Recalculation

TEST_F(DocumentTest, RandomOriginComesFromTheSeedAndTheDrawsAreTakenEitherWay)
{
    CKVDoc doc;
    SurfMap& world = doc.GetWorld();
    world.sourceParms.seed = 12345;
    // With a random origin the origin is drawn from seed 12345. With landSize 2.0 both scales come
    // out as 0.5.
    world.randomOrigin = 1;
    world.landSize = 2.0;
    doc.RecalculateWorld();
    EXPECT_NEAR(world.originX, -10.7419, 5e-5);
    EXPECT_NEAR(world.originY, 3.3943, 5e-5);
    EXPECT_NEAR(world.originZ, 11.4890, 5e-5);
    EXPECT_EQ(world.scaleX, 0.5);
    EXPECT_EQ(world.scaleZ, 0.5);
    // The next draw after the recalculation, kept for comparison below.
    const int nextWithOrigin = Rand();

    world.randomOrigin = 0;
    world.originX = 1.0;
    world.scaleX = 3.0;
    // Without a random origin the set origin and scale are kept. Rand() still gives the same next
    // value, so each recalculation reseeds and takes the same draws either way.
    doc.RecalculateWorld();
    EXPECT_EQ(world.originX, 1.0);
    EXPECT_EQ(world.scaleX, 3.0);
    EXPECT_EQ(Rand(), nextWithOrigin);
}

TEST_F(DocumentTest, SeaBiasAndFactorsFollowTheWorldHistogram)
{
    CKVDoc doc;
    SurfMap& world = doc.GetWorld();
    world.sourceParms.seed = 99;
    doc.RecalculateWorld();
    const float lowBias = world.seaBias;
    EXPECT_GT(world.factorBelow, 0.0f);
    EXPECT_GT(world.factorAbove, 0.0f);
    // A higher water percentage must raise the sea bias.
    world.waterPercent = 95.0;
    doc.RecalculateWorld();
    EXPECT_GT(world.seaBias, lowBias);

    // A basis the same everywhere (a raster world whose grids are cleared): the sea bias is
    // the raw minimum and both factors are exactly 1.
    world.rasterMode = 1;
    world.ClearChannels();
    doc.RecalculateWorld();
    EXPECT_EQ(world.seaBias, 0.0f);
    EXPECT_EQ(world.factorBelow, 1.0f);
    EXPECT_EQ(world.factorAbove, 1.0f);
}

TEST_F(DocumentTest, RecalculateSendsHintTwoAndRunsTwiceWithThe123Preference)
{
    Keys keys;
    CKVDoc doc;
    doc.Recalculate();
    EXPECT_EQ(keys.waits, 1);
    EXPECT_EQ(hints.Hints(), std::vector<int>{kHintWorldRecalculated});
    // With the "123" setting at 1 a recalculation runs twice, so the wait count goes from 1 to 3.
    env.settings.WriteInt("Settings", "123", 1);
    doc.Recalculate();
    EXPECT_EQ(keys.waits, 3);
}

TEST_F(DocumentTest, WorldShiftGoesIntoTheAxisAndMarksModified)
{
    CKVDoc doc;
    doc.SetWorldShift(12.0, -40.0);
    EXPECT_EQ(doc.GetWorld().axisLatitude, 12.0);
    EXPECT_EQ(doc.GetWorld().axisLongitude, -40.0);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(hints.Hints(), std::vector<int>{kHintWorldRecalculated});
}

// ---------------------------------------------------------------------------------------
// New documents, reset and stepping

TEST_F(DocumentTest, FirstDocumentReadsDefaultParmsAndTakesTheSeedFromTheClock)
{
    {
        SurfMap saved;
        saved.waterPercent = 55.0;
        saved.sourceParms.seed = 777;
        // This file sets water to 55 and seed to 777. The water is read, but the seed still comes
        // from the fixed clock.
        ASSERT_EQ(saved.WriteParmsFile(env.DefaultParms()), 0);
    }
    CKVDoc doc;
    TestView view;
    doc.AttachView(&view);
    // An overlay from before the new document, which must be removed, with the view's active
    // overlay cleared once.
    doc.GetOverlays().AddNamed("old", 4, 4, true);
    EXPECT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.GetWorld().waterPercent, 55.0);
    EXPECT_EQ(doc.GetWorld().sourceParms.seed, static_cast<int32_t>(0x90ABCDEF));
    int w = 0, h = 0;
    EXPECT_EQ(doc.GetGridSize(w, h), 0);
    // A new document's grid is 512 by 256.
    EXPECT_EQ(w, 512);
    EXPECT_EQ(h, 256);
    EXPECT_EQ(doc.headerValue3, 6);
    EXPECT_EQ(doc.headerSpacing1, 30.0);
    EXPECT_EQ(doc.GetOverlays().Count(), 0);
    EXPECT_EQ(view.activeCleared, 1);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(CKVDoc::IsFirstDocument());
    EXPECT_EQ(hints.Hints(), (std::vector<int>{kHintDeleteContents, kHintWorldRecalculated}));
}

// Numbers a world cannot hold, as earlier versions stored them in "Default.srf" and in world
// files, are read as their defaults with a note each: the world is drawn, not flat.
TEST_F(DocumentTest, StoredValuesTheWorldCannotHoldTakeTheirDefaults)
{
    const SurfMap defaults;
    {
        // The third value is inf, which the world cannot hold. It is replaced by the default and
        // noted with the file's path in front, while the first value, 60, is read as water.
        std::ofstream(env.DefaultParms()) << "FracParms\nWorld 60, -304.8, inf, -9144, 1.2, 40000, 1\nFracParmsEnd\n";
        MessageRecorder messages;
        CKVDoc doc;
        doc.OnNewDocument();
        EXPECT_EQ(doc.GetWorld().waterPercent, 60.0);
        EXPECT_EQ(doc.GetWorld().maxAltitude, defaults.maxAltitude);
        EXPECT_TRUE(std::isfinite(doc.GetWorld().factorAbove));
        EXPECT_EQ(messages.texts, std::vector<std::string>{env.DefaultParms() +
                                                           ": The world's highest peak inf is outside -1e+07 to "
                                                           "1e+07: the default 9144 is used instead."});
    }
    // Out-of-range values are saved into a world file. On opening, each is replaced with a note,
    // here with no path in front, world size first. The in-range landSize of 2.5 is kept.
    CKVDoc saved;
    CKVDoc::SetFirstDocument(true);
    saved.OnNewDocument();
    saved.GetWorld().maxAltitude = 1e40;
    saved.GetWorld().circumference = 0.0;
    saved.GetWorld().landSize = 2.5;
    const std::string path = (env.folder / "old.kvw").string();
    ASSERT_TRUE(saved.OnSaveDocument(path));
    MessageRecorder messages;
    CKVDoc opened;
    ASSERT_TRUE(opened.OnOpenDocument(path));
    EXPECT_EQ(opened.GetWorld().maxAltitude, defaults.maxAltitude);
    EXPECT_EQ(opened.GetWorld().circumference, defaults.circumference);
    EXPECT_EQ(opened.GetWorld().landSize, 2.5);
    EXPECT_TRUE(std::isfinite(opened.GetWorld().factorAbove));
    EXPECT_EQ(messages.texts,
              (std::vector<std::string>{
                  "The world's world size 0 is outside 1e-05 to 1e+07: the default 40233.6 is used instead.",
                  "The world's highest peak 1e+40 is outside -1e+07 to 1e+07: the default 9144 is used instead."}));
}

TEST_F(DocumentTest, DefaultParmsSkippedWithCtrlWithoutRSAndWhenUnreadable)
{
    {
        SurfMap saved;
        saved.waterPercent = 55.0;
        ASSERT_EQ(saved.WriteParmsFile(env.DefaultParms()), 0);
    }
    {
        // Holding Ctrl skips the default file, leaving a new document's 70 percent water.
        Keys keys;
        keys.ctrl = true;
        CKVDoc doc;
        doc.OnNewDocument();
        EXPECT_EQ(doc.GetWorld().waterPercent, 70.0);
    }
    {
        // The flag is set again because the previous new document cleared it.
        CKVDoc::SetFirstDocument(true);
        env.settings.WriteInt("Settings", "RS", 0);
        CKVDoc doc;
        doc.OnNewDocument();
        EXPECT_EQ(doc.GetWorld().waterPercent, 70.0);
        // RS is put back to 1 so the next case reads the file again.
        env.settings.WriteInt("Settings", "RS", 1);
    }
    {
        // A file with a short World line and no end marker cannot be read, so the defaults stay.
        std::ofstream(env.DefaultParms()) << "FracParms\nWorld 12, 13\n";
        CKVDoc::SetFirstDocument(true);
        CKVDoc doc;
        doc.OnNewDocument();
        EXPECT_EQ(doc.GetWorld().waterPercent, 70.0);
    }
}

TEST_F(DocumentTest, FirstDocumentStartsFromTheParameterWorldWithItsSeed)
{
    SurfMap parameters;
    parameters.sourceParms.seed = 4242;
    parameters.waterPercent = 33.0;
    // A parameter world replaces the defaults for the first document, seed included, so the clock
    // seed is not used. It is cleared right away so later tests never see it.
    SetParameterWorld(&parameters);
    CKVDoc doc;
    doc.OnNewDocument();
    SetParameterWorld(nullptr);
    EXPECT_EQ(doc.GetWorld().sourceParms.seed, 4242);
    EXPECT_EQ(doc.GetWorld().waterPercent, 33.0);
}

namespace {
// Installs itself as the new-world wizard for its lifetime. Each Run fills in fixed choices and
// returns result, counting the calls in runs.
struct FinishingWizard : NewWorldWizard {
    FinishingWizard() { m_previous = SetNewWorldWizard(this); }
    ~FinishingWizard() override { SetNewWorldWizard(m_previous); }
    int Run(NewDocSettings& s) override
    {
        ++runs;
        s.world.waterPercent = 40.0;
        s.surfaceType = kv::kSurfaceProceduralPlanar;
        s.secondSurfaceMode = 2;
        s.metric = 0;
        s.worldSizeDisplay = 1;
        s.light.azimuth = 100.0;
        s.landColorCount = 9;
        return result;
    }
    int result = kFinish;
    int runs = 0;

private:
    NewWorldWizard* m_previous = nullptr;
};
} // namespace

TEST_F(DocumentTest, LaterDocumentsGoThroughTheWizard)
{
    CKVDoc doc;
    // The first new document uses up the first-document path, so the calls below go through the
    // wizard.
    doc.OnNewDocument();
    MessageRecorder messages;
    FinishingWizard wizard;

    // Without a view the wizard is not run, and the document shows the message instead.
    doc.OnNewDocument(); // no view
    EXPECT_EQ(messages.texts, std::vector<std::string>{"Unable to locate a valid view in NewDocument"});
    EXPECT_EQ(wizard.runs, 0);

    TestView view;
    doc.AttachView(&view);
    // A cancelled wizard leaves a new document's 70 percent water.
    wizard.result = NewWorldWizard::kCancel;
    doc.OnNewDocument();
    EXPECT_EQ(wizard.runs, 1);
    EXPECT_EQ(doc.GetWorld().waterPercent, 70.0);

    // One undo step recorded before the finished wizard, which must clear the undo list.
    doc.RecordUndo("Edit", kChannelRainfall);
    wizard.result = NewWorldWizard::kFinish;
    doc.OnNewDocument();
    EXPECT_EQ(GetUndoList().GetUndoCount(), 0);
    EXPECT_EQ(doc.GetWorld().waterPercent, 40.0);
    // The planar surface type is stored as 6 and leaves spherical mapping at 0.
    EXPECT_EQ(doc.GetWorld().surfaceType, 6);
    EXPECT_EQ(doc.GetWorld().secondSurfaceMode, 2);
    EXPECT_EQ(doc.GetWorld().sphericalMapping, 0);
    EXPECT_EQ(doc.GetViewSettings().light.azimuth, 100.0);
    EXPECT_EQ(doc.GetViewSettings().LandColorCount(), 9);
    EXPECT_EQ(MetricUnits.load(), 0);
    EXPECT_EQ(WorldSizeDisplay.load(), 1);
    EXPECT_FALSE(doc.IsModified());
    // The wizard changed these globals, so they are put back for the other tests.
    MetricUnits = 1;
    WorldSizeDisplay = 0;
}

TEST_F(DocumentTest, ResetClearsChannelsAndSelectionUnlessKeysAreHeld)
{
    Keys keys;
    CKVDoc doc;
    doc.OnNewDocument();
    // The edit puts 5 into one temperature cell and selects everything, so cell (1,1) of the
    // selection reads 255.
    auto edit = [&] {
        doc.GetWorld().SetCellValue(1, 1, 5.0f, kChannelTemperature);
        doc.GetSelection().SelectAll();
    };
    struct KeyCase {
        bool shift, ctrl, alt;
        bool channelsKept, selectionKept;
    };
    // No keys or Shift alone clear both. Shift with Ctrl keeps the channels, and Alt keeps the
    // selection. Every reset marks the document modified.
    const KeyCase cases[] = {{false, false, false, false, false},
                             {true, false, false, false, false},
                             {true, true, false, true, false},
                             {false, false, true, false, true}};
    for (const KeyCase& c : cases) {
        edit();
        keys.shift = c.shift;
        keys.ctrl = c.ctrl;
        keys.alt = c.alt;
        doc.ResetWorld();
        EXPECT_EQ(doc.GetWorld().GetCellValue(1, 1, kChannelTemperature) == 5.0f, c.channelsKept);
        EXPECT_EQ(doc.GetSelection().GetAt(1, 1) == 255, c.selectionKept);
        EXPECT_TRUE(doc.IsModified());
    }
}

TEST_F(DocumentTest, NextTwiceThenPreviousTwiceRestoresTheSeed)
{
    CKVDoc doc;
    doc.OnNewDocument();
    doc.SetPathName("/tmp/some.kvw");
    const int32_t seed = doc.GetWorld().sourceParms.seed;
    doc.GetOverlays().AddNamed("x", 4, 4, true);
    // Stepping takes the next seed and makes an untitled, unmodified document without overlays or
    // a path.
    doc.StepWorld(1);
    EXPECT_EQ(doc.GetWorld().sourceParms.seed, seed + 1);
    EXPECT_EQ(doc.GetTitle(), "Untitled");
    EXPECT_TRUE(doc.GetPathName().empty());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetOverlays().Count(), 0);
    // Two steps forward and two back end on the starting seed.
    doc.StepWorld(1);
    doc.StepWorld(-1);
    doc.StepWorld(-1);
    EXPECT_EQ(doc.GetWorld().sourceParms.seed, seed);
}

// ---------------------------------------------------------------------------------------
// Undo, hints, context

TEST_F(DocumentTest, RecordUndoMapsChannels)
{
    CKVDoc doc;
    // The undo list is global, so it is cleared first and again at the end, and each record
    // appends the next step.
    GetUndoList().Clear();
    struct ChannelCase {
        int given;
        int recorded;
        bool selection;
    };
    // 8192 is recorded against the selection as channel 0. -1 and 7 become channel 1, and 3 and 0
    // are kept as given.
    const ChannelCase cases[] = {{8192, 0, true}, {-1, 1, false}, {7, 1, false}, {3, 3, false}, {0, 0, false}};
    int index = 0;
    for (const ChannelCase& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(doc.RecordUndo("Step", c.given), 0);
        const UndoBuffer* step = GetUndoList().Step(index++);
        ASSERT_NE(step, nullptr);
        ASSERT_TRUE(step->HasData());
        EXPECT_EQ(step->Data()->Channel(), c.recorded);
        EXPECT_EQ(step->Data()->Owner(),
                  c.selection ? static_cast<CUndoable*>(&doc.GetSelection()) : static_cast<CUndoable*>(&doc.GetWorld()));
    }
    // The world reports edits through its owner, the document.
    EXPECT_EQ(doc.GetWorld().NotifyOwner("Paint", kChannelWaterLevel, 0, 0, 0, 0), 0);
    EXPECT_EQ(GetUndoList().Step(index)->Data()->Channel(), kChannelWaterLevel);
    GetUndoList().Clear();
}

TEST_F(DocumentTest, ActiveDocumentContextAndOverlayLookup)
{
    // With no active document nothing is sent and the call returns -1.
    EXPECT_EQ(GetActiveDoc(), nullptr);
    EXPECT_EQ(UpdateActiveDocViews(nullptr, kHintZoom, nullptr), -1);
    EXPECT_TRUE(hints.sent.empty());

    CKVDoc doc;
    ActiveDocument active(&doc);
    EXPECT_EQ(GetActiveOverlayList(), &doc.GetOverlays());
    TwoPtHint zoom(1.5, 0, 0, 0);
    int sender = 0;
    // The zoom hint reaches the active document's views with the sender's object unchanged.
    EXPECT_EQ(UpdateActiveDocViews(&sender, kHintZoom, &zoom), 0);
    ASSERT_EQ(hints.sent.size(), 1u);
    EXPECT_EQ(hints.sent[0].document, &doc);
    EXPECT_EQ(hints.sent[0].object, &zoom);
    // The world model's hints reach the active document's views.
    doc.GetWorld().RefreshViews();
    EXPECT_EQ(hints.sent.back().hint, kHintChannels);
}

TEST_F(DocumentTest, OwnSamplerWithoutAView)
{
    CKVDoc doc;
    // With no view the document builds its own sampler over its world: shader 1, no light and
    // projection 2.
    SurfaceSampler* sampler = doc.GetSampler();
    ASSERT_NE(sampler, nullptr);
    EXPECT_EQ(sampler->ShaderId(), 1);
    EXPECT_EQ(sampler->Light(), nullptr);
    EXPECT_EQ(sampler->World(), &doc.GetWorld());
    EXPECT_EQ(sampler->Projection()->GetProjectionId(), 2);
}

TEST_F(DocumentTest, PovIncludeIsReportedAsNotImplemented)
{
    MessageRecorder messages;
    CKVDoc doc;
    const std::string path = (env.folder / "x.inc").string();
    // Only the not-implemented message is shown, and no file is written.
    doc.SavePovInclude(path);
    EXPECT_EQ(messages.texts, std::vector<std::string>{"POV Include output not implemented"});
    EXPECT_FALSE(std::filesystem::exists(path));
}

// ---------------------------------------------------------------------------------------
// "Default.srf" at exit

TEST_F(DocumentTest, DestructionWritesDefaultParmsWhereTheyAreRead)
{
    {
        // When it is destroyed, the document writes its parameters to Default.srf, where the next
        // new document reads them.
        CKVDoc doc;
        doc.GetWorld().waterPercent = 61.0;
    }
    SurfMap read;
    ASSERT_EQ(read.ReadParmsFile(env.DefaultParms()), 0);
    EXPECT_EQ(read.waterPercent, 61.0);

    // An install folder that cannot be written: the profile folder instead, both ways.
    env.settings.WriteString("Settings", "Install", (env.folder / "missing").string());
    const std::string profileFile = (env.folder / "profile" / "Default.srf").string();
    EXPECT_EQ(CKVDoc::DefaultParmsPath(), profileFile);
    {
        CKVDoc doc;
        doc.GetWorld().waterPercent = 62.0;
    }
    ASSERT_EQ(read.ReadParmsFile(profileFile), 0);
    EXPECT_EQ(read.waterPercent, 62.0);
    // The first-document path reads the profile folder's file, so the 62 written there comes back.
    CKVDoc::SetFirstDocument(true);
    CKVDoc doc;
    doc.OnNewDocument();
    EXPECT_EQ(doc.GetWorld().waterPercent, 62.0);

    // Neither writable: nothing written, nothing shown.
    env.settings.WriteString("Settings", "ProfileDir", "/proc/kv-no-such-folder");
    MessageRecorder messages;
    EXPECT_FALSE(doc.WriteDefaultParms());
    EXPECT_TRUE(messages.texts.empty());
}
