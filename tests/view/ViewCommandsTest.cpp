// The map view's commands over a real document: shaders, worlds, dialogs behind the host,
// the selection display, overlay fill and erase, the Globe Tools buttons, Add View.
#include "base/MessageService.h"
#include "base/Undo.h"
#include "base/color/ColorChooser.h"
#include "base/raster/VideoBuffer.h"
#include "document/DocumentServices.h"
#include "shading/ShaderIds.h"
#include "shading/ShaderRegistry.h"
#include "shading/Shaders.h"
#include "view/CKVView.h"
#include "view/DocumentAdapter.h"
#include "view/ViewCommandIds.h"
#include "view/ViewCommands.h"
#include "view/ViewInput.h"

#include "DocumentFixtures.h"
#include "ViewFixtures.h"

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::viewcmd;

namespace {

// Runs ViewCommands against a real document, view and shader registry, with dialogs, message boxes
// and the colour picker replaced by fakes that answer at once and record what they were asked.
// Messages and FakeCommandDialogs install themselves as the global services on construction and
// restore the previous ones on destruction. One flag, host.ok, answers OK or Cancel for both the
// host's dialogs and the command dialogs, shared through a pointer set in SetUp. Each test checks
// a command's Update state (enabled, checked) and what OnCommand changes in the view, the
// document, the undo list or the host.
struct Messages : MessageService {
    Messages() { m_previous = SetMessageService(this); }
    ~Messages() override { SetMessageService(m_previous); }
    void Show(const std::string& text) override { shown.push_back(text); }
    bool AskYesNo(const std::string& text) override
    {
        asked.push_back(text);
        // Every question is recorded; the answer is whatever yes holds, false unless a test sets
        // it.
        return yes;
    }
    std::vector<std::string> shown, asked;
    bool yes = false;

private:
    // The service active before this one, restored by the destructor.
    MessageService* m_previous = nullptr;
};

struct FakeDialogs : ViewCommandHost {
    bool HasProjectionDialog() const override { return projection; }
    bool RunProjectionDialog(ProjectionParms& p, SurfMap&, LightParms&) override
    {
        // The scale is written even on Cancel, so a cancel test shows the command discards the
        // edited copy.
        p.SetScale(0.125);
        return ok;
    }
    bool AskViewName(std::string& name) override
    {
        name = "Coast";
        return ok;
    }
    bool HasGridDialog() const override { return grid; }
    bool RunGridDialog(CRectGrid& g) override
    {
        // Written on Cancel too; only OK may carry it into the document.
        g.polarEndcap = 12.0;
        return ok;
    }
    void RefillViewWindow() override { ++refills; }
    void RefreshWorldSettings() override { ++refreshed; }
    void CloseMainWindowNow() override { calls.push_back("quit"); }
    void PostCloseMainWindow() override { calls.push_back("post"); }
    // Recorded with its context number so the test can check which help topic the button passes.
    void ShowHelp(int context) override { calls.push_back("help " + std::to_string(context)); }
    bool projection = false, grid = false, ok = true;
    int refills = 0, refreshed = 0;
    std::vector<std::string> calls;
};

// The Background and image climate dialogs: OK with fixed values, or Cancel.
struct FakeCommandDialogs : CommandDialogs {
    FakeCommandDialogs() { m_previous = SetCommandDialogs(this); }
    ~FakeCommandDialogs() override { SetCommandDialogs(m_previous); }
    bool Background(BackgroundValues& v) override
    {
        // Filled in before the answer, as the host's dialogs do, so Cancel must be ignored by the
        // command.
        v.pattern = 4, v.foreground = 0x112233, v.background = 0x445566;
        return *ok;
    }
    bool ImageClimate(ImageClimateValues& v) override
    {
        ++imageClimateShown;
        // An image is named only on OK and only when a shader was passed, so a cancelled dialog
        // leaves none.
        if (*ok && v.shader)
            v.shader->SetImage(1, imagePath);
        return *ok;
    }
    // Points at host.ok once SetUp runs; it is dereferenced unchecked, so it must be set before
    // any command opens these dialogs.
    const bool* ok = nullptr;
    std::string imagePath;
    int imageClimateShown = 0;

private:
    CommandDialogs* m_previous = nullptr;
};

struct Chooser : ColorChooser {
    bool PickSystemColor(uint32_t& colour) override
    {
        // A fixed colour with a zero top byte; the fill test sees it stored with full alpha as
        // 0xFF336699.
        colour = 0x00336699;
        return true;
    }
};

class ViewCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Ties both fakes to one OK/Cancel flag.
        commandDialogs.ok = &host.ok;
        // The world is recalculated and the registry bound to it and the view's light before any
        // shader command; the undo list is global, so it is emptied on both sides of each test.
        RecalculateWorld(doc.GetWorld());
        GetShaderRegistry().Init(&doc.GetWorld(), &view.Light());
        GetUndoList().Clear();
    }
    void TearDown() override
    {
        // The render worker is stopped before the registry is destroyed.
        view.StopRenderWorker();
        GetUndoList().Clear();
        ShaderRegistry::Destroy();
    }
    void Prepare()
    {
        // A client size is needed before PrepareRender; tests then use IsPrepared to see whether a
        // command restarted rendering. The ASSERT only returns from this helper.
        view.SetClientSize(32, 16);
        view.PrepareRender();
        ASSERT_TRUE(view.IsPrepared());
    }

    // Members are built in declaration order: the document before the adapter and view that refer
    // to it, the input before the commands given its address; destruction runs in reverse.
    DocumentEnvironment environment;
    CKVDoc doc;
    ActiveDocument active{&doc};
    DocumentAdapter adapter{doc};
    CKVView view{adapter};
    FakeDialogs host;
    FakeCommandDialogs commandDialogs;
    ToolHost toolHost;
    ViewInput input{toolHost};
    ViewCommands commands{view, doc, host, &input};
    Messages messages;
};

} // namespace

TEST_F(ViewCommandsTest, ShadersChangeOnceAndClimateOnesNeedClimateData)
{
    Prepare();
    view.SetShader(kShaderAltitude);
    EXPECT_TRUE(commands.Update(kShowAltitude).checked);
    commands.OnCommand(kShowAltitude);
    EXPECT_TRUE(view.IsPrepared()); // the current shader again restarts nothing
    commands.OnCommand(kShowGaia);
    EXPECT_EQ(view.GetShader(), kShaderGaia);
    // A different shader drops the prepared render.
    EXPECT_FALSE(view.IsPrepared());
    EXPECT_TRUE(commands.Update(kShowGaia).checked);
    EXPECT_FALSE(commands.Update(kShowAltitude).checked);

    EXPECT_TRUE(commands.Update(kShowClimate).enabled);
    // Without the rainfall grid the three climate-based shaders are disabled, and invoking them
    // anyway keeps Gaia.
    doc.GetWorld().grids[kChannelRainfall].reset();
    for (int id : {kShowClimate, kShowRainfall, kShowTemperature}) {
        EXPECT_FALSE(commands.Update(id).enabled);
        commands.OnCommand(id);
        EXPECT_EQ(view.GetShader(), kShaderGaia);
    }
}

// The world file keeps the view's shader: choosing another one marks the world modified;
// the current one again, a zoom or a pan does not.
TEST_F(ViewCommandsTest, AnotherShaderMarksTheWorldModified)
{
    Prepare();
    view.SetShader(kShaderAltitude);
    doc.SetModifiedFlag(false);
    // Zoom and pan change the projection, not the shader, and the current shader again changes
    // nothing.
    for (int id : {kShowAltitude, kZoomIn, kPanLeft, kZoomOut}) {
        commands.OnCommand(id);
        EXPECT_FALSE(doc.IsModified()) << id;
    }
    commands.OnCommand(kShowGaia);
    EXPECT_TRUE(doc.IsModified());

    VideoBuffer picture(8, 4);
    // A real BMP in the environment's folder, so the image climate shader has a file to load.
    commandDialogs.imagePath = (environment.folder / "climate.bmp").string();
    ASSERT_EQ(picture.SaveBMP(commandDialogs.imagePath), 0);
    doc.SetModifiedFlag(false);
    commands.OnCommand(kShowImageClimate);
    EXPECT_EQ(view.GetShader(), kShaderImgClimate);
    EXPECT_TRUE(doc.IsModified());
    doc.SetModifiedFlag(false);
    // Choosing image climate while it is already current leaves the world unmodified.
    commands.OnCommand(kShowImageClimate);
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(ViewCommandsTest, ShowImageClimateTakesTheShaderOnlyWithAnImageNamed)
{
    view.SetShader(kShaderGaia);
    EXPECT_TRUE(commands.Update(kShowImageClimate).enabled);
    // Cancelled with no image named: the message, the shader stays.
    host.ok = false;
    commands.OnCommand(kShowImageClimate);
    EXPECT_EQ(commandDialogs.imageClimateShown, 1);
    EXPECT_EQ(messages.shown, std::vector<std::string>{ViewCommands::kNoImageMessage});
    EXPECT_EQ(view.GetShader(), kShaderGaia);
    // OK with an image: shader 9, told to use the image.
    host.ok = true;
    VideoBuffer picture(8, 4);
    commandDialogs.imagePath = (environment.folder / "climate.bmp").string();
    ASSERT_EQ(picture.SaveBMP(commandDialogs.imagePath), 0);
    commands.OnCommand(kShowImageClimate);
    EXPECT_EQ(view.GetShader(), kShaderImgClimate);
    EXPECT_TRUE(commands.Update(kShowImageClimate).checked);
    int enabled = 0;
    std::string path;
    // The registry's image climate shader holds the dialog's path with its image enabled (1).
    dynamic_cast<Shader_ImgClimate*>(GetShaderRegistry().GetShader(kShaderImgClimate))->GetImage(enabled, path);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(path, commandDialogs.imagePath);
    // The successful run adds no message to the earlier one.
    EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(ViewCommandsTest, NextWorldAsksOnlyWhenModified)
{
    const int seed = doc.GetWorld().sourceParms.seed;
    // An unmodified document moves on without a question: the seed steps by one and the world
    // settings are refreshed once.
    commands.OnCommand(kNextWorld);
    EXPECT_TRUE(messages.asked.empty());
    EXPECT_EQ(doc.GetWorld().sourceParms.seed, seed + 1);
    EXPECT_EQ(host.refreshed, 1);

    doc.SetModifiedFlag(true);
    // Modified: the change question is asked, and the default answer no leaves the seed.
    commands.OnCommand(kPreviousWorld);
    ASSERT_EQ(messages.asked, std::vector<std::string>{ViewCommands::kChangeWorldQuestion});
    EXPECT_EQ(doc.GetWorld().sourceParms.seed, seed + 1);
    messages.yes = true;
    // Answering yes steps back to the original seed and leaves the document unmodified.
    commands.OnCommand(kPreviousWorld);
    EXPECT_EQ(doc.GetWorld().sourceParms.seed, seed);
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(ViewCommandsTest, DialogsEditCopiesAndOnlyOkKeepsThem)
{
    // The host reports none of these dialogs or windows, so the commands are disabled and running
    // one changes nothing.
    EXPECT_FALSE(commands.Update(kChangeProjection).enabled);
    EXPECT_FALSE(commands.Update(kGridSettings).enabled);
    EXPECT_FALSE(commands.Update(kAltColorConversion).enabled);
    EXPECT_FALSE(commands.Update(kViewWindow).enabled);
    EXPECT_FALSE(commands.Update(kShowOverlayWindow).enabled);
    commands.OnCommand(kChangeProjection);
    EXPECT_EQ(view.Projection().GetScale(), 1.0);

    host.projection = true;
    host.ok = false;
    // Cancelled: the fakes still write scale 0.125 and pattern 4 into their copies, which must not
    // reach the view.
    commands.OnCommand(kChangeProjection);
    commands.OnCommand(kBackground);
    EXPECT_EQ(view.Projection().GetScale(), 1.0);
    EXPECT_NE(view.Settings().hatchIndex, 4);
    host.ok = true;
    commands.OnCommand(kChangeProjection);
    commands.OnCommand(kBackground);
    // OK applies both copies; the background colour is the fake's 0x445566.
    EXPECT_EQ(view.Projection().GetScale(), 0.125);
    EXPECT_EQ(view.Settings().hatchIndex, 4);
    EXPECT_EQ(view.Settings().backgroundColor, 0x445566u);
    // No busy state is left behind by the dialogs.
    EXPECT_EQ(view.BusyCount(), 0);
}

TEST_F(ViewCommandsTest, SelectionDisplayNeedsAnActiveSelection)
{
    EXPECT_FALSE(commands.Update(kShowSelectMask).enabled);
    // The mask display command is enabled only while the selection is active.
    doc.GetSelection().SetActive(true);
    ASSERT_TRUE(doc.GetSelection().IsActive());
    commands.OnCommand(kShowSelectMask);
    // Mask is mode 0 and outline mode 1; only one of the two is checked at a time.
    EXPECT_EQ(view.SelectionDisplayMode(), 0);
    EXPECT_TRUE(commands.Update(kShowSelectMask).checked);
    commands.OnCommand(kShowOutline);
    EXPECT_EQ(view.SelectionDisplayMode(), 1);
    EXPECT_FALSE(commands.Update(kShowSelectMask).checked);
}

TEST_F(ViewCommandsTest, FillAndEraseTheActiveOverlay)
{
    // Disabled without an active overlay; reached anyway, each case explains itself.
    EXPECT_FALSE(commands.Update(kFillSelection).enabled);
    // No overlays at all: kNoOverlaysMessage.
    commands.OnCommand(kFillSelection);
    ImageOverlay* other = doc.GetOverlays().AddNamed("Other", 8, 4, true);
    other->Fill(0x12345678);
    // An overlay exists but none is active: kNoActiveOverlayMessage, and the inactive overlay
    // keeps its pixels.
    commands.OnCommand(kEraseSelection);
    EXPECT_EQ(messages.shown, (std::vector<std::string>{ViewCommands::kNoOverlaysMessage,
                                                        ViewCommands::kNoActiveOverlayMessage}));
    EXPECT_EQ(other->PixelRow(0)[0], 0x12345678u);
    EXPECT_FALSE(doc.IsModified());
    ImageOverlay* overlay = doc.GetOverlays().AddNamed("Paint", 8, 4, true);
    overlay->Fill(0);
    doc.GetOverlays().SetActive(overlay);
    auto chooser = std::make_shared<Chooser>();
    // The fixed chooser is installed only around the colour command, then the previous one is put
    // back.
    auto previous = SetColorChooser(chooser);
    commands.OnCommand(kSetOverlayColor);
    SetColorChooser(previous);
    // Only the low 24 bits are compared.
    EXPECT_EQ(input.DrawingColour() & 0xFFFFFFu, 0x336699u);

    commands.OnCommand(kFillSelection);
    // The fill writes the chosen colour with a full alpha byte and adds an undo step named
    // kFillStep.
    EXPECT_EQ(overlay->PixelRow(1)[3], 0xFF336699u);
    EXPECT_EQ(GetUndoList().GetUndoDescription(), ViewCommands::kFillStep);
    EXPECT_TRUE(doc.IsModified());
    commands.OnCommand(kEraseSelection);
    EXPECT_EQ(overlay->PixelRow(2)[5], 0u);
    EXPECT_EQ(GetUndoList().GetUndoDescription(), ViewCommands::kEraseStep);
    // Undoing the erase brings back the filled colour; the overlay is looked up again by name
    // rather than through the old pointer.
    GetUndoList().Undo();
    EXPECT_EQ(doc.GetOverlays().FindByName("Paint")->PixelRow(2)[5], 0xFF336699u);
}

TEST_F(ViewCommandsTest, GlobeButtonsZoomPriorAndAddView)
{
    commands.OnCommand(kGlobeQuit);
    commands.OnCommand(kGlobeCancel);
    commands.OnCommand(kGlobeHelp);
    // Quit closes at once, Cancel posts a close, Help passes its context number.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"quit", "post", "help 131310"}));

    EXPECT_FALSE(commands.Update(kZoomPrior).enabled);
    // Zoom in halves the scale from 1 to 0.5 and enables Zoom Prior, which returns it to 1.
    commands.OnCommand(kZoomIn);
    EXPECT_EQ(view.Projection().GetScale(), 0.5);
    EXPECT_TRUE(commands.Update(kZoomPrior).enabled);
    commands.OnCommand(kZoomPrior);
    EXPECT_EQ(view.Projection().GetScale(), 1.0);

    host.ok = false;
    // Cancelling the name dialog adds no view and does not mark the document.
    EXPECT_FALSE(commands.AddView());
    EXPECT_EQ(view.Settings().savedViews.Count(), 0);
    EXPECT_FALSE(doc.IsModified());
    host.ok = true;
    view.SetShader(kShaderGaia);
    commands.OnCommand(kAddView);
    // OK saves a view with the dialog's name and the current shader, refills the view window once
    // and marks the document.
    ASSERT_EQ(doc.GetViewSettings().savedViews.Count(), 1);
    EXPECT_EQ(doc.GetViewSettings().savedViews.At(0)->name, "Coast");
    EXPECT_EQ(doc.GetViewSettings().savedViews.At(0)->shaderId, kShaderGaia);
    EXPECT_EQ(host.refills, 1);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(ViewCommandsTest, GridSettingsOkMarksTheDocumentModified)
{
    Prepare();
    host.grid = true;
    doc.SetModifiedFlag(false);
    host.ok = false;
    // Cancel leaves both the modified flag and polarEndcap as they were, though the fake wrote 12
    // into its copy.
    commands.OnCommand(kGridSettings);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_NE(doc.GetRectGrid().polarEndcap, 12.0);
    host.ok = true;
    // OK copies the grid back and marks the document modified.
    commands.OnCommand(kGridSettings);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetRectGrid().polarEndcap, 12.0);
}
