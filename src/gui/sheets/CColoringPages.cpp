/*
 * Builds the pages of the coloring property sheet and the small widgets they share. The lighting
 * pages (Intensity, Altitude) edit the sheet's working LightParms in place through Working(), and
 * Select reads or writes that whole copy from scheme files. The Temperature, Rainfall and Climate
 * pages edit the active document's climate colours instead, marking the document modified only
 * when a colour really changes. ColorRampEditor edits a CColorList it does not own, through a
 * pointer its page hands over on each refresh; ColorImageBox draws the bars and swatches and
 * reports clicks. File names come from one replaceable prompt, which save paths pass through for
 * their extension.
 */
#include "gui/sheets/CColoringPages.h"

#include "base/AppFolders.h"
#include "base/AppSettings.h"
#include "base/DisplayUnits.h"
#include "base/MessageService.h"
#include "base/color/ClimateParms.h"
#include "base/text/CTokenizer.h"
#include "document/CKVDoc.h"
#include "document/DocumentContext.h"
#include "platform/AtomicFile.h"
#include "platform/CLocale.h"
#include "view/ClimateColorFile.h"
#include "view/ColorBarRows.h"
#include "view/ColorListFile.h"
#include "view/RotationMatrix.h"
#include "view/WorldSettingsValues.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cerrno>
#include <filesystem>

namespace kv {

namespace {

QRgb ToRgb(uint32_t colour) { return qRgb(RedOf(colour), GreenOf(colour), BlueOf(colour)); }

// The land "Shaded:" box is ticked while the ambient level is below 254/255.
constexpr double kShadedAmbientBelow = 254.0 / 255.0;

// The prompt lives in a function-local static so it exists before any page asks for it; by default
// it opens the Qt file dialog, and a cancelled dialog (empty path) becomes nullopt.
ColorFilePrompt& FilePromptSlot()
{
    static ColorFilePrompt prompt = [](bool save, const char* title, const char* filter,
                                       const char*) -> std::optional<std::string> {
        const QString path = save ? QFileDialog::getSaveFileName(nullptr, title, QString(), filter)
                                  : QFileDialog::getOpenFileName(nullptr, title, QString(), filter);
        if (path.isEmpty())
            return std::nullopt;
        return path.toStdString();
    };
    return prompt;
}

// A prompt set to empty yields nullopt, as a cancel does. Only save paths are given the extension,
// which may also turn them into nullopt when the user declines to replace a file.
std::optional<std::string> AskFile(bool save, const char* title, const char* filter, const char* ext)
{
    std::optional<std::string> path = FilePromptSlot() ? FilePromptSlot()(save, title, filter, ext) : std::nullopt;
    if (path && save)
        return SavePathWithExtension(*path, ext);
    return path;
}

} // namespace

// Replaces the prompt every later Load and Save button uses, for the rest of the program.
void SetColorFilePrompt(ColorFilePrompt prompt) { FilePromptSlot() = std::move(prompt); }

// Returns the name unchanged when its extension already matches, ignoring case: "map.CLR" stays
// for "clr". Otherwise it appends one: "map" becomes "map.clr", and if that file exists the user
// is asked before it is kept. An empty name or one with no file name part, such as "dir/", gives
// nullopt.
std::optional<std::string> SavePathWithExtension(const std::string& typed, const std::string& ext)
{
    const std::filesystem::path name(typed);
    if (typed.empty() || !name.has_filename())
        return std::nullopt;
    const std::string wanted = "." + ext;
    const QString given = QString::fromStdString(name.extension().string());
    if (given.compare(QString::fromStdString(wanted), Qt::CaseInsensitive) == 0)
        return typed;
    // The file dialog asked about replacing the name as typed, not this one.
    const std::string path = typed + wanted;
    std::error_code error;
    // A failing exists() check reports false through the error code, so the new path is then taken
    // without asking.
    if (std::filesystem::exists(path, error) &&
        !AskYesNo(path + " already exists.\nDo you want to replace it?"))
        return std::nullopt;
    return path;
}

// ---------------------------------------------------------------------------------------
// Bars and swatches

ColorImageBox::ColorImageBox(QWidget* parent) : QWidget(parent)
{
    // The whole box is clickable, and the pages act on any click.
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(24, 24);
}

void ColorImageBox::SetImage(const QImage& image)
{
    m_image = image;
    update();
}

void ColorImageBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The one-pixel frame is why the image sits at (1,1) and why clicks are shifted by one below.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!m_image.isNull())
        painter.drawImage(1, 1, m_image);
}

void ColorImageBox::mousePressEvent(QMouseEvent* event)
{
    // The y passed on is in image coordinates: a click on the first image row gives 0, and one on
    // the frame gives -1. Nothing happens when no handler was set.
    if (clicked)
        clicked(static_cast<int>(event->position().y()) - 1);
}

// Draws one colour per pixel row, as ColorBarRowColors gives them for the height, filled across
// the full width. An empty colour list or a non-positive width gives a null image, which
// ColorImageBox draws as its frame alone.
QImage ColorBarImage(const CColorList& list, QSize size)
{
    const std::vector<uint32_t> rows = ColorBarRowColors(list, size.height());
    if (rows.empty() || size.width() <= 0)
        return {};
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y)), size.width(), ToRgb(rows[static_cast<size_t>(y)]));
    return image;
}

QImage SwatchImage(uint32_t colour, QSize size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return {};
    QImage image(size, QImage::Format_RGB32);
    image.fill(ToRgb(colour));
    return image;
}

// ---------------------------------------------------------------------------------------
// Ramp editor

ColorRampEditor::ColorRampEditor(int minimumCount, QWidget* parent) : QWidget(parent), m_minimum(minimumCount)
{
    // Widgets are created without a parent; the grid layout reparents them to the editor.
    m_blended = new QCheckBox(tr("Blended:"));
    m_count = new QLineEdit;
    m_top = new ColorImageBox;
    m_bar = new ColorImageBox;
    m_bottom = new ColorImageBox;
    m_topLabel = new QLabel;
    m_bottomLabel = new QLabel;
    m_bar->setMinimumSize(24, 96);
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_blended, 0, 0);
    grid->addWidget(m_count, 0, 1);
    grid->addWidget(m_topLabel, 1, 0);
    grid->addWidget(m_top, 1, 1);
    grid->addWidget(m_bar, 2, 1);
    grid->addWidget(m_bottomLabel, 3, 0);
    grid->addWidget(m_bottom, 3, 1);
    // Switching interpolation drops the typing snapshot, so a count typed next starts from the
    // list as it is after this change.
    connect(m_blended, &QCheckBox::clicked, this, [this](bool on) {
        if (m_list == nullptr)
            return;
        m_editBase.reset();
        m_list->SetInterpolation(on ? CColorList::kCubic : CColorList::kNearest);
        Redraw();
    });
    connect(m_count, &QLineEdit::textEdited, this, &ColorRampEditor::TypeCount);
    // Ending the edit forgets the snapshot, so the next typing session resamples the list as it
    // now stands.
    connect(m_count, &QLineEdit::editingFinished, this, [this] { m_editBase.reset(); });
    // Top and bottom swatches ignore the row clicked; only the bar uses it.
    m_top->clicked = [this](int) { PickTop(); };
    m_bottom->clicked = [this](int) { PickBottom(); };
    m_bar->clicked = [this](int y) { PickAt(y); };
}

// The editor keeps only the pointer; the page owns the list and must keep it alive while it is
// set, calling SetList again whenever the list object changes.
void ColorRampEditor::SetList(CColorList* list)
{
    m_list = list;
    Refresh();
}

// Reloads the box, the count and the images from the list, discarding any typing snapshot.
void ColorRampEditor::Refresh()
{
    m_editBase.reset();
    if (m_list == nullptr)
        return;
    m_blended->setChecked(m_list->GetInterpolation() == CColorList::kCubic);
    m_count->setText(QString::number(m_list->GetSize()));
    Redraw();
}

// Falls back when the text is not a valid count: with a minimum of 2 and a list of 1 stop, it
// gives 2.
int ColorRampEditor::Count() const
{
    const auto typed = ParseColorCountText(m_count->text().toStdString(), m_minimum);
    return typed ? *typed : std::max(m_minimum, m_list != nullptr ? m_list->GetSize() : m_minimum);
}

// Only checks the text for the page read; the list itself was already changed while typing.
bool ColorRampEditor::CheckCount() const { return ReadEditInt(m_count, 0, kMaxColorCount).has_value(); }

// Also called directly by the Altitude page's OnOK, so the box text is set first to match the
// count passed in.
void ColorRampEditor::TypeCount(const QString& text)
{
    if (m_count->text() != text)
        m_count->setText(text);
    const auto count = ParseColorCountText(text.toStdString(), m_minimum);
    if (!count || m_list == nullptr)
        return;
    // Each typed count starts again from the list as it was when typing began.
    if (!m_editBase)
        m_editBase = *m_list;
    *m_list = *m_editBase;
    ResampleColorListByShift(*m_list, *count);
    Redraw();
}

// The top swatch is the last stop (index size-1), the bottom one the first (index 0).
void ColorRampEditor::PickTop()
{
    if (m_list == nullptr || m_list->GetSize() == 0)
        return;
    uint32_t colour = m_list->GetColorAt(m_list->GetSize() - 1);
    // The colour is picked in place, and only a result of 1 goes on; any other result leaves the
    // list untouched.
    if (PickColorByShift(colour) != 1)
        return;
    m_editBase.reset();
    // Picking an end colour rebuilds the whole list from the two end colours with Count() entries,
    // so any inner stops are replaced.
    MakeTwoColorList(*m_list, Count(), m_list->GetColorAt(0), colour);
    Redraw();
}

void ColorRampEditor::PickBottom()
{
    if (m_list == nullptr || m_list->GetSize() == 0)
        return;
    uint32_t colour = m_list->GetColorAt(0);
    if (PickColorByShift(colour) != 1)
        return;
    m_editBase.reset();
    MakeTwoColorList(*m_list, Count(), colour, m_list->GetColorAt(m_list->GetSize() - 1));
    Redraw();
}

void ColorRampEditor::PickAt(int y)
{
    if (m_list == nullptr || m_list->GetSize() == 0)
        return;
    // The row is passed with the bar's image height so the list can map it to one of its stops;
    // only a result of 1 redraws.
    if (m_list->PickStopColorAt(y, m_bar->ImageSize().height()) != 1)
        return;
    m_editBase.reset();
    Redraw();
}

void ColorRampEditor::Redraw()
{
    if (m_list == nullptr)
        return;
    m_bar->SetImage(ColorBarImage(*m_list, m_bar->ImageSize()));
    const int n = m_list->GetSize();
    m_top->SetImage(SwatchImage(m_list->GetColorAt(n - 1), m_top->ImageSize()));
    m_bottom->SetImage(SwatchImage(m_list->GetColorAt(0), m_bottom->ImageSize()));
    // Each redraw tells the owner, including the one Refresh and SetList cause.
    if (changed)
        changed();
}

// ---------------------------------------------------------------------------------------
// Select Coloring Scheme

CColoringSelection::CColoringSelection(QWidget* parent)
    : CSettingsListPage(GetColorsDir(GetAppSettings()), "lgt", parent)
{
    m_previewBox = new ColorImageBox(this);
    m_previewBox->setMinimumSize(64, 64);
    layout()->addWidget(m_previewBox);
}

// Sheet() must be a CColoringSheet; the cast is unchecked.
LightParms& CColoringSelection::Working() const { return static_cast<CColoringSheet*>(Sheet())->Working(); }

// Returns the tokenizer's kNotText code as it is and -2 for any other open failure; -1 with a
// reason for a bad value or a file that stops before the end keyword; otherwise ReadText's result.
// The working copy is replaced only on that last path, so a failed read leaves it untouched.
int CColoringSelection::ReadInto(const std::string& path, std::string& reason)
{
    CTokenizer tokenizer;
    const int opened = tokenizer.Open(path, false, &reason);
    if (opened != 0)
        return opened == CTokenizer::kNotText ? opened : -2;
    LightParms loaded;
    std::string problem;
    const int result = loaded.ReadText(tokenizer, &problem);
    if (result == LightParms::kBadValue) {
        reason = problem;
        return -1;
    }
    if (result < 0) {
        reason = "it ends before \"" + tokenizer.GetKeywordName(kw::LightParmsEnd) + "\"";
        return -1;
    }
    Working() = loaded;
    return result;
}

// Each failure returns before Commit: a file that cannot be opened or a write that fails gives
// false, and Commit's own result is returned.
bool CColoringSelection::WriteFrom(const std::string& path)
{
    AtomicFile out;
    if (!out.Open(path))
        return false;
    // A default tokenizer is used only for its keyword spelling when writing.
    const CTokenizer spelling;
    if (Working().WriteText(out.File(), spelling) != 0)
        return false;
    return out.Commit();
}

// After a load, the other pages are refreshed so they show the new working copy.
void CColoringSelection::AfterLoad()
{
    DrawPreview();
    if (Sheet() != nullptr)
        Sheet()->RefreshPages();
}

// A clicked entry only previews: it reads into m_preview, not the working copy. If the file does
// not open, the previous preview is drawn again; ReadText's result is not checked.
void CColoringSelection::OnEntryClicked(const std::string& path)
{
    CTokenizer tokenizer;
    if (tokenizer.Open(path, false) == 0)
        m_preview.ReadText(tokenizer);
    DrawPreview();
}

void CColoringSelection::DrawPreview()
{
    QSize size = m_previewBox->ImageSize();
    // The width is rounded up to a multiple of 4: a box 62 wide gives a 64-wide image.
    size.setWidth((size.width() + 3) / 4 * 4);
    const std::vector<uint32_t> rows = SchemePreviewRowColors(m_preview, size.height());
    if (rows.empty() || size.width() <= 0) {
        m_previewImage = QImage();
    } else {
        m_previewImage = QImage(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            std::fill_n(reinterpret_cast<QRgb*>(m_previewImage.scanLine(y)), size.width(),
                        ToRgb(rows[static_cast<size_t>(y)]));
    }
    m_previewBox->SetImage(m_previewImage);
}

// ---------------------------------------------------------------------------------------
// Intensity

void LightArrowBox::SetDirection(double azimuth, double elevation)
{
    m_azimuth = azimuth;
    m_elevation = elevation;
    update();
}

// Paints off-screen: window colour behind, white inside a one-pixel border, then the arrow polygon
// in one colour for a light from above (elevation 0 or more) and another for one from below.
QImage LightArrowBox::Render() const
{
    QImage image(size(), QImage::Format_RGB32);
    image.fill(palette().window().color());
    QPainter painter(&image);
    painter.fillRect(rect().adjusted(1, 1, -1, -1), Qt::white);
    const auto points = LightArrowPolygon(width(), height(), m_azimuth, m_elevation);
    QPolygon polygon;
    for (const ArrowPoint& p : points)
        polygon << QPoint(p.x, p.y);
    painter.setPen(Qt::black);
    painter.setBrush(QColor(ToRgb(m_elevation >= 0 ? kLightArrowAbove : kLightArrowBelow)));
    painter.drawPolygon(polygon);
    return image;
}

void LightArrowBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, Render());
}

// Sliders hold whole degrees (azimuth 0 to 359, elevation -90 to 90) and the shadow level in
// hundredths (0 to 100, ambient 0.0 to 1.0).
CColoringIntensity::CColoringIntensity(QWidget* parent) : CColoringPage(parent)
{
    auto* grid = new QGridLayout(this);
    m_azSlider = new QSlider(Qt::Horizontal);
    m_azSlider->setRange(0, 359);
    m_elSlider = new QSlider(Qt::Vertical);
    m_elSlider->setRange(-90, 90);
    m_shadows = new QSlider(Qt::Horizontal);
    m_shadows->setRange(0, 100);
    m_azEdit = new QLineEdit;
    m_elEdit = new QLineEdit;
    m_exag = new QLineEdit;
    m_arrow = new LightArrowBox;
    m_arrow->setMinimumSize(108, 108);
    auto* defaults = new QPushButton(tr("Default"));
    // The degrees are typed: Alt+A and Alt+E reach the boxes, not the sliders.
    auto* azimuth = new QLabel(tr("&Azimuth"));
    azimuth->setBuddy(m_azEdit);
    auto* elevation = new QLabel(tr("&Elevation"));
    elevation->setBuddy(m_elEdit);
    auto* shadows = new QLabel(tr("&Shadows:"));
    shadows->setBuddy(m_shadows);
    grid->addWidget(azimuth, 0, 0);
    grid->addWidget(m_azSlider, 0, 1);
    grid->addWidget(m_azEdit, 0, 2);
    grid->addWidget(elevation, 1, 0);
    grid->addWidget(m_elSlider, 1, 1);
    grid->addWidget(m_elEdit, 1, 2);
    grid->addWidget(m_arrow, 2, 1);
    grid->addWidget(new QLabel(tr("&Vertical Exaggeration:")), 3, 0);
    grid->addWidget(m_exag, 3, 1);
    grid->addWidget(shadows, 4, 0);
    auto* shadowRow = new QHBoxLayout;
    shadowRow->addWidget(new QLabel(tr("Dark")));
    shadowRow->addWidget(m_shadows);
    shadowRow->addWidget(new QLabel(tr("None")));
    grid->addLayout(shadowRow, 4, 1);
    grid->addWidget(defaults, 5, 2);
    // A slider move reads only that slider; positions are whole degrees or hundredths.
    connect(m_azSlider, &QSlider::valueChanged, this, [this](int position) {
        // m_filling is set while the page moves its own sliders, so their signals do not write
        // back the truncated slider values.
        if (m_filling)
            return;
        m_azimuth = static_cast<float>(position);
        ShowValues();
    });
    connect(m_elSlider, &QSlider::valueChanged, this, [this](int position) {
        if (m_filling)
            return;
        m_elevation = static_cast<float>(position);
        ShowValues();
    });
    connect(m_shadows, &QSlider::valueChanged, this, [this](int position) {
        // Moving Shadows changes only the ambient level; nothing else is redrawn.
        if (!m_filling)
            m_ambient = static_cast<float>(position * 0.01);
    });
    connect(m_azEdit, &QLineEdit::textEdited, this, &CColoringIntensity::TypeAzimuth);
    connect(m_elEdit, &QLineEdit::textEdited, this, &CColoringIntensity::TypeElevation);
    connect(defaults, &QPushButton::clicked, this, [this] { SetDefaults(); });
}

// Sliders show the values truncated: an azimuth of 45.7 puts the slider at 45. A box that has
// focus is not rewritten, so the text being typed stays as it is.
void CColoringIntensity::ShowValues()
{
    m_filling = true;
    m_azSlider->setValue(static_cast<int>(m_azimuth));
    m_elSlider->setValue(static_cast<int>(m_elevation));
    if (!m_azEdit->hasFocus())
        SetEditNumber(m_azEdit, m_azimuth);
    if (!m_elEdit->hasFocus())
        SetEditNumber(m_elEdit, m_elevation);
    m_filling = false;
    m_arrow->SetDirection(m_azimuth, m_elevation);
}

// Like TypeCount, this can be handed text directly, so the box is set to match first.
void CColoringIntensity::TypeAzimuth(const QString& text)
{
    if (m_azEdit->text() != text)
        m_azEdit->setText(text);
    // An angle outside the range is left as typed and refused, with the range, when the
    // page is read.
    const auto value = ParseEditNumber(text.toStdString());
    if (value && *value >= 0.0 && *value <= 360.0) {
        m_azimuth = static_cast<float>(*value);
        ShowValues();
    }
}

// Elevation is taken while typing only when its special parse agrees with the plain number parse,
// so only a plain number from -90 to 90 moves the slider and arrow.
void CColoringIntensity::TypeElevation(const QString& text)
{
    if (m_elEdit->text() != text)
        m_elEdit->setText(text);
    const auto value = ParseElevationText(text.toStdString());
    if (value && ParseEditNumber(text.toStdString()) == value) {
        m_elevation = static_cast<float>(*value);
        ShowValues();
    }
}

// Elevation is clamped to -90..90 before being shown. Filling runs with m_filling set so the
// slider signals are ignored, and ShowValues then sets sliders, boxes and arrow once.
void CColoringIntensity::RefreshControls()
{
    const LightParms& light = Working();
    m_azimuth = static_cast<float>(light.azimuth);
    m_elevation = static_cast<float>(std::clamp(light.elevation, -90.0, 90.0));
    m_ambient = static_cast<float>(light.ambient);
    m_filling = true;
    // The shadow slider is set from the ambient level in hundredths: an ambient of 0.5 gives 50.
    m_shadows->setValue(static_cast<int>(m_ambient * 100.0f));
    SetEditNumber(m_exag, static_cast<float>(light.vertExag));
    SetEditNumber(m_azEdit, m_azimuth);
    SetEditNumber(m_elEdit, m_elevation);
    m_filling = false;
    ShowValues();
}

bool CColoringIntensity::ReadControls()
{
    // The exaggeration is kept in single precision by the sampler: a value past its range
    // would flatten the light.
    const auto exaggeration = ReadEditNumber(m_exag, -kLargestVertExag, kLargestVertExag);
    if (!exaggeration)
        return false;
    // A typed number outside the range a lighting file takes for the light's direction (999)
    // is refused with the range, not taken as 359.99; text that is no number leaves the value
    // in force, as while typing.
    const std::pair<QLineEdit*, std::pair<double, double>> angles[] = {{m_azEdit, {0.0, 360.0}},
                                                                       {m_elEdit, {-90.0, 90.0}}};
    for (const auto& [edit, range] : angles) {
        const auto typed = ParseEditNumber(edit->text().toStdString());
        // Only a number outside the range is rechecked with ReadEditNumber; text that does not
        // parse at all passes here, and the value from the last valid typing is stored.
        if (typed && (*typed < range.first || *typed > range.second) && !ReadEditNumber(edit, range.first, range.second))
            return false;
    }
    // The page's values are single precision: one left as the page was filled keeps the
    // working copy's own digits, so reading the page changes nothing that was not edited.
    const auto store = [](double& kept, float shown) {
        if (static_cast<float>(kept) != shown)
            kept = shown;
    };
    LightParms& light = Working();
    store(light.azimuth, m_azimuth);
    store(light.elevation, m_elevation);
    store(light.vertExag, static_cast<float>(*exaggeration));
    store(light.ambient, m_ambient);
    return true;
}

// Resets only the light in the working copy and refills this page from it.
void CColoringIntensity::SetDefaults()
{
    Working().ResetLight();
    RefreshControls();
}

// ---------------------------------------------------------------------------------------
// Altitude

CColoringAltitude::CColoringAltitude(QWidget* parent) : CColoringPage(parent)
{
    auto* layout = new QHBoxLayout(this);
    auto* landGroup = new QGroupBox(tr("Land"));
    auto* seaGroup = new QGroupBox(tr("Sea"));
    auto* landLayout = new QVBoxLayout(landGroup);
    auto* seaLayout = new QVBoxLayout(seaGroup);
    // Both ramps accept a single colour while editing; OnOK widens such a list to two.
    m_land = new ColorRampEditor(1);
    m_sea = new ColorRampEditor(1);
    m_landShaded = new QCheckBox(tr("Shaded:"));
    m_seaShaded = new QCheckBox(tr("Shaded"));
    m_land->TopLabel()->setText(tr("Highest Peak"));
    m_land->BottomLabel()->setText(tr("Sea Level"));
    m_sea->TopLabel()->setText(tr("Sea Level"));
    m_sea->BottomLabel()->setText(tr("Lowest Depth"));
    landLayout->addWidget(m_land);
    landLayout->addWidget(m_landShaded);
    seaLayout->addWidget(m_sea);
    seaLayout->addWidget(m_seaShaded);
    auto* defaults = new QPushButton(tr("Default"));
    layout->addWidget(landGroup);
    layout->addWidget(seaGroup);
    layout->addWidget(defaults);
    connect(m_landShaded, &QCheckBox::clicked, this, [this](bool on) {
        // A page that cannot be read leaves the level as it was: the box goes back to it,
        // so what the box shows and what the map uses never differ. The colour pages of the
        // document are neither read nor refreshed: only Apply Now writes their lists.
        if (!ColoringSheet()->ReadLightingPages()) {
            // kShadedAmbientBelow decides the tick: an ambient of 0.1 shows as shaded, 1.0 as not.
            m_landShaded->setChecked(Working().ambient < kShadedAmbientBelow);
            m_seaShaded->setEnabled(m_landShaded->isChecked());
            return;
        }
        // Ticking gives an ambient of 0.1, unticking 1.0; the lighting pages are read before this
        // and refreshed after, so they show the new level.
        Working().ambient = on ? 0.1 : 1.0;
        ColoringSheet()->RefreshLightingPages();
        m_seaShaded->setEnabled(on);
    });
    // Sea shading is stored as opacity 0 (shaded) or 1; RefreshControls reads any value below 0.5
    // as shaded.
    connect(m_seaShaded, &QCheckBox::clicked, this, [this](bool on) { Working().seaOpacity = on ? 0.0 : 1.0; });
    connect(defaults, &QPushButton::clicked, this, [this] { SetDefaults(); });
}

void CColoringAltitude::RefreshControls()
{
    LightParms& light = Working();
    // The ramp editors point straight into the working copy's lists, so each click and typed count
    // changes the working copy at once.
    m_land->SetList(&light.landColors);
    m_sea->SetList(&light.seaColors);
    m_landShaded->setChecked(light.ambient < kShadedAmbientBelow);
    m_seaShaded->setChecked(light.seaOpacity < 0.5);
    // Sea shading can be changed only while the land is shaded.
    m_seaShaded->setEnabled(m_landShaded->isChecked());
}

// Only the counts are checked: the lists were already changed while typing.
bool CColoringAltitude::ReadControls() { return m_land->CheckCount() && m_sea->CheckCount(); }

void CColoringAltitude::OnOK()
{
    if (!ReadControls())
        return;
    // A ramp left with one colour is resampled to two, as if "2" had been typed, before the sheet
    // closes.
    for (ColorRampEditor* editor : {m_land, m_sea})
        if (editor->Count() == 1)
            editor->TypeCount(QStringLiteral("2"));
}

void CColoringAltitude::SetDefaults()
{
    // Resets the two colour lists of the working copy; RefreshControls then hands them to the
    // editors again.
    Working().SetDefaultColorLists();
    RefreshControls();
}

// ---------------------------------------------------------------------------------------
// Temperature and Rainfall

CColoringClimateRamp::CColoringClimateRamp(Kind kind, QWidget* parent) : CColoringPage(parent), m_kind(kind)
{
    auto* layout = new QVBoxLayout(this);
    // Temperature and rainfall ramps need at least two colours.
    m_editor = new ColorRampEditor(2);
    layout->addWidget(m_editor);
    auto* buttons = new QHBoxLayout;
    auto* load = new QPushButton(tr("Load..."));
    auto* save = new QPushButton(tr("Save..."));
    auto* defaults = new QPushButton(tr("Default"));
    buttons->addWidget(load);
    buttons->addWidget(save);
    buttons->addWidget(defaults);
    layout->addLayout(buttons);
    const bool temperature = kind == kTemperature;
    connect(load, &QPushButton::clicked, this, [this, temperature] {
        if (const auto path = AskFile(false,
                                      temperature ? "Load Temperature Coloring File" : "Load Rainfall Coloring File",
                                      "Binary Color List (*.bcl)", "bcl"))
            LoadListFile(*path);
    });
    connect(save, &QPushButton::clicked, this, [this, temperature] {
        if (const auto path = AskFile(true,
                                      temperature ? "Save Temperature Coloring File" : "Save Rainfall Coloring File",
                                      "Binary Color List (*.bcl)", "bcl"))
            SaveListFile(*path);
    });
    connect(defaults, &QPushButton::clicked, this, [this] { SetDefaults(); });
}

// Returns a reference into the document's climate, so writing through it changes the document
// directly.
CColorList& CColoringClimateRamp::DocumentList(CKVDoc& doc) const
{
    ClimateParms& climate = doc.GetWorld().climate;
    return m_kind == kTemperature ? climate.TemperatureList() : climate.RainfallList();
}

// The editor works on m_list, a copy; the document changes only in ReadControls. m_initial is the
// first non-empty list seen and is what Default restores.
void CColoringClimateRamp::RefreshControls()
{
    // The document's list is taken again at every refresh: another world may be open now.
    if (CKVDoc* doc = GetActiveDoc()) {
        m_list = DocumentList(*doc);
        if (m_initial.GetSize() == 0)
            m_initial = m_list;
    }
    ShowLabels();
    m_editor->SetList(&m_list);
    m_filled = true;
}

// After the first fill only the unit labels are redrawn, so edits in m_list survive a page change
// while the labels follow a change of metric setting.
void CColoringClimateRamp::OnSetActive()
{
    if (m_filled)
        ShowLabels();
    else
        RefreshControls();
}

void CColoringClimateRamp::ShowLabels()
{
    const bool metric = IsMetric();
    const char* unit = m_kind == kTemperature ? (metric ? "C" : "F") : (metric ? "cm/yr" : "in/yr");
    // The same bounds in both units: 65 C is 149 F, -40 C is -40 F, and 250 cm/yr is 98.4252
    // in/yr, shown as "98 in/yr" after the format rounds to whole numbers.
    const double top = m_kind == kTemperature ? (metric ? 65.0 : 149.0) : (metric ? 250.0 : 98.4252);
    const double bottom = m_kind == kTemperature ? (metric ? -40.0 : -40.0) : 0.0;
    m_editor->TopLabel()->setText(QString::fromStdString(FormatC("%0.0f %s", top, unit)));
    m_editor->BottomLabel()->setText(QString::fromStdString(FormatC("%0.0f %s", bottom, unit)));
}

bool CColoringClimateRamp::ReadControls()
{
    if (!m_editor->CheckCount())
        return false;
    // Without an active document the copy is only checked. Otherwise it is written back and the
    // document marked modified only when the lists differ.
    if (CKVDoc* doc = GetActiveDoc()) {
        CColorList& stored = DocumentList(*doc);
        if (!stored.Equals(m_list)) {
            stored = m_list;
            doc->SetModifiedFlag();
        }
    }
    return true;
}

// Default restores the first list seen for this page, which reaches the document only when the
// page is read.
void CColoringClimateRamp::SetDefaults()
{
    m_list = m_initial;
    m_editor->SetList(&m_list);
}

void CColoringClimateRamp::LoadListFile(const std::string& path)
{
    // -1 means the file could not be opened; any other negative a read error. The list is handed
    // to the editor again whatever the result, so the editor shows what m_list now holds.
    const int result = LoadColorListFile(path, m_list);
    if (result == -1)
        ShowMessage("Unable to open file " + path);
    else if (result < 0)
        ShowMessage("Error reading \"" + path + "\"");
    m_editor->SetList(&m_list);
}

void CColoringClimateRamp::SaveListFile(const std::string& path)
{
    // errno is cleared first so ReasonText reports only an error from this save.
    errno = 0;
    if (SaveColorListFile(path, m_list) != 0)
        ShowMessage("Unable to open file " + path + ReasonText(errno));
}

// ---------------------------------------------------------------------------------------
// Climate

CColoringClimate::CColoringClimate(QWidget* parent) : CColoringPage(parent)
{
    auto* layout = new QVBoxLayout(this);
    m_table = new QTreeWidget;
    m_table->setColumnCount(2);
    m_table->setHeaderLabels({tr("Name"), tr("Color")});
    m_table->setRootIsDecorated(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(m_table);
    auto* buttons = new QHBoxLayout;
    auto* edit = new QPushButton(tr("Edit..."));
    auto* load = new QPushButton(tr("Load..."));
    auto* save = new QPushButton(tr("Save..."));
    auto* defaults = new QPushButton(tr("Default"));
    for (QPushButton* b : {edit, load, save, defaults})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(edit, &QPushButton::clicked, this, &CColoringClimate::EditSelected);
    connect(m_table, &QTreeWidget::itemDoubleClicked, this, [this] { EditSelected(); });
    connect(defaults, &QPushButton::clicked, this, [this] { SetDefaults(); });
    connect(load, &QPushButton::clicked, this, [this] {
        if (const auto path = AskFile(false, "Load Climate Coloring File", "Climate Color Files (*.clr)", "clr"))
            LoadFile(*path);
    });
    connect(save, &QPushButton::clicked, this, [this] {
        if (const auto path = AskFile(true, "Save Climate Coloring File", "Climate Color Files (*.clr)", "clr"))
            SaveFile(*path);
    });
}

void CColoringClimate::RefreshControls()
{
    // The selected row's index is kept so the same climate class stays selected after the table is
    // rebuilt.
    const int selected = m_table->currentItem() != nullptr ? m_table->indexOfTopLevelItem(m_table->currentItem()) : -1;
    m_table->clear();
    CKVDoc* doc = GetActiveDoc();
    if (doc == nullptr)
        return;
    const ClimateParms& climate = doc->GetWorld().climate;
    for (int code = 0; code < kClimateClassCount; ++code) {
        auto* item = new QTreeWidgetItem(m_table);
        item->setText(0, QString::fromUtf8(ClimateParms::GetClimateName(code)));
        item->setText(1, QString::fromStdString(ClimateColorCellText(ClimateCodeColor(climate, code))));
        // The class code is stored on each row so editing does not depend on the row order.
        item->setData(0, Qt::UserRole, code);
    }
    const int w = m_table->viewport()->width();
    // The name column takes three quarters of the viewport width, measured at refresh time.
    m_table->setColumnWidth(0, w * 3 / 4);
    if (selected >= 0)
        m_table->setCurrentItem(m_table->topLevelItem(selected));
}

void CColoringClimate::EditSelected()
{
    QTreeWidgetItem* item = m_table->currentItem();
    CKVDoc* doc = GetActiveDoc();
    // The selection message comes before the document check, so it appears even with no document
    // open.
    if (item == nullptr || !item->isSelected()) {
        ShowMessage(kSelectMessage);
        return;
    }
    if (doc == nullptr)
        return;
    const int code = item->data(0, Qt::UserRole).toInt();
    ClimateParms& climate = doc->GetWorld().climate;
    uint32_t colour = ClimateCodeColor(climate, code);
    if (PickColorByShift(colour) != 1)
        return;
    // One class is changed by taking the whole climate list, setting the entry at the class code
    // and putting the list back.
    CColorList list;
    climate.GetClimateList(list);
    list.SetAt(code, colour);
    climate.SetClimateList(list);
    doc->SetModifiedFlag();
    RefreshControls();
}

void CColoringClimate::SetDefaults()
{
    if (CKVDoc* doc = GetActiveDoc()) {
        CColorList list;
        ClimateParms::DefaultClimateColors(list);
        ClimateParms& climate = doc->GetWorld().climate;
        // The defaults are applied to a copy first, so each class colour can be compared as the
        // page shows it.
        ClimateParms defaults = climate;
        defaults.SetClimateList(list);
        // Classes that show the default colours already: no change to make or to save.
        bool same = true;
        for (int code = 0; code < kClimateClassCount && same; ++code)
            same = ClimateCodeColor(climate, code) == ClimateCodeColor(defaults, code);
        // Nothing is written and the document is not marked modified when every class already
        // shows its default colour.
        if (!same) {
            climate.SetClimateList(list);
            doc->SetModifiedFlag();
        }
    }
    RefreshControls();
}

void CColoringClimate::LoadFile(const std::string& path)
{
    CColorList list;
    // A file from which no line is taken (empty, binary, another kind) is refused whole:
    // the colours stay as they were.
    std::string reason;
    // A count of zero or less rejects the file, with the reader's reason appended when it gave
    // one.
    if (LoadClimateColorFile(path, list, &reason) <= 0) {
        ShowMessage("Error opening file \"" + path + "\"" + (reason.empty() ? std::string() : ": " + reason));
        return;
    }
    if (CKVDoc* doc = GetActiveDoc()) {
        doc->GetWorld().climate.SetClimateList(list);
        doc->SetModifiedFlag();
    }
    RefreshControls();
}

void CColoringClimate::SaveFile(const std::string& path)
{
    CKVDoc* doc = GetActiveDoc();
    if (doc == nullptr)
        return;
    // errno is cleared so that ReasonText adds only a reason set during this save.
    errno = 0;
    if (!SaveClimateColorFile(path, doc->GetWorld().climate))
        ShowMessage("Error opening file \"" + path + "\"" + ReasonText(errno));
}

} // namespace kv
