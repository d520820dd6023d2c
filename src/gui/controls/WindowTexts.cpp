#include "gui/controls/WindowTexts.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QVariant>

#include <algorithm>
#include <vector>

namespace kv {

namespace {

constexpr const char* kFittedProperty = "kvTextsFitted";

// Room a heading needs beside its text: the margins on both sides and a sort arrow.
int HeadingRoom(const QHeaderView& header)
{
    const int margin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    const int arrow = header.isSortIndicatorShown() ? header.style()->pixelMetric(QStyle::PM_HeaderMarkSize) : 0;
    return 2 * margin + arrow + 4;
}

bool FitHeadings(QHeaderView& header)
{
    const QAbstractItemModel* model = header.model();
    if (!model || header.orientation() != Qt::Horizontal)
        return false;
    bool changed = false;
    const int count = header.count();
    for (int i = 0; i < count; ++i) {
        if (header.isSectionHidden(i) || header.sectionResizeMode(i) == QHeaderView::Stretch ||
            (header.stretchLastSection() && header.visualIndex(i) == count - 1))
            continue;
        const QString text = model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        const int needed = header.fontMetrics().horizontalAdvance(text) + HeadingRoom(header);
        if (header.sectionSize(i) < needed) {
            header.resizeSection(i, needed);
            changed = true;
        }
    }
    return changed;
}

// The text as a label without a buddy must hold it: key marks dropped, "&&" one '&'.
QString WithoutKeyMark(const QString& text)
{
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        plain += text[i];
    }
    return plain;
}

// The letters of the Alt keys that the visible buttons, group boxes, tabs and labels with a
// buddy of `window` use.
QString UsedKeyLetters(const QWidget* window)
{
    QString used;
    const auto note = [&used](const QString& text) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty())
            used += key.toString().back().toLower();
    };
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window))
            continue;
        if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            note(button->text());
        else if (const auto* group = qobject_cast<const QGroupBox*>(w))
            note(group->title());
        else if (const auto* label = qobject_cast<const QLabel*>(w); label && label->buddy())
            note(label->text());
        else if (const auto* tabs = qobject_cast<const QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                note(tabs->tabText(i));
    }
    return used;
}

} // namespace

// The control a label stands for: the one beside it (to its right, or next in its row or
// column) in the layout that holds it, when that control takes the focus.
QWidget* ControlBeside(const QLabel* label)
{
    const QWidget* parent = label->parentWidget();
    QLayout* top = parent ? parent->layout() : nullptr;
    if (!top)
        return nullptr;
    // The layout that holds the label, searched from the parent's own.
    std::vector<QLayout*> pending{top};
    while (!pending.empty()) {
        QLayout* layout = pending.back();
        pending.pop_back();
        const int index = layout->indexOf(const_cast<QLabel*>(label));
        if (index < 0) {
            for (int i = 0; i < layout->count(); ++i)
                if (QLayout* inner = layout->itemAt(i)->layout())
                    pending.push_back(inner);
            continue;
        }
        QWidget* beside = nullptr;
        if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(index, &row, &column, &rows, &columns);
            if (QLayoutItem* item = grid->itemAtPosition(row, column + columns))
                beside = item->widget();
        } else if (auto* form = qobject_cast<QFormLayout*>(layout)) {
            int row = 0;
            QFormLayout::ItemRole role;
            form->getItemPosition(index, &row, &role);
            if (QLayoutItem* item = form->itemAt(row, QFormLayout::FieldRole))
                beside = item->widget();
        } else if (index + 1 < layout->count()) {
            beside = layout->itemAt(index + 1)->widget();
        }
        return beside && beside->focusPolicy() != Qt::NoFocus ? beside : nullptr;
    }
    return nullptr;
}

bool IsField(const QWidget* w)
{
    if (!w)
        return false;
    if (qobject_cast<const QLineEdit*>(w))
        return !qobject_cast<const QAbstractSpinBox*>(w->parentWidget()) &&
               !qobject_cast<const QComboBox*>(w->parentWidget());
    return qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QTextEdit*>(w);
}

namespace {

bool IsPlainText(const QLabel* label)
{
    const QString text = label->text();
    return label->textFormat() == Qt::PlainText ||
           (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(text));
}

// Where `text` takes its key mark: the first letter (or digit) not in `used` that begins a
// word, else the first one not in `used`; -1 when every one is taken. The letter is added to
// `used`.
qsizetype TakeFreeKeyLetter(const QString& text, QString& used)
{
    for (int pass = 0; pass < 2; ++pass) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            const bool wordStart = i == 0 || !text[i - 1].isLetterOrNumber();
            if (c.unicode() < 128 && c.isLetterOrNumber() && (pass == 1 || wordStart) &&
                !used.contains(c.toLower())) {
                used += c.toLower();
                return i;
            }
        }
    }
    return -1;
}

// GiveFieldKeys for one label, with the letters its window uses so far (which it adds to).
bool GiveFieldKey(QLabel* label, QString& used)
{
    const QString text = label->text();
    if (text.contains('&') || text.trimmed().isEmpty() || !IsPlainText(label))
        return false;
    QWidget* field = label->buddy() ? label->buddy() : ControlBeside(label);
    if (!IsField(field))
        return false;
    const qsizetype pick = TakeFreeKeyLetter(text, used);
    if (pick < 0)
        return false;
    label->setText(text.left(pick) + '&' + text.mid(pick));
    label->setBuddy(field);
    return true;
}

} // namespace

bool GiveFieldKeys(QWidget* window)
{
    QString used = UsedKeyLetters(window);
    bool changed = false;
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->isVisibleTo(window))
            changed |= GiveFieldKey(label, used);
    return changed;
}

bool GiveCancelKey(QWidget* window)
{
    QString used = UsedKeyLetters(window);
    bool changed = false;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (button->text() != QStringLiteral("Cancel"))
            continue;
        const QString text = button->text();
        if (const qsizetype pick = TakeFreeKeyLetter(text, used); pick >= 0) {
            button->setText(text.left(pick) + '&' + text.mid(pick));
            changed = true;
        }
    }
    return changed;
}

bool SettleMnemonic(QLabel* label)
{
    const QString text = label->text();
    if (label->buddy() || !text.contains('&') || label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
        return false;
    if (QWidget* control = ControlBeside(label)) {
        label->setBuddy(control);
        return true;
    }
    label->setText(WithoutKeyMark(text));
    return true;
}

bool FitTexts(QWidget* window)
{
    if (!window)
        return false;
    bool changed = false;
    for (QHeaderView* header : window->findChildren<QHeaderView*>())
        changed |= FitHeadings(*header);

    int width = window->width();
    // Every tab in sight: the tab widget grows by what its bar lacks.
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        const int lacking = tabs->tabBar()->sizeHint().width() + 8 - tabs->width();
        if (lacking > 0 && tabs->isVisibleTo(window))
            width = std::max(width, window->width() + lacking);
    }
    // The title with the title bar's icon and buttons.
    if (window->isWindow()) {
        QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
        titleFont.setBold(true);
        const int bar = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
        const int title = QFontMetrics(titleFont).horizontalAdvance(window->windowTitle()) + 4 * std::max(bar, 18) + 16;
        width = std::max(width, title);
    }
    width = std::min(width, std::max(window->maximumWidth(), window->width()));
    if (width > window->width()) {
        window->resize(width, window->height());
        changed = true;
    }
    return changed;
}

bool WindowTextFitter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show)
        return false;
    if (auto* label = qobject_cast<QLabel*>(watched)) {
        SettleMnemonic(label);
        // A label that shows in a dialog already shown (a page turned to): its key now.
        if (QWidget* window = label->window(); window->property(kFittedProperty).toBool()) {
            QString used = UsedKeyLetters(window);
            GiveFieldKey(label, used);
        }
        return false;
    }
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog || dialog->property(kFittedProperty).toBool())
        return false;
    dialog->setProperty(kFittedProperty, true);
    GiveCancelKey(dialog);
    GiveFieldKeys(dialog);
    FitTexts(dialog);
    return false;
}

} // namespace kv
