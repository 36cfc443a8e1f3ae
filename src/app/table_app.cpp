/*
 * Runs the window's events against one Table and turns conversion errors into reports. The
 * constructor looks up a click handler for every control once, in control order, and Click finds
 * it again by the same index, so the control list must keep its order and length. Activation,
 * Enter and clicks pass through Guarded, while text and focus changes touch just the window.
 */
#include "app/table_app.h"

#include "app/main_window.h"
#include "core/controls.h"
#include "cycle/coup_cycle.h"
#include "cycle/resets.h"
#include "platform/conversion.h"

namespace tovelmark {

namespace {

bool Is(const Window& w, ControlId id, ControlKind kind) { return id.kind == kind && w.Find(id) != nullptr; }

}  // namespace

TableApp::TableApp(DateText date_text, Reporter report)
    : table_{TableState{}, Window(MainWindowDesign()), std::move(date_text)}, report_(std::move(report)) {
    handlers_.reserve(table_.window.controls().size());
    for (const Control& c : table_.window.controls()) handlers_.push_back(ClickHandler(c.design.id));
}

// Handlers take their table as an argument, so the copied ones act on the copy's table.
TableApp::TableApp(const TableApp& other, Reporter report) : TableApp(other) { report_ = std::move(report); }

template <typename F>
void TableApp::Guarded(const F& operation) {
    try {
        operation(table_);
    } catch (const ConversionError& error) {
        if (report_) report_(error.message() + ".");
    }
}

void TableApp::Activate() {
    if (activated_) return;
    // Set before StartUp runs, so a start that fails with a ConversionError is not repeated.
    activated_ = true;
    Guarded(StartUp);
}

bool TableApp::KeyPress(ControlId control, char32_t key) {
    if (control != controls::kEntry || key != kEnterKey) return false;
    Guarded(ValidateEntry);
    return true;
}

bool TableApp::Click(ControlId control) {
    const Control* c = table_.window.Find(control);
    if (!c) return false;
    // The focus moves first, so a handler that sends it back to the entry has the last word.
    table_.window.SetFocus(control);
    const Operation& handler = handlers_[table_.window.IndexOf(*c)];
    if (handler) Guarded(handler);
    return true;
}

bool TableApp::SetChecked(ControlId box, bool checked) {
    if (!Is(table_.window, box, ControlKind::CheckBox)) return false;
    if (table_.window.Checked(box) == checked) return true;
    table_.window.SetChecked(box, checked);
    return Click(box);
}

bool TableApp::SetText(ControlId edit, std::string_view text) {
    if (!Is(table_.window, edit, ControlKind::Edit)) return false;
    table_.window.SetText(edit, text);
    return true;
}

bool TableApp::Focus(ControlId control) { return table_.window.SetFocus(control); }

}  // namespace tovelmark
