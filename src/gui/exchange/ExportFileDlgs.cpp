/*
 * Three save dialogs built on ExtendedSaveDialog, each adding one row of controls under the file
 * list through AddEditRow and AddExtraRow. The public fields hold the values. The constructor
 * seeds them, and they are updated while the user types, an integer edit through TakeIfNumber and
 * the latitude through ParseFloat. accept reads each edit again through DialogData with its range
 * and returns without closing on the first refusal. Settings() then packs the fields, with
 * ChosenPath, into the settings struct the caller keeps.
 */
#include "gui/exchange/ExportFileDlgs.h"

#include "base/color/CColorList.h"
#include "gui/controls/DialogData.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace kv {

namespace {

// A row "label [edit] unit" for the extra controls.
QLineEdit* AddEditRow(QWidget* row, QHBoxLayout* layout, const char* label, const char* unit)
{
    auto* edit = new QLineEdit(row);
    edit->setMaximumWidth(80);
    auto* text = new QLabel(label, row);
    // The buddy lets the label's & mnemonic move the focus to the edit.
    text->setBuddy(edit);
    layout->addWidget(text);
    layout->addWidget(edit);
    // A null unit, as for the frame count, adds no unit label.
    if (unit != nullptr)
        layout->addWidget(new QLabel(unit, row));
    return edit;
}

// While an edit is typed in, a text that reads as a whole number replaces the value; any
// other keeps it (OK then refuses it).
void TakeIfNumber(const QString& text, int& value)
{
    // A text that does not parse, such as "" or "12a", leaves the last good value in place.
    if (const std::optional<int> read = ParseInt(text))
        value = *read;
}

} // namespace

CVRMLExportDlg::CVRMLExportDlg(const QString& fileName, int initialWidth, QWidget* parent)
    : ExtendedSaveDialog(parent, "Save", "VRML Files (*.wrl)|*.wrl||", ".wrl", fileName), width(initialWidth)
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_width = AddEditRow(row, layout, "&Width:", "pixels");
    layout->addStretch();
    AddExtraRow(row);
    // The text is set before the textChanged connection is made, so the seed value is not parsed
    // back.
    m_width->setText(QString::number(width));
    connect(m_width, &QLineEdit::textChanged, this, [this](const QString& text) { TakeIfNumber(text, width); });
    setSizeGripEnabled(true);
}

void CVRMLExportDlg::accept()
{
    DialogData dx;
    // DialogData writes straight into width. For example, "50" lies below kMinWidth (64), so the
    // dialog stays open.
    if (!dx.Int(m_width, width, kMinWidth, kMaxWidth))
        return;
    ExtendedSaveDialog::accept();
}

CIcosahedralFileDlg::CIcosahedralFileDlg(const QString& title, int id, const WorldImageSettings& settings,
                                         QWidget* parent)
    : ExtendedSaveDialog(parent, title,
                         settings.filter.empty() ? "Windows BMP Files (*.bmp)|*.bmp|JPEG Files (*.jpg)|*.jpg||"
                                                 : settings.filter,
                         QString::fromStdString(settings.filter.empty() ? std::string(".bmp")
                                                                        : settings.defaultExtension),
                         QString::fromStdString(settings.path)),
      width(settings.width),
      background(settings.background),
      templateId(id),
      m_ownFilter(!settings.filter.empty())
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_width = AddEditRow(row, layout, "&Width:", "pixels");
    // Only the icosahedral template gets the colour button; for the sphere map m_color stays null,
    // so ColorButton() returns null.
    if (templateId == kIcosahedralTemplate) {
        m_color = new QPushButton("&Background Color", row);
        layout->addWidget(m_color);
        connect(m_color, &QPushButton::clicked, this, &CIcosahedralFileDlg::OnColorButton);
    }
    layout->addStretch();
    AddExtraRow(row);
    m_width->setText(QString::number(width));
    connect(m_width, &QLineEdit::textChanged, this, [this](const QString& text) { TakeIfNumber(text, width); });
    // fileType is taken as a 1-based filter position; a value outside the list is ignored.
    SetFilterIndex(settings.fileType);
    setSizeGripEnabled(true);
}

WorldImageSettings CIcosahedralFileDlg::Settings() const
{
    WorldImageSettings s;
    s.path = ChosenPath();
    s.width = width;
    s.background = background;
    // A dialog of another kind of file (the Skyloom drawing) leaves the picture type.
    s.fileType = !m_ownFilter && FilterIndex() == WorldImageSettings::kJpegType ? WorldImageSettings::kJpegType
                                                                               : WorldImageSettings::kBmpType;
    return s;
}

void CIcosahedralFileDlg::OnColorButton()
{
    // The picker changes background in place through the reference it is given.
    PickColorByShift(background);
}

void CIcosahedralFileDlg::accept()
{
    DialogData dx;
    if (!dx.Int(m_width, width, WorldImageSettings::kMinWidth, WorldImageSettings::kMaxWidth))
        return;
    ExtendedSaveDialog::accept();
}

CMovieDlg::CMovieDlg(const SpinSettings& settings, QWidget* parent)
    : ExtendedSaveDialog(parent, "Save Spin View Sequence Files",
                         "Windows Bitmap Files (*.bmp)|*.bmp|JPEG Files (*.jpg)|*.jpg||", ".bmp",
                         QString::fromStdString(settings.path)),
      background(settings.background),
      size(settings.size),
      frames(settings.frames),
      latitude(settings.latitude),
      shaded(settings.shaded)
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_size = AddEditRow(row, layout, "Size:", "pixels");
    m_color = new QPushButton("Background Color", row);
    layout->addWidget(m_color);
    m_frames = AddEditRow(row, layout, "# Frames:", nullptr);
    m_latitude = AddEditRow(row, layout, "Latitude:", "degrees");
    m_shaded = new QCheckBox("Appear to be Shaded", row);
    layout->addWidget(m_shaded);
    layout->addStretch();
    AddExtraRow(row);

    m_size->setText(QString::number(size));
    m_frames->setText(QString::number(frames));
    // FormatReal gives "%g", so a latitude of 30 shows as "30", not "30.000000".
    m_latitude->setText(FormatReal(latitude));
    m_shaded->setChecked(shaded);
    connect(m_size, &QLineEdit::textChanged, this, [this](const QString& text) { TakeIfNumber(text, size); });
    connect(m_frames, &QLineEdit::textChanged, this, [this](const QString& text) { TakeIfNumber(text, frames); });
    connect(m_latitude, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (const std::optional<float> value = ParseFloat(text))
            latitude = *value;
    });
    // The clicked signal fires only on user clicks; the initial setChecked above happens before
    // this connection and does not reach it.
    connect(m_shaded, &QCheckBox::clicked, this, [this](bool checked) { shaded = checked; });
    connect(m_color, &QPushButton::clicked, this, &CMovieDlg::OnColorButton);
    setSizeGripEnabled(true);
}

SpinSettings CMovieDlg::Settings() const
{
    SpinSettings s;
    s.path = ChosenPath();
    s.background = background;
    s.size = size;
    s.frames = frames;
    s.latitude = latitude;
    s.shaded = shaded;
    return s;
}

void CMovieDlg::OnColorButton()
{
    // The picker works in the pixels' 0x00BBGGRR; the sequence keeps 0xRRGGBB.
    uint32_t picked = SwapRedBlue(background);
    PickColorByShift(picked);
    background = SwapRedBlue(picked);
}

void CMovieDlg::accept()
{
    DialogData dx;
    // The checks short-circuit in order size, frames, latitude, so only the first bad edit is
    // reported and holds the dialog open.
    if (!dx.Int(m_size, size, SpinSettings::kMinSize, SpinSettings::kMaxSize) ||
        !dx.Int(m_frames, frames, SpinSettings::kMinFrames, SpinSettings::kMaxFrames) ||
        !dx.Float(m_latitude, latitude, SpinSettings::kMinLatitude, SpinSettings::kMaxLatitude))
        return;
    ExtendedSaveDialog::accept();
}

} // namespace kv
