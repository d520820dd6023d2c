/*
 * The Qt window of the altitude-remapping dialog; every action is handed to its `logic` object,
 * which is built from the given dialog. The three edits reach `logic` only through ReadControls,
 * on Apply and on OK. The curve box is a plain frame whose paint and mouse events are taken by
 * eventFilter: mouse positions go to `logic`, and each paint draws `logic.GetPicture()`. Load and
 * Save go through `fileChooser`, which points at the Qt-backed chooser unless it is replaced.
 */
#include "gui/dialogs/ProcessCurvesDlgFace.h"

#include "base/DisplayUnits.h"
#include "gui/controls/DialogData.h"
#include "gui/controls/DialogParts.h"
#include "gui/controls/FileDialogs.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kv {

// Returns false on Cancel or an empty selection and leaves `path` untouched; otherwise `path` gets
// the first selected file.
bool WindowCurveFileChooser::ChooseFile(const CurveFileRequest& request, std::string& path)
{
    CMyFileDialog dialog(request.save, QString::fromStdString(request.defaultExtension),
                         QString::fromStdString(request.initialPath), request.filter, m_parent);
    dialog.setWindowTitle(QString::fromStdString(request.title));
    // Opening needs an existing file; saving may name a new one.
    if (request.mustExist)
        dialog.setFileMode(QFileDialog::ExistingFile);
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = dialog.selectedFiles().front().toStdString();
    return true;
}

ProcessCurvesDlgFace::ProcessCurvesDlgFace(const ProcessCurvesDlg& dialog, QWidget* parent)
    : QDialog(parent), logic(dialog), fileChooser(&m_qtChooser), m_qtChooser(this), m_box(new QFrame(this)),
      m_exponent(MakeEdit(this, curves_ids::kExponent)), m_lower(MakeEdit(this, curves_ids::kLower)),
      m_upper(MakeEdit(this, curves_ids::kUpper))
{
    setWindowTitle("Remap Altitudes");
    SetControlId(m_box, curves_ids::kBox);
    // The frame's fixed size is the same rectangle given to `logic.SetBox` below, so frame pixels
    // and curve coordinates agree.
    m_box->setFixedSize(kBoxWidth, kBoxHeight);
    // Routes the frame's paint and mouse events through eventFilter.
    m_box->installEventFilter(this);

    auto* values = new QGridLayout;
    AddRow(values, MakeLabel(this, 0, "&Non-Linearity:"), m_exponent);
    AddRow(values, MakeLabel(this, 5394, "&Min:"), m_lower, MakeLabel(this, curves_ids::kLowerUnit, "m"));
    AddRow(values, MakeLabel(this, 5389, "Ma&x:"), m_upper, MakeLabel(this, curves_ids::kUpperUnit, "m"));
    auto* buttons = new QGridLayout;
    AddButton(buttons, curves_ids::kApply, "&Apply", 0, 0, &ProcessCurvesDlgFace::OnApply);
    AddButton(buttons, curves_ids::kReset, "&Reset to Default", 0, 1, &ProcessCurvesDlgFace::OnReset);
    AddButton(buttons, curves_ids::kSmooth, "Smoo&th", 1, 0, &ProcessCurvesDlgFace::OnSmooth);
    AddButton(buttons, curves_ids::kNormalize, "N&ormalize", 1, 1, &ProcessCurvesDlgFace::OnNormalize);
    AddButton(buttons, curves_ids::kInvert, "&Invert", 2, 0, &ProcessCurvesDlgFace::OnInvert);
    AddButton(buttons, curves_ids::kWorldAltitude, "&World Altitude", 2, 1, &ProcessCurvesDlgFace::OnWorldAltitude);
    AddButton(buttons, curves_ids::kLoad, "&Load...", 3, 0, &ProcessCurvesDlgFace::OnLoad);
    AddButton(buttons, curves_ids::kSave, "&Save...", 3, 1, &ProcessCurvesDlgFace::OnSave);
    auto* side = new QVBoxLayout;
    side->addLayout(values);
    side->addLayout(buttons);
    auto* top = new QHBoxLayout;
    top->addWidget(m_box);
    top->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(MakeButtons(this));

    // The box must be set before OnInitDialog so the initial picture is laid out for it.
    logic.SetBox({0, 0, kBoxWidth, kBoxHeight});
    // OnInitDialog fills `showLimits`, the unit label and the three values that the steps below
    // read.
    logic.OnInitDialog(IsMetric());
    // The limits and the World Altitude button are there only while the curve has limits.
    if (!logic.showLimits) {
        for (int id : ProcessCurvesDlg::HiddenControls()) {
            if (QWidget* control = FindControl(this, id))
                control->setVisible(false);
        }
    }
    for (int id : {curves_ids::kLowerUnit, curves_ids::kUpperUnit}) {
        if (auto* unit = qobject_cast<QLabel*>(FindControl(this, id)))
            unit->setText(QString::fromStdString(logic.UnitLabel()));
    }
    // Runs after OnInitDialog so the edits show its values rather than blanks.
    ShowValues();
}

void ProcessCurvesDlgFace::AddButton(QGridLayout* grid, int id, const char* text, int row, int col,
                                     void (ProcessCurvesDlgFace::*slot)())
{
    auto* button = new QPushButton(text, this);
    SetControlId(button, id);
    // Keeps these buttons from becoming the default when they have the focus, so Enter is not
    // taken by them.
    button->setAutoDefault(false);
    grid->addWidget(button, row, col);
    connect(button, &QPushButton::clicked, this, slot);
}

QPushButton* ProcessCurvesDlgFace::Button(int id) const { return qobject_cast<QPushButton*>(FindControl(this, id)); }

void ProcessCurvesDlgFace::ShowValues()
{
    m_exponent->setText(FloatText(logic.exponent));
    m_lower->setText(FloatText(logic.lower));
    m_upper->setText(FloatText(logic.upper));
    m_box->update();
}

// All three edits are parsed into locals first, so one refusal leaves `logic` as it was. For
// example, "2", "abc", "100" returns false with `logic.exponent` unchanged.
bool ProcessCurvesDlgFace::ReadControls()
{
    DialogData dx;
    float exponent = 0, lower = 0, upper = 0;
    if (!dx.Float(m_exponent, exponent) || !dx.Float(m_lower, lower) || !dx.Float(m_upper, upper))
        return false;
    logic.exponent = exponent;
    logic.lower = lower;
    logic.upper = upper;
    return true;
}

void ProcessCurvesDlgFace::OnApply()
{
    // `logic.OnApply` works from the values in `logic`, so the edits must be read first; a refused
    // edit applies nothing.
    if (!ReadControls())
        return;
    logic.OnApply();
    m_box->update();
}

void ProcessCurvesDlgFace::OnReset()
{
    // Only the box is repainted; the edits keep their text.
    logic.OnReset();
    m_box->update();
}

void ProcessCurvesDlgFace::OnSmooth()
{
    logic.OnSmooth();
    m_box->update();
}

void ProcessCurvesDlgFace::OnNormalize()
{
    logic.OnNormalize();
    m_box->update();
}

void ProcessCurvesDlgFace::OnInvert()
{
    logic.OnInvert();
    m_box->update();
}

void ProcessCurvesDlgFace::OnWorldAltitude()
{
    logic.OnWorldAltitude();
    // ShowValues rewrites the edits as well as repainting.
    ShowValues();
}

void ProcessCurvesDlgFace::OnLoad()
{
    // The box is repainted only when the load reports success.
    if (logic.OnLoad(*fileChooser))
        m_box->update();
}

void ProcessCurvesDlgFace::OnSave() { logic.OnSave(*fileChooser); }

void ProcessCurvesDlgFace::accept()
{
    // A refused edit keeps the dialog open; `logic.OnOK` runs before the base class closes it.
    if (!ReadControls())
        return;
    logic.OnOK();
    QDialog::accept();
}

bool ProcessCurvesDlgFace::eventFilter(QObject* watched, QEvent* event)
{
    // Events of any other watched object pass through unchanged.
    if (watched != m_box)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint p = mouse->position().toPoint();
        // Only a left press starts an edit, but every press is consumed so the frame never sees
        // it.
        if (mouse->button() == Qt::LeftButton && logic.OnLButtonDown(p.x(), p.y()))
            m_box->update();
        return true;
    }
    case QEvent::MouseMove: {
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (logic.OnMouseMove(p.x(), p.y()))
            m_box->update();
        return true;
    }
    // Any button's release ends the drag; nothing is repainted.
    case QEvent::MouseButtonRelease:
        logic.OnLButtonUp();
        return true;
    case QEvent::Paint: {
        // The frame's own painting is replaced: returning true below keeps QFrame from drawing
        // over this.
        QPainter painter(m_box);
        painter.fillRect(m_box->rect(), Qt::white);
        painter.setPen(Qt::black);
        // The -1 adjustment keeps the right and bottom edges of the border inside the frame.
        painter.drawRect(m_box->rect().adjusted(0, 0, -1, -1));
        const CurvePicture picture = logic.GetPicture();
        // The limit line is drawn first, so the curve lies on top of it.
        if (picture.hasLimitLine) {
            painter.setPen(ToQColor(CurvePicture::kLimitColour));
            painter.drawLine(0, picture.limitY, m_box->width() - 1, picture.limitY);
        }
        painter.setPen(ToQColor(CurvePicture::kCurveColour));
        QPolygon line;
        for (const CurvePoint& point : picture.curve)
            line << QPoint(point.x, point.y);
        painter.drawPolyline(line);
        return true;
    }
    default:
        return QDialog::eventFilter(watched, event);
    }
}

} // namespace kv
