/*
 * Shows the program's help pages in one process-wide window and routes every help request to it.
 * HelpWindowService, installed as the help viewer, turns a context number or topic name into an
 * index target through ReadIndex and TargetOf, then ShownWindow makes or re-parents the single
 * window and Open loads the page. ShowHelpFor and HelpKeys handle F1 by clicking a window's Help
 * button, looking up its title or opening the contents; Shift+F1 starts a ContextHelpClick, an
 * application event filter that waits for one click and passes the clicked window to ShowHelpFor.
 * g_window is a QPointer, so a window deleted along with its owner is made again on the next
 * request.
 */
#include "gui/help/HelpWindow.h"

#include "base/HelpService.h"
#include "gui/controls/DialogParts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QTextStream>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace kv {

namespace {

bool HasContents(const QString& folder)
{
    // An empty folder name is refused outright, because QDir of an empty path would look in the
    // current directory instead.
    return !folder.isEmpty() && QFileInfo::exists(QDir(folder).filePath(QString::fromUtf8(CHelpWindow::kContentsPage)));
}

} // namespace

CHelpWindow::CHelpWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("CHelpWindow"));
    setWindowTitle(QStringLiteral("Kelvane Pro Help"));
    m_browser = new QTextBrowser(this);
    // Relative links and images in the pages resolve inside the help folder; Folder() is looked up
    // once, when the window is made.
    m_browser->setSearchPaths({Folder()});
    m_browser->setOpenLinks(true);
    auto* contents = new QPushButton(QStringLiteral("&Contents"), this);
    auto* back = new QPushButton(QStringLiteral("&Back"), this);
    auto* forward = new QPushButton(QStringLiteral("&Forward"), this);
    auto* close = new QPushButton(QStringLiteral("C&lose"), this);
    for (QPushButton* b : {contents, back, forward, close})
        b->setAutoDefault(false);
    // Both stay disabled until the browser reports history through backwardAvailable and
    // forwardAvailable, connected below.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(contents, &QPushButton::clicked, this, &CHelpWindow::OpenContents);
    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        // A page titled as the help itself (the contents) is not named twice.
        const QString help = QStringLiteral("Kelvane Pro Help");
        const QString title = m_browser->documentTitle();
        // For example a page titled "Layers" gives "Layers - " followed by the help's title, and
        // an untitled page shows the help's title alone.
        setWindowTitle(title.isEmpty() || title == help ? help : title + QStringLiteral(" - ") + help);
    });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(contents);
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_browser);
    resize(640, 560);
}

QString CHelpWindow::Folder()
{
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help"));
    // The folder beside the program wins whenever it holds the contents page.
    if (HasContents(beside))
        return beside;
#ifdef KV_HELP_DIR
    if (HasContents(QString::fromUtf8(KV_HELP_DIR)))
        return QString::fromUtf8(KV_HELP_DIR);
#endif
    // When neither folder has the contents page, the folder beside the program is still returned,
    // so pages simply fail to load.
    return beside;
}

std::map<QString, QString> CHelpWindow::ReadIndex()
{
    // One entry a line, "key = page.html#anchor"; lines starting with '#' are comments.
    std::map<QString, QString> index;
    QFile file(QDir(Folder()).filePath(QString::fromUtf8(kIndexFile)));
    // A missing or unreadable index gives an empty map, so every key later opens the contents.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return index;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Skips lines with no '=' and lines whose key would be empty ("= page.html").
        if (equals <= 0)
            continue;
        // The split is at the first '=', so a target may contain '='; a key repeated later in the
        // file replaces the earlier target. "12 = layers.html#tools" maps "12" to
        // "layers.html#tools".
        index[line.left(equals).trimmed()] = line.mid(equals + 1).trimmed();
    }
    return index;
}

QString CHelpWindow::TargetOf(const QString& key)
{
    // The whole index file is read again on every lookup, so edits to it take effect at once.
    const std::map<QString, QString> index = ReadIndex();
    const auto it = index.find(key);
    return it == index.end() ? QString() : it->second;
}

void CHelpWindow::Open(const QString& target)
{
    const qsizetype hash = target.indexOf(QLatin1Char('#'));
    // "layers.html#tools" gives the page "layers.html" and, below, the fragment "tools".
    const QString page = hash < 0 ? target : target.left(hash);
    const QString path = QDir(Folder()).filePath(page);
    // An empty target (a key the index lacks), a path with '/' or a missing file opens the
    // contents page instead, so only files directly in the help folder are shown.
    if (page.isEmpty() || page.contains(QLatin1Char('/')) || !QFileInfo(path).isFile()) {
        OpenContents();
        return;
    }
    QUrl url = QUrl::fromLocalFile(path);
    if (hash >= 0)
        url.setFragment(target.mid(hash + 1));
    m_browser->setSource(url);
}

void CHelpWindow::OpenContents()
{
    m_browser->setSource(QUrl::fromLocalFile(QDir(Folder()).filePath(QString::fromUtf8(kContentsPage))));
}

namespace {

QPointer<CHelpWindow> g_window;

// Shows the window above whichever window asked: a modal dialog blocks every window that is
// not its own, so the help window becomes the dialog's while it waits.
CHelpWindow* ShownWindow()
{
    // A waiting modal dialog owns the help window, so the window is not blocked by that dialog's
    // modality.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = OwnerWindow();
    if (!g_window) {
        g_window = new CHelpWindow(owner);
        // First shown beside the window that asked, within the screen.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect free = screen->availableGeometry();
            const QRect asking = owner ? owner->window()->frameGeometry() : free;
            // Centred on the asking window's right edge: with that edge at 1000 and width 640, the
            // left is 680; on a 1280-wide screen the right edge 1319 is pulled to 1271, giving
            // left 632. Left and top are clamped last, so they win when the window is larger than
            // the screen.
            QRect r(QPoint(asking.right() - g_window->width() / 2, asking.top()), g_window->size());
            r.moveRight(std::min(r.right(), free.right() - 8));
            r.moveBottom(std::min(r.bottom(), free.bottom() - 40));
            r.moveLeft(std::max(r.left(), free.left()));
            r.moveTop(std::max(r.top(), free.top()));
            g_window->move(r.topLeft());
        }
    } else if (g_window->parentWidget() != owner)
        g_window->setParent(owner, Qt::Window);
    // Needed after setParent too, which hides the widget.
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
    return g_window.data();
}

class HelpWindowService final : public HelpViewer {
public:
    // Context numbers are looked up as decimal keys, "42" for context 42.
    void ShowContext(int context) override { ShownWindow()->Open(CHelpWindow::TargetOf(QString::number(context))); }
    void ShowTopic(const std::string& topic) override
    {
        ShownWindow()->Open(CHelpWindow::TargetOf(QString::fromStdString(topic)));
    }
};

HelpWindowService g_service;

} // namespace

void InstallHelpWindow() { SetHelpViewer(&g_service); }

void ShowHelpFor(QWidget* window)
{
    // Any child widget is reduced to its top-level window first.
    window = window ? window->window() : nullptr;
    // The help window itself, a main window or no window gets the contents rather than a topic.
    if (!window || qobject_cast<QMainWindow*>(window) || window == CurrentHelpWindow()) {
        ShowHelpContents();
        return;
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        // The '&' mnemonic marks are removed, so "&Help" matches; a hidden or disabled Help button
        // is passed over, and the first match is clicked.
        if (button->text().remove(QLatin1Char('&')) == QLatin1String("Help") && button->isVisible() &&
            button->isEnabled()) {
            button->click();
            return;
        }
    }
    // The title is used as a topic name; a title missing from the index ends at the contents page.
    ShowHelpTopic(window->windowTitle().toStdString());
}

namespace {

// Waits for the click of context help as a filter of the application.
class ContextHelpClick final : public QObject {
public:
    ContextHelpClick()
    {
        // Pushed here and popped in Stop, which runs once per object.
        QApplication::setOverrideCursor(Qt::WhatsThisCursor);
        qApp->installEventFilter(this);
    }
    ~ContextHelpClick() override { Stop(); }

    // Ends the wait at once (the object goes when control returns to the event loop).
    void Finish()
    {
        Stop();
        deleteLater();
    }

    static inline ContextHelpClick* g_contextHelp = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (!widget)
                return false;
            // The click is not acted on (its release, without a press, does nothing).
            QPointer<QWidget> window = widget->window();
            Finish();
            ShowHelpFor(window);
            // Consuming the press keeps the click from reaching the widget.
            return true;
        }
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
                return false;
            Finish();
            return true;
        // Leaving the application ends the wait without help; the event itself still goes on.
        case QEvent::ApplicationDeactivate: Finish(); return false;
        default: return false;
        }
    }

private:
    void Stop()
    {
        // Finish and then the destructor both call Stop; the flag keeps the cursor from being
        // restored twice.
        if (m_stopped)
            return;
        m_stopped = true;
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
        // Another object may already be the current one, if context help was started again while
        // this one waited for deletion.
        if (g_contextHelp == this)
            g_contextHelp = nullptr;
    }

    bool m_stopped = false;
};

} // namespace

void StartContextHelp()
{
    // A second Shift+F1 while waiting does nothing, so only one override cursor is pushed.
    if (!ContextHelpClick::g_contextHelp)
        ContextHelpClick::g_contextHelp = new ContextHelpClick;
}

void EndContextHelp()
{
    if (ContextHelpClick::g_contextHelp)
        ContextHelpClick::g_contextHelp->Finish();
}

bool ContextHelpActive() { return ContextHelpClick::g_contextHelp != nullptr; }

bool HelpKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Auto-repeat is ignored, so holding F1 opens help once.
    if (key->key() != Qt::Key_F1 || key->isAutoRepeat())
        return false;
    // The keypad flag is dropped, so an F1 reported with it still counts as plain F1.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier)
        ShowHelpFor(static_cast<QWidget*>(watched));
    else if (mods == Qt::ShiftModifier)
        StartContextHelp();
    else
        return false;
    return true;
}

void RemoveHelpWindow()
{
    // Another installed viewer is left in place.
    if (GetHelpViewer() == &g_service)
        SetHelpViewer(nullptr);
    // Deleting a null pointer does nothing; the QPointer reads null afterwards.
    delete g_window.data();
}

CHelpWindow* CurrentHelpWindow() { return g_window.data(); }

} // namespace kv
