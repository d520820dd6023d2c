// Small builders the parameter dialogs share: labelled edits with their template ids, the
// OK / Cancel (/ Help) row, a bitmap as a Qt image, and the help request.
#pragma once

#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QDialog;
class QDialogButtonBox;
class QGridLayout;
class QImage;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kv {

class VideoBuffer;

QLineEdit* MakeEdit(QWidget* parent, int id);
QLabel* MakeLabel(QWidget* parent, int id, const QString& text);
QComboBox* MakeCombo(QWidget* parent, int id, std::initializer_list<const char*> items);
QCheckBox* MakeCheck(QWidget* parent, int id, const QString& text);

// Adds "label [edit] unit" as the next row of a grid (label or unit may be null).
void AddRow(QGridLayout* grid, QWidget* label, QWidget* field, QWidget* unit = nullptr);

// OK (id 1) and Cancel (id 2) wired to accept and reject; with `help`, a "&Help" button
// (id 9) that calls it.
QDialogButtonBox* MakeButtons(QDialog* dialog, const std::function<void()>& help = {});

// Runs a dialog modally (the exec result). No render of the active view is prepared
// while it is open.
int RunModal(QDialog& dialog);
// RunModal for a dialog that changes nothing while it is up (it edits copies that its
// caller takes afterwards): the render in progress goes on meanwhile, so the map behind it
// is finished and drawn as it grows; it stops again before the caller goes on.
int RunModalOverMap(QDialog& dialog);

// The window that owns the program's modeless windows and progress dialogs: the main
// window once start-up installed it (null before, and in tests without one).
QWidget* OwnerWindow();
void SetOwnerWindow(QWidget* window);
// Keeps the top-level `window` above `owner` at the window system (a transient window)
// without making it a child, so that it stays usable while the owner is disabled.
void KeepAbove(QWidget* window, QWidget* owner);

// A copy of a 32- or 24-bit bitmap (row 0 at the top); a null image for an empty one.
QImage ToQImage(const VideoBuffer& buffer);

// Opens the help window at the topic of a help context (base/HelpService.h).
void OpenHelpContext(int context);

} // namespace kv
