#pragma once

// The seeded fair wheel that gives the null laws found by simulation (the best sector, the
// distance test).

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/analysis.h"

namespace tovelmark::analysis::detail {

// What the seeded fair wheel gives for the statistics whose null law is found by simulation.
struct Simulated {
    // Per run: the largest sector count of each width, and the distance statistic.
    std::vector<std::array<std::int64_t, kMaxSectorWidth>> best;
    std::vector<double> gap_chi_square;
};

// `length` spins per run for the distance test; the sector maxima from those spins, or, where the
// permanence is longer (`sector_length` > length), from counts drawn for its full length.
Simulated Simulate(const Options& options, std::size_t length, std::int64_t sector_length,
                   const std::vector<int>& bounds);

// (1 + runs at least as extreme) / (1 + runs): the Monte Carlo p-value, never 0.
double MonteCarloP(std::size_t at_least, std::size_t runs);

}  // namespace tovelmark::analysis::detail
