#pragma once
// Asking the running planner to end: the system's question and the planner's answer.
//
// When the system asks the planner to end (on Linux: SIGTERM, SIGINT or SIGHUP, read by
// the platform's signal thread), the planner first offers to save unsaved changes. The
// question is therefore answered "later" and the quit flag is raised; the frame loop
// takes the flag and requests Quit; the Quit action (or a Cancel, or a failed save)
// then answers the pending question: terminate or cancel. When the planner itself
// decides to end (Quit with nothing pending), it approves the termination first, so
// that the question that follows is answered "now".
//
// `Handshake` is that exchange as a plain state machine:
//   idle     --question-->                 pending   (answer Later, quit flag raised)
//   pending  --question-->                 pending   (answer Later, no new flag)
//   pending  --reply(terminate | cancel)-> idle      (the reply goes to the system)
//   idle     --request_termination-->      approved
//   approved --question-->                 idle      (answer Now)
// A reply without a pending question and a termination request while one is pending
// change nothing.
//
// `Termination` is what the shell sees of it; `LocalTermination` keeps a handshake
// behind a mutex (any thread) and ends the run when a termination goes ahead: the
// platform's signal reader asks its questions (platform/), tests ask them directly.
// The quit flag is process-wide (`mark_quit_requested`, taken by the frame loop with an
// atomic exchange).

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace lib_utils::termination {

enum class Answer : std::uint8_t { Now, Later };

struct Question {
    Answer answer = Answer::Later;
    bool newly_pending = false;  // the question started a pending termination
    bool operator==(const Question&) const = default;
};

class Handshake {
public:
    // The system asks to terminate.
    Question question();
    // Answers the pending question; false (and nothing changes) when none is pending.
    bool reply(bool terminate);
    // The planner asks to end: approved, unless a question is pending (then nothing).
    void request_termination();

    bool pending() const { return pending_; }
    bool approved() const { return approved_; }

private:
    bool pending_ = false;
    bool approved_ = false;
};

// The quit flag: raised when a termination question became pending.
void mark_quit_requested();
// Takes and clears the flag.
bool take_quit_requested();

class Termination {
public:
    virtual ~Termination() = default;
    // Whether a termination question waits for its answer.
    virtual bool has_pending_termination() = 0;
    // Answers a pending question (true: terminate, false: cancel); nothing without one.
    virtual void reply_to_pending_termination(bool terminate) = 0;
    // The planner asks the system to end it (see the banner).
    virtual void request_application_termination() = 0;
    // Whether a termination has gone ahead: the frame loop then ends the run.
    virtual bool termination_approved() = 0;
};

class LocalTermination final : public Termination {
public:
    // `wake` is called (from the asking thread) whenever the frame loop has something to
    // take: a new pending question or an approved termination.
    explicit LocalTermination(std::function<void()> wake = {});

    void set_wake(std::function<void()> wake);
    // The system's question (any thread).
    Answer ask();

    bool has_pending_termination() override;
    void reply_to_pending_termination(bool terminate) override;
    void request_application_termination() override;
    bool termination_approved() override;

    // Every reply given to the system, in order (true: terminate).
    std::vector<bool> replies() const;

private:
    Answer ask_locked(std::unique_lock<std::mutex>& lock);
    void wake(std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    Handshake handshake_;
    bool ended_ = false;
    std::vector<bool> replies_;
    std::function<void()> wake_;
};

}  // namespace lib_utils::termination
