#pragma once
// The main-thread task channel: how other threads touch what only the main thread may
// (the window title, the GUI memory, the open project and its views, textures).
//
// A thread posts a task; the frame loop takes every waiting task at the top of each
// loop turn and runs it with the application and the GUI context, in posting order.
// Posting wakes a sleeping loop through the waker the window installs (a repaint
// request); tasks posted before the window exists wait for its first frame.
//
//     poster.post([path](App& app, lib_gui::Context& ctx) { app.update_viewport_title(ctx); });

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "lib_utils/channel.hpp"

namespace lib_gui {
class Context;
}

namespace lib_ovx::app {
struct App;
}

namespace lib_ovx::main_thread {

using Task = std::function<void(app::App& app, lib_gui::Context& ctx)>;

// What wakes the frame loop; set once the window exists. Any thread.
class Waker {
public:
    void set(std::function<void()> wake);
    void wake() const;

private:
    mutable std::mutex mutex_;
    std::function<void()> wake_;
};

class TaskPoster {
public:
    TaskPoster(lib_utils::Sender<Task> sender, std::shared_ptr<Waker> waker)
        : sender_(std::move(sender)), waker_(std::move(waker)) {}
    // Queues the task and wakes the loop; false (task dropped) once the loop is gone.
    bool post(Task task) const;

private:
    lib_utils::Sender<Task> sender_;
    std::shared_ptr<Waker> waker_;
};

class TaskQueue {
public:
    TaskQueue();
    TaskPoster poster() const { return TaskPoster(sender_, waker_); }
    const std::shared_ptr<Waker>& waker() const { return waker_; }
    // Every waiting task, in posting order.
    std::deque<Task> take_all();

private:
    explicit TaskQueue(std::pair<lib_utils::Sender<Task>, lib_utils::Receiver<Task>> ends)
        : sender_(std::move(ends.first)), receiver_(std::move(ends.second)) {}

    lib_utils::Sender<Task> sender_;
    lib_utils::Receiver<Task> receiver_;
    std::shared_ptr<Waker> waker_ = std::make_shared<Waker>();
};

}  // namespace lib_ovx::main_thread
