// The map widget draws the view core's composite 1:1, and tool feedback is XOR.
#include "DocumentFixtures.h"
#include "QtTestApp.h"
#include "ViewFixtures.h"

#include "base/Progress.h"
#include "document/CKVDoc.h"
#include "gui/view/FeedbackImageCanvas.h"
#include "gui/dialogs/CAltColorDlg.h"
#include "gui/view/MapWidget.h"
#include "shading/ShaderRegistry.h"

#include <QImage>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QKeyEvent>
#include <QPainter>

#include <gtest/gtest.h>

using namespace kv;

namespace {

// Every client pixel of the grab against the composite (0x00BBGGRR, row 0 at the top).
int CountDifferences(const QImage& grab, const VideoBuffer& composite, int width, int height)
{
    // Counts each client pixel once if any channel differs, however many channels do. The
    // composite keeps red in the low byte, so 0x00336699 reads as red 0x99, green 0x66 and blue
    // 0x33. Only the first width x height pixels are compared, because the composite can be wider
    // than the widget.
    int differences = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t c = composite.GetPixel(x, y);
            const QRgb g = grab.pixel(x, y);
            differences += qRed(g) != static_cast<int>(c & 0xFF) || qGreen(g) != static_cast<int>((c >> 8) & 0xFF) ||
                           qBlue(g) != static_cast<int>((c >> 16) & 0xFF);
        }
    }
    return differences;
}

// SetUp and TearDown work in reverse order: the widget is reset first, then the shader registry is
// destroyed, then the saved progress hooks are put back.
class MapWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        // Keeps the hooks that were in force so TearDown can restore them; silent hooks are used
        // while this fixture renders.
        previousHooks = SetProgressHooks(SilentProgressHooks());
        // Gives the document a fresh world before any test builds a widget on it.
        doc.OnNewDocument();
    }
    void TearDown() override
    {
        widget.reset();
        ShaderRegistry::Destroy();
        SetProgressHooks(previousHooks);
    }
    // Resizes the widget and processes events so the new size takes effect, then polls
    // PrepareRender until it returns true. The render must end at kPassReported. A failed ASSERT
    // here leaves only this helper, so the calling test carries on unless it checks for failures
    // itself.
    void RenderAt(int w, int h)
    {
        widget->resize(w, h);
        QCoreApplication::processEvents();
        ASSERT_TRUE(kvtest::WaitUntil([&] { return widget->View().PrepareRender(); }));
        ASSERT_EQ(widget->View().GetPass(), CKVView::kPassReported);
    }

    DocumentEnvironment env;
    CKVDoc doc;
    ProgressHooks previousHooks{};
    // Held by pointer so each test can build the widget after SetUp, and TearDown can destroy it
    // before the registry goes.
    std::unique_ptr<MapWidget> widget;
};

} // namespace

TEST_F(MapWidgetTest, GrabEqualsTheCompositeAlsoAtSizesThatAreNoMultipleOf8)
{
    widget = std::make_unique<MapWidget>(doc);
    widget->View().OnInitialUpdate(ViewStartup{});
    widget->show();
    // The frame timer interval is checked once, before any resize.
    EXPECT_EQ(widget->FrameTimerInterval(), 250); // 1000 / DR with DR 4
    for (QSize size : {QSize(160, 96), QSize(157, 101)}) {
        RenderAt(size.width(), size.height());
        const QImage grab = widget->grab().toImage();
        ASSERT_EQ(grab.size(), size);
        // The composite is only required to be at least as wide as the widget and a multiple of 8
        // wide. For 157 pixels that means 160 or more, and the columns past 157 are never
        // compared.
        const VideoBuffer& composite = widget->View().Compose(false);
        ASSERT_GE(composite.GetWidth(), size.width());
        ASSERT_EQ(composite.GetWidth() % 8, 0);
        // The width is streamed with the result so a failure shows which of the two sizes broke.
        EXPECT_EQ(CountDifferences(grab, composite, size.width(), size.height()), 0) << size.width();
        // Not one colour: the world is there, upright (the poles are off the map in
        // neither corner of an equirectangular view, but top and bottom rows differ).
        EXPECT_NE(grab.pixel(size.width() / 2, 1), grab.pixel(size.width() / 2, size.height() / 2));
    }
}

TEST(FeedbackCanvas, DrawingTwiceLeavesTheScreenAsItWas)
{
    TestApp();
    // Each pixel gets a different mix of channels: red rises by 4 per column (0 to 252), green by
    // 5 per row (0 to 235), and blue is x*y cut to a byte.
    QImage screen(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            screen.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) & 0xFF));
    const QImage before = screen.copy();
    // The canvas draws straight into `screen`, so `before` keeps the only untouched copy.
    FeedbackImageCanvas canvas(screen);
    auto drawAll = [&] {
        canvas.XorLine(2, 3, 60, 40);
        canvas.XorRectangle(5, 5, 30, 20);
        canvas.XorEllipse(20, 10, 50, 44);
        canvas.FocusRectangle(1, 1, 63, 47);
    };
    drawAll();
    EXPECT_NE(screen, before);
    // White XOR: a touched pixel is the complement of what it was.
    int complemented = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            if (screen.pixel(x, y) != before.pixel(x, y)) {
                const QRgb a = screen.pixel(x, y), b = before.pixel(x, y);
                // A pixel counts when both its red and its green have every bit flipped, since x ^
                // 255 gives 255 when xored back with x. Blue is left out of the check.
                complemented += (qRed(a) ^ qRed(b)) == 255 && (qGreen(a) ^ qGreen(b)) == 255;
            }
    EXPECT_GT(complemented, 50);
    // Dotted: along the top edge of the focus rectangle not every pixel changed.
    int topChanged = 0;
    // Row 1 from x = 1 to 62 is the focus rectangle's top edge: 62 pixels.
    for (int x = 1; x < 63; ++x)
        topChanged += screen.pixel(x, 1) != before.pixel(x, 1);
    EXPECT_GT(topChanged, 10);
    // More than 10 changed and fewer than all 62 means the edge is broken into dots rather than
    // drawn solid.
    EXPECT_LT(topChanged, 62);
    drawAll();
    // XOR undoes itself, so drawing the same shapes again in the same order puts back every pixel,
    // including pixels where the shapes overlap.
    EXPECT_EQ(screen, before);
}

TEST_F(MapWidgetTest, AStrokeBlockGoesStraightFromTheImageToTheScreenUpright)
{
    widget = std::make_unique<MapWidget>(doc);
    widget->View().OnInitialUpdate(ViewStartup{});
    widget->show();
    RenderAt(160, 96);
    // Brings the screen image up to date before it is copied as the baseline.
    widget->RefreshScreenImage();
    const QImage before = widget->ScreenImage().copy();
    // The same map in another shader: the image now differs from the screen.
    widget->View().SetShader(0);
    widget->View().OnUpdate(1);
    // Rendered again without the event loop: the repaint that the update asked for would
    // compose the whole screen anew (from an image half made, under a slow run).
    ASSERT_TRUE(kvtest::WaitUntil([&] { return widget->View().PrepareRender(); }));
    ASSERT_EQ(widget->View().GetPass(), CKVView::kPassReported);
    // Copies one block with its corner at (40, 30). The loop below takes it to be 32 pixels
    // square: columns 40 to 71 and rows 30 to 61.
    widget->DrawImageBlock(40, 30);
    const QImage& screen = widget->ScreenImage();
    const VideoBuffer& image = widget->View().ImageBuffer();
    int changed = 0;
    for (int y = 0; y < 96; ++y) {
        for (int x = 0; x < 160; ++x) {
            const bool inBlock = x >= 40 && x < 72 && y >= 30 && y < 62;
            if (inBlock) {
                const uint32_t c = image.GetPixel(x, y);
                // Each pixel is compared at the same (x, y) in image and screen, so the block must
                // not be flipped vertically. The colour is converted from 0x00BBGGRR to Qt's RGB
                // order.
                ASSERT_EQ(screen.pixel(x, y) & 0xFFFFFF, qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF) & 0xFFFFFF)
                    << x << "," << y;
                changed += screen.pixel(x, y) != before.pixel(x, y);
            } else {
                // Every pixel outside the block must be exactly as it was before the call.
                ASSERT_EQ(screen.pixel(x, y), before.pixel(x, y)) << x << "," << y;
            }
        }
    }
    // At least one pixel must change, otherwise the shader switch made no difference and the block
    // checks above prove nothing.
    EXPECT_GT(changed, 0);
}

TEST_F(MapWidgetTest, SpaceHeldDownKeepsThePanToolUntilReleased)
{
    widget = std::make_unique<MapWidget>(doc);
    // Tool 20 becomes the current tool; the temporary tools chosen by key must hand control back
    // to it.
    widget->Input().CreateFirstTool(false);
    widget->Input().SetTool(20);
    auto send = [&](QEvent::Type type, int key, bool repeat) {
        QKeyEvent event(type, key, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(widget.get(), &event);
    };
    send(QEvent::KeyPress, Qt::Key_Space, false);
    EXPECT_EQ(widget->Input().CurrentId(), ViewInput::kPanTool);
    for (int i = 0; i < 3; ++i) {
        // Auto-repeat sends release-and-press pairs flagged as repeats. These must not end the
        // temporary pan tool.
        send(QEvent::KeyRelease, Qt::Key_Space, true);
        send(QEvent::KeyPress, Qt::Key_Space, true);
        EXPECT_EQ(widget->Input().CurrentId(), ViewInput::kPanTool);
    }
    // Only a release that is not a repeat restores tool 20.
    send(QEvent::KeyRelease, Qt::Key_Space, false);
    EXPECT_EQ(widget->Input().CurrentId(), 20);
    send(QEvent::KeyPress, Qt::Key_Z, false);
    EXPECT_EQ(widget->Input().CurrentId(), ViewInput::kZoomTool);
    send(QEvent::KeyRelease, Qt::Key_Z, false);
    EXPECT_EQ(widget->Input().CurrentId(), 20);
}

TEST_F(MapWidgetTest, PrintingCentresTheMapInsideOneInchMarginsWithOffMapPixelsWhite)
{
    // The last two arguments of 100 give a 100-pixel margin, which leaves an 800 x 600 area. A 160
    // x 96 map scales by min(800/160, 600/96) = 5 to 800 x 480, and is centred at y = 100 + (600 -
    // 480)/2 = 160. A 100 x 300 map scales by min(8, 2) = 2 to 200 x 600, at x = 100 + (800 -
    // 200)/2 = 400. A 150-pixel page has no room left after the margins, so the result is invalid.
    EXPECT_EQ(MapWidget::PrintTarget(QSize(160, 96), QRect(0, 0, 1000, 800), 100, 100), QRect(100, 160, 800, 480));
    EXPECT_EQ(MapWidget::PrintTarget(QSize(100, 300), QRect(0, 0, 1000, 800), 100, 100), QRect(400, 100, 200, 600));
    EXPECT_FALSE(MapWidget::PrintTarget(QSize(100, 100), QRect(0, 0, 150, 150), 100, 100).isValid());

    widget = std::make_unique<MapWidget>(doc);
    widget->View().OnInitialUpdate(ViewStartup{});
    widget->show();
    RenderAt(160, 96);
    QImage page(1000, 800, QImage::Format_RGB32);
    // Grey marks every pixel the print leaves alone, so untouched page can be told apart from the
    // white used off the map.
    page.fill(Qt::gray);
    {
        QPainter painter(&page);
        widget->PrintPage(painter, page.rect(), 100, 100);
    }
    EXPECT_EQ(page.pixel(50, 50), QColor(Qt::gray).rgb());       // margin
    const VideoBuffer& coverage = widget->View().CoverageMask();
    int offMap = 0, onMap = 0;
    for (int y = 0; y < 96; y += 3) {
        for (int x = 0; x < 160; x += 3) {
            // Each map pixel prints as a 5 x 5 block, and this reads the block's centre. For
            // example, map pixel (0, 0) is read at page point (102, 162).
            const QRgb printed = page.pixel(100 + x * 5 + 2, 160 + y * 5 + 2);
            // A coverage pixel whose low 24 bits are zero is off the map, and the print must be
            // white there.
            if ((coverage.GetPixel(x, y) & 0xFFFFFF) == 0) {
                ++offMap;
                EXPECT_EQ(printed & 0xFFFFFF, 0xFFFFFFu) << x << "," << y;
            } else {
                ++onMap;
                const uint32_t c = widget->View().ImageBuffer().GetPixel(x, y);
                EXPECT_EQ(printed & 0xFFFFFF, qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF) & 0xFFFFFF);
            }
        }
    }
    EXPECT_GT(offMap, 0);
    EXPECT_GT(onMap, 0);
}

// The colour-to-altitude picker reaches the window of the view that opened it; the entry it
// adds lands in that window's list, and a closed view leaves no window behind.
TEST_F(MapWidgetTest, AltColorPickerAddsToThisViewsWindow)
{
    struct Confirming : AltColorEditor {
        // The editor installs itself as the global editor for as long as it lives and puts the
        // previous one back when destroyed. Edit returns 1 to every entry, so no dialog opens.
        Confirming() { previous = SetAltColorEditor(this); }
        ~Confirming() override { SetAltColorEditor(previous); }
        int Edit(AltColor&, bool) override { return 1; }
        AltColorEditor* previous = nullptr;
    } editor;
    widget = std::make_unique<MapWidget>(doc);
    // Before the toggle there is no global window.
    EXPECT_EQ(GetAltColorWindow(), nullptr);
    widget->ToggleAltColorWindow();
    ASSERT_NE(GetAltColorWindow(), nullptr);
    // The entry is added through the global pointer, and it must then appear in this widget's own
    // window.
    GetAltColorWindow()->AddEntryForColor(0x336699);
    ASSERT_EQ(widget->AltColorWindow()->List().size(), 1u);
    EXPECT_EQ(widget->AltColorWindow()->List()[0].color, 0x336699u);
    // Destroying the widget must also clear the global window pointer.
    widget.reset();
    EXPECT_EQ(GetAltColorWindow(), nullptr);
}

TEST_F(MapWidgetTest, PrintPreviewShowsTheMapOnThePage)
{
    widget = std::make_unique<MapWidget>(doc);
    widget->View().OnInitialUpdate(ViewStartup{});
    widget->show();
    RenderAt(160, 96);
    // The preview records the page and draws it later, as the print preview dialog does.
    QPrinter printer;
    QPrintPreviewWidget preview(&printer);
    // Each time the preview asks for pages, the widget prints into the preview's printer.
    QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, [&](QPrinter* p) { widget->PrintTo(*p); });
    preview.resize(600, 800);
    preview.show();
    preview.fitInView();
    preview.updatePreview();
    // Processes events so the preview lays out and draws its page before the grab.
    QCoreApplication::processEvents();
    const QImage shown = preview.grab().toImage();
    // The corner pixel is taken to be the preview's background, outside the page.
    const QRgb ground = shown.pixel(2, 2);
    // The page is the white area; the map inside it shows no hole of the background.
    QRect page;
    // The page's extent is the bounding box of all pure-white pixels. This relies on the
    // background not being pure white.
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if ((shown.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF)
                page |= QRect(x, y, 1, 1);
    ASSERT_GT(page.width(), 300);
    int holes = 0, mapPixels = 0;
    for (int y = page.top(); y <= page.bottom(); ++y) {
        for (int x = page.left(); x <= page.right(); ++x) {
            const QRgb c = shown.pixel(x, y) & 0xFFFFFF;
            // A background-coloured pixel inside the page box would mean the map left a hole in
            // the page. Any pixel that is not white counts as map.
            holes += c == (ground & 0xFFFFFF);
            mapPixels += c != 0xFFFFFF;
        }
    }
    EXPECT_EQ(holes, 0);
    EXPECT_GT(mapPixels, 1000);
}
