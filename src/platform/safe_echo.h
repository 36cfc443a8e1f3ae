#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovelmark {

// Input text as every message of the programs quotes it, on a terminal or in a window: control
// bytes and bytes that are no valid UTF-8 written as "\xHH" (tab, CR and LF as "\t", "\r", "\n",
// the backslash as "\\"), and a text of more than kEchoLimit characters cut there with "…" and
// its length in bytes. Valid UTF-8 characters pass whole, so the echo is valid UTF-8 and holds
// no byte a terminal acts on; its length is bounded whatever the input. Text without any of these
// passes unchanged. A path or an argument of the command line is quoted with kArgumentEchoLimit,
// so that a real one shows whole.
inline constexpr std::size_t kEchoLimit = 40;
inline constexpr std::size_t kArgumentEchoLimit = 4096;
std::string SafeEcho(std::string_view text, std::size_t limit = kEchoLimit);

// A control byte: below 0x20, or DEL.
constexpr bool IsControlByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7f;
}

// A message of the table that quotes an input ("'TEXT' ist kein gültiger Integerwert.") with
// TEXT made safe as by SafeEcho; any other message made safe as a whole.
std::string SafeMessage(std::string_view message);

}  // namespace tovelmark
