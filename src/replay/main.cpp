// tovelmark-replay: plays a script of actions, or a recorded permanence, through the table.
#include <cstring>
#include <fstream>
#include <iostream>
#include <string_view>

#include "replay/replay.h"

namespace {

constexpr std::string_view kUsage = R"(Aufruf: tovelmark-replay [--trace] [DATEI]

Spielt eine Datei mit Aktionen durch den Tisch, eine Aktion je Zeile (ohne DATEI
oder mit "-" von der Standardeingabe):
  ZAHL                    wird in Edit1 getippt und mit Enter bestätigt
                          (jede Zeile, die nicht mit ":" oder "#" beginnt)
  # ...                   Kommentar
  :click ButtonN          Klick auf einen Knopf, auch einen verborgenen
  :check CheckBoxN on|off Kontrollkästchen setzen (zählt als Klick, wenn es sich ändert)
  :text EditN TEXT        Text eines Eingabefelds setzen (TEXT wörtlich, auch leer)
  :entry TEXT             wie eine Zahlzeile, für Eingaben, die eine solche Zeile nicht
                          tragen kann (beginnt mit ":" oder "#", enthält Steuerzeichen)
  :etext EditN TEXT       wie :text; in TEXT von :entry und :etext stehen \\, \t, \r, \n
                          und \xHH für ihr Byte

Ausgabe: je Coup eine Zeile mit Coup, Zahl, Spiel, Restanten, Einsatz, Gewinn,
Saldo, Endsaldo und dem Satz für den nächsten Coup, dazu jede Fehlermeldung mit
ihrer Zeile und am Ende eine Zusammenfassung. Mit --trace stattdessen ein
JSON-Objekt je Zeile (JSON Lines) mit dem ganzen Zustand.

Rückgabewert: 0, wenn die Eingabe bis zum Ende gelesen wurde; 2 bei falschem
Aufruf, unlesbarer Datei oder fehlerhafter Aktionszeile.

Optionen:
  --trace    JSON Lines ausgeben
  --help     diese Hilfe
  --version  Version ausgeben
)";

constexpr std::string_view kVersion = "tovelmark-replay 0.1.0";

}  // namespace

int main(int argc, char** argv) {
    namespace replay = tovelmark::replay;
    std::ios::sync_with_stdio(false);

    replay::Options options;
    const char* path = nullptr;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!options_done && arg == "--") {
            options_done = true;
        } else if (!options_done && arg == "--trace") {
            options.trace = true;
        } else if (!options_done && arg == "--help") {
            std::cout << kUsage;
            return replay::kExitOk;
        } else if (!options_done && arg == "--version") {
            std::cout << kVersion << '\n';
            return replay::kExitOk;
        } else if (!options_done && arg.size() > 1 && arg.starts_with('-')) {
            std::cerr << "tovelmark-replay: unbekannte Option '" << arg << "' (siehe --help)\n";
            return replay::kExitBadInput;
        } else if (path) {
            std::cerr << "tovelmark-replay: nur eine Datei (siehe --help)\n";
            return replay::kExitBadInput;
        } else {
            path = argv[i];
        }
    }

    if (!path || std::string_view(path) == "-") return replay::Run(std::cin, std::cout, std::cerr, options);

    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::cerr << "tovelmark-replay: '" << path << "' kann nicht gelesen werden: " << std::strerror(errno) << '\n';
        return replay::kExitBadInput;
    }
    const int status = replay::Run(file, std::cout, std::cerr, options);
    if (file.bad()) {
        std::cerr << "tovelmark-replay: Lesefehler in '" << path << "'\n";
        return replay::kExitBadInput;
    }
    return status;
}
