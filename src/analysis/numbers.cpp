// The counts of the 37 numbers: chi-square, z, exact binomial, Holm.
#include <cmath>
#include <vector>

#include "analysis/internal.h"

namespace tovelmark::analysis::detail {

// Reads a.spins, a.counts and a.df, which must be filled in before, and adds to a.chi_square,
// which must start at 0. For 3700 spins the expected count is 100 and its spread about 9.86.
void TestNumbers(Analysis& a) {
    const std::int64_t n = a.spins;
    a.expected = D(n) / kPockets;
    a.count_spread = std::sqrt(D(n) * kP * kQ);
    std::vector<double> p_numbers(kPockets);
    for (int k = 0; k < kPockets; ++k) {
        NumberStat& s = a.numbers[U(k)];
        s.number = k;
        s.count = a.counts[U(k)];
        s.expected = a.expected;
        s.z = ZScore(s.count, n, kP);
        s.p = BinomialTwoSided(s.count, n, kP);
        p_numbers[U(k)] = s.p;
        // With no spins the expectation is 0 and the term would be 0/0.
        if (n > 0) a.chi_square += (D(s.count) - a.expected) * (D(s.count) - a.expected) / a.expected;
    }
    a.chi_square_p = n > 0 ? ChiSquareUpper(a.chi_square, a.df) : 1;
    const std::vector<double> holm = Holm(p_numbers);
    for (int k = 0; k < kPockets; ++k) a.numbers[U(k)].p_holm = holm[U(k)];
}

}  // namespace tovelmark::analysis::detail
