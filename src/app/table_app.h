#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/bindings.h"
#include "core/table.h"

namespace tovelmark {

inline constexpr char32_t kEnterKey = U'\r';

// The event boundary: the events a front end delivers, each run to its end. A ConversionError
// from any operation, however deeply nested, is caught here and handed to the reporter as the
// message box text (the message with its final period); what ran before it stays done.
class TableApp {
public:
    using Reporter = std::function<void(const std::string& message)>;

    TableApp(DateText date_text, Reporter report);
    // A copy of `other` (its state, window, handlers and whether it started) that reports to
    // `report`: nothing of the copy refers back to `other` or to what `other` reports to.
    TableApp(const TableApp& other, Reporter report);

    const Table& table() const { return table_; }
    const TableState& state() const { return table_.state; }
    const Window& window() const { return table_.window; }

    // The window became active; the first activation runs StartUp, later ones nothing.
    void Activate();

    // A key typed into a control. Enter in the entry field runs ValidateEntry and is consumed
    // (returns true); every other key is the field's ordinary input (returns false), whose
    // resulting text the front end hands over with SetText.
    bool KeyPress(ControlId control, char32_t key);

    // A user's click on a control: a control that can take the focus takes it, then its click
    // handler runs. Returns false, and does nothing, for a control the window does not have.
    bool Click(ControlId control);

    // A user's setting of a check box. A change counts as a click on the box; asking for the
    // state it already has does nothing. False for a control that is no check box of the window.
    bool SetChecked(ControlId box, bool checked);

    // The user's text in an edit field, as typed or pasted; no handler runs. False for a control
    // that is no edit field of the window.
    bool SetText(ControlId edit, std::string_view text);

    // The user moved the focus (clicked into a field, pressed Tab). False if it cannot go there.
    bool Focus(ControlId control);

private:
    // Runs a bound Operation or a plain function such as ValidateEntry, which then needs no
    // Operation made for it at every call.
    template <typename F>
    void Guarded(const F& operation);

    Table table_;
    Reporter report_;
    std::vector<Operation> handlers_;  // by control index
    bool activated_ = false;
};

}  // namespace tovelmark
