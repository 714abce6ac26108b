#pragma once
// The model's `Debouncer`: it delays the regeneration of sign messages and keeps the
// state of sign-message batches (edits made while a batch is open only record what
// they owe; the outermost batch pays it once when it closes).
//
// This is the part of the debouncer that the model's own operations use: the batch
// state behind its own mutex and the delay. The queue of delayed actions, its worker
// threads and the pending regeneration request join it here.
//
// Copies of a debouncer share its state (the handles are shared), like the worker
// threads that hold on to it; the model owns exactly one and never copies it.
//
// Lock order: the model lock is always taken before the batch state's mutex; the
// mutex is held only for the few reads and writes below, never while anything is
// announced or generated.

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "lib_utils/shared.hpp"

namespace lib_model::debouncer {

// The sign-message batches open now and the work they put off.
struct SignMsgBatchState {
    std::size_t depth = 0;             // open batches; 0 means none
    bool refresh_needed = false;       // the sign messages must be brought up to date
    bool dictionary_changed = false;   // a DestinationDictionaryChanged notice is owed
    bool text_source_updated = false;  // a SignMsgTextSourceUpdated notice is owed

    bool operator==(const SignMsgBatchState&) const = default;
};

// 1.8 seconds: the delay until the user settings set it.
inline constexpr std::chrono::nanoseconds kDefaultDelay =
    std::chrono::seconds(1) + std::chrono::nanoseconds(800'000'000);

class Debouncer {
public:
    // Nothing pending, no batch open, the default delay.
    Debouncer() = default;

    // Whether a sign-message batch is open (depth not 0).
    [[nodiscard]] bool is_signmsg_batch_active() const { return signmsg_batch.read()->depth != 0; }
    // Records that the sign messages need a refresh, whatever the depth; the mark stays
    // until a batch closes.
    void mark_signmsg_batch_refresh_needed() const { signmsg_batch.write()->refresh_needed = true; }

    // The delay from milliseconds: whole seconds and the remainder in nanoseconds.
    void set_delay_ms(std::uint64_t milliseconds) {
        delay = std::chrono::seconds(milliseconds / 1000) +
                std::chrono::nanoseconds((milliseconds % 1000) * 1'000'000);
    }

    // The batch state, shared by every copy of this debouncer.
    lib_utils::Shared<SignMsgBatchState> signmsg_batch;
    // Time between scheduling an action and running the queue.
    std::chrono::nanoseconds delay = kDefaultDelay;
};

}  // namespace lib_model::debouncer
