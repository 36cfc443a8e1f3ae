// tovelmark-replay: plays a script of actions, or a recorded permanence, through the table.
#include <CLI/CLI.hpp>

#include <array>
#include <cerrno>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_window.h"
#include "platform/cli_messages.h"
#include "platform/cli_program.h"
#include "platform/line_input.h"
#include "platform/safe_echo.h"
#include "replay/replay.h"
#include "session/kept_settings.h"
#include "session/settings.h"

namespace {

// Several facts here are repeated in code and have to change together with it: the flags are
// registered in main, and the return values 0, 1 and 2 are kExitOk, kExitWriteError and
// kExitBadInput. The raw string lets the escapes such as \xHH stand as a user types them.
constexpr std::string_view kUsage = R"(Aufruf: tovelmark-replay [--trace | --csv] [--einstellungen] [DATEI]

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
  :start                  der Start des Fensters: stehen davor am Dateianfang nur
                          :text-, :etext- und :check-Zeilen (ein Vorspann, wie ihn
                          Sitzungen mit geänderten Einstellungen haben), erhält das
                          Fenster sie vor seinem Start, der sie einliest; sonst
                          bewirkt :start nichts
Eine UTF-8-Bytereihenfolgemarke am Dateianfang wird übergangen.

Die Steuerelemente: statt des inneren Namens (links) darf ein Skript den deutschen
Namen (rechts) schreiben; Sitzungen und Journale schreiben den inneren.
  Edit1                   Eingabe       das Eingabefeld
  Button1, Button2        Reset, Vordergrund
  CheckBox6, Edit41       Stop, Stoppwert   "mit Stop bei" und sein Wert
  Edit29, Edit30          Spielstart, Spielende
  Edit40                  Erwartung1    erwartete Restanten bei 1 Spin
  Edit31 bis Edit39       Erwartung2 bis Erwartung10
  Edit2 bis Edit28        Erwartung11 bis Erwartung37
  CheckBox1, 2, 3         gleich, größer, kleiner   die Vergleiche
  CheckBox4, CheckBox5    Restanten, Favoriten      was gesetzt wird
  Button60 bis Button68, Button26 bis Button52, Button70
                          Auswertung des Fensters von 2 bis 10, 11 bis 37, 1 Spin
Beispiel: ":text Spielende 30" ist ":text Edit30 30", ":check Restanten on" ist
":check CheckBox4 on".

Ausgabe: je Coup eine Zeile mit Coup, Zahl, Spiel, Restanten, Einsatz, Gewinn,
Saldo, Endsaldo und dem Satz für den nächsten Coup, am Ende eine Zusammenfassung.
Jede Zeile mit einer Fehlermeldung und jede Zahlzeile ohne Coup (keine Zahl von
0 bis 36) wird mit ihrer Nummer auf der Standardfehlerausgabe gemeldet und in der
Zusammenfassung gezählt. Mit --csv dieselben Werte je Coup als CSV (Semikolon,
UTF-8, mit Kopfzeile). Mit --trace stattdessen ein JSON-Objekt je Zeile (JSON
Lines) mit dem ganzen Zustand, Fehlermeldungen eingeschlossen.

Rückgabewert: 0, wenn die Eingabe bis zum Ende gelesen wurde; 1 bei einem
Schreibfehler der Ausgabe; 2 bei falschem Aufruf, unlesbarer Datei, Binärdatei,
einer Zeile über 4 MB (einem Text über 1.000.000 Bytes) oder fehlerhafter
Aktionszeile.

Optionen:
  --trace    JSON Lines ausgeben
  --csv      CSV ausgeben
  --einstellungen
             eine reine Permanenz (nur Zahlen und Kommentare) mit den Einstellungen
             spielen, die das Fenster behält (~/.config/tovelmark/tovelmark.conf),
             wie Strg+O im Fenster; ein Skript oder eine Sitzung spielt wie dort
             mit ihren eigenen. Ohne die Option gelten die Standardwerte des
             Fensters. Die Verlustgrenze klickt beim Abspielen nicht, wie bei
             Strg+O.
  -h, --help diese Hilfe
  --version  Version ausgeben
)";

constexpr std::string_view kVersion = "tovelmark-replay 0.1.0";
constexpr std::string_view kProgram = "tovelmark-replay";
constexpr std::string_view kName = "tovelmark-replay: ";

namespace replay = tovelmark::replay;

// Files played with --einstellungen are read whole first, as the window reads them; no larger.
constexpr std::size_t kMaxWholeInput = 200u << 20;

// The actions that give a fresh window the settings it keeps; nullopt after a message.
std::optional<std::vector<tovelmark::session::Action>> KeptPrelude() {
    const std::optional<std::string> path = tovelmark::session::KeptSettingsPath();
    if (!path) {
        std::cerr << kName << "--einstellungen: kein Benutzerverzeichnis (HOME ist nicht gesetzt)\n";
        return std::nullopt;
    }
    // The path and the problem text are both echoed safely below, since either may hold bytes a
    // terminal should not get raw.
    const tovelmark::session::KeptSettingsReading reading = tovelmark::session::LoadKeptSettings(*path);
    if (reading.problem) {
        std::cerr << kName << "--einstellungen: die Einstellungen in '"
                  << tovelmark::SafeEcho(*path, tovelmark::kArgumentEchoLimit) << "' sind nicht lesbar ("
                  << tovelmark::SafeEcho(*reading.problem, tovelmark::kArgumentEchoLimit) << ")\n";
        return std::nullopt;
    }
    // The window built here only serves to work out the actions. replay::Run applies them to its
    // own window before it activates it.
    return tovelmark::session::SettingsActions(tovelmark::Window(tovelmark::MainWindowDesign()), reading.kept.settings);
}

// Reads `in` whole, at most kMaxWholeInput bytes; nullopt when it holds more or cannot be read.
std::optional<std::string> ReadWhole(std::istream& in) {
    std::string bytes;
    std::array<char, 1 << 16> block;
    // A short last block sets the stream's fail state although it delivered bytes, so gcount() has
    // to keep the loop going. With 70000 bytes, the first read gives 65536, the second fails with
    // 4464 that are still appended, and the third gives 0 and ends the loop.
    while (in.read(block.data(), block.size()) || in.gcount() > 0) {
        bytes.append(block.data(), static_cast<std::size_t>(in.gcount()));
        // Checked after each block, so the string outgrows the limit by less than one block before
        // the input is given up. Exactly kMaxWholeInput bytes are still accepted.
        if (bytes.size() > kMaxWholeInput) return std::nullopt;
    }
    // The loop ends alike at the end of the input and on a read error; only bad() tells them
    // apart. Empty input is no failure and gives an empty string.
    if (in.bad()) return std::nullopt;
    return bytes;
}

int BadCall(std::string_view message) {
    std::cerr << kName << message << " (siehe --help)\n";
    return replay::kExitBadInput;
}

// Standard output as it ends: anything it could not take is a failure, not a success.
int Checked(int status) {
    // Cleared so that a cause named below comes from this flush and not from some earlier call.
    errno = 0;
    std::cout.flush();
    // Only a success is turned into a write error. A run that already ended with kExitBadInput or
    // kExitWriteError has reported its reason and keeps its status, without a second message.
    if (!std::cout && status == replay::kExitOk) {
        std::cerr << tovelmark::cli::Prefixed(kProgram, tovelmark::cli::WriteFailure(errno)) << '\n';
        return replay::kExitWriteError;
    }
    return status;
}

// Standard error with the program's name before every line, so the messages of the run read
// like every other message of the program.
class PrefixedLines : public std::streambuf {
public:
    // No put area is set up, so every character arrives in overflow, where line starts are
    // noticed. Target and prefix are borrowed and must outlive this object.
    PrefixedLines(std::streambuf* target, std::string_view prefix) : target_(target), prefix_(prefix) {}

protected:
    int_type overflow(int_type c) override {
        // A call with eof carries no character: it succeeds without writing and leaves the line
        // state alone.
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        // The prefix waits for the first character of a line, so a final newline leaves no lone
        // prefix behind. "a\nb\n" comes out as two prefixed lines, not as two and a bare third
        // prefix. A short write returns eof, which makes the stream above report failure.
        if (at_line_start_ && target_->sputn(prefix_.data(), static_cast<std::streamsize>(prefix_.size())) !=
                                  static_cast<std::streamsize>(prefix_.size())) {
            return traits_type::eof();
        }
        at_line_start_ = traits_type::to_char_type(c) == '\n';
        return target_->sputc(traits_type::to_char_type(c));
    }
    int sync() override { return target_->pubsync(); }

private:
    std::streambuf* target_;
    std::string_view prefix_;
    bool at_line_start_ = true;
};

}  // namespace

// Parses the call, picks the source (standard input or one file) and hands its stream to the
// lambda run, whose result is the exit status. Wrong calls are turned away before any input is
// opened or awaited.
int main(int argc, char** argv) {
    tovelmark::cli::StartProgram();

    tovelmark::cli::Program program(kProgram, kUsage, kVersion);
    CLI::App& cli = program.Parser();
    bool trace = false;
    bool csv = false;
    bool kept_settings = false;
    // A list rather than a single string, so that a second file is collected and can be refused
    // with the program's own message below.
    std::vector<std::string> inputs;
    cli.add_flag("--trace", trace);
    cli.add_flag("--csv", csv);
    cli.add_flag("--einstellungen", kept_settings);
    cli.add_option("DATEI", inputs);
    // After "--" every argument is a file.
    if (const std::optional<int> done =
            program.Parse(argc, argv, inputs, tovelmark::cli::Program::DoubleDash::EndsOptions)) {
        return *done;
    }
    if (trace && csv) return BadCall("--trace und --csv schließen einander aus");
    if (inputs.size() > 1) return BadCall("nur eine Datei");

    // Replay messages go through this buffer and must not carry kName themselves; code that writes
    // to std::cerr directly puts it there by hand.
    PrefixedLines prefixed(std::cerr.rdbuf(), kName);
    std::ostream messages(&prefixed);
    replay::Options options;
    options.format = trace ? replay::Format::Trace : csv ? replay::Format::Csv : replay::Format::Table;
    // With --einstellungen a plain permanence gets the kept settings before the window's start-up,
    // as Strg+O gives them; which a file is shows only at its end, so it is read whole first.
    const auto run = [&](std::istream& in) {
        // Without the option the input is streamed line by line, so a pipe may play on without
        // end. The other branch needs the input to end before the first coup. Options are captured
        // by reference, so a source set just before the call is seen here.
        if (!kept_settings) return Checked(replay::Run(in, std::cout, messages, options));
        std::optional<std::vector<tovelmark::session::Action>> prelude = KeptPrelude();
        if (!prelude) return replay::kExitBadInput;
        const std::optional<std::string> bytes = ReadWhole(in);
        if (!bytes) {
            std::cerr << kName << "'" << tovelmark::SafeEcho(options.source, tovelmark::kArgumentEchoLimit)
                      << "' ist größer als 200 MB oder nicht lesbar\n";
            return replay::kExitBadInput;
        }
        bool permanence = false;
        try {
            // This parse only answers whether the input is a plain permanence; its window is
            // discarded and replay::Run parses the lines again. If it throws, the flag stays false
            // and the replay goes on without a prelude.
            permanence =
                tovelmark::session::ParseScript(*bytes, tovelmark::Window(tovelmark::MainWindowDesign())).permanence;
        } catch (const tovelmark::session::ScriptError&) {
            // Not a permanence: the replay names the bad line itself.
        }
        if (permanence) {
            options.prelude = std::move(*prelude);
        } else {
            std::cerr << kName << "--einstellungen: '"
                      << tovelmark::SafeEcho(options.source, tovelmark::kArgumentEchoLimit)
                      << "' ist keine reine Permanenz und spielt mit ihren eigenen Einstellungen, wie im Fenster\n";
        }
        // Reading the whole input has used up `in`, so the replay gets the bytes from memory.
        std::istringstream whole(*bytes);
        return Checked(replay::Run(whole, std::cout, messages, options));
    };
    const std::string path = inputs.empty() ? "-" : inputs[0];
    if (path == "-") {
        tovelmark::AwaitData(0, "von der Standardeingabe");
        return run(std::cin);
    }
    // Declared outside the try block because the stream must live until run returns, while the
    // catch is meant for opening alone.
    std::optional<tovelmark::InputFile> file;
    try {
        file.emplace(path);
    } catch (const tovelmark::InputOpenError& e) {
        std::cerr << kName << e.what() << '\n';
        return replay::kExitBadInput;
    }
    // Set before run, whose messages name the source; standard input keeps the default name from
    // Options.
    options.source = path;
    return run(file->stream());
}
