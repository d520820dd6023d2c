/*
 * Qt windows for two river dialogs, each a thin layer over a logic object. The resolution dialog
 * keeps its own `logic` built from the given dialog: a radio click goes to `logic.OnRadio`, Show
 * redraws the radios and width edit from `logic`, and OK accepts only a width in the grid range.
 * The threshold dialog works on the caller's object by reference: the slider, checks and swatch
 * call into it, and ShowState redraws the labels and swatch from it. Its reject and closeEvent
 * never close the window, so only OK ends it.
 */
#include "gui/dialogs/RiverDialogFaces.h"

#include "gui/controls/ColorSwatch.h"
#include "gui/controls/DialogData.h"
#include "gui/controls/DialogParts.h"
#include "world/SurfMap.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

namespace kv {

CRiverEditSizeDlgFace::CRiverEditSizeDlgFace(const CRiverEditSizeDlg& dialog, QWidget* parent)
    : QDialog(parent), logic(dialog), m_width(MakeEdit(this, CRiverEditSizeDlg::kWidthEdit))
{
    setWindowTitle("River Definition Resolution");
    auto* layout = new QVBoxLayout(this);
    auto* group = new QButtonGroup(this);
    // Each radio gets its control id as both its object id and its group id, so `idClicked`
    // reports the control id.
    auto addRadio = [&](int control, const char* text) {
        auto* radio = new QRadioButton(text, this);
        SetControlId(radio, control);
        group->addButton(radio, control);
        layout->addWidget(radio);
    };
    for (const CRiverEditSizeDlg::Preset& preset : CRiverEditSizeDlg::kPresets)
        addRadio(preset.control, preset.text);
    addRadio(CRiverEditSizeDlg::kCustomRadio, "C&ustom");
    layout->addWidget(m_width);
    layout->addWidget(MakeButtons(this));
    // Shows the initial state; `idClicked` fires only on user clicks, not on this `setChecked`.
    Show();
    connect(group, &QButtonGroup::idClicked, this, [this](int control) {
        // "Custom" keeps what the box holds.
        if (control == CRiverEditSizeDlg::kCustomRadio) {
            // An unparsable box keeps the old `logic.width`; Show then writes that width back, so
            // "abc" is replaced by the previous number.
            if (const auto width = ParseInt(m_width->text()))
                logic.width = *width;
        }
        logic.OnRadio(control);
        Show();
    });
}

QRadioButton* CRiverEditSizeDlgFace::Radio(int control) const
{
    return qobject_cast<QRadioButton*>(FindControl(this, control));
}

void CRiverEditSizeDlgFace::Show()
{
    // If CheckedControl names no radio here, the checks stay as they are.
    if (QRadioButton* radio = Radio(logic.CheckedControl()))
        radio->setChecked(true);
    m_width->setText(QString::number(logic.width));
    m_width->setEnabled(logic.WidthEditEnabled());
}

void CRiverEditSizeDlgFace::accept()
{
    // A width the river grids cannot have is refused here, the dialog open on it.
    DialogData dx;
    int width = 0;
    // A refusal returns and leaves the dialog open on the edit.
    if (!dx.Int(m_width, width, SurfMap::kMinGridWidth, SurfMap::kMaxGridWidth))
        return;
    logic.width = width;
    QDialog::accept();
}

CRiverThresholdDlgFace::CRiverThresholdDlgFace(CRiverThresholdDlg& dialog, QWidget* parent)
    : QDialog(parent), logic(dialog), m_slider(new QSlider(Qt::Horizontal, this)),
      m_potential(MakeCheck(this, CRiverThresholdDlg::kPotentialFlowCheck, "&Potential River Flow")),
      m_keep(MakeCheck(this, CRiverThresholdDlg::kKeepOverlayCheck, "&Keep River Image Overlay")),
      m_percent(MakeLabel(this, CRiverThresholdDlg::kPercentText, "")), m_swatch(new ColorSwatch(this)),
      m_swatchText(MakeLabel(this, CRiverThresholdDlg::kSwatchText, ""))
{
    setWindowTitle("Select River Length");
    SetControlId(m_slider, CRiverThresholdDlg::kSlider);
    SetControlId(m_swatch, CRiverThresholdDlg::kSwatch);
    m_swatch->setFixedSize(48, 20);

    // OnInitDialog fills `sliderPosition`, the flags and the colour that the next lines and
    // ShowState read.
    logic.OnInitDialog();
    m_slider->setRange(CRiverThresholdDlg::kSliderMinimum, CRiverThresholdDlg::kSliderMaximum);
    m_slider->setValue(logic.sliderPosition);
    m_potential->setChecked(logic.potentialFlow);
    m_keep->setChecked(logic.keepOverlay);

    auto* sliderRow = new QHBoxLayout;
    sliderRow->addWidget(new QLabel("Long Rivers", this));
    sliderRow->addWidget(m_slider);
    sliderRow->addWidget(new QLabel("Short Rivers", this));
    auto* swatchRow = new QHBoxLayout;
    swatchRow->addWidget(new QLabel("Color:", this));
    swatchRow->addWidget(m_swatch);
    swatchRow->addWidget(m_swatchText);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // The OK button gets control id 1.
    SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    QPushButton* help = buttons->addButton("&Help", QDialogButtonBox::HelpRole);
    SetControlId(help, kHelpButton);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Help opens its topic and leaves the dialog open.
    connect(help, &QPushButton::clicked, this, [] { OpenHelpContext(kHelpContext); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("&River Length", this));
    layout->addLayout(sliderRow);
    layout->addWidget(m_percent);
    layout->addWidget(m_potential);
    layout->addWidget(m_keep);
    layout->addLayout(swatchRow);
    layout->addWidget(buttons);
    ShowState();

    // These connections come after the initial `setValue` and `setChecked`, so those calls do not
    // reach `logic`.
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        logic.OnHScroll(position);
        ShowState();
    });
    connect(m_potential, &QCheckBox::toggled, this, [this](bool checked) {
        logic.OnPotentialFlow(checked);
        ShowState();
    });
    // The swatch's click goes to the dialog's logic, which asks for the colour itself.
    connect(m_swatch, &ColorSwatch::clicked, this, &CRiverThresholdDlgFace::OnSwatchClicked);
    // The keep check only stores its flag; nothing shown depends on it.
    connect(m_keep, &QCheckBox::toggled, this, [this](bool checked) { logic.keepOverlay = checked; });
}

void CRiverThresholdDlgFace::ShowState()
{
    m_percent->setText(QString::fromStdString(logic.percentText));
    m_swatch->SetColor(logic.colour);
    m_swatchText->setText(QString::fromStdString(logic.SwatchText()));
}

void CRiverThresholdDlgFace::OnSwatchClicked()
{
    if (logic.OnSwatchClicked())
        ShowState();
}

void CRiverThresholdDlgFace::accept()
{
    // The flag is read again from the check so OnOK sees its final state.
    logic.keepOverlay = m_keep->isChecked();
    logic.OnOK();
    QDialog::accept();
}

// `logic.OnCancel` runs, but QDialog::reject is never called, so the window stays open.
void CRiverThresholdDlgFace::reject() { logic.OnCancel(); }

// Ignoring the event keeps the window open.
void CRiverThresholdDlgFace::closeEvent(QCloseEvent* event) { event->ignore(); }

} // namespace kv
