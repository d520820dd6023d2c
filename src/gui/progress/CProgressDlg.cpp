/*
 * Shows progress dialogs for long operations and connects them to the program's progress hooks.
 * CProgressDlg::Create disables the other top-level windows and shows the dialog above its owner;
 * each SetPos and PollCancel pumps events through PumpEventsTakingEsc, where Esc or Cancel sets
 * g_abortValue. CProgressMultiDlg adds a total bar and, between Begin and End, swaps the begin,
 * end and step hooks for static functions that reach the open dialog through g_open.
 * InstallProgressWindows registers a factory of DialogWindow and a QtPump for the default hooks,
 * and RemoveProgressWindows undoes it. Create or Begin must come before updates, and DestroyWindow
 * or End re-enables the disabled windows.
 */
#include "gui/progress/CProgressDlg.h"

#include "gui/controls/DialogParts.h"

#include <QApplication>
#include <QByteArray>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace kv {

QString ProgressPercentText(int lower, int upper, int pos)
{
    int percent = 0;
    if (upper != lower) {
        // Widened to long long so the difference times 100 cannot overflow int. Range 0..200 at 50
        // gives 25; a reversed range 100..0 at 25 gives (25 - 100) * 100 / -100 = 75.
        const long long p = (static_cast<long long>(pos) - lower) * 100 / (static_cast<long long>(upper) - lower);
        percent = static_cast<int>(p);
        // Exactly 100 is kept, while values past it wrap: 125 shows as 25. Equal bounds show 0.
        if (percent != 100)
            percent %= 100;
    }
    return QString("%1%").arg(percent);
}

// ---------------------------------------------------------------- pumping events

namespace {

// While a progress dialog pumps events, an Esc key press (to whichever window has the
// focus, the disabled owner too) becomes the abort value and goes no further.
class EscWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Every other event goes on unchanged.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            g_abortValue = kAbortValue;
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Counts nested pumps so the filter is installed once and removed by the outermost pump.
int g_pumpDepth = 0;

} // namespace

void PumpEventsTakingEsc()
{
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no queue to pump.
    if (app == nullptr)
        return;
    static EscWatch watch;
    // Installed for the outermost pump only (an event handled here may pump again).
    struct Depth {
        QCoreApplication* app;
        // Installs and removes the filter around processEvents even when an event handler throws.
        explicit Depth(QCoreApplication* a) : app(a)
        {
            if (g_pumpDepth++ == 0)
                app->installEventFilter(&watch);
        }
        ~Depth()
        {
            if (--g_pumpDepth == 0)
                app->removeEventFilter(&watch);
        }
    } depth(app);
    // Handles the events already waiting and returns; it does not wait for more.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// ---------------------------------------------------------------- one bar

CProgressDlg::CProgressDlg(const QString& caption, QWidget* parent)
    : QDialog(parent), m_status(new QLabel(this)), m_percent(new QLabel(" 0 %", this)),
      m_bar(new QProgressBar(this)), m_cancel(new QPushButton("Cancel", this))
{
    // An empty caption falls back to kDefaultCaption.
    setWindowTitle(caption.isEmpty() ? QString(kDefaultCaption) : caption);
    // Modeless; Create disables the other windows instead.
    setModal(false);
    m_bar->setTextVisible(false);
    m_bar->setRange(m_lower, m_upper);
    m_bar->setValue(m_lower);
    connect(m_cancel, &QPushButton::clicked, this, &CProgressDlg::reject);
}

// Re-enables the windows even when DestroyWindow was never called.
CProgressDlg::~CProgressDlg() { EnableDisabledWindows(); }

void CProgressDlg::EnableDisabledWindows()
{
    // The QPointers skip windows deleted while the operation ran.
    for (const QPointer<QWidget>& window : m_disabled)
        if (window)
            window->setEnabled(true);
    m_disabled.clear();
    // Ends the m_operation state emplaced in Create.
    m_operation.reset();
}

void CProgressDlg::Build(QLayout* extra)
{
    auto* layout = new QVBoxLayout(this);
    if (extra)
        layout->addLayout(extra);
    layout->addWidget(m_status);
    auto* row = new QHBoxLayout;
    row->addWidget(m_bar, 1);
    row->addWidget(m_percent);
    layout->addLayout(row);
    layout->addWidget(m_cancel, 0, Qt::AlignRight);
}

int CProgressDlg::Create(QWidget* parent)
{
    // CProgressMultiDlg lays itself out in its constructor, so only a plain dialog is built here.
    if (!layout())
        Build(nullptr);
    // The parent's top-level window comes first, then OwnerWindow(), then the active window.
    QWidget* owner = parent ? parent->window() : OwnerWindow() ? OwnerWindow() : QApplication::activeWindow();
    if (owner == this)
        owner = nullptr;
    // Every window of the program, not only the owner: a window the owner does not own (the
    // overlay list, say) could otherwise change what the operation is reading.
    m_operation.emplace();
    auto disable = [this](QWidget* window) {
        // Windows already disabled are left out, so they stay disabled afterwards; this also keeps
        // the owner from being listed twice when topLevelWidgets repeats it. Other progress
        // dialogs stay usable.
        if (window && window != this && window->isEnabled() && !qobject_cast<CProgressDlg*>(window)) {
            window->setEnabled(false);
            m_disabled.emplace_back(window);
        }
    };
    disable(owner);
    for (QWidget* window : QApplication::topLevelWidgets())
        disable(window);
    // The dialog stays usable while its owner is disabled, and above it.
    setParent(nullptr, Qt::Dialog);
    KeepAbove(this, owner);
    show();
    // Clears any abort left over from an earlier operation.
    g_abortValue = 0;
    return 1;
}

void CProgressDlg::SetStatus(const QString& text) { m_status->setText(text); }

void CProgressDlg::SetRange(int lower, int upper)
{
    // The bar's range travels as two 16-bit values.
    m_lower = static_cast<int16_t>(lower);
    // 40000 becomes -25536.
    m_upper = static_cast<int16_t>(upper);
    // The bar needs an ordered range, while the percent text keeps the bounds in the given order.
    m_bar->setRange(std::min(m_lower, m_upper), std::max(m_lower, m_upper));
}

void CProgressDlg::PumpEvents() { PumpEventsTakingEsc(); }

int CProgressDlg::SetPos(int pos)
{
    // Pumping first lets Esc or Cancel pressed during the step be seen before the next poll.
    PumpEvents();
    const int previous = m_pos;
    m_pos = pos;
    // The bar is clamped to its range, but the percent text uses the raw position.
    m_bar->setValue(std::clamp(pos, m_bar->minimum(), m_bar->maximum()));
    const QString text = PercentText();
    if (m_percent->text() != text)
        m_percent->setText(text);
    return previous;
}

QString CProgressDlg::PercentText() const { return ProgressPercentText(m_lower, m_upper, m_pos); }

int CProgressDlg::PollCancel()
{
    PumpEvents();
    if (m_cancelled) {
        m_cancelled = false;
        // A Cancel click is reported once; the flag is cleared when read.
        return 1;
    }
    return AbortRequested() ? 1 : 0;
}

void CProgressDlg::reject()
{
    m_cancelled = true;
    // The dialog stays open; the operation learns of the cancel only by polling.
    g_abortValue = kAbortValue;
}

void CProgressDlg::DestroyWindow()
{
    EnableDisabledWindows();
    // Hidden, not deleted: the owner of the dialog deletes it.
    hide();
}

// ---------------------------------------------------------------- two bars

namespace {
// The one dialog the step hooks report to, with the step's granularity and the last percent seen.
CProgressMultiDlg* g_open = nullptr;
int g_granularity = 10;
int g_lastPercent = -1;
} // namespace

CProgressMultiDlg::CProgressMultiDlg(const QString& caption, QWidget* parent)
    : CProgressDlg(caption, parent), m_totalBox(new QGroupBox("Total Progress", this)),
      m_stepBox(new QGroupBox(this)), m_totalPercent(new QLabel(" 0 %", this)), m_totalBar(new QProgressBar(this))
{
    m_totalBar->setRange(0, 100);
    m_totalBar->setValue(0);
    m_totalBar->setTextVisible(false);
    auto* totalRow = new QHBoxLayout(m_totalBox);
    totalRow->addWidget(m_totalBar, 1);
    totalRow->addWidget(m_totalPercent);
    auto* stepRow = new QVBoxLayout(m_stepBox);
    auto* bars = new QHBoxLayout;
    // The base class's bar and percent label move into the step box.
    bars->addWidget(m_bar, 1);
    bars->addWidget(m_percent);
    stepRow->addLayout(bars);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_totalBox);
    layout->addWidget(m_stepBox);
    layout->addWidget(m_status);
    layout->addWidget(m_cancel, 0, Qt::AlignRight);
}

CProgressMultiDlg::~CProgressMultiDlg() { End(); }

CProgressMultiDlg* CProgressMultiDlg::Open() { return g_open; }

int CProgressMultiDlg::Begin(QWidget* parent)
{
    if (!Create(parent))
        return 0;
    // The hooks in force before are kept for End; hook fields other than begin, end and step keep
    // their values.
    m_saved = GetProgressHooks();
    ProgressHooks mine = m_saved;
    mine.begin = HookBegin;
    mine.end = HookEnd;
    mine.step = HookStep;
    SetProgressHooks(mine);
    g_open = this;
    g_granularity = 10;
    // -1 differs from any first percent, so the first step always updates.
    g_lastPercent = -1;
    m_begun = true;
    g_abortValue = 0;
    return 1;
}

void CProgressMultiDlg::End()
{
    // Called from the destructor as well, so a second call does nothing.
    if (!m_begun)
        return;
    m_begun = false;
    ProgressHooks now = GetProgressHooks();
    if (m_saved.begin)
        now.begin = m_saved.begin;
    if (m_saved.end)
        now.end = m_saved.end;
    if (m_saved.step)
        now.step = m_saved.step;
    SetProgressHooks(now);
    // Only this dialog's own registration is cleared.
    if (g_open == this)
        g_open = nullptr;
    DestroyWindow();
}

void CProgressMultiDlg::SetTotalPos(int percent)
{
    PumpEvents();
    // The bar is clamped while the label shows the value given: 120 gives a full bar and "120 %".
    m_totalBar->setValue(std::clamp(percent, 0, 100));
    m_totalPercent->setText(QString("%1 %").arg(percent));
}

void CProgressMultiDlg::SetTotalText(const QString& text) { m_totalBox->setTitle(text); }
int CProgressMultiDlg::TotalPosition() const { return m_totalBar->value(); }
QString CProgressMultiDlg::TotalPercentText() const { return m_totalPercent->text(); }
QString CProgressMultiDlg::StepText() const { return m_stepBox->title(); }

void CProgressMultiDlg::HookBegin(const char* text, int granularity)
{
    if (!g_open)
        return;
    g_open->m_stepBox->setTitle(QString::fromUtf8(text ? text : ""));
    // A granularity outside 1..99 becomes 10.
    g_granularity = (granularity >= 1 && granularity <= 99) ? granularity : 10;
}

void CProgressMultiDlg::HookEnd() {}

int CProgressMultiDlg::HookStep(double done, double total)
{
    if (!g_open)
        return 0;
    const double ratio = done / total * 100.0;
    // A total of zero gives an infinite or NaN ratio, which returns 0 without touching the dialog.
    if (!std::isfinite(ratio))
        return 0;
    const int percent = static_cast<int>(std::clamp(ratio, -2147483648.0, 2147483647.0));
    // A repeated percent returns without pumping events.
    if (percent == g_lastPercent)
        return percent;
    g_lastPercent = percent;
    // Done 30 of total 120 gives 25, which granularity 10 does not divide, so only the returned
    // value changes; 30 would move the bar.
    if (percent % g_granularity == 0)
        g_open->SetPos(percent);
    return percent;
}

// ---------------------------------------------------------------- the default hooks' window

namespace {

QPointer<QWidget> g_owner;

class DialogWindow : public ProgressWindow {
public:
    // The owner comes from the last InstallProgressWindows, or none once it is gone.
    DialogWindow() : m_dlg(new CProgressDlg) { m_dlg->Create(g_owner ? g_owner.data() : nullptr); }
    ~DialogWindow() override
    {
        m_dlg->DestroyWindow();
        delete m_dlg;
    }
    void SetText(const std::string& text) override { m_dlg->SetStatus(QString::fromStdString(text)); }
    void SetPosition(int percent) override { m_dlg->SetPos(percent); }
    // The geometry travels as hexadecimal text, read back by SetPlacement.
    std::string GetPlacement() const override { return m_dlg->saveGeometry().toHex().toStdString(); }
    void SetPlacement(const std::string& placement) override
    {
        m_dlg->restoreGeometry(QByteArray::fromHex(QByteArray::fromStdString(placement)));
    }

private:
    CProgressDlg* m_dlg;
};

std::unique_ptr<ProgressWindow> MakeDialogWindow() { return std::make_unique<DialogWindow>(); }

// Pumps the Qt event queue for the default poll hook: one round of events per poll, with
// an Esc key press taken as the abort value (PumpEventsTakingEsc).
class QtPump : public ProgressEventPump {
public:
    bool EventWaiting() override
    {
        // Right after a PumpOne this reports nothing waiting, once, so a loop of EventWaiting and
        // PumpOne pumps one round per poll.
        if (m_pumped) {
            m_pumped = false;
            return false;
        }
        return true;
    }
    bool WaitingEventIsEscape() override { return AbortRequested(); }
    bool PumpOne() override
    {
        m_pumped = true;
        PumpEventsTakingEsc();
        // False once an abort has been asked for, by Esc or otherwise.
        return !AbortRequested();
    }

private:
    bool m_pumped = false;
};

QtPump* g_pump = nullptr;

} // namespace

void InstallProgressWindows(QWidget* owner)
{
    g_owner = owner;
    SetProgressWindowFactory(MakeDialogWindow);
    // The pump is made once and reused by later installs.
    if (!g_pump)
        g_pump = new QtPump;
    SetProgressEventPump(g_pump);
}

void RemoveProgressWindows()
{
    SetProgressWindowFactory(nullptr);
    SetProgressEventPump(nullptr);
    delete g_pump;
    g_pump = nullptr;
    g_owner = nullptr;
}

} // namespace kv
