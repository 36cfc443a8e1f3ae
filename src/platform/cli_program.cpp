/*
 * Lets the parser read the options, sorts what it left over into operands or a refusal, and turns
 * the outcome into an exit status. The flags are bound to members that parsing fills in, so Parse
 * reads them only afterwards.
 */
#include "platform/cli_program.h"

#include <CLI/CLI.hpp>

#include <clocale>
#include <iostream>

#include "platform/cli_messages.h"
#include "platform/safe_echo.h"

namespace tovelmark::cli {

void StartProgram() {
    // Has to come before any input or output, since a later switch has no guaranteed effect.
    std::ios::sync_with_stdio(false);
    std::setlocale(LC_MESSAGES, "");  // the C library's reasons (strerror) in the user's language
}

Program::Program(std::string_view name, std::string_view usage, std::string_view version)
    : parser_(std::string(name)), prefix_(std::string(name) + ": "), usage_(usage), version_(version) {
    // Help and unknown arguments are answered here, in German, not by CLI11.
    parser_.set_help_flag();
    // Without this the parser would throw on operands, which are not declared to it, instead of
    // leaving them for remaining().
    parser_.allow_extras();
    parser_.add_flag("-h,--help", help_);
    parser_.add_flag("--version", version_asked_);
}

std::optional<int> Program::Parse(int argc, char** argv, std::vector<std::string>& operands, DoubleDash double_dash) {
    try {
        parser_.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return BadCall(GermanParseError(e));
    }
    bool options_done = false;  // after "--", when it ends the options, every argument is an operand
    for (const std::string& extra : parser_.remaining()) {
        if (!options_done && double_dash == DoubleDash::EndsOptions && extra == "--") {
            options_done = true;
        } else if (!options_done && extra.size() > 1 && extra.starts_with('-')) {
            return BadCall("unbekannte Option „" + SafeEcho(extra, kArgumentEchoLimit) + "“");
        } else {
            // A lone "-" lands here too, as its size is 1.
            operands.push_back(extra);
        }
    }
    // Comes after the leftovers, so an unknown option beside --help is still a bad call; with both
    // flags set, help wins.
    if (help_) return Emit(usage_);
    if (version_asked_) return Emit(version_ + "\n");
    return std::nullopt;
}

int Program::BadCall(std::string_view message) const {
    std::cerr << prefix_ << message << " (siehe --help)\n";
    return kExitBadCall;
}

int Program::Emit(std::string_view text) const { return WriteOut(prefix_, text) ? kExitOk : kExitWriteError; }

}  // namespace tovelmark::cli
