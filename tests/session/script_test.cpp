/*
 * Checks the line protocol in both directions: ParseAction turns one line into an Action and
 * FormatAction writes it back. A line starting with ':' is a command, one starting with '#' a
 * comment, and everything else is an entry taken as typed. The Window is there for looking up
 * controls, so that a command for an unknown control or one of the wrong kind raises ScriptError.
 * Names and texts may be read in several forms, but each action is written in one.
 */
#include "session/script.h"

#include <gtest/gtest.h>

#include "app/main_window.h"

namespace tovelmark::session {
namespace {

struct LineCase {
    const char* line;
    Action::Kind kind;
    const char* control;  // "" when none
    const char* text;
};

// Exactly one blank separates the control name from the text, and further blanks belong to the
// text: Edit2 followed by two blanks gets " 27 x ". No blank and one blank both give an empty
// text.
const LineCase kLines[] = {
    {"17", Action::Kind::Entry, "", "17"},
    {"", Action::Kind::Entry, "", ""},
    {" 5 ", Action::Kind::Entry, "", " 5 "},
    {"#:click Button99", Action::Kind::Comment, "", ""},
    {":click Button54", Action::Kind::Click, "Button54", ""},
    {":click Button1", Action::Kind::Click, "Button1", ""},
    {":check CheckBox4 on", Action::Kind::Check, "CheckBox4", ""},
    {":text Edit41 1200", Action::Kind::Text, "Edit41", "1200"},
    {":text Edit2  27 x ", Action::Kind::Text, "Edit2", " 27 x "},
    {":text Edit1", Action::Kind::Text, "Edit1", ""},
    {":text Edit1 ", Action::Kind::Text, "Edit1", ""},
};

TEST(ParseAction, DecodesTheProtocol) {
    const Window window(MainWindowDesign());
    for (const LineCase& c : kLines) {
        SCOPED_TRACE(c.line);
        const Action a = ParseAction(c.line, window);
        EXPECT_EQ(a.kind, c.kind);
        // Entries and comments name no control, so the field is compared only where the row gives
        // one.
        if (*c.control) {
            EXPECT_EQ(ControlName(a.control), c.control);
        }
        EXPECT_EQ(a.text, c.text);
    }
    EXPECT_TRUE(ParseAction(":check CheckBox6 on", window).checked);
    EXPECT_FALSE(ParseAction(":check CheckBox6 off", window).checked);
}

TEST(ParseAction, RejectsBadCommands) {
    const Window window(MainWindowDesign());
    // Commands are strict where texts are lenient: a second blank, a blank at the end, another
    // case or a control that is not of the command's kind is refused.
    for (const char* line : {":",
                             ":clack Button1",
                             ":click",
                             ":click ",
                             ":click  Button1",
                             ":click Button1 ",
                             ":click Button22",
                             ":click Button72",
                             ":click Label5",
                             ":click Edit1",
                             ":check CheckBox1",
                             ":check CheckBox1 On",
                             ":check CheckBox1 on ",
                             ":check CheckBox7 on",
                             ":check Button1 on",
                             ":text",
                             ":text Label56 x",
                             ":text Edit42 x",
                             ":text  Edit1 x",
                             ":CLICK Button1"}) {
        EXPECT_THROW(ParseAction(line, window), ScriptError) << line;
    }
}

TEST(FormatAction, EveryActionReadsBackAsItself) {
    const Window window(MainWindowDesign());
    struct Case {
        Action action;
        const char* line;
    };
    // An entry is written bare unless it would be read as a command or comment or holds a control
    // byte; then :entry carries it with escapes. A backslash alone needs none, since bare lines
    // are not unescaped. The 6 given to std::string keeps the text going past its NUL byte.
    const Case cases[] = {
        {{Action::Kind::Entry, {}, false, "17"}, "17"},
        {{Action::Kind::Entry, {}, false, ""}, ""},
        {{Action::Kind::Entry, {}, false, " 5\\x"}, " 5\\x"},
        {{Action::Kind::Entry, {}, false, ":click Button1"}, ":entry :click Button1"},
        {{Action::Kind::Entry, {}, false, "#5"}, ":entry #5"},
        {{Action::Kind::Entry, {}, false, "5\r"}, ":entry 5\\r"},
        {{Action::Kind::Entry, {}, false, std::string("a\0\\\n\t\x7f", 6)}, ":entry a\\x00\\\\\\n\\t\\x7F"},
        {{Action::Kind::Click, Button(1), false, ""}, ":click Button1"},
        {{Action::Kind::Check, CheckBox(6), true, ""}, ":check CheckBox6 on"},
        {{Action::Kind::Check, CheckBox(6), false, ""}, ":check CheckBox6 off"},
        {{Action::Kind::Text, Edit(41), false, " 1200 "}, ":text Edit41  1200 "},
        {{Action::Kind::Text, Edit(41), false, ""}, ":text Edit41 "},
        {{Action::Kind::Text, Edit(2), false, "12\r"}, ":etext Edit2 12\\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(FormatAction(c.action), c.line);
        EXPECT_EQ(ParseAction(FormatAction(c.action), window), c.action);
    }
}

// The German setting names read as the controls they stand for, of the kind the command needs;
// written back, an action names the control by its inner name.
TEST(ParseAction, GermanSettingNamesAreAliases) {
    const Window window(MainWindowDesign());
    struct Case {
        const char* line;
        const char* written;
    };
    // The numbers of the expectations do not follow those of the edits: Erwartung1 is Edit40 and
    // Erwartung11 is Edit2, so the mapping cannot be computed with one offset.
    const Case cases[] = {
        {":text Spielstart 3", ":text Edit29 3"},
        {":text Spielende 30", ":text Edit30 30"},
        {":text Stoppwert 1200", ":text Edit41 1200"},
        {":text Erwartung1 36", ":text Edit40 36"},
        {":text Erwartung2 35", ":text Edit31 35"},
        {":text Erwartung11 27", ":text Edit2 27"},
        {":text Erwartung37 14", ":text Edit28 14"},
        {":etext Eingabe 5\\r", ":etext Edit1 5\\r"},
        {":check Stop off", ":check CheckBox6 off"},
        {":check gleich off", ":check CheckBox1 off"},
        {":check größer on", ":check CheckBox2 on"},
        {":check kleiner on", ":check CheckBox3 on"},
        {":check Restanten on", ":check CheckBox4 on"},
        {":check Favoriten off", ":check CheckBox5 off"},
        {":click Reset", ":click Button1"},
        {":click Vordergrund", ":click Button2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(FormatAction(ParseAction(c.line, window)), c.written);
    }
    // Refused are aliases of the wrong kind, a lower-case spelling, and numbers outside 1 to 37.
    for (const char* line : {":check Spielstart on", ":text gleich 1", ":click Stop", ":text Erwartung38 1",
                             ":text spielstart 3", ":text Erwartung0 1"}) {
        EXPECT_THROW(ParseAction(line, window), ScriptError) << line;
    }
}

TEST(ParseAction, RejectsBadEscapes) {
    const Window window(MainWindowDesign());
    // \x takes two hexadecimal digits, and a lone backslash at the end or an unknown letter is an
    // error. The last row has no escape at all and fails on its control.
    for (const char* line :
         {":entry 5\\", ":entry \\x4", ":entry \\xg0", ":entry \\q", ":etext Edit2 \\", ":etext Label5 x"}) {
        EXPECT_THROW(ParseAction(line, window), ScriptError) << line;
    }
}

}  // namespace
}  // namespace tovelmark::session
