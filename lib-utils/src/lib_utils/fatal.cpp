#include "lib_utils/fatal.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>
#include <system_error>
#include <thread>

#include <cxxabi.h>

#include "lib_utils/log.hpp"

namespace lib_utils {
namespace {

constexpr std::string_view kLogTarget = "lib_utils::fatal";

std::atomic<std::thread::id> g_main_thread{};

void report(const std::string& message) {
    std::fputs(message.c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// Any other exception ends the thread too; it is logged, and should logging fail as
// well the thread still ends quietly rather than the program.
void log_thread_end(const char* what) noexcept {
    try {
        OVX_ERROR("A background thread ended on an exception: {}", what);
    } catch (...) {
    }
}

}  // namespace

void mark_main_thread() { g_main_thread.store(std::this_thread::get_id()); }

bool is_main_thread() { return g_main_thread.load() == std::this_thread::get_id(); }

void fatal_error(const std::string& message) {
    report(message);
    if (is_main_thread()) {
        std::_Exit(101);
    }
    throw FatalError{message};
}

Status spawn_detached(std::function<void()> body) {
    try {
        std::thread thread([body = std::move(body)] {
            try {
                body();
            } catch (const FatalError&) {
                // Already reported; the thread simply ends.
            } catch (abi::__forced_unwind&) {
                throw;  // the thread is being cancelled: the unwinding must go on
            } catch (const std::exception& e) {
                log_thread_end(e.what());
            } catch (...) {
                log_thread_end("an exception of an unknown type");
            }
        });
        thread.detach();
    } catch (const std::system_error& e) {
        return fail("Can't start a thread: {}", e.what());
    }
    return ok();
}

}  // namespace lib_utils
