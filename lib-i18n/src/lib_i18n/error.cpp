/*
 * Turns an error into text in two forms, one for users and one that names the kind and its fields.
 * Both visit the same variant, and neither visitor has a catch-all case, so a kind added to the
 * variant does not compile until it is handled in both.
 */
#include "lib_i18n/error.hpp"

#include <fmt/format.h>
#include "lib_utils/overloaded.hpp"
#include "lib_utils/debug_quoted.hpp"

namespace lib_i18n {

using lib_utils::debug_quoted;

std::string Error::display() const {
    return std::visit(
        lib_utils::overloaded{
            [](const Formatting& e) { return fmt::format("Regional formatting failed: {}", e.text); },
            [](const UnavailableLanguage& e) { return fmt::format("Unavailable language: {}", e.language); },
            [](const MissingMessage& e) { return fmt::format("Missing translation: {}", e.id); },
            [](const InvalidMessage& e) { return fmt::format("Invalid translation {}: {}", e.id, e.diagnostic); },
            [](const InvalidCatalogue& e) {
                return fmt::format("Invalid catalogue {}: {}", e.language, e.diagnostic);
            },
        },
        kind);
}

std::string Error::debug() const {
    return std::visit(
        lib_utils::overloaded{
            [](const Formatting& e) { return fmt::format("Formatting({})", debug_quoted(e.text)); },
            [](const UnavailableLanguage& e) {
                return fmt::format("UnavailableLanguage({})", debug_quoted(e.language));
            },
            [](const MissingMessage& e) { return fmt::format("MissingMessage({})", debug_quoted(e.id)); },
            [](const InvalidMessage& e) {
                // Doubled braces are how fmt writes a literal brace; single ones would be read as
                // a placeholder. Only the kinds with two fields use this named form.
                return fmt::format("InvalidMessage {{ id: {}, diagnostic: {} }}", debug_quoted(e.id),
                                   debug_quoted(e.diagnostic));
            },
            [](const InvalidCatalogue& e) {
                return fmt::format("InvalidCatalogue {{ language: {}, diagnostic: {} }}", debug_quoted(e.language),
                                   debug_quoted(e.diagnostic));
            },
        },
        kind);
}

}  // namespace lib_i18n
