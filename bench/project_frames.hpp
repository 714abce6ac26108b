#pragma once
// The planner's main thread over an open project, for the benchmarks of edits: the
// calling thread sends a view's requests over the project's bus and plays the shell's
// frames until the sign messages are current, timing every step it takes.
//
//     bench_frames::Session session(std::move(project));  // the calling thread is the main one
//     bench_frames::Figures figures;
//     const auto clicked = bench_frames::Clock::now();
//     session.request_step(figures, [&] { command = build_it_as_the_view_does(); });
//     auto played = session.send_and_play(figures, clicked, {std::move(command)});  // figures, or why not
//
// A frame runs at most every 1/60 s (a window under a moving pointer) and does what the
// shell's frame does with the project: `check_and_handle_messages`, the Messages menu's
// two questions and the Edit menu's history state, then a blocking read of the model as
// the views read it (with what `view` reads, for a view shown during the edit). The
// messages are current when, under a frame's read lock, nothing is pending, scheduled or
// running in the debouncer's regeneration state, no sign-message batch is open and the
// messages are not outdated, and the end of every regeneration announced on the bus has
// been seen there (a numbered mark sent after the state looked current has come
// through, and with it everything sent before). Whether the project regenerates inside
// the frame or on a worker, these are the same figures.
//
// Resident size: `ResidentPeak` reads the kernel's peak (VmHWM) and starts it again
// (clear_refs), keeping the largest seen before.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "lib_model/bus/msg.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/debouncer/debouncer.hpp"
#include "lib_model/model/model.hpp"
#include "lib_project/project/project.hpp"
#include "lib_utils/error.hpp"
#include "lib_utils/uuid.hpp"

namespace bench_frames {

using Clock = std::chrono::steady_clock;

// A frame every 1/60 s at most.
inline constexpr auto kFramePeriod = std::chrono::microseconds(16'667);
// An edit whose messages are not current by then has failed.
inline constexpr auto kDeadline = std::chrono::minutes(10);

inline double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The process's peak resident size.
class ResidentPeak {
public:
    // The peak since the process started or the last restart.
    static double since_restart_mb() {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
        }
        return 0.0;
    }
    // Starts the peak again from the present resident size.
    void restart() {
        earlier_mb_ = std::max(earlier_mb_, since_restart_mb());
        std::ofstream("/proc/self/clear_refs") << "5";
    }
    // The peak since the process started.
    double process_mb() const { return std::max(earlier_mb_, since_restart_mb()); }

private:
    double earlier_mb_ = 0.0;
};

// One edit's figures.
struct Figures {
    double held_ms = 0;     // the longest single step of the calling thread
    double request_ms = 0;  // the longest step of the view's own before it sends
    double execute_ms = 0;  // the step that ran the edit (its frame, or the undo)
    double frame_ms = 0;    // the longest other frame
    double current_ms = 0;  // from the click until the messages are current
    double frames = 0;
    double rss_mb = 0;      // the peak resident size since the last restart of the peak
};

class Session {
public:
    // Registers the editor's messenger (it sends the edits and sees what the model
    // announces) and a send-only one for the marks.
    explicit Session(std::unique_ptr<lib_project::project::Project> project)
        : project_(std::move(project)),
          editor_(project_->dispatcher().add_sender()),
          marker_(project_->dispatcher().add_send_only_sender()) {}

    lib_project::project::Project& project() { return *project_; }
    const lib_model::commands::ModelHandle& model() const { return project_->model(); }
    const lib_project::project::SettingsHandle& settings() const { return project_->settings(); }
    std::size_t undo_size() const { return project_->undo_manager().undo_stack().size(); }
    ResidentPeak& peak() { return peak_; }

    // What a view shown during the edit reads in every frame under the frame's read lock
    // (the model and its revision); nothing by default.
    std::function<void(const lib_model::model::Model&, std::uint64_t)> view;

    // One step of the view's own on the main thread (a click's work before it sends).
    template <class Work>
    void request_step(Figures& figures, Work&& work) {
        const auto start = Clock::now();
        std::forward<Work>(work)();
        note(figures.request_ms, figures, ms_between(start, Clock::now()));
    }
    // A step that runs the edit itself on the main thread (the Edit menu's undo).
    template <class Work>
    void execute_step(Figures& figures, Work&& work) {
        const auto start = Clock::now();
        std::forward<Work>(work)();
        note(figures.execute_ms, figures, ms_between(start, Clock::now()));
    }

    // A command request as the views send it.
    void send(lib_model::commands::model::ModelCmd command) const {
        using lib_model::messenger::Msg;
        editor_.notify_dispatcher(Msg{Msg::ExecuteModelCommand{std::move(command)}});
    }

    // Sends the commands as the views send them (in order), then plays frames until the
    // project ran them all and the messages are current: the figures, or why not.
    lib_utils::Result<Figures> send_and_play(Figures figures, Clock::time_point start,
                                             std::vector<lib_model::commands::model::ModelCmd> commands) {
        const std::size_t after = undo_size() + commands.size();
        for (auto& command : commands) send(std::move(command));
        if (auto done = until_current(figures, start, after); !done) return std::unexpected(std::move(done.error()));
        return figures;
    }

    // Plays frames until the messages are current (see the banner); `start` is the click
    // the edit began with. With `undo_size`, commands were sent: the frames first wait for
    // the project to have run them (its undo history at that size), and fail when it took
    // them and did not.
    lib_utils::Status until_current(Figures& figures, Clock::time_point start, std::optional<std::size_t> undo_size) {
        bool executed = !undo_size;
        // Once the mark sent after the requests came through, the project's next frame
        // runs them.
        const std::uint64_t request_mark = undo_size ? send_mark() : 0;
        std::optional<std::size_t> mark_frame;
        // Whether the frames since `current_since` all found the messages current, and the
        // mark sent then.
        bool current_seen = false;
        Clock::time_point current_since = start;
        std::uint64_t current_mark = 0;
        entered_ = 0;
        exited_ = 0;
        auto next_frame = Clock::now();
        for (std::size_t number = 0;; ++number) {
            std::this_thread::sleep_until(next_frame);
            const Frame frame = play_frame();
            next_frame = frame.start + kFramePeriod;
            figures.frames += 1;
            figures.held_ms = std::max(figures.held_ms, frame.ms);
            if (!executed && undo_size_now() == *undo_size) {
                executed = true;
                figures.execute_ms = std::max(figures.execute_ms, frame.ms);
            } else {
                figures.frame_ms = std::max(figures.frame_ms, frame.ms);
            }
            if (!executed) {
                if (!mark_frame && seen_mark_ >= request_mark) mark_frame = number;
                if (mark_frame && number > *mark_frame) {
                    return lib_utils::fail("the project took the edit and did not run it (undo history of {}, not {})",
                                           undo_size_now(), *undo_size);
                }
            } else if (!frame.current) {
                current_seen = false;
            } else if (!current_seen) {
                current_seen = true;
                current_since = frame.current_at;
                current_mark = send_mark();
            } else if (seen_mark_ >= current_mark) {
                if (exited_ >= entered_) {
                    figures.current_ms = ms_between(start, current_since);
                    figures.rss_mb = ResidentPeak::since_restart_mb();
                    return lib_utils::ok();
                }
                // A regeneration announced has not ended on the bus yet: look again.
                current_seen = false;
            }
            if (Clock::now() - start > kDeadline) {
                return lib_utils::fail("the sign messages were not current after {} minutes",
                                       std::chrono::duration_cast<std::chrono::minutes>(kDeadline).count());
            }
        }
    }

private:
    struct Frame {
        Clock::time_point start;
        double ms = 0;
        bool current = false;  // the messages were current under the frame's read lock
        Clock::time_point current_at;
    };

    std::size_t undo_size_now() const { return project_->undo_manager().undo_stack().size(); }

    static void note(double& kind, Figures& figures, double ms) {
        kind = std::max(kind, ms);
        figures.held_ms = std::max(figures.held_ms, ms);
    }

    // The caller holds the read lock.
    static bool messages_current(const lib_model::model::Model& model) {
        if (model.sign_msgs_state_dirty || model.is_signmsg_batch_active()) return false;
        const auto regeneration = model.debouncer->signmsg_regen.read();
        return !regeneration->pending && !regeneration->scheduled && !regeneration->running;
    }

    Frame play_frame() {
        Frame frame;
        frame.start = Clock::now();
        project_->check_and_handle_messages();
        benchmark::DoNotOptimize(project_->sign_msgs_is_empty());
        benchmark::DoNotOptimize(project_->auto_update_sign_msgs());
        benchmark::DoNotOptimize(project_->undo_manager().undo_stack().empty());
        benchmark::DoNotOptimize(project_->undo_manager().redo_stack().empty());
        {
            const auto model = project_->model().read();
            benchmark::DoNotOptimize(model->universal_font_order.size());
            benchmark::DoNotOptimize(model->levels.size());
            if (view) view(*model, project_->model().revision());
            frame.current = messages_current(*model);
            frame.current_at = Clock::now();
        }
        drain();
        frame.ms = ms_between(frame.start, Clock::now());
        return frame;
    }

    // What the bus brought the editor's messenger: the regenerations begun and ended,
    // and the marks.
    void drain() {
        using lib_model::messenger::ModelState;
        using lib_model::messenger::Msg;
        while (auto msg = editor_.try_recv()) {
            if (const auto* entered = msg->get_if<Msg::ModelEnteredState>()) {
                if (entered->state.is<ModelState::RegeneratingSignMsgs>()) ++entered_;
            } else if (const auto* exited = msg->get_if<Msg::ModelExitedState>()) {
                if (exited->state.is<ModelState::RegeneratingSignMsgs>()) ++exited_;
            } else if (const auto* hovered = msg->get_if<Msg::SignMessageHovered>()) {
                if (hovered->message) seen_mark_ = std::max(seen_mark_, hovered->message->uuid().low());
            }
        }
    }

    // A numbered message that nothing acts on: the bus hands messages on in the order
    // sent, so once mark n came through, everything sent before it has.
    std::uint64_t send_mark() {
        using lib_model::messenger::Msg;
        const std::uint64_t number = ++marks_sent_;
        marker_.notify_dispatcher(
            Msg{Msg::SignMessageHovered{lib_model::SignMsgKey(lib_utils::Uuid::from_u64_pair(0, number))}});
        return number;
    }

    std::unique_ptr<lib_project::project::Project> project_;
    lib_model::messenger::Messenger editor_;
    lib_model::messenger::Messenger marker_;
    ResidentPeak peak_;
    std::uint64_t marks_sent_ = 0;
    std::uint64_t seen_mark_ = 0;
    std::size_t entered_ = 0;
    std::size_t exited_ = 0;
};

}  // namespace bench_frames
