/*
 * Builds the error for a float field that is not finite, placed as close to the offending value as
 * the stored record allows.
 */
#include "lib_settings/record_io.hpp"

namespace lib_settings::detail {
namespace notation = lib_utils::notation;

namespace {
constexpr std::string_view kExpected = "a finite f32";
}  // namespace

lib_utils::stored::ReadStatus non_finite_error(const notation::Value& record_value, NonFiniteField field) {
    if (record_value.is(notation::Kind::Record)) {
        for (const notation::Field& f : record_value.fields()) {
            if (f.name == field.name) return notation::invalid_value(f.value, kExpected);
        }
    }
    // Fallback for a value that is not of kind Record or has no field of that name: the error sits
    // at the whole value and names the field instead.
    return notation::error_at(record_value, "invalid value: field `{}` is not finite, expected {}", field.name,
                              kExpected);
}

}  // namespace lib_settings::detail
