/*
 * Checks the window model: control names, lookup, focus rules and the revision that marks real
 * changes. The Window tests each build their own window from one small design, so no state passes
 * from test to test. The longer tests send a series of texts and numbers to one label and compare
 * its text and the window's revision, after every write or once at the end. Right after a write
 * that changed a control, its changed_at must equal the window's revision.
 */
#include "platform/window.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace tovelmark {
namespace {

// The same 10 by 10 place serves for each control; whether a control lies outside the visible part
// is told by `area` alone.
ControlDesign Design(ControlId id, std::string text = "", std::optional<ControlId> parent = std::nullopt,
                     Area area = Area::Visible) {
    ControlDesign c;
    c.id = id;
    c.parent = parent;
    c.place = {0, 0, 10, 10};
    c.text = std::move(text);
    c.area = area;
    return c;
}

// An edit field, a panel holding a button, a hidden button and a label.
WindowDesign SmallDesign() {
    WindowDesign design;
    design.caption = "w";
    design.client_width = 100;
    design.client_height = 100;
    // The numbers leave gaps on purpose of lookup: buttons 1 and 3 without 2, and a label 7
    // without a label 1.
    design.controls = {Design(Edit(1)), Design(Panel(1)), Design(Button(1), "B", Panel(1)),
                       Design(Button(3), "hidden", std::nullopt, Area::Hidden), Design(Label(7), "L")};
    // Each entry must be able to take the focus, or the constructor throws. Button(1) sits inside
    // the panel, so a nested control is a tab stop too.
    design.tab_order = {Edit(1), Button(1)};
    return design;
}

TEST(ControlName, FormsAndParsesNames) {
    EXPECT_EQ(ControlName(Label(56)), "Label56");
    EXPECT_EQ(ControlName(CheckBox(6)), "CheckBox6");
    EXPECT_EQ(ParseControlName("Button71"), Button(71));
    EXPECT_EQ(ParseControlName("Edit1"), Edit(1));
    // Parsing accepts only the spelling that forming gives: were "Button03" allowed, Button3 would
    // have two names. The list also covers a missing number, a sign, a trailing space, a wrong
    // case, an unknown kind and five digits.
    for (const char* bad :
         {"", "Button", "button3", "Button03", "Button-3", "Button3 ", "Knopf3", "Label12345", "Button+3"}) {
        EXPECT_FALSE(ParseControlName(bad)) << bad;
    }
}

TEST(Window, FindsControlsByKindAndNumber) {
    Window w(SmallDesign());
    EXPECT_NE(w.Find(Button(3)), nullptr);
    EXPECT_EQ(w.Find(Button(2)), nullptr);
    EXPECT_EQ(w.Find(Button(300)), nullptr);
    // Number 1 exists as an edit field, a panel and a button, so a lookup that ignored the kind
    // would find something here.
    EXPECT_EQ(w.Find(Label(1)), nullptr);
    EXPECT_EQ(w.Text(Button(3)), "hidden");
}

TEST(Window, RejectsDuplicateNamesAndUnfocusableTabStops) {
    WindowDesign duplicate = SmallDesign();
    duplicate.controls.push_back(Design(Label(7)));
    // The braces matter: `Window(duplicate);` as a statement would declare a new variable named
    // duplicate instead of building a window from the design.
    EXPECT_THROW(Window{duplicate}, std::logic_error);

    WindowDesign hidden_tab = SmallDesign();
    hidden_tab.tab_order.push_back(Button(3));
    EXPECT_THROW(Window{hidden_tab}, std::logic_error);
}

TEST(Window, FocusStartsAtTheFirstTabStopAndNeverGoesToHiddenControls) {
    Window w(SmallDesign());
    EXPECT_EQ(w.focus(), Edit(1));
    EXPECT_FALSE(w.SetFocus(Button(3)));  // placed outside the visible area
    EXPECT_FALSE(w.SetFocus(Label(7)));   // labels take no focus
    // Both refusals must leave the focus where it was, not clear it.
    EXPECT_EQ(w.focus(), Edit(1));
    EXPECT_TRUE(w.SetFocus(Button(1)));
    EXPECT_EQ(w.focus(), Button(1));
}

TEST(Window, SetNumberChangesTheControlExactlyWhenItsTextOrColourChanges) {
    struct Write {
        std::optional<std::int32_t> number;  // none: SetText(text)
        const char* text;
        bool changed;
        std::optional<Colour> colour = std::nullopt;  // SetNumber with the colour
    };
    // The rows run in order on one label, so `changed` depends on what the row before left there:
    // {5, "5", false} holds only because SetText("5") came first. Adding or moving a row can turn
    // the expectation of the next one.
    const Write kWrites[] = {
        {std::nullopt, "5", true},
        {5, "5", false},
        {6, "6", true},
        {12, "12", true},  // one digit to two, in place
        {34, "34", true},
        {9, "9", true},  // two to one
        {123, "123", true},
        {7, "7", true},
        {-7, "-7", true},
        {45, "45", true},  // over a negative number's two characters
        {std::nullopt, "-7", true},
        {std::nullopt, "-7", false},
        {-7, "-7", false},
        {std::nullopt, "x", true},
        {10000, "10000", true},
        {10000, "10000", false},
        {std::nullopt, "8", true},
        {8, "8", false, kWindowText},  // SetText's text, the colour it had
        {8, "8", true, kRed},          // the colour alone
        {8, "8", false, kRed},
        {36, "36", true, kRed},
        {0, "0", true, kLime},
        {0, "0", false, kLime},
        {2, "2", true, kBlack},
        {-1, "-1", true, kBlack},
        {std::nullopt, "--", true},
        {17, "17", true, kBlack},
        {-2147483647 - 1, "-2147483648", true, kRed},
    };
    Window w(SmallDesign());
    for (const Write& write : kWrites) {
        SCOPED_TRACE(write.text);
        // Read anew before each write and compared for inequality only, so a change may raise the
        // revision by any step.
        const auto before = w.revision();
        if (write.number && write.colour) {
            w.SetNumber(Label(7), *write.number, *write.colour);
            EXPECT_EQ(w.FontColour(Label(7)), *write.colour);
        } else if (write.number) {
            w.SetNumber(Label(7), *write.number);
        } else {
            w.SetText(Label(7), write.text);
        }
        EXPECT_EQ(w.Text(Label(7)), write.text);
        EXPECT_EQ(w.revision() != before, write.changed);
        if (write.changed) {
            EXPECT_EQ(w.Get(Label(7)).changed_at, w.revision());
        }
    }
}

TEST(Window, RevisionMarksOnlyRealChanges) {
    Window w(SmallDesign());
    const auto start = w.revision();
    // Both calls set what the label has already, the design's "L" and being visible, so neither
    // may count.
    w.SetText(Label(7), "L");
    w.SetVisible(Label(7), true);
    EXPECT_EQ(w.revision(), start);
    w.SetNumber(Label(7), -12);
    EXPECT_EQ(w.Text(Label(7)), "-12");
    EXPECT_GT(w.revision(), start);
    EXPECT_EQ(w.Get(Label(7)).changed_at, w.revision());
    // Taken again after the number, so that the colour has to move the revision by itself.
    const auto after_text = w.revision();
    w.SetFontColour(Label(7), kRed);
    EXPECT_GT(w.revision(), after_text);
    EXPECT_EQ(w.FontColour(Label(7)), kRed);
}

// Numbers written one after another without a read in between: the text read at the end, the
// comparison without a read, a copy and a SetText of the same text all see the last one.
TEST(Window, NumbersWrittenUnreadShowTheLastOneWhenRead) {
    using Write = std::variant<std::int32_t, std::string>;
    struct Case {
        const char* name;
        std::vector<Write> writes;
        std::string text;
    };
    // The lowest 32-bit number is written as -2147483647 - 1 because 2147483648, before its minus
    // is applied, does not fit a 32-bit int.
    const Case kCases[] = {
        {"one number over the design's text", {Write{5}}, "5"},
        {"numbers over numbers", {Write{5}, Write{17}, Write{-3}, Write{1000}}, "1000"},
        {"back to an earlier number", {Write{36}, Write{0}, Write{36}}, "36"},
        {"a text between numbers", {Write{12}, Write{std::string("--")}, Write{-2147483647 - 1}}, "-2147483648"},
        {"a text after a number", {Write{12}, Write{99}, Write{std::string("x")}}, "x"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Window w(SmallDesign());
        for (const Write& write : c.writes) {
            if (const auto* number = std::get_if<std::int32_t>(&write)) {
                w.SetNumber(Label(7), *number);
            } else {
                w.SetText(Label(7), std::get<std::string>(write));
            }
        }
        // TextIs must come before the first call of Text: once the text has been read, the
        // comparison would no longer meet an unread number.
        EXPECT_TRUE(w.TextIs(Label(7), c.text));
        // The longer text shares the whole beginning, "1000" against "10000", so comparing only a
        // prefix would be caught.
        EXPECT_FALSE(w.TextIs(Label(7), c.text + "0"));
        // Copied while `w` itself has not yet been asked for its text, so the copy has to carry
        // the pending number along and show it through a const object.
        const Window copy = w;
        EXPECT_EQ(copy.Text(Label(7)), c.text);
        const auto before = w.revision();
        w.SetText(Label(7), c.text);  // the text it shows already: no change
        EXPECT_EQ(w.revision(), before);
        EXPECT_EQ(w.Text(Label(7)), c.text);
    }
}

}  // namespace
}  // namespace tovelmark
