#pragma once

#include <string_view>

namespace tovelmark::output {

// Every JSON document the programs write (a backtest's result, an analysis, each record of a
// trace) carries the version of its layout under this key, as its first key, so a program that
// reads it can tell a layout it knows from a later one. The version rises when a key changes its
// meaning, its type or goes away; a new key leaves it as it is.
inline constexpr std::string_view kFormatKey = "format";
inline constexpr int kFormatVersion = 1;

}  // namespace tovelmark::output
