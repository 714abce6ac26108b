#pragma once
// Debug forms of the values that model records hold, for the records' own
// `debug_text` functions: Rust's `{:?}` layout ("Some(1.5)", "None", "[a, b]",
// "SignKey(…)", quoted texts).
//
// A record's source brings these into scope with `using lib_model::debug::debug_text;`
// and writes its fields with `debug_text(field)`; the list and optional forms find the
// `debug_text` of a record type declared beside it by argument-dependent lookup.

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "lib_geometry/types.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/sign/sign_type/enums.hpp"
#include "lib_model/sign_face_ref.hpp"

namespace lib_model::debug {

std::string debug_text(float value);
std::string debug_text(bool value);
std::string debug_text(std::string_view text);
inline std::string debug_text(const std::string& text) { return debug_text(std::string_view(text)); }
inline std::string debug_text(const char* text) { return debug_text(std::string_view(text)); }
template <std::integral I>
    requires(!std::same_as<I, bool>)
std::string debug_text(I value) {
    return fmt::format("{}", value);
}
template <class Tag>
std::string debug_text(const Key<Tag>& key) {
    return fmt::format("{:?}", key);
}
std::string debug_text(const SignFaceRef& ref);
std::string debug_text(sign::sign_type::enums::Direction direction);
std::string debug_text(sign::sign_type::enums::SignCategory category);
// "[1.0 2.0]"
std::string debug_text(lib_geometry::Pos2 p);
std::string debug_text(lib_geometry::Vec2 v);

// Declared first so that each finds the other for nested values.
template <class T>
std::string debug_text(const std::optional<T>& value);
template <class T>
std::string debug_text(const std::vector<T>& items);

template <class T>
std::string debug_text(const std::optional<T>& value) {
    if (!value) return "None";
    return "Some(" + debug_text(*value) + ")";
}

template <class T>
std::string debug_text(const std::vector<T>& items) {
    std::string out = "[";
    for (const T& item : items) {
        if (out.size() > 1) out += ", ";
        out += debug_text(item);
    }
    out += ']';
    return out;
}

}  // namespace lib_model::debug
