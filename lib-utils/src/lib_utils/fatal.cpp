#include "lib_utils/fatal.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace lib_utils {
namespace {

std::atomic<std::thread::id> g_main_thread{};

void report(const std::string& message) {
    std::fputs(message.c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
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
            }
        });
        thread.detach();
    } catch (const std::system_error& e) {
        return fail("Can't start a thread: {}", e.what());
    }
    return ok();
}

}  // namespace lib_utils
