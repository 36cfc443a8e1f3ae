// The sweep's kernel against the window's engine: both driven input for input, every field of the
// table compared after every input, under settings of every kind, including extreme ones.
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/coup_kernel.h"
#include "backtest/settings.h"
#include "backtest/sweep.h"
#include "core/controls.h"
#include "session/loss_limit.h"
#include "session/session.h"
#include "sleepers/expected_sleepers.h"

namespace tovelmark::backtest {
namespace {

// Spins from a fixed linear congruential generator: the same on every machine.
std::vector<std::uint8_t> Generated(std::size_t count, std::uint32_t seed) {
    std::vector<std::uint8_t> spins;
    for (std::size_t i = 0; i < count; ++i) {
        // Unsigned arithmetic wraps modulo 2^32 by definition, so the sequence doesn't depend on
        // compiler or platform. With seed 17 the first step gives 1042201148.
        seed = seed * 1664525u + 1013904223u;
        // The high half is used because the low bits of such a generator repeat after short
        // periods. The remainder by 37 keeps each spin in 0 to 36: 1042201148 >> 16 is 15902, and
        // 15902 % 37 is 29.
        spins.push_back(static_cast<std::uint8_t>((seed >> 16) % 37));
    }
    return spins;
}

// The first `count` spins of a recorded permanence beside the repository, or generated ones when
// the data folder is not there.
std::vector<std::uint8_t> Recorded(const std::string& name, std::size_t count) {
    const std::filesystem::path path = std::filesystem::path(TOVELMARK_PERMANENCE_DIR) / name;
    if (!std::filesystem::exists(path)) return Generated(count, 99);
    std::vector<std::uint8_t> spins = ReadPermanence(path.string()).spins;
    // A longer recording is cut, but a shorter one is returned as it is, without padding, so
    // callers may get fewer than `count` spins.
    if (spins.size() > count) spins.resize(count);
    return spins;
}

// Builds an activated table and brings it to the given settings through the same actions a session
// would apply, not by writing its state. Any message the app reports through the second callback
// becomes a test failure, so settings used here must be ones the app accepts without complaint.
TableApp WithSettings(const Settings& settings) {
    TableApp app([] { return std::string("15.12.2026"); },
                 [](const std::string& message) { ADD_FAILURE() << message; });
    app.Activate();
    for (const session::Action& action : SettingsActions(settings)) session::Apply(app, action);
    return app;
}

void Enter(TableApp& app, int spin) {
    // The engine gets the spin as typed text, while the kernel takes it as a number.
    session::Apply(app, session::Action{session::Action::Kind::Entry, {}, false, std::to_string(spin)});
}

// Every field of the table, by name, so that a difference says where it is.
void ExpectSame(const TableApp& app, const CoupKernel& kernel, const std::string& where) {
    const TableState& e = app.state();
    const TableState k = kernel.State();
    SCOPED_TRACE(where);
    EXPECT_EQ(e.CoupCount, k.CoupCount);
    EXPECT_EQ(e.BetRunCount, k.BetRunCount);
    EXPECT_EQ(e.EnteredNumber, k.EnteredNumber);
    EXPECT_EQ(e.KeyedNumber, k.KeyedNumber);
    EXPECT_EQ(e.CoupWin, k.CoupWin);
    EXPECT_EQ(e.SleeperCount, k.SleeperCount);
    EXPECT_EQ(e.Balance, k.Balance);
    EXPECT_EQ(e.CoupStake, k.CoupStake);
    EXPECT_EQ(e.StakedCoupCount, k.StakedCoupCount);
    EXPECT_EQ(e.WinCount, k.WinCount);
    EXPECT_EQ(e.BalanceMax, k.BalanceMax);
    EXPECT_EQ(e.BalanceMin, k.BalanceMin);
    EXPECT_EQ(e.StopTarget, k.StopTarget);
    EXPECT_EQ(e.StartBalance, k.StartBalance);
    EXPECT_EQ(e.GameCounter, k.GameCounter);
    EXPECT_EQ(e.GameStart, k.GameStart);
    EXPECT_EQ(e.GameEnd, k.GameEnd);
    EXPECT_EQ(e.EndBalance, k.EndBalance);
    EXPECT_EQ(e.GameNumber, k.GameNumber);
    EXPECT_EQ(e.Permanence, k.Permanence);
    EXPECT_EQ(e.StakeFlags, k.StakeFlags);
    EXPECT_EQ(e.WinByNumber, k.WinByNumber);
    EXPECT_EQ(e.SleeperFlags, k.SleeperFlags);
    EXPECT_EQ(e.GamePermanence, k.GamePermanence);
    EXPECT_EQ(e.ExpectedSleepers, k.ExpectedSleepers);
    EXPECT_EQ(e.BetBoard, k.BetBoard);
    // The label is compared as text because the window holds a string and the kernel a number.
    EXPECT_EQ(app.window().Text(controls::kStakeLabel), std::to_string(kernel.StakeLabel()));
    // On the engine's side the stop is worked out here from the switch and the balance. The
    // comparison is strict: with a target of 1010, a balance of 1010 has not fired and 1011 has.
    const bool stop_fired = app.window().Checked(controls::kStopSwitch) && e.Balance > e.StopTarget;
    EXPECT_EQ(stop_fired, kernel.StopFired());
}

// Plays `spins` on both: every coup followed by the loss limit's clicks when one is set, and a
// Reset after every `reset_every` coups (0: never). Stops at the first coup that differs.
void PlayBoth(TableApp& app, CoupKernel& kernel, const std::vector<std::uint8_t>& spins,
              std::optional<std::int32_t> loss_limit, std::size_t reset_every) {
    // The order within a coup matters: spin, loss limit, Reset, and only then the comparison,
    // which therefore sees the combined result. Both sides must take the same steps in the same
    // order, or they drift apart for good.
    for (std::size_t i = 0; i < spins.size(); ++i) {
        Enter(app, spins[i]);
        kernel.Coup(spins[i]);
        if (loss_limit) {
            // The list of clicks is asked for once per coup, from the app as the spin left it; the
            // kernel does the equivalent in one call.
            for (const session::Action& click : session::LossLimitClicks(app, *loss_limit)) session::Apply(app, click);
            kernel.ApplyLossLimit(*loss_limit);
        }
        // The test for 0 comes first and keeps the remainder from dividing by zero. With 97,
        // Resets follow coups 97, 194 and so on, up to 1455 of 1500.
        if (reset_every != 0 && (i + 1) % reset_every == 0) {
            session::Apply(app, ResetAction());
            kernel.Reset();
        }
        ExpectSame(app, kernel, "coup " + std::to_string(i + 1) + ", spin " + std::to_string(spins[i]));
        // HasFailure covers the whole test so far, including messages the app reported, so after
        // an earlier failure a further call plays one coup and returns.
        if (::testing::Test::HasFailure()) return;
    }
}

ExpectedTable Flat(std::string name, std::int32_t count) {
    ExpectedTable t{std::move(name), {}};
    t.counts.fill(count);
    return t;
}

struct Case {
    const char* name;
    Settings settings;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of a dump
// of its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

std::vector<Case> Cases() {
    // The tables are static because Settings keeps only a pointer to them, and the cases outlive
    // this call. As locals they would leave that pointer dangling.
    static const ExpectedTable theory = TheoreticalExpectedTable();
    static const ExpectedTable zero = Flat("null", 0);
    static const ExpectedTable all = Flat("alle", 37);
    static const ExpectedTable lowest = Flat("minimum", INT32_MIN);
    static const ExpectedTable highest = Flat("maximum", INT32_MAX);
    // Each case starts from fresh default settings, so it differs from the defaults only in what
    // its lambda sets.
    const auto with = [](auto change) {
        Settings s;
        change(s);
        return s;
    };
    return {
        {"window defaults", Settings{}},
        {"every gate, sleepers", with([](Settings& s) {
             s.gates = kGateEqual | kGateGreater | kGateLess;
             s.placement = Placement::Sleepers;
         })},
        {"every gate, both sets", with([](Settings& s) {
             s.gates = kGateEqual | kGateGreater | kGateLess;
             s.placement = Placement::Both;
         })},
        {"greater and less, favourites, theory", with([](Settings& s) {
             s.gates = kGateGreater | kGateLess;
             s.expected = &theory;
         })},
        {"no gate", with([](Settings& s) { s.gates = 0; })},
        {"stop off", with([](Settings& s) {
             s.stop = std::nullopt;
             s.gates = kGateEqual | kGateLess;
         })},
        {"stop that fires at once", with([](Settings& s) {
             s.stop = 990;
             s.gates = kGateGreater | kGateLess;
         })},
        {"stop at the lowest value", with([](Settings& s) {
             // Every 32-bit balance except INT32_MIN itself is greater than this target.
             s.stop = INT32_MIN;
             s.gates = kGateLess;
         })},
        {"stop at the highest value", with([](Settings& s) {
             // No 32-bit balance can be greater than this target, so the stop is set but its
             // condition never holds.
             s.stop = INT32_MAX;
             s.gates = kGateGreater;
             s.placement = Placement::Sleepers;
         })},
        {"loss limit with stop", with([](Settings& s) {
             s.loss_limit = 990;
             s.stop = 1010;
             s.gates = kGateEqual | kGateGreater | kGateLess;
         })},
        {"loss limit above the start", with([](Settings& s) {
             s.loss_limit = 1001;
             s.gates = kGateGreater;
         })},
        {"loss limit at the extremes", with([](Settings& s) {
             s.loss_limit = INT32_MAX;
             s.stop = INT32_MIN;
         })},
        {"short game", with([](Settings& s) {
             s.game_start = 5;
             s.game_end = 9;
             s.gates = kGateEqual | kGateGreater | kGateLess;
         })},
        {"game end before its start", with([](Settings& s) {
             s.game_start = 30;
             s.game_end = 3;
             s.gates = kGateEqual | kGateGreater | kGateLess;
         })},
        {"game limits at the extremes", with([](Settings& s) {
             // The distance between these limits is 2^32 - 1, which doesn't fit in 32 signed bits,
             // so arithmetic on them shows up where a plain comparison would not.
             s.game_start = INT32_MIN;
             s.game_end = INT32_MAX;
             s.gates = kGateEqual | kGateGreater | kGateLess;
         })},
        {"game start above the windows played", with([](Settings& s) {
             s.game_start = 36;
             s.game_end = 40;
             s.gates = kGateGreater | kGateLess;
         })},
        {"game from 1 to 1", with([](Settings& s) {
             s.game_start = 1;
             s.game_end = 1;
         })},
        {"expected 0", with([](Settings& s) {
             s.expected = &zero;
             s.gates = kGateGreater;
         })},
        {"expected 37", with([](Settings& s) {
             s.expected = &all;
             s.gates = kGateLess;
             s.placement = Placement::Both;
         })},
        {"expected at the lowest value", with([](Settings& s) {
             s.expected = &lowest;
             s.gates = kGateGreater;
             s.placement = Placement::Sleepers;
         })},
        {"expected at the highest value", with([](Settings& s) {
             s.expected = &highest;
             s.gates = kGateLess;
         })},
    };
}

// The fixture holds no state; each test builds its own table from the Case parameter.
class KernelAgainstEngine : public ::testing::TestWithParam<Case> {};

TEST_P(KernelAgainstEngine, EveryFieldAfterEveryCoupResetAndLossLimitClick) {
    const Settings& settings = GetParam().settings;
    const std::vector<std::uint8_t> recorded = Recorded("wiesbaden-t1.txt", 1500);
    const std::vector<std::uint8_t> generated = Generated(1500, 17);

    // From a window that has its settings and no Reset yet: the start-up's records differ from a
    // Reset's (zeros in the game permanence).
    TableApp app = WithSettings(settings);
    std::optional<CoupKernel> kernel = CoupKernel::From(app);
    // ASSERT ends the test here, since dereferencing an empty optional below would be undefined.
    ASSERT_TRUE(kernel.has_value());
    ExpectSame(app, *kernel, "start");
    PlayBoth(app, *kernel, recorded, settings.loss_limit, 0);
    // Play goes on from where the recorded spins left both tables, now with Resets mixed in; the
    // coup numbers in the trace start again at 1.
    PlayBoth(app, *kernel, generated, settings.loss_limit, 97);
    // PlayBoth can only leave itself on a difference, so the test body has to stop separately
    // before taking over a table already known to differ.
    if (HasFailure()) return;

    // From a table in the middle of play, with a bet on the board and a stake due.
    std::optional<CoupKernel> later = CoupKernel::From(app);
    ASSERT_TRUE(later.has_value());
    ExpectSame(app, *later, "taken over after play");
    PlayBoth(app, *later, Generated(500, 23), settings.loss_limit, 0);
}

INSTANTIATE_TEST_SUITE_P(Settings, KernelAgainstEngine, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             std::string name;
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // names must be unique, so two cases must not differ in punctuation
                             // alone. "every gate, sleepers" becomes "every_gate__sleepers". The
                             // cast is needed because isalnum is undefined for negative char
                             // values.
                             for (char c : std::string(param.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// A run's figures are the same from the kernel as from the engine, for every way of cutting the
// play into sessions and every limit: the sweep's whole loop, on both.
TEST(KernelAgainstEngine, RunFiguresOfEverySessionRule) {
    const std::vector<Permanence> permanences = {
        {"a", Recorded("wiesbaden-t2.txt", 2500)}, {"b", Generated(1200, 5)}, {"c", Recorded("bitcasino-1.txt", 800)}};
    for (const SessionRule session : {SessionRule{SessionRule::Kind::File, 0}, SessionRule{SessionRule::Kind::Rule, 0},
                                      SessionRule{SessionRule::Kind::Length, 37}}) {
        for (const Case& c : Cases()) {
            // A copy is changed, so the session rule replaces whatever the case carried while its
            // other settings stay.
            Settings settings = c.settings;
            settings.session = session;
            SCOPED_TRACE(std::string(c.name) + ", " + SessionName(session));
            const RunFigures kernel = PlayRun(settings, permanences, nullptr, TableModel::Kernel);
            const RunFigures engine = PlayRun(settings, permanences, nullptr, TableModel::Window);
            EXPECT_EQ(kernel, engine);
            // 2500 + 1200 + 800 spins. Without this check, two runs that both played nothing would
            // count as equal. It needs each recording to hold at least the number of spins asked
            // for.
            EXPECT_EQ(kernel.coups, 4500);
        }
    }
}

// Texts the table reads that are no integers: the engine would report an error, so no kernel is
// made, and the run is played on the engine.
TEST(KernelAgainstEngine, NoKernelForATextThatIsNoInteger) {
    for (const ControlId field :
         {controls::kStopValue, controls::kGameStartField, controls::kGameEndField, ExpectedCountField(17)}) {
        // A fresh app for each field leaves the unreadable text as the only change. Messages are
        // swallowed here, unlike in WithSettings, because the bad text is deliberate.
        TableApp app([] { return std::string(); }, [](const std::string&) {});
        app.Activate();
        app.SetText(field, "x");
        EXPECT_FALSE(CoupKernel::From(app).has_value()) << ControlName(field);
    }
}

}  // namespace
}  // namespace tovelmark::backtest
