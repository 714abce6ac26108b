#pragma once
// Helpers shared by the model's tests.

#include <string>
#include <string_view>

#include "lib_utils/json.hpp"

namespace json_text {

// The reader's plain error message for `text`, or "(read)" when it reads.
template <class T>
std::string read_error(std::string_view text) {
    auto r = lib_utils::json::from_text<T>(text);
    if (r) return "(read)";
    return r.error().message;
}

// The written text, or "(failed) <error>".
template <class T>
std::string write(const T& value) {
    auto text = lib_utils::json::to_text(value);
    if (!text) return "(failed) " + text.error().message;
    return *text;
}

}  // namespace json_text
