#include "lib_ovx/startup.hpp"

#include <fmt/core.h>

#include "lib_utils/log.hpp"
#include "lib_utils/native_error.hpp"

namespace lib_ovx::startup {
namespace {
constexpr std::string_view kLogTarget = "lib_ovx::startup";
}  // namespace

std::string failure_message(std::string_view details) {
    return fmt::format("{}\n\n{}\n{}", "startup-failure", "technical-details", details);
}

void show_native_failure(std::string_view details) {
    const std::string message = failure_message(details);
    OVX_ERROR("{}", message);
    lib_utils::show_native_error(kAppName, message);
}

}  // namespace lib_ovx::startup
