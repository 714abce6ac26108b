/*
 * Finds the first float field of a record that was read as non-finite and turns it into a read
 * error. The caller passes each field with its finiteness already judged, normally through the
 * is_finite overloads, and check consults the stored JSON only once a field has failed. It then
 * locates the field's stored value and searches it depth first for the number to name in the
 * error.
 */
#include "lib_model/finite_fields.hpp"

#include <cmath>

namespace lib_model::finite_fields {
namespace json = lib_utils::json;

namespace {

constexpr std::string_view kExpected = "a finite f32";

// The first number inside `v` (itself included) that does not fit a finite float.
const json::Value* first_non_finite_number(const json::Value& v) {
    // The test is made on the value narrowed to 32 bits: 1e39 is finite as a double but becomes
    // infinity as a float, so testing the double would miss it.
    if (v.is_number()) return std::isfinite(static_cast<float>(v.as_double())) ? nullptr : &v;
    if (v.is_array() && !v.is_bytes()) {
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (const json::Value* hit = first_non_finite_number(v[i])) return hit;
        }
    } else if (v.is_object()) {
        for (const json::Member& m : v.members()) {
            if (const json::Value* hit = first_non_finite_number(m.value)) return hit;
        }
    }
    return nullptr;
}

// A record may be stored as an object, looked up by name, or as an array, looked up by index. Null
// means the field is not stored in either form.
const json::Value* field_value(const json::Value& record_value, const FloatField& field) {
    if (record_value.is_object()) {
        for (const json::Member& m : record_value.members()) {
            if (m.key == field.name) return &m.value;
        }
    } else if (record_value.is_array() && field.index < record_value.size()) {
        return &record_value[field.index];
    }
    return nullptr;
}

}  // namespace

bool is_finite(float value) { return std::isfinite(value); }
bool is_finite(lib_geometry::Pos2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }
bool is_finite(lib_geometry::Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

json::ReadStatus check(const json::Value& record_value, std::initializer_list<FloatField> fields) {
    for (const FloatField& field : fields) {
        if (field.finite) continue;
        const json::Value* stored = field_value(record_value, field);
        const json::Value* number = stored != nullptr ? first_non_finite_number(*stored) : nullptr;
        if (number != nullptr) {
            return std::unexpected(
                lib_utils::stored::with_position(json::invalid_value(*number, kExpected).error(), stored->position()));
        }
        // Reached when the field is flagged but no oversized number is found in its stored value,
        // or the field is not stored; the error then points at the whole record.
        return json::error_at(record_value, "invalid value: field `{}` is not finite, expected {}", field.name,
                              kExpected);
    }
    return {};
}

}  // namespace lib_model::finite_fields
