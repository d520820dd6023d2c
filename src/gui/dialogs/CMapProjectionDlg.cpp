#include "gui/dialogs/CMapProjectionDlg.h"
#include "base/HelpService.h"

#include "gui/commands/CommandTable.h"
#include "gui/controls/DialogData.h"
#include "projection/MapProject.h"
#include "projection/ProjectionRegistry.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <optional>

namespace kv {

namespace {

enum Field { kLat, kLon, kXOfs, kYOfs, kScale, kLat0, kLat1 };

// The smallest scale taken: a scale must lie above 0.
constexpr float kSmallestScale = FLT_MIN;

// The range a field takes: the centre latitude as the projection keeps it (within its
// largest centre latitude, so what is typed is what is stored and shown again), the centre
// longitude within a half turn, the conic parallels within the poles, a scale above 0 and
// an offset within `offsetLimit`.
struct FieldRange {
    float low, high;
};
FieldRange RangeOf(int field, float offsetLimit)
{
    constexpr auto maxLatitude = static_cast<float>(ProjectionParms::kMaxCentreLatitude);
    switch (field) {
    case kLat: return {-maxLatitude, maxLatitude};
    case kLon: return {-180.0f, 180.0f};
    case kXOfs:
    case kYOfs: return {-offsetLimit, offsetLimit};
    case kScale: return {kSmallestScale, FLT_MAX};
    default: return {-90.0f, 90.0f};
    }
}

// Decimals beyond the usual ones that a scale below 0.1 needs: the fields then keep about four
// digits of the scale and of a position within the view (a scale of 0.00003 is not shown as
// "0.0000", which would read back as no scale at all).
int ExtraDecimals(double scale)
{
    constexpr int kMostExtra = 45; // past the smallest float
    if (!(scale > 0.0) || scale >= 0.1)
        return 0;
    return std::min(kMostExtra, static_cast<int>(std::ceil(-std::log10(scale))) - 1);
}

// The value with `decimals` decimals.
QString Fixed(int decimals, double v)
{
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return QString::fromLatin1(text);
}

} // namespace

CMapProjectionDlg::CMapProjectionDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Map Projection");
    auto* top = new QGridLayout(this);
    m_list = new QListWidget(this);
    top->addWidget(m_list, 0, 0, 4, 1);
    m_previewFrame = new QLabel(this);
    m_previewFrame->setFixedSize(kPreviewWidth + 2, kPreviewHeight + 2);
    m_previewFrame->setFrameShape(QFrame::Box);
    m_previewFrame->installEventFilter(this);
    top->addWidget(m_previewFrame, 0, 1, 1, 2);
    m_type = new QLabel(this);
    m_description = new QLabel(this);
    m_description->setWordWrap(true);
    top->addWidget(m_type, 1, 1, 1, 2);
    top->addWidget(m_description, 2, 1, 1, 2);
    auto* fields = new QGridLayout;
    top->addLayout(fields, 3, 1, 1, 2);
    const char* labels[7] = {"La&t:", "L&on:", "&X Ofs:", "&Y Ofs:", "&Scale:", "Conic Lat&0:", "Conic Lat&1:"};
    for (int k = 0; k < 7; ++k) {
        auto* label = new QLabel(labels[k], this);
        m_edits[static_cast<std::size_t>(k)] = new QLineEdit(this);
        fields->addWidget(label, k, 0);
        fields->addWidget(m_edits[static_cast<std::size_t>(k)], k, 1);
        if (k >= kLat0)
            m_conicLabels[static_cast<std::size_t>(k - kLat0)] = label;
        connect(m_edits[static_cast<std::size_t>(k)], &QLineEdit::textChanged, this, [this, k] { OnEditChanged(k); });
    }
    m_centreMode = new QPushButton("&Center Of Projection", this);
    m_centreMode->setCheckable(true);
    auto* plus = new QPushButton("+", this);
    auto* minus = new QPushButton("-", this);
    auto* fit = new QPushButton("&Fit", this);
    for (QPushButton* b : {m_centreMode, plus, minus, fit})
        b->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addWidget(m_centreMode);
    row->addWidget(plus);
    row->addWidget(minus);
    row->addWidget(fit);
    top->addLayout(row, 4, 0, 1, 3);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    top->addWidget(box, 5, 0, 1, 3);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(box, &QDialogButtonBox::helpRequested, this, [] { ShowHelpContext(kHelpContextBase + 601); });
    connect(plus, &QPushButton::clicked, this, &CMapProjectionDlg::OnZoomIn);
    connect(minus, &QPushButton::clicked, this, &CMapProjectionDlg::OnZoomOut);
    connect(fit, &QPushButton::clicked, this, &CMapProjectionDlg::OnFit);
    connect(m_list, &QListWidget::currentRowChanged, this, &CMapProjectionDlg::OnProjectionSelected);
    m_timer = new QTimer(this);
    m_timer->setInterval(100);
    m_timer->setProperty(kQuietTimerProperty, true);
    connect(m_timer, &QTimer::timeout, this, &CMapProjectionDlg::OnTick);
}

void CMapProjectionDlg::SetSource(SurfMap* world, const LightParms* light)
{
    m_preview.SetSource(world, light);
}

void CMapProjectionDlg::Open()
{
    parms.GetScale(m_values[kScale]);
    parms.GetOffset(m_values[kXOfs], m_values[kYOfs]);
    parms.GetCenter(m_values[kLat], m_values[kLon]);
    parms.GetConicParallels(m_values[kLat0], m_values[kLat1]);
    m_preview.Create(kPreviewWidth, kPreviewHeight);
    m_preview.SetOffMapColour([] {
        const QColor c = QApplication::palette().color(QPalette::Button);
        return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
    }());
    {
        const QSignalBlocker block(m_list);
        m_list->clear();
        ProjectionRegistry& registry = ProjectionRegistry::Get();
        for (int id = registry.FirstId(); id != ProjectionRegistry::kEndId; id = registry.NextId(id)) {
            auto* item = new QListWidgetItem(QString::fromStdString(registry.GetName(id)), m_list);
            item->setData(Qt::UserRole, id);
            if (id == parms.GetProjectionId())
                m_list->setCurrentItem(item);
        }
    }
    m_open = true;
    Apply();
    RefreshTexts();
}

void CMapProjectionDlg::Apply()
{
    parms.SetScale(m_values[kScale]);
    parms.SetCenter(m_values[kLat], m_values[kLon]);
    parms.SetOffset(m_values[kXOfs], m_values[kYOfs]);
    parms.SetConicParallels(m_values[kLat0], m_values[kLat1]);
    m_preview.Restart();
    // The timer runs while the preview has passes to draw (it rests once the preview is
    // complete, until the next change).
    if (m_open && !m_timer->isActive())
        m_timer->start();
}

void CMapProjectionDlg::RefreshTexts()
{
    const int flags = parms.GetProjectionFlags();
    m_type->setText(QString::fromStdString(DescribeProjectionFlags(flags)));
    const MapProject* projection = parms.GetProjection();
    const std::string description = projection ? projection->GetDescription() : std::string();
    m_description->setText(description.empty() ? QString("No Description Available") : QString::fromStdString(description));
    double lat = 0, lon = 0, p0 = 0, p1 = 0;
    parms.GetCenter(lat, lon);
    parms.GetConicParallels(p0, p1);
    const double shown[7] = {lat, lon, m_values[kXOfs], m_values[kYOfs], m_values[kScale], p0, p1};
    const int decimals = 4 + ExtraDecimals(m_values[kScale]);
    m_inEdit = true;
    // Each edit remembers the value it shows: left alone, it gives that value back at OK.
    for (int k = 0; k < 7; ++k)
        ShowNumber(m_edits[static_cast<std::size_t>(k)], shown[k], Fixed(decimals, shown[k]));
    m_inEdit = false;
    const bool conic = (flags & kProjConic) != 0;
    for (int k = kLat0; k <= kLat1; ++k) {
        m_edits[static_cast<std::size_t>(k)]->setEnabled(conic);
        m_conicLabels[static_cast<std::size_t>(k - kLat0)]->setEnabled(conic);
    }
}

void CMapProjectionDlg::RewriteEdits(int except)
{
    const int decimals = 5 + ExtraDecimals(m_values[kScale]);
    m_inEdit = true;
    for (int k = 0; k < 7; ++k)
        if (k != except) {
            const double v = m_values[static_cast<std::size_t>(k)];
            ShowNumber(m_edits[static_cast<std::size_t>(k)], v, Fixed(decimals, v));
        }
    m_inEdit = false;
}

void CMapProjectionDlg::OnEditChanged(int index)
{
    if (m_inEdit)
        return;
    // Read in single precision by the dialogs' reader: a text with anything after its number
    // ("12abc") is no number and changes nothing.
    const std::optional<float> v = ParseFloat(m_edits[static_cast<std::size_t>(index)]->text());
    const FieldRange range = RangeOf(index, static_cast<float>(OffsetLimit()));
    if (v && *v >= range.low && *v <= range.high) {
        m_values[static_cast<std::size_t>(index)] = *v;
        Apply();
    }
    RewriteEdits(index);
}

double CMapProjectionDlg::OffsetLimit()
{
    // The map's nominal rectangle in unit map coordinates: an offset moves the view by at most
    // its larger side either way, so some of the map can still be brought into sight.
    double xmin = 0, ymax = 0, xmax = 0, ymin = 0;
    const double side =
        parms.GetExtents(xmin, ymax, xmax, ymin) == 0 ? std::max(xmax - xmin, ymax - ymin) : 0.0;
    return std::isfinite(side) && side > 0.0 ? side : kDefaultOffsetLimit;
}

void CMapProjectionDlg::OnProjectionSelected(int row)
{
    QListWidgetItem* item = m_list->item(row);
    if (item == nullptr)
        return;
    parms.SetProjection(item->data(Qt::UserRole).toInt());
    Apply();
    RefreshTexts();
}

void CMapProjectionDlg::OnZoomIn()
{
    m_values[kScale] *= 0.5;
    Apply();
    RefreshTexts();
}

void CMapProjectionDlg::OnZoomOut()
{
    m_values[kScale] *= 2.0;
    Apply();
    RefreshTexts();
}

void CMapProjectionDlg::OnFit()
{
    m_values[kScale] = 1.0;
    m_values[kXOfs] = 0.00001;
    m_values[kYOfs] = 0.0;
    m_values[kLat] = 0.0;
    m_values[kLon] = 0.0;
    Apply();
    RefreshTexts();
}

void CMapProjectionDlg::BeginDrag(int x, int y)
{
    m_dragging = true;
    m_startX = x;
    m_startY = y;
    m_dragStart = {m_values[kLat], m_values[kLon], m_values[kXOfs], m_values[kYOfs]};
}

void CMapProjectionDlg::DragTo(int x, int y)
{
    if (!m_dragging)
        return;
    const double unit = std::max(1, m_preview.SmallerSide());
    const double dx = m_values[kScale] * (x - m_startX) / unit;
    const double dy = m_values[kScale] * (y - m_startY) / unit;
    if (m_centreMode->isChecked()) {
        m_values[kLat] = m_dragStart[0] + dy * 180.0;
        m_values[kLon] = m_dragStart[1] - dx * 360.0;
    } else {
        m_values[kXOfs] = m_dragStart[2] + dx * 2.0;
        m_values[kYOfs] = m_dragStart[3] + dy * 2.0;
    }
    Apply();
    RefreshTexts();
}

void CMapProjectionDlg::EndDrag(bool shiftHeld)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    if (shiftHeld) {
        m_values[kLat] = m_dragStart[0];
        m_values[kLon] = m_dragStart[1];
        m_values[kXOfs] = m_dragStart[2];
        m_values[kYOfs] = m_dragStart[3];
        Apply();
        RefreshTexts();
    }
}

void CMapProjectionDlg::OnTick()
{
    if (m_inTick)
        return;
    if (m_preview.Complete()) {
        m_timer->stop();
        return;
    }
    m_inTick = true;
    if (!m_preview.Step(parms)) {
        // Nothing to draw (no world to show): nothing to wait for.
        m_timer->stop();
    } else {
        const VideoBuffer& image = m_preview.Image();
        QImage picture(image.GetWidth(), image.GetHeight(), QImage::Format_RGB32);
        for (int row = 0; row < image.GetHeight(); ++row) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(row));
            for (int col = 0; col < image.GetWidth(); ++col) {
                const uint32_t p = image.GetPixel(col, row);
                line[col] = qRgb(p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF);
            }
        }
        m_previewFrame->setPixmap(QPixmap::fromImage(picture));
    }
    if (m_preview.Complete())
        m_timer->stop();
    m_inTick = false;
}

bool CMapProjectionDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_previewFrame) {
        const bool isMouse = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
                             event->type() == QEvent::MouseButtonRelease;
        if (!isMouse)
            return QDialog::eventFilter(watched, event);
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint p = mouse->position().toPoint() - QPoint(1, 1);
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            BeginDrag(p.x(), p.y());
            return true;
        }
        if (event->type() == QEvent::MouseMove && m_dragging) {
            DragTo(p.x(), p.y());
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
            EndDrag((mouse->modifiers() & Qt::ShiftModifier) != 0);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CMapProjectionDlg::accept()
{
    // The values were taken as they were typed; here a typed text that is no number, or lies
    // outside its field's range, keeps the dialog open on its edit. An edit still showing the
    // value the dialog wrote into it gives that value back.
    const float limit = static_cast<float>(OffsetLimit());
    DialogData dx;
    for (int k = 0; k < 7; ++k) {
        QLineEdit* edit = m_edits[static_cast<std::size_t>(k)];
        float value = 0.0f;
        if (!edit->isEnabled() || ShownNumber(edit))
            continue;
        const FieldRange range = RangeOf(k, limit);
        if (!dx.Float(edit, value, range.low, range.high))
            return;
    }
    QDialog::accept();
}

int CMapProjectionDlg::exec()
{
    Open();
    return QDialog::exec();
}

void CMapProjectionDlg::done(int result)
{
    m_open = false;
    m_timer->stop();
    QDialog::done(result);
}

} // namespace kv
