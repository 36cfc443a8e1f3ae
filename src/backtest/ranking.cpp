/*
 * Turns the figures of backtest runs into rows, judges those rows together and writes them as a
 * text table, CSV or JSON. MakeRow fills a row from one run, while ReadCsv gets rows back from a
 * result CSV and CombineParts joins rows of one run that cover different replicates. AdjustHolm
 * needs the complete set of rows, because its verdict depends on the size of the grid; Rank,
 * Compare and the writers then rely on the `significant`, `p_holm` and `log_evidence` it leaves.
 * The CSV column order is one contract between the header, WriteCsv and the field indexes in
 * ReadCsv.
 */
#include "backtest/ranking.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "backtest/grid.h"
#include "output/csv_field.h"
#include "output/german_number.h"
#include "output/html_report.h"
#include "output/json_format.h"
#include "platform/line_input.h"
#include "platform/safe_echo.h"

namespace tovelmark::backtest {

namespace {

// The names stand in the order of the array in WriteCsv and of the indexes in ReadCsv, so a column
// can't move in one place alone. ReadCsv knows a header by its start "Lauf;", so that has to stay
// the first column. The text goes out unquoted: a semicolon within a name would split it.
constexpr std::string_view kCsvHeader =
    "Lauf;Spielstart;Spielende;Stop;Vergleich;Satz;Erwartung;Coups;Coups mit Einsatz;Einsatz;Gewinn;Netto;"
    "Rendite;KI unten;KI oben;Hausvorteil im KI;Max. Drawdown;Längste Serie ohne Gewinn;Stopps;"
    "Verlustgrenze;Verlustgrenze erreicht;z;p;p exakt;p (Holm);KI aussagekräftig;Zufallsbasis p;Zufallsläufe;"
    "Sitzung;Sitzungen;Sitzungen gewonnen;Sitzungen verloren;Sitzungen offen;Netto je Sitzung;"
    "Netto je Sitzung KI unten;Netto je Sitzung KI oben;Sitzungsnetto Median;Sitzungsnetto 5 %;"
    "Sitzungsnetto 95 %;ln E;Signifikant;Läufe im Raster;Zufallsbasis Sitzungen;Zufallsbasis Sitzungen gewonnen;"
    "Zufallsbasis Netto;Zufallsläufe ab;Zufallsläufe gespielt;Zufallsläufe mit Netto ≥;Seed;Zufall";
// The field counts double as layout marks: ReadCsv tells which columns a row has from its number
// of fields alone. New columns therefore go at the end, and each layout needs a count that no
// other one has.
constexpr std::size_t kCsvFields = 50;
constexpr std::size_t kCsvFieldsBeforeTheSeed = 48;       // results written before the seed was kept: none
constexpr std::size_t kCsvFieldsBeforeSessions = 28;      // results written before sessions: "datei", no e-value,
                                                          // all R replicates, their count from p
constexpr std::size_t kCsvFieldsBeforeTheLossLimit = 19;  // results written before it existed: "aus"
constexpr std::size_t kCsvFieldsBeforeTheTest = 21;       // results written before the test existed

// No value becomes an empty field, which ParseOptional turns back into no value, so "none" and 0
// stay apart in the CSV.
std::string Exact(const std::optional<double>& value) { return value ? output::CsvDecimal(*value) : ""; }

// A number as a German text reads it: decimal comma, and never "-0,0" (a value that rounds to
// zero shows no sign). The ASCII hyphen: the table pads its columns by bytes, and the CSV takes it.
std::string Comma(std::string text) { return output::GermanFromC(std::move(text), output::Minus::Hyphen); }

// The whole-number counterpart of Exact, again with an empty field for none.
std::string Whole(const std::optional<std::int64_t>& value) { return value ? std::to_string(*value) : ""; }

// Takes a fraction and shows it in percent with a sign: -0.027 gives "-2,70". No value gives "-",
// the mark the tables use for a figure that does not exist.
std::string Percent(const std::optional<double>& value) {
    if (!value) return "-";
    std::array<char, 32> buffer;
    std::snprintf(buffer.data(), buffer.size(), "%+.2f", *value * 100);
    return Comma(buffer.data());
}

// Text padded with blanks to `width` characters (UTF-8 characters, not bytes), on the right.
std::string PadRight(std::string_view text, std::size_t width) {
    // In UTF-8 the bytes after the first one of a character have the form 10xxxxxx, so masking
    // with 0xC0 gives 0x80 for them and they are not counted. "größer" has 8 bytes but 6
    // characters; padding by bytes would leave its column two blanks short.
    std::size_t characters = 0;
    for (char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    std::string padded(text);
    // Text that is already `width` characters or longer comes back whole. Cutting is left to the
    // caller.
    if (characters < width) padded.append(width - characters, ' ');
    return padded;
}

// `value` in `format` with a decimal comma; "-" for none.
std::string Fixed(const std::optional<double>& value, const char* format) {
    // `format` must consume exactly one double, as snprintf can't check the argument against it.
    // Output beyond 31 characters is cut, not written past the buffer.
    if (!value) return "-";
    std::array<char, 32> buffer;
    std::snprintf(buffer.data(), buffer.size(), format, *value);
    return Comma(buffer.data());
}

// A p-value for the table: four decimals, and "<0,0001" below them.
std::string PValue(const std::optional<double>& value) {
    if (!value) return "-";
    // Tested before formatting, because "%.4f" would print 0.00004 as "0,0000" and suggest a p of
    // zero, while 0.00007 would round up to "0,0001".
    if (*value < 0.0001) return "<0,0001";
    return Fixed(value, "%.4f");
}

// An e-value from its logarithm: two decimals up to a million, then a power of ten.
std::string Evidence(double log_evidence) {
    // exp overflows to infinity for a logarithm above about 709, so the choice of format below
    // must not depend on `e` being finite.
    const double e = std::exp(log_evidence);
    // The bound is compared as a logarithm (ln 1e6 is about 13.8), which works for a value of any
    // size.
    if (log_evidence < std::log(1e6)) return Fixed(e, "%.2f");
    if (std::isfinite(e)) return Fixed(e, "%.1e");
    // Reached where exp overflowed: the power of ten comes from the logarithm itself. A log of
    // 1000 divided by ln 10 (about 2.3026) is 434.3 and gives "10^434".
    return "10^" + Fixed(log_evidence / std::log(10.0), "%.0f");
}

// "1 Lauf", "2 Läufe": a count with the noun in the right number, thousands with dots.
std::string Counted(std::int64_t n, const char* one, const char* many);

// The runs that the grid's correction covers: the whole grid where the rows know it.
std::uint64_t GridRuns(const std::vector<Row>& rows) {
    // Starting from the number of rows means the correction never covers fewer runs than are at
    // hand. Ten rows of a shard that carry a grid size of 400 give 400, so a part is judged as
    // strictly as the whole grid.
    std::uint64_t m = rows.size();
    for (const Row& r : rows) m = std::max(m, r.grid_runs);
    return m;
}

// A whole number with German thousands dots.
std::string Thousands(std::int64_t value) { return output::GroupedText(value, output::Minus::Hyphen); }

// A non-negative amount with one decimal, thousands dots and a decimal comma: "2.568,6".
std::string Amount(double value) {
    // Rounding to whole tenths first lets the carry pass into the integer part: 1999.96 becomes
    // 20000 tenths and reads "2.000,0". A negative amount would put a second minus sign on the
    // remainder, hence callers pass the absolute value and put the direction into words.
    const auto tenths = static_cast<std::int64_t>(std::llround(value * 10));
    return Thousands(tenths / 10) + "," + std::to_string(tenths % 10);
}

// The singular is for exactly 1; zero takes the plural form.
std::string Counted(std::int64_t n, const char* one, const char* many) {
    return Thousands(n) + " " + (n == 1 ? one : many);
}

// The tier of the evidence ranking, smaller is better: the verdict alone.
int Tier(const Row& row) {
    // A row without a staked coup goes last whatever its `significant` flag says, since it made no
    // bet that could be judged. Among the others the flag decides, so AdjustHolm has to run before
    // a ranking by evidence.
    if (row.staked_coups <= 0) return 2;
    return row.significant ? 0 : 1;
}

// No value gives an empty string, which suits a CSV field; the tables put "-" in its place
// themselves.
std::string YesNo(const std::optional<bool>& value) {
    if (!value) return "";
    return *value ? "ja" : "nein";
}

// The value of a sort key, larger is better; none goes last.
std::optional<double> Merit(const Row& row, SortKey key) {
    // Figures where less is better are negated, so that Rank can sort every key in descending
    // order: a drawdown of 40 becomes -40 and comes before one of 60. Run leaves the switch and is
    // negated below in the same way, which puts low run numbers first.
    switch (key) {
        case SortKey::Evidence: return row.log_evidence;
        case SortKey::Net: return static_cast<double>(row.net);
        case SortKey::Rate: return row.rate;
        case SortKey::Low: return row.low;
        case SortKey::Drawdown: return -static_cast<double>(row.max_drawdown);
        case SortKey::Dry: return -static_cast<double>(row.longest_dry);
        case SortKey::Run: break;
    }
    return -static_cast<double>(row.run);
}

// Splits one line at semicolons with a two-state scan, inside or outside quotes. The list starts
// with one empty field, so n separators give n + 1 fields and a trailing semicolon yields an empty
// last one. The line `"a;b";c` gives the two fields `a;b` and `c`. It works on a single line, so a
// quoted line break would not be joined.
std::vector<std::string> SplitCsv(std::string_view line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // Within quotes a doubled quote stands for one quote character. The extra step of `i`
            // skips the second one, which would otherwise end the quoted part.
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

// Succeeds if the whole text is one number that fits into T. from_chars knows no locale and skips
// no blanks, so " 12", "+12" and "12x" fail, as does a value out of range; on a failed conversion
// `value` keeps what it had.
template <typename T>
bool ParseNumber(const std::string& text, T& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

// An empty field is a valid "none". For text that is no decimal it returns false and leaves
// `value` as it was.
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

// For a figure that a row must have, such as the logarithm of its e-value: unlike ParseOptional it
// gives an empty field no meaning of its own.
bool ParseDecimal(const std::string& text, double& value) { return output::ParseCsvDecimal(text, value); }

// An unsigned whole number, or none for an empty field.
bool OptionalWhole(const std::string& text, std::optional<std::uint64_t>& value) {
    // Cleared first, so that a field that fails to parse can't leave an earlier value behind.
    value.reset();
    if (text.empty()) return true;
    std::uint64_t v = 0;
    if (!ParseNumber(text, v)) return false;
    value = v;
    return true;
}

// Tests the form alone and drops the number, since rows keep their settings as text. The range is
// that of 32 bits: "3000000000" is refused.
bool IsInteger(const std::string& text) {
    std::int32_t value = 0;
    return ParseNumber(text, value);
}

// A stop value or loss limit of a row: "aus" or an integer.
bool IsLimit(const std::string& text) { return text == LossLimitName(std::nullopt) || IsInteger(text); }

// A setting that is an integer as a JSON number; the text itself where it is none, which rows
// made by MakeRow or read by ReadCsv never hold.
nlohmann::ordered_json IntegerOrText(const std::string& text) {
    // 64 bits hold everything IsInteger lets through, so a setting checked by ReadCsv ends up here
    // as a number.
    std::int64_t value = 0;
    if (ParseNumber(text, value)) return value;
    return text;
}

// A stop value or loss limit: null when off.
nlohmann::ordered_json LimitJson(const std::string& text) {
    // Null keeps "off" apart from a limit of 0, which stays the number 0.
    if (text == LossLimitName(std::nullopt)) return nullptr;
    return IntegerOrText(text);
}

}  // namespace

// Both ends of the interval count as inside. Without an interval the answer is none and not "no",
// so the outputs can leave it open.
std::optional<bool> Row::edge_inside() const {
    if (!low || !high) return std::nullopt;
    return *low <= kHouseEdge && kHouseEdge <= *high;
}

// Settings are stored as their names, the form the CSV holds, so new rows and rows read back can
// be compared and printed alike. The replicate figures, the Holm-adjusted p and the verdict are
// not filled here: SetBaseline and AdjustHolm provide them, the latter because it needs the other
// rows.
Row MakeRow(std::uint64_t run, const Settings& s, const RunFigures& f) {
    Row row;
    row.run = run;
    row.game_start = std::to_string(s.game_start);
    row.game_end = std::to_string(s.game_end);
    row.stop = StopName(s.stop);
    row.loss_limit = LossLimitName(s.loss_limit);
    row.gates = GatesName(s.gates);
    row.placement = PlacementName(s.placement);
    row.expected = s.expected ? s.expected->name : "standard";
    row.coups = f.coups;
    row.staked_coups = f.staked_coups;
    row.units_staked = f.units_staked;
    row.units_won = f.units_won;
    row.net = f.net();
    const ReturnEstimate e = EstimateReturn(f);
    row.rate = e.rate;
    row.low = e.low;
    row.high = e.high;
    row.max_drawdown = f.max_drawdown;
    row.longest_dry = f.longest_dry;
    row.stops = f.stops;
    row.loss_limits = f.loss_limits;
    const EdgeTest test = TestAgainstHouseEdge(f);
    row.z = test.z;
    row.p = test.p;
    row.exact = test.exact;
    row.session = SessionName(s.session);
    row.sessions_won = f.sessions_won;
    row.sessions_lost = f.sessions_lost;
    row.sessions_open = f.sessions_open;
    // Mean, interval and quantiles are condensed here because the row does not keep the single
    // session nets; nothing later can recompute them.
    const SessionNets nets = SummariseSessions(f.session_nets);
    row.session_mean = nets.mean;
    row.session_low = nets.low;
    row.session_high = nets.high;
    row.session_median = nets.median;
    row.session_p5 = nets.p5;
    row.session_p95 = nets.p95;
    // Not yet the judged value: the final and the highest log wealth are carried side by side, and
    // AdjustHolm picks the one to report once the size of the grid and with it the threshold is
    // known.
    row.log_evidence = f.log_wealth;
    row.log_peak = f.log_peak;
    return row;
}

// Stores one range of replicates, starting at `first`, and derives its p-value. The 1 added above
// and below counts the real run among the replicates, so p can't become 0: with 999 played and 49
// at least as high it is 50 / 1000 = 0.05. The session sums of the replicates are not touched;
// CombineParts adds those itself.
void SetBaseline(Row& row, std::int64_t replicates, std::int64_t first, std::int64_t played, std::int64_t as_high) {
    row.baseline_runs = replicates;
    row.baseline_first = first;
    row.baseline_played = played;
    row.baseline_as_high = as_high;
    row.baseline_p = static_cast<double>(1 + as_high) / static_cast<double>(played + 1);
}

// Joins the rows of each run into one whose replicates are complete, and returns them by run
// number. Two parts of a run with 1000 replicates, 0 to 499 with 10 as high and 500 to 999 with
// 14, become one row with p = (1 + 24) / 1001, about 0.025. A duplicate, a mismatch or a gap
// throws an InputError, so no half-joined result gets out.
std::vector<Row> CombineParts(std::vector<Row> rows) {
    // Puts the parts of a run next to each other in the order of their first replicate. The loop
    // below depends on it: a part must begin exactly where the ones before it ended.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return a.run != b.run ? a.run < b.run : a.baseline_first < b.baseline_first;
    });
    // The real figures and settings of a row: everything but its share of the replicates.
    const auto real = [](Row row) {
        // Works on a copy, so the compared rows keep their shares. The planned number of
        // replicates, the grid size and the seed are deliberately not cleared, as parts of one
        // result must agree in them.
        row.baseline_p.reset();
        row.baseline_first = row.baseline_played = row.baseline_as_high = 0;
        row.baseline_sessions = row.baseline_won = row.baseline_net = 0;
        row.significant = false;  // judged anew over the rows ranked together
        row.p_holm.reset();
        return row;
    };
    std::vector<Row> combined;
    combined.reserve(rows.size());
    // `i` is the first row of a run and `end` the first row of the next, so each pass handles one
    // run.
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t end = i + 1;
        while (end < rows.size() && rows[end].run == rows[i].run) ++end;
        Row whole = rows[i];
        const std::string run = "Lauf " + std::to_string(whole.run);
        for (std::size_t j = i + 1; j < end; ++j) {
            const Row& part = rows[j];
            // Without replicates there is nothing to share out, so a second row of the run is a
            // repetition. With them, a start before the end of the covered range is an overlap: if
            // 0 to 499 are covered, a part from 400 would count 100 replicates twice. As this
            // comes before the comparison, a row given twice is reported as a duplicate and not as
            // a mismatch.
            if (whole.baseline_runs == 0 || part.baseline_first < whole.baseline_first + whole.baseline_played) {
                throw InputError(whole.baseline_runs == 0
                                     ? run + " kommt doppelt vor"
                                     : run + ": Zufallsläufe ab " + std::to_string(part.baseline_first) +
                                           " kommen doppelt vor");
            }
            // `whole` already holds the sums of several parts at this point; comparing still works
            // because real() clears exactly the fields that grow.
            if (real(part) != real(whole)) {
                throw InputError(run +
                                 ": die Teile stimmen nicht überein (Teile verschiedener Raster, Dateien oder "
                                 "Seeds?)");
            }
            if (part.baseline_first != whole.baseline_first + whole.baseline_played) break;  // a gap: named below
            // The counts are added and p is derived from them anew. Averaging the p-values of the
            // parts would be wrong, since each of them already contains the added 1.
            SetBaseline(whole, whole.baseline_runs, whole.baseline_first, whole.baseline_played + part.baseline_played,
                        whole.baseline_as_high + part.baseline_as_high);
            whole.baseline_sessions += part.baseline_sessions;
            whole.baseline_won += part.baseline_won;
            whole.baseline_net += part.baseline_net;
        }
        // Catches a gap left by the break above as well as a missing first or last part: the
        // covered replicates then stay below the planned number. A run without replicates passes
        // with 0 of 0.
        if (whole.baseline_played != whole.baseline_runs) {
            throw InputError(run + ": nur " + std::to_string(whole.baseline_played) + " der " +
                             std::to_string(whole.baseline_runs) + " Zufallsläufe (fehlt ein Teil?)");
        }
        combined.push_back(std::move(whole));
        i = end;
    }
    return combined;
}

// Judges all rows together: Holm-adjusted p-values where the fixed-length test applies, and the
// verdict by e-values for the rows with a stake. It must get every row of the result at once,
// since both corrections depend on the others. Rows keep their order; `p_holm`, `log_evidence`,
// `log_peak` and `significant` are overwritten.
void AdjustHolm(std::vector<Row>& rows) {
    std::vector<std::optional<double>> p;
    p.reserve(rows.size());
    // One entry per row, with none where no test applies, so that the adjusted values can be
    // handed back by index.
    for (const Row& r : rows) p.push_back(r.tested_p());
    const std::vector<std::optional<double>> adjusted = HolmAdjust(p);
    const std::uint64_t m = GridRuns(rows);
    // The logarithm of the e-value a single run needs to pass on its own in a grid of m runs. With
    // m = 400 and a level of 0.05 that is 400 / 0.05 = 8000, whose logarithm is about 8.99.
    const double threshold = std::log(static_cast<double>(m) / kVerdictLevel);
    std::vector<std::optional<double>> judged(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Row& r = rows[i];
        r.p_holm = adjusted[i];
        // A row read back holds the judged e-value and no peak: it reaches the threshold exactly
        // when it was judged there, so judging it again changes nothing.
        r.log_evidence = StoppedEvidence(std::max(r.log_peak, r.log_evidence), r.log_evidence, threshold);
        r.log_peak = r.log_evidence;  // judged: what a row read back holds
        // A run whose wealth once reached the threshold but which ended no better than the house
        // edge gets no entry, and so no verdict. Its evidence is still stored and shown.
        if (r.staked_coups > 0 && BetterThanEdge(r.units_staked, r.units_won)) judged[i] = r.log_evidence;
    }
    // The procedure is given m and not the number of rows, so that rows from a part of a grid are
    // not judged more leniently than the whole grid would be.
    const std::vector<bool> found = EBenjaminiHochberg(judged, m, kVerdictLevel);
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].significant = found[i];
}

namespace {

// Net per coup of a run with coups.
double PerCoup(const Row& r) { return static_cast<double>(r.net) / static_cast<double>(r.coups); }

}  // namespace

// Counts rows and, through the sets, distinct results among the rows with a stake. `best` and
// `worst` point into `rows`: the Comparison is valid as long as that vector is neither changed nor
// sorted. Both stay null if no row has a stake, and among equal rows the first one is kept.
Comparison Compare(const std::vector<Row>& rows) {
    // Identical results (every figure the same: the settings made the same bets) count once.
    using Result = std::array<std::int64_t, 11>;
    // Two settings whose limits were never hit can yield the same bets, for example stops of 500
    // and 800 where neither was reached. Counted as two findings they would exaggerate how much
    // the grid has shown.
    const auto result = [](const Row& r) {
        return Result{r.coups, r.staked_coups, r.units_staked, r.units_won,     r.max_drawdown, r.longest_dry,
                      r.stops, r.loss_limits,  r.sessions_won, r.sessions_lost, r.sessions_open};
    };
    std::set<Result> staked_results;
    std::set<Result> significant_results;
    std::set<Result> compared_results;
    std::set<Result> raw_results;
    std::set<Result> holm_results;
    Comparison c;
    c.grid_runs = GridRuns(rows);
    double evidence_sum = 0;
    for (const Row& r : rows) {
        if (r.staked_coups <= 0) continue;
        ++c.staked;
        staked_results.insert(result(r));
        // Runs that ended no better than the house edge add nothing here but still count in the
        // divisor below. An evidence too large for exp makes the sum infinite, which still passes
        // the bound in `any`.
        if (BetterThanEdge(r.units_staked, r.units_won)) evidence_sum += std::exp(r.log_evidence);
        if (r.significant) {
            ++c.significant;
            significant_results.insert(result(r));
        }
        if (r.tested_p()) {
            ++c.compared;
            compared_results.insert(result(r));
            // Only a run better than the house edge counts: p is two-sided, the question one-sided.
            const bool better = r.z && *r.z > 0;
            // Compares the unadjusted p, while the next line takes the Holm-adjusted one. Both
            // collect results and not rows, to match the number that chance alone would give,
            // which is computed from `compared_results`.
            if (better && *r.tested_p() < kVerdictLevel) raw_results.insert(result(r));
            if (better && r.p_holm && *r.p_holm < kVerdictLevel) holm_results.insert(result(r));
        }
        if (!c.best || PerCoup(r) > PerCoup(*c.best)) c.best = &r;
        if (!c.worst || PerCoup(r) < PerCoup(*c.worst)) c.worst = &r;
    }
    c.staked_results = static_cast<std::int64_t>(staked_results.size());
    c.significant_results = static_cast<std::int64_t>(significant_results.size());
    c.compared_results = static_cast<std::int64_t>(compared_results.size());
    c.raw = static_cast<std::int64_t>(raw_results.size());
    c.holm = static_cast<std::int64_t>(holm_results.size());
    // The mean over the whole grid, not over the rows with a stake. One run with E = 100 in a grid
    // of 4 gives 25.
    c.mean_evidence = c.grid_runs > 0 ? evidence_sum / static_cast<double>(c.grid_runs) : 0;
    // With a level of 0.05 the bound is 20. This is a statement on the grid as a whole and can
    // hold although no single run passes e-BH.
    c.any = c.mean_evidence >= 1 / kVerdictLevel;
    // A two-sided p below 5 % on the better side: 2.5 % of fair runs.
    c.by_chance = static_cast<double>(c.compared_results) * kVerdictLevel / 2;
    // The staked runs without a usable p: those for which tested_p gives none.
    c.with_rule = c.staked - c.compared;
    return c;
}

namespace {

// What a player asks first of one setting: how many evenings ended at the stop value (of how
// many, the fair wheel's share beside it when played) and what an evening cost or brought.
// The run is named with the settings in which the rows differ, as the table's column shows them.
std::string EveningsText(const Row& r, const SettingWords& words) {
    // `differs` is the text of the column "Einstellung". "wie oben" is what DescribeSettings
    // returns when no setting varies, so the two literals have to stay the same; then the run
    // number alone is named. The row must have coups, as the last figure divides by them.
    const std::string differs = words.varying(r);
    std::string text = "(Lauf " + std::to_string(r.run) + (differs == "wie oben" ? "" : ": " + differs) + ") ";
    const std::int64_t evenings = r.sessions();
    // With the stop off there is no goal an evening could reach, so the share of evenings won is
    // left out and the mean per evening is given alone.
    if (evenings > 0 && r.stop == StopName(std::nullopt)) {
        const double per_evening = static_cast<double>(r.net) / static_cast<double>(evenings);
        text += "spielt " + Counted(evenings, "Abend", "Abende") + " ohne Ziel (Stop aus); ein Abend " +
                (r.net < 0 ? "kostet" : "bringt") + " im Mittel " + Amount(std::abs(per_evening)) + " Stücke, ";
    } else if (evenings > 0) {
        const double share = 100.0 * static_cast<double>(r.sessions_won) / static_cast<double>(evenings);
        text += "endet an " + Thousands(r.sessions_won) + " von " + Counted(evenings, "Abend", "Abenden") +
                " am Ziel (" + Fixed(share, "%.1f") + " %";
        // The share of the replicates is shown if they played any evening, which also keeps the
        // division from meeting a zero.
        if (r.baseline_sessions > 0) {
            const double fair = 100.0 * static_cast<double>(r.baseline_won) / static_cast<double>(r.baseline_sessions);
            text += "; fairer Kessel: " + Fixed(fair, "%.1f") + " %";
        }
        // The verb carries the sign, so Amount gets the absolute value: a net of -1234 over 100
        // evenings reads "kostet im Mittel 12,3 Stücke".
        const double per_evening = static_cast<double>(r.net) / static_cast<double>(evenings);
        text += std::string("); ein Abend ") + (r.net < 0 ? "kostet" : "bringt") + " im Mittel " +
                Amount(std::abs(per_evening)) + " Stücke, ";
    } else {
        text += "spielt keinen Abend; ";
    }
    const double thousand = 1000 * PerCoup(r);
    text += Amount(std::abs(thousand)) + (r.net < 0 ? " Stücke Verlust" : " Stücke Gewinn") + " je 1.000 Coups";
    return text;
}

}  // namespace

// Writes the conclusion that stands below both tables and in the JSON. It reads the verdicts in
// the rows and computes none, so AdjustHolm has to come first. `best` and `worst` in the
// Comparison point into `rows`, which stays unchanged throughout.
std::string ComparisonNote(const std::vector<Row>& rows) {
    const Comparison c = Compare(rows);
    const std::uint64_t m = c.grid_runs;
    std::string note;
    if (c.best) {
        const SettingWords words = DescribeSettings(rows);
        // `best` has the highest net per coup among the staked rows, so if even that row lost,
        // each of them did.
        const bool all_lose = c.worst->net < 0 && c.best->net < 0;
        if (c.best == c.worst) {
            note += "Die einzige Einstellung mit Einsatz " + EveningsText(*c.best, words) + ".\n";
        } else {
            note += std::string(all_lose ? "Jede Einstellung verliert Geld. Die beste " : "Die beste Einstellung ") +
                    EveningsText(*c.best, words) + "; die schlechteste " + EveningsText(*c.worst, words) + ".\n";
        }
    }
    // What one run alone must reach under e-BH; k runs accepted together need a k-th of it each.
    // For 400 runs that is 8000 for one and 4000 each for two.
    const auto best_threshold = static_cast<std::int64_t>(static_cast<double>(m) / kVerdictLevel);
    note +=
        "Urteil (E-Wert; gilt unter jeder Stoppregel, Verlustgrenze und Abendregel): ein Lauf ist nachweislich "
        "besser als der Hausvorteil, wenn er am Ende besser als −2,70 % je Stück Einsatz steht und ";
    // For a single run there is nothing to correct for, and the bound is the plain 1 / 0.05 = 20.
    if (m > 1) {
        note += "e-BH über " + Counted(static_cast<std::int64_t>(m), "Lauf", "Läufe") +
                " ihn zu 5 % annimmt (der Lauf mit dem größten E ab E ≥ " + Thousands(best_threshold) +
                ", k Läufe zusammen ab je " + Thousands(best_threshold) + "/k). ";
    } else {
        note += "sein E-Wert E mindestens 1/5 % = 20 erreicht. ";
    }
    if (c.staked == 0) {
        note += "Kein Lauf hat einen Einsatz.\n";
    } else if (c.significant == 0) {
        note += "Keine Einstellung ist nachweislich besser als der Hausvorteil (" + Counted(c.staked, "Lauf", "Läufe") +
                " mit Einsatz, " + Counted(c.staked_results, "verschiedenes Ergebnis", "verschiedene Ergebnisse") +
                ").\n";
    } else {
        // Significant means better than the house edge, not profitable: a run that returns -1 %
        // against an edge of -2.70 % can pass and still lose money. The sentence says so if this
        // holds for each significant run.
        bool all_lose = true;
        for (const Row& r : rows) all_lose = all_lose && (!r.significant || r.net < 0);
        note += Counted(c.significant, "Lauf ist", "Läufe sind") + " nachweislich besser als der Hausvorteil (" +
                Counted(c.significant_results, "verschiedenes Ergebnis", "verschiedene Ergebnisse") + " von " +
                Thousands(c.staked_results) + ")" +
                (all_lose ? std::string(c.significant == 1 ? ": er verliert" : ": sie verlieren") +
                                " weniger, als der Hausvorteil erwarten lässt"
                          : "") +
                ".\n";
    }
    // Mentioned only without a single winner, because the mean then says something the verdicts
    // above do not.
    if (c.significant == 0 && c.any) {
        note += "Zusammen ist das Raster besser als der Hausvorteil (Mittel der E-Werte " +
                Fixed(c.mean_evidence, "%.2f") + " ≥ 20), ohne dass sich sagen lässt, welche Einstellung.\n";
    }
    // Left out if each staked run had a stop rule or a loss limit, since z and p hold for none of
    // them then. Both counts of findings are set beside the number that chance alone would
    // produce.
    if (c.compared > 0) {
        note += "z und p (Test fester Länge) gelten nur ohne Stoppregel und Verlustgrenze: hier für " +
                Counted(c.compared, "Lauf", "Läufe") + " (" +
                Counted(c.compared_results, "verschiedenes Ergebnis", "verschiedene Ergebnisse") +
                "); besser als der Hausvorteil mit p < 5 %: " + Thousands(c.raw) + " (Zufall allein: etwa " +
                Fixed(c.by_chance, "%.1f") + "), davon nach Holm über diese " + Thousands(c.compared) + ": " +
                Thousands(c.holm) + ".\n";
    }
    // Explains the "*" that the tables put behind intervals and p-values.
    if (c.compared < c.staked) {
        note += "* Stoppregel oder Verlustgrenze gesetzt (" + Counted(c.staked - c.compared, "Lauf", "Läufe") +
                "): Rendite, Intervall, z und p sind dort verzerrt, ob die Regel griff oder nicht; es gilt nur E.\n";
    }
    return note;
}

// The names are matched exactly, including case. An unknown one gives none, and the message is up
// to the caller.
std::optional<SortKey> ParseSortKey(std::string_view name) {
    if (name == "evidenz") return SortKey::Evidence;
    if (name == "netto") return SortKey::Net;
    if (name == "rendite") return SortKey::Rate;
    if (name == "ki-unten") return SortKey::Low;
    if (name == "drawdown") return SortKey::Drawdown;
    if (name == "serie") return SortKey::Dry;
    if (name == "lauf") return SortKey::Run;
    return std::nullopt;
}

// Sorts best first. By evidence the verdict comes first, then the e-value, then z; the other keys
// compare their one figure. The run number settles ties, because std::sort does not keep the order
// of equal rows and the table would otherwise not be reproducible.
void Rank(std::vector<Row>& rows, SortKey key) {
    std::sort(rows.begin(), rows.end(), [key](const Row& a, const Row& b) {
        if (key == SortKey::Evidence && Tier(a) != Tier(b)) return Tier(a) < Tier(b);
        const std::optional<double> ma = Merit(a, key);
        const std::optional<double> mb = Merit(b, key);
        // Rows without the figure go behind those that have it, whatever the key. This has to be
        // settled before the values are compared, as there is nothing to dereference on one side.
        if (ma.has_value() != mb.has_value()) return ma.has_value();
        if (ma && *ma != *mb) return *ma > *mb;
        // Equal e-values are common, for instance among rows that made the same bets. A row with z
        // then precedes one without, and the larger z wins.
        if (key == SortKey::Evidence && a.z.has_value() != b.z.has_value()) return a.z.has_value();
        if (key == SortKey::Evidence && a.z && *a.z != *b.z) return *a.z > *b.z;
        return a.run < b.run;
    });
}

// The table with all figures, laid out by printf widths. The heading and the row use separate
// format strings, so a changed width or a new column has to go into both.
static void WriteWideTable(std::string& out, const std::vector<Row>& rows) {
    // If one row has replicates, the extra columns appear for all of them, with "-" where a row
    // has none; otherwise the lines would not align.
    const bool baseline = std::any_of(rows.begin(), rows.end(), [](const Row& r) { return r.baseline_runs > 0; });
    char line[1024];
    std::snprintf(line, sizeof line,
                  "%5s %6s %5s %5s %5s %6s %-7s %-21s %-9s %-9s %9s %9s %9s %9s %8s %9s %19s %4s %6s %8s %7s %8s %4s%s "
                  "%8s %6s %6s %8s %9s %14s %7s %17s %9s %21s %8s %8s %8s %8s%s\n",
                  "Rang", "Lauf", "Start", "Ende", "Stop", "Grenze", "Abend", "Vergleich", "Satz", "Erwartung", "Coups",
                  "m. Einsatz", "Einsatz", "Gewinn", "Netto", "Rendite %", "95-%-KI %", "HV?", "z", "p", "p Holm", "E",
                  "Sig.", baseline ? "  Basis p" : "", "Drawdown", "Serie", "Stopps", "G-Stopps", "Abende",
                  "gew./verl./off.", "gew. %", "95-%-KI %", "Netto/A.", "95-%-KI", "Median", "5 %", "95 %", "Coups/A.",
                  baseline ? "  fair gew. %  fair Netto/A." : "");
    out += line;
    std::size_t rank = 0;
    for (const Row& r : rows) {
        // A "*" marks an interval that a stop rule or loss limit distorts. The blank in its place
        // keeps the closing brackets of the other rows in line.
        const std::string ci =
            r.low ? "[" + Percent(r.low) + ", " + Percent(r.high) + "]" + (r.meaningful() ? " " : "*") : "-";
        const std::string inside = r.edge_inside() ? YesNo(r.edge_inside()) : "-";
        // Stays empty without replicates, so that "%s" in the row format adds nothing. One blank
        // and eight characters fit easily.
        char base[16] = "";
        if (baseline) std::snprintf(base, sizeof base, " %8s", PValue(r.baseline_p).c_str());
        const std::int64_t sessions = r.sessions();
        const Share won = WilsonShare(r.sessions_won, sessions);
        const std::string ends = std::to_string(r.sessions_won) + "/" + std::to_string(r.sessions_lost) + "/" +
                                 std::to_string(r.sessions_open);
        const std::string won_ci =
            won.low ? "[" + Fixed(*won.low * 100, "%.1f") + ", " + Fixed(*won.high * 100, "%.1f") + "]" : "-";
        const std::string mean_ci =
            r.session_low ? "[" + Fixed(r.session_low, "%+.1f") + ", " + Fixed(r.session_high, "%+.1f") + "]" : "-";
        // Hides the function Whole in effect: a missing figure reads "-" here, where the CSV has
        // an empty field.
        const auto whole = [](const std::optional<std::int64_t>& v) { return v ? std::to_string(*v) : "-"; };
        const std::optional<double> coups_per_session =
            sessions > 0 ? std::optional<double>(static_cast<double>(r.coups) / static_cast<double>(sessions))
                         : std::nullopt;
        std::string fair;
        if (baseline) {
            // The share of evenings won by the replicates, which sets the share of the real run
            // beside that of a fair wheel.
            const Share fair_won = WilsonShare(r.baseline_won, r.baseline_sessions);
            const std::optional<double> fair_mean =
                r.baseline_sessions > 0 ? std::optional<double>(static_cast<double>(r.baseline_net) /
                                                                static_cast<double>(r.baseline_sessions))
                                        : std::nullopt;
            char text[64];
            std::snprintf(
                text, sizeof text, " %12s %14s",
                Fixed(fair_won.share ? std::optional<double>(*fair_won.share * 100) : std::nullopt, "%.1f").c_str(),
                Fixed(fair_mean, "%+.1f").c_str());
            fair = text;
        }
        // The order of the arguments has to follow the format string. The temporary strings behind
        // c_str() live until the call is over, so no names are needed for them. The gates are
        // padded by PadRight beforehand, because a printf width counts bytes and would misplace
        // text with umlauts.
        std::snprintf(
            line, sizeof line,
            "%5zu %6llu %5s %5s %5s %6s %-7s %s %-9s %-9s %9lld %9lld %9lld %9lld %8lld %9s %19s %4s %6s %8s %7s %8s "
            "%4s%s %8lld %6lld %6lld %8lld %9lld %14s %7s %17s %9s %21s %8s %8s %8s %8s%s\n",
            ++rank, static_cast<unsigned long long>(r.run), r.game_start.c_str(), r.game_end.c_str(), r.stop.c_str(),
            r.loss_limit.c_str(), r.session.c_str(), PadRight(r.gates, 21).c_str(), r.placement.c_str(),
            r.expected.substr(0, 9).c_str(), static_cast<long long>(r.coups), static_cast<long long>(r.staked_coups),
            static_cast<long long>(r.units_staked), static_cast<long long>(r.units_won), static_cast<long long>(r.net),
            Percent(r.rate).c_str(), ci.c_str(), inside.c_str(), Fixed(r.z, "%+.2f").c_str(),
            (PValue(r.p) + (r.meaningful() || !r.p ? "" : "*")).c_str(), PValue(r.p_holm).c_str(),
            Evidence(r.log_evidence).c_str(), r.staked_coups > 0 ? YesNo(r.significant).c_str() : "-", base,
            static_cast<long long>(r.max_drawdown), static_cast<long long>(r.longest_dry),
            static_cast<long long>(r.stops), static_cast<long long>(r.loss_limits), static_cast<long long>(sessions),
            ends.c_str(), Fixed(won.share ? std::optional<double>(*won.share * 100) : std::nullopt, "%.1f").c_str(),
            won_ci.c_str(), Fixed(r.session_mean, "%+.1f").c_str(), mean_ci.c_str(), whole(r.session_median).c_str(),
            whole(r.session_p5).c_str(), whole(r.session_p95).c_str(), Fixed(coups_per_session, "%.1f").c_str(),
            fair.c_str());
        out += line;
    }
    out += '\n';
    out += ComparisonNote(rows);
}

namespace {

// The characters of UTF-8 text (not its bytes).
std::size_t Characters(std::string_view text) {
    // Counts the bytes that begin a character, by the same mask as PadRight.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// `text` padded with blanks to `width` characters on the left.
std::string PadLeft(std::string_view text, std::size_t width) {
    // As in PadRight, longer text is returned whole and pushes the rest of the line to the right.
    const std::size_t characters = Characters(text);
    std::string padded;
    if (characters < width) padded.assign(width - characters, ' ');
    padded += text;
    return padded;
}

// One setting of a row in short words: "Stop 1159", "gleich+größer".
struct SettingWord {
    const char* label;
    std::string (*text)(const Row&);
};
// The order here is the order of the settings in the line "Alle Läufe" and in the column
// "Einstellung". The expectation passes through SafeEcho with a length limit, since its name can
// come from a file that was read in.
const SettingWord kSettingWords[] = {
    {"Start", [](const Row& r) { return "Start " + r.game_start; }},
    {"Ende", [](const Row& r) { return "Ende " + r.game_end; }},
    {"Stop", [](const Row& r) { return "Stop " + r.stop; }},
    {"Grenze", [](const Row& r) { return "Grenze " + r.loss_limit; }},
    {"Vergleich", [](const Row& r) { return r.gates; }},
    {"Satz", [](const Row& r) { return r.placement; }},
    {"Erwartung", [](const Row& r) { return "Erwartung " + SafeEcho(r.expected, kArgumentEchoLimit); }},
    {"Abend", [](const Row& r) { return "Abend " + r.session; }},
};

// An amount with one decimal, thousands dots and its sign: "+1.234,5", "-56,0", "0,0".
std::string Signed(const std::optional<double>& value) {
    if (!value) return "-";
    // The sign is set after rounding: 0.04 becomes "0,0" and gets no plus, 0.06 becomes "+0,1".
    std::string text = output::GermanGrouped(*value, 1);
    if (*value > 0 && text != "0,0") text.insert(0, "+");
    return text;
}

// A column of the table: its name for --spalten, its heading, its width, and its text for a row
// of the given rank. Numbers are right-aligned, words left-aligned.
struct Column {
    // `width` is a minimum, as WriteTable widens a column to its heading. `text` may be null for a
    // column that WriteTable fills itself.
    std::string_view name;
    std::string_view heading;
    std::size_t width;
    bool right;
    std::string (*text)(const Row&, std::size_t rank);
};

// This table defines which names ParseColumns accepts; the order of the output comes from the
// chosen list instead. A new entry also has to be added to kColumnNames, which is a separate text.
const Column kColumns[] = {
    {"rang", "Rang", 4, true, [](const Row&, std::size_t rank) { return std::to_string(rank); }},
    {"lauf", "Lauf", 6, true, [](const Row& r, std::size_t) { return std::to_string(r.run); }},
    {"einstellung", "Einstellung", 0, false, nullptr},  // the settings that differ: set per table
    {"spielstart", "Start", 5, true, [](const Row& r, std::size_t) { return r.game_start; }},
    {"spielende", "Ende", 5, true, [](const Row& r, std::size_t) { return r.game_end; }},
    {"stop", "Stop", 5, true, [](const Row& r, std::size_t) { return r.stop; }},
    {"verlustgrenze", "Grenze", 7, true, [](const Row& r, std::size_t) { return r.loss_limit; }},
    {"vergleich", "Vergleich", 21, false, [](const Row& r, std::size_t) { return r.gates; }},
    {"satz", "Satz", 9, false, [](const Row& r, std::size_t) { return r.placement; }},
    {"erwartung", "Erwartung", 12, false,
     [](const Row& r, std::size_t) { return output::html::Shortened(SafeEcho(r.expected, kArgumentEchoLimit), 12); }},
    {"sitzung", "Abend", 7, false, [](const Row& r, std::size_t) { return r.session; }},
    {"coups", "Coups", 10, true, [](const Row& r, std::size_t) { return Thousands(r.coups); }},
    {"einsatz", "Einsatz", 11, true, [](const Row& r, std::size_t) { return Thousands(r.units_staked); }},
    {"netto", "Netto", 10, true, [](const Row& r, std::size_t) { return Thousands(r.net); }},
    {"rendite", "Rendite %", 9, true, [](const Row& r, std::size_t) { return Percent(r.rate); }},
    {"drawdown", "Drawdown", 9, true, [](const Row& r, std::size_t) { return Thousands(r.max_drawdown); }},
    {"serie", "Serie", 6, true, [](const Row& r, std::size_t) { return Thousands(r.longest_dry); }},
    {"p", "p", 8, true, [](const Row& r, std::size_t) { return PValue(r.p) + (r.meaningful() || !r.p ? "" : "*"); }},
    {"basis-p", "Basis p", 8, true, [](const Row& r, std::size_t) { return PValue(r.baseline_p); }},
    {"abende", "Abende", 7, true, [](const Row& r, std::size_t) { return Thousands(r.sessions()); }},
    {"gewonnen", "gewonnen % (95 %)", 18, true,
     [](const Row& r, std::size_t) {
         // The share and both bounds are none together when there were no evenings, so testing the
         // share is enough before the bounds are read.
         const Share won = WilsonShare(r.sessions_won, r.sessions());
         if (!won.share) return std::string("-");
         return Fixed(*won.share * 100, "%.1f") + " (" + Fixed(*won.low * 100, "%.1f") + "–" +
                Fixed(*won.high * 100, "%.1f") + ")";
     }},
    {"netto-abend", "Netto/Abend", 11, true, [](const Row& r, std::size_t) { return Signed(r.session_mean); }},
    {"netto-1000", "je 1.000 C.", 11, true,
     [](const Row& r, std::size_t) {
         // The same figure as in the note below the table, guarded here because a row without
         // coups can still be listed.
         return r.coups > 0 ? Signed(1000.0 * static_cast<double>(r.net) / static_cast<double>(r.coups))
                            : std::string("-");
     }},
    {"e", "E", 8, true, [](const Row& r, std::size_t) { return Evidence(r.log_evidence); }},
    {"urteil", "Urteil", 6, false,
     [](const Row& r, std::size_t) { return r.staked_coups > 0 ? YesNo(r.significant) : std::string("-"); }},
};

constexpr std::size_t kWidestSettings = 28;  // so that the narrow table stays within 100 columns

}  // namespace

// Shown in the message for an unknown column. It repeats the names in kColumns in the same order
// and must be kept in step by hand.
const std::string_view kColumnNames =
    "rang, lauf, einstellung, spielstart, spielende, stop, verlustgrenze, vergleich, satz, erwartung, sitzung, "
    "coups, einsatz, netto, rendite, drawdown, serie, p, basis-p, abende, gewonnen, netto-abend, netto-1000, e, "
    "urteil";

// The columns "einstellung" and "gewonnen" bring together what the wide table spreads over several
// columns, which keeps this one narrow.
TableColumns NarrowColumns() {
    return {false, {"rang", "einstellung", "abende", "gewonnen", "netto-abend", "netto-1000", "e", "urteil"}};
}

// The list of names stays empty because WriteTable hands over to the wide table before it would
// look at it.
TableColumns WideColumns() { return {true, {}}; }

// Reads a comma-separated list and keeps its order and repetitions. Names must match exactly,
// without blanks around them: "rang, e" fails at " e". On failure the result is none and `problem`
// holds the reason; on success `problem` is not touched.
std::optional<TableColumns> ParseColumns(std::string_view list, std::string& problem) {
    TableColumns columns;
    for (std::size_t begin = 0;;) {
        // Without a further comma find gives npos, which min turns into the end of the list. For
        // "rang," the second pass begins at the end, where substr still yields an empty name, so a
        // trailing comma is reported as an empty entry and so is an empty list.
        const std::size_t comma = std::min(list.find(',', begin), list.size());
        const std::string_view name = list.substr(begin, comma - begin);
        const bool known =
            std::any_of(std::begin(kColumns), std::end(kColumns), [name](const Column& c) { return c.name == name; });
        if (!known) {
            problem = name.empty()
                          ? "leerer Eintrag"
                          : "'" + SafeEcho(name, kArgumentEchoLimit) + "' ist keine von " + std::string(kColumnNames);
            return std::nullopt;
        }
        columns.names.emplace_back(name);
        if (comma == list.size()) break;
        begin = comma + 1;
    }
    return columns;
}

// Splits the settings into those that all rows share and those that differ, by comparing each with
// the first row. For no rows at all nothing is shared and `varying` answers "wie oben".
SettingWords DescribeSettings(const std::vector<Row>& rows) {
    SettingWords words;
    std::vector<const SettingWord*> varying;
    for (const SettingWord& word : kSettingWords) {
        const bool differs = std::any_of(rows.begin(), rows.end(),
                                         [&](const Row& r) { return word.text(r) != word.text(rows.front()); });
        if (differs) {
            varying.push_back(&word);
        } else if (!rows.empty()) {
            words.shared += (words.shared.empty() ? "" : ", ") + word.text(rows.front());
        }
    }
    // The list is captured by value and its pointers lead to the static kSettingWords, so the
    // function can be used after this call has returned and for rows other than the ones it was
    // built from.
    words.varying = [varying](const Row& r) {
        std::string text;
        for (const SettingWord* word : varying) text += (text.empty() ? "" : " · ") + word->text(r);
        return text.empty() ? std::string("wie oben") : text;
    };
    return words;
}

void WriteTable(std::string& out, const std::vector<Row>& rows, const TableColumns& columns) {
    if (columns.wide) {
        WriteWideTable(out, rows);
        return;
    }
    // The settings that differ between the rows go into the column "Einstellung"; those every row
    // shares into one line above the table.
    const SettingWords words = DescribeSettings(rows);
    const std::string& shared = words.shared;
    const auto& setting = words.varying;
    // Follows the order of the names and not that of kColumns. A name without a column adds
    // nothing here; ParseColumns has reported it before.
    std::vector<const Column*> chosen;
    for (const std::string& name : columns.names) {
        for (const Column& c : kColumns) {
            if (c.name == name) chosen.push_back(&c);
        }
    }
    const bool has_setting =
        std::any_of(chosen.begin(), chosen.end(), [](const Column* c) { return c->name == "einstellung"; });
    // The column grows with its longest text, from the 11 characters of its heading up to
    // kWidestSettings; longer texts are shortened in `cell`.
    std::size_t setting_width = std::string_view("Einstellung").size();
    if (has_setting) {
        for (const Row& r : rows) setting_width = std::max(setting_width, Characters(setting(r)));
        setting_width = std::min(setting_width, kWidestSettings);
    }
    // Printed with the column "Einstellung" alone, as the two belong together: the column leaves
    // out exactly what this line names.
    if (has_setting && !shared.empty()) out += "Alle Läufe: " + shared + "\n";
    // Brings one text to the width of its column, for the heading as well as for the rows, so both
    // always align.
    const auto cell = [&](const Column& c, const std::string& text) {
        if (c.name == "einstellung") return PadRight(output::html::Shortened(text, setting_width), setting_width);
        // size() counts bytes, which equals characters because the headings are plain ASCII. A
        // heading with an umlaut would widen its column by one.
        const std::size_t width = std::max(c.width, c.heading.size());
        if (!c.right) return PadRight(text, width);
        // This table pads by characters, so a negative number takes the minus sign people read;
        // a lone "-" is a figure there is none of.
        if (text.size() > 1 && text.front() == '-') return PadLeft("\u2212" + text.substr(1), width);
        return PadLeft(text, width);
    };
    std::string line;
    for (const Column* c : chosen) line += (line.empty() ? "" : " ") + cell(*c, std::string(c->heading));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
    std::size_t rank = 0;
    for (const Row& r : rows) {
        ++rank;
        line.clear();
        for (const Column* c : chosen) {
            // "einstellung" has a null function pointer in kColumns, so it must be taken from
            // `setting` before `text` could be called.
            const std::string text = c->name == "einstellung" ? setting(r) : c->text(r, rank);
            line += (line.empty() ? "" : " ") + cell(*c, text);
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
    out += '\n';
    out += ComparisonNote(rows);
}

// Appends the header and one line per row in the newest layout. Figures derived from others, such
// as the number of sessions, and the verdict are written for readers of the file; ReadCsv does not
// take them back, so rows read in need AdjustHolm again.
void WriteCsv(std::string& out, const std::vector<Row>& rows) {
    out.append(kCsvHeader);
    out.push_back('\n');
    for (const Row& r : rows) {
        // The position in this array is the field number ReadCsv uses. One value too many does not
        // compile, but one too few would leave the last fields empty without any message, so a new
        // column needs kCsvFields, the header and this list changed together.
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
                                                Whole(r.session_median),
                                                Whole(r.session_p5),
                                                Whole(r.session_p95),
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
        // Separators go between the fields, so the line has no trailing semicolon that SplitCsv
        // would count as a further field.
        for (std::size_t i = 0; i < kCsvFields; ++i) {
            if (i > 0) out.push_back(';');
            output::AppendCsvField(out, fields[i]);
        }
        out.push_back('\n');
    }
}

// Writes inputs, summary and rows as one document. The ordered JSON type keeps the keys in the
// order given here. Like the tables it relies on the verdicts AdjustHolm has set, and the note is
// the same text that ends the table.
void WriteJson(std::string& out, const std::vector<Row>& rows, const ResultInputs& inputs) {
    using Json = nlohmann::ordered_json;
    Json files = Json::array();
    for (std::size_t i = 0; i < inputs.files.size(); ++i) {
        Json file = {{"name", inputs.files[i]}};
        // `spins` runs parallel to `files` but may be shorter; a file without a count then has no
        // such key instead of a made-up 0.
        if (i < inputs.spins.size()) file["spins"] = inputs.spins[i];
        files.push_back(std::move(file));
    }
    // Both branches return a Json, so that a missing number becomes null and the key itself stays
    // in the document.
    const auto optional_number = [](const auto& value) { return value ? Json(*value) : Json(nullptr); };
    const Comparison c = Compare(rows);
    Json document = {
        {std::string(output::kFormatKey), output::kFormatVersion},
        {"programm", "tovelmark-backtest"},
        {"eingaben",
         {{inputs.merged ? "csvDateien" : "dateien", files},
          {"zufall", optional_number(inputs.random_spins)},
          {"seed", optional_number(inputs.seed)},
          {"zufallsbasis", inputs.replicates},
          {"shard", {{"teil", inputs.shard}, {"von", inputs.shards}}},
          {"rasterLaeufe", inputs.grid_runs},
          {"einstellungen", inputs.kept_settings ? Json(*inputs.kept_settings) : Json(nullptr)}}},
        {"zusammenfassung",
         {{"laeufe", rows.size()},
          {"mitEinsatz", c.staked},
          {"signifikant", c.significant},
          {"verschiedeneErgebnisse", c.staked_results},
          {"verschiedeneSignifikant", c.significant_results},
          {"bonferroniUeber", c.grid_runs},
          {"eWertMittel", c.mean_evidence},
          {"rasterBesser", c.any},
          {"verglichen", c.compared},
          {"durchZufallErwartet", c.by_chance},
          {"pUnter5Prozent", c.raw},
          {"holmUnter5Prozent", c.holm},
          {"mitRegel", c.with_rule},
          {"hinweis", ComparisonNote(rows)}}},
    };
    Json list = Json::array();
    const auto optional = [](const auto& value) { return value ? Json(*value) : nullptr; };
    for (const Row& r : rows) {
        // The shares and their bounds are not kept in the row and are computed here from the
        // counts, as the tables do.
        const Share won = WilsonShare(r.sessions_won, r.sessions());
        const Share fair_won = WilsonShare(r.baseline_won, r.baseline_sessions);
        // A ratio over nothing is none and becomes null, not 0 and not a division by zero.
        const auto ratio = [](std::int64_t a, std::int64_t b) {
            return b > 0 ? std::optional<double>(static_cast<double>(a) / static_cast<double>(b)) : std::nullopt;
        };
        const std::optional<double> coups_per_session = ratio(r.coups, r.sessions());
        const std::optional<double> fair_mean = ratio(r.baseline_net, r.baseline_sessions);
        // Start, end and limits are text in the row but numbers here, with null for a limit that
        // is off.
        list.push_back({{"lauf", r.run},
                        {"spielstart", IntegerOrText(r.game_start)},
                        {"spielende", IntegerOrText(r.game_end)},
                        {"stop", LimitJson(r.stop)},
                        {"verlustgrenze", LimitJson(r.loss_limit)},
                        {"vergleich", r.gates},
                        {"satz", r.placement},
                        {"erwartung", r.expected},
                        {"coups", r.coups},
                        {"coupsMitEinsatz", r.staked_coups},
                        {"einsatz", r.units_staked},
                        {"gewinn", r.units_won},
                        {"netto", r.net},
                        {"rendite", optional(r.rate)},
                        {"kiUnten", optional(r.low)},
                        {"kiOben", optional(r.high)},
                        {"hausvorteilImKi", optional(r.edge_inside())},
                        {"maxDrawdown", r.max_drawdown},
                        {"laengsteSerieOhneGewinn", r.longest_dry},
                        {"stopps", r.stops},
                        {"verlustgrenzeErreicht", r.loss_limits},
                        {"kiAussagekraeftig", r.meaningful()},
                        {"z", optional(r.z)},
                        {"p", optional(r.p)},
                        {"pExakt", r.exact},
                        {"pHolm", optional(r.p_holm)},
                        {"zufallsbasisP", optional(r.baseline_p)},
                        {"zufallslaeufe", r.baseline_runs},
                        {"sitzung", r.session},
                        {"sitzungen", r.sessions()},
                        {"sitzungenGewonnen", r.sessions_won},
                        {"sitzungenVerloren", r.sessions_lost},
                        {"sitzungenOffen", r.sessions_open},
                        {"anteilGewonnen", optional(won.share)},
                        {"anteilGewonnenKiUnten", optional(won.low)},
                        {"anteilGewonnenKiOben", optional(won.high)},
                        {"nettoJeSitzung", optional(r.session_mean)},
                        {"nettoJeSitzungKiUnten", optional(r.session_low)},
                        {"nettoJeSitzungKiOben", optional(r.session_high)},
                        {"sitzungsnettoMedian", optional(r.session_median)},
                        {"sitzungsnetto5", optional(r.session_p5)},
                        {"sitzungsnetto95", optional(r.session_p95)},
                        {"coupsJeSitzung", optional(coups_per_session)},
                        {"eWertLn", r.log_evidence},
                        {"signifikant", r.significant},
                        {"laeufeImRaster", GridRuns(rows)},
                        {"zufallsbasisSitzungen", r.baseline_sessions},
                        {"zufallsbasisAnteilGewonnen", optional(fair_won.share)},
                        {"zufallsbasisNettoJeSitzung", optional(fair_mean)}});
    }
    // Added last, so the rows follow the inputs and the summary in the output.
    document["laeufe"] = std::move(list);
    // Indents by one blank and writes umlauts as they are. Names taken from files or arguments may
    // hold invalid UTF-8; `replace` puts the replacement character there, where the default
    // handler would throw and lose the whole document.
    out += document.dump(1, ' ', false, Json::error_handler_t::replace);
    out.push_back('\n');
}

// Reads rows of five layouts, told apart by their number of fields, and fills in what an older one
// lacks. The first line that does not fit throws an InputError with its number, so no partial list
// is returned. The rows come back unjoined and without a verdict: CombineParts and AdjustHolm are
// the next steps.
std::vector<Row> ReadCsv(std::istream& in, const std::string& name) {
    std::vector<Row> rows;
    LineInput input(in, kResultCsvLimits);
    std::string_view line;
    // Counts headers and empty lines too, as `continue` still runs the increment, so messages name
    // the line an editor shows. After the loop it stands at the line that could not be read.
    std::uint64_t number = 1;
    for (; input.Next(line); ++number) {
        // A file with Windows line ends leaves a carriage return here, which would otherwise
        // become part of the last field.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.starts_with("Lauf;")) continue;  // a header, also of an older result
        const std::vector<std::string> f = SplitCsv(line);
        Row r;
        // Each flag includes the newer layouts: a row of 48 fields is not seeded but has sessions,
        // the test and the loss limit. A condition on one flag thus covers all later layouts as
        // well.
        const bool seeded = f.size() == kCsvFields;
        const bool sessions = seeded || f.size() == kCsvFieldsBeforeTheSeed;
        const bool tested = sessions || f.size() == kCsvFieldsBeforeSessions;
        const bool limited = tested || f.size() == kCsvFieldsBeforeTheTest;
        // The signed counterpart of OptionalWhole, needed because the net of a session can be
        // negative.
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
        // The number of fields is tested first and && stops at the first failure, so no index goes
        // beyond the fields there are: the shortest layout has 19, up to f[18], and each group of
        // later fields is read behind its own flag.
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
        // `!ok` comes first for the same reason: the settings may be indexed once the number of
        // fields is known to fit. They are checked here because they stay text in the row and no
        // parser has seen them yet.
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
        // An empty field or "nein" gives false, so a row without a p is not marked as exact.
        r.exact = tested && f[23] == "ja";
        r.session = sessions ? f[28] : SessionName(SessionRule{});
        r.p_holm.reset();  // the adjustment belongs to the rows ranked together
        if (tested && !sessions && r.baseline_runs > 0 && r.baseline_p) {
            // A whole result of before: all R replicates, and p = (1 + #≥) / (R + 1) holds the count.
            const double as_high = std::round(*r.baseline_p * static_cast<double>(r.baseline_runs + 1)) - 1;
            SetBaseline(r, r.baseline_runs, 0, r.baseline_runs, static_cast<std::int64_t>(std::max(as_high, 0.0)));
        }
        // The replicates played must lie within the planned ones and can't be fewer than those
        // that came out as high. With 1000 planned, a part of 500 may start at 500 but not at 600.
        // The start is compared with a difference because the sum of two large numbers from the
        // file could overflow; the tests before it ensure that the difference is not negative.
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
    // Next also returns false when it gives up, so the reason has to be asked for here. Without
    // this a file cut short by an error or a limit would pass for a complete result with fewer
    // rows.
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
