/*
 * Builds the whole window as data: a list of controls with place, text, font and state, from which
 * TableApp creates its Window. Fixed tables and pitches hold the layout; the Add functions walk
 * them and append to one Builder, the visible controls first and then the hidden ones. Hidden
 * fields and switches hold working settings, such as the game limits and expected counts, so their
 * texts matter as much as the visible ones. A panel is added before the controls that name it as
 * parent, and their places count from the panel's corner.
 */
#include "app/main_window.h"

#include <array>
#include <string>
#include <tuple>
#include <utility>

#include "core/controls.h"
#include "core/table_state.h"
#include "core/wheel.h"
#include "sleepers/expected_sleepers.h"
#include "sleepers/window_evaluation.h"

namespace tovelmark {

namespace {

using controls::GridCell;

constexpr Font kCellFont{8, true, kWindowText};
constexpr Font kCoupFont{10, true, kYellow};

// Number grid: cell of n from 1 to 36 at row (n - 1) / 3, column (n - 1) % 3.
constexpr Rect kZeroCell{40, 8, 25, 13};
constexpr int kGridLeft = 8;
constexpr int kGridTop = 24;
constexpr int kGridColumnPitch = 32;
constexpr int kGridRowPitch = 16;
constexpr int kGridCellWidth = 25;
constexpr int kCellHeight = 13;

// Permanence column: cell k at 4, 7 + 16 k.
constexpr int kColumnLeft = 4;
constexpr int kColumnTop = 7;
constexpr int kColumnPitch = 16;
constexpr int kColumnCellWidth = 32;

// Balance rows: caption, value and unit at these offsets within their panel.
constexpr int kRowCaptionLeft = 4;
constexpr int kRowValueLeft = 76;
constexpr int kRowValueWidth = 35;
constexpr int kRowUnitLeft = 115;
constexpr int kRowUnitWidth = 34;

// Hidden controls lie to the right of the client area, in three blocks.
constexpr int kCommandBlockLeft = 184;
// A column takes 20 buttons before the next begins 188 further right; the 28 step buttons fill one
// column and 8 rows of a second.
constexpr int kCommandRows = 20;
constexpr int kCommandWidth = 180;
constexpr int kCommandPitchX = 188;
constexpr int kCommandPitchY = 26;
constexpr int kEvaluationBlockLeft = 184 + 4 * kCommandPitchX;
constexpr int kEvaluationButtonWidth = 130;
constexpr int kSettingsPitchY = 24;
constexpr int kFieldWidth = 33;
constexpr int kFieldHeight = 21;
constexpr int kSideLabelWidth = 52;
// The 260 must cover the widest evaluation row: button 130, gap 4, label 52, gap 4 and field 33
// make 223.
constexpr int kSettingsBlockLeft = kEvaluationBlockLeft + 260;

struct Caption {
    int number;
    std::string_view text;
};

// Command buttons of the steps (the window evaluations come separately).
constexpr std::array<Caption, 28> kStepButtons = {{
    {3, "OK"},
    {4, "4 Zahl Eingabe ermitteln"},
    {5, "5 >36"},
    {6, "6 Gewinnermittlung"},
    {7, "7 Endsaldo berechnen"},
    {8, "8 Permanenz verschieben"},
    {9, "9 Permanenz anzeigen"},
    {10, "10 Edit 1 zurücksetzen"},
    {11, "11 Restanten ermitteln"},
    {12, "12 Neu einlesen"},
    {13, "13 Restanten setzen"},
    {14, "Einsatzermittlung"},
    {15, "15 zähler stellen"},
    {16, "16 min/max"},
    {17, "17 Reset Spiel "},
    {18, "18 Endsaldo berechnen - S"},
    {19, "19 Permanenz verschieben - S"},
    {20, "20 Zahl Eingabe ermitteln - S"},
    {21, "Test Reset"},
    {53, "53 Umkehrschluss"},
    {54, "54 satzzaehler"},
    {55, "55 Auswahl"},
    {56, "56 Spiel bestätigen"},
    {57, "57 gleich"},
    {58, "58 größer als"},
    {59, "59 kleiner als"},
    {69, "Button69"},
    {71, "71 mit Stop"},
}};

struct Switch {
    int number;
    std::string_view caption;
    bool checked;
};

constexpr std::array<Switch, 5> kSwitches = {{
    {1, "gleich", true},
    {2, "größer als", false},
    {3, "kleiner als", false},
    {4, "Restanten setzen", false},
    {5, "Favoriten setzen", true},
}};

// Hidden labels with their form captions: the displays of hidden fields and their captions.
constexpr std::array<Caption, 9> kHiddenLabels = {{
    {51, "Label51"},
    {52, "Spiel"},
    {53, "Zähler"},
    {54, "Endsaldo: "},
    {76, "Endsaldo"},
    {77, "Einsätze:"},
    {78, "Gewinne:"},
    {81, "Label81"},
    {82, "Label82"},
}};

// The value is a literal text, not derived from the table's state, so a changed starting value has
// to be entered here as well.
struct BalanceRow {
    int panel;
    int top;
    int caption_label;
    std::string_view caption;
    int value_label;
    std::string_view value;
    int unit_label;
};

constexpr std::array<BalanceRow, 6> kBalanceRows = {{
    {4, 8, 58, "Anfangssaldo:", 62, "1000", 63},
    {4, 24, 59, "Einsatz Coup:", 64, "0", 67},
    {4, 48, 60, "Gewinn Coup:", 65, "0", 68},
    {4, 64, 61, "Saldo Neu:", 66, "1000", 69},
    {5, 8, 70, "min:", 72, "1000", 74},
    {5, 24, 71, "max:", 73, "1000", 75},
}};

// The caption of the evaluation button of window size w.
std::string EvaluationCaption(std::int32_t w) {
    // The number comes from EvaluationButton, so button and caption cannot drift apart. Only the
    // wording depends on the size, and size 20 is spelled without the space after the dash.
    const std::string number = std::to_string(EvaluationButton(w).number);
    const std::string size = std::to_string(w);
    if (w <= 10) return number + " Rest b " + size;
    if (w <= 12) return number + " Rest b. " + size;
    if (w == 13) return number + " Rest. erm. b. " + size;
    if (w == 20) return "Button" + number + " -" + size;
    return "Button" + number + " - " + size;
}

class Builder {
public:
    // The returned reference points into the growing control list, so it is good only until the
    // next Add: set font, colour or alignment before adding another control.
    ControlDesign& Add(ControlId id, std::optional<ControlId> parent, Rect place, std::string_view text) {
        ControlDesign& c = design_.controls.emplace_back();
        c.id = id;
        c.parent = parent;
        c.place = place;
        c.text = std::string(text);
        return c;
    }

    ControlDesign& AddHidden(ControlId id, Rect place, std::string_view text) {
        ControlDesign& c = Add(id, std::nullopt, place, text);
        c.area = Area::Hidden;
        return c;
    }

    WindowDesign& design() { return design_; }

private:
    WindowDesign design_;
};

void AddColumn(Builder& b) {
    b.Add(Panel(1), std::nullopt, {8, 40, 41, 225}, "");
    for (int k = 0; k < controls::kColumnCells; ++k) {
        ControlDesign& c = b.Add(controls::ColumnCell(k), Panel(1),
                                 {kColumnLeft, kColumnTop + kColumnPitch * k, kColumnCellWidth, kCellHeight}, "--");
        c.font = kCellFont;
        // kCellFont brings its own colour, so black is set after the font is copied; the other
        // order would lose it.
        c.font.colour = kBlack;
        c.align = Align::Centre;
    }
}

void AddGrid(Builder& b) {
    b.Add(Panel(2), std::nullopt, {56, 40, 105, 225}, "");
    for (int n = 0; n < kNumbers; ++n) {
        // For 17, 16 / 3 is row 5 and 16 % 3 is column 1: left 40, top 104. For 0 the column would
        // be -1, so kZeroCell takes over.
        const int row = (n - 1) / 3;
        const int column = (n - 1) % 3;
        const Rect place = n == 0 ? kZeroCell
                                  : Rect{kGridLeft + kGridColumnPitch * column, kGridTop + kGridRowPitch * row,
                                         kGridCellWidth, kCellHeight};
        ControlDesign& c = b.Add(GridCell(n), Panel(2), place, std::to_string(n));
        c.font = kCellFont;
        c.font.colour = n == 0 ? kGreen : IsRed(n) ? kRed : kWindowText;
        c.align = Align::Centre;
        // Unlike the controls of the hidden area, the cells lie inside the client area and merely
        // start invisible.
        c.visible = false;
    }
}

void AddCoupCounter(Builder& b) {
    b.Add(Panel(3), std::nullopt, {56, 264, 105, 33}, "");
    // Panel 6 fills panel 3 completely and gives the counter its black ground; the labels are its
    // children and set black themselves as well.
    b.Add(Panel(6), Panel(3), {0, 0, 105, 33}, "").background = kBlack;
    for (auto [id, place, text] : {std::tuple{Label(55), Rect{8, 8, 44, 16}, "Coup:"},
                                   std::tuple{controls::kCoupCountLabel, Rect{56, 8, 45, 16}, "0"}}) {
        ControlDesign& c = b.Add(id, Panel(6), place, text);
        c.font = kCoupFont;
        c.background = kBlack;
    }
}

void AddBalances(Builder& b) {
    b.Add(Panel(4), std::nullopt, {8, 296, 153, 89}, "");
    b.Add(controls::kDateLabel, std::nullopt, {8, 390, 153, 13}, "Datum").align = Align::Centre;
    b.Add(Panel(5), std::nullopt, {8, 408, 153, 49}, "");
    for (const BalanceRow& row : kBalanceRows) {
        // Panel 4 holds the long captions, right-aligned in a width of 69 so that they end at 73,
        // just before the values at 76; the short ones of panel 5 stay left-aligned in 25.
        const bool wide = row.panel == 4;
        ControlDesign& caption = b.Add(Label(row.caption_label), Panel(row.panel),
                                       {kRowCaptionLeft, row.top, wide ? 69 : 25, kCellHeight}, row.caption);
        caption.align = wide ? Align::Right : Align::Left;
        b.Add(Label(row.value_label), Panel(row.panel), {kRowValueLeft, row.top, kRowValueWidth, kCellHeight},
              row.value)
            .align = Align::Right;
        b.Add(Label(row.unit_label), Panel(row.panel), {kRowUnitLeft, row.top, kRowUnitWidth, kCellHeight}, "Stücke");
    }
}

void AddVisible(Builder& b) {
    b.Add(controls::kEntry, std::nullopt, {56, 8, 33, 21}, "");
    b.Add(Button(1), std::nullopt, {96, 8, 65, 25}, "Reset");
    AddColumn(b);
    AddGrid(b);
    AddCoupCounter(b);
    AddBalances(b);
    b.Add(Button(2), std::nullopt, {8, 464, 153, 25}, "Vordergrund");
    // The stop fires on a balance above the stop value, not at it: with 1159 beside the checked
    // box, 1160 is the first balance that does.
    b.Add(controls::kStopSwitch, std::nullopt, {8, 496, 97, 17}, "mit Stop bei").checked = true;
    b.Add(controls::kStopValue, std::nullopt, {112, 496, 49, 21}, "1159");
}

void AddHiddenCommands(Builder& b) {
    for (std::size_t i = 0; i < kStepButtons.size(); ++i) {
        // Filled column by column: index 19 ends the first column at top 502, and index 20 starts
        // the second at left 372, top 8.
        const int left = kCommandBlockLeft + kCommandPitchX * static_cast<int>(i / kCommandRows);
        const int top = 8 + kCommandPitchY * static_cast<int>(i % kCommandRows);
        b.AddHidden(Button(kStepButtons[i].number), {left, top, kCommandWidth, 25}, kStepButtons[i].text);
    }
}

// One row per window size: its evaluation button, then the expected-count field beside it
// (for sizes above 10 with the label "Spiel W" between them).
void AddWindowSizes(Builder& b) {
    for (std::int32_t w = kSmallestWindow; w <= kLargestWindow; ++w) {
        const int top = 8 + kSettingsPitchY * (w - 1);
        // left moves along the row as controls are placed: size 10 has its field at 1070, while
        // size 11 has its label there and its field at 1126.
        int left = kEvaluationBlockLeft;
        b.AddHidden(EvaluationButton(w), {left, top, kEvaluationButtonWidth, kFieldHeight}, EvaluationCaption(w));
        left += kEvaluationButtonWidth + 4;
        if (w > 10) {
            // Size 11 gets Label 83, the next after the fixed 82. Size 38 would reach 110, which
            // the caption of the game start already has, so the sizes must end before it.
            b.AddHidden(Label(72 + w), {left, top + 4, kSideLabelWidth, kCellHeight}, "Spiel " + std::to_string(w));
            left += kSideLabelWidth + 4;
        }
        b.AddHidden(ExpectedCountField(w), {left, top, kFieldWidth, kFieldHeight}, DefaultExpectedCount(w));
    }
}

void AddHiddenSettings(Builder& b) {
    int top = 8;
    // std::exchange hands out the current top and moves it on by 24, so each call takes the next
    // free row: 8 and 32 for the limits, 56 to 152 for the switches, and the labels from 176.
    const auto next_row = [&top] { return std::exchange(top, top + kSettingsPitchY); };
    for (auto [label, field, caption, text] :
         {std::tuple{110, controls::kGameStartField, "Spielstart", kDefaultGameStart},
          std::tuple{111, controls::kGameEndField, "Spielende", kDefaultGameEnd}}) {
        const int row = next_row();
        b.AddHidden(Label(label), {kSettingsBlockLeft, row + 4, kSideLabelWidth, kCellHeight}, caption);
        b.AddHidden(field, {kSettingsBlockLeft + kSideLabelWidth + 4, row, kFieldWidth, kFieldHeight}, text);
    }
    for (const Switch& s : kSwitches) {
        b.AddHidden(CheckBox(s.number), {kSettingsBlockLeft, next_row(), 120, 17}, s.caption).checked = s.checked;
    }
    for (const Caption& label : kHiddenLabels) {
        b.AddHidden(Label(label.number), {kSettingsBlockLeft, next_row(), 80, kCellHeight}, label.text);
    }
}

}  // namespace

WindowDesign MainWindowDesign() {
    Builder b;
    AddVisible(b);
    AddHiddenCommands(b);
    AddWindowSizes(b);
    AddHiddenSettings(b);
    WindowDesign& design = b.design();
    design.caption = std::string(kWindowCaption);
    design.client_width = kClientWidth;
    design.client_height = kClientHeight;
    design.tab_order = {controls::kEntry, Button(1), Button(2), controls::kStopSwitch, controls::kStopValue};
    // design is a reference into b, so without the move the return would copy every control; b is
    // not used afterwards.
    return std::move(design);
}

}  // namespace tovelmark
