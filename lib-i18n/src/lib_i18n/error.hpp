#pragma once
// The error of the localisation library.
//
// Every fallible operation of lib_i18n returns `lib_i18n::Result<T>`; the error
// holds one of five kinds, each with its payload. `display()` gives the exact
// user-facing text, `debug()` the variant name with its fields. Nothing in this
// library logs: callers show or log the error.

#include <expected>
#include <string>
#include <variant>

#include <fmt/core.h>

#include "lib_utils/error.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_i18n {

struct Error {
    // "Regional formatting failed: {}"
    struct Formatting {
        std::string text;
        bool operator==(const Formatting&) const = default;
    };
    // "Unavailable language: {}"
    struct UnavailableLanguage {
        std::string language;
        bool operator==(const UnavailableLanguage&) const = default;
    };
    // "Missing translation: {}"
    struct MissingMessage {
        std::string id;
        bool operator==(const MissingMessage&) const = default;
    };
    // "Invalid translation {}: {}"
    struct InvalidMessage {
        std::string id;
        std::string diagnostic;
        bool operator==(const InvalidMessage&) const = default;
    };
    // "Invalid catalogue {}: {}"
    struct InvalidCatalogue {
        std::string language;
        std::string diagnostic;
        bool operator==(const InvalidCatalogue&) const = default;
    };

    using Kind =
        std::variant<Formatting, UnavailableLanguage, MissingMessage, InvalidMessage, InvalidCatalogue>;
    Kind kind;

    static Error formatting(std::string text) { return Error{Formatting{std::move(text)}}; }
    static Error unavailable_language(std::string language) {
        return Error{UnavailableLanguage{std::move(language)}};
    }
    static Error missing_message(std::string id) { return Error{MissingMessage{std::move(id)}}; }
    static Error invalid_message(std::string id, std::string diagnostic) {
        return Error{InvalidMessage{std::move(id), std::move(diagnostic)}};
    }
    static Error invalid_catalogue(std::string language, std::string diagnostic) {
        return Error{InvalidCatalogue{std::move(language), std::move(diagnostic)}};
    }

    OVX_VARIANT_HOLDER(kind)

    // The user-facing text, e.g. "Unavailable language: de-DE".
    std::string display() const;
    std::string what() const { return display(); }
    // The variant name and fields, e.g. `MissingMessage("x")`.
    std::string debug() const;
    // The same error as a plain lib_utils error carrying the display text.
    lib_utils::Error to_error() const { return lib_utils::Error(display()); }

    bool operator==(const Error&) const = default;
};

template <class T>
using Result = lib_utils::Expected<T, Error>;

inline std::unexpected<Error> fail(Error error) { return std::unexpected<Error>(std::move(error)); }

}  // namespace lib_i18n

template <>
struct fmt::formatter<lib_i18n::Error> {
    constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
    template <class FormatContext>
    auto format(const lib_i18n::Error& error, FormatContext& ctx) const {
        return fmt::format_to(ctx.out(), "{}", error.display());
    }
};
