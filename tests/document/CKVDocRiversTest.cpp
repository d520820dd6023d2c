// Find Rivers and the river overlay commands: the pipeline into the document's river list,
// remembered settings, the threshold dialog's logic, refusals and abort paths.
#include "DocumentFixtures.h"
#include "ProgressFixtures.h"

#include "base/MessageService.h"
#include "base/Progress.h"
#include "base/color/ColorChooser.h"
#include "document/CKVDoc.h"
#include "document/DocumentServices.h"
#include "document/RiverDialogs.h"
#include "document/TerrainDialogs.h"
#include "projection/ProjectionParms.h"
#include "shading/ShaderRegistry.h"
#include "world/BasinFill.h"
#include "world/RiverGrids.h"
#include "world/SurfaceSampler.h"
#include "world/GridGeometry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

using namespace kv;

namespace {

struct AnsweringDialogs : TerrainDialogs {
    AnsweringDialogs() { m_previous = SetTerrainDialogs(this); }
    ~AnsweringDialogs() override { SetTerrainDialogs(m_previous); }
    // The shown width is recorded before anything else, so even a cancelled dialog tells the test
    // what it started from. The custom radio is chosen before the width is written, because a
    // preset radio sets the width itself (one gives 256 in the logic test).
    bool RunRiverEditSize(CRiverEditSizeDlg& dialog) override
    {
        shownWidth = dialog.width;
        if (!confirmSize)
            return false;
        dialog.OnRadio(CRiverEditSizeDlg::kCustomRadio);
        dialog.width = width;
        return true;
    }
    // Runs the dialog as the real one would: set-up first, then the test's moves, then OK only
    // when ok is set. The run count lets tests see whether the command got as far as this dialog.
    void RunRiverThreshold(CRiverThresholdDlg& dialog) override
    {
        ++thresholdRuns;
        dialog.OnInitDialog();
        if (answer)
            answer(dialog);
        if (ok)
            dialog.OnOK();
    }
    bool confirmSize = true;
    // Unset: the dialog ends without OK (Esc or its close box).
    bool ok = true;
    int width = 64;
    int shownWidth = 0;
    int thresholdRuns = 0;
    std::function<void(CRiverThresholdDlg&)> answer;

private:
    TerrainDialogs* m_previous = nullptr;
};

struct PickedColour : ColorChooser {
    // The comma expression stores the picked colour in the caller's value and then reports
    // success, so every swatch click takes this colour.
    bool PickSystemColor(uint32_t& colour) override { return colour = picked, true; }
    uint32_t picked = 0x0000FF;
};

// A two-point river with default colour and level; tests put it in the list to see whether the
// command kept or replaced what was there.
RiverPath SomeRiver()
{
    RiverPath river;
    river.points = {{1.0, 2.0}, {3.0, 4.0}};
    return river;
}

class RiversTest : public ::testing::Test {
protected:
    void SetUp() override { NewWorld(kWorldSeed); }

    // A new world from `seed` (the clock value a new document takes its seed from), with the
    // remembered river settings and the hints fresh.
    void NewWorld(uint64_t seed)
    {
        // The clock is installed only around OnNewDocument, so the document takes `seed` as its
        // seed; the previous clock is restored straight after.
        struct FixedClock : SeedClock {
            uint64_t Counter() const override { return value; }
            uint64_t value = 0;
        } clock;
        clock.value = seed;
        // The river settings are shared between runs, so each world starts from their defaults (a
        // width of 1024 and no colour chosen).
        GetRiverSettings() = RiverSettings();
        CKVDoc::SetFirstDocument(true);
        SeedClock* previous = SetSeedClock(&clock);
        doc.OnNewDocument();
        SetSeedClock(previous);
        // The modified mark and hints are cleared after the world is computed, so tests see only
        // what the command itself sets or sends.
        RecalculateWorld(doc.GetWorld());
        doc.SetModifiedFlag(false);
        hints.sent.clear();
    }
    static constexpr uint64_t kWorldSeed = 4242;

    // The stages one by one at width w, as the command runs them, with the threshold and
    // grid the dialog ends with.
    std::vector<RiverPath> Expected(int w, float threshold, bool potential, uint32_t colour)
    {
        // The grid is twice as wide as it is tall, matching the geometry of 360 by 180 degrees: a
        // width of 64 gives 64 x 32 cells.
        const int h = w / 2;
        Grid2DPtr raw = Alloc2D(w, h, 4), water = Alloc2D(w, h, 4), rain = Alloc2D(w, h, 4);
        ProjectionParms projection;
        // Each cell centre becomes a latitude and longitude; the altitude is sampled there, and
        // the climate call fills the rain and water-level grids, while its temperature and the
        // other value are dropped.
        SurfaceSampler sampler(&projection, &doc.GetWorld(), nullptr, 1);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                double lat, lon;
                GridCellToLatLon(c, r, w, h, lat, lon);
                const float a = sampler.GetAltitude(lat, lon);
                raw->Row<float>(r)[c] = a;
                float t = 0;
                int k = 0;
                sampler.GetClimate(lat, lon, a, rain->Row<float>(r)[c], t, k, &water->Row<float>(r)[c]);
            }
        Grid2DPtr z = Alloc2D(w, h, 4), dir = Alloc2D(w, h, 1), flow = Alloc2D(w, h, 4), reach = Alloc2D(w, h, 4);
        // Directions come from the filled heights, not the raw ones; flow and reach then
        // accumulate rain along those directions.
        EXPECT_TRUE(FillBasins(raw.get(), water.get(), z.get(), w, h, 0.0f));
        FindRiverDirections(*z, *water, *dir);
        AccumulateRiverFlow(*dir, *rain, *flow, *reach);
        const Grid2D& g = potential ? *reach : *flow;
        // The cut is the grid's range times the threshold: a flow range of 0 to 70 with 0.5 gives
        // 35, as in the logic test.
        float lo = 0, hi = 0;
        RiverGridRange(g, lo, hi);
        ImageOverlay preview;
        preview.SetGeometry(w, h, -180, 90, 180, -90);
        // The colour gets a full alpha byte before it is used. The preview is drawn before
        // routing, because routing reads it as an input.
        FillRiverPreview(preview, g, (hi - lo) * threshold, 0xFF000000 | colour, nullptr);
        RiverRoutingInput in;
        in.value = &g;
        in.altitude = z.get();
        in.waterLevel = water.get();
        in.preview = &preview;
        in.cut = (hi - lo) * threshold;
        in.colour = 0xFF000000 | colour;
        std::vector<RiverPath> rivers;
        // Each routed river becomes a RiverPath with its colour, level and points in routing
        // order, so the list compares directly with the document's.
        RouteRivers(in, [&](RoutedRiver& routed) {
            RiverPath path;
            path.colour = routed.colour;
            path.level = routed.level;
            for (const auto& p : routed.points)
                path.points.push_back({p[0], p[1]});
            rivers.push_back(path);
        });
        return rivers;
    }

    DocumentEnvironment env;
    HintRecorder hints;
    MessageRecorder messages;
    AnsweringDialogs dialogs;
    CKVDoc doc;
};

} // namespace

TEST_F(RiversTest, FindRiversTracesRankedRiversAndRemembersTheDialog)
{
    // The river already in the list must be replaced: the expected list is exactly the routed one.
    doc.GetRivers().rivers.push_back(SomeRiver());
    // With no colour chosen, the rivers take the registry's colour for a value just below zero.
    const uint32_t belowSea = GetShaderRegistry().ValueToColor(1, -0.001f);
    // 100 slider steps give a threshold of 0.01; the logic test shows 1500 steps giving 0.15.
    dialogs.answer = [](CRiverThresholdDlg& d) { d.OnHScroll(100); };
    doc.OnFindRivers();

    EXPECT_EQ(dialogs.shownWidth, 1024);
    EXPECT_EQ(dialogs.thresholdRuns, 1);
    const std::vector<RiverPath> expected = Expected(64, 0.01f, false, belowSea);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(doc.GetRivers().rivers, expected);
    EXPECT_EQ(doc.GetRivers().rivers.front().level, 0);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(hints.Hints().back(), kHintRiverChannelsRemoved);

    const RiverSettings& settings = GetRiverSettings();
    EXPECT_EQ(settings.width, 64);
    EXPECT_FLOAT_EQ(settings.threshold, 0.01f);
    // The dialog answer changed only the slider, so the colour stays unset; with the overlay not
    // kept, no River Channels overlay is left behind.
    EXPECT_EQ(settings.colour, RiverSettings::kUnsetColour);
    EXPECT_EQ(doc.GetOverlays().FindByName("River Channels"), nullptr);
    EXPECT_EQ(g_abortValue.load(), 0);
}

// OK shows the routing's progress, and pumps events, before it erases the rivers and
// redraws the preview (on a large grid both take a while); the rivers are those of the run.
TEST_F(RiversTest, OkShowsTheRoutingProgressBeforeErasingAndThePreview)
{
    // The hook lambdas capture nothing, so what they read and record lives in statics.
    static CKVDoc* seenDoc;
    static const ImageOverlay* seenPreview;
    static int seenRivers, seenPollsBefore, seenPolls;
    static bool seenPreviewAsLeft;
    seenDoc = &doc;
    seenPreview = nullptr;
    seenRivers = seenPollsBefore = -1;
    seenPolls = 0;
    seenPreviewAsLeft = false;
    ProgressHooks hooks = SilentProgressHooks();
    // Acts once, at the routing's begin after the answer ran. The count is 1 when the answer's
    // extra river has not yet been erased, and the pixel check shows the preview still as the
    // answer left it.
    hooks.begin = [](const char* text, int) {
        if (seenPreview == nullptr || seenRivers >= 0 || std::string(text) != kRiverRoutingText)
            return;
        seenRivers = static_cast<int>(seenDoc->GetRivers().rivers.size());
        // The dialog's answer cleared the preview: still clear.
        bool clear = true;
        for (int y = 0; y < static_cast<int>(seenPreview->pixels->Height()); ++y)
            for (int x = 0; x < static_cast<int>(seenPreview->pixels->Width()); ++x)
                clear = clear && seenPreview->PixelRow(y)[x] == 0;
        seenPreviewAsLeft = clear;
        seenPolls = 0;
    };
    // The first poll after the routing begins records the river count, which is 1 only if events
    // are pumped before the rivers are erased.
    hooks.poll = [] {
        if (++seenPolls == 1 && seenRivers >= 0)
            seenPollsBefore = static_cast<int>(seenDoc->GetRivers().rivers.size());
        return 0;
    };
    const ProgressHooks previous = SetProgressHooks(hooks);
    // The answer clears the preview and adds a river after moving the slider, so any erase or
    // redraw done before the progress shows up in the counts.
    dialogs.answer = [&](CRiverThresholdDlg& d) {
        d.OnHScroll(100);
        d.preview->Fill(0);
        doc.GetRivers().rivers.push_back(SomeRiver());
        seenPreview = d.preview;
    };
    doc.OnFindRivers();
    SetProgressHooks(previous);
    EXPECT_EQ(seenRivers, 1);
    EXPECT_TRUE(seenPreviewAsLeft);
    EXPECT_EQ(seenPollsBefore, 1);
    const uint32_t belowSea = GetShaderRegistry().ValueToColor(1, -0.001f);
    EXPECT_EQ(doc.GetRivers().rivers, Expected(64, 0.01f, false, belowSea));
}

TEST_F(RiversTest, ChosenColourPotentialFlowAndKeptPreviewAreRemembered)
{
    // The fixture's world, and worlds where some cell's reach lies between the cuts of 1.99%
    // and 2%: there the remembered 2% must reach OK as 2%, not one slider step below it.
    const struct {
        uint64_t seed;
        bool reachAtTheCut;
    } worlds[] = {{kWorldSeed, false}, {204429183, true}, {2528090685, true}};
    for (const auto& world : worlds) {
        SCOPED_TRACE(world.seed);
        NewWorld(world.seed);
        const std::vector<RiverPath> expected = Expected(64, 0.02f, true, 0x0000FF);
        ASSERT_FALSE(expected.empty());
        if (world.reachAtTheCut) {
            ASSERT_NE(Expected(64, static_cast<float>(199 * 0.0001), true, 0x0000FF), expected);
        }

        auto previous = SetColorChooser(std::make_shared<PickedColour>());
        // The swatch click takes the picked colour, potential flow switches the rivers to the
        // reach grid, and keepOverlay keeps the preview as an overlay.
        dialogs.answer = [](CRiverThresholdDlg& d) {
            EXPECT_TRUE(d.OnSwatchClicked());
            d.OnPotentialFlow(true);
            d.keepOverlay = true;
        };
        doc.OnFindRivers();
        SetColorChooser(previous);

        const RiverSettings& settings = GetRiverSettings();
        EXPECT_EQ(settings.colour, 0x0000FFu);
        EXPECT_TRUE(settings.potentialFlow);
        EXPECT_TRUE(settings.keepOverlay);
        // No slider move was made, so the fresh settings' threshold must come back exactly, not
        // merely close.
        EXPECT_EQ(settings.threshold, 0.02f);
        EXPECT_EQ(doc.GetRivers().rivers, expected);
        const ImageOverlay* preview = doc.GetOverlays().FindByName("River Channels");
        ASSERT_NE(preview, nullptr);
        // The kept preview is left hidden and in land mode.
        EXPECT_FALSE(preview->visible);
        EXPECT_EQ(preview->mode, kOverlayLand);

        // The next run starts from what was remembered.
        dialogs.answer = [](CRiverThresholdDlg& d) {
            EXPECT_EQ(d.colour, 0x0000FFu);
            EXPECT_TRUE(d.potentialFlow);
            d.keepOverlay = false;
        };
        // The second run shows the remembered width of 64 and routes the same rivers; unchecking
        // keep takes the overlay away.
        doc.OnFindRivers();
        EXPECT_EQ(dialogs.shownWidth, 64);
        EXPECT_EQ(doc.GetOverlays().FindByName("River Channels"), nullptr);
        EXPECT_EQ(doc.GetRivers().rivers, expected);
    }
}

TEST_F(RiversTest, CancelledOrRefusedWidthsChangeNothing)
{
    const struct {
        const char* name;
        bool confirm;
        int width;
        std::size_t messages;
    } cases[] = {{"cancel", false, 64, 0}, {"below 4", true, 2, 1}, {"above 8190", true, 8192, 1}};
    for (const auto& c : cases) {
        doc.GetRivers().rivers = {SomeRiver()};
        messages.texts.clear();
        dialogs.confirmSize = c.confirm;
        dialogs.width = c.width;
        doc.OnFindRivers();
        EXPECT_EQ(dialogs.thresholdRuns, 0) << c.name;
        EXPECT_EQ(doc.GetRivers().rivers.size(), 1u) << c.name;
        EXPECT_EQ(messages.texts.size(), c.messages) << c.name;
        EXPECT_EQ(GetRiverSettings().width, 1024) << c.name;
        EXPECT_FALSE(doc.IsModified()) << c.name;
    }
}

// The rivers are taken out before the threshold dialog opens: a dialog that ends without OK
// puts them back, with the modified mark as it was.
TEST_F(RiversTest, ThresholdDialogEndedWithoutOkKeepsTheRivers)
{
    dialogs.ok = false;
    dialogs.answer = [](CRiverThresholdDlg& d) { d.OnHScroll(100); };
    // The run count carries over between passes, so it reads 1 after the first and 2 after the
    // second. Both a clean and a modified document come back unchanged.
    for (const bool modified : {false, true}) {
        const std::vector<RiverPath> rivers = {SomeRiver(), SomeRiver()};
        doc.GetRivers().rivers = rivers;
        doc.SetModifiedFlag(modified);
        doc.OnFindRivers();
        EXPECT_EQ(dialogs.thresholdRuns, modified ? 2 : 1);
        EXPECT_EQ(doc.GetRivers().rivers, rivers) << modified;
        EXPECT_EQ(doc.IsModified(), modified);
        EXPECT_EQ(GetUndoList().GetUndoCount(), 0);
        EXPECT_EQ(g_abortValue.load(), 0);
    }
}

TEST_F(RiversTest, EscInTheHeightsOrTheDepthsEndsTheCommandKeepingTheRivers)
{
    for (const char* phase : {"Calculating World Heights", "Calculating River Depths"}) {
        doc.GetRivers().rivers = {SomeRiver()};
        {
            // Aborts at the first poll of the named progress; exactly one such poll is seen. The
            // threshold dialog never opens, and the abort value is back at 0 afterwards.
            AbortDuring abort(phase);
            doc.OnFindRivers();
            EXPECT_EQ(AbortDuring::s_matchingPolls, 1) << phase;
        }
        EXPECT_EQ(dialogs.thresholdRuns, 0) << phase;
        EXPECT_EQ(doc.GetRivers().rivers.size(), 1u) << phase;
        EXPECT_EQ(doc.GetOverlays().FindByName("River Channels"), nullptr) << phase;
        EXPECT_EQ(g_abortValue.load(), 0) << phase;
        // The channels-removed hint is still the last one sent, even though the run was aborted.
        EXPECT_EQ(hints.Hints().back(), kHintRiverChannelsRemoved);
    }
    // A stale abort left by another command does not stop the next run.
    g_abortValue.store(kAbortValue);
    doc.OnFindRivers();
    EXPECT_EQ(dialogs.thresholdRuns, 1);
}

TEST_F(RiversTest, ClearToggleAndTheExclusionMask)
{
    doc.GetRivers().rivers = {SomeRiver()};
    doc.GetOverlays().AddNamed("River Channels", 8, 4, true);
    EXPECT_TRUE(doc.CanClearRiverOverlays());
    // Clearing sends both hints in this order, empties the river list and removes the overlay;
    // afterwards there is nothing left to clear.
    doc.OnClearRiverOverlays();
    EXPECT_EQ(hints.Hints(), (std::vector<int>{kHintRiverChannelsRemoved, kHintRivers}));
    EXPECT_TRUE(doc.GetRivers().rivers.empty());
    EXPECT_EQ(doc.GetOverlays().FindByName("River Channels"), nullptr);
    EXPECT_FALSE(doc.CanClearRiverOverlays());
    EXPECT_TRUE(doc.IsModified());

    doc.SetModifiedFlag(false);
    hints.sent.clear();
    // The toggle flips the hidden flag, sends only the rivers hint and marks the document
    // modified.
    const bool visible = doc.GetRiversHidden();
    doc.OnToggleRiverOverlays();
    EXPECT_NE(doc.GetRiversHidden(), visible);
    EXPECT_EQ(hints.Hints(), std::vector<int>{kHintRivers});
    EXPECT_TRUE(doc.IsModified());

    EXPECT_FALSE(doc.HasRiverExclusionMask());
    // The mask takes the world's grid size, land mode and an opacity of 127, and becomes the
    // active overlay.
    doc.OnEnableRiverExclusionMask();
    ImageOverlay* mask = doc.GetOverlays().FindByName("RiverExclusionMask");
    ASSERT_NE(mask, nullptr);
    int w = 0, h = 0;
    doc.GetWorld().GetGridSize(w, h);
    EXPECT_EQ(mask->pixels->Width(), static_cast<std::size_t>(w));
    EXPECT_EQ(mask->pixels->Height(), static_cast<std::size_t>(h));
    EXPECT_EQ(mask->mode, kOverlayLand);
    EXPECT_EQ(mask->opacity, 127);
    EXPECT_EQ(doc.GetOverlays().GetActive(), mask);
    mask->visible = false;
    // A second enable reuses the hidden mask and shows it again, rather than adding another; the
    // count of 1 holds because the clear above removed River Channels.
    doc.OnEnableRiverExclusionMask();
    EXPECT_EQ(doc.GetOverlays().Count(), 1);
    EXPECT_TRUE(mask->visible);
    doc.OnRemoveRiverExclusionMask();
    EXPECT_FALSE(doc.HasRiverExclusionMask());
}

TEST_F(RiversTest, MaskedCellsHoldNoRiver)
{
    doc.OnEnableRiverExclusionMask();
    ImageOverlay* mask = doc.GetOverlays().FindByName("RiverExclusionMask");
    ASSERT_NE(mask, nullptr);
    // The western half masked. The mask is sampled at cell centres half a cell on, so the
    // last row (beyond the pole) lies outside it and is never masked.
    for (int r = 0; r < static_cast<int>(mask->pixels->Height()); ++r)
        for (int c = 0; c < static_cast<int>(mask->pixels->Width()) / 2; ++c)
            mask->PixelRow(r)[c] = 0xFF0000FF;
    // With a threshold of 0.001 (10 steps), the first river's level is above 0, unlike the 0 of
    // the first test.
    dialogs.answer = [](CRiverThresholdDlg& d) { d.OnHScroll(10); };
    doc.OnFindRivers();
    ASSERT_FALSE(doc.GetRivers().rivers.empty());
    for (const RiverPath& river : doc.GetRivers().rivers)
        for (const RiverPoint& p : river.points) {
            if (p.latitude < 90.0) {
                EXPECT_GT(p.longitude, -0.1) << p.latitude;
            }
        }
    EXPECT_GT(doc.GetRivers().rivers.front().level, 0);
}

TEST(RiverDialogsTest, ThresholdDialogLogic)
{
    // A 4 x 2 world: flow 0..70, reach 100..800.
    Grid2DPtr flow = Alloc2D(4, 2, 4), reach = Alloc2D(4, 2, 4);
    // Flow runs 0, 10 … 70 and reach 100, 200 … 800, in row order.
    for (int i = 0; i < 8; ++i) {
        flow->DataAs<float>()[i] = 10.0f * i;
        reach->DataAs<float>()[i] = 100.0f * (i + 1);
    }
    ImageOverlay preview;
    preview.SetGeometry(4, 2, -180, 90, 180, -90);
    CRiverThresholdDlg d;
    d.flow = flow.get();
    d.reach = reach.get();
    d.preview = &preview;
    d.threshold = 0.5f;
    d.OnInitDialog();
    EXPECT_EQ(d.sliderPosition, CRiverThresholdDlg::kSliderMaximum); // 5000 held at the end
    EXPECT_EQ(d.flowMaximum, 70.0f);
    EXPECT_EQ(d.reachMinimum, 100.0f);
    EXPECT_EQ(d.percentText, "50.00");
    EXPECT_EQ(d.SwatchText(), "0040C0");
    // Counts cells drawn in the lit colour; cell i lies in row i / 4 and column i % 4.
    auto lit = [&] {
        int n = 0;
        for (int i = 0; i < 8; ++i)
            n += preview.PixelRow(i / 4)[i % 4] == 0xFFC04000;
        return n;
    };
    EXPECT_EQ(lit(), 4); // flow above 35
    d.OnHScroll(1500);   // 0.15: flow above 10.5
    EXPECT_FLOAT_EQ(d.threshold, 0.15f);
    EXPECT_EQ(d.percentText, "15.00");
    // The cut of 10.5 lights the six flows from 20 to 70.
    EXPECT_EQ(lit(), 6);
    // While busy, the slider move does not redraw the preview. It still sets 0.001, which the
    // switch to reach then uses: every reach from 100 to 800 lies above the 0.7 cut.
    d.busy = true;
    d.OnHScroll(10);
    EXPECT_EQ(lit(), 6);
    d.busy = false;
    d.OnPotentialFlow(true); // reach range 700 x 0.001 = 0.7: every cell
    EXPECT_EQ(lit(), 8);
    EXPECT_EQ(d.CursorAt(true), 516);
    EXPECT_FALSE(d.OnSwatchClicked()); // the default chooser cancels

    // 3072 checks a preset radio with the width edit disabled. Choosing custom enables the edit,
    // and a preset radio writes its own width. A width such as 777, which matches no preset, opens
    // on the custom radio.
    CRiverEditSizeDlg size(3072);
    EXPECT_EQ(size.CheckedControl(), 5443);
    EXPECT_FALSE(size.WidthEditEnabled());
    size.OnRadio(CRiverEditSizeDlg::kCustomRadio);
    EXPECT_TRUE(size.WidthEditEnabled());
    size.OnRadio(5649);
    EXPECT_EQ(size.width, 256);
    EXPECT_EQ(CRiverEditSizeDlg(777).CheckedControl(), CRiverEditSizeDlg::kCustomRadio);
}
