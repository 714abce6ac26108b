/*
 * Builds, converts and compares the nodes of the document model. Each factory sets the kind
 * together with the matching alternative of data_, and the accessors rely on that pairing: asking
 * for another alternative throws std::bad_variant_access.
 */
#include "lib_utils/notation/value.hpp"

namespace lib_utils::notation {

Value Value::boolean(bool b, Position at) {
    Value v;
    v.kind_ = Kind::Bool;
    v.data_ = b;
    v.position_ = at;
    return v;
}

Value Value::unsigned_integer(std::uint64_t u, Position at) {
    Value v;
    v.kind_ = Kind::UInt;
    v.data_ = u;
    v.position_ = at;
    return v;
}

Value Value::signed_integer(std::int64_t i, Position at) {
    // Int therefore holds only negative numbers, and 5 compares equal whichever integer factory
    // made it.
    if (i >= 0) return unsigned_integer(static_cast<std::uint64_t>(i), at);
    Value v;
    v.kind_ = Kind::Int;
    v.data_ = i;
    v.position_ = at;
    return v;
}

Value Value::floating(double d, Position at) {
    Value v;
    v.kind_ = Kind::Float;
    v.data_ = d;
    v.position_ = at;
    return v;
}

Value Value::string(std::string s, Position at) {
    Value v;
    v.kind_ = Kind::String;
    v.data_ = std::move(s);
    v.position_ = at;
    return v;
}

// The text goes into name_, not data_, which keeps its default empty element list; as_string()
// would throw here.
Value Value::identifier(std::string name, Position at) {
    Value v;
    v.kind_ = Kind::Identifier;
    v.name_ = std::move(name);
    v.position_ = at;
    return v;
}

Value Value::list(Elements elements, Position at) {
    Value v;
    v.kind_ = Kind::List;
    v.data_ = std::move(elements);
    v.position_ = at;
    return v;
}

Value Value::map(Entries entries, Position at) {
    Value v;
    v.kind_ = Kind::Map;
    v.data_ = std::move(entries);
    v.position_ = at;
    return v;
}

Value Value::tuple(std::string name, Elements elements, Position at) {
    Value v;
    v.kind_ = Kind::Tuple;
    v.name_ = std::move(name);
    v.data_ = std::move(elements);
    v.position_ = at;
    return v;
}

Value Value::record(std::string name, Fields fields, Position at) {
    Value v;
    v.kind_ = Kind::Record;
    v.name_ = std::move(name);
    v.data_ = std::move(fields);
    v.position_ = at;
    return v;
}

// Integers beyond 2^53 may be rounded. The default branch is meant for Float and throws for kinds
// that are not numbers.
double Value::as_double() const {
    switch (kind_) {
    case Kind::UInt: return static_cast<double>(as_uint());
    case Kind::Int: return static_cast<double>(as_int());
    default: return as_float();
    }
}

// Positions are ignored, but kinds must match, so the integer 1 differs from the float 1.0.
bool Value::operator==(const Value& other) const {
    if (kind_ != other.kind_ || name_ != other.name_) return false;
    if (kind_ == Kind::Float) {
        // NaN reads back as NaN: equal for the purpose of comparing documents.
        const double a = as_float();
        const double b = other.as_float();
        return a == b || (a != a && b != b);
    }
    // Containers compare element by element through this same operator, so the NaN rule holds at
    // any depth. Order counts: maps with the same entries in another order are unequal.
    return data_ == other.data_;
}

}  // namespace lib_utils::notation
