#pragma once
// The document model of the application-storage notation (see lib_utils/notation.hpp
// for the syntax): one `Value` per value, as read, with its position (line and column
// of its first character).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib_utils/stored.hpp"

namespace lib_utils::notation {

using stored::Position;

enum class Kind : std::uint8_t {
    Bool,
    UInt,        // a non-negative integer literal
    Int,         // a negative integer literal
    Float,       // a literal with a fraction or exponent, inf, NaN, or an integer beyond 64 bits
    String,      // "text", r"raw text" or 'c'
    Identifier,  // a bare name: a variant without data, None
    List,        // [a, b]
    Map,         // {k: v}
    Tuple,       // (a, b) or Name(a, b); () is the empty tuple
    Record,      // (x: 1) or Name(x: 1)
};

struct Field;
struct Entry;

class Value {
public:
    using Elements = std::vector<Value>;
    using Entries = std::vector<Entry>;
    using Fields = std::vector<Field>;

    Value() = default;  // the empty tuple ()

    static Value boolean(bool b, Position at = {});
    static Value unsigned_integer(std::uint64_t u, Position at = {});
    static Value signed_integer(std::int64_t i, Position at = {});
    static Value floating(double d, Position at = {});
    static Value string(std::string s, Position at = {});
    static Value identifier(std::string name, Position at = {});
    static Value list(Elements elements, Position at = {});
    static Value map(Entries entries, Position at = {});
    static Value tuple(std::string name, Elements elements, Position at = {});
    static Value record(std::string name, Fields fields, Position at = {});

    Kind kind() const { return kind_; }
    Position position() const { return position_; }
    bool is(Kind k) const { return kind_ == k; }
    bool is_number() const { return kind_ == Kind::UInt || kind_ == Kind::Int || kind_ == Kind::Float; }

    bool as_bool() const { return std::get<bool>(data_); }
    std::uint64_t as_uint() const { return std::get<std::uint64_t>(data_); }
    std::int64_t as_int() const { return std::get<std::int64_t>(data_); }
    double as_float() const { return std::get<double>(data_); }
    // Any number as a double.
    double as_double() const;
    const std::string& as_string() const { return std::get<std::string>(data_); }
    // The identifier of an `Identifier`; the type name in front of a `Tuple` or
    // `Record` (empty when none was written).
    const std::string& name() const { return name_; }
    // The elements of a `List` or `Tuple`.
    std::span<const Value> elements() const { return std::get<Elements>(data_); }
    std::span<const Entry> entries() const { return std::get<Entries>(data_); }
    std::span<const Field> fields() const { return std::get<Fields>(data_); }

    bool operator==(const Value& other) const;

private:
    Kind kind_ = Kind::Tuple;
    Position position_;
    std::string name_;
    std::variant<Elements, bool, std::uint64_t, std::int64_t, double, std::string, Entries, Fields> data_;
};

struct Field {
    std::string name;
    Value value;
    Position name_position;
    bool operator==(const Field& other) const { return name == other.name && value == other.value; }
};

struct Entry {
    Value key;
    Value value;
    bool operator==(const Entry&) const = default;
};

}  // namespace lib_utils::notation
