#pragma once
// Vocabulary shared by the two stored notations: JSON (lib_utils/json.hpp) and the
// application-storage notation (lib_utils/notation.hpp).
//
// - `Position`: line and column of a value in the text it was read from.
// - `ReadError`: a reader's error: the plain message ("missing field `x`") and,
//   separately, where it happened. `text()` joins them the way errors are shown
//   ("missing field `x` at line 3 column 7"); converting to `lib_utils::Error` uses
//   that text, so a `ReadResult<T>` converts to a `lib_utils::Result<T>` implicitly.
// - `FieldOptions` and `Record`: how a record declares its stored fields once for
//   both notations (see lib_utils/json.hpp for the full example).

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/core.h>

#include "lib_utils/error.hpp"

namespace lib_utils::stored {

// 1-based line and byte column; line 0 means "not known". In JSON a scalar's position
// is that of its last character and an array's or object's that of its opening
// bracket (where the reader recognised it, as serde_json reports); in the notation it
// is the value's first character.
struct Position {
    std::uint32_t line = 0;
    std::uint32_t column = 0;

    constexpr bool known() const { return line != 0; }
    bool operator==(const Position&) const = default;
};

struct ReadError {
    std::string message;  // plain text, without the position
    Position position;    // where, when known

    // The message followed by " at line L column C" when the position is known.
    std::string text() const;
    operator lib_utils::Error() const { return lib_utils::Error(text()); }
    bool operator==(const ReadError&) const = default;
};

template <class T>
using ReadResult = std::expected<T, ReadError>;
// The result of a reader that fills an out-parameter.
using ReadStatus = ReadResult<void>;

inline std::unexpected<ReadError> read_error(std::string message, Position position = {}) {
    return std::unexpected<ReadError>(ReadError{std::move(message), position});
}

// Gives an error without a position the given one (used where an element has no
// position of its own, e.g. a byte of a compact array).
inline ReadError with_position(ReadError error, Position fallback) {
    if (!error.position.known()) error.position = fallback;
    return error;
}

// What a reader does when a record's field is missing.
enum class Missing : std::uint8_t {
    Required,  // "missing field `x`" (a std::optional field reads as empty instead)
    Default,   // the field keeps the value of the default-constructed record
};

// Options of one stored field. A field of type std::optional<T> is empty when its
// key is missing, as if marked `kDefault`, but still needs its place in the array
// form of a JSON record.
struct FieldOptions {
    Missing missing = Missing::Required;
    bool written = true;          // false: read only (a legacy member), never written
    std::string_view alias = {};  // a second accepted name, never written
    bool omit_empty = false;      // an empty std::optional is left out when writing
};

inline constexpr FieldOptions kRequired{};
inline constexpr FieldOptions kDefault{.missing = Missing::Default};
// A legacy member: read when present (defaulted when missing), never written.
inline constexpr FieldOptions kLegacy{.missing = Missing::Default, .written = false};
// An optional member written only when it holds a value (null and missing read as empty).
inline constexpr FieldOptions kOmitEmpty{.missing = Missing::Default, .omit_empty = true};

// A record's name (as used in "struct X" errors and as the notation's record name)
// and its field list: a generic callable `fields(f, record)` that calls
// `f(name, record.member)` or `f(name, record.member, options)` once per stored
// field, in declaration order. Readers and writers of both notations call it with
// their own `f`; `record` is const when writing.
template <class Fields>
struct Record {
    std::string_view name;
    Fields fields;
};
template <class Fields>
Record(std::string_view, Fields) -> Record<Fields>;

// serde's way of listing expected names: "`A`", "`A` or `B`", "one of `A`, `B`, `C`".
std::string one_of(const std::string_view* names, std::size_t count);

// Rust's debug form of a text: in double quotes, with \" \\ \n \r \t \0 and
// \u{..} for the other control characters (U+0001-U+001F, U+007F-U+009F); everything
// else as it is. The notation writes its texts in this form too.
std::string debug_quoted(std::string_view text);
void append_debug_quoted(std::string& out, std::string_view text);

}  // namespace lib_utils::stored

template <>
struct fmt::formatter<lib_utils::stored::ReadError> : fmt::formatter<fmt::string_view> {
    template <class FormatContext>
    auto format(const lib_utils::stored::ReadError& error, FormatContext& ctx) const {
        return fmt::formatter<fmt::string_view>::format(error.text(), ctx);
    }
};
