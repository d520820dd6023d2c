/*
 * Decides whether the focused control keeps a key press for itself or lets an application shortcut
 * act on it. KindOf sorts the focus widget into text, choice or other, and TextKeeps or the choice
 * rule says what that kind keeps. Any key a control does not keep falls to IsMapKey, so the map's
 * navigation keys are kept by every focus except the map and the frame. FocusKeyGuard applies
 * FocusKeepsKey to each ShortcutOverride event, and accepting that event makes Qt deliver the key
 * as an ordinary key press instead of firing the shortcut.
 */
#include "gui/commands/FocusKeys.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace kv {

namespace {

// Text keeps editing keys, Choice keeps arrows and paging keys, and Other keeps only the map keys
// through the fallback in FocusKeepsKey.
enum class FocusKind { Other, Text, Choice };

FocusKind KindOf(const QWidget* focus)
{
    if (qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QTextEdit*>(focus) ||
        qobject_cast<const QPlainTextEdit*>(focus))
        return FocusKind::Text;
    // An editable combo box types like a line edit; a fixed one only steps through its choices.
    if (const auto* combo = qobject_cast<const QComboBox*>(focus))
        return combo->isEditable() ? FocusKind::Text : FocusKind::Choice;
    if (qobject_cast<const QAbstractSpinBox*>(focus))
        return FocusKind::Text;
    if (qobject_cast<const QAbstractSlider*>(focus))
        return FocusKind::Choice;
    // A text edit's viewport has the focus of its edit.
    if (focus && focus->parentWidget() &&
        (qobject_cast<const QTextEdit*>(focus->parentWidget()) ||
         qobject_cast<const QPlainTextEdit*>(focus->parentWidget())))
        return FocusKind::Text;
    return FocusKind::Other;
}

bool IsArrow(int key) { return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down; }

bool IsPaging(int key)
{
    return key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
}

// The map's navigation keys: arrows (Ctrl+arrows move the centre) and Backspace (Zoom Prior).
bool IsMapKey(int key, Qt::KeyboardModifiers mods)
{
    if (IsArrow(key))
        return (mods & ~(Qt::ControlModifier | Qt::ShiftModifier)) == 0;
    return key == Qt::Key_Backspace && mods == Qt::NoModifier;
}

bool TextKeeps(const QKeyEvent& key, Qt::KeyboardModifiers mods)
{
    const int k = key.key();
    // Any Alt or Meta chord goes on to the shortcuts, whatever the key.
    if (mods & (Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (IsArrow(k) || IsPaging(k) || k == Qt::Key_Backspace || k == Qt::Key_Delete)
        return true;
    if (mods & Qt::ControlModifier) {
        switch (k) {
        case Qt::Key_Z: case Qt::Key_Y: case Qt::Key_D: case Qt::Key_A:
        case Qt::Key_C: case Qt::Key_V: case Qt::Key_X: case Qt::Key_Insert:
            return true;
        default:
            return false;
        }
    }
    if (k == Qt::Key_Insert)
        return true; // Shift+Insert pastes
    // Typed text: a printable character (no Enter, Tab or Esc).
    const QString text = key.text();
    // Enter, Tab and Esc produce control characters that fail isPrint, so they are not kept.
    return !text.isEmpty() && text.at(0).isPrint();
}

} // namespace

bool FocusKeepsKey(const QWidget* focus, const QKeyEvent& key, const QWidget* map, const QWidget* frame)
{
    // With no focus, or with the map or frame focused, no key is kept and every shortcut acts.
    if (!focus || focus == map || focus == frame)
        return false;
    // Keypad keys carry KeypadModifier, so a keypad arrow would fail the "no other modifier" tests
    // below without this mask.
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    switch (KindOf(focus)) {
    case FocusKind::Text:
        if (TextKeeps(key, mods))
            return true;
        break;
    case FocusKind::Choice:
        if ((IsArrow(key.key()) || IsPaging(key.key())) && (mods & ~Qt::ShiftModifier) == 0)
            return true;
        break;
    case FocusKind::Other:
        break;
    }
    // Keys the control does not claim are still kept when they are map keys, so the map never
    // moves while another control has the focus.
    return IsMapKey(key.key(), mods);
}

FocusKeyGuard::FocusKeyGuard(QWidget* map, QWidget* frame, QObject* parent)
    : ApplicationFilter(parent), m_map(map), m_frame(frame)
{
}

bool FocusKeyGuard::eventFilter(QObject* watched, QEvent* event)
{
    // Asked of the focus widget first, then of its parents: answered once, for the focus.
    if (event->type() != QEvent::ShortcutOverride || watched != QApplication::focusWidget())
        return false;
    // ShortcutOverride is sent as a QKeyEvent, so the cast holds.
    if (!FocusKeepsKey(QApplication::focusWidget(), *static_cast<QKeyEvent*>(event), m_map, m_frame))
        return false;
    // Accepting marks the override, and returning true stops the event from reaching other
    // filters.
    event->accept();
    return true;
}

} // namespace kv
