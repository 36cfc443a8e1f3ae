/*
 * Decodes one script line into an Action, choosing by its first character and then by the command
 * prefix. Control names are checked against the given window while parsing, so an Action that is
 * returned names a control that exists there and has the right kind. A command that fails a check
 * throws ScriptError, and nothing is carried out here.
 */
#include "replay/action.h"

namespace tovelmark::replay {

namespace {

// The trailing blank is part of the prefix, so ":click" alone or ":clickButton1" matches nothing
// and ends as an unknown command.
constexpr std::string_view kClick = ":click ";
constexpr std::string_view kCheck = ":check ";
constexpr std::string_view kText = ":text ";

std::string_view KindNoun(ControlKind kind) {
    switch (kind) {
        case ControlKind::Button: return "kein Knopf";
        case ControlKind::CheckBox: return "kein Kontrollkästchen";
        case ControlKind::Edit: return "kein Eingabefeld";
        default: return "kein passendes Steuerelement";
    }
}

ControlId Control(std::string_view name, ControlKind kind, const Window& window) {
    const auto id = ParseControlName(name);
    // Existence is tested before the kind, so a name the window lacks is reported as unknown even
    // if its kind is wrong as well.
    if (!id || !window.Find(*id)) throw ScriptError("unbekanntes Steuerelement '" + std::string(name) + "'");
    if (id->kind != kind) throw ScriptError("'" + std::string(name) + "' ist " + std::string(KindNoun(kind)));
    return *id;
}

}  // namespace

Action ParseAction(std::string_view line, const Window& window) {
    Action action;
    if (line.starts_with('#')) {
        action.kind = Action::Kind::Comment;
        return action;
    }
    // An empty line, or one with a blank before the colon, is therefore an entry and not an error.
    if (!line.starts_with(':')) {
        action.kind = Action::Kind::Entry;
        action.text = std::string(line);
        return action;
    }
    if (line.starts_with(kClick)) {
        action.kind = Action::Kind::Click;
        action.control = Control(line.substr(kClick.size()), ControlKind::Button, window);
        return action;
    }
    if (line.starts_with(kCheck)) {
        const std::string_view rest = line.substr(kCheck.size());
        const auto blank = rest.find(' ');
        if (blank == std::string_view::npos) throw ScriptError(":check braucht 'on' oder 'off'");
        action.kind = Action::Kind::Check;
        action.control = Control(rest.substr(0, blank), ControlKind::CheckBox, window);
        // Everything after the first blank counts as the state, so a second blank or trailing text
        // is rejected: "on " is not "on".
        const std::string_view state = rest.substr(blank + 1);
        if (state != "on" && state != "off") {
            throw ScriptError(":check braucht 'on' oder 'off', nicht '" + std::string(state) + "'");
        }
        action.checked = state == "on";
        return action;
    }
    if (line.starts_with(kText) || line == ":text") {
        // A bare ":text" has 5 characters and the prefix 6, so substr would throw
        // std::out_of_range; the empty view leads to the control look-up instead.
        const std::string_view rest = line.size() > kText.size() ? line.substr(kText.size()) : std::string_view{};
        const auto blank = rest.find(' ');
        action.kind = Action::Kind::Text;
        // Without a blank, find gives npos and substr takes the whole rest as the name. ":text
        // Edit1" thus leaves the text empty, just like ":text Edit1 ".
        action.control = Control(rest.substr(0, blank), ControlKind::Edit, window);
        if (blank != std::string_view::npos) action.text = std::string(rest.substr(blank + 1));
        return action;
    }
    const std::string_view word = line.substr(0, line.find(' '));
    throw ScriptError("unbekannter Befehl '" + std::string(word) + "'");
}

}  // namespace tovelmark::replay
