// The menu commands of the document: routing by id and update states, undo and redo, the
// Select menu, Global Set, mounds, the math tool command and the climate model commands.
// Each command asks its values through TerrainDialogs starting from the values of its last
// use (shown in the document's display units), records its undo step, changes the data
// and sends its hint.
#include "base/ServiceSlots.h"
#include "document/CKVDoc.h"

#include "base/DisplayUnits.h"
#include "base/MessageService.h"
#include "base/Progress.h"
#include "base/Undo.h"
#include "base/color/ClimateParms.h"
#include "base/raster/VideoBuffer.h"
#include "document/AshgroveClimateModel.h"
#include "document/DocumentServices.h"
#include "document/MathTool.h"
#include "document/MoundDialogs.h"
#include "document/TerrainDialogs.h"
#include "platform/CLocale.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <filesystem>

namespace kv {

using namespace doccmd;

// ---------------------------------------------------------------------------------------
// Process-wide services and remembered values

namespace {

// The process-wide exporter and renderer. They are stored as atomics and never deleted here:
// whoever installs one keeps it.
std::atomic<MultipleFilesExport*> g_export{nullptr};
std::atomic<WorldImageRenderer*> g_renderer{nullptr};

} // namespace

// Each setter returns the pointer it replaced, so a caller can put it back later. Storing nullptr
// uninstalls the service, and kMultipleFiles is then shown disabled.
MultipleFilesExport* SetMultipleFilesExport(MultipleFilesExport* exporter) { return g_export.exchange(exporter); }
MultipleFilesExport* GetMultipleFilesExport() { return g_export.load(); }
WorldImageRenderer* SetWorldImageRenderer(WorldImageRenderer* renderer) { return g_renderer.exchange(renderer); }
WorldImageRenderer* GetWorldImageRenderer() { return g_renderer.load(); }

// One function-local static serves every document in the process. It is built on the first call
// and keeps each command's last answers.
DocCommandMemory& DocCommandMemory::Remembered()
{
    static DocCommandMemory memory;
    return memory;
}

// Assigns a default-constructed memory, so every remembered value returns to its initial value.
void DocCommandMemory::Reset() { Remembered() = DocCommandMemory(); }

namespace {

DocCommandMemory& Memory() { return DocCommandMemory::Remembered(); }

// ---- display units ----
float AltitudeToDisplay(float metres) { return IsMetric() ? metres : static_cast<float>(metres * kFeetPerMetre); }
// The inverse of AltitudeToDisplay: metric values pass through, and imperial feet are multiplied
// by kMetresPerFoot.
float AltitudeFromDisplay(float shown) { return IsMetric() ? shown : static_cast<float>(shown * kMetresPerFoot); }
float RainToDisplay(float cm) { return IsMetric() ? cm : static_cast<float>(cm * kInchesPerCm); }
float RainFromDisplay(float shown) { return IsMetric() ? shown : static_cast<float>(shown * kCmPerInch); }
// About 5/9. For example, 50 F gives (50 - 32) * 0.5555556 = 10.0 C.
constexpr double kFahrenheitToCelsius = 0.5555556;
// Stored values are Celsius; imperial display gives 10 C as 10 * 1.8 + 32 = 50 F.
float CelsiusToDisplay(float celsius) { return IsMetric() ? celsius : static_cast<float>(celsius * 1.8 + 32.0); }
float CelsiusFromDisplay(float shown)
{
    return IsMetric() ? shown : static_cast<float>((shown - 32.0) * kFahrenheitToCelsius);
}
// Kelvin values, as the range selections keep temperature, are moved to Celsius by
// ClimateParms::kKelvinOffset and then shown in the current units.
float KelvinToDisplay(float kelvin)
{
    return CelsiusToDisplay(static_cast<float>(kelvin - ClimateParms::kKelvinOffset));
}
float KelvinFromDisplay(float shown)
{
    return static_cast<float>(CelsiusFromDisplay(shown) + ClimateParms::kKelvinOffset);
}

// Dialog answers that are NaN or infinite are refused by every command that reads a float.
bool Finite(float v) { return std::isfinite(v); }

// A whole amount of passes: truncated within the int range, at most `cap`.
int Passes(float amount, int cap)
{
    // The value is clamped to the int range before truncating, so the cast cannot overflow.
    // Examples: 3.7 gives 3 and -2.5 gives -2, since negatives are not raised to zero; 1e12 with a
    // cap of 500 gives 500.
    const double t = std::trunc(std::clamp(static_cast<double>(amount), static_cast<double>(INT_MIN),
                                           static_cast<double>(INT_MAX)));
    return static_cast<int>(std::min(t, static_cast<double>(cap)));
}

// ---- the one-value selection commands ----
struct SingleEditCommand {
    int id;
    const char* step;
    const char* title;
    const char* prompt;
    // A pointer to the member of DocCommandMemory holding this command's last amount. It is read
    // as the dialog's start value and written back after a valid answer.
    float DocCommandMemory::*value;
};
// Drives both the dialog in OnCommand and the step name in ApplySelectionOp. An id found here is
// handled before the range, Global Set and switch paths.
constexpr SingleEditCommand kSingleEdits[] = {
    {kFeather, "Feather Selection", "Feather Selection", "Amount:", &DocCommandMemory::featherAmount},
    {kContract, "Contract Selection", "Contract Selection", "Amount (pixels):", &DocCommandMemory::contractAmount},
    {kExpand, "Expand Selection", "Expand Selection", "Amount (pixels):", &DocCommandMemory::expandAmount},
    {kBinarize, "Threshold Selection", "Threshold", "Threshold Level (0-255):", &DocCommandMemory::thresholdLevel},
    {kBorder, "Set Selection Border", "Border Size", "Size (pixels):", &DocCommandMemory::borderSize},
};

// A linear search; returns nullptr for any id not in kSingleEdits.
const SingleEditCommand* FindSingleEdit(int id)
{
    for (const SingleEditCommand& c : kSingleEdits)
        if (c.id == id)
            return &c;
    return nullptr;
}

// ---- range selections ----
struct RangeCommand {
    int id;
    const char* caption;
    const char* metricUnit;
    const char* imperialUnit;
};
// OnCommand indexes this table by kind from kRangeAltitude through kRangeTemperature, so the
// entries must follow that order of kinds.
constexpr RangeCommand kRanges[3] = {
    {kAltitudeRange, "Altitude Range Selection", "meters", "feet"},
    {kRainfallRange, "Rainfall Range Selection", "cm/yr", "in/yr"},
    {kTemperatureRange, "Temperature Range Selection", "C", "F"},
};

float RangeToDisplay(int kind, float v)
{
    // Any kind other than altitude or rainfall is taken as temperature, held in kelvin.
    return kind == CKVDoc::kRangeAltitude   ? AltitudeToDisplay(v)
           : kind == CKVDoc::kRangeRainfall ? RainToDisplay(v)
                                            : KelvinToDisplay(v);
}
float RangeFromDisplay(int kind, float v)
{
    return kind == CKVDoc::kRangeAltitude   ? AltitudeFromDisplay(v)
           : kind == CKVDoc::kRangeRainfall ? RainFromDisplay(v)
                                            : KelvinFromDisplay(v);
}

// ---- Global Set ----
struct GlobalSetCommand {
    int id;
    const char* step;
    int channel;
    const char* caption;
    const char* label;
    const char* metricUnit;
    const char* imperialUnit;
    float DocCommandMemory::*value;
    // Pointers to the remembered value and sample count of each command. The temperature value is
    // kept in Celsius, unlike the range selections.
    int DocCommandMemory::*samples;
};
constexpr GlobalSetCommand kGlobalSets[] = {
    {kSetAltitude, "Set Altitude", kChannelLandOffset, "Set Global Altitude", "Altitude", "meters", "feet",
     &DocCommandMemory::setAltitude, &DocCommandMemory::setAltitudeSamples},
    {kSetRainfall, "Set Rainfall", kChannelRainfall, "Set Global Rainfall", "Rainfall", "cm/yr", "in/yr",
     &DocCommandMemory::setRainfall, &DocCommandMemory::setRainfallSamples},
    {kSetTemperature, "Set Temperature", kChannelTemperature, "Set Global Temperature", "Temperature", "C", "F",
     &DocCommandMemory::setTemperature, &DocCommandMemory::setTemperatureSamples},
};

// ---- math tool ----
constexpr char kMathStep[] = "Global Math Tools";
constexpr char kInvalidDestination[] = "Somehow you have selected an invalid destination\nNo operation will be performed";

// Returns nullptr for codes with no text, including 0, and callers show a message only when one is
// returned.
const char* MathToolMessage(int code)
{
    switch (code) {
    case kMathBadDestination: return "Unable to select a valid destination";
    case kMathBadSource1: return "Unable to select a valid first source";
    case kMathBadSource2: return "Unable to select a valid second source";
    case kMathBadOperation: return "Unable to determine correct operation";
    case kMathNoUserBuffer:
        return "The user buffer cannot be used without first defining it.\nThe buffer can be defined by using it as "
               "the destination of a math tool operation";
    case kMathUserBufferFailed: return "Error allocating user buffer";
    case kMathUserBufferSize:
        return "User buffer was not the same size as the surface editing values and has been destroyed.\nPlease "
               "create a new user buffer by using it as the destination for a math tool operation";
    default: return nullptr;
    }
}

// The undo channel of a math tool destination (-1: nothing is recorded).
int MathUndoChannel(int destination)
{
    switch (destination) {
    case kMathOffset: return kChannelLandOffset;
    case kMathRoughness: return kChannelRoughness;
    case kMathPrescale: return kChannelPrescale;
    case kMathTemperature: return kChannelTemperature;
    case kMathRainfall: return kChannelRainfall;
    case kMathWater: return kChannelWaterLevel;
    case kMathSelection: return kUndoChannelSelection;
    // The user buffer and any other destination fall here, so math writes to them record no undo
    // step.
    default: return -1;
    }
}

// ---- selection files ----
// Every kind the selection reads: BMP, JPEG, PNG and GIF.
constexpr char kImageFilter[] = "Image Files (*.bmp;*.jpg;*.png;*.gif)|*.bmp;*.jpg;*.png;*.gif|Windows BMP Files "
                                "(*.bmp)|*.bmp|JPEG Files (*.jpg)|*.jpg|PNG Files (*.png)|*.png|GIF Files "
                                "(*.gif)|*.gif|All Files (*.*)|*.*||";
// Saving offers BMP alone, while loading accepts the four image kinds.
constexpr char kBmpFilter[] = "BMP Files (*.bmp)|*.bmp||";

// A bare file name has no parent, so this gives an empty folder.
std::string FolderOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

// The ids the document runs (Save is the framework's; the document only gives its state).
constexpr int kDocumentIds[] = {
    kEditUndo,        kEditRedo,         kSelectAll,        kDeselect,        kReselect,
    kInverse,         kFeather,         kContract,         kExpand,           kBinarize,        kBorder,
    kDistance,        kLoadSelection,   kSaveSelection,    kAltitudeRange,    kRainfallRange,   kTemperatureRange,
    kClimateRange,    kSetAltitude,     kSetRainfall,      kSetTemperature,   kMound,           kMoundtain,
    kProfiledMound,   kMathTool,        kAshgroveClimate,  kDefaultClimate,   kMultipleFiles,   kGlobeSetup,
    kGlobeExport,     kBurnIn,          kFillOffsetBasins, kFillLakeBasins,   kFindRivers,      kClearRivers,
    kToggleRivers,    kEnableRiverMask, kRemoveRiverMask,  kInciseFlow,       kRemapAltitudes,  kSetUpSimpleCreate,
    kExecuteSimpleCreate, kPlanetaryBombardment, kRunScript, kExpandLand,
};

} // namespace

// ---------------------------------------------------------------------------------------
// Routing

bool CKVDoc::HasCommand(int id)
{
    // A linear search of kDocumentIds. kFileSave is not listed: OnUpdateCommand handles it first,
    // and OnCommand leaves it to the framework.
    return std::find(std::begin(kDocumentIds), std::end(kDocumentIds), id) != std::end(kDocumentIds);
}

bool CKVDoc::OnUpdateCommand(int id, CommandUpdate& state)
{
    // Save is enabled only while the document is modified.
    if (id == kFileSave) {
        state.enabled = IsModified();
        return true;
    }
    if (!HasCommand(id))
        return false;
    UndoList& undo = GetUndoList();
    switch (id) {
    case kEditUndo:
        state.enabled = undo.GetUndoCount() > 0;
        // The menu text carries the next step's description, with the shortcut after a tab.
        state.text = "Undo " + undo.GetUndoDescription() + "\tCtrl+Z";
        break;
    case kEditRedo:
        state.enabled = undo.GetRedoCount() > 0;
        state.text = "Redo " + undo.GetRedoDescription() + "\tCtrl+Y";
        break;
    case kReselect: state.enabled = m_world.selection.CanReselect(); break;
    case kBinarize:
    case kDeselect:
    case kFeather:
    case kInverse:
    case kBorder:
    case kContract:
    case kExpand:
    case kSaveSelection:
    case kMound:
    case kMoundtain:
    // These commands work on the selection and are disabled while no selection is active.
    case kProfiledMound: state.enabled = m_world.selection.IsActive(); break;
    case kMultipleFiles: state.enabled = GetMultipleFilesExport() != nullptr; break;
    case kClearRivers: state.enabled = CanClearRiverOverlays(); break;
    case kToggleRivers: state.checked = !GetRiversHidden(); break;
    case kEnableRiverMask: state.checked = HasRiverExclusionMask(); break;
    // Every other listed command is always enabled.
    default: state.enabled = true; break;
    }
    return true;
}

bool CKVDoc::OnCommand(int id)
{
    if (!HasCommand(id))
        return false;
    // An operation under a progress window is reading the world: no command changes it now.
    if (LongOperationRunning()) {
        ShowMessage(kBusyMessage);
        return true;
    }
    // An earlier command that ended on Esc does not stop this one before it begins.
    g_abortValue.store(0);
    // Whatever the command, a step it recorded that left the world as it was goes again
    // (the modified mark and the redo steps as before it).
    const CommandStepScope settle(*this);
    TerrainDialogs& dialogs = GetTerrainDialogs();
    DocCommandMemory& memory = Memory();
    CSelection& selection = m_world.selection;

    if (const SingleEditCommand* edit = FindSingleEdit(id)) {
        CSingleEditDlg dialog;
        dialog.title = edit->title;
        dialog.prompt = edit->prompt;
        dialog.value = memory.*(edit->value);
        // A cancelled dialog or a non-finite amount leaves the remembered value and the selection
        // unchanged.
        if (!dialogs.RunSingleEdit(dialog) || !Finite(dialog.value))
            return true;
        memory.*(edit->value) = dialog.value;
        SelectionOp(id, dialog.value);
        return true;
    }
    // Only the kind whose table id matches runs. Each kind keeps its own low and high, while the
    // test and combine choices are shared.
    for (int kind = kRangeAltitude; kind <= kRangeTemperature; ++kind) {
        if (kRanges[kind].id != id)
            continue;
        CRangeSelectDlg dialog;
        dialog.caption = kRanges[kind].caption;
        dialog.metricUnit = kRanges[kind].metricUnit;
        dialog.imperialUnit = kRanges[kind].imperialUnit;
        dialog.test = memory.rangeTest;
        dialog.combine = memory.rangeCombine;
        dialog.low = RangeToDisplay(kind, memory.rangeLow[kind]);
        dialog.high = RangeToDisplay(kind, memory.rangeHigh[kind]);
        if (!dialogs.RunRangeSelect(dialog))
            return true;
        // Choices outside the dialog's lists are refused silently, before anything is remembered
        // or recorded.
        if (dialog.test < 0 || dialog.test >= CRangeSelectDlg::kTestCount || dialog.combine < 0 ||
            dialog.combine >= CRangeSelectDlg::kCombineCount || !Finite(dialog.low) || !Finite(dialog.high))
            return true;
        memory.rangeTest = dialog.test;
        memory.rangeCombine = dialog.combine;
        // Values are stored in internal units, so the next dialog shows them in whichever units
        // are current then. For example, 1000 entered as feet is stored as 1000 * kMetresPerFoot
        // metres.
        memory.rangeLow[kind] = RangeFromDisplay(kind, dialog.low);
        memory.rangeHigh[kind] = RangeFromDisplay(kind, dialog.high);
        SelectRange(kind, memory.rangeLow[kind], memory.rangeHigh[kind], dialog.test, dialog.combine);
        return true;
    }
    for (const GlobalSetCommand& set : kGlobalSets) {
        if (set.id != id)
            continue;
        // Temperature is the case left when the id is neither altitude nor rainfall; it converts
        // through Celsius.
        const bool altitude = id == kSetAltitude, rainfall = id == kSetRainfall;
        auto toDisplay = [&](float v) {
            return altitude ? AltitudeToDisplay(v) : rainfall ? RainToDisplay(v) : CelsiusToDisplay(v);
        };
        auto fromDisplay = [&](float v) {
            return altitude ? AltitudeFromDisplay(v) : rainfall ? RainFromDisplay(v) : CelsiusFromDisplay(v);
        };
        CGlobalAltSetDlg dialog;
        dialog.caption = set.caption;
        dialog.label = set.label;
        dialog.unit = IsMetric() ? set.metricUnit : set.imperialUnit;
        dialog.samples = memory.*(set.samples);
        dialog.value = toDisplay(memory.*(set.value));
        // The sample count must lie within the dialog's bounds; otherwise nothing is remembered or
        // set.
        if (!dialogs.RunGlobalAltSet(dialog) || dialog.samples < CGlobalAltSetDlg::kMinSamples ||
            dialog.samples > CGlobalAltSetDlg::kMaxSamples || !Finite(dialog.value))
            return true;
        memory.*(set.samples) = dialog.samples;
        memory.*(set.value) = fromDisplay(dialog.value);
        // The result is not checked here: views are refreshed even when the set was cancelled or
        // changed nothing.
        GlobalSetValue(id, memory.*(set.value), dialog.samples);
        UpdateAllViews(nullptr, kHintChannels);
        return true;
    }

    switch (id) {
    case kEditUndo: OnEditUndo(); break;
    case kEditRedo: OnEditRedo(); break;
    case kSelectAll:
    case kDeselect:
    case kReselect:
    case kInverse: SelectionOp(id, 0.0f); break;
    case kDistance: OnDistanceSelection(); break;
    case kLoadSelection: {
        CSelectionFileDlg dialog;
        dialog.open = true;
        dialog.showCombine = true;
        dialog.title = "Load Selection Image File";
        dialog.filter = kImageFilter;
        dialog.defaultExtension = ".bmp";
        dialog.folder = memory.selectionFolder;
        dialog.combine = memory.loadCombine;
        // An empty path or an unknown combine mode ends the command with no message.
        if (!dialogs.RunFileDialog(dialog) || dialog.path.empty() || dialog.combine < 0 ||
            dialog.combine >= CSelectionFileDlg::kCombineCount)
            break;
        memory.loadCombine = dialog.combine;
        std::string reason;
        const int result = LoadSelection(dialog.path, dialog.combine, &reason);
        // A nonzero result shows a message only when there is text for it, so an Esc shows
        // nothing. The folder is remembered only after a successful load.
        if (result != 0) {
            const std::string message = LoadSelectionMessage(result, dialog.path, reason);
            if (!message.empty())
                ShowMessage(message);
        } else {
            memory.selectionFolder = FolderOf(dialog.path);
            UpdateAllViews(nullptr, kHintSelection);
        }
        break;
    }
    case kSaveSelection: {
        CSelectionFileDlg dialog;
        dialog.open = false;
        dialog.title = "Save Selection Image File";
        dialog.filter = kBmpFilter;
        dialog.defaultExtension = ".bmp";
        dialog.folder = memory.selectionFolder;
        if (!dialogs.RunFileDialog(dialog) || dialog.path.empty())
            break;
        // errno is cleared so the message gives the failure of this save and not an older one.
        errno = 0;
        if (const int result = selection.SaveImage(dialog.path); result < 0) {
            ShowMessage(SaveSelectionMessage(dialog.path, result, errno));
        } else {
            memory.selectionFolder = FolderOf(dialog.path);
            UpdateAllViews(nullptr, kHintSelection);
        }
        break;
    }
    case kClimateRange: {
        CClimateSelectDlg dialog;
        for (int j = 0; j < kClimateClassCount; ++j) {
            dialog.names.emplace_back(ClimateParms::GetClimateName(j));
            dialog.states.push_back(memory.climateStates[j]);
        }
        // The dialog must hand back one state per climate class; otherwise the answer is ignored.
        if (!dialogs.RunClimateSelect(dialog) || dialog.states.size() != static_cast<std::size_t>(kClimateClassCount))
            break;
        for (int j = 0; j < kClimateClassCount; ++j)
            memory.climateStates[j] = dialog.states[static_cast<std::size_t>(j)] != 0 ? 1 : 0;
        SelectClimateRange(memory.climateStates);
        break;
    }
    case kMound: {
        CMoundSettingsDlg dialog;
        dialog.min = AltitudeToDisplay(memory.moundLow);
        dialog.max = AltitudeToDisplay(memory.moundHigh);
        dialog.replaceOffset = memory.moundMode != 0;
        dialog.gamma = memory.moundExponent;
        if (!dialogs.RunMoundSettings(dialog) || !Finite(dialog.min) || !Finite(dialog.max) || !Finite(dialog.gamma))
            break;
        memory.moundLow = AltitudeFromDisplay(dialog.min);
        memory.moundHigh = AltitudeFromDisplay(dialog.max);
        memory.moundMode = dialog.replaceOffset ? 1 : 0;
        memory.moundExponent = dialog.gamma;
        // Mound returns a float. The negated comparison also treats a NaN result as no pixels
        // changed.
        if (!(Mound(memory.moundLow, memory.moundHigh, memory.moundMode != 0, memory.moundExponent) > 0.0f))
            ShowMessage(kNoPixelsMessage);
        UpdateAllViews(nullptr, kHintChannels);
        break;
    }
    case kMoundtain: {
        CMoundtainSettingsDlg dialog;
        dialog.min = AltitudeToDisplay(memory.moundtainLow);
        dialog.max = AltitudeToDisplay(memory.moundtainHigh);
        dialog.gamma = memory.moundtainExponent;
        dialog.contract = memory.moundtainStep;
        dialog.feather = memory.moundtainFeather;
        std::string refusal;
        int control = 0;
        // The dialog's own Validate must accept the answers before any value is remembered.
        if (!dialogs.RunMoundtainSettings(dialog) || !dialog.Validate(refusal, control) || !Finite(dialog.min) ||
            !Finite(dialog.max) || !Finite(dialog.gamma))
            break;
        memory.moundtainLow = AltitudeFromDisplay(dialog.min);
        memory.moundtainHigh = AltitudeFromDisplay(dialog.max);
        memory.moundtainExponent = dialog.gamma;
        memory.moundtainStep = dialog.contract;
        memory.moundtainFeather = dialog.feather;
        Moundtain(memory.moundtainLow, memory.moundtainHigh, memory.moundtainExponent, memory.moundtainStep,
                  memory.moundtainFeather);
        UpdateAllViews(nullptr, kHintChannels);
        break;
    }
    case kProfiledMound: OnProfiledMound(); break;
    case kMathTool: {
        CMathToolDlg dialog;
        dialog.destination = memory.mathDestination;
        dialog.source1 = memory.mathSource1;
        dialog.operation = memory.mathOperation;
        dialog.source2 = memory.mathSource2;
        dialog.constant = memory.mathConstant;
        if (!dialogs.RunMathTool(dialog))
            break;
        // Answers outside the lists are refused before anything is recorded.
        if (dialog.destination < kMathOffset || dialog.destination > kMathUserBuffer) {
            ShowMessage(kInvalidDestination);
            break;
        }
        // The first failing field is reported, checked in the order first source, second source,
        // operation; 0 means all are within their lists.
        const int refused = dialog.source1 < kMathOffset || dialog.source1 > kMathConstant   ? kMathBadSource1
                            : dialog.source2 < kMathOffset || dialog.source2 > kMathConstant ? kMathBadSource2
                            : dialog.operation < kMathAdd || dialog.operation > kMathMaximum ? kMathBadOperation
                                                                                             : 0;
        // A non-finite constant is refused without a message.
        if (refused != 0 || !Finite(dialog.constant)) {
            if (refused != 0)
                ShowMessage(MathToolMessage(refused));
            break;
        }
        memory.mathDestination = dialog.destination;
        memory.mathSource1 = dialog.source1;
        memory.mathOperation = dialog.operation;
        memory.mathSource2 = dialog.source2;
        memory.mathConstant = dialog.constant;
        const int channel = MathUndoChannel(dialog.destination);
        // Recorded before the run, so Esc or an unchanged result can remove the step again.
        if (channel >= 0)
            RecordUndo(kMathStep, channel);
        const int result = RunMathTool(m_world, GetSampler(), dialog.destination, dialog.source1, dialog.operation,
                                       dialog.source2, dialog.constant);
        // Esc puts the destination back; a result equal to what it held keeps no step.
        const bool unchanged = channel >= 0 && (DropCancelledStep() || !KeepStepIfChanged());
        g_abortValue.store(0);
        // Only 0 counts as success; any other result shows its message when MathToolMessage has
        // one.
        if (result == 0) {
            // The selection and the user buffer are not kept in the file.
            if (dialog.destination == kMathSelection) {
                UpdateAllViews(nullptr, kHintSelection);
            } else if (dialog.destination != kMathUserBuffer) {
                if (!unchanged)
                    SetModifiedFlag(true);
                UpdateAllViews(nullptr, kHintChannels);
            }
        } else if (const char* message = MathToolMessage(result)) {
            ShowMessage(message);
        }
        break;
    }
    case kAshgroveClimate: OnAshgroveClimate(); break;
    case kDefaultClimate:
        // A step of its own gives the model's climate back (none when it was off already).
        RecordWorldUndo(kDefaultModelStep, kWorldPartDirectClimate);
        // 0 switches the world back to the default model's climate; the Ashgrove command sets it
        // to 1.
        m_world.directClimate = 0;
        SetModifiedFlag(true);
        // The climate of every point is read again: the map shows the default model.
        UpdateAllViews(nullptr, kHintChannels);
        break;
    case kMultipleFiles:
        if (MultipleFilesExport* exporter = GetMultipleFilesExport())
            exporter->ExportMultipleFiles();
        break;
    case kGlobeSetup: OnGlobeSetup(); break;
    case kGlobeExport: OnGlobeExport(); break;
    case kBurnIn: OnBurnIn(); break;
    case kFillOffsetBasins: FillOffsetBasins(); break;
    case kFillLakeBasins: FillLakeBasins(); break;
    case kFindRivers: OnFindRivers(); break;
    case kClearRivers: OnClearRiverOverlays(); break;
    case kToggleRivers: OnToggleRiverOverlays(); break;
    case kEnableRiverMask: OnEnableRiverExclusionMask(); break;
    case kRemoveRiverMask: OnRemoveRiverExclusionMask(); break;
    case kInciseFlow: OnInciseFlow(); break;
    case kRemapAltitudes: OnRemapAltitudes(); break;
    case kSetUpSimpleCreate: OnSetUpSimpleCreate(); break;
    case kExecuteSimpleCreate: OnExecuteSimpleCreate(); break;
    case kPlanetaryBombardment: OnPlanetaryBombardment(); break;
    case kRunScript: OnRunScript(); break;
    case kExpandLand: ExpandLandInOffset(); break;
    default: break;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Undo and redo

bool CKVDoc::SelectionOnlyStep(const UndoBuffer* step) const
{
    // True for a step owned by the selection, or a world-parts step whose extra part is exactly
    // the selection. A Moundtain step (offset plus selection) is therefore not selection-only and
    // marks the document modified.
    const UndoData* data = step != nullptr ? step->Data() : nullptr;
    if (data == nullptr)
        return false;
    if (data->Owner() == &m_world.selection)
        return true;
    return data->Owner() == &m_world && data->Channel() == kUndoChannelWorldParts &&
           data->Extra() == kWorldPartSelection;
}

void CKVDoc::OnEditUndo()
{
    UndoList& undo = GetUndoList();
    // With nothing to redo the state after the last edit is kept first, so that Redo can
    // come back to it.
    if (undo.GetRedoCount() <= 0)
        undo.CheckpointAndUndo();
    // The world now differs from its file (or from what the last save wrote); the selection
    // is not kept in the file.
    const bool selectionOnly = SelectionOnlyStep(undo.Step(undo.GetUndoCount() - 1));
    if (undo.Undo() && !selectionOnly)
        SetModifiedFlag(true);
    UpdateAllViews(nullptr, kHintUndoRedo);
}

void CKVDoc::OnEditRedo()
{
    UndoList& undo = GetUndoList();
    // After undos, the next step to redo sits at index GetUndoCount().
    const bool selectionOnly = SelectionOnlyStep(undo.Step(undo.GetUndoCount()));
    if (undo.Redo() && !selectionOnly)
        SetModifiedFlag(true);
    UpdateAllViews(nullptr, kHintUndoRedo);
}

// ---------------------------------------------------------------------------------------
// Select menu

void CKVDoc::SelectionOp(int id, float amount)
{
    if (ApplySelectionOp(id, amount))
        UpdateAllViews(nullptr, kHintSelection);
}

bool CKVDoc::ApplySelectionOp(int id, float amount)
{
    CSelection& selection = m_world.selection;
    // At least 1, so an empty selection still gives a valid cap. For example, a 200 by 150
    // selection asked to contract by 500 does 200 passes.
    const int largerSide = std::max({selection.GetWidth(), selection.GetHeight(), 1});
    const SingleEditCommand* edit = FindSingleEdit(id);
    // A non-finite amount for a single-edit id is refused before any step is recorded.
    if (edit != nullptr && !Finite(amount))
        return false;
    switch (id) {
    case kSelectAll:
        RecordSelectionUndo("Select All");
        selection.SelectAll();
        break;
    case kDeselect:
        RecordSelectionUndo("Deselect");
        selection.Deselect();
        break;
    case kReselect:
        RecordSelectionUndo("Reselect");
        selection.Reselect();
        break;
    case kInverse:
        RecordSelectionUndo("Invert Selection");
        selection.Invert();
        break;
    case kFeather:
        RecordSelectionUndo(edit->step);
        selection.Feather(amount);
        break;
    case kContract:
        RecordSelectionUndo(edit->step);
        selection.Contract(Passes(amount, largerSide));
        break;
    case kExpand:
        RecordSelectionUndo(edit->step);
        selection.Expand(Passes(amount, largerSide));
        break;
    case kBinarize:
        RecordSelectionUndo(edit->step);
        // The threshold level is not tied to the selection's size, so only the int range caps it.
        selection.Binarize(Passes(amount, INT_MAX));
        break;
    case kBorder:
        RecordSelectionUndo(edit->step);
        selection.Border(Passes(amount, largerSide));
        break;
    // Ids that are not selection operations return false with nothing recorded.
    default: return false;
    }
    // An operation that left the selection as it was keeps no step.
    return KeepStepIfChanged();
}

int CKVDoc::LoadSelection(const std::string& path, int combine, std::string* reason)
{
    // The image is read first: a file that does not load records no step. A large picture
    // shows its reading and stops on Esc.
    Grid2DPtr grey;
    const int result = m_world.selection.ReadImage(path, grey, reason, true);
    // Any read failure is returned before recording, so the undo list stays as it was.
    if (result != 0)
        return result;
    RecordSelectionUndo("Load Selection");
    m_world.selection.ApplyImage(grey.get(), combine);
    // An image that leaves the selection unchanged has its step withdrawn; the result stays 0
    // either way.
    KeepStepIfChanged();
    return 0;
}

std::string CKVDoc::LoadSelectionMessage(int result, const std::string& path, const std::string& reason)
{
    // Codes 0 and kImageStopped give empty text, which the caller does not show. Codes -2 and -1
    // have their own text, and any other code is printed with the path.
    switch (result) {
    case 0: return std::string();
    case CSelection::kImageStopped: return std::string(); // the user's Esc: nothing to tell
    case -2: return path + " is not the right size and/or bit depth";
    case -1: return "Can't open file " + path + (reason.empty() ? std::string() : ": " + reason);
    default: return FormatC("Error %d reading from file ", result) + path;
    }
}

std::string CKVDoc::SaveSelectionMessage(const std::string& path, int result, int error)
{
    // An unknown image type takes its reason from CSelection; every other failure describes the
    // saved errno.
    const std::string reason =
        result == CSelection::kUnknownImageType ? ": " + CSelection::UnknownImageTypeReason(path) : ReasonText(error);
    return "Unable to save the file " + path + " as a selection" + reason + ".";
}

// ---------------------------------------------------------------------------------------
// Global Set and Mound

int CKVDoc::GlobalSetValue(int id, double value, int samples)
{
    const auto set = std::find_if(std::begin(kGlobalSets), std::end(kGlobalSets),
                                  [id](const GlobalSetCommand& c) { return c.id == id; });
    // Ids outside kGlobalSets return -1 before any step is recorded.
    if (set == std::end(kGlobalSets))
        return -1;
    RecordUndo(set->step, set->channel);
    SurfaceSampler* sampler = GetSampler();
    int result = -1;
    // With no sampler the result stays -1; the recorded step is then withdrawn as unchanged and -1
    // is returned.
    if (sampler != nullptr) {
        result = id == kSetAltitude   ? m_world.GlobalSetAltitude(value, samples, *sampler)
                 : id == kSetRainfall ? m_world.GlobalSetRainfall(value, samples, *sampler)
                                      : m_world.GlobalSetTemperature(value, samples, *sampler);
    }
    // Esc puts the channel back; cells that held the value already keep no step.
    const bool cancelled = DropCancelledStep();
    g_abortValue.store(0);
    // A cancelled set returns -1 whatever the sampler call returned.
    if (cancelled)
        return -1;
    if (!KeepStepIfChanged())
        return result < 0 ? result : kEditUnchanged;
    if (result >= 0)
        SetModifiedFlag(true);
    return result;
}

float CKVDoc::Mound(float low, float high, bool replace, float exponent, bool* changed)
{
    RecordUndo("Mound", kChannelLandOffset);
    float result = 0.0f;
    {
        WaitCursorScope wait;
        result = m_world.MoundFromSelection(low, high, replace, exponent);
    }
    // The optional out-parameter tells the caller whether the mound's step was kept.
    const bool kept = KeepStepIfChanged();
    if (changed != nullptr)
        *changed = kept;
    // The document is marked modified only when the offset changed and the mound raised something.
    if (kept && result > 0.0f)
        SetModifiedFlag(true);
    return result;
}

// ---------------------------------------------------------------------------------------
// Moundtain

float CKVDoc::Moundtain(float low, float high, float exponent, int step, float feather)
{
    CSelection& selection = m_world.selection;
    const int largerSide = std::max({selection.GetWidth(), selection.GetHeight(), 1});
    // The contraction per pass is held between 0 and the larger side of the selection.
    step = std::clamp(step, 0, largerSide);
    // One step gives back the offset and the selection that the passes contract and feather.
    RecordWorldUndo(kMoundtainStep, WorldChannelPart(kChannelLandOffset) | kWorldPartSelection);
    // The copy is contracted without feathering, and the live selection takes each contracted copy
    // feathered. Each pass thus raises a mound over a smaller, softened area, and feathering never
    // builds up from pass to pass.
    CSelection copy(selection);
    float largest = 0.0f;
    g_abortValue.store(0);
    ProgressBeginHook(kSelectionDistanceText, 1);
    while (!AbortRequested()) {
        // The false argument adds to the offset instead of replacing it; a pass that raises
        // nothing ends the loop.
        const float r = m_world.MoundFromSelection(low, high, false, exponent);
        if (!(r > 0.0f))
            break;
        largest = std::max(largest, r);
        Grid2DPtr before = copy.Cells() != nullptr ? Clone2D(copy.Cells()) : nullptr;
        copy.Contract(step);
        // A copy that contraction no longer changes would raise the same mound for ever.
        const bool stuck = before == nullptr || Equal2D(before.get(), copy.Cells()) == 1;
        selection = copy;
        selection.Feather(feather);
        // Progress rises as the mounds shrink. For example, with a largest mound of 100 and this
        // pass 40, it reports 60 of 100.
        ProgressStepHook(largest - r, largest);
        ProgressPollHook();
        if (stuck)
            break;
    }
    ProgressEndHook();
    // Esc puts the offset and the selection back; a run that changed nothing keeps no step.
    EndRecordedStep();
    return largest;
}

// ---------------------------------------------------------------------------------------
// Climate models

void CKVDoc::OnAshgroveClimate()
{
    int w = 0, h = 0;
    if (m_world.GetGridSize(w, h) < 0)
        return;
    // One step gives back all the model writes: rainfall, temperature, climate and the
    // switch to direct climate. A step that cannot be kept leaves the older steps over a
    // climate they did not see: the user is asked first, and the list goes afterwards.
    UndoList& undo = GetUndoList();
    RecordUndo(kAshgroveStep, kUndoChannelClimateSet);
    // Whether the undo list could keep the climate step. When it could not, the older steps are
    // cleared after a successful run.
    const bool undoable = undo.LastAddKept();
    // (A world without the model's grids is refused by the model itself, with its reason.)
    const bool hasGrids = m_world.Channel(kChannelRainfall) != nullptr && m_world.Channel(kChannelTemperature) != nullptr &&
                          m_world.Channel(kChannelWaterLevel) != nullptr && m_world.Channel(kChannelClimate) != nullptr;
    // The question is asked only when the step could not be kept and the grids the model needs all
    // exist.
    if (!undoable && hasGrids && !AskYesNo(kAshgroveQuestion))
        return;
    AshgroveClimateModel model;
    model.SetGridSize(w, h);
    // The world switches to the model's climate only once the model has written it: a
    // model that cannot run leaves the world on the climate it had, and its step goes.
    if (!model.RunOn(m_world, w, h, [this](Grid2D& grid, const char* text) { return EvaluateHeightGrid(grid, text); })) {
        if (undoable)
            WithdrawUnchangedStep();
        g_abortValue.store(0);
        return;
    }
    m_world.directClimate = 1;
    g_abortValue.store(0);

    // The model's layers of the first season, pictures written into the user's own folder.
    const std::filesystem::path folder = UserFolder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    VideoBuffer bitmap;
    // Layer pictures are written only when the bitmap was created, which returns 0 on success.
    if (bitmap.Create(w, h, 32) == 0) {
        // Six layers, each drawn for season 0. A path that is not the user's own place to write is
        // skipped.
        for (int layer = 0; layer < 6; ++layer) {
            const std::string path = (folder / kAshgroveLayerFiles[layer]).string();
            if (!IsOwnPlaceToWrite(path))
                continue;
            // The bitmap is cleared before each layer so nothing from the previous layer remains.
            bitmap.Clear(0xff00ff);
            model.DrawLayer(bitmap, layer, 0);
            bitmap.SaveBMP(path);
        }
    }

    Grid2D* climate = m_world.Channel(kChannelClimate);
    const Grid2D* rain = m_world.Channel(kChannelRainfall);
    const Grid2D* temperature = m_world.Channel(kChannelTemperature);
    // The climate class of each cell is computed again from rainfall and temperature, but only
    // when all three grids have the same cell count.
    if (climate != nullptr && rain != nullptr && temperature != nullptr && climate->CellCount() == rain->CellCount() &&
        climate->CellCount() == temperature->CellCount()) {
        float* out = climate->DataAs<float>();
        const float* r = rain->DataAs<float>();
        const float* t = temperature->DataAs<float>();
        for (std::size_t i = 0; i < climate->CellCount(); ++i)
            out[i] = static_cast<float>(ClimateParms::LookupClimateClass(r[i], t[i]));
    }
    // Clearing comes after the run, so the older steps never reach the climate the model wrote.
    if (!undoable)
        undo.Clear();
    SetModifiedFlag(true);
    UpdateAllViews(nullptr, kHintUndoRedo);
}

namespace {

// Each slot reports whether its service is installed by reading the same atomic pointer that the
// getters above use.
const ServiceSlotRegistration kMultipleFilesExportSlot("MultipleFilesExport", [] { return g_export.load() != nullptr; });
const ServiceSlotRegistration kWorldImageRendererSlot("WorldImageRenderer", [] { return g_renderer.load() != nullptr; });

} // namespace

} // namespace kv
