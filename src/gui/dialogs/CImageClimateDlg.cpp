/*
 * Lets the user choose a picture that colours land by temperature and rainfall, previews it on a
 * fixed-size chart, and hands the chosen file to the Image Climate shader on OK. The constructor
 * reads the shader's current file and picture. DrawChart fills m_chartImage pixel by pixel. The
 * event filter paints that image into the chart frame and turns mouse positions into the read-out
 * through ShowPoint. Loading a file replaces m_picture and m_picturePath together, so accept can
 * tell whether the path in the edit still matches the picture already read and pass that picture
 * on.
 */
#include "gui/dialogs/CImageClimateDlg.h"

#include "base/DisplayUnits.h"
#include "base/color/ClimateParms.h"
#include "base/MessageService.h"
#include "base/raster/ImageCodecs.h"
#include "gui/controls/DialogData.h"
#include "gui/controls/DialogParts.h"
#include "gui/controls/FileDialogs.h"
#include "platform/CLocale.h"
#include "shading/Shaders.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {

namespace {

// Pairs of description and pattern separated by bars, in the form CMyFileDialog is given them;
// only BMP and JPEG files are offered.
constexpr const char* kImageFilter =
    "Image Files (*.bmp;*.jpg)|*.bmp;*.jpg|Windows BMP Files (*.bmp)|*.bmp|JPEG Files (*.jpg)|*.jpg|All Files "
    "(*.*)|*.*||";

// The climate model the chart uses when the values carry none; it is built once on the first call
// and shared by every dialog.
const ClimateParms& DefaultClimate()
{
    static const ClimateParms climate;
    return climate;
}

} // namespace

CImageClimateDlg::CImageClimateDlg(const ImageClimateValues& v, QWidget* parent)
    : QDialog(parent), values(v), m_path(MakeEdit(this, 5141)), m_grid(MakeCheck(this, 5048, "Show &Grid")),
      m_image(MakeCheck(this, 5638, "Show &Image")), m_chart(new QFrame(this)), m_temperature(MakeLabel(this, 5530, "")),
      m_rainfall(MakeLabel(this, 5448, "")), m_climate(MakeLabel(this, 5636, "")),
      m_temperatureUnit(MakeLabel(this, 5634, IsMetric() ? "C" : "F")),
      m_rainfallUnit(MakeLabel(this, 5633, IsMetric() ? "cm/yr" : "in/yr"))
{
    setWindowTitle("Alternate Climate Coloration");
    SetControlId(m_chart, 5612);
    m_chart->setFixedSize(kChartWidth, kChartHeight);
    m_chart->setMouseTracking(true);
    m_chart->installEventFilter(this);
    auto* load = new QPushButton("&Load Image From Disk...", this);

    auto* readout = new QGridLayout;
    AddRow(readout, MakeLabel(this, 0, "Temperature:"), m_temperature, m_temperatureUnit);
    AddRow(readout, MakeLabel(this, 0, "Rainfall:"), m_rainfall, m_rainfallUnit);
    AddRow(readout, MakeLabel(this, 0, "Climate:"), m_climate);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(MakeLabel(this, 0, "Image File:"));
    pathRow->addWidget(m_path);
    pathRow->addWidget(load);
    auto* checks = new QHBoxLayout;
    checks->addWidget(m_grid);
    checks->addWidget(m_image);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pathRow);
    layout->addWidget(m_chart);
    layout->addLayout(checks);
    layout->addLayout(readout);
    layout->addWidget(MakeButtons(this));

    // With no shader the path stays empty and m_enabled keeps its default of 1, so the dialog
    // opens with no picture and Show Image unchecked.
    std::string path;
    if (values.shader)
        values.shader->GetImage(m_enabled, path);
    // The chart image is created at its fixed size before any drawing, because DrawChart and
    // ShowPoint take width and height from it, not from the constants.
    m_chartImage.Create(kChartWidth, kChartHeight);
    m_path->setText(QString::fromStdString(path));
    if (!path.empty()) {
        // The shader's picture is shown as it is; read again only when the shader has none.
        if (values.shader && values.shader->UsesPictureOf(path))
            m_picture = values.shader->Picture();
        else
            Shader_ImgClimate::ReadPicture(path, m_picture, nullptr);
        if (m_picture) {
            m_picturePath = path;
            m_image->setChecked(true);
        }
    }
    // The chart is drawn once here directly, because the checks' toggled signals are connected
    // only below and setting Show Image above does not redraw.
    DrawChart();

    connect(load, &QPushButton::clicked, this, &CImageClimateDlg::OnLoadClicked);
    connect(m_grid, &QCheckBox::toggled, this, &CImageClimateDlg::DrawChart);
    connect(m_image, &QCheckBox::toggled, this, &CImageClimateDlg::DrawChart);
}

QString CImageClimateDlg::TemperatureText() const { return m_temperature->text(); }
QString CImageClimateDlg::RainfallText() const { return m_rainfall->text(); }
QString CImageClimateDlg::ClimateText() const { return m_climate->text(); }
QString CImageClimateDlg::TemperatureUnit() const { return m_temperatureUnit->text(); }
QString CImageClimateDlg::RainfallUnit() const { return m_rainfallUnit->text(); }

void CImageClimateDlg::DrawChart()
{
    const int w = m_chartImage.GetWidth();
    const int h = m_chartImage.GetHeight();
    const ClimateParms& climate = values.climate ? *values.climate : DefaultClimate();
    // The picture is used only when Show Image is checked and a non-empty picture is loaded;
    // otherwise each pixel takes the model's class colour.
    const bool showImage = m_image->isChecked() && m_picture && !m_picture->IsEmpty();
    // The sizes minus one keep the indices computed below inside the picture, since each chart
    // coordinate stays under its span.
    const double imageWidth1 = showImage ? m_picture->GetWidth() - 1 : 0;
    const double imageHeight1 = showImage ? m_picture->GetHeight() - 1 : 0;
    for (int i = 0; i < h; ++i) {
        // Row i maps to the fraction i/h of the rainfall span, so on the 200-row chart row 100 is
        // 150 cm/yr.
        const double rainfall = static_cast<double>(i) / h * kRainfallSpan;
        for (int j = 0; j < w; ++j) {
            // Column j maps to the fraction j/w of the temperature span above kTemperatureLow: on
            // the 300-column chart, column 150 is 27.7777785 − 17.777779, about 10 C.
            const double temperature = static_cast<double>(j) / w * kTemperatureSpan + kTemperatureLow;
            uint32_t colour;
            if (showImage) {
                // For a picture 101 pixels wide, column 150 gives x = int(27.7777785 × 100 ×
                // 0.018) = int(50.0000013) = 50, the middle column; y scales through the rainfall
                // span the same way.
                const int x = static_cast<int>((temperature - kTemperatureLow) * imageWidth1 * 0.018);
                const int y = static_cast<int>(imageHeight1 * rainfall / kRainfallSpan);
                // Only the low 24 bits of the picture's pixel are kept.
                colour = m_picture->GetPixel(x, y) & 0xFFFFFFu;
            } else {
                // The lookup is given the rainfall and the temperature plus kKelvinOffset, and the
                // class it returns picks the colour from the climate model.
                colour = climate.ClimateColor(
                    ClimateParms::LookupClimateClass(rainfall, temperature + ClimateParms::kKelvinOffset));
            }
            m_chartImage.SetPixelFast(j, i, colour);
        }
    }
    // Grid lines are drawn after the fill so that they overwrite it, in colour 0.
    if (m_grid->isChecked()) {
        for (int k = 0; k <= 20; ++k) {
            // The row for line k works out to int(k × 2.777778 × h × 0.018); with h = 200, k = 1
            // gives int(10.0000008) = 10, so the 21 lines fall every 10 rows.
            const double t = kTemperatureLow + k * 2.777778;
            const int row = static_cast<int>((t - kTemperatureLow) * h * 0.018);
            for (int j = 0; j < w; ++j)
                m_chartImage.SetPixel(j, row, 0);
        }
        for (int r = 0; r <= 300; r += 10) {
            // On a 300-wide chart, column = 300 × r / 300 = r, so the 31 lines fall every 10
            // columns.
            const int col = static_cast<int>(static_cast<double>(w) * r / kRainfallSpan);
            for (int i = 0; i < h; ++i)
                m_chartImage.SetPixel(col, i, 0);
        }
    }
    // This only schedules a repaint; the frame's paint event, caught in eventFilter, copies
    // m_chartImage to the screen.
    m_chart->update();
}

void CImageClimateDlg::ShowPoint(int x, int y)
{
    const int w = m_chartImage.GetWidth();
    const int h = m_chartImage.GetHeight();
    // A point off the chart leaves the read-out as it was.
    if (x < 0 || y < 0 || x >= w || y >= h)
        return;
    const double rainfall = static_cast<double>(y) / h * kRainfallSpan;
    const double temperature = static_cast<double>(x) / w * kTemperatureSpan + kTemperatureLow;
    const bool metric = IsMetric();
    // Metric shows degrees C as computed; otherwise the value is C × 1.8 + 32, so 10 C reads
    // 50.00. Rainfall converts by kInchesPerCm in the same way.
    m_temperature->setText(QString::fromStdString(FormatC("%0.2f", metric ? temperature : temperature * 1.8 + 32.0)));
    m_rainfall->setText(QString::fromStdString(FormatC("%0.2f", metric ? rainfall : rainfall * kInchesPerCm)));
    // This uses the same lookup as the chart's fill, so the named class matches the colour under
    // the mouse when the picture is off.
    m_climate->setText(QString::fromUtf8(ClimateParms::GetClimateName(
        ClimateParms::LookupClimateClass(rainfall, temperature + ClimateParms::kKelvinOffset))));
}

void CImageClimateDlg::LoadImage(const std::string& path)
{
    // A file that does not load leaves the path and the picture as they were.
    std::shared_ptr<const VideoBuffer> picture;
    std::string reason;
    // ReadPicture signals failure with a negative result and fills reason for the message.
    if (Shader_ImgClimate::ReadPicture(path, picture, &reason) < 0) {
        ShowMessage(ImageReadMessage(path, reason));
        return;
    }
    m_path->setText(QString::fromStdString(path));
    m_picture = std::move(picture);
    m_picturePath = path;
    {
        // Drawn once below, not again by the check's own redraw.
        const QSignalBlocker block(m_image);
        m_image->setChecked(true);
    }
    DrawChart();
}

void CImageClimateDlg::OnLoadClicked()
{
    // The file dialog starts from whatever path is in the edit; cancelling, or accepting with no
    // file, changes nothing.
    CMyFileDialog dialog(false, QString(), m_path->text(), kImageFilter, this);
    dialog.setWindowTitle("Select Climate Image File");
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    LoadImage(dialog.selectedFiles().front().toStdString());
}

bool CImageClimateDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Only the chart frame's events are handled here; every other event goes to QDialog's own
    // filter.
    if (watched == m_chart) {
        switch (event->type()) {
        // Mouse tracking, set in the constructor, delivers moves without a button held, so the
        // read-out follows the pointer.
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress: {
            const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
            ShowPoint(p.x(), p.y());
            // Returning true keeps the frame from handling the event itself.
            return true;
        }
        case QEvent::Paint: {
            // The frame has no painting of its own; each paint draws the whole chart image at its
            // origin.
            QPainter painter(m_chart);
            painter.drawImage(0, 0, ToQImage(m_chartImage));
            return true;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CImageClimateDlg::accept()
{
    // An image that does not load keeps the shader's and the dialog open.
    // The picture read for the path shown goes to the shader as it is; a path typed since
    // is read there.
    const std::string path = m_path->text().toStdString();
    std::string reason;
    // m_picture is passed only when it was read from exactly the path now in the edit; any other
    // text passes null.
    std::shared_ptr<const VideoBuffer> picture = path == m_picturePath ? m_picture : nullptr;
    // With no shader nothing is written and OK just closes the dialog; m_enabled goes back
    // unchanged from opening.
    if (values.shader && values.shader->SetImage(m_enabled, path, std::move(picture), &reason) < 0) {
        ShowMessage(ImageReadMessage(path, reason));
        return;
    }
    QDialog::accept();
}

} // namespace kv
