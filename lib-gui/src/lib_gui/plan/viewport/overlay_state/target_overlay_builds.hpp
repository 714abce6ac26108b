#pragma once
// Target overlays built off the frame: a level viewport asks for the overlay of the
// target it shows and keeps drawing without it (or with the overlay it had) until a
// background thread has built it from the model under the model's read lock.
//
// One build runs at a time, on the machine's threads but one (the frames keep theirs). A request made while one runs waits, and a later request
// replaces the waiting one; a build whose request was replaced meanwhile is dropped
// when it ends, so only the latest request's overlay is handed out. A finished build
// asks for a repaint, so the frame that installs it comes without input. The thread
// owns what it reads (a handle of the model, the level, the target), so the viewport
// may go while it runs.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "lib_gui/toolkit/repaint.hpp"
#include "lib_gui/views/inspection/overlay_data.hpp"
#include "lib_model/commands/undoable.hpp"
#include "lib_model/keys.hpp"
#include "lib_utils/channel.hpp"

namespace lib_gui::plan::viewport {

// The niceness of the threads that build overlays off the frame and let replaced ones
// go: a core that a frame shares with them goes to the frame (the frames' thread keeps
// the planner's own), so that a frame is not made to wait for their turns on it.
inline constexpr int kOverlayBuildThreadNiceness = 10;

// Gives the calling thread (and the threads it starts from now on) that niceness.
void run_overlay_build_thread_in_background();

// The overlay of `target` built from the model as it stood at `revision` (its
// handle's count of write guards released); none when it cannot be built.
struct BuiltTargetOverlay {
    lib_model::PathPointId target;
    std::uint64_t revision = 0;
    std::shared_ptr<const views::inspection::TargetMessageOverlayData> data;
};

class TargetOverlayBuilds {
public:
    TargetOverlayBuilds() = default;
    TargetOverlayBuilds(const TargetOverlayBuilds&) = delete;
    TargetOverlayBuilds& operator=(const TargetOverlayBuilds&) = delete;

    // Asks for the overlay of `target` on `level` from the model as it stands at
    // `revision` (or later), built with the pin `pinned`. Nothing new when the latest
    // request was for the same target and revision; else the build starts now, or when
    // the running one ends.
    void request(const lib_model::commands::ModelHandle& model, const lib_model::LevelKey& level,
                 const lib_model::PathPointId& target, std::uint64_t revision, bool pinned,
                 std::shared_ptr<Repaint> repaint);
    // The latest request's finished build, once (none while it runs); builds of
    // replaced requests are dropped, and a waiting request starts.
    [[nodiscard]] std::optional<BuiltTargetOverlay> take_finished();
    // As `take_finished`, after waiting until no build runs or waits.
    [[nodiscard]] std::optional<BuiltTargetOverlay> wait_finished();
    // Waits until the running build, if any, has ended, leaving its result to
    // `take_finished`.
    void wait_ended();
    // Whether a build runs or waits.
    bool busy() const { return running_ || waiting_.has_value(); }
    // The threads a build starts from now on take (at least 1); unless told, the
    // machine's threads but one (`default_threads`).
    void set_threads(std::size_t threads) { threads_ = std::max<std::size_t>(threads, 1); }
    std::size_t threads() const { return threads_; }
    [[nodiscard]] static std::size_t default_threads();

private:
    struct Request {
        lib_model::commands::ModelHandle model;
        lib_model::LevelKey level;
        lib_model::PathPointId target;
        std::uint64_t revision = 0;
        bool pinned = false;
        std::shared_ptr<Repaint> repaint;
        std::uint64_t number = 0;
    };
    struct Finished {
        std::uint64_t number = 0;
        BuiltTargetOverlay built;
    };
    void start(Request request);
    // Handles one ended build: the running flag, the waiting request, and the overlay
    // when it answers the latest request.
    std::optional<BuiltTargetOverlay> ended(Finished finished);

    using Key = std::pair<lib_model::PathPointId, std::uint64_t>;  // target, revision
    std::size_t threads_ = default_threads();
    std::uint64_t requests_ = 0;  // the number of the latest request
    std::optional<Key> latest_;
    bool running_ = false;
    Key running_key_;
    std::uint64_t running_number_ = 0;
    std::optional<Request> waiting_;
    std::optional<Finished> received_;  // an ended build's result taken off the channel by `wait_ended`
    std::pair<lib_utils::Sender<Finished>, lib_utils::Receiver<Finished>> finished_ = lib_utils::channel<Finished>();
};

}  // namespace lib_gui::plan::viewport
