#pragma once
// Dynamic properties: the open set of named, typed properties a sign type carries in
// its `props` ("Power", "Data", "Dimensions", "Drawing reference", and whatever else a
// project records).
//
// `DynamicValue` holds one of five kinds. Stored form: {"Integer32": n},
// {"Float32": x}, {"String": "text"}, {"Boolean": b}, {"DimensionWHD": [w, h, d]}
// (variant names case-sensitive; numbers written in their shortest round-trip form;
// the writer refuses non-finite numbers, so the stored form holds finite numbers only).
// `DynamicProperties` is stored as one JSON object from name to value; a name given
// twice fails with "duplicate key `<name>` in `props`". Names are compared exactly
// ("Power" and "power" are two properties); any text is a name.
//
// Display (`{}` or `display_text`): the integer in decimal; a float in its shortest
// round-trip digits, never in exponent form, without ".0" (100, 2.5, 0.1; NaN, inf,
// -inf); the text itself; "Yes" or "No"; dimensions as "600x400x50", "600x400" when the
// depth is 0, and the empty text when the width or the height is 0. Dimensions are in
// millimetres.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <fmt/core.h>

#include "lib_utils/error.hpp"
#include "lib_utils/stored.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_utils::json {
class Value;
class Writer;
}  // namespace lib_utils::json

namespace lib_model::dyn_property {

struct Integer32 {
    std::int32_t value = 0;
    bool operator==(const Integer32&) const = default;
};
struct Float32 {
    float value = 0.0f;
    bool operator==(const Float32&) const = default;  // IEEE: a NaN equals nothing
};
struct String {
    std::string value;
    bool operator==(const String&) const = default;
};
struct Boolean {
    bool value = false;
    bool operator==(const Boolean&) const = default;
};
struct DimensionWHD {
    float width = 0.0f;
    float height = 0.0f;
    float depth = 0.0f;
    bool operator==(const DimensionWHD&) const = default;
};

struct DynamicValue {
    using Kind = std::variant<Integer32, Float32, String, Boolean, DimensionWHD>;
    Kind kind;

    DynamicValue() = default;
    DynamicValue(Integer32 v) : kind(v) {}  // NOLINT: implicit on purpose
    DynamicValue(Float32 v) : kind(v) {}  // NOLINT
    DynamicValue(String v) : kind(std::move(v)) {}  // NOLINT
    DynamicValue(Boolean v) : kind(v) {}  // NOLINT
    DynamicValue(DimensionWHD v) : kind(v) {}  // NOLINT
    OVX_VARIANT_HOLDER(kind)

    // Same kind and equal payload (texts byte for byte, floats by IEEE equality).
    bool operator==(const DynamicValue&) const = default;
};

// Conversions for the sign type editor's inputs; a value of another kind gives
// "Value is not boolean", "Value is not DimensionsWhd" or "Value is not String".
lib_utils::Result<bool> to_bool(const DynamicValue& value);
lib_utils::Result<std::array<float, 3>> to_dimensions(const DynamicValue& value);
lib_utils::Result<std::string> to_text(const DynamicValue& value);

std::string display_text(const DynamicValue& value);
// A 32-bit float in its shortest round-trip digits laid out without an exponent.
std::string plain_decimal(float value);

struct DynamicProperties {
    std::map<std::string, DynamicValue, std::less<>> props;

    // Inserts a new property; "Property {} already exists!" when the name is taken (the
    // existing value stays).
    lib_utils::Status add_property(std::string name, DynamicValue value);
    // Replaces an existing property's value, of whatever kind; "Property {} does not
    // exist!" when there is none (nothing is added).
    lib_utils::Status set(std::string_view name, DynamicValue value);
    // The value of a property, or nullptr.
    const DynamicValue* get(std::string_view name) const;

    bool operator==(const DynamicProperties&) const = default;
};

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, DynamicValue& out);
void to_json(lib_utils::json::Writer& w, const DynamicValue& value);
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, DynamicProperties& out);
void to_json(lib_utils::json::Writer& w, const DynamicProperties& properties);

}  // namespace lib_model::dyn_property

template <>
struct fmt::formatter<lib_model::dyn_property::DynamicValue> {
    constexpr auto parse(fmt::format_parse_context& ctx) {
        if (ctx.begin() != ctx.end() && *ctx.begin() != '}') ctx.on_error("use {} for a DynamicValue");
        return ctx.begin();
    }
    template <class FormatContext>
    auto format(const lib_model::dyn_property::DynamicValue& value, FormatContext& ctx) const {
        return fmt::format_to(ctx.out(), "{}", lib_model::dyn_property::display_text(value));
    }
};
