#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/window.h"

namespace tovelmark::replay {

// One line of a replay script, decoded.
struct Action {
    enum class Kind { Comment, Click, Check, Text, Entry };

    Kind kind = Kind::Entry;
    ControlId control{};   // Click, Check, Text
    bool checked = false;  // Check
    std::string text;      // Text: the field's new text; Entry: what is typed into Edit1
};

// A line that starts with ":" but is no valid command for this window. what() is the reason.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decodes one line (without its line end). Commands: ":click ButtonN", ":check CheckBoxN on|off",
// ":text EditN TEXT" (TEXT verbatim after the single blank, possibly empty); one blank between the
// parts, and each names a control of the right kind that `window` has. A line starting with "#"
// is a comment; every other line is an entry typed into Edit1 and confirmed with Enter.
Action ParseAction(std::string_view line, const Window& window);

}  // namespace tovelmark::replay
