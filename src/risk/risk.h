#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/table_app.h"
#include "session/evening.h"
#include "wheel/fair_wheel.h"

namespace tovelmark::risk {

// "Risiko": how evenings that go on from a table as it stands now end on a fair wheel.
//
// Each evening is a copy of the table (its settings, counters, permanences and the bet on the
// board) played on, spin by spin, with the table's own coup cycle, until session::JudgeEvening
// ends it: the stop rule fired (Ziel), a coup left the balance under the loss limit
// (Verlustgrenze; after each coup the limit's clicks, session::LossLimitClicks, run as the window
// runs them), or the evening's length ran out (offen). The length counts the coups since the last
// "Reset" (the table's coup counter), so the coups already played today count. Evening k takes
// its spins from stream k of the seed, so every figure is the same on any number of threads.

inline constexpr std::size_t kEvenings = 10'000;
inline constexpr std::size_t kFirstEstimate = 1'000;
inline constexpr std::int64_t kDefaultLength = session::kDefaultEveningLength;
inline constexpr std::int64_t kLongestLength = session::kLongestEveningLength;

struct Options {
    std::optional<std::int32_t> loss_limit;  // none: off
    std::int64_t length = kDefaultLength;    // 1 … kLongestLength coups since the last Reset
    std::uint64_t seed = wheel::FairWheel::kDefaultSeed;
    std::size_t evenings = kEvenings;
    // The first estimate is reported after this many evenings (0 or ≥ evenings: none).
    std::size_t first_estimate = kFirstEstimate;
    unsigned threads = 1;
};

// A share of the evenings with its 95 % Wilson score interval.
struct Share {
    std::int64_t count = 0;
    double share = 0;
    double low = 0;
    double high = 0;
};
Share WilsonShare(std::int64_t count, std::int64_t of);

// How one evening went on from the table.
struct Evening {
    session::EveningEnd end = session::EveningEnd::kNone;
    std::int64_t coups = 0;          // played from now on
    std::int32_t final_balance = 0;  // "Saldo" at its end
    std::int64_t staked = 0;         // units staked in its coups
};

// The final balances: bin i counts the evenings ending in [first + i·width, first + (i+1)·width).
struct Histogram {
    std::int64_t first = 0;
    std::int64_t width = 1;
    std::vector<std::int64_t> counts;
};

struct Estimate {
    std::size_t evenings = 0;
    std::uint64_t seed = 0;
    std::int64_t length = 0;
    std::int64_t coups_before = 0;           // played since the last Reset
    std::int32_t balance = 0;                // "Saldo" now
    std::optional<std::int32_t> stop_value;  // the stop field's value while "mit Stop bei" is on
    std::optional<std::int32_t> loss_limit;
    // The evening had ended before any coup (the stop fired, the limit reached, the length run
    // out): every continuation ends so at once.
    bool ended_already = false;

    Share won, lost, open;
    double mean_coups = 0;
    double median_coups = 0;
    double mean_net = 0;  // units per evening, final balance less the balance now
    double net_low = 0;   // its 95 % interval (normal, from the evenings' spread)
    double net_high = 0;
    double net_per_100 = 0;        // units per 100 coups played
    double mean_staked = 0;        // units staked per evening
    double house_per_evening = 0;  // what the house edge takes: −staked/37 per evening
    double house_per_100 = 0;      // and per 100 coups
    Histogram final_balance;
};

// The table raised an error in a continuation (a field it reads is no number); `what()` is the
// table's message.
class TableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The spins of evening `evening` of `seed`.
wheel::FairWheel EveningWheel(std::uint64_t seed, std::size_t evening);

// Plays one evening on `table`, which it changes: spins from `wheel` until JudgeEvening ends it,
// `coups_before` coups of the evening having been played already. `rule` must have a length. Throws TableError when the
// table reports an error (`table` must report by throwing it, as Simulate's copies do).
Evening PlayEvening(TableApp& table, const session::EveningRule& rule, wheel::FairWheel& wheel,
                    std::int64_t coups_before);

// The figures of `evenings` (from the start of the list) continued from `table`.
Estimate Summarise(const TableApp& table, const Options& options, std::span<const Evening> evenings);

// Plays options.evenings evenings from a copy of `table` on options.threads threads and returns
// the figures; `first`, if given, gets the estimate of the first options.first_estimate evenings
// as soon as they are played. Null when `cancel` became true meanwhile. Throws TableError when the
// table cannot play a coup. `table` is read only during the call's first moments: the copy is
// taken before any spin.
std::optional<Estimate> Simulate(const TableApp& table, const Options& options,
                                 const std::atomic<bool>* cancel = nullptr,
                                 const std::function<void(const Estimate&)>& first = {});

// German texts for a player.
// "Von 10.000 fairen Abenden ab hier enden 4.512 am Ziel, 5.301 an der Verlustgrenze, 187 offen;
// im Mittel kostet der Abend 6,2 Stücke."
std::string Sentence(const Estimate& e);
// What ends an evening here, e.g. that only the length does when neither stop nor limit is on.
std::string EndsText(const Estimate& e);
// Why the stop value raises the share of good evenings but not the expected result.
std::string StopExplanation();
// The cost per evening and per 100 coups beside what the house edge takes.
std::string CostText(const Estimate& e);
// "Coups bis zum Ende: im Mittel 188,8, Median 189".
std::string CoupsText(const Estimate& e);

// German number texts: 10.000, −6,2.
std::string GroupedText(std::int64_t v);
std::string GermanDecimal(double v, int decimals);

}  // namespace tovelmark::risk
