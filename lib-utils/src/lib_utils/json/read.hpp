#pragma once
// Reading typed values from the JSON document model, with the stored forms' rules and
// error texts. See lib_utils/json.hpp for the overview and a complete example.
//
// The reading customisation point is an overload, found by argument-dependent lookup,
//     json::ReadStatus from_json(const json::Value& v, T& out);
// declared beside T. `json::read<T>(v)` calls it and returns a `ReadResult<T>`.
// A reader that fails leaves `out` in an unspecified state; the helpers below read into
// a fresh value and assign only on success.
//
// The same readers read a document's values and, for `json::from_text`, values still in
// the text (lib_utils/json/unread.hpp): records, sequences, sets, arrays, tuples, maps
// and variants take those member by member from the text. A reader of its own that
// walks an object's members or an array's elements uses `each_member` and
// `each_element`, which do the same; anything else it asks of a whole array or object
// (`members()`, `size()`, `find`, an element) builds it as a document first.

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

#include "lib_utils/json/unread.hpp"
#include "lib_utils/json/value.hpp"
#include "lib_utils/json/writer.hpp"
#include "lib_utils/stored.hpp"
#include "lib_utils/uuid.hpp"

namespace lib_utils::json {

using stored::ReadError;
using stored::ReadResult;
using stored::ReadStatus;

// ---------------------------------------------------------------------------
// Errors, in the wording every reader shares.

// What was found, as errors name it: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"abc\"", "sequence", "map".
std::string unexpected_text(const Value& v);

// "invalid type: <found>, expected <expected>"
std::unexpected<ReadError> invalid_type(const Value& v, std::string_view expected);
// "invalid value: <found>, expected <expected>"
std::unexpected<ReadError> invalid_value(const Value& v, std::string_view expected);
// "invalid length <length>, expected <expected>"
std::unexpected<ReadError> invalid_length(const Value& v, std::size_t length, std::string_view expected);
// A record's own message at the value's position ("invalid bits").
std::unexpected<ReadError> error_at(const Value& v, std::string message);
template <class... Args>
std::unexpected<ReadError> error_at(const Value& v, fmt::format_string<Args...> format, Args&&... args) {
    return error_at(v, fmt::format(format, std::forward<Args>(args)...));
}

// ---------------------------------------------------------------------------
// Standard types. Expectations in errors: "a boolean", "u8".."u64", "i8".."i64",
// "f32", "f64", "a string", "a UUID string", "a sequence", "an array of length N",
// "a tuple of size N", "a map".

ReadStatus from_json(const Value& v, bool& out);
// Any number; an integer is converted directly, a float is narrowed from its 64-bit
// value. A number beyond the 32-bit range is refused ("invalid value: floating point
// `1e39`, expected a finite f32"): as an infinity it could not be written again.
ReadStatus from_json(const Value& v, float& out);
ReadStatus from_json(const Value& v, double& out);
ReadStatus from_json(const Value& v, std::string& out);
// UUID text in any accepted form ("UUID parsing failed: ..." otherwise).
ReadStatus from_json(const Value& v, Uuid& out);
// The UUID a value still in the text holds in its hyphenated form, read straight from
// the text (the short way for readers that take other forms too); nothing for anything
// else, which such a reader then reads its usual way.
std::optional<Uuid> hyphenated_uuid_in_text(const Value& v);
// The UUIDs of an array still in the text whose elements are all UUIDs in the
// hyphenated form between quotes (as lists of ids are written), read at once: appended
// to `out`, true, the array then read. False for anything else, with `out` and the
// array as they were: the reader then reads it its usual way (and finds its faults).
bool hyphenated_uuids_in_text(const Value& v, std::vector<Uuid>& out);
// A copy of the value, unread.
ReadStatus from_json(const Value& v, Value& out);
// The value itself, to be read later (it lives as long as the document; a value read
// from a text is kept until that read ends).
ReadStatus from_json(const Value& v, const Value*& out);
// Any array of integers 0..255 (fast for the compact layout).
ReadStatus from_json(const Value& v, std::vector<std::uint8_t>& out);

// A byte array without copying (valid as long as the document); expectation
// "a byte array".
ReadResult<std::span<const std::uint8_t>> bytes_view(const Value& v);

namespace detail {
using stored::detail::integer_name;
using stored::detail::IsOptional;
}  // namespace detail

// Integers within the type's range: "invalid value: integer `256`, expected u8";
// a float is "invalid type: floating point `1.5`, expected u8".
template <std::integral I>
    requires(!std::same_as<I, bool>)
ReadStatus from_json(const Value& v, I& out) {
    detail::Number n{};
    if (detail::take_number(v, n)) {
        // In range: taken; anything else (and its error) as the general reading reads it.
        if (n.tag == detail::Tag::UInt && n.payload <= static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
            out = static_cast<I>(n.payload);
            return {};
        }
        if constexpr (std::is_signed_v<I>) {
            if (n.tag == detail::Tag::Int &&
                static_cast<std::int64_t>(n.payload) >= static_cast<std::int64_t>(std::numeric_limits<I>::min())) {
                out = static_cast<I>(static_cast<std::int64_t>(n.payload));
                return {};
            }
        }
    }
    return detail::read_scalar(v, [&out](const Value& n) { return stored::detail::read_integer(n, out); });
}

// Reads a T with its `from_json`.
template <class T>
ReadResult<T> read(const Value& v) {
    T out{};
    if (auto s = from_json(v, out); !s) return std::unexpected(std::move(s).error());
    return out;
}

// null reads as empty.
template <class T>
ReadStatus from_json(const Value& v, std::optional<T>& out) {
    if (detail::Unread* u = detail::UnreadAccess::unread(v); u != nullptr && u->resolved == nullptr) {
        // Straight from the text: the literal null, or a value whose first character
        // says it is no null.
        if (u->tokens->take_literal(*u, "null")) {
            out.reset();
            return {};
        }
        if (u->start < u->tokens->text_end && *u->start != 'n') {
            T x{};
            if (auto s = from_json(v, x); !s) return s;
            out = std::move(x);
            return {};
        }
    }
    if (v.is_null()) {
        out.reset();
        return {};
    }
    T x{};
    if (auto s = from_json(v, x); !s) return s;
    out = std::move(x);
    return {};
}

// ---------------------------------------------------------------------------
// Walking an object's members and an array's elements, for readers of their own: a
// document's in order, and a value still in the text member by member from the text.

// One member of an object. Its key text, key value and value are valid during the
// visit; a value from a text not read during the visit is passed over.
struct MemberRef {
    std::string_view key;
    // The key as a string value at the key's position.
    const Value& key_value;
    const Value& value;

    // Where the key stands (just after its closing quote).
    Position key_position() const { return key_value.position(); }
};

// Calls `visit(const MemberRef&) -> ReadStatus` for each member of the object `v` in
// the order of the text; the first error ends the walk and is returned.
template <class Visit>
ReadStatus each_member(const Value& v, Visit&& visit) {
    if (detail::Unread* u = detail::streamable(v, '{')) {
        detail::MemberStream members(*u);
        while (members.next()) {
            if (auto s = visit(MemberRef{members.key(), members.key_value(), members.value()}); !s) return s;
        }
        if (u->tokens->gave_up) return u->tokens->give_up();
        return {};
    }
    for (const Member& m : v.members()) {
        const Value key = m.key_value();
        if (auto s = visit(MemberRef{m.key, key, m.value}); !s) return s;
    }
    return {};
}

// Calls `visit(const Value& element) -> ReadStatus` for each element of the array `v` in
// order; the first error ends the walk and is returned.
template <class Visit>
ReadStatus each_element(const Value& v, Visit&& visit) {
    if (detail::Unread* u = detail::streamable(v, '[')) {
        detail::ElementStream elements(*u);
        while (elements.next()) {
            if (auto s = visit(elements.value()); !s) return s;
        }
        if (u->tokens->gave_up) return u->tokens->give_up();
        return {};
    }
    for (const Value& e : v.elements()) {
        if (auto s = visit(e); !s) return s;
    }
    return {};
}

// About how many elements the array `v` holds, once its first `read` elements were
// read (during `each_element`): a document's array knows; for an array read from the
// text, as many as the rest of the text could hold at the length the elements read so
// far took (more than there are, for making room that is never touched when unused).
std::size_t expected_count(const Value& v, std::size_t read);

// How many elements of the array `v` to make room for once its first `read` elements
// were read, for a reader that keeps about `element_bytes` of memory per element: a
// document's array, its size; an array read from the text, `expected_count` and an
// eighth more (a later stretch may be written more tightly; room never used is never
// touched), but never room for more memory than the rest of the text takes, so that a
// text whose first elements are short does not reserve out of all proportion.
std::size_t expected_room(const Value& v, std::size_t read, std::size_t element_bytes);

namespace detail {
// Reads every element of an array with `add(element) -> ReadStatus`; an element's
// error without a position of its own takes the array's.
template <class Add>
ReadStatus each_element(const Value& v, Add&& add) {
    return json::each_element(v, [&](const Value& e) -> ReadStatus {
        if (auto s = add(e); !s) return std::unexpected(stored::with_position(std::move(s).error(), v.position()));
        return {};
    });
}

// The number of elements of a document's array, to make room for; 0 for a value still
// in the text (not counted ahead).
inline std::size_t known_size(const Value& v) { return UnreadAccess::unread(v) == nullptr ? v.size() : 0; }

// Reads an array of exactly `count` elements from the text with `read(index, element)
// -> bool` and returns true; false when it holds another number of elements or an
// element does not read (the caller then reads it as a document, for the exact error).
template <class Read>
bool stream_exactly(Unread& u, std::size_t count, Read&& read) {
    ElementStream elements(u);
    std::size_t i = 0;
    while (elements.next()) {
        if (i == count || !read(i, elements.value())) return false;
        ++i;
    }
    return !u.tokens->gave_up && i == count;
}
}  // namespace detail

template <class T>
ReadStatus from_json(const Value& v, std::vector<T>& out) {
    if (!v.is_array()) return invalid_type(v, "a sequence");
    std::vector<T> items;
    items.reserve(detail::known_size(v));
    auto s = detail::each_element(v, [&](const Value& e) -> ReadStatus {
        T x{};
        if (auto r = from_json(e, x); !r) return r;
        items.push_back(std::move(x));
        return {};
    });
    if (!s) return s;
    out = std::move(items);
    return {};
}

template <class T, class... Rest>
ReadStatus from_json(const Value& v, std::set<T, Rest...>& out) {
    if (!v.is_array()) return invalid_type(v, "a sequence");
    std::set<T, Rest...> items;
    auto s = detail::each_element(v, [&](const Value& e) -> ReadStatus {
        T x{};
        if (auto r = from_json(e, x); !r) return r;
        items.insert(std::move(x));
        return {};
    });
    if (!s) return s;
    out = std::move(items);
    return {};
}

// Exactly N elements: fewer is "invalid length 2, expected an array of length 3",
// more is "invalid length 4, expected fewer elements in array".
template <class T, std::size_t N>
ReadStatus from_json(const Value& v, std::array<T, N>& out) {
    if (detail::Unread* u = detail::streamable(v, '[')) {
        std::array<T, N> items{};
        if (detail::stream_exactly(*u, N, [&](std::size_t i, const Value& e) { return from_json(e, items[i]).has_value(); })) {
            out = std::move(items);
            return {};
        }
        if (u->tokens->gave_up) return u->tokens->give_up();
        return from_json(detail::lasting(v), out);
    }
    if (!v.is_array()) return invalid_type(v, fmt::format("an array of length {}", N));
    if (v.size() < N) return invalid_length(v, v.size(), fmt::format("an array of length {}", N));
    if (v.size() > N) return invalid_length(v, v.size(), "fewer elements in array");
    std::array<T, N> items{};
    std::size_t i = 0;
    auto s = detail::each_element(v, [&](const Value& e) { return from_json(e, items[i++]); });
    if (!s) return s;
    out = std::move(items);
    return {};
}

namespace detail {
template <class Tuple, std::size_t... I>
ReadStatus read_tuple(const Value& v, Tuple& items, std::index_sequence<I...>) {
    ReadStatus status;
    const bool ok = ((status = from_json(v[I], std::get<I>(items)), status.has_value()) && ...);
    if (!ok) return std::unexpected(stored::with_position(std::move(status).error(), v.position()));
    return {};
}

template <class Tuple, std::size_t... I>
bool stream_tuple(Unread& u, Tuple& items, std::index_sequence<I...>) {
    return stream_exactly(u, sizeof...(I), [&](std::size_t index, const Value& e) {
        bool ok = false;
        ((index == I ? (ok = from_json(e, std::get<I>(items)).has_value(), true) : false) || ...);
        return ok;
    });
}

template <class Tuple>
ReadStatus read_tuple_value(const Value& v, Tuple& out) {
    constexpr std::size_t n = std::tuple_size_v<Tuple>;
    if (Unread* u = streamable(v, '[')) {
        Tuple items{};
        if (stream_tuple(*u, items, std::make_index_sequence<n>{})) {
            out = std::move(items);
            return {};
        }
        if (u->tokens->gave_up) return u->tokens->give_up();
        return read_tuple_value(lasting(v), out);
    }
    const auto expected = fmt::format("a tuple of size {}", n);
    if (!v.is_array()) return invalid_type(v, expected);
    if (v.size() < n) return invalid_length(v, v.size(), expected);
    if (v.size() > n) return invalid_length(v, v.size(), "fewer elements in array");
    Tuple items{};
    if (auto s = read_tuple(v, items, std::make_index_sequence<n>{}); !s) return s;
    out = std::move(items);
    return {};
}
}  // namespace detail

template <class A, class B>
ReadStatus from_json(const Value& v, std::pair<A, B>& out) {
    return detail::read_tuple_value(v, out);
}

template <class... Ts>
ReadStatus from_json(const Value& v, std::tuple<Ts...>& out) {
    return detail::read_tuple_value(v, out);
}

namespace detail {
// An integer map key as the writer writes it, a number in quotes ("7", "-2"), as the
// number it holds; otherwise "invalid value: expected key to be a number in quotes".
ReadResult<Value> numeric_key(const MemberRef& m);

// Map entries in text order. A key given twice keeps the later value, unless
// `unique_in` names the map: then the second one fails ("duplicate key `k` in
// `map`"). Keys are the same when they read as the same key, so a UUID key given in
// capitals and in lower case is given twice. Integer keys are read from their decimal
// text; other keys that are not texts from a string value holding the key.
template <class Map>
ReadStatus read_map(const Value& v, Map& out, std::string_view unique_in = {}) {
    using K = typename Map::key_type;
    using V = typename Map::mapped_type;
    if (!v.is_object()) return invalid_type(v, "a map");
    Map items;
    auto s = each_member(v, [&](const MemberRef& m) -> ReadStatus {
        K key{};
        if constexpr (std::is_same_v<K, std::string>) {
            key = m.key;
        } else if constexpr (std::is_integral_v<K> && !std::is_same_v<K, bool>) {
            auto number = numeric_key(m);
            if (!number) return std::unexpected(std::move(number).error());
            if (auto s = from_json(*number, key); !s) return s;
        } else {
            if (auto s = from_json(m.key_value, key); !s) return s;
        }
        if (!unique_in.empty()) {
            auto [entry, added] = items.try_emplace(std::move(key));
            if (!added) return std::unexpected(stored::detail::duplicate_key(m.key, unique_in, m.key_position()));
            return from_json(m.value, entry->second);
        }
        V value{};
        if (auto s = from_json(m.value, value); !s) return s;
        items.insert_or_assign(std::move(key), std::move(value));
        return {};
    });
    if (!s) return s;
    out = std::move(items);
    return {};
}
}  // namespace detail

template <class K, class V, class... Rest>
ReadStatus from_json(const Value& v, std::map<K, V, Rest...>& out) {
    return detail::read_map(v, out);
}

template <class K, class V, class... Rest>
ReadStatus from_json(const Value& v, std::unordered_map<K, V, Rest...>& out) {
    return detail::read_map(v, out);
}

// A map whose entries are each kept: as the map readers above, but a key given twice
// fails the read with "duplicate key `<the key as written the second time>` in
// `<map_name>`" at that key, so no entry is dropped unseen.
template <class K, class V, class... Rest>
ReadStatus read_map_with_unique_keys(const Value& v, std::string_view map_name, std::map<K, V, Rest...>& out) {
    return detail::read_map(v, out, map_name);
}
template <class K, class V, class... Rest>
ReadStatus read_map_with_unique_keys(const Value& v, std::string_view map_name,
                                     std::unordered_map<K, V, Rest...>& out) {
    return detail::read_map(v, out, map_name);
}

// ---------------------------------------------------------------------------
// Records (see lib_utils/stored.hpp for `Record` and `FieldOptions`).

struct RecordOptions {
    // Also accept the array of the field values in declaration order.
    bool accept_array = true;
};

namespace detail {
// How a record's field table reads one member.
struct FieldReader {
    template <class M>
    static ReadStatus read(const Value& v, void* target) {
        return from_json(v, *static_cast<M*>(target));
    }
};
using FieldTable = stored::detail::FieldTable<Value, FieldReader>;
using FieldSlot = stored::detail::FieldSlot<Value>;

// The `f` a field list is called with when writing.
class FieldWriter {
public:
    explicit FieldWriter(Writer& w) : w_(w) {}

    template <class M>
    void operator()(std::string_view name, const M& member, stored::FieldOptions options = {}) {
        if (!options.written) return;
        if constexpr (IsOptional<M>::value) {
            if (options.omit_empty && !member) return;
        }
        w_.member(name, member);
    }

private:
    Writer& w_;
};

ReadStatus read_fields(const Value& v, std::string_view record_name, std::span<const FieldSlot> slots,
                       RecordOptions options);
}  // namespace detail

namespace detail {
// The short way through a record's object as the writer writes it: its members in
// declaration order, each under its own name. Called with the field list, it reads
// each field from the next member when the names agree and passes over a field when
// they do not. What it reads is what the full matching would read, in the same order:
// members that follow declaration order match the same fields there. At the first
// member out of that order (an unknown, repeated, aliased or reordered one) it stops,
// and `read_remaining_members` carries on from there with the full matching.
class InOrderFields {
public:
    explicit InOrderFields(std::span<const Member> members) : members_(members) {}

    template <class M>
    void operator()(std::string_view name, M& member, stored::FieldOptions options = {}) {
        const std::size_t field = field_++;
        if (field == stored::detail::kMaxFields) stored::detail::too_many_fields(name);
        if (failed_) return;
        if (next_ < members_.size() && stored::detail::same_name(name, members_[next_].key)) {
            if (auto s = from_json(members_[next_].value, member); !s) {
                error_ = std::move(s).error();
                failed_ = true;
                return;
            }
            seen_ |= std::uint64_t{1} << field;
            after_ = field + 1;
            ++next_;
            return;
        }
        if (missing_.empty() && options.missing == stored::Missing::Required && !IsOptional<M>::value) {
            missing_ = name;
        }
    }

    // The error of the first member that did not read.
    bool failed() const { return failed_; }
    ReadError take_error() { return std::move(error_); }
    // Whether every member was read in order.
    bool all_read() const { return next_ == members_.size(); }
    // The first required field passed over (empty when none).
    std::string_view first_missing() const { return missing_; }
    // Where the full matching carries on: the first member not read, the fields read
    // (one bit each, in declaration order) and the field after the last one read.
    std::size_t next_member() const { return next_; }
    std::uint64_t fields_read() const { return seen_; }
    std::size_t next_field() const { return after_; }

private:
    std::span<const Member> members_;
    std::size_t next_ = 0;
    std::size_t field_ = 0;
    std::size_t after_ = 0;
    std::uint64_t seen_ = 0;
    bool failed_ = false;
    std::string_view missing_;
    ReadError error_;
};

// The full matching of a record's object from member `first_member` on, after the
// members before it were read into the fields marked in `fields_read`.
ReadStatus read_remaining_members(const Value& v, std::span<const FieldSlot> slots, std::size_t first_member,
                                  std::uint64_t fields_read, std::size_t next_field);

// `InOrderFields` for a record's object still in the text: the same short way, reading
// each member's value from the text as its field comes. The next member is moved to
// when the next field asks for it, expecting that field's name (`settle` moves to it
// after the last field).
class StreamedFields {
public:
    explicit StreamedFields(MemberStream& members) : members_(members) {}

    template <class M>
    void operator()(std::string_view name, M& member, stored::FieldOptions options = {}) {
        const std::size_t field = field_++;
        if (field == stored::detail::kMaxFields) stored::detail::too_many_fields(name);
        if (failed_) return;
        if (pending_) {
            more_ = members_.next(name);
            pending_ = false;
        }
        if (more_ && (members_.matched_expected() || stored::detail::same_name(name, members_.key()))) {
            if (auto s = from_json(members_.value(), member); !s) {
                error_ = std::move(s).error();
                failed_ = true;
                return;
            }
            seen_ |= std::uint64_t{1} << field;
            after_ = field + 1;
            pending_ = true;
            return;
        }
        if (missing_.empty() && options.missing == stored::Missing::Required && !IsOptional<M>::value) {
            missing_ = name;
        }
    }

    // Moves to the member after the last one read, once every field was asked for.
    void settle() {
        if (pending_) {
            more_ = members_.next();
            pending_ = false;
        }
    }

    bool failed() const { return failed_; }
    ReadError take_error() { return std::move(error_); }
    // Whether every member was read in order (or the reading gave up).
    bool all_read() const { return !more_; }
    std::string_view first_missing() const { return missing_; }
    std::uint64_t fields_read() const { return seen_; }
    std::size_t next_field() const { return after_; }

private:
    MemberStream& members_;
    bool pending_ = true;
    bool more_ = false;
    std::size_t field_ = 0;
    std::size_t after_ = 0;
    std::uint64_t seen_ = 0;
    bool failed_ = false;
    std::string_view missing_;
    ReadError error_;
};

// `read_record_in_place` for an object still in the text (`u`, standing for `v`).
template <class T, class Fields>
ReadStatus stream_record(Unread& u, const Value& v, const stored::Record<Fields>& record, T& value) {
    Tokens& t = *u.tokens;
    MemberStream members(u);
    StreamedFields in_order(members);
    record.fields(in_order, value);
    if (in_order.failed()) return std::unexpected(in_order.take_error());
    in_order.settle();
    if (t.gave_up) return t.give_up();
    if (in_order.all_read()) {
        if (!in_order.first_missing().empty()) {
            return std::unexpected(stored::detail::missing_field(in_order.first_missing(), v.position()));
        }
    } else {
        // Members out of declaration order (unknown, repeated, aliased, reordered ones):
        // the full matching from the member the short way stopped at.
        FieldTable table;
        record.fields(table, value);
        stored::detail::FieldMatch<Value> match(table.slots());
        match.resume(in_order.fields_read(), in_order.next_field());
        do {
            if (auto s = match.member(members.key(), members.value(), members.key_position()); !s) return s;
        } while (members.next());
        if (t.gave_up) return t.give_up();
        if (auto s = match.finish(v.position()); !s) return s;
    }
    return {};
}
}  // namespace detail

// Reads a record into `value` itself, its fields starting at the values it holds (for a
// reader whose fields read into a state of its own); a failed read leaves it part-read.
// See `read_record`.
template <class T, class Fields>
ReadStatus read_record_in_place(const Value& v, const stored::Record<Fields>& record, T& value,
                                RecordOptions options = {}) {
    if (detail::Unread* u = detail::streamable(v, '{')) return detail::stream_record(*u, v, record, value);
    if (v.is_object()) {
        detail::InOrderFields in_order(v.members());
        record.fields(in_order, value);
        if (in_order.failed()) return std::unexpected(in_order.take_error());
        if (in_order.all_read()) {
            if (!in_order.first_missing().empty()) {
                return std::unexpected(stored::detail::missing_field(in_order.first_missing(), v.position()));
            }
        } else {
            detail::FieldTable table;
            record.fields(table, value);
            if (auto s = detail::read_remaining_members(v, table.slots(), in_order.next_member(),
                                                        in_order.fields_read(), in_order.next_field());
                !s) {
                return s;
            }
        }
        return {};
    }
    detail::FieldTable table;
    record.fields(table, value);
    return detail::read_fields(v, record.name, table.slots(), options);
}

// Reads a record: an object (members matched by name or alias, unknown members
// skipped, "duplicate field `x`", then "missing field `x`" for the first missing
// required field in declaration order) or the array of the values in declaration order
// ("invalid length N, expected struct X with M elements" when it stops before a field
// without a default; "invalid length N, expected fewer elements in array" when longer).
// Any other value: "invalid type: <found>, expected struct X". Fields start at the
// values of a default-constructed T; `out` is assigned only on success.
template <class T, class Fields>
ReadStatus read_record(const Value& v, const stored::Record<Fields>& record, T& out, RecordOptions options = {}) {
    T value{};
    if (auto s = read_record_in_place(v, record, value, options); !s) return s;
    out = std::move(value);
    return {};
}

// Writes a record as an object with its written fields in declaration order.
template <class T, class Fields>
void write_record(Writer& w, const stored::Record<Fields>& record, const T& value) {
    w.begin_object();
    detail::FieldWriter fields(w);
    record.fields(fields, value);
    w.end_object();
}

// ---------------------------------------------------------------------------
// Enumerations and externally tagged variants.

// A variant as stored: its name as a string, or an object with the name as its only
// key and the payload as value.
struct Variant {
    std::size_t index = 0;            // position of the name in the list given
    const Value* payload = nullptr;   // nullptr for the bare-name form
    const Value* whole = nullptr;     // the stored value

    // A variant without data: the bare name, or the object form holding null
    // (anything else: "invalid type: <found>, expected unit").
    ReadStatus unit() const;
    // The payload of a variant with data ("invalid type: unit variant, expected
    // newtype variant" for the bare name).
    template <class T>
    ReadResult<T> payload_as() const {
        if (payload == nullptr) return unit_variant_error();
        auto result = read<T>(*payload);
        if (auto s = close_streamed(result.has_value()); !s) return std::unexpected(std::move(s).error());
        return result;
    }

private:
    std::unexpected<ReadError> unit_variant_error() const;
    // For a variant read from the text, once its payload was read (`read` whether it
    // read): the rest of the variant's object, which holds nothing more.
    ReadStatus close_streamed(bool read) const;
};

// "unknown variant `X`, expected one of `A`, `B`, `C`" (or "expected `A`",
// "expected `A` or `B`"); an object with more or fewer than one key: "invalid value:
// map, expected map with a single key"; anything else: "invalid type: <found>,
// expected string or map".
ReadResult<Variant> read_variant(const Value& v, std::span<const std::string_view> names);

namespace detail {
// The position in `names` of the plain name (a string without escapes) that an
// unread value holds, read from the text; nothing for anything else.
std::optional<std::size_t> streamed_name(const Value& v, std::span<const std::string_view> names);
}  // namespace detail

// An enumeration of variants without data, stored as the variant's name; `names`
// lists the names in the order of the enumerators (0, 1, 2, ...).
template <class E>
ReadStatus read_unit_variant(const Value& v, std::span<const std::string_view> names, E& out) {
    if (const auto index = detail::streamed_name(v, names)) {
        out = static_cast<E>(*index);
        return {};
    }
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
    w.string(names[index]);
}

// {"Name": payload}
template <class T>
void write_variant(Writer& w, std::string_view name, const T& payload) {
    w.begin_object();
    w.member(name, payload);
    w.end_object();
}

// ---------------------------------------------------------------------------
// Values with several accepted forms.

// Tries each form in order and returns the first success; when none reads, the error
// of the one shaped form that takes the value's shape, else "data did not match any
// variant of untagged enum <enum_name>" (lib_utils/stored.hpp).
using stored::read_untagged;

// Forms of `read_untagged` that take only objects, or only arrays:
// `json::read_untagged<Map>(v, "Repr", json::object_form(read_current),
// json::array_form(read_legacy))` reports the current form's error for an object and
// the legacy form's for an array.
template <class Read>
auto object_form(Read read) {
    return stored::shaped_form([](const Value& v) { return v.is_object(); }, std::move(read));
}
template <class Read>
auto array_form(Read read) {
    return stored::shaped_form([](const Value& v) { return v.is_array(); }, std::move(read));
}

}  // namespace lib_utils::json
