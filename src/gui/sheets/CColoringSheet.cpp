/*
 * Builds the Lighting and Color sheet's six pages around a working LightParms, and wraps the sheet
 * in a handle that the shader registry's factory creates. The handle holds the window through a
 * QPointer and also records it in a function-local static, so GetColoringSheetWindow can reach it;
 * every handle call does nothing once the window is gone. ApplyChanges reads the pages, copies the
 * working lighting into the active view under the view's lock, marks the document modified only
 * when the stored lighting differs, redraws and refreshes the pages. ReadLightingPages and
 * RefreshLightingPages leave out the three pages that edit the document's lists.
 */
#include "gui/sheets/CColoringSheet.h"

#include "document/DocumentContext.h"
#include "document/ViewSettings.h"
#include "gui/sheets/CColoringPages.h"
#include "shading/ShaderRegistry.h"
#include "view/CKVView.h"
#include "view/ViewDocument.h"

#include <QPointer>

#include <mutex>

namespace kv {

namespace {

// The sheet made by the latest handle; QPointer becomes null when the window is deleted, so
// GetColoringSheetWindow gives null rather than a dangling pointer.
QPointer<CColoringSheet>& SheetWindow()
{
    static QPointer<CColoringSheet> sheet;
    return sheet;
}

// What the registry holds: the window, freed with the handle unless its parent freed it.
class ColoringSheetHandle : public ColoringSheet {
public:
    // Each new handle replaces the recorded window, so the lookup always finds the most recently
    // made sheet.
    explicit ColoringSheetHandle(QWidget* parent) : m_sheet(new CColoringSheet(parent)) { SheetWindow() = m_sheet; }
    // When the parent has already deleted the window, data() is null and deleting null does
    // nothing, so the window is never freed twice.
    ~ColoringSheetHandle() override { delete m_sheet.data(); }
    // Any nonzero show command shows the window; zero hides it.
    void Show(int showCommand) override
    {
        if (m_sheet)
            m_sheet->setVisible(showCommand != 0);
    }
    bool IsVisible() const override { return m_sheet && m_sheet->isVisible(); }
    void LoadActiveViewLighting() override
    {
        if (CKVView* view = GetActiveKVView(); view != nullptr && m_sheet)
            m_sheet->Working() = view->Light();
    }
    void SetLighting(const LightParms& light) override
    {
        if (m_sheet)
            m_sheet->Working() = light;
    }
    void RefreshPages() override
    {
        if (m_sheet)
            m_sheet->RefreshPages();
    }
    // The window is only hidden here; it is freed when the handle is destroyed.
    void DestroyWindow() override
    {
        if (m_sheet)
            m_sheet->hide();
    }

private:
    QPointer<CColoringSheet> m_sheet;
};

} // namespace

void CColoringPage::SetDefaults()
{
    Working().ResetLight();
    Working().SetDefaultColorLists();
}

CColoringSheet* CColoringPage::ColoringSheet() const { return static_cast<CColoringSheet*>(Sheet()); }
LightParms& CColoringPage::Working() const { return ColoringSheet()->Working(); }

CColoringSheet::CColoringSheet(QWidget* parent) : CSettingsSheet(QString::fromUtf8(kCaption), parent)
{
    m_selection = new CColoringSelection;
    m_intensity = new CColoringIntensity;
    m_altitude = new CColoringAltitude;
    m_temperature = new CColoringClimateRamp(CColoringClimateRamp::kTemperature);
    m_rainfall = new CColoringClimateRamp(CColoringClimateRamp::kRainfall);
    m_climate = new CColoringClimate;
    AddPage(m_selection, tr("Select Coloring Scheme"));
    AddPage(m_intensity, tr("Intensity"));
    AddPage(m_altitude, tr("Altitude"));
    AddPage(m_temperature, tr("Temperature"));
    AddPage(m_rainfall, tr("Rainfall"));
    AddPage(m_climate, tr("Climate"));
}

CColoringSheet::~CColoringSheet() = default;

void CColoringSheet::ApplyChanges()
{
    // A page that refuses its input stops the apply before the view is touched; without an active
    // view the pages are still read, but nothing is copied.
    if (!ReadPages())
        return;
    CKVView* view = GetActiveKVView();
    if (view == nullptr)
        return;
    view->EnterBusy();
    // The world file keeps the view's lighting: a change of what it stores is unsaved work.
    const bool changed = !ViewSettings::StoresSameLight(view->Light(), m_working);
    {
        // The render worker reads the lighting under the view lock.
        std::lock_guard<std::mutex> lock(view->ViewLock());
        view->Light() = m_working;
    }
    if (changed)
        view->Document().SetModified();
    // When UpdateActiveDocViews returns nonzero, the active view is also sent the lighting hint
    // directly.
    if (UpdateActiveDocViews(nullptr, kLightingHint, nullptr) != 0)
        view->OnUpdate(kLightingHint);
    view->LeaveBusy();
    // Every field shows the value now in force (a typed "30x" shows 30).
    RefreshPages();
}

bool CColoringSheet::EditsDocument(const CSheetPage* page) const
{
    // The three pages whose read and refresh work on the document's lists rather than on
    // m_working.
    return page == m_temperature || page == m_rainfall || page == m_climate;
}

bool CColoringSheet::ReadLightingPages()
{
    for (int i = 0; i < PageCount(); ++i) {
        CSheetPage* page = Page(i);
        // Pages never shown have no window and are skipped; the first page that refuses ends the
        // loop with false.
        if (page->HasWindow() && !EditsDocument(page) && !page->ReadControls())
            return false;
    }
    return true;
}

void CColoringSheet::RefreshLightingPages()
{
    for (int i = 0; i < PageCount(); ++i) {
        CSheetPage* page = Page(i);
        if (page->HasWindow() && !EditsDocument(page))
            page->RefreshControls();
    }
}

void InstallColoringSheetFactory(QWidget* parent)
{
    // The QPointer makes the factory pass null rather than a freed widget if the main window is
    // deleted before a sheet is made.
    QPointer<QWidget> owner(parent);
    SetColoringSheetFactory([owner] { return std::make_unique<ColoringSheetHandle>(owner.data()); });
}

CColoringSheet* GetColoringSheetWindow() { return SheetWindow().data(); }

} // namespace kv
