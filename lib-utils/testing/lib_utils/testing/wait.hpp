#pragma once
// Waiting in tests for what another thread, the window system or a view's frames bring
// about: a condition looked at again and again until it holds or a generous time limit
// has passed. Never a fixed number of tries, frames or a pause: on a loaded machine
// with two cores the same work may take many times as long, and a test that passes
// waits only as long as its condition takes. For test binaries only.

#include <chrono>
#include <functional>
#include <thread>

namespace lib_utils::test_help {

// How long a test waits for something before it gives up.
inline constexpr std::chrono::seconds kPatience{60};

// Runs `step` (a frame, a pass over the project's messages) until `done` holds, asking
// before the first step; false when it still does not once `limit` has passed. Between
// two steps a thread that waits for the processor may have it.
inline bool wait_until(const std::function<bool()>& done, const std::function<void()>& step,
                       std::chrono::steady_clock::duration limit = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return done();
        step();
        std::this_thread::yield();
    }
    return true;
}

// With nothing to run between two looks: the other threads get the processor meanwhile.
inline bool wait_until(const std::function<bool()>& done, std::chrono::steady_clock::duration limit = kPatience) {
    return wait_until(done, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }, limit);
}

}  // namespace lib_utils::test_help
