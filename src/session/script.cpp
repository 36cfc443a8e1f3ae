/*
 * Turns session text into Action values and back, and plays an Action on a TableApp. ScriptParser
 * cuts its input into lines and hands each to ParseAction, which checks control names against a
 * Window; Finish then splits off the settings that precede ":start". FormatAction is the way back,
 * and it and ParseAction must change together, since journals and undo sizes rest on the written
 * lines. Bad input surfaces as ScriptError, with the line number added by the parser and not by
 * ParseAction.
 */
#include "session/script.h"

#include "core/controls.h"
#include "platform/conversion.h"
#include "platform/safe_echo.h"
#include "session/setting_names.h"

namespace tovelmark::session {

namespace {

// The blank belongs to each prefix, so ":clickX" matches no command. ":start" has none because it
// is compared with the whole line.
constexpr std::string_view kClick = ":click ";
constexpr std::string_view kCheck = ":check ";
constexpr std::string_view kText = ":text ";
constexpr std::string_view kEscapedText = ":etext ";
constexpr std::string_view kEscapedEntry = ":entry ";
constexpr std::string_view kStart = ":start";

std::string_view KindNoun(ControlKind kind) {
    switch (kind) {
        case ControlKind::Button: return "kein Knopf";
        case ControlKind::CheckBox: return "kein Kontrollkästchen";
        case ControlKind::Edit: return "kein Eingabefeld";
        default: return "kein passendes Steuerelement";
    }
}

// A setting name is tried before a control name. Existence in the window is checked before the
// kind, so a missing control and one of the wrong kind get different messages.
ControlId NamedControl(std::string_view name, ControlKind kind, const Window& window) {
    std::optional<ControlId> id = ControlOfSettingName(name);
    if (!id) id = ParseControlName(name);
    if (!id || !window.Find(*id)) throw ScriptError("unbekanntes Steuerelement '" + SafeEcho(name) + "'");
    if (id->kind != kind) throw ScriptError("'" + SafeEcho(name) + "' ist " + std::string(KindNoun(kind)));
    return *id;
}

bool HasControlByte(std::string_view text) {
    for (char c : text) {
        if (IsControlByte(c)) return true;
    }
    return false;
}

// Undoes AppendEscaped: the five characters `a\x09` become two bytes, "a" and a tab. An unknown or
// cut-off escape throws instead of being kept as text.
std::string Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out.push_back(text[i]);
            continue;
        }
        if (++i == text.size()) throw ScriptError("'\\' am Zeilenende");
        switch (text[i]) {
            case '\\': out.push_back('\\'); break;
            case 't': out.push_back('\t'); break;
            case 'r': out.push_back('\r'); break;
            case 'n': out.push_back('\n'); break;
            case 'x': {
                // The bounds are tested before each read, so a cut-off `\x4` yields -1 for the low
                // digit and throws rather than reading past the end.
                const int high = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
                const int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
                if (high < 0 || low < 0) throw ScriptError("'\\x' braucht zwei Hexziffern");
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                break;
            }
            // `i` already stands on the character after the backslash, so i - 1 makes the message
            // show both.
            default: throw ScriptError("unbekannte Escape-Folge '" + SafeEcho(text.substr(i - 1, 2)) + "'");
        }
    }
    return out;
}

void AppendEscaped(std::string& out, std::string_view text) {
    constexpr char kHex[] = "0123456789ABCDEF";
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            default:
                if (IsControlByte(c)) {
                    // Where char is signed, a byte of 0x80 or more would be negative and index
                    // outside kHex. Byte 0x1B gives digits 1 and 11, written as `\x1B`.
                    const auto b = static_cast<unsigned char>(c);
                    out += "\\x";
                    out.push_back(kHex[b >> 4]);
                    out.push_back(kHex[b & 0xf]);
                } else {
                    out.push_back(c);
                }
        }
    }
}

// "EditN TEXT" after a text command; TEXT may be absent.
Action TextAction(std::string_view rest, const Window& window, bool escaped) {
    // Only the first blank separates: "Edit3 a b" carries the text "a b". Without a blank, substr
    // takes all of `rest` as the name and the text stays empty.
    const auto blank = rest.find(' ');
    Action action;
    action.kind = Action::Kind::Text;
    action.control = NamedControl(rest.substr(0, blank), ControlKind::Edit, window);
    if (blank != std::string_view::npos) {
        const std::string_view text = rest.substr(blank + 1);
        action.text = escaped ? Unescape(text) : std::string(text);
    }
    return action;
}

}  // namespace

bool LooksBinary(std::string_view first_bytes) {
    return first_bytes.substr(0, kBinaryProbe).find('\0') != std::string_view::npos;
}

std::string LineTooLong(std::int64_t number) {
    // The shift by 20 turns bytes into MB: 4 * 1024 * 1024 becomes 4.
    return "Zeile " + std::to_string(number) + " ist zu lang (über " + std::to_string(kLongestLine >> 20) + " MB)";
}

std::string TextTooLong(std::int64_t number) {
    // The message spells the limit out, so a changed kLongestText must stop the build here until
    // the wording follows.
    static_assert(kLongestText == 1'000'000);
    return "Zeile " + std::to_string(number) + " ist zu lang (ein Text über 1.000.000 Bytes)";
}

// Comments and plain entries return first, so everything below may rely on a leading ":". Only the
// decoded forms pass through Unescape; a backslash in a plain entry or after ":text" is an
// ordinary character.
Action ParseAction(std::string_view line, const Window& window) {
    Action action;
    if (line.starts_with('#')) {
        action.kind = Action::Kind::Comment;
        return action;
    }
    if (!line.starts_with(':')) {
        action.kind = Action::Kind::Entry;
        action.text = std::string(line);
        return action;
    }
    if (line.starts_with(kClick)) {
        action.kind = Action::Kind::Click;
        action.control = NamedControl(line.substr(kClick.size()), ControlKind::Button, window);
        return action;
    }
    if (line.starts_with(kCheck)) {
        const std::string_view rest = line.substr(kCheck.size());
        const auto blank = rest.find(' ');
        if (blank == std::string_view::npos) throw ScriptError(":check braucht 'on' oder 'off'");
        action.kind = Action::Kind::Check;
        action.control = NamedControl(rest.substr(0, blank), ControlKind::CheckBox, window);
        // Everything after the first blank must match exactly, so "on" with a trailing blank is
        // refused.
        const std::string_view state = rest.substr(blank + 1);
        if (state != "on" && state != "off") {
            throw ScriptError(":check braucht 'on' oder 'off', nicht '" + SafeEcho(state) + "'");
        }
        action.checked = state == "on";
        return action;
    }
    // The bare word is accepted beside the prefix so that it reaches the control check with an
    // empty name, not the unknown command error. The size test keeps substr from starting past its
    // end.
    if (line.starts_with(kText) || line == ":text") {
        return TextAction(line.size() > kText.size() ? line.substr(kText.size()) : std::string_view{}, window, false);
    }
    if (line.starts_with(kEscapedText) || line == ":etext") {
        return TextAction(line.size() > kEscapedText.size() ? line.substr(kEscapedText.size()) : std::string_view{},
                          window, true);
    }
    if (line == kStart) {
        action.kind = Action::Kind::Start;
        return action;
    }
    if (line.starts_with(kEscapedEntry) || line == ":entry") {
        action.kind = Action::Kind::Entry;
        if (line.size() > kEscapedEntry.size()) action.text = Unescape(line.substr(kEscapedEntry.size()));
        return action;
    }
    const std::string_view word = line.substr(0, line.find(' '));
    throw ScriptError("unbekannter Befehl '" + SafeEcho(word) + "'");
}

// Text, Check, Start, Entry leaves a prelude of two, actions holding just the Entry, and returns
// 3. A Start in first place is removed too and returns 1 with an empty prelude. A Comment would
// end the run, which is why the parser drops comments beforehand.
std::size_t SplitPrelude(std::vector<Action>& actions, std::vector<Action>& prelude) {
    prelude.clear();
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const Action::Kind kind = actions[i].kind;
        if (kind == Action::Kind::Text || kind == Action::Kind::Check) continue;
        if (kind != Action::Kind::Start) return 0;
        prelude.assign(actions.begin(), actions.begin() + static_cast<std::ptrdiff_t>(i));
        actions.erase(actions.begin(), actions.begin() + static_cast<std::ptrdiff_t>(i + 1));
        return i + 1;
    }
    // Settings with no Start after them are ordinary actions and stay where they are.
    return 0;
}

std::string PreludeLines(const std::vector<Action>& prelude) {
    if (prelude.empty()) return {};
    std::string lines;
    for (const Action& a : prelude) lines += FormatAction(a) + '\n';
    return lines + std::string(kStart) + '\n';
}

Script ParseScript(std::string_view bytes, const Window& window) {
    ScriptParser parser(bytes, window);
    while (parser.Step(std::size_t(-1))) {
    }
    return parser.Finish();
}

// The header line begins with "#", so Step would pass it as a comment; it has to be recognised
// here to clear permanence_. total_ is taken before the byte order mark is removed, so
// bytes_read() starts at 3 when there is one.
ScriptParser::ScriptParser(std::string_view bytes, const Window& window)
    : rest_(bytes), total_(bytes.size()), window_(window) {
    if (rest_.starts_with(kByteOrderMark)) rest_.remove_prefix(kByteOrderMark.size());
    std::string_view first = rest_.substr(0, rest_.find('\n'));
    if (first.ends_with('\r')) first.remove_suffix(1);
    if (first.starts_with(kSessionHeadStart) && first.ends_with(kSessionHeadEnd)) permanence_ = false;
}

bool ScriptParser::Step(std::size_t lines) {
    for (; lines > 0 && !rest_.empty(); --lines, ++number_) {
        const std::size_t end = rest_.find('\n');
        std::string_view line = rest_.substr(0, end);
        // Without the npos case, end + 1 would wrap to 0 on a last line without "\n", and the loop
        // would never advance.
        rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.size() > kLongestLine) throw ScriptError(LineTooLong(number_));
        if (!IsPlainEntry(line) && !line.starts_with('#')) permanence_ = false;
        Action action;
        try {
            action = ParseAction(line, window_);
        } catch (const ScriptError& e) {
            // Only ParseAction's messages get the prefix. The two length errors name their line
            // themselves and are thrown outside this try, so the number doesn't appear twice.
            throw ScriptError("Zeile " + std::to_string(number_) + ": " + e.what());
        }
        // Measures the decoded text, where `\x41` counts as one byte, while the check above
        // measures the line as written.
        if (action.text.size() > kLongestText) throw ScriptError(TextTooLong(number_));
        if (action.kind != Action::Kind::Comment) actions_.push_back(std::move(action));
    }
    return !rest_.empty();
}

// Moves the collected actions out, so call it once per parser.
Script ScriptParser::Finish() {
    Script script;
    SplitPrelude(actions_, script.prelude);
    script.actions = std::move(actions_);
    script.permanence = permanence_;
    return script;
}

std::string FormatAction(const Action& action) {
    std::string line;
    switch (action.kind) {
        case Action::Kind::Comment: line.push_back('#'); break;  // not `= "#"`: GCC 12 warns falsely (-Wrestrict)
        case Action::Kind::Start: line = kStart; break;
        case Action::Kind::Click: line = std::string(kClick) + ControlName(action.control); break;
        case Action::Kind::Check:
            line = std::string(kCheck) + ControlName(action.control) + (action.checked ? " on" : " off");
            break;
        case Action::Kind::Text:
            // A plain line would lose a trailing "\r" to Step and be cut in two by a "\n", so any
            // control byte forces the escaped form. Text without one goes out verbatim,
            // backslashes included, because ":text" never unescapes.
            if (HasControlByte(action.text)) {
                line = std::string(kEscapedText) + ControlName(action.control) + ' ';
                AppendEscaped(line, action.text);
            } else {
                line = std::string(kText) + ControlName(action.control) + ' ' + action.text;
            }
            break;
        case Action::Kind::Entry:
            // An entry "#5" would read back as a comment and ":5" as a command; as ":entry #5" it
            // survives.
            if (action.text.starts_with(':') || action.text.starts_with('#') || HasControlByte(action.text)) {
                line = std::string(kEscapedEntry);
                AppendEscaped(line, action.text);
            } else {
                line = action.text;
            }
            break;
    }
    return line;
}

void Apply(TableApp& app, const Action& action) {
    switch (action.kind) {
        case Action::Kind::Comment: break;
        case Action::Kind::Start: app.Activate(); break;
        case Action::Kind::Click: app.Click(action.control); break;
        case Action::Kind::Check: app.SetChecked(action.control, action.checked); break;
        case Action::Kind::Text: app.SetText(action.control, action.text); break;
        case Action::Kind::Entry: ApplyEntry(app, action.text); break;
    }
}

// Enter comes last because it confirms what the field holds at that moment.
void ApplyEntry(TableApp& app, std::string_view text) {
    app.Focus(controls::kEntry);
    app.SetText(controls::kEntry, text);
    app.KeyPress(controls::kEntry, kEnterKey);
}

}  // namespace tovelmark::session
