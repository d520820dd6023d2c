/*
 * Gives the world editor's settings pages: each page fills its controls from the sheet's working
 * SurfMap and reads them back, and it writes nothing until every field it reads has passed, so a
 * refused value leaves the working data as it was. Numeric world values go through a Shown pair of
 * conversions between stored and shown units. The exact stored value is kept on the edit as a
 * property, so an edit left as shown reads back the very value it was filled with. The Primary and
 * Secondary pages notify the sheet when left, so the other pages are refreshed from what they
 * stored. The Editing, Temperature and Fractal pages write some choices straight into the working
 * data as they are clicked.
 */
#include "gui/sheets/CWorldEditPages.h"

#include "base/AppFolders.h"
#include "base/AppSettings.h"
#include "base/MessageService.h"
#include "base/noise/TexRecords.h"
#include "gui/controls/DialogData.h"
#include "platform/CLocale.h"
#include "view/WorldSettingsValues.h"
#include "world/WorldValues.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace kv {

namespace {

// A nonzero metric flag gives meters and zero gives feet; the Primary heights and the shelf level
// use it for their unit labels.
const char* HeightUnit(int metric) { return metric ? "meters" : "feet"; }

// A row of a form: label, edit, unit label.
QLineEdit* AddEditRow(QGridLayout* grid, int row, const char* label, QLabel** unit = nullptr)
{
    // Column 0 holds the label, column 1 the edit, and column 2 the unit label, which is created
    // only when the caller passes a pointer to receive it.
    auto* edit = new QLineEdit;
    grid->addWidget(new QLabel(QString::fromUtf8(label)), row, 0);
    grid->addWidget(edit, row, 1);
    if (unit != nullptr) {
        *unit = new QLabel;
        grid->addWidget(*unit, row, 2);
    }
    return edit;
}

QString Text(const std::string& s) { return QString::fromStdString(s); }

// How a page shows a world value: stored -> shown and back, and whether the page holds it in
// single precision.
struct Shown {
    // The defaults are identity conversions in double precision, so a page that passes no Shown
    // shows the stored value itself.
    std::function<double(double)> to = [](double v) { return v; };
    std::function<double(double)> from = [](double v) { return v; };
    // When set, the shown value is rounded through float before display, and the typed value is
    // rounded through float before being converted back.
    bool single = false;
};

// This is the edit property under which ShowWorldValue keeps the exact stored value for
// ReadWorldValue.
constexpr const char* kStoredValueProperty = "kvStoredWorldValue";

// Shows a stored world value; an edit left as shown reads back that very value.
void ShowWorldValue(QLineEdit* edit, double stored, const Shown& shown = {})
{
    // For a single-precision Shown, the converted value is cast to float and back, so the text
    // shows the float's digits.
    const double value = shown.to(stored);
    SetEditNumber(edit, shown.single ? static_cast<double>(static_cast<float>(value)) : value);
    // SetEditNumber shows only `digits` significant digits, so converting the text back could
    // differ from the stored value; the property holds the exact value.
    edit->setProperty(kStoredValueProperty, stored);
}

// The stored value of an edit: the value it was shown with when its text is untouched, else
// the typed number within the value's range in shown units (the range message gives it),
// converted back.
std::optional<double> ReadWorldValue(QLineEdit* edit, const WorldValueField& field, const Shown& shown = {})
{
    // The stored value is returned only when ShownNumber reports the edit as shown and the
    // property exists, so an edit never filled by ShowWorldValue always goes through parsing.
    const QVariant stored = edit->property(kStoredValueProperty);
    if (ShownNumber(edit) && stored.isValid())
        return stored.toDouble();
    // WorldValueDisplayRange turns the field's range into shown units with the same conversions,
    // so ReadEditNumber's refusal message states bounds in the units the user typed.
    double low = 0.0, high = 0.0;
    WorldValueDisplayRange(field, shown.to, shown.from, shown.single, low, high);
    const auto typed = ReadEditNumber(edit, low, high);
    if (!typed)
        return std::nullopt;
    // After converting back, the value is clamped to the field's stored bounds, so a typed value
    // at the edge of the shown range that converts back a hair outside is kept within them.
    const double value = shown.from(shown.single ? static_cast<double>(static_cast<float>(*typed)) : *typed);
    return std::clamp(value, field.Lowest(), field.Highest());
}

// The descriptor is looked up by the address of a member of `world`, and the result is
// dereferenced unchecked, so `value` must be one of the world's registered value fields.
const WorldValueField& FieldOf(SurfMap& world, double& value) { return *FindWorldValueField(world, value); }

// Heights use single precision and the metric flag; the same Shown must be used to show and to
// read a field, or the property and the range would not match.
Shown HeightShown(int metric)
{
    return {[metric](double v) { return HeightToDisplay(v, metric); },
            [metric](double v) { return HeightFromDisplay(v, metric); }, true};
}
Shown ShelfShown(int metric)
{
    return {[metric](double v) { return ShelfToDisplay(v, metric); },
            [metric](double v) { return ShelfFromDisplay(v, metric); }, true};
}
// The size depends on both the units and the combo choice (0 circumference, 1 diameter), so the
// choice must be current when the size is shown or read.
Shown SizeShown(int metric, int diameter)
{
    return {[=](double v) { return WorldSizeToDisplay(v, metric, diameter); },
            [=](double v) { return WorldSizeFromDisplay(v, metric, diameter); }, true};
}
// Tilt, base temperature, variance and rainfall are held in double precision (single stays false).
Shown TiltShown() { return {[](double v) { return TiltToDisplay(v); }, [](double v) { return TiltFromDisplay(v); }}; }
Shown BaseTemperatureShown(int metric)
{
    return {[metric](double v) { return BaseTemperatureToDisplay(v, metric); },
            [metric](double v) { return BaseTemperatureFromDisplay(v, metric); }};
}
Shown VarianceShown(int metric)
{
    return {[metric](double v) { return TemperatureVarianceToDisplay(v, metric); },
            [metric](double v) { return TemperatureVarianceFromDisplay(v, metric); }};
}
Shown RainfallShown(int metric)
{
    return {[metric](double v) { return RainfallToDisplay(v, metric); },
            [metric](double v) { return RainfallFromDisplay(v, metric); }};
}

// The sizes of the Editing page's buttons: small, medium, large.
constexpr int kButtonWidths[3] = {256, 512, 1024};

} // namespace

// ---------------------------------------------------------------------------------------
// Selection

CWorldEditSelection::CWorldEditSelection(QWidget* parent)
    : CSettingsListPage(GetWorldsDir(GetAppSettings()), "srf", parent)
{
}

// The cast assumes the page was added to a CWorldEditSheet; Sheet() is set only by AddPage.
SurfMap& CWorldEditSelection::Working() const { return static_cast<CWorldEditSheet*>(Sheet())->Working(); }

// The file is read into a scratch map, so a failed read (a negative result, with `reason` filled)
// leaves the working world untouched; any other result is passed back as is.
int CWorldEditSelection::ReadInto(const std::string& path, std::string& reason)
{
    SurfMap loaded;
    const int result = loaded.ReadParmsFile(path, &reason);
    if (result < 0)
        return result;
    // A world definition has no grid size: the working size stays.
    SurfMap& working = Working();
    // The grid size is saved before the copy and restored after it, so loading a definition keeps
    // the Editing page's width.
    const int width = working.gridWidth, height = working.gridHeight;
    CopyWorldSettings(working, loaded);
    working.gridWidth = width;
    working.gridHeight = height;
    return result;
}

// Only a zero result from WriteParmsFile counts as written.
bool CWorldEditSelection::WriteFrom(const std::string& path) { return Working().WriteParmsFile(path) == 0; }

// ---------------------------------------------------------------------------------------
// Primary

CWorldEditPrimary::CWorldEditPrimary(QWidget* parent) : CWorldEditPage(parent)
{
    // Rows 0 to 3 hold the edits, rows 4 to 6 the three sliders, and row 7 the apply box.
    auto* grid = new QGridLayout(this);
    m_peak = AddEditRow(grid, 0, "&Highest Peak:", &m_peakUnit);
    m_depth = AddEditRow(grid, 1, "L&owest Depth:", &m_depthUnit);
    m_sizeCombo = new QComboBox;
    m_sizeCombo->addItems({tr("Circumference"), tr("Diameter")});
    m_size = new QLineEdit;
    m_sizeUnit = new QLabel;
    grid->addWidget(m_sizeCombo, 2, 0);
    grid->addWidget(m_size, 2, 1);
    grid->addWidget(m_sizeUnit, 2, 2);
    m_seed = AddEditRow(grid, 3, "&World Seed:");
    auto* newSeed = new QPushButton(tr("New"));
    grid->addWidget(newSeed, 3, 2);
    // These four arrays run parallel by slider index, in the order of kRoughness, kPercentSea and
    // kLandSize as RefreshControls uses them.
    const char* names[kSliderCount] = {"&Roughness:", "&Percent Sea:", "La&nd Size:"};
    const int lines[kSliderCount] = {5, 1, 5};
    const int pages[kSliderCount] = {100, 10, 100};
    const SliderScale* scales[kSliderCount] = {&kRoughnessSlider, &kPercentSeaSlider, &kLandSizeSlider};
    for (int i = 0; i < kSliderCount; ++i) {
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setRange(scales[i]->minimum, scales[i]->maximum);
        slider->setSingleStep(lines[i]);
        slider->setPageStep(pages[i]);
        m_sliders[static_cast<size_t>(i)] = slider;
        m_sliderLabels[static_cast<size_t>(i)] = new QLabel;
        grid->addWidget(new QLabel(QString::fromUtf8(names[i])), 4 + i, 0);
        grid->addWidget(slider, 4 + i, 1);
        grid->addWidget(m_sliderLabels[static_cast<size_t>(i)], 4 + i, 2);
        // `scales` is captured by copy (an array of pointers to the slider scales), so the lambda
        // outlives the constructor's locals.
        connect(slider, &QSlider::valueChanged, this, [this, i, scales](int position) {
            // While RefreshControls sets the positions, m_filling is true, so filling the sliders
            // does not count as a move.
            if (m_filling)
                return;
            // Only the moved slider is read back.
            m_moved[static_cast<size_t>(i)] = true;
            // A position only approximates a value, so only a moved slider replaces the working
            // value; an unmoved one leaves the exact working value in place.
            m_values[static_cast<size_t>(i)] = scales[i]->ValueAt(position);
            UpdateLabels();
        });
    }
    // It starts checked; the page only reports it through ApplyToCurrent and does not read it
    // itself.
    m_apply = new QCheckBox(tr("&Apply to current world"));
    m_apply->setChecked(true);
    grid->addWidget(m_apply, 7, 0, 1, 3);
    connect(newSeed, &QPushButton::clicked, this, &CWorldEditPrimary::NewSeed);
    connect(m_sizeCombo, &QComboBox::currentIndexChanged, this, &CWorldEditPrimary::OnSizeChoice);
}

bool CWorldEditPrimary::ApplyToCurrent() const { return m_apply->isChecked(); }

// The combo's signal is blocked, so setting the choice from outside does not rescale the text as a
// user's switch would.
void CWorldEditPrimary::SetSizeChoice(int choice)
{
    m_sizeChoice = choice;
    const QSignalBlocker block(m_sizeCombo);
    m_sizeCombo->setCurrentIndex(choice);
}

void CWorldEditPrimary::RefreshControls()
{
    const SurfMap& w = Working();
    const int metric = Metric();
    m_filling = true;
    ShowWorldValue(m_peak, w.maxAltitude, HeightShown(metric));
    ShowWorldValue(m_depth, w.minAltitude, HeightShown(metric));
    ShowWorldValue(m_size, w.circumference, SizeShown(metric, m_sizeChoice));
    m_seed->setText(QString::number(w.sourceParms.seed));
    // The labels and the read-back come from m_values, which is filled with the exact working
    // values, and every slider is marked unmoved.
    m_values = {w.sourceParms.H, w.waterPercent, w.landSize};
    m_moved = {};
    m_sliders[kRoughness]->setValue(kRoughnessSlider.PositionOf(w.sourceParms.H));
    m_sliders[kPercentSea]->setValue(kPercentSeaSlider.PositionOf(w.waterPercent));
    m_sliders[kLandSize]->setValue(kLandSizeSlider.PositionOf(w.landSize));
    {
        const QSignalBlocker block(m_sizeCombo);
        // The signal is blocked so that OnSizeChoice does not convert the size that was just shown
        // in this choice's units.
        m_sizeCombo->setCurrentIndex(m_sizeChoice);
    }
    m_filling = false;
    m_peakUnit->setText(HeightUnit(metric));
    m_depthUnit->setText(HeightUnit(metric));
    m_sizeUnit->setText(metric ? "kilometers" : "miles");
    UpdateLabels();
}

void CWorldEditPrimary::UpdateLabels()
{
    // Roughness and land size show two decimals and percent sea none; each is cast to float first,
    // as ReadControls stores them.
    m_sliderLabels[kRoughness]->setText(Text(FormatC("%0.2f", static_cast<float>(m_values[kRoughness]))));
    m_sliderLabels[kPercentSea]->setText(Text(FormatC("%0.0f", static_cast<float>(m_values[kPercentSea]))));
    m_sliderLabels[kLandSize]->setText(Text(FormatC("%0.2f", static_cast<float>(m_values[kLandSize]))));
}

bool CWorldEditPrimary::ReadControls()
{
    const int metric = Metric();
    SurfMap& w = Working();
    // Each read runs only when the one before succeeded, so at most one refusal message shows, and
    // nothing is stored unless all four reads pass.
    const auto peak = ReadWorldValue(m_peak, FieldOf(w, w.maxAltitude), HeightShown(metric));
    const auto depth = peak ? ReadWorldValue(m_depth, FieldOf(w, w.minAltitude), HeightShown(metric)) : std::nullopt;
    const auto size = depth ? ReadWorldValue(m_size, FieldOf(w, w.circumference), SizeShown(metric, m_sizeChoice))
                            : std::nullopt;
    // The seed edit accepts the whole 32-bit signed range.
    const auto seed = size ? ReadEditInt(m_seed, INT32_MIN, INT32_MAX) : std::nullopt;
    if (!seed)
        return false;
    w.maxAltitude = *peak;
    w.minAltitude = *depth;
    w.circumference = *size;
    w.sourceParms.seed = *seed;
    if (m_moved[kRoughness])
        w.sourceParms.H = static_cast<float>(m_values[kRoughness]);
    if (m_moved[kPercentSea])
        w.waterPercent = static_cast<float>(m_values[kPercentSea]);
    if (m_moved[kLandSize])
        w.landSize = static_cast<float>(m_values[kLandSize]);
    return true;
}

// The Editing page's cell-size label depends on the circumference, and Secondary and the others
// reflect the metric and values stored here, so every page is refreshed after a successful read.
bool CWorldEditPrimary::OnKillActive()
{
    // The other pages show what this one holds.
    if (!ReadControls())
        return false;
    NotifySheet();
    return true;
}

// A negative index comes from a cleared combo and a repeated choice needs nothing. The text as
// typed is converted, so an unread value follows the switch; text that is no number is left as it
// is.
void CWorldEditPrimary::OnSizeChoice(int choice)
{
    if (choice < 0 || choice == m_sizeChoice)
        return;
    if (const auto shown = ParseEditNumber(m_size->text().toStdString())) {
        // Switching to choice 1 (diameter) multiplies the shown number by the
        // circumference-to-diameter factor, and switching back uses the inverse factor.
        const float factor = choice == 1 ? kCircumferenceToDiameter : kDiameterToCircumference;
        SetEditNumber(m_size, static_cast<float>(*shown) * factor);
    }
    m_sizeChoice = choice;
}

void CWorldEditPrimary::NewSeed()
{
    // Typed values are stored first because RefreshControls below would overwrite them; a refusal
    // leaves the seed unchanged.
    if (!ReadControls())
        return;
    Working().sourceParms.seed = DrawNewWorldSeed();
    RefreshControls();
}

// ---------------------------------------------------------------------------------------
// Secondary

CWorldEditMisc::CWorldEditMisc(QWidget* parent) : CWorldEditPage(parent)
{
    auto* grid = new QGridLayout(this);
    m_raw = new QCheckBox(tr("&Raw Height Field"));
    m_metric = new QCheckBox(tr("Metric &Units"));
    m_shelf = new QCheckBox(tr("C&ontinental Shelves at"));
    m_level = new QLineEdit;
    m_levelUnit = new QLabel;
    grid->addWidget(m_raw, 0, 0, 1, 3);
    grid->addWidget(m_metric, 1, 0, 1, 3);
    grid->addWidget(m_shelf, 2, 0);
    grid->addWidget(m_level, 2, 1);
    grid->addWidget(m_levelUnit, 2, 2);
    auto* pole = new QGroupBox(tr("North Pole Position"));
    auto* poleGrid = new QGridLayout(pole);
    m_latitude = AddEditRow(poleGrid, 0, "L&atitude:");
    // Alt+O is "C&ontinental Shelves at" on this page.
    m_longitude = AddEditRow(poleGrid, 1, "Lo&ngitude:");
    grid->addWidget(pole, 3, 0, 1, 3);
    // Connected to clicked, not toggled, so RefreshControls' setChecked never shows the message;
    // it shows only when the user turns raw mode on.
    connect(m_raw, &QCheckBox::clicked, this, [](bool checked) {
        if (checked)
            ShowMessage(kRawMessage);
    });
    // Example: metric is off and "100" was typed as the shelf level. The box is set back to off
    // with its signal blocked, ReadControls reads 100 as feet and stores the old units, then
    // SetMetric(1) switches and NotifySheet refreshes every page, this one included, in meters.
    connect(m_metric, &QCheckBox::clicked, this, [this](bool checked) {
        // What was typed on this page is taken in the units it was typed in before every
        // page shows the working values in the new ones; a value refused keeps the units.
        const int typedIn = Metric();
        {
            const QSignalBlocker block(m_metric);
            m_metric->setChecked(typedIn != 0);
        }
        // On a refusal the box stays at its old state, matching the units the fields are still
        // shown in.
        if (!ReadControls())
            return;
        WorldSheet()->SetMetric(checked ? 1 : 0);
        NotifySheet();
    });
    // Connected to toggled, so setChecked in RefreshControls also updates the enabling;
    // RefreshControls sets it again for the case where the state did not change.
    connect(m_shelf, &QCheckBox::toggled, this, [this](bool on) {
        m_level->setEnabled(on);
        m_levelUnit->setEnabled(on);
    });
}

void CWorldEditMisc::RefreshControls()
{
    const SurfMap& w = Working();
    m_raw->setChecked(w.rasterMode != 0);
    m_metric->setChecked(Metric() != 0);
    m_shelf->setChecked(w.shapingOn != 0);
    ShowWorldValue(m_level, w.shelfAltitude, ShelfShown(Metric()));
    ShowWorldValue(m_latitude, w.axisLatitude);
    ShowWorldValue(m_longitude, w.axisLongitude);
    m_levelUnit->setText(HeightUnit(Metric()));
    m_level->setEnabled(m_shelf->isChecked());
    m_levelUnit->setEnabled(m_shelf->isChecked());
}

bool CWorldEditMisc::ReadControls()
{
    SurfMap& w = Working();
    // The level was shown in the units the sheet was in: converted before they change.
    const auto level = ReadWorldValue(m_level, FieldOf(w, w.shelfAltitude), ShelfShown(Metric()));
    const auto latitude = level ? ReadWorldValue(m_latitude, FieldOf(w, w.axisLatitude)) : std::nullopt;
    const auto longitude = latitude ? ReadWorldValue(m_longitude, FieldOf(w, w.axisLongitude)) : std::nullopt;
    if (!longitude)
        return false;
    w.rasterMode = m_raw->isChecked() ? 1 : 0;
    w.shelfAltitude = *level;
    // On a plain read the box matches Metric(), so this stores the same units; the metric click
    // handler sets the box back before reading for the same reason.
    WorldSheet()->SetMetric(m_metric->isChecked() ? 1 : 0);
    w.shapingOn = m_shelf->isChecked() ? 1 : 0;
    w.axisLatitude = *latitude;
    w.axisLongitude = *longitude;
    return true;
}

// The other pages show the units and the values stored here, so they are refreshed after a
// successful read.
bool CWorldEditMisc::OnKillActive()
{
    // The other pages show what this one holds.
    if (!ReadControls())
        return false;
    NotifySheet();
    return true;
}

// ---------------------------------------------------------------------------------------
// Editing

CWorldEditEditing::CWorldEditEditing(QWidget* parent) : CWorldEditPage(parent)
{
    // The four radio buttons get ids 0 to 3 in one exclusive group; Custom (3) shares its row with
    // the width edit.
    auto* layout = new QGridLayout(this);
    const char* names[4] = {"&Small", "&Medium", "&Large", "&Custom"};
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        m_buttons[static_cast<size_t>(i)] = new QRadioButton(QString::fromUtf8(names[i]));
        group->addButton(m_buttons[static_cast<size_t>(i)], i);
        layout->addWidget(m_buttons[static_cast<size_t>(i)], i, 0);
    }
    m_widthEdit = new QLineEdit;
    layout->addWidget(m_widthEdit, 3, 1);
    m_prescale = new QCheckBox(tr("&Allow Prescale Offset Editing"));
    layout->addWidget(m_prescale, 4, 0, 1, 2);
    m_memory = new QLabel;
    m_cell = new QLabel;
    layout->addWidget(m_memory, 5, 0, 1, 2);
    layout->addWidget(m_cell, 6, 0, 1, 2);
    for (int i = 0; i < 3; ++i) {
        // Only Small, Medium and Large are wired here; each sets its width from kButtonWidths and
        // disables the edit.
        connect(m_buttons[static_cast<size_t>(i)], &QRadioButton::clicked, this, [this, i] {
            if (!m_buttons[static_cast<size_t>(i)]->isChecked())
                return;
            // ChooseWidth writes the width to the working world at once, so a click takes effect
            // without ReadControls.
            ChooseWidth(kButtonWidths[i]);
            m_widthEdit->setText(QString::number(m_width));
            m_widthEdit->setEnabled(false);
            UpdateLabels();
        });
    }
    // Custom keeps the current width and only enables the edit for typing.
    connect(m_buttons[3], &QRadioButton::clicked, this, [this] {
        m_widthEdit->setEnabled(true);
        UpdateLabels();
    });
    // textEdited fires only on user typing, not on setText. Text that is no number or lies outside
    // the width range leaves the width unchanged here, and ReadControls later refuses it with its
    // message.
    connect(m_widthEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        const int width = text.trimmed().toInt(&ok);
        if (ok && width >= kMinEditGridWidth && width <= kMaxEditGridWidth)
            ChooseWidth(width);
        UpdateLabels();
    });
    // The prescale flag goes straight into the working world, and the memory label follows it.
    connect(m_prescale, &QCheckBox::clicked, this, [this](bool checked) {
        Working().prescaleEnabled = checked ? 1 : 0;
        UpdateLabels();
    });
}

void CWorldEditEditing::showEvent(QShowEvent* event)
{
    CWorldEditPage::showEvent(event);
    // Fills itself once on its first show, after the base class's show handling.
    if (!m_filled) {
        m_filled = true;
        RefreshControls();
    }
}

void CWorldEditEditing::RefreshControls()
{
    const SurfMap& w = Working();
    m_width = w.gridWidth;
    m_widthEdit->setText(QString::number(m_width));
    // Example: width 512 matches index 1, so Medium is checked and the edit disabled; width 700
    // matches none, so Custom is checked and the edit enabled.
    int custom = 3;
    for (int i = 0; i < 3; ++i)
        if (m_width == kButtonWidths[i])
            custom = i;
    m_buttons[static_cast<size_t>(custom)]->setChecked(true);
    m_widthEdit->setEnabled(custom == 3);
    m_prescale->setChecked(w.prescaleEnabled != 0);
    UpdateLabels();
}

bool CWorldEditEditing::ReadControls()
{
    // The edit is read even while disabled, where it holds the chosen button's width, so the range
    // check always applies.
    const auto width = ReadEditInt(m_widthEdit, kMinEditGridWidth, kMaxEditGridWidth);
    if (!width)
        return false;
    ChooseWidth(*width);
    return true;
}

void CWorldEditEditing::ChooseWidth(int width)
{
    // The working world keeps the choice: the other pages refresh this one from it.
    m_width = width;
    Working().gridWidth = width;
    // The height is half the width in integer division: 1024 gives 512, and 257 gives 128.
    Working().gridHeight = width / 2;
}

void CWorldEditEditing::UpdateLabels()
{
    m_memory->setText(Text(GridMemoryText(m_width, m_prescale->isChecked())));
    // The cell size uses the circumference the working world holds, so it reflects the Primary
    // page's value only after that page was read.
    m_cell->setText(Text(GridCellSizeText(Working().circumference, m_width, Metric())));
}

// ---------------------------------------------------------------------------------------
// Fractal Function

namespace {
// A function-local static holds one callback shared by every Fractal page; it stays empty until
// SetParmsDialog, and EditSourceParms then skips the dialog.
CWorldEditFractalBasis::ParmsDialog& ParmsDialogSlot()
{
    static CWorldEditFractalBasis::ParmsDialog dialog;
    return dialog;
}
} // namespace

void CWorldEditFractalBasis::SetParmsDialog(ParmsDialog dialog) { ParmsDialogSlot() = std::move(dialog); }

CWorldEditFractalBasis::CWorldEditFractalBasis(QWidget* parent) : CWorldEditPage(parent)
{
    auto* layout = new QGridLayout(this);
    m_method = new QComboBox;
    layout->addWidget(new QLabel(tr("&Method:")), 0, 0);
    layout->addWidget(m_method, 0, 1, 1, 2);
    m_planar = new QCheckBox(tr("&Planar Function Evaluation"));
    m_flipH = new QCheckBox(tr("Flip &Horizontal"));
    m_flipV = new QCheckBox(tr("Flip &Vertical"));
    m_auto = new QCheckBox(tr("Automatically &Compute Parms"));
    layout->addWidget(m_planar, 1, 0, 1, 3);
    layout->addWidget(m_flipH, 2, 0);
    layout->addWidget(m_flipV, 2, 1);
    layout->addWidget(m_auto, 3, 0, 1, 3);
    // Six fields named X, Y and Z twice: each box's letter reaches its first field.
    auto* position = new QGroupBox(tr("P&osition"));
    m_scaleGroup = new QGroupBox(tr("&Radius"));
    auto* pg = new QGridLayout(position);
    auto* sg = new QGridLayout(m_scaleGroup);
    const char* axes[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        // The position edits and the size edits are labelled X, Y and Z in the same rows of their
        // two boxes.
        m_position[static_cast<size_t>(i)] = AddEditRow(pg, i, axes[i]);
        m_scale[static_cast<size_t>(i)] = AddEditRow(sg, i, axes[i]);
    }
    layout->addWidget(position, 4, 0);
    layout->addWidget(m_scaleGroup, 4, 1);
    auto* parms = new QPushButton(tr("P&arms"));
    layout->addWidget(parms, 5, 0);
    connect(m_planar, &QCheckBox::clicked, this, [this] { UpdateEnabling(); });
    connect(m_auto, &QCheckBox::clicked, this, [this] { UpdateEnabling(); });
    connect(parms, &QPushButton::clicked, this, &CWorldEditFractalBasis::EditSourceParms);
}

void CWorldEditFractalBasis::UpdateEnabling()
{
    // Automatic parms disable all six edits; the planar box changes only the second box's title,
    // whose mnemonic moves from R to S.
    for (QLineEdit* edit : m_position)
        edit->setEnabled(!m_auto->isChecked());
    for (QLineEdit* edit : m_scale)
        edit->setEnabled(!m_auto->isChecked());
    m_scaleGroup->setTitle(m_planar->isChecked() ? tr("&Size") : tr("&Radius"));
}

void CWorldEditFractalBasis::RefreshControls()
{
    const SurfMap& w = Working();
    // The method list is rebuilt on each refresh, and the database's selected index marks the
    // working basis.
    m_method->clear();
    const auto sources = GetSourceDatabase().ListSources(w.basisId);
    for (const auto& item : sources.items)
        m_method->addItem(QString::fromStdString(item.name), item.id);
    m_method->setCurrentIndex(sources.selected);
    // The planar box is the inverse of sphericalMapping: checked when the mapping is 0.
    m_planar->setChecked(w.sphericalMapping == 0);
    m_flipH->setChecked(w.mirrorLongitude != 0);
    m_flipV->setChecked(w.mirrorLatitude != 0);
    m_auto->setChecked(w.randomOrigin != 0);
    const double origin[3] = {w.originX, w.originY, w.originZ};
    const double scale[3] = {w.scaleX, w.scaleY, w.scaleZ};
    for (size_t i = 0; i < 3; ++i) {
        ShowWorldValue(m_position[i], origin[i]);
        ShowWorldValue(m_scale[i], scale[i]);
    }
    UpdateEnabling();
}

bool CWorldEditFractalBasis::ReadControls()
{
    SurfMap& w = Working();
    // The first three pointers pair with the position edits and the last three with the size
    // edits, matching the index split in the loop.
    double* const fields[6] = {&w.originX, &w.originY, &w.originZ, &w.scaleX, &w.scaleY, &w.scaleZ};
    double values[6];
    for (size_t i = 0; i < 6; ++i) {
        const auto v = ReadWorldValue(i < 3 ? m_position[i] : m_scale[i - 3], FieldOf(w, *fields[i]));
        if (!v)
            return false;
        values[i] = *v;
    }
    // An index of -1 (nothing chosen) leaves basisId as it was.
    if (m_method->currentIndex() >= 0)
        w.basisId = m_method->currentData().toInt();
    w.sphericalMapping = m_planar->isChecked() ? 0 : 1;
    w.mirrorLongitude = m_flipH->isChecked() ? 1 : 0;
    w.mirrorLatitude = m_flipV->isChecked() ? 1 : 0;
    w.randomOrigin = m_auto->isChecked() ? 1 : 0;
    w.originX = values[0];
    w.originY = values[1];
    w.originZ = values[2];
    w.scaleX = values[3];
    w.scaleY = values[4];
    w.scaleZ = values[5];
    return true;
}

void CWorldEditFractalBasis::EditSourceParms()
{
    // Typed values and the chosen method are stored first, so the lookup below uses the basis
    // shown in the combo.
    if (!ReadControls())
        return;
    SurfMap& w = Working();
    const CSourceDatabase::SourceEntry* source = nullptr;
    if (GetSourceDatabase().FindById(w.basisId, &source) < 0 || source == nullptr) {
        ShowMessage(kNoSourceMessage);
    } else if (ParmsDialogSlot()) {
        // The dialog edits a copy, which replaces the working parms only when the dialog returns
        // true.
        TexParms parms = w.sourceParms;
        if (ParmsDialogSlot()(parms, *source))
            w.sourceParms = parms;
    }
    // The refresh and the notification run on every path, including a failed lookup or a cancelled
    // dialog.
    RefreshControls();
    NotifySheet();
}

// ---------------------------------------------------------------------------------------
// Temperature

CWorldEditTemperature::CWorldEditTemperature(QWidget* parent) : CWorldEditPage(parent)
{
    auto* grid = new QGridLayout(this);
    m_tilt = AddEditRow(grid, 0, "Axis Tilt:");
    m_physical = new QRadioButton(tr("Physically-based Base Temperature"));
    m_specified = new QRadioButton(tr("Specify Base Temperature"));
    grid->addWidget(m_physical, 1, 0, 1, 3);
    m_albedo = AddEditRow(grid, 2, "Albedo:");
    m_light = AddEditRow(grid, 3, "Light:");
    m_greenhouse = AddEditRow(grid, 4, "Greenhouse:");
    grid->addWidget(m_specified, 5, 0, 1, 3);
    m_base = AddEditRow(grid, 6, "Base:", &m_baseUnit);
    m_random = AddEditRow(grid, 7, "Random:");
    m_variance = AddEditRow(grid, 8, "Variance:", &m_varianceUnit);
    // The choice of base temperature goes straight into the working climate, and the fields follow
    // it.
    connect(m_physical, &QRadioButton::clicked, this, [this] {
        Working().climate.useFixedTemperature = 0;
        UpdateEnabling();
    });
    connect(m_specified, &QRadioButton::clicked, this, [this] {
        Working().climate.useFixedTemperature = 1;
        UpdateEnabling();
    });
}

void CWorldEditTemperature::UpdateEnabling()
{
    // Only the physical fields and Base change state; Random and Variance stay enabled in both
    // modes.
    const bool physical = m_physical->isChecked();
    m_albedo->setEnabled(physical);
    m_light->setEnabled(physical);
    m_greenhouse->setEnabled(physical);
    m_base->setEnabled(!physical);
}

void CWorldEditTemperature::RefreshControls()
{
    const ClimateParms& c = Working().climate;
    const int metric = Metric();
    ShowWorldValue(m_tilt, c.axialTilt, TiltShown());
    (c.useFixedTemperature ? m_specified : m_physical)->setChecked(true);
    ShowWorldValue(m_albedo, c.albedo);
    ShowWorldValue(m_light, c.solarFactor);
    ShowWorldValue(m_greenhouse, c.heatFactor);
    ShowWorldValue(m_base, c.fixedMeanTemperature, BaseTemperatureShown(metric));
    ShowWorldValue(m_random, c.temperatureNoise);
    ShowWorldValue(m_variance, c.latitudeRange, VarianceShown(metric));
    m_baseUnit->setText(metric ? "C" : "F");
    m_varianceUnit->setText(metric ? "C" : "F");
    UpdateEnabling();
}

bool CWorldEditTemperature::ReadControls()
{
    SurfMap& w = Working();
    ClimateParms& c = w.climate;
    const int metric = Metric();
    // The struct pairs each edit with its working field and its conversion, so one loop reads all
    // seven and a second loop stores them only after every read has passed.
    struct Field {
        QLineEdit* edit;
        double* value;
        Shown shown;
    };
    // Albedo, light, greenhouse and random are shown as stored, in double precision.
    const Field fields[7] = {{m_tilt, &c.axialTilt, TiltShown()},
                             {m_albedo, &c.albedo, {}},
                             {m_light, &c.solarFactor, {}},
                             {m_greenhouse, &c.heatFactor, {}},
                             {m_base, &c.fixedMeanTemperature, BaseTemperatureShown(metric)},
                             {m_random, &c.temperatureNoise, {}},
                             {m_variance, &c.latitudeRange, VarianceShown(metric)}};
    double v[7];
    for (size_t i = 0; i < 7; ++i) {
        const auto value = ReadWorldValue(fields[i].edit, FieldOf(w, *fields[i].value), fields[i].shown);
        if (!value)
            return false;
        v[i] = *value;
    }
    for (size_t i = 0; i < 7; ++i)
        *fields[i].value = v[i];
    return true;
}

// ---------------------------------------------------------------------------------------
// Rainfall

CWorldEditRainfall::CWorldEditRainfall(QWidget* parent) : CWorldEditPage(parent)
{
    auto* grid = new QGridLayout(this);
    m_base = AddEditRow(grid, 0, "Base Value:", &m_unit);
    m_random = AddEditRow(grid, 1, "Random Amount:");
}

void CWorldEditRainfall::RefreshControls()
{
    const ClimateParms& c = Working().climate;
    // Both rainfall fields share one conversion and one unit label, so they change units together.
    ShowWorldValue(m_base, c.rainfallBase, RainfallShown(Metric()));
    ShowWorldValue(m_random, c.rainfallNoise, RainfallShown(Metric()));
    m_unit->setText(Metric() ? "cm/yr" : "in/yr");
}

bool CWorldEditRainfall::ReadControls()
{
    SurfMap& w = Working();
    ClimateParms& c = w.climate;
    // Random is read only after base passes, and neither is stored unless both pass.
    const auto base = ReadWorldValue(m_base, FieldOf(w, c.rainfallBase), RainfallShown(Metric()));
    const auto random = base ? ReadWorldValue(m_random, FieldOf(w, c.rainfallNoise), RainfallShown(Metric()))
                             : std::nullopt;
    if (!random)
        return false;
    c.rainfallBase = *base;
    c.rainfallNoise = *random;
    return true;
}

} // namespace kv
