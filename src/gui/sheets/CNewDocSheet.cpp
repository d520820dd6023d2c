/*
 * Runs the New World wizard: a type page, parameter pages for synthetic and binary-file worlds,
 * and a summary, all editing the sheet's copy of NewDocSettings. PageChanged calls OnKillActive on
 * the page being left and OnSetActive on the page being entered, on Back as well as Next. Pages
 * take values from the working settings on entry; the type and binary pages write back on leaving,
 * and the synthetic page writes back in validatePage. The checked type button picks the next page
 * through PageAfterType. Run copies the working settings back to the caller only when the wizard
 * is accepted.
 */
#include "gui/sheets/CNewDocSheet.h"

#include "base/MessageService.h"
#include "base/noise/CSourceDatabase.h"
#include "document/NewWorldWizardSteps.h"
#include "exchange/BinaryImport.h"
#include "gui/controls/DialogParts.h"
#include "gui/exchange/CBinaryImportDlg.h"
#include "gui/sheets/CWorldEditPages.h"
#include "view/WorldSettingsValues.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kv {

namespace {

QString Text(const std::string& s) { return QString::fromStdString(s); }

struct TypeButton {
    int kind;
    const char* text;
};
// Each button's id in the group is its entry's kind value, so checkedId() gives that value, or -1
// when nothing is checked.
constexpr TypeButton kTypeButtons[] = {
    {kSurfaceProcedural, "&Synthetic World"},
    {kSurfaceImported, "&Binary File"},
    {kSurfaceProceduralNoRoughness, "&Flat World"},
    {kSurfaceProceduralPlanar, "&Planar World"},
};

} // namespace

// ---------------------------------------------------------------------------------------
// Type

CNewDocType::CNewDocType(CNewDocSheet& sheet) : CNewDocPage(sheet)
{
    auto* layout = new QVBoxLayout(this);
    m_group = new QButtonGroup(this);
    for (const TypeButton& b : kTypeButtons) {
        auto* button = new QRadioButton(QString::fromUtf8(b.text));
        m_group->addButton(button, b.kind);
        layout->addWidget(button);
    }
    layout->addStretch(1);
}

// QButtonGroup returns null for an id with no button, so a kind not listed in kTypeButtons gives
// null here.
QRadioButton* CNewDocType::Button(int kind) const { return qobject_cast<QRadioButton*>(m_group->button(kind)); }

void CNewDocType::OnSetActive()
{
    if (QRadioButton* button = Button(Sheet().Working().surfaceType)) {
        button->setChecked(true);
        return;
    }
    // A kind without a button: none is checked.
    m_group->setExclusive(false);
    for (QAbstractButton* button : m_group->buttons())
        button->setChecked(false);
    m_group->setExclusive(true);
}

// With no button checked, the -1 from checkedId() is what goes to KindOfTypeButton.
void CNewDocType::OnKillActive() { Sheet().Working().surfaceType = KindOfTypeButton(m_group->checkedId()); }

bool CNewDocType::validatePage()
{
    // Next is refused both when no button is checked and when PageAfterType gives a negative id
    // for the chosen kind.
    if (m_group->checkedId() < 0 || PageAfterType(KindOfTypeButton(m_group->checkedId())) < 0) {
        ShowMessage(kUnimplementedTypeMessage);
        return false;
    }
    return true;
}

int CNewDocType::nextId() const
{
    const int checked = m_group->checkedId();
    // Without a checked button Next stays (validatePage refuses); the id only keeps the
    // button a Next button.
    return checked < 0 ? kPageSynthetic : PageAfterType(KindOfTypeButton(checked));
}

// ---------------------------------------------------------------------------------------
// Synthetic World

CNewDocSynthetic::CNewDocSynthetic(CNewDocSheet& sheet) : CNewDocPage(sheet)
{
    for (auto& grid : m_fields.grids)
        grid.reset();
    auto* layout = new QVBoxLayout(this);
    m_primary = new CWorldEditPrimary;
    // The unit labels follow the document-wide setting as it was when the wizard opened.
    m_primary->BindWorking(&m_fields, Sheet().Working().metric);
    m_primary->ApplyCheck()->hide();
    layout->addWidget(m_primary);
    auto* methodRow = new QGridLayout;
    m_method = new QComboBox;
    auto* methodLabel = new QLabel(tr("&Method:"));
    methodLabel->setBuddy(m_method);
    methodRow->addWidget(methodLabel, 0, 0);
    methodRow->addWidget(m_method, 0, 1);
    layout->addLayout(methodRow);
    layout->addStretch(1);
}

void CNewDocSynthetic::OnSetActive()
{
    NewDocSettings& working = Sheet().Working();
    // The fields and the method list are filled only on the first visit, so going Back and then
    // Next keeps the user's typed values and method choice instead of resetting them.
    if (!m_initialised) {
        m_initialised = true;
        CopyWorldSettings(m_fields, working.world);
        // Any nonzero worldSizeDisplay selects size choice 1; zero selects choice 0.
        m_primary->SetSizeChoice(working.worldSizeDisplay != 0 ? 1 : 0);
        m_primary->RefreshControls();
        const auto sources = GetSourceDatabase().ListSources(working.world.basisId);
        for (const auto& item : sources.items)
            m_method->addItem(Text(item.name), item.id);
        m_method->setCurrentIndex(sources.selected);
    }
    // The title is set on every visit, because the surface type chosen on the type page can change
    // between visits.
    Sheet().setWindowTitle(Text(ParametersTitle(working.surfaceType)));
}

bool CNewDocSynthetic::validatePage()
{
    // A field the primary page rejects keeps the wizard on this page, and the working settings are
    // left unchanged.
    if (!m_primary->ReadControls())
        return false;
    NewDocSettings& working = Sheet().Working();
    SurfMap& w = working.world;
    // Only these fields are copied from the page's own copy into the working world.
    w.maxAltitude = m_fields.maxAltitude;
    w.minAltitude = m_fields.minAltitude;
    w.circumference = m_fields.circumference;
    w.sourceParms.seed = m_fields.sourceParms.seed;
    w.sourceParms.H = m_fields.sourceParms.H;
    w.waterPercent = m_fields.waterPercent;
    w.landSize = m_fields.landSize;
    // With an empty method list currentIndex() is -1, and basisId keeps its earlier value.
    if (m_method->currentIndex() >= 0)
        w.basisId = m_method->currentData().toInt();
    working.worldSizeDisplay = m_primary->SizeChoice();
    return true;
}

int CNewDocSynthetic::nextId() const { return kPageSummary; }

// ---------------------------------------------------------------------------------------
// Binary Data

CNewDocBinData::CNewDocBinData(CNewDocSheet& sheet) : CNewDocPage(sheet)
{
    auto* layout = new QVBoxLayout(this);
    m_elevation = new QLabel;
    m_color = new QLabel;
    m_elevation->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_color->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_choose = new QPushButton(tr("Choose &Elevation File"));
    layout->addWidget(m_elevation);
    layout->addWidget(m_choose);
    layout->addWidget(m_color);
    layout->addStretch(1);
    connect(m_choose, &QPushButton::clicked, this, &CNewDocBinData::ChooseElevationFile);
}

void CNewDocBinData::ShowNames()
{
    m_elevation->setText(Text(Sheet().Working().surface1.GetFileName()));
    m_color->setText(Text(Sheet().Working().surface2.GetFileName()));
}

void CNewDocBinData::OnSetActive() { ShowNames(); }

// Runs each time the page is left, by Back or Next, recomputing the second-surface mode from its
// current value.
void CNewDocBinData::OnKillActive()
{
    NewDocSettings& working = Sheet().Working();
    working.secondSurfaceMode = ColouringAfterBinaryPage(working.secondSurfaceMode);
}

void CNewDocBinData::ChooseElevationFile()
{
    CISurf& surface = Sheet().Working().surface1;
    // The dialog edits values built from surface1; if it is cancelled, surface1 is left unchanged.
    CBinaryImportDlg dialog(this);
    dialog.values = ValuesFromSurface(surface);
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    ValuesToSurface(dialog.values, surface);
    ShowNames();
}

bool CNewDocBinData::validatePage()
{
    CISurf& surface = Sheet().Working().surface1;
    // The elevation file is mapped on every Next; a failed mapping shows a message built from the
    // result and the file name, and keeps the wizard here.
    const int result = surface.MapFile();
    if (result != CISurf::kMapOk) {
        ShowMessage(UnmappableElevationMessage(result, surface.GetFileName()));
        return false;
    }
    return true;
}

int CNewDocBinData::nextId() const { return kPageSummary; }

// ---------------------------------------------------------------------------------------
// Summary

CNewDocSummary::CNewDocSummary(CNewDocSheet& sheet) : CNewDocPage(sheet)
{
    auto* layout = new QVBoxLayout(this);
    m_title = new QLabel;
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_text = new QLabel;
    m_text->setWordWrap(true);
    layout->addWidget(m_title);
    layout->addWidget(m_text);
    layout->addStretch(1);
}

void CNewDocSummary::OnSetActive()
{
    // Rebuilt on every visit, so the title and text follow the latest type and file name.
    const NewDocSettings& working = Sheet().Working();
    m_title->setText(Text(SummaryTitle(working.surfaceType)));
    m_text->setText(Text(SummaryText(working.surfaceType, working.surface1.GetFileName())));
}

// ---------------------------------------------------------------------------------------
// The sheet

CNewDocSheet::CNewDocSheet(const NewDocSettings& settings, QWidget* parent) : QWizard(parent), m_working(settings)
{
    setWindowTitle(QString::fromUtf8(kCaption));
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    setWizardStyle(QWizard::ClassicStyle);
    // Keys of their own: Alt+B is "&Binary File" and Alt+N "La&nd Size:" on the pages.
    setButtonText(QWizard::BackButton, tr("< Bac&k"));
    setButtonText(QWizard::NextButton, tr("Ne&xt >"));
    m_type = new CNewDocType(*this);
    m_synthetic = new CNewDocSynthetic(*this);
    m_binary = new CNewDocBinData(*this);
    m_summary = new CNewDocSummary(*this);
    // These page ids are the ones that nextId and PageAfterType return.
    setPage(kPageType, m_type);
    setPage(kPageSynthetic, m_synthetic);
    setPage(kPageBinary, m_binary);
    setPage(kPageSummary, m_summary);
    setStartId(kPageType);
    connect(this, &QWizard::currentIdChanged, this, &CNewDocSheet::PageChanged);
}

void CNewDocSheet::PageChanged(int id)
{
    // When m_current names no page, page() gives null, so only the entered page is notified.
    if (auto* left = qobject_cast<CNewDocPage*>(page(m_current)))
        left->OnKillActive();
    m_current = id;
    if (auto* entered = qobject_cast<CNewDocPage*>(page(id)))
        entered->OnSetActive();
}

void CNewDocSheet::keyPressEvent(QKeyEvent* event)
{
    // Help is asked for on every page and nothing answers it.
    if (event->key() == Qt::Key_F1) {
        event->accept();
        return;
    }
    // Every key other than F1 keeps the wizard's normal handling.
    QWizard::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------
// The document's wizard

int WindowNewWorldWizard::Run(NewDocSettings& settings)
{
    CNewDocSheet sheet(settings, QApplication::activeWindow());
    // A cancelled wizard leaves the caller's settings as they were.
    if (RunModal(sheet) != QDialog::Accepted)
        return kCancel;
    settings = sheet.Working();
    return kFinish;
}

NewWorldWizard* InstallNewWorldWizard()
{
    // One wizard object lives for the whole run of the program; its address is registered, and
    // SetNewWorldWizard's result is passed on.
    static WindowNewWorldWizard wizard;
    return SetNewWorldWizard(&wizard);
}

} // namespace kv
