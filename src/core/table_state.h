#pragma once

#include <array>
#include <cstdint>

namespace tovelmark {

inline constexpr int kNumbers = 37;             // 0 to 36
inline constexpr std::int32_t kEmptySlot = 37;  // a permanence slot without a spin; shown as "--"
inline constexpr std::int32_t kStartUnits = 1000;
inline constexpr std::int32_t kWinUnits = 36;

using NumberArray = std::array<std::int32_t, kNumbers>;

constexpr bool IsNumber(std::int32_t v) { return v >= 0 && v < kNumbers; }

// Every variable of one run at the table. All fields are 0 and the board is clear when the
// program is loaded; StartUp gives the fields their start values.
struct TableState {
    std::int32_t CoupCount = 0;
    std::int32_t BetRunCount = 0;
    std::int32_t EnteredNumber = 0;
    std::int32_t KeyedNumber = 0;
    std::int32_t CoupWin = 0;
    std::int32_t SleeperCount = 0;
    std::int32_t Balance = 0;
    std::int32_t CoupStake = 0;
    std::int32_t StakedCoupCount = 0;
    std::int32_t WinCount = 0;
    std::int32_t BalanceMax = 0;
    std::int32_t BalanceMin = 0;
    std::int32_t StopTarget = 0;
    std::int32_t StartBalance = 0;
    std::int32_t GameCounter = 0;
    std::int32_t GameStart = 0;
    std::int32_t GameEnd = 0;
    std::int32_t EndBalance = 0;
    std::int32_t GameNumber = 0;

    NumberArray Permanence{};        // slot 0 = newest spin
    NumberArray StakeFlags{};        // by number
    NumberArray WinByNumber{};       // by number
    NumberArray SleeperFlags{};      // by number: 1 = sleeper of the last window
    NumberArray GamePermanence{};    // slot 0 = newest spin
    NumberArray ExpectedSleepers{};  // by window size W - 1

    // One unit on each marked number for the coming spin; the grid shows it cell for cell.
    std::array<bool, kNumbers> BetBoard{};

    friend bool operator==(const TableState&, const TableState&) = default;
};

}  // namespace tovelmark
