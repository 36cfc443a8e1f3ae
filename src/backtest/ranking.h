#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backtest/settings.h"
#include "backtest/statistics.h"
#include "platform/line_input.h"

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

// Rows read from the CSVs of the parts of one sweep, as one result: a run whose baseline
// replicates were split over parts appears in each of them with the same real figures and its
// share of the replicates; those rows become one with the counts added. Throws InputError for
// a run given twice (without a baseline, or the same replicates twice), for rows of one run that
// differ in anything but their counts (parts of different sweeps), and for a run whose
// replicates are not all there (a part missing). The result is in the order of the runs.
std::vector<Row> CombineParts(std::vector<Row> rows);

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

// The columns of the table: `wide` for every figure of a run (the full table, --breit), else the
// named columns in their order (--spalten; NarrowColumns by default).
struct TableColumns {
    bool wide = false;
    std::vector<std::string> names;
};
// Rank, the settings that differ between the rows in short words, evenings, share won with its
// interval, net per evening, net per 1,000 coups, E and the verdict: at most about 100 characters.
TableColumns NarrowColumns();
TableColumns WideColumns();
// A comma-separated list of column names (kColumnNames); none on an unknown or empty name, with
// `problem` saying which.
std::optional<TableColumns> ParseColumns(std::string_view list, std::string& problem);
extern const std::string_view kColumnNames;

// The settings of rows in short words: `shared` those every row has ("Start 2, Ende 37, …"),
// `varying` of a row those in which the rows differ ("Stop 1159 · gleich+größer"; "wie oben" when
// none differ). Texts from the command line (a file name of --erwartung) made safe by SafeEcho.
struct SettingWords {
    std::string shared;
    std::function<std::string(const Row&)> varying;
};
SettingWords DescribeSettings(const std::vector<Row>& rows);

// The ranking with German headings, one line per row with its rank, and under it how many runs
// were compared and what chance alone would make of them at 5 %. Numbers right-aligned, German.
// With narrow columns a line above the table names the settings every row shares. Needs
// AdjustHolm first.
void WriteTable(std::string& out, const std::vector<Row>& rows, const TableColumns& columns = WideColumns());
// How many runs were compared and what chance alone would make of them at 5 %: the figures of
// ComparisonNote. Needs AdjustHolm first.
struct Comparison {
    std::int64_t staked = 0;               // runs with a stake
    std::int64_t significant = 0;          // of them, those that beat the house edge after the correction
    std::int64_t staked_results = 0;       // distinct results among the staked runs (identical ones count once)
    std::int64_t significant_results = 0;  // distinct results among the significant runs
    std::uint64_t grid_runs = 0;           // m of the correction (e-BH): the runs of the whole grid
    // The mean of the e-values judged over the m runs (those not at hand and those worse than the
    // house edge count 0): itself an e-value, so `any` (mean ≥ 20) says at level 5 % that some
    // setting of the grid beats the house edge, without saying which.
    double mean_evidence = 0;
    bool any = false;
    std::int64_t compared = 0;          // staked runs with the fixed-length test (no rule set)
    std::int64_t compared_results = 0;  // distinct results among them
    double by_chance = 0;               // compared_results · 2.5 %: how many beat the edge at p < 5 % by chance alone
    std::int64_t raw = 0;               // distinct results better than the house edge (z > 0) with tested p below 5 %
    std::int64_t holm = 0;              // of them, those with Holm's p below 5 %
    std::int64_t with_rule = 0;         // staked runs with a stop rule or loss limit: judged by E only
    const Row* best = nullptr;          // the staked runs with the highest and the lowest net per coup
    const Row* worst = nullptr;
};
Comparison Compare(const std::vector<Row>& rows);
// The line under the table, also for the standard error of --csv and --json.
std::string ComparisonNote(const std::vector<Row>& rows);
// The same rows as CSV (semicolon, UTF-8, a header; integers as digits, rate, interval, z and
// p with a decimal comma, written so they read back to the same double). Shards' CSVs
// concatenate to one input of Merge.
void WriteCsv(std::string& out, const std::vector<Row>& rows);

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
// One JSON object: "format", "programm", "eingaben" (the inputs), "zusammenfassung" (Compare
// and its note) and "laeufe" (the rows). Keys are German camelCase; numbers are JSON numbers,
// a stop value or loss limit that is off is null. Needs AdjustHolm first.
void WriteJson(std::string& out, const std::vector<Row>& rows, const ResultInputs& inputs);

// Reads rows written by WriteCsv (p_holm left for AdjustHolm over all of them); header lines
// anywhere are skipped, so concatenated files read as one. Decimals are read with a comma or, as
// files of earlier versions wrote them, a point. A malformed line (also a game limit that is no
// integer, a stop value or loss limit that is neither an integer nor "aus") throws InputError
// naming `name` and the line.
// Bounded as kResultCsvLimits say: a row takes a few hundred bytes.
inline constexpr InputLimits kResultCsvLimits{64 * 1024, std::uint64_t{1} << 30};
std::vector<Row> ReadCsv(std::istream& in, const std::string& name);

}  // namespace tovelmark::backtest
