/*
 * Builds the paint tools' option row and connects it to a ToolPaint. Finishing an edit, choosing
 * an operation or clicking auto-rotate makes the tool read the panel, and Show and Read move
 * PaintbrushFields in and out of the widgets. The presets list comes from the files in a folder.
 * Choosing a preset loads its file into a copy of the tool's settings, shows it and hands it to
 * the tool, Save writes the tool's settings to a file the user names, and the folder button
 * switches folders. The folder and the chosen name go into the app settings each time either one
 * changes.
 */
#include "gui/tools/CToolbarPaintbrush.h"

#include "base/AppSettings.h"
#include "base/DisplayUnits.h"
#include "base/MessageService.h"
#include "gui/tools/PanelNumbers.h"
#include "platform/CLocale.h"
#include "view/BrushPresets.h"
#include "view/tools/ToolPaint.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

namespace kv {

namespace {

constexpr int kWidthId = 5578, kHeightId = 5583, kValueId = 5551, kOperationId = 5688, kAutoRotateId = 5635,
              kPresetsId = 5636;

} // namespace

CToolbarPaintbrush::AskPath& CToolbarPaintbrush::SaveDialog()
{
    // Built once and returned by reference, so assigning to the result replaces the question for
    // every later call.
    static AskPath ask = [](const std::string& proposed) {
        QFileDialog dialog(nullptr, QStringLiteral("Save brush settings file"), QString::fromStdString(proposed),
                           QStringLiteral("Brush Settings File (*.brs);;All Files (*.*)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("brs"));
        dialog.selectFile(QString::fromStdString(proposed));
        // A cancelled dialog or one with no file selected gives an empty string, which OnSave
        // treats as a cancel.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::string();
        return dialog.selectedFiles().first().toStdString();
    };
    return ask;
}

CToolbarPaintbrush::AskPath& CToolbarPaintbrush::FolderDialog()
{
    static AskPath ask = [](const std::string& current) {
        // getExistingDirectory returns an empty string on cancel, which OnChooseFolder takes as no
        // change.
        return QFileDialog::getExistingDirectory(nullptr, QStringLiteral("Select Brush Presets Directory"),
                                                 QString::fromStdString(current))
            .toStdString();
    };
    return ask;
}

CToolbarPaintbrush::CToolbarPaintbrush(ToolPaint& tool, QWidget* parent) : QWidget(parent), m_tool(tool)
{
    // Each control's object name is its numeric id, so the widgets can be found by id.
    setObjectName(QString::number(kTemplateId));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 1, 2, 1);
    m_width = MakePanelEdit(this, kWidthId);
    m_height = MakePanelEdit(this, kHeightId);
    m_value = MakePanelEdit(this, kValueId);
    for (QLineEdit* e : {m_width, m_height})
        e->setMaximumWidth(40);
    m_value->setMaximumWidth(70);
    m_operation = new QComboBox(this);
    m_operation->setObjectName(QString::number(kOperationId));
    // The item order sets the operation numbers: Value 0, Raise 1, Lower 2, the range Show
    // accepts.
    m_operation->addItems({QStringLiteral("Value"), QStringLiteral("Raise"), QStringLiteral("Lower")});
    m_autoRotate = new QCheckBox(QStringLiteral("Auto Rotate"), this);
    m_autoRotate->setObjectName(QString::number(kAutoRotateId));
    m_presets = new QComboBox(this);
    m_presets->setObjectName(QString::number(kPresetsId));
    m_presets->setMinimumContentsLength(16);
    m_save = new QPushButton(QStringLiteral("&Save..."), this);
    m_folderButton = new QPushButton(QStringLiteral("&..."), this);
    row->addWidget(new QLabel(QStringLiteral("Size:"), this));
    row->addWidget(m_width);
    row->addWidget(new QLabel(QStringLiteral("x"), this));
    row->addWidget(m_height);
    row->addWidget(new QLabel(QStringLiteral("Value:"), this));
    row->addWidget(m_value);
    row->addWidget(m_operation);
    row->addWidget(m_autoRotate);
    row->addWidget(m_presets, 1);
    row->addWidget(m_save);
    row->addWidget(m_folderButton);

    // editingFinished fires on Enter or when a field loses focus after an edit.
    for (QLineEdit* e : {m_width, m_height, m_value})
        connect(e, &QLineEdit::editingFinished, this, [this] { m_tool.ReadPanel(); });
    connect(m_operation, &QComboBox::activated, this, [this](int) { m_tool.ReadPanel(); });
    connect(m_autoRotate, &QCheckBox::clicked, this, [this] { m_tool.ReadPanel(); });
    // Only a user's choice loads a preset (refilling the list does not).
    connect(m_presets, &QComboBox::activated, this, [this](int index) { ChoosePreset(m_presets->itemText(index)); });
    connect(m_save, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(m_folderButton, &QPushButton::clicked, this, [this] { OnChooseFolder(); });

    // The folder and preset name come back from the stored profile, and FillPresets then selects
    // that name if the folder still lists it.
    const AppSettings& profile = GetAppSettings();
    m_folder = BrushPresetFolder(profile);
    m_name = BrushPresetName(profile);
    FillPresets(m_name);
}

void CToolbarPaintbrush::Show(const PaintbrushFields& f)
{
    m_width->setText(PanelIntText(f.width));
    m_height->setText(PanelIntText(f.height));
    m_value->setText(PanelNumberText(f.value));
    // An operation outside 0 to 2 shows as Value.
    m_operation->setCurrentIndex(f.operation >= 0 && f.operation < 3 ? f.operation : 0);
    m_autoRotate->setChecked(f.autoRotate);
}

bool CToolbarPaintbrush::Read(PaintbrushFields& f) const
{
    // As the selection panel: a size outside the brush's range or a value that is no number
    // is refused with a word (the tool refuses a value beyond the channels' range).
    const std::optional<int> w = ParsePanelInt(m_width->text());
    const std::optional<int> h = ParsePanelInt(m_height->text());
    // Both sides are checked before any field is stored, so a refused width or height leaves f
    // untouched; the first bad side stops the read.
    for (const std::optional<int>& side : {w, h}) {
        if (!side || *side < brush::kMinSize || *side > brush::kMaxSize) {
            ShowMessage(FormatC("Please enter an integer between %d and %d.", brush::kMinSize, brush::kMaxSize));
            return false;
        }
    }
    const std::optional<double> v = ParsePanelNumber(m_value->text());
    if (!v) {
        ShowMessage("Please enter a number.");
        return false;
    }
    f.width = *w;
    f.height = *h;
    // The value is narrowed to float, as the field holds it.
    f.value = static_cast<float>(*v);
    // currentIndex is -1 when nothing is selected, which becomes operation 0.
    f.operation = std::max(0, m_operation->currentIndex());
    f.autoRotate = m_autoRotate->isChecked();
    return true;
}

void CToolbarPaintbrush::FillPresets(const std::string& name)
{
    m_presets->clear();
    const std::vector<std::string> names = ListBrushPresets(m_folder);
    // An empty folder gives one placeholder entry, which becomes the shown entry.
    if (names.empty()) {
        m_presets->addItem(QString::fromUtf8(kNoPresetsEntry));
        m_presets->setCurrentIndex(0);
        m_shown = m_presets->currentText();
        return;
    }
    for (const std::string& n : names)
        m_presets->addItem(QString::fromStdString(n));
    // A name the folder does not list gives -1, so the list shows no selection and m_shown becomes
    // empty.
    const int at = m_presets->findText(QString::fromStdString(name));
    m_presets->setCurrentIndex(at);
    m_shown = m_presets->currentText();
}

void CToolbarPaintbrush::ChoosePreset(const QString& name)
{
    // Any entry starting with "<<" loads nothing and changes no state.
    if (name.startsWith(QStringLiteral("<<")))
        return;
    const std::string chosen = name.toStdString();
    // The file is read into a copy of the tool's current settings; the tool itself changes only
    // through TakeSettings at the end.
    BrushSettings preset = m_tool.Settings();
    std::string error;
    // A non-zero result counts as failure, and error carries the text shown to the user.
    if (LoadBrushPreset(BrushPresetPath(m_folder, chosen), preset, error) != 0) {
        // The brush keeps its settings, and the list shows again what it showed before.
        m_presets->setCurrentIndex(m_presets->findText(m_shown));
        ShowMessage(error);
        return;
    }
    m_name = chosen;
    m_shown = name;
    // The choice is stored only after a successful load, so a refused file leaves the stored
    // folder and name as they were.
    StoreBrushPresetChoice(GetAppSettings(), m_folder, m_name);
    PaintbrushFields f;
    f.width = preset.width;
    f.height = preset.height;
    // The preset's value is converted to display units through the tool row's unit and the metric
    // flag, since the field shows display units.
    f.value = PaintValueToDisplay(m_tool.Row().unit, preset.value, IsMetric());
    f.operation = preset.Mode();
    f.autoRotate = preset.autoRotate;
    Show(f);
    m_tool.TakeSettings(preset);
}

void CToolbarPaintbrush::OnSave()
{
    // The panel is read first, so typed values reach the tool's settings before they are saved; a
    // refused field cancels the save.
    if (!m_tool.ReadPanel())
        return;
    // With no preset chosen the dialog proposes an untitled path in the folder.
    const std::string proposed =
        m_name.empty() ? UntitledBrushPresetPath(m_folder) : BrushPresetPath(m_folder, m_name);
    const std::string path = SaveDialog()(proposed);
    if (path.empty())
        return;
    std::string error;
    if (SaveBrushPreset(path, m_tool.Settings(), error) != 0) {
        ShowMessage(error);
        return;
    }
    // Refills the list and selects the entry whose text equals the saved file's name, if the
    // folder lists it under that name.
    FillPresets(std::filesystem::path(path).filename().string());
}

void CToolbarPaintbrush::OnChooseFolder()
{
    const std::string folder = FolderDialog()(m_folder);
    if (folder.empty())
        return;
    // The folder is kept in the form BrushPresetPath gives for an empty name.
    m_folder = BrushPresetPath(folder, "");
    // A new folder starts with no preset chosen, and that choice is stored at once.
    m_name.clear();
    StoreBrushPresetChoice(GetAppSettings(), m_folder, m_name);
    FillPresets(m_name);
}

} // namespace kv
