/*
 * Implements the Background Settings dialog and HatchSwatch, a widget that renders one hatch style
 * into an off-screen VideoBuffer and paints it. The dialog keeps its whole state in the public
 * `values`. Pattern clicks and colour clicks change `values`, then Repaint pushes it to the two
 * colour swatches, the preview and all six pattern swatches. This way the pattern swatches always
 * frame exactly the current pattern. The pattern swatches sit three to a row.
 */
#include "gui/dialogs/CBackgroundDlg.h"

#include "base/color/CColorList.h"
#include "base/raster/VideoBuffer.h"
#include "gui/controls/ColorSwatch.h"
#include "gui/controls/DialogData.h"
#include "gui/controls/DialogParts.h"
#include "view/ViewLayers.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QVBoxLayout>

#include <algorithm>

namespace kv {

HatchSwatch::HatchSwatch(int style, uint32_t lineColour, uint32_t background, QWidget* parent)
    : QWidget(parent), m_style(style), m_line(lineColour), m_background(background)
{
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(32, 24);
}

void HatchSwatch::Set(int style, uint32_t lineColour, uint32_t background)
{
    m_style = style;
    m_line = lineColour;
    m_background = background;
    update();
}

QImage HatchSwatch::Picture() const
{
    VideoBuffer tile;
    // The buffer is rebuilt at the widget's current size on every paint. Width and height are
    // raised to at least 1 so a collapsed widget never asks for an empty buffer. If Create fails,
    // an empty image is returned and nothing is drawn.
    if (tile.Create(std::max(1, width()), std::max(1, height())) != 0)
        return QImage();
    FillHatch(tile, m_style, m_line, m_background);
    return ToQImage(tile);
}

void HatchSwatch::SetSelected(bool selected)
{
    // Skips the repaint when nothing changed, since Repaint sets the selection of all six swatches
    // every time.
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void HatchSwatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, Picture());
    // The pattern chosen: framed in the selection colour.
    if (m_selected) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 3));
        // Inset so the 3-pixel pen stays inside the widget.
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

void HatchSwatch::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
    // The base handler still runs after the signal is emitted.
    QWidget::mousePressEvent(event);
}

CBackgroundDlg::CBackgroundDlg(const BackgroundValues& v, QWidget* parent)
    : QDialog(parent), values(v), m_foreground(new ColorSwatch(this, v.foreground)),
      m_background(new ColorSwatch(this, v.background)), m_preview(new HatchSwatch(0, 0, 0, this))
{
    setWindowTitle("Background Settings");
    // Clamped so a stored index outside 0 to 5 still selects a real swatch.
    values.pattern = std::clamp(values.pattern, 0, kPatternCount - 1);
    // The pattern swatches draw in the system's menu text colour on its window colour.
    const uint32_t menuText = FromQColor(palette().color(QPalette::Active, QPalette::WindowText));
    const uint32_t window = FromQColor(palette().color(QPalette::Active, QPalette::Base));
    auto* patterns = new QGridLayout;
    for (int i = 0; i < kPatternCount; ++i) {
        m_patterns[i] = new HatchSwatch(i, menuText, window, this);
        SetControlId(m_patterns[i], kFirstPatternControl + i);
        // Three per row: for example, index 4 lands in row 1, column 1.
        patterns->addWidget(m_patterns[i], i / 3, i % 3);
        // `i` is captured by value, so each swatch reports its own index.
        connect(m_patterns[i], &HatchSwatch::clicked, this, [this, i] { OnPatternClicked(i); });
    }
    SetControlId(m_foreground, 5207);
    SetControlId(m_background, 5025);
    SetControlId(m_preview, 5435);
    // The preview uses the arrow cursor instead of HatchSwatch's pointing hand, because its
    // clicked signal is never connected.
    m_preview->setCursor(Qt::ArrowCursor);
    m_preview->setMinimumSize(96, 64);
    auto* colours = new QGridLayout;
    AddRow(colours, new QLabel("&Foreground Color", this), m_foreground);
    AddRow(colours, new QLabel("&Background Color", this), m_background);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Pattern", this));
    layout->addLayout(patterns);
    layout->addLayout(colours);
    layout->addWidget(m_preview);
    layout->addWidget(MakeButtons(this));
    connect(m_foreground, &ColorSwatch::clicked, this, [this] { OnColorClicked(true); });
    connect(m_background, &ColorSwatch::clicked, this, [this] { OnColorClicked(false); });
    // Runs once here so the swatches show `values` and the framed pattern before the first show.
    Repaint();
}

void CBackgroundDlg::OnPatternClicked(int index)
{
    // Indexes outside the six patterns are ignored.
    if (index < 0 || index >= kPatternCount)
        return;
    values.pattern = index;
    Repaint();
}

void CBackgroundDlg::OnColorClicked(bool foreground)
{
    uint32_t& colour = foreground ? values.foreground : values.background;
    // The picker edits the chosen field of `values` in place through the reference. Repaint then
    // runs whether or not a colour was picked.
    PickColorByShift(colour);
    Repaint();
}

void CBackgroundDlg::Repaint()
{
    m_foreground->SetColor(values.foreground);
    m_background->SetColor(values.background);
    m_preview->Set(values.pattern, values.foreground, values.background);
    for (int i = 0; i < kPatternCount; ++i)
        m_patterns[i]->SetSelected(i == values.pattern);
}

} // namespace kv
