#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "core/controls.h"
#include "output/json_format.h"
#include "platform/conversion.h"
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

// Where a record is written: raw stores behind a pointer into a buffer made large enough for
// the whole record beforehand (RecordBound), so that no store needs a test of the room left.
class Cursor {
public:
    explicit Cursor(char* p) : p_(p) {}
    char* get() const { return p_; }

    void Put(char c) { *p_++ = c; }
    void Put(std::string_view text) {
        std::memcpy(p_, text.data(), text.size());
        p_ += text.size();
    }

    // Decimal digits as std::to_chars writes them; 0 to 99 from a table.
    void PutInteger(std::int64_t value) {
        if (static_cast<std::uint64_t>(value) < 100) {
            const auto& chars = kShortDecimals[static_cast<std::size_t>(value)];
            p_[0] = chars[0];
            p_[1] = chars[1];
            p_ += value >= 10 ? 2 : 1;
            return;
        }
        p_ = std::to_chars(p_, p_ + kMaxInteger, value).ptr;
    }

    // A JSON string exactly as nlohmann::json's dump (no ASCII forcing, invalid UTF-8 replaced)
    // writes it. Printable ASCII without quote and backslash is written directly, which is what
    // dump does with it; anything else goes through dump itself.
    void PutString(std::string_view text) {
        if (!IsPlain(text)) {
            Put(Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace));
            return;
        }
        Put('"');
        Put(text);
        Put('"');
    }

    template <typename Text>
    void PutOptionalString(const std::optional<Text>& text) {
        if (text) {
            PutString(*text);
        } else {
            Put("null");
        }
    }

    template <typename Array>
    void PutNumbers(const Array& values) {
        Put('[');
        for (std::size_t k = 0; k < values.size(); ++k) {
            PutInteger(static_cast<std::int64_t>(values[k]));
            Put(',');
        }
        p_[-1] = ']';  // over the last comma; no array here is empty
    }

    // A colour as six upper-case hex digits in quotes, as "%06X" writes its 24 bits.
    void PutHex(std::uint32_t rgb) {
        constexpr char kDigits[] = "0123456789ABCDEF";
        Put('"');
        for (int shift = 20; shift >= 0; shift -= 4) Put(kDigits[(rgb >> shift) & 0xFu]);
        Put('"');
    }

    // "name": with the comma before it unless it opens its object.
    void PutKey(std::string_view name, bool first = false) {
        if (!first) Put(',');
        Put('"');
        Put(name);
        Put("\":");
    }

    static bool IsPlain(std::string_view text) {
        return std::all_of(text.begin(), text.end(), [](char c) {
            const auto b = static_cast<unsigned char>(c);
            return b >= 0x20 && b < 0x7F && c != '"' && c != '\\';
        });
    }

    // The most bytes PutString writes for a text: dump writes at most six for a byte ("\u001f").
    static std::size_t StringBound(std::string_view text) { return 6 * text.size() + 2; }

    static constexpr std::size_t kMaxInteger = 20;  // "-9223372036854775808"

private:
    char* p_;
};

// More than the bytes of a record without its texts: its keys and punctuation, 19 scalars and
// 7 arrays of 37 numbers at their widest, the colours and the visible cells.
constexpr std::size_t kFixedBound = 2048 + (19 + 7 * 37 + 37) * (Cursor::kMaxInteger + 1);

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
    std::string text;  // where records are written; never shrinks
};

TraceWriter::TraceWriter(std::ostream& out) : out_(out), document_(std::make_unique<Document>()) {}

TraceWriter::~TraceWriter() = default;

// One JSON object per line, keys in a fixed order; the same bytes as nlohmann::ordered_json's
// compact dump of that object.
void TraceWriter::Record(const Step& step, const TableApp& app) {
    Document& d = *document_;
    const Window& w = app.window();
    const TableState& s = app.state();

    std::size_t bound = kFixedBound + Cursor::StringBound(w.Text(controls::kEntry));
    if (step.input) bound += Cursor::StringBound(*step.input);
    if (step.error) bound += Cursor::StringBound(*step.error);
    for (std::size_t i = 0; i < d.labels.size(); ++i) {
        bound += d.label_names[i].size() + Cursor::StringBound(w.Text(d.labels[i]));
    }
    if (d.text.size() < bound) d.text.resize(std::max(bound, 2 * d.text.size()));
    Cursor out(d.text.data());

    out.Put('{');
    out.PutKey(output::kFormatKey, true);
    out.PutInteger(output::kFormatVersion);
    out.PutKey("line");
    out.PutInteger(step.line);
    out.PutKey("input");
    out.PutOptionalString(step.input);
    out.PutKey("error");
    out.PutOptionalString(step.error);

    out.PutKey("state");
    out.Put('{');
    for (std::size_t i = 0; i < kScalars.size(); ++i) {
        out.PutKey(kScalars[i].name, i == 0);
        out.PutInteger(s.*(kScalars[i].field));
    }
    for (const ArrayField& f : kArrays) {
        out.PutKey(f.name);
        out.PutNumbers(s.*(f.field));
    }
    out.PutKey(kBetBoard);
    out.PutNumbers(s.BetBoard);
    out.Put('}');

    out.PutKey("labels");
    out.Put('{');
    for (std::size_t i = 0; i < d.labels.size(); ++i) {
        out.PutKey(d.label_names[i], i == 0);
        out.PutString(w.Text(d.labels[i]));
    }
    out.Put('}');

    out.PutKey("colours");
    out.Put('{');
    for (int k = 0; k < controls::kColumnCells; ++k) {
        out.PutKey(d.colour_names[static_cast<std::size_t>(k)], k == 0);
        const Colour c = w.FontColour(controls::ColumnCell(k));
        out.PutHex(c.system == SystemColour::None ? c.rgb : 0u);
    }
    out.Put('}');

    out.PutKey("visibleCells");
    out.Put('[');
    bool first_cell = true;
    for (int n = 0; n < kNumbers; ++n) {
        if (!w.Visible(controls::GridCell(n))) continue;
        if (!first_cell) out.Put(',');
        out.PutInteger(n);
        first_cell = false;
    }
    out.Put(']');

    out.PutKey("edit1");
    out.PutString(w.Text(controls::kEntry));
    out.PutKey("focus");
    out.PutString(ControlName(w.focus()));
    out.PutKey("stayOnTop");
    out.Put(w.stay_on_top() ? "true" : "false");
    out.Put("}\n");

    out_.write(d.text.data(), out.get() - d.text.data());
}

}  // namespace tovelmark::replay
