/*
 * Maps window sizes to their settings fields and default texts, and copies the fields' texts into
 * the table state as integers. ConfirmGame finds its fields through the same mapping that other
 * callers use.
 */
#include "sleepers/expected_sleepers.h"

#include <cassert>

#include "core/controls.h"
#include "platform/conversion.h"
#include "sleepers/window_evaluation.h"

namespace tovelmark {

namespace {

// Defaults by window size 1 to 37.
constexpr std::array<std::string_view, 37> kDefaultExpectedCounts = {
    "36", "35", "34", "33", "32", "31", "31", "30", "29", "28", "27", "27", "26", "25", "25", "24", "23", "23", "22",
    "22", "21", "20", "20", "19", "19", "18", "18", "17", "17", "16", "16", "16", "15", "15", "14", "14", "14"};

}  // namespace

ControlId ExpectedCountField(std::int32_t w) {
    assert(w >= kSmallestWindow && w <= kLargestWindow);
    // The control numbers do not follow w in one run: 1 is Edit40, 2 to 10 are Edit31 to Edit39,
    // and 11 to 37 are Edit2 to Edit28.
    if (w == 1) return Edit(40);
    if (w <= 10) return Edit(29 + w);
    return Edit(w - 9);
}

std::string_view DefaultExpectedCount(std::int32_t w) {
    assert(w >= kSmallestWindow && w <= kLargestWindow);
    return kDefaultExpectedCounts[static_cast<std::size_t>(w - 1)];
}

void ConfirmGame(Table& t) {
    TableState& s = t.state;
    for (std::int32_t w = kSmallestWindow; w <= kLargestWindow; ++w) {
        // If the text for w = 5 fails, slots 0 to 3 are already new while slot 4 onwards is old.
        s.ExpectedSleepers[static_cast<std::size_t>(w - 1)] = StrToInt(t.window.Text(ExpectedCountField(w)));
    }
    s.GameStart = StrToInt(t.window.Text(controls::kGameStartField));
    s.GameEnd = StrToInt(t.window.Text(controls::kGameEndField));
    t.window.SetFocus(controls::kEntry);
}

}  // namespace tovelmark
