/*
 * Builds target overlays one at a time on detached threads and gets the results back through a
 * channel. A request starts a build or takes the single waiting slot; collecting a result frees
 * the way and starts the waiting request, so that one begins when results are taken, not at the
 * moment the running build ends. The bookkeeping members have no lock: the build works on copies
 * and touches none of them, and the calls on this class must come from one thread at a time.
 */
#include "lib_gui/plan/viewport/overlay_state/target_overlay_builds.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>

#include "lib_gui/views/inspection/overlay_rows.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/fatal.hpp"

namespace lib_gui::plan::viewport {

void run_overlay_build_thread_in_background() {
    // Per thread on Linux, and inherited by the threads it starts; a refusal leaves
    // the thread as it was.
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kOverlayBuildThreadNiceness);
}

// A count of 8 gives 7. A count of 1 is first raised to 2, so the result is never below 1.
std::size_t TargetOverlayBuilds::default_threads() {
    // One thread fewer than a build in the frame takes: the frames go on meanwhile.
    return std::max<std::size_t>(views::inspection::target_message_overlay_threads(), 2) - 1;
}

void TargetOverlayBuilds::request(const lib_model::commands::ModelHandle& model, const lib_model::LevelKey& level,
                                  const lib_model::PathPointId& target, std::uint64_t revision, bool pinned,
                                  std::shared_ptr<Repaint> repaint) {
    const Key key{target, revision};
    // Makes it cheap to ask again in each frame. Level and pin are not compared, just target and
    // revision.
    if (latest_ == key) return;
    latest_ = key;
    // Say build 1 runs for A, request 2 for B waits, and A is asked for again: the latest number
    // goes back to 1, B is dropped, and the result of build 1 counts as the latest.
    if (running_ && running_key_ == key) {
        // Asked again for what runs: the running build answers it.
        requests_ = running_number_;
        waiting_.reset();
        return;
    }
    Request request{model, level, target, revision, pinned, std::move(repaint), ++requests_};
    if (running_) {
        // Overwrites an older waiting request, which is then never built.
        waiting_ = std::move(request);
        return;
    }
    start(std::move(request));
}

void TargetOverlayBuilds::start(Request request) {
    running_ = true;
    running_key_ = Key{request.target, request.revision};
    running_number_ = request.number;
    // Captures copies and not `this`, so the object may be destroyed while the build runs.
    auto build = [request, threads = threads_, sender = finished_.first](bool own_thread) {
        if (own_thread) run_overlay_build_thread_in_background();
        Finished finished{request.number, BuiltTargetOverlay{request.target, 0, nullptr}};
        {
            const auto model = request.model.read();
            // Under the read lock the revision is the one of what is read.
            finished.built.revision = request.model.revision();
            auto data = views::inspection::build_target_message_overlay_data(*model, request.level, request.target,
                                                                             request.pinned, threads);
            if (data) {
                finished.built.data =
                    std::make_shared<const views::inspection::TargetMessageOverlayData>(std::move(*data));
            }
        }
        (void)sender.send(std::move(finished));
        // Comes after the send, so the frame it brings about finds the result in the channel.
        if (request.repaint) request.repaint->request();
    };
    if (!lib_utils::spawn_detached([build] { build(true); })) {
        // No thread to be had: built here, handed out the same way.
        build(false);
    }
}

std::optional<BuiltTargetOverlay> TargetOverlayBuilds::ended(Finished finished) {
    running_ = false;
    // The next build starts before the ended one is judged, so a dropped result does not hold up
    // the queue.
    if (waiting_) {
        Request next = std::move(*waiting_);
        waiting_.reset();
        start(std::move(next));
    }
    // If build 1 ends while request 2 waited, the latest number is 2 and the overlay of build 1 is
    // dropped.
    if (finished.number != requests_) return std::nullopt;
    return std::move(finished.built);
}

std::optional<BuiltTargetOverlay> TargetOverlayBuilds::take_finished() {
    std::optional<BuiltTargetOverlay> latest;
    // A result set aside by wait_ended left the channel earlier, so it is handled before the rest.
    if (received_) {
        Finished finished = std::move(*received_);
        received_.reset();
        latest = ended(std::move(finished));
    }
    while (auto finished = finished_.second.try_recv()) {
        if (auto built = ended(std::move(*finished))) latest = std::move(built);
    }
    return latest;
}

void TargetOverlayBuilds::wait_ended() {
    // A result already set aside means that the running build has sent its only message. Receiving
    // again would block with nothing left to come.
    if (!running_ || received_) return;
    received_ = finished_.second.recv();
}

std::optional<BuiltTargetOverlay> TargetOverlayBuilds::wait_finished() {
    std::optional<BuiltTargetOverlay> latest = take_finished();
    // Handling a result may start the waiting request, which sets the flag again, so the loop
    // waits for that build too.
    while (running_) {
        auto finished = finished_.second.recv();
        if (!finished) break;
        if (auto built = ended(std::move(*finished))) latest = std::move(built);
    }
    return latest;
}

}  // namespace lib_gui::plan::viewport
