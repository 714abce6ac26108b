#pragma once
// The process's fatal error.
//
// `fatal_error(text)` writes the text to standard error and then, on the main
// thread, ends the program; on any other thread it unwinds that thread only (it
// throws `FatalError`, which every thread started with `spawn_detached` catches).
// Locks held by RAII guards are released as the thread unwinds.

#include <functional>
#include <string>

#include "lib_utils/error.hpp"

namespace lib_utils {

// Thrown to unwind a background thread. Deliberately not a std::exception so that
// generic handlers never swallow it.
struct FatalError {
    std::string message;
};

// Records the calling thread as the main thread. Called once at the start of `main`.
void mark_main_thread();
bool is_main_thread();

[[noreturn]] void fatal_error(const std::string& message);

// Starts a detached thread running `body`. A fatal error raised on it ends only
// that thread; so does any other exception, which is logged at error level under
// "lib_utils::fatal" ("A background thread ended on an exception: {what}"). Fails
// when the system refuses to start a thread.
Status spawn_detached(std::function<void()> body);

}  // namespace lib_utils
