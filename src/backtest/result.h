#pragma once

// The sweep's result: a row per run, its baseline, the verdict over the grid (AdjustHolm) and
// the order of the rows (Rank). The comparison of the rows, their writers and the reader of
// their CSV are beside it (comparison.h, table_writer.h, csv_writer.h, json_writer.h,
// csv_reader.h).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backtest/settings.h"
#include "backtest/statistics.h"

namespace tovelmark::backtest {

// One run as the output shows it: its number in the grid, its settings as text, its figures.
struct Row {
    std::uint64_t run = 0;
    std::string game_start;
    std::string game_end;
    std::string stop;
    std::string loss_limit;
    std::string gates;
    std::string placement;
    std::string expected;
    std::int64_t coups = 0;
    std::int64_t staked_coups = 0;
    std::int64_t units_staked = 0;
    std::int64_t units_won = 0;
    std::int64_t net = 0;
    std::optional<double> rate;  // per unit staked
    std::optional<double> low;   // 95 % confidence interval of rate
    std::optional<double> high;
    std::int64_t max_drawdown = 0;
    std::int64_t longest_dry = 0;
    std::int64_t stops = 0;
    std::int64_t loss_limits = 0;      // times the loss limit was reached
    std::optional<double> z;           // the test against the house edge
    std::optional<double> p;           // its two-sided p-value
    bool exact = false;                // p from the exact distribution
    std::optional<double> p_holm;      // tested_p adjusted over every row ranked together (AdjustHolm)
    std::optional<double> baseline_p;  // share of fair-wheel runs with a net as high: (1 + #≥) / (R + 1)
    std::int64_t baseline_runs = 0;    // R, 0 without a baseline
    // The replicates whose counts this row holds: a part of a sweep may hold only some of the R,
    // and its baseline_p is then that of those; --merge adds the parts' counts (CombineParts).
    std::int64_t baseline_first = 0;    // the first of them
    std::int64_t baseline_played = 0;   // how many
    std::int64_t baseline_as_high = 0;  // of them, those with a net as high as the real one
    // Sessions (Settings::session): the setting's name, how many ended won, lost, open, and
    // their nets (SummariseSessions).
    std::string session = "datei";
    std::int64_t sessions_won = 0;
    std::int64_t sessions_lost = 0;
    std::int64_t sessions_open = 0;
    std::optional<double> session_mean;
    std::optional<double> session_low;
    std::optional<double> session_high;
    std::optional<std::int64_t> session_median;
    std::optional<std::int64_t> session_p5;
    std::optional<std::int64_t> session_p95;
    // The verdict. log_evidence: ln of the run's e-value. MakeRow gives the bettor's wealth at the
    // run's end (EdgeBettor) and log_peak its highest point; AdjustHolm turns it into the e-value
    // judged, StoppedEvidence at the grid's threshold ln(m/α) (what CSV and JSON hold: a row read
    // back keeps it, log_peak 0; once judged, log_peak is set to it too, so a row judged and the
    // same row read back and judged are equal). Write AdjustHolm's rows only. significant: the run ended better than
    // the house edge and e-BH over the grid's m runs keeps it (set by AdjustHolm).
    double log_evidence = 0;
    double log_peak = 0;
    bool significant = false;
    std::uint64_t grid_runs = 0;  // runs of the whole grid, 0 when unknown (the rows at hand)
    // The fair baseline's sessions, summed over the replicates this row holds (added by CombineParts).
    std::int64_t baseline_sessions = 0;
    std::int64_t baseline_won = 0;
    std::int64_t baseline_net = 0;
    // The fair wheel the run played on, where one did (--zufall, --zufallsbasis): its seed and the
    // spins of --zufall. Carried in the CSV so that --merge names them as the direct run does.
    std::optional<std::uint64_t> seed;
    std::optional<std::uint64_t> random_spins;

    std::int64_t sessions() const { return sessions_won + sessions_lost + sessions_open; }
    // The house edge inside the interval; none without one.
    std::optional<bool> edge_inside() const;
    // Return, interval, z and p mean what they say only for a setting without stop rule and loss
    // limit, fired or not: a rule ends a run, or its betting, at a moment chosen by its luck, and
    // the runs it did not end are the lucky ones (on a fair wheel up to 27 % of either kind reject
    // at 5 %). The e-value holds for every setting.
    bool meaningful() const { return stop == "aus" && loss_limit == "aus"; }
    // The p-value of the fixed-length test where it holds (none elsewhere).
    std::optional<double> tested_p() const { return meaningful() ? p : std::nullopt; }

    friend bool operator==(const Row&, const Row&) = default;
};

Row MakeRow(std::uint64_t run, const Settings& settings, const RunFigures& figures);

// Sets the baseline of a row judged on `replicates` replicates, of which it played `played`
// from `first` on, `as_high` of them with a net as high as the real one.
void SetBaseline(Row& row, std::int64_t replicates, std::int64_t first, std::int64_t played, std::int64_t as_high);

// The runs that the grid's correction covers: the whole grid where the rows know it (the
// largest grid_runs of the rows, at least their number).
std::uint64_t GridRuns(const std::vector<Row>& rows);

// Sets p_holm of every row (Holm's adjustment over all rows with a tested_p), log_evidence (the
// e-value judged, see Row) and significant: e-BH at 5 % over the m runs of the whole grid (the
// largest grid_runs of the rows, at least their number; runs not at hand, as in a shard, count as
// e-value 0) on the e-values of the runs that ended better than the house edge (the others count
// as 0: an e-value times a 0/1 factor is still one). What it guarantees: on a fair wheel the
// chance that any run of the grid is called significant is at most 5 %, under every stop rule,
// loss limit and evening rule; with a real edge the expected share of wrong ones among the
// significant runs is at most 5 %. A run worse than the house edge at its end is never significant.
void AdjustHolm(std::vector<Row>& rows);

// The columns a ranking can be sorted by, best first. evidenz (the default) ranks by the verdict
// only: the significant runs, then the others with a stake, then those without; within each by
// the e-value from high to low, then z. netto, rendite and ki-unten from high to low, drawdown and
// serie from low to high, lauf in grid order. Rows without the value go last; equal values keep
// grid order.
enum class SortKey { Evidence, Net, Rate, Low, Drawdown, Dry, Run };
std::optional<SortKey> ParseSortKey(std::string_view name);
inline constexpr std::string_view kSortKeyNames = "evidenz, netto, rendite, ki-unten, drawdown, serie, lauf";
void Rank(std::vector<Row>& rows, SortKey key);

// What a result was made of, for the JSON document: a reader can make the same result again.
struct ResultInputs {
    // The permanences played, with their spins, or the CSVs merged (spins empty).
    std::vector<std::string> files;
    std::vector<std::uint64_t> spins;
    bool merged = false;
    std::optional<std::uint64_t> random_spins;  // --zufall
    std::optional<std::uint64_t> seed;          // the fair wheel's, where one played
    std::uint64_t replicates = 0;               // --zufallsbasis
    std::uint64_t shard = 1;                    // --shard K/N
    std::uint64_t shards = 1;
    std::uint64_t grid_runs = 0;               // runs of the whole grid, all shards
    std::optional<std::string> kept_settings;  // the window's settings file the grid started from
};

}  // namespace tovelmark::backtest
