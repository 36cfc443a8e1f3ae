#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/table_state.h"
#include "session/script.h"

namespace tovelmark::backtest {

// The gate switches "gleich", "größer als", "kleiner als" as bits; any subset is a setting.
enum GateBit : unsigned { kGateEqual = 1, kGateGreater = 2, kGateLess = 4 };

// What a passed gate places: "Restanten setzen", "Favoriten setzen" or both switches.
enum class Placement { Sleepers, Favourites, Both };

// The expected sleeper counts for window sizes 1 to 37, with the name the output shows.
struct ExpectedTable {
    std::string name;
    NumberArray counts{};
};

// The window's own texts: "standard" in the output.
ExpectedTable DefaultExpectedTable();
// 37 · (36/37)^W rounded to the nearest integer: "theorie".
ExpectedTable TheoreticalExpectedTable();

// How a run cuts its permanences into sessions (what a player plays between two Resets).
// File: each permanence is one session, as the window plays it; its end is the first of the
// evening rule's (session/evening.h) won or lost, else open, and nothing is clicked.
// Rule: a session ends won right after a coup that fires the stop rule, lost right after a coup
// that leaves the balance under the loss limit; Reset is clicked and the next spin of the same
// permanence starts the next session. Length: the same, and also open after `length` coups.
// A session cut by the end of its permanence is open.
struct SessionRule {
    enum class Kind { File, Rule, Length };
    Kind kind = Kind::File;
    std::int64_t length = 0;  // coups, for Length

    friend bool operator==(const SessionRule&, const SessionRule&) = default;
};

// One setting of the window for a run. The defaults are those the window is created with.
struct Settings {
    std::int32_t game_start = 2;
    std::int32_t game_end = 37;
    std::optional<std::int32_t> stop = 1159;  // none: "mit Stop bei" unchecked
    unsigned gates = kGateEqual;
    Placement placement = Placement::Favourites;
    const ExpectedTable* expected = nullptr;  // none: the window's own texts
    // "Verlustgrenze" (none: off): after every coup that leaves the balance under it, the clicks
    // of session::LossLimitClicks, as a window with this limit journals them.
    std::optional<std::int32_t> loss_limit;
    // Sessions: none but the permanences by default, as a window plays them.
    SessionRule session;
    // Not the table's: the runs this one is judged with (m, the grid's runs), whose threshold
    // m/α the run's bettor aims at (EdgeBettor).
    std::uint64_t grid_runs = 1;
};

// The actions that give a freshly activated window these settings, as a user would: the texts of
// Spielstart, Spielende, the stop value and the 37 expected counts, the six switches, then a
// click on "56 Spiel bestätigen", which reads the texts into the table. Written before a
// permanence as a script, they make tovelmark-replay play exactly the run of the sweep.
std::vector<session::Action> SettingsActions(const Settings& settings);

// The action between two permanences of a run: a click on "Reset".
session::Action ResetAction();

// Names for the output: "gleich+kleiner" ("keiner" for no gate), "restanten", "favoriten", "beide",
// a stop value or "aus".
std::string GatesName(unsigned gates);
std::string PlacementName(Placement placement);
std::string StopName(const std::optional<std::int32_t>& stop);
// "datei", "regel" or the length.
std::string SessionName(const SessionRule& session);
// The loss limit's value or "aus".
inline std::string LossLimitName(const std::optional<std::int32_t>& limit) { return StopName(limit); }

}  // namespace tovelmark::backtest
