/*
 * Turns the settings the window keeps into a grid with one value in each list it fills, so that
 * the sweep plays a single run until grid options put longer lists in their place.
 */
#include "backtest/kept_grid.h"

#include "platform/conversion.h"

namespace tovelmark::backtest {

Grid KeptGrid(const session::KeptSettings& kept) {
    const session::Settings& s = kept.settings;
    Grid grid;
    grid.game_starts = {StrToInt(s.game_start)};
    grid.game_ends = {StrToInt(s.game_end)};
    // The switches are joined as bits; with none of them on the mask is 0.
    grid.gates = {(s.gate_equal ? kGateEqual : 0u) | (s.gate_greater ? kGateGreater : 0u) |
                  (s.gate_less ? kGateLess : 0u)};
    if (s.bet_sleepers && s.bet_favourites) {
        grid.placements = {Placement::Both};
    } else if (s.bet_sleepers) {
        grid.placements = {Placement::Sleepers};
    } else if (s.bet_favourites) {
        grid.placements = {Placement::Favourites};
    } else {
        throw InputError(
            "--einstellungen: weder „Restanten setzen“ noch „Favoriten setzen“ ist eingeschaltet, "
            "ein solches Fenster setzt nie");
    }
    // The table starts as the window's own and is overwritten count by count, so one differing
    // count is enough to rename it.
    ExpectedTable table = DefaultExpectedTable();
    for (std::size_t w = 0; w < table.counts.size(); ++w) {
        const std::int32_t count = StrToInt(s.expected[w]);
        if (count != table.counts[w]) table.name = "einstellungen";
        table.counts[w] = count;
    }
    grid.expected = {table};
    grid.loss_limits = {kept.loss_limit.limit()};
    grid.sessions = {SessionRule{SessionRule::Kind::Length, kept.evening_length}};
    return grid;
}

}  // namespace tovelmark::backtest
