#pragma once
// Shared<T>: a reference-counted handle around a value and a reader-writer lock.
//
// Copies of the handle refer to the same value. `read()` and `write()` return RAII
// guards that hold the lock while they live. Hold a guard only while building
// what you need; never across a call that may take the same lock again.
// `downgrade()` gives a `Weak` handle that keeps nothing alive; `upgrade()` gives the
// handle back while some other handle still holds the value.
// `revision()` counts the write guards released so far: a cache built from the value
// remembers the revision it saw and is current while the revision has not moved.
// `writer_waiting()` tells a long reader that a writer waits for its guard to go.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <utility>

namespace lib_utils {

template <class T>
class Shared {
    struct Inner {
        template <class... Args>
        explicit Inner(Args&&... args) : value(std::forward<Args>(args)...) {}
        mutable std::shared_mutex mutex;
        std::atomic<std::uint64_t> revision{0};
        mutable std::atomic<std::uint32_t> writers_waiting{0};
        T value;
    };

public:
    class ReadGuard {
    public:
        explicit ReadGuard(const Inner& inner) : lock_(inner.mutex), value_(&inner.value) {}
        ReadGuard(const Inner& inner, std::shared_lock<std::shared_mutex> lock)
            : lock_(std::move(lock)), value_(&inner.value) {}
        const T& operator*() const { return *value_; }
        const T* operator->() const { return value_; }
        const T& get() const { return *value_; }

    private:
        std::shared_lock<std::shared_mutex> lock_;
        const T* value_;
    };

    // Releasing the guard bumps the handle's revision (before the lock is let go, so a
    // reader that sees the new value also sees the new revision).
    class WriteGuard {
    public:
        explicit WriteGuard(Inner& inner) : lock_(inner.mutex), value_(&inner.value), revision_(&inner.revision) {}
        WriteGuard(WriteGuard&& other) noexcept
            : lock_(std::move(other.lock_)), value_(other.value_), revision_(std::exchange(other.revision_, nullptr)) {}
        WriteGuard& operator=(WriteGuard&&) = delete;
        WriteGuard(const WriteGuard&) = delete;
        WriteGuard& operator=(const WriteGuard&) = delete;
        ~WriteGuard() {
            if (revision_ != nullptr) revision_->fetch_add(1, std::memory_order_release);
        }
        T& operator*() const { return *value_; }
        T* operator->() const { return value_; }
        T& get() const { return *value_; }

    private:
        std::unique_lock<std::shared_mutex> lock_;
        T* value_;
        std::atomic<std::uint64_t>* revision_;
    };

    Shared() : inner_(std::make_shared<Inner>()) {}
    explicit Shared(T value) : inner_(std::make_shared<Inner>(std::move(value))) {}

    template <class... Args>
    static Shared make(Args&&... args) {
        Shared s(NoInit{});
        s.inner_ = std::make_shared<Inner>(std::forward<Args>(args)...);
        return s;
    }

    ReadGuard read() const { return ReadGuard(*inner_); }
    // The read guard when the lock can be taken at once (no writer holds it), else none.
    std::optional<ReadGuard> try_read() const {
        std::shared_lock<std::shared_mutex> lock(inner_->mutex, std::try_to_lock);
        if (!lock.owns_lock()) return std::nullopt;
        return ReadGuard(*inner_, std::move(lock));
    }
    WriteGuard write() const {
        inner_->writers_waiting.fetch_add(1, std::memory_order_relaxed);
        WriteGuard guard(*inner_);
        inner_->writers_waiting.fetch_sub(1, std::memory_order_relaxed);
        return guard;
    }
    // True while some thread waits in `write()` for the lock: a long reader may let go of
    // its guard early and come back later.
    bool writer_waiting() const { return inner_->writers_waiting.load(std::memory_order_relaxed) != 0; }

    // How many write guards of this value have been released.
    std::uint64_t revision() const { return inner_->revision.load(std::memory_order_acquire); }

    // True when both handles refer to the same value.
    bool ptr_eq(const Shared& other) const { return inner_ == other.inner_; }
    long use_count() const { return inner_.use_count(); }

    // A handle that does not keep the value alive.
    class Weak {
    public:
        Weak() = default;
        // The shared handle while the value lives, else none.
        std::optional<Shared> upgrade() const {
            auto inner = inner_.lock();
            if (!inner) return std::nullopt;
            Shared s(NoInit{});
            s.inner_ = std::move(inner);
            return s;
        }

    private:
        friend class Shared;
        explicit Weak(std::weak_ptr<Inner> inner) : inner_(std::move(inner)) {}
        std::weak_ptr<Inner> inner_;
    };
    Weak downgrade() const { return Weak(inner_); }

private:
    struct NoInit {};
    explicit Shared(NoInit) {}
    std::shared_ptr<Inner> inner_;
};

}  // namespace lib_utils
