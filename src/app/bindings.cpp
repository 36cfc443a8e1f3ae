/*
 * Turns a control's id into the operation that a click on it runs. Check boxes are decided by a
 * number range; buttons are looked up first in a fixed table of steps and then among the
 * evaluation buttons, whose operation carries its window size along. An id that matches nowhere
 * gets an empty Operation, so a caller must test the result before calling it.
 */
#include "app/bindings.h"

#include <array>
#include <optional>

#include "betting/balances.h"
#include "betting/gates.h"
#include "betting/placement.h"
#include "betting/settlement.h"
#include "cycle/coup_cycle.h"
#include "cycle/resets.h"
#include "permanence/column_display.h"
#include "permanence/permanence.h"
#include "sleepers/expected_sleepers.h"
#include "sleepers/window_evaluation.h"

namespace tovelmark {

namespace {

struct Binding {
    int button;
    void (*operation)(Table&);
};

// The count must equal the number of rows: a larger one would add rows of button 0 with a null
// operation.
constexpr std::array<Binding, 30> kButtonOperations = {{
    {1, ResetAll},
    {2, StayOnTop},
    {3, RunCoup},
    {4, ReadEnteredNumber},
    {5, ValidateEntry},
    {6, DetermineWin},
    {7, ComputeBalance},
    {8, ShiftPermanence},
    {9, ShowPermanence},
    {10, ClearEntry},
    {11, FindSleepers},
    {12, Reread},
    {13, PlaceSleeperBets},
    {14, DetermineStake},
    {15, SetCounter},
    {16, UpdateMinMax},
    {17, ResetGame},
    {18, ComputeEndBalance},
    {19, ShiftGamePermanence},
    {20, ReadGameNumber},
    {21, TestReset},
    {53, PlaceFavouriteBets},
    {54, CountBetRun},
    {55, SelectBets},
    {56, ConfirmGame},
    {57, GateEqual},
    {58, GateGreater},
    {59, GateLess},
    {69, RestartCounter},
    {71, CheckStop},
}};

constexpr int kFirstSwitch = 1;
constexpr int kLastSwitch = 5;

std::optional<std::int32_t> EvaluatedWindow(int button) {
    for (std::int32_t w = kSmallestWindow; w <= kLargestWindow; ++w) {
        if (EvaluationButton(w).number == button) return w;
    }
    return std::nullopt;
}

}  // namespace

Operation ClickHandler(ControlId id) {
    if (id.kind == ControlKind::CheckBox) {
        if (id.number >= kFirstSwitch && id.number <= kLastSwitch) return ReturnFocusToEntry;
        return {};
    }
    if (id.kind != ControlKind::Button) return {};
    for (const Binding& b : kButtonOperations) {
        if (b.button == id.number) return b.operation;
    }
    // w is captured by value because the optional ends with this call while the Operation lives
    // on.
    if (const auto w = EvaluatedWindow(id.number)) return [w = *w](Table& t) { EvaluateWindow(t, w); };
    return {};
}

}  // namespace tovelmark
