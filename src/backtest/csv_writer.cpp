/*
 * Writes rows as a semicolon-separated table: the header, then one line per row. WriteCsv turns a
 * row into an array of texts whose positions are the column numbers ReadCsv uses, then joins them
 * with separators. Values a row does not have become empty fields, which the reader takes back as
 * none.
 */
#include "backtest/csv_writer.h"

#include "backtest/csv_layout.h"
#include "backtest/result_text.h"
#include "output/csv_field.h"

namespace tovelmark::backtest {

namespace {

// The empty text keeps "no value" apart from a real 0; ParseOptional in the reader makes the same
// distinction.
std::string Exact(const std::optional<double>& value) { return value ? output::CsvDecimal(*value) : ""; }

std::string WholeOrEmpty(const std::optional<std::int64_t>& value) { return value ? std::to_string(*value) : ""; }

}  // namespace

// Appends to `out` without clearing it. No rows still give the header line.
void WriteCsv(std::string& out, const std::vector<Row>& rows) {
    out.append(kCsvHeader);
    out.push_back('\n');
    for (const Row& r : rows) {
        // Position is the contract with kCsvHeader and with the indices in ReadCsv: r.seed is
        // field 48, r.random_spins field 49. Too many entries fail to compile, but too few would
        // silently leave empty fields at the end, so a new column needs the header, kCsvFields and
        // the reader changed with it, and belongs at the end to keep older indices valid. Two
        // yes/no columns can be empty: exactness without a p, and significance without a stake.
        const std::string fields[kCsvFields] = {std::to_string(r.run),
                                                r.game_start,
                                                r.game_end,
                                                r.stop,
                                                r.gates,
                                                r.placement,
                                                r.expected,
                                                std::to_string(r.coups),
                                                std::to_string(r.staked_coups),
                                                std::to_string(r.units_staked),
                                                std::to_string(r.units_won),
                                                std::to_string(r.net),
                                                Exact(r.rate),
                                                Exact(r.low),
                                                Exact(r.high),
                                                YesNo(r.edge_inside()),
                                                std::to_string(r.max_drawdown),
                                                std::to_string(r.longest_dry),
                                                std::to_string(r.stops),
                                                r.loss_limit,
                                                std::to_string(r.loss_limits),
                                                Exact(r.z),
                                                Exact(r.p),
                                                r.p ? YesNo(r.exact) : "",
                                                Exact(r.p_holm),
                                                YesNo(r.meaningful()),
                                                Exact(r.baseline_p),
                                                std::to_string(r.baseline_runs),
                                                r.session,
                                                std::to_string(r.sessions()),
                                                std::to_string(r.sessions_won),
                                                std::to_string(r.sessions_lost),
                                                std::to_string(r.sessions_open),
                                                Exact(r.session_mean),
                                                Exact(r.session_low),
                                                Exact(r.session_high),
                                                WholeOrEmpty(r.session_median),
                                                WholeOrEmpty(r.session_p5),
                                                WholeOrEmpty(r.session_p95),
                                                Exact(r.log_evidence),
                                                r.staked_coups > 0 ? YesNo(r.significant) : "",
                                                std::to_string(r.grid_runs),
                                                std::to_string(r.baseline_sessions),
                                                std::to_string(r.baseline_won),
                                                std::to_string(r.baseline_net),
                                                std::to_string(r.baseline_first),
                                                std::to_string(r.baseline_played),
                                                std::to_string(r.baseline_as_high),
                                                r.seed ? std::to_string(*r.seed) : "",
                                                r.random_spins ? std::to_string(*r.random_spins) : ""};
        for (std::size_t i = 0; i < kCsvFields; ++i) {
            // The separator goes before every field but the first. One after the last would read
            // back as an extra field, and ReadCsv would refuse the line for its width.
            if (i > 0) out.push_back(';');
            // Settings such as `expected` are free text. A bare ';' in one would shift the columns
            // after it when SplitCsv takes the line apart, so fields go through the CSV helper
            // instead of being appended directly.
            output::AppendCsvField(out, fields[i]);
        }
        out.push_back('\n');
    }
}

}  // namespace tovelmark::backtest
