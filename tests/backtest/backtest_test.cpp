#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "../../bench/biased_wheels.h"
#include "backtest/comparison.h"
#include "backtest/csv_reader.h"
#include "backtest/csv_writer.h"
#include "backtest/grid.h"
#include "backtest/result.h"
#include "backtest/settings.h"
#include "backtest/statistics.h"
#include "backtest/sweep.h"
#include "core/controls.h"
#include "replay/replay.h"
#include "session/session.h"
#include "wheel/fair_wheel.h"

namespace tovelmark::backtest {
namespace {

// A permanence from a fixed linear congruential generator: the same spins on every machine.
Permanence Generated(std::string name, std::size_t count, std::uint32_t seed) {
    Permanence p{std::move(name), {}};
    for (std::size_t i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        p.spins.push_back(static_cast<std::uint8_t>((seed >> 16) % 37));
    }
    return p;
}

const std::vector<Permanence>& Inputs() {
    static const std::vector<Permanence> inputs = {Generated("a", 3000, 7), Generated("b", 1500, 11)};
    return inputs;
}

// What tovelmark-replay prints for the settings written as a script before the permanences,
// summed from its CSV: a stake shown in a row is settled by the next coup of the same game.
struct Replayed {
    std::int64_t coups = 0;
    std::int64_t staked = 0;
    std::int64_t won = 0;
};

Replayed Replay(const Settings& settings, const std::vector<Permanence>& inputs) {
    std::string script;
    for (const session::Action& action : SettingsActions(settings)) script += session::FormatAction(action) + "\n";
    for (std::size_t f = 0; f < inputs.size(); ++f) {
        script += session::FormatAction(ResetAction()) + "\n";
        for (std::uint8_t spin : inputs[f].spins) script += std::to_string(spin) + "\n";
    }
    std::istringstream in(script);
    std::ostringstream out;
    std::ostringstream err;
    replay::Options options;
    options.format = replay::Format::Csv;
    EXPECT_EQ(replay::Run(in, out, err, options), replay::kExitOk);
    EXPECT_EQ(err.str(), "");

    Replayed r;
    std::istringstream rows(out.str());
    std::string line;
    std::getline(rows, line);  // header
    std::int64_t pending_stake = 0;
    while (std::getline(rows, line)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, ';');) f.push_back(field);
        if (f[0] == "1") pending_stake = 0;  // a new window or a reset: nothing on the board
        ++r.coups;
        r.staked += pending_stake;
        r.won += std::stoll(f[5]);
        pending_stake = std::stoll(f[4]);
    }
    return r;
}

TEST(Sweep, ARunIsWhatReplayPrintsForTheSameSettings) {
    static const ExpectedTable theory = TheoreticalExpectedTable();
    const struct {
        std::string name;
        Settings settings;
    } cases[] = {
        {"the window's defaults", Settings{}},
        {"no stop, every gate, sleepers, theory",
         Settings{2, 37, std::nullopt, 7, Placement::Sleepers, &theory, std::nullopt, {}}},
        {"a short game, low stop, both",
         Settings{5, 20, 1010, kGateEqual | kGateLess, Placement::Both, nullptr, std::nullopt, {}}},
        {"greater only, favourites",
         Settings{3, 30, std::nullopt, kGateGreater, Placement::Favourites, nullptr, std::nullopt, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunFigures figures = PlayRun(c.settings, Inputs());
        const Replayed replayed = Replay(c.settings, Inputs());
        EXPECT_EQ(figures.coups, replayed.coups);
        EXPECT_EQ(figures.units_staked, replayed.staked);
        EXPECT_EQ(figures.units_won, replayed.won);
        EXPECT_EQ(figures.net(), replayed.won - replayed.staked);
        EXPECT_GT(figures.units_staked, 0);
    }
}

TEST(Sweep, EveryPermanenceStartsAfterAReset) {
    Settings no_game;
    no_game.game_end = 0;
    EXPECT_EQ(PlayRun(no_game, {Permanence{"tiny", {5, 7}}}).units_staked, 0);

    // What a permanence contributes is the same wherever it stands among the files.
    const Permanence& a = Inputs()[0];
    const Permanence& b = Inputs()[1];
    const Settings settings_cases[] = {
        Settings{},
        Settings{10, 2, 1040, kGateEqual | kGateLess, Placement::Both, nullptr, std::nullopt, {}},
        Settings{3, 30, std::nullopt, kGateGreater, Placement::Sleepers, nullptr, std::nullopt, {}},
        Settings{2, 37, 1159, kGateEqual, Placement::Favourites, nullptr, 990, {}},
    };
    for (const Settings& settings : settings_cases) {
        const RunFigures alone_a = PlayRun(settings, {a});
        const RunFigures alone_b = PlayRun(settings, {b});
        const RunFigures ab = PlayRun(settings, {a, b});
        const RunFigures ba = PlayRun(settings, {b, a});
        for (const auto& [both, first, second] : {std::tuple{ab, alone_a, alone_b}, {ba, alone_b, alone_a}}) {
            EXPECT_EQ(both.coups, first.coups + second.coups);
            EXPECT_EQ(both.staked_coups, first.staked_coups + second.staked_coups);
            EXPECT_EQ(both.units_staked, first.units_staked + second.units_staked);
            EXPECT_EQ(both.units_won, first.units_won + second.units_won);
            EXPECT_EQ(both.stops, first.stops + second.stops);
            EXPECT_EQ(both.loss_limits, first.loss_limits + second.loss_limits);
        }
        EXPECT_GT(ab.units_staked, 0);
    }
}

// The journal of a window with the settings' loss limit that is given the settings and then
// every spin as the user enters them, with "Reset" before every permanence.
std::string WindowJournal(const Settings& settings, const std::vector<Permanence>& inputs) {
    session::Session window([] { return std::string(); }, nullptr);
    window.SetLossLimit(settings.loss_limit);
    window.Activate();
    window.Run(SettingsActions(settings));
    for (std::size_t f = 0; f < inputs.size(); ++f) {
        window.Click(ResetAction().control);
        for (std::uint8_t spin : inputs[f].spins) {
            window.EditText(controls::kEntry, std::to_string(spin));
            window.Enter();
        }
    }
    return window.Script();
}

// What tovelmark-replay prints for a script, summed from its CSV by the balances alone: a coup
// staked what it won less what the balance rose ("Saldo" starts at 1000 after a reset).
Replayed ReplayByBalance(const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out;
    std::ostringstream err;
    replay::Options options;
    options.format = replay::Format::Csv;
    EXPECT_EQ(replay::Run(in, out, err, options), replay::kExitOk);
    EXPECT_EQ(err.str(), "");
    Replayed r;
    std::istringstream rows(out.str());
    std::string line;
    std::getline(rows, line);  // header
    std::int64_t balance = 1000;
    while (std::getline(rows, line)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, ';');) f.push_back(field);
        if (f[0] == "1") balance = 1000;
        const std::int64_t win = std::stoll(f[5]);
        const std::int64_t now = std::stoll(f[6]);
        ++r.coups;
        r.won += win;
        r.staked += win - (now - balance);
        balance = now;
    }
    return r;
}

TEST(Sweep, ALossLimitRunIsWhatReplayPrintsForTheJournalOfAWindowWithThatLimit) {
    static const ExpectedTable theory = TheoreticalExpectedTable();
    const struct {
        std::string name;
        Settings settings;
        bool stakes;  // anything staked at all
    } cases[] = {
        {"the window's defaults, limit 990", Settings{2, 37, 1159, kGateEqual, Placement::Favourites, nullptr, 990, {}},
         true},
        {"no stop, sleepers, theory, limit 900",
         Settings{2, 37, std::nullopt, 7, Placement::Sleepers, &theory, 900, {}}, true},
        {"low stop and a limit close below",
         Settings{5, 20, 1010, kGateEqual | kGateLess, Placement::Both, nullptr, 995, {}}, true},
        {"a limit above the start balance", Settings{2, 37, std::nullopt, 7, Placement::Both, nullptr, 1001, {}},
         false},
    };
    std::vector<Row> rows;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunFigures figures = PlayRun(c.settings, Inputs());
        rows.push_back(MakeRow(rows.size(), c.settings, figures));
        const std::string journal = WindowJournal(c.settings, Inputs());
        const Replayed replayed = ReplayByBalance(journal);
        EXPECT_EQ(figures.coups, replayed.coups);
        EXPECT_EQ(figures.units_staked, replayed.staked);
        EXPECT_EQ(figures.units_won, replayed.won);
        EXPECT_NE(journal.find(":click Button69\n"), std::string::npos);
        // The limit fired in each permanence (Reset between them) and took something away.
        EXPECT_EQ(figures.loss_limits, 2);
        EXPECT_EQ(figures.units_staked > 0, c.stakes);
        Settings without = c.settings;
        without.loss_limit.reset();
        EXPECT_NE(PlayRun(without, Inputs()), figures);
    }
    // The limit and how often it was reached go through the CSV of a shard unchanged (rows judged
    // as the program writes them, and judged again once read).
    AdjustHolm(rows);
    std::string csv;
    WriteCsv(csv, rows);
    std::istringstream in(csv);
    std::vector<Row> read = ReadCsv(in, "limits");
    AdjustHolm(read);
    EXPECT_EQ(read, rows);
    EXPECT_EQ(rows[1].loss_limit, "900");
}

// The sessions of a run played independently of PlayRun: a journaling window with the settings'
// loss limit, spins entered one by one, and after each coup the contract read off the balance and
// the settings themselves; a session's net is its final balance less the 1000 a Reset starts with.
struct Evenings {
    std::int64_t won = 0;
    std::int64_t lost = 0;
    std::int64_t open = 0;
    std::map<std::int64_t, std::int64_t> nets;
    std::string script;  // the window's journal, with a click on "Reset" after every ended session
};

Evenings PlayEvenings(const Settings& settings, const std::vector<Permanence>& inputs) {
    session::Session window([] { return std::string(); }, nullptr);
    window.SetLossLimit(settings.loss_limit);
    window.Activate();
    window.Run(SettingsActions(settings));
    Evenings e;
    const auto end = [&e](char kind, std::int64_t balance) {
        (kind == 'w' ? e.won : kind == 'l' ? e.lost : e.open) += 1;
        ++e.nets[balance - 1000];
    };
    const bool file = settings.session.kind == SessionRule::Kind::File;
    for (const Permanence& permanence : inputs) {
        window.Click(ResetAction().control);
        std::int64_t coups = 0;
        char first = 0;  // for one session per file: how it ended first
        for (std::uint8_t spin : permanence.spins) {
            window.EditText(controls::kEntry, std::to_string(spin));
            window.Enter();
            ++coups;
            const std::int64_t balance = window.app().state().Balance;
            char kind = 0;
            if (settings.stop && balance > *settings.stop) {
                kind = 'w';
            } else if (settings.loss_limit && balance < *settings.loss_limit) {
                kind = 'l';
            } else if (settings.session.kind == SessionRule::Kind::Length && coups == settings.session.length) {
                kind = 'o';
            }
            if (kind == 0) continue;
            if (file) {
                if (first == 0) first = kind;
                continue;
            }
            end(kind, balance);
            window.Click(ResetAction().control);
            coups = 0;
        }
        if (coups > 0) end(file && first != 0 ? first : 'o', window.app().state().Balance);
    }
    e.script = window.Script();
    return e;
}

TEST(Sessions, TheContractAgainstAWindowPlayedByHand) {
    const auto with = [](std::optional<std::int32_t> stop, std::optional<std::int32_t> limit, SessionRule session) {
        Settings s;
        s.stop = stop;
        s.loss_limit = limit;
        s.session = session;
        s.placement = Placement::Both;
        return s;
    };
    const SessionRule file{SessionRule::Kind::File, 0};
    const SessionRule rule{SessionRule::Kind::Rule, 0};
    const auto length = [](std::int64_t n) { return SessionRule{SessionRule::Kind::Length, n}; };
    const struct {
        std::string name;
        Settings settings;
        bool won, lost, open;  // which ends the case must show
    } cases[] = {
        {"the stop rule fires: won, then Reset", with(1010, std::nullopt, rule), true, false, true},
        {"the loss limit fires: lost, then Reset", with(std::nullopt, 990, rule), false, true, true},
        {"stop and limit in one run", with(1010, 990, rule), true, true, true},
        {"every coup fires both: won", with(900, 1001, rule), true, false, false},
        {"N coups reached: open", with(std::nullopt, std::nullopt, length(250)), false, false, true},
        {"N coups, stop and limit", with(1020, 980, length(300)), true, true, true},
        {"no rule: the end of each file", with(std::nullopt, std::nullopt, rule), false, false, true},
        {"one session per file, stop fires", with(1010, std::nullopt, file), true, false, false},
        {"one session per file, limit fires", with(std::nullopt, 990, file), false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunFigures figures = PlayRun(c.settings, Inputs());  // two files: the sessions go on across them
        const Evenings expected = PlayEvenings(c.settings, Inputs());
        EXPECT_EQ(figures.sessions_won, expected.won);
        EXPECT_EQ(figures.sessions_lost, expected.lost);
        EXPECT_EQ(figures.sessions_open, expected.open);
        EXPECT_EQ(figures.session_nets, expected.nets);
        EXPECT_EQ(figures.sessions_won > 0, c.won);
        EXPECT_EQ(figures.sessions_lost > 0, c.lost);
        EXPECT_EQ(figures.sessions_open > 0, c.open);
        // The journal with its Resets, replayed, settles what the run settled.
        const Replayed replayed = ReplayByBalance(expected.script);
        EXPECT_EQ(figures.coups, replayed.coups);
        EXPECT_EQ(figures.units_staked, replayed.staked);
        EXPECT_EQ(figures.units_won, replayed.won);
        std::int64_t net = 0;
        for (const auto& [value, count] : expected.nets) net += value * count;
        EXPECT_EQ(figures.net(), net);
        // A stop is counted once when it fires, whether the run goes on after it or is held.
        if (c.settings.session.kind == SessionRule::Kind::File) {
            EXPECT_EQ(figures.sessions(), static_cast<std::int64_t>(Inputs().size()));
            EXPECT_LE(figures.stops, 2);
        } else {
            EXPECT_EQ(figures.stops, expected.won);
        }
    }
}

TEST(Sweep, ResultsDoNotDependOnTheThreadCount) {
    Grid grid;
    grid.game_starts = {2, 4};
    grid.stops = {std::nullopt, 1050};
    grid.gates = ParseGates("gleich,größer+kleiner");
    grid.placements = {Placement::Sleepers, Placement::Favourites};
    const std::vector<RunFigures> one = Sweep(grid, 0, grid.size(), Inputs(), 1);
    const std::vector<RunFigures> three = Sweep(grid, 0, grid.size(), Inputs(), 3);
    EXPECT_EQ(one, three);
    const std::vector<RunFigures> tail = Sweep(grid, 5, grid.size(), Inputs(), 2);
    EXPECT_EQ(std::vector<RunFigures>(one.begin() + 5, one.end()), tail);
}

TEST(FairBaseline, TheSameSpinsAndPValuesOnEveryThreadAndShard) {
    const std::uint64_t seed = 2024;
    const std::vector<Permanence> shape = {Permanence{"a", std::vector<std::uint8_t>(700)},
                                           Permanence{"b", std::vector<std::uint8_t>(300)}};
    // Replicate r, file f is stream 1 + 2r + f of the seed, of the file's length.
    const std::vector<Permanence> replicate = BaselinePermanences(seed, 3, shape);
    ASSERT_EQ(replicate.size(), 2u);
    for (std::size_t f = 0; f < 2; ++f) {
        const std::vector<int> spins = wheel::FairPermanence(seed, 1 + 2 * 3 + f, shape[f].spins.size());
        EXPECT_EQ(std::vector<int>(replicate[f].spins.begin(), replicate[f].spins.end()), spins);
    }

    Grid grid;
    grid.stops = {std::nullopt, 1020};
    grid.placements = {Placement::Sleepers, Placement::Favourites};
    const std::vector<RunFigures> real = Sweep(grid, 0, grid.size(), Inputs(), 2);
    const std::uint64_t replicates = 6;
    const std::vector<double> one = Baseline(grid, 0, real, shape, seed, replicates, 1);
    const std::vector<double> three = Baseline(grid, 0, real, shape, seed, replicates, 3);
    EXPECT_EQ(one, three);
    const std::vector<double> shard =
        Baseline(grid, 2, std::vector<RunFigures>(real.begin() + 2, real.end()), shape, seed, replicates, 2);
    EXPECT_EQ(shard, std::vector<double>(one.begin() + 2, one.end()));

    // By hand: (1 + the replicates with a net as high) / (replicates + 1).
    for (std::uint64_t k = 0; k < grid.size(); ++k) {
        int as_high = 0;
        for (std::uint64_t r = 0; r < replicates; ++r) {
            as_high += PlayRun(grid.At(k), BaselinePermanences(seed, r, shape)).net() >= real[k].net() ? 1 : 0;
        }
        EXPECT_DOUBLE_EQ(one[k], (1.0 + as_high) / (replicates + 1.0)) << k;
    }
}

TEST(FairBaseline, FairSessionsAreTheReplicatesAddedUp) {
    const std::uint64_t seed = 77;
    const std::vector<Permanence> shape = {Permanence{"a", std::vector<std::uint8_t>(900)},
                                           Permanence{"b", std::vector<std::uint8_t>(400)}};
    Grid grid;
    grid.stops = {1010, 1030};
    grid.loss_limits = {std::nullopt, 985};
    grid.placements = {Placement::Both};
    const std::vector<RunFigures> real = Sweep(grid, 0, grid.size(), Inputs(), 2);
    const std::uint64_t replicates = 5;
    std::vector<FairSessions> one;
    std::vector<FairSessions> three;
    Baseline(grid, 0, real, shape, seed, replicates, 1, nullptr, {}, &one);
    Baseline(grid, 0, real, shape, seed, replicates, 3, nullptr, {}, &three);
    for (std::uint64_t k = 0; k < grid.size(); ++k) {
        FairSessions expected;
        for (std::uint64_t r = 0; r < replicates; ++r) {
            const RunFigures fair = PlayRun(grid.At(k), BaselinePermanences(seed, r, shape));
            expected.sessions += fair.sessions();
            expected.won += fair.sessions_won;
            expected.net += fair.net();
        }
        for (const std::vector<FairSessions>* got : {&one, &three}) {
            EXPECT_EQ((*got)[k].sessions, expected.sessions) << k;
            EXPECT_EQ((*got)[k].won, expected.won) << k;
            EXPECT_EQ((*got)[k].net, expected.net) << k;
        }
        EXPECT_GT(expected.won, 0) << k;
    }
}

TEST(FairBaseline, AWrittenPermanenceReadsBackAsTheSameSpins) {
    const Permanence fair = FairPermanence(7, kRandomStream, 1461);
    const std::string path = testing::TempDir() + "/fair_permanence.txt";
    WritePermanence(path, fair);
    WritePermanence(path, fair);  // over an existing file
    EXPECT_EQ(ReadPermanence(path).spins, fair.spins);
    EXPECT_THROW(WritePermanence(testing::TempDir() + "/no-such-folder/x.txt", fair), InputError);
}

TEST(Statistics, FiguresOfAHandMadeRun) {
    // stake, win: nothing, a loss of 2, a hit (+34), three losses of 1.
    FigureCounter counter;
    for (auto [stake, win, stop] :
         {std::tuple{0, 0, false}, {2, 0, false}, {2, 36, true}, {1, 0, false}, {1, 0, false}, {1, 0, false}}) {
        counter.Coup(stake, win, stop);
    }
    const RunFigures& f = counter.figures();
    EXPECT_EQ(f.coups, 6);
    EXPECT_EQ(f.staked_coups, 5);
    EXPECT_EQ(f.units_staked, 7);
    EXPECT_EQ(f.units_won, 36);
    EXPECT_EQ(f.net(), 29);
    EXPECT_EQ(f.max_drawdown, 3);  // from +32 down to +29
    EXPECT_EQ(f.longest_dry, 3);
    EXPECT_EQ(f.stops, 1);
}

TEST(Statistics, IntervalOfEqualStakesIsWilsons) {
    // Four coups of one unit, one hit: the Wilson interval of 1 in 4 for the hit probability
    // q, [0.0455873, 0.6993582], as a return 36·q − 1. One coup has an interval too.
    FigureCounter counter;
    for (int win : {36, 0, 0, 0}) counter.Coup(1, win, false);
    const ReturnEstimate e = EstimateReturn(counter.figures());
    ASSERT_TRUE(e.rate && e.low && e.high);
    EXPECT_DOUBLE_EQ(*e.rate, 8.0);
    EXPECT_NEAR(*e.low, 36 * 0.0455873 - 1, 1e-4);
    EXPECT_NEAR(*e.high, 36 * 0.6993582 - 1, 1e-4);
    EXPECT_TRUE(e.meaningful);

    FigureCounter single;
    single.Coup(3, 0, true);
    const ReturnEstimate one = EstimateReturn(single.figures());
    EXPECT_DOUBLE_EQ(*one.rate, -1.0);
    EXPECT_DOUBLE_EQ(*one.low, -1.0);
    EXPECT_GT(*one.high, 0.0);
    EXPECT_FALSE(one.meaningful);  // the stop rule fired
}

// Runs given as their coups, stake and win; the stop rule fired after the coups marked.
struct HandMadeRun {
    std::string name;
    std::vector<std::tuple<int, int, bool>> coups;
};

std::vector<HandMadeRun> HandMadeRuns() {
    std::vector<HandMadeRun> runs = {
        {"one hit in four", {{1, 36, false}, {1, 0, false}, {1, 0, false}, {1, 0, false}}},
        {"one coup, a hit", {{5, 36, false}}},
        {"one coup, lost", {{5, 0, false}}},
        {"the stop rule fired at once", {{1, 36, true}, {0, 0, true}, {0, 0, true}, {0, 0, true}}},
        {"every number covered", {{37, 36, false}, {37, 36, false}, {37, 36, false}}},
    };
    HandMadeRun lost{"every coup lost", {}};
    for (int i = 0; i < 30; ++i) lost.coups.emplace_back(3, 0, false);
    HandMadeRun mixed{"mixed stakes", {}};
    for (int i = 0; i < 400; ++i) mixed.coups.emplace_back(1 + i % 6, i % 11 == 0 ? 36 : 0, false);
    HandMadeRun large{"above the exact limit", {}};
    for (int i = 0; i < 2500; ++i) large.coups.emplace_back(1 + i % 4, i % 13 == 0 ? 36 : 0, i > 2400);
    runs.push_back(lost);
    runs.push_back(mixed);
    runs.push_back(large);
    return runs;
}

TEST(Statistics, TestAndIntervalAgreeWithSciPy) {
    const std::vector<HandMadeRun> runs = HandMadeRuns();
    const std::string input = testing::TempDir() + "/statistics_reference_input.txt";
    {
        std::ofstream file(input);
        for (const HandMadeRun& run : runs) {
            for (const auto& [stake, win, stop] : run.coups) {
                if (stake > 0) file << stake << ':' << win << ' ';
            }
            file << '\n';
        }
    }
    const std::string command = std::string(TOVELMARK_PYTHON) + " " + TOVELMARK_STATISTICS_REFERENCE + " < " + input;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string reference;
    for (char buffer[512]; std::fgets(buffer, sizeof buffer, pipe);) reference += buffer;
    ASSERT_EQ(::pclose(pipe), 0) << reference;

    std::istringstream lines(reference);
    for (const HandMadeRun& run : runs) {
        SCOPED_TRACE(run.name);
        double z = 0, p = 0, low = 0, high = 0;
        std::string z_text;
        ASSERT_TRUE(lines >> z_text >> p >> low >> high);
        FigureCounter counter;
        for (const auto& [stake, win, stop] : run.coups) counter.Coup(stake, win, stop);
        const EdgeTest test = TestAgainstHouseEdge(counter.figures());
        const ReturnEstimate e = EstimateReturn(counter.figures());
        if (z_text == "nan") {
            EXPECT_FALSE(test.z);
        } else {
            z = std::stod(z_text);
            ASSERT_TRUE(test.z);
            EXPECT_NEAR(*test.z, z, 1e-9 * std::max(1.0, std::abs(z)));
        }
        ASSERT_TRUE(test.p && e.low && e.high);
        EXPECT_NEAR(*test.p, p, 1e-9);
        EXPECT_EQ(test.exact, counter.figures().staked_coups <= kExactLimit);
        EXPECT_NEAR(*e.low, low, 1e-9);
        EXPECT_NEAR(*e.high, high, 1e-9);
        EXPECT_GE(*e.low, -1.0);
        EXPECT_LT(*e.low, *e.high);
        EXPECT_EQ(e.meaningful, counter.figures().stops == 0);
    }
}

TEST(Statistics, HolmAdjustment) {
    // m = 5: 0.005·5, 0.01·4, 0.03·3, then max(0.04·2, 0.09), 0.5·1; none stays none.
    const std::vector<std::optional<double>> adjusted = HolmAdjust({0.01, 0.04, 0.03, 0.005, std::nullopt, 0.5});
    const std::vector<std::optional<double>> expected = {0.04, 0.09, 0.09, 0.025, std::nullopt, 0.5};
    ASSERT_EQ(adjusted.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(adjusted[i].has_value(), expected[i].has_value());
        if (expected[i]) {
            EXPECT_NEAR(*adjusted[i], *expected[i], 1e-15);
        }
    }
}

// The test's calibration on a fair wheel, kept small here (bench/calibration.sh measures it on
// 1,000 permanences of 1,461 spins and 200 of 50,000): every placement, stop rule off and on,
// rejects at 5 % about as often as chance; on a grid of pure noise Holm rejects anything rarely.
TEST(Calibration, TheTestRejectsAtItsLevelOnAFairWheel) {
    constexpr std::uint64_t kSeed = 1461;
    constexpr std::uint64_t kPermanences = 200;
    constexpr std::size_t kSpins = 400;
    for (Placement placement : {Placement::Sleepers, Placement::Favourites, Placement::Both}) {
        for (std::optional<std::int32_t> stop : {std::optional<std::int32_t>{}, std::optional<std::int32_t>{1159}}) {
            SCOPED_TRACE(PlacementName(placement) + " " + StopName(stop));
            Settings settings;
            settings.placement = placement;
            settings.stop = stop;
            int tested = 0;
            int rejected = 0;
            for (std::uint64_t k = 0; k < kPermanences; ++k) {
                const Row row = MakeRow(k, settings, PlayRun(settings, {FairPermanence(kSeed, k, kSpins)}));
                // The fixed-length test holds only without a stop rule, whether it fired or not.
                EXPECT_EQ(row.tested_p().has_value(), row.staked_coups > 0 && !stop);
                if (!row.tested_p()) continue;
                ++tested;
                rejected += *row.tested_p() < 0.05 ? 1 : 0;
            }
            if (stop) continue;
            ASSERT_GT(tested, 80);
            // 5 % of 100 to 200 is 5 to 10; room for chance on both sides.
            EXPECT_GE(rejected, 2);
            EXPECT_LE(rejected, 20);
        }
    }

    Grid noise;
    noise.stops = {std::nullopt};  // pure noise: no rule, where z and p hold
    noise.game_ends = {20, 30, 37};
    noise.gates = ParseGates("gleich,größer,kleiner,gleich+kleiner");
    noise.placements = {Placement::Sleepers, Placement::Favourites};
    int any_holm = 0;
    std::int64_t raw = 0;
    std::int64_t compared = 0;
    constexpr std::uint64_t kGrids = 40;
    for (std::uint64_t k = 0; k < kGrids; ++k) {
        std::vector<Row> rows;
        const std::vector<RunFigures> figures = Sweep(noise, 0, noise.size(), {FairPermanence(kSeed + 1, k, 300)}, 2);
        for (std::size_t i = 0; i < figures.size(); ++i) rows.push_back(MakeRow(i, noise.At(i), figures[i]));
        AdjustHolm(rows);
        bool any = false;
        for (const Row& r : rows) {
            if (!r.tested_p()) continue;
            ++compared;
            raw += *r.tested_p() < 0.05 ? 1 : 0;
            any = any || *r.p_holm < 0.05;
        }
        any_holm += any ? 1 : 0;
    }
    EXPECT_LE(any_holm, 4);  // at most 5 % of 40 grids, with room for chance
    EXPECT_GT(raw, 0);       // chance alone passes some runs unadjusted
    EXPECT_LT(static_cast<double>(raw) / static_cast<double>(compared), 0.10);
}

TEST(Ranking, EvidenceRanksByTheVerdictAlone) {
    // 6 runs, m = 6: e-BH takes the k largest e-values of the runs better than the house edge
    // when the k-th is at least 6/(0.05·k) = 120/k.
    struct Case {
        std::uint64_t run;
        std::int64_t staked;
        std::int64_t won;
        double log_e;
        double z;
        std::string stop;
    };
    const Case cases[] = {
        {0, 400, 396, std::log(50.0), 4.5, "aus"},        // E 50 alone falls short of 120, with two more of 40
        {1, 20000, 19800, std::log(45.0), 2.2, "1159"},   // better than the edge (−1 %), under a stop rule
        {2, 30000, 29900, std::log(130.0), 5.0, "aus"},   // E ≥ 120: the first finding
        {3, 5000, 4950, std::log(130.0), 3.9, "1050"},    // the same result as run 2: counted once
        {4, 25000, 24000, std::log(500.0), -1.0, "aus"},  // E high, but worse than the edge at its end
        {5, 0, 0, 0, 0, "aus"},                           // no stake
    };
    std::vector<Row> rows;
    for (const Case& c : cases) {
        Row r;
        r.run = c.run;
        r.staked_coups = c.staked;
        r.units_staked = c.staked;
        r.units_won = c.won;
        r.net = c.won - c.staked;
        r.coups = 40000;
        r.sessions_open = 2;
        r.log_evidence = c.log_e;
        r.log_peak = c.log_e;
        r.game_start = "2";
        r.game_end = "35";
        r.stop = c.stop;
        r.loss_limit = "aus";
        if (c.staked > 0) {
            r.z = c.z;
            r.p = 0.01;
        }
        rows.push_back(r);
    }
    rows[3].staked_coups = rows[2].staked_coups;  // identical figures
    rows[3].units_staked = rows[2].units_staked;
    rows[3].units_won = rows[2].units_won;
    rows[3].net = rows[2].net;
    AdjustHolm(rows);
    Rank(rows, SortKey::Evidence);
    std::vector<std::uint64_t> order;
    for (const Row& r : rows) order.push_back(r.run);
    // Significant: 2 and 3 (stopped at 120 ≥ 120/2), 0 (50 ≥ 120/3 = 40) and 1 (45 ≥ 120/4 = 30).
    // Run 4 is worse than the edge and never one, whatever its E.
    EXPECT_EQ(order, (std::vector<std::uint64_t>{2, 3, 0, 1, 4, 5}));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.run);
        EXPECT_EQ(r.significant, r.run <= 3);
    }
    // Run 4's E (500) is stopped at the grid's threshold 120; the others keep theirs.
    EXPECT_NEAR(std::exp(std::find_if(rows.begin(), rows.end(), [](const Row& r) { return r.run == 4; })->log_evidence),
                120.0, 1e-9);
    EXPECT_FALSE(std::find_if(rows.begin(), rows.end(), [](const Row& r) { return r.run == 1; })->p_holm);
    const std::string note = ComparisonNote(rows);
    EXPECT_NE(note.find("e-BH über 6 Läufe ihn zu 5 % annimmt (der Lauf mit dem größten E ab E ≥ 120, k Läufe "
                        "zusammen ab je 120/k)"),
              std::string::npos)
        << note;
    EXPECT_NE(note.find("4 Läufe sind nachweislich besser als der Hausvorteil (3 verschiedene Ergebnisse von 4): sie "
                        "verlieren weniger, als der Hausvorteil erwarten lässt."),
              std::string::npos)
        << note;
    EXPECT_EQ(note.find("schlagen"), std::string::npos) << note;
    // The p line: runs 0, 2 and 4 have no rule; 4 lies below the edge (z < 0) and does not count.
    EXPECT_NE(note.find("hier für 3 Läufe (3 verschiedene Ergebnisse); besser als der Hausvorteil mit p < 5 %: 2 "
                        "(Zufall allein: etwa 0,1)"),
              std::string::npos)
        << note;

    // Read back from a shard's CSV, a run is judged over the whole grid it came from.
    rows[0].grid_runs = 1000;
    std::string csv;
    WriteCsv(csv, rows);
    std::istringstream in(csv);
    std::vector<Row> read = ReadCsv(in, "shard");
    AdjustHolm(read);
    EXPECT_EQ(std::count_if(read.begin(), read.end(), [](const Row& r) { return r.significant; }), 0);
    // Judged again over the same grid, a row read back keeps its verdict.
    std::istringstream again(csv);
    std::vector<Row> same = ReadCsv(again, "whole");
    for (Row& r : same) r.grid_runs = 6;
    AdjustHolm(same);
    EXPECT_EQ(std::count_if(same.begin(), same.end(), [](const Row& r) { return r.significant; }), 4);
}

TEST(Ranking, ThePLineCountsRunsBetterThanTheEdgeOnce) {
    // Four runs without rules that lose more than the edge at p < 5 % (two pairs of identical
    // results) and one better than it: the p line counts one.
    std::vector<Row> rows;
    for (int i = 0; i < 5; ++i) {
        Row r;
        r.run = static_cast<std::uint64_t>(i);
        r.stop = "aus";
        r.loss_limit = "aus";
        r.coups = 10000;
        r.staked_coups = 4000 + (i / 2);
        r.units_staked = 8000 + (i / 2);
        r.units_won = i < 4 ? 7400 : 8100;
        r.net = r.units_won - r.units_staked;
        r.z = i < 4 ? -2.5 : 2.1;
        r.p = 0.03;
        rows.push_back(r);
    }
    AdjustHolm(rows);
    const Comparison c = Compare(rows);
    EXPECT_EQ(c.compared, 5);
    EXPECT_EQ(c.compared_results, 3);
    EXPECT_EQ(c.raw, 1);
    EXPECT_EQ(c.holm, 0);  // 5 · 0.03 > 5 %
    EXPECT_NEAR(c.by_chance, 3 * 0.025, 1e-12);
}

TEST(Statistics, TheBettorIsFairOnAFairWheel) {
    // Whatever came before, the wealth's factor on the next coup has mean exactly 1 on a fair
    // wheel: p·(hit factor) + (1 − p)·(loss factor), p = s/37, enumerated over both outcomes.
    const struct {
        std::string name;
        std::uint64_t planned;
        std::vector<std::pair<std::int32_t, std::int32_t>> before;
    } cases[] = {
        {"a fresh bettor, a long run", 100000, {}},
        {"a fresh bettor, a run of unknown length", 0, {}},
        {"after hits and losses", 500, {{1, 36}, {5, 0}, {0, 0}, {18, 36}, {2, 0}}},
        {"a short run, the fraction at its cap", 3, {{1, 36}}},
        {"past the planned length", 2, {{3, 0}, {3, 0}, {3, 36}}},
        {"near the end, the wealth far below the target", 40, std::vector(38, std::pair{18, 0})},
    };
    for (const auto& c : cases) {
        for (std::int32_t stake : {1, 2, 5, 12, 18, 36, 37}) {
            SCOPED_TRACE(c.name + ", stake " + std::to_string(stake));
            EdgeBettor bettor(c.planned);
            for (const auto& [s, w] : c.before) bettor.Coup(s, w);
            EdgeBettor hit = bettor;
            EdgeBettor loss = bettor;
            hit.Coup(stake, 36);
            loss.Coup(stake, 0);
            const double p = stake / 37.0;
            const double mean = p * std::exp(hit.log_wealth() - bettor.log_wealth()) +
                                (1 - p) * std::exp(loss.log_wealth() - bettor.log_wealth());
            EXPECT_NEAR(mean, 1.0, 1e-12);
            EXPECT_LE(bettor.Fraction(stake), 0.5);
            EXPECT_GE(std::exp(loss.log_wealth() - bettor.log_wealth()), 0.5 - 1e-15);  // never more than half
        }
    }
}

TEST(Statistics, TheBettorsWealthByHand) {
    // The fraction from its definition, with x found by bisection on erfc: 1 − Φ(x) = W/(2T),
    // η = φ(x)/((1 − Φ(x))·sqrt(r)), c = η·p (at most 1/2), nothing once W ≥ T.
    const auto fraction = [](double wealth, double target, double remaining, double p) {
        if (wealth >= target) return 0.0;
        const double tail = wealth / (2 * target);
        double low = -10;
        double high = 40;
        for (int i = 0; i < 200; ++i) {
            const double mid = (low + high) / 2;
            (std::erfc(mid / std::sqrt(2.0)) / 2 > tail ? low : high) = mid;
        }
        const double x = (low + high) / 2;
        const double eta = std::exp(-x * x / 2) / std::sqrt(2 * std::acos(-1.0)) / tail / std::sqrt(remaining);
        return std::min(eta * p, 0.5);
    };
    const double p = 1 / 37.0;
    const double v = p * (1 - p);
    for (const std::uint64_t judged_with : {std::uint64_t{1}, std::uint64_t{576}}) {
        SCOPED_TRACE(judged_with);
        const double target = 20.0 * static_cast<double>(judged_with);
        // One number, a run of 100 spins: the first coup projects r = 100·v and hits (W = 1 + 36·c);
        // a coup without a stake; the third projects 2·v·100/3 for the run, of which v is past, and loses.
        // The bettor reads its tuning off a table: within 10⁻⁵ of the definition.
        EdgeBettor bettor(100, judged_with);
        const double c1 = fraction(1, target, 100 * v, p);
        EXPECT_NEAR(bettor.Fraction(1), c1, 1e-5 * c1);
        bettor.Coup(1, 36);
        const double w1 = 1 + 36 * c1;
        EXPECT_NEAR(std::exp(bettor.log_wealth()), w1, 1e-5 * w1);
        bettor.Coup(0, 0);  // no stake: the wealth stays, the coup counts
        const double c3 = fraction(w1, target, 2 * v * 100 / 3 - v, p);
        EXPECT_NEAR(bettor.Fraction(1), c3, 1e-5 * c3);
        bettor.Coup(1, 0);
        EXPECT_NEAR(std::exp(bettor.log_wealth()), w1 * (1 - c3), 1e-5 * w1);
        EXPECT_NEAR(std::exp(bettor.log_peak()), w1, 1e-5 * w1);

        FigureCounter counter(100, judged_with);
        counter.Coup(1, 36, false);
        counter.Coup(0, 0, false);
        counter.Coup(1, 0, false);
        EXPECT_EQ(counter.figures().log_wealth, bettor.log_wealth());
        EXPECT_EQ(counter.figures().log_peak, bettor.log_peak());
    }

    // Over a run of 3,000 spins whose wealth falls to about e^−300 (1,000 losses on 18 numbers)
    // and climbs back to about e^−140 (one number, a hit every eighth coup), the fraction is the
    // definition's at every coup.
    EdgeBettor long_run(3000);
    double variance = 0;
    for (int coup = 0; coup < 3000; ++coup) {
        const std::int32_t stake = coup < 1000 ? 18 : 1;
        const double q = stake / 37.0;
        const double remaining = (variance + q * (1 - q)) * 3000 / (coup + 1) - variance;
        const double expected = fraction(std::exp(long_run.log_wealth()), 20, remaining, q);
        ASSERT_NEAR(long_run.Fraction(stake), expected, 1e-5 * expected) << "coup " << coup;
        long_run.Coup(stake, coup >= 1000 && coup % 8 == 0 ? 36 : 0);
        variance += q * (1 - q);
    }
    EXPECT_LT(long_run.log_wealth(), -100);
    EXPECT_GT(long_run.log_wealth(), -200);

    // A run of three spins judged alone: two hits take the wealth past 20; from there the bettor
    // stakes nothing, and a loss leaves it where it is.
    EdgeBettor lucky(3);
    lucky.Coup(1, 36);
    lucky.Coup(1, 36);
    ASSERT_GT(lucky.log_wealth(), std::log(20.0));
    const double reached = lucky.log_wealth();
    EXPECT_EQ(lucky.Fraction(1), 0.0);
    lucky.Coup(1, 0);
    EXPECT_EQ(lucky.log_wealth(), reached);

    // Every number covered: a hit is no gain, the wealth stays 1.
    EdgeBettor all(10);
    all.Coup(37, 36);
    all.Coup(37, 36);
    EXPECT_EQ(all.log_wealth(), 0.0);
}

TEST(Statistics, EBenjaminiHochbergByHand) {
    const struct {
        std::string name;
        std::vector<std::optional<double>> e;  // e-values (not logs)
        std::uint64_t m;
        std::vector<bool> rejected;
    } cases[] = {
        {"one run: E ≥ 20", {20.0}, 1, {true}},
        {"one run: E short of 20", {19.99}, 1, {false}},
        {"four of ten: 200, 100, 67, 50 meet 200/k",
         {200.0, 100.0, 67.0, 50.0, 10.0},
         10,
         {true, true, true, true, false}},
        {"the second fails, the third carries it", {250.0, 90.0, 80.0}, 10, {true, true, true}},
        {"runs not at hand count as 0", {150.0, std::nullopt}, 10, {false, false}},
        {"ties at the boundary go together", {100.0, 100.0}, 10, {true, true}},
        {"no grid", {1e9}, 0, {false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::optional<double>> logs;
        for (const auto& e : c.e) logs.push_back(e ? std::optional<double>(std::log(*e)) : std::nullopt);
        EXPECT_EQ(EBenjaminiHochberg(logs, c.m), c.rejected);
    }
    // Stopped at the threshold: the threshold once the peak got there, else the end.
    EXPECT_EQ(StoppedEvidence(5.0, -1.0, 3.0), 3.0);
    EXPECT_EQ(StoppedEvidence(2.9, -1.0, 3.0), -1.0);
    EXPECT_TRUE(BetterThanEdge(36, 36));   // return 0 %
    EXPECT_FALSE(BetterThanEdge(37, 36));  // exactly the house edge: not better
    EXPECT_FALSE(BetterThanEdge(0, 0));
}

// tovelmark-backtest --zufall 1461 --seed 103 with the evenings of before (--sitzung regel): a run
// that loses 5.54 % of its stakes, more than the house edge, and was called significant because
// its bettor had been far ahead early. It is not, nor is the same seed with today's evenings of
// 300 coups.
TEST(Statistics, ARunWorseThanTheEdgeIsNeverSignificant) {
    for (const SessionRule& evenings :
         {SessionRule{SessionRule::Kind::Rule, 0}, SessionRule{SessionRule::Kind::Length, 300}}) {
        SCOPED_TRACE(SessionName(evenings));
        Settings settings;
        settings.session = evenings;
        const RunFigures f = PlayRun(settings, {FairPermanence(103, kRandomStream, 1461)});
        std::vector<Row> rows{MakeRow(0, settings, f)};
        AdjustHolm(rows);
        ASSERT_GT(rows[0].units_staked, 0);
        EXPECT_LT(*rows[0].rate, kHouseEdge);
        EXPECT_FALSE(rows[0].significant);
        EXPECT_EQ(Compare(rows).significant, 0);
        if (evenings.kind == SessionRule::Kind::Rule) {
            EXPECT_NEAR(*rows[0].rate, -0.0554, 0.0001);
        }
    }
}

TEST(Statistics, TheReturnLiesInItsInterval) {
    // Mixed stakes where small ones hit often: the return lies above 36/s_max − 1, where the
    // interval used to end.
    const struct {
        std::string name;
        std::vector<std::pair<std::int32_t, std::int32_t>> coups;
    } cases[] = {
        {"large stakes lose, small ones hit", {{35, 0}, {35, 36}, {2, 36}, {2, 36}, {1, 36}, {2, 0}, {3, 36}}},
        {"every coup hits", {{1, 36}, {2, 36}, {18, 36}}},
        {"every coup loses", {{1, 0}, {20, 0}}},
        {"one stake size", {{5, 0}, {5, 36}, {5, 0}, {5, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FigureCounter counter;
        for (const auto& [stake, win] : c.coups) counter.Coup(stake, win, false);
        const RunFigures& f = counter.figures();
        const ReturnEstimate e = EstimateReturn(f);
        EXPECT_LE(*e.low, *e.rate);
        EXPECT_GE(*e.high, *e.rate);
        EXPECT_GE(*e.low, -1.0);
        EXPECT_LE(*e.high, 36.0 * static_cast<double>(f.staked_coups) / static_cast<double>(f.units_staked) - 1);
        EXPECT_LT(*e.low, *e.high);
    }
}

TEST(Statistics, SessionNetsAndShares) {
    // 7 sessions: nets -20 ×3, 0, 5, 40 ×2.
    const std::map<std::int64_t, std::int64_t> nets{{-20, 3}, {0, 1}, {5, 1}, {40, 2}};
    const SessionNets s = SummariseSessions(nets);
    const double mean = (-60 + 0 + 5 + 80) / 7.0;
    double squares = 3 * (-20 - mean) * (-20 - mean) + (0 - mean) * (0 - mean) + (5 - mean) * (5 - mean) +
                     2 * (40 - mean) * (40 - mean);
    const double half = 1.959963984540054 * std::sqrt(squares / 6 / 7);
    EXPECT_NEAR(*s.mean, mean, 1e-12);
    EXPECT_NEAR(*s.low, mean - half, 1e-9);
    EXPECT_NEAR(*s.high, mean + half, 1e-9);
    EXPECT_EQ(*s.median, 0);  // the 4th of 7
    EXPECT_EQ(*s.p5, -20);
    EXPECT_EQ(*s.p95, 40);
    EXPECT_FALSE(SummariseSessions({}).mean);
    EXPECT_FALSE(SummariseSessions({{3, 1}}).low);

    // Wilson's interval for 3 of 10 (by hand: centre 0.3 + z²/20 over 1 + z²/10).
    const Share share = WilsonShare(3, 10);
    EXPECT_DOUBLE_EQ(*share.share, 0.3);
    EXPECT_NEAR(*share.low, 0.10779, 1e-5);
    EXPECT_NEAR(*share.high, 0.60322, 1e-5);
    EXPECT_EQ(*WilsonShare(0, 5).low, 0.0);
    EXPECT_FALSE(WilsonShare(0, 0).share);
}

// The verdict's level on fair spins, setting by setting and for every rule: a small version of
// bench/calibration.sh. Each setting is judged alone (m = 1, so E ≥ 20); by Ville's inequality
// at most 5 % of fair permanences may get there, and in practice far fewer. A construction fault
// (a stake fraction above 1, a bet on the wrong side, the mean taken wrongly) breaks this.
TEST(Calibration, TheVerdictKeepsItsLevelUnderEveryRule) {
    constexpr std::uint64_t kSeed = 2211;
    constexpr std::uint64_t kPermanences = 200;
    constexpr std::size_t kSpins = 300;
    const SessionRule file{SessionRule::Kind::File, 0};
    const SessionRule rule{SessionRule::Kind::Rule, 0};
    const struct {
        std::string name;
        std::optional<std::int32_t> stop;
        std::optional<std::int32_t> limit;
        SessionRule session;
        Placement placement;
    } cases[] = {
        {"no rule, sleepers", std::nullopt, std::nullopt, rule, Placement::Sleepers},
        {"stop 1050, sessions, sleepers", 1050, std::nullopt, rule, Placement::Sleepers},
        {"stop 1159, one per file, sleepers", 1159, std::nullopt, file, Placement::Sleepers},
        {"limit 980, sessions, favourites", std::nullopt, 980, rule, Placement::Favourites},
        {"stop 1020 and limit 990, sessions, both", 1020, 990, rule, Placement::Both},
        {"stop 1010, 50 coups a session, sleepers", 1010, std::nullopt, SessionRule{SessionRule::Kind::Length, 50},
         Placement::Sleepers},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings;
        settings.stop = c.stop;
        settings.loss_limit = c.limit;
        settings.session = c.session;
        settings.placement = c.placement;
        settings.gates = kGateEqual | kGateGreater | kGateLess;
        int staked = 0;
        int significant = 0;
        double largest = 0;
        for (std::uint64_t k = 0; k < kPermanences; ++k) {
            Row row = MakeRow(k, settings, PlayRun(settings, {FairPermanence(kSeed, k, kSpins)}));
            std::vector<Row> alone{row};
            AdjustHolm(alone);
            staked += row.staked_coups > 0 ? 1 : 0;
            significant += alone[0].significant ? 1 : 0;
            largest = std::max(largest, row.log_evidence);
        }
        ASSERT_GT(staked, 150);
        // 5 % of 200 is 10; three standard errors (3.1 each) above it.
        EXPECT_LE(significant, 19);
        EXPECT_GT(largest, 0.0);  // the bettor does win now and then
    }
}

// The two biased wheels of bench/verdict_power.sh, seeded: a setting that plays into the bias is
// found, alone and on a long enough permanence (half the files at about 1.06 times the spins a
// one-sided z test of fixed length needs; 64,000 spins find the hot numbers in 48 of 48 files there).
TEST(Calibration, ABiasedWheelIsFound) {
    const struct {
        const char* wheel;
        Placement placement;
        std::size_t spins;
    } cases[] = {
        {"drei", Placement::Favourites, 64000},
        {"schlaefer", Placement::Sleepers, 128000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wheel);
        Settings settings;
        settings.stop.reset();
        settings.session = SessionRule{SessionRule::Kind::Rule, 0};
        settings.placement = c.placement;
        Permanence biased{c.wheel, {}};
        for (int spin : bench::BiasedPermanence(c.wheel, 0, c.spins))
            biased.spins.push_back(static_cast<std::uint8_t>(spin));
        std::vector<Row> rows{MakeRow(0, settings, PlayRun(settings, {biased}))};
        AdjustHolm(rows);
        EXPECT_GT(*rows[0].rate, kHouseEdge);
        EXPECT_TRUE(rows[0].significant) << std::exp(rows[0].log_evidence);
    }
}

TEST(Grid, ListsAndTheirErrors) {
    EXPECT_EQ(ParseIntegers("--x", "2,5..7,10..16:3,-1"), (std::vector<std::int32_t>{2, 5, 6, 7, 10, 13, 16, -1}));
    EXPECT_EQ(ParseStops("aus,1100..1200:100"), (std::vector<std::optional<std::int32_t>>{std::nullopt, 1100, 1200}));
    EXPECT_EQ(ParseLossLimits("900..950:50,aus"), (std::vector<std::optional<std::int32_t>>{900, 950, std::nullopt}));
    EXPECT_THROW(ParseLossLimits("aus,"), InputError);
    EXPECT_EQ(ParseGates("keiner,größer+gleich").size(), 2u);
    EXPECT_EQ(ParseGates("alle").size(), 8u);
    for (std::string_view bad : {"", "3,", "10..2", "1..5:0", "x", "99999999999", "1..3:"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ParseIntegers("--x", bad), InputError);
    }
    EXPECT_THROW(ParseGates("gleich+mehr"), InputError);
    EXPECT_THROW(ParsePlacements("alle"), InputError);
    for (std::string_view bad : {"3/2", "0/2", "1/0", "2", "a/b", "1/2/3"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ParseShard(bad), InputError);
    }
}

// Input quoted in a message is escaped as in every program (platform/safe_echo.h): no raw
// control byte reaches the terminal, a long line is cut.
TEST(Input, MessagesEscapeWhatTheyQuote) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "tovelmark-backtest-escape.txt";
    {
        std::ofstream file(path, std::ios::binary);
        file << "5\n\x1b]0;X\x07\x1b[2J\n";
    }
    try {
        ReadPermanence(path.string());
        ADD_FAILURE() << "no error";
    } catch (const InputError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "'" + path.string() + "' Zeile 2: '\\x1B]0;X\\x07\\x1B[2J' ist kein Spin (keine Zahl von 0 bis 36)");
    }
    std::filesystem::remove(path);
    std::string zeros;  // the first 40 of the 64 bytes read, escaped
    for (int i = 0; i < 40; ++i) zeros += "\\x00";
    try {  // a device without line ends ends the read at once
        ReadPermanence("/dev/zero");
        ADD_FAILURE() << "no error";
    } catch (const InputError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "'/dev/zero' Zeile 1: '" + zeros + "… (64 Bytes)' ist kein Spin (keine Zahl von 0 bis 36)");
    }
    try {
        ParseIntegers("--spielstart", "1,\x1b[2J");
        ADD_FAILURE() << "no error";
    } catch (const InputError& e) {
        EXPECT_EQ(std::string(e.what()), "--spielstart: '\\x1B[2J' ist keine ganze Zahl");
    }
}

TEST(Ranking, ShardsConcatenatedMergeToTheWholeRanking) {
    Grid grid;
    grid.game_starts = {2, 3, 4};
    grid.stops = {std::nullopt, 1040};
    grid.gates = ParseGates("alle");
    const std::uint64_t total = grid.size();
    const auto rows_of = [&](std::uint64_t first, std::uint64_t last) {
        std::vector<Row> rows;
        const std::vector<RunFigures> figures = Sweep(grid, first, last, Inputs(), 2);
        for (std::size_t k = 0; k < figures.size(); ++k) {
            rows.push_back(MakeRow(first + k, grid.At(first + k), figures[k]));
            rows.back().grid_runs = total;  // as the program judges a part: over the whole grid
        }
        return rows;
    };
    std::vector<Row> whole = rows_of(0, total);
    Rank(whole, SortKey::Low);

    std::string concatenated;
    for (std::uint64_t part = 1; part <= 3; ++part) {
        const Shard shard{part, 3};
        std::vector<Row> rows = rows_of(shard.first(total), shard.last(total));
        AdjustHolm(rows);  // as the program writes a part
        Rank(rows, SortKey::Net);
        WriteCsv(concatenated, rows);
    }
    std::istringstream in(concatenated);
    std::vector<Row> merged = ReadCsv(in, "merged");
    Rank(merged, SortKey::Low);
    // Holm over the merged rows is Holm over the whole grid, not over a shard; the e-values a part
    // wrote were judged over the whole grid already (the CSV holds them judged, not the bettor's peak).
    AdjustHolm(whole);
    AdjustHolm(merged);
    EXPECT_EQ(merged, whole);
    EXPECT_TRUE(std::any_of(merged.begin(), merged.end(), [](const Row& r) { return r.p_holm.has_value(); }));
}

TEST(Grid, PartsOfASweepWithABaselineHoldEveryPairOnce) {
    struct Case {
        const char* name;
        std::uint64_t runs;
        std::uint64_t replicates;
        std::uint64_t parts;
    };
    const Case cases[] = {
        {"one setting, many replicates", 1, 100'000, 7},
        {"parts cut runs in the middle", 5, 3, 4},
        {"no baseline: a share of the runs", 3, 0, 5},
        {"more parts than pairs", 2, 1, 5},
        {"one part", 4, 6, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t pairs = c.runs * c.replicates;
        std::vector<std::uint64_t> played(c.runs, 0);
        std::vector<std::uint64_t> real_runs(c.runs, 0);
        std::uint64_t next_pair = 0;
        std::uint64_t next_run = 0;
        for (std::uint64_t k = 1; k <= c.parts; ++k) {
            const ShardWork w = SplitWork(Shard{k, c.parts}, c.runs, c.replicates);
            EXPECT_EQ(w.first_pair, next_pair);
            next_pair = w.last_pair;
            if (c.replicates == 0) {
                EXPECT_EQ(w.first_run, next_run);  // without a baseline the runs split as before
                next_run = w.last_run;
            }
            for (std::uint64_t run = w.first_run; run < w.last_run; ++run) {
                ++real_runs[run];
                if (c.replicates == 0) continue;
                const std::uint64_t from = w.FirstReplicate(run, c.replicates);
                const std::uint64_t to = w.LastReplicate(run, c.replicates);
                EXPECT_LT(from, to) << "a part plays a run only for some of its replicates";
                EXPECT_EQ(from, run == w.first_run ? w.first_pair - run * c.replicates : 0);
                played[run] += to - from;
            }
        }
        EXPECT_EQ(next_pair, pairs);
        if (c.replicates == 0) {
            EXPECT_EQ(next_run, c.runs);
        }
        for (std::uint64_t run = 0; run < c.runs; ++run) {
            if (c.replicates > 0) {
                EXPECT_EQ(played[run], c.replicates) << run;
            }
            EXPECT_GE(real_runs[run], 1u) << run;
            // The real run is played again only by parts that share its replicates.
            EXPECT_LE(real_runs[run], c.replicates == 0 ? 1 : std::min(c.parts, c.replicates)) << run;
        }
    }
    // The largest sweep the program takes: 10^9 runs of 10^6 replicates in 10^6 parts, exact
    // (against 128-bit arithmetic).
    __extension__ typedef unsigned __int128 Wide;
    const std::uint64_t pairs = 1'000'000'000'000'000;
    for (const std::uint64_t k : {1ull, 2ull, 999'999ull, 1'000'000ull}) {
        const Shard shard{k, 1'000'000};
        EXPECT_EQ(shard.last(pairs), static_cast<std::uint64_t>(static_cast<Wide>(pairs) * k / 1'000'000));
        EXPECT_EQ(shard.first(pairs + 7),
                  static_cast<std::uint64_t>(static_cast<Wide>(pairs + 7) * (k - 1) / 1'000'000));
    }
}

TEST(Ranking, MergedPartsOfABaselineAddTheirCounts) {
    Row whole = MakeRow(4, Grid().At(0), PlayRun(Grid().At(0), Inputs()));
    SetBaseline(whole, 10, 0, 10, 3);
    EXPECT_DOUBLE_EQ(*whole.baseline_p, 4.0 / 11.0);
    const auto part = [&](std::int64_t first, std::int64_t played, std::int64_t as_high) {
        Row row = whole;
        SetBaseline(row, 10, first, played, as_high);
        return row;
    };
    Row other_net = part(6, 4, 1);
    other_net.net += 1;
    Row no_baseline = MakeRow(4, Grid().At(0), PlayRun(Grid().At(0), Inputs()));
    struct Case {
        const char* name;
        std::vector<Row> rows;
        const char* error;  // nullptr: the parts combine to `whole`
    };
    const Case cases[] = {
        {"whole", {whole}, nullptr},
        {"two parts, either order", {part(6, 4, 1), part(0, 6, 2)}, nullptr},
        {"three parts", {part(0, 1, 0), part(1, 5, 3), part(6, 4, 0)}, nullptr},
        {"a part twice", {part(0, 6, 2), part(6, 4, 1), part(6, 4, 1)}, "Lauf 4: Zufallsläufe ab 6 kommen doppelt vor"},
        {"overlapping parts", {part(0, 6, 2), part(5, 5, 1)}, "Lauf 4: Zufallsläufe ab 5 kommen doppelt vor"},
        {"a part missing", {part(0, 6, 2)}, "Lauf 4: nur 6 der 10 Zufallsläufe (fehlt ein Teil?)"},
        {"the middle part missing", {part(0, 1, 0), part(6, 4, 0)}, "Lauf 4: nur 1 der 10 Zufallsläufe"},
        {"parts of different sweeps", {part(0, 6, 2), other_net}, "Lauf 4: die Teile stimmen nicht überein"},
        {"a run twice without a baseline", {no_baseline, no_baseline}, "Lauf 4 kommt doppelt vor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.error) {
            EXPECT_EQ(CombineParts(c.rows), std::vector<Row>{whole});
            continue;
        }
        try {
            CombineParts(c.rows);
            ADD_FAILURE() << "no error";
        } catch (const InputError& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with(c.error)) << e.what();
        }
    }

    // A part's counts travel through its CSV; a result written before the counts were written
    // (p and R only) reads as all R replicates with the count p · (R + 1) - 1.
    std::string csv;
    WriteCsv(csv, {part(0, 6, 2), part(6, 4, 1)});
    std::istringstream in(csv);
    // Compared as judged: the CSV holds the judged e-value, not the bettor's peak.
    std::vector<Row> combined = CombineParts(ReadCsv(in, "parts"));
    std::vector<Row> judged{whole};
    AdjustHolm(combined);
    AdjustHolm(judged);
    EXPECT_EQ(combined, judged);
    std::string old;
    WriteCsv(old, {whole});
    // The counts, then the fair wheel's seed and --zufall (none here).
    const std::string counts = ";0;10;3;;\n";
    ASSERT_TRUE(old.ends_with(counts));
    {
        // A result written before the seed was kept (48 fields) reads as one without a seed.
        std::string before_seed = old.substr(0, old.size() - 3) + "\n";
        std::istringstream before_in(before_seed);
        std::istringstream with_seed(old);  // compared as read: the CSV holds the judged e-value
        EXPECT_EQ(ReadCsv(before_in, "before"), ReadCsv(with_seed, "with seed"));
    }
    // The first 28 fields: a result written before the sessions and the counts.
    std::size_t cut = old.find('\n') + 1;
    for (int field = 0; field < 28; ++field) cut = old.find(';', cut) + 1;
    old.replace(cut - 1, std::string::npos, "\n");
    std::istringstream old_in(old);
    const std::vector<Row> read = ReadCsv(old_in, "old");
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].baseline_runs, 10);
    EXPECT_EQ(read[0].baseline_first, 0);
    EXPECT_EQ(read[0].baseline_played, 10);
    EXPECT_EQ(read[0].baseline_as_high, 3);
    EXPECT_EQ(read[0].baseline_p, whole.baseline_p);
    EXPECT_EQ(read[0].net, whole.net);
    // Such a result's "Basis p" must hold a count from 0 to R: one above 1 (the second a fuzzer's,
    // whose count would not fit a 64-bit integer) is refused, not turned into a count.
    for (const char* p : {"2", "326086080010606960010606967"}) {
        SCOPED_TRACE(p);
        const std::size_t line = old.find('\n') + 1;
        std::size_t start = line;
        for (int field = 0; field < 26; ++field) start = old.find(';', start) + 1;
        std::string wrong = old;
        wrong.replace(start, old.find(';', start) - start, p);
        std::istringstream wrong_in(wrong);
        EXPECT_THROW(ReadCsv(wrong_in, "old"), InputError);
    }
    std::string counts_too_high = csv;  // more fair nets as high than replicates played
    counts_too_high.replace(counts_too_high.find(";0;6;2;;\n"), 9, ";0;6;7;;\n");
    std::istringstream bad(counts_too_high);
    EXPECT_THROW(ReadCsv(bad, "bad"), InputError);
}

}  // namespace
}  // namespace tovelmark::backtest
