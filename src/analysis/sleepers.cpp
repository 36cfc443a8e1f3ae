// Sleepers of each window W = 1 … 37, the overlap of windows in the exact covariance.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "analysis/internal.h"

namespace tovelmark::analysis::detail {

namespace {

// Sum over all windows of W spins of the numbers seen in the window. Spin i is the last spin of
// its number in the windows that end at t ∈ [i, i + min(gap, W) − 1] and start at or before i.
std::int64_t SeenInWindows(const std::vector<std::int32_t>& gaps, const std::vector<std::int64_t>& capped_sum_tail,
                           int window) {
    const auto n = static_cast<std::int64_t>(gaps.size());
    const std::int64_t w = window;
    if (n < w) return 0;
    // Inner spins (W − 1 ≤ i ≤ n − W) contribute min(gap, W), gap 0 meaning "never again".
    // capped_sum_tail[W] = Σ over all spins of min(gap, W); the edge spins are corrected here.
    std::int64_t total = capped_sum_tail[U(window)];
    auto capped = [&](std::int64_t i) {
        const std::int64_t g = gaps[static_cast<std::size_t>(i)];
        return g == 0 ? w : std::min(g, w);
    };
    auto exact = [&](std::int64_t i) {
        const std::int64_t g = gaps[static_cast<std::size_t>(i)];
        const std::int64_t span = g == 0 ? w : std::min(g, w);
        const std::int64_t lo = std::max(i, w - 1);
        const std::int64_t hi = std::min(i + span - 1, n - 1);
        return hi >= lo ? hi - lo + 1 : 0;
    };
    const std::int64_t head = std::min(w - 1, n);
    for (std::int64_t i = 0; i < head; ++i) total += exact(i) - capped(i);
    for (std::int64_t i = std::max(head, n - w + 1); i < n; ++i) total += exact(i) - capped(i);
    return total;
}

// Covariance of the sleeper counts of two windows of W spins that start `lag` spins apart.
double SleeperCovariance(int window, int lag) {
    if (lag >= window) return 0;
    const double mean = kPockets * std::pow(kQ, window);
    const double same = kPockets * std::pow(kQ, window + lag);
    const double other = kPockets * (kPockets - 1.0) * std::pow(35.0 / 37.0, window - lag) * std::pow(kQ, 2 * lag);
    return same + other - mean * mean;
}

}  // namespace

void TestSleepers(Analysis& a, const std::vector<std::int32_t>& gaps) {
    const std::int64_t n = a.spins;
    std::vector<std::int64_t> capped(U(kMaxSleeperWindow + 1), 0);
    std::array<std::int64_t, kMaxSleeperWindow + 1> histogram{};  // gap 1 … 36; 37 for 37+ and never
    for (std::int32_t g : gaps) ++histogram[U(g == 0 || g > kMaxSleeperWindow ? kMaxSleeperWindow : g)];
    for (int w = 1; w <= kMaxSleeperWindow; ++w) {
        for (int g = 1; g <= kMaxSleeperWindow; ++g) capped[U(w)] += histogram[U(g)] * std::min(g, w);
    }
    std::vector<double> p_windows;
    for (int w = 1; w <= kMaxSleeperWindow; ++w) {
        SleeperWindow s;
        s.window = w;
        s.expected = kPockets * std::pow(kQ, w);
        s.spread = std::sqrt(std::max(0.0, SleeperCovariance(w, 0)));
        s.windows = std::max<std::int64_t>(0, n - w + 1);
        if (s.windows > 0) {
            const double windows = D(s.windows);
            s.observed_mean = kPockets - D(SeenInWindows(gaps, capped, w)) / windows;
            double variance = windows * SleeperCovariance(w, 0);
            for (int d = 1; d < w && d < s.windows; ++d) variance += 2 * (windows - d) * SleeperCovariance(w, d);
            s.standard_error = std::sqrt(std::max(0.0, variance)) / windows;
            // W = 1 always shows 36: no spread, nothing to test.
            if (s.standard_error > 1e-12) {
                s.z = (s.observed_mean - s.expected) / s.standard_error;
                s.p = NormalTwoSided(s.z);
            }
        }
        if (w >= 2) p_windows.push_back(s.p);
        a.sleepers.push_back(s);
    }
    const std::vector<double> adjusted = Holm(p_windows);
    for (int w = 2; w <= kMaxSleeperWindow; ++w) a.sleepers[U(w - 1)].p_holm = adjusted[U(w - 2)];
}

}  // namespace tovelmark::analysis::detail
