#pragma once

// The German messages that every command-line program of tovelmark shares: the parser's failures,
// numbers out of range, write errors. Each program puts its own name and ": " before them
// (Prefixed), so every line on standard error starts the same way.
#include <CLI/Error.hpp>

#include "platform/safe_echo.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovelmark::cli {

// "<program>: <message>", the form of every message line of the programs.
std::string Prefixed(std::string_view program, std::string_view message);

// The German text of a failure of the CLI11 parser (an option without its value, a value the
// option cannot take, a flag given a value), naming the option; without the program's prefix.
std::string GermanParseError(const CLI::ParseError& error);

// Why writing to standard output failed, from errno as the failed write or flush left it:
// "Schreibfehler bei der Ausgabe: <reason>", the reason in the C library's words for the
// user's locale; without a reason when errno says nothing.
std::string WriteFailure(int error_number);

// Writes `text` to standard output and flushes it. On failure says why on standard error, after
// `prefix` ("<program>: "), and returns false.
bool WriteOut(std::string_view prefix, std::string_view text);

// A whole decimal number from `low` to `high` (an optional sign, digits, nothing else), or why
// not: "'TEXT' ist keine ganze Zahl", "'TEXT' ist zu groß (höchstens HIGH)" or "'TEXT' ist zu klein
// (mindestens LOW)", TEXT quoted as SafeEcho does with `echo_limit`. A number too large for 64
// bits is too large, not "keine ganze Zahl".
struct IntegerReading {
    std::optional<std::int64_t> value;
    std::string problem;  // empty when value holds the number
};
IntegerReading ReadInteger(std::string_view text, std::int64_t low, std::int64_t high,
                           std::size_t echo_limit = kArgumentEchoLimit);

}  // namespace tovelmark::cli
