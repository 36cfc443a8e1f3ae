// The classic groups: Voisins/Tiers/Orphelins, the dozens, the columns, the colours.
#include <algorithm>
#include <utility>

#include "analysis/internal.h"

namespace tovelmark::analysis {

// Built once on first use and shared by reference. The order of the families is part of the
// contract, since AnytimeEvidence addresses them by index. Each family covers all 37 numbers
// exactly once (17 + 12 + 8 for the wheel groups), which is why the others carry a group for zero
// alone.
const std::vector<ClassicFamily>& ClassicFamilies() {
    static const std::vector<ClassicFamily> families = [] {
        auto range = [](int first, int last, int step) {
            std::vector<int> v;
            for (int x = first; x <= last; x += step) v.push_back(x);
            return v;
        };
        const std::vector<int> red = {1, 3, 5, 7, 9, 12, 14, 16, 18, 19, 21, 23, 25, 27, 30, 32, 34, 36};
        std::vector<int> black;
        // Black is whatever red leaves of 1 to 36, so zero stays out. The binary search needs
        // `red` to remain sorted.
        for (int x = 1; x <= 36; ++x) {
            if (!std::binary_search(red.begin(), red.end(), x)) black.push_back(x);
        }
        return std::vector<ClassicFamily>{
            {"Kesselgruppen",
             {{"Voisins du Zéro", {22, 18, 29, 7, 28, 12, 35, 3, 26, 0, 32, 15, 19, 4, 21, 2, 25}},
              {"Tiers du Cylindre", {27, 13, 36, 11, 30, 8, 23, 10, 5, 24, 16, 33}},
              {"Orphelins", {1, 20, 14, 31, 9, 17, 34, 6}}}},
            {"Dutzende",
             {{"1. Dutzend", range(1, 12, 1)},
              {"2. Dutzend", range(13, 24, 1)},
              {"3. Dutzend", range(25, 36, 1)},
              {"Zéro", {0}}}},
            {"Kolonnen",
             {{"1. Kolonne", range(1, 34, 3)},
              {"2. Kolonne", range(2, 35, 3)},
              {"3. Kolonne", range(3, 36, 3)},
              {"Zéro", {0}}}},
            {"Farben", {{"Rot", red}, {"Schwarz", black}, {"Zéro", {0}}}},
        };
    }();
    return families;
}

namespace detail {

// Needs a.spins and a.counts filled beforehand, and appends to a.groups.
void TestGroups(Analysis& a) {
    const std::int64_t n = a.spins;
    for (const ClassicFamily& family : ClassicFamilies()) {
        GroupFamily f;
        f.name = family.name;
        for (const auto& [name, numbers] : family.groups) {
            GroupStat g;
            g.name = name;
            g.numbers = numbers;
            for (int x : numbers) g.count += a.counts[U(x)];
            const double share = static_cast<double>(numbers.size()) / kPockets;
            g.expected = D(n) * share;
            g.z = ZScore(g.count, n, share);
            g.p = BinomialTwoSided(g.count, n, share);
            // Without spins the expectation is 0 and the term would be 0/0. With 370 spins a dozen
            // expects 120, so a count of 130 adds 100/120 ≈ 0.83.
            if (n > 0) f.chi_square += (D(g.count) - g.expected) * (D(g.count) - g.expected) / g.expected;
            f.groups.push_back(std::move(g));
        }
        // The counts of a family add up to n, which takes away one degree of freedom.
        f.df = static_cast<int>(f.groups.size()) - 1;
        f.p = n > 0 ? ChiSquareUpper(f.chi_square, f.df) : 1;
        a.groups.push_back(std::move(f));
    }
}

}  // namespace detail

}  // namespace tovelmark::analysis
