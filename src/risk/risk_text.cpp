// The Risiko figures as a player reads them, in German.
#include <cmath>

#include "output/german_number.h"
#include "risk/risk.h"

namespace tovelmark::risk {

namespace {

// The house edge of a single-zero wheel in percent of the units staked.
constexpr double kHouseEdgePercent = 100.0 / kNumbers;

std::string Units(double v) { return GermanDecimal(v, 1) + " Stücke"; }

}  // namespace

std::string GroupedText(std::int64_t v) { return output::GroupedText(v); }

// Wraps the shared formatter for figures that may be undefined: NaN and both infinities come back
// as a dash, so the sentences below can insert the result without testing it first.
std::string GermanDecimal(double v, int decimals) {
    if (!std::isfinite(v)) return "–";
    return output::GermanGrouped(v, decimals);
}

std::string Sentence(const Estimate& e) {
    std::string s = "Von " + GroupedText(static_cast<std::int64_t>(e.evenings)) + " fairen Abenden ab hier enden " +
                    GroupedText(e.won.count) + " am Ziel, " + GroupedText(e.lost.count) + " an der Verlustgrenze, " +
                    GroupedText(e.open.count) + " offen; ";
    // The rounded text, not the number, decides whether the evening counts as free: a mean of 0.04
    // reads "0,0" at one decimal, and "bringt 0,0 Stücke" would be an odd thing to tell a player.
    const std::string mean = GermanDecimal(e.mean_net, 1);
    if (mean == "0,0") {
        s += "im Mittel kostet der Abend nichts.";
    } else if (e.mean_net < 0) {
        // The verb already says it is a loss, so the sign is flipped: a mean of -2.5 reads "kostet
        // der Abend 2,5 Stücke".
        s += "im Mittel kostet der Abend " + Units(-e.mean_net) + ".";
    } else {
        s += "im Mittel bringt der Abend " + Units(e.mean_net) + ".";
    }
    return s;
}

std::string EndsText(const Estimate& e) {
    const std::string length = GroupedText(e.length) + " Coups";
    const std::string played = e.coups_before > 0 ? " (" + GroupedText(e.coups_before) + " davon gespielt)" : "";
    // The counts give the reason, tested in the order JudgeEvening uses: won before lost, and the
    // length only when neither has a count.
    if (e.ended_already) {
        return "Dieser Abend ist schon zu Ende: " +
               std::string(e.won.count > 0    ? "die Stoppregel hat gegriffen"
                           : e.lost.count > 0 ? "der Saldo liegt unter der Verlustgrenze"
                                              : "die Abendlänge von " + length + " ist erreicht") +
               ". Erst nach „Reset“ beginnt ein neuer.";
    }
    // With both rules off there is no earlier end for "sonst" to contrast with, so the length gets
    // a sentence of its own.
    if (!e.stop_value && !e.loss_limit) {
        return "Weder „mit Stop bei“ noch die Verlustgrenze ist eingeschaltet: jeder Abend endet erst nach " +
               length + " seit dem letzten Reset" + played + ".";
    }
    std::string s = "Ein Abend endet ";
    // "über" and "unter" are strict, as in the rule itself: a balance equal to the stop value or
    // to the loss limit does not end the evening.
    if (e.stop_value) s += "am Ziel, sobald der Saldo über " + GroupedText(*e.stop_value) + " steigt, ";
    if (e.loss_limit) {
        // "er" refers back to "der Saldo" in the stop clause; without that clause the noun has to
        // be written out.
        s += std::string("an der Verlustgrenze, sobald ") + (e.stop_value ? "er" : "der Saldo") + " unter " +
             GroupedText(*e.loss_limit) + " fällt, ";
    }
    s += "sonst offen nach " + length + " seit dem letzten Reset" + played + ".";
    if (e.loss_limit) {
        // The limit is judged on the table as it stands: a fall under it before it was set, from
        // which the balance came back, ended no evening then and ends none now.
        s += " Die Verlustgrenze gilt ab dem Tisch, wie er jetzt steht: lag der Saldo früher schon einmal darunter "
             "und ist wieder darüber, zählt das nicht rückwirkend.";
    }
    return s;
}

// The 1/37 and 2,70 % are typed into the text, while CostText derives its percentage from
// kNumbers; a change to one must be carried to the other.
std::string StopExplanation() {
    return "Warum das Ziel nicht hilft: Jeder Coup kostet im Mittel 1/37 (2,70 %) seines Einsatzes, ganz gleich, "
           "wann der Abend endet. Ein Ziel über dem Saldo macht gute Abende häufiger, weil es kleine Gewinne "
           "mitnimmt, sobald sie da sind; die übrigen Abende enden dafür mit größeren Verlusten. Im Mittel bleibt "
           "der Abend so teuer, wie seine Einsätze es sind.";
}

std::string CostText(const Estimate& e) {
    // 100 / 37 = 2.7027..., shown as "2,70".
    const std::string percent = output::GermanDecimal(kHouseEdgePercent, 2);
    return "Netto im Mittel " + GermanDecimal(e.mean_net, 1) +
           " Stücke je Abend (95 %: " + GermanDecimal(e.net_low, 1) + " bis " + GermanDecimal(e.net_high, 1) + "), " +
           GermanDecimal(e.net_per_100, 2) + " je 100 Coups; der Hausvorteil von " + percent +
           " % der Einsätze erwartet " + GermanDecimal(e.house_per_evening, 1) + " je Abend, " +
           GermanDecimal(e.house_per_100, 2) + " je 100 Coups.";
}

std::string CoupsText(const Estimate& e) {
    // The median of whole numbers is one, or halfway between two.
    const bool whole = e.median_coups == std::floor(e.median_coups);
    // A median of 41 prints as "41" and one of 41.5 as "41,5".
    return "Coups bis zum Ende: im Mittel " + GermanDecimal(e.mean_coups, 1) + ", Median " +
           GermanDecimal(e.median_coups, whole ? 0 : 1);
}

}  // namespace tovelmark::risk
