/*
 * Edits where an image file sits on the map: the four map edges as real numbers, a pixel window (X
 * and Y start, width, height) and a shaded flag, with the file name shown as a label. Each time
 * the dialog is shown, RefreshControls copies the public fields into the controls. On OK,
 * ReadControls copies them back only if every entry parses, and the dialog stays open otherwise.
 * The opacity slider and its three labels are laid out but hidden on show.
 */
#include "gui/exchange/CBinaryPictureDlg.h"

#include "gui/controls/DialogData.h"
#include "gui/exchange/ExchangeDialogParts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QVBoxLayout>

#include <limits>

namespace kv {

namespace {

// These bounds span the full int range, so a window entry can fail only by not parsing as an
// integer, never by its size.
constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int kIntMax = std::numeric_limits<int>::max();

} // namespace

CBinaryPictureDlg::CBinaryPictureDlg(QWidget* parent)
    : QDialog(parent),
      m_fileName(new QLabel(this)),
      m_north(new QLineEdit(this)),
      m_south(new QLineEdit(this)),
      m_west(new QLineEdit(this)),
      m_east(new QLineEdit(this)),
      m_xStart(new QLineEdit(this)),
      m_yStart(new QLineEdit(this)),
      m_width(new QLineEdit(this)),
      m_height(new QLineEdit(this)),
      m_shaded(new QCheckBox("Shaded", this)),
      m_opacity(new QSlider(Qt::Horizontal, this)),
      m_opacityLabels{new QLabel("Opacity", this), new QLabel("Clear", this), new QLabel("Solid", this)}
{
    setWindowTitle("Image Data");
    // The edge fields go into the shared map-edges group, so this dialog lays them out the same
    // way as the other exchange dialogs.
    QGroupBox* edges = MapEdgesGroup(this, m_north, m_west, m_east, m_south);

    auto* window = new QFormLayout;
    window->addRow("X Start:", m_xStart);
    window->addRow("Y Start:", m_yStart);
    window->addRow("Width:", m_width);
    window->addRow("Height:", m_height);
    window->addRow(m_shaded);

    auto* opacity = new QHBoxLayout;
    opacity->addWidget(m_opacityLabels[0]);
    opacity->addWidget(m_opacityLabels[1]);
    opacity->addWidget(m_opacity);
    opacity->addWidget(m_opacityLabels[2]);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_fileName);
    layout->addWidget(edges);
    layout->addLayout(window);
    layout->addLayout(opacity);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CBinaryPictureDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CBinaryPictureDlg::RefreshControls()
{
    // The fields must be set before the dialog is shown: this runs from showEvent, so anything set
    // afterwards is not displayed.
    m_fileName->setText(QString::fromStdString(fileName));
    m_north->setText(FormatReal(north));
    m_south->setText(FormatReal(south));
    m_west->setText(FormatReal(west));
    m_east->setText(FormatReal(east));
    // Integers are written in plain decimal form, so unedited text reads back through
    // DialogData::Int as the same value.
    m_xStart->setText(QString::number(xStart));
    m_yStart->setText(QString::number(yStart));
    m_width->setText(QString::number(width));
    m_height->setText(QString::number(height));
    m_shaded->setChecked(shaded);
}

bool CBinaryPictureDlg::ReadControls()
{
    DialogData dx;
    double n = 0, s = 0, w = 0, e = 0;
    int x = 0, y = 0, wd = 0, ht = 0;
    // All eight entries are parsed into locals first, and the && chain stops at the first that
    // fails, so one bad entry leaves every member unchanged rather than half-updated.
    if (!(dx.Double(m_north, n) && dx.Double(m_south, s) && dx.Double(m_west, w) && dx.Double(m_east, e) &&
          dx.Int(m_xStart, x, kIntMin, kIntMax) && dx.Int(m_yStart, y, kIntMin, kIntMax) &&
          dx.Int(m_width, wd, kIntMin, kIntMax) && dx.Int(m_height, ht, kIntMin, kIntMax)))
        return false;
    north = n;
    south = s;
    west = w;
    east = e;
    xStart = x;
    yStart = y;
    width = wd;
    height = ht;
    // The shaded flag cannot fail, so it is copied only once the numeric entries have all
    // succeeded.
    shaded = m_shaded->isChecked();
    return true;
}

void CBinaryPictureDlg::showEvent(QShowEvent* event)
{
    // The opacity of an image data surface is not set here.
    m_opacity->hide();
    for (QLabel* label : m_opacityLabels)
        label->hide();
    // The controls are refreshed on every show, so reopening the same dialog object reflects any
    // fields the caller changed in between.
    RefreshControls();
    QDialog::showEvent(event);
}

void CBinaryPictureDlg::accept()
{
    // If a field does not parse, accept simply returns, which keeps the dialog open with the
    // user's text intact.
    if (ReadControls())
        QDialog::accept();
}

} // namespace kv
