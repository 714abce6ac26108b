/*
 * Turns values of the document model into typed C++ results. The from_notation overloads here
 * check the kind before they touch the contents, write `out` only on success, and otherwise return
 * an error that carries the position of the offending value. The detail helpers do the shape
 * checks for optionals, tuples and records, so that the header's templates only convert the parts.
 * Several results are pointers or spans into the document, which must outlive them.
 */
#include "lib_utils/notation/read.hpp"

#include <cmath>

#include <fmt/format.h>

#include "lib_utils/debug_quoted.hpp"
#include "lib_utils/float_text.hpp"

namespace lib_utils::notation {

std::string unexpected_text(const Value& v) {
    switch (v.kind()) {
    case Kind::Bool: return v.as_bool() ? "boolean `true`" : "boolean `false`";
    case Kind::UInt: return fmt::format("integer `{}`", v.as_uint());
    case Kind::Int: return fmt::format("integer `{}`", v.as_int());
    case Kind::Float: {
        const double d = v.as_float();
        if (std::isnan(d)) return "floating point `NaN`";
        if (std::isinf(d)) return d > 0 ? "floating point `inf`" : "floating point `-inf`";
        return fmt::format("floating point `{}`", shortest_text(d));
    }
    case Kind::String: return "string " + debug_quoted(v.as_string());
    case Kind::Identifier: return fmt::format("identifier `{}`", v.name());
    case Kind::List: return "sequence";
    case Kind::Map: return "map";
    case Kind::Tuple:
        // Only an unnamed empty tuple is called "unit"; `Size()` and `Size(1, 2)` both give
        // "`Size(..)`".
        if (v.name().empty()) return v.elements().empty() ? "unit" : "tuple";
        return fmt::format("`{}(..)`", v.name());
    case Kind::Record: return v.name().empty() ? "struct" : fmt::format("struct `{}`", v.name());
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

ReadStatus from_notation(const Value& v, bool& out) {
    if (!v.is(Kind::Bool)) return invalid_type(v, "a boolean");
    out = v.as_bool();
    return {};
}

// Integers convert straight to float so that they round once. Through as_double, 2^60 + 2^36 + 1
// would first lose its 1, then land on a tie and become 2^60 instead of 2^60 + 2^37.
ReadStatus from_notation(const Value& v, float& out) {
    switch (v.kind()) {
    case Kind::UInt: out = static_cast<float>(v.as_uint()); return {};
    case Kind::Int: out = static_cast<float>(v.as_int()); return {};
    case Kind::Float: out = static_cast<float>(v.as_float()); return {};
    default: return invalid_type(v, "f32");
    }
}

ReadStatus from_notation(const Value& v, double& out) {
    // Must come first: as_double throws std::bad_variant_access for a kind that is not a number.
    if (!v.is_number()) return invalid_type(v, "f64");
    out = v.as_double();
    return {};
}

ReadStatus from_notation(const Value& v, std::string& out) {
    if (!v.is(Kind::String)) return invalid_type(v, "a string");
    out = v.as_string();
    return {};
}

ReadStatus from_notation(const Value& v, Uuid& out) {
    if (!v.is(Kind::String)) return invalid_type(v, "a UUID string");
    auto id = Uuid::parse(v.as_string());
    if (!id) return error_at(v, fmt::format("UUID parsing failed: {}", id.error().message));
    out = *id;
    return {};
}

// Copies the whole subtree, so a caller can keep part of a document untyped.
ReadStatus from_notation(const Value& v, Value& out) {
    out = v;
    return {};
}

// Borrows instead of copying: the pointer dangles once the document is destroyed.
ReadStatus from_notation(const Value& v, const Value*& out) {
    out = &v;
    return {};
}

namespace detail {

// A null pointer in a successful result means None, so callers test the result before the pointer.
// A bare `5` is an error; it has to be written `Some(5)`.
ReadResult<const Value*> optional_contents(const Value& v) {
    if (v.is(Kind::Identifier) && v.name() == "None") return nullptr;
    // The kind test guards elements(), which throws on a value that holds no element list.
    if (v.is(Kind::Tuple) && v.name() == "Some" && v.elements().size() == 1) return &v.elements()[0];
    return invalid_type(v, "option");
}

// For n = 3, `(1, 2)` gives "invalid length 2, expected" plus the caller's text, while four
// elements give "invalid length 4, expected fewer elements in tuple". A named tuple is a type
// error even when its length fits.
ReadResult<std::span<const Value>> tuple_elements(const Value& v, std::size_t n, std::string_view expected) {
    if (!v.is(Kind::Tuple) || !v.name().empty()) return invalid_type(v, expected);
    const auto elements = v.elements();
    if (elements.size() < n) return invalid_length(v, elements.size(), expected);
    if (elements.size() > n) return invalid_length(v, elements.size(), "fewer elements in tuple");
    return elements;
}

ReadStatus read_fields(const Value& v, std::string_view record_name, std::span<const FieldSlot> slots) {
    // Without a field, `()` has the kind Tuple, so it is let through here as a record with no
    // fields.
    const bool empty_tuple = v.is(Kind::Tuple) && v.elements().empty();
    if (!v.is(Kind::Record) && !empty_tuple) return invalid_type(v, fmt::format("struct {}", record_name));
    if (!v.name().empty() && v.name() != record_name) {
        return error_at(v, fmt::format("expected struct {}, found struct `{}`", record_name, v.name()));
    }
    stored::detail::FieldMatch<Value> match(slots);
    // An empty tuple holds no field list, and fields() would throw on it; it goes straight to
    // finish, which still has to run.
    if (v.is(Kind::Record)) {
        for (const Field& field : v.fields()) {
            if (auto s = match.member(field.name, field.value, field.name_position); !s) return s;
        }
    }
    return match.finish(v.position());
}

}  // namespace detail

// The error describes the payload and points at it, not at the variant's name.
ReadStatus Variant::unit() const {
    if (payload != nullptr) return invalid_type(*payload, "unit");
    return {};
}

std::unexpected<ReadError> Variant::unit_variant_error() const {
    // A default-constructed Variant has no `whole`, so the position falls back to the default one.
    return stored::read_error("invalid type: unit variant, expected newtype variant",
                              whole != nullptr ? whole->position() : Position{});
}

// With the names `Wall` and `Door`, `Door(3)` yields index 1 and a payload of 3. Exactly one
// payload is accepted: `Door()` and `Door(1, 2)` are type errors, and two values need their own
// tuple, `Door((1, 2))`.
ReadResult<Variant> read_variant(const Value& v, std::span<const std::string_view> names) {
    const bool bare = v.is(Kind::Identifier);
    const bool with_data = v.is(Kind::Tuple) && !v.name().empty() && v.elements().size() == 1;
    if (!bare && !with_data) return invalid_type(v, "variant identifier");
    auto i = stored::variant_index(names, v.name(), v.position());
    if (!i) return std::unexpected(std::move(i).error());
    // The index is cast directly to the enumerator by read_unit_variant, so `names` must follow
    // the enumerators' order.
    return Variant{*i, bare ? nullptr : &v.elements()[0], &v};
}

}  // namespace lib_utils::notation
