/*
 * Connects the window side's services to the layers below when the main window starts, and takes
 * the window-bound ones away again at shutdown. The owner window is set before any other service
 * is installed and cleared only after the others are removed.
 */
#include "gui/app/ProgramServices.h"

#include "document/DocumentServices.h"
#include "exchange/ExportDialogs.h"
#include "gui/app/QtServices.h"
#include "gui/controls/DialogParts.h"
#include "gui/dialogs/CAltColorSingleDlg.h"
#include "gui/dialogs/CImageOverlayListDlg.h"
#include "gui/dialogs/WindowDialogs.h"
#include "gui/exchange/CExportSettingsDlg.h"
#include "gui/exchange/CMultiImageWindow.h"
#include "gui/exchange/WindowExportDialogs.h"
#include "gui/frame/CMainFrame.h"
#include "gui/help/HelpWindow.h"
#include "gui/progress/CProgressDlg.h"
#include "gui/sheets/CColoringSheet.h"
#include "gui/sheets/SheetHooks.h"
#include "view/WorldImageRenderers.h"

namespace kv {

namespace {

// Both objects have static storage, so the pointers passed to SetWorldImageRenderer and
// SetSeedClock stay valid for the rest of the run, after RemoveProgramServices as well.
QtSeedClock g_seedClock;
RawWorldImageRenderer g_worldImages;

} // namespace

void InstallProgramServices(CMainFrame& frame)
{
    SetOwnerWindow(&frame);
    InstallExportDialogs();
    InstallOverlayListWindow();
    InstallAltColorEditor();
    InstallAtlasServices();
    InstallExportDefinitionWindows();
    InstallProgressWindows(&frame);
    InstallWindowDialogs();
    InstallSheetDialogs();
    InstallColoringSheetFactory(&frame);
    SetWorldImageRenderer(&g_worldImages);
    SetSeedClock(&g_seedClock);
    InstallHelpWindow();
}

void RemoveProgramServices()
{
    RemoveProgressWindows();
    SetExportDialogs(nullptr);
    RemoveExportDefinitionWindows();
    RemoveHelpWindow();
    SetOwnerWindow(nullptr);
}

} // namespace kv
