/*
 * Asks for the size and JPEG quality of a saved image, working on its own copy of ImageSaveValues
 * that the caller reads after OK. While Keep Main Window Proportions is on, the height field is
 * disabled and the height is recomputed from the width and the main window's proportions. OK
 * checks both sides against the allowed range.
 */
#include "gui/dialogs/CImageSaveParmsDlg.h"

#include "gui/controls/DialogData.h"
#include "gui/controls/DialogParts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace kv {

CImageSaveParmsDlg::CImageSaveParmsDlg(const ImageSaveValues& v, QWidget* parent)
    : QDialog(parent), values(v), m_width(MakeEdit(this, 5571)), m_height(MakeEdit(this, 5264)),
      m_keep(MakeCheck(this, 5284, "Keep Main Window Proportions")), m_quality(new QSlider(Qt::Horizontal, this))
{
    setWindowTitle("Image Save Parameters");
    SetControlId(m_quality, 5437);
    m_width->setText(QString::number(values.width));
    m_height->setText(QString::number(values.height));
    m_keep->setChecked(values.keepProportions);
    // While proportions are kept, the height is computed rather than typed.
    m_height->setEnabled(!values.keepProportions);
    m_quality->setRange(0, 100);
    // Quality is clamped into the slider's range of 0 to 100.
    m_quality->setValue(std::clamp(values.quality, 0, 100));

    auto* grid = new QGridLayout;
    AddRow(grid, MakeLabel(this, 0, "Width:"), m_width);
    AddRow(grid, MakeLabel(this, 0, "Height:"), m_height);
    AddRow(grid, nullptr, m_keep);
    auto* quality = new QGroupBox("JPEG Image Quality", this);
    SetControlId(quality, 5440);
    auto* qualityRow = new QHBoxLayout(quality);
    qualityRow->addWidget(MakeLabel(quality, 5438, "Low"));
    qualityRow->addWidget(m_quality);
    qualityRow->addWidget(MakeLabel(quality, 5439, "High"));
    // The quality group can only be used when the image is a JPEG.
    quality->setEnabled(values.jpeg);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(quality);
    layout->addWidget(MakeButtons(this));
    connect(m_keep, &QCheckBox::toggled, this, &CImageSaveParmsDlg::OnKeepToggled);
}

void CImageSaveParmsDlg::OnKeepToggled()
{
    DialogData dx;
    int width = values.width, height = values.height;
    // The values change only when both fields read as whole numbers; no range is applied here.
    if (!dx.Int(m_width, width) || !dx.Int(m_height, height))
        return;
    values.width = width;
    values.height = height;
    values.keepProportions = m_keep->isChecked();
    m_height->setEnabled(!values.keepProportions);
    if (!values.keepProportions)
        return;
    // The width is made positive and capped at INT_MAX, working in 64 bits.
    const int64_t w = std::min<int64_t>(std::llabs(static_cast<int64_t>(values.width)), INT_MAX);
    values.width = static_cast<int>(w);
    // Without a main window size the height stays as typed.
    if (values.mainWidth != 0) {
        // The product is taken in 64 bits so that it cannot overflow int. For a main window of
        // 800×600 and a width of 1000, the height is 600 × 1000 / 800 = 750. The result is then
        // clamped back into int.
        const int64_t h = static_cast<int64_t>(values.mainHeight) * w / values.mainWidth;
        values.height = static_cast<int>(std::clamp<int64_t>(h, INT_MIN, INT_MAX));
    }
    m_width->setText(QString::number(values.width));
    m_height->setText(QString::number(values.height));
}

void CImageSaveParmsDlg::accept()
{
    // A size no picture may have is refused here, the dialog open on it.
    DialogData dx;
    int width = 0, height = 0;
    // Both sides must lie between kMinSide and kMaxSide, or the values stay as they were.
    if (!dx.Int(m_width, width, ImageSaveValues::kMinSide, ImageSaveValues::kMaxSide) ||
        !dx.Int(m_height, height, ImageSaveValues::kMinSide, ImageSaveValues::kMaxSide))
        return;
    values.width = width;
    values.height = height;
    values.keepProportions = m_keep->isChecked();
    values.quality = m_quality->value();
    QDialog::accept();
}

} // namespace kv
