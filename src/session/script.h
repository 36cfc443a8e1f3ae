#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/table_app.h"
#include "platform/window.h"

namespace tovelmark::session {

// One user action on the main window, as one line of a script. A session's journal, a saved
// session and a replay script are all lists of these.
struct Action {
    enum class Kind { Comment, Click, Check, Text, Entry };

    Kind kind = Kind::Entry;
    ControlId control{};   // Click, Check, Text
    bool checked = false;  // Check
    std::string text;      // Text: the field's new text; Entry: what is typed into Edit1

    friend bool operator==(const Action&, const Action&) = default;
};

// A line that starts with ":" but is no valid command for this window. what() is the reason.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decodes one line (without its line end). Commands: ":click ButtonN", ":check CheckBoxN on|off",
// ":text EditN TEXT" (TEXT verbatim after the single blank, possibly empty), ":entry TEXT" (an
// entry confirmed with Enter) and ":etext EditN TEXT" (like :text); in the last two TEXT is
// escaped: "\\", "\t", "\r", "\n" and "\xHH" stand for their byte, every other byte for itself.
// One blank between the parts, and each names a control of the right kind that `window` has. A
// line starting with "#" is a comment; every other line is an entry typed into Edit1 and
// confirmed with Enter.
Action ParseAction(std::string_view line, const Window& window);

// A whole script: a UTF-8 byte order mark at the start is dropped, "\r\n" counts as a line end,
// the last line counts without one, comments are skipped. Throws ScriptError "Zeile N: reason"
// for the first bad line.
std::vector<Action> ParseScript(std::string_view bytes, const Window& window);

// The line that ParseAction reads back as `action` (comments excepted): the plain form where it
// can carry the text, the escaped one where it cannot (an entry that starts with ":" or "#", a
// control byte such as a trailing "\r" in any text).
std::string FormatAction(const Action& action);

// Runs the action on the window as the user would: an entry takes the focus to Edit1, puts the
// text there and presses Enter; a click on a focusable control moves the focus to it first.
void Apply(TableApp& app, const Action& action);

}  // namespace tovelmark::session
