#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/control.h"
#include "platform/conversion.h"

namespace tovelmark {

// A control's live state. Everything a user can see of it is here; a front end mirrors it.
struct Control {
    ControlDesign design;  // as created; place, font and parent never change
    std::string text;      // caption or edit text
    bool visible = true;
    bool checked = false;
    Colour font_colour;
    std::uint64_t changed_at = 0;  // window revision of the last change of text, visibility,
                                   // check state or colour
    // The value whose decimal text `text` is, when SetNumber wrote it last; lets an unchanged
    // number skip formatting.
    std::optional<std::int32_t> number;
};

struct WindowDesign {
    std::string caption;
    int client_width = 0;
    int client_height = 0;
    std::vector<ControlDesign> controls;
    // The controls that can take the keyboard focus, in tab order; hidden ones never take it.
    std::vector<ControlId> tab_order;
};

// The model of one window: its controls, the keyboard focus and the stay-on-top state.
// Controls are found by kind and number in constant time. Asking for a control the window does
// not have is a programmer error (asserted); Find() is the checked look-up for outside names.
class Window {
public:
    // Duplicate names, unknown parents and focus-order entries that are not focusable
    // are programmer errors and throw std::logic_error.
    explicit Window(WindowDesign design);

    const std::string& caption() const { return caption_; }
    int client_width() const { return client_width_; }
    int client_height() const { return client_height_; }

    const Control* Find(ControlId id) const;
    const Control& Get(ControlId id) const { return controls_[Require(id)]; }
    // The position of a control of this window in controls(), for tables kept beside it.
    std::size_t IndexOf(const Control& c) const { return static_cast<std::size_t>(&c - controls_.data()); }
    const std::vector<Control>& controls() const { return controls_; }
    const std::vector<ControlId>& tab_order() const { return tab_order_; }

    const std::string& Text(ControlId id) const { return Get(id).text; }
    void SetText(ControlId id, std::string_view text);
    // Plain decimal text. Inline for what most calls are: the number shown already, or a number
    // below 100 in place of another short number (a spin, a counter).
    void SetNumber(ControlId id, std::int32_t value) {
        Control& c = Mutable(id);
        if (c.number == value) return;
        if (c.number && value >= 0 && value < 100 && c.text.size() <= 2) {
            WriteShortNumber(c, value);
        } else {
            WriteNumber(c, value);
        }
    }

    // SetNumber and SetFontColour in one, for a number shown in its colour: when the number is
    // new the one change of its text marks the colour's change too.
    void SetNumber(ControlId id, std::int32_t value, Colour colour) {
        Control& c = Mutable(id);
        if (c.number && *c.number != value && value >= 0 && value < 100 && c.text.size() <= 2) {
            c.font_colour = colour;
            WriteShortNumber(c, value);
        } else {
            SetNumber(id, value);
            SetFontColour(id, colour);
        }
    }

    bool Visible(ControlId id) const { return Get(id).visible; }
    void SetVisible(ControlId id, bool visible) { Assign(id, &Control::visible, visible); }

    bool Checked(ControlId id) const { return Get(id).checked; }
    void SetChecked(ControlId id, bool checked) { Assign(id, &Control::checked, checked); }

    Colour FontColour(ControlId id) const { return Get(id).font_colour; }
    void SetFontColour(ControlId id, Colour colour) { Assign(id, &Control::font_colour, colour); }

    // True for a control that can hold the keyboard focus: an edit field, button or check box
    // in the visible area, shown, and inside shown panels.
    bool CanFocus(ControlId id) const;
    // Moves the focus to the control if it can take it; otherwise the focus stays where it is.
    bool SetFocus(ControlId id);
    ControlId focus() const { return focus_; }

    bool stay_on_top() const { return stay_on_top_; }
    void SetStayOnTop();

    // Increases with every change a viewer must mirror; a viewer remembers the revision it has
    // drawn and redraws the controls changed after it.
    std::uint64_t revision() const { return revision_; }

private:
    // The hot path of every operation: the control must exist, so only debug builds check.
    std::size_t Require(ControlId id) const {
        const auto& by_number = index_[static_cast<std::size_t>(id.kind)];  // "slots" is a Qt macro
        assert(id.number >= 0 && static_cast<std::size_t>(id.number) < by_number.size());
        const std::int16_t i = by_number[static_cast<std::size_t>(id.number)];
        assert(i != kNoControl);
        return static_cast<std::size_t>(i);
    }
    Control& Mutable(ControlId id) { return controls_[Require(id)]; }
    void Touch(Control& c) { c.changed_at = ++revision_; }
    void WriteText(Control& c, std::string_view text);
    // The rest of SetNumber, for a control that does not show `value` yet.
    void WriteNumber(Control& c, std::int32_t value);
    // The same for `value` from 0 to 99 on a control that shows another number of one or two
    // characters: the text is rewritten in place, without a library call. It first grows by a
    // character and is then cut to the number's length, and its characters come from a table, so
    // that every number takes the same branches: random spins make no branch mispredict on their
    // number of digits.
    void WriteShortNumber(Control& c, std::int32_t value) {
        const auto& chars = kShortDecimals[static_cast<std::size_t>(value)];
        std::string& text = c.text;
        text.push_back(' ');
        text[0] = chars[0];
        text[1] = chars[1];
        text.erase(value >= 10 ? 2 : 1);
        c.number = value;
        Touch(c);
    }
    // Sets one property and marks the control changed if the value is new.
    template <typename T>
    void Assign(ControlId id, T Control::*field, T value) {
        Control& c = Mutable(id);
        if (c.*field == value) return;
        c.*field = value;
        Touch(c);
    }

    static constexpr std::int16_t kNoControl = -1;

    std::string caption_;
    int client_width_ = 0;
    int client_height_ = 0;
    std::vector<Control> controls_;
    std::array<std::vector<std::int16_t>, kControlKindCount> index_;  // kind, number -> index
    std::vector<ControlId> tab_order_;
    ControlId focus_{};
    bool stay_on_top_ = false;
    std::uint64_t revision_ = 0;
};

}  // namespace tovelmark
