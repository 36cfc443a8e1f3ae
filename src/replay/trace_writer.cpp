#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>

#include "core/controls.h"
#include "replay/records.h"

namespace tovelmark::replay {

namespace {

using Json = nlohmann::ordered_json;

// Labels whose captions each record carries, besides the column cells Label38 to Label50.
constexpr std::array<int, 12> kTracedLabels = {51, 53, 56, 62, 64, 65, 66, 72, 73, 76, 81, 82};

std::string Hex(Colour c) {
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "%06X", c.system == SystemColour::None ? c.rgb : 0u);
    return std::string(text.data());
}

Json StateJson(const TableState& s) {
    Json j;
    j["CoupCount"] = s.CoupCount;
    j["BetRunCount"] = s.BetRunCount;
    j["EnteredNumber"] = s.EnteredNumber;
    j["KeyedNumber"] = s.KeyedNumber;
    j["CoupWin"] = s.CoupWin;
    j["SleeperCount"] = s.SleeperCount;
    j["Balance"] = s.Balance;
    j["CoupStake"] = s.CoupStake;
    j["StakedCoupCount"] = s.StakedCoupCount;
    j["WinCount"] = s.WinCount;
    j["BalanceMax"] = s.BalanceMax;
    j["BalanceMin"] = s.BalanceMin;
    j["StopTarget"] = s.StopTarget;
    j["StartBalance"] = s.StartBalance;
    j["GameCounter"] = s.GameCounter;
    j["GameStart"] = s.GameStart;
    j["GameEnd"] = s.GameEnd;
    j["EndBalance"] = s.EndBalance;
    j["GameNumber"] = s.GameNumber;
    j["Permanence"] = s.Permanence;
    j["StakeFlags"] = s.StakeFlags;
    j["WinByNumber"] = s.WinByNumber;
    j["SleeperFlags"] = s.SleeperFlags;
    j["GamePermanence"] = s.GamePermanence;
    j["ExpectedSleepers"] = s.ExpectedSleepers;
    Json board = Json::array();
    for (bool mark : s.BetBoard) board.push_back(mark ? 1 : 0);
    j["BetBoard"] = std::move(board);
    return j;
}

}  // namespace

void TraceWriter::Record(const Step& step, const TableApp& app) {
    const Window& w = app.window();
    Json j;
    j["line"] = step.line;
    j["input"] = step.input ? Json(*step.input) : Json(nullptr);
    j["error"] = step.error ? Json(*step.error) : Json(nullptr);
    j["state"] = StateJson(app.state());

    Json labels = Json::object();
    Json colours = Json::object();
    for (int k = 0; k < controls::kColumnCells; ++k) {
        const ControlId cell = controls::ColumnCell(k);
        labels[ControlName(cell)] = w.Text(cell);
        colours[ControlName(cell)] = Hex(w.FontColour(cell));
    }
    for (int n : kTracedLabels) {
        labels[ControlName(Label(n))] = w.Text(Label(n));
    }
    j["labels"] = std::move(labels);
    j["colours"] = std::move(colours);

    Json cells = Json::array();
    for (int n = 0; n < kNumbers; ++n) {
        if (w.Visible(controls::GridCell(n))) cells.push_back(n);
    }
    j["visibleCells"] = std::move(cells);
    j["edit1"] = w.Text(controls::kEntry);
    j["focus"] = ControlName(w.focus());
    j["stayOnTop"] = w.stay_on_top();

    out_ << j.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
}

}  // namespace tovelmark::replay
