/*
 * Runs the Save As command: it builds the dialog's filter from kSaveAsTypes, starts the dialog
 * from the path saved last, turns the chosen name and filter into a type number and hands the file
 * to that type's writer. Type numbers are the table's indices plus one and match the enum below,
 * so the table, the enum and kSaveAsTypeCount must keep the same order and count.
 */
#include "exchange/SaveAs.h"

#include "base/AppSettings.h"
#include "base/MessageService.h"
#include "base/ViewHooks.h"
#include "document/CKVDoc.h"
#include "exchange/ExportCommon.h"
#include "exchange/ExportDialogs.h"
#include "exchange/SpecialMDR.h"
#include "exchange/ViewPicture.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace kv {

const SaveAsType kSaveAsTypes[kSaveAsTypeCount] = {
    {"Kelvane Files (*.kvw)", "*.kvw"},
    {"BMP Picture Files (*.bmp)", "*.bmp"},
    {"JPEG Picture Files (*.jpg)", "*.jpg"},
    {"PNG Files (*.png)", "*.png"},
    {"Corvel MDR Files (*.mdr)", "*.mdr"},
    {"Special MDR File (*.mdr)", "*.mdr"},
    {"Raw Binary File (*.raw)", "*.raw"},
};

namespace {

enum SaveAsTypeNumber : int {
    kDocumentType = 1,
    kBmpType = 2,
    kJpegType = 3,
    kPngType = 4,
    kMdrType = 5,
    kSpecialMDRType = 6,
    kRawType = 7,
};

} // namespace

// A function-local static, so the Special MDR and raw settings last for the run and both types
// share them.
SpecialMDRSettings& SpecialMDRMemory()
{
    static SpecialMDRSettings memory;
    return memory;
}

std::string SaveAsFilter()
{
    std::string filter;
    for (const SaveAsType& t : kSaveAsTypes)
        filter += std::string(t.filterText) + "|" + t.pattern + "|";
    // Each type adds "text|pattern|", and the extra "|" ends the list with "||".
    return filter + "|";
}

SaveAsStart SaveAsStartFor(const std::string& lastPath)
{
    SaveAsStart start;
    start.defaultExtension = PathExtension(lastPath);
    if (start.defaultExtension.empty())
        start.defaultExtension = ".kvw";
    // ".mdr" first matches index 4, so a last MDR path starts the dialog on the view raster type,
    // never on Special MDR.
    for (int i = 0; i < kSaveAsTypeCount; ++i)
        if ("*" + start.defaultExtension == kSaveAsTypes[i].pattern) {
            start.filterIndex = i + 1;
            break;
        }
    return start;
}

int SaveAsTypeFor(std::string& path, int filterIndex)
{
    const std::string ext = LowerPathExtension(path);
    const bool known = filterIndex >= 1 && filterIndex <= kSaveAsTypeCount;
    // A name that ends in "." loses the dot before the filter's extension is added: "planet." with
    // the PNG filter becomes "planet.png".
    if (ext.empty() || ext == ".") {
        if (known) {
            if (!ext.empty())
                path.pop_back();
            path += std::string(kSaveAsTypes[filterIndex - 1].pattern).substr(1);
        }
        // A filter index outside 1..7 leaves the name as it is and is returned as the type, so
        // SaveWorldAs shows that it cannot save that sort of file.
        return filterIndex;
    }
    if (ext == ".mdr")
        return filterIndex == kSpecialMDRType ? kSpecialMDRType : kMdrType;
    // ".jpeg" is also a JPEG, although no pattern lists it; the name keeps that extension.
    if (ext == ".jpeg")
        return kJpegType;
    for (int i = 0; i < kSaveAsTypeCount; ++i)
        if ("*" + ext == kSaveAsTypes[i].pattern)
            return i + 1;
    // An extension of no known type ("planet.v2") stays part of the name, and the name
    // gets the filter's extension, so that it says what it holds and the file dialogs
    // of its type list it.
    if (known)
        path += std::string(kSaveAsTypes[filterIndex - 1].pattern).substr(1);
    return filterIndex;
}

void SaveWorldAs(CKVDoc& doc, const std::function<bool(const std::string&)>& saveDocument)
{
    const std::string lastPath = GetAppSettings().GetString("Settings", "Save", std::string());
    const SaveAsStart start = SaveAsStartFor(lastPath);
    SaveFileRequest request;
    request.title = "Save Current View As File";
    request.filter = SaveAsFilter();
    request.defaultExtension = start.defaultExtension;
    request.initialPath = lastPath;
    request.filterIndex = start.filterIndex;
    ViewBusyScope busy;
    std::string path;
    if (!GetExportDialogs().SaveFile(request, path))
        return;
    // Keeps the name exactly as the dialog returned it, so the code can tell whether SaveAsTypeFor
    // added an extension.
    const std::string chosen = path;
    std::error_code exists;
    const int type = SaveAsTypeFor(path, request.filterIndex);
    // The dialog asked about replacing the name it was given; a name that gained the type's
    // extension behind its own ("planet.v2.kvw") is asked about here.
    if (path != chosen && !PathExtension(chosen).empty() && PathExtension(chosen) != "." &&
        std::filesystem::exists(path, exists) && !AskYesNo(path + " already exists.\nDo you want to replace it?"))
        return;
    // Written before any writer runs, so the name is remembered even when the save fails or the
    // parameters dialog is cancelled.
    GetAppSettings().WriteString("Settings", "Save", path);
    switch (type) {
    case kDocumentType:
        if (saveDocument)
            saveDocument(path);
        else
            doc.OnSaveDocument(path);
        break;
    case kBmpType:
    case kJpegType:
    case kPngType:
    case kMdrType:
        // The picture writer numbers its formats from BMP: 0 BMP, 1 JPEG, 2 PNG, 3 MDR.
        SaveViewPicture(doc, path, type - kBmpType);
        break;
    case kSpecialMDRType:
    case kRawType: {
        SpecialMDRSettings& memory = SpecialMDRMemory();
        int width = memory.width;
        bool sixteenBit = memory.sixteenBit;
        const bool withHeader = type == kSpecialMDRType;
        if (!GetExportDialogs().SpecialMDRParameters(withHeader ? "Special MDR Export" : "Raw File Export", width,
                                                      sixteenBit))
            break;
        // Stored only after the parameters dialog is accepted and before writing, so the values
        // are kept even if the write then fails.
        memory.width = width;
        memory.sixteenBit = sixteenBit;
        WriteSpecialMDR(path, width, sixteenBit, withHeader);
        break;
    }
    default:
        ShowMessage("Don't know how to save that sort of file");
        break;
    }
}

} // namespace kv
