/*
 * Plays many evenings on from one table and condenses them into an Estimate. Simulate copies the
 * table, deals with an evening that is already over, then spreads the evenings over threads in
 * chunks. PlayEveningOn plays each one, on a CoupKernel or on the engine, and the result goes into
 * that evening's own slot of a vector sized beforehand. Summarise turns the vector, or its first
 * part, into shares, means and a histogram. Each evening starts from the same state with a wheel
 * chosen by its index, so the way chunks fall to threads does not change the figures.
 */
#include "risk/risk.h"

#include <algorithm>
#include <cmath>

#include "app/coup_kernel.h"
#include "core/controls.h"
#include "platform/conversion.h"
#include "platform/thread_pool.h"
#include "session/engine_table.h"
#include "statistics/wilson.h"

namespace tovelmark::risk {

namespace {

using session::EveningEnd;

using statistics::kZ95;
constexpr std::int64_t kMostBins = 40;
constexpr std::size_t kChunk = 50;  // evenings one thread takes at a time

// Coups since the last Reset: the table's coup counter, which Reset sets to 0.
std::int64_t CoupsBefore(const TableApp& table) {
    // The step through uint32 keeps the count non-negative when the 32-bit counter has run past
    // its signed range: -1 reads as 4294967295.
    return static_cast<std::int64_t>(static_cast<std::uint32_t>(table.state().CoupCount));
}

session::EveningRule Rule(const Options& o) { return {o.loss_limit, o.length}; }

// Division in C++ truncates toward zero, so one is taken off when there is a remainder and the
// signs differ: -37 / 5 is -7, here -8. `b` must not be 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Bins of the first width of 1, 2, 5, 10, 20, 25, 50, 100, … that covers [low, high] in at most
// kMostBins, starting at a multiple of the width.
Histogram MakeHistogram(std::int64_t low, std::int64_t high) {
    for (std::int64_t scale = 1;; scale *= 10) {
        // At scale 1 the third width would be 2.5, so 2 is repeated there. For -37 to 100, widths
        // 1 and 2 need 138 and 70 bins; width 5 starts at -40 and needs 29, so it is taken.
        for (const std::int64_t width : {scale, 2 * scale, scale >= 10 ? 5 * scale / 2 : 2 * scale, 5 * scale}) {
            const std::int64_t first = FloorDiv(low, width) * width;
            const std::int64_t bins = (high - first) / width + 1;
            if (bins <= kMostBins) return {first, width, std::vector<std::int64_t>(static_cast<std::size_t>(bins), 0)};
        }
    }
}

}  // namespace

Share WilsonShare(std::int64_t count, std::int64_t of) {
    Share s;
    s.count = count;
    if (of <= 0) return s;
    const statistics::ShareEstimate e = statistics::EstimateShare(count, of);
    s.share = e.share;
    s.low = e.low;
    s.high = e.high;
    return s;
}

wheel::FairWheel EveningWheel(std::uint64_t seed, std::size_t evening) { return wheel::FairWheel(seed, evening); }

namespace {

// An evening on `table`: a CoupKernel, or the engine itself (session::EngineTable).
template <typename PlayedTable>
Evening PlayEveningOn(PlayedTable& table, const session::EveningRule& rule, wheel::FairWheel& wheel,
                      std::int64_t coups_before) {
    Evening e;
    for (;;) {
        const std::int32_t stake = table.stake();  // the bet on the board, settled by this coup
        table.Coup(wheel.Spin());
        ++e.coups;
        e.staked += stake;
        if (rule.loss_limit) table.ApplyLossLimit(*rule.loss_limit);
        // Judged after the loss limit has been applied to the settled coup. The length counts from
        // the last Reset: with 100 coups before, the first one played here is judged as number
        // 101.
        e.end = session::JudgeEvening(table.StopFired(), table.balance(), rule, coups_before + e.coups);
        if (e.end != EveningEnd::kNone) break;
    }
    e.final_balance = table.balance();
    return e;
}

}  // namespace

Evening PlayEvening(TableApp& table, const session::EveningRule& rule, wheel::FairWheel& wheel,
                    std::int64_t coups_before) {
    table.Activate();
    session::EngineTable engine(table);
    return PlayEveningOn(engine, rule, wheel, coups_before);
}

Estimate Summarise(const TableApp& table, const Options& options, std::span<const Evening> evenings) {
    Estimate e;
    e.evenings = evenings.size();
    e.seed = options.seed;
    e.length = options.length;
    e.coups_before = CoupsBefore(table);
    e.balance = table.state().Balance;
    e.loss_limit = options.loss_limit;
    if (table.window().Checked(controls::kStopSwitch)) {
        try {
            e.stop_value = StrToInt(table.window().Text(controls::kStopValue));
        } catch (const ConversionError&) {
        }
    }
    // A table with no coup since the Reset does not count as ended; Simulate uses the same test
    // before it decides to play, and the two must agree.
    e.ended_already =
        e.coups_before > 0 && session::JudgeEvening(table, Rule(options), e.coups_before) != EveningEnd::kNone;

    const auto n = static_cast<std::int64_t>(evenings.size());
    std::int64_t won = 0, lost = 0, open = 0, coups = 0, staked = 0;
    double net_sum = 0, net_squares = 0;
    std::vector<std::int64_t> lengths;
    lengths.reserve(evenings.size());
    std::int64_t low = e.balance, high = e.balance;
    for (const Evening& v : evenings) {
        won += v.end == EveningEnd::kWon;
        lost += v.end == EveningEnd::kLost;
        open += v.end == EveningEnd::kOpen;
        coups += v.coups;
        staked += v.staked;
        // Widened to 64 bits before subtracting, since the difference of two 32-bit balances may
        // not fit in 32.
        const double net = static_cast<double>(static_cast<std::int64_t>(v.final_balance) - e.balance);
        net_sum += net;
        net_squares += net * net;
        lengths.push_back(v.coups);
        low = std::min<std::int64_t>(low, v.final_balance);
        high = std::max<std::int64_t>(high, v.final_balance);
    }
    e.won = WilsonShare(won, n);
    e.lost = WilsonShare(lost, n);
    e.open = WilsonShare(open, n);
    // Everything below divides by the number of evenings or indexes the sorted lengths; without
    // evenings the shares stay zero and the histogram empty.
    if (n == 0) return e;

    const double count = static_cast<double>(n);
    e.mean_coups = static_cast<double>(coups) / count;
    std::sort(lengths.begin(), lengths.end());
    const auto middle = static_cast<std::size_t>(n / 2);
    // Of five sorted lengths entry 2 is taken; of four, the mean of entries 1 and 2.
    e.median_coups = n % 2 == 1 ? static_cast<double>(lengths[middle])
                                : (static_cast<double>(lengths[middle - 1]) + static_cast<double>(lengths[middle])) / 2;
    e.mean_net = net_sum / count;
    // Sample variance from the two running sums: nets of -10 and 20 give (500 - 10 * 10 / 2) / 1 =
    // 450, so `half` is kZ95 times 15. The max catches a difference that rounding pushed below
    // zero; a single evening has no spread and its interval shrinks to the mean.
    const double variance = n > 1 ? std::max(0.0, (net_squares - net_sum * net_sum / count) / (count - 1)) : 0.0;
    const double half = kZ95 * std::sqrt(variance / count);
    e.net_low = e.mean_net - half;
    e.net_high = e.mean_net + half;
    e.mean_staked = static_cast<double>(staked) / count;
    e.house_per_evening = -e.mean_staked / kNumbers;
    // No coups were played when the evening was already over, and the rates per 100 then stay 0.
    // Otherwise both pool all coups: 370 units staked in 50 coups give a house figure of -20.
    if (coups > 0) {
        e.net_per_100 = 100.0 * net_sum / static_cast<double>(coups);
        e.house_per_100 = -100.0 * static_cast<double>(staked) / kNumbers / static_cast<double>(coups);
    }

    // The marks the picture shows lie inside it.
    for (const std::optional<std::int32_t>& mark : {e.stop_value, e.loss_limit}) {
        if (!mark) continue;
        low = std::min<std::int64_t>(low, *mark);
        high = std::max<std::int64_t>(high, *mark);
    }
    e.final_balance = MakeHistogram(low, high);
    // The index stays in range because `low` and `high` took in each of these balances before the
    // bins were made. With first -40 and width 5, a balance of 12 falls into bin 52 / 5 = 10,
    // which covers 10 to 14.
    for (const Evening& v : evenings) {
        ++e.final_balance
              .counts[static_cast<std::size_t>((v.final_balance - e.final_balance.first) / e.final_balance.width)];
    }
    return e;
}

std::optional<Estimate> Simulate(const TableApp& table, const Options& options, const std::atomic<bool>* cancel,
                                 const std::function<void(const Estimate&)>& first) {
    const auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    // The copy reports by throwing, so an error ends the evening at once, on whatever thread.
    const TableApp origin(table, [](const std::string& message) { throw TableError(message); });
    const session::EveningRule rule = Rule(options);
    const std::int64_t coups_before = CoupsBefore(origin);
    std::vector<Evening> evenings(options.evenings);

    if (coups_before > 0) {
        if (const EveningEnd end = session::JudgeEvening(origin, rule, coups_before); end != EveningEnd::kNone) {
            // Ended before any coup: every continuation ends here, without a spin.
            for (Evening& e : evenings) e = Evening{end, 0, origin.state().Balance, 0};
            // `first` is not called on this path, since the complete estimate is ready at once.
            return Summarise(origin, options, evenings);
        }
    }

    // The evenings are played on a kernel of the table once it is active, where one can be made;
    // otherwise, and for an error to report, on copies of the table itself.
    TableApp active(origin);
    active.Activate();
    const std::optional<CoupKernel> kernel = CoupKernel::From(active);
    const auto play = [&](std::size_t from, std::size_t to) {
        // Rounds up, so 120 evenings make three chunks of 50, 50 and 20; an empty range makes
        // none.
        const std::size_t chunks = (to - from + kChunk - 1) / kChunk;
        ParallelFor(chunks, std::max(1u, options.threads), [&](std::size_t c) {
            if (cancelled()) return;
            const std::size_t end = std::min(to, from + (c + 1) * kChunk);
            if (kernel) {
                for (std::size_t k = from + c * kChunk; k < end; ++k) {
                    if (cancelled()) return;
                    // A new copy for each evening, so that nothing one evening changed carries
                    // over into the next.
                    CoupKernel work = *kernel;
                    wheel::FairWheel wheel = EveningWheel(options.seed, k);
                    evenings[k] = PlayEveningOn(work, rule, wheel, coups_before);
                }
                return;
            }
            TableApp work(origin);
            for (std::size_t k = from + c * kChunk; k < end; ++k) {
                if (cancelled()) return;
                // The chunk's first evening uses the copy just constructed; later ones must have
                // the played table set back to the origin.
                if (k > from + c * kChunk) work = origin;
                wheel::FairWheel wheel = EveningWheel(options.seed, k);
                evenings[k] = PlayEvening(work, rule, wheel, coups_before);
            }
        });
    };

    std::size_t done = 0;
    if (options.first_estimate > 0 && options.first_estimate < options.evenings) {
        play(0, options.first_estimate);
        if (cancelled()) return std::nullopt;
        done = options.first_estimate;
        // Runs on the calling thread between the two rounds, so the remaining evenings start only
        // after it returns. They keep their own indices, and splitting the work does not alter
        // their spins.
        if (first) first(Summarise(origin, options, std::span<const Evening>(evenings).first(done)));
    }
    play(done, options.evenings);
    // Checked before summarising, because evenings skipped on cancelling still hold default values
    // and would distort the means.
    if (cancelled()) return std::nullopt;
    return Summarise(origin, options, evenings);
}

}  // namespace tovelmark::risk
