#pragma once
// Debug forms of plain values, the parts every record's debug form is made of
// (lib_utils/stored_debug.hpp joins them into "Name { field: value, ... }"):
//
//   float, double   the shortest round-trip digits with ".0" on whole numbers
//                   (lib_utils/float_text.hpp): "1.5", "2.0", "1e-7"; "NaN", "inf", "-inf"
//   bool            "true", "false"
//   integers        decimal digits
//   texts           quoted by `debug_quoted`: "\"Exit\""
//   std::optional   "Some(<value>)" or "None"
//   std::vector     "[<a>, <b>]", "[]"
//   std::map        "{<key>: <value>, <key>: <value>}", "{}" (in the map's key order)
//   lib_utils::Box  the held value's own form (a box adds nothing)
//
// A type of another library gives its debug form as a free function
// `std::string debug_text(const T&)` in its own namespace; the list and optional forms
// find it by argument-dependent lookup. Code that prints fields brings these into
// scope with `using lib_utils::debug::debug_text;` and calls `debug_text(field)`.

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "lib_utils/box.hpp"

namespace lib_utils::debug {

std::string debug_text(float value);
std::string debug_text(double value);
std::string debug_text(bool value);
std::string debug_text(std::string_view text);
inline std::string debug_text(const std::string& text) { return debug_text(std::string_view(text)); }
inline std::string debug_text(const char* text) { return debug_text(std::string_view(text)); }
template <std::integral I>
    requires(!std::same_as<I, bool> && !std::same_as<I, char>)
std::string debug_text(I value) {
    return fmt::format("{}", value);
}

// Declared first so that each finds the other for nested values.
template <class T>
std::string debug_text(const Box<T>& value);
template <class T>
std::string debug_text(const std::optional<T>& value);
template <class T>
std::string debug_text(const std::vector<T>& items);
template <class K, class V, class... Rest>
std::string debug_text(const std::map<K, V, Rest...>& map);

template <class T>
std::string debug_text(const Box<T>& value) {
    return debug_text(*value);
}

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

template <class K, class V, class... Rest>
std::string debug_text(const std::map<K, V, Rest...>& map) {
    std::string out = "{";
    for (const auto& [key, value] : map) {
        if (out.size() > 1) out += ", ";
        out += debug_text(key);
        out += ": ";
        out += debug_text(value);
    }
    out += '}';
    return out;
}

}  // namespace lib_utils::debug
