/*
 * Edits a BinaryImportValues through its controls. RefreshControls copies `values` into the
 * controls; it runs at construction, on each show and after a file is chosen. ReadControls parses
 * every control into a copy and replaces `values` only when all pass. It runs on OK, before the
 * file dialog, and when one of the ten number edits loses the focus. The `m_reading` flag keeps
 * the focus changes made by a refusal message from starting a second read. The file dialog is one
 * shared instance kept for the whole run; F1 is swallowed.
 */
#include "gui/exchange/CBinaryImportDlg.h"

#include "gui/controls/DialogData.h"
#include "gui/exchange/ExchangeDialogParts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include <limits>
#include <memory>

namespace kv {

namespace {

constexpr int kIntMax = std::numeric_limits<int>::max();

// The one file dialog of the program's run: it reopens in the folder last used.
QFileDialog& BinaryFileDialog()
{
    // Created on first use, with no parent, and kept until the program ends; reusing one instance
    // is what keeps the last folder.
    static std::unique_ptr<QFileDialog> dialog;
    if (!dialog) {
        dialog = std::make_unique<QFileDialog>(nullptr, "Select Binary Altitude File");
        // Qt's own dialog is used rather than the platform's.
        dialog->setOption(QFileDialog::DontUseNativeDialog, true);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setNameFilters({"Binary Files (*.bin)", "All Files (*)"});
        dialog->setSizeGripEnabled(true);
    }
    return *dialog;
}

QLineEdit* NumberEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setMaximumWidth(110);
    return edit;
}

// Puts the edit and its unit label in one zero-margin row, so a form cell holds both; the stretch
// keeps them at the left.
QWidget* WithUnit(QWidget* parent, QWidget* edit, const char* unit)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(edit);
    row->addWidget(new QLabel(unit, box));
    row->addStretch();
    return box;
}

} // namespace

CBinaryImportDlg::CBinaryImportDlg(QWidget* parent)
    : QDialog(parent),
      m_fileName(new QLineEdit(this)),
      m_sampleType(new QComboBox(this)),
      m_littleEndian(new QCheckBox("LSB First (Intel)", this)),
      m_signed(new QCheckBox("Signed", this)),
      m_lineWidth(NumberEdit(this)),
      m_headerLength(NumberEdit(this)),
      m_wrap(new QCheckBox("Wrap Horizontally", this)),
      m_xStart(NumberEdit(this)),
      m_yStart(NumberEdit(this)),
      m_width(NumberEdit(this)),
      m_height(NumberEdit(this)),
      m_north(NumberEdit(this)),
      m_west(NumberEdit(this)),
      m_east(NumberEdit(this)),
      m_south(NumberEdit(this)),
      m_noData(NumberEdit(this)),
      m_replace(new QCheckBox("Replace", this)),
      m_newValue(NumberEdit(this))
{
    setWindowTitle("Binary Data");
    // The item index is what is stored as `sampleType`, 0 to 3 in this order.
    m_sampleType->addItems({"1 byte", "2 byte", "4 byte", "4 byte, float"});

    auto* fileButton = new QPushButton("...", this);
    fileButton->setMaximumWidth(32);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel("File Name:", this));
    fileRow->addWidget(m_fileName, 1);
    fileRow->addWidget(fileButton);

    auto* format = new QFormLayout;
    format->addRow(m_sampleType);
    format->addRow(m_littleEndian);
    format->addRow(m_signed);
    format->addRow("Line Width:", WithUnit(this, m_lineWidth, "bytes"));
    format->addRow("Header Length:", WithUnit(this, m_headerLength, "bytes"));
    format->addRow(m_wrap);

    auto* window = new QFormLayout;
    window->addRow("X Start:", WithUnit(this, m_xStart, "samples"));
    window->addRow("Y Start:", WithUnit(this, m_yStart, "samples"));
    window->addRow("Width:", WithUnit(this, m_width, "samples"));
    window->addRow("Height:", WithUnit(this, m_height, "samples"));

    QGroupBox* edges = MapEdgesGroup(this, m_north, m_west, m_east, m_south);

    auto* missing = new QFormLayout;
    missing->addRow("No Data:", m_noData);
    missing->addRow(m_replace);
    missing->addRow("New Value:", m_newValue);

    auto* columns = new QHBoxLayout;
    columns->addLayout(format);
    columns->addLayout(window);
    columns->addLayout(missing);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addLayout(columns);
    layout->addWidget(edges);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &CBinaryImportDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(fileButton, &QPushButton::clicked, this, &CBinaryImportDlg::OnFileButton);
    // Only these ten edits read the values on focus-out; the file name, No Data and New Value
    // edits do not.
    for (QLineEdit* edit : {m_lineWidth, m_headerLength, m_xStart, m_yStart, m_width, m_height, m_north, m_west,
                            m_east, m_south})
        edit->installEventFilter(this);
    // Shows the default values; showEvent shows them again after the caller has set `values`.
    RefreshControls();
}

void CBinaryImportDlg::RefreshControls()
{
    const BinaryImportValues& v = values;
    m_fileName->setText(QString::fromStdString(v.fileName));
    // An index outside the list clears the selection: with four items, a `sampleType` of 4 or -1
    // shows -1.
    m_sampleType->setCurrentIndex(v.sampleType >= 0 && v.sampleType < m_sampleType->count() ? v.sampleType : -1);
    m_littleEndian->setChecked(v.littleEndian);
    m_signed->setChecked(v.isSigned);
    m_lineWidth->setText(QString::number(v.lineWidth));
    m_headerLength->setText(QString::number(v.headerLength));
    m_wrap->setChecked(v.wrap);
    m_xStart->setText(QString::number(v.xStart));
    m_yStart->setText(QString::number(v.yStart));
    m_width->setText(QString::number(v.width));
    m_height->setText(QString::number(v.height));
    m_north->setText(FormatReal(v.north));
    m_west->setText(FormatReal(v.west));
    m_east->setText(FormatReal(v.east));
    m_south->setText(FormatReal(v.south));
    m_noData->setText(FormatReal(v.noData));
    m_replace->setChecked(v.replace);
    m_newValue->setText(FormatReal(v.newValue));
}

bool CBinaryImportDlg::ReadControls()
{
    // A refusal's message takes the focus from the edit: that focus-out reads nothing.
    const QScopedValueRollback<bool> reading(m_reading, true);
    // Work on a copy so a refusal leaves `values` unchanged.
    BinaryImportValues v = values;
    // No Data and New Value are parsed into float locals and stored only after every check passes.
    float noData = 0.0f, newValue = 0.0f;
    v.fileName = m_fileName->text().toStdString();
    v.sampleType = m_sampleType->currentIndex();
    v.littleEndian = m_littleEndian->isChecked();
    v.isSigned = m_signed->isChecked();
    v.wrap = m_wrap->isChecked();
    v.replace = m_replace->isChecked();
    using Values = BinaryImportValues;
    constexpr double lat = Values::kMaxLatitude, lon = Values::kMaxLongitude;
    // Offsets and sizes count bytes and samples from the start: none is negative.
    DialogData dx;
    // The `&&` chain stops at the first refusal, top to bottom: a bad line width means no later
    // edit is checked or reported.
    const bool ok = dx.Int(m_lineWidth, v.lineWidth, Values::kMinLineWidth, Values::kMaxLineWidth) &&
                    dx.Int(m_headerLength, v.headerLength, 0, kIntMax) && dx.Int(m_xStart, v.xStart, 0, kIntMax) &&
                    dx.Int(m_yStart, v.yStart, 0, kIntMax) && dx.Int(m_width, v.width, 0, Values::kMaxWindowWidth) &&
                    dx.Int(m_height, v.height, 0, kIntMax) && dx.Double(m_north, v.north, -lat, lat) &&
                    dx.Double(m_west, v.west, -lon, lon) && dx.Double(m_east, v.east, -lon, lon) &&
                    dx.Double(m_south, v.south, -lat, lat) && dx.Float(m_noData, noData) &&
                    dx.Float(m_newValue, newValue);
    if (!ok)
        return false;
    v.noData = noData;
    v.newValue = newValue;
    values = v;
    return true;
}

void CBinaryImportDlg::OnFileButton()
{
    // A refused value keeps the focus on its edit: no file is asked for.
    if (!ReadControls())
        return;
    QFileDialog& dialog = BinaryFileDialog();
    // Cancelling keeps the values that were just read.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    ApplyFile(dialog.selectedFiles().front());
}

void CBinaryImportDlg::ApplyFile(const QString& path)
{
    // ApplyChosenFile updates `values`; RefreshControls then shows the result.
    ApplyChosenFile(values, path.toStdString());
    RefreshControls();
}

void CBinaryImportDlg::showEvent(QShowEvent* event)
{
    // Refreshes before the base show, so the values set by the caller appear at once.
    RefreshControls();
    QDialog::showEvent(event);
}

void CBinaryImportDlg::accept()
{
    if (ReadControls())
        QDialog::accept();
}

bool CBinaryImportDlg::FocusGoesToAButton() const
{
    // While the focus-out is delivered, the application's focus is already the new widget.
    const auto* next = qobject_cast<const QPushButton*>(QApplication::focusWidget());
    // `isAncestorOf` limits this to push buttons inside this dialog; a button in another window
    // does not count.
    return next != nullptr && isAncestorOf(next);
}

bool CBinaryImportDlg::eventFilter(QObject* watched, QEvent* event)
{
    // A number edit that loses the focus takes every value (with validation). Nothing is
    // read here while the values are being read (a refusal's message takes the focus and
    // then gives it back to the edit), when the focus leaves the dialog's window (another
    // window came up or was chosen), or when it goes to one of the dialog's push buttons:
    // OK and the file button read the values themselves, Cancel needs none. So each
    // refusal is told once.
    if (event->type() == QEvent::FocusOut && !m_reading && !FocusGoesToAButton() &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason)
        ReadControls();
    // The event is never consumed; the edit still gets its focus-out.
    return QDialog::eventFilter(watched, event);
}

void CBinaryImportDlg::keyPressEvent(QKeyEvent* event)
{
    // F1 is accepted and dropped, so the base class never handles it.
    if (event->key() == Qt::Key_F1) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace kv
