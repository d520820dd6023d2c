/*
 * Tests Burn In, height evaluation, Distance Selection and the climate model on a small world.
 * Each test starts from a new document at width kW, with silent progress hooks, no pending abort
 * and an empty global undo list. Heights samples every cell's altitude through a SurfaceSampler
 * over the document's world, and gives the reference that Burn In must freeze into the land
 * offset. Questions takes over the message service for its lifetime, recording each text and
 * answering with yes. SamplerView hands the document a view whose sampler the test chooses.
 */
#include "DocumentFixtures.h"
#include "base/MessageService.h"
#include "base/Progress.h"
#include "base/Undo.h"
#include "document/AshgroveClimateModel.h"
#include "document/ScriptInterpreter.h"
#include "projection/ProjectionParms.h"
#include "world/SurfaceSampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>
#include <limits>
#include <string>

using namespace kv;

namespace {

// SetUp passes kW to SetResolution, and every grid here is allocated kW by kH to match the world.
constexpr int kW = 64, kH = 32;

struct Questions : MessageService {
    // The constructor installs this service and the destructor restores the previous one, so an
    // instance must live only inside one test.
    Questions() { m_previous = SetMessageService(this); }
    ~Questions() override { SetMessageService(m_previous); }
    void Show(const std::string& text) override { shown.push_back(text); }
    // The comma operator records the question first, then returns the current answer.
    bool AskYesNo(const std::string& text) override { return asked.push_back(text), yes; }
    bool yes = true;
    std::vector<std::string> shown, asked;

private:
    MessageService* m_previous = nullptr;
};

struct SamplerView : DocumentView {
    SurfaceSampler* GetSurfaceSampler() override { return sampler; }
    void SetActiveOverlay(ImageOverlay*) override {}
    SurfaceSampler* sampler = nullptr;
};

class BurnInTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A stale abort value from another test would stop the commands, so it is cleared before
        // and after each test.
        SetProgressHooks(SilentProgressHooks());
        g_abortValue = 0;
        GetUndoList().Clear();
        doc.OnNewDocument();
        ASSERT_EQ(world().SetResolution(kW, false), 0);
        hints.sent.clear();
    }
    void TearDown() override { g_abortValue = 0; }
    SurfMap& world() { return doc.GetWorld(); }
    // The altitude of every cell through a sampler of the document's world.
    Grid2DPtr Heights()
    {
        ProjectionParms projection;
        SurfaceSampler sampler(&projection, &world(), nullptr, 1);
        Grid2DPtr grid = Alloc2D(kW, kH, sizeof(float));
        for (int r = 0; r < kH; ++r)
            for (int c = 0; c < kW; ++c) {
                double lat, lon;
                sampler.GridCellToLatLon(c, r, lat, lon);
                grid->Row<float>(r)[c] = sampler.GetAltitude(lat, lon);
            }
        return grid;
    }
    float Offset(int c, int r) { return world().GetCellValue(c, r, kChannelLandOffset); }

    DocumentEnvironment env;
    HintRecorder hints;
    CKVDoc doc;
};

} // namespace

TEST_F(BurnInTest, BurnInFreezesTheAltitudeIntoTheOffset)
{
    // Row 5 gets an offset of 300, so the altitudes are not uniform before the burn.
    for (int c = 0; c < kW; ++c)
        world().SetCellValue(c, 5, 300.0f, kChannelLandOffset);
    Grid2DPtr former = Heights();
    doc.SetModifiedFlag(false);
    doc.BurnIn();
    EXPECT_TRUE(doc.IsModified());
    // Burn In marks the document modified but keeps no undo step.
    EXPECT_EQ(GetUndoList().GetUndoCount(), 0);
    for (int r = 0; r < kH; ++r)
        for (int c = 0; c < kW; ++c) {
            // Every cell ends with zero roughness and a land offset equal to its former altitude.
            ASSERT_EQ(world().GetCellValue(c, r, kChannelRoughness), 0.0f);
            ASSERT_EQ(Offset(c, r), former->Row<float>(r)[c]) << c << "," << r;
        }
    // Written where the sampling reads it: each cell's altitude is what it was.
    Grid2DPtr now = Heights();
    for (int r = 0; r < kH; ++r)
        for (int c = 0; c < kW; ++c)
            ASSERT_NEAR(now->Row<float>(r)[c], former->Row<float>(r)[c], 0.01f) << c << "," << r;
}

// Burn In cannot be undone: after it, Undo gives a world that existed (the steps recorded
// before it would put their channels back beside the burned ones), and the burned world is
// marked modified. The document's call, the menu and a script line alike.
TEST_F(BurnInTest, UndoAfterBurnInGivesAWorldThatExisted)
{
    // The script line acts on the active document, so doc is made active for the whole loop.
    ActiveDocument active(&doc);
    Questions questions;
    const std::function<void()> burns[] = {
        [&] { doc.BurnIn(); },
        [&] { doc.OnBurnIn(); },
        [&] {
            std::string line = "tool burn";
            ASSERT_EQ(RunScriptLine(line), 0);
        },
    };
    using State = std::pair<Grid2DPtr, Grid2DPtr>; // roughness, land offset
    auto state = [&] {
        return State{Clone2D(world().Channel(kChannelRoughness)), Clone2D(world().Channel(kChannelLandOffset))};
    };
    for (std::size_t k = 0; k < std::size(burns); ++k) {
        SCOPED_TRACE(k);
        doc.OnNewDocument();
        ASSERT_EQ(world().SetResolution(kW, false), 0);
        // Roughness is set to 1 everywhere, so the burn's change to 0 shows in each recorded
        // state.
        for (int r = 0; r < kH; ++r)
            for (int c = 0; c < kW; ++c)
                world().SetCellValue(c, r, 1.0f, kChannelRoughness);
        std::vector<State> existed;
        existed.push_back(state());
        // GlobalAdjust keeps an undo step. existed holds the states before it, after it and after
        // the burn, and Undo after the burn must land on one of them.
        ASSERT_EQ(doc.GlobalAdjust(kChannelLandOffset, 50.0f, -1e20f, 1e20f), 0);
        existed.push_back(state());
        doc.SetModifiedFlag(false);
        burns[k]();
        existed.push_back(state());
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(GetUndoList().GetUndoCount(), 0);

        doc.OnEditUndo();
        const State now = state();
        const bool known = std::any_of(existed.begin(), existed.end(), [&](const State& s) {
            return Equal2D(s.first.get(), now.first.get()) == 1 && Equal2D(s.second.get(), now.second.get()) == 1;
        });
        EXPECT_TRUE(known);
    }
    // Across the three paths, only one question was asked in total.
    EXPECT_EQ(questions.asked.size(), 1u); // the menu keeps its question
}

TEST_F(BurnInTest, BurnInLeavesAnImportedSurfaceProcedural)
{
    world().surfaceType = CKVDoc::kImportedSurfaceType;
    doc.BurnIn();
    EXPECT_EQ(world().surfaceType, 0);
}

TEST_F(BurnInTest, BurnInStaysInsideTheGridsItHas)
{
    // A land offset grid smaller than the world's grid size: written only inside it.
    Grid2DPtr former = Heights();
    // The land offset is replaced by an 8 by 4 grid. Cell (7,3), its last cell, must get the
    // altitude, and the full-size roughness must still be zeroed up to its last cell.
    world().ChannelSlot(kChannelLandOffset) = Alloc2D(8, 4, sizeof(float));
    doc.BurnIn();
    EXPECT_EQ(world().GetCellValue(7, 3, kChannelLandOffset), former->Row<float>(3)[7]);
    EXPECT_EQ(world().GetCellValue(kW - 1, kH - 1, kChannelRoughness), 0.0f);

    // Without grids there is nothing to burn into, and nothing is marked.
    world().ChannelSlot(kChannelRoughness).reset();
    doc.SetModifiedFlag(false);
    doc.BurnIn();
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(BurnInTest, BurnInCommandAsksFirst)
{
    Questions questions;
    // The first answer is no: nothing changes and no hint is sent. The second answer is yes.
    questions.yes = false;
    Grid2DPtr before = Clone2D(world().Channel(kChannelRoughness));
    doc.OnBurnIn();
    ASSERT_EQ(questions.asked.size(), 1u);
    EXPECT_EQ(questions.asked[0], "This action cannot be undone and\nignores the selection.\nContinue?");
    EXPECT_EQ(Equal2D(before.get(), world().Channel(kChannelRoughness)), 1);
    EXPECT_TRUE(hints.sent.empty());
    questions.yes = true;
    doc.OnBurnIn();
    EXPECT_EQ(world().GetCellValue(3, 3, kChannelRoughness), 0.0f);
    EXPECT_EQ(hints.Hints(), std::vector<int>{kHintChannels});
}

TEST_F(BurnInTest, EvaluateHeightGridUsesTheFirstViewsSampler)
{
    Grid2DPtr grid = Alloc2D(kW, kH, sizeof(float));
    // With no view attached, the document's own sampler is used, so the result equals Heights
    // exactly.
    EXPECT_TRUE(doc.EvaluateHeightGrid(*grid, "Evaluating heights"));
    Grid2DPtr z = Heights();
    EXPECT_EQ(Equal2D(grid.get(), z.get()), 1); // the document's own sampler

    // A view's sampler over a flat world of 5 m.
    SurfMap flat;
    ASSERT_EQ(flat.SetResolution(kW, false), 0);
    // The flat world has zero roughness and an offset of 5, so a cell sampled through this view
    // reads 5 m.
    for (int ch : {kChannelRoughness, kChannelLandOffset})
        for (int r = 0; r < kH; ++r)
            for (int c = 0; c < kW; ++c)
                flat.SetCellValue(c, r, ch == kChannelRoughness ? 0.0f : 5.0f, ch);
    ProjectionParms projection;
    SurfaceSampler sampler(&projection, &flat, nullptr, 1);
    SamplerView view;
    view.sampler = &sampler;
    doc.AttachView(&view);
    EXPECT_TRUE(doc.EvaluateHeightGrid(*grid, "Evaluating heights"));
    EXPECT_EQ(grid->Row<float>(7)[9], 5.0f);
    doc.DetachView(&view);

    // A stale abort value: no row is evaluated and the value stays.
    Grid2DPtr untouched = Alloc2D(kW, kH, sizeof(float));
    // With an abort already pending, the call returns false and leaves both the grid and the abort
    // value as they were.
    g_abortValue = kAbortValue;
    EXPECT_FALSE(doc.EvaluateHeightGrid(*untouched, "Evaluating heights"));
    EXPECT_EQ(g_abortValue.load(), kAbortValue);
    EXPECT_EQ(untouched->Row<float>(3)[3], 0.0f);
}

TEST_F(BurnInTest, DistanceSelection)
{
    doc.OnDistanceSelection(); // no selection: nothing, no step
    EXPECT_EQ(GetUndoList().GetUndoCount(), 0);
    EXPECT_TRUE(hints.sent.empty());

    // This sets a 30 by 16 block, columns 10 to 39 and rows 8 to 23, to 255.
    for (int r = 8; r < 24; ++r)
        for (int c = 10; c < 40; ++c)
            world().selection.SetAt(c, r, 255);
    doc.SetModifiedFlag(false);
    doc.OnDistanceSelection();
    EXPECT_EQ(GetUndoList().GetUndoDescription(), "Distance Selection");
    EXPECT_EQ(hints.Hints(), std::vector<int>{kHintSelection});
    // Distance Selection keeps an undo step and sends kHintSelection, but does not mark the
    // document modified.
    EXPECT_FALSE(doc.IsModified());
    // A cell outside the block becomes 0, and the block's corner cell keeps at least 1.
    EXPECT_EQ(world().selection.GetAt(5, 5), 0);
    EXPECT_GE(world().selection.GetAt(10, 8), 1);
    ASSERT_TRUE(GetUndoList().Undo());
    EXPECT_EQ(world().selection.GetAt(25, 16), 255);
}

TEST_F(BurnInTest, ClimateModelRunsOnTheActiveDocument)
{
    AshgroveClimateModel model;
    Grid2DPtr before = Clone2D(world().Channel(kChannelTemperature));
    // With no active document, Run leaves the temperature channel untouched.
    model.Run(kW, kH); // no active document: nothing
    EXPECT_EQ(Equal2D(before.get(), world().Channel(kChannelTemperature)), 1);

    ActiveDocument active(&doc);
    model.Run(kW, kH);
    ASSERT_TRUE(model.HasGrids());
    int land = 0;
    for (int r = 0; r < kH; ++r)
        for (int c = 0; c < kW; ++c)
            if (model.surfaceMask->Row<uint8_t>(r)[c] != AshgroveClimateModel::kSea) {
                ++land;
                EXPECT_GT(world().GetCellValue(c, r, kChannelTemperature), 150.0f);
            }
    EXPECT_GT(land, 0);
    // Reset drops the model's grids.
    model.Reset();
    EXPECT_FALSE(model.HasGrids());
}
