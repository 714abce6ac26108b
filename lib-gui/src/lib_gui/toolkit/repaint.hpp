#pragma once
// Repaint requests: when the next frame must be drawn.
//
// The frame loop draws only when something asks for it: window events, or a
// request here. A request names a moment (now, or after a delay); the loop sleeps
// until the earliest requested moment or the next window event, so an idle planner
// uses no CPU. Any thread may request: a request that moves the earliest moment
// forward calls the waker the window installed (which posts an empty window event),
// so a sleeping loop wakes at once.
//
// Shared by handle: background threads keep a `std::shared_ptr<Repaint>` and may
// outlive the window; after `set_waker({})` their requests are only recorded.

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace lib_gui {

class Repaint {
public:
    using Clock = std::chrono::steady_clock;

    // As soon as possible.
    void request();
    void request_after(Clock::duration delay);
    void request_at(Clock::time_point when);

    // The earliest requested moment, if any.
    std::optional<Clock::time_point> deadline() const;
    // Called by the frame loop as a frame starts: forgets every request due at `now`
    // (this frame serves them); later ones stay.
    void begin_frame(Clock::time_point now);

    // Called whenever a request moves the earliest moment forward; it must not make
    // requests itself. After `set_waker` returns, the previous waker is never called.
    void set_waker(std::function<void()> waker);

private:
    mutable std::mutex mutex_;
    std::optional<Clock::time_point> deadline_;
    std::mutex waker_mutex_;
    std::function<void()> waker_;
};

}  // namespace lib_gui
