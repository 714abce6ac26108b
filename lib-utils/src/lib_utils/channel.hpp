#pragma once
// An unbounded multi-producer, single-consumer channel.
//
//     auto [tx, rx] = lib_utils::channel<LogMsg>();
//
// `Sender`s may be copied and moved to other threads; `send` never blocks. When the
// receiver is gone a send is silently dropped (it returns false). The `Receiver`
// knows when every sender is gone: `recv` then returns empty and `try_recv`
// reports `Disconnected` once the queue is drained.
//
// For traffic in bulk, `try_recv_all` takes every waiting value under one lock.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "lib_utils/expected.hpp"

namespace lib_utils {

enum class TryRecvError { Empty, Disconnected };

namespace detail {
template <class T>
struct ChannelState {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<T> queue;
    std::size_t senders = 1;
    bool receiver_alive = true;
};
}  // namespace detail

template <class T>
class Sender {
public:
    explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
    Sender(const Sender& other) : state_(other.state_) {
        if (state_) {
            std::lock_guard lock(state_->mutex);
            ++state_->senders;
        }
    }
    Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
    Sender& operator=(Sender other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~Sender() { release(); }

    // Queues the value; false (and the value dropped) when the receiver is gone.
    bool send(T value) const {
        if (!state_) return false;
        {
            std::lock_guard lock(state_->mutex);
            if (!state_->receiver_alive) return false;
            state_->queue.push_back(std::move(value));
        }
        state_->ready.notify_one();
        return true;
    }

private:
    void release() {
        if (!state_) return;
        bool last = false;
        {
            std::lock_guard lock(state_->mutex);
            last = --state_->senders == 0;
        }
        if (last) state_->ready.notify_all();
        state_.reset();
    }
    std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class Receiver {
public:
    explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    Receiver(Receiver&& other) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept {
        if (this != &other) {
            close();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~Receiver() { close(); }

    lib_utils::Expected<T, TryRecvError> try_recv() {
        std::lock_guard lock(state_->mutex);
        return pop_locked();
    }

    // Every waiting value in order; `Empty` or `Disconnected` as `try_recv` when none waits.
    std::expected<std::deque<T>, TryRecvError> try_recv_all() {
        std::lock_guard lock(state_->mutex);
        if (state_->queue.empty()) {
            return std::unexpected(state_->senders == 0 ? TryRecvError::Disconnected : TryRecvError::Empty);
        }
        std::deque<T> taken;
        taken.swap(state_->queue);
        return taken;
    }

    // Blocks until a value arrives; empty once every sender is gone and the queue is drained.
    std::optional<T> recv() {
        std::unique_lock lock(state_->mutex);
        state_->ready.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
        auto value = pop_locked();
        if (!value) return std::nullopt;
        return std::move(*value);
    }

    // Waits at most `timeout`; `Empty` on time-out, `Disconnected` when every sender is gone.
    template <class Rep, class Period>
    lib_utils::Expected<T, TryRecvError> recv_timeout(std::chrono::duration<Rep, Period> timeout) {
        std::unique_lock lock(state_->mutex);
        state_->ready.wait_for(lock, timeout,
                               [&] { return !state_->queue.empty() || state_->senders == 0; });
        return pop_locked();
    }

    bool is_disconnected() const {
        std::lock_guard lock(state_->mutex);
        return state_->senders == 0 && state_->queue.empty();
    }

private:
    lib_utils::Expected<T, TryRecvError> pop_locked() {
        if (state_->queue.empty()) {
            return std::unexpected(state_->senders == 0 ? TryRecvError::Disconnected
                                                        : TryRecvError::Empty);
        }
        lib_utils::Expected<T, TryRecvError> value(std::move(state_->queue.front()));
        state_->queue.pop_front();
        return value;
    }
    void close() {
        if (!state_) return;
        std::deque<T> dropped;
        {
            std::lock_guard lock(state_->mutex);
            state_->receiver_alive = false;
            dropped.swap(state_->queue);
        }
        state_.reset();
    }
    std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> channel() {
    auto state = std::make_shared<detail::ChannelState<T>>();
    return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace lib_utils
