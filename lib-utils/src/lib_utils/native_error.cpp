/*
 * Passes an error title and text to a replaceable handler held in one atomic pointer, with
 * standard error as the fallback.
 */
#include "lib_utils/native_error.hpp"

#include <atomic>
#include <cstdio>

#include <fmt/core.h>

namespace lib_utils {
namespace {
std::atomic<NativeErrorHandler> g_handler{nullptr};
}  // namespace

void write_native_error_to_stderr(std::string_view title, std::string_view text) {
    const std::string line = fmt::format("{}: {}\n", title, text);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void show_native_error(std::string_view title, std::string_view text) {
    // Loaded once, so the null test and the call use the same handler even if another thread swaps
    // it.
    NativeErrorHandler handler = g_handler.load();
    (handler ? handler : write_native_error_to_stderr)(title, text);
}

NativeErrorHandler set_native_error_handler(NativeErrorHandler handler) {
    return g_handler.exchange(handler);
}

}  // namespace lib_utils
