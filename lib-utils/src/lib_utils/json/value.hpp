#pragma once
// The JSON document model: one `Value` per JSON value, as read.
//
// - Objects keep their members in the order of the text, duplicates included (the
//   readers report "duplicate field `x`" or let a later entry win, as the record says).
// - Numbers keep their kind: `UInt` (a non-negative integer up to 2^64-1), `Int` (a
//   negative integer down to -2^63) or `Float` (anything with a fraction or an
//   exponent, integers beyond 64 bits, and "-0"; always finite: the parser refuses
//   what lies beyond the double range).
// - Every value knows its `Position` in the text (see lib_utils/stored.hpp).
// - Arrays whose elements are all integers 0..255 are stored compactly, one byte per
//   element (a drawing travels as a JSON array of bytes); `is_bytes()` tells and
//   `bytes()` gives them. Element access works the same for both layouts; elements of
//   a compact array have no position of their own.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib_utils/stored.hpp"

namespace lib_utils::json {

using stored::Position;

enum class Kind : std::uint8_t { Null, Bool, UInt, Int, Float, String, Array, Object };

struct Member;

class Value {
public:
    using Array = std::vector<Value>;
    using Bytes = std::vector<std::uint8_t>;
    using Object = std::vector<Member>;

    // null
    Value() = default;

    static Value boolean(bool b, Position at = {});
    static Value unsigned_integer(std::uint64_t u, Position at = {});
    // A non-negative value is stored as `UInt`, as the reader would have read it.
    static Value signed_integer(std::int64_t i, Position at = {});
    static Value floating(double d, Position at = {});
    static Value string(std::string s, Position at = {});
    static Value array(Array elements, Position at = {});
    static Value bytes(Bytes elements, Position at = {});
    static Value object(Object members, Position at = {});

    Kind kind() const;
    Position position() const { return position_; }

    bool is_null() const { return kind() == Kind::Null; }
    bool is_bool() const { return kind() == Kind::Bool; }
    bool is_number() const;
    bool is_string() const { return kind() == Kind::String; }
    bool is_array() const { return kind() == Kind::Array; }
    bool is_object() const { return kind() == Kind::Object; }
    // An array stored compactly (all elements integers 0..255; an empty array too).
    bool is_bytes() const { return std::holds_alternative<Bytes>(data_); }

    // Accessors; each requires the matching kind.
    bool as_bool() const { return std::get<bool>(data_); }
    std::uint64_t as_uint() const { return std::get<std::uint64_t>(data_); }
    std::int64_t as_int() const { return std::get<std::int64_t>(data_); }
    double as_float() const { return std::get<double>(data_); }
    // Any number as a double (what a 64-bit float field reads).
    double as_double() const;
    const std::string& as_string() const { return std::get<std::string>(data_); }
    std::span<const std::uint8_t> bytes() const { return std::get<Bytes>(data_); }
    std::span<const Member> members() const { return std::get<Object>(data_); }

    // Arrays: number of elements and element access for both layouts. An element of
    // a compact array is a shared `UInt` value without a position.
    std::size_t size() const;
    const Value& operator[](std::size_t index) const;

    class ElementIterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Value;
        using difference_type = std::ptrdiff_t;
        using pointer = const Value*;
        using reference = const Value&;

        ElementIterator() = default;
        ElementIterator(const Value* array, std::size_t index) : array_(array), index_(index) {}
        const Value& operator*() const { return (*array_)[index_]; }
        const Value* operator->() const { return &(*array_)[index_]; }
        ElementIterator& operator++() { ++index_; return *this; }
        ElementIterator operator++(int) { auto old = *this; ++index_; return old; }
        bool operator==(const ElementIterator& other) const { return index_ == other.index_; }

    private:
        const Value* array_ = nullptr;
        std::size_t index_ = 0;
    };
    // Iterates an array's elements (empty for other kinds).
    struct Elements {
        const Value* array;
        ElementIterator begin() const { return {array, 0}; }
        ElementIterator end() const { return {array, array->is_array() ? array->size() : 0}; }
    };
    Elements elements() const { return {this}; }

    // Objects: the first member with that key, or nullptr (also for other kinds).
    const Value* find(std::string_view key) const;

    // Deep equality of content (positions are ignored; the two array layouts compare
    // by their elements; floats compare by value).
    bool operator==(const Value& other) const;

private:
    friend class Builder;

    std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string, Array,
                 Bytes, Object>
        data_;
    Position position_;
};

struct Member {
    std::string key;
    Value value;
    Position key_position;  // of the key's closing quote

    bool operator==(const Member& other) const { return key == other.key && value == other.value; }
};

}  // namespace lib_utils::json
