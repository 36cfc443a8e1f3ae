// tovelmark-backtest: plays recorded permanences through the table for every combination of a
// grid of settings, in parallel, and ranks the runs.
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "backtest/csv_reader.h"
#include "backtest/csv_writer.h"
#include "backtest/grid.h"
#include "backtest/html_report.h"
#include "backtest/json_writer.h"
#include "backtest/kept_grid.h"
#include "backtest/result.h"
#include "backtest/risk_command.h"
#include "backtest/run_sweep.h"
#include "backtest/sweep.h"
#include "backtest/table_writer.h"
#include "backtest/thread_pool.h"
#include "output/delivery.h"
#include "output/german_number.h"
#include "output/html_report.h"
#include "output/sha256.h"
#include "platform/cli_messages.h"
#include "platform/cli_program.h"
#include "platform/line_input.h"
#include "platform/safe_echo.h"
#include "wheel/fair_wheel.h"

namespace {

using namespace tovelmark::backtest;
using tovelmark::kArgumentEchoLimit;
using tovelmark::SafeEcho;

// The help text names the same three statuses: 1 for output that could not be written, 2 for a
// call or an input that is refused.
constexpr int kExitOk = 0;
constexpr int kExitWriteError = 1;
constexpr int kExitBadInput = 2;
constexpr std::string_view kName = "tovelmark-backtest: ";
// Also the program's line in the HTML report, so the report and --version agree.
constexpr std::string_view kVersion = "tovelmark-backtest 0.1.0";

// The text restates values that the code holds elsewhere, such as the highest R, the defaults and
// the exit statuses, so a change there has to be made here too.
constexpr std::string_view kUsage = R"(Aufruf: tovelmark-backtest [OPTIONEN] DATEI...
       tovelmark-backtest [OPTIONEN] --zufall N [--seed S] [DATEI...]
       tovelmark-backtest --zufall N [--seed S] --schreibe DATEI [--ueberschreiben]
       tovelmark-backtest --merge [--csv | --json] [--sortierung SPALTE] CSV...
       tovelmark-backtest --risiko DATEI [--verlustgrenze WERT] [--sitzung N] [--seed S]
                          [--abende K] [--json] [--bericht DATEI.html]
                          (siehe tovelmark-backtest --risiko --help)

Spielt aufgezeichnete Permanenzen (eine Zahl von 0 bis 36 je Zeile; leere Zeilen und
Zeilen mit "#" am Anfang zählen nicht; eine gespeicherte Sitzung oder ein Journal des
Fensters gibt die Zahlen ihrer Coups, ihre Einstellungen und Klicks gelten nicht,
sondern die des Rasters; "-" ist die Standardeingabe) für jede
Kombination der angegebenen Einstellungen durch den Tisch: jeder Lauf beginnt mit
einem frisch geöffneten Fenster mit diesen Einstellungen und spielt alle DATEIen
der Reihe nach, jede nach einem Klick auf "Reset", auch die erste. So hängt, was
eine Datei beiträgt, nicht von ihrem Platz ab. Der Drawdown gilt für das Netto
aller Dateien zusammen, als eine Kasse. Die Läufe laufen parallel auf allen
Kernen; die Ausgabe hängt nicht von deren Zahl ab.

Einstellungen (LISTE: Werte und Bereiche A..B oder A..B:SCHRITT, durch Kommas
getrennt; ohne Angabe gilt der Standardwert des Fensters, in Klammern):
  --einstellungen      von den Einstellungen ausgehen, die das Fenster behält
                       (~/.config/tovelmark/tovelmark.conf): Spielstart, Spielende,
                       Vergleiche, Satz, erwartete Restanten und, wenn eingeschaltet,
                       die Verlustgrenze (wie --verlustgrenze) und die Abendlänge
                       (wie --sitzung N); die Optionen unten ersetzen davon, was
                       sie angeben. Der Stoppwert gehört nicht dazu.
  --spielstart LISTE   Spielstart (2)
  --spielende LISTE    Spielende (37)
  --stop LISTE         Stoppwert von "mit Stop bei", "aus" für abgeschaltet (1159)
  --verlustgrenze LISTE
                       Verlustgrenze: sobald ein Coup den Saldo unter diesen Wert
                       bringt, setzt das Fenster bis zum nächsten Reset nichts mehr,
                       wie mit der Verlustgrenze der Einstellungen; "aus" für keine (aus)
  --vergleich LISTE    Teilmengen von gleich, größer, kleiner, mit "+" verbunden,
                       "keiner" oder "alle" für alle acht (gleich)
  --satz LISTE         restanten, favoriten oder beide (favoriten)
  --erwartung LISTE    Tabelle der erwarteten Restanten: standard, theorie
                       (37 · (36/37)^W gerundet) oder eine DATEI mit 37 Zahlen (standard)
  --sitzung LISTE      wie ein Abend endet (300, oder mit --einstellungen die
                       Abendlänge, die das Fenster behält): eine Zahl N beendet
                       einen Abend gewonnen direkt nach dem Coup, mit dem die
                       Stoppregel greift, verloren direkt nach dem Coup, der den
                       Saldo unter die Verlustgrenze bringt (gewonnen, wenn
                       beides), sonst offen nach N Coups; dann "Reset", und der
                       nächste Spin derselben Datei beginnt den nächsten Abend.
                       "regel": ebenso, aber ohne Länge (ein Abend ohne Ziel kann
                       bis zum Dateiende dauern). "datei": jede Datei ist ein
                       Abend, ohne Reset (so spielt das Fenster). Ein vom
                       Dateiende abgeschnittener Abend ist offen.

Fairer Kessel (pcg32 mit unverzerrter Ziehung: gleicher Seed, gleiche Spins auf
jedem Rechner, in jedem Thread und jedem Teil von --shard):
  --zufall N           N Spins eines fairen Kessels statt oder nach den DATEIen
  --seed S             Seed des Zufallsgenerators (37); wird immer mit ausgegeben
  --schreibe DATEI     die N Spins von --zufall in DATEI schreiben (für
                       tovelmark-replay und Strg+O im Fenster), nichts weiter; "-"
                       schreibt sie auf die Standardausgabe. Geschrieben wird nur
                       eine neue Datei: ein Gerät, eine Pipe, ein Socket, ein
                       Verzeichnis oder eine symbolische Verknüpfung wird nie ersetzt
  --ueberschreiben     mit --schreibe: eine vorhandene Datei ersetzen (sie behält
                       ihre Rechte und ihren Eigentümer)
  --zufallsbasis R     jede Einstellung zusätzlich auf R fairen Permanenzen derselben
                       Längen spielen; "Basis p" ist der Anteil (mit dem echten Lauf)
                       der fairen Läufe mit mindestens so hohem Netto, (1 + #≥)/(R + 1).
                       Kostet R-mal die Zeit des Rasters: etwa 3 M Spins·Läufe je
                       Sekunde und Kern, bei 100 Einstellungen auf 4 M Spins und
                       R = 19 also gut 20 Minuten auf 2 Kernen (R bis 1.000.000).

Ausgabe:
  --sortierung SPALTE  evidenz, netto, rendite, ki-unten, drawdown, serie oder lauf
                       (evidenz: nur nach dem Urteil: erst die signifikanten Läufe,
                       dann die übrigen mit Einsatz, dann die ohne; je Stufe nach E)
  --breit              die ganze Tabelle mit allen Zahlen je Lauf (über 300 Zeichen
                       breit); ohne: Rang, die Einstellung in kurzen Worten, Abende,
                       Anteil gewonnen mit 95-%-KI, Netto je Abend und je 1.000 Coups,
                       E und Urteil (höchstens etwa 100 Zeichen)
  --spalten LISTE      nur diese Spalten, in dieser Reihenfolge: rang, lauf,
                       einstellung, spielstart, spielende, stop, verlustgrenze,
                       vergleich, satz, erwartung, sitzung, coups, einsatz, netto,
                       rendite, drawdown, serie, p, basis-p, abende, gewonnen,
                       netto-abend, netto-1000, e, urteil
  --csv                CSV (Semikolon, Dezimalkomma, UTF-8) statt der Tabelle
  --json               JSON statt der Tabelle (mit "format": 1, den Eingaben, dem
                       Seed und der Zusammenfassung)
  --ausgabe DATEI      das Ergebnis in DATEI schreiben statt auf die Standardausgabe,
                       ganz oder gar nicht; nur eine neue Datei: ein Gerät, eine
                       Pipe, ein Verzeichnis oder eine symbolische Verknüpfung wird
                       nie ersetzt ("-": die Standardausgabe)
  --bericht DATEI.html zusätzlich ein Bericht als eine HTML-Datei zum Weitergeben:
                       Eingaben, der Satz unter der Tabelle, Anteil gewonnener Abende
                       je Einstellung, Nettos der Abende, Netto und E über die Coups
                       der besten Einstellungen, die Tabelle; ohne Netz und ohne
                       Skript lesbar, auf dem Telefon und gedruckt; wie --ausgabe
                       geschrieben; "-" schreibt ihn statt des Ergebnisses auf die
                       Standardausgabe
  --ueberschreiben     mit --ausgabe oder --bericht: eine vorhandene Datei ersetzen
  --threads N          Zahl der Threads (alle Kerne)
  --shard K/N          nur den K-ten von N gleichen Teilen des Rasters rechnen (mit
                       --zufallsbasis: der Paare aus Lauf und fairem Lauf, so verteilt
                       sich auch eine einzige Einstellung auf alle Teile); --merge
                       führt die CSVs der Teile zum ganzen Ergebnis zusammen
  --merge              die angegebenen CSVs von tovelmark-backtest zusammenführen
                       (die Zählungen der fairen Läufe eines Laufs aus mehreren
                       Teilen addiert), Urteil und Holm über das ganze Raster neu
                       rechnen und neu ordnen (Dezimalkomma, auch der Punkt älterer
                       Dateien)
  -h, --help           diese Hilfe
  --version            Version ausgeben

Je Lauf: Coups, Coups mit Einsatz, Stücke Einsatz und Gewinn, Netto, Rendite je
Stück Einsatz mit "95-%-KI" (KI: Konfidenzintervall; Score-Intervall, nie unter
-100 %, enthält stets die Rendite), "HV?" (ja, wenn der Hausvorteil -1/37 = -2,70 %
in diesem KI liegt; aus der Normalnäherung, kann bei kurzen Läufen vom exakten p
abweichen), z und zweiseitiges p (bis 2.000 Coups mit Einsatz exakt, darüber
normal genähert), p Holm, E und Sig. (das Urteil), Drawdown (größter Rückgang vom
Höchststand), Serie (längste Folge gesetzter Coups ohne Gewinn), Stopps (wie oft
die Stoppregel griff), G-Stopps (wie oft die Verlustgrenze erreicht wurde), dann
je Abend: Zahl, gewonnen/verloren/offen, Anteil gewonnen mit 95-%-KI (Wilson),
Netto je Abend mit 95-%-KI, Median, 5-%- und 95-%-Punkt der Nettos der Abende,
Coups je Abend; mit --zufallsbasis auch Anteil gewonnen und Netto je Abend
auf dem fairen Kessel. (Die Spalten der CSV und die Schlüssel des JSON heißen
weiter "Sitzung…" bzw. "sitzung…", damit Leser älterer Dateien sie finden.)

Welche Zahl was belegt:
  E, Sig.    das Urteil. E ist das Vermögen eines Wettenden, der vor jedem Coup
             einen Anteil seines Vermögens zu fairen Quoten auf die Zahlen des
             Laufs setzt; den Anteil richtet er nach seinem Vermögen, dem Ziel
             m/5 % und dem, was vom Lauf nach der Länge der DATEIen noch bleibt
             (je Stück Einsatz gleich viel je erwartetem Treffer; nahe am Ziel
             weniger, gegen Ende weit darunter mehr).
             E ist sein Vermögen am Ende des Laufs, oder m/5 %, wenn
             es diesen Wert unterwegs erreicht hat (dann hört er auf zu setzen).
             Auf einem fairen Kessel ist E im Mittel höchstens 1, unter jeder
             Stoppregel, Verlustgrenze und Abendregel, ob sie griff oder nicht.
             Sig. = ja, wenn der Lauf am Ende besser als der Hausvorteil steht
             und e-BH über die m Läufe des ganzen Rasters (auch nach --merge)
             ihn zu 5 % annimmt: allein ab E ≥ 20, der beste ab E ≥ m/5 %.
             Auf einem fairen Kessel nennt das Raster so höchstens in 5 % der
             Fälle irgendeinen Lauf signifikant.
  z, p, KI   gelten nur für Einstellungen ohne Stoppregel und ohne Verlustgrenze
             (feste Länge); sonst sind sie verzerrt, ob die Regel griff oder nicht,
             und mit * markiert. p Holm: Holm über diese Läufe.
  Basis p    (mit --zufallsbasis) gilt für jede Regel.
Unter der Tabelle: für die beste und die schlechteste Einstellung, an wie vielen
Abenden sie am Ziel enden (mit dem Anteil des fairen Kessels, wenn gespielt) und
was ein Abend kostet; dann, ob eine Einstellung nachweislich besser als der
Hausvorteil ist (gleiche Ergebnisse zählen einmal), und z und p dort, wo sie
gelten (gezählt nur Läufe besser als der Hausvorteil). Auf einem Terminal zeigt
die Standardfehlerausgabe den Fortschritt.

Rückgabewert: 0 bei Erfolg; 1 bei einem Schreibfehler der Ausgabe oder der Datei
von --schreibe (etwa voller Datenträger; es bleibt nichts zurück); 2 bei falschem
Aufruf, unlesbarer oder zu großer Datei, einer Zeile, die kein Spin ist, leerem
Raster, falschem --shard oder einem Ziel von --schreibe, das nicht ersetzt wird,
bevor ein Lauf beginnt.
)";

// Returning the status lets a check end in a single statement, also in the functions that return
// std::optional<int>, where a value means that the call is over.
int BadInput(std::string_view message) {
    std::cerr << kName << message << '\n';
    return kExitBadInput;
}

// A failed write to standard output, say to a full disk behind a redirection, ends in status 1.
int Emit(const std::string& text) { return tovelmark::cli::WriteOut(kName, text) ? kExitOk : kExitWriteError; }

enum class Output { Table, Csv, Json };

// Where the result goes: standard output, or the file of --ausgabe.
struct Destination {
    // "-" stands for standard output, here and in the path of the report.
    std::string path = "-";
    // An existing file is refused until CheckOptions sees --ueberschreiben. Write uses this one
    // choice for the result and for the report.
    tovelmark::Existing existing = tovelmark::Existing::Refuse;
};

// The line about the fair wheel under the table (on standard error with --csv and --json): its
// seed, the spins of --zufall and R of --zufallsbasis, and whether R can pass at all. The smallest
// "Basis p" is 1/(R + 1); a pass after Bonferroni over the m runs of the grid needs p < 5 %/m, so
// R + 1 > 20·m.
std::string FairWheelNote(std::uint64_t seed, std::optional<std::uint64_t> random_spins, std::uint64_t replicates,
                          std::uint64_t grid_runs) {
    // Each line ends in a line feed. Sweep appends another line directly behind, and NoteOnStderr
    // prints only what a line feed closes.
    std::string note = "Fairer Kessel: pcg32, --seed " + std::to_string(seed) +
                       (random_spins ? ", --zufall " + std::to_string(*random_spins) + " Spins" : "") +
                       (replicates > 0 ? ", --zufallsbasis " + std::to_string(replicates) : "") + "\n";
    // For 100 runs this is 2000. R = 1999 gives a smallest "Basis p" of 1/2000, exactly 5 %/100
    // and so not below it: the warning is added. R = 2000 gives 1/2001 and passes. R = 0 means no
    // baseline, so there is nothing to warn about.
    const std::uint64_t needed = 20 * grid_runs;  // R + 1 must exceed it
    if (replicates > 0 && replicates + 1 <= needed) {
        const auto n = [](std::uint64_t v) { return tovelmark::output::GroupedText(static_cast<std::int64_t>(v)); };
        note += "--zufallsbasis " + n(replicates) +
                " ist für dieses Raster zu klein: „Basis p“ ist nie kleiner als 1/" + n(replicates + 1) +
                ", nach Bonferroni über " + n(grid_runs) + (grid_runs == 1 ? " Lauf" : " Läufe") +
                " bestünde erst p < 5 %/" + n(grid_runs) + "; dafür braucht es R ≥ " + n(needed) + "\n";
    }
    return note;
}

// Writes the note line by line on standard error, each after the program's name.
void NoteOnStderr(const std::string& note) {
    // The piece printed includes its line feed, so a note of two lines gives two prefixed lines
    // and an empty note prints nothing.
    for (std::size_t begin = 0, end; (end = note.find('\n', begin)) != std::string::npos; begin = end + 1) {
        std::cerr << kName << std::string_view(note).substr(begin, end + 1 - begin);
    }
}

// The HTML report of --bericht: where it goes, and what it says beyond the rows.
struct ReportRequest {
    // Unset without --bericht, which is how Write knows that no report is wanted.
    std::optional<std::string> path;
    // Filled in two steps: CheckOptions sets the program, date and settings, and Sweep adds the
    // checksums once the permanences are read. After a merge the checksums stay empty.
    ReportContext context;
    // Plays the runs the plots follow, once the rows are ranked; none after --merge.
    std::function<ReportCurves(const std::vector<Row>&)> curves;
};

// The command line: the options as given, and what the checks made of them.
struct Options {
    bool csv = false;
    bool json = false;
    bool merge = false;
    bool kept_settings = false;
    std::string sort = "evidenz";
    // 1/1 is the whole grid as one part, so Sweep parses a shard in every case and needs no branch
    // for a call without --shard.
    std::string shard_text = "1/1";
    // Kept as text until CheckOptions reads it against its bounds; the checked number goes to
    // `threads`.
    std::string threads_text;
    std::vector<std::string> files;
    // The lists of the grid stay text until BuildGrid parses them, after the kept settings are
    // loaded, because each list given replaces theirs.
    std::string starts;
    std::string ends;
    std::string stops;
    std::string loss_limits;
    std::string gates;
    std::string placements;
    std::string expected;
    std::string sessions;
    // 0 stands both for a missing option and for a given 0; `random` tells the two apart.
    std::uint64_t random_spins = 0;
    // One seed serves the --zufall permanence and the fair runs of --zufallsbasis, so it matters
    // even when --zufall is not given.
    std::uint64_t seed = tovelmark::wheel::FairWheel::kDefaultSeed;
    std::uint64_t replicates = 0;
    std::string write_path;
    bool replace = false;
    bool wide = false;
    std::string columns_text;
    std::string report_path;
    // The options given, by their long names ("--stop"), whatever their values; whether one of
    // the grid's settings is among them.
    std::set<std::string, std::less<>> given;
    // Used by Merge to refuse grid settings, since the rows of the CSVs already carry theirs.
    bool grid_given = false;
    // The name needs its dashes: Given("--stop") works, while Given("stop") is false without any
    // complaint. The transparent comparison of the set allows the look-up without building a
    // string.
    bool Given(std::string_view name) const { return given.contains(name); }

    // Checked.
    SortKey key = SortKey::Evidence;
    Output output = Output::Table;
    bool random = false;  // --zufall
    TableColumns columns;
    Destination destination;
    ReportRequest report;
    // 0 until CheckOptions sets it to the machine's count or to the number given, so it has to run
    // before a sweep.
    unsigned threads = 0;
};

// Ranks the rows: the verdict over the whole grid, then the order of --sortierung.
void Judge(std::vector<Row>& rows, SortKey key) {
    // The verdicts must stand before the ranking: sorted by "evidenz", significant runs come
    // first, so Rank would otherwise order by verdicts that are not there yet.
    AdjustHolm(rows);
    Rank(rows, key);
}

// Writes the judged rows as the options ask. `note`: a line for the end of the table; `inputs`:
// what the JSON names as the result's inputs. With a report to standard output the result goes
// nowhere else unless --ausgabe names a file.
int Write(const std::vector<Row>& rows, const Options& options, const ResultInputs& inputs, const ReportRequest& report,
          const std::string& note) {
    const Destination& destination = options.destination;
    if (report.path) {
        std::string html;
        // The curves are made only now because they follow the best rows of the finished ranking.
        // After a merge there is no function to call, and the report gets a null pointer in place
        // of empty curves.
        const ReportCurves curves = report.curves ? report.curves(rows) : ReportCurves{};
        WriteHtmlReport(html, rows, inputs, report.context, report.curves ? &curves : nullptr);
        const int status = tovelmark::output::Deliver(kName, *report.path, html, destination.existing);
        // The report goes out first, and if that fails the result is not written either. With both
        // paths "-" one stream would carry HTML and then the result, so only the report is
        // written. "--bericht - --ausgabe x.csv" still writes both.
        if (status != kExitOk || (*report.path == "-" && destination.path == "-")) return status;
    }
    std::string text;
    switch (options.output) {
        case Output::Table:
            WriteTable(text, rows, options.columns);
            // Only the table carries the note. For CSV and JSON the callers have put it on
            // standard error, so that a program reading the output meets nothing but the format it
            // expects.
            text += note;
            break;
        case Output::Csv: WriteCsv(text, rows); break;
        case Output::Json: WriteJson(text, rows, inputs); break;
    }
    // The text is complete before it is handed over, so an exception while it is being built
    // leaves no half-written result behind.
    return tovelmark::output::Deliver(kName, destination.path, text, destination.existing);
}

// The context of a report: this program, now, and the options as given (the files are listed
// with their spins and checksums apart).
ReportContext ReportContextFor(int argc, char** argv, const std::vector<std::string>& files) {
    ReportContext context;
    context.program = std::string(kVersion);
    context.date = tovelmark::output::html::Now();
    // Starts behind the program's name and joins the rest with single spaces: the arguments
    // --stop, aus,1159 and spins.txt, with spins.txt as the file, give "--stop aus,1159".
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (std::find(files.begin(), files.end(), arg) != files.end()) continue;
        context.settings += (context.settings.empty() ? "" : " ") + arg;
    }
    return context;
}

// ParseOptions checks both bounds, so they hold for --schreibe as well as for a sweep, before any
// spin is drawn.
constexpr std::uint64_t kMaxRandomSpins = 100'000'000;
constexpr std::uint64_t kMaxReplicates = 1'000'000;

// Writes `count` spins of the --zufall permanence of `seed` to `path` ("-": standard output); an
// existing file only when `replace`.
int WriteRandom(const std::string& path, std::uint64_t seed, std::uint64_t count, bool replace) {
    // main comes here whenever --schreibe was given, even with an empty value, so the empty name
    // is refused at this point.
    if (path.empty()) return BadInput("--schreibe: kein Dateiname");
    // Seed, stream and count are the ones ReadInputs uses, so the file holds the very spins that a
    // sweep with the same --zufall and --seed plays.
    const Permanence permanence = FairPermanence(seed, kRandomStream, count);
    if (path == "-") return Emit(PermanenceText(permanence));
    try {
        WritePermanence(path, permanence, replace ? tovelmark::Existing::Replace : tovelmark::Existing::Refuse);
    } catch (const WriteError& e) {
        std::cerr << kName << e.what();
        // The hint is added only where the option would help: the target exists already and
        // replacing was not asked for. The case is recognised by the end of the message, so a
        // change to the wording of WriteError needs the same change here.
        if (e.refused && !replace && std::string_view(e.what()).ends_with(" gibt es schon")) {
            std::cerr << " (--ueberschreiben ersetzt sie)";
        }
        std::cerr << '\n';
        // A target that is refused counts as a wrong call and gives 2; a failure during the
        // writing gives 1.
        return e.refused ? kExitBadInput : kExitWriteError;
    }
    // The confirmation names the count and the seed, which is what a reader needs to make the same
    // spins again.
    std::cerr << kName << count << " Spins (pcg32, --seed " << seed << ") nach '" << SafeEcho(path, kArgumentEchoLimit)
              << "' geschrieben\n";
    return kExitOk;
}

// Rounds to whole seconds and lets the minutes run past an hour: 59.6 gives "1:00", 3725 gives
// "62:05". The half added before the cast rounds properly only for values from 0 up, which the
// caller's max ensures.
std::string Duration(double seconds) {
    const auto s = static_cast<long long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    return text;
}

// Reads the command line into `o`: the values, the options given, and the first checks (the
// output form, the sort key, the bounds of the fair wheel). Returns the exit status when the
// call is done: refused, or its help or version written.
std::optional<int> ParseOptions(int argc, char** argv, Options& o) {
    // The parser is bound to the fields of `o` and writes into them directly; an option that is
    // not given leaves the default there.
    tovelmark::cli::Program program("tovelmark-backtest", kUsage, kVersion);
    CLI::App& cli = program.Parser();
    cli.add_flag("--csv", o.csv);
    cli.add_flag("--json", o.json);
    cli.add_flag("--merge", o.merge);
    cli.add_flag("--einstellungen", o.kept_settings);
    cli.add_option("--sortierung", o.sort);
    cli.add_option("--shard", o.shard_text);
    cli.add_option("--threads", o.threads_text);
    // The pointers are kept so that grid_given can be worked out after parsing. A new grid option
    // belongs in this list too, or --merge would accept it and ignore it.
    CLI::Option* grid_options[] = {
        cli.add_option("--spielstart", o.starts),
        cli.add_option("--spielende", o.ends),
        cli.add_option("--stop", o.stops),
        cli.add_option("--vergleich", o.gates),
        cli.add_option("--satz", o.placements),
        cli.add_option("--erwartung", o.expected),
        cli.add_option("--verlustgrenze", o.loss_limits),
        cli.add_option("--sitzung", o.sessions),
    };
    cli.add_option("--zufall", o.random_spins);
    cli.add_option("--seed", o.seed);
    cli.add_option("--zufallsbasis", o.replicates);
    cli.add_option("--schreibe", o.write_path);
    cli.add_flag("--ueberschreiben", o.replace);
    cli.add_option("--ausgabe", o.destination.path);
    cli.add_option("--bericht", o.report_path);
    cli.add_flag("--breit", o.wide);
    cli.add_option("--spalten", o.columns_text);
    cli.add_option("DATEI", o.files);
    if (const std::optional<int> done = program.Parse(argc, argv, o.files)) return *done;
    for (const CLI::Option* option : cli.get_options()) {
        // Presence is recorded apart from the value, so an option given its own default still
        // counts as given. The positional DATEI has no long name and is skipped; front() on its
        // empty list would be undefined.
        if (option->count() > 0 && !option->get_lnames().empty()) o.given.insert("--" + option->get_lnames().front());
    }
    for (const CLI::Option* option : grid_options) o.grid_given = o.grid_given || option->count() > 0;

    if (o.csv && o.json) return BadInput("--csv und --json schließen einander aus");
    const auto key = ParseSortKey(o.sort);
    if (!key)
        return BadInput("--sortierung: '" + SafeEcho(o.sort, kArgumentEchoLimit) + "' ist keine von " +
                        std::string(kSortKeyNames));
    o.key = *key;
    // Both flags together were refused above, so the order of the two tests decides nothing.
    o.output = o.csv ? Output::Csv : o.json ? Output::Json : Output::Table;
    o.random = o.Given("--zufall");
    // 0 is refused only when the option was given, because it is also the value of a call without
    // --zufall.
    if (o.random && o.random_spins == 0) return BadInput("--zufall: mindestens 1 Spin");
    if (o.random_spins > kMaxRandomSpins) return BadInput("--zufall: höchstens 100.000.000 Spins");
    if (o.replicates > kMaxReplicates) return BadInput("--zufallsbasis: höchstens 1.000.000");
    return std::nullopt;
}

// The checks of a sweep's or a merge's options: where the result and the report go, the columns
// of the table, what --merge takes, the files and the threads. Returns the exit status when the
// call is refused.
std::optional<int> CheckOptions(int argc, char** argv, Options& o) {
    // main has dealt with --schreibe before this check, so at this point only the two other output
    // options can give --ueberschreiben a meaning.
    if (o.replace && !o.Given("--ausgabe") && !o.Given("--bericht")) {
        return BadInput("--ueberschreiben gehört zu --schreibe, --ausgabe oder --bericht");
    }
    if (o.Given("--bericht")) {
        if (o.report_path.empty()) return BadInput("--bericht: kein Dateiname");
        o.report.path = o.report_path;
        o.report.context = ReportContextFor(argc, argv, o.files);
    }
    // The path starts as "-", so an empty one can only have come from --ausgabe itself.
    if (o.destination.path.empty()) return BadInput("--ausgabe: kein Dateiname");
    if (o.replace) o.destination.existing = tovelmark::Existing::Replace;
    if (o.wide && o.Given("--spalten")) return BadInput("--breit und --spalten schließen einander aus");
    if (o.output != Output::Table && (o.wide || o.Given("--spalten"))) {
        return BadInput("--breit und --spalten gelten nur für die Tabelle, nicht für --csv oder --json");
    }
    // A choice by --spalten replaces this one below; since --breit and --spalten exclude each
    // other, at most one of them takes effect.
    o.columns = o.wide ? WideColumns() : NarrowColumns();
    if (o.Given("--spalten")) {
        std::string problem;
        const std::optional<TableColumns> chosen = ParseColumns(o.columns_text, problem);
        if (!chosen) return BadInput("--spalten: " + problem);
        o.columns = *chosen;
    }
    // A merge takes the seed, the spins and the number of replicates from the rows, so options
    // that could contradict them are refused.
    if (o.merge && (o.random || o.Given("--zufallsbasis") || o.Given("--seed"))) {
        return BadInput("--merge nimmt kein --zufall, --zufallsbasis oder --seed");
    }
    // --zufall alone is input enough for a sweep. For a merge it was refused just above, so a
    // merge that reaches this test without files is turned away too.
    if (o.files.empty() && !o.random) {
        return BadInput(o.merge ? "keine CSV-Datei angegeben" : "keine Permanenzdatei angegeben");
    }
    o.threads = MachineThreads();
    if (o.Given("--threads")) {
        // The range starts at 1: --threads 0 is refused and does not fall back to the machine's
        // count.
        const tovelmark::cli::IntegerReading n = tovelmark::cli::ReadInteger(o.threads_text, 1, kMostThreads);
        if (!n.value) return BadInput("--threads: " + n.problem);
        o.threads = static_cast<unsigned>(*n.value);
    }
    return std::nullopt;
}

// Reads the rows of the result CSVs `files` in their order. Returns the exit status when a file
// cannot be opened; a line that is no row throws InputError.
std::optional<int> ReadResults(const std::vector<std::string>& files, std::vector<Row>& rows) {
    for (const std::string& path : files) {
        // The optional lets the file be opened inside the try and read after it. Only a failure to
        // open is turned into a status here; an InputError from a bad line passes on to main.
        std::optional<tovelmark::InputFile> file;
        try {
            file.emplace(path);
        } catch (const tovelmark::InputOpenError& e) {
            return BadInput(e.what());
        }
        for (Row& row : ReadCsv(file->stream(), path)) rows.push_back(std::move(row));
    }
    return std::nullopt;
}

// --merge: the CSVs of the parts of a sweep as one result, judged over the whole grid.
int Merge(const Options& o) {
    if (o.grid_given) return BadInput("--merge nimmt keine Einstellungen, nur CSV-Dateien");
    // shard_text holds "1/1" even when nothing was given, so only Given can tell that the option
    // was used.
    if (o.Given("--shard")) return BadInput("--merge nimmt kein --shard");
    // --einstellungen is a flag outside the list behind grid_given, so it needs its own test.
    if (o.kept_settings) return BadInput("--merge nimmt keine Einstellungen, nur CSV-Dateien");
    std::vector<Row> rows;
    if (const std::optional<int> done = ReadResults(o.files, rows)) return *done;
    // With --zufallsbasis one run can stand in several CSVs, each with a share of its fair runs.
    // They become one row here, before the rows are counted and judged; otherwise the same run
    // would count several times.
    rows = CombineParts(std::move(rows));
    // The parts' rows carry the fair wheel they played and the size of the whole grid: the
    // merged result names them as the direct run does.
    ResultInputs inputs;
    inputs.files = o.files;
    inputs.merged = true;
    std::string note;
    // An empty result has no first row to read the fair wheel from, so its inputs name only the
    // files.
    if (!rows.empty()) {
        const Row& first = rows.front();
        inputs.random_spins = first.random_spins;
        inputs.seed = first.seed;
        inputs.replicates = static_cast<std::uint64_t>(first.baseline_runs);
        inputs.grid_runs = rows.size();
        // The largest grid size named by a row wins, but never less than the rows at hand: 40 rows
        // that name a grid of 100 give 100, so missing parts do not make the grid look smaller.
        for (const Row& r : rows) inputs.grid_runs = std::max(inputs.grid_runs, r.grid_runs);
        // Rows without a seed name no fair wheel; the note then stays empty and NoteOnStderr
        // prints nothing.
        if (first.seed) note = FairWheelNote(*first.seed, first.random_spins, inputs.replicates, inputs.grid_runs);
        if (o.output != Output::Table) NoteOnStderr(note);
    }
    // The verdicts are made anew, since a part alone had only its own rows to judge from.
    Judge(rows, o.key);
    return Write(rows, o, inputs, o.report, note);
}

// The grid of the options: the window's kept settings with --einstellungen, each setting given
// replacing theirs. Returns the exit status when the call is refused (kept settings that cannot
// be read, a grid of more than a billion runs); a setting that cannot be read throws InputError.
std::optional<int> BuildGrid(const Options& o, Grid& grid, std::optional<std::string>& kept_path) {
    // The kept settings are laid down first and the options over them, so the order of the
    // arguments on the command line makes no difference.
    if (o.kept_settings) {
        // Stays unset without --einstellungen; Sweep passes it on as an input of the result, which
        // is why the caller gets it back.
        kept_path = tovelmark::session::KeptSettingsPath();
        if (!kept_path) return BadInput("--einstellungen: kein Benutzerverzeichnis (HOME ist nicht gesetzt)");
        const tovelmark::session::KeptSettingsReading reading = tovelmark::session::LoadKeptSettings(*kept_path);
        // Unreadable settings end the call. Going on with defaults would play a setting other than
        // the one asked for, under the same name.
        if (reading.problem) {
            return BadInput("--einstellungen: die Einstellungen in '" + SafeEcho(*kept_path, kArgumentEchoLimit) +
                            "' sind nicht lesbar (" + SafeEcho(*reading.problem, kArgumentEchoLimit) + ")");
        }
        grid = KeptGrid(reading.kept);
    }
    if (!o.starts.empty() || o.Given("--spielstart")) grid.game_starts = ParseIntegers("--spielstart", o.starts);
    if (!o.ends.empty() || o.Given("--spielende")) grid.game_ends = ParseIntegers("--spielende", o.ends);
    // Given decides, not the text: an option with an empty value still reaches its parser and does
    // not quietly leave the old list in force.
    if (o.Given("--stop")) grid.stops = ParseStops(o.stops);
    if (o.Given("--verlustgrenze")) grid.loss_limits = ParseLossLimits(o.loss_limits);
    if (o.Given("--vergleich")) grid.gates = ParseGates(o.gates);
    if (o.Given("--satz")) grid.placements = ParsePlacements(o.placements);
    if (o.Given("--erwartung")) grid.expected = ParseExpectedTables(o.expected);
    if (o.Given("--sitzung")) grid.sessions = ParseSessions(o.sessions);
    // Counted in long double because a product of integers could wrap round and look small: four
    // lists of 100,000 values make 10^20, more than the 1.8·10^19 that 64 bits hold.
    long double runs = 1;
    for (std::size_t n : {grid.game_starts.size(), grid.game_ends.size(), grid.stops.size(), grid.loss_limits.size(),
                          grid.gates.size(), grid.placements.size(), grid.expected.size(), grid.sessions.size()}) {
        runs *= static_cast<long double>(n);
    }
    // Exactly a billion runs still pass. The check comes before Sweep asks the grid for its size.
    if (runs > 1e9L) return BadInput("das Raster hat mehr als eine Milliarde Läufe");
    return std::nullopt;
}

// The permanences every run plays: the files in their order, then the spins of --zufall.
std::vector<Permanence> ReadInputs(const Options& o) {
    std::vector<Permanence> permanences;
    // The files keep their places, so permanences[i] belongs to files[i]. Sweep relies on this
    // when it notes the spins of each file; the --zufall permanence has to stay behind them.
    for (const std::string& path : o.files) permanences.push_back(ReadPermanence(path));
    if (o.random) permanences.push_back(FairPermanence(o.seed, kRandomStream, o.random_spins));
    return permanences;
}

// Plays the runs of `share` and their replicates on the permanences; on a terminal, standard
// error shows the progress.
SweepResult Play(const Grid& grid, const ShardWork& share, const std::vector<Permanence>& permanences,
                 const Options& o) {
    std::uint64_t spins = 0;
    for (const Permanence& p : permanences) spins += p.spins.size();
    // Progress counts the real runs and the baseline's runs as one piece of work.
    const std::uint64_t all_runs = (share.last_run - share.first_run) + (share.last_pair - share.first_pair);
    // Each run plays every permanence, and fair runs have the same lengths, so the work is runs
    // times spins. 100 settings with R = 19 are 100 + 1,900 = 2,000 runs; on 4 million spins that
    // makes 8·10^9, or about 22 minutes at 6 million a second.
    const double work = static_cast<double>(all_runs) * static_cast<double>(spins);
    Progress done;
    const auto start = std::chrono::steady_clock::now();
    // Redirected to a file, standard error gets no progress, which would otherwise fill it with
    // overwritten lines.
    const bool progress = isatty(STDERR_FILENO) == 1;
    const auto show = [&] {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The counters feed nothing but this display, so relaxed loads are enough: a number that
        // is slightly old does no harm.
        const auto now = done.spins.load(std::memory_order_relaxed);
        const double rate = seconds > 0 ? static_cast<double>(now) / seconds : 0;
        // Before the first spins are counted the rate is 0 and the time left shows as 0:00, which
        // avoids a division by zero. The max keeps the estimate from going negative.
        const double left = rate > 0 ? std::max(work - static_cast<double>(now), 0.0) / rate : 0;
        char speed[32];
        std::snprintf(speed, sizeof speed, "%.2f", rate / 1e6);
        // Turns the decimal point into the German comma, 5.80 into 5,80; only the used part of the
        // buffer is searched, up to its closing zero.
        std::replace(speed, speed + std::strlen(speed), '.', ',');
        // The carriage return starts over on the same line, so each call overwrites the last one;
        // the spaces at the end cover what is left of a longer line.
        std::fprintf(stderr, "\rLäufe %llu/%llu  %s M Spins/s  noch %s   ",
                     static_cast<unsigned long long>(done.runs.load(std::memory_order_relaxed)),
                     static_cast<unsigned long long>(all_runs), speed, Duration(left).c_str());
    };
    // `done` and `show` live in this function and are handed over by address and by reference, so
    // they may be used only until RunSweep returns.
    SweepResult result = RunSweep(grid, share, permanences, o.seed, o.replicates, o.threads, &done,
                                  progress ? std::function<void()>(show) : nullptr);
    if (progress) {
        // One more call shows the final counts, and the line feed behind it keeps the next message
        // off the progress line.
        show();
        std::fputc('\n', stderr);
    }
    return result;
}

// A sweep: the grid (or the part of --shard) played on the permanences, judged and written.
int Sweep(const Options& o) {
    Grid grid;
    std::optional<std::string> kept_path;
    if (const std::optional<int> done = BuildGrid(o, grid, kept_path)) return *done;
    // Parsed before the permanences are read, so a wrong --shard is refused without loading large
    // files.
    const Shard shard = ParseShard(o.shard_text);

    const std::vector<Permanence> permanences = ReadInputs(o);
    std::string note;
    // A baseline uses the seed even without --zufall, so it has to be named in that case too.
    if (o.random || o.replicates > 0) {
        // The size is that of the whole grid even when one part is played, because the verdict
        // after --merge goes over all its runs.
        note = FairWheelNote(o.seed, o.random ? std::optional<std::uint64_t>(o.random_spins) : std::nullopt,
                             o.replicates, grid.size());
        if (o.replicates > 0 && shard.parts > 1) {
            // A part's rows may hold only some of a run's replicates: its "Basis p" is theirs.
            note += "Teil " + std::to_string(shard.part) + "/" + std::to_string(shard.parts) +
                    ": „Basis p“ nur aus den fairen Läufen dieses Teils; das ganze Ergebnis gibt --merge "
                    "der CSVs aller Teile\n";
        }
        // Printed before the runs start, so a baseline that is too small can be noticed before its
        // time is spent.
        if (o.output != Output::Table) NoteOnStderr(note);
    }

    // With a baseline a part holds a share of the pairs (run, replicate), so that even one
    // setting spreads over every part; it plays the real runs of those pairs too.
    const ShardWork share = SplitWork(shard, grid.size(), o.replicates);
    // The bound is on the pairs of this part, not of the grid: 10,000 settings with R = 1,000,000
    // are 10^10 pairs and refused as a whole, while a tenth of them by --shard K/10 is exactly
    // 10^9 and passes.
    if (share.last_pair - share.first_pair > 1'000'000'000) {
        return BadInput("--zufallsbasis: mehr als eine Milliarde faire Läufe");
    }
    SweepResult result = Play(grid, share, permanences, o);
    // Only the rows are moved out. result.figures stays in the order of the runs, which the replay
    // for the report needs, while Judge reorders the rows.
    std::vector<Row> rows = std::move(result.rows);

    // Written into each row so that the fair spins travel with the CSV; Merge reads them back from
    // the first row.
    if (o.random) {
        for (Row& row : rows) {
            row.seed = o.seed;
            row.random_spins = o.random_spins;
        }
    }
    ResultInputs inputs;
    inputs.files = o.files;
    // Goes over the files, not the permanences: the --zufall spins at the end have their own
    // field, random_spins.
    for (std::size_t i = 0; i < o.files.size(); ++i) inputs.spins.push_back(permanences[i].spins.size());
    if (o.random) inputs.random_spins = o.random_spins;
    // The seed is named only when something was drawn with it; otherwise the default would look
    // like an input of the result.
    if (o.random || o.replicates > 0) inputs.seed = o.seed;
    inputs.replicates = o.replicates;
    inputs.shard = shard.part;
    inputs.shards = shard.parts;
    inputs.grid_runs = grid.size();
    inputs.kept_settings = kept_path;
    // A copy, because `o` is const and the checksums and the replay are added here.
    ReportRequest report = o.report;
    if (report.path) {
        for (const Permanence& p : permanences) {
            // The sum is taken over the spins written out as text, not over the bytes of the file,
            // so blank lines and lines with "#" do not change it. The --zufall permanence is
            // summed as well, behind the files.
            report.context.checksums.push_back(tovelmark::output::Sha256Hex(PermanenceText(p)));
        }
        // Holds references to local variables of this function, so it may be called only while
        // Sweep runs; Write below does so before it returns.
        report.curves = [&](const std::vector<Row>& ranked) {
            return ReplayForReport(grid, share.first_run, result.figures, ranked, permanences, o.threads);
        };
    }
    Judge(rows, o.key);
    return Write(rows, o, inputs, report, note);
}

}  // namespace

int main(int argc, char** argv) {
    tovelmark::cli::StartProgram();

    // --risiko has options of its own, so it is sent off before ParseOptions could refuse them.
    // The min keeps the start within the array when argc is 0, which gives an empty list.
    if (const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc); WantsRisk(args)) {
        std::string out;
        std::string err;
        const int status = RunRisk(args, out, err);
        // Messages are shown whatever the status; the output follows only on success, and a
        // failure to write it then decides the status.
        std::cerr << err;
        return status == kExitOk ? Emit(out) : status;
    }

    Options options;
    if (const std::optional<int> done = ParseOptions(argc, argv, options)) return *done;
    // Handled before CheckOptions, which would refuse --ueberschreiben without --ausgabe or
    // --bericht. Given is asked as well, so that an empty name is not mistaken for a missing
    // option.
    if (!options.write_path.empty() || options.Given("--schreibe")) {
        // Files and --merge are refused because nothing is played here: the one source of the
        // spins is --zufall, which must be given.
        if (!options.random || options.merge || !options.files.empty()) {
            return BadInput("--schreibe DATEI nimmt nur --zufall N und --seed S");
        }
        return WriteRandom(options.write_path, options.seed, options.random_spins, options.replace);
    }
    if (const std::optional<int> done = CheckOptions(argc, argv, options)) return *done;
    try {
        return options.merge ? Merge(options) : Sweep(options);
    } catch (const InputError& e) {
        // An InputError from the list parsers, the file readers or KeptGrid ends here, as a
        // message and status 2. The functions above can therefore throw from any depth without
        // handing a status back.
        return BadInput(e.what());
    }
}
