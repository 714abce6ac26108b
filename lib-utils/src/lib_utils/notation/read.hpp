#pragma once
// Reading typed values from the notation's document model, with the same rules and
// error texts as the JSON readers (lib_utils/json/read.hpp).
//
// The customisation point is an overload, found by argument-dependent lookup,
//     notation::ReadStatus from_notation(const notation::Value& v, T& out);
// declared beside T. `notation::read<T>(v)` calls it.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "lib_utils/notation/value.hpp"
#include "lib_utils/notation/writer.hpp"
#include "lib_utils/stored.hpp"
#include "lib_utils/uuid.hpp"

namespace lib_utils::notation {

using stored::ReadError;
using stored::ReadResult;
using stored::ReadStatus;

// What was found: "boolean `true`", "integer `5`", "floating point `1.5`",
// "string \"abc\"", "identifier `Wall`", "sequence" (a list), "map", "unit" (),
// "tuple", "struct".
std::string unexpected_text(const Value& v);

std::unexpected<ReadError> invalid_type(const Value& v, std::string_view expected);
std::unexpected<ReadError> invalid_value(const Value& v, std::string_view expected);
std::unexpected<ReadError> invalid_length(const Value& v, std::size_t length, std::string_view expected);
std::unexpected<ReadError> error_at(const Value& v, std::string message);
template <class... Args>
std::unexpected<ReadError> error_at(const Value& v, fmt::format_string<Args...> format, Args&&... args) {
    return error_at(v, fmt::format(format, std::forward<Args>(args)...));
}

// Standard types (expectations as in JSON: "a boolean", "u8", "f32", "a string", ...).
ReadStatus from_notation(const Value& v, bool& out);
// Any number, inf and NaN included.
ReadStatus from_notation(const Value& v, float& out);
ReadStatus from_notation(const Value& v, double& out);
ReadStatus from_notation(const Value& v, std::string& out);
ReadStatus from_notation(const Value& v, Uuid& out);
ReadStatus from_notation(const Value& v, Value& out);
ReadStatus from_notation(const Value& v, const Value*& out);

namespace detail {
using stored::detail::integer_name;
using stored::detail::IsOptional;

// The contents of Some(x), or nullptr for None; an error for anything else.
ReadResult<const Value*> optional_contents(const Value& v);
// The elements of an unnamed tuple of exactly `n` (errors name `expected`).
ReadResult<std::span<const Value>> tuple_elements(const Value& v, std::size_t n, std::string_view expected);
}  // namespace detail

template <std::integral I>
    requires(!std::same_as<I, bool>)
ReadStatus from_notation(const Value& v, I& out) {
    return stored::detail::read_integer(v, out);
}

template <class T>
ReadResult<T> read(const Value& v) {
    T out{};
    if (auto s = from_notation(v, out); !s) return std::unexpected(std::move(s).error());
    return out;
}

// None or Some(x); expectation "option".
template <class T>
ReadStatus from_notation(const Value& v, std::optional<T>& out) {
    auto contents = detail::optional_contents(v);
    if (!contents) return std::unexpected(std::move(contents).error());
    if (*contents == nullptr) {
        out.reset();
        return {};
    }
    T x{};
    if (auto s = from_notation(**contents, x); !s) return s;
    out = std::move(x);
    return {};
}

template <class T>
ReadStatus from_notation(const Value& v, std::vector<T>& out) {
    if (!v.is(Kind::List)) return invalid_type(v, "a sequence");
    std::vector<T> items;
    items.reserve(v.elements().size());
    for (const Value& e : v.elements()) {
        T x{};
        if (auto s = from_notation(e, x); !s) return s;
        items.push_back(std::move(x));
    }
    out = std::move(items);
    return {};
}

template <class T, class... Rest>
ReadStatus from_notation(const Value& v, std::set<T, Rest...>& out) {
    if (!v.is(Kind::List)) return invalid_type(v, "a sequence");
    std::set<T, Rest...> items;
    for (const Value& e : v.elements()) {
        T x{};
        if (auto s = from_notation(e, x); !s) return s;
        items.insert(std::move(x));
    }
    out = std::move(items);
    return {};
}

// A tuple of exactly N elements.
template <class T, std::size_t N>
ReadStatus from_notation(const Value& v, std::array<T, N>& out) {
    auto elements = detail::tuple_elements(v, N, fmt::format("an array of length {}", N));
    if (!elements) return std::unexpected(std::move(elements).error());
    std::array<T, N> items{};
    for (std::size_t i = 0; i < N; ++i) {
        if (auto s = from_notation((*elements)[i], items[i]); !s) return s;
    }
    out = std::move(items);
    return {};
}

namespace detail {
template <class Tuple, std::size_t... I>
ReadStatus read_tuple(const Value& v, Tuple& out, std::index_sequence<I...>) {
    constexpr std::size_t n = sizeof...(I);
    auto elements = tuple_elements(v, n, fmt::format("a tuple of size {}", n));
    if (!elements) return std::unexpected(std::move(elements).error());
    Tuple items{};
    ReadStatus status;
    const bool ok = ((status = from_notation((*elements)[I], std::get<I>(items)), status.has_value()) && ...);
    if (!ok) return status;
    out = std::move(items);
    return {};
}
}  // namespace detail

template <class A, class B>
ReadStatus from_notation(const Value& v, std::pair<A, B>& out) {
    return detail::read_tuple(v, out, std::make_index_sequence<2>{});
}

template <class... Ts>
ReadStatus from_notation(const Value& v, std::tuple<Ts...>& out) {
    return detail::read_tuple(v, out, std::index_sequence_for<Ts...>{});
}

namespace detail {
// A key given twice keeps the later value.
template <class Map>
ReadStatus read_map(const Value& v, Map& out) {
    if (!v.is(Kind::Map)) return invalid_type(v, "a map");
    Map items;
    for (const Entry& e : v.entries()) {
        typename Map::key_type key{};
        if (auto s = from_notation(e.key, key); !s) return s;
        typename Map::mapped_type value{};
        if (auto s = from_notation(e.value, value); !s) return s;
        items.insert_or_assign(std::move(key), std::move(value));
    }
    out = std::move(items);
    return {};
}
}  // namespace detail

template <class K, class V, class... Rest>
ReadStatus from_notation(const Value& v, std::map<K, V, Rest...>& out) {
    return detail::read_map(v, out);
}

template <class K, class V, class... Rest>
ReadStatus from_notation(const Value& v, std::unordered_map<K, V, Rest...>& out) {
    return detail::read_map(v, out);
}

// ---------------------------------------------------------------------------
// Records (declared once with `stored::Record`, shared with JSON).

namespace detail {
// How a record's field table reads one member.
struct FieldReader {
    template <class M>
    static ReadStatus read(const Value& v, void* target) {
        return from_notation(v, *static_cast<M*>(target));
    }
};
using FieldTable = stored::detail::FieldTable<Value, FieldReader>;
using FieldSlot = stored::detail::FieldSlot<Value>;

class FieldWriter {
public:
    explicit FieldWriter(Writer& w) : w_(w) {}

    template <class M>
    void operator()(std::string_view name, const M& member, stored::FieldOptions options = {}) {
        if (!options.written) return;
        if constexpr (IsOptional<M>::value) {
            if (options.omit_empty && !member) return;
        }
        w_.field(name, member);
    }

private:
    Writer& w_;
};

ReadStatus read_fields(const Value& v, std::string_view record_name, std::span<const FieldSlot> slots);
}  // namespace detail

// Reads a record `(field: value, ...)`, with or without its type name in front (a
// different name is an error); `()` is a record without fields. Fields in any order,
// unknown fields skipped with their value, "duplicate field `x`", then "missing field
// `x`" for the first missing required field in declaration order. Anything else:
// "invalid type: <found>, expected struct X".
template <class T, class Fields>
ReadStatus read_record(const Value& v, const stored::Record<Fields>& record, T& out) {
    T value{};
    detail::FieldTable table;
    record.fields(table, value);
    if (auto s = detail::read_fields(v, record.name, table.slots()); !s) return s;
    out = std::move(value);
    return {};
}

// Writes `(field:value,...)` without the record's name.
template <class T, class Fields>
void write_record(Writer& w, const stored::Record<Fields>& record, const T& value) {
    w.begin_record();
    detail::FieldWriter fields(w);
    record.fields(fields, value);
    w.end_record();
}

// A one-field wrapper `(x)` or `Name(x)` (a colour is the wrapper of its tuple of four
// channels: `((120,220,140,255))`).
template <class T>
ReadStatus read_wrapper(const Value& v, std::string_view name, T& inner) {
    if (!v.is(Kind::Tuple) || v.elements().size() != 1 || (!v.name().empty() && v.name() != name)) {
        return invalid_type(v, fmt::format("tuple struct {}", name));
    }
    return from_notation(v.elements()[0], inner);
}

template <class T>
void write_wrapper(Writer& w, const T& inner) {
    w.begin_tuple();
    to_notation(w, inner);
    w.end_tuple();
}

// ---------------------------------------------------------------------------
// Enumerations: a variant without data is its bare name (`Wall`); a variant with
// data is `Name(payload)`.

struct Variant {
    std::size_t index = 0;
    const Value* payload = nullptr;  // nullptr for the bare name
    const Value* whole = nullptr;

    // A variant without data ("invalid type: <found>, expected unit" otherwise).
    ReadStatus unit() const;
    template <class T>
    ReadResult<T> payload_as() const {
        if (payload == nullptr) return unit_variant_error();
        return read<T>(*payload);
    }

private:
    std::unexpected<ReadError> unit_variant_error() const;
};

// "unknown variant `X`, expected one of `A`, `B`, `C`"; a value that is neither a
// name nor `Name(...)`: "invalid type: <found>, expected variant identifier".
ReadResult<Variant> read_variant(const Value& v, std::span<const std::string_view> names);

template <class E>
ReadStatus read_unit_variant(const Value& v, std::span<const std::string_view> names, E& out) {
    auto variant = read_variant(v, names);
    if (!variant) return std::unexpected(std::move(variant).error());
    if (auto s = variant->unit(); !s) return s;
    out = static_cast<E>(variant->index);
    return {};
}

template <class E>
void write_unit_variant(Writer& w, std::span<const std::string_view> names, E value) {
    const auto index = static_cast<std::size_t>(value);
    if (index >= names.size()) {
        w.fail(fmt::format("no stored name for enumerator {}", index));
        return;
    }
    w.identifier(names[index]);
}

// `Name(payload)`
template <class T>
void write_variant(Writer& w, std::string_view name, const T& payload) {
    w.begin_variant(name);
    to_notation(w, payload);
    w.end_variant();
}

// As json::read_untagged (lib_utils/stored.hpp).
using stored::read_untagged;

}  // namespace lib_utils::notation
