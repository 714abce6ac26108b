#include "lib_ovx/startup.hpp"

#include <fmt/core.h>

#include "lib_i18n/catalogues.hpp"
#include "lib_i18n/system_locale.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/native_error.hpp"

namespace lib_ovx::startup {
namespace {
constexpr std::string_view kLogTarget = "lib_ovx::startup";
}  // namespace

std::string failure_message(std::string_view details) {
    // The application object (and with it the stored UI language) doesn't exist yet:
    // the language is negotiated from the system's preferences.
    const auto catalogues = lib_i18n::Catalogues::bundled();
    const auto ui = catalogues.ui(
        catalogues.negotiate_language(lib_i18n::system_locale::preferred_languages()));
    return fmt::format("{}\n\n{}\n{}", ui.text("startup-failure"), ui.text("technical-details"),
                       details);
}

void show_native_failure(std::string_view details) {
    const std::string message = failure_message(details);
    OVX_ERROR("{}", message);
    lib_utils::show_native_error(kAppName, message);
}

}  // namespace lib_ovx::startup
