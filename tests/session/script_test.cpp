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

TEST(ParseAction, RejectsBadEscapes) {
    const Window window(MainWindowDesign());
    for (const char* line :
         {":entry 5\\", ":entry \\x4", ":entry \\xg0", ":entry \\q", ":etext Edit2 \\", ":etext Label5 x"}) {
        EXPECT_THROW(ParseAction(line, window), ScriptError) << line;
    }
}

}  // namespace
}  // namespace tovelmark::session
