/*
 * Condenses the ranked rows into totals and turns them into the German text under the table.
 * Compare makes one pass over the rows, collecting counts, sets of distinct results and pointers
 * to the best and worst row. ComparisonNote calls it, asks DescribeSettings which settings tell
 * the rows apart, and appends its paragraphs one by one. The verdicts are read from the rows, not
 * computed here, so significance and Holm's p must already be set on them. Nothing is kept between
 * calls.
 */
#include "backtest/comparison.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <set>

#include "backtest/result_text.h"
#include "platform/safe_echo.h"

namespace tovelmark::backtest {

namespace {

// A non-negative amount with one decimal, thousands dots and a decimal comma: "2.568,6".
std::string Amount(double value) {
    // Rounding to whole tenths before splitting lets a carry reach the integer part: 2.96 becomes
    // 30 tenths and prints "3,0", not "2,10". A negative value would put a minus sign on the
    // remainder too, so callers pass std::abs and say loss or gain in words.
    const auto tenths = static_cast<std::int64_t>(std::llround(value * 10));
    return Thousands(tenths / 10) + "," + std::to_string(tenths % 10);
}

// "1 Lauf", "2 Läufe": a count with the noun in the right number, thousands with dots.
std::string Counted(std::int64_t n, const char* one, const char* many) {
    return Thousands(n) + " " + (n == 1 ? one : many);
}

// Net per coup of a run with coups.
double PerCoup(const Row& r) { return static_cast<double>(r.net) / static_cast<double>(r.coups); }

// What a player asks first of one setting: how many evenings ended at the stop value (of how
// many, the fair wheel's share beside it when played) and what an evening cost or brought.
// The run is named with the settings in which the rows differ, as the table's column shows them.
std::string EveningsText(const Row& r, const SettingWords& words) {
    const std::string differs = words.varying(r);
    // "wie oben" is the fallback text of the function DescribeSettings builds. It is compared
    // literally here, so changing it there alone would print it after the run number.
    std::string text = "(Lauf " + std::to_string(r.run) + (differs == "wie oben" ? "" : ": " + differs) + ") ";
    const std::int64_t evenings = r.sessions();
    // Without a stop value there is no target to reach, so this branch gives no share of evenings
    // won, just their number and the mean per evening.
    if (evenings > 0 && r.stop == StopName(std::nullopt)) {
        const double per_evening = static_cast<double>(r.net) / static_cast<double>(evenings);
        text += "spielt " + Counted(evenings, "Abend", "Abende") + " ohne Ziel (Stop aus); ein Abend " +
                (r.net < 0 ? "kostet" : "bringt") + " im Mittel " + Amount(std::abs(per_evening)) + " Stücke, ";
    } else if (evenings > 0) {
        const double share = 100.0 * static_cast<double>(r.sessions_won) / static_cast<double>(evenings);
        text += "endet an " + Thousands(r.sessions_won) + " von " + Counted(evenings, "Abend", "Abenden") +
                " am Ziel (" + Fixed(share, "%.1f") + " %";
        // The fair wheel's share has its own denominator, the baseline sessions. Without any the
        // clause is dropped, which also avoids a division by zero.
        if (r.baseline_sessions > 0) {
            const double fair = 100.0 * static_cast<double>(r.baseline_won) / static_cast<double>(r.baseline_sessions);
            text += "; fairer Kessel: " + Fixed(fair, "%.1f") + " %";
        }
        const double per_evening = static_cast<double>(r.net) / static_cast<double>(evenings);
        text += std::string("); ein Abend ") + (r.net < 0 ? "kostet" : "bringt") + " im Mittel " +
                Amount(std::abs(per_evening)) + " Stücke, ";
    } else {
        text += "spielt keinen Abend; ";
    }
    // Divides by the coups of the row, so it needs a row that has some; ComparisonNote passes the
    // best and worst, which Compare picks among rows with staked coups. A net of −54 over 2000
    // coups is −0.027 per coup and prints "27,0 Stücke Verlust".
    const double thousand = 1000 * PerCoup(r);
    text += Amount(std::abs(thousand)) + (r.net < 0 ? " Stücke Verlust" : " Stücke Gewinn") + " je 1.000 Coups";
    return text;
}

// One setting of a row in short words: "Stop 1159", "gleich+größer".
struct SettingWord {
    const char* label;
    std::string (*text)(const Row&);
};
// The order here is the order of the words in both texts of DescribeSettings. The array has static
// storage, so pointers to its elements stay valid after that function returns.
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

}  // namespace

// The result's best and worst point into `rows`, so the vector must outlive the Comparison and
// must not be resized while it is in use.
Comparison Compare(const std::vector<Row>& rows) {
    // Identical results (every figure the same: the settings made the same bets) count once.
    using Result = std::array<std::int64_t, 11>;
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
        // Rows without a stake enter no count, no mean and no ranking. Hence best and worst are
        // both null exactly when no row was staked, which ComparisonNote relies on.
        if (r.staked_coups <= 0) continue;
        ++c.staked;
        staked_results.insert(result(r));
        // A row no better than the house edge adds nothing here but still weighs in the mean,
        // because the sum is later divided by the runs of the whole grid.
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
            if (better && *r.tested_p() < kVerdictLevel) raw_results.insert(result(r));
            if (better && r.p_holm && *r.p_holm < kVerdictLevel) holm_results.insert(result(r));
        }
        // Strict comparisons keep the earlier row on a tie, so the order of the rows decides
        // between equals.
        if (!c.best || PerCoup(r) > PerCoup(*c.best)) c.best = &r;
        if (!c.worst || PerCoup(r) < PerCoup(*c.worst)) c.worst = &r;
    }
    c.staked_results = static_cast<std::int64_t>(staked_results.size());
    c.significant_results = static_cast<std::int64_t>(significant_results.size());
    c.compared_results = static_cast<std::int64_t>(compared_results.size());
    c.raw = static_cast<std::int64_t>(raw_results.size());
    c.holm = static_cast<std::int64_t>(holm_results.size());
    // With 40 grid runs, a single e-value of 1000 and zeros elsewhere the mean is 25, enough for
    // `any` at the threshold of 20. An empty grid gives 0 instead of dividing by zero.
    c.mean_evidence = c.grid_runs > 0 ? evidence_sum / static_cast<double>(c.grid_runs) : 0;
    c.any = c.mean_evidence >= 1 / kVerdictLevel;
    // A two-sided p below 5 % on the better side: 2.5 % of fair runs.
    c.by_chance = static_cast<double>(c.compared_results) * kVerdictLevel / 2;
    c.with_rule = c.staked - c.compared;
    return c;
}

std::string ComparisonNote(const std::vector<Row>& rows) {
    const Comparison c = Compare(rows);
    const std::uint64_t m = c.grid_runs;
    std::string note;
    if (c.best) {
        const SettingWords words = DescribeSettings(rows);
        // Best is the highest net per coup, so if even that row has a negative net, the other
        // staked rows do too.
        const bool all_lose = c.worst->net < 0 && c.best->net < 0;
        if (c.best == c.worst) {
            note += "Die einzige Einstellung mit Einsatz " + EveningsText(*c.best, words) + ".\n";
        } else {
            note += std::string(all_lose ? "Jede Einstellung verliert Geld. Die beste " : "Die beste Einstellung ") +
                    EveningsText(*c.best, words) + "; die schlechteste " + EveningsText(*c.worst, words) + ".\n";
        }
    }
    // For m = 40 this is 800: one run alone needs E ≥ 800, two together need 400 each.
    const auto best_threshold = static_cast<std::int64_t>(static_cast<double>(m) / kVerdictLevel);
    note +=
        "Urteil (E-Wert; gilt unter jeder Stoppregel, Verlustgrenze und Abendregel): ein Lauf ist nachweislich "
        "besser als der Hausvorteil, wenn er am Ende besser als −2,70 % je Stück Einsatz steht und ";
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
        // Beating the house edge is not the same as winning: a run at −1 % of its stake is better
        // than −2.70 % and still loses money. The extra clause appears when this holds for all the
        // significant rows.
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
    // The mean can pass where no single run does. Among 40 runs with E of 500, 350 and otherwise
    // 0, one run would need 800 and two would need 400 each, so none is accepted, yet the mean is
    // 850 / 40 = 21.25.
    if (c.significant == 0 && c.any) {
        note += "Zusammen ist das Raster besser als der Hausvorteil (Mittel der E-Werte " +
                Fixed(c.mean_evidence, "%.2f") + " ≥ 20), ohne dass sich sagen lässt, welche Einstellung.\n";
    }
    // The figures mix two units: `compared` counts runs, while raw, by_chance and holm count
    // distinct results, so settings that made identical bets do not inflate them.
    if (c.compared > 0) {
        note += "z und p (Test fester Länge) gelten nur ohne Stoppregel und Verlustgrenze: hier für " +
                Counted(c.compared, "Lauf", "Läufe") + " (" +
                Counted(c.compared_results, "verschiedenes Ergebnis", "verschiedene Ergebnisse") +
                "); besser als der Hausvorteil mit p < 5 %: " + Thousands(c.raw) + " (Zufall allein: etwa " +
                Fixed(c.by_chance, "%.1f") + "), davon nach Holm über diese " + Thousands(c.compared) + ": " +
                Thousands(c.holm) + ".\n";
    }
    if (c.compared < c.staked) {
        note += "* Stoppregel oder Verlustgrenze gesetzt (" + Counted(c.staked - c.compared, "Lauf", "Läufe") +
                "): Rendite, Intervall, z und p sind dort verzerrt, ob die Regel griff oder nicht; es gilt nur E.\n";
    }
    return note;
}

SettingWords DescribeSettings(const std::vector<Row>& rows) {
    SettingWords words;
    std::vector<const SettingWord*> varying;
    for (const SettingWord& word : kSettingWords) {
        // Comparing with the first row is enough, since the rows are all alike exactly when none
        // differs from it. With no rows the lambda is not called, so front() is not touched.
        const bool differs = std::any_of(rows.begin(), rows.end(),
                                         [&](const Row& r) { return word.text(r) != word.text(rows.front()); });
        if (differs) {
            varying.push_back(&word);
        } else if (!rows.empty()) {
            words.shared += (words.shared.empty() ? "" : ", ") + word.text(rows.front());
        }
    }
    // The list is captured by value because the function outlives this call. If two rows differ
    // just in their stop, it yields "Stop 1159" for one of them and the other settings land in
    // `shared`.
    words.varying = [varying](const Row& r) {
        std::string text;
        for (const SettingWord* word : varying) text += (text.empty() ? "" : " · ") + word->text(r);
        return text.empty() ? std::string("wie oben") : text;
    };
    return words;
}

}  // namespace tovelmark::backtest
