#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <optional>

#include "app/table_app.h"
#include "betting/settlement.h"
#include "core/table_state.h"
#include "platform/int32.h"
#include "sleepers/window_evaluation.h"

namespace tovelmark {

// The table as the sweep and the Risiko window play it, on integers and bit sets alone: the entry
// of a spin and Enter (ValidateEntry and RunCoup), a click on "Reset" (ResetAll) and the loss
// limit's clicks (session::LossLimitClicks). It does what the window's engine does to every field
// of the table, without the window: no label is written, no text read, no control looked up, so a
// coup costs a few dozen instructions instead of a few thousand. Neither reads a label or changes
// a setting while it plays, so these three inputs are all they need.
//
// A kernel starts from a table as it stands (From) and then must agree with that table driven
// through TableApp input for input: the differential tests play both side by side on recorded and
// random spins under every kind of setting and compare every field after every input.
class CoupKernel {
public:
    // The table of `app`, with the settings its controls hold now: the switches, the stop value and
    // the texts that "Reset" reads again (game limits and expected counts). None when a text the
    // table reads is no integer: the engine would then report an error where a kernel cannot.
    static std::optional<CoupKernel> From(const TableApp& app);

    // A spin (0 to 36) typed into the entry and Enter pressed: the whole coup.
    void Coup(int spin) {
        assert(IsNumber(spin));
        const std::uint64_t hit = std::uint64_t{1} << spin;
        // RunCoup, before its twelve steps.
        stop_target_ = stop_value_;
        coup_count_ = WrapAdd(coup_count_, 1);
        game_counter_ = WrapAdd(game_counter_, 1);
        if (game_counter_ > game_end_) game_counter_ = game_start_;
        keyed_ = spin;  // ValidateEntry
        entered_ = spin;
        game_number_ = spin;
        played_ = true;

        // DetermineWin. The board is cleared by FindSleepers below, the hit mark with it.
        const bool won = (board_ & hit) != 0;
        win_ = won ? kWinUnits : 0;
        game_counter_ = won ? game_start_ : game_counter_;
        end_balance_ = won ? kStartUnits : end_balance_;
        bet_run_count_ = won ? 0 : bet_run_count_;
        if (end_balance_ > kGameBalanceLimit) game_counter_ = game_start_;

        // ComputeBalance, ComputeEndBalance.
        balance_ = WrapSub(WrapAdd(balance_, win_), stake_);
        end_balance_ = WrapSub(WrapAdd(end_balance_, win_), stake_);

        // FindSleepers: the window of the last W game spins, this one included, when the counter
        // stands at a played window size.
        board_ = 0;
        sleepers_ = kAllNumbers;
        const std::int32_t w = game_counter_;
        if (w >= kFirstPlayedWindow && w <= kLastPlayedWindow) Evaluate(w, hit);

        // ShiftPermanence, ShiftGamePermanence: slot 0 is the newest.
        head_ = (head_ + 1) & kRingMask;
        ring_[head_] = static_cast<std::uint8_t>(spin);
        entries_[head_] = static_cast<std::uint8_t>(spin);

        // DetermineStake, UpdateMinMax and the counts at the end of RunCoup.
        stake_flags_ = board_;
        stake_ = CountBits(board_);
        stake_label_ = stake_;
        if (balance_ < balance_min_) balance_min_ = balance_;
        if (balance_ > balance_max_) balance_max_ = balance_;
        if (stake_ != 0) staked_coups_ = WrapAdd(staked_coups_, 1);
        if (win_ == kWinUnits) wins_ = WrapAdd(wins_, 1);
        if (StopFired()) game_counter_ = 0;  // CheckStop, RestartCounter
    }

    // A click on "Reset".
    void Reset();

    // The clicks a window with this loss limit makes after a coup (session::LossLimitClicks): under
    // the limit, "Zähler neu" when the counter runs, then "Restanten suchen" and "Einsatz" when a
    // bet is on the board or in the stake.
    void ApplyLossLimit(std::int32_t limit) {
        if (balance_ >= limit) return;
        game_counter_ = 0;
        if (board_ != 0 || stake_ != 0 || stake_label_ != 0) {
            board_ = 0;
            sleepers_ = kAllNumbers;
            stake_flags_ = 0;
            stake_ = 0;
            stake_label_ = 0;
        }
    }

    // CheckStop's condition after the last coup: "mit Stop bei" checked and the balance above the
    // stop value.
    bool StopFired() const { return stop_switch_ && balance_ > stop_target_; }

    std::int32_t stake() const { return stake_; }  // CoupStake: the bet on the board for the next spin
    std::int32_t win() const { return win_; }      // CoupWin of the last coup
    std::int32_t balance() const { return balance_; }

    // Every field of the table as the engine keeps it, and the text of the stake label, for
    // comparison with the table the kernel stands for.
    TableState State() const;
    std::int32_t StakeLabel() const { return stake_label_; }

private:
    static constexpr std::uint64_t kAllNumbers = (std::uint64_t{1} << kNumbers) - 1;
    // The game permanence as a ring: slot k is ring_[(head_ - k) & kRingMask]. An empty slot holds
    // kEmptySlot, whose bit lies outside kAllNumbers.
    static constexpr std::size_t kRingSize = 64;
    static constexpr std::size_t kRingMask = kRingSize - 1;

    CoupKernel() = default;

    // The bits set in x. std::popcount is a library call on processors without a popcount
    // instruction, which a portable build must assume; this is a dozen inline operations.
    static constexpr std::int32_t CountBits(std::uint64_t x) {
        x -= (x >> 1) & 0x5555555555555555u;
        x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
        x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
        return static_cast<std::int32_t>((x * 0x0101010101010101u) >> 56);
    }

    // EvaluateWindow(w): this spin and game slots 0 to w - 2 struck out; what is left are the
    // sleepers, and the gate their count passes places the bets.
    void Evaluate(std::int32_t w, std::uint64_t seen) {
        const auto slots = static_cast<std::size_t>(w - 1);
        for (std::size_t slot = 0; slot < slots; ++slot) seen |= std::uint64_t{1} << ring_[(head_ - slot) & kRingMask];
        sleepers_ = kAllNumbers & ~seen;
        sleeper_count_ = CountBits(sleepers_);
        const std::int32_t expected = expected_[static_cast<std::size_t>(w - 1)];
        const bool open = sleeper_count_ == expected  ? gate_equal_
                          : sleeper_count_ > expected ? gate_greater_
                                                      : gate_less_;
        if (!open) return;
        if (bet_sleepers_) board_ = sleepers_;
        if (bet_favourites_) board_ = kAllNumbers & ~sleepers_;
    }

    // Settings, read once.
    bool stop_switch_ = false;
    bool gate_equal_ = false;
    bool gate_greater_ = false;
    bool gate_less_ = false;
    bool bet_sleepers_ = false;
    bool bet_favourites_ = false;
    std::int32_t stop_value_ = 0;
    std::int32_t game_start_ = 0;  // as the table holds them now
    std::int32_t game_end_ = 0;
    NumberArray expected_{};
    std::int32_t reset_game_start_ = 0;  // as "Reset" reads them from their fields
    std::int32_t reset_game_end_ = 0;
    NumberArray reset_expected_{};

    // The table's fields.
    std::int32_t coup_count_ = 0;
    std::int32_t game_counter_ = 0;
    std::int32_t balance_ = 0;
    std::int32_t end_balance_ = 0;
    std::int32_t stake_ = 0;
    std::int32_t stake_label_ = 0;
    std::int32_t win_ = 0;
    std::int32_t stop_target_ = 0;
    std::int32_t bet_run_count_ = 0;
    std::int32_t sleeper_count_ = 0;
    std::int32_t staked_coups_ = 0;
    std::int32_t wins_ = 0;
    std::int32_t balance_min_ = 0;
    std::int32_t balance_max_ = 0;
    std::int32_t start_balance_ = 0;
    std::int32_t entered_ = 0;
    std::int32_t keyed_ = 0;
    std::int32_t game_number_ = 0;
    std::uint64_t board_ = 0;
    std::uint64_t sleepers_ = 0;
    std::uint64_t stake_flags_ = 0;
    std::size_t head_ = 0;
    std::array<std::uint8_t, kRingSize> ring_{};     // the game permanence
    std::array<std::uint8_t, kRingSize> entries_{};  // the permanence, in step with it
    // WinByNumber is 0 but for the last coup's number, which holds its win; before the kernel's
    // first coup it is what the table had.
    bool played_ = false;
    NumberArray win_by_number_{};
};

}  // namespace tovelmark
