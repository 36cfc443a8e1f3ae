#pragma once

#include <string>

#include "app/table_app.h"

namespace tovelmark::testing {

// Everything a replay must reproduce of a table: every field of the state and, for every
// control, its text, visibility, check state and colour, plus the stay-on-top state. The focus
// is left out. Two tables are the same exactly when their prints are equal.
inline std::string TablePrint(const TableApp& app) {
    const TableState& s = app.state();
    std::string out;
    const auto put = [&out](std::int32_t v) {
        out += std::to_string(v);
        out += ',';
    };
    for (std::int32_t v :
         {s.CoupCount, s.BetRunCount, s.EnteredNumber, s.KeyedNumber, s.CoupWin, s.SleeperCount, s.Balance, s.CoupStake,
          s.StakedCoupCount, s.WinCount, s.BalanceMax, s.BalanceMin, s.StopTarget, s.StartBalance, s.GameCounter,
          s.GameStart, s.GameEnd, s.EndBalance, s.GameNumber}) {
        put(v);
    }
    for (const NumberArray* a :
         {&s.Permanence, &s.StakeFlags, &s.WinByNumber, &s.SleeperFlags, &s.GamePermanence, &s.ExpectedSleepers}) {
        out += '\n';
        for (std::int32_t v : *a) put(v);
    }
    out += '\n';
    for (bool b : s.BetBoard) out += b ? '1' : '0';
    out += '\n';
    for (const Control& c : app.window().controls()) {
        out += ControlName(c.design.id) + '|' + c.text() + '|' + (c.visible ? 'v' : '-') + (c.checked ? 'x' : '-') + '|' +
               std::to_string(c.font_colour.rgb) + '/' + std::to_string(static_cast<int>(c.font_colour.system)) + '\n';
    }
    out += app.window().stay_on_top() ? "oben\n" : "\n";
    return out;
}

}  // namespace tovelmark::testing
