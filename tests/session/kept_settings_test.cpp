// The window's kept settings on the command line: the programs started with --einstellungen give
// what a window with those settings gives for the same permanence.
#include "session/kept_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "app/main_window.h"
#include "core/controls.h"
#include "replay/replay.h"
#include "session/script.h"
#include "session/session.h"

namespace tovelmark::session {
namespace {

namespace fs = std::filesystem;

// A settings file as the window writes it: only what differs from the defaults, a blank kept
// in quotes, a hexadecimal text, the loss limit.
constexpr std::string_view kConf =
    "[General]\nlastFolder=/tmp\n\n"
    "[expected]\n3=\"  30\"\n12=$A\n20=4\n\n"
    "[limits]\ngameStart=3\ngameEnd=+33\n\n"
    "[lossLimit]\non=true\nvalue=985\n\n"
    "[risk]\neveningLength=120\n\n"
    "[switches]\ngateEqual=false\ngateGreater=true\nbetFavourites=false\nbetSleepers=true\n";

// The fixed seed and unsigned wrap-around give the same text on each call, so the files written by
// SetUp and the sessions played inside the tests see the same 1500 numbers.
std::string Spins() {
    std::string spins = "# eine Permanenz\n";
    std::uint32_t x = 2026;
    for (int i = 0; i < 1500; ++i) {
        x = x * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so only the upper 16 are
        // used. First round: 2026 * 1664525 + 1013904223 wraps to 91264577, the shift gives 1392,
        // and 1392 % 37 is 23.
        spins += std::to_string((x >> 16) % 37) + "\n";
    }
    return spins;
}

struct Output {
    // The exit code, or -1 when no pipe could be opened or the shell did not exit normally. A
    // program the shell cannot find shows as the shell's own 127.
    int status;
    std::string out;
};

// Runs a command line in the shell with XDG_CONFIG_HOME set; standard error is dropped.
Output RunProgram(const std::string& config_home, const std::string& command) {
    // The assignment in front sets the variable for this command alone and leaves the test's
    // environment as it is. The shell splits the command at blanks into program, options and
    // paths.
    const std::string line = "XDG_CONFIG_HOME='" + config_home + "' " + command + " 2>/dev/null";
    FILE* pipe = ::popen(line.c_str(), "r");
    Output result{-1, ""};
    if (pipe == nullptr) return result;
    std::array<char, 4096> block;
    while (std::size_t n = std::fread(block.data(), 1, block.size(), pipe)) result.out.append(block.data(), n);
    // The output is read to its end before this: closing the pipe earlier could break it under a
    // program still writing and change its status.
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Gives each test a fresh folder laid out as a configuration home, so a test may overwrite the
// settings file without touching the next one. The spins lie there twice, with and without their
// comment line.
class KeptSettingsOnTheCommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep runs side by side out of each other's folder.
        root_ = fs::temp_directory_path() / ("tovelmark-kept-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root_ / "tovelmark");
        std::ofstream(root_ / "tovelmark" / "tovelmark.conf") << kConf;
        std::ofstream(root_ / "spins.txt") << Spins();
        std::ofstream(root_ / "plain.txt") << Spins().substr(Spins().find('\n') + 1);  // no comment
    }
    // Called after a failed ASSERT as well, so the folder goes in that case too.
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
};

TEST_F(KeptSettingsOnTheCommandLine, TheFileReadsAsTheWindowWroteIt) {
    const KeptSettingsReading reading = ReadKeptSettings(kConf);
    ASSERT_FALSE(reading.problem) << *reading.problem;
    // Starting from the defaults and changing just what kConf names shows both a key read wrongly
    // and a default lost. The keys count from 1 and the array from 0, so key 3 is expected[2].
    Settings expected = DefaultSettings();
    expected.expected[2] = "  30";
    expected.expected[11] = "$A";
    expected.expected[19] = "4";
    expected.game_start = "3";
    expected.game_end = "+33";
    expected.gate_equal = false;
    expected.gate_greater = true;
    expected.bet_favourites = false;
    expected.bet_sleepers = true;
    EXPECT_EQ(reading.kept.settings, expected);
    EXPECT_EQ(reading.kept.loss_limit, (LossLimitSetting{true, 985}));
    EXPECT_EQ(reading.kept.evening_length, 120);
    ::setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    // The path comes from the environment, so the variable has to be set first. It stays set in
    // this process; RunProgram hands each command its own.
    EXPECT_EQ(KeptSettingsPath(), (root_ / "tovelmark" / "tovelmark.conf").string());
    EXPECT_EQ(LoadKeptSettings(*KeptSettingsPath()), reading);
}

// A refused path must come back with a problem and with untouched defaults, so no half-read values
// reach a caller. A missing file is the one case here without a problem.
TEST_F(KeptSettingsOnTheCommandLine, OnlyARegularFileOfBoundedSizeIsRead) {
    const fs::path fifo = root_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // nobody writes: reading it would block
    const fs::path large = root_ / "large.conf";
    // Three bytes over the bound: two in front of the filler and the newline after it.
    std::ofstream(large) << "; " << std::string(kMaxKeptSettingsBytes, 'x') << "\n";
    struct Case {
        const char* name;
        std::string path;
        std::optional<std::string> problem;
    };
    for (const Case& c : {Case{"missing: the defaults", (root_ / "none.conf").string(), std::nullopt},
                          Case{"fifo", fifo.string(), "kein Zugriff"}, Case{"device", "/dev/zero", "kein Zugriff"},
                          Case{"folder", root_.string(), "kein Zugriff"},
                          Case{"over 1 MB", large.string(), "fehlerhaftes Format: größer als 1 MB"}}) {
        SCOPED_TRACE(c.name);
        const KeptSettingsReading reading = LoadKeptSettings(c.path);
        EXPECT_EQ(reading.problem, c.problem);
        EXPECT_EQ(reading.kept, KeptSettings{});
    }
}

// The expected rows are made in this process: the session is saved as a script and run through
// replay::Run as CSV. The program must then print the same bytes from the settings file and the
// bare spins.
TEST_F(KeptSettingsOnTheCommandLine, ReplayPlaysAPermanenceAsTheWindowOpensIt) {
    // The window: a Session given the kept settings as its prelude, the permanence loaded (Strg+O
    // plays a plain permanence so, without loss-limit clicks); its rows as "Verlauf exportieren".
    const KeptSettings kept = ReadKeptSettings(kConf).kept;
    Session window([] { return std::string("15.12.2026"); }, nullptr);
    window.SetPrelude(SettingsActions(Window(MainWindowDesign()), kept.settings));
    const Script script = ParseScript(Spins(), window.app().window());
    // The comment line must not turn the spins into a script, since a script keeps its own
    // settings and the option would then change nothing.
    ASSERT_TRUE(script.permanence);
    window.Load(script.actions);
    std::istringstream saved(window.SavedScript());
    std::ostringstream rows;
    std::ostringstream messages;
    replay::Options options;
    options.format = replay::Format::Csv;
    ASSERT_EQ(replay::Run(saved, rows, messages, options), replay::kExitOk);

    const std::string program = TOVELMARK_REPLAY;
    const std::string spins = (root_ / "spins.txt").string();
    const Output with = RunProgram(root_.string(), program + " --csv --einstellungen " + spins);
    EXPECT_EQ(with.status, 0);
    EXPECT_EQ(with.out, rows.str());
    // Without the option the defaults, as before; the settings made a difference here.
    const Output without = RunProgram(root_.string(), program + " --csv " + spins);
    EXPECT_EQ(without.status, 0);
    // Were these equal, the comparison above would also pass with an option that does nothing.
    EXPECT_NE(without.out, with.out);
    // A script keeps its own settings, as in the window.
    std::ofstream(root_ / "script.txt") << ":click Button1\n" << Spins();
    EXPECT_EQ(RunProgram(root_.string(), program + " --csv --einstellungen " + (root_ / "script.txt").string()).out,
              RunProgram(root_.string(), program + " --csv " + (root_ / "script.txt").string()).out);
}

TEST_F(KeptSettingsOnTheCommandLine, BacktestStartsFromTheKeptSettingsAndTheGridOverrides) {
    // The window with the kept settings and their loss limit, the spins typed one by one after a
    // Reset, as a backtest run plays them.
    const KeptSettings kept = ReadKeptSettings(kConf).kept;
    Session window([] { return std::string("15.12.2026"); }, nullptr);
    window.SetPrelude(SettingsActions(Window(MainWindowDesign()), kept.settings));
    // The loss limit is kept beside the settings, not in them, so the prelude does not carry it
    // and it is set on its own.
    window.SetLossLimit(kept.loss_limit.limit());
    window.Click(Button(1));
    std::int64_t coups = 0;
    for (const Action& spin : ParseScript(Spins(), window.app().window()).actions) {
        // Only typed numbers count as coups; anything else the parser yields is passed over, so
        // the count can be compared with the program's.
        if (spin.kind != Action::Kind::Entry) continue;
        window.EditText(controls::kEntry, spin.text);
        window.Enter();
        ++coups;
    }
    // The table starts at 1000, so a final balance of 985 would be a net of -15.
    const std::int64_t net = window.app().state().Balance - 1000;

    const std::string program = TOVELMARK_BACKTEST;
    const std::string spins = (root_ / "plain.txt").string();
    // The window above plays all spins in one go. Without --sitzung datei the kept evening length
    // of 120 would be the rule, and the results could not be compared.
    const Output with =
        RunProgram(root_.string(), program + " --json --stop aus --sitzung datei --einstellungen " + spins);
    // Stops here on a failure, because parsing an empty output would throw.
    ASSERT_EQ(with.status, 0);
    const nlohmann::json doc = nlohmann::json::parse(with.out);
    ASSERT_EQ(doc["laeufe"].size(), 1u);
    const nlohmann::json& run = doc["laeufe"][0];
    // The file's texts come out in the report's terms: gameEnd +33 as the number 33, gateGreater
    // as größer, betSleepers as restanten.
    EXPECT_EQ(run["spielstart"], 3);
    EXPECT_EQ(run["spielende"], 33);
    EXPECT_EQ(run["vergleich"], "größer");
    EXPECT_EQ(run["satz"], "restanten");
    EXPECT_EQ(run["erwartung"], "einstellungen");
    EXPECT_EQ(run["verlustgrenze"], 985);
    EXPECT_GT(run["verlustgrenzeErreicht"], 0);  // the rule took part
    EXPECT_EQ(run["coups"], coups);
    EXPECT_EQ(run["netto"], net);
    EXPECT_EQ(doc["eingaben"]["einstellungen"], (root_ / "tovelmark" / "tovelmark.conf").string());

    // A grid option replaces its part of the kept settings only.
    const Output over =
        RunProgram(root_.string(), program + " --json --stop aus --einstellungen --spielende 30,37 " + spins);
    ASSERT_EQ(over.status, 0);
    const nlohmann::json runs = nlohmann::json::parse(over.out)["laeufe"];
    // Two game ends times one value for everything else; more runs would mean that a kept setting
    // had not held its part of the grid to one value.
    ASSERT_EQ(runs.size(), 2u);
    for (const nlohmann::json& r : runs) {
        EXPECT_EQ(r["spielstart"], 3);
        EXPECT_EQ(r["satz"], "restanten");
        EXPECT_EQ(r["verlustgrenze"], 985);
    }
}

// Each case goes through the reader and through the program. An unusable length falls back to 300
// and the run still succeeds, unlike the unusable switch in the next test, which is refused.
TEST_F(KeptSettingsOnTheCommandLine, TheKeptEveningLengthIsTheBacktestsEveningRule) {
    // As the Risiko window reads the key: a length from 1 to 100.000, else the default 300.
    struct Case {
        const char* name;
        std::string conf;
        std::int64_t length;
    };
    for (const Case& c : {Case{"kept", std::string(kConf), 120}, Case{"none kept", "[limits]\ngameStart=3\n", 300},
                          Case{"no number", "[risk]\neveningLength=lang\n", 300},
                          Case{"too long", "[risk]\neveningLength=100001\n", 300},
                          Case{"the longest", "[risk]\neveningLength=100000\n", 100000}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadKeptSettings(c.conf).kept.evening_length, c.length);
        // Replaces the file SetUp wrote, or that of the case before; bytes left over from a longer
        // one would be read as settings. The temporary stream closes at the end of the statement,
        // so the program finds the file complete.
        std::ofstream(root_ / "tovelmark" / "tovelmark.conf", std::ios::trunc) << c.conf;
        const Output out = RunProgram(root_.string(), std::string(TOVELMARK_BACKTEST) + " --json --einstellungen " +
                                                          (root_ / "plain.txt").string());
        ASSERT_EQ(out.status, 0);
        // The report gives the rule as text, since it can also be a word such as regel or datei.
        EXPECT_EQ(nlohmann::json::parse(out.out)["laeufe"][0]["sitzung"], std::to_string(c.length));
    }
    // Without the option: evenings of the default length; --sitzung still takes regel and datei.
    const std::string plain = " " + (root_ / "plain.txt").string();
    // The last case left a length of 100000 in the settings file, so 300 here also shows that the
    // file has no say without the option.
    EXPECT_EQ(nlohmann::json::parse(RunProgram(root_.string(), std::string(TOVELMARK_BACKTEST) + " --json" + plain)
                                        .out)["laeufe"][0]["sitzung"],
              "300");
    // The runs are looked up by position below, so the call asks for an order instead of relying
    // on the default one.
    const nlohmann::json rules =
        nlohmann::json::parse(RunProgram(root_.string(), std::string(TOVELMARK_BACKTEST) +
                                                             " --json --sortierung lauf --sitzung regel,datei" + plain)
                                  .out);
    EXPECT_EQ(rules["laeufe"][0]["sitzung"], "regel");
    EXPECT_EQ(rules["laeufe"][1]["sitzung"], "datei");
}

TEST_F(KeptSettingsOnTheCommandLine, AnUnusableFileIsRefusedNotReplacedByTheDefaults) {
    std::ofstream(root_ / "tovelmark" / "tovelmark.conf") << "[switches]\ngateLess=vielleicht\n";
    for (const std::string& program : {std::string(TOVELMARK_REPLAY), std::string(TOVELMARK_BACKTEST)}) {
        SCOPED_TRACE(program);
        // Status 2 must come from the program itself: one not found would give 127, and a failed
        // start -1. Both programs are tried, as each has to refuse the file.
        EXPECT_EQ(
            RunProgram(root_.string(), program + " --csv --einstellungen " + (root_ / "plain.txt").string()).status, 2);
    }
}

}  // namespace
}  // namespace tovelmark::session
