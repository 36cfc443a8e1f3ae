#pragma once

// The command-line set-up that every command-line program of tovelmark shares: the standard
// streams and the locale, a CLI11 parser with -h/--help and --version, the German lines for a
// call that is wrong, and the answers to --help and --version. Each program keeps its own
// options, texts and exit codes beside it.
#include <CLI/App.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovelmark::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitWriteError = 1;
inline constexpr int kExitBadCall = 2;

// Unsynchronised standard streams, and the C library's reasons (strerror) in the user's language.
// The first thing every program's main does.
void StartProgram();

class Program {
public:
    // `name` is the program's name ("tovelmark-analyse"), `usage` the whole text of --help, and
    // `version` the line of --version without its line end.
    Program(std::string_view name, std::string_view usage, std::string_view version);

    // The parser with -h/--help and --version; the program adds its own options.
    CLI::App& Parser() { return parser_; }

    // "<name>: ", before every line the program writes on standard error.
    const std::string& Prefix() const { return prefix_; }

    // How "--" reads: as an argument like any other (an unknown option), or as the end of the
    // options, after which every argument is an operand.
    enum class DoubleDash { Unknown, EndsOptions };

    // Parses the arguments. The arguments the parser does not take are appended to `operands`,
    // unless they look like an option ("-x", "--x"): then the call is wrong. Then answers
    // --help or --version. Returns the program's exit status when it is done (a wrong call
    // reported, a help or version written), nullopt when it goes on.
    std::optional<int> Parse(int argc, char** argv, std::vector<std::string>& operands,
                             DoubleDash double_dash = DoubleDash::Unknown);

    // "<name>: <message> (siehe --help)" on standard error; kExitBadCall.
    int BadCall(std::string_view message) const;

    // Writes `text` to standard output and flushes it: kExitOk, or kExitWriteError after a
    // message on standard error.
    int Emit(std::string_view text) const;

private:
    CLI::App parser_;
    std::string prefix_;
    std::string usage_;
    std::string version_;
    bool help_ = false;
    bool version_asked_ = false;
};

}  // namespace tovelmark::cli
