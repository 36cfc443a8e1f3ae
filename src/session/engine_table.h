#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "app/table_app.h"
#include "core/controls.h"
#include "session/loss_limit.h"
#include "session/script.h"

namespace tovelmark::session {

// A table played through the window's engine, every input as a user makes it, with the interface
// of CoupKernel: the sweep and the Risiko window play either with the same code, the kernel where
// it can be made and this where it cannot (and in the tests that compare the two).
class EngineTable {
public:
    explicit EngineTable(TableApp& app) : app_(app), s_(app.state()) {}

    // The spin typed into the entry and Enter pressed.
    void Coup(int spin) { ApplyEntry(app_, SpinTexts()[static_cast<std::size_t>(spin)]); }
    // A click on "Reset".
    void Reset() { Apply(app_, Action{Action::Kind::Click, kResetButton, false, {}}); }
    // The clicks a window with this loss limit makes after a coup.
    void ApplyLossLimit(std::int32_t limit) {
        for (const Action& click : LossLimitClicks(app_, limit)) Apply(app_, click);
    }
    // CheckStop runs last in a coup when "mit Stop bei" is checked and restarts the counter
    // exactly when the balance is above the stop value.
    bool StopFired() const { return app_.window().Checked(controls::kStopSwitch) && s_.Balance > s_.StopTarget; }
    std::int32_t stake() const { return s_.CoupStake; }
    std::int32_t win() const { return s_.CoupWin; }
    std::int32_t balance() const { return s_.Balance; }

private:
    static constexpr ControlId kResetButton = Button(1);

    // The entry of each number as a user types it.
    static const std::array<std::string, kNumbers>& SpinTexts() {
        static const std::array<std::string, kNumbers> texts = [] {
            std::array<std::string, kNumbers> t;
            for (int n = 0; n < kNumbers; ++n) t[static_cast<std::size_t>(n)] = std::to_string(n);
            return t;
        }();
        return texts;
    }

    TableApp& app_;
    const TableState& s_;
};

}  // namespace tovelmark::session
