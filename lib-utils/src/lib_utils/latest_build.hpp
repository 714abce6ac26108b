#pragma once
// `LatestBuild<R>`: values built off the calling thread, one build at a time, only the
// latest request's value handed back.
//
// A view that would stall its frame building something large (a pane's rows) asks for
// it here and keeps showing what it had until the value arrives:
//
//     builds.request([model, inputs] { return build_rows(model, inputs); }, on_done);
//     ...
//     if (auto rows = builds.take()) install(std::move(*rows));   // each frame
//
// A request made while a build runs waits, and a later request replaces the waiting one;
// the value of a build whose request was replaced meanwhile is dropped, so `take` only
// ever gives the latest request's value (once). The job runs on a detached thread of
// its own and must own what it reads (handles, copies): the owner of the `LatestBuild`
// may go while it runs, and its value is then dropped. `on_done` runs on that thread
// after the value was handed over (a repaint request, so that the frame that takes the
// value comes without input). When no thread can be started, the job runs at once on
// the calling thread.
//
// The owner's thread only: `request`, `take`, `wait`, `wait_ended` and `busy` are not for
// other threads.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "lib_utils/channel.hpp"
#include "lib_utils/fatal.hpp"

namespace lib_utils {

template <class R>
class LatestBuild {
public:
    using Job = std::function<R()>;

    LatestBuild() = default;
    LatestBuild(const LatestBuild&) = delete;
    LatestBuild& operator=(const LatestBuild&) = delete;
    LatestBuild(LatestBuild&&) noexcept = default;
    LatestBuild& operator=(LatestBuild&&) noexcept = default;

    // Asks for the value `job` builds: it starts now, or when the running build ends.
    void request(Job job, std::function<void()> on_done = {}) {
        Pending pending{std::move(job), std::move(on_done), ++requests_};
        received_.reset();  // of a request this one replaces
        if (running_) {
            waiting_ = std::move(pending);
            return;
        }
        start(std::move(pending));
    }

    // The latest request's value once it is built (once); none while it is being built.
    // A finished build lets a waiting request start.
    [[nodiscard]] std::optional<R> take() {
        std::optional<R> latest = std::exchange(received_, std::nullopt);
        while (auto finished = channel_.second.try_recv()) {
            if (auto value = ended(std::move(*finished))) latest = std::move(value);
        }
        return latest;
    }

    // Waits until no build runs or waits, leaving the latest request's value to `take`.
    void wait_ended() {
        while (running_) {
            auto finished = channel_.second.recv();
            if (!finished) break;
            if (auto value = ended(std::move(*finished))) received_ = std::move(value);
        }
    }

    // As `take`, after waiting until no build runs or waits.
    [[nodiscard]] std::optional<R> wait() {
        wait_ended();
        return take();
    }

    // Whether a build runs or waits.
    [[nodiscard]] bool busy() const { return running_ || waiting_.has_value(); }

private:
    struct Pending {
        Job job;
        std::function<void()> on_done;
        std::uint64_t number = 0;
    };
    struct Finished {
        std::uint64_t number = 0;
        R value;
    };

    void start(Pending pending) {
        running_ = true;
        // The request is shared, not copied, with the thread: a job that owns large
        // values (rows to reuse) is not copied on the calling thread.
        auto run = [pending = std::make_shared<const Pending>(std::move(pending)), sender = channel_.first]() {
            (void)sender.send(Finished{pending->number, pending->job()});
            if (pending->on_done) pending->on_done();
        };
        if (!spawn_detached(run)) run();
    }

    std::optional<R> ended(Finished finished) {
        running_ = false;
        if (waiting_) {
            Pending next = std::move(*waiting_);
            waiting_.reset();
            start(std::move(next));
        }
        if (finished.number != requests_) return std::nullopt;
        return std::move(finished.value);
    }

    std::pair<Sender<Finished>, Receiver<Finished>> channel_ = channel<Finished>();
    std::optional<Pending> waiting_;
    std::optional<R> received_;  // a value `wait_ended` took from the channel
    std::uint64_t requests_ = 0;
    bool running_ = false;
};

}  // namespace lib_utils
