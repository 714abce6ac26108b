#pragma once
// Refusing non-finite 32-bit floats in the model's stored records.
//
// A JSON number beyond the 32-bit range reads as an infinity; the writer refuses
// infinities, so a record holding one would open but could never be saved again. The
// records' readers therefore check their float fields after reading and report the
// first non-finite one at the stored number: "invalid value: floating point `1e39`,
// expected a finite f32".

#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "lib_geometry/types.hpp"
#include "lib_utils/json.hpp"

namespace lib_model::finite_fields {

// One float-holding field of a record as read: its stored name, its place in the
// array form, and whether every float in it is finite.
struct FloatField {
    std::string_view name;
    std::size_t index = 0;
    bool finite = true;
};

bool is_finite(float value);
bool is_finite(lib_geometry::Pos2 p);
bool is_finite(lib_geometry::Vec2 v);

// The error for the first field that is not finite, located at the offending number
// inside the record's stored value; success when all are finite.
lib_utils::json::ReadStatus check(const lib_utils::json::Value& record_value, std::initializer_list<FloatField> fields);

}  // namespace lib_model::finite_fields
