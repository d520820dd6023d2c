// World scripts (".ksr"): plain text, one command a line, each a whole-world edit of a
// channel of the active document's world or an operation on its selection.
//
//   tool <op> [channel] [amount] [min] [max]     b c e f i l m r s (first letters)
//   select <op> [amount | file | channel ...]    a b c e f i l n r s t
//
// "#" and "//" start comments; words are separated by blanks, tabs, line ends and commas
// and compared in lower case (a file name keeps its case). Numbers are read as C-locale
// decimals; text that is no number reads as 0, a number that is not finite refuses its
// line. Each line runs the document's operation that the menu runs for the same edit, so
// a line that changes a channel or the selection is one undo step named as the menu names
// it, and a channel change marks the document modified; a line that changes nothing leaves
// no step and is listed with the reason; no line sends a hint. Every line
// starts with the abort value cleared, and every operation holds the active view's busy
// counter while it runs. A line during which the user cancels (Esc or the progress
// window's Cancel) ends the script.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kv {

// Results of a line.
constexpr int kScriptOk = 0;
constexpr int kScriptBadLine = -1;     // fewer than two words, unknown family, no active document, too long
constexpr int kScriptBadTool = -2;     // unknown tool operation
constexpr int kScriptBadSelect = -3;   // unknown selection operation
constexpr int kScriptBadArgument = -5; // unknown channel letter, bad range arguments, a number not finite

// The longest line read; a longer one is skipped whole with kScriptBadLine.
constexpr std::size_t kMaxScriptLine = std::size_t(1) << 20;

// A line that did nothing: refused, or run without changing anything.
struct ScriptLineResult {
    int line = 0;       // 1-based
    int code = 0;       // its result (RunScriptLine)
    std::string reason; // why, in words for the user
};

// What a script run did.
struct ScriptReport {
    std::vector<ScriptLineResult> listed; // the lines that did nothing, in order
    int stoppedAt = 0;                    // the line the user cancelled in (0: ran to its end)
    bool stoppedLineRan = false;          // that line cannot be stopped and ran to its end
    int lines = 0;                        // the lines of the file
    int ran = 0;                          // the lines that did what they say
};

// Runs one line on the active document: 0, a code above, or the result of a selection
// image load or save as it is. The line is changed in place (comments cut away).
int RunScriptLine(std::string& line);

// Runs the lines of a script file until its end or a cancel: 0, or -1 when it cannot be
// opened (or is a folder) and -2 when it is no text (a NUL byte among its first bytes, see
// base/text/TextProbe.h); then nothing runs and `reason` (when given) says why. The abort
// value is 0 afterwards.
int RunScriptFile(const std::string& path, ScriptReport* report = nullptr, std::string* reason = nullptr);

// Why a line was refused, in words for the user.
std::string ScriptRefusalReason(int code);
// The one message about a run of the script `name` (empty when every line that was not
// blank did what it says, and at least one did): where a cancel stopped it and which lines
// did not run, or that no line was run (an empty file, only comments, or every line
// doing nothing), then the lines that did nothing, one each with its number and reason,
// those after the first kMostRefusalsListed counted at the end.
constexpr std::size_t kMostRefusalsListed = 30;
std::string ScriptReportMessage(const std::string& name, const ScriptReport& report);

} // namespace kv
