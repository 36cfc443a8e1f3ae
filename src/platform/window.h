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
class Control {
public:
    ControlDesign design;  // as created; place, font and parent never change
    bool visible = true;
    bool checked = false;
    Colour font_colour;
    std::uint64_t changed_at = 0;  // window revision of the last change of text, visibility,
                                   // check state or colour
    // The value whose decimal text the control shows, when SetNumber wrote it last.
    std::optional<std::int32_t> number;

    // The caption or edit text. A number is turned into its decimal text only when the text is
    // read, so a window driven by a program that reads numbers pays for no text it never shows.
    // Reading may therefore write the control's own cache: a window is used by one thread at a
    // time, readers included.
    const std::string& text() const {
        if (text_behind_) WriteNumberText();
        return text_;
    }

private:
    friend class Window;

    void WriteNumberText() const;

    mutable std::string text_;
    mutable bool text_behind_ = false;  // text_ is not yet the decimal text of `number`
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

    const std::string& Text(ControlId id) const { return Get(id).text(); }
    // Text(id) == text, without making the text of a number that has not been read yet.
    bool TextIs(ControlId id, std::string_view text) const {
        const Control& c = Get(id);
        if (!c.text_behind_) return c.text_ == text;
        DecimalBuffer buffer;
        return FormatDecimal(*c.number, buffer) == text;
    }
    void SetText(ControlId id, std::string_view text);
    // Plain decimal text. Inline for what most calls are: the number shown already, or a number
    // in place of another, whose text is then made when it is read.
    void SetNumber(ControlId id, std::int32_t value) {
        Control& c = Mutable(id);
        if (c.number == value) return;
        if (c.number) {
            ReplaceNumber(c, value);
        } else {
            WriteNumber(c, value);
        }
    }

    // SetNumber and SetFontColour in one, for a number shown in its colour: when the number is
    // new the one change of its text marks the colour's change too.
    void SetNumber(ControlId id, std::int32_t value, Colour colour) {
        Control& c = Mutable(id);
        if (c.number && *c.number != value) {
            c.font_colour = colour;
            ReplaceNumber(c, value);
        } else {
            WriteNumber(c, value, colour);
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
    // The rest of SetNumber, for a control that shows a text that SetText wrote.
    void WriteNumber(Control& c, std::int32_t value);
    // The rest of SetNumber with a colour: the same number, or a text that SetText wrote.
    void WriteNumber(Control& c, std::int32_t value, Colour colour);
    // `value` in place of another number: distinct numbers have distinct decimal texts, so the
    // control changes for certain.
    void ReplaceNumber(Control& c, std::int32_t value) {
        c.number = value;
        c.text_behind_ = true;
        Touch(c);
    }
    // Sets one property and marks the control changed if the value is new, without a branch on
    // whether it is: the grid's cells are shown and hidden after random spins, which no branch
    // predictor guesses.
    template <typename T>
    void Assign(ControlId id, T Control::*field, T value) {
        Control& c = Mutable(id);
        // All ones when the value is new, else 0; a mask, which compilers keep free of branches.
        const std::uint64_t changed = std::uint64_t{0} - static_cast<std::uint64_t>(!(c.*field == value));
        c.*field = value;
        revision_ -= changed;
        c.changed_at = (revision_ & changed) | (c.changed_at & ~changed);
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
