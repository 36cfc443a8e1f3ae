// tovelmark-analyse: tests recorded permanences (or a fair one) for an uneven wheel and serial
// dependence, one by one and pooled.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/html_report.h"
#include "analysis/permanence_file.h"
#include "analysis/report.h"
#include "output/delivery.h"
#include "output/german_number.h"
#include "output/html_report.h"
#include "output/sha256.h"
#include "platform/cli_messages.h"
#include "platform/cli_program.h"
#include "platform/safe_echo.h"
#include "wheel/fair_wheel.h"

namespace {

using namespace tovelmark::analysis;

constexpr int kExitOk = 0;
constexpr int kExitWriteError = 1;
constexpr int kExitBadInput = 2;
constexpr std::string_view kName = "tovelmark-analyse: ";
constexpr std::string_view kVersion = "tovelmark-analyse 0.1.0";
// The usage text and the error message for --zufall spell this limit out, so a new value has to be
// changed in all three places.
constexpr std::int64_t kMaxRandomSpins = 20'000'000;

// Shown as it stands, so the defaults, limits and exit codes it names must follow the constants
// and checks in this file.
constexpr std::string_view kUsage = R"(Aufruf: tovelmark-analyse [OPTIONEN] DATEI...
       tovelmark-analyse [OPTIONEN] --zufall N [--seed S]

Prüft Permanenzen (eine Zahl von 0 bis 36 je Zeile; leere Zeilen und Zeilen mit "#"
am Anfang zählen nicht; eine gespeicherte Sitzung oder ein Journal des Fensters gibt
die Zahlen ihrer Coups, ohne ihre Einstellungen und Klicks; "-" ist die
Standardeingabe; höchstens 1 GB und 100.000.000 Spins je Datei) auf einen ungleichen Kessel und auf Abhängigkeiten zwischen
den Coups: Häufigkeit jeder Zahl (Chi-Quadrat, z, Binomialtest mit Holm-Korrektur),
der häufigste Kesselsektor jeder Breite 1 bis 18 (korrigiert für die Wahl der besten
von 37 Lagen, durch Simulation), Voisins/Tiers/Orphelins, Dutzende, Kolonnen und
Farben, Wiederholungen, Abstände bis zur Wiederkehr, Restanten der Fenster 1 bis 37
und "Spielbar?". Mehrere DATEIen werden einzeln und danach zusammen ("Gesamt",
hintereinander gelesen) ausgewertet. Die erste Zeile jedes Berichts ist das
Gesamturteil über alle Tests, nach Holm für ihre Zahl korrigiert: ein Einmal-Test,
der für einen einzigen Blick auf genau diese Coups gilt. Die zweite ist das
Jederzeit-Urteil (e-Wert E, auffällig ab 20), das man nach jedem Coup ansehen darf:
Ein fairer Kessel erreicht E = 20 an irgendeinem Coup höchstens mit 5 %. In --json
steht es in "jederzeitAuffaellig" und "jederzeitE"; so lassen sich die Anfänge einer
Datei beurteilen wie im Fenster.

Optionen:
  --json        JSON statt des Berichts: ein Objekt mit "format" (1) und der
                Liste "auswertungen", ein Objekt je Auswertung
  --csv         nur die Tabelle der Zahlen als CSV (Semikolon, Dezimalkomma, UTF-8)
  --zufall N    zusätzlich eine faire Permanenz aus N Coups auswerten (1 bis
                20.000.000), um zu sehen, wie der Zufall allein aussieht
  --seed S      Startwert der fairen Permanenz (37)
  --bericht DATEI.html
                zusätzlich ein Bericht als eine HTML-Datei zum Weitergeben (mit
                dem Kessel nach z gefärbt, den Anzahlen gegen die Erwartung und
                den Tests; ohne Netz und ohne Skript lesbar, druckbar); nur eine
                neue Datei, nie ein Gerät, eine Pipe oder eine Verknüpfung; "-"
                schreibt ihn statt des Berichts auf die Standardausgabe
  --ueberschreiben
                mit --bericht: eine vorhandene Datei ersetzen (sie behält ihre
                Rechte)
  -h, --help    diese Hilfe
  --version     Version ausgeben

Die Simulationen für die Sektoren und die Abstände nutzen den fairen Kessel mit dem
Startwert 37; der Bericht nennt ihn. Gleiche Eingaben geben gleiche Ausgaben.

Rückgabewert: 0 bei Erfolg; 1 bei einem Schreibfehler der Ausgabe; 2 bei falschem
Aufruf, unlesbarer Datei oder einer Zeile, die kein Spin ist, bevor etwas
ausgegeben wird.
)";

// Messages go to standard error, which leaves standard output to the results. The caller returns
// the value at once.
int BadInput(std::string_view message) {
    std::cerr << kName << message << '\n';
    return kExitBadInput;
}

int Emit(const std::string& text) { return tovelmark::cli::WriteOut(kName, text) ? kExitOk : kExitWriteError; }

// The title heads the output and names the input in an error message: the path as given for a
// file, otherwise a German description.
struct Input {
    std::string title;
    std::vector<int> spins;
};

}  // namespace

// Runs in a fixed order: check the options, read every file, add the fair and the pooled
// permanence, then analyse and write one input after another, and last the HTML report. Because
// all files are read before the first result is written, an unreadable third file ends with exit
// code 2 and no output from the first two.
int main(int argc, char** argv) {
    tovelmark::cli::StartProgram();

    tovelmark::cli::Program program("tovelmark-analyse", kUsage, kVersion);
    CLI::App& cli = program.Parser();
    bool csv = false;
    bool json = false;
    std::int64_t random_spins = 0;
    std::uint64_t seed = tovelmark::wheel::FairWheel::kDefaultSeed;
    std::vector<std::string> files;
    std::string report_path;
    bool replace = false;
    cli.add_option("--bericht", report_path);
    cli.add_flag("--ueberschreiben", replace);
    cli.add_flag("--csv", csv);
    cli.add_flag("--json", json);
    cli.add_option("--zufall", random_spins);
    cli.add_option("--seed", seed);
    cli.add_option("DATEI", files);
    // A set value means the run ends here with that exit code; only an empty one goes on to the
    // analysis.
    if (const std::optional<int> done = program.Parse(argc, argv, files)) return *done;
    if (csv && json) return BadInput("--csv und --json schließen einander aus");
    // Asks whether the option was given, not what it holds: --zufall 0 must be refused by the
    // range check, while a missing --zufall leaves the same 0 and is fine.
    const bool random = cli.count("--zufall") > 0;
    if (random && (random_spins < 1 || random_spins > kMaxRandomSpins)) {
        return BadInput("--zufall: die Zahl der Coups muss zwischen 1 und 20.000.000 liegen");
    }
    // Without --zufall the seed would change nothing, as the simulations keep their own.
    if (cli.count("--seed") > 0 && !random) return BadInput("--seed gilt nur mit --zufall");
    if (files.empty() && !random) return BadInput("keine Permanenzdatei angegeben (oder --zufall N)");
    const bool report = cli.count("--bericht") > 0;
    if (report && report_path.empty()) return BadInput("--bericht: kein Dateiname");
    if (replace && !report) return BadInput("--ueberschreiben gehört zu --bericht");
    // With the report on standard output nothing else goes there.
    const bool emit = !(report && report_path == "-");
    std::vector<ReportedAnalysis> reported;

    std::vector<Input> inputs;
    try {
        // The path doubles as the title, so "-" appears as the title of standard input.
        for (const std::string& path : files) inputs.push_back({path, ReadSpins(path)});
    } catch (const InputError& e) {
        return BadInput(e.what());
    }
    // Added after the files, so the fair permanence is also part of the pooled one below.
    if (random) {
        const std::string spins = tovelmark::output::GroupedText(random_spins);
        inputs.push_back({"Zufall (fairer Kessel, " + spins + " Coups, Startwert " +
                              std::to_string(seed) + ")",
                          tovelmark::wheel::FairPermanence(seed, 0, static_cast<std::size_t>(random_spins))});
    }
    // A single input needs no pool, since it would only repeat the same analysis. The spins are
    // joined in the order of the inputs, and the last spin of one is followed directly by the
    // first of the next.
    if (inputs.size() > 1) {
        Input all{"Gesamt", {}};
        for (const Input& in : inputs) all.spins.insert(all.spins.end(), in.spins.begin(), in.spins.end());
        // Appended only after the loop: growing the vector while iterating over it could
        // invalidate the reference to the current input.
        inputs.push_back(std::move(all));
    }

    std::string text;
    if (csv) WriteCsvHeader(text);
    // The head waits in the buffer and goes out together with the first analysis.
    if (json) text += JsonDocumentHead();
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        Analysis a;
        try {
            a = Analyse(inputs[i].spins);
        } catch (const std::exception& e) {
            return BadInput(tovelmark::SafeEcho(inputs[i].title, tovelmark::kArgumentEchoLimit) + ": " + e.what());
        }
        // The checksum covers the spins as read, not the bytes of the file: 17 and 0 are hashed as
        // "17\n0\n". Comment lines, blank lines or a session's settings therefore don't change it.
        if (report) {
            std::string spins;
            for (int spin : inputs[i].spins) spins += std::to_string(spin) + "\n";
            reported.push_back({inputs[i].title, tovelmark::output::Sha256Hex(spins), a});
        }
        if (!emit) continue;
        if (csv) {
            WriteCsv(text, inputs[i].title, a);
        } else if (json) {
            text += ToJson(inputs[i].title, a);
            // ToJson ends its object with a newline, and the comma goes in front of it, turning
            // "}\n" into "},\n". The last object gets none, as JSON allows no trailing comma.
            if (i + 1 < inputs.size()) text.insert(text.size() - 1, ",");
        } else {
            if (i > 0) text += "\n\n";
            WriteReport(text, inputs[i].title, a);
        }
        // Each analysis is written as it is done, so a long run shows its first results early.
        if (const int status = Emit(text); status != kExitOk) return status;
        // Without this each round would write the earlier analyses again, and the header with
        // them.
        text.clear();
    }
    if (report) {
        ReportContext context;
        context.program = std::string(kVersion);
        context.date = tovelmark::output::html::Now();
        // The settings shown in the report are the arguments whose text is not one of the input
        // files, joined by spaces. Option values stay in, so "--seed 5 a.txt" becomes "--seed 5".
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if (std::find(files.begin(), files.end(), arg) == files.end()) {
                context.settings += (context.settings.empty() ? "" : " ") + arg;
            }
        }
        // The report is built only now because it covers all the analyses together. Unless
        // --ueberschreiben was given, an existing file is refused.
        const int status =
            tovelmark::output::Deliver(kName, report_path, HtmlReport(reported, context),
                                       replace ? tovelmark::Existing::Replace : tovelmark::Existing::Refuse);
        // With the report on standard output, its delivery is the whole result, and neither the
        // buffer nor the JSON tail may follow it.
        if (!emit) return status;
        if (status != kExitOk) {
            // What was written stays whole; the status says the report is missing.
            if (json) Emit(JsonDocumentTail());
            return status;
        }
    }
    // For the report and the CSV the buffer is empty by now; only JSON still has its list and
    // object to close.
    if (json) text += JsonDocumentTail();
    return Emit(text);
}
