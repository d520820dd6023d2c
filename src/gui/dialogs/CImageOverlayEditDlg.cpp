/*
 * Edits an ImageOverlay in a dialog that works on its member copy. Exec fills the controls from
 * copy, OK parses them back, and OverlayEditDialogRunner::Edit copies the overlay in and, only
 * after OK, back out. Values pass through OverlayEditFields: OverlayFieldsFrom reads them and
 * ApplyOverlayFields writes them, each given the metric setting. The import buttons change copy at
 * once and then reload every control, while export writes copy's pixels to a file. The altitude
 * fields are enabled to suit the chosen display mode.
 */
#include "gui/dialogs/CImageOverlayEditDlg.h"
#include "base/HelpService.h"

#include "base/DisplayUnits.h"
#include "base/MessageService.h"
#include "base/raster/VideoBuffer.h"
#include "exchange/OverlayImageFiles.h"
#include "gui/controls/DialogData.h"
#include "gui/dialogs/FileChoice.h"
#include "gui/exchange/ExchangeDialogParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cerrno>

namespace kv {

namespace {

// Description and pattern pairs for the file chooser; BMP, JPEG and PNG are offered for import.
constexpr char kImageFilter[] = "Image Files (*.bmp;*.jpg;*.png)|*.bmp;*.jpg;*.png|Windows BMP Files (*.bmp)|*.bmp|"
                                "JPEG Files (*.jpg)|*.jpg|PNG Files (*.png)|*.png|All Files (*.*)|*.*||";

} // namespace

CImageOverlayEditDlg::CImageOverlayEditDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Edit Image Overlay");
    auto* top = new QVBoxLayout(this);
    auto* form = new QGridLayout;
    top->addLayout(form);
    m_visible = new QCheckBox("&Visible", this);
    m_name = new QLineEdit(this);
    m_width = new QLineEdit(this);
    m_height = new QLineEdit(this);
    form->addWidget(m_visible, 0, 0);
    form->addWidget(new QLabel("&Name:", this), 1, 0);
    form->addWidget(m_name, 1, 1, 1, 3);
    auto* size = new QGroupBox("Size (samples)", this);
    auto* sizeGrid = new QGridLayout(size);
    sizeGrid->addWidget(new QLabel("&Width:", size), 0, 0);
    sizeGrid->addWidget(m_width, 0, 1);
    sizeGrid->addWidget(new QLabel("&Height:", size), 0, 2);
    sizeGrid->addWidget(m_height, 0, 3);
    form->addWidget(size, 2, 0, 1, 4);

    m_opacity = new QSlider(Qt::Horizontal, this);
    m_opacity->setRange(0, 255);
    m_opacityText = new QLabel(this);
    form->addWidget(new QLabel("Opacity:", this), 3, 0);
    form->addWidget(new QLabel("Clear", this), 3, 1);
    form->addWidget(m_opacity, 3, 2);
    form->addWidget(new QLabel("Solid", this), 3, 3);
    form->addWidget(m_opacityText, 3, 4);

    m_mode = new QComboBox(this);
    // The list order is the mode's stored number: LoadControls and StoreControls use the combo
    // index directly, and UpdateEnabling compares it with kOverlayHardRange and kOverlaySoftRange.
    m_mode->addItems({"Always Show Overlay", "Show only if above water (Land)", "Show only if below water (Sea)",
                      "Show only if in Hard-Edged Altitude Range", "Show only if in Soft-Edged Altitude Range"});
    form->addWidget(m_mode, 4, 0, 1, 4);

    m_north = new QLineEdit(this);
    m_west = new QLineEdit(this);
    m_east = new QLineEdit(this);
    m_south = new QLineEdit(this);
    form->addWidget(MapEdgesGroup(this, m_north, m_west, m_east, m_south), 5, 0, 1, 4);
    m_screen = new QCheckBox("Define in Screen Coordinates", this);
    form->addWidget(m_screen, 6, 0, 1, 4);

    // Indices 0 to 3 run soft low, hard low, hard high, soft high, the same order LoadControls and
    // StoreControls use for their altitude arrays.
    const char* altLabels[4] = {"Soft Low:", "Hard Low:", "Hard High:", "Soft High:"};
    for (int k = 0; k < 4; ++k) {
        m_altLabel[k] = new QLabel(altLabels[k], this);
        m_alt[k] = new QLineEdit(this);
        m_unit[k] = new QLabel(this);
        form->addWidget(m_altLabel[k], 7 + k, 0);
        form->addWidget(m_alt[k], 7 + k, 1);
        form->addWidget(m_unit[k], 7 + k, 2);
    }

    auto* files = new QHBoxLayout;
    auto* importColor = new QPushButton("&Import Color Image", this);
    auto* importOpacity = new QPushButton("Import &Opacity Image", this);
    auto* exportImage = new QPushButton("E&xport Image", this);
    files->addWidget(importColor);
    files->addWidget(importOpacity);
    files->addWidget(exportImage);
    top->addLayout(files);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    top->addWidget(buttons);

    connect(importColor, &QPushButton::clicked, this, &CImageOverlayEditDlg::OnImportColor);
    connect(importOpacity, &QPushButton::clicked, this, &CImageOverlayEditDlg::OnImportOpacity);
    connect(exportImage, &QPushButton::clicked, this, &CImageOverlayEditDlg::OnExport);
    connect(buttons, &QDialogButtonBox::accepted, this, &CImageOverlayEditDlg::accept);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { ShowHelpContext(kHelpContextBase + 3002); });
    connect(buttons, &QDialogButtonBox::rejected, this, &CImageOverlayEditDlg::reject);
    // Changing the mode reruns the enabling so that the altitude fields match it.
    connect(m_mode, &QComboBox::currentIndexChanged, this, &CImageOverlayEditDlg::UpdateEnabling);
    // The percentage label follows the slider as it moves.
    connect(m_opacity, &QSlider::valueChanged, this, [this](int value) {
        m_opacityText->setText(QString::fromStdString(OpacityPercentText(value)));
        UpdateEnabling();
    });
}

void CImageOverlayEditDlg::LoadControls()
{
    const bool metric = IsMetric();
    // Unit labels are refreshed on each load, so a change of display units between openings is
    // shown.
    for (QLabel* unit : m_unit)
        unit->setText(OverlayAltitudeUnit(metric));
    // Every shown value comes through OverlayFieldsFrom, which gets the same metric flag that
    // StoreControls later gives ApplyOverlayFields.
    const OverlayEditFields f = OverlayFieldsFrom(copy, metric);
    m_visible->setChecked(f.visible);
    m_name->setText(QString::fromStdString(f.name));
    m_width->setText(QString::number(f.width));
    m_height->setText(QString::number(f.height));
    m_opacity->setValue(f.opacity);
    // The label is set directly as well, because setValue emits valueChanged only when the value
    // differs, and the label would otherwise keep its old text.
    m_opacityText->setText(QString::fromStdString(OpacityPercentText(f.opacity)));
    // A stored mode outside the list shows as index 0, Always Show Overlay, and is saved as that
    // on OK.
    m_mode->setCurrentIndex(f.mode >= 0 && f.mode < m_mode->count() ? f.mode : 0);
    m_north->setText(FormatReal(f.north));
    m_west->setText(FormatReal(f.west));
    m_east->setText(FormatReal(f.east));
    m_south->setText(FormatReal(f.south));
    m_screen->setChecked(f.screenCoordinates);
    const double alt[4] = {f.softLow, f.hardLow, f.hardHigh, f.softHigh};
    for (int k = 0; k < 4; ++k)
        m_alt[k]->setText(FormatReal(alt[k]));
    // Enabling has to follow the mode just set, because setCurrentIndex signals only when the
    // index changes.
    UpdateEnabling();
}

void CImageOverlayEditDlg::UpdateEnabling()
{
    const int mode = m_mode->currentIndex();
    // Soft range enables all four altitude fields and hard range only the middle two; any other
    // mode disables all four. For mode kOverlayHardRange, soft is false and hard is true.
    const bool soft = mode == kOverlaySoftRange;
    const bool hard = mode == kOverlayHardRange || soft;
    for (int k : {0, 3}) {
        m_alt[k]->setEnabled(soft);
        m_altLabel[k]->setEnabled(soft);
    }
    for (int k : {1, 2}) {
        m_alt[k]->setEnabled(hard);
        m_altLabel[k]->setEnabled(hard);
    }
}

bool CImageOverlayEditDlg::StoreControls()
{
    OverlayEditFields f;
    double alt[4];
    DialogData dx;
    // Every field is parsed into locals before copy is touched, so a bad entry leaves copy as it
    // was. Width and height must lie in 16 to 5100, latitudes in −90 to 90 and longitudes in −180
    // to 180.
    if (!dx.Int(m_width, f.width, 16, 5100) || !dx.Int(m_height, f.height, 16, 5100) ||
        !dx.Double(m_north, f.north, -90, 90) || !dx.Double(m_west, f.west, -180, 180) ||
        !dx.Double(m_east, f.east, -180, 180) || !dx.Double(m_south, f.south, -90, 90))
        return false;
    // Altitudes accept any number; their order against each other is not checked here.
    for (int k = 0; k < 4; ++k)
        if (!dx.Double(m_alt[k], alt[k]))
            return false;
    f.visible = m_visible->isChecked();
    f.name = m_name->text().toStdString();
    f.opacity = m_opacity->value();
    f.mode = m_mode->currentIndex();
    f.screenCoordinates = m_screen->isChecked();
    f.softLow = alt[0];
    f.hardLow = alt[1];
    f.hardHigh = alt[2];
    f.softHigh = alt[3];
    // ApplyOverlayFields converts back with the current unit setting; a false result is reported
    // as a failure to allocate the overlay image.
    if (!ApplyOverlayFields(copy, f, IsMetric())) {
        ShowMessage("Unable to allocate memory for the overlay image.");
        return false;
    }
    return true;
}

void CImageOverlayEditDlg::accept()
{
    // OK closes only when every field stores; otherwise the dialog stays open on the entries.
    if (StoreControls())
        QDialog::accept();
}

int CImageOverlayEditDlg::exec()
{
    // Controls are filled from copy on every exec, so copy must be set before this is called.
    LoadControls();
    return QDialog::exec();
}

void CImageOverlayEditDlg::OnImportColor()
{
    FileRequest request{false, "Load Image File", kImageFilter, "bmp", ""};
    std::string path;
    if (!ChooseFile(this, request, path))
        return;
    VideoBuffer image;
    std::string reason;
    if (!LoadOverlayImage(path, image, &reason)) {
        ShowMessage(OverlayImageReadMessage(path, reason));
        return;
    }
    // The question is asked only after a successful load, so a cancelled choice or an unreadable
    // file never reaches it.
    const bool key = AskYesNo("Use upper-left pixel as transparent color?");
    // The file's title is passed along with the image, and a failure is reported as out of memory.
    if (!ImportOverlayColor(copy, image, FileTitle(path), key)) {
        ShowMessage(OverlayImageReadMessage(path, "out of memory"));
        return;
    }
    // The reload shows copy after the import; anything typed since opening and not yet stored is
    // replaced.
    LoadControls();
}

void CImageOverlayEditDlg::OnImportOpacity()
{
    FileRequest request{false, "Load Transparency Image File", kImageFilter, "bmp", ""};
    std::string path;
    if (!ChooseFile(this, request, path))
        return;
    VideoBuffer image;
    std::string reason;
    if (!LoadOverlayImage(path, image, &reason)) {
        ShowMessage(OverlayImageReadMessage(path, reason));
        return;
    }
    // The file is applied to copy as the overlay's opacity, followed by the same reload as for a
    // colour import.
    if (!ImportOverlayOpacity(copy, image)) {
        ShowMessage(OverlayImageReadMessage(path, "out of memory"));
        return;
    }
    LoadControls();
}

void CImageOverlayEditDlg::OnExport()
{
    // Export needs pixels, and an overlay that has never been given any has none.
    if (!copy.HasPixels()) {
        ShowMessage("No Image Data has been created");
        return;
    }
    FileRequest request{true, "Export Image File", "PNG Files (*.png)|*.png|All Files (*.*)|*.*||", "png",
                        copy.name + ".png"};
    std::string path;
    if (!ChooseFile(this, request, path))
        return;
    // errno is cleared first so that a code left by an earlier call is not reported for this
    // export.
    errno = 0;
    const int result = ExportOverlayImage(copy, path);
    if (result != 0)
        ShowMessage("Unable to save image to file " + path +
                    (result == kUnknownOverlayImageType ? ": " + OverlayImageTypeReason(path) : ReasonText(errno)));
}

bool OverlayEditDialogRunner::Edit(ImageOverlay& overlay)
{
    CImageOverlayEditDlg dialog(m_parent);
    // Copies allocate pixels; an overlay without any stays so until OK sizes it.
    dialog.copy = overlay;
    if (!overlay.HasPixels())
        dialog.copy.pixels.reset();
    // Cancel leaves overlay untouched; on OK the whole edited copy replaces it.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    overlay = dialog.copy;
    return true;
}

} // namespace kv
