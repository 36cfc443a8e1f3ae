#pragma once

#include <cstdlib>

namespace tovelmark::fuzz {

// A property the fuzzer found broken: abort, so that libFuzzer reports and keeps the input.
inline void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace tovelmark::fuzz
