// Pieces the import and export dialogs share: reals shown in the C locale, the map-edges
// group and save-file dialogs with extra controls.
#pragma once

#include <QFileDialog>
#include <QString>

#include <string>

class QGroupBox;
class QLineEdit;
class QWidget;

namespace kv {

// A real as the dialogs show it ("%g"). Numbers are read through the dialogs' one reader
// (gui/controls/DialogData.h).
QString FormatReal(double value);

// The group "Map Edges (degrees)": "Top:" above, "Left:" and "Right:" beside each other,
// "Bottom:" below, around the four given edits.
QGroupBox* MapEdgesGroup(QWidget* parent, QLineEdit* north, QLineEdit* west, QLineEdit* east, QLineEdit* south);

// A save-file dialog in Qt's own (non-native) form, so that controls can be added below
// its file list. `filter` is "Text|pattern|Text|pattern|...||"; the overwrite prompt is on.
class ExtendedSaveDialog : public QFileDialog {
    Q_OBJECT
public:
    ExtendedSaveDialog(QWidget* parent, const QString& title, const std::string& filter,
                       const QString& defaultExtension, const QString& fileName);
    // Adds a row of extra controls under the dialog's own.
    void AddExtraRow(QWidget* row);
    // The chosen filter's position, from 1.
    int FilterIndex() const;
    void SetFilterIndex(int index);
    // The chosen path (after OK).
    std::string ChosenPath() const;

private:
    // A name typed without an extension takes that of the filter shown (its first
    // pattern "*.ext"; the default extension stays for a filter without one).
    void FollowFilter(const QString& nameFilter);

    QStringList m_filters;
    QStringList m_extensions;
};

} // namespace kv
