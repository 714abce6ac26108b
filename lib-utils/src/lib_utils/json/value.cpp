#include "lib_utils/json/value.hpp"

#include <array>

namespace lib_utils::json {
namespace {

// The shared element values of compact arrays.
const std::array<Value, 256>& byte_values() {
    static const std::array<Value, 256> table = [] {
        std::array<Value, 256> values;
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = Value::unsigned_integer(i);
        return values;
    }();
    return table;
}

}  // namespace

Value Value::boolean(bool b, Position at) {
    Value v;
    v.data_ = b;
    v.position_ = at;
    return v;
}

Value Value::unsigned_integer(std::uint64_t u, Position at) {
    Value v;
    v.data_ = u;
    v.position_ = at;
    return v;
}

Value Value::signed_integer(std::int64_t i, Position at) {
    if (i >= 0) return unsigned_integer(static_cast<std::uint64_t>(i), at);
    Value v;
    v.data_ = i;
    v.position_ = at;
    return v;
}

Value Value::floating(double d, Position at) {
    Value v;
    v.data_ = d;
    v.position_ = at;
    return v;
}

Value Value::string(std::string s, Position at) {
    Value v;
    v.data_ = std::move(s);
    v.position_ = at;
    return v;
}

Value Value::array(Array elements, Position at) {
    Value v;
    v.data_ = std::move(elements);
    v.position_ = at;
    return v;
}

Value Value::bytes(Bytes elements, Position at) {
    Value v;
    v.data_ = std::move(elements);
    v.position_ = at;
    return v;
}

Value Value::object(Object members, Position at) {
    Value v;
    v.data_ = std::move(members);
    v.position_ = at;
    return v;
}

Kind Value::kind() const {
    switch (data_.index()) {
    case 0: return Kind::Null;
    case 1: return Kind::Bool;
    case 2: return Kind::UInt;
    case 3: return Kind::Int;
    case 4: return Kind::Float;
    case 5: return Kind::String;
    case 6:
    case 7: return Kind::Array;
    default: return Kind::Object;
    }
}

bool Value::is_number() const {
    const Kind k = kind();
    return k == Kind::UInt || k == Kind::Int || k == Kind::Float;
}

double Value::as_double() const {
    switch (kind()) {
    case Kind::UInt: return static_cast<double>(as_uint());
    case Kind::Int: return static_cast<double>(as_int());
    default: return as_float();
    }
}

std::size_t Value::size() const {
    if (const auto* b = std::get_if<Bytes>(&data_)) return b->size();
    return std::get<Array>(data_).size();
}

const Value& Value::operator[](std::size_t index) const {
    if (const auto* b = std::get_if<Bytes>(&data_)) return byte_values()[(*b)[index]];
    return std::get<Array>(data_)[index];
}

const Value* Value::find(std::string_view key) const {
    const auto* object = std::get_if<Object>(&data_);
    if (object == nullptr) return nullptr;
    for (const Member& m : *object) {
        if (m.key == key) return &m.value;
    }
    return nullptr;
}

bool Value::operator==(const Value& other) const {
    if (kind() != other.kind()) return false;
    switch (kind()) {
    case Kind::Null: return true;
    case Kind::Bool: return as_bool() == other.as_bool();
    case Kind::UInt: return as_uint() == other.as_uint();
    case Kind::Int: return as_int() == other.as_int();
    case Kind::Float: return as_float() == other.as_float();
    case Kind::String: return as_string() == other.as_string();
    case Kind::Array: {
        if (is_bytes() && other.is_bytes()) return std::get<Bytes>(data_) == std::get<Bytes>(other.data_);
        if (size() != other.size()) return false;
        for (std::size_t i = 0; i < size(); ++i) {
            if (!((*this)[i] == other[i])) return false;
        }
        return true;
    }
    case Kind::Object: return std::get<Object>(data_) == std::get<Object>(other.data_);
    }
    return false;
}

}  // namespace lib_utils::json
