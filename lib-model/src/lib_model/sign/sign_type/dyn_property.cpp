/*
 * Reads, writes, edits and formats the typed properties of a sign type. A stored value is a
 * variant tagged with its kind name: reading turns that name into an index that selects the
 * payload reader, and writing turns the index of the held alternative back into the name. Both
 * directions rely on one name table that runs parallel to the alternatives of DynamicValue::Kind.
 * Text for display takes a separate path through display_text and plain_decimal, which the stored
 * form does not use.
 */
#include "lib_model/sign/sign_type/dyn_property.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "lib_utils/json.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_model::dyn_property {
namespace json = lib_utils::json;

namespace {

// Entry i names alternative i of DynamicValue::Kind: to_json indexes this table with kind.index(),
// and the switch in from_json counts in the same order. A new kind needs the same place in all
// three, or values are stored under another kind's name.
constexpr std::array<std::string_view, 5> kKindNames{"Integer32", "Float32", "String", "Boolean",
                                                     "DimensionWHD"};
constexpr std::string_view kDimensionsVariant = "tuple variant DynamicValue::DimensionWHD";

// The payload of {"DimensionWHD": [w, h, d]}, with the errors of a three-value list
// ("invalid length 2, expected tuple variant DynamicValue::DimensionWHD with 3 elements").
json::ReadResult<DimensionWHD> read_dimensions(const json::Variant& variant) {
    // A null payload means the kind name came without a list, so this test has to precede the
    // dereference below.
    if (variant.payload == nullptr) {
        return json::error_at(*variant.whole, "invalid type: unit variant, expected tuple variant");
    }
    const json::Value& payload = *variant.payload;
    if (!payload.is_array()) return json::invalid_type(payload, "tuple variant");
    const std::size_t n = payload.size();
    // An empty list is caught ahead of the length check, so [] is reported as a unit value and not
    // as invalid length 0.
    if (n == 0) return json::error_at(payload, "invalid type: unit value, expected {}", kDimensionsVariant);
    if (n < 3) return json::invalid_length(payload, n, fmt::format("{} with 3 elements", kDimensionsVariant));
    std::array<float, 3> whd{};
    for (std::size_t i = 0; i < 3; ++i) {
        if (auto s = json::from_json(payload[i], whd[i]); !s) {
            return std::unexpected(lib_utils::stored::with_position(std::move(s).error(), payload.position()));
        }
    }
    // Excess is checked only after three elements were read, so [1, true, 3, 4] fails on its
    // second element and not on its length.
    if (n > 3) return json::invalid_length(payload, n, "fewer elements in array");
    return DimensionWHD{whd[0], whd[1], whd[2]};
}

// Wraps the payload in its alternative. The braces reject a narrowing Payload at compile time, so
// pairing Integer32 with a 64-bit integer would not build.
template <class Alternative, class Payload>
json::ReadResult<DynamicValue> read_payload(const json::Variant& variant) {
    auto payload = variant.payload_as<Payload>();
    if (!payload) return std::unexpected(std::move(payload).error());
    return DynamicValue(Alternative{std::move(*payload)});
}

}  // namespace

// The three conversions test the held alternative and never coerce: an Integer32 of 1 is an error
// here, not true.
lib_utils::Result<bool> to_bool(const DynamicValue& value) {
    if (const auto* b = value.get_if<Boolean>()) return b->value;
    return lib_utils::fail("Value is not boolean");
}

lib_utils::Result<std::array<float, 3>> to_dimensions(const DynamicValue& value) {
    if (const auto* d = value.get_if<DimensionWHD>()) return std::array<float, 3>{d->width, d->height, d->depth};
    return lib_utils::fail("Value is not DimensionsWhd");
}

lib_utils::Result<std::string> to_text(const DynamicValue& value) {
    if (const auto* s = value.get_if<String>()) return s->value;
    return lib_utils::fail("Value is not String");
}

// Lays out the scientific digits by hand around the exponent. 2.5 gives "2.5e+00", so digits "25"
// and one whole digit; 100 gives "1e+02", so "1" padded with two zeros; 0.0025 gives "2.5e-03", so
// "0.", two zeros and "25". Negative zero keeps its sign and prints as "-0".
std::string plain_decimal(float value) {
    // NaN and the infinities must leave first, because their to_chars text has no exponent part
    // for the parsing below to find.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0.0f ? "-inf" : "inf";
    // The shortest round-trip digits in scientific form: [-]d[.ddd]e±XX.
    char buffer[48];
    // The longest shortest-form float, such as -1.17549435e-38, takes 15 characters, so the buffer
    // cannot run out and the error code is not examined.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e = text.find('e');
    const bool negative = text.front() == '-';
    std::string digits;
    for (char c : text.substr(negative ? 1 : 0, e - (negative ? 1 : 0))) {
        if (c != '.') digits.push_back(c);
    }
    // atoi takes the sign that to_chars always writes, "+02" as well as "-03"; the copy supplies
    // the terminating null that a string_view lacks.
    const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());

    std::string out = negative ? "-" : "";
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
        return out;
    }
    // An exponent of 0 still means one digit before the point, hence the plus one.
    const auto whole_digits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole_digits) {
        out += digits;
        out.append(whole_digits - digits.size(), '0');
    } else {
        out += digits.substr(0, whole_digits);
        out += '.';
        out += digits.substr(whole_digits);
    }
    return out;
}

// std::visit needs one return type from all the lambdas, which is why the boolean and the empty
// text are wrapped in std::string.
std::string display_text(const DynamicValue& value) {
    return std::visit(lib_utils::overloaded{
                          [](const Integer32& i) { return fmt::format("{}", i.value); },
                          [](const Float32& f) { return plain_decimal(f.value); },
                          [](const String& s) { return s.value; },
                          [](const Boolean& b) { return std::string(b.value ? "Yes" : "No"); },
                          [](const DimensionWHD& d) {
                              // The comparison also holds for -0.0. A zero width or height blanks
                              // the whole text even when the other sizes are set, while a zero
                              // depth only drops the last part.
                              if (d.width == 0.0f || d.height == 0.0f) return std::string();
                              std::string text = plain_decimal(d.width);
                              text += 'x';
                              text += plain_decimal(d.height);
                              if (d.depth != 0.0f) {
                                  text += 'x';
                                  text += plain_decimal(d.depth);
                              }
                              return text;
                          },
                      },
                      value.kind);
}

// The name is looked up before it is moved, since the error message still needs it.
lib_utils::Status DynamicProperties::add_property(std::string name, DynamicValue value) {
    if (props.contains(name)) return lib_utils::fail("Property {} already exists!", name);
    props.emplace(std::move(name), std::move(value));
    return {};
}

lib_utils::Status DynamicProperties::set(std::string_view name, DynamicValue value) {
    const auto it = props.find(name);
    if (it == props.end()) return lib_utils::fail("Property {} does not exist!", name);
    it->second = std::move(value);
    return {};
}

// The pointer refers to the value inside the map. Adding other properties leaves it valid, and a
// later set on the same name changes what it points to.
const DynamicValue* DynamicProperties::get(std::string_view name) const {
    const auto it = props.find(name);
    return it == props.end() ? nullptr : &it->second;
}

// The result is built in a local and assigned to out last, so a failed read leaves out unchanged.
json::ReadStatus from_json(const json::Value& v, DynamicValue& out) {
    auto variant = json::read_variant(v, kKindNames);
    if (!variant) return std::unexpected(std::move(variant).error());
    json::ReadResult<DynamicValue> value;
    switch (variant->index) {
    case 0: value = read_payload<Integer32, std::int32_t>(*variant); break;
    case 1: value = read_payload<Float32, float>(*variant); break;
    case 2: value = read_payload<String, std::string>(*variant); break;
    case 3: value = read_payload<Boolean, bool>(*variant); break;
    default: {
        auto dimensions = read_dimensions(*variant);
        if (!dimensions) return std::unexpected(std::move(dimensions).error());
        value = DynamicValue(*dimensions);
    }
    }
    if (!value) return std::unexpected(std::move(value).error());
    out = std::move(*value);
    return {};
}

// The lambda for DimensionWHD is an exact non-template match and wins over the generic one, which
// relies on the other kinds having a value field.
void to_json(json::Writer& w, const DynamicValue& value) {
    const std::string_view name = kKindNames[value.kind.index()];
    std::visit(lib_utils::overloaded{
                   [&](const DimensionWHD& d) {
                       json::write_variant(w, name, std::array<float, 3>{d.width, d.height, d.depth});
                   },
                   [&](const auto& scalar) { json::write_variant(w, name, scalar.value); },
               },
               value.kind);
}

json::ReadStatus from_json(const json::Value& v, DynamicProperties& out) {
    return json::read_map_with_unique_keys(v, "props", out.props);
}

void to_json(json::Writer& w, const DynamicProperties& properties) { json::to_json(w, properties.props); }

}  // namespace lib_model::dyn_property
