#pragma once

#include <string>
#include <string_view>

namespace tovelmark::replay {

// Input text as it may be shown in a message on a terminal: control bytes, a backslash and bytes
// that are no valid UTF-8 written as "\xHH" (tab, CR and LF as "\t", "\r", "\n", the backslash as
// "\\"), and a text of more than kEchoLimit characters cut there with "…" and its length in bytes.
// Valid UTF-8 characters pass whole, so the echo is valid UTF-8.
inline constexpr std::size_t kEchoLimit = 40;
std::string SafeEcho(std::string_view text);

// A message of the table that quotes an input ("'TEXT' ist kein gültiger Integerwert.") with
// TEXT made safe as by SafeEcho; any other message made safe as a whole.
std::string SafeMessage(std::string_view message);

// True for bytes no text file holds: a NUL.
bool LooksBinary(std::string_view bytes);

}  // namespace tovelmark::replay
