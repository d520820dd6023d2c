// Craters, the bombardment and Simple Create on a document, without a window.
#include "base/Progress.h"
#include "base/Undo.h"
#include "base/grid/GridFilters.h"
#include "document/CKVDoc.h"
#include "document/DocumentServices.h"
#include "document/OverlayListActions.h"
#include "document/SimpleCreate.h"
#include "document/TerrainDialogs.h"

#include "DocumentFixtures.h"
#include "ProgressFixtures.h"
#include "WorldFixtures.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

struct FixedClock : SeedClock {
    uint64_t Counter() const override { return 424242; }
};

class DocCraters : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProgressHooks(SilentProgressHooks());
        m_clock = SetSeedClock(&clock);
        GetUndoList().Clear();
        doc.GetWorld().SetResolution(2, false);
        doc.Recalculate(); // the basis made current, as every document's world is
    }
    void TearDown() override
    {
        SetSeedClock(m_clock);
        GetUndoList().Clear();
    }
    Grid2DPtr Offsets() { return Clone2D(doc.GetWorld().Channel(kChannelLandOffset)); }

    DocumentEnvironment env;
    FixedClock clock;
    SeedClock* m_clock = nullptr;
    CKVDoc doc;
};

} // namespace

TEST_F(DocCraters, OneCraterIsOneUndoStep)
{
    Grid2DPtr before = Offsets();
    doc.DrawCrater(20.0f, 30.0f, 6.0f);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_FALSE(Equal2D(before.get(), doc.GetWorld().Channel(kChannelLandOffset)));
    EXPECT_EQ(GetUndoList().GetUndoDescription(), "Crater");
    ASSERT_TRUE(GetUndoList().CheckpointAndUndo());
    ASSERT_TRUE(GetUndoList().Undo());
    EXPECT_TRUE(Equal2D(before.get(), doc.GetWorld().Channel(kChannelLandOffset)));
}

TEST_F(DocCraters, SeededBombardmentRepeatsAndUndoesAtOnce)
{
    Grid2DPtr before = Offsets();
    BombardmentSettings s;
    s.count = 12;
    s.sizeExponent = 1.0; // sizes spread over the whole range, so the craters show at 256 cells
    EXPECT_EQ(doc.RunBombardment(s), 12);
    Grid2DPtr first = Offsets();
    EXPECT_FALSE(Equal2D(before.get(), first.get()));
    EXPECT_EQ(GetUndoList().GetUndoDescription(), "Crater Bombardment");
    ASSERT_TRUE(GetUndoList().CheckpointAndUndo());
    ASSERT_TRUE(GetUndoList().Undo());
    EXPECT_TRUE(Equal2D(before.get(), doc.GetWorld().Channel(kChannelLandOffset)));
    // The same clock seed gives the same craters.
    EXPECT_EQ(doc.RunBombardment(s), 12);
    EXPECT_TRUE(Equal2D(first.get(), doc.GetWorld().Channel(kChannelLandOffset)));
    // No craters: nothing changes, no step.
    GetUndoList().Clear();
    Grid2DPtr now = Offsets();
    s.count = 0;
    EXPECT_EQ(doc.RunBombardment(s), 0);
    EXPECT_EQ(GetUndoList().GetUndoCount(), 0);
    EXPECT_TRUE(Equal2D(now.get(), doc.GetWorld().Channel(kChannelLandOffset)));
}

TEST(SimpleCreateSettings, ProfileInThousandthsAndQualityIndexes)
{
    AppSettings profile;
    SimpleCreateSettings s;
    s.mountainPeak = 1234.5678;
    s.resolution = 300;
    s.Write(profile);
    EXPECT_EQ(profile.GetInt("Simple", "MtnPeak", 0), 1234568);
    SimpleCreateSettings back;
    back.Read(profile);
    EXPECT_DOUBLE_EQ(back.mountainPeak, 1234.568);
    EXPECT_EQ(back.resolution, 300);
    EXPECT_EQ(SimpleCreateSettings::ResolutionIndex(back.resolution), 0); // not in the table
    EXPECT_EQ(SimpleCreateSettings::ResolutionIndex(768), 4);
    EXPECT_EQ(SimpleCreateSettings::RaysIndex(64), 4);
    profile.WriteInt("Simple", "Res", 99999);
    profile.WriteInt("Simple", "Rays", -5);
    back.Read(profile);
    EXPECT_EQ(back.resolution, 1024);
    EXPECT_EQ(back.rays, 8);
    EXPECT_DOUBLE_EQ(back.landScale, 9);
    SimpleCreateSettings feet;
    feet.ToDisplayUnits(false);
    EXPECT_NEAR(feet.mountainPeak, 25000.0, 0.01);
    feet.FromDisplayUnits(false);
    EXPECT_NEAR(feet.mountainPeak, 7620.0, 1e-3);
}

namespace {

struct Answers : MessageService {
    Answers() { previous = SetMessageService(this); }
    ~Answers() override { SetMessageService(previous); }
    void Show(const std::string& text) override { shown.push_back(text); }
    bool AskYesNo(const std::string& text) override { return shown.push_back(text), yes; }
    std::vector<std::string> shown;
    bool yes = true;
    MessageService* previous = nullptr;
};

} // namespace

TEST_F(DocCraters, SimpleCreateTurnsAPaintedMapIntoTerrain)
{
    Answers answers;
    doc.OnSetUpSimpleCreate();
    ImageOverlay* layer = doc.GetOverlays().FindByName(kSimpleCreateLayer);
    ASSERT_NE(layer, nullptr);
    const uint32_t ocean = doc.GetWorld().climate.ClimateColor(11) & 0xFFFFFF;
    EXPECT_EQ(layer->PixelRow(10)[10], 0xFF000000u | ocean);
    EXPECT_EQ(doc.GetOverlays().GetActive(), layer);
    // A mountain block from 30W to 30E, 20S to 20N (rows count from the north).
    const uint32_t mountain = 0xFF000000u | (doc.GetWorld().climate.ClimateColor(13) & 0xFFFFFF);
    for (int y = 199; y < 313; ++y)
        for (int x = 426; x < 598; ++x)
            layer->PixelRow(y)[x] = mountain;

    SimpleCreateSettings s;
    s.resolution = 128;
    s.landScale = 0; // no shaping: the world's basis is kept and no landness pass runs
    s.seaScale = 0;
    const int basis = doc.GetWorld().basisId;
    HintRecorder hints;
    ASSERT_EQ(doc.RunSimpleCreate(s), 0);
    EXPECT_EQ(doc.GetWorld().basisId, basis);
    // The channels changed: the views shade the map again.
    EXPECT_EQ(hints.Hints(), std::vector<int>{16});
    const Grid2D& off = *doc.GetWorld().Channel(kChannelLandOffset);
    const int W = static_cast<int>(off.Width()), H = static_cast<int>(off.Height());
    const float centre = off.Rows<float>()[H / 2][W / 2];
    const float sea = off.Rows<float>()[H / 2][W / 8];
    EXPECT_GT(centre, s.mountainBase);
    EXPECT_LE(centre, s.mountainPeak + 1e-3);
    EXPECT_FLOAT_EQ(sea, static_cast<float>(s.abyss));
    EXPECT_TRUE(doc.IsModified());
    // Without a frame the posted commands run here: overlays hidden, nothing selected.
    EXPECT_FALSE(doc.GetOverlays().AnyVisible());
    EXPECT_FALSE(doc.GetSelection().IsActive());

    // With shaping: basis 1, no altitude shaping; a second set-up asks before clearing.
    layer->visible = true;
    answers.yes = false;
    doc.OnSetUpSimpleCreate();
    EXPECT_EQ(layer->PixelRow(250)[500], mountain); // not cleared
    hints.sent.clear();
    ASSERT_EQ(doc.RunSimpleCreate(SimpleCreateSettings()), 0);
    EXPECT_EQ(doc.GetWorld().basisId, 1);
    // A new basis: the views prepare the map again.
    EXPECT_EQ(hints.Hints(), std::vector<int>{1});
    EXPECT_EQ(doc.GetWorld().shapingOn, 0);
    EXPECT_FLOAT_EQ(doc.GetWorld().Channel(kChannelRoughness)->Rows<float>()[H / 2][W / 8], 0.1f);

    // Nothing visible: the message, nothing else.
    doc.GetOverlays().SetAllVisible(false);
    EXPECT_EQ(doc.RunSimpleCreate(SimpleCreateSettings()), -1);
    EXPECT_EQ(answers.shown.back(), "No overlays are active.\nUnable to perform the operation");
}

namespace {
// Progress hooks whose steps do what a window could do while the progress dialog pumps
// events: here, the overlay list's Delete (answered Yes).
struct DeleteAtStep {
    static inline OverlayListActions* actions = nullptr;
    static inline int tries = 0, deleted = 0;
    static void Begin(const char*, int) {}
    static void End() {}
    static int Step(double, double)
    {
        ++tries;
        if (actions->Delete(0))
            ++deleted;
        return 0;
    }
    static int Poll() { return 0; }
};
} // namespace

TEST_F(DocCraters, OverlaysCannotBeDeletedWhileSimpleCreateReadsThem)
{
    Answers answers;
    doc.OnSetUpSimpleCreate();
    ASSERT_NE(doc.GetOverlays().FindByName(kSimpleCreateLayer), nullptr);
    const int overlays = doc.GetOverlays().Count();
    OverlayListActions actions(doc.GetOverlays(), &doc);
    DeleteAtStep::actions = &actions;
    DeleteAtStep::tries = DeleteAtStep::deleted = 0;
    const ProgressHooks previous =
        SetProgressHooks({DeleteAtStep::Begin, DeleteAtStep::End, DeleteAtStep::Step, DeleteAtStep::Poll});
    SimpleCreateSettings s;
    s.resolution = 128;
    const int result = doc.RunSimpleCreate(s);
    SetProgressHooks(previous);
    EXPECT_EQ(result, 0);
    EXPECT_GT(DeleteAtStep::tries, 0);
    EXPECT_EQ(DeleteAtStep::deleted, 0);
    EXPECT_EQ(doc.GetOverlays().Count(), overlays);
    ASSERT_FALSE(answers.shown.empty());
    EXPECT_EQ(answers.shown.back(), kBusyMessage);
    // Once the operation has ended the list takes the change again.
    EXPECT_FALSE(LongOperationRunning());
    EXPECT_TRUE(actions.Delete(0));
    EXPECT_EQ(doc.GetOverlays().Count(), overlays - 1);
}

namespace {
struct BombardAnswer : TerrainDialogs {
    BombardAnswer() { previous = SetTerrainDialogs(this); }
    ~BombardAnswer() override { SetTerrainDialogs(previous); }
    bool RunBombardment(BombardmentSettings& s) override
    {
        shownLargest = s.largest;
        s.count = 3;
        s.largest = 100; // display units
        s.smallest = 200;
        return ok;
    }
    TerrainDialogs* previous = nullptr;
    double shownLargest = 0;
    bool ok = true;
};
} // namespace

TEST_F(DocCraters, BombardmentCommandConvertsUnitsAndRemembers)
{
    const BombardmentSettings kept = BombardmentSettings::Remembered();
    BombardAnswer answer;
    MetricUnits = 0;
    EXPECT_TRUE(doc.OnCommand(33155));
    EXPECT_NEAR(answer.shownLargest, 310.68558 * 0.621371, 1e-3); // shown in miles
    EXPECT_NEAR(BombardmentSettings::Remembered().largest, 200 * 1.609344, 1e-6); // swapped, back in km
    EXPECT_NEAR(BombardmentSettings::Remembered().smallest, 100 * 1.609344, 1e-6);
    EXPECT_EQ(GetUndoList().GetUndoDescription(), "Crater Bombardment");
    MetricUnits = 1;
    GetUndoList().Clear();
    answer.ok = false; // Cancel: nothing recorded
    EXPECT_TRUE(doc.OnCommand(33155));
    EXPECT_EQ(GetUndoList().GetUndoCount(), 0);
    BombardmentSettings::Remembered() = kept;
}

namespace {

// The whole state Simple Create may write: offset, roughness, selection and basis.
struct SimpleCreateState {
    explicit SimpleCreateState(const CKVDoc& doc)
        : offset(Clone2D(doc.GetWorld().Channel(kChannelLandOffset))),
          roughness(Clone2D(doc.GetWorld().Channel(kChannelRoughness))), basis(doc.GetWorld().basisId),
          shaping(doc.GetWorld().shapingOn)
    {
        selection.CopyState(doc.GetWorld().selection);
    }
    bool Same(const CKVDoc& doc) const
    {
        const SurfMap& w = doc.GetWorld();
        return Equal2D(offset.get(), w.Channel(kChannelLandOffset)) == 1 &&
               Equal2D(roughness.get(), w.Channel(kChannelRoughness)) == 1 && w.selection.SameState(selection) &&
               w.basisId == basis && w.shapingOn == shaping;
    }
    Grid2DPtr offset, roughness;
    CSelection selection;
    int basis, shaping;
};

} // namespace

TEST_F(DocCraters, SimpleCreateIsOneStepAndEscAtAnyStageLeavesTheWorldAsItWas)
{
    Answers answers;
    doc.GetWorld().SetResolution(1024, false); // 1024 x 512: the channel writing polls between rows
    doc.Recalculate();
    doc.OnSetUpSimpleCreate();
    ImageOverlay* layer = doc.GetOverlays().FindByName(kSimpleCreateLayer);
    ASSERT_NE(layer, nullptr);
    const uint32_t mountain = 0xFF000000u | (doc.GetWorld().climate.ClimateColor(13) & 0xFFFFFF);
    for (int y = 199; y < 313; ++y)
        for (int x = 426; x < 598; ++x)
            layer->PixelRow(y)[x] = mountain;
    // A feathered selection that the command drops (and Undo gives back).
    CSelection& selection = doc.GetWorld().selection;
    for (int y = 100; y < 200; ++y)
        for (int x = 100; x < 300; ++x)
            selection.SetAt(x, y, 255);
    selection.Feather(3.0f);
    SimpleCreateSettings s;
    s.resolution = 128;
    s.rays = 8;

    // Esc at the first poll of each stage, the new ones included: the world as it was, no
    // step, the modified mark as it was.
    for (const char* stage : {"Calculating overlay image", "Writing heights", static_cast<const char*>(kBlurProgressText), "Enforcing landness"}) {
        SCOPED_TRACE(stage);
        const SimpleCreateState before(doc);
        doc.SetModifiedFlag(false);
        int polls = 0;
        {
            AbortDuring esc(stage, 1);
            EXPECT_EQ(doc.RunSimpleCreate(s), -3);
            polls = AbortDuring::s_matchingPolls;
        }
        EXPECT_GE(polls, 1);
        EXPECT_TRUE(before.Same(doc));
        EXPECT_EQ(GetUndoList().GetUndoCount(), 0);
        EXPECT_FALSE(doc.IsModified());
        EXPECT_TRUE(doc.GetOverlays().AnyVisible());
    }

    // Run to the end: one step; Undo gives back offset, roughness, selection and basis at once,
    // Redo the result.
    const SimpleCreateState before(doc);
    int writingPolls = 0;
    {
        AbortDuring count("Writing heights", 0);
        ASSERT_EQ(doc.RunSimpleCreate(s), 0);
        writingPolls = AbortDuring::s_matchingPolls;
    }
    // The channel writing polls every few rows of the 512.
    EXPECT_GE(writingPolls, 8);
    EXPECT_EQ(doc.GetWorld().basisId, 1);
    EXPECT_FALSE(doc.GetSelection().IsActive());
    const SimpleCreateState after(doc);
    ASSERT_FALSE(before.Same(doc));
    EXPECT_EQ(GetUndoList().GetUndoCount(), 1);
    EXPECT_EQ(GetUndoList().GetUndoDescription(), CKVDoc::kSimpleCreateStep);
    doc.OnEditUndo();
    EXPECT_TRUE(before.Same(doc));
    doc.OnEditRedo();
    EXPECT_TRUE(after.Same(doc));
}
