/*
 * Runs the exchange between a request to end and the answer given to it. LocalTermination puts
 * each question, reply and own request through one Handshake under its mutex, then calls the wake
 * callback with the mutex released. A new pending question raises the process-wide quit flag; an
 * approval or a terminating reply sets the ended state instead.
 */
#include "lib_utils/termination.hpp"

#include <atomic>
#include <utility>

namespace lib_utils::termination {
namespace {
std::atomic<bool> g_quit_requested{false};
}  // namespace

Question Handshake::question() {
    // Approval is used up by one question, so the next starts from idle and is answered Later.
    if (approved_) {
        approved_ = false;
        pending_ = false;
        return {Answer::Now, false};
    }
    const bool newly = !pending_;
    pending_ = true;
    return {Answer::Later, newly};
}

bool Handshake::reply(bool) {
    if (!pending_) return false;
    pending_ = false;
    return true;
}

void Handshake::request_termination() {
    if (!pending_) approved_ = true;
}

void mark_quit_requested() { g_quit_requested.store(true); }

bool take_quit_requested() { return g_quit_requested.exchange(false); }

LocalTermination::LocalTermination(std::function<void()> wake) : wake_(std::move(wake)) {}

void LocalTermination::set_wake(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}

Answer LocalTermination::ask() {
    std::unique_lock lock(mutex_);
    return ask_locked(lock);
}

Answer LocalTermination::ask_locked(std::unique_lock<std::mutex>& lock) {
    const Question question = handshake_.question();
    if (question.answer == Answer::Now) {
        ended_ = true;
    } else if (question.newly_pending) {
        // Raised before the wake call, so a woken loop already finds the flag set.
        mark_quit_requested();
    } else {
        return question.answer;
    }
    wake(lock);
    return question.answer;
}

void LocalTermination::wake(std::unique_lock<std::mutex>& lock) {
    // Called from a copy and unlocked: the callback may then use this object, even set_wake,
    // without deadlock on the non-recursive mutex.
    const std::function<void()> wake = wake_;
    lock.unlock();
    if (wake) wake();
    lock.lock();
}

bool LocalTermination::has_pending_termination() {
    std::lock_guard lock(mutex_);
    return handshake_.pending();
}

void LocalTermination::reply_to_pending_termination(bool terminate) {
    std::unique_lock lock(mutex_);
    if (!handshake_.reply(terminate)) return;
    replies_.push_back(terminate);
    if (!terminate) return;
    ended_ = true;
    wake(lock);
}

void LocalTermination::request_application_termination() {
    std::unique_lock lock(mutex_);
    if (handshake_.pending()) return;
    handshake_.request_termination();
    // The system's question follows the request at once; it is answered "now".
    (void)ask_locked(lock);
}

bool LocalTermination::termination_approved() {
    std::lock_guard lock(mutex_);
    return ended_;
}

std::vector<bool> LocalTermination::replies() const {
    std::lock_guard lock(mutex_);
    return replies_;
}

}  // namespace lib_utils::termination
