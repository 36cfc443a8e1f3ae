#include "analysis/anytime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "wheel/fair_wheel.h"

namespace tovelmark::analysis {
namespace {

std::size_t U(int k) { return static_cast<std::size_t>(k); }

// Spins of a wheel that follows `rule` (given the spins so far and two fair draws) instead of the
// fair spin, the draws from two streams of one seed.
std::vector<int> Wheel(std::uint64_t seed, std::size_t length,
                       const std::function<int(const std::vector<int>&, int, int)>& rule) {
    wheel::FairWheel spin(seed, 0);
    wheel::FairWheel chance(seed, 1);
    std::vector<int> spins;
    for (std::size_t t = 0; t < length; ++t) {
        const int fair = spin.Spin();
        spins.push_back(rule(spins, fair, chance.Spin()));
    }
    return spins;
}

// From each state, every member martingale's factor for the next spin, averaged over the 37
// equally likely spins of a fair wheel, is 1: the exact condition for a test martingale.
TEST(Anytime, EveryMemberIsAFairBetFromEveryState) {
    std::vector<int> long_absent;  // 17 not seen for 300 spins, 5 twice in a row at the end
    for (int t = 0; t < 300; ++t) long_absent.push_back(t % 36 == 17 ? 36 : t % 36);
    long_absent.push_back(5);
    long_absent.push_back(5);
    struct Case {
        const char* name;
        std::vector<int> spins;
    };
    const Case cases[] = {
        {"no spins", {}},
        {"one spin", {5}},
        {"a repeat", {5, 5}},
        {"a fair permanence of 500 spins", wheel::FairPermanence(11, 0, 500)},
        {"a number absent for long, a repeat at the end", long_absent},
        {"a fair permanence of 4,000 spins", wheel::FairPermanence(12, 0, 4000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnytimeEvidence state;
        for (int s : c.spins) state.Add(s);
        const std::vector<double>& before = state.member_log_e();
        std::vector<double> mean(before.size(), 0.0);
        double combined = 0;
        for (int next = 0; next < kPockets; ++next) {
            AnytimeEvidence after = state;
            after.Add(next);
            for (std::size_t i = 0; i < before.size(); ++i) {
                mean[i] += std::exp(after.member_log_e()[i] - before[i]) / kPockets;
            }
            combined += std::exp(after.LogE() - state.LogE()) / kPockets;
        }
        for (std::size_t i = 0; i < mean.size(); ++i) EXPECT_NEAR(mean[i], 1.0, 1e-12) << "member " << i;
        EXPECT_NEAR(combined, 1.0, 1e-12);
    }
}

// The weights make the average an e-value: they add up to 1, and at the start every member is 1.
TEST(Anytime, StartsAtOneWithWeightsThatAddUpToOne) {
    const AnytimeEvidence e;
    double sum = 0;
    for (double w : e.member_weights()) {
        EXPECT_GT(w, 0.0);
        sum += w;
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
    EXPECT_NEAR(e.LogE(), 0.0, 1e-12);
    const AnytimeVerdict v = e.Verdict();
    EXPECT_FALSE(v.uneven);
    EXPECT_EQ(v.text, "Jederzeit-Urteil: noch keine Coups");
    double family_weights = 0;
    for (const AnytimeFamily& f : v.families) family_weights += f.weight;
    EXPECT_NEAR(family_weights, 1.0, 1e-12);
}

// Spin by spin (the mixtures' predictive factors) and at once (their closed forms from the counts,
// with lgamma) give the same members: two computations of one likelihood ratio.
TEST(Anytime, SpinBySpinEqualsTheClosedForm) {
    const std::vector<int> hot =
        Wheel(7, 6000, [](const std::vector<int>&, int fair, int chance) { return chance < 3 ? 17 : fair; });
    const std::vector<int> cases[] = {{}, {5}, {5, 5, 5}, wheel::FairPermanence(3, 0, 5000), hot};
    for (const std::vector<int>& spins : cases) {
        SCOPED_TRACE(spins.size());
        AnytimeEvidence incremental;
        for (int s : spins) incremental.Add(s);
        AnytimeEvidence at_once;
        at_once.Assign(spins);
        ASSERT_EQ(incremental.member_log_e().size(), at_once.member_log_e().size());
        for (std::size_t i = 0; i < at_once.member_log_e().size(); ++i) {
            const double x = at_once.member_log_e()[i];
            EXPECT_NEAR(incremental.member_log_e()[i], x, 1e-9 * std::max(1.0, std::abs(x))) << "member " << i;
        }
        EXPECT_EQ(incremental.spins(), static_cast<std::int64_t>(spins.size()));
        EXPECT_EQ(JudgeAnytime(spins).e, at_once.Verdict().e);
    }
}

// Two equal spins, counted by hand: the counts' mixture predicts the second 5 with
// (500/37 + 1)/(500 + 1) against the fair 1/37.
TEST(Anytime, ARepeatCountedByHand) {
    AnytimeEvidence e;
    e.Add(5);
    for (double x : e.member_log_e()) EXPECT_NEAR(x, 0.0, 1e-15);  // the first spin tells nothing
    e.Add(5);
    EXPECT_NEAR(std::exp(e.member_log_e()[0]), 37.0 * (500.0 / 37 + 1) / 501, 1e-12);
    EXPECT_THROW(e.Add(37), AnalysisError);
    EXPECT_THROW(e.Add(-1), AnalysisError);
    EXPECT_EQ(e.spins(), 2);
}

// Judged after every spin, a fair wheel is called uneven at some spin in at most 5 % of its
// evenings (Ville). 200 seeded evenings of 1,000 spins: at most 20 holds with probability above
// 0.998 even at exactly 5 %.
TEST(AnytimeCalibration, AFairWheelIsRarelyEverCalledUneven) {
    int ever = 0;
    for (std::uint64_t r = 0; r < 200; ++r) {
        AnytimeEvidence e;
        bool flagged = false;
        for (int s : wheel::FairPermanence(2027, r, 1000)) {
            e.Add(s);
            flagged = flagged || e.LogE() >= std::log(kAnytimeThreshold);
        }
        ever += flagged;
    }
    EXPECT_LE(ever, 20);
}

// Seeded wheels with a real defect of each kind are found, and the verdict names it.
TEST(AnytimeCalibration, BiasedWheelsAreFound) {
    struct Case {
        const char* name;
        std::size_t spins;
        std::function<int(const std::vector<int>&, int, int)> rule;
        std::string named;
    };
    const Case cases[] = {
        {"17 twice as often", 8000,
         [](const std::vector<int>&, int fair, int chance) { return chance == 0 ? 17 : fair; },
         "die 17 fällt häufiger"},
        {"the five pockets around 0 a fifth more often", 20000,
         [](const std::vector<int>&, int fair, int chance) {
             return chance == 0 ? kWheelOrder[U((fair % 5 + kPockets - 2) % kPockets)] : fair;
         },
         "der Sektor"},
        {"the number before comes again one time in ten", 4000,
         [](const std::vector<int>& past, int fair, int chance) {
             return !past.empty() && chance < 4 ? past.back() : fair;
         },
         "Wiederholungen häufiger"},
        {"numbers absent for 38 spins and more come again sooner", 6000,
         [](const std::vector<int>& past, int fair, int chance) {
             std::vector<int> absent;
             for (int k = 0; k < kPockets; ++k) {
                 const auto seen = std::find(past.rbegin(), past.rend(), k);
                 if (seen - past.rbegin() >= 37) absent.push_back(k);
             }
             return chance < 3 && !absent.empty() ? absent[U(fair) % absent.size()] : fair;
         },
         "fehlen, kommen häufiger"},
        {"the red numbers a little more often", 20000,
         [](const std::vector<int>&, int fair, int chance) {
             const std::vector<int> red = {1, 3, 5, 7, 9, 12, 14, 16, 18, 19, 21, 23, 25, 27, 30, 32, 34, 36};
             return chance < 2 ? red[U(fair % 18)] : fair;
         },
         "Farben ungleich verteilt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> spins = Wheel(99, c.spins, c.rule);
        const AnytimeVerdict v = JudgeAnytime(spins);
        EXPECT_TRUE(v.uneven) << v.text;
        EXPECT_NE(v.text.find("Jederzeit-Urteil: auffällig"), std::string::npos) << v.text;
        EXPECT_NE(v.strongest.find(c.named), std::string::npos) << v.strongest;
    }
}

TEST(Anytime, EValuesReadAsAPlayerReadsThem) {
    struct Case {
        double e;
        const char* text;
    };
    const Case cases[] = {
        {0.004, "unter 0,01"},       {0.4213, "0,42"}, {3.14, "3,1"}, {19.99, "19"}, {20, "20"}, {1250.7, "1.250"},
        {1e12, "über 1.000.000.000"}};
    for (const Case& c : cases) EXPECT_EQ(FormatE(c.e), c.text) << c.e;
}

}  // namespace
}  // namespace tovelmark::analysis
