#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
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

// Appends text as a JSON string exactly as nlohmann::json's dump (no ASCII forcing, invalid UTF-8
// replaced) writes it. Printable ASCII without quote and backslash is written directly, which is
// what dump does with it; anything else goes through dump itself.
void AppendString(std::string& out, std::string_view text) {
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0x20 && b < 0x7F && c != '"' && c != '\\';
    });
    if (!plain) {
        out += Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
        return;
    }
    out.push_back('"');
    out.append(text);
    out.push_back('"');
}

template <typename Text>
void AppendOptionalString(std::string& out, const std::optional<Text>& text) {
    if (text) {
        AppendString(out, *text);
    } else {
        out += "null";
    }
}

void AppendInteger(std::string& out, std::int64_t value) {
    std::array<char, 24> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), result.ptr);
}

template <typename Array>
void AppendNumbers(std::string& out, const Array& values) {
    out.push_back('[');
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (k > 0) out.push_back(',');
        AppendInteger(out, static_cast<std::int64_t>(values[k]));
    }
    out.push_back(']');
}

// A colour as six upper-case hex digits in quotes, as "%06X" writes its 24 bits.
void AppendHex(std::string& out, std::uint32_t rgb) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    out.push_back('"');
    for (int shift = 20; shift >= 0; shift -= 4) out.push_back(kDigits[(rgb >> shift) & 0xFu]);
    out.push_back('"');
}

// "name": with the comma before it unless it opens its object.
void AppendKey(std::string& out, std::string_view name, bool first = false) {
    if (!first) out.push_back(',');
    out.push_back('"');
    out.append(name);
    out += "\":";
}

}  // namespace

// The keys of a record in their order, laid out once.
struct TraceWriter::Document {
    Document() : labels(LabelsInRecord()) {
        for (ControlId id : labels) label_names.push_back(ControlName(id));
        for (int k = 0; k < controls::kColumnCells; ++k) colour_names.push_back(ControlName(controls::ColumnCell(k)));
    }

    std::vector<ControlId> labels;
    std::vector<std::string> label_names;
    std::vector<std::string> colour_names;
    std::string text;  // the record being written, kept for its capacity
};

TraceWriter::TraceWriter(std::ostream& out) : out_(out), document_(std::make_unique<Document>()) {}

TraceWriter::~TraceWriter() = default;

// One JSON object per line, keys in a fixed order; the same bytes as nlohmann::ordered_json's
// compact dump of that object.
void TraceWriter::Record(const Step& step, const TableApp& app) {
    Document& d = *document_;
    const Window& w = app.window();
    const TableState& s = app.state();
    std::string& out = d.text;
    out.clear();

    out.push_back('{');
    AppendKey(out, "line", true);
    AppendInteger(out, step.line);
    AppendKey(out, "input");
    AppendOptionalString(out, step.input);
    AppendKey(out, "error");
    AppendOptionalString(out, step.error);

    AppendKey(out, "state");
    out.push_back('{');
    for (std::size_t i = 0; i < kScalars.size(); ++i) {
        AppendKey(out, kScalars[i].name, i == 0);
        AppendInteger(out, s.*(kScalars[i].field));
    }
    for (const ArrayField& f : kArrays) {
        AppendKey(out, f.name);
        AppendNumbers(out, s.*(f.field));
    }
    AppendKey(out, kBetBoard);
    AppendNumbers(out, s.BetBoard);
    out.push_back('}');

    AppendKey(out, "labels");
    out.push_back('{');
    for (std::size_t i = 0; i < d.labels.size(); ++i) {
        AppendKey(out, d.label_names[i], i == 0);
        AppendString(out, w.Text(d.labels[i]));
    }
    out.push_back('}');

    AppendKey(out, "colours");
    out.push_back('{');
    for (int k = 0; k < controls::kColumnCells; ++k) {
        AppendKey(out, d.colour_names[static_cast<std::size_t>(k)], k == 0);
        const Colour c = w.FontColour(controls::ColumnCell(k));
        AppendHex(out, c.system == SystemColour::None ? c.rgb : 0u);
    }
    out.push_back('}');

    AppendKey(out, "visibleCells");
    out.push_back('[');
    bool first_cell = true;
    for (int n = 0; n < kNumbers; ++n) {
        if (!w.Visible(controls::GridCell(n))) continue;
        if (!first_cell) out.push_back(',');
        AppendInteger(out, n);
        first_cell = false;
    }
    out.push_back(']');

    AppendKey(out, "edit1");
    AppendString(out, w.Text(controls::kEntry));
    AppendKey(out, "focus");
    AppendString(out, ControlName(w.focus()));
    AppendKey(out, "stayOnTop");
    out += w.stay_on_top() ? "true" : "false";
    out += "}\n";

    out_.write(out.data(), static_cast<std::streamsize>(out.size()));
}

}  // namespace tovelmark::replay
