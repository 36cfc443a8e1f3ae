#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

#include "core/controls.h"
#include "replay/records.h"

namespace tovelmark::replay {

namespace {

using Json = nlohmann::ordered_json;

struct ScalarField {
    std::string_view name;
    std::int32_t TableState::*field;
};

// The state's scalar fields in their storage order.
constexpr std::array<ScalarField, 19> kScalars = {{
    {"CoupCount", &TableState::CoupCount},
    {"BetRunCount", &TableState::BetRunCount},
    {"EnteredNumber", &TableState::EnteredNumber},
    {"KeyedNumber", &TableState::KeyedNumber},
    {"CoupWin", &TableState::CoupWin},
    {"SleeperCount", &TableState::SleeperCount},
    {"Balance", &TableState::Balance},
    {"CoupStake", &TableState::CoupStake},
    {"StakedCoupCount", &TableState::StakedCoupCount},
    {"WinCount", &TableState::WinCount},
    {"BalanceMax", &TableState::BalanceMax},
    {"BalanceMin", &TableState::BalanceMin},
    {"StopTarget", &TableState::StopTarget},
    {"StartBalance", &TableState::StartBalance},
    {"GameCounter", &TableState::GameCounter},
    {"GameStart", &TableState::GameStart},
    {"GameEnd", &TableState::GameEnd},
    {"EndBalance", &TableState::EndBalance},
    {"GameNumber", &TableState::GameNumber},
}};

struct ArrayField {
    std::string_view name;
    NumberArray TableState::*field;
};

constexpr std::array<ArrayField, 6> kArrays = {{
    {"Permanence", &TableState::Permanence},
    {"StakeFlags", &TableState::StakeFlags},
    {"WinByNumber", &TableState::WinByNumber},
    {"SleeperFlags", &TableState::SleeperFlags},
    {"GamePermanence", &TableState::GamePermanence},
    {"ExpectedSleepers", &TableState::ExpectedSleepers},
}};

constexpr std::string_view kBetBoard = "BetBoard";

// Labels whose captions each record carries after the column cells Label38 to Label50.
constexpr std::array<int, 12> kTracedLabels = {51, 53, 56, 62, 64, 65, 66, 72, 73, 76, 81, 82};

std::vector<ControlId> LabelsInRecord() {
    std::vector<ControlId> labels;
    for (int k = 0; k < controls::kColumnCells; ++k) labels.push_back(controls::ColumnCell(k));
    for (int n : kTracedLabels) labels.push_back(Label(n));
    return labels;
}

Json ZeroArray() { return Json(std::vector<std::int64_t>(kNumbers, 0)); }

void SetString(Json& node, std::string_view text) {
    if (node.is_string()) {
        node.get_ref<Json::string_t&>().assign(text);
    } else {
        node = std::string(text);
    }
}

void SetOptionalString(Json& node, const std::optional<std::string>& text) {
    if (text) {
        SetString(node, *text);
    } else {
        node = nullptr;
    }
}

void SetNumbers(Json& node, const NumberArray& values) {
    auto& elements = node.get_ref<Json::array_t&>();
    for (std::size_t k = 0; k < values.size(); ++k) elements[k].get_ref<Json::number_integer_t&>() = values[k];
}

void SetHex(Json& node, Colour c) {
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "%06X", c.system == SystemColour::None ? c.rgb : 0u);
    SetString(node, std::string_view(text.data(), 6));
}

}  // namespace

// One record, laid out once with every key in its order; each Record() only rewrites the values
// through pointers to its nodes (stable, since no key is added after the layout).
struct TraceWriter::Document {
    Document() : labels(LabelsInRecord()) {
        record["line"] = 0;
        record["input"] = nullptr;
        record["error"] = nullptr;
        Json& state = record["state"];
        for (const ScalarField& f : kScalars) state[std::string(f.name)] = 0;
        for (const ArrayField& f : kArrays) state[std::string(f.name)] = ZeroArray();
        state[std::string(kBetBoard)] = ZeroArray();
        for (ControlId id : labels) record["labels"][ControlName(id)] = "";
        for (int k = 0; k < controls::kColumnCells; ++k) record["colours"][ControlName(controls::ColumnCell(k))] = "";
        record["visibleCells"] = Json::array();
        record["edit1"] = "";
        record["focus"] = "";
        record["stayOnTop"] = false;

        line = &record["line"];
        input = &record["input"];
        error = &record["error"];
        Json& s = record["state"];
        for (std::size_t i = 0; i < kScalars.size(); ++i) scalars[i] = &s[std::string(kScalars[i].name)];
        for (std::size_t i = 0; i < kArrays.size(); ++i) arrays[i] = &s[std::string(kArrays[i].name)];
        board = &s[std::string(kBetBoard)];
        for (ControlId id : labels) label_nodes.push_back(&record["labels"][ControlName(id)]);
        for (int k = 0; k < controls::kColumnCells; ++k) {
            colours[static_cast<std::size_t>(k)] = &record["colours"][ControlName(controls::ColumnCell(k))];
        }
        cells = &record["visibleCells"];
        edit1 = &record["edit1"];
        focus = &record["focus"];
        on_top = &record["stayOnTop"];
    }

    Json record;
    std::vector<ControlId> labels;
    Json* line;
    Json* input;
    Json* error;
    std::array<Json*, kScalars.size()> scalars{};
    std::array<Json*, kArrays.size()> arrays{};
    Json* board;
    std::vector<Json*> label_nodes;
    std::array<Json*, controls::kColumnCells> colours{};
    Json* cells;
    Json* edit1;
    Json* focus;
    Json* on_top;
};

TraceWriter::TraceWriter(std::ostream& out) : out_(out), document_(std::make_unique<Document>()) {}

TraceWriter::~TraceWriter() = default;

void TraceWriter::Record(const Step& step, const TableApp& app) {
    Document& d = *document_;
    const Window& w = app.window();
    const TableState& s = app.state();

    *d.line = step.line;
    SetOptionalString(*d.input, step.input);
    SetOptionalString(*d.error, step.error);
    for (std::size_t i = 0; i < kScalars.size(); ++i) {
        d.scalars[i]->get_ref<Json::number_integer_t&>() = s.*(kScalars[i].field);
    }
    for (std::size_t i = 0; i < kArrays.size(); ++i) SetNumbers(*d.arrays[i], s.*(kArrays[i].field));
    auto& board = d.board->get_ref<Json::array_t&>();
    for (std::size_t n = 0; n < s.BetBoard.size(); ++n) board[n].get_ref<Json::number_integer_t&>() = s.BetBoard[n];

    for (std::size_t i = 0; i < d.labels.size(); ++i) SetString(*d.label_nodes[i], w.Text(d.labels[i]));
    for (int k = 0; k < controls::kColumnCells; ++k) {
        SetHex(*d.colours[static_cast<std::size_t>(k)], w.FontColour(controls::ColumnCell(k)));
    }
    auto& cells = d.cells->get_ref<Json::array_t&>();
    cells.clear();
    for (int n = 0; n < kNumbers; ++n) {
        if (w.Visible(controls::GridCell(n))) cells.emplace_back(n);
    }
    SetString(*d.edit1, w.Text(controls::kEntry));
    SetString(*d.focus, ControlName(w.focus()));
    *d.on_top = w.stay_on_top();

    out_ << d.record.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
}

}  // namespace tovelmark::replay
