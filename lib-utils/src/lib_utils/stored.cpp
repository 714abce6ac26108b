/*
 * Words the errors met when reading stored values and looks up variant names. A failed lookup
 * lists the accepted names through one_of; the field errors are returned bare for FieldMatch to
 * wrap in std::unexpected. Message and position stay apart until text() joins them.
 */
#include "lib_utils/stored.hpp"

#include <fmt/format.h>

#include "lib_utils/fatal.hpp"

namespace lib_utils::stored {

std::string ReadError::text() const {
    if (!position.known()) return message;
    return fmt::format("{} at line {} column {}", message, position.line, position.column);
}

// With a count of 0 `names` is not read, so it may be null.
std::string one_of(const std::string_view* names, std::size_t count) {
    switch (count) {
    case 0: return "nothing";
    case 1: return fmt::format("`{}`", names[0]);
    case 2: return fmt::format("`{}` or `{}`", names[0], names[1]);
    default: break;
    }
    std::string out = "one of ";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) out += ", ";
        out += '`';
        out += names[i];
        out += '`';
    }
    return out;
}

ReadResult<std::size_t> variant_index(std::span<const std::string_view> names, std::string_view given,
                                      Position at) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == given) return i;
    }
    // Kept apart because one_of would word this as "expected nothing".
    if (names.empty()) return read_error(fmt::format("unknown variant `{}`, there are no variants", given), at);
    return read_error(fmt::format("unknown variant `{}`, expected {}", given, one_of(names.data(), names.size())),
                      at);
}

std::unexpected<ReadError> untagged_mismatch(std::string_view enum_name, Position at) {
    return read_error(fmt::format("data did not match any variant of untagged enum {}", enum_name), at);
}

namespace detail {

// FieldTable::add calls this at the 49th field, before writing past its storage, so it must not
// return.
void too_many_fields(std::string_view name) {
    fatal_error(fmt::format("a stored record lists more than {} fields (at \"{}\")", kMaxFields, name));
}

// FieldMatch passes the field's main name, even when the key met was its alias.
ReadError duplicate_field(std::string_view name, Position at) {
    return ReadError{fmt::format("duplicate field `{}`", name), at};
}

ReadError duplicate_key(std::string_view key, std::string_view map_name, Position at) {
    return ReadError{fmt::format("duplicate key `{}` in `{}`", key, map_name), at};
}

// FieldMatch::finish passes the record's position, as an absent field has none.
ReadError missing_field(std::string_view name, Position at) {
    return ReadError{fmt::format("missing field `{}`", name), at};
}

}  // namespace detail

}  // namespace lib_utils::stored
