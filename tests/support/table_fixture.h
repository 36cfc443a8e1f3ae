#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/main_window.h"
#include "app/table_app.h"
#include "core/controls.h"
#include "core/table.h"

namespace tovelmark::testing {

inline constexpr std::string_view kToday = "15.12.2026";

// A freshly loaded table (all fields 0, the window as created), for calling operations directly.
inline Table LoadedTable() {
    return Table{TableState{}, Window(MainWindowDesign()), [] { return std::string(kToday); }};
}

// The numbers staked on the board, ascending.
inline std::vector<int> Staked(const TableState& s) {
    std::vector<int> numbers;
    for (int n = 0; n < kNumbers; ++n) {
        if (s.BetBoard[static_cast<std::size_t>(n)]) numbers.push_back(n);
    }
    return numbers;
}

// The numbers whose grid cell is visible, ascending.
inline std::vector<int> VisibleCells(const Window& w) {
    std::vector<int> numbers;
    for (int n = 0; n < kNumbers; ++n) {
        if (w.Visible(controls::GridCell(n))) numbers.push_back(n);
    }
    return numbers;
}

// The texts of the 13 column cells, top first.
inline std::vector<std::string> ColumnTexts(const Window& w) {
    std::vector<std::string> texts;
    for (int k = 0; k < controls::kColumnCells; ++k) texts.push_back(w.Text(controls::ColumnCell(k)));
    return texts;
}

// The program as the user meets it: created, activated, with every error report collected.
class TableAppTest : public ::testing::Test {
protected:
    TableAppTest() : app_([] { return std::string(kToday); }, [this](const std::string& m) { reports_.push_back(m); }) {
        app_.Activate();
    }

    // Click into the entry, type the text, press Enter.
    void Enter(std::string_view text) {
        app_.Focus(controls::kEntry);
        app_.SetText(controls::kEntry, text);
        EXPECT_TRUE(app_.KeyPress(controls::kEntry, kEnterKey));
    }

    void EnterAll(std::initializer_list<std::string_view> texts) {
        for (std::string_view text : texts) Enter(text);
    }

    const TableState& s() const { return app_.state(); }
    const Window& w() const { return app_.window(); }
    const std::string& text(ControlId id) const { return app_.window().Text(id); }

    TableApp app_;
    std::vector<std::string> reports_;
};

}  // namespace tovelmark::testing
