/*
 * Hosts the map view in a Qt widget: it owns a CKVView and the input, command and paint handlers
 * built over it, and answers those handlers as their window side. Drawing goes through an
 * off-screen RGB32 screen image. Recompose marks a composition as due and asks for a repaint, and
 * paintEvent rebuilds the image from the view's composite plus tool feedback only when it must.
 * The partial paths for image blocks and outline frames patch the image and set m_screenFresh, so
 * the next paint only copies the image to the widget. A frame timer recomposes while the view
 * needs frames; the rest relays input to the tools, runs dialogs, printing and the startup page,
 * and forwards to the main frame when one is set.
 */
#include "gui/view/MapWidget.h"

#include "gui/frame/CMapViewProperties.h"
#include "gui/controls/CColorKeyDlg.h"
#include "gui/dialogs/CAltColorDlg.h"
#include "gui/dialogs/CGridSettingsDlg.h"
#include "gui/dialogs/CMapProjectionDlg.h"
#include "world/GreatCircle.h"

#include "base/AppFolders.h"
#include "base/AppSettings.h"
#include "document/CKVDoc.h"
#include "exchange/SavedViewsExport.h"
#include "gui/commands/CommandIds.h"
#include "gui/app/KVApp.h"
#include "gui/app/StartupFile.h"
#include "gui/controls/DialogParts.h"
#include "gui/dialogs/CViewExportSettingsDlg.h"
#include "gui/dialogs/CViewInfoDlg.h"
#include "gui/dialogs/CViewNameDlg.h"
#include "gui/frame/CMainFrame.h"
#include "gui/sheets/CWorldEditSheet.h"
#include "gui/frame/GlobeBarWidget.h"
#include "shading/ShaderRegistry.h"
#include "view/CGlobeDlgBar.h"
#include "gui/tools/CToolOptionsBar.h"
#include "gui/view/FeedbackImageCanvas.h"
#include "gui/view/ToolCursors.h"
#include "view/tools/ToolImageOverlay.h"
#include "world/SurfaceSampler.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegion>
#include <QWheelEvent>

#include <cmath>
#include <cstdio>

namespace kv {

namespace {
// The colour-picking tool the colour-to-altitude window switches to.
constexpr int kPickColourTool = 33;

using namespace cmd;

// DrawImageBlock copies and repaints squares of this many pixels.
constexpr int kBlockSide = 32;

// The composite's pixels as they are held: the bytes blue, green, red, extra, which is
// Qt's RGB32 (the extra byte is not looked at).
QImage WrapComposite(const VideoBuffer& composite)
{
    // The QImage wraps the buffer's memory without copying it, so the buffer must outlive every
    // use of the image.
    return QImage(composite.GetBits(), composite.GetWidth(), composite.GetHeight(),
                  static_cast<qsizetype>(composite.RowBytes()), QImage::Format_RGB32);
}

} // namespace

MapWidget::MapWidget(CKVDoc& document, QWidget* parent)
    : QWidget(parent), m_document(document), m_adapter(document)
{
    setObjectName(QStringLiteral("MapView"));
    // Each paint covers the whole widget with the screen image, so Qt need not clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // The view is made first because the input, command and paint handlers are built over it; the
    // commands also get the input.
    m_view = std::make_unique<CKVView>(m_adapter, this);
    m_input = std::make_unique<ViewInput>(*this);
    m_commands = std::make_unique<ViewCommands>(*m_view, m_document, *this, m_input.get());
    m_paint = std::make_unique<PaintCommands>(document, *m_view, *m_input);
    // Feedback drawn outside a repaint (a tool erasing and drawing as the mouse moves) asks
    // for one repaint; a repaint itself draws through its own canvas and asks for none.
    m_liveCanvas = std::make_unique<FeedbackImageCanvas>(m_screen, [this] { Recompose(); });
    // The frame timer's ticks leave the command states alone (see CKVApp::OnIdle).
    m_timer.setProperty(kQuietTimerProperty, true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // When only the selection outline moves, its pixels alone are drawn.
        if (!DrawOutlineFrame())
            Recompose();
        // This frame shows the finished render: the timer rests until the view has more.
        if (!m_view->NeedsFrames())
            m_timer.stop();
    });
    // Elapsed times taken from this clock feed the timing stamps.
    m_clock.start();
}

MapWidget::~MapWidget()
{
    // The global colour window is cleared only while it points at this view's target, so nothing
    // keeps a pointer into this widget.
    if (GetAltColorWindow() == &m_altColorTarget)
        SetAltColorWindow(nullptr);
    // The timer is stopped before teardown so no tick runs against parts being destroyed.
    m_timer.stop();
    // The colour key must not keep this view's sampler.
    if (m_colorKey && m_colorKey->Source() == m_view->GetSampler())
        m_colorKey->SetSource(nullptr);
    // The handlers go in reverse order of construction: commands and paint hold the input and the
    // view, and so must go before them.
    delete m_viewWindow;
    m_viewWindow = nullptr;
    m_commands.reset();
    m_paint.reset();
    m_input.reset();
    m_view.reset();
}

// ---------------------------------------------------------------- drawing

void MapWidget::DrawComposite(QImage& target, const VideoBuffer& composite)
{
    QPainter p(&target);
    // A missing or non-32-bit composite draws as a black screen.
    if (composite.IsEmpty() || composite.GetBitCount() != 32) {
        p.fillRect(target.rect(), Qt::black);
        return;
    }
    const QImage image = WrapComposite(composite);
    // Rows are held bottom-up: drawn flipped, row for row.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // The flip maps buffer row 0 to the bottom: with height 480, buffer row r lands on screen row
    // 479 − r.
    p.translate(0, composite.GetHeight());
    p.scale(1, -1);
    p.drawImage(0, 0, image);
}

void MapWidget::RefreshScreenImage()
{
    // The image is reallocated when the widget's size changes; a zero-sized widget still gets a
    // 1×1 image.
    if (m_screen.size() != size() || m_screen.isNull())
        m_screen = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    // The startup page replaces the map and leaves the timing stamps as they were.
    if (StartupFileActive()) {
        DrawStartupPage(m_screen);
        return;
    }
    // Nanoseconds times 1e-6 gives milliseconds.
    const double base = m_clock.nsecsElapsed() * 1e-6;
    const VideoBuffer& composite = m_view->Compose(false);
    const double composed = m_clock.nsecsElapsed() * 1e-6;
    DrawComposite(m_screen, composite);
    const double drawn = m_clock.nsecsElapsed() * 1e-6;
    DrawToolFeedback();
    const double brush = m_clock.nsecsElapsed() * 1e-6;
    // The core composes overlays, grids and the selection in one call: its time is shown
    // as "Overlay", the two others as 0.
    m_stamps[0] = composed - base;
    m_stamps[1] = 0.0;
    m_stamps[2] = 0.0;
    m_stamps[3] = drawn - composed;
    m_stamps[4] = brush - drawn;
    // Screen is the whole refresh: compose, draw and feedback.
    m_stamps[5] = brush - base;
    // Frame is the time since the previous refresh began; while m_lastBase is negative it shows 0.
    m_stamps[6] = m_lastBase < 0.0 ? 0.0 : base - m_lastBase;
    m_lastBase = base;
}

void MapWidget::DrawStartupPage(QImage& target)
{
    QPainter p(&target);
    p.fillRect(target.rect(), Qt::white);
    const CKVApp* app = GetKVApp();
    StartupRecord record;
    // Without an app or with an unreadable startup line the page stays plain white.
    if (!app || app->ReadStartupLine(app->GetStartupLine(), record) != 0)
        return;
    // A page with a picture stretches it over the whole widget and draws no text or buttons.
    if (const QImage& picture = StartupPicture(*app, record); !picture.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(StartupPictureArea(), picture);
        return;
    }
    // No picture: the page's text and its buttons where their rectangles are.
    p.setPen(Qt::black);
    p.drawText(target.rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
               QString::fromStdString(record.text));
    const std::pair<const StartupRect*, const char*> buttons[] = {
        {&record.next, "Next"}, {&record.previous, "Previous"}, {&record.close, "Close"}};
    for (const auto& [r, label] : buttons) {
        // A button whose rectangle is empty (right ≤ left or bottom ≤ top) is left out.
        if (r->right <= r->left || r->bottom <= r->top)
            continue;
        // drawRect with a one-pixel pen covers width + 1 pixels, so taking 1 off keeps the outline
        // inside the exclusive right and bottom: left 10, right 60 gives width 49, drawn over
        // columns 10 to 59.
        const QRect box(r->left, r->top, r->right - r->left - 1, r->bottom - r->top - 1);
        p.fillRect(box, QColor(230, 230, 230));
        p.drawRect(box);
        p.drawText(box, Qt::AlignCenter, QString::fromLatin1(label));
    }
}

void MapWidget::DrawToolFeedback()
{
    // (The tools are being deleted when the input is gone.)
    if (m_screen.isNull() || !m_input)
        return;
    // A canvas made here over the screen image asks for no repaint, unlike the live canvas.
    FeedbackImageCanvas canvas(m_screen);
    m_input->DrawFeedback(canvas);
}

void MapWidget::DrawTimingLines(QPainter& painter)
{
    // The names and rows follow the m_stamps indices 0 to 6; the rows leave a gap after Brush.
    static const char* const kNames[7] = {"Overlay", "Grid Overlay", "Selection", "Draw", "Brush", "Screen", "Frame"};
    static const int kRows[7] = {20, 40, 60, 80, 100, 140, 160};
    painter.setPen(Qt::white);
    for (int i = 0; i < 7; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "%12s: %0.1lf", kNames[i], m_stamps[i]);
        painter.drawText(0, kRows[i], QString::fromLatin1(line));
    }
}

void MapWidget::paintEvent(QPaintEvent*)
{
    // A repaint of a block already drawn into the screen image composes nothing (unless a
    // composition was asked for meanwhile).
    if (!m_screenFresh || m_composeDue || m_screen.size() != size())
        RefreshScreenImage();
    // Both flags clear on every paint, so the next paint composes again unless a partial draw
    // marks the image fresh first.
    m_screenFresh = false;
    m_composeDue = false;
    QPainter p(this);
    p.drawImage(0, 0, m_screen);
    // The timing lines show only while Ctrl and Alt are both held; the modifiers are asked for at
    // this moment, not taken from an event.
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    if ((held & Qt::AltModifier) && (held & Qt::ControlModifier))
        DrawTimingLines(p);
}

void MapWidget::resizeEvent(QResizeEvent*)
{
    // Only the view learns the new size here; the screen image is reallocated at the next paint.
    m_view->SetClientSize(width(), height());
}

void MapWidget::DrawImageBlock(int x, int y)
{
    if (m_screen.isNull())
        return;
    // Feedback off, the freshly rendered block straight from the image, feedback on.
    DrawToolFeedback();
    const VideoBuffer& image = m_view->ImageBuffer();
    // With no 32-bit image, the two feedback calls cancel each other and the block is only
    // repainted.
    if (!image.IsEmpty() && image.GetBitCount() == 32) {
        QPainter p(&m_screen);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        const QRect block(x, y, kBlockSide, kBlockSide);
        // The clip limits the whole flipped image to this one block.
        p.setClipRect(block);
        p.translate(0, image.GetHeight());
        p.scale(1, -1);
        // The lock is held while the image is read, since the render worker writes it under the
        // same lock.
        const std::lock_guard<std::mutex> lock(m_view->ViewLock());
        p.drawImage(0, 0, WrapComposite(image));
    }
    DrawToolFeedback();
    m_screenFresh = true;
    // repaint draws at once rather than queueing, so each block shows as it arrives.
    repaint(QRect(x, y, kBlockSide, kBlockSide));
}

// ---------------------------------------------------------------- frame services

void MapWidget::SetWaitCursor(bool on)
{
    // Each "on" pushes an override cursor and counts it; an "off" pops one only while the count is
    // positive, so an unmatched "off" does nothing.
    if (on) {
        ++m_waitDepth;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (m_waitDepth > 0) {
        --m_waitDepth;
        QApplication::restoreOverrideCursor();
    }
}

void MapWidget::Invalidate() { Recompose(); }

void MapWidget::Recompose()
{
    // update queues a single paint however many calls come first; the composition itself waits for
    // paintEvent.
    m_composeDue = true;
    update();
}

bool MapWidget::DrawOutlineFrame()
{
    // Any one of these cases sends the tick to a full recompose instead.
    if (m_composeDue || m_screen.isNull() || m_screen.size() != size() || StartupFileActive() ||
        !m_view->StepOutline(m_outlinePoints, m_outlineWidth) || m_outlineWidth <= 0)
        return false;
    // Feedback off, the outline's pixels from the composite, feedback on; only the outline's
    // runs of pixels are repainted.
    DrawToolFeedback();
    const VideoBuffer& composite = m_view->CompositeBuffer();
    // Each point packs y × width + x: with width 800, 1605 gives x 5, y 2.
    const auto w = static_cast<uint32_t>(m_outlineWidth);
    std::vector<QRect> runs;
    for (uint32_t packed : m_outlinePoints) {
        const int x = static_cast<int>(packed % w);
        const int y = static_cast<int>(packed / w);
        // Points beyond the screen image or the composite are skipped.
        if (x >= m_screen.width() || y >= m_screen.height() || x >= composite.GetWidth() ||
            y >= composite.GetHeight())
            continue;
        const uint8_t* p = composite.RowPointer(y) + static_cast<size_t>(x) * 4;
        // The composite stores blue, green, red, so bytes 2, 1, 0 give the red, green and blue.
        reinterpret_cast<QRgb*>(m_screen.scanLine(y))[x] = qRgb(p[2], p[1], p[0]);
        // A point on the same row directly after the last run extends that run, so (5,2), (6,2),
        // (7,2) in order give one rectangle spanning columns 5 to 7; any other point starts a 1×1
        // rectangle.
        if (!runs.empty() && runs.back().top() == y && runs.back().right() + 1 == x)
            runs.back().setRight(x);
        else
            runs.emplace_back(x, y, 1, 1);
    }
    DrawToolFeedback();
    // With no pixels to repaint the frame still counts as drawn, so the tick does not recompose.
    if (runs.empty())
        return true;
    QRegion region;
    region.setRects(runs.data(), static_cast<int>(runs.size()));
    m_screenFresh = true;
    repaint(region);
    return true;
}

void MapWidget::SetFrameTimer(int milliseconds)
{
    // A negative interval becomes 0, and 0 keeps the timer stopped.
    m_frameInterval = std::max(0, milliseconds);
    m_timer.stop();
    WakeFrameTimer();
}

void MapWidget::WakeFrameTimer()
{
    // The timer starts only when the interval is positive, the timer is idle and the view still
    // needs frames.
    if (m_frameInterval > 0 && !m_timer.isActive() && m_view->NeedsFrames())
        m_timer.start(m_frameInterval);
}

void MapWidget::RefreshToolRange() { m_input->SyncToolValues(); }

void MapWidget::ActiveOverlayChanged()
{
    // Calls during teardown, once the input is gone, do nothing.
    if (!m_input)
        return;
    // With no active overlay an overlay tool gives way to the no-action tool.
    if (!m_view->GetActiveOverlay())
        m_input->DropOverlayTool();
    m_input->SyncToolValues();
}

// ---------------------------------------------------------------- tool host

SurfMap* MapWidget::World() { return &m_document.GetWorld(); }

bool MapWidget::PixelToLatLon(int x, int y, double& latitude, double& longitude)
{
    return m_view->PixelToLatLon(x, y, latitude, longitude);
}

void MapWidget::EvaluatePoint(CursorInfo& info)
{
    SurfaceSampler* sampler = m_view->GetSampler();
    if (!sampler)
        return;
    // Altitude comes first because the climate lookup takes it as input.
    info.altitude = sampler->GetAltitude(info.latitude, info.longitude);
    // The class stays -1 unless GetClimate sets it.
    int climateClass = -1;
    sampler->GetClimate(info.latitude, info.longitude, info.altitude, info.rainfall, info.temperature, climateClass,
                        nullptr);
    info.climate = climateClass;
    info.className = sampler->GetClimateName(climateClass);
    if (SurfMap* world = World())
        info.waterLevel = world->SampleChannelBilinear(kChannelWaterLevel, info.latitude, info.longitude);
}

void MapWidget::AltColorTarget::AddEntryForColor(uint32_t rgb)
{
    // A target with no owner, or whose owner has no dialog, ignores the colour.
    if (owner && owner->m_altColor)
        owner->m_altColor->AddEntryForColor(rgb);
}

void MapWidget::ToggleAltColorWindow()
{
    if (!m_altColor) {
        // The dialog is created once, parented to the frame when there is one. Its second callback
        // makes this view the colour target and switches to the colour-picking tool.
        m_altColor = std::make_unique<CAltColorDlg>([this] { return &m_document; },
                                                    [this] {
                                                        SetAltColorWindow(&m_altColorTarget);
                                                        if (m_input)
                                                            m_input->SetTool(kPickColourTool);
                                                    },
                                                    m_frame ? static_cast<QWidget*>(m_frame) : this);
        KeepAbove(m_altColor.get(), m_frame);
    }
    // Every toggle, hiding included, makes this view the global colour target.
    m_altColorTarget.owner = this;
    SetAltColorWindow(&m_altColorTarget);
    m_altColor->setVisible(!m_altColor->isVisible());
}

bool MapWidget::AltColorWindowVisible() const
{
    return m_altColor && m_altColor->isVisible();
}

bool MapWidget::RunProjectionDialog(ProjectionParms& parms, SurfMap& world, LightParms& light)
{
    CMapProjectionDlg dialog(this);
    // The dialog edits a copy, and parms changes only when the dialog is accepted.
    dialog.parms = parms;
    dialog.SetSource(&world, &light);
    if (RunModalOverMap(dialog) != QDialog::Accepted)
        return false;
    parms = dialog.parms;
    return true;
}

bool MapWidget::RunGridDialog(CRectGrid& grid)
{
    CGridSettingsDlg dialog(this);
    // The grid is written back only when the dialog is accepted.
    dialog.copy = grid;
    if (RunModalOverMap(dialog) != QDialog::Accepted)
        return false;
    grid = dialog.copy;
    return true;
}

void MapWidget::ShowCursorInfo(const CursorInfo& info)
{
    if (m_frame && m_frame->ViewProperties())
        m_frame->ViewProperties()->Refresh(info);
}

void MapWidget::ShowProjectedAxes(SurfaceSampler& sampler, int width, int height, double radius)
{
    if (m_frame && m_frame->ViewProperties())
        m_frame->ViewProperties()->ShowMeasure(MeasureProjectedAxes(sampler, width, height, radius));
}

bool MapWidget::ActiveOverlayOpacity(int& alpha) const
{
    const ImageOverlay* overlay = m_view->GetActiveOverlay();
    // With no active overlay, alpha is 255 and the result is false.
    alpha = overlay ? overlay->opacity : 255;
    return overlay != nullptr;
}

void MapWidget::SetStatusText(const std::string& text)
{
    if (m_frame)
        m_frame->SetStatusText(QString::fromStdString(text));
}

const std::vector<int>& MapWidget::ContextMenuCommands()
{
    static const std::vector<int> kIds = {kFilePrint, kFilePrintPreview};
    return kIds;
}

void MapWidget::ShowContextMenu(int x, int y)
{
    if (!m_actions)
        return;
    QMenu menu(this);
    if (m_frame && m_frame->MenuStyle())
        menu.setStyle(m_frame->MenuStyle());
    // The actions' enabled states are brought up to date before they are added to the menu.
    m_actions->UpdateActions(ContextMenuCommands());
    for (int id : ContextMenuCommands()) {
        if (QAction* action = m_actions->Action(id))
            menu.addAction(action);
    }
    // A menu with no actions is not shown.
    if (!menu.isEmpty())
        menu.exec(mapToGlobal(QPoint(x, y)));
}

bool MapWidget::LatLonToPixel(double latitude, double longitude, int& x, int& y)
{
    return m_view->LatLonToPixel(latitude, longitude, x, y);
}

FeedbackCanvas* MapWidget::FeedbackTarget()
{
    // Null until the first refresh allocates the screen image.
    return m_screen.isNull() ? nullptr : m_liveCanvas.get();
}

void MapWidget::CaptureMouse(bool capture)
{
    // The grab is released only when this widget holds it.
    if (capture)
        grabMouse();
    else if (QWidget::mouseGrabber() == this)
        releaseMouse();
}

void MapWidget::SetKeepImage(bool keep) { m_view->SetKeepImage(keep); }

void MapWidget::GiveOverlayTool(MouseTool& tool, uint32_t colour)
{
    auto* overlayTool = dynamic_cast<ToolImageOverlay*>(&tool);
    if (!overlayTool)
        return;
    ImageOverlay* active = m_view->GetActiveOverlay();
    const ImageOverlayList& list = m_document.GetOverlays();
    bool listed = false;
    // The active overlay is handed over only if the document's list holds it; otherwise the tool
    // gets null. The loop stops at the first match.
    for (int i = 0; i < list.Count() && !listed; ++i)
        listed = list.At(i) == active;
    overlayTool->SetOverlay(listed ? active : nullptr);
    overlayTool->SetColor(colour);
}

void MapWidget::ApplyCursor(int cursorId)
{
    QCursor drawn;
    // Drawn editing cursors come first; any id that is neither drawn nor listed below gets the
    // arrow.
    if (MapEditCursor(cursorId, drawn)) {
        setCursor(drawn);
        return;
    }
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (cursorId == kCursorPaintBrush)
        shape = Qt::CrossCursor;
    else if (cursorId == kCursorPicker)
        shape = Qt::PointingHandCursor;
    else if (cursorId >= kCursorHandFirst && cursorId <= kCursorHandLast)
        shape = cursorId == kCursorHandDrag || cursorId == kCursorHandShiftDrag ? Qt::ClosedHandCursor
                                                                                 : Qt::OpenHandCursor;
    else if (cursorId == kCursorZoom)
        shape = Qt::CrossCursor;
    else if (cursorId == kCursorStartupNext || cursorId == kCursorStartupPrevious || cursorId == kCursorStartupClose)
        shape = Qt::PointingHandCursor;
    setCursor(shape);
}

// ---------------------------------------------------------------- paint tools

void MapWidget::SetFrame(CMainFrame* frame)
{
    m_frame = frame;
    m_optionsBar = frame ? frame->GetToolOptionsBar() : nullptr;
    m_colorKey = frame ? frame->ColorKey() : nullptr;
}

void MapWidget::RefreshColorKey(SurfaceSampler* sampler)
{
    if (m_colorKey)
        m_colorKey->SetSource(sampler);
}

ToolOptionsBar* MapWidget::OptionsBar() { return m_optionsBar.data(); }

bool MapWidget::PaintStroke(int code, int x, int y, bool press, ChannelBrush& brush)
{
    return m_view->PaintStroke(code, x, y, press, brush);
}

void MapWidget::EndPaintStroke()
{
    m_view->EndPaintStroke();
}

void MapWidget::ToggleToolFeedback()
{
    // The screen image holds the feedback drawn so far: toggled there and shown as it is.
    DrawToolFeedback();
    m_screenFresh = true;
    update();
}

// ---------------------------------------------------------------- input

unsigned MapWidget::KeyFlagsOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    // Only the three buttons, Shift and Control become flags; Alt is not passed on.
    unsigned flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= kToolFlagLButton;
    if (buttons & Qt::RightButton)
        flags |= kToolFlagRButton;
    if (buttons & Qt::MiddleButton)
        flags |= kToolFlagMButton;
    if (modifiers & Qt::ShiftModifier)
        flags |= kToolFlagShift;
    if (modifiers & Qt::ControlModifier)
        flags |= kToolFlagControl;
    return flags;
}

int MapWidget::KeyCodeOf(const QKeyEvent* event)
{
    const int key = event->key();
    // Letters give uppercase ASCII codes and digits their ASCII digits; the keys listed below map
    // to fixed codes, and any other key gives 0.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return '0' + (key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Space: return kKeySpace;
    case Qt::Key_Shift: return kKeyShift;
    case Qt::Key_Control: return kKeyControl;
    case Qt::Key_Escape: return kKeyEscape;
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    default: return 0;
    }
}

bool MapWidget::DispatchButton(QMouseEvent* e, bool down)
{
    // Only left and right buttons are passed to the tools; others get Qt's default handling.
    int message = 0;
    if (e->button() == Qt::LeftButton)
        message = down ? kToolMsgLButtonDown : kToolMsgLButtonUp;
    else if (e->button() == Qt::RightButton)
        message = down ? kToolMsgRButtonDown : kToolMsgRButtonUp;
    // With no message, OnMouse is not called at all.
    return message != 0 && m_input->OnMouse(message, KeyFlagsOf(e->buttons(), e->modifiers()), e->position().x(),
                                            e->position().y());
}

// A click, a turn of the wheel or a key may change what the render worker reads (a crater,
// a gradient, a zoom): each holds the view's busy counter, as every command does. Moving
// the pointer does not (paint strokes write under the view lock), so the render goes on.
void MapWidget::mousePressEvent(QMouseEvent* e)
{
    const ViewBusyHold busy(*m_view);
    if (!DispatchButton(e, true))
        QWidget::mousePressEvent(e);
}

void MapWidget::mouseReleaseEvent(QMouseEvent* e)
{
    const ViewBusyHold busy(*m_view);
    if (!DispatchButton(e, false))
        QWidget::mouseReleaseEvent(e);
}

void MapWidget::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_input->OnMouse(kToolMsgMouseMove, KeyFlagsOf(e->buttons(), e->modifiers()), e->position().x(),
                          e->position().y()))
        QWidget::mouseMoveEvent(e);
}

void MapWidget::wheelEvent(QWheelEvent* e)
{
    const ViewBusyHold busy(*m_view);
    // The vertical wheel delta goes along as well, in Qt's eighths of a degree.
    if (!m_input->OnMouse(kToolMsgMouseWheel, KeyFlagsOf(e->buttons(), e->modifiers()), e->position().x(),
                          e->position().y(), e->angleDelta().y()))
        QWidget::wheelEvent(e);
}

void MapWidget::keyPressEvent(QKeyEvent* e)
{
    const ViewBusyHold busy(*m_view);
    if (!m_input->OnKeyDown(KeyCodeOf(e), e->isAutoRepeat()))
        QWidget::keyPressEvent(e);
}

void MapWidget::keyReleaseEvent(QKeyEvent* e)
{
    const ViewBusyHold busy(*m_view);
    if (!m_input->OnKeyUp(KeyCodeOf(e), e->isAutoRepeat()))
        QWidget::keyReleaseEvent(e);
}

void MapWidget::contextMenuEvent(QContextMenuEvent* e)
{
    const ViewBusyHold busy(*m_view);
    // The menu request always goes to the tools, with a flag for requests from the keyboard, and
    // never falls back to Qt's handling.
    m_input->OnContextMenu(e->pos().x(), e->pos().y(), e->reason() == QContextMenuEvent::Keyboard);
}

void MapWidget::enterEvent(QEnterEvent* e)
{
    // The tool sets its cursor when the pointer enters the widget.
    m_input->OnSetCursor();
    QWidget::enterEvent(e);
}

// ---------------------------------------------------------------- printing

QRect MapWidget::PrintTarget(QSize image, const QRect& page, int dpiX, int dpiY)
{
    // One dpi's worth of pixels is one inch, so the area keeps a one-inch margin on every side.
    const QRect area(page.left() + dpiX, page.top() + dpiY, page.width() - 2 * dpiX, page.height() - 2 * dpiY);
    if (image.isEmpty() || area.width() <= 0 || area.height() <= 0)
        return QRect();
    // The image is scaled uniformly to fit and then centred: 800×400 in a 2000×1600 area scales by
    // 2.5 to 2000×1000, placed 300 pixels down.
    const double scale =
        std::min(static_cast<double>(area.width()) / image.width(), static_cast<double>(area.height()) / image.height());
    const int w = static_cast<int>(image.width() * scale), h = static_cast<int>(image.height() * scale);
    return QRect(area.left() + (area.width() - w) / 2, area.top() + (area.height() - h) / 2, w, h);
}

void MapWidget::PrintPage(QPainter& painter, const QRect& page, int dpiX, int dpiY)
{
    const VideoBuffer& composite = m_view->Compose(true);
    if (!composite.IsEmpty() && composite.GetBitCount() == 32) {
        int w = 0, h = 0;
        m_view->GetRenderSize(w, h);
        // The print takes the render size, clamped to what the composite holds.
        w = std::min(w, composite.GetWidth());
        h = std::min(h, composite.GetHeight());
        const QRect target = PrintTarget(QSize(w, h), page, dpiX, dpiY);
        if (target.isValid()) {
            // Rows are held bottom-up: flipped once for the page. The fourth byte of a
            // composite pixel is no opacity: the page takes the colours alone (a print
            // preview, which records the page and draws it later, shows a 32-bit picture's
            // fourth byte as its opacity).
            const QImage image =
                WrapComposite(composite).copy(0, 0, w, h).mirrored(false, true).convertToFormat(QImage::Format_RGB888);
            painter.drawImage(target, image);
        }
    }
    // A recomposition is asked for after printing, so the next paint composes for the screen
    // again.
    Recompose();
}

void MapWidget::PrintTo(QPrinter& printer)
{
    QPainter p(&printer);
    // A painter that could not begin on the printer prints nothing.
    if (!p.isActive())
        return;
    // The page rectangle comes in device pixels at the printer's resolution, and the logical dpi
    // sets the margins.
    PrintPage(p, printer.pageLayout().paintRectPixels(printer.resolution()), printer.logicalDpiX(),
              printer.logicalDpiY());
}

bool MapWidget::HasCommand(int id) const
{
    return id == kFilePrint || id == kFilePrintPreview || m_commands->HasCommand(id) || m_paint->HasCommand(id);
}

void MapWidget::OnCommand(int id)
{
    // View commands come first, then paint commands, then printing, so an id more than one of them
    // handles goes to the first.
    if (m_commands->HasCommand(id)) {
        m_commands->OnCommand(id);
        return;
    }
    if (m_paint->HasCommand(id)) {
        m_paint->OnCommand(id);
        return;
    }
    if (id == kFilePrint) {
        QPrinter printer;
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() == QDialog::Accepted)
            PrintTo(printer);
    } else if (id == kFilePrintPreview) {
        QPrintPreviewDialog preview(this);
        // The preview asks for its pages whenever it needs them, and each request prints anew.
        connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) { PrintTo(*printer); });
        preview.exec();
    }
}

void MapWidget::OnUpdateCommand(int id, CommandState& state)
{
    if (m_commands->HasCommand(id)) {
        const ViewCommandState s = m_commands->Update(id);
        state.enabled = s.enabled;
        state.checkable = s.checkable;
        state.checked = s.checked;
        return;
    }
    if (m_paint->HasCommand(id)) {
        m_paint->OnUpdateCommand(id, state);
        return;
    }
    // Print and preview are enabled only while the view's pass is 0 or less.
    if (HasCommand(id))
        state.enabled = m_view->GetPass() <= 0;
}

// ---------------------------------------------------------------- globe bar

bool MapWidget::HasGlobeBar() const { return m_frame && m_frame->Globe(); }

void MapWidget::SetGlobeView(double latitude, double longitude)
{
    // Each globe call does nothing without a frame or its globe; the coordinates are narrowed to
    // float.
    if (CGlobeDlgBar* globe = m_frame ? m_frame->Globe() : nullptr)
        globe->SetCenter(static_cast<float>(latitude), static_cast<float>(longitude));
}

void MapWidget::SetGlobeSource(SurfMap* world, LightParms* light)
{
    if (CGlobeDlgBar* globe = m_frame ? m_frame->Globe() : nullptr)
        globe->SetSource(world, light);
}

void MapWidget::TraceViewOnGlobe(const VideoBuffer& coverage, const ProjectionParms& projection)
{
    if (CGlobeDlgBar* globe = m_frame ? m_frame->Globe() : nullptr)
        globe->SetViewOutline(coverage, projection);
}

void MapWidget::RedrawGlobe()
{
    if (m_frame)
        m_frame->RenderGlobeStep();
}

void MapWidget::MoveViewCentre(double latitudeDelta, double longitudeDelta)
{
    if (m_frame)
        m_frame->MoveViewCentre(latitudeDelta, longitudeDelta);
}

// ---------------------------------------------------------------- view commands' windows

bool MapWidget::AskViewName(std::string& name)
{
    CViewNameDlg dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    name = dialog.Name().toStdString();
    return true;
}

void MapWidget::ToggleViewWindow()
{
    if (!m_viewWindow) {
        ViewInfoDlgActions actions;
        actions.apply = [this](const CViewInfo& info) { m_view->ApplyView(info); };
        actions.addCurrent = [this] { m_commands->AddView(); };
        actions.modified = [this] { m_document.SetModifiedFlag(true); };
        actions.exportViews = [this](const std::vector<const CViewInfo*>& views) { ExportViews(views); };
        // The window is built once over the view's saved views, parented to the frame when there
        // is one.
        m_viewWindow = new CViewInfoDlg(m_view->Settings().savedViews, std::move(actions),
                                        m_frame ? static_cast<QWidget*>(m_frame) : this);
        // Hidden at creation, so the toggle below shows it on the first call.
        m_viewWindow->hide();
    }
    m_viewWindow->setVisible(!m_viewWindow->isVisible());
}

bool MapWidget::ViewWindowVisible() const { return m_viewWindow && m_viewWindow->isVisible(); }

void MapWidget::RefillViewWindow()
{
    if (m_viewWindow)
        m_viewWindow->FillList();
}

ViewExportSettings& MapWidget::ExportSettings()
{
    // One set of export settings lasts for the whole process, and only an accepted dialog replaces
    // it.
    static ViewExportSettings settings;
    return settings;
}

void MapWidget::ExportViews(const std::vector<const CViewInfo*>& views)
{
    CViewExportSettingsDlg dialog(ExportSettings(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    ExportSettings() = dialog.Settings();
    // The view is held busy while the export runs, as it is for commands.
    m_view->EnterBusy();
    ExportSavedViews(m_document, views, ExportSettings(), GetExportDir(GetAppSettings()));
    m_view->LeaveBusy();
}

bool MapWidget::HasLightingAndColor() const { return m_frame && HasColoringSheetFactory(); }

void MapWidget::ToggleLightingAndColor()
{
    if (m_frame)
        m_frame->ToggleLightingAndColor();
}

void MapWidget::ToggleWorldSettings()
{
    if (m_frame)
        m_frame->ToggleWorldSettings();
}

bool MapWidget::WorldSettingsVisible() const
{
    return m_frame && m_frame->WorldSettingsSheet() && m_frame->WorldSettingsSheet()->isVisible();
}

bool MapWidget::LightingAndColorVisible() const { return GetShaderRegistry().IsColoringSheetVisible(); }

void MapWidget::CloseMainWindowNow()
{
    // Closes the frame when there is one, else this widget's top-level window.
    if (QWidget* window = m_frame ? static_cast<QWidget*>(m_frame) : this->window())
        window->close();
}

void MapWidget::PostCloseMainWindow()
{
    QWidget* window = m_frame ? static_cast<QWidget*>(m_frame) : this->window();
    // Queued, so the close runs only after the current event handler returns.
    QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
}

// ---------------------------------------------------------------- tools' window side

void MapWidget::XorToolFeedback()
{
    // Toggles the feedback in the image, then asks for a full recompose.
    DrawToolFeedback();
    Recompose();
}

int MapWidget::GetStartupLine() const
{
    const CKVApp* app = GetKVApp();
    return app ? app->GetStartupLine() : -1;
}

int MapWidget::SetStartupLine(int n)
{
    CKVApp* app = GetKVApp();
    // Without an app, n is returned as the old line.
    const int old = app ? app->SetStartupLine(n) : n;
    Recompose();
    return old;
}

const QImage& MapWidget::StartupPicture(const CKVApp& app, const StartupRecord& record)
{
    const std::string picture = StartupPicturePath(app.StartupFile(), record);
    // The picture is cached by path and reloaded only when the path changes; a failed load caches
    // a null image, so the same path is not tried again.
    if (picture != m_startupPictureName) {
        m_startupPictureName = picture;
        VideoBuffer loaded;
        m_startupPicture = loaded.LoadImageFile(picture) == 0 ? ToQImage(loaded) : QImage();
    }
    return m_startupPicture;
}

QRect MapWidget::StartupPictureArea() const { return QRect(0, 0, width(), height()); }

int MapWidget::ReadStartupPage(int n, StartupPage& page)
{
    const CKVApp* app = GetKVApp();
    // Returns -4 when there is no app.
    if (!app)
        return -4;
    StartupRecord record;
    const int result = app->ReadStartupLine(n, record);
    if (result != 0)
        return result;
    // A page's picture is stretched over the map area: its rectangles, given in the
    // picture's pixels, are stretched with it, so that they lie where the picture shows its
    // buttons. (A page without a picture draws them in the map area's own pixels.)
    double sx = 1.0, sy = 1.0;
    if (const QImage& picture = StartupPicture(*app, record); !picture.isNull()) {
        const QRect area = StartupPictureArea();
        // With a 640×480 picture in a 1280×960 area both factors are 2, so a button spanning 10 to
        // 55 becomes 20 to 110.
        sx = static_cast<double>(area.width()) / picture.width();
        sy = static_cast<double>(area.height()) / picture.height();
    }
    auto copy = [sx, sy](const StartupRect& r) {
        // Empty rectangles are copied unscaled.
        if (r.right <= r.left || r.bottom <= r.top)
            return HotRect{r.left, r.top, r.right, r.bottom};
        // The start is rounded down and the end up, so the scaled rectangle covers every pixel it
        // touches: 10.5 becomes 10 and 55.3 becomes 56.
        return HotRect{static_cast<int>(std::floor(r.left * sx)), static_cast<int>(std::floor(r.top * sy)),
                       static_cast<int>(std::ceil(r.right * sx)), static_cast<int>(std::ceil(r.bottom * sy))};
    };
    page.next = copy(record.next);
    page.previous = copy(record.previous);
    page.close = copy(record.close);
    return 0;
}

int MapWidget::ClearStartupFile()
{
    CKVApp* app = GetKVApp();
    // Without an app the result is 0, and the map is still recomposed.
    const int result = app ? app->ClearStartupFile() : 0;
    Recompose();
    return result;
}

} // namespace kv
