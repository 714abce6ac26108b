/*
 * Turns POSIX locale variables into BCP 47 tags, for the interface languages and for the regional
 * locale. Variables are read through a passed-in lookup function, so a caller can replace the
 * process environment. Both queries pick the deciding variable first and convert its value
 * afterwards, so an unusable value yields nothing instead of moving on to the next variable.
 */
#include "lib_i18n/system_locale.hpp"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "lib_i18n/locales.hpp"

namespace lib_i18n::system_locale {

namespace {

// The first of the variables that is set and not empty.
std::optional<std::string> first_set(const Environment& environment, std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) {
        if (auto value = environment(name); value && !value->empty()) return value;
    }
    return std::nullopt;
}

bool is_c_locale(std::string_view value) {
    // Without "." or "@" the search gives npos and the whole value is compared; "C.UTF-8" is cut
    // to "C".
    const std::string_view base = value.substr(0, value.find_first_of(".@"));
    return base == "C" || base == "POSIX";
}

// A POSIX locale name as a BCP 47 tag (language identifier only).
std::optional<std::string> to_tag(std::string_view value) {
    if (value.empty() || is_c_locale(value)) return std::nullopt;
    const auto locale = locales::parse_preference(value);
    if (!locale) return std::nullopt;
    return locale->id.tag();
}

}  // namespace

Environment process_environment() {
    return [](std::string_view name) -> std::optional<std::string> {
        // getenv needs a terminated string, which a string_view does not promise, hence the copy.
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    };
}

std::vector<std::string> preferred_languages(const Environment& environment) {
    std::vector<std::string> tags;
    const auto add = [&](std::string_view value) {
        if (auto tag = to_tag(value); tag && std::find(tags.begin(), tags.end(), *tag) == tags.end()) {
            tags.push_back(std::move(*tag));
        }
    };
    const std::optional<std::string> messages = first_set(environment, {"LC_ALL", "LC_MESSAGES", "LANG"});
    const bool c_messages = messages && is_c_locale(*messages);
    if (auto language = environment("LANGUAGE"); language && !c_messages) {
        std::string_view list = *language;
        while (!list.empty()) {
            const std::size_t colon = list.find(':');
            add(list.substr(0, colon));
            if (colon == std::string_view::npos) break;
            list.remove_prefix(colon + 1);
        }
    }
    // Added last, so LANGUAGE "fr:de" with LANG "de_CH.UTF-8" gives "fr", "de", "de-CH".
    if (messages) add(*messages);
    return tags;
}

std::optional<std::string> region_locale(const Environment& environment) {
    // LC_ALL "C" with LANG "de_DE" gives no locale: the search stops at LC_ALL.
    const auto value = first_set(environment, {"LC_ALL", "LC_NUMERIC", "LANG"});
    if (!value) return std::nullopt;
    return to_tag(*value);
}

}  // namespace lib_i18n::system_locale
