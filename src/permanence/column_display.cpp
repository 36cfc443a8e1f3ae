/*
 * Paints the permanence column on the table window, either from the recorded slots or as a blank
 * column. Colours come from a table worked out at compile time, and both painters write text and
 * colour for every cell.
 */
#include "permanence/column_display.h"

#include <array>

#include "core/controls.h"
#include "core/wheel.h"

namespace tovelmark {

namespace {

constexpr std::string_view kEmptyCell = "--";

constexpr std::array<Colour, kNumbers> kNumberColours = [] {
    std::array<Colour, kNumbers> colours{};
    for (std::size_t n = 0; n < colours.size(); ++n) {
        colours[n] = n == 0 ? kLime : IsRed(static_cast<std::int32_t>(n)) ? kRed : kBlack;
    }
    return colours;
}();

}  // namespace

// From a table, so that a random spin's colour costs no branch.
Colour ColumnColour(std::int32_t slot) {
    // The check must come before the cast: a negative slot such as -1 would become a huge unsigned
    // index, far past the table.
    return IsNumber(slot) ? kNumberColours[static_cast<std::size_t>(slot)] : kBlack;
}

void ShowPermanence(Table& t) {
    for (int k = 0; k < controls::kColumnCells; ++k) {
        const std::int32_t slot = t.state.Permanence[static_cast<std::size_t>(k)];
        const ControlId cell = controls::ColumnCell(k);
        if (slot == kEmptySlot) {
            // SetText is given no colour, so the font colour follows separately.
            t.window.SetText(cell, kEmptyCell);
            t.window.SetFontColour(cell, ColumnColour(slot));
        } else {
            t.window.SetNumber(cell, slot, ColumnColour(slot));
        }
    }
}

void ShowEmptyColumn(Table& t) {
    for (int k = 0; k < controls::kColumnCells; ++k) {
        t.window.SetText(controls::ColumnCell(k), kEmptyCell);
        t.window.SetFontColour(controls::ColumnCell(k), kBlack);
    }
}

}  // namespace tovelmark
