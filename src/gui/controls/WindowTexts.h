// Windows whose texts read right from the first show:
// - a label never shows a literal '&': a label with a key letter ("&Width:") and no buddy
//   takes the control beside it in its layout as its buddy, or, with none there, drops the
//   key mark ("&&" stays one '&');
// - a "Cancel" button, and a label that names a field, has an Alt key;
// - a dialog is at least as wide as its title (with room for the title bar's icon and
//   buttons) and as all its tabs, and every list heading fits its text.
#pragma once

#include "gui/controls/ApplicationFilter.h"

#include <QObject>

class QLabel;
class QWidget;

namespace kv {

// The control a label stands for: the one beside it (to its right, or next in its row or
// column) in the layout that holds it, when that control takes the focus; else null.
QWidget* ControlBeside(const QLabel* label);
// True for a control a label can name for typing or choosing a value: an edit, a spin box,
// a combo box, a slider.
bool IsField(const QWidget* w);
// Gives each label that names a field (its buddy, or the field beside it) without a key
// letter one that no other control in sight uses, the first letter of a word where one is
// free, and the field as its buddy; true when anything changed.
bool GiveFieldKeys(QWidget* window);
// Gives each "Cancel" button of `window` an Alt key: the first of its letters that no other
// control in sight uses; true when anything changed.
bool GiveCancelKey(QWidget* window);
// Gives the label its buddy or drops its key mark, as above; true when anything changed.
bool SettleMnemonic(QLabel* label);
// Widens `window` and its heading columns as above; true when anything changed.
bool FitTexts(QWidget* window);

// Installed on the application: SettleMnemonic for each label as it shows, GiveCancelKey,
// GiveFieldKeys and FitTexts for each dialog the first time it shows, and a key for each
// label that shows later in a dialog already shown (a page turned to).
class WindowTextFitter : public ApplicationFilter {
    Q_OBJECT
public:
    explicit WindowTextFitter(QObject* parent = nullptr) : ApplicationFilter(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace kv
