/*
 * Turns a finished Estimate into one German HTML page and computes no statistics of its own.
 * HtmlReport appends to a single document in reading order: verdict, inputs, the three shares as
 * chart and table, then the final balances. Whole sentences come from the text functions declared
 * in risk.h, most figures go through the html helpers, and the string is taken from the document
 * at the end.
 */
#include "risk/html_report.h"

#include <cstdint>
#include <vector>

#include "output/html_report.h"

namespace tovelmark::risk {

namespace html = output::html;

std::string HtmlReport(const Estimate& e, const ReportContext& context) {
    html::Document doc("Risiko: " + context.source);
    doc.Section("Ergebnis in einem Satz", "satz");
    doc.Verdict(Sentence(e));
    doc.Paragraph(EndsText(e));
    doc.Paragraph(CostText(e));

    doc.Section("Eingaben", "eingaben");
    std::vector<std::pair<std::string, std::string>> facts;
    facts.emplace_back("Tisch aus", context.source + (context.checksum.empty() ? "" : " · SHA-256: " + context.checksum));
    facts.emplace_back("Stand", "Saldo " + html::Number(e.balance, 0) + ", " + html::Number(static_cast<double>(e.coups_before), 0) +
                                    " Coups seit dem letzten Reset");
    // The table's own fields, as the window shows them: no thousands dots.
    const auto field = [](std::int32_t v) { return v < 0 ? "\xE2\x88\x92" + std::to_string(-static_cast<std::int64_t>(v)) : std::to_string(v); };
    // Stop value and loss limit are tested as optionals, so a limit of 0 is printed as 0 and not
    // as "aus".
    facts.emplace_back("Stoppwert", e.stop_value ? field(*e.stop_value) : "aus");
    facts.emplace_back("Verlustgrenze", e.loss_limit ? field(*e.loss_limit) : "aus");
    facts.emplace_back("Abendlänge", html::Number(static_cast<double>(e.length), 0) + " Coups seit dem letzten Reset");
    facts.emplace_back("Abende", html::Number(static_cast<double>(e.evenings), 0));
    facts.emplace_back("Seed", std::to_string(e.seed) + " (pcg32, fairer Kessel)");
    facts.emplace_back("Programm", context.program);
    facts.emplace_back("Erstellt", context.date);
    doc.Facts(facts);

    doc.Section("Wie die Abende enden", "anteile");
    // Share, low and high stay fractions of one for the chart; the table below multiplies the same
    // fields by 100 for its texts.
    const auto bar = [](const char* label, const char* key, const Share& s) {
        return html::IntervalBar{label, key, s.share, s.low, s.high, std::nullopt, std::nullopt};
    };
    doc.Figure(html::IntervalChart({bar("Ziel (Stoppregel)", "ziel", e.won), bar("Verlustgrenze", "verlustgrenze", e.lost),
                                    bar("offen", "offen", e.open)},
                                   1.0, true),
               "Anteil der Abende, die so endeten, mit 95-%-Intervall (Wilson).");
    const std::vector<html::TableColumn> columns = {{"Ende", false}, {"Anteil %", true}, {"95 %", false}, {"Abende", true}};
    std::vector<std::vector<html::TableCell>> rows;
    for (const auto& [name, s] : {std::pair<const char*, const Share&>{"Ziel", e.won}, {"Verlustgrenze", e.lost}, {"offen", e.open}}) {
        // A share of 0.4512 is passed as 45.12 with one decimal for the text, while the cell's
        // number stays 0.4512.
        rows.push_back({{name, std::nullopt},
                        {html::Number(100 * s.share, 1), s.share},
                        {html::Number(100 * s.low, 1) + " bis " + html::Number(100 * s.high, 1) + " %", std::nullopt},
                        {html::Number(static_cast<double>(s.count), 0), static_cast<double>(s.count)}});
    }
    doc.Table("anteile-tabelle", columns, rows);
    doc.Paragraph(CoupsText(e));

    doc.Section("Endsaldo der Abende", "endsaldo");
    const Histogram& h = e.final_balance;
    std::vector<double> edges;
    std::vector<double> counts;
    // Runs one past the last bin, because n bins have n + 1 edges: first -40, width 5 and two bins
    // give -40, -35 and -30.
    for (std::size_t i = 0; i <= h.counts.size(); ++i) {
        edges.push_back(static_cast<double>(h.first + static_cast<std::int64_t>(i) * h.width));
    }
    for (std::int64_t c : h.counts) counts.push_back(static_cast<double>(c));
    // An estimate over no evenings has no bins, as Summarise returns before making them; the
    // section then has no chart.
    if (!counts.empty()) {
        doc.Figure(html::Histogram(edges, {{"Abende", counts}}, "Endsaldo (Stücke)"),
                   "Wie viele Abende mit welchem Saldo endeten.");
    }
    return doc.Finish();
}

}  // namespace tovelmark::risk
