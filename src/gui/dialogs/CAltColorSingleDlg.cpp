/*
 * Edits one colour-to-altitude entry in a modal dialog. exec fills the fields from the public
 * `entry`, OK parses them back into it, and Cancel leaves `entry` as it was. The type combo
 * decides which fields are enabled and how they are labelled, and a click on the swatch opens the
 * system colour chooser. AltColorDialogEditor::Edit copies an entry into a fresh dialog and back
 * out again, and InstallAltColorEditor registers one static instance of that editor through
 * SetAltColorEditor.
 */
#include "gui/dialogs/CAltColorSingleDlg.h"
#include "base/HelpService.h"

#include "base/MessageService.h"
#include "base/color/ColorChooser.h"
#include "document/AltColorGenerate.h"
#include "gui/controls/DialogData.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPixmap>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace kv {

namespace {

// Parses with the C locale, so the decimal point is always a dot whatever the user's locale.
// Magnitudes beyond 3.4e38 are refused because StoreControls narrows every value to float. On
// failure it shows a message, focuses and selects the field, and leaves `value` untouched.
bool TakeFinite(QLineEdit* edit, double& value)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(edit->text().trimmed(), &ok);
    if (ok && std::isfinite(v) && std::fabs(v) <= 3.4e38) {
        value = v;
        return true;
    }
    ShowMessage("Please enter a number.");
    edit->setFocus();
    edit->selectAll();
    return false;
}

// Uses up to `digits` significant digits in the C locale. For example, 0.1f widened to double
// prints as "0.1" at 6 digits instead of its long binary expansion.
QString Significant(double v, int digits)
{
    return QLocale::c().toString(v, 'g', digits);
}

} // namespace

CAltColorSingleDlg::CAltColorSingleDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Color to Altitude Correspondence");
    // Defaults until a caller assigns `entry`. Colour 255 is pure red as Redraw decodes colours,
    // with red in the low byte.
    entry.color = 255;
    entry.altitude = entry.altitude2 = 0;
    entry.roughness = entry.exponent = 0;
    entry.kind = 0;
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    top->addLayout(grid);
    m_swatch = new QLabel(this);
    m_swatch->setFixedSize(48, 24);
    // The filter lets the plain label act as a button (see eventFilter).
    m_swatch->installEventFilter(this);
    m_hex = new QLabel("FFFFFF", this);
    grid->addWidget(m_swatch, 0, 0);
    grid->addWidget(m_hex, 0, 1);
    m_altitudeLabel = new QLabel("Altitude:", this);
    m_altitude = new QLineEdit(this);
    m_maxLabel = new QLabel("Max:", this);
    m_max = new QLineEdit(this);
    m_type = new QComboBox(this);
    m_type->addItems({"Basin", "Contour", "Peak", "None"});
    m_roughness = new QLineEdit(this);
    m_exponent = new QLineEdit(this);
    grid->addWidget(m_altitudeLabel, 1, 0);
    grid->addWidget(m_altitude, 1, 1);
    grid->addWidget(m_maxLabel, 2, 0);
    grid->addWidget(m_max, 2, 1);
    grid->addWidget(new QLabel("Type:", this), 3, 0);
    grid->addWidget(m_type, 3, 1);
    grid->addWidget(new QLabel("Roughness:", this), 4, 0);
    grid->addWidget(m_roughness, 4, 1);
    grid->addWidget(new QLabel("Exponent:", this), 5, 0);
    grid->addWidget(m_exponent, 5, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAltColorSingleDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CAltColorSingleDlg::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { ShowHelpContext(kHelpContextBase + 3010); });
    // `activated` fires only on a user's choice, not on the setCurrentIndex in LoadControls.
    connect(m_type, &QComboBox::activated, this, &CAltColorSingleDlg::OnTypeChanged);
}

void CAltColorSingleDlg::LoadControls()
{
    m_altitude->setText(DoubleText(entry.altitude));
    m_max->setText(DoubleText(entry.altitude2));
    // A kind outside 0 to 3 is shown as Contour, so the combo always has a selection. The shown
    // kind only reaches `entry` through StoreControls.
    m_type->setCurrentIndex(entry.kind >= 0 && entry.kind <= 3 ? entry.kind : AltColor::kContour);
    m_roughness->setText(Significant(entry.roughness, 6));
    m_exponent->setText(Significant(entry.exponent, 6));
    Redraw();
}

bool CAltColorSingleDlg::StoreControls()
{
    double altitude = 0, max = 0, roughness = 0, exponent = 0;
    // Parsing stops at the first bad field. `entry` changes only when all four fields parse, so a
    // refused OK leaves it exactly as it was.
    if (!TakeFinite(m_altitude, altitude) || !TakeFinite(m_max, max) || !TakeFinite(m_roughness, roughness) ||
        !TakeFinite(m_exponent, exponent))
        return false;
    entry.altitude = static_cast<float>(altitude);
    entry.altitude2 = static_cast<float>(max);
    // The combo index is stored as the kind, so the item order set in the constructor must stay in
    // step with AltColor's kind constants, which Redraw compares against.
    entry.kind = m_type->currentIndex();
    entry.roughness = static_cast<float>(roughness);
    entry.exponent = static_cast<float>(exponent);
    return true;
}

void CAltColorSingleDlg::Redraw()
{
    // Reads the combo rather than `entry.kind`, so the layout follows a type just chosen even when
    // StoreControls refused the numbers.
    const int kind = m_type->currentIndex();
    // Contour uses a single altitude, so Max is disabled for it. Exponent is only enabled for
    // Basin and Peak.
    m_max->setEnabled(kind != AltColor::kContour);
    m_maxLabel->setEnabled(kind != AltColor::kContour);
    m_exponent->setEnabled(kind == AltColor::kBasin || kind == AltColor::kPeak);
    if (kind == AltColor::kBasin) {
        m_altitudeLabel->setText("Base Alt:");
        m_maxLabel->setText("Low Alt:");
    } else if (kind == AltColor::kPeak) {
        m_altitudeLabel->setText("Base Alt:");
        m_maxLabel->setText("High Alt:");
    } else {
        m_altitudeLabel->setText("Altitude:");
        m_maxLabel->setText("");
    }
    m_hex->setText(QString::fromStdString(AltColorHexText(entry.color)));
    QPixmap swatch(m_swatch->size());
    // Colour layout is red in bits 0 to 7, green in bits 8 to 15 and blue in bits 16 to 23. For
    // example, 0x00FF00 is green.
    swatch.fill(QColor(entry.color & 0xFF, (entry.color >> 8) & 0xFF, (entry.color >> 16) & 0xFF));
    QPainter painter(&swatch);
    painter.setPen(Qt::black);
    // A one-pixel black frame drawn just inside the pixmap's edges.
    painter.drawRect(0, 0, swatch.width() - 1, swatch.height() - 1);
    painter.end();
    m_swatch->setPixmap(swatch);
}

void CAltColorSingleDlg::OnTypeChanged()
{
    // Writes the typed numbers into `entry` before relabelling. If one doesn't parse, a message
    // appears and `entry` keeps its previous values, but the new type still changes the layout.
    StoreControls();
    Redraw();
}

void CAltColorSingleDlg::OnSwatchClicked()
{
    // The top byte is masked off both before and after the chooser, so only a 24-bit colour is
    // ever stored.
    uint32_t colour = entry.color & 0xFFFFFF;
    if (GetColorChooser().PickSystemColor(colour)) {
        entry.color = colour & 0xFFFFFF;
        Redraw();
    }
}

bool CAltColorSingleDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_swatch) {
        if (event->type() == QEvent::Enter)
            m_swatch->setCursor(Qt::CrossCursor);
        if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            OnSwatchClicked();
            // Returning true consumes the left press, so the label itself never sees it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CAltColorSingleDlg::accept()
{
    // When a field doesn't parse, the dialog stays open with that field selected.
    if (StoreControls())
        QDialog::accept();
}

int CAltColorSingleDlg::exec()
{
    // The controls are filled from `entry` here, so `entry` must be set before exec, as Edit does.
    LoadControls();
    return QDialog::exec();
}

// Returns 1 when accepted, with `shown` updated, and 2 when cancelled, with `shown` untouched. The
// bool parameter is ignored.
int AltColorDialogEditor::Edit(AltColor& shown, bool)
{
    CAltColorSingleDlg dialog;
    dialog.entry = shown;
    if (dialog.exec() != QDialog::Accepted)
        return 2;
    shown = dialog.entry;
    return 1;
}

void InstallAltColorEditor()
{
    // Static, so the pointer handed to SetAltColorEditor stays valid for the rest of the program.
    static AltColorDialogEditor editor;
    SetAltColorEditor(&editor);
}

} // namespace kv
