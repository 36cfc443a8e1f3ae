#include "backtest/ranking.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "backtest/grid.h"
#include "platform/safe_echo.h"
#include "replay/csv_writer.h"
#include "replay/json_format.h"

namespace tovelmark::backtest {

namespace {

constexpr std::string_view kCsvHeader =
    "Lauf;Spielstart;Spielende;Stop;Vergleich;Satz;Erwartung;Coups;Coups mit Einsatz;Einsatz;Gewinn;Netto;"
    "Rendite;KI unten;KI oben;Hausvorteil im KI;Max. Drawdown;Längste Serie ohne Gewinn;Stopps;"
    "Verlustgrenze;Verlustgrenze erreicht;z;p;p exakt;p (Holm);KI aussagekräftig;Zufallsbasis p;Zufallsläufe";
constexpr std::size_t kCsvFields = 28;
constexpr std::size_t kCsvFieldsBeforeTheLossLimit = 19;  // results written before it existed: "aus"
constexpr std::size_t kCsvFieldsBeforeTheTest = 21;       // results written before the test existed
constexpr double kLevel = 0.05;

std::string Exact(const std::optional<double>& value) { return value ? replay::CsvDecimal(*value) : ""; }

std::string Percent(const std::optional<double>& value) {
    if (!value) return "-";
    std::array<char, 32> buffer;
    std::snprintf(buffer.data(), buffer.size(), "%+.2f", *value * 100);
    return buffer.data();
}

// Text padded with blanks to `width` characters (UTF-8 characters, not bytes), on the right.
std::string PadRight(std::string_view text, std::size_t width) {
    std::size_t characters = 0;
    for (char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    std::string padded(text);
    if (characters < width) padded.append(width - characters, ' ');
    return padded;
}

std::string Fixed(const std::optional<double>& value, const char* format) {
    if (!value) return "-";
    std::array<char, 32> buffer;
    std::snprintf(buffer.data(), buffer.size(), format, *value);
    return buffer.data();
}

// A p-value for the table: four decimals, and "<0.0001" below them.
std::string PValue(const std::optional<double>& value) {
    if (!value) return "-";
    if (*value < 0.0001) return "<0.0001";
    return Fixed(value, "%.4f");
}

// A whole number with German thousands dots.
std::string Thousands(std::int64_t value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ".");
    return (value < 0 ? "-" : "") + digits;
}

// The tier of the evidence ranking, smaller is better.
int Tier(const Row& row) {
    if (row.staked_coups <= 0) return 3;
    if (row.staked_coups < kSolidCoups) return 2;
    const bool beats_edge = row.z && *row.z > 0 && row.p_holm && *row.p_holm < kLevel;
    if (beats_edge) return 0;
    return row.meaningful() ? 1 : 2;
}

std::string YesNo(const std::optional<bool>& value) {
    if (!value) return "";
    return *value ? "ja" : "nein";
}

// The value of a sort key, larger is better; none goes last.
std::optional<double> Merit(const Row& row, SortKey key) {
    switch (key) {
        case SortKey::Evidence: return row.z;
        case SortKey::Net: return static_cast<double>(row.net);
        case SortKey::Rate: return row.rate;
        case SortKey::Low: return row.low;
        case SortKey::Drawdown: return -static_cast<double>(row.max_drawdown);
        case SortKey::Dry: return -static_cast<double>(row.longest_dry);
        case SortKey::Run: break;
    }
    return -static_cast<double>(row.run);
}

std::vector<std::string> SplitCsv(std::string_view line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back().push_back('"');
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back().push_back(c);
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ';') {
            fields.emplace_back();
        } else {
            fields.back().push_back(c);
        }
    }
    return fields;
}

template <typename T>
bool ParseNumber(const std::string& text, T& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

bool ParseOptional(const std::string& text, std::optional<double>& value) {
    if (text.empty()) {
        value.reset();
        return true;
    }
    double v = 0;
    if (!replay::ParseCsvDecimal(text, v)) return false;
    value = v;
    return true;
}

bool IsInteger(const std::string& text) {
    std::int32_t value = 0;
    return ParseNumber(text, value);
}

// A stop value or loss limit of a row: "aus" or an integer.
bool IsLimit(const std::string& text) { return text == LossLimitName(std::nullopt) || IsInteger(text); }

// A setting that is an integer as a JSON number; the text itself where it is none, which rows
// made by MakeRow or read by ReadCsv never hold.
nlohmann::ordered_json IntegerOrText(const std::string& text) {
    std::int64_t value = 0;
    if (ParseNumber(text, value)) return value;
    return text;
}

// A stop value or loss limit: null when off.
nlohmann::ordered_json LimitJson(const std::string& text) {
    if (text == LossLimitName(std::nullopt)) return nullptr;
    return IntegerOrText(text);
}

}  // namespace

std::optional<bool> Row::edge_inside() const {
    if (!low || !high) return std::nullopt;
    return *low <= kHouseEdge && kHouseEdge <= *high;
}

Row MakeRow(std::uint64_t run, const Settings& s, const RunFigures& f) {
    Row row;
    row.run = run;
    row.game_start = std::to_string(s.game_start);
    row.game_end = std::to_string(s.game_end);
    row.stop = StopName(s.stop);
    row.loss_limit = LossLimitName(s.loss_limit);
    row.gates = GatesName(s.gates);
    row.placement = PlacementName(s.placement);
    row.expected = s.expected ? s.expected->name : "standard";
    row.coups = f.coups;
    row.staked_coups = f.staked_coups;
    row.units_staked = f.units_staked;
    row.units_won = f.units_won;
    row.net = f.net();
    const ReturnEstimate e = EstimateReturn(f);
    row.rate = e.rate;
    row.low = e.low;
    row.high = e.high;
    row.max_drawdown = f.max_drawdown;
    row.longest_dry = f.longest_dry;
    row.stops = f.stops;
    row.loss_limits = f.loss_limits;
    const EdgeTest test = TestAgainstHouseEdge(f);
    row.z = test.z;
    row.p = test.p;
    row.exact = test.exact;
    return row;
}

void AdjustHolm(std::vector<Row>& rows) {
    std::vector<std::optional<double>> p;
    p.reserve(rows.size());
    for (const Row& r : rows) p.push_back(r.tested_p());
    const std::vector<std::optional<double>> adjusted = HolmAdjust(p);
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].p_holm = adjusted[i];
}

Comparison Compare(const std::vector<Row>& rows) {
    Comparison c;
    for (const Row& r : rows) {
        if (r.staked_coups <= 0) continue;
        c.stopped += r.meaningful() ? 0 : 1;
        if (!r.tested_p()) {
            ++c.untested;
            continue;
        }
        ++c.compared;
        c.raw += *r.tested_p() < kLevel ? 1 : 0;
        c.holm += r.p_holm && *r.p_holm < kLevel ? 1 : 0;
        c.thin += r.staked_coups < kSolidCoups ? 1 : 0;
    }
    c.by_chance = static_cast<double>(c.compared) * kLevel;
    return c;
}

std::string ComparisonNote(const std::vector<Row>& rows) {
    const auto [compared, by_chance, raw, holm, thin, stopped, untested] = Compare(rows);
    char line[512];
    std::string chance = Fixed(by_chance, "%.1f");
    std::replace(chance.begin(), chance.end(), '.', ',');
    std::snprintf(line, sizeof line,
                  "Verglichen: %s Läufe mit Einsatz. Allein durch Zufall hätten etwa %s davon p < 5 %%, auch wenn "
                  "keine Einstellung den Hausvorteil schlägt; hier %s. Nach Holm über alle %s: %s.\n",
                  Thousands(compared).c_str(), chance.c_str(), Thousands(raw).c_str(), Thousands(compared).c_str(),
                  Thousands(holm).c_str());
    std::string note = line;
    if (thin > 0) {
        note += Thousands(thin) + " Läufe mit weniger als " + Thousands(kSolidCoups) +
                " Coups mit Einsatz: zu wenige für ein Urteil (bei \"evidenz\" unten).\n";
    }
    if (stopped > 0) {
        note += "* Stoppregel oder Verlustgrenze griff (" + Thousands(stopped) +
                " Läufe): sie halten einen Lauf in einem vom Zufall gewählten Moment an, Rendite, Intervall, z und p "
                "sind dort verzerrt, nicht aussagekräftig. " +
                (untested > 0 ? "Ungetestet (" + Thousands(untested) + "): nur --zufallsbasis prüft sie.\n"
                              : "Getestet mit \"Basis p\" von --zufallsbasis.\n");
    }
    return note;
}

std::optional<SortKey> ParseSortKey(std::string_view name) {
    if (name == "evidenz") return SortKey::Evidence;
    if (name == "netto") return SortKey::Net;
    if (name == "rendite") return SortKey::Rate;
    if (name == "ki-unten") return SortKey::Low;
    if (name == "drawdown") return SortKey::Drawdown;
    if (name == "serie") return SortKey::Dry;
    if (name == "lauf") return SortKey::Run;
    return std::nullopt;
}

void Rank(std::vector<Row>& rows, SortKey key) {
    std::sort(rows.begin(), rows.end(), [key](const Row& a, const Row& b) {
        if (key == SortKey::Evidence && Tier(a) != Tier(b)) return Tier(a) < Tier(b);
        const std::optional<double> ma = Merit(a, key);
        const std::optional<double> mb = Merit(b, key);
        if (ma.has_value() != mb.has_value()) return ma.has_value();
        if (ma && *ma != *mb) return *ma > *mb;
        return a.run < b.run;
    });
}

void WriteTable(std::string& out, const std::vector<Row>& rows) {
    const bool baseline = std::any_of(rows.begin(), rows.end(), [](const Row& r) { return r.baseline_runs > 0; });
    char line[640];
    std::snprintf(line, sizeof line,
                  "%5s %6s %5s %5s %5s %6s %-21s %-9s %-9s %9s %9s %9s %9s %8s %9s %19s %4s %6s %8s %7s%s %8s %6s %6s "
                  "%8s\n",
                  "Rang", "Lauf", "Start", "Ende", "Stop", "Grenze", "Vergleich", "Satz", "Erwartung", "Coups",
                  "m. Einsatz", "Einsatz", "Gewinn", "Netto", "Rendite %", "95-%-KI %", "HV?", "z", "p", "p Holm",
                  baseline ? "  Basis p" : "", "Drawdown", "Serie", "Stopps", "G-Stopps");
    out += line;
    std::size_t rank = 0;
    for (const Row& r : rows) {
        const std::string ci = r.low ? "[" + Percent(r.low) + ", " + Percent(r.high) + "]" + (r.meaningful() ? " " : "*")
                                     : "-";
        const std::string inside = r.edge_inside() ? YesNo(r.edge_inside()) : "-";
        char base[16] = "";
        if (baseline) std::snprintf(base, sizeof base, " %8s", PValue(r.baseline_p).c_str());
        std::snprintf(line, sizeof line,
                      "%5zu %6llu %5s %5s %5s %6s %s %-9s %-9s %9lld %9lld %9lld %9lld %8lld %9s %19s %4s %6s %8s %7s%s "
                      "%8lld %6lld %6lld %8lld\n",
                      ++rank, static_cast<unsigned long long>(r.run), r.game_start.c_str(), r.game_end.c_str(),
                      r.stop.c_str(), r.loss_limit.c_str(), PadRight(r.gates, 21).c_str(), r.placement.c_str(),
                      r.expected.substr(0, 9).c_str(), static_cast<long long>(r.coups),
                      static_cast<long long>(r.staked_coups), static_cast<long long>(r.units_staked),
                      static_cast<long long>(r.units_won), static_cast<long long>(r.net), Percent(r.rate).c_str(),
                      ci.c_str(), inside.c_str(), Fixed(r.z, "%+.2f").c_str(),
                      (PValue(r.p) + (r.meaningful() || !r.p ? "" : "*")).c_str(),
                      PValue(r.p_holm).c_str(), base, static_cast<long long>(r.max_drawdown),
                      static_cast<long long>(r.longest_dry), static_cast<long long>(r.stops),
                      static_cast<long long>(r.loss_limits));
        out += line;
    }
    out += '\n';
    out += ComparisonNote(rows);
}

void WriteCsv(std::string& out, const std::vector<Row>& rows) {
    out.append(kCsvHeader);
    out.push_back('\n');
    for (const Row& r : rows) {
        const std::string fields[kCsvFields] = {std::to_string(r.run),
                                                r.game_start,
                                                r.game_end,
                                                r.stop,
                                                r.gates,
                                                r.placement,
                                                r.expected,
                                                std::to_string(r.coups),
                                                std::to_string(r.staked_coups),
                                                std::to_string(r.units_staked),
                                                std::to_string(r.units_won),
                                                std::to_string(r.net),
                                                Exact(r.rate),
                                                Exact(r.low),
                                                Exact(r.high),
                                                YesNo(r.edge_inside()),
                                                std::to_string(r.max_drawdown),
                                                std::to_string(r.longest_dry),
                                                std::to_string(r.stops),
                                                r.loss_limit,
                                                std::to_string(r.loss_limits),
                                                Exact(r.z),
                                                Exact(r.p),
                                                r.p ? YesNo(r.exact) : "",
                                                Exact(r.p_holm),
                                                YesNo(r.meaningful()),
                                                Exact(r.baseline_p),
                                                std::to_string(r.baseline_runs)};
        for (std::size_t i = 0; i < kCsvFields; ++i) {
            if (i > 0) out.push_back(';');
            replay::AppendCsvField(out, fields[i]);
        }
        out.push_back('\n');
    }
}

void WriteJson(std::string& out, const std::vector<Row>& rows, const ResultInputs& inputs) {
    using Json = nlohmann::ordered_json;
    Json files = Json::array();
    for (std::size_t i = 0; i < inputs.files.size(); ++i) {
        Json file = {{"name", inputs.files[i]}};
        if (i < inputs.spins.size()) file["spins"] = inputs.spins[i];
        files.push_back(std::move(file));
    }
    const auto optional_number = [](const auto& value) { return value ? Json(*value) : Json(nullptr); };
    const Comparison c = Compare(rows);
    Json document = {
        {std::string(replay::kFormatKey), replay::kFormatVersion},
        {"programm", "tovelmark-backtest"},
        {"eingaben",
         {{inputs.merged ? "csvDateien" : "dateien", files},
          {"zufall", optional_number(inputs.random_spins)},
          {"seed", optional_number(inputs.seed)},
          {"zufallsbasis", inputs.replicates},
          {"shard", {{"teil", inputs.shard}, {"von", inputs.shards}}},
          {"rasterLaeufe", inputs.grid_runs},
          {"einstellungen", inputs.kept_settings ? Json(*inputs.kept_settings) : Json(nullptr)}}},
        {"zusammenfassung",
         {{"laeufe", rows.size()},
          {"verglichen", c.compared},
          {"durchZufallErwartet", c.by_chance},
          {"pUnter5Prozent", c.raw},
          {"holmUnter5Prozent", c.holm},
          {"zuWenigeCoups", c.thin},
          {"gestoppt", c.stopped},
          {"ungetestet", c.untested},
          {"hinweis", ComparisonNote(rows)}}},
    };
    Json list = Json::array();
    const auto optional = [](const auto& value) { return value ? Json(*value) : nullptr; };
    for (const Row& r : rows) {
        list.push_back({{"lauf", r.run},
                        {"spielstart", IntegerOrText(r.game_start)},
                        {"spielende", IntegerOrText(r.game_end)},
                        {"stop", LimitJson(r.stop)},
                        {"verlustgrenze", LimitJson(r.loss_limit)},
                        {"vergleich", r.gates},
                        {"satz", r.placement},
                        {"erwartung", r.expected},
                        {"coups", r.coups},
                        {"coupsMitEinsatz", r.staked_coups},
                        {"einsatz", r.units_staked},
                        {"gewinn", r.units_won},
                        {"netto", r.net},
                        {"rendite", optional(r.rate)},
                        {"kiUnten", optional(r.low)},
                        {"kiOben", optional(r.high)},
                        {"hausvorteilImKi", optional(r.edge_inside())},
                        {"maxDrawdown", r.max_drawdown},
                        {"laengsteSerieOhneGewinn", r.longest_dry},
                        {"stopps", r.stops},
                        {"verlustgrenzeErreicht", r.loss_limits},
                        {"kiAussagekraeftig", r.meaningful()},
                        {"z", optional(r.z)},
                        {"p", optional(r.p)},
                        {"pExakt", r.exact},
                        {"pHolm", optional(r.p_holm)},
                        {"zufallsbasisP", optional(r.baseline_p)},
                        {"zufallslaeufe", r.baseline_runs}});
    }
    document["laeufe"] = std::move(list);
    out += document.dump(1, ' ', false, Json::error_handler_t::replace);
    out.push_back('\n');
}

std::vector<Row> ReadCsv(std::istream& in, const std::string& name) {
    std::vector<Row> rows;
    std::string line;
    for (std::uint64_t number = 1; std::getline(in, line); ++number) {
        if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.starts_with("Lauf;")) continue;  // a header, also of an older result
        const std::vector<std::string> f = SplitCsv(line);
        Row r;
        const bool tested = f.size() == kCsvFields;
        const bool limited = tested || f.size() == kCsvFieldsBeforeTheTest;
        const bool ok = (limited || f.size() == kCsvFieldsBeforeTheLossLimit) && ParseNumber(f[0], r.run) &&
                        ParseNumber(f[7], r.coups) && ParseNumber(f[8], r.staked_coups) &&
                        ParseNumber(f[9], r.units_staked) && ParseNumber(f[10], r.units_won) &&
                        ParseNumber(f[11], r.net) && ParseOptional(f[12], r.rate) && ParseOptional(f[13], r.low) &&
                        ParseOptional(f[14], r.high) && ParseNumber(f[16], r.max_drawdown) &&
                        ParseNumber(f[17], r.longest_dry) && ParseNumber(f[18], r.stops) &&
                        (!limited || ParseNumber(f[20], r.loss_limits)) &&
                        (!tested || (ParseOptional(f[21], r.z) && ParseOptional(f[22], r.p) &&
                                     ParseOptional(f[24], r.p_holm) && ParseOptional(f[26], r.baseline_p) &&
                                     ParseNumber(f[27], r.baseline_runs)));
        if (!ok || !IsInteger(f[1]) || !IsInteger(f[2]) || !IsLimit(f[3]) || (limited && !IsLimit(f[19]))) {
            throw InputError("'" + SafeEcho(name, kArgumentEchoLimit) + "' Zeile " + std::to_string(number) +
                             ": keine Zeile einer Ergebnis-CSV von tovelmark-backtest");
        }
        r.game_start = f[1];
        r.game_end = f[2];
        r.stop = f[3];
        r.gates = f[4];
        r.placement = f[5];
        r.expected = f[6];
        r.loss_limit = limited ? f[19] : LossLimitName(std::nullopt);
        r.exact = tested && f[23] == "ja";
        r.p_holm.reset();  // the adjustment belongs to the rows ranked together
        rows.push_back(std::move(r));
    }
    if (in.bad()) throw InputError("Lesefehler in '" + SafeEcho(name, kArgumentEchoLimit) + "'");
    return rows;
}

}  // namespace tovelmark::backtest
