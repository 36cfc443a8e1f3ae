// tovelmark-backtest: plays recorded permanences through the table for every combination of a
// grid of settings, in parallel, and ranks the runs.
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "backtest/grid.h"
#include "backtest/ranking.h"
#include "backtest/sweep.h"
#include "backtest/thread_pool.h"
#include "platform/safe_echo.h"

namespace {

using namespace tovelmark::backtest;
using tovelmark::kArgumentEchoLimit;
using tovelmark::SafeEcho;

constexpr int kExitOk = 0;
constexpr int kExitWriteError = 1;
constexpr int kExitBadInput = 2;
constexpr std::string_view kName = "tovelmark-backtest: ";
constexpr std::string_view kVersion = "tovelmark-backtest 0.1.0";

constexpr std::string_view kUsage = R"(Aufruf: tovelmark-backtest [OPTIONEN] DATEI...
       tovelmark-backtest --merge [--csv | --json] [--sortierung SPALTE] CSV...

Spielt aufgezeichnete Permanenzen (eine Zahl von 0 bis 36 je Zeile) für jede
Kombination der angegebenen Einstellungen durch den Tisch: jeder Lauf beginnt mit
einem frisch geöffneten Fenster mit diesen Einstellungen, spielt alle DATEIen der
Reihe nach und klickt zwischen zwei Dateien auf "Reset". Die Läufe laufen parallel
auf allen Kernen; die Ausgabe hängt nicht von deren Zahl ab.

Einstellungen (LISTE: Werte und Bereiche A..B oder A..B:SCHRITT, durch Kommas
getrennt; ohne Angabe gilt der Wert des Fensters):
  --spielstart LISTE   Spielstart (2)
  --spielende LISTE    Spielende (37)
  --stop LISTE         Stoppwert von "mit Stop bei", "aus" für abgeschaltet (1159)
  --vergleich LISTE    Teilmengen von gleich, größer, kleiner, mit "+" verbunden,
                       "keiner" oder "alle" für alle acht (gleich)
  --satz LISTE         restanten, favoriten oder beide (favoriten)
  --erwartung LISTE    Tabelle der erwarteten Restanten: standard, theorie
                       (37 · (36/37)^W gerundet) oder eine DATEI mit 37 Zahlen (standard)

Ausgabe:
  --sortierung SPALTE  netto, rendite, ki-unten, drawdown, serie oder lauf (rendite)
  --csv                CSV (Semikolon, UTF-8) statt der Tabelle
  --json               JSON statt der Tabelle
  --threads N          Zahl der Threads (alle Kerne)
  --shard K/N          nur den K-ten von N gleichen Teilen des Rasters rechnen; die
                       CSVs der Teile ergeben hintereinandergehängt das ganze Ergebnis
  --merge              die angegebenen CSVs von tovelmark-backtest zusammenführen
                       und neu ordnen
  -h, --help           diese Hilfe
  --version            Version ausgeben

Je Lauf: Coups, Coups mit Einsatz, Stücke Einsatz und Gewinn, Netto, Rendite je
Stück Einsatz mit 95-%-Konfidenzintervall, ob der Hausvorteil (-1/37 = -2,70 %)
darin liegt, größter Rückgang vom Höchststand (Drawdown), längste Serie gesetzter
Coups ohne Gewinn und wie oft die Stoppregel griff. Auf einem Terminal zeigt die
Standardfehlerausgabe den Fortschritt.

Rückgabewert: 0 bei Erfolg; 1 bei einem Schreibfehler der Ausgabe; 2 bei falschem
Aufruf, unlesbarer Datei, einer Zeile, die kein Spin ist, leerem Raster oder
falschem --shard, bevor ein Lauf beginnt.
)";

int BadInput(std::string_view message) {
    std::cerr << kName << message << '\n';
    return kExitBadInput;
}

int Emit(const std::string& text) {
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    std::cout.flush();
    if (!std::cout) {
        std::cerr << kName << "Schreibfehler bei der Ausgabe\n";
        return kExitWriteError;
    }
    return kExitOk;
}

enum class Output { Table, Csv, Json };

int Write(std::vector<Row>& rows, SortKey key, Output output) {
    Rank(rows, key);
    std::string text;
    switch (output) {
        case Output::Table: WriteTable(text, rows); break;
        case Output::Csv: WriteCsv(text, rows); break;
        case Output::Json: WriteJson(text, rows); break;
    }
    return Emit(text);
}

std::string Duration(double seconds) {
    const auto s = static_cast<long long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);

    CLI::App cli("tovelmark-backtest");
    cli.set_help_flag();
    cli.allow_extras();
    bool help = false;
    bool version = false;
    bool csv = false;
    bool json = false;
    bool merge = false;
    std::string sort = "rendite";
    std::string shard_text = "1/1";
    unsigned threads = MachineThreads();
    std::vector<std::string> files;
    std::string starts;
    std::string ends;
    std::string stops;
    std::string gates;
    std::string placements;
    std::string expected;
    cli.add_flag("-h,--help", help);
    cli.add_flag("--version", version);
    cli.add_flag("--csv", csv);
    cli.add_flag("--json", json);
    cli.add_flag("--merge", merge);
    cli.add_option("--sortierung", sort);
    cli.add_option("--shard", shard_text);
    cli.add_option("--threads", threads);
    CLI::Option* grid_options[] = {
        cli.add_option("--spielstart", starts), cli.add_option("--spielende", ends),
        cli.add_option("--stop", stops),        cli.add_option("--vergleich", gates),
        cli.add_option("--satz", placements),   cli.add_option("--erwartung", expected),
    };
    cli.add_option("DATEI", files);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return BadInput("ungültiger Aufruf: " + std::string(e.what()) + " (siehe --help)");
    }
    for (const std::string& extra : cli.remaining()) {
        if (extra.size() > 1 && extra.starts_with('-')) {
            return BadInput("unbekannte Option '" + SafeEcho(extra, kArgumentEchoLimit) + "' (siehe --help)");
        }
        files.push_back(extra);
    }
    if (help) {
        std::cout << kUsage;
        return Emit("");
    }
    if (version) return Emit(std::string(kVersion) + "\n");
    if (csv && json) return BadInput("--csv und --json schließen einander aus");
    const auto key = ParseSortKey(sort);
    if (!key)
        return BadInput("--sortierung: '" + SafeEcho(sort, kArgumentEchoLimit) + "' ist keine von " +
                        std::string(kSortKeyNames));
    const Output output = csv ? Output::Csv : json ? Output::Json : Output::Table;
    if (files.empty()) return BadInput(merge ? "keine CSV-Datei angegeben" : "keine Permanenzdatei angegeben");
    if (threads < 1) return BadInput("--threads: mindestens 1");

    try {
        if (merge) {
            for (CLI::Option* option : grid_options) {
                if (option->count() > 0) return BadInput("--merge nimmt keine Einstellungen, nur CSV-Dateien");
            }
            if (cli.count("--shard") > 0) return BadInput("--merge nimmt kein --shard");
            std::vector<Row> rows;
            std::unordered_set<std::uint64_t> seen;
            for (const std::string& path : files) {
                std::ifstream file(path, std::ios::binary);
                if (!file) return BadInput("'" + SafeEcho(path, kArgumentEchoLimit) + "' kann nicht gelesen werden");
                for (Row& row : ReadCsv(file, path)) {
                    if (!seen.insert(row.run).second) {
                        return BadInput("Lauf " + std::to_string(row.run) + " kommt doppelt vor");
                    }
                    rows.push_back(std::move(row));
                }
            }
            return Write(rows, *key, output);
        }

        Grid grid;
        if (!starts.empty() || cli.count("--spielstart")) grid.game_starts = ParseIntegers("--spielstart", starts);
        if (!ends.empty() || cli.count("--spielende")) grid.game_ends = ParseIntegers("--spielende", ends);
        if (cli.count("--stop")) grid.stops = ParseStops(stops);
        if (cli.count("--vergleich")) grid.gates = ParseGates(gates);
        if (cli.count("--satz")) grid.placements = ParsePlacements(placements);
        if (cli.count("--erwartung")) grid.expected = ParseExpectedTables(expected);
        long double runs = 1;
        for (std::size_t n : {grid.game_starts.size(), grid.game_ends.size(), grid.stops.size(), grid.gates.size(),
                              grid.placements.size(), grid.expected.size()}) {
            runs *= static_cast<long double>(n);
        }
        if (runs > 1e9L) return BadInput("das Raster hat mehr als eine Milliarde Läufe");
        const Shard shard = ParseShard(shard_text);

        std::vector<Permanence> permanences;
        std::uint64_t spins = 0;
        for (const std::string& path : files) {
            permanences.push_back(ReadPermanence(path));
            spins += permanences.back().spins.size();
        }

        const std::uint64_t total = grid.size();
        const std::uint64_t first = shard.first(total);
        const std::uint64_t last = shard.last(total);
        const std::uint64_t work = (last - first) * spins;
        Progress done;
        const auto start = std::chrono::steady_clock::now();
        const bool progress = isatty(STDERR_FILENO) == 1;
        const auto show = [&] {
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const auto now = done.spins.load(std::memory_order_relaxed);
            const double rate = seconds > 0 ? static_cast<double>(now) / seconds : 0;
            const double left = rate > 0 ? static_cast<double>(work - std::min(now, work)) / rate : 0;
            std::fprintf(stderr, "\rLäufe %llu/%llu  %.2f M Spins/s  noch %s   ",
                         static_cast<unsigned long long>(done.runs.load(std::memory_order_relaxed)),
                         static_cast<unsigned long long>(last - first), rate / 1e6, Duration(left).c_str());
        };
        const std::vector<RunFigures> figures =
            Sweep(grid, first, last, permanences, threads, &done, progress ? std::function<void()>(show) : nullptr);
        if (progress) {
            show();
            std::fputc('\n', stderr);
        }

        std::vector<Row> rows;
        rows.reserve(figures.size());
        for (std::size_t k = 0; k < figures.size(); ++k)
            rows.push_back(MakeRow(first + k, grid.At(first + k), figures[k]));
        return Write(rows, *key, output);
    } catch (const InputError& e) {
        return BadInput(e.what());
    }
}
