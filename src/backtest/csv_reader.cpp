/*
 * Reads result CSVs back into rows and joins the parts of a split sweep. ReadCsv splits a line,
 * tells its layout from the number of fields, parses the columns that layout has, fills in
 * defaults for the rest and checks that the baseline counts fit together. CombineParts then sorts
 * rows by run and replicate range and merges adjoining ranges, relying on those checked counts.
 * Holm's p and significance are not carried over from the file, so they must be set again once the
 * final rows are together. Bad input ends in an InputError, never in a partial result.
 */
#include "backtest/csv_reader.h"

#include <algorithm>
#include <cmath>

#include "backtest/csv_layout.h"
#include "backtest/grid.h"
#include "backtest/result_text.h"
#include "output/csv_field.h"
#include "platform/safe_echo.h"

namespace tovelmark::backtest {

namespace {

// Walks the line once with a flag for being inside quotes, where ';' is plain text. The line
// a;"b;""c" gives the two fields a and b;"c. Starting with one empty field keeps back() valid and
// makes a trailing ';' yield a final empty field. A quote left open takes in the rest of the line.
std::vector<std::string> SplitCsv(std::string_view line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // The doubled quote must be tested before the single one, otherwise its first half
            // would close the field.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back().push_back('"');
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back().push_back(c);
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ';') {
            fields.emplace_back();
        } else {
            fields.back().push_back(c);
        }
    }
    return fields;
}

// Tells a missing value from a malformed one: an empty field succeeds with none, while unreadable
// text returns false and leaves `value` as it was.
bool ParseOptional(const std::string& text, std::optional<double>& value) {
    if (text.empty()) {
        value.reset();
        return true;
    }
    double v = 0;
    if (!output::ParseCsvDecimal(text, v)) return false;
    value = v;
    return true;
}

bool ParseDecimal(const std::string& text, double& value) { return output::ParseCsvDecimal(text, value); }

// An unsigned whole number, or none for an empty field.
bool OptionalWhole(const std::string& text, std::optional<std::uint64_t>& value) {
    value.reset();
    if (text.empty()) return true;
    std::uint64_t v = 0;
    if (!ParseNumber(text, v)) return false;
    value = v;
    return true;
}

// Just a check: the parsed number is dropped and the row keeps the setting as the text that was
// read.
bool IsInteger(const std::string& text) {
    std::int32_t value = 0;
    return ParseNumber(text, value);
}

// A stop value or loss limit of a row: "aus" or an integer.
bool IsLimit(const std::string& text) { return text == LossLimitName(std::nullopt) || IsInteger(text); }

}  // namespace

std::vector<Row> CombineParts(std::vector<Row> rows) {
    // Sorting by run and then by first replicate puts the parts of a run side by side in ascending
    // ranges, whatever order the files came in. The single pass below depends on it.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return a.run != b.run ? a.run < b.run : a.baseline_first < b.baseline_first;
    });
    // The real figures and settings of a row: everything but its share of the replicates.
    const auto real = [](Row row) {
        // Whatever differs legitimately between parts is cleared on a copy before comparing. A new
        // per-part field of Row has to be cleared here as well, or the parts of one run would no
        // longer match. baseline_runs stays, so parts must agree on the total.
        row.baseline_p.reset();
        row.baseline_first = row.baseline_played = row.baseline_as_high = 0;
        row.baseline_sessions = row.baseline_won = row.baseline_net = 0;
        row.significant = false;  // judged anew over the rows ranked together
        row.p_holm.reset();
        return row;
    };
    std::vector<Row> combined;
    combined.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t end = i + 1;
        while (end < rows.size() && rows[end].run == rows[i].run) ++end;
        Row whole = rows[i];
        const std::string run = "Lauf " + std::to_string(whole.run);
        for (std::size_t j = i + 1; j < end; ++j) {
            const Row& part = rows[j];
            // `whole` covers the replicates from baseline_first up to, but not including,
            // baseline_first + baseline_played. If it holds 0 to 499, a part starting at 400
            // overlaps and is refused, one at 500 adjoins and is added, and one at 600 leaves a
            // gap. Without a baseline there is nothing to split, so a second row of the run is a
            // duplicate.
            if (whole.baseline_runs == 0 || part.baseline_first < whole.baseline_first + whole.baseline_played) {
                throw InputError(whole.baseline_runs == 0
                                     ? run + " kommt doppelt vor"
                                     : run + ": Zufallsläufe ab " + std::to_string(part.baseline_first) +
                                           " kommen doppelt vor");
            }
            if (real(part) != real(whole)) {
                throw InputError(run +
                                 ": die Teile stimmen nicht überein (Teile verschiedener Raster, Dateien oder "
                                 "Seeds?)");
            }
            if (part.baseline_first != whole.baseline_first + whole.baseline_played) break;  // a gap: named below
            // baseline_first stays that of the first part while the played range grows, so the
            // next part is measured against everything merged so far.
            SetBaseline(whole, whole.baseline_runs, whole.baseline_first, whole.baseline_played + part.baseline_played,
                        whole.baseline_as_high + part.baseline_as_high);
            whole.baseline_sessions += part.baseline_sessions;
            whole.baseline_won += part.baseline_won;
            whole.baseline_net += part.baseline_net;
        }
        // Catches a gap, a missing last part and a missing first one alike: a lone part with
        // replicates 500 to 999 of 1000 has played 500, not 1000. Runs without a baseline pass
        // with 0 on both sides.
        if (whole.baseline_played != whole.baseline_runs) {
            throw InputError(run + ": nur " + std::to_string(whole.baseline_played) + " der " +
                             std::to_string(whole.baseline_runs) + " Zufallsläufe (fehlt ein Teil?)");
        }
        combined.push_back(std::move(whole));
        i = end;
    }
    return combined;
}

std::vector<Row> ReadCsv(std::istream& in, const std::string& name) {
    std::vector<Row> rows;
    LineInput input(in, kResultCsvLimits);
    std::string_view line;
    std::uint64_t number = 1;
    // The number advances for skipped lines too, so messages match the file. When Next fails, it
    // already names the line at which reading stopped.
    for (; input.Next(line); ++number) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.starts_with("Lauf;")) continue;  // a header, also of an older result
        const std::vector<std::string> f = SplitCsv(line);
        Row r;
        // The flags build on each other, as newer layouts only append columns: a line of 28 fields
        // is tested and limited but has no sessions, and field 18 means the same in all of them.
        const bool seeded = f.size() == kCsvFields;
        const bool sessions = seeded || f.size() == kCsvFieldsBeforeTheSeed;
        const bool tested = sessions || f.size() == kCsvFieldsBeforeSessions;
        const bool limited = tested || f.size() == kCsvFieldsBeforeTheTest;
        const auto whole = [](const std::string& text, std::optional<std::int64_t>& value) {
            if (text.empty()) {
                value.reset();
                return true;
            }
            std::int64_t v = 0;
            if (!ParseNumber(text, v)) return false;
            value = v;
            return true;
        };
        // The order matters: the width is checked first and && stops at the first failure, so no
        // index beyond the fields of a shorter layout is reached. Fields 15, 25 and 29 are skipped
        // because the writer derives them through methods of Row, and field 40, the significance,
        // because it depends on the rows ranked together.
        const bool ok =
            (limited || f.size() == kCsvFieldsBeforeTheLossLimit) && ParseNumber(f[0], r.run) &&
            ParseNumber(f[7], r.coups) && ParseNumber(f[8], r.staked_coups) && ParseNumber(f[9], r.units_staked) &&
            ParseNumber(f[10], r.units_won) && ParseNumber(f[11], r.net) && ParseOptional(f[12], r.rate) &&
            ParseOptional(f[13], r.low) && ParseOptional(f[14], r.high) && ParseNumber(f[16], r.max_drawdown) &&
            ParseNumber(f[17], r.longest_dry) && ParseNumber(f[18], r.stops) &&
            (!limited || ParseNumber(f[20], r.loss_limits)) &&
            (!tested || (ParseOptional(f[21], r.z) && ParseOptional(f[22], r.p) && ParseOptional(f[24], r.p_holm) &&
                         ParseOptional(f[26], r.baseline_p) && ParseNumber(f[27], r.baseline_runs))) &&
            (!sessions ||
             (ParseNumber(f[30], r.sessions_won) && ParseNumber(f[31], r.sessions_lost) &&
              ParseNumber(f[32], r.sessions_open) && ParseOptional(f[33], r.session_mean) &&
              ParseOptional(f[34], r.session_low) && ParseOptional(f[35], r.session_high) &&
              whole(f[36], r.session_median) && whole(f[37], r.session_p5) && whole(f[38], r.session_p95) &&
              ParseDecimal(f[39], r.log_evidence) && ParseNumber(f[41], r.grid_runs) &&
              ParseNumber(f[42], r.baseline_sessions) && ParseNumber(f[43], r.baseline_won) &&
              ParseNumber(f[44], r.baseline_net) && ParseNumber(f[45], r.baseline_first) &&
              ParseNumber(f[46], r.baseline_played) && ParseNumber(f[47], r.baseline_as_high))) &&
            (!seeded || (OptionalWhole(f[48], r.seed) && OptionalWhole(f[49], r.random_spins)));
        if (!ok || !IsInteger(f[1]) || !IsInteger(f[2]) || !IsLimit(f[3]) || (limited && !IsLimit(f[19]))) {
            throw InputError("'" + SafeEcho(name, kArgumentEchoLimit) + "' Zeile " + std::to_string(number) +
                             ": keine Zeile einer Ergebnis-CSV von tovelmark-backtest");
        }
        r.game_start = f[1];
        r.game_end = f[2];
        r.stop = f[3];
        r.gates = f[4];
        r.placement = f[5];
        r.expected = f[6];
        r.loss_limit = limited ? f[19] : LossLimitName(std::nullopt);
        r.exact = tested && f[23] == "ja";
        r.session = sessions ? f[28] : SessionName(SessionRule{});
        r.p_holm.reset();  // the adjustment belongs to the rows ranked together
        if (tested && !sessions && r.baseline_runs > 0 && r.baseline_p) {
            // A whole result of before: all R replicates, and p = (1 + #≥) / (R + 1) holds the count
            // (rounded in the file: a p a little under 1/(R + 1) is none as high). A p that holds no
            // count from 0 to R (above 1, not a number) is refused below as counts that do not fit.
            const double runs = static_cast<double>(r.baseline_runs);
            // For 999 replicates and p = 0.025 this gives round(25) − 1 = 24 as high. The floor of
            // 0 catches a p that rounds to nothing. std::max with NaN as its first argument
            // returns NaN, which the next test turns away.
            const double as_high = std::max(std::round(*r.baseline_p * (runs + 1)) - 1, 0.0);
            // The bound of 2^63 keeps the cast defined: a huge replicate count can round up to it
            // as a double, and such a value does not fit std::int64_t.
            const bool holds_count = as_high <= runs && as_high < 0x1p63;  // false for NaN too
            SetBaseline(r, r.baseline_runs, 0, r.baseline_runs, holds_count ? static_cast<std::int64_t>(as_high) : -1);
        }
        // The range is tested as first ≤ runs − played because first + played could overflow on
        // absurd input; the subtraction cannot, since played ≤ runs is established before it. A
        // row with a baseline must have played at least one replicate.
        const bool counts_fit =
            r.baseline_runs >= 0 && r.baseline_first >= 0 && r.baseline_played >= 0 && r.baseline_as_high >= 0 &&
            r.baseline_as_high <= r.baseline_played && r.baseline_played <= r.baseline_runs &&
            r.baseline_first <= r.baseline_runs - r.baseline_played && (r.baseline_runs == 0 || r.baseline_played > 0);
        if (!counts_fit) {
            throw InputError("'" + SafeEcho(name, kArgumentEchoLimit) + "' Zeile " + std::to_string(number) +
                             ": die Zahlen der Zufallsläufe passen nicht zusammen");
        }
        if (sessions && r.baseline_runs > 0) {
            // Recomputed from the counts, so a row reads back exactly as the counts say.
            SetBaseline(r, r.baseline_runs, r.baseline_first, r.baseline_played, r.baseline_as_high);
        }
        rows.push_back(std::move(r));
    }
    const std::string quoted = "'" + SafeEcho(name, kArgumentEchoLimit) + "'";
    // The loop ends the same way at the end of the file and on a failure, so the reason is asked
    // for here. Without this a truncated read would pass as a complete result.
    switch (input.stopped()) {
        case LineInput::Stop::None: break;
        case LineInput::Stop::ReadError: throw InputError("Lesefehler in " + quoted);
        case LineInput::Stop::LineTooLong:
            throw InputError(quoted + " Zeile " + std::to_string(number) + " ist zu lang (über " +
                             LimitText(kResultCsvLimits.longest_line) + ")");
        case LineInput::Stop::TooBig:
            throw InputError(quoted + " ist zu groß (über " + LimitText(kResultCsvLimits.most_bytes) + ")");
    }
    return rows;
}

}  // namespace tovelmark::backtest
