#include "permanence/column_display.h"

#include "core/controls.h"
#include "core/wheel.h"

namespace tovelmark {

namespace {

constexpr std::string_view kEmptyCell = "--";

}  // namespace

Colour ColumnColour(std::int32_t slot) {
    if (slot == 0) return kLime;
    return IsRed(slot) ? kRed : kBlack;
}

void ShowPermanence(Table& t) {
    for (int k = 0; k < controls::kColumnCells; ++k) {
        const std::int32_t slot = t.state.Permanence[static_cast<std::size_t>(k)];
        const ControlId cell = controls::ColumnCell(k);
        if (slot == kEmptySlot) {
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
