/*
 * Turns a finished analysis into its three text forms: a German report for the terminal, a JSON
 * object and CSV rows. Nothing is tested here; the functions read the analysis and format it. The
 * report and the CSV are appended to the caller's string, while the JSON functions return theirs.
 * A JSON document is made of the head, one object per analysis with commas set by the caller, and
 * the tail; a CSV table is one header followed by the rows of each analysis. The report rounds its
 * numbers and writes them the German way, the JSON keeps them as plain numbers.
 */
#include "analysis/report.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "analysis/anytime.h"
#include "output/csv_field.h"
#include "output/german_number.h"
#include "output/json_format.h"
#include "platform/safe_echo.h"

namespace tovelmark::analysis {

namespace {

std::string Dec(double v, int decimals) { return output::GermanDecimal(v, decimals); }

// Puts a "+" before positive values and leaves zero bare. The test looks at the rounded text, not
// at v: with two decimals 1.5 gives "+1,50", but 0.001 gives "0,00" without a sign. It knows
// negative values by the U+2212 minus, so it depends on Dec writing that and not a hyphen.
std::string Signed(double v, int decimals) {
    const std::string s = Dec(v, decimals);
    return s.starts_with("\u2212") || s.find_first_not_of("0,") == std::string::npos ? s : "+" + s;
}

std::string Th(std::int64_t v) { return output::GroupedText(v); }

// Thousands separator and a decimal comma: 29.436,6
std::string ThDec(double v, int decimals) { return output::GermanGrouped(v, decimals); }

// Fills with spaces up to the width, on the left by default, so that numbers line up at their
// right edge. Text that is already wider comes back uncut and pushes the rest of its row to the
// right.
std::string Pad(std::string s, std::size_t width, bool right = true) {
    // Width in characters, counting each UTF-8 sequence once.
    std::size_t chars = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 sequence and are not counted, so the three bytes
    // of "–" make one character.
    for (char c : s) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (chars >= width) return s;
    const std::string fill(width - chars, ' ');
    return right ? fill + s : s + fill;
}

// A sector's pockets in lines of at most `width` characters after the first, which starts at
// column `indent`; the lines after it are indented as far, so that the table stays within a
// terminal of `width` columns. Breaks follow a "-".
std::string WrappedSector(const std::string& sector, std::size_t indent, std::size_t width) {
    std::string out;
    std::size_t column = indent;
    for (std::size_t at = 0; at < sector.size();) {
        // Each piece runs up to and including its "-"; the last one has none and takes what is
        // left.
        std::size_t end = sector.find('-', at);
        end = end == std::string::npos ? sector.size() : end + 1;
        // A piece may end exactly at the width. With indent 0 and width 6, "12-35-3" fills the
        // first line with "12-35-" and puts "3" on the next. The second condition stops a break
        // before the first piece of a line, which would leave an empty line when a piece alone is
        // too wide.
        if (column + (end - at) > width && column > indent) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        }
        out.append(sector, at, end - at);
        column += end - at;
        at = end;
    }
    return out;
}

constexpr std::size_t kWidestLine = 100;
// The sum of the widths before it in the sector table, 7 + 12 + 14 + 8 + 12 + 14, and the two
// spaces. It has to change with them, or the wrapped lines no longer start under the first.
constexpr std::size_t kSectorColumn = 69;  // where the column "Sektor" begins

}  // namespace

// Appends the whole report, with both overall verdicts in front so that they can be read without
// the tables. The column heads are fixed text, so each must be kept in line with the Pad widths of
// the rows below it.
void WriteReport(std::string& out, std::string_view title, const Analysis& a) {
    out += "Kesselanalyse: " + SafeEcho(title, kArgumentEchoLimit) + " – " + a.overall + "\n";
    out += a.anytime.text + "\n";
    out +=
        "(Gesamturteil: Einmal-Test, gilt für einen einzigen Blick auf genau diese Coups; Jederzeit-Urteil: darf\n"
        "nach jedem Coup angesehen werden, ein fairer Kessel erreicht E = 20 an irgendeinem Coup höchstens mit 5 %)\n";
    out += "Coups: " + Th(a.spins) + ", erwartet je Zahl: " + ThDec(a.expected, 1) + "\n";
    out +=
        "(FG: Freiheitsgrade eines Chi-Quadrat-Tests, die Zahl der Klassen weniger eins; p: wie oft ein fairer\n"
        "Kessel eine mindestens so große Abweichung zeigt)\n\n";

    out += "Zahlen (z: Abweichung in Standardabweichungen; p: exakter Binomialtest, zweiseitig;\n"
           "p Holm: korrigiert für 37 Zahlen)\n";
    out += " Zahl      Anzahl       z          p     p Holm\n";
    for (const NumberStat& s : a.numbers) {
        // substr(4) drops the lead of FormatP's text, since the column head already says p. It
        // relies on that lead being four characters long and would throw on a shorter text.
        out += Pad(std::to_string(s.number), 5) + Pad(Th(s.count), 12) + Pad(Signed(s.z, 2), 8) +
               Pad(FormatP(s.p).substr(4), 11) + Pad(FormatP(s.p_holm).substr(4), 11) + "\n";
    }
    out += "Chi-Quadrat (36 FG): " + Dec(a.chi_square, 1) + ", " + FormatP(a.chi_square_p) + "\n\n";

    // The remark on multinomial counts appears only when the sector runs stand for more spins than
    // a simulated run has; the gap test below then names its own shorter length.
    out +=
        "Häufigster Kesselsektor je Breite (Breite: Zahl nebeneinanderliegender Fächer; p korrigiert:\n"
        "für die Wahl des besten von 37 Lagen, durch Simulation mit " +
        std::to_string(a.simulation.runs) + " fairen Permanenzen zu " + Th(a.simulation.sector_length) + " Coups" +
        (a.simulation.sector_length > static_cast<std::int64_t>(a.simulation.length)
             ? " (ihre Anzahlen multinomial gezogen)"
             : "") +
        ", Startwert " + std::to_string(a.simulation.seed) + ")\n";
    out += " Breite      Anzahl      erwartet       z   p einzeln  p korrigiert  Sektor\n";
    for (const SectorStat& s : a.best_sectors) {
        out += Pad(std::to_string(s.width), 7) + Pad(Th(s.count), 12) + Pad(ThDec(s.expected, 1), 14) +
               Pad(Signed(s.z, 2), 8) + Pad(FormatP(s.p_single).substr(4), 12) +
               Pad(FormatP(s.p_corrected).substr(4), 14) + "  " +
               WrappedSector(NumberList(s.pockets), kSectorColumn, kWidestLine) + "\n";
    }
    out += "Bester Sektor über alle Breiten, korrigiert auch für die 18 Breiten: " + FormatP(a.best_sector_p) + "\n\n";

    out += "Klassische Gruppen\n";
    for (const GroupFamily& f : a.groups) {
        out += " " + f.name + ": Chi-Quadrat (" + std::to_string(f.df) + " FG) " + Dec(f.chi_square, 2) + ", " +
               FormatP(f.p) + "\n";
        for (const GroupStat& g : f.groups) {
            out += "   " + Pad(g.name, 18, false) + Pad(Th(g.count), 12) + "  erwartet " + Pad(ThDec(g.expected, 1), 13) +
                   "  z " + Pad(Signed(g.z, 2), 6) + "  " + FormatP(g.p) + "\n";
        }
    }
    out += "\n";

    // The ratio is shown as a deviation in percent: 1.05 becomes "+5,0 %", and 1 becomes "0,0 %".
    const RepeatTest& r = a.repeats;
    out += "Wiederholungen (gleiche Zahl zweimal hintereinander): " + Th(r.repeats) + " bei " + Th(r.pairs) +
           " Paaren, erwartet " + ThDec(r.expected, 1) + " (" + Signed(100 * (r.ratio - 1), 1) + " %), z = " +
           Signed(r.z, 2) + ", " + FormatP(r.p) + " (exakter Binomialtest)\n";
    out += "Abstände bis zur nächsten Wiederkehr: mittlerer Abstand " + Dec(a.gaps.mean_gap, 2) +
           " (37 erwartet), Chi-Quadrat " + Dec(a.gaps.chi_square, 1) + " in " + std::to_string(a.gaps.classes.size()) +
           " Klassen, " + FormatP(a.gaps.p) + " (gegen die Simulation" +
           (a.simulation.sector_length > static_cast<std::int64_t>(a.simulation.length)
                ? " mit Läufen zu " + Th(static_cast<std::int64_t>(a.simulation.length)) + " Coups"
                : std::string()) +
           ", da die Abstände voneinander abhängen)\n";
    out += " Abstand    beobachtet    erwartet\n";
    for (const GapClass& c : a.gaps.classes) {
        // The order of the cases matters. A censored class is "offen" whatever its bounds are, and
        // an upper bound of 0 means there is none, which must be settled before the bounds are
        // compared. From 5 to 0 reads "ab 5", from 3 to 3 reads "3", and from 3 to 7 reads "3–7".
        const std::string range = c.censored ? "offen"
                                  : c.to == 0 ? "ab " + std::to_string(c.from)
                                  : c.from == c.to ? std::to_string(c.from)
                                                   : std::to_string(c.from) + "–" + std::to_string(c.to);
        out += ' ';  // in steps: GCC 12 warns falsely (-Wrestrict) about " " + a temporary
        out += Pad(range, 8, false) + Pad(Th(c.observed), 13) + Pad(ThDec(c.expected, 1), 12) + "\n";
    }
    out += "\n";

    out += "Restanten je Fenster W (Mittel über alle Fenster gegen 37 · (36/37)^W; Streuung: eines Fensters;\n"
           "Standardfehler mit der exakten Kovarianz überlappender Fenster; p Holm über W = 2 … 37)\n";
    out += "    W   beobachtet   erwartet  Streuung       z          p     p Holm\n";
    // For W = 1 the expectation is exactly 36, as one spin always leaves 36 numbers out; for W =
    // 37 it is about 13,4. The first window thus has nothing to test, which is why the heading
    // counts Holm from W = 2.
    for (const SleeperWindow& s : a.sleepers) {
        out += Pad(std::to_string(s.window), 5) + Pad(Dec(s.observed_mean, 3), 13) + Pad(Dec(s.expected, 3), 11) +
               Pad(Dec(s.spread, 3), 10) + Pad(Signed(s.z, 2), 8) + Pad(FormatP(s.p).substr(4), 11) +
               Pad(FormatP(s.p_holm).substr(4), 11) + "\n";
    }
    out += "\n";

    out += a.spielbar.sentence + "\n";
    out += "  " + a.spielbar.number.sentence + "\n";
    out += "  " + a.spielbar.sector.sentence + "\n\n";

    out += "Tests (p: der Test für sich; p Holm: korrigiert für die " + std::to_string(a.verdicts.size()) +
           " Tests, ein Befund erst unter 0,05)\n";
    for (const Verdict& v : a.verdicts) {
        out += " " + v.test + ": " + v.text;
        // Without spins there is no p worth showing, and the verdict's text stands alone.
        if (a.spins > 0) {
            // A finding, or a raw p below 0.05, is followed by "; " and the Holm value only; the
            // others get both values in brackets. The next line repeats the condition to close the
            // bracket, so the two must stay the same.
            out += v.evidence || v.p < 0.05 ? "; " : " (" + v.p_text + ", ";
            // Cuts only the first two characters, so that the relation sign stays and follows "p
            // Holm".
            out += "p Holm " + FormatP(v.p_holm).substr(2) + (v.evidence || v.p < 0.05 ? "" : ")");
        }
        out += "\n";
    }
    out += a.overall + "\n\n";

    out += "Jederzeit-Beweis (e-Werte von Testmartingalen: im Mittel 1 bei einem fairen Kessel, gleich nach welchem\n"
           "Coup man hinsieht; das Urteil wägt die Familien mit ihren Gewichten)\n";
    out += " Familie                                   Gewicht           E\n";
    for (const AnytimeFamily& f : a.anytime.families) {
        out += " " + Pad(f.name, 40, false) + Pad(Dec(f.weight, 3), 9) + Pad(FormatE(f.e), 12) + "\n";
    }
    out += a.anytime.text + "\n";
    out += "\n" + a.few_spins_note + "\n";
}

// Builds one object holding the full analysis, including values the report leaves out, such as the
// Bonferroni p of a sector. nlohmann::json sorts the keys of an object by name, so the order of
// the assignments does not show in the output. A number that is not finite is written as null.
std::string ToJson(std::string_view title, const Analysis& a) {
    using nlohmann::json;
    json j;
    j["titel"] = std::string(title);
    j["coups"] = a.spins;
    j["erwartet"] = a.expected;
    j["streuung"] = a.count_spread;
    j["chiQuadrat"] = {{"wert", a.chi_square}, {"fg", a.df}, {"p", a.chi_square_p}};
    // Starting from an explicit array makes a list without entries come out as [] and not as null.
    // The same holds for the lists below.
    j["zahlen"] = json::array();
    for (const NumberStat& s : a.numbers) {
        j["zahlen"].push_back({{"zahl", s.number}, {"anzahl", s.count}, {"erwartet", s.expected}, {"z", s.z},
                               {"p", s.p}, {"pHolm", s.p_holm}});
    }
    j["sektoren"] = json::array();
    for (const SectorStat& s : a.best_sectors) {
        j["sektoren"].push_back({{"breite", s.width}, {"lage", s.position}, {"zahlen", s.pockets}, {"anzahl", s.count},
                                 {"erwartet", s.expected}, {"z", s.z}, {"pEinzeln", s.p_single},
                                 {"pKorrigiert", s.p_corrected}, {"pBonferroni", s.p_bonferroni}});
    }
    j["besterSektorP"] = a.best_sector_p;
    j["simulation"] = {{"startwert", a.simulation.seed},
                       {"laeufe", a.simulation.runs},
                       {"laenge", a.simulation.length},
                       {"laengeSektoren", a.simulation.sector_length}};
    j["gruppen"] = json::array();
    for (const GroupFamily& f : a.groups) {
        json groups = json::array();
        for (const GroupStat& g : f.groups) {
            groups.push_back({{"name", g.name}, {"zahlen", g.numbers}, {"anzahl", g.count}, {"erwartet", g.expected},
                              {"z", g.z}, {"p", g.p}});
        }
        j["gruppen"].push_back({{"name", f.name}, {"chiQuadrat", f.chi_square}, {"fg", f.df}, {"p", f.p}, {"gruppen", groups}});
    }
    j["wiederholungen"] = {{"paare", a.repeats.pairs}, {"anzahl", a.repeats.repeats}, {"erwartet", a.repeats.expected},
                           {"verhaeltnis", a.repeats.ratio}, {"z", a.repeats.z}, {"p", a.repeats.p}};
    json classes = json::array();
    // The bounds go out raw: an upper bound of 0 stands for "no upper bound", and "offen" marks
    // the censored class.
    for (const GapClass& c : a.gaps.classes) {
        classes.push_back({{"von", c.from}, {"bis", c.to}, {"offen", c.censored}, {"beobachtet", c.observed},
                           {"erwartet", c.expected}});
    }
    j["abstaende"] = {{"mittel", a.gaps.mean_gap}, {"chiQuadrat", a.gaps.chi_square}, {"fg", a.gaps.df},
                      {"p", a.gaps.p}, {"klassen", classes}};
    j["restanten"] = json::array();
    for (const SleeperWindow& s : a.sleepers) {
        j["restanten"].push_back({{"fenster", s.window}, {"fensterAnzahl", s.windows}, {"beobachtet", s.observed_mean},
                                  {"erwartet", s.expected}, {"streuung", s.spread}, {"standardfehler", s.standard_error},
                                  {"z", s.z}, {"p", s.p}, {"pHolm", s.p_holm}});
    }
    // The best number and the best sector share one shape, so a reader can treat both alike.
    auto playability = [](const Playability& p) {
        return json{{"sektor", p.sector},
                    {"zahlen", p.numbers},
                    {"anzahl", p.count},
                    {"coups", p.spins},
                    {"gewinnschwelle", p.break_even},
                    {"aPosteriori", p.posterior},
                    {"kandidaten", p.candidates},
                    {"noetig", p.required},
                    {"pSchwelle", p.tail_p},
                    {"pKorrigiert", p.p_corrected},
                    {"spielbar", p.playable},
                    {"satz", p.sentence}};
    };
    j["spielbar"] = {{"spielbar", a.spielbar.playable}, {"satz", a.spielbar.sentence},
                     {"zahl", playability(a.spielbar.number)}, {"sektor", playability(a.spielbar.sector)}};
    j["tests"] = json::array();
    for (const Verdict& v : a.verdicts) {
        j["tests"].push_back({{"test", v.test},
                              {"p", v.p},
                              {"pText", v.p_text},
                              {"pHolm", v.p_holm},
                              {"hinweis", v.evidence},
                              {"urteil", v.text}});
    }
    // Two verdicts side by side: the one-time test over all tests here, the anytime one under the
    // keys that begin with "jederzeit". The "gilt" texts tell a reader of the JSON which look at
    // the data each of them covers.
    j["auffaellig"] = a.uneven;
    j["gesamtP"] = a.overall_p;
    j["gesamturteil"] = a.overall;
    j["gesamturteilGilt"] = "einmal: für einen einzigen Blick auf genau diese Coups";
    j["jederzeitAuffaellig"] = a.anytime.uneven;
    j["jederzeitE"] = a.anytime.e;
    json families = json::array();
    for (const AnytimeFamily& f : a.anytime.families) families.push_back({{"name", f.name}, {"gewicht", f.weight}, {"e", f.e}});
    // The threshold comes from the constant, while the sentences of the report and the usage text
    // write the 20 out; a new value has to be carried over there.
    j["jederzeit"] = {{"gilt", "jederzeit: nach jedem Coup, wie oft man auch hinsieht"},
                      {"schwelle", kAnytimeThreshold},
                      {"familien", families},
                      {"staerkster", a.anytime.strongest},
                      {"urteil", a.anytime.text}};
    j["hinweis"] = a.few_spins_note;
    // Indents by two spaces and leaves umlauts as UTF-8. A title can be a file name with bytes
    // that are not valid UTF-8; the replace handler writes U+FFFD for them where dump would
    // otherwise throw. main.cpp puts its comma before the final newline, so that must remain the
    // last character.
    return j.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

// Leaves the list and the outer object open; the text is valid JSON only once JsonDocumentTail has
// closed both.
std::string JsonDocumentHead() {
    return "{\n  \"" + std::string(output::kFormatKey) + "\": " + std::to_string(output::kFormatVersion) +
           ",\n  \"programm\": \"tovelmark-analyse\",\n  \"auswertungen\": [\n";
}

std::string JsonDocumentTail() { return "  ]\n}\n"; }

// The names must keep the order of the fields in WriteCsv. Written once per table, however many
// permanences follow.
void WriteCsvHeader(std::string& out) { out += "Permanenz;Zahl;Anzahl;Erwartet;z;p;p Holm\n"; }

// Adds one row per number, each with the title in front, so that the rows of several permanences
// can be told apart in one table.
void WriteCsv(std::string& out, std::string_view title, const Analysis& a) {
    for (const NumberStat& s : a.numbers) {
        // The title is the only free text in a row and so the only field that may hold a
        // separator; the others are numbers formatted here.
        output::AppendCsvField(out, title);
        out += ';';  // in steps: GCC 12 warns falsely (-Wrestrict) about ";" + a temporary
        out += std::to_string(s.number) + ";" + std::to_string(s.count) + ";" + output::CsvDecimal(s.expected) + ";" +
               output::CsvDecimal(s.z) + ";" + output::CsvDecimal(s.p) + ";" + output::CsvDecimal(s.p_holm) + "\n";
    }
}

}  // namespace tovelmark::analysis
