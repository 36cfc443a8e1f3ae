/*
 * Turns command line trouble into short German messages and does the checked reading and writing
 * around it. GermanParseError picks its wording by the type of the CLI11 exception and then by the
 * English text inside it, so it depends on CLI11's phrasing; text it does not recognise falls back
 * to a general sentence. ReadInteger returns either a value or a message, and WriteOut reports a
 * failed write through WriteFailure.
 */
#include "platform/cli_messages.h"

#include <CLI/Error.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

namespace tovelmark::cli {

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool EndsWith(std::string_view s, std::string_view suffix) {
    // The size test comes first because the unsigned subtraction would wrap for a text shorter
    // than the suffix.
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The option a CLI11 message names before its first ": ", or the whole text when it has none.
std::string_view NameBeforeColon(std::string_view what) {
    const std::size_t colon = what.find(": ");
    return colon == std::string_view::npos ? what : what.substr(0, colon);
}

}  // namespace

std::string Prefixed(std::string_view program, std::string_view message) {
    std::string line(program);
    line += ": ";
    line += message;
    return line;
}

std::string GermanParseError(const CLI::ParseError& error) {
    // A view into the exception's own text, so the results below are built as new strings.
    const std::string_view what = error.what();
    if (dynamic_cast<const CLI::ConversionError*>(&error)) {
        // "Could not convert: NAME = VALUE", "NAME: too many inputs for a flag",
        // "NAME: Should be true/false or a number"
        constexpr std::string_view kCouldNot = "Could not convert: ";
        if (StartsWith(what, kCouldNot)) {
            const std::string_view rest = what.substr(kCouldNot.size());
            // Splits at the first " = ", so a value may contain one itself: "Could not convert:
            // --x = a = b" yields the name --x and the value 'a = b'.
            const std::size_t equals = rest.find(" = ");
            if (equals != std::string_view::npos) {
                return SafeEcho(rest.substr(0, equals), kArgumentEchoLimit) + ": '" +
                       SafeEcho(rest.substr(equals + 3), kArgumentEchoLimit) + "' ist kein zulässiger Wert";
            }
        }
        if (EndsWith(what, "too many inputs for a flag") || EndsWith(what, "Should be true/false or a number")) {
            return std::string(NameBeforeColon(what)) + ": nimmt keinen Wert";
        }
        return "ein Wert ist nicht zulässig";
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
        // "NAME: 1 required TYPE missing", "Expected exactly N arguments to NAME, got M", ...
        if (EndsWith(what, " missing") && what.find(" required ") != std::string_view::npos) {
            const std::string_view name = NameBeforeColon(what);
            // Skips the name and its ": " to read the count. Without a colon the name is the whole
            // text, and min keeps substr from throwing for a start past the end.
            const bool one = StartsWith(what.substr(std::min(what.size(), name.size() + 2)), "1 required");
            return std::string(name) + (one ? ": der Wert fehlt" : ": Werte fehlen");
        }
        constexpr std::string_view kTo = " arguments to ";
        if (const std::size_t to = what.find(kTo); to != std::string_view::npos) {
            const std::string_view rest = what.substr(to + kTo.size());
            // Without ", got" find returns npos and substr keeps the rest up to its end.
            return std::string(rest.substr(0, rest.find(", got"))) + ": falsche Zahl von Werten";
        }
        return std::string(NameBeforeColon(what)) + ": falsche Zahl von Werten";
    }
    if (dynamic_cast<const CLI::RequiredError*>(&error)) {
        constexpr std::string_view kRequired = " is required";
        if (EndsWith(what, kRequired)) return std::string(what.substr(0, what.size() - kRequired.size())) + " fehlt";
        return "eine nötige Angabe fehlt";
    }
    if (dynamic_cast<const CLI::ExtrasError*>(&error)) return "unerwartete Argumente";
    if (dynamic_cast<const CLI::ValidationError*>(&error)) {
        return std::string(NameBeforeColon(what)) + ": ungültiger Wert";
    }
    return "ungültiger Aufruf";
}

std::string WriteFailure(int error_number) {
    std::string message = "Schreibfehler bei der Ausgabe";
    if (error_number != 0) {
        message += ": ";
        message += std::strerror(error_number);
    }
    return message;
}

IntegerReading ReadInteger(std::string_view text, std::int64_t low, std::int64_t high, std::size_t echo_limit) {
    // Built in steps: GCC 12 warns falsely (-Wrestrict) about a literal put before a temporary.
    std::string quoted = "'";
    quoted += SafeEcho(text, echo_limit);
    quoted += '\'';
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) i = 1;
    // True for an empty text and for a lone sign, neither of which has a digit.
    if (i == text.size()) return {std::nullopt, quoted + " ist keine ganze Zahl"};
    // Accumulated as a magnitude in 64 unsigned bits; past the range of the type it only
    // remembers that it is too large, so a long row of digits is still a number.
    std::uint64_t magnitude = 0;
    bool huge = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return {std::nullopt, quoted + " ist keine ganze Zahl"};
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so the product cannot wrap. With 1844674407370955161 read so
        // far, a next digit 5 just reaches UINT64_MAX, while a 6 sets huge. The loop runs on so
        // that a later non-digit is still reported as no whole number.
        if (magnitude > (UINT64_MAX - digit) / 10) {
            huge = true;
        } else {
            magnitude = magnitude * 10 + digit;
        }
    }
    constexpr std::uint64_t kMaxPositive = static_cast<std::uint64_t>(INT64_MAX);
    std::int64_t value = 0;
    if (!negative) {
        if (huge || magnitude > kMaxPositive)
            return {std::nullopt, quoted + " ist zu groß (höchstens " + std::to_string(high) + ")"};
        value = static_cast<std::int64_t>(magnitude);
    } else {
        if (huge || magnitude > kMaxPositive + 1) {
            return {std::nullopt, quoted + " ist zu klein (mindestens " + std::to_string(low) + ")"};
        }
        // The magnitude of INT64_MIN is one more than INT64_MAX, so it has no positive counterpart
        // to negate and is chosen directly.
        value = magnitude == kMaxPositive + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    }
    // The value now fits the type, and the caller's inclusive limits apply: 300 with a high of 255
    // gives "'300' ist zu groß (höchstens 255)".
    if (value > high) return {std::nullopt, quoted + " ist zu groß (höchstens " + std::to_string(high) + ")"};
    if (value < low) return {std::nullopt, quoted + " ist zu klein (mindestens " + std::to_string(low) + ")"};
    return {value, {}};
}

bool WriteOut(std::string_view prefix, std::string_view text) {
    // Cleared so that an older error is not named as the cause; if it stays 0, WriteFailure leaves
    // the reason out.
    errno = 0;
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Buffered output may fail only when it is flushed, so the stream is tested after this.
    std::cout.flush();
    if (std::cout) return true;
    std::cerr << prefix << WriteFailure(errno) << '\n';
    return false;
}

}  // namespace tovelmark::cli
