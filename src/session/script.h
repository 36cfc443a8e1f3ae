#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/table_app.h"
#include "platform/window.h"

namespace tovelmark::session {

// A session's journal begins with the line "# tovelmark VERSION Sitzung", perhaps after UTF-8's
// byte order mark; a file that begins so is read as a session, not as a permanence.
inline constexpr std::string_view kSessionHeadStart = "# tovelmark ";
inline constexpr std::string_view kSessionHeadEnd = " Sitzung";
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// One user action on the main window, as one line of a script. A session's journal, a saved
// session and a replay script are all lists of these.
struct Action {
    enum class Kind { Comment, Click, Check, Text, Entry, Start };

    Kind kind = Kind::Entry;
    ControlId control{};   // Click, Check, Text
    bool checked = false;  // Check
    std::string text;      // Text: the field's new text; Entry: what is typed into Edit1

    friend bool operator==(const Action&, const Action&) = default;
};

// The longest text of an action (an entry, a field's text) that a session holds: far more than
// the window's fields take (32767 characters). And the longest line of a script or session: room
// for the line FormatAction writes for such a text (every byte escaped as "\xHH" after the
// longest command), so that every line this program writes it reads back. A longer line or text
// is refused as "Zeile N ist zu lang", and no reader holds more than one such line.
inline constexpr std::size_t kLongestText = 1'000'000;
inline constexpr std::size_t kLongestLine = 4 * 1024 * 1024;
static_assert(kLongestLine >= 4 * kLongestText + 64);

// The first bytes of a file that say whether it is text: a NUL among them makes it binary (a
// compressed file, a picture), which no script, session or permanence is.
inline constexpr std::size_t kBinaryProbe = 64 * 1024;
bool LooksBinary(std::string_view first_bytes);
// What the programs say of such a file, after its quoted name.
inline constexpr std::string_view kBinaryFile = "ist eine Binärdatei, keine Aktionen und keine Permanenz";
// "Zeile N ist zu lang (über 4 MB)", "Zeile N ist zu lang (ein Text über 1.000.000 Bytes)".
std::string LineTooLong(std::int64_t number);
std::string TextTooLong(std::int64_t number);

// A line that starts with ":" but is no valid command for this window. what() is the reason.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decodes one line (without its line end). Commands: ":click ButtonN", ":check CheckBoxN on|off",
// ":text EditN TEXT" (TEXT verbatim after the single blank, possibly empty), ":start" (the window's
// start-up, see Script), ":entry TEXT" (an
// entry confirmed with Enter) and ":etext EditN TEXT" (like :text); in the last two TEXT is
// escaped: "\\", "\t", "\r", "\n" and "\xHH" stand for their byte, every other byte for itself.
// One blank between the parts, and each names a control of the right kind that `window` has. A
// line starting with "#" is a comment; every other line is an entry typed into Edit1 and
// confirmed with Enter.
Action ParseAction(std::string_view line, const Window& window);

// True for a line that ParseAction reads as an entry of the line itself: no command, no comment.
inline bool IsPlainEntry(std::string_view line) { return !line.starts_with(':') && !line.starts_with('#'); }

// A script as a window plays it. A window starts up when it first becomes active; settings lines
// (:text, :etext, :check) at the very start of a script that are followed by ":start" are given
// to the window before its start-up, so that the start-up reads them: they are the prelude. In
// any other place ":start" does nothing, as the window has started already.
struct Script {
    std::vector<Action> prelude;
    std::vector<Action> actions;
    // A plain permanence: spins and comments only, and not the header line that a saved session
    // and a journal begin with ("# tovelmark … Sitzung").
    bool permanence = false;
};

// Moves a leading run of settings actions closed by a Start action from `actions` to the
// prelude; returns how many actions it took, the Start included (0 when there is no prelude).
std::size_t SplitPrelude(std::vector<Action>& actions, std::vector<Action>& prelude);

// The lines of a prelude with its ":start", each ending in "\n"; empty for no prelude.
std::string PreludeLines(const std::vector<Action>& prelude);

// A whole script: a UTF-8 byte order mark at the start is dropped, "\r\n" counts as a line end,
// the last line counts without one, comments are skipped. Throws ScriptError "Zeile N: reason"
// for the first bad line, and LineTooLong or TextTooLong for a line or text over the limits.
Script ParseScript(std::string_view bytes, const Window& window);

// ParseScript a piece at a time, for a caller that keeps a window alive or shows progress.
class ScriptParser {
public:
    // `bytes` and `window` must outlive the parser.
    ScriptParser(std::string_view bytes, const Window& window);

    // Reads at most `lines` more lines; false once every line is read. Throws ScriptError
    // "Zeile N: reason" for a bad line, as ParseScript.
    bool Step(std::size_t lines);
    std::size_t bytes_read() const { return total_ - rest_.size(); }
    std::size_t bytes_total() const { return total_; }
    // The script, after Step returned false.
    Script Finish();

private:
    std::string_view rest_;
    std::size_t total_;
    const Window& window_;
    std::int64_t number_ = 1;
    std::vector<Action> actions_;
    bool permanence_ = true;
};

// The line that ParseAction reads back as `action` (comments excepted): the plain form where it
// can carry the text, the escaped one where it cannot (an entry that starts with ":" or "#", a
// control byte such as a trailing "\r" in any text).
std::string FormatAction(const Action& action);

// Runs the action on the window as the user would: an entry takes the focus to Edit1, puts the
// text there and presses Enter; a click on a focusable control moves the focus to it first;
// Start activates the window.
void Apply(TableApp& app, const Action& action);

// What Apply does for an Entry action of this text.
void ApplyEntry(TableApp& app, std::string_view text);

}  // namespace tovelmark::session
