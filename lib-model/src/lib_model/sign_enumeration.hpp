#pragma once
// The reading order in which signs are numbered: `SignEnumerationSettings`, the
// project's choice of axis, directions and band width (the model's `sign_enumeration`).
//
// Signs are taken in rows (bands) along the primary axis; signs whose primary
// coordinate lies within `nearby_m` of a band's first sign share its band. The
// primary direction is `x_direction` when the primary axis is X, else `y_direction`.
//
// Valid settings have a finite `nearby_m` that is not below zero (minus zero passes):
// `validate` fails with "Nearby must be a finite, nonnegative distance" otherwise.
//
// Stored form (JSON, the model's "sign_enumeration"): {"primary_axis": "X" | "Y",
// "x_direction": "Asc" | "Desc", "y_direction": "Asc" | "Desc", "nearby_m": number},
// all four required (the first missing one in this order is named), or the array of the
// four values; names exact (case-sensitive); unknown keys skipped; a key given twice
// fails. Debug form: "SignEnumerationSettings { primary_axis: X, x_direction: Asc,
// y_direction: Asc, nearby_m: 1.0 }".

#include <cstdint>
#include <string>

#include "lib_model/message_sorting/sort_settings.hpp"
#include "lib_utils/error.hpp"
#include "lib_utils/stored.hpp"

namespace lib_utils::json {
class Value;
class Writer;
}  // namespace lib_utils::json

namespace lib_model::sign_enumeration {

using message_sorting::SortDirection;

enum class EnumerationAxis : std::uint8_t { X, Y };

struct SignEnumerationSettings {
    EnumerationAxis primary_axis = EnumerationAxis::X;
    SortDirection x_direction = SortDirection::Asc;
    SortDirection y_direction = SortDirection::Asc;
    float nearby_m = 0.0f;  // band width in metres

    // The settings of a new project: X, Asc, Asc, 1 m.
    static SignEnumerationSettings new_project();

    [[nodiscard]] static lib_utils::Status validate(const SignEnumerationSettings& settings);

    bool operator==(const SignEnumerationSettings&) const = default;
};

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, EnumerationAxis& out);
void to_json(lib_utils::json::Writer& w, EnumerationAxis axis);
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, SignEnumerationSettings& out);
void to_json(lib_utils::json::Writer& w, const SignEnumerationSettings& settings);

std::string debug_text(EnumerationAxis axis);
std::string debug_text(const SignEnumerationSettings& settings);

}  // namespace lib_model::sign_enumeration
