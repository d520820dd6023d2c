// The map's render worker in the started program: commands, dialogs, the lighting sheet and
// exports run while its passes are under way, and the window repaints in the middle of an
// off-screen render. Under ThreadSanitizer (`make test TSAN=1`) these run with no report.
#include "base/Progress.h"
#include "base/layers/ImageOverlay.h"
#include "base/raster/VideoBuffer.h"
#include "document/CKVDoc.h"
#include "document/DocumentCommands.h"
#include "gui/app/KVApp.h"
#include "gui/app/QtServices.h"
#include "gui/commands/CommandIds.h"
#include "gui/commands/CommandTable.h"
#include "gui/dialogs/CGlobeExportDlg.h"
#include "gui/sheets/CColoringPages.h"
#include "gui/sheets/CColoringSheet.h"
#include "gui/view/MapWidget.h"
#include "view/CKVView.h"
#include "view/CRawImage.h"
#include "view/ViewCommandIds.h"

#include "DialogDriver.h"
#include "StartedApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

using namespace kv;

namespace {

// Pumps the program's events, with an idle tick after each round as its event loop gives,
// until `done` (a render takes its time under the sanitizers: the limit is only there so
// that a fault cannot hang the run).
bool PumpUntil(CKVApp& app, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents();
        app.OnIdle(0);
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// The render of the view is reported finished and nothing waits to restart it.
bool Finished(CKVView& view)
{
    return view.IsPrepared() && view.GetPass() == CKVView::kPassReported && !view.RestartPending();
}

bool SameBytes(const VideoBuffer& a, const VideoBuffer& b)
{
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() && !a.IsEmpty() &&
           std::memcmp(a.GetBits(), b.GetBits(), a.RowBytes() * static_cast<size_t>(a.GetHeight())) == 0;
}

void ClickOk(QDialog* dialog)
{
    for (auto* b : dialog->findChildren<QPushButton*>())
        if (b->text().remove('&') == "OK") {
            b->click();
            return;
        }
}

// Counts the map's paint events.
struct PaintCounter : QObject {
    bool eventFilter(QObject*, QEvent* e) override
    {
        paints += e->type() == QEvent::Paint;
        return false;
    }
    int paints = 0;
};

} // namespace

// Each command comes right after a preparation started the worker, so its passes are under
// way: nothing the command changes may be read by the worker meanwhile (the sanitizer run
// reports it), and the picture the renders end with is the one a quiet render of the same
// world and view makes.
TEST(RenderWorkerGui, CommandsDuringARenderEndInThePictureOfAQuietRender)
{
    StartedApp run;
    ASSERT_TRUE(run.started);
    CKVApp& app = *run.app;
    CommandRouter& router = app.Router();
    CKVDoc& doc = *app.Document();
    CKVView& view = app.Map()->View();
    QTemporaryDir out;
    int underWay = 0;
    // A render from its first pass, whatever the start-up left.
    view.OnUpdate(1);

    // Waits for the next render's worker (started by the idle preparation), then runs `step`
    // at once.
    auto whileRendering = [&](const std::function<void()>& step) {
        ASSERT_TRUE(PumpUntil(app, [&] { return view.IsPrepared() && (view.HasWorker() || Finished(view)); }));
        underWay += view.HasWorker() && view.GetPass() >= 0;
        step();
    };

    whileRendering([&] { EXPECT_TRUE(router.Execute(cmd::kMapRegenerate)); });
    whileRendering([&] {
        ModalAnswerer answerer(ClickOk);
        EXPECT_TRUE(router.Execute(cmd::kEditPreferences));
        EXPECT_EQ(answerer.answered, 1);
    });
    whileRendering([&] {
        if (doc.IsModified())
            app.Messages().Script({QtMessageService::kYes});
        EXPECT_TRUE(router.Execute(viewcmd::kNextWorld));
    });
    whileRendering([&] {
        // The Lighting and Color sheet (a window of its own, not a command) applies a new
        // light direction.
        EXPECT_TRUE(router.Execute(cmd::kLightingAndColor));
        CColoringSheet* sheet = GetColoringSheetWindow();
        ASSERT_NE(sheet, nullptr);
        sheet->Tabs()->setCurrentWidget(sheet->Intensity());
        sheet->Intensity()->TypeAzimuth("123");
        sheet->ApplyChanges();
        EXPECT_NEAR(view.Light().azimuth, 123.0, 1e-9);
    });
    whileRendering([&] { EXPECT_TRUE(router.Execute(doccmd::kFillOffsetBasins)); });
    whileRendering([&] {
        router.Execute(doccmd::kGlobeSetup);
        ModalAnswerer answerer([&](QDialog* d) {
            auto* dlg = qobject_cast<CGlobeExportDlgFace*>(d);
            ASSERT_NE(dlg, nullptr);
            dlg->findChild<QLineEdit*>(QString::number(CGlobeExportDlgFace::kDirectoryId))->setText(out.path());
            dlg->findChild<QCheckBox*>(QString::number(CGlobeExportDlgFace::kLinkFileId))->setChecked(false);
            // Level 1 alone, into the first file set, whatever an earlier export chose.
            for (int level = 0; level < 4; ++level)
                dlg->LevelBox(level)->setChecked(level == 0);
            dlg->FileSetBox()->setCurrentIndex(0);
            ClickOk(d);
        });
        EXPECT_TRUE(router.Execute(doccmd::kGlobeExport));
        EXPECT_EQ(answerer.answered, 1);
    });
    EXPECT_TRUE(QFileInfo::exists(out.filePath("Globe1a.bmp")));
    // Every command came with a worker running (a render is far longer than the step from
    // its start to the command).
    EXPECT_EQ(underWay, 6);

    ASSERT_TRUE(PumpUntil(app, [&] { return Finished(view); }));
    const VideoBuffer stirred = view.ImageBuffer();
    view.OnUpdate(1);
    ASSERT_TRUE(PumpUntil(app, [&] { return Finished(view); }));
    EXPECT_TRUE(SameBytes(view.ImageBuffer(), stirred));
}

namespace {
MapWidget* g_map = nullptr;
QImage g_shownInside;
int g_steps = 0;
// A progress step that repaints the map, as a progress window's event processing does.
int RepaintingStep(double, double)
{
    ++g_steps;
    g_map->repaint();
    g_shownInside = g_map->ScreenImage().copy();
    return 0;
}
} // namespace

// An off-screen render holds the view (and, in its overlay pass, the overlay lock) while its
// progress pumps events: the map's paint in the middle shows the last composed picture at
// once, and the window repaints with the new composition when the render is over.
TEST(RenderWorkerGui, APaintInsideAnOffScreenRenderShowsTheLastPictureThenTheNewOne)
{
    StartedApp run;
    ASSERT_TRUE(run.started);
    CKVApp& app = *run.app;
    MapWidget& map = *app.Map();
    CKVView& view = map.View();
    ASSERT_TRUE(PumpUntil(app, [&] { return Finished(view); }));
    map.repaint();
    const QImage before = map.ScreenImage().copy();

    // A red overlay over the whole world: the next composition differs from the last.
    ImageOverlayList& overlays = app.Document()->GetOverlays();
    ImageOverlay* red = overlays.AddNamed("Red", 16, 8, true);
    ASSERT_NE(red, nullptr);
    red->SetGeometry(16, 8, -180.0, 90.0, 180.0, -90.0);
    red->Fill(0xFF0000FFu);
    view.OnUpdate(13);

    PaintCounter counter;
    map.installEventFilter(&counter);
    g_map = &map;
    g_steps = 0;
    ProgressHooks hooks = SilentProgressHooks();
    hooks.step = &RepaintingStep;
    SetThreadProgressHooks(&hooks);
    CRawImage image(view.GetSampler());
    image.SetSize(64, 32);
    image.SetThreads(2);
    const int computed = image.Compute("Calculating Image Data", true, false);
    SetThreadProgressHooks(nullptr);
    EXPECT_EQ(computed, 0);
    EXPECT_GT(g_steps, 0);
    EXPECT_GE(counter.paints, g_steps);
    EXPECT_EQ(g_shownInside, before);

    // Over: the window is asked to repaint, and shows the overlay.
    ASSERT_TRUE(PumpUntil(app, [&] { return map.ScreenImage() != before; }));
    map.removeEventFilter(&counter);
    g_map = nullptr;
}

// The Map Projection dialog opened while a render is under way: while the user decides, the
// render behind it goes on to its end and the map is drawn with it; the command goes on with
// the worker stopped.
TEST(RenderWorkerGui, TheMapBehindTheProjectionDialogIsFinishedWhileTheUserDecides)
{
    StartedApp run;
    ASSERT_TRUE(run.started);
    CKVApp& app = *run.app;
    MapWidget& map = *app.Map();
    CKVView& view = map.View();
    ASSERT_TRUE(PumpUntil(app, [&] { return Finished(view); }));
    const VideoBuffer finished = view.ImageBuffer();
    // A render from its first pass, the dialog opened at once.
    view.OnUpdate(1);
    ASSERT_TRUE(PumpUntil(app, [&] { return view.IsPrepared() && view.HasWorker(); }));
    ASSERT_GE(view.GetPass(), 0);
    bool finishedInside = false;
    QImage shownInside;
    ModalAnswerer answerer([&](QDialog* d) {
        ASSERT_EQ(d->windowTitle(), "Map Projection");
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (std::chrono::steady_clock::now() < end && view.GetPass() != CKVView::kPassFinished) {
            QCoreApplication::processEvents();
            app.OnIdle(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        finishedInside = view.GetPass() == CKVView::kPassFinished;
        map.repaint();
        shownInside = map.ScreenImage().copy();
        d->reject();
    });
    EXPECT_TRUE(app.Router().Execute(viewcmd::kChangeProjection));
    EXPECT_EQ(answerer.answered, 1);
    EXPECT_TRUE(finishedInside);
    EXPECT_FALSE(view.HasWorker());
    // The picture is the finished one, and the map showed it inside.
    EXPECT_TRUE(SameBytes(view.ImageBuffer(), finished));
    ASSERT_TRUE(PumpUntil(app, [&] { return Finished(view); }));
    map.repaint();
    EXPECT_EQ(map.ScreenImage(), shownInside);
}
