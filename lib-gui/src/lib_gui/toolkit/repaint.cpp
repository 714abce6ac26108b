#include "lib_gui/toolkit/repaint.hpp"

namespace lib_gui {

void Repaint::request() { request_at(Clock::now()); }

void Repaint::request_after(Clock::duration delay) { request_at(Clock::now() + delay); }

void Repaint::request_at(Clock::time_point when) {
    {
        std::lock_guard lock(mutex_);
        if (deadline_ && *deadline_ <= when) return;
        deadline_ = when;
    }
    // Held while the waker runs, so that once `set_waker` returns no call of the old
    // waker is still under way (the window system may be gone after that).
    std::lock_guard lock(waker_mutex_);
    if (waker_) waker_();
}

std::optional<Repaint::Clock::time_point> Repaint::deadline() const {
    std::lock_guard lock(mutex_);
    return deadline_;
}

void Repaint::begin_frame(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (deadline_ && *deadline_ <= now) deadline_.reset();
}

void Repaint::set_waker(std::function<void()> waker) {
    std::lock_guard lock(waker_mutex_);
    waker_ = std::move(waker);
}

}  // namespace lib_gui
