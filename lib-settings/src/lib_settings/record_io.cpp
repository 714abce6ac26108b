#include "lib_settings/record_io.hpp"

namespace lib_settings::detail {
namespace json = lib_utils::json;
namespace notation = lib_utils::notation;

namespace {
constexpr std::string_view kExpected = "a finite f32";
}  // namespace

lib_utils::stored::ReadStatus non_finite_error(const json::Value& record_value, NonFiniteField field) {
    if (record_value.is_object()) {
        for (const json::Member& m : record_value.members()) {
            if (m.key == field.name) return json::invalid_value(m.value, kExpected);
        }
    } else if (record_value.is_array() && field.index < record_value.size()) {
        return std::unexpected(lib_utils::stored::with_position(
            json::invalid_value(record_value[field.index], kExpected).error(), record_value.position()));
    }
    return json::error_at(record_value, "invalid value: field `{}` is not finite, expected {}", field.name,
                          kExpected);
}

lib_utils::stored::ReadStatus non_finite_error(const notation::Value& record_value, NonFiniteField field) {
    if (record_value.is(notation::Kind::Record)) {
        for (const notation::Field& f : record_value.fields()) {
            if (f.name == field.name) return notation::invalid_value(f.value, kExpected);
        }
    }
    return notation::error_at(record_value, "invalid value: field `{}` is not finite, expected {}", field.name,
                              kExpected);
}

}  // namespace lib_settings::detail
