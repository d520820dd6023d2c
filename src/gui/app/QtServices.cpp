#include "gui/app/QtServices.h"

#include "gui/sheets/CSettingsSheet.h"

#include <QApplication>
#include <QDialog>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMessageBox>

namespace kv {

QWidget* QtMessageService::BoxParent() const
{
    // Over the modal dialog in use: a message about a dialog's value stays above that dialog
    // (and the dialogs that opened it), and never brings the main window up over them.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    // Over the sheet or modeless dialog the user works in: when the box closes, the keys go
    // back to it, not to the main window. Not over a floating bar (a tool window that is not
    // a sheet).
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeWindow());
        dialog && dialog->isVisible() &&
        (dialog->windowType() != Qt::Tool || qobject_cast<CSettingsSheet*>(dialog) != nullptr))
        return dialog;
    return m_parent;
}

void QtMessageService::Show(const std::string& text)
{
    if (m_scripted) {
        m_shown.push_back(text);
        return;
    }
    QPointer<QWidget> parent = BoxParent();
    QMessageBox::information(parent, QString::fromUtf8(kTitle), QString::fromStdString(text));
    GiveKeysBack(parent);
}

void QtMessageService::GiveKeysBack(QWidget* parent)
{
    // A window manager may hand the keys to the main window when a box over a sheet closes
    // (a sheet that is a tool window is not given them back by every one): the sheet asks.
    if (parent != nullptr && parent->isVisible() && parent != m_parent && !parent->isActiveWindow())
        parent->activateWindow();
}

int QtMessageService::Ask(const std::string& text, bool withCancel)
{
    if (m_scripted) {
        m_shown.push_back(text);
        if (m_answers.empty())
            return withCancel ? kCancel : kNo;
        const int answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    const QMessageBox::StandardButtons buttons =
        withCancel ? (QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) : (QMessageBox::Yes | QMessageBox::No);
    QPointer<QWidget> parent = BoxParent();
    const auto result =
        QMessageBox::question(parent, QString::fromUtf8(kTitle), QString::fromStdString(text), buttons, QMessageBox::Yes);
    GiveKeysBack(parent);
    return result == QMessageBox::Yes ? kYes : result == QMessageBox::No ? kNo : kCancel;
}

bool QtMessageService::AskYesNo(const std::string& text) { return Ask(text, false) == kYes; }
int QtMessageService::AskYesNoCancel(const std::string& text) { return Ask(text, true); }

void QtMessageService::Script(std::deque<int> answers)
{
    m_scripted = true;
    m_answers = std::move(answers);
}

void QtMessageService::StopScript()
{
    m_scripted = false;
    m_answers.clear();
}

bool QtInputState::IsShiftDown() const
{
    return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
}

bool QtInputState::IsCtrlDown() const
{
    return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
}

bool QtInputState::IsAltDown() const { return QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier; }

void QtInputState::BeginWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
void QtInputState::EndWaitCursor() { QApplication::restoreOverrideCursor(); }

uint64_t QtSeedClock::Counter() const
{
    return static_cast<uint64_t>(QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs());
}

} // namespace kv
