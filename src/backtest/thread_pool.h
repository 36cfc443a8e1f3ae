#pragma once

#include <cstdint>

#include "platform/thread_pool.h"

namespace tovelmark::backtest {

using tovelmark::MachineThreads;
using tovelmark::ParallelFor;

// The most threads --threads takes.
inline constexpr std::int64_t kMostThreads = 4096;

}  // namespace tovelmark::backtest
