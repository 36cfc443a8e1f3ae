/*
 * Checks a Window freshly built from MainWindowDesign() against places, captions, colours and
 * check states written out here by hand. Controls with no regular pattern are listed in tables,
 * while the number grid and the permanence column are checked by formula. The tests only read the
 * window and ask whether a click handler exists, so no operation runs and what they see is the
 * state at start. A deliberate change to the design therefore needs the matching number or text
 * changed here as well.
 */
#include "app/main_window.h"

#include <gtest/gtest.h>

#include "app/bindings.h"
#include "core/controls.h"
#include "core/wheel.h"

namespace tovelmark {
namespace {

struct Placed {
    const char* name;
    const char* parent;  // "" for the client area
    // Relative to the parent's corner, not to the window: Panel6 at 0, 0 fills Panel3, which
    // itself sits at 56, 264.
    Rect place;
    const char* text;
};

// The visible controls that are not part of a regular family.
const Placed kVisible[] = {
    {"Edit1", "", {56, 8, 33, 21}, ""},
    {"Button1", "", {96, 8, 65, 25}, "Reset"},
    {"Panel1", "", {8, 40, 41, 225}, ""},
    {"Panel2", "", {56, 40, 105, 225}, ""},
    {"Panel3", "", {56, 264, 105, 33}, ""},
    {"Panel6", "Panel3", {0, 0, 105, 33}, ""},
    {"Panel4", "", {8, 296, 153, 89}, ""},
    {"Label57", "", {8, 390, 153, 13}, "Datum"},
    {"Panel5", "", {8, 408, 153, 49}, ""},
    {"Button2", "", {8, 464, 153, 25}, "Vordergrund"},
    {"CheckBox6", "", {8, 496, 97, 17}, "mit Stop bei"},
    {"Edit41", "", {112, 496, 49, 21}, "1159"},
    {"Label58", "Panel4", {4, 8, 69, 13}, "Anfangssaldo:"},
    {"Label62", "Panel4", {76, 8, 35, 13}, "1000"},
    {"Label63", "Panel4", {115, 8, 34, 13}, "Stücke"},
    {"Label65", "Panel4", {76, 48, 35, 13}, "0"},
    {"Label66", "Panel4", {76, 64, 35, 13}, "1000"},
    {"Label70", "Panel5", {4, 8, 25, 13}, "min:"},
    {"Label73", "Panel5", {76, 24, 35, 13}, "1000"},
    {"Label75", "Panel5", {115, 24, 34, 13}, "Stücke"},
};

// Compares all four fields; a failed check reports only false, so the callers' SCOPED_TRACE has to
// name the control.
bool SamePlace(Rect a, Rect b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

class MainWindowTest : public ::testing::Test {
protected:
    // GoogleTest constructs the fixture anew for each test, so no test sees another's window.
    Window w{MainWindowDesign()};
};

TEST_F(MainWindowTest, WindowProperties) {
    // The trailing space is part of the expected caption.
    EXPECT_EQ(w.caption(), "tovelmark ");
    EXPECT_EQ(w.client_width(), 171);
    EXPECT_EQ(w.client_height(), 521);
    EXPECT_EQ(w.tab_order(), (std::vector<ControlId>{Edit(1), Button(1), Button(2), CheckBox(6), Edit(41)}));
    EXPECT_EQ(w.focus(), Edit(1));
    EXPECT_FALSE(w.stay_on_top());
}

TEST_F(MainWindowTest, VisibleControlsAtTheirPlaces) {
    for (const Placed& p : kVisible) {
        SCOPED_TRACE(p.name);
        const Control* c = w.Find(*ParseControlName(p.name));
        // ASSERT rather than EXPECT, because the lines below dereference c; a missing control ends
        // the test here.
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->design.area, Area::Visible);
        EXPECT_EQ(c->design.parent ? ControlName(*c->design.parent) : "", p.parent);
        EXPECT_TRUE(SamePlace(c->design.place, p.place));
        EXPECT_EQ(c->text(), p.text);
    }
    EXPECT_TRUE(w.Checked(CheckBox(6)));
    EXPECT_EQ(w.Get(Panel(6)).design.background, kBlack);
    for (ControlId id : {Label(55), Label(56)}) {
        EXPECT_EQ(w.Get(id).design.font.point_size, 10);
        EXPECT_TRUE(w.Get(id).design.font.bold);
        EXPECT_EQ(w.FontColour(id), kYellow);
    }
}

TEST_F(MainWindowTest, NumberGridIsTheTableLayoutAllHidden) {
    const Control& zero = w.Get(Label(37));
    EXPECT_TRUE(SamePlace(zero.design.place, {40, 8, 25, 13}));
    EXPECT_EQ(zero.text(), "0");
    EXPECT_EQ(zero.font_colour, kGreen);
    for (int n = 1; n <= 36; ++n) {
        const Control& cell = w.Get(Label(n));
        SCOPED_TRACE(n);
        EXPECT_EQ(cell.design.parent, Panel(2));
        // Three columns 32 apart and twelve rows 16 apart, counted from n - 1: 5 gives column 1
        // and row 1, so left 40 and top 40. The zero above sits one row higher in the middle
        // column, at 40, 8.
        EXPECT_TRUE(SamePlace(cell.design.place, {8 + 32 * ((n - 1) % 3), 24 + 16 * ((n - 1) / 3), 25, 13}));
        EXPECT_EQ(cell.text(), std::to_string(n));
        EXPECT_EQ(cell.font_colour, IsRed(n) ? kRed : kWindowText);
        EXPECT_TRUE(cell.design.font.bold);
        EXPECT_FALSE(cell.visible);
    }
    // Rows run 1, 2, 3 at the top to 34, 35, 36 at the bottom.
    EXPECT_TRUE(SamePlace(w.Get(Label(36)).design.place, {72, 200, 25, 13}));
}

TEST_F(MainWindowTest, PermanenceColumnStartsEmptyInBlack) {
    for (int k = 0; k < controls::kColumnCells; ++k) {
        const Control& cell = w.Get(controls::ColumnCell(k));
        EXPECT_EQ(cell.design.parent, Panel(1));
        // Cell 0 is the top one and each further cell lies 16 lower, so cell 3 starts at 7 + 48 =
        // 55.
        EXPECT_TRUE(SamePlace(cell.design.place, {4, 7 + 16 * k, 32, 13}));
        EXPECT_EQ(cell.text(), "--");
        EXPECT_EQ(cell.font_colour, kBlack);
    }
}

TEST_F(MainWindowTest, HiddenControlsLieBeyondTheClientArea) {
    int hidden = 0;
    for (const Control& c : w.controls()) {
        const Rect& r = c.design.place;
        if (c.design.area == Area::Hidden) {
            ++hidden;
            // Without a parent the place counts from the client area, which makes the comparison
            // with the client size below meaningful.
            EXPECT_FALSE(c.design.parent);
            // Lying past one edge is enough, the right or the bottom.
            EXPECT_TRUE(r.left >= w.client_width() || r.top >= w.client_height()) << ControlName(c.design.id);
        } else if (!c.design.parent) {
            // Reached only by controls placed directly on the window; children of a panel are
            // skipped, as their places count from the panel.
            EXPECT_LE(r.left + r.width, w.client_width()) << ControlName(c.design.id);
            EXPECT_LE(r.top + r.height, w.client_height()) << ControlName(c.design.id);
        }
    }
    // Keeps the loop from passing just because no control is marked hidden.
    EXPECT_GT(hidden, 100);
}

TEST_F(MainWindowTest, EveryButtonOfTheTableExistsAndRunsAnOperation) {
    for (int n = 1; n <= 71; ++n) {
        // Numbers 22 to 25 are a gap and must stay unused, which leaves 67 buttons.
        const bool exists = n <= 21 || n >= 26;
        EXPECT_EQ(w.Find(Button(n)) != nullptr, exists) << n;
        if (exists) {
            EXPECT_TRUE(ClickHandler(Button(n))) << n;
        }
    }
    for (int n = 1; n <= 5; ++n) EXPECT_TRUE(ClickHandler(CheckBox(n)));
    // CheckBox(6) and the label have no click operation, which also shows that the lookup can come
    // back empty.
    EXPECT_FALSE(ClickHandler(CheckBox(6)));
    EXPECT_FALSE(ClickHandler(Label(56)));
}

TEST_F(MainWindowTest, CaptionsOfHiddenControls) {
    // Texts are compared character by character, so uneven spacing and the space at the end of "17
    // Reset Spiel " count. Each name must be one ParseControlName accepts, since its result is
    // dereferenced at once.
    const std::pair<const char*, const char*> kCaptions[] = {
        {"Button3", "OK"},
        {"Button14", "Einsatzermittlung"},
        {"Button17", "17 Reset Spiel "},
        {"Button56", "56 Spiel bestätigen"},
        {"Button69", "Button69"},
        {"Button70", "70 Rest b 1"},
        {"Button60", "60 Rest b 2"},
        {"Button68", "68 Rest b 10"},
        {"Button26", "26 Rest b. 11"},
        {"Button27", "27 Rest b. 12"},
        {"Button28", "28 Rest. erm. b. 13"},
        {"Button29", "Button29 - 14"},
        {"Button35", "Button35 -20"},
        {"Button50", "Button50 - 35"},
        {"Button52", "Button52 - 37"},
        {"Label53", "Zähler"},
        {"Label54", "Endsaldo: "},
        {"Label76", "Endsaldo"},
        {"Label83", "Spiel 11"},
        {"Label109", "Spiel 37"},
        {"Label110", "Spielstart"},
        {"Label111", "Spielende"},
        {"Edit40", "36"},
        {"Edit31", "35"},
        {"Edit2", "27"},
        {"Edit28", "14"},
        {"Edit29", "2"},
        {"Edit30", "37"},
        {"CheckBox2", "größer als"},
    };
    for (auto [name, caption] : kCaptions) EXPECT_EQ(w.Text(*ParseControlName(name)), caption) << name;
    // Labels 79 and 80 are gaps in the numbering, like the missing buttons.
    EXPECT_EQ(w.Find(Label(79)), nullptr);
    EXPECT_EQ(w.Find(Label(80)), nullptr);
    EXPECT_TRUE(w.Checked(CheckBox(1)));
    EXPECT_FALSE(w.Checked(CheckBox(4)));
    EXPECT_TRUE(w.Checked(CheckBox(5)));
}

}  // namespace
}  // namespace tovelmark
