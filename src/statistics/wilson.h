#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tovelmark::statistics {

// The two-sided 95 % point of the normal law.
inline constexpr double kZ95 = 1.959963984540054;

// The 95 % Wilson score interval of a share `count` of `of` (of > 0): the shares q whose score test
// does not reject, |count/of − q| ≤ z·sqrt(q(1 − q)/of). It lies within [0, 1], always holds the
// estimate count/of and never has zero width.
struct WilsonInterval {
    double low = 0;
    double high = 0;
};
inline WilsonInterval Wilson95(std::int64_t count, std::int64_t of) {
    const double n = static_cast<double>(of);
    const double p = static_cast<double>(count) / n;
    const double z2 = kZ95 * kZ95;
    const double centre = (p + z2 / (2 * n)) / (1 + z2 / n);
    const double half = kZ95 * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n)) / (1 + z2 / n);
    return {std::clamp(centre - half, 0.0, p), std::clamp(centre + half, p, 1.0)};
}

// A share `count` of `of` (of > 0) with its Wilson95 interval.
struct ShareEstimate {
    double share = 0;
    double low = 0;
    double high = 0;
};
inline ShareEstimate EstimateShare(std::int64_t count, std::int64_t of) {
    const WilsonInterval w = Wilson95(count, of);
    return {static_cast<double>(count) / static_cast<double>(of), w.low, w.high};
}

}  // namespace tovelmark::statistics
