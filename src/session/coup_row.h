#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/table_app.h"

namespace tovelmark::session {

// What one coup left on the table, in the window's terms: the row a player reads in the
// history, the chart and every export.
struct CoupRow {
    std::int32_t coup = 0;                 // CoupCount after the coup
    std::int32_t number = 0;               // the spin
    std::string game;                      // the game counter label as shown
    std::optional<std::int32_t> sleepers;  // the Restanten of the window evaluated, if any
    std::int32_t stake = 0;                // units staked on this spin
    std::int32_t win = 0;                  // units paid for this spin
    std::int32_t balance = 0;
    std::int32_t end_balance = 0;
    std::uint64_t bet = 0;  // bit n: one unit on n for the next spin

    friend bool operator==(const CoupRow&, const CoupRow&) = default;
};

// The row of the coup that just ran on `app`.
CoupRow ReadCoupRow(const TableApp& app);

// An evaluation always strikes out the spin of its coup, so a coup whose sleeper flags are all
// still set evaluated no window.
bool WindowEvaluated(const TableState& s);

}  // namespace tovelmark::session
