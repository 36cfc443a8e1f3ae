#pragma once

#include <string>
#include <string_view>

namespace tovelmark::output {

// The SHA-256 of `bytes` as 64 lowercase hex digits, as sha256sum prints it: a report names the
// inputs it was made from so that a reader can check they have the same.
std::string Sha256Hex(std::string_view bytes);

}  // namespace tovelmark::output
