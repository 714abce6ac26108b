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
// - What both notations' readers share: the variant-name lookup, `read_untagged` and,
//   in `detail`, the matching of a record's members to its fields.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <expected>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <fmt/core.h>

#include "lib_utils/error.hpp"

namespace lib_utils::stored {

// 1-based line and byte column; line 0 means "not known". In JSON a scalar's position
// is that of its last character and an array's or object's that of its opening
// bracket (where the reader recognised it); in the notation it is the value's first
// character.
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
using ReadResult = Expected<T, ReadError>;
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
    // The record's debug form (lib_utils/stored_debug.hpp): the field's name there when
    // it differs from the stored key, and whether it is shown at all.
    std::string_view debug_name = {};
    bool in_debug = true;

    // The same options with another name in the debug form:
    // `f("text", m.legacy_text, stored::kLegacy.shown_as("legacy_text"))`.
    constexpr FieldOptions shown_as(std::string_view name) const {
        FieldOptions options = *this;
        options.debug_name = name;
        return options;
    }
    // The same options with the field left out of the debug form.
    constexpr FieldOptions not_shown() const {
        FieldOptions options = *this;
        options.in_debug = false;
        return options;
    }
};

inline constexpr FieldOptions kRequired{};
inline constexpr FieldOptions kDefault{.missing = Missing::Default};
// A legacy member: read when present (defaulted when missing), never written.
inline constexpr FieldOptions kLegacy{.missing = Missing::Default, .written = false};
// An optional member written only when it holds a value (null and missing read as empty).
inline constexpr FieldOptions kOmitEmpty{.missing = Missing::Default, .omit_empty = true};

// A record's name (as used in "struct X" errors, as the notation's record name and in
// the debug form) and its field list: a generic callable `fields(f, record)` that calls
// `f(name, record.member)` or `f(name, record.member, options)` once per stored
// field, in declaration order. Readers and writers of both notations and the debug
// form (lib_utils/stored_debug.hpp) call it with their own `f`; `record` is const when
// writing.
template <class Fields>
struct Record {
    std::string_view name;
    Fields fields;
};
template <class Fields>
Record(std::string_view, Fields) -> Record<Fields>;

// How errors list expected names: "`A`", "`A` or `B`", "one of `A`, `B`, `C`".
std::string one_of(const std::string_view* names, std::size_t count);

// The position of `given` in `names` (an enumeration's variant names), or "unknown
// variant `X`, expected one of `A`, `B`, `C`" ("..., there are no variants").
ReadResult<std::size_t> variant_index(std::span<const std::string_view> names, std::string_view given,
                                      Position at);

// "data did not match any variant of untagged enum <enum_name>"
std::unexpected<ReadError> untagged_mismatch(std::string_view enum_name, Position at);

// A form of a value with several accepted forms that says which shapes of value it
// takes (`takes(v)`, e.g. only objects): `read_untagged` tries it only on those, and
// when no form reads a value that this form alone takes, reports this form's own
// error. `read(v) -> ReadResult<U>` reads the form.
template <class Takes, class Read>
struct ShapedForm {
    Takes takes;
    Read read;
};

template <class Takes, class Read>
constexpr ShapedForm<Takes, Read> shaped_form(Takes takes, Read read) {
    return {std::move(takes), std::move(read)};
}

namespace detail {
template <class F>
struct IsShapedForm : std::false_type {};
template <class Takes, class Read>
struct IsShapedForm<ShapedForm<Takes, Read>> : std::true_type {};
}  // namespace detail

// Tries each form in order (U is T or something T is constructed from, e.g.
// `json::read<Uuid>` for a key type wrapping a UUID) and returns the first success.
// A form is either a plain `attempt(v) -> ReadResult<U>`, which may take a value of
// any shape, or a `ShapedForm`, tried only on the shapes it takes. When none reads:
// the error of the one form that takes the value's shape when that form is a
// `ShapedForm` (a record with a duplicate field reports "duplicate field `x`"),
// otherwise "data did not match any variant of untagged enum <enum_name>" (the
// forms' own errors dropped). `Value` is either notation's document value.
template <class T, class Value, class... Attempts>
ReadResult<T> read_untagged(const Value& v, std::string_view enum_name, const Attempts&... attempts) {
    std::optional<T> hit;
    std::size_t taking = 0;             // forms that may take the value's shape
    std::optional<ReadError> own_error;  // the error of a shaped form that took it
    auto attempt = [&](const auto& f) {
        if constexpr (detail::IsShapedForm<std::remove_cvref_t<decltype(f)>>::value) {
            if (!f.takes(v)) return false;
            ++taking;
            auto r = f.read(v);
            if (!r) {
                own_error = std::move(r).error();
                return false;
            }
            hit.emplace(std::move(*r));
        } else {
            ++taking;
            auto r = f(v);
            if (!r) return false;
            hit.emplace(std::move(*r));
        }
        return true;
    };
    if ((attempt(attempts) || ...)) return std::move(*hit);
    if (taking == 1 && own_error) return std::unexpected(std::move(*own_error));
    return untagged_mismatch(enum_name, v.position());
}

// ---------------------------------------------------------------------------
// The record reading both notations share (lib_utils/json/read.hpp and
// lib_utils/notation/read.hpp build their `read_record` on it).
namespace detail {

// The names errors give the integer types ("expected u8", "expected i64").
template <class I>
constexpr const char* integer_name() {
    if constexpr (std::is_signed_v<I>) {
        if constexpr (sizeof(I) == 1) return "i8";
        else if constexpr (sizeof(I) == 2) return "i16";
        else if constexpr (sizeof(I) == 4) return "i32";
        else return "i64";
    } else {
        if constexpr (sizeof(I) == 1) return "u8";
        else if constexpr (sizeof(I) == 2) return "u16";
        else if constexpr (sizeof(I) == 4) return "u32";
        else return "u64";
    }
}

// Reads an integer of type I from a document value of either notation (a value with
// `kind()`, `as_uint()`, `as_int()` and the kinds `UInt`/`Int`; errors through the
// notation's own `invalid_value`/`invalid_type`, found by argument lookup):
// "invalid value: integer `256`, expected u8", "invalid type: floating point `1.5`,
// expected u8".
template <class I, class V>
ReadStatus read_integer(const V& v, I& out) {
    using Kind = decltype(v.kind());
    constexpr const char* name = integer_name<I>();
    if (v.kind() == Kind::UInt) {
        if (v.as_uint() > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
            return invalid_value(v, name);
        }
        out = static_cast<I>(v.as_uint());
        return {};
    }
    if (v.kind() == Kind::Int) {
        if constexpr (std::is_signed_v<I>) {
            if (v.as_int() < static_cast<std::int64_t>(std::numeric_limits<I>::min())) {
                return invalid_value(v, name);
            }
            out = static_cast<I>(v.as_int());
            return {};
        } else {
            return invalid_value(v, name);
        }
    }
    return invalid_type(v, name);
}

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// The most fields one record may list.
inline constexpr std::size_t kMaxFields = 48;

// Whether two names are the same text; short names are compared word by word, the
// last word overlapping the one before when the length is not a multiple of eight.
[[gnu::always_inline]] inline bool same_name(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    if (n < 8) {
        // Short names (most of a record's) compared in two overlapping words, or byte
        // by byte below four.
        if (n >= 4) {
            std::uint32_t x0, y0, x1, y1;
            std::memcpy(&x0, a.data(), 4);
            std::memcpy(&y0, b.data(), 4);
            std::memcpy(&x1, a.data() + n - 4, 4);
            std::memcpy(&y1, b.data() + n - 4, 4);
            return ((x0 ^ y0) | (x1 ^ y1)) == 0;
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (a[i] != b[i]) return false;
        }
        return true;
    }
    if (n > 64) return a == b;
    std::uint64_t differ = 0;
    for (std::size_t at = 0;; at += 8) {
        if (at + 8 > n) at = n - 8;
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, a.data() + at, 8);
        std::memcpy(&y, b.data() + at, 8);
        differ |= x ^ y;
        if (at + 8 == n) break;
    }
    return differ == 0;
}

// One stored field as a record's reader sees it: its name, what its options say about
// reading, and where and how its value is read.
template <class Value>
struct FieldSlot {
    std::string_view name;
    std::string_view alias;
    Missing missing = Missing::Required;
    bool optional_type = false;
    void* target = nullptr;
    ReadStatus (*read)(const Value&, void*) = nullptr;

    bool named(std::string_view key) const {
        return same_name(name, key) || (!alias.empty() && same_name(alias, key));
    }
    // Missing is an error only for a field that is neither defaulted nor optional.
    bool required() const { return missing == Missing::Required && !optional_type; }
};

[[noreturn]] void too_many_fields(std::string_view name);
ReadError duplicate_field(std::string_view name, Position at);
ReadError missing_field(std::string_view name, Position at);
// "duplicate key `<key>` in `<map_name>`": a map's key given twice.
ReadError duplicate_key(std::string_view key, std::string_view map_name, Position at);

// The `f` a record's field list is called with when reading: collects the fields.
// `Reader::read<M>(value, target)` reads a member of type M at `target`.
template <class Value, class Reader>
class FieldTable {
public:
    template <class M>
    void operator()(std::string_view name, M& member, FieldOptions options = {}) {
        static_assert(!std::is_const_v<M>, "a record is read into a non-const value");
        add(FieldSlot<Value>{name, options.alias, options.missing, IsOptional<M>::value, &member,
                             &Reader::template read<M>});
    }

    std::span<const FieldSlot<Value>> slots() const {
        return {std::launder(reinterpret_cast<const FieldSlot<Value>*>(storage_)), count_};
    }

private:
    static_assert(std::is_trivially_destructible_v<FieldSlot<Value>>);

    void add(const FieldSlot<Value>& slot) {
        if (count_ == kMaxFields) too_many_fields(slot.name);
        new (storage_ + count_ * sizeof(FieldSlot<Value>)) FieldSlot<Value>(slot);
        ++count_;
    }

    // Left uninitialised: a record's reader builds its table on every read.
    alignas(FieldSlot<Value>) unsigned char storage_[kMaxFields * sizeof(FieldSlot<Value>)];
    std::size_t count_ = 0;
};

// Reads a record's named members into its fields, in the order met: names match
// exactly (or a field's alias), unknown names are skipped, a field met twice is
// "duplicate field `x`"; `finish` then reports "missing field `x`" for the first
// missing required field in declaration order.
template <class Value>
class FieldMatch {
public:
    explicit FieldMatch(std::span<const FieldSlot<Value>> slots) : slots_(slots) {}

    ReadStatus member(std::string_view name, const Value& value, Position name_at) {
        // Written records list their members in declaration order: try the field after
        // the last one matched before searching from the first. (A record's names are
        // distinct, so either way finds the same field.)
        std::size_t i = next_;
        if (i >= slots_.size() || !slots_[i].named(name)) {
            i = 0;
            while (i < slots_.size() && !slots_[i].named(name)) ++i;
            if (i == slots_.size()) return {};
        }
        next_ = i + 1;
        if (seen_[i]) return std::unexpected(duplicate_field(slots_[i].name, name_at));
        seen_[i] = true;
        return slots_[i].read(value, slots_[i].target);
    }

    // Carries on after fields were read elsewhere: those marked in `read` (one bit
    // each, in declaration order), the last one just before `next`.
    void resume(std::uint64_t read, std::size_t next) {
        for (std::size_t i = 0; i < slots_.size(); ++i) seen_[i] = ((read >> i) & 1) != 0;
        next_ = next;
    }

    ReadStatus finish(Position record_at) const {
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (!seen_[i] && slots_[i].required()) return std::unexpected(missing_field(slots_[i].name, record_at));
        }
        return {};
    }

private:
    std::span<const FieldSlot<Value>> slots_;
    std::array<bool, kMaxFields> seen_{};
    std::size_t next_ = 0;
};

}  // namespace detail

}  // namespace lib_utils::stored

template <>
struct fmt::formatter<lib_utils::stored::ReadError> : fmt::formatter<fmt::string_view> {
    template <class FormatContext>
    auto format(const lib_utils::stored::ReadError& error, FormatContext& ctx) const {
        return fmt::formatter<fmt::string_view>::format(error.text(), ctx);
    }
};
