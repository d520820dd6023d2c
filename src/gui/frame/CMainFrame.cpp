/*
 * The application's main window: it builds the menu bar, the two toolbars, the grid palettes and
 * the dock bars, and maps bar ids to their widgets through Bar so that OnCommand and
 * OnUpdateCommand can toggle and check them. It saves and restores the dock layout and the window
 * placement through AppSettings. Floating bars are positioned lazily when shown, tracked by
 * m_restoredBars (saved positions still to be checked) and m_placedBars (already positioned). In
 * startup mode the window has a fixed size, and any placement is held back until
 * SetStartupMode(false). A batch window returns from the constructor before creating any bars.
 */
#include "gui/frame/CMainFrame.h"

#include "gui/controls/CColorKeyDlg.h"
#include "gui/frame/CMapViewProperties.h"
#include "gui/tools/CToolOptionsBar.h"

#include "base/AppSettings.h"
#include "base/Progress.h"
#include "gui/commands/CommandIds.h"
#include "gui/controls/CXListBox.h"
#include "gui/frame/GlobeBarWidget.h"
#include "gui/frame/MenuImages.h"
#include "gui/controls/DialogParts.h"
#include "gui/frame/WindowPlacement.h"
#include "gui/sheets/CColoringSheet.h"
#include "gui/sheets/CWorldEditSheet.h"
#include "document/CKVDoc.h"
#include "document/ColorLinks.h"
#include "document/DocumentContext.h"
#include "shading/ShaderRegistry.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QMimeData>
#include <QGridLayout>
#include <QLabel>
#include <QMenuBar>
#include <QGuiApplication>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>
#include <QToolBar>
#include <QToolButton>

namespace kv {

namespace {

using namespace cmd;

// Dynamic property under which each palette stores its column count, so PaletteColumns can read it
// back from the dock alone.
const char* const kColumnsProperty = "kvColumns";

} // namespace

CMainFrame::CMainFrame(CommandActions& actions, bool batch, QWidget* parent)
    : QMainWindow(parent), m_actions(actions), m_batch(batch)
{
    setObjectName(QStringLiteral("CMainFrame"));
    resize(kInitialWidth, kInitialHeight);
    setMinimumSize(kMinTrackWidth, kMinTrackHeight);
    // A batch window creates no menus, bars or status label; Bar and HasCommand then depend on
    // those members being unset.
    if (batch) {
        setWindowFlag(Qt::Tool, true);
        return;
    }
    m_actions.BuildMenuBar(menuBar());
    // One item style for every menu of the window (widgets do not own their style).
    m_menuStyle = new MenuItemStyle;
    m_menuStyle->setParent(this);
    // Only menus that exist at this point get the style.
    for (QMenu* menu : menuBar()->findChildren<QMenu*>())
        menu->setStyle(m_menuStyle);

    m_worldTools = MakeToolbar(kBarWorldTools, kToolbarWorldTools, "World Tools", Qt::LeftToolBarArea);
    m_mapTools = MakeToolbar(kBarMapTools, kToolbarMapTools, "Map Tools", Qt::RightToolBarArea);

    m_statusLabel = new QLabel(QString::fromUtf8(kIdleMessage));
    statusBar()->setObjectName(QString::number(kBarStatus));
    statusBar()->addWidget(m_statusLabel, 1);
    connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString& message) {
        // A menu item's prompt while it is highlighted, the status text otherwise.
        m_statusLabel->setVisible(message.isEmpty());
    });

    setDockOptions(dockOptions() | QMainWindow::AllowNestedDocks);
    // The palettes hold 2 and 6 buttons per row.
    m_toolsPalette = MakePalette(kBarToolsPalette, kToolbarTools, "Tools", 2);
    m_climatePalette = MakePalette(kBarClimateSelector, kToolbarClimate, "Climate Selector", 6);
    m_propertiesDock = new QDockWidget("View Properties", this);
    m_propertiesDock->setObjectName(QString::number(kBarViewProperties));
    m_properties = new CMapViewProperties(m_propertiesDock);
    m_propertiesDock->setWidget(m_properties);
    m_propertiesDock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    addDockWidget(Qt::RightDockWidgetArea, m_propertiesDock);
    m_propertiesDock->setFloating(true);

    m_toolOptions = new CToolOptionsBar(this);
    m_toolOptions->setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    addDockWidget(Qt::TopDockWidgetArea, m_toolOptions);
    // The Globe Tools bar, docked on the right.
    m_globeDock = new QDockWidget(QStringLiteral("Globe Tools"), this);
    m_globeDock->setObjectName(QString::number(kBarGlobeTools));
    m_globeBar = new GlobeBarWidget(m_actions, m_globeDock);
    m_globeDock->setWidget(m_globeBar);
    addDockWidget(Qt::RightDockWidgetArea, m_globeDock);
    // The Color Key bar: docks left or right, starts floating and hidden.
    m_colorKeyDock = new QDockWidget(QStringLiteral("Color Key"), this);
    m_colorKeyDock->setObjectName(QString::number(kBarColorKey));
    m_colorKey = new CColorKeyDlg(m_colorKeyDock);
    m_colorKeyDock->setWidget(m_colorKey);
    m_colorKeyDock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    addDockWidget(Qt::RightDockWidgetArea, m_colorKeyDock);
    m_colorKeyDock->setFloating(true);
    m_colorKeyDock->hide();
    // Each floating bar finds its place when it first shows (once the window's layout has
    // settled).
    for (QDockWidget* dock : FloatingBars()) {
        // This fires on every show, but PlaceFloatingBar returns at once for a bar already in
        // m_placedBars, so only the first placement moves it.
        connect(dock, &QDockWidget::visibilityChanged, this, [this, dock](bool visible) {
            if (visible)
                QTimer::singleShot(0, this, [this, dock] { PlaceFloatingBar(dock); });
        });
    }

    // Commands with keys and no menu entry are the window's own.
    for (const CommandDef& row : CommandRows()) {
        // Rows with id 0 and actions with no shortcut are skipped. Adding an action to the window
        // keeps its keys working without a menu entry.
        if (row.id != 0 && !row.menu)
            if (QAction* action = m_actions.Action(row.id); action && !action->shortcut().isEmpty())
                addAction(action);
    }
}

void CMainFrame::RefreshColorKey(SurfaceSampler* sampler)
{
    if (m_colorKey)
        m_colorKey->SetSource(sampler);
}

// Null when there is no globe bar, as in batch mode.
CGlobeDlgBar* CMainFrame::Globe() const { return m_globeBar ? &m_globeBar->Model() : nullptr; }

bool CMainFrame::RenderGlobeStep() { return m_globeBar && m_globeBar->RenderStep(); }

void CMainFrame::MoveViewCentre(double latitudeDelta, double longitudeDelta)
{
    if (CGlobeDlgBar* globe = Globe())
        globe->MoveCenterBy(latitudeDelta, longitudeDelta);
}

CMainFrame::~CMainFrame() = default;

QToolBar* CMainFrame::MakeToolbar(int barId, int resourceId, const char* title, Qt::ToolBarArea area)
{
    auto* bar = new QToolBar(QString::fromUtf8(title), this);
    bar->setObjectName(QString::number(barId));
    bar->setIconSize(QSize(MenuImageTable::kImageWidth, MenuImageTable::kImageHeight));
    // In a toolbar definition, id 0 is a separator, and ids with no action are skipped. An icon is
    // set only on an action that has none, so an action shared with another bar keeps its first
    // icon.
    if (const ToolbarDef* def = FindToolbar(resourceId)) {
        for (int id : def->buttons) {
            if (id == 0) {
                bar->addSeparator();
            } else if (QAction* action = m_actions.Action(id)) {
                if (action->icon().isNull())
                    action->setIcon(QIcon(ToolbarButtonImage(resourceId, id)));
                bar->addAction(action);
            }
        }
    }
    addToolBar(area, bar);
    return bar;
}

QDockWidget* CMainFrame::MakePalette(int barId, int resourceId, const char* title, int columns)
{
    auto* dock = new QDockWidget(QString::fromUtf8(title), this);
    dock->setObjectName(QString::number(barId));
    dock->setProperty(kColumnsProperty, columns);
    auto* grid = new QWidget(dock);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(1);
    // Buttons fill rows of `columns`; a separator that ends a row draws a line under it.
    int row = 0, column = 0;
    if (const ToolbarDef* def = FindToolbar(resourceId)) {
        for (int id : def->buttons) {
            if (id == 0) {
                if (column == 0 && row > 0) {
                    auto* line = new QFrame(grid);
                    line->setFrameShape(QFrame::HLine);
                    line->setFrameShadow(QFrame::Sunken);
                    layout->addWidget(line, row++, 0, 1, columns);
                }
                continue;
            }
            QAction* action = m_actions.Action(id);
            if (!action)
                continue;
            if (action->icon().isNull())
                action->setIcon(QIcon(ToolbarButtonImage(resourceId, id)));
            auto* button = new QToolButton(grid);
            // The command id as object name identifies each button.
            button->setObjectName(QString::number(id));
            button->setDefaultAction(action);
            button->setAutoRaise(true);
            button->setIconSize(QSize(MenuImageTable::kImageWidth, MenuImageTable::kImageHeight));
            layout->addWidget(button, row, column);
            if (++column == columns) {
                column = 0;
                ++row;
            }
        }
    }
    dock->setWidget(grid);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
    dock->setFloating(true);
    dock->hide();
    return dock;
}

int CMainFrame::PaletteColumns(const QDockWidget* palette)
{
    // Gives 0 for a null dock or for a dock without the property.
    return palette ? palette->property(kColumnsProperty).toInt() : 0;
}

QWidget* CMainFrame::Bar(int id) const
{
    switch (id) {
    case kBarWorldTools: return m_worldTools;
    case kBarMapTools: return m_mapTools;
    case kBarToolsPalette: return m_toolsPalette;
    case kBarClimateSelector: return m_climatePalette;
    case kBarViewProperties: return m_propertiesDock;
    case kBarGlobeTools: return m_globeDock;
    case kBarToolOptions: return m_toolOptions;
    case kBarColorKey: return m_colorKeyDock;
    // QMainWindow::statusBar() creates a status bar when there is none, so a batch window answers
    // null instead of making one.
    case kBarStatus: return m_batch ? nullptr : const_cast<CMainFrame*>(this)->statusBar();
    default: return nullptr;
    }
}

void CMainFrame::SetStatusText(const QString& text)
{
    // An empty text means the idle message. The label is absent in batch mode, but the text is
    // still kept for StatusText.
    m_statusText = text.isEmpty() ? QString::fromUtf8(kIdleMessage) : text;
    if (m_statusLabel)
        m_statusLabel->setText(m_statusText);
}

QString CMainFrame::StatusText() const
{
    return m_statusText.isEmpty() ? QString::fromUtf8(kIdleMessage) : m_statusText;
}

void CMainFrame::ShowClimateSelectorBar(bool show)
{
    if (m_climatePalette)
        m_climatePalette->setVisible(show);
}

std::vector<QDockWidget*> CMainFrame::FloatingBars() const
{
    // In a batch window these pointers are unset, which is why callers test each dock.
    return {m_propertiesDock, m_colorKeyDock, m_toolsPalette, m_climatePalette};
}

void CMainFrame::SaveBarState(const AppSettings& profile) const
{
    // The layout is stored as base64 so that the binary state fits a one-line profile string;
    // kBarStateVersion must match at restore.
    profile.WriteString(kBarStateSection, "State", saveState(kBarStateVersion).toBase64().toStdString());
    // The layout holds a position for every floating bar, also for one never shown; the
    // next start keeps only the positions of the bars that were placed.
    QStringList placed;
    // A bar counts as placed if it was positioned this session, or if it was restored but not yet
    // shown.
    for (QDockWidget* dock : FloatingBars())
        if (dock && (m_placedBars.count(dock) || m_restoredBars.count(dock)))
            placed << dock->objectName();
    profile.WriteString(kBarStateSection, kPlacedBarsKey, placed.join(' ').toStdString());
}

bool CMainFrame::LoadBarState(const AppSettings& profile)
{
    const std::string text = profile.GetString(kBarStateSection, "State", std::string());
    if (text.empty())
        return false;
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // Malformed base64, or state saved with another version, leaves the current layout and returns
    // false.
    if (!decoded || !restoreState(*decoded, kBarStateVersion))
        return false;
    // The floating bars that the saved layout placed stand where it put them (checked when
    // each first shows); the others are placed as at the first start. A layout saved
    // without the list keeps every position. (A profile value is one line: a line break
    // stands for a list that is not there.)
    const std::string noList = "\n";
    const std::string listed = profile.GetString(kBarStateSection, kPlacedBarsKey, noList);
    const QStringList placed = QString::fromStdString(listed).split(' ', Qt::SkipEmptyParts);
    m_placedBars.clear();
    m_restoredBars.clear();
    // Example: with the list "N1 N2", only the docks named N1 and N2 go into m_restoredBars. With
    // no list at all, every floating bar does.
    for (QDockWidget* dock : FloatingBars())
        if (dock && (listed == noList || placed.contains(dock->objectName())))
            m_restoredBars.insert(dock);
    // A window already shown shows its restored bars now.
    if (isVisible())
        PlaceShownFloatingBars();
    return true;
}

void CMainFrame::SavePlacement(const AppSettings& profile) const { WindowPlacement::Of(*this).Write(profile); }

bool CMainFrame::RestorePlacement(const AppSettings& profile)
{
    const auto placement = WindowPlacement::Read(profile);
    if (!placement)
        return false;
    // During startup the placement is kept and applied when SetStartupMode(false) ends the guide.
    if (m_startupMode) {
        m_placementAfterGuide = placement;
        return true;
    }
    return placement->ApplyTo(*this);
}

QRect CMainFrame::DefaultGeometry(const QRect& available)
{
    // Example: an available area of 1920 x 1080 at (0,0) gives 1440 x 810 placed at (240,135).
    const QSize size(available.width() * 3 / 4, available.height() * 3 / 4);
    return QRect(available.left() + (available.width() - size.width()) / 2,
                 available.top() + (available.height() - size.height()) / 2, size.width(), size.height());
}

void CMainFrame::SizeToScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect r = DefaultGeometry(screen->availableGeometry()).intersected(screen->availableGeometry());
    // A screen too small for the minimum tracking size leaves the geometry unchanged.
    if (r.width() < kMinTrackWidth || r.height() < kMinTrackHeight)
        return;
    if (m_startupMode) {
        WindowPlacement p;
        p.left = r.left();
        p.top = r.top();
        // right and bottom are left + width and top + height, one past the last pixel.
        p.right = r.left() + r.width();
        p.bottom = r.top() + r.height();
        m_placementAfterGuide = p;
        return;
    }
    setGeometry(r);
}

void CMainFrame::SetStartupMode(bool open)
{
    const bool wasOpen = m_startupMode;
    m_startupMode = open;
    if (open) {
        // The fixed size overrides the minimum size set in the constructor until the mode is left.
        setFixedSize(kStartupWidth, kStartupHeight);
        return;
    }
    setMinimumSize(kMinTrackWidth, kMinTrackHeight);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The deferred placement is applied only on the change from open to closed, and it is dropped
    // in every case once startup mode is closed.
    if (wasOpen && m_placementAfterGuide)
        m_placementAfterGuide->ApplyTo(*this);
    m_placementAfterGuide.reset();
}

bool CMainFrame::HasCommand(int id) const
{
    // Bar commands exist only when their bar does; the sheet and list commands exist in any window
    // that is not batch.
    switch (id) {
    case kBarWorldTools:
    case kBarMapTools:
    case kBarToolsPalette:
    case kBarClimateSelector:
    case kBarViewProperties:
    case kBarGlobeTools:
    case kBarToolOptions:
    case kBarColorKey:
    case kBarStatus:
        return Bar(id) != nullptr;
    case kWorldSettings:
    case kViewWorldSettings:
    case kLightingAndColor:
    case kColorLinkWindow:
    case kListClear:
    case kListCopy:
    case kListSelectAll:
        return !m_batch;
    default:
        return false;
    }
}

namespace {

// The coloured list that has the focus, if any.
CXListBox* FocusedList()
{
    // The walk climbs from the focus widget through its parents, so a focused child of a list also
    // finds that list.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (auto* list = qobject_cast<CXListBox*>(w))
            return list;
    return nullptr;
}

} // namespace

void CMainFrame::OnCommand(int id)
{
    if (id == kColorLinkWindow) {
        ColorLinks& links = ColorLinks::GetInstance();
        links.ShowWindow(!links.IsWindowVisible());
        return;
    }
    if (id == kListClear || id == kListCopy || id == kListSelectAll) {
        // With no list in focus, the command does nothing.
        if (CXListBox* list = FocusedList())
            list->OnCommand(id);
        return;
    }
    if (id == kWorldSettings || id == kViewWorldSettings)
        ToggleWorldSettings();
    else if (id == kLightingAndColor)
        ToggleLightingAndColor();
    else if (QWidget* bar = Bar(id))
        bar->setVisible(!bar->isVisible());
}

void CMainFrame::OnUpdateCommand(int id, CommandState& state)
{
    if (id == kColorLinkWindow) {
        state.checkable = true;
        state.checked = ColorLinks::GetInstance().IsWindowVisible();
        return;
    }
    if (id == kListClear || id == kListCopy || id == kListSelectAll) {
        state.enabled = FocusedList() != nullptr;
        return;
    }
    if (id == kWorldSettings || id == kViewWorldSettings || id == kLightingAndColor) {
        state.checkable = true;
        state.checked = id == kLightingAndColor ? GetShaderRegistry().IsColoringSheetVisible()
                                                : m_worldSheet != nullptr && m_worldSheet->isVisible();
        return;
    }
    if (QWidget* bar = Bar(id)) {
        state.checkable = true;
        state.checked = bar->isVisible();
    }
}

void CMainFrame::ToggleWorldSettings()
{
    // A second request hides the sheet. The sheet is created on first use and kept afterwards.
    if (m_worldSheet != nullptr && m_worldSheet->isVisible()) {
        m_worldSheet->hide();
        return;
    }
    // A dialog window of its own, not a tool window: while a tool window is active the
    // main window's menu keys (Alt+H, Alt+M ...) would still reach its menus.
    if (m_worldSheet == nullptr)
        m_worldSheet = new CWorldEditSheet(this);
    // With no active document, the sheet keeps showing the world it last loaded.
    if (CKVDoc* doc = GetActiveDoc())
        m_worldSheet->LoadWorld(doc->GetWorld());
    m_worldSheet->show();
    // A window shown again is not given the keys by every window manager: it asks.
    m_worldSheet->raise();
    m_worldSheet->activateWindow();
    m_worldSheet->RefreshPagesNow();
}

void CMainFrame::RefreshWorldSettings()
{
    // The world is reloaded even when the sheet is hidden, but its pages are redrawn now only if
    // it is visible.
    if (m_worldSheet != nullptr) {
        if (CKVDoc* doc = GetActiveDoc())
            m_worldSheet->LoadWorld(doc->GetWorld());
        if (m_worldSheet->isVisible())
            m_worldSheet->RefreshPagesNow();
    }
    // The open colouring sheet is shown again with 1, as ToggleLightingAndColor does, so it picks
    // up the current state.
    if (GetShaderRegistry().IsColoringSheetVisible())
        GetShaderRegistry().ShowColoringSheet(1);
}

void CMainFrame::ToggleLightingAndColor()
{
    ShaderRegistry& registry = GetShaderRegistry();
    registry.ShowColoringSheet(registry.IsColoringSheetVisible() ? 0 : 1);
}

void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The filter goes on the native window handle once, since mouse presses on the window arrive
    // there; m_watchingClicks prevents a second install on a later show.
    if (QWindow* handle = windowHandle(); handle && !m_watchingClicks) {
        handle->installEventFilter(this);
        m_watchingClicks = true;
    }
    // The floating bars shown with the window.
    PlaceShownFloatingBars();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle() && event->type() == QEvent::MouseButtonPress) {
        // Now, and once more after the window manager's own restacking has settled.
        RaiseFloatingBars();
        // The 50 ms delayed raise repeats the first one.
        QTimer::singleShot(50, this, &CMainFrame::RaiseFloatingBars);
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::RaiseFloatingBars()
{
    for (QDockWidget* dock : FloatingBars())
        if (dock && dock->isVisible() && dock->isFloating())
            dock->raise();
}

void CMainFrame::PlaceShownFloatingBars()
{
    // Once the window's layout has settled.
    QTimer::singleShot(0, this, [this] {
        for (QDockWidget* dock : FloatingBars())
            PlaceFloatingBar(dock);
    });
}

bool CMainFrame::StandsClearOfMenus(const QDockWidget* dock) const
{
    const QRect frame = dock->frameGeometry();
    bool onScreen = false;
    for (const QScreen* screen : QGuiApplication::screens())
        onScreen = onScreen || screen->availableGeometry().contains(frame.center());
    if (!onScreen)
        return false;
    const QMenuBar* menus = menuBar();
    // A hidden menu bar counts as clear.
    return !menus->isVisible() || !QRect(menus->mapToGlobal(QPoint(0, 0)), menus->size()).intersects(frame);
}

void CMainFrame::PlaceFloatingBar(QDockWidget* dock)
{
    // Only a visible floating bar of a visible window is moved; docked or hidden bars wait for a
    // later show.
    if (!isVisible() || !dock || !dock->isVisible() || !dock->isFloating())
        return;
    // A floating bar stays above the window (the window system would otherwise put the
    // window, activated after it, over the bar).
    KeepAbove(dock, this);
    dock->raise();
    // The menu bar and the client area where the window's layout puts them now.
    if (layout())
        layout()->activate();
    // Where the saved layout put the bar, unless that lies off every screen or over the
    // menu bar.
    if (m_restoredBars.erase(dock)) {
        m_placedBars.insert(dock);
        if (StandsClearOfMenus(dock))
            return;
    } else if (m_placedBars.count(dock)) {
        return;
    }
    m_placedBars.insert(dock);
    // From the client area's top-left corner rightwards, past every floating bar already
    // shown there, so that none covers another.
    QPoint at = centralWidget() ? centralWidget()->mapToGlobal(QPoint(0, 0)) : mapToGlobal(QPoint(0, 0));
    // The loop repeats because stepping past one bar can land on another. Example: a 100-wide bar
    // at x 0..99 pushes the new bar to x 100, and the scan then starts again from there.
    for (bool moved = true; moved;) {
        moved = false;
        const QRect wanted(at, dock->frameGeometry().size());
        for (QDockWidget* other : FloatingBars()) {
            if (other && other != dock && other->isVisible() && other->isFloating() &&
                other->frameGeometry().intersects(wanted)) {
                at.setX(other->frameGeometry().right() + 1);
                moved = true;
            }
        }
    }
    dock->move(at);
}

void CMainFrame::ShowBar(int bar)
{
    // Only the climate selector bar can be shown this way.
    if (bar == kClimateSelectorBar)
        ShowClimateSelectorBar(true);
}

bool CMainFrame::PostCommand(int id)
{
    if (m_batch)
        return false;
    // Run after the current command, the way a posted command message is.
    QMetaObject::invokeMethod(
        this, [this, id] { m_actions.Execute(id); }, Qt::QueuedConnection);
    return true;
}

void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Each time the window becomes active, its floating bars are raised above it.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow())
        return;
    RaiseFloatingBars();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // A long operation is pumping events: ask it to stop and come back afterwards.
    if (LongOperationRunning()) {
        // Close is retried every 50 ms until the long operation has ended.
        g_abortValue = kAbortValue;
        event->ignore();
        QTimer::singleShot(50, this, &QWidget::close);
        return;
    }
    // A guard that answers false cancels the close.
    if (m_closeGuard && !m_closeGuard()) {
        event->ignore();
        return;
    }
    if (m_profile) {
        // The bar layout is not saved for a batch window.
        if (!m_batch)
            SaveBarState(*m_profile);
        // The guide's 512 x 384 is not the window's placement.
        if (!m_startupMode)
            SavePlacement(*m_profile);
    }
    event->accept();
    // m_closed runs only after the close has been accepted.
    if (m_closed)
        m_closed();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // Drags are accepted only when a drop handler is set and the data carries URLs.
    if (m_drop && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile().toStdString());
    }
    event->acceptProposedAction();
    // Non-local URLs are ignored; the handler runs only when at least one local path remains.
    if (m_drop && !paths.empty())
        m_drop(paths);
}

} // namespace kv
