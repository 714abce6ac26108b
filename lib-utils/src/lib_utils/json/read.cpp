#include "lib_utils/json/read.hpp"

#include <cmath>
#include <fmt/format.h>

#include "lib_utils/debug_quoted.hpp"
#include "lib_utils/float_text.hpp"
#include "lib_utils/json/parse.hpp"

namespace lib_utils::json {

std::string unexpected_text(const Value& v) {
    switch (v.kind()) {
    case Kind::Null: return "null";
    case Kind::Bool: return v.as_bool() ? "boolean `true`" : "boolean `false`";
    case Kind::UInt: return fmt::format("integer `{}`", v.as_uint());
    case Kind::Int: return fmt::format("integer `{}`", v.as_int());
    case Kind::Float: return fmt::format("floating point `{}`", shortest_text(v.as_float()));
    case Kind::String: return "string " + debug_quoted(v.as_string());
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
    }
    return "value";
}

std::unexpected<ReadError> invalid_type(const Value& v, std::string_view expected) {
    return stored::read_error(fmt::format("invalid type: {}, expected {}", unexpected_text(v), expected),
                              v.position());
}

std::unexpected<ReadError> invalid_value(const Value& v, std::string_view expected) {
    return stored::read_error(fmt::format("invalid value: {}, expected {}", unexpected_text(v), expected),
                              v.position());
}

std::unexpected<ReadError> invalid_length(const Value& v, std::size_t length, std::string_view expected) {
    return stored::read_error(fmt::format("invalid length {}, expected {}", length, expected), v.position());
}

std::unexpected<ReadError> error_at(const Value& v, std::string message) {
    return stored::read_error(std::move(message), v.position());
}

ReadStatus from_json(const Value& v, bool& out) {
    if (!v.is_bool()) return invalid_type(v, "a boolean");
    out = v.as_bool();
    return {};
}

// A 32-bit float must be finite: a JSON number beyond the 32-bit range would read as
// an infinity, which can't be written again, so a record holding one could be opened
// but never saved.
ReadStatus from_json(const Value& v, float& out) {
    float value = 0.0f;
    switch (v.kind()) {
    case Kind::UInt: value = static_cast<float>(v.as_uint()); break;
    case Kind::Int: value = static_cast<float>(v.as_int()); break;
    case Kind::Float: value = static_cast<float>(v.as_float()); break;
    default: return invalid_type(v, "f32");
    }
    if (!std::isfinite(value)) return invalid_value(v, "a finite f32");
    out = value;
    return {};
}

ReadStatus from_json(const Value& v, double& out) {
    if (!v.is_number()) return invalid_type(v, "f64");
    out = v.as_double();
    return {};
}

ReadStatus from_json(const Value& v, std::string& out) {
    if (!v.is_string()) return invalid_type(v, "a string");
    out = v.as_string();
    return {};
}

ReadStatus from_json(const Value& v, Uuid& out) {
    if (!v.is_string()) return invalid_type(v, "a UUID string");
    if (auto id = Uuid::from_hyphenated(v.as_string())) {
        out = *id;
        return {};
    }
    auto id = Uuid::parse(v.as_string());
    if (!id) return error_at(v, fmt::format("UUID parsing failed: {}", id.error().message));
    out = *id;
    return {};
}

ReadStatus from_json(const Value& v, Value& out) {
    out = v;
    return {};
}

ReadStatus from_json(const Value& v, const Value*& out) {
    out = &v;
    return {};
}

ReadStatus from_json(const Value& v, std::vector<std::uint8_t>& out) {
    if (v.is_bytes()) {
        const auto bytes = v.bytes();
        out.assign(bytes.begin(), bytes.end());
        return {};
    }
    if (!v.is_array()) return invalid_type(v, "a sequence");
    std::vector<std::uint8_t> items;
    items.reserve(v.size());
    auto s = detail::each_element(v, [&](const Value& e) -> ReadStatus {
        std::uint8_t b = 0;
        if (auto r = from_json(e, b); !r) return r;
        items.push_back(b);
        return {};
    });
    if (!s) return s;
    out = std::move(items);
    return {};
}

ReadResult<std::span<const std::uint8_t>> bytes_view(const Value& v) {
    if (v.is_bytes()) return v.bytes();
    if (!v.is_array()) return invalid_type(v, "a byte array");
    // A generic array holds some element that is not an integer 0..255: find it.
    std::uint8_t b = 0;
    for (const Value& e : v.elements()) {
        if (auto r = from_json(e, b); !r) return std::unexpected(stored::with_position(std::move(r).error(), v.position()));
    }
    return error_at(v, "a byte array built element by element cannot be viewed as bytes");
}

namespace detail {

ReadResult<Value> numeric_key(const Member& m) {
    const std::string_view text = m.key;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (!text.empty() && (text.front() == '-' || digit(text.front())) && digit(text.back())) {
        if (auto number = parse(text)) {
            switch (number->kind()) {
            case Kind::UInt: return Value::unsigned_integer(number->as_uint(), m.key_position);
            case Kind::Int: return Value::signed_integer(number->as_int(), m.key_position);
            case Kind::Float: return Value::floating(number->as_float(), m.key_position);
            default: break;
            }
        }
    }
    return stored::read_error("invalid value: expected key to be a number in quotes", m.key_position);
}

ReadStatus read_remaining_members(const Value& v, std::span<const FieldSlot> slots, std::size_t first_member,
                                  std::uint64_t fields_read, std::size_t next_field) {
    stored::detail::FieldMatch<Value> match(slots);
    match.resume(fields_read, next_field);
    const auto members = v.members();
    for (std::size_t i = first_member; i < members.size(); ++i) {
        const Member& m = members[i];
        if (auto s = match.member(m.key, m.value, m.key_position); !s) return s;
    }
    return match.finish(v.position());
}

ReadStatus read_fields(const Value& v, std::string_view record_name, std::span<const FieldSlot> slots,
                       RecordOptions options) {
    if (v.is_object()) {
        stored::detail::FieldMatch<Value> match(slots);
        for (const Member& m : v.members()) {
            if (auto s = match.member(m.key, m.value, m.key_position); !s) return s;
        }
        return match.finish(v.position());
    }
    if (v.is_array() && options.accept_array) {
        const std::size_t n = v.size();
        for (std::size_t i = 0; i < slots.size(); ++i) {
            const FieldSlot& slot = slots[i];
            if (i < n) {
                if (auto s = slot.read(v[i], slot.target); !s) {
                    return std::unexpected(stored::with_position(std::move(s).error(), v.position()));
                }
            } else if (slot.missing != stored::Missing::Default) {
                return invalid_length(v, i, fmt::format("struct {} with {} elements", record_name, slots.size()));
            }
        }
        if (n > slots.size()) return invalid_length(v, n, "fewer elements in array");
        return {};
    }
    return invalid_type(v, fmt::format("struct {}", record_name));
}

}  // namespace detail

ReadStatus Variant::unit() const {
    if (payload != nullptr && !payload->is_null()) return invalid_type(*payload, "unit");
    return {};
}

std::unexpected<ReadError> Variant::unit_variant_error() const {
    return stored::read_error("invalid type: unit variant, expected newtype variant",
                              whole != nullptr ? whole->position() : Position{});
}

ReadResult<Variant> read_variant(const Value& v, std::span<const std::string_view> names) {
    if (v.is_string()) {
        auto i = stored::variant_index(names, v.as_string(), v.position());
        if (!i) return std::unexpected(std::move(i).error());
        return Variant{*i, nullptr, &v};
    }
    if (v.is_object()) {
        const auto members = v.members();
        if (members.size() != 1) return invalid_value(v, "map with a single key");
        auto i = stored::variant_index(names, members[0].key, members[0].key_position);
        if (!i) return std::unexpected(std::move(i).error());
        return Variant{*i, &members[0].value, &v};
    }
    return invalid_type(v, "string or map");
}

}  // namespace lib_utils::json
