/*
 * Spreads a loop over threads that draw their indices from one atomic counter. The caller sleeps
 * on a condition variable until the mutex-guarded count of running workers reaches zero, then
 * joins them and passes on the first exception.
 */
#include "platform/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace tovelmark {

unsigned MachineThreads() { return std::max(1u, std::thread::hardware_concurrency()); }

void ParallelFor(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& body,
                 const std::function<void()>& waiting, std::chrono::milliseconds interval) {
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable done;
    // At least one worker and no more than there are indices: 8 threads for 3 indices start 3, and
    // a count of 0 starts one that ends at once.
    std::size_t running = std::min<std::size_t>(std::max(1u, threads), std::max<std::size_t>(count, 1));
    std::exception_ptr failure;

    const auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < count;) {
            try {
                body(i);
            } catch (...) {
                const std::lock_guard lock(mutex);
                if (!failure) failure = std::current_exception();
                // Stops the handing out of further indices; bodies already running still finish.
                next = count;
            }
        }
        const std::lock_guard lock(mutex);
        if (--running == 0) done.notify_all();
    };

    std::vector<std::jthread> pool;
    const std::size_t workers = running;
    for (std::size_t t = 0; t < workers; ++t) pool.emplace_back(work);
    {
        std::unique_lock lock(mutex);
        while (!done.wait_for(lock, interval, [&] { return running == 0; })) {
            if (waiting) {
                // Workers need this mutex to report their end, so it is not held during the
                // callback.
                lock.unlock();
                waiting();
                lock.lock();
            }
        }
    }
    pool.clear();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace tovelmark
