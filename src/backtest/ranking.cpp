#include "backtest/ranking.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "backtest/grid.h"
#include "platform/safe_echo.h"
#include "replay/csv_writer.h"

namespace tovelmark::backtest {

namespace {

constexpr std::string_view kCsvHeader =
    "Lauf;Spielstart;Spielende;Stop;Vergleich;Satz;Erwartung;Coups;Coups mit Einsatz;Einsatz;Gewinn;Netto;"
    "Rendite;KI unten;KI oben;Hausvorteil im KI;Max. Drawdown;Längste Serie ohne Gewinn;Stopps";
constexpr std::size_t kCsvFields = 19;

std::string Exact(const std::optional<double>& value) {
    if (!value) return "";
    std::array<char, 32> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), *value);
    return std::string(buffer.data(), result.ptr);
}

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

std::string YesNo(const std::optional<bool>& value) {
    if (!value) return "";
    return *value ? "ja" : "nein";
}

// The value of a sort key, larger is better; none goes last.
std::optional<double> Merit(const Row& row, SortKey key) {
    switch (key) {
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
    if (!ParseNumber(text, v)) return false;
    value = v;
    return true;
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
    return row;
}

std::optional<SortKey> ParseSortKey(std::string_view name) {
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
        const std::optional<double> ma = Merit(a, key);
        const std::optional<double> mb = Merit(b, key);
        if (ma.has_value() != mb.has_value()) return ma.has_value();
        if (ma && *ma != *mb) return *ma > *mb;
        return a.run < b.run;
    });
}

void WriteTable(std::string& out, const std::vector<Row>& rows) {
    char line[512];
    std::snprintf(line, sizeof line,
                  "%5s %6s %5s %5s %5s %-21s %-9s %-9s %9s %9s %9s %9s %8s %9s %18s %4s %8s %6s %6s\n", "Rang", "Lauf",
                  "Start", "Ende", "Stop", "Vergleich", "Satz", "Erwartung", "Coups", "m. Einsatz", "Einsatz", "Gewinn",
                  "Netto", "Rendite %", "95-%-KI %", "HV?", "Drawdown", "Serie", "Stopps");
    out += line;
    std::size_t rank = 0;
    for (const Row& r : rows) {
        const std::string ci = r.low ? "[" + Percent(r.low) + ", " + Percent(r.high) + "]" : "-";
        const std::string inside = r.edge_inside() ? YesNo(r.edge_inside()) : "-";
        std::snprintf(line, sizeof line,
                      "%5zu %6llu %5s %5s %5s %s %-9s %-9s %9lld %9lld %9lld %9lld %8lld %9s %18s %4s %8lld %6lld "
                      "%6lld\n",
                      ++rank, static_cast<unsigned long long>(r.run), r.game_start.c_str(), r.game_end.c_str(),
                      r.stop.c_str(), PadRight(r.gates, 21).c_str(), r.placement.c_str(),
                      r.expected.substr(0, 9).c_str(), static_cast<long long>(r.coups),
                      static_cast<long long>(r.staked_coups), static_cast<long long>(r.units_staked),
                      static_cast<long long>(r.units_won), static_cast<long long>(r.net), Percent(r.rate).c_str(),
                      ci.c_str(), inside.c_str(), static_cast<long long>(r.max_drawdown),
                      static_cast<long long>(r.longest_dry), static_cast<long long>(r.stops));
        out += line;
    }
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
                                                std::to_string(r.stops)};
        for (std::size_t i = 0; i < kCsvFields; ++i) {
            if (i > 0) out.push_back(';');
            replay::AppendCsvField(out, fields[i]);
        }
        out.push_back('\n');
    }
}

void WriteJson(std::string& out, const std::vector<Row>& rows) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    const auto optional = [](const auto& value) { return value ? nlohmann::ordered_json(*value) : nullptr; };
    for (const Row& r : rows) {
        list.push_back({{"lauf", r.run},
                        {"spielstart", r.game_start},
                        {"spielende", r.game_end},
                        {"stop", r.stop},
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
                        {"stopps", r.stops}});
    }
    out += list.dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    out.push_back('\n');
}

std::vector<Row> ReadCsv(std::istream& in, const std::string& name) {
    std::vector<Row> rows;
    std::string line;
    for (std::uint64_t number = 1; std::getline(in, line); ++number) {
        if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line == kCsvHeader) continue;
        const std::vector<std::string> f = SplitCsv(line);
        Row r;
        const bool ok = f.size() == kCsvFields && ParseNumber(f[0], r.run) && ParseNumber(f[7], r.coups) &&
                        ParseNumber(f[8], r.staked_coups) && ParseNumber(f[9], r.units_staked) &&
                        ParseNumber(f[10], r.units_won) && ParseNumber(f[11], r.net) && ParseOptional(f[12], r.rate) &&
                        ParseOptional(f[13], r.low) && ParseOptional(f[14], r.high) &&
                        ParseNumber(f[16], r.max_drawdown) && ParseNumber(f[17], r.longest_dry) &&
                        ParseNumber(f[18], r.stops);
        if (!ok) {
            throw InputError("'" + SafeEcho(name, kArgumentEchoLimit) + "' Zeile " + std::to_string(number) +
                             ": keine Zeile einer Ergebnis-CSV von tovelmark-backtest");
        }
        r.game_start = f[1];
        r.game_end = f[2];
        r.stop = f[3];
        r.gates = f[4];
        r.placement = f[5];
        r.expected = f[6];
        rows.push_back(std::move(r));
    }
    if (in.bad()) throw InputError("Lesefehler in '" + SafeEcho(name, kArgumentEchoLimit) + "'");
    return rows;
}

}  // namespace tovelmark::backtest
