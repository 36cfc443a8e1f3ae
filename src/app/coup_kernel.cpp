/*
 * Carries a CoupKernel between its form of integers and bit sets and the table it stands for. From
 * copies a TableApp's settings, counters and records in, and gives an empty result as soon as a
 * value does not fit the compact form. State unpacks the fields again for comparison, and Reset
 * works on the kernel alone. Both permanences are rings read backwards from head_; From and State
 * must number the slots the same way, since Coup only moves head_ and writes the newest slot.
 */
#include "app/coup_kernel.h"

#include "core/controls.h"
#include "platform/conversion.h"
#include "sleepers/expected_sleepers.h"
#include "sleepers/window_evaluation.h"

namespace tovelmark {

namespace {

// Only a ConversionError becomes an empty result; anything else thrown still leaves From.
std::optional<std::int32_t> ReadInteger(const Window& window, ControlId id) {
    try {
        return StrToInt(window.Text(id));
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

// A record of numbers and empty slots, or none for anything else.
std::optional<std::uint8_t> Slot(std::int32_t value) {
    // The upper bound also serves Evaluate, which shifts a bit by the slot's value: kEmptySlot
    // itself is allowed, and its bit is masked away there.
    if (value < 0 || value > kEmptySlot) return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

// A record of 0 and 1 by number as a bit set, or none for any other value.
std::optional<std::uint64_t> Bits(const NumberArray& flags) {
    std::uint64_t bits = 0;
    for (int n = 0; n < kNumbers; ++n) {
        const std::int32_t flag = flags[static_cast<std::size_t>(n)];
        if (flag != 0 && flag != 1) return std::nullopt;
        // The flag is widened before the shift because numbers reach 36, and shifting a 32-bit
        // value that far is undefined.
        bits |= static_cast<std::uint64_t>(flag) << n;
    }
    return bits;
}

}  // namespace

std::optional<CoupKernel> CoupKernel::From(const TableApp& app) {
    const TableState& s = app.state();
    const Window& window = app.window();
    CoupKernel k;

    k.stop_switch_ = window.Checked(controls::kStopSwitch);
    k.gate_equal_ = window.Checked(controls::kGateEqualSwitch);
    k.gate_greater_ = window.Checked(controls::kGateGreaterSwitch);
    k.gate_less_ = window.Checked(controls::kGateLessSwitch);
    k.bet_sleepers_ = window.Checked(controls::kBetSleepersSwitch);
    k.bet_favourites_ = window.Checked(controls::kBetFavouritesSwitch);
    const std::optional<std::int32_t> stop_value = ReadInteger(window, controls::kStopValue);
    const std::optional<std::int32_t> game_start = ReadInteger(window, controls::kGameStartField);
    const std::optional<std::int32_t> game_end = ReadInteger(window, controls::kGameEndField);
    const std::optional<std::int32_t> stake_label = ReadInteger(window, controls::kStakeLabel);
    // The stake label counts as state, since ApplyLossLimit tests it beside the board and the
    // stake.
    if (!stop_value || !game_start || !game_end || !stake_label) return std::nullopt;
    k.stop_value_ = *stop_value;
    k.reset_game_start_ = *game_start;
    k.reset_game_end_ = *game_end;
    k.stake_label_ = *stake_label;
    for (std::int32_t w = kSmallestWindow; w <= kLargestWindow; ++w) {
        const std::optional<std::int32_t> expected = ReadInteger(window, ExpectedCountField(w));
        if (!expected) return std::nullopt;
        // Size w is stored at w - 1, the index from which Evaluate reads it.
        k.reset_expected_[static_cast<std::size_t>(w - 1)] = *expected;
    }

    k.game_start_ = s.GameStart;
    k.game_end_ = s.GameEnd;
    k.expected_ = s.ExpectedSleepers;
    k.coup_count_ = s.CoupCount;
    k.game_counter_ = s.GameCounter;
    k.balance_ = s.Balance;
    k.end_balance_ = s.EndBalance;
    k.stake_ = s.CoupStake;
    k.win_ = s.CoupWin;
    k.stop_target_ = s.StopTarget;
    k.bet_run_count_ = s.BetRunCount;
    k.sleeper_count_ = s.SleeperCount;
    k.staked_coups_ = s.StakedCoupCount;
    k.wins_ = s.WinCount;
    k.balance_min_ = s.BalanceMin;
    k.balance_max_ = s.BalanceMax;
    k.start_balance_ = s.StartBalance;
    k.entered_ = s.EnteredNumber;
    k.keyed_ = s.KeyedNumber;
    k.game_number_ = s.GameNumber;
    k.win_by_number_ = s.WinByNumber;
    for (int n = 0; n < kNumbers; ++n) {
        if (s.BetBoard[static_cast<std::size_t>(n)]) k.board_ |= std::uint64_t{1} << n;
    }
    const std::optional<std::uint64_t> sleepers = Bits(s.SleeperFlags);
    const std::optional<std::uint64_t> stake_flags = Bits(s.StakeFlags);
    if (!sleepers || !stake_flags) return std::nullopt;
    k.sleepers_ = *sleepers;
    k.stake_flags_ = *stake_flags;
    // Slot k of the records at ring position (0 - k) & kRingMask, head_ being 0; the slots beyond
    // the records' 37 are never read before a coup or a Reset has written them.
    k.ring_.fill(static_cast<std::uint8_t>(kEmptySlot));
    k.entries_.fill(static_cast<std::uint8_t>(kEmptySlot));
    for (std::size_t slot = 0; slot < std::size_t{kNumbers}; ++slot) {
        const std::optional<std::uint8_t> game = Slot(s.GamePermanence[slot]);
        const std::optional<std::uint8_t> entry = Slot(s.Permanence[slot]);
        if (!game || !entry) return std::nullopt;
        // With head_ at 0, slot 0 lands at position 0, slot 1 at 63 and slot 36 at 28. The first
        // coup moves head_ to 1 and writes there, so the old slot 0 becomes slot 1 without any
        // copying.
        k.ring_[(k.head_ - slot) & kRingMask] = *game;
        k.entries_[(k.head_ - slot) & kRingMask] = *entry;
    }
    return k;
}

// Fields not named here keep their values: the last win, the counts of wins and staked coups, the
// stake flags and the stop target among them. head_ may stay where it is, because every ring
// position is emptied. The limits and expected counts are the texts as From read them, so a later
// edit in the window has no effect here.
void CoupKernel::Reset() {
    coup_count_ = 0;
    ring_.fill(static_cast<std::uint8_t>(kEmptySlot));
    sleepers_ = kAllNumbers;
    game_counter_ = 0;
    end_balance_ = kStartUnits;
    board_ = 0;
    stake_label_ = 0;
    entered_ = kEmptySlot;
    entries_.fill(static_cast<std::uint8_t>(kEmptySlot));
    balance_max_ = kStartUnits;
    balance_min_ = kStartUnits;
    stake_ = 0;
    start_balance_ = kStartUnits;
    balance_ = kStartUnits;
    // ConfirmGame: the fields' texts read again.
    expected_ = reset_expected_;
    game_start_ = reset_game_start_;
    game_end_ = reset_game_end_;
}

TableState CoupKernel::State() const {
    TableState s;
    s.CoupCount = coup_count_;
    s.BetRunCount = bet_run_count_;
    s.EnteredNumber = entered_;
    s.KeyedNumber = keyed_;
    s.CoupWin = win_;
    s.SleeperCount = sleeper_count_;
    s.Balance = balance_;
    s.CoupStake = stake_;
    s.StakedCoupCount = staked_coups_;
    s.WinCount = wins_;
    s.BalanceMax = balance_max_;
    s.BalanceMin = balance_min_;
    s.StopTarget = stop_target_;
    s.StartBalance = start_balance_;
    s.GameCounter = game_counter_;
    s.GameStart = game_start_;
    s.GameEnd = game_end_;
    s.EndBalance = end_balance_;
    s.GameNumber = game_number_;
    for (std::size_t slot = 0; slot < std::size_t{kNumbers}; ++slot) {
        // head_ - slot may wrap below zero; both are unsigned, so the mask still finds the
        // position: head_ 2 and slot 5 give 61.
        s.Permanence[slot] = entries_[(head_ - slot) & kRingMask];
        s.GamePermanence[slot] = ring_[(head_ - slot) & kRingMask];
    }
    for (int n = 0; n < kNumbers; ++n) {
        const auto i = static_cast<std::size_t>(n);
        s.StakeFlags[i] = static_cast<std::int32_t>((stake_flags_ >> n) & 1);
        s.SleeperFlags[i] = static_cast<std::int32_t>((sleepers_ >> n) & 1);
        s.BetBoard[i] = ((board_ >> n) & 1) != 0;
    }
    // played_ stays set through a Reset, so the last coup's win remains in WinByNumber as it does
    // in CoupWin.
    if (played_) {
        s.WinByNumber.fill(0);
        s.WinByNumber[static_cast<std::size_t>(game_number_)] = win_;
    } else {
        s.WinByNumber = win_by_number_;
    }
    s.ExpectedSleepers = expected_;
    return s;
}

}  // namespace tovelmark
