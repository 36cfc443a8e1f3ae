#include "analysis/simulation.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

#include "analysis/internal.h"
#include "wheel/fair_wheel.h"

namespace tovelmark::analysis::detail {

namespace {

// A uniform draw in [0, 1) with 53 random bits, from two outputs of the generator.
double Uniform(pcg32& rng) {
    const std::uint32_t high = rng() >> 5;  // 27 bits
    const std::uint32_t low = rng() >> 6;   // 26 bits
    return (static_cast<double>(high) * 67108864.0 + static_cast<double>(low)) / 9007199254740992.0;
}

// One Binomial(n, p) draw by inversion: one uniform, taken off the probabilities of the values
// in turn from the mode outwards (above, below, above, …) until it is used up. Every value is
// reached with its own probability, and the walk takes about a standard deviation of steps.
std::int64_t DrawBinomial(pcg32& rng, std::int64_t n, double p) {
    if (n <= 0 || p <= 0) return 0;
    if (p >= 1) return n;
    const double q = 1 - p;
    const auto mode = std::min(n, static_cast<std::int64_t>(std::floor(D(n + 1) * p)));
    const double at_mode = std::exp(std::lgamma(D(n) + 1) - std::lgamma(D(mode) + 1) - std::lgamma(D(n - mode) + 1) +
                                    D(mode) * std::log(p) + D(n - mode) * std::log1p(-p));
    double u = Uniform(rng) - at_mode;
    if (u < 0) return mode;
    std::int64_t up = mode;
    std::int64_t down = mode;
    double p_up = at_mode;
    double p_down = at_mode;
    // The probabilities sum to 1 up to the rounding of the mode's probability (relative 1e-6 even
    // at 2^31 spins, from lgamma's magnitude); a uniform left over by that ends the walk at the
    // mode once both sides are negligible.
    while (p_up > 1e-300 || p_down > 1e-300) {
        if (up < n) {
            p_up *= D(n - up) / D(up + 1) * (p / q);
            ++up;
            u -= p_up;
            if (u < 0) return up;
        } else {
            p_up = 0;
        }
        if (down > 0) {
            p_down *= D(down) / D(n - down + 1) * (q / p);
            --down;
            u -= p_down;
            if (u < 0) return down;
        } else {
            p_down = 0;
        }
    }
    return mode;
}

// The 37 counts of a fair permanence of n spins: each number's count given those before it is
// binomial with the remaining spins and the remaining share.
Counts DrawCounts(pcg32& rng, std::int64_t n) {
    Counts counts{};
    std::int64_t left = n;
    for (int k = 0; k + 1 < kPockets; ++k) {
        counts[U(k)] = DrawBinomial(rng, left, 1.0 / (kPockets - k));
        left -= counts[U(k)];
    }
    counts[U(kPockets - 1)] = left;
    return counts;
}

}  // namespace

Simulated Simulate(const Options& options, std::size_t length, std::int64_t sector_length,
                   const std::vector<int>& bounds) {
    Simulated s;
    const std::vector<double> gap_expected = ExpectedGaps(length, bounds);
    const int runs = std::max(0, options.simulation_runs);
    s.best.resize(U(runs));
    s.gap_chi_square.resize(U(runs));
    // One pass per run: the counts, and each spin's distance back to the last spin of its number
    // (the same distances as forwards, tallied when the later spin comes), as TallyGaps counts them.
    const int top = bounds.empty() ? 0 : bounds.back();
    std::vector<std::uint8_t> class_of(U(top + 1), 0);
    for (int g = 1, c = 0; g <= top; ++g) {
        while (g > bounds[U(c)]) ++c;
        class_of[U(g)] = static_cast<std::uint8_t>(c);
    }
    const std::size_t open = bounds.size();
    // The runs are independent streams, so they split over threads without changing any result.
    const auto simulate = [&](int first, int last_run) {
        std::vector<std::int64_t> observed(open + 2);
        for (int r = first; r < last_run; ++r) {
            wheel::FairWheel wheel(options.simulation_seed, kSimulationStreamBase + static_cast<std::uint64_t>(r));
            Counts counts{};
            std::array<std::int64_t, kPockets> last;
            last.fill(-1);
            std::fill(observed.begin(), observed.end(), 0);
            for (std::int64_t t = 0; t < static_cast<std::int64_t>(length); ++t) {
                const int x = wheel.Spin();
                ++counts[U(x)];
                std::int64_t& seen = last[U(x)];
                if (seen >= 0) {
                    const std::int64_t g = t - seen;
                    ++observed[g > top ? open : class_of[static_cast<std::size_t>(g)]];
                }
                seen = t;
            }
            for (std::int64_t seen : last) observed[open + 1] += seen >= 0;
            if (sector_length > static_cast<std::int64_t>(length)) {
                counts = DrawCounts(wheel.generator(), sector_length);
            }
            for (int w = 1; w <= kMaxSectorWidth; ++w) s.best[U(r)][U(w - 1)] = BestSector(counts, w).first;
            s.gap_chi_square[U(r)] = ChiSquare(observed, gap_expected);
        }
    };
    // Threads only where the work is worth starting them (a few million spins).
    const double work = static_cast<double>(runs) * static_cast<double>(length);
    const int threads = work < 4e6 ? 1 : static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    std::vector<std::thread> pool;
    for (int k = 1; k < threads; ++k) {
        try {
            pool.emplace_back(simulate, runs * k / threads, runs * (k + 1) / threads);
        } catch (const std::system_error&) {
            simulate(runs * k / threads, runs * (k + 1) / threads);  // no thread to be had: here, then
        }
    }
    simulate(0, runs / threads);
    for (std::thread& t : pool) t.join();
    return s;
}

double MonteCarloP(std::size_t at_least, std::size_t runs) {
    return static_cast<double>(at_least + 1) / static_cast<double>(runs + 1);
}

}  // namespace tovelmark::analysis::detail
