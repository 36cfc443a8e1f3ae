#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "backtest/settings.h"
#include "session/evening.h"

namespace tovelmark::backtest {

// A command line or input that cannot be run; what() is the German message for the user.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every combination of the listed values is one run. Runs are numbered from 0 in a fixed order:
// the expected table varies fastest, then placement, gates, loss limit, stop, Spielende, Spielstart,
// sessions.
struct Grid {
    std::vector<std::int32_t> game_starts{2};
    std::vector<std::int32_t> game_ends{37};
    std::vector<std::optional<std::int32_t>> stops{1159};
    std::vector<unsigned> gates{kGateEqual};
    std::vector<Placement> placements{Placement::Favourites};
    std::vector<ExpectedTable> expected{DefaultExpectedTable()};
    std::vector<std::optional<std::int32_t>> loss_limits{std::nullopt};
    // Evenings end at the stop value, under the loss limit or after the kept length in coups.
    std::vector<SessionRule> sessions{SessionRule{SessionRule::Kind::Length, session::kDefaultEveningLength}};

    std::uint64_t size() const;
    // Run `index` (below size()); its expected table points into this grid.
    Settings At(std::uint64_t index) const;
};

// "2,5,10..20,30..36:2": values and ranges A..B (A ≤ B) with an optional step, in that order.
// `option` names the option in messages. An empty list, a range upside down, a step below 1
// and anything that is no 32-bit integer throw InputError.
std::vector<std::int32_t> ParseIntegers(std::string_view option, std::string_view list);
// Like ParseIntegers; "aus" is the stop switch off.
std::vector<std::optional<std::int32_t>> ParseStops(std::string_view list);
// The same for --verlustgrenze: values, ranges and "aus" for no loss limit.
std::vector<std::optional<std::int32_t>> ParseLossLimits(std::string_view list);
// Subsets of gleich, größer (or groesser), kleiner joined by "+", or "keiner"; "alle" for each
// of the eight subsets.
std::vector<unsigned> ParseGates(std::string_view list);
// datei, regel or a number of coups (at least 1), for --sitzung.
std::vector<SessionRule> ParseSessions(std::string_view list);
// restanten, favoriten, beide.
std::vector<Placement> ParsePlacements(std::string_view list);
// standard, theorie, or the name of a file of 37 integers (window 1 to 37, separated by blanks
// or line ends).
std::vector<ExpectedTable> ParseExpectedTables(std::string_view list);

// The K-th of N equal parts of items 0 to total - 1 (K from 1): [first, last). Exact for any
// total, without overflow.
struct Shard {
    std::uint64_t part = 1;
    std::uint64_t parts = 1;

    std::uint64_t first(std::uint64_t total) const { return Bound(total, part - 1); }
    std::uint64_t last(std::uint64_t total) const { return Bound(total, part); }

private:
    // ⌊total · k / parts⌋ for k ≤ parts.
    std::uint64_t Bound(std::uint64_t total, std::uint64_t k) const {
        return total / parts * k + total % parts * k / parts;
    }
};

// The work of one part of a sweep of `runs` runs, each judged on `replicates` baseline
// replicates. Without a baseline a part is a share of the runs. With one the work is the pairs
// (run k, replicate r), numbered k · replicates + r, and a part is a share of those pairs, so
// even a single run spreads over every part; a part plays the real run of each run whose pairs
// it holds, and the replicates' counts of a run split over parts add up (--merge).
struct ShardWork {
    std::uint64_t first_run = 0;  // the runs whose real figures the part plays: [first_run, last_run)
    std::uint64_t last_run = 0;
    std::uint64_t first_pair = 0;  // its pairs [first_pair, last_pair); none without a baseline
    std::uint64_t last_pair = 0;

    // Replicates [first, last) of run `run` (first_run ≤ run < last_run) that belong to the part.
    std::uint64_t FirstReplicate(std::uint64_t run, std::uint64_t replicates) const;
    std::uint64_t LastReplicate(std::uint64_t run, std::uint64_t replicates) const;
};
ShardWork SplitWork(const Shard& shard, std::uint64_t runs, std::uint64_t replicates);
// "K/N" with 1 ≤ K ≤ N.
Shard ParseShard(std::string_view text);

}  // namespace tovelmark::backtest
