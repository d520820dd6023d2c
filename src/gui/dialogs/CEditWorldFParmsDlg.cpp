/*
 * Edits a noise source's TexParms held in FractalParmsValues. The constructor shows H, lacunarity,
 * octaves and every extra, but makes visible only the extras whose bit is set in the extras mask.
 * accept parses every field into a copy and commits `values.parms` only when all of them are
 * within range. The window title is the record's name.
 */
#include "gui/dialogs/CEditWorldFParmsDlg.h"
#include "base/MessageService.h"

#include "gui/controls/DialogData.h"
#include "gui/controls/DialogParts.h"
#include "world/WorldValues.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

namespace kv {

namespace {

// A name of the record, however it is terminated.
QString RecordName(const char (&name)[kTexNameLength])
{
    // strnlen caps the read at kTexNameLength, so a name that fills the array without a terminator
    // is still read only within the array.
    return QString::fromLatin1(name, static_cast<qsizetype>(strnlen(name, kTexNameLength)));
}

} // namespace

TexParms CEditWorldFParmsDlg::DefaultParms()
{
    // Value-initialised, so every field not set below, such as the point and the extras, starts at
    // 0.
    TexParms p{};
    p.size = kTexParmsSize;
    p.H = 1.0;
    p.lacunarity = 2.0;
    p.octaves = 12.0;
    p.seed = 12345;
    p.octaveMask = -1;
    return p;
}

CEditWorldFParmsDlg::CEditWorldFParmsDlg(const FractalParmsValues& v, QWidget* parent)
    : QDialog(parent), values(v), m_h(MakeEdit(this, 5471)), m_lacunarity(MakeEdit(this, 5325)),
      m_octaves(MakeEdit(this, 5412))
{
    setWindowTitle(RecordName(values.info.name));
    ShowNumber(m_h, values.parms.H);
    ShowNumber(m_lacunarity, values.parms.lacunarity);
    ShowNumber(m_octaves, values.parms.octaves);
    auto* grid = new QGridLayout;
    AddRow(grid, MakeLabel(this, 0, "H (Roughness):"), m_h);
    AddRow(grid, MakeLabel(this, 0, "Lacunarity:"), m_lacunarity);
    AddRow(grid, MakeLabel(this, 0, "Octaves:"), m_octaves);
    for (int i = 0; i < kTexExtraCount; ++i) {
        m_extras[i] = MakeEdit(this, 5552 + i);
        m_extraLabels[i] = MakeLabel(this, 5285 + i, RecordName(values.info.extraNames[i]));
        ShowNumber(m_extras[i], values.parms.extras[i]);
        // Bit i of the mask shows extra i. For example, mask 0b101 shows extras 0 and 2.
        const bool used = (values.info.extrasMask & (1u << i)) != 0;
        m_extras[i]->setVisible(used);
        m_extraLabels[i]->setVisible(used);
        // Hidden rows are still added, and accept still reads and range-checks them, so a hidden
        // extra's value must also be within range.
        AddRow(grid, m_extraLabels[i], m_extras[i]);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    QDialogButtonBox* buttons = MakeButtons(this);
    // "Set Default" is on the dialog and does nothing.
    buttons->addButton("&Set Default", QDialogButtonBox::ResetRole);
    layout->addWidget(buttons);
}

void CEditWorldFParmsDlg::accept()
{
    DialogData dx;
    // Starts from the current record, so fields the dialog doesn't show (size, seed, octave mask)
    // keep their values.
    TexParms read = values.parms;
    // Each number within its range as a world holds it (world/WorldValues.h): the range
    // message names it.
    auto read1 = [&](QLineEdit* edit, double& out, const WorldValueField& field) {
        return dx.Double(edit, out, field.Lowest(), field.Highest());
    };
    if (!read1(m_h, read.H, RoughnessField()) || !read1(m_lacunarity, read.lacunarity, LacunarityField()) ||
        !read1(m_octaves, read.octaves, OctavesField()))
        return;
    for (int i = 0; i < kTexExtraCount; ++i) {
        if (!read1(m_extras[i], read.extras[i], NoiseExtraField(i)))
            return;
    }
    // Reached only when every field parsed within its range, so a refused field leaves
    // `values.parms` unchanged.
    values.parms = read;
    QDialog::accept();
}

} // namespace kv
