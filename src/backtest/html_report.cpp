/*
 * Builds the HTML report of a sweep in two stages. ReplayForReport plays the best runs again on
 * several threads, because the ranked rows hold only end figures and not the course over the
 * coups; the evenings' nets for the comparison come from the figures already at hand where
 * possible. WriteHtmlReport then turns rows, inputs and the optional curves into sections of one
 * document and appends it to the output. Both take the rows in rank order, best first, and without
 * curves the affected charts give way to a sentence.
 */
#include "backtest/html_report.h"

#include <algorithm>
#include <cmath>

#include "backtest/comparison.h"
#include "backtest/statistics.h"
#include "backtest/thread_pool.h"
#include "output/html_report.h"

namespace tovelmark::backtest {

namespace {

namespace html = output::html;

constexpr std::size_t kMostBars = 40;       // settings in the chart of shares won
constexpr std::size_t kCoursePoints = 400;  // points of a curve over the coups
// The most bins a histogram of evening nets gets; rounding the width up to a whole number often
// leaves fewer.
constexpr std::size_t kBins = 30;
constexpr double kLowestDrawnLog10 = -10;  // E below 10^−10 is drawn at it

// Whether a row holds the default settings (the window's, with the sweep's evening rule).
bool IsStandard(const Row& row) {
    const Grid defaults;
    // Going through MakeRow puts the defaults into the same form as the rows, so the fields
    // compare directly. Run number 0 and the empty figures are placeholders that take no part in
    // the comparison.
    const Row standard = MakeRow(0, defaults.At(0), RunFigures{});
    return row.game_start == standard.game_start && row.game_end == standard.game_end && row.stop == standard.stop &&
           row.loss_limit == standard.loss_limit && row.gates == standard.gates &&
           row.placement == standard.placement && row.expected == standard.expected && row.session == standard.session;
}

// A run played once more, its net and E sampled at about kCoursePoints coups. E is the e-value as
// the run is judged (StoppedEvidence at `log_threshold`), so the curve ends where the table's E is.
ReportRun Course(const Settings& settings, const std::vector<Permanence>& permanences, double log_threshold) {
    std::uint64_t coups = 0;
    for (const Permanence& p : permanences) coups += p.spins.size();
    // 100,000 coups give a step of 250 and 400 samples. The division rounds down, so 799 coups
    // give step 1 and 799 samples, almost twice the target. Below 400 coups the maximum keeps the
    // step from being 0, which the modulo below could not take.
    const std::uint64_t step = std::max<std::uint64_t>(1, coups / kCoursePoints);
    ReportRun run;
    // Both curves start before the first coup: net 0 and E = 1, whose logarithm is 0.
    run.net.emplace_back(0, 0);
    run.log10_evidence.emplace_back(0, 0);
    const RunFigures figures =
        PlayRun(settings, permanences, nullptr, TableModel::Kernel, nullptr, [&](const RunFigures& f) {
            const auto coup = static_cast<std::uint64_t>(f.coups);
            // The last coup is sampled even when it is no multiple of the step, so that the curve
            // reaches the end of the run.
            if (coup % step != 0 && coup != coups) return;
            run.net.emplace_back(static_cast<double>(coup), static_cast<double>(f.net()));
            // The evidence is kept as a natural logarithm; dividing by ln 10 gives the log10 scale
            // of the chart.
            run.log10_evidence.emplace_back(static_cast<double>(coup),
                                            StoppedEvidence(f.log_peak, f.log_wealth, log_threshold) / std::log(10.0));
        });
    run.session_nets = figures.session_nets;
    return run;
}

std::string Whole(std::int64_t value) { return html::Number(static_cast<double>(value), 0); }

std::string SignedNumber(const std::optional<double>& value, int decimals) {
    if (!value) return "–";
    std::string text = html::Number(*value, decimals);
    // The plus sign depends on the rounded text as well as on the value: 0.04 at one decimal
    // prints as zero and gets no sign.
    return *value > 0 && text.find_first_not_of("0,.") != std::string::npos ? "+" + text : text;
}

std::string PercentText(const std::optional<double>& share) {
    // Takes a fraction, so 0.125 becomes 12.5 percent; a missing share becomes a dash.
    return share ? html::Number(100 * *share, 1) + " %" : "–";
}

// Takes the natural logarithm of E. From a million on it prints a power of ten, so 23.03 becomes
// 10^10.0. This also avoids std::exp for large values, which overflows a double from about 710.
std::string EvidenceText(double log_evidence) {
    if (log_evidence < std::log(1e6)) return html::Number(std::exp(log_evidence), 2);
    return "10^" + html::Number(log_evidence / std::log(10.0), 1);
}

// The bins of the evening nets of both runs: kBins of equal whole width over all nets.
std::vector<double> Edges(const std::vector<const ReportRun*>& runs) {
    std::int64_t low = 0;
    std::int64_t high = 0;
    bool any = false;
    for (const ReportRun* r : runs) {
        if (r->session_nets.empty()) continue;
        // session_nets is ordered by net, so its first and last keys are the run's lowest and
        // highest. `any` makes the first run with evenings set both bounds; otherwise the initial
        // 0 would stretch the range to include zero.
        low = any ? std::min(low, r->session_nets.begin()->first) : r->session_nets.begin()->first;
        high = any ? std::max(high, r->session_nets.rbegin()->first) : r->session_nets.rbegin()->first;
        any = true;
    }
    // No evenings at all give no edges; the caller must check for that before it calls Counts.
    if (!any) return {};
    // The width is the span divided by kBins, rounded down, plus 1. Nets from -100 to 200 give 330
    // / 30 = 11, and 28 bins from -100 to 208. If all nets are equal, there is one bin of width 1.
    const std::int64_t width =
        std::max<std::int64_t>(1, (high - low + static_cast<std::int64_t>(kBins)) / static_cast<std::int64_t>(kBins));
    std::vector<double> edges;
    for (std::int64_t e = low; e <= high + width; e += width) {
        edges.push_back(static_cast<double>(e));
        // The last edge is the first one above `high`, so that the highest net falls inside the
        // last bin and not on its border.
        if (e > high) break;
    }
    return edges;
}

// Needs at least two edges; with none, size() - 1 would wrap around.
std::vector<double> Counts(const ReportRun& run, const std::vector<double>& edges) {
    std::vector<double> counts(edges.size() - 1, 0);
    for (const auto& [net, evenings] : run.session_nets) {
        // upper_bound finds the first edge above the net, and the bin starts one edge earlier, so
        // a net on an edge belongs to the bin on its right. With edges -100, -89, -78, a net of
        // -89 goes to bin 1. The clamps below only matter for nets outside the edges.
        const auto at = std::upper_bound(edges.begin(), edges.end(), static_cast<double>(net));
        const auto bin = static_cast<std::size_t>(std::max<std::ptrdiff_t>(at - edges.begin() - 1, 0));
        // An entry stands for all evenings that ended at this net, so its count is added, not 1.
        counts[std::min(bin, counts.size() - 1)] += static_cast<double>(evenings);
    }
    return counts;
}

}  // namespace

// `figures` holds consecutive runs starting at `first_run`, and the ranked rows must come from
// that range, because figures are looked up by run number minus `first_run`. `ranked` must stay
// unchanged during the call, as pointers into it are kept.
ReportCurves ReplayForReport(const Grid& grid, std::uint64_t first_run, const std::vector<RunFigures>& figures,
                             const std::vector<Row>& ranked, const std::vector<Permanence>& permanences,
                             unsigned threads) {
    ReportCurves curves;
    std::vector<const Row*> top;
    for (const Row& r : ranked) {
        // Runs that never staked have no course worth drawing and are skipped, so the first entry
        // can be a row other than the first in rank.
        if (r.staked_coups > 0 && top.size() < kReportedCourses) top.push_back(&r);
    }
    const SettingWords words = DescribeSettings(ranked);
    // Sized before the threads start: each task then writes only its own element and nothing is
    // reallocated, so no lock is needed.
    curves.top.resize(top.size());
    const auto standard_row = std::find_if(ranked.begin(), ranked.end(), IsStandard);
    const bool play_standard = standard_row == ranked.end();
    // One extra task plays the default settings when no ranked row has them. It is the only task
    // that writes curves.standard.
    ParallelFor(top.size() + (play_standard ? 1 : 0), threads, [&](std::size_t k) {
        if (k < top.size()) {
            // The threshold counts the whole grid, even if `ranked` covers only some of its runs,
            // so that E stops where the verdict puts it.
            curves.top[k] = Course(grid.At(top[k]->run), permanences, VerdictThreshold(grid.size()));
            curves.top[k].run = top[k]->run;
            curves.top[k].label = "Lauf " + std::to_string(top[k]->run) + ": " + words.varying(*top[k]);
        } else {
            const Grid defaults;  // the settings point into it
            ReportRun standard;
            standard.session_nets = PlayRun(defaults.At(0), permanences).session_nets;
            standard.label = "Standard des Fensters (nicht im Raster)";
            curves.standard = std::move(standard);
        }
    });
    // Takes the evening nets from figures already computed, without playing again. Net and
    // evidence curves stay empty, which is enough for the histogram.
    const auto nets_of = [&](const Row& row) {
        ReportRun r;
        r.run = row.run;
        r.session_nets = figures[row.run - first_run].session_nets;
        return r;
    };
    if (!top.empty()) {
        curves.best = nets_of(*top.front());
        curves.best->label = "Beste: Lauf " + std::to_string(top.front()->run);
    }
    // Exactly one source fills curves.standard: this block if the default settings were ranked,
    // the extra task above otherwise.
    if (!play_standard) {
        curves.standard = nets_of(*standard_row);
        curves.standard->label = "Standard des Fensters: Lauf " + std::to_string(standard_row->run);
    }
    return curves;
}

// `curves` may be null, as for results merged from CSV files. The text is appended to `out`, whose
// previous content stays.
void WriteHtmlReport(std::string& out, const std::vector<Row>& rows, const ResultInputs& inputs,
                     const ReportContext& context, const ReportCurves* curves) {
    html::Document doc("Backtest: " + std::to_string(rows.size()) +
                       (rows.size() == 1 ? " Einstellung" : " Einstellungen"));
    // Splits the settings into what all rows share, shown once among the inputs, and what varies,
    // which labels the single runs in charts and table.
    const SettingWords words = DescribeSettings(rows);
    const std::uint64_t m = GridRuns(rows);

    doc.Section("Ergebnis in einem Satz", "satz");
    const std::string note = ComparisonNote(rows);
    // Goes through the note line by line and relies on each line ending in a newline. The first
    // line becomes the highlighted verdict, the others plain paragraphs.
    for (std::size_t begin = 0, end; (end = note.find('\n', begin)) != std::string::npos; begin = end + 1) {
        if (begin == 0) {
            doc.Verdict(note.substr(begin, end - begin));
        } else {
            doc.Paragraph(note.substr(begin, end - begin));
        }
    }

    doc.Section("Eingaben", "eingaben");
    std::vector<std::pair<std::string, std::string>> facts;
    for (std::size_t i = 0; i < inputs.files.size(); ++i) {
        std::string value = inputs.files[i];
        // Spin counts and checksums are matched to the files by position; either list may be
        // shorter, and then that detail is left out for the remaining files.
        if (i < inputs.spins.size()) value += " · " + Whole(static_cast<std::int64_t>(inputs.spins[i])) + " Spins";
        if (i < context.checksums.size()) value += " · SHA-256 der Spins (eine Zahl je Zeile): " + context.checksums[i];
        facts.emplace_back(inputs.merged ? "CSV-Datei" : "Datei", value);
    }
    if (inputs.random_spins)
        facts.emplace_back("Fairer Kessel",
                           Whole(static_cast<std::int64_t>(*inputs.random_spins)) + " Spins (--zufall)");
    facts.emplace_back("Seed", inputs.seed ? std::to_string(*inputs.seed) : "– (kein fairer Kessel gespielt)");
    facts.emplace_back("Zufallsbasis", inputs.replicates > 0 ? Whole(static_cast<std::int64_t>(inputs.replicates)) +
                                                                   " faire Läufe je Einstellung"
                                                             : "keine");
    facts.emplace_back("Raster", Whole(static_cast<std::int64_t>(m)) + (m == 1 ? " Einstellung" : " Einstellungen"));
    if (!words.shared.empty()) facts.emplace_back("Allen gemeinsam", words.shared);
    if (!context.settings.empty()) facts.emplace_back("Aufruf", context.settings);
    if (inputs.kept_settings) facts.emplace_back("Einstellungen des Fensters", *inputs.kept_settings);
    facts.emplace_back("Programm", context.program);
    facts.emplace_back("Erstellt", context.date);
    doc.Facts(facts);

    doc.Section("Anteil gewonnener Abende", "anteil");
    std::vector<html::IntervalBar> bars;
    // Smallest upper end of the axis, so that shares near zero do not blow up the scale. The loop
    // raises it to the highest interval end, including those of the fair wheel.
    double most = 0.1;
    bool band = false;
    for (const Row& r : rows) {
        // The rows come in rank order, so the cut keeps the best; the caption says when rows were
        // left out.
        if (bars.size() == kMostBars) break;
        const Share won = WilsonShare(r.sessions_won, r.sessions());
        html::IntervalBar bar;
        bar.label = "Lauf " + std::to_string(r.run) + ": " + words.varying(r);
        bar.key = std::to_string(r.run);
        bar.value = won.share;
        bar.low = won.low;
        bar.high = won.high;
        // Without baseline evenings the bar gets no band. A single row with a band is enough to
        // switch the caption to the text that explains it.
        if (r.baseline_sessions > 0) {
            const Share fair = WilsonShare(r.baseline_won, r.baseline_sessions);
            bar.band_low = fair.low;
            bar.band_high = fair.high;
            band = true;
            most = std::max(most, fair.high.value_or(0));
        }
        most = std::max(most, won.high.value_or(0));
        bars.push_back(std::move(bar));
    }
    // Rounds up to the next tenth but not beyond 1: a highest end of 0.43 gives an axis up to 0.5.
    most = std::min(1.0, std::ceil(most * 10) / 10);
    doc.Figure(html::IntervalChart(bars, most, true),
               std::string("Anteil der Abende, die gewonnen endeten (Balken), mit 95-%-Intervall (Wilson, Striche)") +
                   (band ? "; grau: derselbe Anteil auf dem fairen Kessel (--zufallsbasis) mit seinem 95-%-Intervall"
                         : "; ohne --zufallsbasis kein Band des fairen Kessels") +
                   (rows.size() > kMostBars ? "; die ersten " + std::to_string(kMostBars) + " nach Rang" : "") + ".");

    doc.Section("Netto der Abende", "abende");
    if (curves && curves->best) {
        std::vector<const ReportRun*> both{&*curves->best};
        if (curves->standard) both.push_back(&*curves->standard);
        // Both runs are counted over the same edges; with edges of their own, their bars could not
        // be compared.
        const std::vector<double> edges = Edges(both);
        if (!edges.empty()) {
            std::vector<html::HistogramSeries> series;
            for (const ReportRun* r : both) series.push_back({r->label, Counts(*r, edges)});
            doc.Figure(html::Histogram(edges, series, "Netto eines Abends (Stücke)"),
                       "Wie oft ein Abend mit welchem Netto endete: die beste Einstellung und die Standardeinstellung "
                       "des Fensters.");
        }
    } else {
        doc.Paragraph(
            "Ohne die gespielten Läufe (etwa nach --merge) gibt es diese Verteilung nicht; die Tabelle "
            "nennt Median, 5-%- und 95-%-Punkt.");
    }

    doc.Section("Netto und E über die Coups", "verlauf");
    if (curves && !curves->top.empty()) {
        std::vector<html::Curve> nets;
        std::vector<html::Curve> evidence;
        for (const ReportRun& r : curves->top) {
            nets.push_back({r.label, std::to_string(r.run), r.net});
            // A bettor far below the threshold near the run's end stakes more and mostly loses it:
            // E can end at 10^−100. Drawn at the floor below it, so the threshold stays readable.
            auto points = r.log10_evidence;
            for (auto& point : points) point.second = std::max(point.second, kLowestDrawnLog10);
            evidence.push_back({r.label, std::to_string(r.run), std::move(points)});
        }
        doc.Figure(html::LineChart(nets, std::nullopt, "", "Coups", "Netto (Stücke)"),
                   "Das Netto, über die Coups aller Dateien summiert, der besten Einstellungen.");
        // The curves are in log10, so the threshold must be too: 100 settings at the 5 % level
        // give 2000, drawn at about 3.3.
        const double threshold = std::log10(static_cast<double>(m) / kVerdictLevel);
        doc.Figure(
            html::LineChart(evidence, threshold, "Schwelle " + html::Number(static_cast<double>(m) / kVerdictLevel, 0),
                            "Coups", "log10 E"),
            "E (das Vermögen des Wettenden, der an der Schwelle aufhört, logarithmisch) über die Coups; die "
            "gestrichelte Linie ist die Schwelle m/5 %: ein Lauf, der sie erreicht und am Ende besser als der "
            "Hausvorteil abschneidet, gilt als signifikant. Weit unter der Schwelle setzt der Wettende gegen "
            "Ende mehr; E unter 10⁻¹⁰ ist am unteren Rand (−10) gezeichnet.");
    } else {
        doc.Paragraph("Ohne die gespielten Läufe (etwa nach --merge) gibt es diese Verläufe nicht.");
    }

    doc.Section("Alle Einstellungen", "tabelle");
    // The columns and the cells built below match by position only, 15 each, so a change to one
    // needs the same change in the other. The flag is true for the columns whose cells carry a
    // number.
    const std::vector<html::TableColumn> columns = {
        {"Rang", true},     {"Lauf", true},        {"Einstellung", false},   {"Abende", true}, {"gewonnen %", true},
        {"95-%-KI", false}, {"Netto/Abend", true}, {"je 1.000 Coups", true}, {"E", true},      {"Urteil", false},
        {"Netto", true},    {"Coups", true},       {"Drawdown", true},       {"p", true},      {"Basis p", true},
    };
    std::vector<std::vector<html::TableCell>> cells;
    // The rank is the position in `rows`, so rows with equal figures still get different ranks.
    std::size_t rank = 0;
    for (const Row& r : rows) {
        const Share won = WilsonShare(r.sessions_won, r.sessions());
        // A net of -270 over 10,000 coups gives -27. A run without coups has no rate and shows a
        // dash instead of dividing by zero.
        const std::optional<double> per_thousand =
            r.coups > 0 ? std::optional<double>(1000.0 * static_cast<double>(r.net) / static_cast<double>(r.coups))
                        : std::nullopt;
        // Keeps the raw value beside its text, since texts such as "10^12,3" or "<0,0001" do not
        // order like numbers.
        const auto number = [](std::optional<double> v, std::string text) {
            return html::TableCell{std::move(text), v};
        };
        const auto p_text = [](const std::optional<double>& p) {
            if (!p) return std::string("–");
            // With four decimals a smaller p would be rounded to 0.0001 or 0, and a p of zero
            // would claim too much.
            return *p < 0.0001 ? std::string("<0,0001") : html::Number(*p, 4);
        };
        ++rank;
        // The evidence cell carries the logarithm as its value, which orders like E itself and
        // stays finite where E would overflow. In the verdict cell a run without stakes is named
        // as such before its significance is looked at.
        cells.push_back({
            number(static_cast<double>(rank), std::to_string(rank)),
            number(static_cast<double>(r.run), std::to_string(r.run)),
            {words.varying(r), std::nullopt},
            number(static_cast<double>(r.sessions()), Whole(r.sessions())),
            number(won.share, won.share ? html::Number(100 * *won.share, 1) : "–"),
            {won.low ? PercentText(won.low) + " bis " + PercentText(won.high) : "–", std::nullopt},
            number(r.session_mean, SignedNumber(r.session_mean, 1)),
            number(per_thousand, SignedNumber(per_thousand, 1)),
            number(r.log_evidence, EvidenceText(r.log_evidence)),
            {r.staked_coups > 0 ? (r.significant ? "schlägt den Hausvorteil" : "nein") : "kein Einsatz", std::nullopt},
            number(static_cast<double>(r.net), Whole(r.net)),
            number(static_cast<double>(r.coups), Whole(r.coups)),
            number(static_cast<double>(r.max_drawdown), Whole(r.max_drawdown)),
            number(r.tested_p(), p_text(r.tested_p())),
            number(r.baseline_p, p_text(r.baseline_p)),
        });
    }
    doc.Table("laeufe", columns, cells);
    doc.Paragraph(
        "E: das Vermögen eines Wettenden, der zu fairen Quoten auf die Zahlen des Laufs setzt; ein Lauf "
        "schlägt den Hausvorteil, wenn er am Ende besser als der Hausvorteil steht und e-BH über die " +
        Whole(static_cast<std::int64_t>(m)) + (m == 1 ? " Einstellung" : " Einstellungen") +
        " ihn annimmt (der beste ab E ≥ " + html::Number(static_cast<double>(m) / kVerdictLevel, 0) +
        "). p gilt nur ohne Stoppregel und Verlustgrenze. Mit Skripten sortiert ein Klick auf "
        "eine Spaltenüberschrift.");
    // Finish comes last, once every section has been added to the document.
    out += doc.Finish();
}

}  // namespace tovelmark::backtest
