/*
 * Passes tasks from posting threads to the frame loop through a channel, with a replaceable
 * callback to wake it.
 */
#include "lib_ovx/main_thread_tasks.hpp"

#include <utility>

namespace lib_ovx::main_thread {

void Waker::set(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}

void Waker::wake() const {
    // The callback is copied and called outside the lock, so it may call set without a deadlock.
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        wake = wake_;
    }
    if (wake) wake();
}

bool TaskPoster::post(Task task) const {
    // Sent before waking, so the woken loop finds the task.
    if (!sender_.send(std::move(task))) return false;
    if (waker_) waker_->wake();
    return true;
}

namespace {
std::pair<lib_utils::Sender<Task>, lib_utils::Receiver<Task>> task_channel() { return lib_utils::channel<Task>(); }
}  // namespace

TaskQueue::TaskQueue() : TaskQueue(task_channel()) {}

std::deque<Task> TaskQueue::take_all() {
    auto tasks = receiver_.try_recv_all();
    if (!tasks) return {};
    return std::move(*tasks);
}

}  // namespace lib_ovx::main_thread
