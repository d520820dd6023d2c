#include "document/ScriptInterpreter.h"

#include "base/Progress.h"
#include "base/Undo.h"
#include "base/ViewHooks.h"
#include "base/grid/GridFilters.h"
#include "base/text/TextProbe.h"
#include "document/CKVDoc.h"
#include "document/DocumentCommands.h"
#include "document/DocumentContext.h"
#include "platform/CLocale.h"
#include "platform/RegularFile.h"
#include "world/ChannelBound.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>

namespace kv {

namespace {

constexpr char kSeparators[] = " \t\n\r,";
constexpr float kRoughnessMax = 100000.0f;
constexpr float kRangeHighDefault = 100000.0f;

struct Words {
    std::vector<std::string> lower;    // compared
    std::vector<std::string> original; // as written (file names)
    std::size_t size() const { return lower.size(); }
    char Letter(std::size_t i) const { return i < lower.size() && !lower[i].empty() ? lower[i][0] : '\0'; }
};

Words Split(const std::string& line)
{
    Words words;
    std::size_t i = 0;
    while (i < line.size()) {
        i = line.find_first_not_of(kSeparators, i, sizeof(kSeparators) - 1);
        if (i == std::string::npos)
            break;
        std::size_t end = line.find_first_of(kSeparators, i, sizeof(kSeparators) - 1);
        if (end == std::string::npos)
            end = line.size();
        std::string word = line.substr(i, end - i);
        words.original.push_back(word);
        for (char& ch : word)
            if (ch >= 'A' && ch <= 'Z')
                ch = static_cast<char>(ch - 'A' + 'a');
        words.lower.push_back(std::move(word));
        i = end;
    }
    return words;
}

// A C-locale decimal (0 when the text is no number).
double Number(const std::string& word)
{
    char* end = nullptr;
    return StrToDoubleC(word.c_str(), &end);
}

// The number in word i when there is one, else `absent`; false when it is not finite or
// does not fit a float.
bool ReadNumber(const Words& words, std::size_t i, float absent, float& out)
{
    if (i >= words.size()) {
        out = absent;
        return true;
    }
    const double v = Number(words.lower[i]);
    if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max()))
        return false;
    out = static_cast<float>(v);
    return true;
}

int ChannelOfLetter(char letter)
{
    switch (letter) {
    case 'a': return kChannelAltitude;
    case 'o': return kChannelLandOffset;
    case 'p': return kChannelPrescale;
    case 'r': return kChannelRainfall;
    case 's': return kChannelRoughness;
    case 't': return kChannelTemperature;
    case 'w': return kChannelWaterLevel;
    default: return -1;
    }
}

// What a line did: its result, and why when it did nothing.
struct Outcome {
    int code = kScriptOk;
    std::string reason; // empty: the line did what it says
    bool blank = false; // nothing to run (empty, or a comment)
    bool unstoppable = false; // the operation cannot be stopped: an Esc during it ends the script after it
};

Outcome Refused(int code) { return {code, ScriptRefusalReason(code)}; }
Outcome Nothing(std::string reason) { return {kScriptOk, std::move(reason)}; }
// A channel operation's result: a negative one changed nothing, and so did one that left
// the channel as it was (`unchanged` says why).
Outcome ChannelResult(int result, const std::string& unchanged)
{
    if (result == CKVDoc::kEditUnchanged)
        return Nothing(unchanged);
    return result >= 0 ? Outcome{} : Nothing("the channel could not be changed");
}

// Why an add of `amount` changed nothing.
std::string AddUnchanged(float amount)
{
    return amount == 0.0f ? "an amount of 0 changes nothing" : "every cell was already at its limit";
}

// A smoothing of the channel by the amount as the menu takes it: without its sign, and
// nothing at all at kSmallestSmoothing or below.
Outcome Smooth(CKVDoc& doc, int channel, float typed)
{
    const float amount = std::fabs(typed);
    if (!(amount > CKVDoc::kSmallestSmoothing))
        return Nothing(FormatC("smoothing by %g changes nothing (the amount must be above %g)", typed,
                               static_cast<double>(CKVDoc::kSmallestSmoothing)));
    const int result = doc.SmoothGlobal(channel, amount);
    if (result < 0 && GaussianKernel(amount).empty())
        return Nothing(FormatC("smoothing by %g reaches farther than the blur can", typed));
    return ChannelResult(result, "smoothing changed no cell: the channel is already even there");
}

// Why a selection operation left the selection as it was.
std::string SelectionUnchanged(char op, float amount)
{
    const char* verb = op == 'c' ? "contracting" : op == 'e' ? "expanding" : op == 'b' ? "a border" : nullptr;
    if (verb != nullptr && !(amount >= 1.0f))
        return FormatC("%s by %g changes nothing (the amount is below one cell)", verb, amount);
    if (op == 'f' && !(amount > 0.0f))
        return FormatC("feathering by %g changes nothing (the amount must be above 0)", amount);
    if (op == 'f' && !BlurKernelUsable(amount))
        return FormatC("feathering by %g reaches farther than the blur can", amount);
    if (op == 'a')
        return "everything was selected already";
    if (op == 'n')
        return "nothing was selected";
    return "the selection stayed as it was";
}

bool IsOneOf(char op, const char* ops) { return op != '\0' && std::strchr(ops, op) != nullptr; }

Outcome RunTool(CKVDoc& doc, const Words& words)
{
    const char op = words.Letter(1);
    int channel = kChannelLandOffset;
    if (op != 'i' && op != 'm' && words.size() > 2) {
        channel = ChannelOfLetter(words.Letter(2));
        if (channel < 0)
            return Refused(kScriptBadArgument);
    }
    if (!IsOneOf(op, "bcefilmrs"))
        return Refused(kScriptBadTool);

    if (op == 'i' || op == 'm') {
        if (words.size() < 6)
            return Nothing("four numbers are needed");
        float v[4];
        for (std::size_t k = 0; k < 4; ++k)
            if (!ReadNumber(words, k + 2, 0.0f, v[k]))
                return Refused(kScriptBadArgument);
        if (op == 'm' && !doc.GetSelection().IsActive())
            return Nothing(CKVDoc::kNoPixelsMessage);
        ViewBusyScope busy;
        if (op == 'i') {
            const int result = doc.RunInciseFlow(v[0], v[1], v[2], v[3]);
            if (result < 0)
                return Nothing("the valleys could not be cut");
            if (result != CKVDoc::kEditUnchanged)
                return {};
            // Cuts scale with the amount and the effect blend.
            return Nothing(!(v[1] > 0.0f) ? "an amount of 0 or less cuts nothing"
                           : v[3] == 0.0f ? "an effect blend of 0 cuts nothing"
                                          : "no cell was cut: nothing flows enough to cut a valley");
        }
        // "yes..." adds the ramp to the land offset, anything else replaces the offset by it.
        bool changed = false;
        if (!(doc.Mound(v[0], v[1], words.Letter(4) != 'y', v[3], &changed) > 0.0f))
            return Nothing(CKVDoc::kNoPixelsMessage);
        if (!changed)
            return Nothing("the mound changed no cell");
        return {};
    }

    float amount = 0.0f, low = -kChannelBound, high = kChannelBound;
    if (!ReadNumber(words, 3, 0.0f, amount) || !ReadNumber(words, 4, -kChannelBound, low) ||
        !ReadNumber(words, 5, kChannelBound, high))
        return Refused(kScriptBadArgument);
    if (channel == kChannelRoughness) {
        low = std::max(low, 0.0f);
        high = std::min(high, kRoughnessMax);
    }
    // Raise and lower keep each cell within low..high: a low limit above the high one is no range.
    if ((op == 'r' || op == 'l') && low > high)
        return {kScriptBadArgument, FormatC("the low limit %g lies above the high limit %g", low, high)};
    // The clamp runs from word 3 up to word 4 (no upper limit without it).
    const float clampHigh = words.size() > 4 ? low : kChannelBound;
    if (op == 'c' && amount > clampHigh)
        return Refused(kScriptBadArgument);

    ViewBusyScope busy;
    const std::string& opWord = words.lower[1];
    if (op == 'e')
        return Nothing("this operation changes nothing");
    if (op == 'r' && opWord == "rivers")
        return Nothing("rivers are not traced by a script");
    const bool fill = op == 'f' && (opWord == "fill_basins" || opWord == "fill_lakes");
    int w = 0, h = 0;
    if ((op == 'b' || fill) && doc.GetGridSize(w, h) < 0)
        return Nothing("the world has no channel grids");
    if (op != 'b' && !fill && doc.ChannelMissing(channel))
        return Nothing("the world has no prescale offset grid");
    // The altitude is changed through the land offset.
    const int addChannel = channel == kChannelAltitude ? kChannelLandOffset : channel;
    switch (op) {
    case 'b': {
        doc.BurnIn();
        Outcome done;
        done.unstoppable = true;
        return done;
    }
    case 'c':
        if (channel == kChannelAltitude)
            return Nothing("the altitude cannot be clamped");
        return ChannelResult(doc.ClampGlobal(channel, amount, clampHigh), "every cell already lay in the range");
    case 'f':
        if (opWord == "fill_basins")
            doc.FillOffsetBasins();
        else if (opWord == "fill_lakes")
            doc.FillLakeBasins();
        else if (channel == kChannelAltitude)
            return ChannelResult(doc.GlobalSetValue(doccmd::kSetAltitude, amount, 1),
                                 "every cell already had that altitude");
        else
            return ChannelResult(doc.SetGlobal(channel, amount), "every cell already held that value");
        return {};
    case 'l': return ChannelResult(doc.GlobalAdjust(addChannel, -amount, low, high), AddUnchanged(amount));
    case 'r': return ChannelResult(doc.GlobalAdjust(addChannel, amount, low, high), AddUnchanged(amount));
    case 's':
        if (channel == kChannelAltitude)
            return Nothing("the altitude cannot be smoothed");
        return Smooth(doc, channel, amount);
    default: return {};
    }
}

Outcome RunRange(CKVDoc& doc, const Words& words)
{
    if (words.size() < 6)
        return Refused(kScriptBadArgument);
    int test = -1, combine = -1;
    switch (words.Letter(3)) {
    case 'b': test = 0; break;
    case 'n': test = 1; break;
    case 'g': test = 2; break;
    case 'l': test = 3; break;
    default: return Refused(kScriptBadArgument);
    }
    switch (words.Letter(4)) {
    case 'r': combine = 0; break;
    case 'a': combine = 1; break;
    case 's': combine = 2; break;
    default: return Refused(kScriptBadArgument);
    }
    float low = 0.0f, high = 0.0f;
    if (!ReadNumber(words, 5, 0.0f, low) || !ReadNumber(words, 6, kRangeHighDefault, high))
        return Refused(kScriptBadArgument);
    int kind = -1;
    switch (words.Letter(2)) {
    case 'a': kind = CKVDoc::kRangeAltitude; break;
    case 'r': kind = CKVDoc::kRangeRainfall; break;
    case 't': kind = CKVDoc::kRangeTemperature; break;
    default: return Nothing("unknown range channel (a, r or t)");
    }
    ViewBusyScope busy;
    doc.SelectRange(kind, low, high, test, combine);
    return {};
}

Outcome RunSelect(CKVDoc& doc, const Words& words)
{
    const char op = words.Letter(1);
    if (!IsOneOf(op, "abcefilnrst"))
        return Refused(kScriptBadSelect);
    if (op == 'r')
        return RunRange(doc, words);

    float amount = 0.0f;
    const bool usesAmount = op == 'b' || op == 'c' || op == 'e' || op == 'f' || op == 't';
    if (usesAmount && !ReadNumber(words, 2, 0.0f, amount))
        return Refused(kScriptBadArgument);

    // The operations of the Select menu, each its own undo step (none when the selection
    // stays as it was).
    using namespace doccmd;
    ViewBusyScope busy;
    bool changed = true;
    switch (op) {
    case 'a': changed = doc.ApplySelectionOp(kSelectAll, 0.0f); break;
    case 'b': changed = doc.ApplySelectionOp(kBorder, amount); break;
    case 'c': changed = doc.ApplySelectionOp(kContract, amount); break;
    case 'e': changed = doc.ApplySelectionOp(kExpand, amount); break;
    case 'f': changed = doc.ApplySelectionOp(kFeather, amount); break;
    case 'i': changed = doc.ApplySelectionOp(kInverse, 0.0f); break;
    case 'l': {
        if (words.size() < 4)
            return Nothing("a file name and a mode are needed");
        const char mode = words.Letter(3);
        const std::string& file = words.original[2];
        std::string reason;
        const int result = doc.LoadSelection(file, mode == 'a' ? 1 : mode == 's' ? 2 : 0, &reason);
        return {result, CKVDoc::LoadSelectionMessage(result, file, reason)};
    }
    case 'n': changed = doc.ApplySelectionOp(kDeselect, 0.0f); break;
    case 's': {
        if (words.size() < 3)
            return Nothing("a file name is needed");
        const std::string& file = words.original[2];
        errno = 0;
        const int result = doc.GetSelection().SaveImage(file);
        return {result, result < 0 ? CKVDoc::SaveSelectionMessage(file, result, errno) : std::string()};
    }
    case 't': changed = doc.ApplySelectionOp(kBinarize, amount); break;
    default: break;
    }
    return changed ? Outcome{} : Nothing(SelectionUnchanged(op, amount));
}

Outcome RunLine(std::string& line)
{
    // A line starts clear of an abort left by an earlier one.
    g_abortValue.store(0);
    std::size_t cut = line.find('#');
    if (cut != std::string::npos)
        line.erase(cut);
    cut = line.find("//");
    if (cut != std::string::npos)
        line.erase(cut);
    const Words words = Split(line);
    if (words.size() == 0)
        return {kScriptOk, {}, true};
    if (words.size() < 2)
        return Refused(kScriptBadLine);
    const bool tool = words.lower[0] == "tool";
    if (!tool && words.lower[0] != "select")
        return Refused(kScriptBadLine);
    CKVDoc* doc = GetActiveDoc();
    if (doc == nullptr)
        return {kScriptBadLine, "no world is open"};
    // A line that left the world as it was keeps no step (the undo list and the modified
    // mark as before it) and is listed.
    UndoList& undo = GetUndoList();
    const unsigned long long serial = undo.AddSerial();
    const unsigned long long takenBack = undo.TakenBackCount();
    Outcome outcome = tool ? RunTool(*doc, words) : RunSelect(*doc, words);
    doc->SettleCommandStep(serial);
    if (outcome.code == kScriptOk && outcome.reason.empty() && undo.TakenBackCount() != takenBack &&
        !AbortRequested())
        outcome = Nothing("the line left the world as it was");
    return outcome;
}

// Watches the progress hooks while a script runs, so that a line during which the user
// asked to stop (Esc, Cancel, closing the program) is known after it, whatever the
// operation did with the abort value before it returned.
class CancelWatch {
public:
    CancelWatch()
    {
        s_asked.store(false);
        s_inner = SetProgressHooks({Begin, End, Step, Poll});
    }
    ~CancelWatch() { SetProgressHooks(s_inner); }
    CancelWatch(const CancelWatch&) = delete;
    CancelWatch& operator=(const CancelWatch&) = delete;

    // Whether a stop was asked since the last call.
    bool Take()
    {
        Note();
        return s_asked.exchange(false);
    }

private:
    static void Note()
    {
        if (AbortRequested())
            s_asked.store(true);
    }
    static void Begin(const char* text, int stepMode)
    {
        s_inner.begin(text, stepMode);
        Note();
    }
    static void End()
    {
        s_inner.end();
        Note();
    }
    static int Step(double current, double total)
    {
        const int result = s_inner.step(current, total);
        Note();
        return result;
    }
    static int Poll()
    {
        const int result = s_inner.poll();
        Note();
        return result;
    }

    static inline ProgressHooks s_inner{};
    static inline std::atomic<bool> s_asked{false};
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

int RunScriptLine(std::string& line) { return RunLine(line).code; }

int RunScriptFile(const std::string& path, ScriptReport* report, std::string* reason)
{
    std::unique_ptr<std::FILE, FileCloser> file(OpenRegularFile(path, reason));
    if (!file)
        return -1;
    // A picture, an archive or a file of zeros given as a script is refused before any
    // line is read, not scanned to its end.
    if (!StartsAsText(file.get())) {
        if (reason)
            *reason = kNotTextReason;
        return -2;
    }

    ScriptReport own;
    ScriptReport& out = report != nullptr ? *report : own;
    out = ScriptReport();
    CancelWatch watch;
    std::string line;
    bool tooLong = false;
    int number = 0;
    auto runLine = [&] {
        ++number;
        if (out.stoppedAt == 0) {
            Outcome outcome = tooLong ? Refused(kScriptBadLine) : RunLine(line);
            if (watch.Take()) {
                // Cancelled: the script ends with this line; the rest is only counted. A line
                // that cannot be stopped ran to its end all the same.
                out.stoppedAt = number;
                out.stoppedLineRan = outcome.unstoppable;
                if (outcome.unstoppable)
                    ++out.ran;
                g_abortValue.store(0);
            } else if (!outcome.reason.empty()) {
                out.listed.push_back({number, outcome.code, std::move(outcome.reason)});
            } else if (!outcome.blank) {
                ++out.ran;
            }
        }
        line.clear();
        tooLong = false;
    };

    // Lines are read whole, however long; one longer than kMaxScriptLine is skipped.
    std::vector<char> buffer(1 << 16);
    bool pending = false;
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0) {
        const char* p = buffer.data();
        const char* end = p + got;
        while (p < end) {
            const char* newline = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            const char* stop = newline != nullptr ? newline : end;
            const std::size_t length = static_cast<std::size_t>(stop - p);
            if (!tooLong && out.stoppedAt == 0) {
                if (line.size() + length > kMaxScriptLine) {
                    tooLong = true;
                    line.clear();
                    line.shrink_to_fit();
                } else {
                    line.append(p, length);
                }
            }
            pending = true;
            if (newline == nullptr)
                break;
            runLine();
            pending = false;
            p = newline + 1;
        }
    }
    if (pending)
        runLine();
    out.lines = number;
    return 0;
}

std::string ScriptRefusalReason(int code)
{
    switch (code) {
    case kScriptBadLine: return "not a command (\"tool\" or \"select\" and an operation), or too long";
    case kScriptBadTool: return "unknown tool operation";
    case kScriptBadSelect: return "unknown selection operation";
    case kScriptBadArgument: return "unknown channel, bad range or a number that is not usable";
    default: return FormatC("the selection image could not be read or written (error %d)", code);
    }
}

std::string ScriptReportMessage(const std::string& name, const ScriptReport& report)
{
    const std::size_t n = report.listed.size();
    const char* plural = n == 1 ? "" : "s";
    std::string text;
    if (report.stoppedAt > 0) {
        text = report.stoppedLineRan
                   ? FormatC("%s stopped after line %d: cancelled (line %d cannot be stopped and ran to its end)",
                             name.c_str(), report.stoppedAt, report.stoppedAt)
                   : FormatC("%s stopped at line %d: cancelled", name.c_str(), report.stoppedAt);
        const int first = report.stoppedAt + 1;
        if (report.lines > first)
            text += FormatC("; lines %d to %d did not run.", first, report.lines);
        else if (report.lines == first)
            text += FormatC("; line %d did not run.", first);
        else
            text += ".";
        if (n > 0)
            text += FormatC("\n%zu line%s before it did nothing:", n, plural);
    } else if (report.ran == 0) {
        // Nothing of the script was run: it says so even when it had nothing to list.
        if (n > 0)
            text = FormatC("%s ran no line: %zu line%s did nothing:", name.c_str(), n, plural);
        else if (report.lines == 0)
            text = FormatC("%s ran no line: the file is empty.", name.c_str());
        else
            text = FormatC("%s ran no line: it holds no command, only blank lines and comments.", name.c_str());
    } else if (n > 0) {
        text = FormatC("%zu line%s of %s did nothing (the other lines were run):", n, plural, name.c_str());
    }
    for (std::size_t i = 0; i < n && i < kMostRefusalsListed; ++i)
        text += FormatC("\nLine %d: ", report.listed[i].line) + report.listed[i].reason;
    if (n > kMostRefusalsListed)
        text += FormatC("\n... and %zu more", n - kMostRefusalsListed);
    return text;
}

} // namespace kv
