// Run Script: a script file chosen by the user, run on the active document.
#include "document/CKVDoc.h"

#include "base/AppFolders.h"
#include "base/AppSettings.h"
#include "base/MessageService.h"
#include "document/DocumentCommands.h"
#include "document/ScriptInterpreter.h"
#include "document/TerrainDialogs.h"

#include <filesystem>

namespace kv {

void CKVDoc::OnRunScript()
{
    DocCommandMemory& memory = DocCommandMemory::Remembered();
    CSelectionFileDlg dialog;
    dialog.open = true;
    dialog.title = kRunScriptTitle;
    dialog.filter = kScriptFilter;
    dialog.defaultExtension = ".ksr";
    dialog.path = memory.scriptPath.empty() ? GetScriptsDir(GetAppSettings()) + "*.ksr" : memory.scriptPath;
    if (!GetTerrainDialogs().RunFileDialog(dialog) || dialog.path.empty())
        return;
    memory.scriptPath = dialog.path;
    ScriptReport report;
    std::string reason;
    if (RunScriptFile(dialog.path, &report, &reason) < 0) {
        ShowMessage("Unable to open file " + dialog.path + (reason.empty() ? std::string() : ": " + reason));
        return;
    }
    UpdateAllViews(nullptr, kHintUndoRedo);
    // One message for the whole script: a cancel, and every line that did nothing.
    const std::string message = ScriptReportMessage(std::filesystem::path(dialog.path).filename().string(), report);
    if (!message.empty())
        ShowMessage(message);
}

} // namespace kv
