#include "lib_i18n/error.hpp"

#include <fmt/format.h>
#include "lib_utils/overloaded.hpp"

namespace lib_i18n {

namespace {

// A text as a quoted debug literal: quotes and backslashes escaped.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out.push_back('\\');
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

}  // namespace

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
            [](const Formatting& e) { return fmt::format("Formatting({})", quoted(e.text)); },
            [](const UnavailableLanguage& e) { return fmt::format("UnavailableLanguage({})", quoted(e.language)); },
            [](const MissingMessage& e) { return fmt::format("MissingMessage({})", quoted(e.id)); },
            [](const InvalidMessage& e) {
                return fmt::format("InvalidMessage {{ id: {}, diagnostic: {} }}", quoted(e.id), quoted(e.diagnostic));
            },
            [](const InvalidCatalogue& e) {
                return fmt::format("InvalidCatalogue {{ language: {}, diagnostic: {} }}", quoted(e.language),
                                   quoted(e.diagnostic));
            },
        },
        kind);
}

}  // namespace lib_i18n
