/*
 * Keeps one log value per test martingale and mixes them with fixed weights into a single e-value
 * against the fair wheel. The members lie in one vector in a fixed order (counts, numbers,
 * sectors, groups, repeats, age bettors), and the weights, the incremental update, the rebuild and
 * the verdict all index by that order, so a change to it must reach all of them. A spin can be
 * added singly, multiplying in each member's factor, or a whole table can be replayed, after which
 * the count-based members are rebuilt from totals. Both paths step the age bettors in the same
 * routine, because those depend on the order of the spins.
 */
#include "analysis/anytime.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/internal.h"
#include "output/german_number.h"

namespace tovelmark::analysis {

namespace {

using detail::D;
using detail::U;

constexpr int kSectorWidths = kMaxSectorWidth - 1;  // 2 … 18
// 17 widths at 37 positions make 629 sectors.
constexpr int kSectors = kSectorWidths * kPockets;
constexpr int kNumbers = kPockets;
// Ages (spins since a number last came; 1 is the spin before) whose classes the bettors watch:
// from each bound up to the next, the last class open and with it the numbers not seen yet.
constexpr std::array<std::int64_t, 4> kAgeFrom = {2, 10, 38, 112};
// No stake exceeds 1/2 in size and hit − share lies within ±1, so a factor never falls below 1/2
// and its logarithm stays finite. A positive stake gains when the class comes more often than its
// share, a negative one when it comes less often.
constexpr std::array<double, 8> kStakes = {-0.5, -0.2, -0.08, -0.03, 0.03, 0.08, 0.2, 0.5};
constexpr int kBettors = static_cast<int>(kAgeFrom.size() * kStakes.size());

// The members in member_log_e() order.
constexpr int kCountsMember = 0;
constexpr int kFirstNumber = 1;
constexpr int kFirstSector = kFirstNumber + kNumbers;
constexpr int kFirstGroup = kFirstSector + kSectors;
// The repeats and the bettors follow the groups, whose number the classic families give.

constexpr double kWeightCounts = 1.0 / 6;
constexpr double kWeightNumbers = 1.0 / 3;
constexpr double kWeightSectors = 1.0 / 6;
constexpr double kWeightGroups = 1.0 / 9;
constexpr double kWeightRepeats = 1.0 / 9;
constexpr double kWeightAges = 1.0 / 9;

// The age class of a number last seen at `last` (−1: never) before spin `now`; −1 for age 1.
int AgeClass(std::int64_t last, std::int64_t now) {
    if (last < 0) return static_cast<int>(kAgeFrom.size()) - 1;
    const std::int64_t age = now - last;
    int c = -1;
    // The bounds ascend, so the last one reached wins: a number last seen at 5 has age 10 before
    // spin 15 and falls into class 1, while before spin 6 its age is 1 and no bound is reached.
    for (std::size_t k = 0; k < kAgeFrom.size(); ++k) {
        if (age >= kAgeFrom[k]) c = static_cast<int>(k);
    }
    return c;
}

// log(1 + λ · (hit − k/37)) for a miss and a hit, k = 0 … 37 numbers in the class, each stake λ:
// the bettors' factors, looked up so that a long table costs little more than its numbers.
using BettorTable = std::array<std::array<std::array<double, kStakes.size()>, kPockets + 1>, 2>;
const BettorTable& BettorLogFactors() {
    static const BettorTable table = [] {
        BettorTable t{};
        for (int hit = 0; hit < 2; ++hit) {
            for (int k = 0; k <= kPockets; ++k) {
                for (std::size_t s = 0; s < kStakes.size(); ++s) {
                    // With 8 numbers in the class and λ = 0.5 a hit pays 1 + 0.5 · 29/37 ≈ 1.392
                    // and a miss 1 − 0.5 · 8/37 ≈ 0.892; weighted by 8/37 and 29/37 they average
                    // 1. An empty class that misses and a full class that hits both give log 1 =
                    // 0.
                    t[U(hit)][U(k)][s] = std::log1p(kStakes[s] * (hit - static_cast<double>(k) / kPockets));
                }
            }
        }
        return t;
    }();
    return table;
}

// log(Σ exp(x_i + log w_i)) without overflow.
double LogWeightedSum(const std::vector<double>& log_x, const std::vector<double>& w, std::size_t from,
                      std::size_t to) {
    // Taking out the largest term first leaves every exponent at 0 or below, so exp cannot
    // overflow however large the log values are.
    double top = -std::numeric_limits<double>::infinity();
    for (std::size_t i = from; i < to; ++i) top = std::max(top, log_x[i]);
    // An empty range, or one whose terms are all −∞, ends here; going on would subtract infinity
    // from infinity.
    if (!std::isfinite(top)) return top;
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += w[i] * std::exp(log_x[i] - top);
    return top + std::log(sum);
}

// `position` is an index into the wheel order, not a number, and the sector wraps past the end:
// width 3 at position 36 takes the indices 36, 0 and 1.
std::vector<int> SectorPockets(int width, int position) {
    std::vector<int> pockets;
    for (int i = 0; i < width; ++i) pockets.push_back(kWheelOrder[U((position + i) % kPockets)]);
    return pockets;
}

}  // namespace

// Lays out the members and starts each at log 1 = 0. binaries_[i] belongs to log_e_[kFirstNumber +
// i], which works only because numbers and sectors are pushed here in the same order as the log
// values.
AnytimeEvidence::AnytimeEvidence() {
    for (int k = 0; k < kNumbers; ++k) binaries_.push_back({1.0 / kPockets, 0});
    for (int w = 2; w <= kMaxSectorWidth; ++w) {
        for (int position = 0; position < kPockets; ++position) binaries_.push_back({D(w) / kPockets, 0});
    }
    for (const ClassicFamily& family : ClassicFamilies()) {
        // Each family has to place all 37 numbers in exactly one group: a number left out would
        // keep group 0, and the shares would no longer add up to 1.
        std::vector<int> group_of(U(kPockets), 0);
        std::vector<double> shares;
        for (std::size_t g = 0; g < family.groups.size(); ++g) {
            for (int x : family.groups[g].second) group_of[U(x)] = static_cast<int>(g);
            shares.push_back(static_cast<double>(family.groups[g].second.size()) / kPockets);
        }
        group_of_.push_back(std::move(group_of));
        group_shares_.push_back(std::move(shares));
        group_counts_.emplace_back(family.groups.size(), 0);
    }
    const std::size_t groups = group_of_.size();
    // One member for the counts, 37 numbers, 629 sectors, one per family, one for the repeats and
    // 32 bettors.
    const std::size_t members = U(kFirstGroup) + groups + 1 + U(kBettors);
    log_e_.assign(members, 0.0);
    weights_.assign(members, 0.0);
    weights_[kCountsMember] = kWeightCounts;
    for (int k = 0; k < kNumbers; ++k) weights_[U(kFirstNumber + k)] = kWeightNumbers / kNumbers;
    for (int k = 0; k < kSectors; ++k) weights_[U(kFirstSector + k)] = kWeightSectors / kSectors;
    for (std::size_t g = 0; g < groups; ++g)
        weights_[U(kFirstGroup) + g] = kWeightGroups / D(static_cast<std::int64_t>(groups));
    weights_[U(kFirstGroup) + groups] = kWeightRepeats;
    for (int k = 0; k < kBettors; ++k) weights_[U(kFirstGroup) + groups + 1 + U(k)] = kWeightAges / kBettors;
    // Index 0 is a real spin, so "never seen" needs −1 rather than the zero the array starts with.
    last_.fill(-1);
}

// Closed form of the product of the factors Add multiplies in one by one. It needs only the
// totals, since the order of hits and misses cancels out.
double AnytimeEvidence::BinaryLogE(const Binary& b, std::int64_t trials) const {
    // Beta(a, c) prior of mean p and strength m: B(a + hits, c + misses) / B(a, c) / (p^hits (1 − p)^misses).
    const double a = kPriorStrength * b.p;
    const double c = kPriorStrength * (1 - b.p);
    const double hits = D(b.hits);
    const double misses = D(trials - b.hits);
    return std::lgamma(a + hits) + std::lgamma(c + misses) - std::lgamma(kPriorStrength + D(trials)) - std::lgamma(a) -
           std::lgamma(c) + std::lgamma(kPriorStrength) - hits * std::log(b.p) - misses * std::log1p(-b.p);
}

// Expects counts parallel to shares, and every share above 0, because both log and lgamma diverge
// at 0. A group that has not come yet contributes nothing.
double AnytimeEvidence::CategoricalLogE(const std::vector<double>& shares,
                                        const std::vector<std::int64_t>& counts) const {
    // Dirichlet prior of mean `shares` and strength m against the fair shares: the
    // Dirichlet-multinomial probability of the sequence over its probability on the fair wheel.
    std::int64_t n = 0;
    // The shares add up to 1, so the alphas add up to the prior strength itself, and its lgamma
    // serves as the normalising term.
    double log_e = std::lgamma(kPriorStrength);
    for (std::size_t j = 0; j < shares.size(); ++j) {
        const double alpha = kPriorStrength * shares[j];
        log_e += std::lgamma(alpha + D(counts[j])) - std::lgamma(alpha) - D(counts[j]) * std::log(shares[j]);
        n += counts[j];
    }
    return log_e - std::lgamma(kPriorStrength + D(n));
}

void AnytimeEvidence::CountSpin(int spin) {
    // The check precedes every write, so a rejected spin leaves the state as it was.
    if (spin < 0 || spin >= kPockets) {
        throw AnalysisError("Spin " + std::to_string(spins_ + 1) + ": " + std::to_string(spin) +
                            " ist keine Zahl von 0 bis 36");
    }
    // The bettors on ages: the share of the numbers in each class is the fair chance of a hit.
    std::array<int, kAgeFrom.size()> in_class{};
    // The ages are taken before last_ is updated, so the stakes rest only on earlier spins;
    // otherwise the factors would not average 1. Before the first spin all 37 numbers sit in the
    // open class, and that spin therefore changes no bettor.
    for (int k = 0; k < kPockets; ++k) {
        const int c = AgeClass(last_[U(k)], spins_);
        if (c >= 0) ++in_class[U(c)];
    }
    // A repeat of the previous number has age 1 and yields −1, which matches no class, so every
    // bettor takes its miss row.
    const int hit = AgeClass(last_[U(spin)], spins_);
    const std::size_t first_bettor = U(kFirstGroup) + group_of_.size() + 1;
    const auto& factors = BettorLogFactors();
    for (std::size_t c = 0; c < kAgeFrom.size(); ++c) {
        const auto& row = factors[static_cast<int>(c) == hit ? 1 : 0][U(in_class[c])];
        for (std::size_t s = 0; s < kStakes.size(); ++s) log_e_[first_bettor + c * kStakes.size() + s] += row[s];
    }
    // previous_ starts at −1, which no valid spin equals, so the first spin never counts as a
    // repeat.
    repeats_ += spin == previous_;
    previous_ = spin;
    // Stores the index of this spin, hence before spins_ is incremented; the next call then sees
    // age 1.
    last_[U(spin)] = spins_;
    ++counts_[U(spin)];
    ++spins_;
}

// Each factor must be a prediction from the earlier spins alone, so the old totals are copied
// before CountSpin raises them.
void AnytimeEvidence::Add(int spin) {
    const std::int64_t before = spins_;
    const bool repeat = spin == previous_;
    const std::int64_t pairs_before = before > 0 ? before - 1 : 0;
    const std::int64_t repeats_before = repeats_;
    // The range is tested here as well because CountSpin, which throws for a bad spin, runs only
    // afterwards.
    const std::int64_t count_before = spin >= 0 && spin < kPockets ? counts_[U(spin)] : 0;
    CountSpin(spin);  // checks the spin first
    const double n = D(before);
    const double log_total = std::log(kPriorStrength + n);
    // Each mixture's factor is its predictive chance of what came over the fair chance.
    log_e_[kCountsMember] +=
        std::log(kPriorStrength / kPockets + D(count_before)) - log_total + std::log(double{kPockets});
    const int at = static_cast<int>(std::find(kWheelOrder.begin(), kWheelOrder.end(), spin) - kWheelOrder.begin());
    for (std::size_t i = 0; i < binaries_.size(); ++i) {
        Binary& b = binaries_[i];
        bool in;
        if (i < U(kNumbers)) {
            in = static_cast<int>(i) == spin;
        } else {
            // Undoes the constructor's order: sector 80 has width 2 + 80/37 = 4 and position 80 −
            // 74 = 6.
            const int sector = static_cast<int>(i) - kNumbers;
            const int width = 2 + sector / kPockets;
            // The spin is inside when its distance along the wheel from the sector's start is
            // below the width. Adding kPockets keeps the remainder from going negative: index 1
            // seen from position 35 is 3 steps on, inside a width of 4.
            const int position = sector % kPockets;
            in = (at - position + kPockets) % kPockets < width;
        }
        const double a = kPriorStrength * b.p;
        const double c = kPriorStrength * (1 - b.p);
        log_e_[U(kFirstNumber) + i] +=
            in ? std::log((a + D(b.hits)) / b.p) - log_total : std::log((c + n - D(b.hits)) / (1 - b.p)) - log_total;
        // Raised only after the factor has used the old hits.
        b.hits += in;
    }
    for (std::size_t f = 0; f < group_of_.size(); ++f) {
        const int g = group_of_[f][U(spin)];
        const double share = group_shares_[f][U(g)];
        log_e_[U(kFirstGroup) + f] +=
            std::log((kPriorStrength * share + D(group_counts_[f][U(g)])) / share) - log_total;
        ++group_counts_[f][U(g)];
    }
    // The first spin has no predecessor and so forms no pair. The trials here are pairs, one fewer
    // than the spins, which is why log_total does not fit.
    if (before > 0) {
        const double p = 1.0 / kPockets;
        const double m = D(pairs_before);
        const double r = D(repeats_before);
        log_e_[U(kFirstGroup) + group_of_.size()] +=
            repeat ? std::log((kPriorStrength * p + r) / p) - std::log(kPriorStrength + m)
                   : std::log((kPriorStrength * (1 - p) + m - r) / (1 - p)) - std::log(kPriorStrength + m);
    }
}

void AnytimeEvidence::Assign(std::span<const int> spins) {
    *this = AnytimeEvidence();
    // CountSpin steps the bettors but not the mixtures, so the recomputation has to follow the
    // last spin.
    for (int spin : spins) CountSpin(spin);
    RecomputeFromCounts();
}

// Overwrites every member except the age bettors, whose values cannot be derived from totals.
void AnytimeEvidence::RecomputeFromCounts() {
    for (int k = 0; k < kNumbers; ++k) binaries_[U(k)].hits = counts_[U(k)];
    for (int w = 2; w <= kMaxSectorWidth; ++w) {
        for (int position = 0; position < kPockets; ++position) {
            std::int64_t hits = 0;
            for (int number : SectorPockets(w, position)) hits += counts_[U(number)];
            binaries_[U(kNumbers + (w - 2) * kPockets + position)].hits = hits;
        }
    }
    for (std::size_t i = 0; i < binaries_.size(); ++i) log_e_[U(kFirstNumber) + i] = BinaryLogE(binaries_[i], spins_);
    log_e_[kCountsMember] = CategoricalLogE(std::vector<double>(U(kPockets), 1.0 / kPockets),
                                            std::vector<std::int64_t>(counts_.begin(), counts_.end()));
    for (std::size_t f = 0; f < group_of_.size(); ++f) {
        // Cleared first because the next loop adds to what is there.
        std::fill(group_counts_[f].begin(), group_counts_[f].end(), 0);
        for (int k = 0; k < kPockets; ++k) group_counts_[f][U(group_of_[f][U(k)])] += counts_[U(k)];
        log_e_[U(kFirstGroup) + f] = CategoricalLogE(group_shares_[f], group_counts_[f]);
    }
    log_e_[U(kFirstGroup) + group_of_.size()] = BinaryLogE({1.0 / kPockets, repeats_}, spins_ > 0 ? spins_ - 1 : 0);
}

double AnytimeEvidence::LogE() const { return LogWeightedSum(log_e_, weights_, 0, log_e_.size()); }

AnytimeVerdict AnytimeEvidence::Verdict() const {
    AnytimeVerdict v;
    v.spins = spins_;
    // A huge log value makes this infinity, which still passes the threshold and which FormatE can
    // print.
    v.e = std::exp(LogE());
    v.uneven = v.e >= kAnytimeThreshold;
    const std::size_t groups = group_of_.size();
    const std::size_t repeats = U(kFirstGroup) + groups;
    const std::size_t bettors = repeats + 1;
    struct Range {
        const char* name;
        double weight;
        std::size_t from, to;
    };
    // The bounds are half-open and must follow the order of log_e_.
    const Range ranges[] = {
        {"Zahlen gemeinsam (Dirichlet-Mischung)", kWeightCounts, kCountsMember, kCountsMember + 1},
        {"Einzelne Zahlen", kWeightNumbers, U(kFirstNumber), U(kFirstSector)},
        {"Kesselsektoren (Breite 2 bis 18)", kWeightSectors, U(kFirstSector), U(kFirstGroup)},
        {"Klassische Gruppen", kWeightGroups, U(kFirstGroup), repeats},
        {"Wiederholungen", kWeightRepeats, repeats, bettors},
        {"Abstände und Restanten", kWeightAges, bettors, log_e_.size()},
    };
    for (const Range& r : ranges) {
        std::vector<double> share(weights_.begin(), weights_.end());
        // Dividing by the family weight makes the shares within the family add up to 1 (a single
        // number goes from 1/111 to 1/37), so the figure is the family's own e-value.
        for (std::size_t i = r.from; i < r.to; ++i) share[i] /= r.weight;
        v.families.push_back({r.name, r.weight, std::exp(LogWeightedSum(log_e_, share, r.from, r.to))});
    }

    // The member that adds the most to the combined e-value.
    std::size_t best = 0;
    for (std::size_t i = 1; i < log_e_.size(); ++i) {
        // Compares weight times value in logs. On a tie the lower index stays; with no spins the
        // counts win through their largest single weight, 1/6.
        if (log_e_[i] + std::log(weights_[i]) > log_e_[best] + std::log(weights_[best])) best = i;
    }
    const double n = D(spins_);
    const auto more = [](double count, double expected) { return count > expected ? "häufiger" : "seltener"; };
    if (best == kCountsMember) {
        v.strongest = "die Zahlen fallen ungleich oft";
    } else if (best < U(kFirstSector)) {
        const int number = static_cast<int>(best) - kFirstNumber;
        v.strongest =
            "die " + std::to_string(number) + " fällt " + more(D(counts_[U(number)]), n / kPockets) + " als erwartet";
    } else if (best < U(kFirstGroup)) {
        const int sector = static_cast<int>(best) - kFirstSector;
        const int width = 2 + sector / kPockets;
        v.strongest = "der Sektor " + NumberList(SectorPockets(width, sector % kPockets)) + " fällt " +
                      more(D(binaries_[U(kNumbers + sector)].hits), n * width / kPockets) + " als erwartet";
    } else if (best < repeats) {
        // Relies on the constructor having walked ClassicFamilies() in this same order.
        v.strongest = std::string(ClassicFamilies()[best - U(kFirstGroup)].name) + " ungleich verteilt";
    } else if (best == repeats) {
        v.strongest = std::string("Wiederholungen ") + more(D(repeats_), D(spins_ > 0 ? spins_ - 1 : 0) / kPockets) +
                      " als erwartet";
    } else {
        // The bettors run by class, then stake: bettor 13 is class 1 with stake index 5, that is
        // +0.08, and reads as ages 10 to 37 coming more often.
        const std::size_t bettor = best - bettors;
        const std::size_t c = bettor / kStakes.size();
        const bool often = kStakes[bettor % kStakes.size()] > 0;
        v.strongest = c + 1 < kAgeFrom.size()
                          ? "Zahlen, die seit " + std::to_string(kAgeFrom[c]) + " bis " +
                                std::to_string(kAgeFrom[c + 1] - 1) + " Coups fehlen, kommen " +
                                (often ? "häufiger" : "seltener") + " als erwartet"
                          : "Zahlen, die seit " + std::to_string(kAgeFrom[c]) + " und mehr Coups fehlen, kommen " +
                                (often ? "häufiger" : "seltener") + " als erwartet";
    }

    const std::string figure = "Beweiswert E = " + FormatE(v.e) + ", auffällig ab " + FormatE(kAnytimeThreshold);
    if (spins_ == 0) {
        v.text = "Jederzeit-Urteil: noch keine Coups";
    } else if (v.uneven) {
        v.text = "Jederzeit-Urteil: auffällig (" + figure + ") – am meisten trägt: " + v.strongest;
    } else {
        v.text = "Jederzeit-Urteil: unauffällig (" + figure + ")";
    }
    return v;
}

AnytimeVerdict JudgeAnytime(std::span<const int> spins) {
    AnytimeEvidence evidence;
    evidence.Assign(spins);
    return evidence.Verdict();
}

std::string FormatE(double e) {
    // Written as a negation so that NaN and infinity also end here and never reach the integer
    // cast below.
    if (!(e < 1e9)) return "über 1.000.000.000";
    if (e < 0.01) return "unter 0,01";
    if (e < 1) return output::GermanDecimal(e, 2);
    if (e < 10) return output::GermanDecimal(e, 1);
    // Rounds down, so 19.97 reads as 19 and not as the threshold of 20 it has not reached.
    return output::GroupedText(static_cast<std::int64_t>(std::floor(e)));
}

}  // namespace tovelmark::analysis
