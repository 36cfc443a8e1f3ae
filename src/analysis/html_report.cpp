/*
 * Turns finished analyses into one HTML document and computes no statistics of its own beyond
 * scaling values for the charts. The one-sentence results come first, then a table of inputs, then
 * a section per analysis with wheel, counts, tests and the table of p-values. Content is added to
 * a single document object in reading order, and the finished text is returned at the end.
 */
#include "analysis/html_report.h"

#include <algorithm>
#include <cmath>

#include "output/html_report.h"

namespace tovelmark::analysis {

namespace html = output::html;

namespace {

// On the −log10 axis this level lies at about 1.30, the right edge of the grey field.
constexpr double kTestLevel = 0.05;
constexpr double kMostShown = 6;  // −log10 p at the axis' end: p below 10^-6 reaches it

}  // namespace

std::string HtmlReport(const std::vector<ReportedAnalysis>& analyses, const ReportContext& context) {
    // The title names an analysis only when there is exactly one; none or several get the general
    // heading.
    html::Document doc(analyses.size() == 1 ? "Kesselanalyse: " + analyses.front().title : "Kesselanalyse");
    doc.Section("Ergebnis in einem Satz", "satz");
    for (const ReportedAnalysis& r : analyses) doc.Verdict(r.title + ": " + r.analysis.overall);

    doc.Section("Eingaben", "eingaben");
    std::vector<std::pair<std::string, std::string>> facts;
    for (const ReportedAnalysis& r : analyses) {
        std::string value = html::Number(static_cast<double>(r.analysis.spins), 0) + " Spins";
        if (!r.checksum.empty()) value += " · SHA-256 der Spins (eine Zahl je Zeile): " + r.checksum;
        facts.emplace_back(r.title, value);
    }
    // front() needs at least one analysis. The seed and runs of the first stand for the whole
    // report, so the analyses passed together should share them.
    if (!analyses.empty()) {
        const SimulationInfo& s = analyses.front().analysis.simulation;
        facts.emplace_back("Simulation", "fairer Kessel, Seed " + std::to_string(s.seed) + ", " +
                                             html::Number(s.runs, 0) + " Läufe");
    }
    if (!context.settings.empty()) facts.emplace_back("Aufruf", context.settings);
    facts.emplace_back("Programm", context.program);
    facts.emplace_back("Erstellt", context.date);
    doc.Facts(facts);

    for (std::size_t k = 0; k < analyses.size(); ++k) {
        const ReportedAnalysis& r = analyses[k];
        const Analysis& a = r.analysis;
        // Numbered by position from 1, so two analyses with the same title still get different
        // ids; the test table derives its id from this one.
        const std::string id = "auswertung-" + std::to_string(k + 1);
        doc.Section(r.title, id);
        doc.Verdict(a.overall);
        if (!a.few_spins_note.empty()) doc.Paragraph(a.few_spins_note);

        std::array<double, kPockets> z{};
        for (std::size_t n = 0; n < static_cast<std::size_t>(kPockets); ++n) z[n] = a.numbers[n].z;
        doc.Figure(html::WheelRing(kWheelOrder, z),
                   "Der Kessel in seiner Reihenfolge, jede Zahl nach ihrem z gefärbt: rot kam öfter, blau seltener "
                   "als erwartet; kräftig ab |z| = 3.");

        std::vector<html::ExpectedBar> bars;
        for (std::size_t n = 0; n < static_cast<std::size_t>(kPockets); ++n) {
            bars.push_back({std::to_string(n), static_cast<double>(a.counts[n])});
        }
        // 1.96 standard deviations on either side hold about 95 % of a normal law. The lower end
        // is cut at 0 because a count cannot be negative: expectation 2 with spread 1.4 gives 0 to
        // 4.74.
        const double band = 1.96 * a.count_spread;
        doc.Figure(html::ExpectationChart(bars, a.expected, std::max(0.0, a.expected - band), a.expected + band),
                   "Wie oft jede Zahl kam; gestrichelt die Erwartung n/37 = " + html::Number(a.expected, 1) +
                       ", grau das Band, in dem auf einem fairen Kessel 95 % der Anzahlen einer Zahl liegen (" +
                       html::Number(std::max(0.0, a.expected - band), 1) + " bis " +
                       html::Number(a.expected + band, 1) + "); rot: außerhalb.");

        std::vector<html::IntervalBar> tests;
        for (const Verdict& v : a.verdicts) {
            html::IntervalBar bar;
            bar.label = v.test;
            bar.key = v.test;
            // The inner bound keeps a p of 0 from becoming infinite, the outer one stops the bar
            // at the axis' end: p = 0.01 gives 2, p = 0 gives 300 and is drawn as 6.
            bar.value = std::min(-std::log10(std::max(v.p_holm, 1e-300)), kMostShown);
            bar.band_low = 0;
            bar.band_high = -std::log10(kTestLevel);
            tests.push_back(std::move(bar));
        }
        doc.Figure(html::IntervalChart(tests, kMostShown, false),
                   "Die Tests mit ihrem p nach Holm, als −log10 p: je länger der Balken, desto kleiner p. Ein Balken, "
                   "der über das graue Feld hinausreicht, hat p (Holm) unter 5 %.");
        const std::vector<html::TableColumn> columns = {
            {"Test", false}, {"p", true}, {"p (Holm)", true}, {"Befund", false}};
        std::vector<std::vector<html::TableCell>> rows;
        for (const Verdict& v : a.verdicts) {
            // The p cells carry the raw number beside the formatted text; the cells with words
            // carry none.
            rows.push_back({{v.test, std::nullopt},
                            {FormatP(v.p), v.p},
                            {FormatP(v.p_holm), v.p_holm},
                            {v.text, std::nullopt}});
        }
        doc.Table(id + "-tests", columns, rows);
    }
    return doc.Finish();
}

}  // namespace tovelmark::analysis
