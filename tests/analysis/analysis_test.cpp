#include "analysis/analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "wheel/fair_wheel.h"

namespace tovelmark::analysis {
namespace {

std::size_t U(int k) { return static_cast<std::size_t>(k); }

TEST(Analysis, SmallPermanenceHasTheFiguresCountedByHand) {
    const std::vector<int> spins = {5, 5, 12, 0, 36, 1};
    const Analysis a = Analyse(spins);
    EXPECT_EQ(a.spins, 6);
    EXPECT_EQ(a.counts[5], 2);
    EXPECT_EQ(a.counts[12], 1);
    EXPECT_EQ(a.repeats.repeats, 1);
    EXPECT_EQ(a.repeats.pairs, 5);
    // Windows of two: 5-5 leaves 36 numbers out, the other four windows 35 each.
    EXPECT_DOUBLE_EQ(a.sleepers[1].observed_mean, (36.0 + 4 * 35.0) / 5);
    EXPECT_EQ(a.sleepers[1].windows, 5);
    // The one window of six spins holds five different numbers.
    EXPECT_DOUBLE_EQ(a.sleepers[5].observed_mean, 32.0);
    EXPECT_EQ(a.sleepers[6].windows, 0);
    // W = 1 always leaves 36 out: nothing to test.
    EXPECT_DOUBLE_EQ(a.sleepers[0].observed_mean, 36.0);
    EXPECT_DOUBLE_EQ(a.sleepers[0].p, 1.0);
    // Only the first 5 comes again, one spin later; the other five numbers stay open.
    EXPECT_DOUBLE_EQ(a.gaps.mean_gap, 1.0);
    ASSERT_FALSE(a.gaps.classes.empty());
    EXPECT_TRUE(a.gaps.classes.back().censored);
    EXPECT_EQ(a.gaps.classes.back().observed, 5);
    EXPECT_FALSE(a.spielbar.playable);
}

// A flat prior makes a handful of equal spins look overwhelming (two 17s: posterior 99.998 %);
// "ja" needs the exact test against break-even as well, and a long, real excess still passes it.
TEST(Analysis, SpielbarNeedsEvidenceNotJustAFlatPrior) {
    struct Case {
        const char* name;
        std::vector<int> spins;
        bool playable;
    };
    std::vector<int> biased;
    for (int round = 0; round < 100; ++round) {
        for (int k = 0; k < kPockets; ++k) biased.push_back(k);
        for (int extra = 0; extra < 3; ++extra) biased.push_back(17);
    }
    const Case cases[] = {
        {"two equal spins", {17, 17}, false},
        {"three of five", {17, 5, 17, 3, 17}, false},
        {"17 four times as often as the rest over 4,000 spins", biased, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Analysis a = Analyse(c.spins);
        EXPECT_EQ(a.spielbar.number.playable, c.playable);
        EXPECT_EQ(a.spielbar.number.numbers, std::vector<int>{17});
        EXPECT_LE(a.spielbar.number.tail_p, 1.0);
        // The sentence speaks of the evidence after the choice of the best number, never of a
        // posterior that ignores it.
        const std::string& sentence = a.spielbar.number.sentence;
        EXPECT_EQ(sentence.find('%'), std::string::npos) << sentence;
        EXPECT_NE(sentence.find("Korrigiert für die Wahl der besten von 37 Zahlen"), std::string::npos) << sentence;
        EXPECT_NE(sentence.find(FormatP(a.spielbar.number.p_corrected)), std::string::npos) << sentence;
    }
    EXPECT_GE(Analyse(std::vector<int>{17, 17}).spielbar.number.posterior, 0.9999);
}

TEST(Analysis, BestSectorWrapsAroundZeroAndTiesGoToTheFirstPosition) {
    // 26, 0 and 32 sit together across the start of the wheel order.
    std::vector<int> spins;
    for (int k = 0; k < kPockets; ++k) spins.push_back(k);
    for (int k : {26, 0, 32, 26, 0, 32}) spins.push_back(k);
    const Analysis a = Analyse(spins);
    const SectorStat& three = a.best_sectors[2];
    EXPECT_EQ(three.width, 3);
    EXPECT_EQ(three.position, 36);
    EXPECT_EQ(three.pockets, (std::vector<int>{26, 0, 32}));
    EXPECT_EQ(three.count, 9);
    // Width 1: 26, 0 and 32 tie with three each; the first clockwise from zero is 0.
    EXPECT_EQ(a.best_sectors[0].pockets, std::vector<int>{0});
    EXPECT_EQ(a.best_sectors[0].position, 0);
    ASSERT_EQ(a.best_sectors.size(), U(kMaxSectorWidth));
    ASSERT_EQ(a.sleepers.size(), U(kMaxSleeperWindow));
}

TEST(Analysis, EmptyPermanenceSaysSoAndSpinsOutsideTheWheelAreRejected) {
    const Analysis empty = Analyse({});
    EXPECT_EQ(empty.spins, 0);
    EXPECT_DOUBLE_EQ(empty.chi_square_p, 1.0);
    EXPECT_FALSE(empty.spielbar.playable);
    ASSERT_EQ(empty.verdicts.size(), 1u);
    EXPECT_EQ(empty.verdicts[0].text, "noch keine Coups");
    for (const std::vector<int>& bad : {std::vector<int>{1, 37}, std::vector<int>{-1}}) {
        EXPECT_THROW(Analyse(bad), AnalysisError);
    }
}

TEST(Analysis, SameSpinsAndSeedGiveTheSameAnalysis) {
    const std::vector<int> spins = wheel::FairPermanence(11, 0, 2000);
    Options options;
    options.simulation_runs = 300;
    const Analysis a = Analyse(spins, options);
    const Analysis b = Analyse(spins, options);
    for (int w = 0; w < kMaxSectorWidth; ++w) EXPECT_EQ(a.best_sectors[U(w)].p_corrected, b.best_sectors[U(w)].p_corrected);
    EXPECT_EQ(a.gaps.p, b.gaps.p);
    EXPECT_EQ(a.best_sector_p, b.best_sector_p);
    EXPECT_EQ(a.simulation.seed, 37u);
    EXPECT_EQ(a.simulation.length, 2000u);
}

// Ten tests at 5 % each would call a fair wheel uneven far too often: a test below 5 % on its own
// is a finding only when it survives Holm's correction over the list, and the first line says
// which way the list as a whole went.
TEST(Analysis, TheTestsAreJudgedAsAWhole) {
    struct Case {
        const char* name;
        std::vector<int> spins;
        bool uneven;
    };
    std::vector<int> repeated;  // every tenth spin repeated
    for (int v : wheel::FairPermanence(5, 0, 20000)) {
        repeated.push_back(v);
        if (repeated.size() % 10 == 0) repeated.push_back(v);
    }
    // Seed 3: the colours alone reach p = 0.018, which ten tests reach by chance often enough.
    const Case cases[] = {
        {"fair, one test below 5 % on its own", wheel::FairPermanence(3, 0, 1479), false},
        {"every tenth spin repeated", repeated, true},
    };
    Options options;
    options.simulation_runs = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Analysis a = Analyse(c.spins, options);
        EXPECT_EQ(a.uneven, c.uneven);
        EXPECT_EQ(a.overall.starts_with(c.uneven ? "Gesamturteil: auffällig" : "Gesamturteil: unauffällig"), true)
            << a.overall;
        for (const Verdict& v : a.verdicts) {
            SCOPED_TRACE(v.test);
            EXPECT_GE(v.p_holm, v.p);
            EXPECT_EQ(v.evidence, v.p_holm < 0.05);
            if (v.p < 0.05 && !v.evidence) {
                EXPECT_NE(v.text.find("nicht auffällig"), std::string::npos) << v.text;
            }
        }
    }
    const Analysis fair = Analyse(cases[0].spins, options);
    const auto colours = std::find_if(fair.verdicts.begin(), fair.verdicts.end(),
                                      [](const Verdict& v) { return v.test.starts_with("Farben"); });
    ASSERT_NE(colours, fair.verdicts.end());
    EXPECT_LT(colours->p, 0.05);
    EXPECT_FALSE(colours->evidence);
}

// The note gives the expected count with its rounding carried into the whole number, and opens
// with "few spins prove little" only while the spins are too few for "Spielbar?" to find a real
// edge even half of the time.
TEST(Analysis, TheNoteFitsTheNumberOfSpins) {
    struct Case {
        const char* name;
        std::size_t spins;
        const char* expected;
        bool few;
    };
    const Case cases[] = {
        {"36 spins", 36, "etwa 1,0-mal", true},
        {"1,479 spins (n ≡ 36 mod 37)", 1479, "etwa 40,0-mal", true},
        {"1,000 spins", 1000, "etwa 27,0-mal", true},
        {"700,000 spins", 700'000, "etwa 18.918,9-mal", false},
    };
    Options options;
    options.simulation_runs = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Analysis a = Analyse(wheel::FairPermanence(9, 0, c.spins), options);
        EXPECT_NE(a.few_spins_note.find(c.expected), std::string::npos) << a.few_spins_note;
        EXPECT_EQ(a.few_spins_note.starts_with("Wenige Coups beweisen wenig."), c.few) << a.few_spins_note;
    }
}

TEST(Analysis, PValuesReadAsAPlayerReadsThem) {
    const std::pair<double, const char*> cases[] = {
        {1.0, "p = 1,00"},          {0.5, "p = 0,50"},         {0.1, "p = 0,10"},        {0.0999, "p = 0,10"},
        {0.032, "p = 0,032"},       {0.00999, "p = 0,010"},    {0.00026, "p = 0,00026"}, {0.0001, "p = 0,00010"},
        {0.00009, "p < 0,0001"},    {0.0, "p < 0,0001"},
    };
    for (const auto& [p, text] : cases) EXPECT_EQ(FormatP(p), text) << p;
}

TEST(Analysis, RepeatsAreFoundAndNamedInPlainGerman) {
    // A fair permanence with every tenth spin repeated.
    std::vector<int> spins;
    for (int v : wheel::FairPermanence(5, 0, 20000)) {
        spins.push_back(v);
        if (spins.size() % 10 == 0) spins.push_back(v);
    }
    Options options;
    options.simulation_runs = 300;
    const Analysis a = Analyse(spins, options);
    EXPECT_LT(a.repeats.p, 1e-4);
    const auto repeats = std::find_if(a.verdicts.begin(), a.verdicts.end(),
                                      [](const Verdict& v) { return v.test.starts_with("Wiederholungen"); });
    ASSERT_NE(repeats, a.verdicts.end());
    EXPECT_EQ(repeats->text, "Wiederholungen häufiger als erwartet (p < 0,0001)");
    EXPECT_TRUE(repeats->evidence);
    EXPECT_EQ(a.verdicts.front().text, "kein Hinweis auf einen ungleichen Kessel");
}

// The fair wheel: each test rejects at 5 % about as often as it should, the Holm-adjusted numbers
// at most that often, and "Spielbar?" almost never says ja. (Fewer runs than the calibration
// program in bench/, so wider bounds.)
TEST(AnalysisCalibration, FairWheelRejectsAtTheNominalRate) {
    constexpr int kRuns = 200;
    Options options;
    options.simulation_runs = 200;
    std::vector<int> chi(1, 0), repeats(1, 0), gaps(1, 0), holm(1, 0), playable(1, 0), uneven(1, 0);
    std::vector<int> sectors(kMaxSectorWidth, 0), sleepers(kMaxSleeperWindow, 0), groups(4, 0);
    for (int r = 0; r < kRuns; ++r) {
        const Analysis a = Analyse(wheel::FairPermanence(2026, static_cast<std::uint64_t>(r), 1461), options);
        chi[0] += a.chi_square_p < 0.05;
        repeats[0] += a.repeats.p < 0.05;
        gaps[0] += a.gaps.p < 0.05;
        holm[0] += std::any_of(a.numbers.begin(), a.numbers.end(), [](const NumberStat& s) { return s.p_holm < 0.05; });
        playable[0] += a.spielbar.playable;
        uneven[0] += a.uneven;
        for (int w = 0; w < kMaxSectorWidth; ++w) sectors[U(w)] += a.best_sectors[U(w)].p_corrected < 0.05;
        for (int w = 1; w < kMaxSleeperWindow; ++w) sleepers[U(w)] += a.sleepers[U(w)].p < 0.05;
        for (std::size_t f = 0; f < a.groups.size(); ++f) groups[f] += a.groups[f].p < 0.05;
    }
    // Binomial(200, 0.05): 10 expected; 1 … 22 holds with probability above 0.998.
    auto nominal = [](const std::vector<int>& rejections, std::size_t first, const char* what) {
        for (std::size_t i = first; i < rejections.size(); ++i) {
            EXPECT_GE(rejections[i], 1) << what << ' ' << i + 1;
            EXPECT_LE(rejections[i], 22) << what << ' ' << i + 1;
        }
    };
    nominal(chi, 0, "Chi-Quadrat");
    nominal(repeats, 0, "Wiederholungen");
    nominal(gaps, 0, "Abstände");
    nominal(sectors, 0, "Sektor der Breite");
    nominal(sleepers, 1, "Restanten des Fensters");
    nominal(groups, 0, "Gruppe");
    EXPECT_LE(holm[0], 20);
    EXPECT_LE(uneven[0], 20);
    EXPECT_LE(playable[0], 4);
}

}  // namespace
}  // namespace tovelmark::analysis
