/*
 * Helpers shared by the import and export dialogs: a real formatted by FormatC with "%g", the
 * map-edges grid, and a non-native save dialog built from a pipe-separated filter string.
 * ExtendedSaveDialog's constructor fills m_filters and m_extensions in step, so each index names
 * the same filter in both lists. FollowFilter is run on each filterSelected signal and by
 * SetFilterIndex, which turns the chosen filter into the default suffix. FilterIndex and
 * SetFilterIndex count positions from 1.
 */
#include "gui/exchange/ExchangeDialogParts.h"

#include "platform/CLocale.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace kv {

QString FormatReal(double value)
{
    return QString::fromStdString(FormatC("%g", value));
}

QGroupBox* MapEdgesGroup(QWidget* parent, QLineEdit* north, QLineEdit* west, QLineEdit* east, QLineEdit* south)
{
    auto* edges = new QGroupBox("Map Edges (degrees)", parent);
    auto* grid = new QGridLayout(edges);
    grid->addWidget(new QLabel("Top:", edges), 0, 1);
    grid->addWidget(north, 0, 2);
    grid->addWidget(new QLabel("Left:", edges), 1, 0);
    grid->addWidget(west, 1, 1);
    grid->addWidget(new QLabel("Right:", edges), 1, 2);
    grid->addWidget(east, 1, 3);
    grid->addWidget(new QLabel("Bottom:", edges), 2, 1);
    grid->addWidget(south, 2, 2);
    return edges;
}

ExtendedSaveDialog::ExtendedSaveDialog(QWidget* parent, const QString& title, const std::string& filter,
                                       const QString& defaultExtension, const QString& fileName)
    : QFileDialog(parent, title)
{
    // Qt's own dialog has a grid layout, which AddExtraRow extends.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    // "Text|pattern|" pairs; the patterns' ';' become blanks.
    const QStringList parts = QString::fromStdString(filter).split('|');
    // Example: "VRML Files (*.wrl)|*.wrl||" splits into four parts, ending in two empty ones. i =
    // 0 adds the single filter, and at i = 2 the empty text stops the loop. The i + 1 bound also
    // drops a final text that has no pattern part.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString text = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(';', ' ');
        // Qt reads a filter's patterns from its parentheses, so "Images" with "*.bmp;*.jpg"
        // becomes "Images (*.bmp *.jpg)".
        if (!text.contains('('))
            text += " (" + patterns + ")";
        m_filters << text;
        const QString first = patterns.section(' ', 0, 0);
        // One entry is added for every filter, which keeps the two lists aligned. "*.bmp" gives
        // "bmp", while "*.*" or "*" gives an empty extension.
        m_extensions << (first.startsWith("*.") && !first.mid(2).contains('*') && !first.mid(2).contains('?')
                             ? first.mid(2)
                             : QString());
    }
    setNameFilters(m_filters);
    QString suffix = defaultExtension;
    if (suffix.startsWith('.'))
        suffix.remove(0, 1);
    setDefaultSuffix(suffix);
    if (!fileName.isEmpty())
        selectFile(fileName);
    connect(this, &QFileDialog::filterSelected, this, &ExtendedSaveDialog::FollowFilter);
}

void ExtendedSaveDialog::FollowFilter(const QString& nameFilter)
{
    const qsizetype i = m_filters.indexOf(nameFilter);
    // indexOf gives -1 for a filter text that is not one of ours.
    if (i >= 0 && !m_extensions[i].isEmpty())
        setDefaultSuffix(m_extensions[i]);
}

void ExtendedSaveDialog::AddExtraRow(QWidget* row)
{
    // If the layout is not a grid, the row is not added.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(row, grid->rowCount(), 0, 1, grid->columnCount());
}

int ExtendedSaveDialog::FilterIndex() const
{
    // A selection missing from m_filters gives -1 + 1 = 0.
    return static_cast<int>(m_filters.indexOf(selectedNameFilter())) + 1;
}

void ExtendedSaveDialog::SetFilterIndex(int index)
{
    // Positions outside 1..size are ignored. FollowFilter is called directly so that the suffix
    // follows the filter without depending on a signal.
    if (index >= 1 && index <= m_filters.size()) {
        selectNameFilter(m_filters[index - 1]);
        FollowFilter(m_filters[index - 1]);
    }
}

std::string ExtendedSaveDialog::ChosenPath() const
{
    const QStringList files = selectedFiles();
    // Empty when no file is selected.
    return files.isEmpty() ? std::string() : files.front().toStdString();
}

} // namespace kv
