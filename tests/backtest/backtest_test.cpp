#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backtest/grid.h"
#include "backtest/ranking.h"
#include "backtest/settings.h"
#include "backtest/statistics.h"
#include "backtest/sweep.h"
#include "replay/replay.h"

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
        if (f > 0) script += session::FormatAction(ResetAction()) + "\n";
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
        {"no stop, every gate, sleepers, theory", Settings{2, 37, std::nullopt, 7, Placement::Sleepers, &theory}},
        {"a short game, low stop, both", Settings{5, 20, 1010, kGateEqual | kGateLess, Placement::Both, nullptr}},
        {"greater only, favourites", Settings{3, 30, std::nullopt, kGateGreater, Placement::Favourites, nullptr}},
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

TEST(Statistics, IntervalOfEqualStakesIsTheMeansInterval) {
    // Four coups of one unit: +35, -1, -1, -1. Mean 8, sample variance 324, standard error 9.
    FigureCounter counter;
    for (int win : {36, 0, 0, 0}) counter.Coup(1, win, false);
    const ReturnEstimate e = EstimateReturn(counter.figures());
    ASSERT_TRUE(e.rate && e.low && e.high);
    EXPECT_DOUBLE_EQ(*e.rate, 8.0);
    EXPECT_NEAR(*e.low, 8.0 - 1.959964 * 9, 1e-5);
    EXPECT_NEAR(*e.high, 8.0 + 1.959964 * 9, 1e-5);

    FigureCounter single;
    single.Coup(3, 0, false);
    EXPECT_DOUBLE_EQ(*EstimateReturn(single.figures()).rate, -1.0);
    EXPECT_FALSE(EstimateReturn(single.figures()).low);
}

TEST(Grid, ListsAndTheirErrors) {
    EXPECT_EQ(ParseIntegers("--x", "2,5..7,10..16:3,-1"), (std::vector<std::int32_t>{2, 5, 6, 7, 10, 13, 16, -1}));
    EXPECT_EQ(ParseStops("aus,1100..1200:100"), (std::vector<std::optional<std::int32_t>>{std::nullopt, 1100, 1200}));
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
        for (std::size_t k = 0; k < figures.size(); ++k)
            rows.push_back(MakeRow(first + k, grid.At(first + k), figures[k]));
        return rows;
    };
    std::vector<Row> whole = rows_of(0, total);
    Rank(whole, SortKey::Low);

    std::string concatenated;
    for (std::uint64_t part = 1; part <= 3; ++part) {
        const Shard shard{part, 3};
        std::vector<Row> rows = rows_of(shard.first(total), shard.last(total));
        Rank(rows, SortKey::Net);
        WriteCsv(concatenated, rows);
    }
    std::istringstream in(concatenated);
    std::vector<Row> merged = ReadCsv(in, "merged");
    Rank(merged, SortKey::Low);
    EXPECT_EQ(merged, whole);
}

}  // namespace
}  // namespace tovelmark::backtest
