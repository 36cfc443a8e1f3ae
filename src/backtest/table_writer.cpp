/*
 * Renders already ordered result rows as plain text, appended to a string the caller owns.
 * WriteTable either hands over to WriteWideTable, which prints a fixed set of figures with one
 * printf format per line, or builds a table from the column names it is given. Those names come
 * from NarrowColumns or ParseColumns and are looked up in kColumns, whose functions turn a Row
 * into the text of one cell. Both forms number the rows by their position, without sorting them,
 * and close with ComparisonNote. A figure a row does not have appears as "-".
 */
#include "backtest/table_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "backtest/comparison.h"
#include "backtest/result_text.h"
#include "output/german_number.h"
#include "output/html_report.h"
#include "platform/safe_echo.h"

namespace tovelmark::backtest {

namespace {

// Takes a fraction, not a percentage: 0.0123 is printed as "+1.23" and then goes through Comma.
// The percent sign is left to the column heading.
std::string Percent(const std::optional<double>& value) {
    if (!value) return "-";
    std::array<char, 32> buffer;
    std::snprintf(buffer.data(), buffer.size(), "%+.2f", *value * 100);
    return Comma(buffer.data());
}

// Text padded with blanks to `width` characters (UTF-8 characters, not bytes), on the right.
std::string PadRight(std::string_view text, std::size_t width) {
    // A UTF-8 continuation byte has the top bits 10, so only the first byte of a character is
    // counted: "ä" has two bytes and counts as one.
    std::size_t characters = 0;
    for (char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    std::string padded(text);
    // Text that is already too long stays whole and pushes the rest of the line to the right. The
    // test also keeps the unsigned subtraction from wrapping.
    if (characters < width) padded.append(width - characters, ' ');
    return padded;
}

// A p-value for the table: four decimals, and "<0,0001" below them.
std::string PValue(const std::optional<double>& value) {
    if (!value) return "-";
    // Tested before formatting, because 0.00004 with four decimals would read as a plain zero.
    if (*value < 0.0001) return "<0,0001";
    return Fixed(value, "%.4f");
}

// An e-value from its logarithm: two decimals up to a million, then a power of ten.
std::string Evidence(double log_evidence) {
    // A double overflows to infinity once the logarithm passes about 709.8, so the choice of
    // format starts from the logarithm and the last form does without e.
    const double e = std::exp(log_evidence);
    if (log_evidence < std::log(1e6)) return Fixed(e, "%.2f");
    if (std::isfinite(e)) return Fixed(e, "%.1e");
    // Dividing by ln 10 turns the natural logarithm into a power of ten: 1000 / 2.3026 is 434.29,
    // shown as "10^434".
    return "10^" + Fixed(log_evidence / std::log(10.0), "%.0f");
}

// The characters of UTF-8 text (not its bytes).
std::size_t Characters(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// `text` padded with blanks to `width` characters on the left.
std::string PadLeft(std::string_view text, std::size_t width) {
    const std::size_t characters = Characters(text);
    std::string padded;
    if (characters < width) padded.assign(width - characters, ' ');
    padded += text;
    return padded;
}

// An amount with one decimal, thousands dots and its sign: "+1.234,5", "-56,0", "0,0".
std::string Signed(const std::optional<double>& value) {
    if (!value) return "-";
    std::string text = output::GermanGrouped(*value, 1);
    // The rounded text is compared, not only the value: 0.04 is positive but rounds to "0,0" and
    // so gets no plus.
    if (*value > 0 && text != "0,0") text.insert(0, "+");
    return text;
}

// A column of the table: its name for --spalten, its heading, its width, and its text for a row
// of the given rank. Numbers are right-aligned, words left-aligned.
struct Column {
    std::string_view name;
    std::string_view heading;
    // A minimum, not a limit: longer text is not cut to it, and a longer heading widens the
    // column.
    std::size_t width;
    bool right;
    // A plain function pointer, so the lambdas in kColumns cannot capture anything; the rank,
    // known only to the loop over the rows, is therefore passed in.
    std::string (*text)(const Row&, std::size_t rank);
};

// The order here does not decide the order in the table, which follows the names asked for. A new
// entry also has to be added by hand to kColumnNames, the list shown to the user.
const Column kColumns[] = {
    {"rang", "Rang", 4, true, [](const Row&, std::size_t rank) { return std::to_string(rank); }},
    {"lauf", "Lauf", 6, true, [](const Row& r, std::size_t) { return std::to_string(r.run); }},
    {"einstellung", "Einstellung", 0, false, nullptr},  // the settings that differ: set per table
    {"spielstart", "Start", 5, true, [](const Row& r, std::size_t) { return r.game_start; }},
    {"spielende", "Ende", 5, true, [](const Row& r, std::size_t) { return r.game_end; }},
    {"stop", "Stop", 5, true, [](const Row& r, std::size_t) { return r.stop; }},
    {"verlustgrenze", "Grenze", 7, true, [](const Row& r, std::size_t) { return r.loss_limit; }},
    {"vergleich", "Vergleich", 21, false, [](const Row& r, std::size_t) { return r.gates; }},
    {"satz", "Satz", 9, false, [](const Row& r, std::size_t) { return r.placement; }},
    {"erwartung", "Erwartung", 12, false,
     [](const Row& r, std::size_t) { return output::html::Shortened(SafeEcho(r.expected, kArgumentEchoLimit), 12); }},
    {"sitzung", "Abend", 7, false, [](const Row& r, std::size_t) { return r.session; }},
    {"coups", "Coups", 10, true, [](const Row& r, std::size_t) { return Thousands(r.coups); }},
    {"einsatz", "Einsatz", 11, true, [](const Row& r, std::size_t) { return Thousands(r.units_staked); }},
    {"netto", "Netto", 10, true, [](const Row& r, std::size_t) { return Thousands(r.net); }},
    {"rendite", "Rendite %", 9, true, [](const Row& r, std::size_t) { return Percent(r.rate); }},
    {"drawdown", "Drawdown", 9, true, [](const Row& r, std::size_t) { return Thousands(r.max_drawdown); }},
    {"serie", "Serie", 6, true, [](const Row& r, std::size_t) { return Thousands(r.longest_dry); }},
    {"p", "p", 8, true, [](const Row& r, std::size_t) { return PValue(r.p) + (r.meaningful() || !r.p ? "" : "*"); }},
    {"basis-p", "Basis p", 8, true, [](const Row& r, std::size_t) { return PValue(r.baseline_p); }},
    {"abende", "Abende", 7, true, [](const Row& r, std::size_t) { return Thousands(r.sessions()); }},
    {"gewonnen", "gewonnen % (95 %)", 18, true,
     [](const Row& r, std::size_t) {
         const Share won = WilsonShare(r.sessions_won, r.sessions());
         if (!won.share) return std::string("-");
         // The dash between the bounds takes three bytes but one place on screen, one reason the
         // cells are padded by characters. Both bounds are read on the strength of the share alone
         // being present.
         return Fixed(*won.share * 100, "%.1f") + " (" + Fixed(*won.low * 100, "%.1f") + "–" +
                Fixed(*won.high * 100, "%.1f") + ")";
     }},
    {"netto-abend", "Netto/Abend", 11, true, [](const Row& r, std::size_t) { return Signed(r.session_mean); }},
    {"netto-1000", "je 1.000 C.", 11, true,
     [](const Row& r, std::size_t) {
         // A net of -54 over 2000 coups gives -27 per 1000. The test keeps a run without coups
         // from dividing by zero.
         return r.coups > 0 ? Signed(1000.0 * static_cast<double>(r.net) / static_cast<double>(r.coups))
                            : std::string("-");
     }},
    {"e", "E", 8, true, [](const Row& r, std::size_t) { return Evidence(r.log_evidence); }},
    {"urteil", "Urteil", 6, false,
     [](const Row& r, std::size_t) { return r.staked_coups > 0 ? YesNo(r.significant) : std::string("-"); }},
};

constexpr std::size_t kWidestSettings = 28;  // so that the narrow table stays within 100 columns

void WriteWideTable(std::string& out, const std::vector<Row>& rows) {
    // One row with a baseline switches the extra columns on for the whole table, so that heading
    // and rows keep the same columns; rows without one show "-" there.
    const bool baseline = std::any_of(rows.begin(), rows.end(), [](const Row& r) { return r.baseline_runs > 0; });
    // Used for the heading and then again for each row. snprintf cuts whatever passes 1023 bytes,
    // the closing newline first, so added columns have to stay within that.
    char line[1024];
    std::snprintf(line, sizeof line,
                  "%5s %6s %5s %5s %5s %6s %-7s %-21s %-9s %-9s %9s %9s %9s %9s %8s %9s %19s %4s %6s %8s %7s %8s %4s%s "
                  "%8s %6s %6s %8s %9s %14s %7s %17s %9s %21s %8s %8s %8s %8s%s\n",
                  "Rang", "Lauf", "Start", "Ende", "Stop", "Grenze", "Abend", "Vergleich", "Satz", "Erwartung", "Coups",
                  "m. Einsatz", "Einsatz", "Gewinn", "Netto", "Rendite %", "95-%-KI %", "HV?", "z", "p", "p Holm", "E",
                  "Sig.", baseline ? "  Basis p" : "", "Drawdown", "Serie", "Stopps", "G-Stopps", "Abende",
                  "gew./verl./off.", "gew. %", "95-%-KI %", "Netto/A.", "95-%-KI", "Median", "5 %", "95 %", "Coups/A.",
                  baseline ? "  fair gew. %  fair Netto/A." : "");
    out += line;
    std::size_t rank = 0;
    for (const Row& r : rows) {
        // The blank after "]" stands where the star would be, so the brackets line up in the
        // right-aligned column whether or not a row is starred.
        const std::string ci =
            r.low ? "[" + Percent(r.low) + ", " + Percent(r.high) + "]" + (r.meaningful() ? " " : "*") : "-";
        const std::string inside = r.edge_inside() ? YesNo(r.edge_inside()) : "-";
        // Stays empty without a baseline, so its "%s" adds nothing to the line. Otherwise one
        // blank and eight characters match the nine of the heading "  Basis p".
        char base[16] = "";
        if (baseline) std::snprintf(base, sizeof base, " %8s", PValue(r.baseline_p).c_str());
        const std::int64_t sessions = r.sessions();
        const Share won = WilsonShare(r.sessions_won, sessions);
        const std::string ends = std::to_string(r.sessions_won) + "/" + std::to_string(r.sessions_lost) + "/" +
                                 std::to_string(r.sessions_open);
        const std::string won_ci =
            won.low ? "[" + Fixed(*won.low * 100, "%.1f") + ", " + Fixed(*won.high * 100, "%.1f") + "]" : "-";
        const std::string mean_ci =
            r.session_low ? "[" + Fixed(r.session_low, "%+.1f") + ", " + Fixed(r.session_high, "%+.1f") + "]" : "-";
        const auto whole = [](const std::optional<std::int64_t>& v) { return v ? std::to_string(*v) : "-"; };
        const std::optional<double> coups_per_session =
            sessions > 0 ? std::optional<double>(static_cast<double>(r.coups) / static_cast<double>(sessions))
                         : std::nullopt;
        // Like base, empty unless there is a baseline. The widths 1 + 12 and 1 + 14 match the 13
        // and 15 characters of the two headings at the end of the line.
        std::string fair;
        if (baseline) {
            const Share fair_won = WilsonShare(r.baseline_won, r.baseline_sessions);
            // Total net over total sessions, so each session weighs the same, whichever replicate
            // it came from.
            const std::optional<double> fair_mean =
                r.baseline_sessions > 0 ? std::optional<double>(static_cast<double>(r.baseline_net) /
                                                                static_cast<double>(r.baseline_sessions))
                                        : std::nullopt;
            char text[64];
            std::snprintf(
                text, sizeof text, " %12s %14s",
                Fixed(fair_won.share ? std::optional<double>(*fair_won.share * 100) : std::nullopt, "%.1f").c_str(),
                Fixed(fair_mean, "%+.1f").c_str());
            fair = text;
        }
        // The widths repeat those of the heading, and a change to one needs the same change to the
        // other. printf pads by bytes, so r.gates is padded by PadRight first and printed with a
        // bare "%s". The casts are needed because the type behind std::int64_t differs between
        // platforms while "%lld" takes exactly long long.
        std::snprintf(
            line, sizeof line,
            "%5zu %6llu %5s %5s %5s %6s %-7s %s %-9s %-9s %9lld %9lld %9lld %9lld %8lld %9s %19s %4s %6s %8s %7s %8s "
            "%4s%s %8lld %6lld %6lld %8lld %9lld %14s %7s %17s %9s %21s %8s %8s %8s %8s%s\n",
            ++rank, static_cast<unsigned long long>(r.run), r.game_start.c_str(), r.game_end.c_str(), r.stop.c_str(),
            r.loss_limit.c_str(), r.session.c_str(), PadRight(r.gates, 21).c_str(), r.placement.c_str(),
            r.expected.substr(0, 9).c_str(), static_cast<long long>(r.coups), static_cast<long long>(r.staked_coups),
            static_cast<long long>(r.units_staked), static_cast<long long>(r.units_won), static_cast<long long>(r.net),
            Percent(r.rate).c_str(), ci.c_str(), inside.c_str(), Fixed(r.z, "%+.2f").c_str(),
            (PValue(r.p) + (r.meaningful() || !r.p ? "" : "*")).c_str(), PValue(r.p_holm).c_str(),
            Evidence(r.log_evidence).c_str(), r.staked_coups > 0 ? YesNo(r.significant).c_str() : "-", base,
            static_cast<long long>(r.max_drawdown), static_cast<long long>(r.longest_dry),
            static_cast<long long>(r.stops), static_cast<long long>(r.loss_limits), static_cast<long long>(sessions),
            ends.c_str(), Fixed(won.share ? std::optional<double>(*won.share * 100) : std::nullopt, "%.1f").c_str(),
            won_ci.c_str(), Fixed(r.session_mean, "%+.1f").c_str(), mean_ci.c_str(), whole(r.session_median).c_str(),
            whole(r.session_p5).c_str(), whole(r.session_p95).c_str(), Fixed(coups_per_session, "%.1f").c_str(),
            fair.c_str());
        out += line;
    }
    out += '\n';
    out += ComparisonNote(rows);
}

}  // namespace

// Used for the message about an unknown name only; the check itself goes through kColumns.
const std::string_view kColumnNames =
    "rang, lauf, einstellung, spielstart, spielende, stop, verlustgrenze, vergleich, satz, erwartung, sitzung, "
    "coups, einsatz, netto, rendite, drawdown, serie, p, basis-p, abende, gewonnen, netto-abend, netto-1000, e, "
    "urteil";

// These names do not pass through ParseColumns, and WriteTable drops a name it cannot find without
// a word, so they have to match kColumns exactly.
TableColumns NarrowColumns() {
    return {false, {"rang", "einstellung", "abende", "gewonnen", "netto-abend", "netto-1000", "e", "urteil"}};
}

TableColumns WideColumns() { return {true, {}}; }

// Names are compared as they stand: a blank after a comma makes the name unknown, and a name given
// twice is kept twice. `problem` is written only on failure.
std::optional<TableColumns> ParseColumns(std::string_view list, std::string& problem) {
    TableColumns columns;
    for (std::size_t begin = 0;;) {
        // Without a further comma, find gives npos, which min brings down to the end of the list.
        // For "p," the second round starts at the end, finds an empty name and is refused, as an
        // empty list is.
        const std::size_t comma = std::min(list.find(',', begin), list.size());
        const std::string_view name = list.substr(begin, comma - begin);
        const bool known =
            std::any_of(std::begin(kColumns), std::end(kColumns), [name](const Column& c) { return c.name == name; });
        if (!known) {
            problem = name.empty()
                          ? "leerer Eintrag"
                          : "'" + SafeEcho(name, kArgumentEchoLimit) + "' ist keine von " + std::string(kColumnNames);
            return std::nullopt;
        }
        columns.names.emplace_back(name);
        if (comma == list.size()) break;
        begin = comma + 1;
    }
    return columns;
}

void WriteTable(std::string& out, const std::vector<Row>& rows, const TableColumns& columns) {
    if (columns.wide) {
        WriteWideTable(out, rows);
        return;
    }
    // The settings that differ between the rows go into the column "Einstellung"; those every row
    // shares into one line above the table.
    const SettingWords words = DescribeSettings(rows);
    const std::string& shared = words.shared;
    const auto& setting = words.varying;
    // Points into the static kColumns, so nothing is copied. A repeated name gives a repeated
    // column.
    std::vector<const Column*> chosen;
    for (const std::string& name : columns.names) {
        for (const Column& c : kColumns) {
            if (c.name == name) chosen.push_back(&c);
        }
    }
    const bool has_setting =
        std::any_of(chosen.begin(), chosen.end(), [](const Column* c) { return c->name == "einstellung"; });
    // The column is as wide as its longest text, but at least the 11 characters of its heading and
    // at most kWidestSettings: a longest text of 19 gives 19, one of 40 gives 28.
    std::size_t setting_width = std::string_view("Einstellung").size();
    if (has_setting) {
        for (const Row& r : rows) setting_width = std::max(setting_width, Characters(setting(r)));
        setting_width = std::min(setting_width, kWidestSettings);
    }
    if (has_setting && !shared.empty()) out += "Alle Läufe: " + shared + "\n";
    // Headings and figures both pass through here, which is what keeps them in line.
    const auto cell = [&](const Column& c, const std::string& text) {
        if (c.name == "einstellung") return PadRight(output::html::Shortened(text, setting_width), setting_width);
        // size() counts bytes, which is the number of characters only as long as the headings of
        // these columns are plain ASCII.
        const std::size_t width = std::max(c.width, c.heading.size());
        if (!c.right) return PadRight(text, width);
        // This table pads by characters, so a negative number takes the minus sign people read;
        // a lone "-" is a figure there is none of.
        if (text.size() > 1 && text.front() == '-') return PadLeft("\u2212" + text.substr(1), width);
        return PadLeft(text, width);
    };
    std::string line;
    // A left-aligned last column ends in padding, which the loop below removes, here as in the
    // rows.
    for (const Column* c : chosen) line += (line.empty() ? "" : " ") + cell(*c, std::string(c->heading));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
    std::size_t rank = 0;
    for (const Row& r : rows) {
        ++rank;
        line.clear();
        for (const Column* c : chosen) {
            // The name has to be tested first, since this column's function pointer in kColumns is
            // null.
            const std::string text = c->name == "einstellung" ? setting(r) : c->text(r, rank);
            line += (line.empty() ? "" : " ") + cell(*c, text);
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
    out += '\n';
    out += ComparisonNote(rows);
}

}  // namespace tovelmark::backtest
