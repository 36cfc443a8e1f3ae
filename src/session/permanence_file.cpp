/*
 * Collects roulette numbers from a text that is either a plain list, one number a line, or a saved
 * session. ReadSpins decides by the first line: a list goes line by line through
 * TakePermanenceLine, while a session is replayed on a TableApp of its own by SessionSpins, which
 * notes the number of each coup that ran. Both append to the same vector, and bad content ends the
 * reading with a PermanenceError that names the place.
 */
#include "session/permanence_file.h"

#include <utility>

#include "app/main_window.h"
#include "app/table_app.h"
#include "platform/int32.h"
#include "platform/line_input.h"
#include "platform/safe_echo.h"
#include "session/coup_row.h"
#include "session/script.h"

namespace tovelmark::session {

namespace {

// A line longer than this is no spin, whatever follows: it is shown with what was read of it.
constexpr std::size_t kShownOfALongLine = 64;
// The same text as kStartedPrefix in session/journal.h. If the two drifted apart, a journal would
// not be recognised and its torn last line would be played.
constexpr std::string_view kJournalStart = "# begonnen ";

std::string Quoted(const std::string& name) { return "'" + SafeEcho(name, kArgumentEchoLimit) + "'"; }

std::string NoSpin(const std::string& name, std::uint64_t number, std::string_view text) {
    return (name.empty() ? std::string() : Quoted(name) + " ") + "Zeile " + std::to_string(number) + ": '" +
           SafeEcho(text) + "' ist kein Spin (keine Zahl von 0 bis 36)";
}

std::string_view WithoutCr(std::string_view line) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

// Plays a saved session or journal line by line and keeps the numbers of the coups it ran.
class SessionSpins {
public:
    // Keeps references to both arguments, and the callback holds this, so the object must stay
    // where it was built; ReadSpins emplaces it for that reason.
    SessionSpins(const std::string& name, std::vector<std::uint8_t>& spins)
        : name_(name),
          spins_(spins),
          app_([] { return std::string(); }, [this](const std::string&) { error_ = true; }) {}

    void Line(std::string_view line, std::uint64_t number) {
        Action action;
        try {
            action = ParseAction(line, app_.window());
        } catch (const ScriptError& e) {
            throw PermanenceError(Quoted(name_) + " Zeile " + std::to_string(number) + ": " + e.what());
        }
        if (action.text.size() > kLongestText)
            throw PermanenceError(Quoted(name_) + " " + TextTooLong(static_cast<std::int64_t>(number)));
        if (action.kind == Action::Kind::Comment) return;
        if (!started_) {
            // Settings before ":start" are the window's before its start-up, as a window plays them.
            if (action.kind == Action::Kind::Text || action.kind == Action::Kind::Check) {
                held_.push_back(std::move(action));
                return;
            }
            // With a text, a check and then a click, the window is activated, the two settings are
            // played, then the click. When ":start" comes first instead, the settings are played
            // ahead of it without Activate.
            if (action.kind != Action::Kind::Start) app_.Activate();
            for (const Action& h : held_) Play(h);
            held_.clear();
            started_ = true;
        }
        Play(action);
    }

    // Call once, after the last line. A session of nothing but settings has not been started by
    // then, so that happens here.
    void Finish() {
        if (!started_) {
            app_.Activate();
            for (const Action& h : held_) Play(h);
        }
    }

private:
    void Play(const Action& action) {
        const std::int32_t before = app_.state().CoupCount;
        error_ = false;
        Apply(app_, action);
        // A coup counts when it raised CoupCount by exactly one, say from 7 to 8, and the error
        // callback stayed silent; other actions add no number.
        if (!error_ && app_.state().CoupCount == WrapAdd(before, 1)) {
            spins_.push_back(static_cast<std::uint8_t>(ReadCoupRow(app_).number));
        }
    }

    const std::string& name_;
    std::vector<std::uint8_t>& spins_;
    bool error_ = false;
    TableApp app_;
    bool started_ = false;
    std::vector<Action> held_;
};

}  // namespace

// Two characters at most keep value below 100. "7" and "07" both give 7, while "37", "007" and "
// 7" are refused, as blanks are not trimmed.
std::optional<std::uint8_t> SpinOfLine(std::string_view line) {
    if (line.empty() || line.size() > 2) return std::nullopt;
    int value = 0;
    for (char c : line) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > 36) return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

void TakePermanenceLine(std::string_view line, std::uint64_t number, const std::string& name,
                        std::vector<std::uint8_t>& spins) {
    line = WithoutCr(line);
    if (line.empty() || line.starts_with('#')) return;
    const std::optional<std::uint8_t> spin = SpinOfLine(line);
    if (!spin) throw PermanenceError(NoSpin(name, number, line));
    spins.push_back(*spin);
}

std::vector<std::uint8_t> ReadSpins(std::istream& in, const std::string& name) {
    LineInput input(in, InputLimits{kLongestLine, kLargestPermanence});
    std::vector<std::uint8_t> spins;
    std::optional<SessionSpins> session;
    bool journal = false;
    // Raised after each line delivered, so when Next gives up it already names the line that
    // failed: after two good lines it is 3.
    std::uint64_t number = 1;
    std::string_view line;
    for (; input.Next(line); ++number) {
        if (number == 1) {
            const std::string_view first = WithoutCr(line);
            if (first.starts_with(kSessionHeadStart) && first.ends_with(kSessionHeadEnd)) session.emplace(name, spins);
        }
        if (session) {
            line = WithoutCr(line);
            if (line.starts_with(kJournalStart)) journal = true;
            // A journal's last line without its line end was cut by a crash and never counted.
            if (journal && !input.last_line_ended()) break;
            session->Line(line, number);
        } else {
            TakePermanenceLine(line, number, name, spins);
        }
        if (spins.size() > kMostSpins) {
            throw PermanenceError(Quoted(name) + " hat mehr als 100.000.000 Spins");
        }
    }
    switch (input.stopped()) {
        case LineInput::Stop::None: break;
        case LineInput::Stop::ReadError: throw PermanenceError("Lesefehler in " + Quoted(name));
        case LineInput::Stop::TooBig:
            throw PermanenceError(Quoted(name) + " ist zu groß (über " + LimitText(kLargestPermanence) + ")");
        case LineInput::Stop::LineTooLong: {
            // A long comment in a list, or any long line in a session, gets the general message
            // instead.
            const std::string_view start = input.too_long_start();
            // A long line that is no comment is no spin: said with its start.
            if (!session && !start.starts_with('#')) {
                throw PermanenceError(NoSpin(name, number, start.substr(0, kShownOfALongLine)));
            }
            throw PermanenceError(Quoted(name) + " " + LineTooLong(static_cast<std::int64_t>(number)));
        }
    }
    // Runs after the switch, so a read that broke off throws before the held settings are played.
    if (session) session->Finish();
    if (spins.empty()) throw PermanenceError(Quoted(name) + " enthält keinen Spin");
    return spins;
}

std::vector<std::uint8_t> ReadSpinsFile(const std::string& path) {
    try {
        InputFile file(path);
        return ReadSpins(file.stream(), path);
    } catch (const InputOpenError& e) {
        throw PermanenceError(e.what());
    }
}

}  // namespace tovelmark::session
