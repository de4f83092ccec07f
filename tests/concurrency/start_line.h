// Lets a group of threads begin their work at the same moment, so that they
// really do overlap.
#ifndef OSTREL_START_LINE_H
#define OSTREL_START_LINE_H

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace ostrel_test {

// Runs body(index) on `count` threads that are released together, and
// waits for all of them.
inline void run_together(int count, const std::function<void(int)>& body) {
    std::atomic<int> waiting{count};
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index) {
        threads.emplace_back([&waiting, &body, index] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) std::this_thread::yield();
            body(index);
        });
    }
    for (std::thread& thread : threads) thread.join();
}

}  // namespace ostrel_test

#endif
