// "Spielbar?": whether the most frequent number or sector beats its break-even, and what a
// permanence of this length can show at all.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <boost/math/distributions/normal.hpp>
#include <boost/math/special_functions/beta.hpp>

#include "analysis/internal.h"
#include "output/german_number.h"

namespace tovelmark::analysis {

namespace detail {

namespace {

// 1.089.156
std::string Thousands(std::int64_t v) { return output::GroupedText(v, output::Minus::Hyphen); }

// 29.436,6
std::string ThousandsDecimal(double v, int decimals) {
    return output::GermanGrouped(v, decimals, output::Minus::Hyphen);
}

// A chance to one decimal: "unter 0,1 %" and "über 99,9 %" at the ends.
std::string Chance(double share) {
    // The cut-offs are where rounding to one decimal would otherwise read as impossible or
    // certain: a share of 0.0004 would print as "0,0 %" and 0.9996 as "100,0 %", while 0.9994
    // still prints as "99,9 %".
    if (share < 0.0005) return "unter 0,1 %";
    if (share >= 0.9995) return "über 99,9 %";
    return Decimal(100 * share, 1) + " %";
}

// Judges one candidate that was picked as the best of `candidates`. `numbers` must not be empty,
// since its size sets the break-even and its first entry names the number in the sentence.
Playability Assess(bool sector, std::vector<int> numbers, std::int64_t count, std::int64_t spins, int candidates) {
    Playability p;
    p.sector = sector;
    p.numbers = std::move(numbers);
    p.count = count;
    p.spins = spins;
    const int k = static_cast<int>(p.numbers.size());
    // A straight-up win returns 36 units including the stake, so covering k numbers pays off only
    // above k/36; a fair wheel gives k/37.
    p.break_even = k / 36.0;
    p.candidates = candidates;
    // Bonferroni for having picked the best: with 37 candidates the tail may be at most 0.005/37,
    // about 0.000135.
    p.required = 1.0 - 0.005 / candidates;
    // Beta(1 + count, 1 + spins − count) after a flat Beta(1, 1) prior.
    p.posterior = boost::math::ibetac(1.0 + D(count), 1.0 + D(spins - count), p.break_even);
    // The incomplete beta function gives the binomial tail P(X >= count) at exactly break-even.
    // For a count of 0 that tail is 1 by definition.
    p.tail_p = count > 0 ? boost::math::ibeta(D(count), D(spins - count) + 1.0, p.break_even) : 1.0;
    const double tail_required = 1.0 - p.required;
    const bool posterior_passes = p.posterior >= p.required;
    // The tail is the stricter condition: count + 1 hits in spins + 1 imply at least count hits in
    // the first spins, so one minus the posterior never exceeds tail_p. That is why SpielbarPower
    // can work with the tail alone.
    p.playable = posterior_passes && p.tail_p <= tail_required;
    // The same decision on the scale the reader sees, against 0.005: with 37 candidates a tail of
    // 0.0001 becomes 0.0037 and passes, 0.0002 becomes 0.0074 and fails.
    p.p_corrected = std::min(1.0, candidates * p.tail_p);
    const std::string what_cap =
        sector ? "Der Sektor " + NumberList(p.numbers) : "Die Zahl " + std::to_string(p.numbers[0]);
    const std::string even = sector ? std::to_string(k) + "/36 der Coups" : "jeden 36. Coup";
    const double at_break_even = D(spins) * p.break_even;
    p.sentence = what_cap + " kam " + Thousands(count) + "-mal in " + Thousands(spins) +
                 " Coups; an der Gewinnschwelle (" + even + ") wären es " + ThousandsDecimal(at_break_even, 1) + ".";
    if (D(count) <= at_break_even) {
        p.sentence += " Mehr als die Gewinnschwelle ist das nicht: nicht spielbar.";
    } else {
        p.sentence += std::string(" Korrigiert für die Wahl ") +
                      (sector ? "des besten von " + std::to_string(candidates) + " Sektoren"
                              : "der besten von " + std::to_string(candidates) + " Zahlen") +
                      " kommt so ein Überschuss auch " + (sector ? "bei einem Sektor" : "bei einer Zahl") +
                      " genau an der Gewinnschwelle vor: " + FormatP(p.p_corrected) +
                      " (spielbar erst ab höchstens 0,005): " + (p.playable ? "spielbar." : "nicht spielbar.");
    }
    return p;
}

}  // namespace

void TestSpielbar(Analysis& a) {
    const std::int64_t n = a.spins;
    // The number and the sector with the highest posterior.
    int best_number = 0;
    // All single numbers share one break-even, so the largest count also has the highest
    // posterior. On a tie the smallest number stays.
    for (int k = 1; k < kPockets; ++k) {
        if (a.counts[U(k)] > a.counts[U(best_number)]) best_number = k;
    }
    a.spielbar.number = Assess(false, {best_number}, a.counts[U(best_number)], n, kPockets);
    Playability best;
    // Below any probability, so the first sector is taken even without spins and Assess gets a
    // non-empty list.
    best.posterior = -1;
    // Width 1 is left out because the single number is judged separately with its own correction.
    constexpr int kSectorCandidates = kPockets * (kMaxSectorWidth - 1);
    for (int w = 2; w <= kMaxSectorWidth; ++w) {
        for (int start = 0; start < kPockets; ++start) {
            std::vector<int> pockets;
            std::int64_t count = 0;
            for (int i = 0; i < w; ++i) {
                // The sector wraps around the wheel: start 36 with width 3 takes positions 36, 0
                // and 1.
                pockets.push_back(kWheelOrder[U((start + i) % kPockets)]);
                count += a.counts[U(pockets.back())];
            }
            // Counts of different widths are not comparable, as each width has its own break-even
            // w/36; the posterior puts them on one scale.
            const double posterior = boost::math::ibetac(1.0 + D(count), 1.0 + D(n - count), w / 36.0);
            if (posterior > best.posterior) {
                best.posterior = posterior;
                best.numbers = std::move(pockets);
                best.count = count;
            }
        }
    }
    a.spielbar.sector = Assess(true, best.numbers, best.count, n, kSectorCandidates);
    a.spielbar.playable = a.spielbar.number.playable || a.spielbar.sector.playable;
    // If both pass, only the number's sentence is shown.
    if (a.spielbar.playable) {
        a.spielbar.sentence = "Spielbar? ja: " + std::string(a.spielbar.number.playable ? a.spielbar.number.sentence
                                                                                        : a.spielbar.sector.sentence);
    } else {
        a.spielbar.sentence = "Spielbar? nein: Weder die häufigste Zahl (korrigiert für die Wahl der besten von " +
                              std::to_string(kPockets) +
                              ") noch der beste Sektor (korrigiert für die Wahl des "
                              "besten von " +
                              std::to_string(kSectorCandidates) +
                              ") schlägt mit genügender Sicherheit die Gewinnschwelle; auf Dauer kostet jeder "
                              "Satz den Hausvorteil von 1/37.";
    }
}

void NoteFewSpins(Analysis& a) {
    const std::int64_t n = a.spins;
    // Both searches depend on no permanence, so they run once, at the first call, and are kept for
    // later ones.
    static const std::int64_t half = SpinsForSpielbarPower(0.5);
    static const std::int64_t most = SpinsForSpielbarPower(0.8);
    // Rounds to the nearest 10,000, halves up: 124,999 gives 120,000 and 125,000 gives 130,000.
    // The comparison with `half` below uses the unrounded value.
    const auto about = [](std::int64_t v) { return Thousands((v + 5'000) / 10'000 * 10'000); };
    const double sd = std::sqrt(D(n) * kP * kQ);
    const bool few = n < half;
    a.few_spins_note =
        std::string(few ? "Wenige Coups beweisen wenig. " : "") + "Nach " + Thousands(n) +
        " Coups erwartet man jede Zahl etwa " + ThousandsDecimal(a.expected, 1) +
        "-mal; schon der Zufall allein lässt diese Zahl um etwa ±" + ThousandsDecimal(sd, 1) + " schwanken" +
        (few ? ", und unter 37 Zahlen ist immer eine, die weit oben liegt."
             : ", das sind nur noch " + Decimal(n > 0 ? 100 * sd / a.expected : 0, 1) + " % der Erwartung.") +
        " Ein Vorteil gegen die Bank müsste eine Zahl öfter als jeden 36. statt jeden 37. Coup "
        "bringen. Selbst eine Zahl, die 38- statt 36-mal in 1.332 Coups fällt (so viel über der "
        "Gewinnschwelle wie eine faire Zahl darunter), nennt „Spielbar?“ erst nach etwa " +
        about(half) + " Coups in der Hälfte der Fälle spielbar und nach etwa " + about(most) +
        " Coups in 80 % der Fälle; nach " + Thousands(n) + " Coups in " + Chance(SpielbarPower(n)) + " der Fälle.";
}

}  // namespace detail

// The chance that a number with the share kEdgeNumberShare reaches the count needed to pass as the
// best of 37.
double SpielbarPower(std::int64_t spins) {
    using detail::BinomialUpper;
    using detail::D;
    if (spins <= 0) return 0;
    constexpr double break_even = 1.0 / 36;
    // The same threshold as "Spielbar?" applies to the best of the 37 numbers.
    const double level = 1.0 - (1.0 - 0.005 / kPockets);
    // The smallest count whose tail at break-even is at most the level: a first guess from the
    // normal law, then exact steps.
    const double z = boost::math::quantile(boost::math::complement(boost::math::normal_distribution<>(), level));
    auto count = std::min(
        spins + 1, static_cast<std::int64_t>(
                       std::ceil(D(spins) * break_even + z * std::sqrt(D(spins) * break_even * (1 - break_even)))));
    // The tail falls as the count rises, so stepping down and then up ends at the smallest passing
    // count. With 3 spins that is 3, since (1/36)^3 is about 0.00002; with 2 spins even two hits
    // give 0.0008, and the count ends at spins + 1, out of reach.
    count = std::max<std::int64_t>(count, 1);
    while (count > 1 && BinomialUpper(count - 1, spins, break_even) <= level) --count;
    while (count <= spins && BinomialUpper(count, spins, break_even) > level) ++count;
    return BinomialUpper(count, spins, kEdgeNumberShare);
}

// The first multiple of 1,000 that reaches `power`. The needed count moves in whole steps, so the
// power can dip slightly at a longer length. The search also stops once past the 32-bit limit,
// whether or not the power is reached.
std::int64_t SpinsForSpielbarPower(double power) {
    std::int64_t spins = 1'000;
    while (SpielbarPower(spins) < power && spins < std::numeric_limits<std::int32_t>::max()) spins += 1'000;
    return spins;
}

}  // namespace tovelmark::analysis
