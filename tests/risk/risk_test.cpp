/*
 * Checks the risk estimate, which plays many evenings on from a table as it stands and counts how
 * many end won, lost at the limit or open. Played makes such a table by running a script through a
 * session; its app then goes to Simulate, or is copied and given to PlayEvening. Several tests
 * work out the same figures a second, plainer way and compare the two. This works because the seed
 * and an evening's number fix its spins, so both ways see the same wheel. The rest checks
 * intervals, German texts and the command line.
 */
#include "risk/risk.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "backtest/risk_command.h"
#include "core/controls.h"
#include "session/script.h"
#include "session/session.h"
#include "support/table_fixture.h"

namespace tovelmark::risk {
namespace {

using session::EveningEnd;

// A table after a few coups with a bet standing on the board: "Restanten setzen" from a small
// window, so the sleepers' gate fires early.
constexpr const char* kBusyTable = R"(:text Spielstart 2
:text Spielende 8
:check Restanten on
:click Button56
:start
5
17
23
5
8
0
36
12
)";

// Plays `script` into a session with `loss_limit` as the window does (the rule's clicks after
// every coup entered), one entry at a time.
std::unique_ptr<session::Session> Played(const std::string& script, std::optional<std::int32_t> loss_limit) {
    const session::Script parsed = session::ParseScript(script, Window(MainWindowDesign()));
    // The lambda returns the same constant to every session, so tables played at different moments
    // cannot differ through it.
    auto s = std::make_unique<session::Session>([] { return std::string(testing::kToday); }, nullptr);
    // The prelude and the limit must be in place before Activate: the start-up reads the settings
    // the prelude made, and the limit has to hold from the first coup.
    s->SetPrelude(parsed.prelude);
    s->SetLossLimit(loss_limit);
    s->Activate();
    for (const session::Action& a : parsed.actions) {
        // Entries take the same two calls with which the tests later enter single spins, so a spin
        // added by hand is handled just like one from the script.
        if (a.kind == session::Action::Kind::Entry) {
            s->EditText(controls::kEntry, a.text);
            s->Enter();
        } else {
            s->Run({a});
        }
    }
    return s;
}

// Compares the state field by field and then every control of the two windows. The checks go on
// after a difference, so one failure lists all that differs.
void ExpectSameTable(const TableApp& a, const TableApp& b) {
    const TableState& x = a.state();
    const TableState& y = b.state();
    EXPECT_EQ(x.CoupCount, y.CoupCount);
    EXPECT_EQ(x.Balance, y.Balance);
    EXPECT_EQ(x.CoupStake, y.CoupStake);
    EXPECT_EQ(x.CoupWin, y.CoupWin);
    EXPECT_EQ(x.GameCounter, y.GameCounter);
    EXPECT_EQ(x.StakedCoupCount, y.StakedCoupCount);
    EXPECT_EQ(x.BalanceMin, y.BalanceMin);
    EXPECT_EQ(x.BalanceMax, y.BalanceMax);
    EXPECT_EQ(x.Permanence, y.Permanence);
    EXPECT_EQ(x.GamePermanence, y.GamePermanence);
    EXPECT_EQ(x.SleeperFlags, y.SleeperFlags);
    EXPECT_EQ(x.BetBoard, y.BetBoard);
    const std::vector<Control>& p = a.window().controls();
    const std::vector<Control>& q = b.window().controls();
    // The loop indexes both lists with one counter, so the sizes must agree first. A failed ASSERT
    // leaves only this helper; the calling test goes on.
    ASSERT_EQ(p.size(), q.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
        SCOPED_TRACE(ControlName(p[i].design.id));
        EXPECT_EQ(p[i].text(), q[i].text());
        EXPECT_EQ(p[i].visible, q[i].visible);
        EXPECT_EQ(p[i].checked, q[i].checked);
    }
}

TEST(Risk, AContinuationsFirstCoupIsTheTableReplayedWithThatSpin) {
    struct Case {
        const char* name;
        std::string script;
        std::optional<std::int32_t> loss_limit;
    };
    const Case cases[] = {
        {"a fresh table", "", std::nullopt},
        {"a bet on the board", kBusyTable, std::nullopt},
        {"a bet on the board and a loss limit one unit below the balance", kBusyTable, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<session::Session> table = Played(c.script, c.loss_limit);
        // The 0 of the third case is in force only while the script is played. The limit that
        // matters depends on the balance reached, so it can be set only afterwards.
        std::optional<std::int32_t> limit = c.loss_limit;
        if (limit) limit = table->app().state().Balance - 1;  // the first losing coup crosses it
        table->SetLossLimit(limit);
        for (std::size_t evening : {0u, 1u, 7u}) {
            SCOPED_TRACE(evening);
            // The evening is played on a copy, which leaves the table unchanged for the next one.
            // A message from the copy is thrown as an exception, so it cannot pass unnoticed.
            TableApp copy(table->app(), [](const std::string& m) { throw TableError(m); });
            const std::int64_t before = copy.state().CoupCount;
            wheel::FairWheel wheel = EveningWheel(37, evening);
            // The length counts the table's coups from its beginning, not those of the
            // continuation: with 8 coups played, a length of 9 leaves room for exactly one.
            const Evening e = PlayEvening(copy, {limit, before + 1}, wheel, before);
            EXPECT_EQ(e.coups, 1);

            // Asks for the first spin of the same seed and evening number as the wheel above, so
            // the replay enters the number the copy was given.
            const int spin = wheel::FairPermanence(37, evening, 1).front();
            // The second session goes through the same steps as the first, the case's limit for
            // the script and then the new one, so that only the way of playing the last spin
            // differs.
            std::unique_ptr<session::Session> replayed = Played(c.script, c.loss_limit);
            replayed->SetLossLimit(limit);
            replayed->EditText(controls::kEntry, std::to_string(spin));
            replayed->Enter();
            ExpectSameTable(copy, replayed->app());
            EXPECT_EQ(e.final_balance, replayed->app().state().Balance);
        }
    }
}

TEST(Risk, AnEveningThatHasEndedEndsEveryContinuationAtOnce) {
    struct Case {
        const char* name;
        std::string script;
        std::optional<std::int32_t> loss_limit;
        std::int64_t length;
        EveningEnd end;
    };
    // One coup that stakes nothing leaves the balance at 1000.
    const Case cases[] = {
        {"the stop fired", ":text Stoppwert 999\n:start\n5\n", std::nullopt, 300, EveningEnd::kWon},
        {"the stop fired and the limit is reached: won", ":text Stoppwert 999\n:start\n5\n", 1001, 300,
         EveningEnd::kWon},
        {"the loss limit is reached", "5\n", 1001, 300, EveningEnd::kLost},
        {"the length has run out", "5\n17\n", std::nullopt, 2, EveningEnd::kOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The limit goes to Simulate only. Given to Played, it would already act while the script
        // is being played.
        const std::unique_ptr<session::Session> table = Played(c.script, std::nullopt);
        Options o;
        o.loss_limit = c.loss_limit;
        o.length = c.length;
        o.evenings = 500;
        const std::optional<Estimate> e = Simulate(table->app(), o);
        ASSERT_TRUE(e);
        EXPECT_TRUE(e->ended_already);
        // Picks the share for the expected end; all 500 evenings must land there without a single
        // spin, which is why the means below are exactly 0.
        const Share& all = c.end == EveningEnd::kWon ? e->won : c.end == EveningEnd::kLost ? e->lost : e->open;
        EXPECT_EQ(all.count, 500);
        EXPECT_EQ(all.share, 1.0);
        EXPECT_EQ(e->mean_coups, 0.0);
        EXPECT_EQ(e->mean_net, 0.0);
    }

    // Before the first coup nothing has fired, though the stop value read so far is 0.
    const std::unique_ptr<session::Session> fresh = Played("", std::nullopt);
    Options o;
    o.evenings = 50;
    // With no loss limit and only three coups from an empty table, every evening is expected to
    // run its full length, so the mean is exactly 3.
    o.length = 3;
    const std::optional<Estimate> e = Simulate(fresh->app(), o);
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->ended_already);
    EXPECT_EQ(e->open.count, 50);
    EXPECT_EQ(e->mean_coups, 3.0);
}

// Each evening played again the plain way: a fresh session given the table's actions and then the
// evening's spins one by one, ended by comparing the balance with the stop field and the limit.
TEST(Risk, EveryEveningIsWhatAFreshReplayOfTheTableAndItsSpinsGives) {
    struct Case {
        const char* name;
        std::string script;
        std::int32_t limit;
        std::int64_t length;
    };
    const Case cases[] = {
        {"a fresh table with the window's settings", "", 990, 150},
        {"a bet on the board", kBusyTable, 985, 60},
    };
    constexpr std::size_t kEvenings = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<session::Session> table = Played(c.script, c.limit);
        Options o;
        o.loss_limit = c.limit;
        o.length = c.length;
        o.evenings = kEvenings;
        o.threads = 2;
        const std::optional<Estimate> e = Simulate(table->app(), o);
        ASSERT_TRUE(e);

        const std::int64_t before = table->app().state().CoupCount;
        std::int64_t won = 0, lost = 0, open = 0, coups = 0;
        double net = 0;
        for (std::size_t k = 0; k < kEvenings; ++k) {
            std::unique_ptr<session::Session> s = Played(c.script, c.limit);
            // The options above set no seed, so the 37 here has to equal their default; otherwise
            // the two sides would play different spins.
            wheel::FairWheel wheel(37, k);
            // `n` numbers the table's coups and is held against the length, while `coups` counts
            // only those of the evenings. With 8 coups on the table and a length of 60, an evening
            // has at most 52 spins.
            for (std::int64_t n = before + 1;; ++n) {
                s->EditText(controls::kEntry, std::to_string(wheel.Spin()));
                s->Enter();
                ++coups;
                const TableState& st = s->app().state();
                // The order of the three checks is part of the rule: the stop comes before the
                // limit, and the length last. An evening that passes the stop on its final coup is
                // therefore won, not open. The stop is read from the field after every coup.
                if (st.Balance > std::stoi(s->app().window().Text(controls::kStopValue))) {
                    ++won;
                    break;
                }
                if (st.Balance < c.limit) {
                    ++lost;
                    break;
                }
                if (n == c.length) {
                    ++open;
                    break;
                }
            }
            // The net is measured from the balance the table had when the evening began, not from
            // the balance at the start of the script.
            net += s->app().state().Balance - table->app().state().Balance;
        }
        EXPECT_EQ(e->won.count, won);
        EXPECT_EQ(e->lost.count, lost);
        EXPECT_EQ(e->open.count, open);
        EXPECT_DOUBLE_EQ(e->mean_coups, static_cast<double>(coups) / kEvenings);
        EXPECT_DOUBLE_EQ(e->mean_net, net / kEvenings);
        EXPECT_GT(won + lost, 0);  // the case reaches an end before the length
    }
}

// Simulate plays on the table's coup kernel; every evening played on a copy of the table itself
// through the engine gives the same figures, to the last bit of every mean and every bin.
TEST(Risk, TheKernelsEveningsAreTheEnginesEvenings) {
    struct Case {
        const char* name;
        std::string script;
        std::optional<std::int32_t> loss_limit;
        std::int64_t length;
    };
    const Case cases[] = {
        {"a fresh table", "", std::nullopt, 400},
        {"a bet on the board, no limit", kBusyTable, std::nullopt, 120},
        {"a bet on the board and a close limit", kBusyTable, 990, 300},
        {"stop off, gate greater, sleepers",
         ":check Stop off\n:check gleich off\n:check größer on\n:check Restanten on\n:check Favoriten off\n"
         ":click Button56\n:start\n3\n3\n",
         980, 90},
        {"gate less, both sets, short game",
         ":text Spielende 12\n:check gleich off\n:check kleiner on\n:check Restanten on\n:click Button56\n", 960, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<session::Session> table = Played(c.script, c.loss_limit);
        Options o;
        o.loss_limit = c.loss_limit;
        o.length = c.length;
        o.evenings = 400;
        o.threads = 2;
        const std::optional<Estimate> kernel = Simulate(table->app(), o);
        ASSERT_TRUE(kernel);

        std::vector<Evening> evenings;
        const std::int64_t before = table->app().state().CoupCount;
        for (std::size_t k = 0; k < o.evenings; ++k) {
            // PlayEvening moves the table it is given, so each evening needs a new copy to start
            // from the same position.
            TableApp copy(table->app(), [](const std::string& m) { throw TableError(m); });
            wheel::FairWheel wheel = EveningWheel(o.seed, k);
            evenings.push_back(PlayEvening(copy, {c.loss_limit, c.length}, wheel, before));
        }
        // The evenings are handed over in the order of their numbers. The comparisons below ask
        // for exact equality, even of the doubles, and a sum of doubles can depend on the order of
        // its terms.
        const Estimate engine = Summarise(table->app(), o, evenings);
        EXPECT_EQ(kernel->won.count, engine.won.count);
        EXPECT_EQ(kernel->lost.count, engine.lost.count);
        EXPECT_EQ(kernel->open.count, engine.open.count);
        EXPECT_EQ(kernel->mean_coups, engine.mean_coups);
        EXPECT_EQ(kernel->median_coups, engine.median_coups);
        EXPECT_EQ(kernel->mean_net, engine.mean_net);
        EXPECT_EQ(kernel->net_low, engine.net_low);
        EXPECT_EQ(kernel->mean_staked, engine.mean_staked);
        EXPECT_EQ(kernel->final_balance.first, engine.final_balance.first);
        EXPECT_EQ(kernel->final_balance.width, engine.final_balance.width);
        EXPECT_EQ(kernel->final_balance.counts, engine.final_balance.counts);
        // Without any stakes the two sides could agree while the betting was never exercised.
        EXPECT_GT(engine.mean_staked, 0);
    }
}

TEST(Risk, FiguresDoNotDependOnThreadsAndTheFirstEstimateIsTheFirstEvenings) {
    const std::unique_ptr<session::Session> table = Played(kBusyTable, std::nullopt);
    Options o;
    o.loss_limit = 950;
    o.evenings = 300;
    o.first_estimate = 100;
    o.threads = 1;
    std::optional<Estimate> first;
    // The callback receives the estimate over the first 100 evenings while the run goes on to 300;
    // it is copied into `first` to be compared after the run.
    const std::optional<Estimate> one = Simulate(table->app(), o, nullptr, [&first](const Estimate& e) { first = e; });
    o.threads = 3;
    const std::optional<Estimate> three = Simulate(table->app(), o);
    ASSERT_TRUE(one && three && first);
    EXPECT_EQ(one->won.count, three->won.count);
    EXPECT_EQ(one->lost.count, three->lost.count);
    EXPECT_EQ(one->mean_net, three->mean_net);
    EXPECT_EQ(one->final_balance.counts, three->final_balance.counts);
    // Every evening falls into exactly one bin, so the counts add up to the number of evenings.
    // The start value is 64-bit because accumulate sums in the type of that value.
    EXPECT_EQ(std::accumulate(one->final_balance.counts.begin(), one->final_balance.counts.end(), std::int64_t{0}),
              300);

    o.evenings = 100;
    o.first_estimate = 0;
    // A run of only 100 evenings must repeat the earlier first estimate, which shows that an
    // evening's spins do not depend on how many evenings are asked for.
    const std::optional<Estimate> hundred = Simulate(table->app(), o);
    EXPECT_EQ(first->evenings, 100u);
    EXPECT_EQ(first->won.count, hundred->won.count);
    EXPECT_EQ(first->mean_net, hundred->mean_net);

    // Set before the call, so Simulate has to give up and return an empty optional rather than
    // figures over part of the evenings.
    const std::atomic<bool> cancel{true};
    EXPECT_FALSE(Simulate(table->app(), o, &cancel));
}

// Whatever the stop rule and the limit, the mean net of the evenings estimates what the house edge
// takes of their stakes (a bounded stopping time of a fair game less 1/37 of each stake).
TEST(Risk, TheCostAgreesWithTheHouseEdgeOnTheStakes) {
    const std::unique_ptr<session::Session> table = Played(kBusyTable, std::nullopt);
    Options o;
    o.loss_limit = 960;
    o.length = 200;
    o.evenings = 1200;
    o.threads = 2;
    const std::optional<Estimate> e = Simulate(table->app(), o);
    ASSERT_TRUE(e);
    EXPECT_GT(e->mean_staked, 10);
    const double half = (e->net_high - e->net_low) / 2;
    // The seed and the number of evenings are fixed, so the deviation is the same on every run and
    // the check cannot fail by chance now and then.
    EXPECT_LT(std::fabs(e->mean_net - e->house_per_evening), 1.7 * half);  // about 3.3 standard errors
    // A mean stake of 37 per evening would give -1 here; the tolerance only covers rounding.
    EXPECT_NEAR(e->house_per_evening, -e->mean_staked / 37, 1e-12);
}

TEST(Risk, WilsonIntervalsAndGermanTexts) {
    struct Case {
        std::int64_t count, of;
        double low, high;  // by hand: (p + z²/2n ± z·√(p(1−p)/n + z²/4n²)) / (1 + z²/n)
    };
    // For 0 of 10, z²/2n is 0.192 and the root term is just as large, so the bounds are 0 and
    // 0.384 / 1.384 = 0.2775. A count of zero thus still gets an interval with some width.
    const Case cases[] = {
        {0, 10, 0.0, 0.27753280},
        {5, 10, 0.23659309, 0.76340691},
        {4512, 10000, 0.44146756, 0.46096992},
    };
    for (const Case& c : cases) {
        const Share s = WilsonShare(c.count, c.of);
        EXPECT_NEAR(s.low, c.low, 1e-7);
        EXPECT_NEAR(s.high, c.high, 1e-7);
    }
    Estimate e;
    e.evenings = 10000;
    e.won.count = 4512;
    e.lost.count = 5301;
    e.open.count = 187;
    e.mean_net = -6.2;
    // The three counts add up to the 10000 evenings. The net of -6.2 is told as a cost, so it
    // appears without its minus.
    EXPECT_EQ(Sentence(e),
              "Von 10.000 fairen Abenden ab hier enden 4.512 am Ziel, 5.301 an der Verlustgrenze, 187 offen; im Mittel "
              "kostet der Abend 6,2 Stücke.");
    // -0.04 rounds to zero at one decimal and must then lose its sign.
    EXPECT_EQ(GermanDecimal(-0.04, 1), "0,0");
    EXPECT_EQ(GermanDecimal(-1234.56, 1),
              "\u2212"
              "1.234,6");  // the minus sign, for people
    EXPECT_EQ(GroupedText(-1234567),
              "\u2212"
              "1.234.567");
}

TEST(Risk, TheHelpSaysTheLossLimitIsNotAppliedToThePast) {
    // The second call names a file this test does not create, so the help has to be answered
    // before the file is opened.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--risiko", "--help"}, std::vector<std::string>{"--risiko", "tisch.txt", "-h"}}) {
        std::string out, err;
        ASSERT_EQ(backtest::RunRisk(args, out, err), 0) << err;
        EXPECT_TRUE(out.starts_with("Aufruf: tovelmark-backtest --risiko")) << out;
        // The line break and the indent are part of the expected text, so wrapping the help
        // differently fails here.
        EXPECT_NE(out.find("die Grenze wirkt nicht\n                       rückwirkend"), std::string::npos) << out;
    }
    // And the report, as the window's first line: with a loss limit, from the table as it stands.
    Estimate e;
    e.length = 300;
    e.loss_limit = 950;
    EXPECT_NE(EndsText(e).find("Die Verlustgrenze gilt ab dem Tisch, wie er jetzt steht"), std::string::npos);
    e.loss_limit.reset();
    EXPECT_EQ(EndsText(e).find("Verlustgrenze gilt"), std::string::npos);
}

TEST(Risk, TheCommandLineGivesTheLibrarysFigures) {
    const std::string path = ::testing::TempDir() + "/risk_table.txt";
    // The unnamed stream is destroyed at the end of this statement, which writes the file out and
    // closes it before the command opens it.
    std::ofstream(path) << kBusyTable;
    std::string out, err;
    // The limit, length, seed and number of evenings are repeated in the options below and must be
    // changed together. The thread count is not, since the figures do not depend on it.
    ASSERT_EQ(backtest::RunRisk({"--risiko", path, "--verlustgrenze", "960", "--sitzung", "120", "--seed", "5",
                                 "--abende", "400", "--threads", "2", "--json"},
                                out, err),
              0)
        << err;
    const nlohmann::json j = nlohmann::json::parse(out);

    const std::unique_ptr<session::Session> table = backtest::PlayFile(path);
    Options o;
    o.loss_limit = 960;
    o.length = 120;
    o.seed = 5;
    o.evenings = 400;
    const std::optional<Estimate> e = Simulate(table->app(), o);
    ASSERT_TRUE(e);
    EXPECT_EQ(j["format"], 1);
    EXPECT_EQ(j["abende"], 400);
    // Compared for exact equality, so the JSON must carry enough digits for a double to be read
    // back unchanged.
    EXPECT_EQ(j["anteilZiel"].get<double>(), e->won.share);
    EXPECT_EQ(j["anteilVerlustgrenze"].get<double>(), e->lost.share);
    EXPECT_EQ(j["anteilOffen"].get<double>(), e->open.share);
    EXPECT_EQ(j["mittelNetto"].get<double>(), e->mean_net);
    EXPECT_EQ(j["seed"], 5);
    EXPECT_EQ(j["satz"], Sentence(*e));
    // The file played as a window plays it: the same table as entering its lines by hand.
    ExpectSameTable(table->app(), Played(kBusyTable, std::nullopt)->app());
}

}  // namespace
}  // namespace tovelmark::risk
