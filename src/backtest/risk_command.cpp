/*
 * Plays a file to its end and then continues the resulting table many times on a simulated fair
 * wheel, reporting how those evenings end as German text, JSON or HTML. RunRisk checks the
 * arguments first and only then calls PlayFile, which reads the bytes under a size limit, parses
 * them and loads the actions into a new session. That session's app goes to risk::Simulate, and
 * the one Estimate it yields feeds Report, Json and risk::HtmlReport, so the formats agree on the
 * numbers. Unreadable input travels as InputError up to RunRisk, which turns it into a message and
 * status 2.
 */
#include "backtest/risk_command.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>

#include "app/main_window.h"
#include "backtest/sweep.h"
#include "backtest/thread_pool.h"
#include "output/html_report.h"
#include "output/json_format.h"
#include "output/sha256.h"
#include "platform/cli_messages.h"
#include "platform/line_input.h"
#include "platform/safe_echo.h"
#include "replay/replay.h"
#include "risk/html_report.h"
#include "risk/risk.h"
#include "session/script.h"

namespace tovelmark::backtest {

namespace {

// The largest file the mode plays, as the window's Strg+O.
constexpr std::int64_t kLargestFile = 200 * 1000 * 1000;
// Upper end of the range RunRisk accepts for --abende. The usage text spells out the same number,
// so the two have to change together.
constexpr std::size_t kMostEvenings = 1'000'000;

std::string Quoted(const std::string& path) { return "'" + SafeEcho(path, kArgumentEchoLimit) + "'"; }

// The file at `path` ("-": standard input, also a pipe or a FIFO), whole, at most kLargestFile bytes.
std::string ReadBoundedFile(const std::string& path) {
    // An optional, so that opening can fail inside the try block while the opened file outlives it
    // for the reading below.
    std::optional<InputFile> file;
    try {
        file.emplace(path);
    } catch (const InputOpenError& e) {
        // Rethrown as InputError, the type that RunRisk's handler turns into a message and status
        // 2.
        throw InputError(e.what());
    }
    const auto too_large = [&path] { return InputError(Quoted(path) + " ist größer als 200 MB"); };
    std::string bytes;
    std::istream& in = file->stream();
    char block[1 << 16];
    // A short last block makes read() fail although bytes arrived, so gcount() decides as well. A
    // file of 70,000 bytes comes as 65,536 bytes and then 4,464 with the stream already failed;
    // testing read() alone would lose those 4,464.
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        bytes.append(block, static_cast<std::size_t>(in.gcount()));
        // Checked block by block because a pipe has no size to ask for beforehand. At most one
        // block beyond the limit is held in memory, and a file of exactly 200,000,000 bytes still
        // passes.
        if (bytes.size() > static_cast<std::size_t>(kLargestFile)) throw too_large();
        if (!in) break;
    }
    // The normal end of a file sets only eof and fail. bad() means that reading itself broke, and
    // without this test the part read so far would be played as if it were the whole file.
    if (in.bad()) throw InputError("Lesefehler in " + Quoted(path));
    return bytes;
}

// Takes a fraction, not a percentage: 0.25 is formatted as 25 with one decimal place.
std::string GermanPercent(double share) { return risk::GermanDecimal(100 * share, 1) + " %"; }

// `text` right-aligned in `width` characters (counting the bytes of ASCII text).
std::string Right(std::string text, std::size_t width) {
    // A text that is already `width` or longer is returned uncut, so a large value shifts its line
    // instead of losing digits.
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

std::string ShareLine(const char* name, const risk::Share& s) {
    std::string line = name;
    // Pads the label to 16 bytes, but would also cut a longer one. The longest label in use, "
    // Verlustgrenze", has 15, and an umlaut in a label would count twice and shift the columns.
    line.resize(16, ' ');
    return line + Right(GermanPercent(s.share), 7) + "  (95 %: " + GermanPercent(s.low) + " bis " +
           GermanPercent(s.high) + ")  " + risk::GroupedText(s.count) + "\n";
}

// `text` broken at blanks into lines of at most 78 characters.
std::string Wrapped(const std::string& text) {
    constexpr std::size_t kWidth = 78;
    std::string out;
    std::size_t line = 0;  // characters on the current line
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        // Characters, not bytes: the continuation bytes of UTF-8 take no room.
        const auto width = static_cast<std::size_t>(std::count_if(
            word.begin(), word.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
        // The 1 is the blank before the word: after 70 characters a word of 7 still fits (70 + 1 +
        // 7 = 78), one of 8 starts a new line. A word longer than 78 is not broken, and because of
        // line > 0 it gets no empty line before it when it comes first.
        if (line > 0 && line + 1 + width > kWidth) {
            out += '\n';
            line = 0;
        } else if (line > 0) {
            out += ' ';
            ++line;
        }
        out += word;
        line += width;
        // Skips the blank. After the last word `end` is text.size(), so `at` lands one past the
        // end and the loop stops.
        at = end + 1;
    }
    return out + "\n";
}

// Builds the text report from top to bottom: the starting position, the three shares, the costs,
// then the final balances as a bar chart with one row per histogram bin.
std::string Report(const std::string& path, const risk::Estimate& e) {
    std::string text = "Risiko: " + SafeEcho(path, kArgumentEchoLimit) +
                       ", weiter auf einem fairen Kessel (pcg32, --seed " + std::to_string(e.seed) + ")\n";
    text += "Stand: Saldo " + risk::GroupedText(e.balance) + ", " + risk::GroupedText(e.coups_before) +
            " Coups seit dem letzten Reset\n";
    // Wrapped already ends its text with a line break, so the one added here makes a blank line.
    text += Wrapped(risk::EndsText(e)) + "\n";
    text += "Abende: " + risk::GroupedText(static_cast<std::int64_t>(e.evenings)) + "\n";
    text += ShareLine("  Ziel", e.won);
    text += ShareLine("  Verlustgrenze", e.lost);
    text += ShareLine("  offen", e.open);
    text += risk::CoupsText(e) + "\n";
    text += Wrapped(risk::CostText(e)) + "\nEndsaldo der Abende:\n";
    const risk::Histogram& h = e.final_balance;
    // The largest bin sets the scale of the bars. max_element on an empty range gives the end
    // iterator, which must not be dereferenced, hence the 0 for an empty histogram.
    const std::int64_t most = h.counts.empty() ? 0 : *std::max_element(h.counts.begin(), h.counts.end());
    constexpr std::int64_t kBar = 40;
    for (std::size_t i = 0; i < h.counts.size(); ++i) {
        // Bin i holds `width` whole balances from first + i · width on. With first = -200 and
        // width = 50, bin 3 runs from -50 to -1; at width 1 the row shows a single value instead
        // of a range.
        const std::int64_t from = h.first + static_cast<std::int64_t>(i) * h.width;
        std::string range = risk::GroupedText(from);
        if (h.width > 1) range += " bis " + risk::GroupedText(from + h.width - 1);
        std::string marks;
        // The upper end is exclusive, so neighbouring bins never both claim a value. A balance or
        // limit outside the histogram gets no mark, and several marks in one bin share one arrow.
        const auto in = [&](std::int64_t v) { return v >= from && v < from + h.width; };
        if (in(e.balance)) marks += " Saldo jetzt";
        if (e.stop_value && in(*e.stop_value)) marks += " Stoppwert";
        if (e.loss_limit && in(*e.loss_limit)) marks += " Verlustgrenze";
        // Padded by characters: a minus sign takes three bytes.
        const auto chars = static_cast<std::size_t>(std::count_if(
            range.begin(), range.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
        if (chars < 22) range.append(22 - chars, ' ');
        std::string count = risk::GroupedText(h.counts[i]);
        // The comparison comes first because size() is unsigned: 7 - 9 would wrap round to a huge
        // number of blanks.
        count.insert(0, count.size() < 7 ? 7 - count.size() : 0, ' ');
        // Rounded up, so that a bin with even one evening shows a bar. With most = 5000, a count
        // of 1 gives (40 + 4999) / 5000 = 1 mark, 2500 gives 20 and 5000 the full 40. The test for
        // 0 guards the division when no bin has an evening.
        const std::int64_t bar = most > 0 ? (h.counts[i] * kBar + most - 1) / most : 0;
        std::string bars;
        for (std::int64_t b = 0; b < bar; ++b) bars += "#";
        text += "  " + range + count + (bars.empty() ? "" : " " + bars) + (marks.empty() ? "" : "  <-" + marks) + "\n";
    }
    text += "\n" + Wrapped(risk::Sentence(e)) + "\n" + Wrapped(risk::StopExplanation());
    return text;
}

// Low bound first, both left as fractions and not multiplied by 100 as in the text report.
nlohmann::json Interval(const risk::Share& s) { return nlohmann::json::array({s.low, s.high}); }

std::string Json(const std::string& path, const risk::Estimate& e) {
    // ordered_json writes the keys in the order they are set below; plain json would sort them by
    // name.
    nlohmann::ordered_json j;
    j[std::string(output::kFormatKey)] = output::kFormatVersion;
    j["programm"] = "tovelmark-backtest";
    j["datei"] = SafeEcho(path);
    j["seed"] = e.seed;
    j["abende"] = e.evenings;
    j["abendlaenge"] = e.length;
    j["coupsGespielt"] = e.coups_before;
    j["saldo"] = e.balance;
    // A switched-off value is written as null, so the key is present in every output and "off"
    // stays distinct from a limit of 0. The next line does the same.
    j["stoppwert"] = e.stop_value ? nlohmann::json(*e.stop_value) : nlohmann::json(nullptr);
    j["verlustgrenze"] = e.loss_limit ? nlohmann::json(*e.loss_limit) : nlohmann::json(nullptr);
    j["schonBeendet"] = e.ended_already;
    j["anteilZiel"] = e.won.share;
    j["anteilZielKi"] = Interval(e.won);
    j["anteilVerlustgrenze"] = e.lost.share;
    j["anteilVerlustgrenzeKi"] = Interval(e.lost);
    j["anteilOffen"] = e.open.share;
    j["anteilOffenKi"] = Interval(e.open);
    j["abendeZiel"] = e.won.count;
    j["abendeVerlustgrenze"] = e.lost.count;
    j["abendeOffen"] = e.open.count;
    j["mittelCoups"] = e.mean_coups;
    j["medianCoups"] = e.median_coups;
    j["mittelNetto"] = e.mean_net;
    j["mittelNettoKi"] = nlohmann::json::array({e.net_low, e.net_high});
    j["nettoJe100Coups"] = e.net_per_100;
    j["mittelEinsatz"] = e.mean_staked;
    j["hausvorteilJeAbend"] = e.house_per_evening;
    j["hausvorteilJe100Coups"] = e.house_per_100;
    // The histogram as an object: bin i of "anzahl" starts at ab + i · breite, the same arithmetic
    // as the rows in Report.
    j["endsaldo"] = {
        {"ab", e.final_balance.first}, {"breite", e.final_balance.width}, {"anzahl", e.final_balance.counts}};
    j["satz"] = risk::Sentence(e);
    return j.dump(2) + "\n";
}

}  // namespace

// A raw string, printed with exactly these line breaks. The defaults and ranges in it are typed by
// hand and don't follow the constants used in RunRisk, so a change there needs one here.
const std::string_view kRiskUsage = R"(Aufruf: tovelmark-backtest --risiko DATEI [--verlustgrenze WERT] [--sitzung N]
                          [--seed S] [--abende K] [--threads N] [--json]
                          [--bericht DATEI.html [--ueberschreiben]]

Spielt DATEI (ein Journal, eine gespeicherte Sitzung, ein Skript oder eine
Permanenz) wie tovelmark-replay und wie Strg+O im Fenster, und spielt den Tisch
dann K-mal (10.000) auf einem fairen Kessel weiter, bis der Abend endet: die
Stoppregel greift (Ziel), ein Coup den Saldo unter die Verlustgrenze bringt
(Verlustgrenze) oder N Coups seit dem letzten Reset gespielt sind (offen). Jede
Fortsetzung ist eine Kopie des Tisches mit allen Einstellungen, Zählern,
Permanenzen und dem Satz auf dem Brett. Es sind dieselben Zahlen wie im Fenster
"Risiko" (Strg+R) für denselben Tisch und Seed.
  --risiko DATEI       der Tisch, der weitergespielt wird
  --verlustgrenze WERT Verlustgrenze für die Fortsetzungen, "aus" für keine (aus).
                       Sie gilt für die Abende ab dem Tisch, wie er jetzt steht:
                       liegt der Saldo jetzt darunter, ist der Abend schon zu
                       Ende; lag er früher einmal darunter und ist wieder
                       darüber, zählt das nicht (die Grenze wirkt nicht
                       rückwirkend)
  --sitzung N          Abendlänge in Coups seit dem letzten Reset, 1 bis 100.000 (300)
  --seed S             Seed des fairen Kessels (37); Abend k spielt Strom k
  --abende K           Zahl der Abende, 1 bis 1.000.000 (10.000)
  --threads N          Zahl der Threads (alle Kerne); die Zahlen hängen nicht davon ab
  --json               JSON statt des Berichts (anteilZiel, anteilVerlustgrenze,
                       anteilOffen als Anteile von 0 bis 1, abende, mittelNetto in
                       Stücken je Abend, dazu Intervalle, Coups und Endsaldo)
  --bericht DATEI.html zusätzlich ein Bericht als eine HTML-Datei zum Weitergeben
                       (die drei Anteile und der Endsaldo als Bilder; ohne Netz und
                       ohne Skript lesbar, druckbar); nur eine neue Datei, nie ein
                       Gerät, eine Pipe oder eine Verknüpfung; "-" schreibt ihn
                       statt des Berichts auf die Standardausgabe
  --ueberschreiben     mit --bericht: eine vorhandene Datei ersetzen
  -h, --help           diese Hilfe
Ausgabe: die drei Anteile mit 95-%-Intervall (Wilson), Mittel und Median der
Coups bis zum Ende, das Netto je Abend (mit 95-%-Intervall) und je 100 Coups
neben dem, was der Hausvorteil (1/37 der Einsätze) erwartet, die Verteilung des
Endsaldos und ein Satz, der alles zusammenfasst.
)";

// Looks at the raw arguments before any parsing, so "--risiko" selects the mode wherever it
// stands, even where it was meant as another option's value. "--risikox" doesn't match.
bool WantsRisk(const std::vector<std::string>& args) {
    return std::any_of(args.begin(), args.end(),
                       [](const std::string& a) { return a == "--risiko" || a.starts_with("--risiko="); });
}

std::unique_ptr<session::Session> PlayFile(const std::string& path) {
    // Receives the file's contents for the other overload and is dropped on return.
    std::string bytes;
    return PlayFile(path, bytes);
}

std::unique_ptr<session::Session> PlayFile(const std::string& path, std::string& bytes) {
    // Filled before the contents are checked, so the caller's `bytes` holds the file even if a
    // later step throws. If reading fails, it keeps its old value.
    bytes = ReadBoundedFile(path);
    // Searched over the string's full length, so a NUL byte at any position is found before the
    // parser sees the text.
    if (bytes.find('\0') != std::string::npos) {
        throw InputError(Quoted(path) + " ist eine Binärdatei, keine Aktionen und keine Permanenz");
    }
    session::Script script;
    try {
        // The script is read against a window built from the main design for this one call, not
        // against the session's window, which doesn't exist yet.
        script = session::ParseScript(bytes, Window(MainWindowDesign()));
    } catch (const session::ScriptError& e) {
        throw InputError(Quoted(path) + " " + e.what());
    }
    // The session asks this function for the date. It hands out the default of replay's options,
    // captured once, so every request gets the same answer.
    auto played = std::make_unique<session::Session>([date = replay::Options().date] { return date; }, nullptr);
    // Moves only the prelude out of `script`; its actions stay intact for Load below.
    played->SetPrelude(std::move(script.prelude));
    played->Activate();
    played->Load(script.actions);
    return played;
}

// Appends to `out` and `err` without clearing them. Besides 0 and 2 it returns 1, when the HTML
// report could not be written for a reason other than a refusal.
int RunRisk(const std::vector<std::string>& args, std::string& out, std::string& err) {
    const auto bad = [&err](const std::string& message) {
        err += "tovelmark-backtest: " + message + "\n";
        return 2;
    };
    CLI::App cli("tovelmark-backtest --risiko");
    // Called without a name, this removes CLI11's built-in help flag, which would end parsing with
    // an exception of its own and clash with the -h bound below.
    cli.set_help_flag();
    bool help = false;
    bool json = false;
    std::string path;
    // The limits and counts are read as text and converted later by cli::ReadInteger, which
    // supplies the range messages and lets --verlustgrenze take the word "aus". Only the seed is
    // converted by CLI11 itself.
    std::string loss_limit_text = "aus";
    std::string length_text = std::to_string(risk::kDefaultLength);
    std::string evenings_text = std::to_string(risk::kEvenings);
    std::string threads_text;
    std::uint64_t seed = wheel::FairWheel::kDefaultSeed;
    cli.add_flag("-h,--help", help);
    cli.add_flag("--json", json);
    cli.add_option("--risiko", path);
    cli.add_option("--verlustgrenze", loss_limit_text);
    cli.add_option("--sitzung", length_text);
    cli.add_option("--abende", evenings_text);
    cli.add_option("--threads", threads_text);
    cli.add_option("--seed", seed);
    std::string report_path;
    bool replace = false;
    cli.add_option("--bericht", report_path);
    cli.add_flag("--ueberschreiben", replace);
    // "--risiko --help" asks for this help, not for a table in a file named "--help".
    if (std::any_of(args.begin(), args.end(), [](const std::string& a) { return a == "-h" || a == "--help"; })) {
        out += kRiskUsage;
        return 0;
    }
    std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
    try {
        cli.parse(reversed);
    } catch (const CLI::ExtrasError& e) {
        // ExtrasError is a kind of ParseError, so its handler has to come first. The first
        // leftover decides the message: with a leading '-' it is an unknown option, otherwise a
        // surplus file, as b.txt in "--risiko a.txt b.txt".
        const std::vector<std::string> extras = cli.remaining();
        const std::string first = extras.empty() ? std::string() : extras.front();
        return bad(first.starts_with('-')
                       ? "--risiko nimmt die Option '" + SafeEcho(first, kArgumentEchoLimit) + "' nicht (siehe --help)"
                       : "--risiko nimmt eine Datei, '" + SafeEcho(first, kArgumentEchoLimit) + "' ist zu viel");
    } catch (const CLI::ParseError& e) {
        return bad(cli::GermanParseError(e) + " (siehe --help)");
    }
    // The scan above knows only the two exact words. A spelling such as "--help=true" gets as far
    // as the parser and is answered here.
    if (help) {
        out += kRiskUsage;
        return 0;
    }
    if (path.empty()) return bad("--risiko: kein Dateiname");
    // Asks whether the option was given, not whether its text is empty, so that --bericht with an
    // empty name is an error rather than no report.
    const bool report = cli.count("--bericht") > 0;
    if (report && report_path.empty()) return bad("--bericht: kein Dateiname");
    if (replace && !report) return bad("--ueberschreiben gehört zu --bericht");

    risk::Options options;
    options.seed = seed;
    // "aus" leaves options.loss_limit untouched. Any other text must be a whole number in the
    // 32-bit range, which keeps the cast below lossless.
    if (loss_limit_text != "aus") {
        const cli::IntegerReading limit = cli::ReadInteger(loss_limit_text, INT32_MIN, INT32_MAX);
        if (!limit.value) return bad("--verlustgrenze: " + limit.problem + " (oder \"aus\")");
        options.loss_limit = static_cast<std::int32_t>(*limit.value);
    }
    const cli::IntegerReading length = cli::ReadInteger(length_text, 1, risk::kLongestLength);
    if (!length.value) return bad("--sitzung: " + length.problem);
    options.length = *length.value;
    const cli::IntegerReading evenings = cli::ReadInteger(evenings_text, 1, kMostEvenings);
    if (!evenings.value) return bad("--abende: " + evenings.problem);
    options.evenings = static_cast<std::size_t>(*evenings.value);
    // The machine's own number stands unless --threads gives another; an empty text counts as not
    // given.
    options.threads = MachineThreads();
    if (!threads_text.empty()) {
        const cli::IntegerReading threads = cli::ReadInteger(threads_text, 1, kMostThreads);
        if (!threads.value) return bad("--threads: " + threads.problem);
        options.threads = static_cast<unsigned>(*threads.value);
    }
    options.first_estimate = 0;

    try {
        std::string bytes;
        const std::unique_ptr<session::Session> played = PlayFile(path, bytes);
        const std::optional<risk::Estimate> e = risk::Simulate(played->app(), options);
        if (report) {
            // The checksum is taken from the very bytes that were played. A second read could find
            // a changed file, and standard input can't be read twice.
            const risk::ReportContext context{SafeEcho(path, kArgumentEchoLimit), output::Sha256Hex(bytes),
                                              "tovelmark-backtest 0.1.0", output::html::Now()};
            const std::string html = risk::HtmlReport(*e, context);
            // With "-" the HTML takes the place of the text or JSON in `out`. Returning here keeps
            // the two from being mixed, so --json has no effect in this case.
            if (report_path == "-") {
                out += html;
                return 0;
            }
            // WriteWholeFile returns a value only on failure. After a success control runs on, and
            // the text or JSON follows in addition to the file.
            if (const std::optional<FileWriteFailure> failure =
                    WriteWholeFile(report_path, html, replace ? Existing::Replace : Existing::Refuse)) {
                // The hint about --ueberschreiben is added only for a file that exists already,
                // not for other refusals. It is recognised by the end of the message, so a new
                // wording there would silently drop the hint.
                err += "tovelmark-backtest: " + failure->message +
                       (failure->refused && !replace && failure->message.ends_with(" gibt es schon")
                            ? " (--ueberschreiben ersetzt sie)\n"
                            : "\n");
                return failure->refused ? 2 : 1;
            }
        }
        out += json ? Json(path, *e) : Report(path, *e);
        return 0;
    } catch (const InputError& e) {
        // The messages thrown below PlayFile already name the file, so nothing is added.
        return bad(e.what());
    } catch (const risk::TableError& e) {
        return bad("der Tisch aus " + Quoted(path) + " spielt keinen Coup: " + SafeMessage(e.what()));
    }
}

}  // namespace tovelmark::backtest
