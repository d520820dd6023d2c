/*
 * A dialog for a sample width and a 16-bit output choice, read from and written back to its public
 * fields width and sixteenBit. The caller sets those fields before showing it. accept copies the
 * controls back only when the width text reads as a whole number from 0 to kMaxWidth, so Cancel or
 * a refused width leaves both fields unchanged.
 */
#include "gui/exchange/CSuperMDRDlg.h"

#include "gui/controls/DialogData.h"
#include "gui/exchange/ExchangeDialogParts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kv {

CSuperMDRDlg::CSuperMDRDlg(const QString& caption, QWidget* parent)
    : QDialog(parent), m_width(new QLineEdit(this)), m_sixteenBit(new QCheckBox("&16-bit Integer Output", this))
{
    setWindowTitle(caption);
    auto* form = new QFormLayout;
    form->addRow("Width (samples):", m_width);
    form->addRow(m_sixteenBit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSuperMDRDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Runs on every show, so a dialog reused after its fields change displays the new values rather
// than the last text typed.
void CSuperMDRDlg::showEvent(QShowEvent* event)
{
    m_width->setText(QString::number(width));
    m_sixteenBit->setChecked(sixteenBit);
    QDialog::showEvent(event);
}

void CSuperMDRDlg::accept()
{
    DialogData dx;
    int w = 0;
    // When the width is refused, returning here keeps the dialog open and leaves both fields as
    // they were.
    if (!dx.Int(m_width, w, 0, kMaxWidth))
        return;
    width = w;
    sixteenBit = m_sixteenBit->isChecked();
    QDialog::accept();
}

} // namespace kv
