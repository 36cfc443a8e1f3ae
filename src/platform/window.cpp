/*
 * Keeps the state of a window's controls and tells a viewer what changed. The constructor stores
 * the controls in one vector and fills a table from kind and number to position, which the
 * look-ups go through. The writers compare before they store, so the revision grows only on a
 * visible change. A number's text may lag behind its value until it is read, and the text writers
 * here rely on knowing when that is so.
 */
#include "platform/window.h"

#include "platform/conversion.h"

#include <stdexcept>

namespace tovelmark {

Window::Window(WindowDesign design)
    : caption_(std::move(design.caption)),
      client_width_(design.client_width),
      client_height_(design.client_height),
      tab_order_(std::move(design.tab_order)) {
    controls_.reserve(design.controls.size());
    for (ControlDesign& s : design.controls) {
        if (s.id.number < 0) throw std::logic_error("negative control number: " + ControlName(s.id));
        auto& slots = index_[static_cast<std::size_t>(s.id.kind)];
        const auto n = static_cast<std::size_t>(s.id.number);
        if (slots.size() <= n) slots.resize(n + 1, kNoControl);
        if (slots[n] != kNoControl) throw std::logic_error("duplicate control: " + ControlName(s.id));
        // Find sees only the controls stored so far, so a parent must come before its children.
        // That rules out cycles, a control being its own parent included, and the walk in CanFocus
        // always ends.
        if (s.parent && !Find(*s.parent)) throw std::logic_error("parent not yet defined: " + ControlName(s.id));
        slots[n] = static_cast<std::int16_t>(controls_.size());
        Control c;
        // Copied rather than moved, since `design` keeps the original text; it must happen before
        // `s` is moved from.
        c.text_ = s.text;
        c.visible = s.visible;
        c.checked = s.checked;
        c.font_colour = s.font.colour;
        c.design = std::move(s);
        controls_.push_back(std::move(c));
    }
    // Runs after the loop because the focus test needs the controls and their parents in place.
    for (ControlId id : tab_order_) {
        if (!CanFocus(id)) throw std::logic_error("not focusable: " + ControlName(id));
    }
    if (!tab_order_.empty()) focus_ = tab_order_.front();
}

const Control* Window::Find(ControlId id) const {
    const auto& slots = index_[static_cast<std::size_t>(id.kind)];
    if (id.number < 0 || static_cast<std::size_t>(id.number) >= slots.size()) return nullptr;
    const std::int16_t i = slots[static_cast<std::size_t>(id.number)];
    return i == kNoControl ? nullptr : &controls_[static_cast<std::size_t>(i)];
}

// Runs only while text_behind_ is set, which ReplaceNumber does along with `number`, so the
// optional holds a value here.
void Control::WriteNumberText() const {
    DecimalBuffer buffer;
    text_.assign(FormatDecimal(*number, buffer));
    text_behind_ = false;
}

void Window::WriteText(Control& c, std::string_view text) {
    if (c.text() == text) return;
    c.text_.assign(text);
    Touch(c);
}

void Window::SetText(ControlId id, std::string_view text) {
    Control& c = Mutable(id);
    // This also clears text_behind_; otherwise a later read would dereference the number reset on
    // the next line.
    c.text();  // a number's text is made while the number is still known
    c.number.reset();
    WriteText(c, text);
}

// Reached only when `number` is empty, so text_ is up to date and can be compared directly. If
// SetText wrote "7" and the value is 7, the number is remembered but the revision stays.
void Window::WriteNumber(Control& c, std::int32_t value) {
    DecimalBuffer buffer;
    const std::string_view text = FormatDecimal(value, buffer);
    c.number = value;
    if (c.text_ != text) {
        c.text_.assign(text);
        Touch(c);
    }
}

void Window::WriteNumber(Control& c, std::int32_t value, Colour colour) {
    // An empty optional compares unequal to any value, so a control showing free text takes this
    // path too.
    if (c.number != value) WriteNumber(c, value);
    SetFontColour(c.design.id, colour);
}

bool Window::CanFocus(ControlId id) const {
    const Control* c = Find(id);
    if (!c || c->design.area != Area::Visible) return false;
    if (id.kind != ControlKind::Edit && id.kind != ControlKind::Button && id.kind != ControlKind::CheckBox)
        return false;
    // One hidden ancestor is enough to refuse the focus, even if the control itself is marked
    // visible.
    for (; c; c = c->design.parent ? Find(*c->design.parent) : nullptr) {
        if (!c->visible) return false;
    }
    return true;
}

bool Window::SetFocus(ControlId id) {
    if (!CanFocus(id)) return false;
    if (focus_ != id) {
        focus_ = id;
        ++revision_;
    }
    return true;
}

void Window::SetStayOnTop() {
    if (stay_on_top_) return;
    stay_on_top_ = true;
    ++revision_;
}

}  // namespace tovelmark
