// The test list for a player: Holm over all tests, and the overall verdict.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "analysis/internal.h"

namespace tovelmark::analysis {

namespace detail {

namespace {

// One test of the list before the list is judged as a whole.
struct Finding {
    std::string test;
    double p = 1;
    std::string if_found;
    std::string if_not;
};

// The test list: Holm over all its tests; a test is a finding only when its adjusted p stays
// below the level, and one below the level only on its own says that it does not hold up.
std::vector<Verdict> Judge(std::vector<Finding> findings) {
    std::vector<double> ps;
    for (const Finding& f : findings) ps.push_back(f.p);
    const std::vector<double> adjusted = Holm(ps);
    std::vector<Verdict> verdicts;
    for (std::size_t i = 0; i < findings.size(); ++i) {
        Finding& f = findings[i];
        Verdict v;
        v.test = std::move(f.test);
        v.p = f.p;
        v.p_text = FormatP(f.p);
        v.p_holm = adjusted[i];
        v.evidence = v.p_holm < kLevel;
        if (v.evidence) {
            v.text = std::move(f.if_found) + " (" + v.p_text + ")";
        } else if (v.p < kLevel) {
            v.text = std::move(f.if_not) + " (für sich " + v.p_text + ", nach Korrektur für die " +
                     std::to_string(findings.size()) + " Tests nicht auffällig)";
        } else {
            v.text = std::move(f.if_not);
        }
        verdicts.push_back(std::move(v));
    }
    return verdicts;
}

}  // namespace

void JudgeList(Analysis& a) {
    const std::int64_t n = a.spins;
    if (n == 0) {
        Verdict v;
        v.test = "Alle Tests";
        v.p_text = "–";
        v.text = "noch keine Coups";
        a.verdicts.push_back(v);
        a.overall = "Gesamturteil: noch keine Coups";
    } else {
        std::vector<Finding> findings;
        findings.push_back(Finding{"Gleichverteilung der Zahlen (Chi-Quadrat, 36 FG)", a.chi_square_p,
                                   "die Zahlen fallen ungleich oft", "kein Hinweis auf einen ungleichen Kessel"});
        const auto& hot =
            *std::min_element(a.numbers.begin(), a.numbers.end(),
                              [](const NumberStat& x, const NumberStat& y) { return x.p_holm < y.p_holm; });
        findings.push_back(Finding{
            "Einzelne Zahlen (Holm, 37 Zahlen)", hot.p_holm,
            "die " + std::to_string(hot.number) + " fällt " + (hot.z > 0 ? "häufiger" : "seltener") + " als erwartet",
            "keine Zahl weicht nach Korrektur für 37 Vergleiche auffällig ab"});
        const auto& sector =
            *std::min_element(a.best_sectors.begin(), a.best_sectors.end(),
                              [](const SectorStat& x, const SectorStat& y) { return x.p_corrected < y.p_corrected; });
        findings.push_back(Finding{"Bester Kesselsektor (37 Lagen, 18 Breiten)", a.best_sector_p,
                                   "der Sektor " + NumberList(sector.pockets) + " fällt häufiger als erwartet",
                                   "kein Kesselsektor fällt nach Korrektur für die Auswahl auffällig oft"});
        for (const GroupFamily& f : a.groups) {
            findings.push_back(Finding{f.name + " (Chi-Quadrat, " + std::to_string(f.df) + " FG)", f.p,
                                       f.name + " ungleich verteilt", "kein Hinweis auf eine Bevorzugung"});
        }
        findings.push_back(
            Finding{"Wiederholungen (gleiche Zahl zweimal hintereinander)", a.repeats.p,
                    a.repeats.z > 0 ? "Wiederholungen häufiger als erwartet" : "Wiederholungen seltener als erwartet",
                    "Wiederholungen so häufig wie erwartet"});
        findings.push_back(Finding{"Abstände bis zur nächsten Wiederkehr", a.gaps.p,
                                   "die Abstände folgen nicht dem Zufallsgesetz",
                                   "die Abstände folgen dem Zufallsgesetz"});
        double p_sleepers = 1;
        int worst = 2;
        for (int w = 2; w <= kMaxSleeperWindow; ++w) {
            if (a.sleepers[U(w - 1)].p_holm < p_sleepers) {
                p_sleepers = a.sleepers[U(w - 1)].p_holm;
                worst = w;
            }
        }
        const SleeperWindow& sw = a.sleepers[U(worst - 1)];
        findings.push_back(Finding{"Restanten der Fenster 2 bis 37 (Holm)", p_sleepers,
                                   std::string(sw.z > 0 ? "mehr" : "weniger") + " Restanten als erwartet (Fenster " +
                                       std::to_string(worst) + ")",
                                   "die Restanten entsprechen der Erwartung (Gesetz des Drittels)"});
        a.verdicts = Judge(std::move(findings));
        // Holm's smallest adjusted p is the number of tests times the smallest p: the whole
        // list says "auffällig" exactly when any test survives the correction.
        const int tests = static_cast<int>(a.verdicts.size());
        a.overall_p = std::min_element(a.verdicts.begin(), a.verdicts.end(), [](const Verdict& x, const Verdict& y) {
                          return x.p_holm < y.p_holm;
                      })->p_holm;
        a.uneven = a.overall_p < kLevel;
        const std::string over = FormatP(a.overall_p) + " über alle " + std::to_string(tests) + " Tests, Holm";
        if (a.uneven) {
            std::string found;
            for (const Verdict& v : a.verdicts) {
                if (v.evidence) found += (found.empty() ? "" : "; ") + v.text;
            }
            a.overall = "Gesamturteil: auffällig (" + over + ") – " + found;
        } else {
            a.overall =
                "Gesamturteil: unauffällig – kein Test zeigt nach Korrektur für ihre Zahl einen ungleichen "
                "Kessel oder abhängige Coups (" +
                over + ")";
        }
    }
}

}  // namespace detail

std::string FormatP(double p) {
    if (!(p >= 0.0001)) return "p < 0,0001";
    if (p >= 0.1) return "p = " + detail::Decimal(p, 2);
    // Two significant digits; one decimal less where rounding reaches the next power of ten
    // (0,0999 reads "0,10", not "0,100").
    const int magnitude = static_cast<int>(std::floor(std::log10(p)));
    int decimals = 1 - magnitude;
    if (std::round(p * std::pow(10.0, decimals)) >= 100) --decimals;
    return "p = " + detail::Decimal(p, decimals);
}

std::string NumberList(const std::vector<int>& numbers) {
    std::string s;
    for (int v : numbers) {
        if (!s.empty()) s += '-';  // in steps: GCC 12 warns falsely (-Wrestrict) about "-" + a temporary
        s += std::to_string(v);
    }
    return s;
}

}  // namespace tovelmark::analysis
