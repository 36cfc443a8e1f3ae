#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

namespace tovelmark {

// The threads of the machine (at least 1).
unsigned MachineThreads();

// Runs body(i) for every i below count on `threads` threads, each taking the next index when it
// is free; returns when all are done. The caller's thread only waits, calling `waiting` every
// `interval` if given. An exception from a body is rethrown here after the others finished.
void ParallelFor(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& body,
                 const std::function<void()>& waiting = {},
                 std::chrono::milliseconds interval = std::chrono::milliseconds(250));

}  // namespace tovelmark
