#pragma once

#include "platform/thread_pool.h"

namespace tovelmark::backtest {

using tovelmark::MachineThreads;
using tovelmark::ParallelFor;

}  // namespace tovelmark::backtest
