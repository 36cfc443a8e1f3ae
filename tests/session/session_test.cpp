/*
 * Checks that a Session is the replay of its action list: whatever the user types, clicks, undoes
 * or loads, the table must equal a new TableApp that applied the same actions in order. The
 * journal on disk and the script text are held against that list as well, and ParseScript and
 * ParseJournal are tested on intact and damaged bytes. A prelude must come first, since it is
 * applied before Activate and read by the start-up. Undo, redo and the checkpoints behind them are
 * compared with full replays, so a shortcut that leaves a trace shows up.
 */
#include "session/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include <unistd.h>

#include "app/main_window.h"
#include "core/controls.h"
#include "session/settings.h"
#include "support/random_user.h"
#include "support/table_print.h"

namespace tovelmark::session {
namespace {

using testing::TablePrint;

DateText Today() {
    return [] { return std::string("15.12.2026"); };
}

// The reference: a fresh window given the prelude, started, with the actions applied one after
// the other.
std::string ReplayPrint(const std::vector<Action>& actions, const std::vector<Action>& prelude = {}) {
    TableApp app(Today(), nullptr);
    // The prelude goes in before Activate, because the start-up reads these settings; applied
    // later they would count as ordinary changes.
    for (const Action& a : prelude) Apply(app, a);
    app.Activate();
    for (const Action& a : actions) Apply(app, a);
    return TablePrint(app);
}

std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Owns a folder under the system's temporary directory and deletes it at the end. The process id
// keeps parallel test processes apart, the counter keeps the folders of one process apart. Declare
// it before the Session that writes there, so that the session is destroyed, and its journal
// closed, before the folder goes.
class TempFolder {
public:
    TempFolder() {
        path_ = std::filesystem::temp_directory_path() /
                ("tovelmark-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        // An earlier process may have had the same id and left its folder behind, whose journals
        // NewestJournal would then find.
        std::filesystem::remove_all(path_);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    static inline int counter_ = 0;
    std::filesystem::path path_;
};

void Spin(Session& s, const char* text) {
    s.EditText(controls::kEntry, text);
    s.Enter();
}

TEST(Session, EveryStateIsTheReplayOfItsActionsAndTheJournalHoldsExactlyThem) {
    TempFolder folder;
    std::vector<std::string> errors;
    Session s(Today(), [&errors](const std::string& m) { errors.push_back(m); });
    s.SetJournalFactory([&folder](std::string_view pre) {
        return Journal::Create(folder.path(), std::chrono::system_clock::now(), pre);
    });
    s.Activate();
    std::mt19937 rng(20261215);
    for (int i = 0; i < 600; ++i) {
        if (!testing::RandomUserStep(s, rng)) continue;
        ASSERT_EQ(TablePrint(s.app()), ReplayPrint(s.actions())) << "after user step " << i;
        if (s.journal()) {
            const std::string text = FileText(s.journal()->path());
            // The two texts open differently: the journal's header is skipped by its byte count,
            // the script's by its first line. What follows must match byte for byte after each
            // step, so an undo has to shorten the file too.
            ASSERT_EQ(text.substr(s.journal()->header_bytes()), s.Script().substr(s.Script().find('\n') + 1))
                << "after user step " << i;
            // The file is also parsed while the session still has it open; it must yield the same
            // actions and remain appendable, which is what resuming after a crash relies on.
            const JournalFile file = ReadJournal(s.journal()->path(), s.app().window());
            ASSERT_EQ(file.actions, s.actions());
            ASSERT_TRUE(file.appendable);
        }
    }
    EXPECT_FALSE(errors.empty());  // the mistyped entries were reported, and only as they happened
    EXPECT_EQ(s.journal_error(), std::nullopt);
}

TEST(Session, UndoAndRedoGoStepByStep) {
    Session s(Today(), nullptr);
    s.Activate();
    const std::string start = TablePrint(s.app());
    EXPECT_FALSE(s.CanUndo());

    Spin(s, "17");
    const std::string after17 = TablePrint(s.app());
    Spin(s, "5");
    Spin(s, "5a");  // rejected: goes with the spin before it
    Spin(s, "40");
    const std::string after5 = TablePrint(s.app());
    // The rejected 5a and 40 hang on to the spin before them, so the step is still named after 5,
    // and undoing it takes three actions: of 17, 5, 5a and 40 only 17 is left.
    EXPECT_EQ(s.UndoName(), "Zahl 5");

    s.Undo();
    EXPECT_EQ(TablePrint(s.app()), after17);
    EXPECT_EQ(s.actions().size(), 1u);
    EXPECT_EQ(s.RedoName(), "Zahl 5");
    s.Redo();
    EXPECT_EQ(TablePrint(s.app()), after5);
    EXPECT_EQ(s.actions().size(), 4u);

    s.Undo();
    s.Undo();
    EXPECT_EQ(TablePrint(s.app()), start);
    EXPECT_FALSE(s.CanUndo());
    Spin(s, "8");  // a new action drops what could be redone
    EXPECT_FALSE(s.CanRedo());
}

TEST(Session, UndoAndRedoReportNoOldError) {
    std::vector<std::string> errors;
    Session s(Today(), [&errors](const std::string& m) { errors.push_back(m); });
    s.Activate();
    Spin(s, "abc");
    Spin(s, "5");
    Spin(s, "5a");
    ASSERT_EQ(errors, (std::vector<std::string>{"'abc' ist kein gültiger Integerwert.",
                                                "'5a' ist kein gültiger Integerwert."}));
    const std::string end = TablePrint(s.app());
    // Two steps are undone and redone: abc, rejected before any spin, is the first, and 5 with 5a
    // the second. The replays meet both bad entries again, but the error list must stay at two.
    s.Undo();
    s.Undo();
    s.Redo();
    s.Redo();
    EXPECT_EQ(TablePrint(s.app()), end);
    EXPECT_EQ(errors.size(), 2u);
    Spin(s, "x");  // a new entry is reported again
    EXPECT_EQ(errors.size(), 3u);
}

TEST(Session, TypedTextBecomesAnActionBeforeTheNextOne) {
    Session s(Today(), nullptr);
    s.Activate();
    s.EditText(controls::kStopValue, "1200");
    s.EditText(controls::kStopValue, "1100");
    EXPECT_TRUE(s.actions().empty());  // typing is no action
    // Enter first turns the pending stop value into an action of its own, with the last text
    // typed, then records the spin; the order matters in a replay, where the setting must be in
    // place before the coup.
    Spin(s, "17");
    ASSERT_EQ(s.actions().size(), 2u);
    EXPECT_EQ(FormatAction(s.actions()[0]), ":text Edit41 1100");
    EXPECT_EQ(FormatAction(s.actions()[1]), "17");

    s.EditText(controls::kEntry, "12");  // typed, then a click instead of Enter
    s.Click(Button(1));
    EXPECT_EQ(FormatAction(s.actions()[2]), ":text Edit1 12");

    s.EditText(controls::kStopValue, "1300");
    s.Undo();  // unconfirmed text goes with the undo
    EXPECT_EQ(s.app().window().Text(controls::kStopValue), "1100");
}

// There is no spin before it for the rejected entry to join, so it must be undoable by itself, and
// undoing it returns the table to its start.
TEST(Session, FirstRejectedEntriesAreAStepOfTheirOwn) {
    Session s(Today(), nullptr);
    s.Activate();
    const std::string start = TablePrint(s.app());
    Spin(s, "-3");
    EXPECT_TRUE(s.CanUndo());
    s.Undo();
    EXPECT_EQ(TablePrint(s.app()), start);
}

TEST(Session, UndoOfVordergrundTakesTheWindowOffTheTop) {
    Session s(Today(), nullptr);
    s.Activate();
    s.Click(Button(2));
    EXPECT_TRUE(s.app().window().stay_on_top());
    EXPECT_EQ(s.UndoName(), "Vordergrund");
    const std::uint64_t generation = s.generation();
    s.Undo();
    EXPECT_FALSE(s.app().window().stay_on_top());
    // The generation goes up on an undo too, although the table returns to an earlier state;
    // comparing numbers therefore shows that it changed.
    EXPECT_GT(s.generation(), generation);
}

TEST(Session, ASettingsBatchIsOneStep) {
    Session s(Today(), nullptr);
    s.Activate();
    s.Run({Action{Action::Kind::Text, controls::kGameStartField, false, "3"},
           Action{Action::Kind::Check, controls::kGateGreaterSwitch, true, {}}});
    EXPECT_EQ(s.UndoName(), "Einstellungen");
    s.Undo();
    EXPECT_FALSE(s.CanUndo());
    EXPECT_EQ(s.app().window().Text(controls::kGameStartField),
              Session(Today(), nullptr).app().window().Text(controls::kGameStartField));
}

TEST(Session, LoadPlaysQuietlyAndResumesAJournal) {
    TempFolder folder;
    std::string first_print;
    std::filesystem::path path;
    {
        Session s(Today(), nullptr);
        s.SetJournalFactory([&folder](std::string_view pre) {
            return Journal::Create(folder.path(), std::chrono::system_clock::now(), pre);
        });
        s.Activate();
        for (const char* n : {"17", "5", "x", "8", "23"}) Spin(s, n);
        // Takes 23 back, which cuts it from the journal as well; the file is left with 17, 5, x
        // and 8.
        s.Undo();
        first_print = TablePrint(s.app());
        path = s.journal()->path();
    }  // gone without an end line, as in a crash

    ASSERT_EQ(NewestJournal(folder.path()), path);
    int reports = 0;
    Session resumed(Today(), [&reports](const std::string&) { ++reports; });
    const JournalFile file = ReadJournal(path, resumed.app().window());
    EXPECT_FALSE(file.ended);
    EXPECT_TRUE(file.appendable);
    EXPECT_NE(file.started, "");
    resumed.Activate();
    resumed.Load(file.actions);
    EXPECT_EQ(reports, 0);  // "x" raised its error in the first life
    EXPECT_EQ(TablePrint(resumed.app()), first_print);
    // Attached only after the load, since the file already holds the loaded actions; what comes
    // next is added to them. header_bytes tells the journal where the actions begin.
    resumed.SetJournal(Journal::Open(path, file.header_bytes));
    Spin(resumed, "0");
    resumed.Undo();  // the undo of a resumed session cuts the same file
    // The first undo took back the 0 played here, this one takes back the 8 from the earlier
    // session; 17, 5 and x remain.
    resumed.Undo();
    resumed.End();
    const JournalFile closed = ReadJournal(path, resumed.app().window());
    EXPECT_TRUE(closed.ended);
    EXPECT_EQ(closed.actions, resumed.actions());
    EXPECT_EQ(ReplayPrint(closed.actions), TablePrint(resumed.app()));
}

// TablePrint and what it leaves out: the focus and the number each control shows. Equal prints:
// equal tables, field by field, but for the revision marks a viewer keeps per window (a window
// played anew is drawn whole).
std::string ExactPrint(const TableApp& app) {
    std::string out = TablePrint(app) + ControlName(app.window().focus()) + '\n';
    for (const Control& c : app.window().controls()) out += (c.number ? std::to_string(*c.number) : "-") + ',';
    return out;
}

// ReplayPrint with the focus and the control numbers added: restoring a checkpoint could lose
// these without TablePrint showing it.
std::string ExactReplayPrint(const std::vector<Action>& actions, const std::vector<Action>& prelude = {}) {
    TableApp app(Today(), nullptr);
    for (const Action& a : prelude) Apply(app, a);
    app.Activate();
    for (const Action& a : actions) Apply(app, a);
    return ExactPrint(app);
}

TEST(Session, UndoAndRedoAcrossCheckpointsEqualAFreshReplayAtEveryStretchBorder) {
    for (const std::size_t stretch : {1u, 3u, 4u}) {
        SCOPED_TRACE(stretch);
        Session s(Today(), nullptr);
        s.SetCheckpointStretch(stretch, 0);
        s.SetLossLimit(995);  // its clicks are actions of their own between the spins
        s.Activate();
        std::vector<Action> spins;
        // 7 and 37 have no common factor, so the 30 entries are 30 different spins: 0, 7, 14, 21,
        // 28, 35, 5 and so on.
        for (int i = 0; i < 30; ++i) spins.push_back({Action::Kind::Entry, {}, false, std::to_string((i * 7) % 37)});
        spins.push_back({Action::Kind::Entry, {}, false, "7x"});
        for (const Action& spin : spins) {
            s.EditText(controls::kEntry, spin.text);
            s.Enter();
        }
        ASSERT_GT(s.checkpoint_count(), 0u);
        // Holds the print after each undo, newest table first. With two steps A and B it ends up
        // as AB, A, start; the start is popped because the table already shows it, and each redo
        // is then compared with the back: A, then AB.
        std::vector<std::string> prints{ExactPrint(s.app())};
        while (s.CanUndo()) {
            s.Undo();
            ASSERT_EQ(ExactPrint(s.app()), ExactReplayPrint(s.actions())) << s.actions().size() << " actions";
            prints.push_back(ExactPrint(s.app()));
        }
        // Back at the start no action is left for a checkpoint to stand for, so none may remain.
        EXPECT_EQ(s.checkpoint_count(), 0u);
        prints.pop_back();
        while (s.CanRedo()) {
            s.Redo();
            ASSERT_EQ(ExactPrint(s.app()), prints.back()) << s.actions().size() << " actions";
            prints.pop_back();
        }
    }
}

TEST(Session, WhatNoActionChangedKeepsCheckpointsUntilTheNextReplay) {
    // A focus moved by the user and typed text a Load drops are no actions: a copy of such a
    // table would be no replay of its actions.
    struct Case {
        const char* name;
        std::function<void(Session&)> stray;
    };
    const std::vector<Case> cases = {
        {"focus", [](Session& s) { s.Focus(controls::kStopValue); }},
        {"dropped text",
         [](Session& s) {
             s.EditText(controls::kStopValue, "1010");
             s.Load(std::vector<Action>{{Action::Kind::Entry, {}, false, "3"}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s(Today(), nullptr);
        s.SetCheckpointStretch(2, 0);
        s.Activate();
        for (const char* n : {"1", "2", "3", "4", "5"}) Spin(s, n);
        const std::size_t kept = s.checkpoint_count();
        c.stray(s);
        for (const char* n : {"6", "7", "8", "9", "10", "11"}) Spin(s, n);
        // Six more spins at a stretch of 2 would add checkpoints, but the table now holds
        // something its actions do not explain, so the count stands still.
        EXPECT_EQ(s.checkpoint_count(), kept);
        s.Undo();  // plays on from the last checkpoint and keeps those of the replay
        EXPECT_EQ(ExactPrint(s.app()), ExactReplayPrint(s.actions()));
        EXPECT_GT(s.checkpoint_count(), kept);
        s.Undo();
        EXPECT_EQ(ExactPrint(s.app()), ExactReplayPrint(s.actions()));
        s.Redo();
        s.Redo();
        EXPECT_EQ(ExactPrint(s.app()), ExactReplayPrint(s.actions()));
    }
}

TEST(Session, APreludeReachesTheStartUpAndStaysThroughUndoAndResume) {
    TempFolder folder;
    const std::vector<Action> prelude = {{Action::Kind::Text, Edit(2), false, "20"},
                                         {Action::Kind::Text, controls::kGameStartField, false, "1"},
                                         {Action::Kind::Check, controls::kBetSleepersSwitch, true, {}}};
    Session s(Today(), nullptr);
    s.SetJournalFactory([&folder](std::string_view pre) {
        return Journal::Create(folder.path(), std::chrono::system_clock::now(), pre);
    });
    s.SetPrelude(prelude);
    s.Activate();
    // Edit2 is the eleventh expectation, which is index 10 of the zero-based array.
    EXPECT_EQ(s.app().state().ExpectedSleepers[10], 20);  // read by the start-up
    const std::string start = TablePrint(s.app());
    for (const char* n : {"17", "5", "8"}) Spin(s, n);
    EXPECT_EQ(TablePrint(s.app()), ReplayPrint(s.actions(), prelude));
    const std::string before = TablePrint(s.app());
    // Three undos take back the three spins; the prelude is no step, so CanUndo ends there with
    // its settings still in force.
    s.Undo();
    s.Undo();
    s.Undo();
    EXPECT_FALSE(s.CanUndo());
    EXPECT_EQ(TablePrint(s.app()), start);
    s.Redo();
    s.Redo();
    s.Redo();

    const std::string text = FileText(s.journal()->path());
    EXPECT_NE(text.find("\n:text Edit2 20\n:text Edit29 1\n:check CheckBox4 on\n:start\n17\n5\n8\n"), std::string::npos)
        << text;
    const JournalFile file = ReadJournal(s.journal()->path(), s.app().window());
    EXPECT_EQ(file.prelude, prelude);
    EXPECT_EQ(file.actions, s.actions());
    EXPECT_TRUE(file.appendable);
    // The searched text is 8 characters long with its two line ends, so adding 8 to where it was
    // found gives the first byte after that line.
    EXPECT_EQ(file.header_bytes, text.find("\n:start\n") + 8);  // the actions start after ":start"
    EXPECT_EQ(ParseScript(s.Script(), s.app().window()).prelude, prelude);
    // A saved session names every setting, the prelude's own lines last, and plays as the session.
    const std::vector<Action> saved = ParseScript(s.SavedScript(), s.app().window()).prelude;
    ASSERT_EQ(saved.size(), TextSettings().size() + SwitchSettings().size());
    EXPECT_TRUE(std::equal(prelude.begin(), prelude.end(), saved.end() - static_cast<std::ptrdiff_t>(prelude.size())));
    EXPECT_EQ(ReplayPrint(s.actions(), saved), before);
    EXPECT_EQ(ParseScript(Session(Today(), nullptr).SavedScript(), s.app().window()).prelude.size(), saved.size());

    Session resumed(Today(), nullptr);
    resumed.SetPrelude(file.prelude);
    // Load is called without Activate here; the result must still be a started table with the
    // prelude read.
    resumed.Load(file.actions);
    EXPECT_EQ(TablePrint(resumed.app()), before);
}

TEST(ParseScript, APreludeIsOnlySettingsRightBeforeStart) {
    const Window window(MainWindowDesign());
    const Script with = ParseScript("\xEF\xBB\xBF# kept settings\r\n:text Edit29 3\r\n:start\r\n17\r\n5", window);
    EXPECT_EQ(with.prelude.size(), 1u);
    EXPECT_EQ(with.actions.size(), 2u);
    // A setting followed by an entry is no prelude, since the settings must stand directly before
    // :start. All three lines then become actions.
    const Script late = ParseScript(":text Edit29 3\n17\n:start\n", window);
    EXPECT_TRUE(late.prelude.empty());
    EXPECT_EQ(late.actions.size(), 3u);  // a late ":start" does nothing, the window has started
    EXPECT_TRUE(ParseScript(":click Button1\n:start\n", window).prelude.empty());
    try {
        ParseScript("17\n\n:clack\n", window);
        FAIL();
    } catch (const ScriptError& e) {
        EXPECT_STREQ(e.what(), "Zeile 3: unbekannter Befehl ':clack'");
    }
}

TEST(ParseScript, APermanenceIsSpinsAndCommentsWithoutASessionHeader) {
    const Window window(MainWindowDesign());
    // A plain list may hold numbers that are no spin, such as 40. The session header is recognised
    // behind a byte order mark and with another version number, while a comment that merely begins
    // with Sitzung is no header. One command line is enough to rule a permanence out.
    const struct {
        std::string_view bytes;
        bool permanence;
    } cases[] = {
        {"17\n# Tisch 2\n5\n40", true},
        {"# Sitzung vom Dienstag\n17\n", true},
        {"# tovelmark 0.1.0 Sitzung\n17\n", false},
        {"\xEF\xBB\xBF# tovelmark 0.2.0 Sitzung\r\n17\r\n", false},
        {":text Edit30 12\n:start\n17\n", false},
        {"17\n:entry 5\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(ParseScript(c.bytes, window).permanence, c.permanence);
    }
}

TEST(Journal, DamagedFilesKeepTheirValidPartAndOnlyNoActionEndsIt) {
    const Window window(MainWindowDesign());
    const std::string header = "# tovelmark 0.1.0 Sitzung\n# begonnen 15.12.2026 06:30:12\n";
    const std::string ended = "# beendet 15.12.2026 07:00:00\n";
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t actions;
        bool torn;
        const char* damage;  // "" when none
        bool appendable;
        bool ended;
    };
    // Only a line cut short at the end, including a run of zero bytes, is dropped without being
    // called damage. A full line that is no action stops the reading there: what came before is
    // kept, later lines are not, and the file is no longer appendable. CRLF in the header does no
    // harm, but an action line ending in CRLF rules out appending.
    const Case cases[] = {
        {"whole", header + "17\n:click Button1\n" + ended, 2, false, "", false, true},
        {"torn last line", header + "17\n5\n:click Butt", 2, true, "", true, false},
        {"zeros after a power cut", header + "17\n" + std::string(20, '\0'), 1, true, "", true, false},
        {"zeros with a line end", header + "17\n" + std::string(5, '\0') + "\n5\n", 1, false,
         "Zeile 4: Steuerzeichen in der Zeile", false, false},
        {"no action", header + "17\n:click Button99\n5\n", 1, false, "Zeile 4: unbekanntes Steuerelement 'Button99'",
         false, false},
        {"a control byte in an entry", header + "17\n1\0337\n5\n", 1, false, "Zeile 4: Steuerzeichen in der Zeile",
         false, false},
        {"empty", "", 0, false, "", true, false},
        // Line ends, comments and a byte order mark are what they are, wherever they are.
        {"crlf header", "# tovelmark 0.1.0 Sitzung\r\n# begonnen 15.12.2026 06:30:12\r\n17\n5\n", 2, false, "", true,
         false},
        {"crlf everywhere", "# tovelmark 0.1.0 Sitzung\r\n# begonnen 15.12.2026 06:30:12\r\n17\r\n5\r\n", 2, false, "",
         false, false},
        {"byte order mark", "\xEF\xBB\xBF" + header + "17\n5\n", 2, false, "", true, false},
        {"byte order mark alone", "\xEF\xBB\xBF", 0, false, "", true, false},
        {"control bytes in a header comment", "# tovelmark\x1b]0;X\x07\n# begonnen 15.12.2026 06:30:12\n17\n", 1, false,
         "", true, false},
        {"control bytes in a later comment", header + "17\n# \x1b[2J\x01\n5\n", 2, false, "", false, false},
        {"an action not as written", header + ":etext Edit29 3\n17\n", 2, false, "", false, false},
        {"stopped after a write error", header + "17\n# Protokoll angehalten: voll\n", 1, false, "", false, false},
        // Closed by an end line after whatever it held: a session that went on elsewhere.
        {"closed after damage", header + "17\n:clack\n5\n# beendet 15.12.2026 07:00:00 (x)\n", 1, false,
         "Zeile 4: unbekannter Befehl ':clack'", false, true},
        {"closed after a torn line", header + "17\n:cli\n" + ended, 1, false, "Zeile 4: unbekannter Befehl ':cli'",
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JournalFile f = ParseJournal(c.bytes, window);
        EXPECT_EQ(f.actions.size(), c.actions);
        EXPECT_EQ(f.torn_line_dropped, c.torn);
        EXPECT_EQ(f.damage.value_or(""), c.damage);
        EXPECT_EQ(f.appendable, c.appendable);
        EXPECT_EQ(f.ended, c.ended);
        if (f.appendable) {
            // Appending starts at valid_bytes. A torn line is cut after the last line end: for 17,
            // 5 and :click Butt the bytes through the 5 and its line end stay.
            EXPECT_EQ(f.valid_bytes, c.torn ? c.bytes.rfind('\n') + 1 : c.bytes.size());
        }
    }
    // A byte order mark and CRLF around a prelude: it still reaches the start-up, and appending
    // goes on after the bytes as they are.
    const std::string bom =
        "\xEF\xBB\xBF# tovelmark 0.1.0 Sitzung\r\n# begonnen 15.12.2026 06:30:12 +0100\r\n"
        ":text Edit29 3\n:start\n17\n";
    const JournalFile f = ParseJournal(bom, window);
    EXPECT_EQ(f.started, "15.12.2026 06:30:12 +0100");
    ASSERT_EQ(f.prelude.size(), 1u);
    ASSERT_EQ(f.actions.size(), 1u);
    EXPECT_EQ(f.actions[0].text, "17");
    // The last line, 17 with its line end, is 3 bytes and the only action, so the header reaches
    // up to there, with byte order mark and CRLF counted.
    EXPECT_EQ(f.header_bytes, bom.size() - 3);
    EXPECT_TRUE(f.appendable);
    EXPECT_EQ(ParseJournal(header + "17\n# Protokoll angehalten: Platte voll\n", window).stopped, "Platte voll");
    EXPECT_THROW(ReadJournal("/nonexistent/journal.txt", window), JournalError);
}

TEST(Journal, StartTimesCarryTheirZone) {
    using namespace std::chrono;
    // The zone is subtracted to get UTC: 01:30:12 at -0500 becomes 06:30:12, and 00:10 at +0530
    // falls on the day before at 18:40. A date that does not exist, text after the zone or no zone
    // gives no time.
    const struct {
        const char* text;
        std::optional<sys_seconds> expected;
    } cases[] = {
        {"15.12.2026 06:30:12 +0100", sys_days(2026y / 12 / 15) + 5h + 30min + 12s},
        {"15.12.2026 01:30:12 -0500", sys_days(2026y / 12 / 15) + 6h + 30min + 12s},
        {"01.01.2027 00:10:00 +0530", sys_days(2026y / 12 / 31) + 18h + 40min},
        {"15.12.2026 06:30:12", std::nullopt},  // written before the zone was
        {"31.02.2026 06:30:12 +0100", std::nullopt},
        {"15.12.2026 06:30:12 +0100x", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = ParseStartText(c.text);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_EQ(*got, *c.expected);
        }
    }
    // The text has no fraction of a second, so the current time is cut to whole seconds; otherwise
    // it could not come back equal.
    const auto now = time_point_cast<seconds>(system_clock::now());
    EXPECT_EQ(ParseStartText(ZonedTimeText(now)), now);
}

TEST(Journal, OneWriterPerFile) {
    TempFolder folder;
    const auto now = std::chrono::system_clock::now();
    std::unique_ptr<Journal> first = Journal::Create(folder.path(), now);
    std::unique_ptr<Journal> second = Journal::Create(folder.path(), now);  // same second: a name of its own
    EXPECT_NE(first->path(), second->path());
    // Both journals were given the same time, yet the one created later must count as the newest.
    EXPECT_EQ(NewestJournal(folder.path()), second->path());
    // While first exists its file is taken, and only after the reset can it be opened again.
    EXPECT_THROW(Journal::Open(first->path(), first->header_bytes()), JournalError);
    const std::filesystem::path path = first->path();
    first.reset();
    EXPECT_NO_THROW(Journal::Open(path, 0));
}

TEST(Session, AJournalThatCannotBeWrittenStopsJournalingNotTheTable) {
    Session s(Today(), nullptr);
    s.SetJournalFactory([](std::string_view) {
        // On Linux /proc takes no new folders, so creating the journal fails whoever runs the
        // test.
        return Journal::Create("/proc/tovelmark-cannot-be-here", std::chrono::system_clock::now());
    });
    s.Activate();
    Spin(s, "17");
    // The failed creation is kept as journal_error, and both coups are still counted.
    EXPECT_TRUE(s.journal_error().has_value());
    EXPECT_EQ(s.app().state().CoupCount, 1);
    Spin(s, "5");
    EXPECT_EQ(s.app().state().CoupCount, 2);
}

}  // namespace
}  // namespace tovelmark::session
