#pragma once

// What the files of the analysis share (one file per family of tests, the simulation and the
// verdict over the list); nothing here is meant for callers outside src/analysis/.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis.h"

namespace tovelmark::analysis::detail {

using Counts = std::array<std::int64_t, kPockets>;

inline constexpr double kP = 1.0 / kPockets;
inline constexpr double kQ = 1.0 - kP;
inline constexpr double kLevel = 0.05;

inline std::size_t U(int k) { return static_cast<std::size_t>(k); }
inline double D(std::int64_t v) { return static_cast<double>(v); }

// P(X <= k) and P(X >= k) for X ~ Binomial(n, p).
double BinomialLower(std::int64_t k, std::int64_t n, double p);
double BinomialUpper(std::int64_t k, std::int64_t n, double p);
// Two-sided exact binomial test: twice the smaller tail, at most 1.
double BinomialTwoSided(std::int64_t k, std::int64_t n, double p);
double ChiSquareUpper(double x, int df);
double NormalTwoSided(double z);
double ZScore(std::int64_t count, std::int64_t n, double p);
// Holm's step-down adjustment: valid whatever the dependence between the tests.
std::vector<double> Holm(const std::vector<double>& p);
// Pearson's statistic of observed counts against expected ones; classes expecting nothing are left out.
double ChiSquare(const std::vector<std::int64_t>& observed, const std::vector<double>& expected);

// The verdicts' numbers keep the ASCII hyphen: the verdicts go into the JSON document as they are.
std::string Decimal(double v, int decimals);

// The largest count of any `width` neighbouring pockets, and where it starts (first wins).
std::pair<std::int64_t, int> BestSector(const Counts& counts, int width);
// The distance from each spin to the next spin of its number, 0 where there is none.
std::vector<std::int32_t> Gaps(std::span<const int> spins);
// The classes of the distance test for a permanence of n spins: upper bounds of the K − 1 closed
// classes (the last class is open), each of probability about 1/K under the geometric law.
std::vector<int> GapBounds(std::size_t n);
// Expected counts per class for n spins: spin i has n − 1 − i spins after it, so its distance is
// seen only up to that horizon and otherwise falls in the "offen" class.
std::vector<double> ExpectedGaps(std::size_t n, const std::vector<int>& bounds);

struct Simulated;

// The steps of Analyse, one family of tests each, filling their part of the analysis from its
// spins and counts (and from what the steps before them filled in).
void TestNumbers(Analysis& a);
void TestRepeats(Analysis& a, const std::vector<std::int32_t>& gaps);
// The distance test, its p-value from the simulation's runs.
void TestGaps(Analysis& a, const std::vector<std::int32_t>& gaps, const std::vector<int>& bounds, const Simulated& sim);
void TestSleepers(Analysis& a, const std::vector<std::int32_t>& gaps);
void TestGroups(Analysis& a);
void TestSectors(Analysis& a, const Simulated& sim);
void TestSpielbar(Analysis& a);
// The test list and the overall verdict over it: after every test.
void JudgeList(Analysis& a);
// What this many spins can show.
void NoteFewSpins(Analysis& a);

}  // namespace tovelmark::analysis::detail
