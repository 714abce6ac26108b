/*
 * Turns JSON values into booleans, floats, strings, UUIDs, byte arrays, records and tagged
 * variants, and words the type errors. Several readers have two ways: a short one straight over
 * text not yet read, driven by the cursor in `Tokens`, and a general one over a document value,
 * which takes whatever the short one declines and finds the exact error. A value's `Unread` is the
 * state both share: `fresh` and `end` record that it was read and where its text stops. A variant
 * taken from the text needs two calls in order: `read_variant` opens its object, then `payload_as`
 * or `unit` closes it.
 */
#include "lib_utils/json/read.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "lib_utils/debug_quoted.hpp"
#include "lib_utils/float_text.hpp"
#include "lib_utils/json/number_text.hpp"
#include "lib_utils/json/parse.hpp"

namespace lib_utils::json {

std::string unexpected_text(const Value& v) {
    switch (v.kind()) {
    case Kind::Null: return "null";
    case Kind::Bool: return v.as_bool() ? "boolean `true`" : "boolean `false`";
    case Kind::UInt: return fmt::format("integer `{}`", v.as_uint());
    case Kind::Int: return fmt::format("integer `{}`", v.as_int());
    case Kind::Float: return fmt::format("floating point `{}`", shortest_text(v.as_float()));
    case Kind::String: return "string " + debug_quoted(v.as_string());
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
    }
    // Every case above returns, so this is reached only by a kind that is none of those listed.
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

ReadStatus from_json(const Value& value, bool& out) {
    // The literals are tried on the unread text first. If neither is taken, nothing is reported
    // here: the general reading below decides whether the value is a boolean and words the error.
    if (detail::Unread* u = detail::UnreadAccess::unread(value)) {
        if (u->tokens->take_literal(*u, "true")) {
            out = true;
            return {};
        }
        if (u->tokens->take_literal(*u, "false")) {
            out = false;
            return {};
        }
    }
    return detail::read_scalar(value, [&out](const Value& v) -> ReadStatus {
        if (!v.is_bool()) return invalid_type(v, "a boolean");
        out = v.as_bool();
        return {};
    });
}

// A 32-bit float must be finite: a JSON number beyond the 32-bit range would read as
// an infinity, which can't be written again, so a record holding one could be opened
// but never saved.
ReadStatus from_json(const Value& number, float& out) {
    // `payload` is 64 raw bits that mean nothing without `tag`: an unsigned integer, a signed one
    // in two's complement, or the bits of a double.
    detail::Number n{};
    if (detail::take_number(number, n)) {
        float value = 0.0f;
        switch (n.tag) {
        case detail::Tag::UInt: value = static_cast<float>(n.payload); break;
        // The step through int64 keeps the sign. For -2 the payload is 0xFFFFFFFFFFFFFFFE;
        // converted to float directly it would come out near 1.8e19.
        case detail::Tag::Int: value = static_cast<float>(static_cast<std::int64_t>(n.payload)); break;
        default: value = static_cast<float>(std::bit_cast<double>(n.payload)); break;
        }
        // A value beyond the 32-bit range: its error, from the general reading below.
        if (std::isfinite(value)) {
            out = value;
            return {};
        }
    }
    // Also reached after `take_number` succeeded with a number too large for a float, so the same
    // value is then looked at a second time, now for its error.
    return detail::read_scalar(number, [&out](const Value& v) -> ReadStatus {
        float value = 0.0f;
        switch (v.kind()) {
        case Kind::UInt: value = static_cast<float>(v.as_uint()); break;
        case Kind::Int: value = static_cast<float>(v.as_int()); break;
        case Kind::Float: value = static_cast<float>(v.as_float()); break;
        default: return invalid_type(v, "f32");
        }
        // Only the Float case can fail here: the largest unsigned integer, about 1.8e19, is far
        // below the float limit of about 3.4e38.
        if (!std::isfinite(value)) return invalid_value(v, "a finite f32");
        out = value;
        return {};
    });
}

ReadStatus from_json(const Value& number, double& out) {
    detail::Number n{};
    // Unlike the float reader there is no range check, since the payload already is a double or an
    // integer that fits one. Integers beyond 2^53 may be rounded: 9007199254740993 reads as
    // 9007199254740992.
    if (detail::take_number(number, n)) {
        switch (n.tag) {
        case detail::Tag::UInt: out = static_cast<double>(n.payload); break;
        case detail::Tag::Int: out = static_cast<double>(static_cast<std::int64_t>(n.payload)); break;
        default: out = std::bit_cast<double>(n.payload); break;
        }
        return {};
    }
    return detail::read_scalar(number, [&out](const Value& v) -> ReadStatus {
        if (!v.is_number()) return invalid_type(v, "f64");
        out = v.as_double();
        return {};
    });
}

ReadStatus from_json(const Value& text, std::string& out) {
    // `plain` is a view of characters held elsewhere, so it is copied into `out`. A string it does
    // not cover, such as one with escapes, goes through the general reading.
    if (const auto plain = detail::plain_string(text)) {
        out.assign(*plain);
        return {};
    }
    return detail::read_scalar(text, [&out](const Value& v) -> ReadStatus {
        if (!v.is_string()) return invalid_type(v, "a string");
        out = v.as_string();
        return {};
    });
}

namespace {

// The UUID written at `p` in the usual way: a quote, the 36 characters of the hyphenated
// form, a quote (38 bytes). The UUID's own reading takes only hex digits and hyphens
// there, none of which a string's checks (escapes, control characters, UTF-8) concern,
// so nothing else is looked at. Nothing for anything else.
std::optional<Uuid> quoted_hyphenated_uuid(const char* p, const char* end) {
    // The length test must stay first, as it is what allows p[37] to be read. The 36 characters
    // between the quotes are 32 hex digits and 4 hyphens.
    if (end - p < 38 || p[0] != '"' || p[37] != '"') return std::nullopt;
    return Uuid::from_hyphenated(std::string_view(p + 1, 36));
}

}  // namespace

std::optional<Uuid> hyphenated_uuid_in_text(const Value& v) {
    // A value that already has a `resolved` document is not read from its text again here.
    if (detail::Unread* u = detail::UnreadAccess::unread(v); u != nullptr && u->resolved == nullptr) {
        if (auto id = quoted_hyphenated_uuid(u->start, u->tokens->text_end)) {
            // Marks the value as read and its end as one past the closing quote: a value starting
            // at offset 10 ends at 48. Without this the reading around it would not know that the
            // text was consumed.
            u->fresh = false;
            u->end = u->start + 38;
            return id;
        }
    }
    if (const auto plain = detail::plain_string(v)) return Uuid::from_hyphenated(*plain);
    return std::nullopt;
}

bool hyphenated_uuids_in_text(const Value& v, std::vector<Uuid>& out) {
    detail::Unread* u = detail::UnreadAccess::unread(v);
    // Only an untouched array qualifies. One at the depth limit is declined too, so that the usual
    // reading meets the limit and reports it.
    if (u == nullptr || u->resolved != nullptr || !u->fresh || u->start[0] != '[' ||
        u->depth >= u->tokens->max_depth) {
        return false;
    }
    // The scan moves its own `p` and leaves the shared cursor `at` where it was. Together with
    // `read_to` being the only place that changes `u`, this lets a false result leave the array
    // unread for the usual way.
    const char* p = u->start + 1;
    const char* const end = u->tokens->text_end;
    const auto skip_space = [&] {
        while (p < end && detail::Tokens::space(*p)) ++p;
    };
    const auto read_to = [&](const char* after) {
        u->fresh = false;
        u->end = after;
        return true;
    };
    skip_space();
    // An empty array is a success that appends nothing.
    if (p < end && *p == ']') return read_to(p + 1);
    // The caller's `out` may already hold ids, so a failed scan must shrink it back to this size,
    // not clear it. With 2 ids before and 3 appended when a number turns up, it goes back to 2.
    const std::size_t before = out.size();
    while (const auto id = quoted_hyphenated_uuid(p, end)) {
        out.push_back(*id);
        p += 38;
        skip_space();
        if (p < end && *p == ']') return read_to(p + 1);
        if (p == end || *p != ',') break;
        ++p;
        // The loop condition now demands another UUID, so a comma before the closing bracket ends
        // the loop and rolls back.
        skip_space();
    }
    out.resize(before);
    return false;
}

ReadStatus from_json(const Value& text, Uuid& out) {
    if (auto id = hyphenated_uuid_in_text(text)) {
        out = *id;
        return {};
    }
    return detail::read_scalar(text, [&out](const Value& v) -> ReadStatus {
        if (!v.is_string()) return invalid_type(v, "a UUID string");
        // The hyphenated form is tried again because an escaped string only now has its final
        // characters. `Uuid::parse` then takes the other accepted forms and supplies the message
        // when none fits.
        if (auto id = Uuid::from_hyphenated(v.as_string())) {
            out = *id;
            return {};
        }
        auto id = Uuid::parse(v.as_string());
        if (!id) return error_at(v, fmt::format("UUID parsing failed: {}", id.error().message));
        out = *id;
        return {};
    });
}

ReadStatus from_json(const Value& v, Value& out) {
    out = v;
    return {};
}

ReadStatus from_json(const Value& v, const Value*& out) {
    // The address of `v` itself would not do: a value met while walking a text is valid only
    // during its visit, while the pointer given out must last until the whole read ends.
    out = &detail::lasting(v);
    return {};
}

namespace {

// A byte array still in the text, read straight from it: its elements plain integers
// 0..255. False (nothing read) for anything else.
bool stream_bytes(detail::Unread& u, std::vector<std::uint8_t>& out) {
    detail::Tokens& t = *u.tokens;
    if (!t.open(u)) return false;
    // Collected apart from `out`, which is assigned only at the closing bracket, so a false return
    // leaves the caller's vector unchanged.
    std::vector<std::uint8_t> items;
    if (t.peek() == ']') {
        ++t.at;
        u.end = t.at;
        out.clear();
        return true;
    }
    for (;;) {
        const char* p = t.at;
        if (!t.byte_at(p)) return false;
        // The digit loop has no overflow check and relies on `byte_at` having accepted the
        // element. For 207 the value goes 2, 20, 207.
        unsigned value = 0;
        while (p < t.text_end && detail::is_digit(*p)) value = value * 10 + static_cast<unsigned>(*p++ - '0');
        // Equality makes this happen once, while the 4097th element is in hand and not yet stored.
        // With 10000 elements, 5903 commas remain, and 4096 + 1 + 5903 gives 10000. The count only
        // sizes the reservation, so a wrong one does no harm to the result.
        if (items.size() == 4096) {
            // A large array (a drawing): room for the rest at once, counted as the
            // commas up to the closing bracket.
            const void* close = std::memchr(p, ']', static_cast<std::size_t>(t.text_end - p));
            if (close != nullptr) {
                items.reserve(items.size() + 1 + static_cast<std::size_t>(std::count(p, static_cast<const char*>(close), ',')));
            }
        }
        items.push_back(static_cast<std::uint8_t>(value));
        // The shared cursor must catch up with `p` before `skip_space` and `peek`, which work from
        // it.
        t.at = p;
        t.skip_space();
        const char c = t.peek();
        if (c == ']') {
            ++t.at;
            u.end = t.at;
            out = std::move(items);
            return true;
        }
        if (c != ',') return false;
        ++t.at;
        t.skip_space();
    }
}

}  // namespace

ReadStatus from_json(const Value& v, std::vector<std::uint8_t>& out) {
    if (detail::Unread* u = detail::streamable(v, '[')) {
        if (stream_bytes(*u, out)) return {};
        // False from `stream_bytes` has two meanings. If the text itself gave up, that error is
        // returned; otherwise some element was not a plain byte, and the array is read again as a
        // document by this same function, through the branches below.
        if (u->tokens->gave_up) return u->tokens->give_up();
        // Anything but plain bytes: as the document reader reads it.
        return from_json(detail::lasting(v), out);
    }
    if (v.is_bytes()) {
        const auto bytes = v.bytes();
        out.assign(bytes.begin(), bytes.end());
        return {};
    }
    if (!v.is_array()) return invalid_type(v, "a sequence");
    std::vector<std::uint8_t> items;
    items.reserve(v.size());
    auto s = detail::each_element(v, [&](const Value& e) -> ReadStatus {
        std::uint8_t b = 0;
        // Reading into a uint8 does the range check, so 256 fails with "invalid value: integer
        // `256`, expected u8".
        if (auto r = from_json(e, b); !r) return r;
        items.push_back(b);
        return {};
    });
    if (!s) return s;
    out = std::move(items);
    return {};
}

ReadResult<std::span<const std::uint8_t>> bytes_view(const Value& v) {
    if (v.is_bytes()) return v.bytes();
    if (!v.is_array()) return invalid_type(v, "a byte array");
    // A generic array holds some element that is not an integer 0..255: find it.
    std::uint8_t b = 0;
    for (const Value& e : v.elements()) {
        if (auto r = from_json(e, b); !r) return std::unexpected(stored::with_position(std::move(r).error(), v.position()));
    }
    // Reached when each element is an integer 0..255 but the array is not in the compact layout:
    // there are no adjacent bytes a span could point to.
    return error_at(v, "a byte array built element by element cannot be viewed as bytes");
}

std::size_t expected_count(const Value& v, std::size_t read) {
    const detail::Unread* u = detail::UnreadAccess::unread(v);
    if (u == nullptr) return v.is_array() ? v.size() : read;
    const detail::Tokens& t = *u->tokens;
    const auto taken = static_cast<std::size_t>(t.at - u->start);
    // With nothing read there is no average length to go by, and the division below would be by
    // zero.
    if (read == 0 || taken == 0) return read;
    const auto left = static_cast<std::size_t>(t.text_end - t.at);
    // Divides the text left by the average length so far, brackets, commas and spaces included.
    // With 10 elements in 40 bytes and 400 bytes left: 10 + 400 / 4 + 1 = 111. The average is held
    // at 1 or more so that it can divide.
    return read + left / std::max<std::size_t>(taken / read, 1) + 1;
}

std::size_t expected_room(const Value& v, std::size_t read, std::size_t element_bytes) {
    const detail::Unread* u = detail::UnreadAccess::unread(v);
    if (u == nullptr) return v.is_array() ? v.size() : read;
    const std::size_t expected = expected_count(v, read);
    const auto left = static_cast<std::size_t>(u->tokens->text_end - u->tokens->at);
    // Continuing with 10 read, 111 expected and 400 bytes left, for 16-byte elements: 111 + 13 =
    // 124 against 10 + 400 / 16 = 35, so 35. The smaller wins, which bounds the memory by the text
    // left.
    return std::max(read, std::min(expected + expected / 8, read + left / std::max<std::size_t>(element_bytes, 1)));
}

namespace detail {

ReadResult<Value> numeric_key(const MemberRef& m) {
    const std::string_view text = m.key;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // `parse` accepts white space around a value, so the first and last characters are checked
    // here: " 7" and "7 " are refused, as are "-" and the empty key. "1e5" passes and becomes a
    // Float, which an integer reader then refuses.
    if (!text.empty() && (text.front() == '-' || digit(text.front())) && digit(text.back())) {
        if (auto number = parse(text)) {
            switch (number->kind()) {
            // The number is rebuilt with the key's position, because `parse` saw only the key's
            // text and knows nothing of where it stands in the document.
            case Kind::UInt: return Value::unsigned_integer(number->as_uint(), m.key_position());
            case Kind::Int: return Value::signed_integer(number->as_int(), m.key_position());
            case Kind::Float: return Value::floating(number->as_float(), m.key_position());
            default: break;
            }
        }
    }
    return stored::read_error("invalid value: expected key to be a number in quotes", m.key_position());
}

ReadStatus read_remaining_members(const Value& v, std::span<const FieldSlot> slots, std::size_t first_member,
                                  std::uint64_t fields_read, std::size_t next_field) {
    stored::detail::FieldMatch<Value> match(slots);
    // Must come before any member is matched, so the fields already read count as read. With
    // fields a, b, c, d and members a, b, x, c, d, the short way stops at x: `first_member` is 2,
    // `fields_read` is binary 11 and `next_field` is 2.
    match.resume(fields_read, next_field);
    const auto members = v.members();
    for (std::size_t i = first_member; i < members.size(); ++i) {
        const Member& m = members[i];
        if (auto s = match.member(m.key, m.value, m.key_position); !s) return s;
    }
    return match.finish(v.position());
}

ReadStatus read_fields(const Value& v, std::string_view record_name, std::span<const FieldSlot> slots,
                       RecordOptions options) {
    if (v.is_object()) {
        stored::detail::FieldMatch<Value> match(slots);
        for (const Member& m : v.members()) {
            if (auto s = match.member(m.key, m.value, m.key_position); !s) return s;
        }
        return match.finish(v.position());
    }
    if (v.is_array() && options.accept_array) {
        const std::size_t n = v.size();
        for (std::size_t i = 0; i < slots.size(); ++i) {
            const FieldSlot& slot = slots[i];
            if (i < n) {
                if (auto s = slot.read(v[i], slot.target); !s) {
                    return std::unexpected(stored::with_position(std::move(s).error(), v.position()));
                }
            } else if (slot.missing != stored::Missing::Default) {
                return invalid_length(v, i, fmt::format("struct {} with {} elements", record_name, slots.size()));
            }
        }
        // Checked after the fields, so an element that does not read is reported before a surplus
        // of elements.
        if (n > slots.size()) return invalid_length(v, n, "fewer elements in array");
        return {};
    }
    return invalid_type(v, fmt::format("struct {}", record_name));
}

}  // namespace detail

ReadStatus Variant::unit() const {
    // Asked before `close_streamed`, which moves the cursor past the payload and cuts its link to
    // the object.
    const bool unit = payload == nullptr || payload->is_null();
    if (auto s = close_streamed(unit); !s) return s;
    if (!unit) return invalid_type(*payload, "unit");
    return {};
}

ReadStatus Variant::close_streamed(bool read) const {
    detail::Unread* p = payload != nullptr ? detail::UnreadAccess::unread(*payload) : nullptr;
    if (p == nullptr || p->variant == nullptr) return {};
    detail::Unread& object = *p->variant;
    // Cutting the link makes closing a one-time step: a further call for the same payload returns
    // at the test above.
    p->variant = nullptr;
    object.variant_open = false;
    detail::Tokens& t = *p->tokens;
    // The payload may have been read or not; `pass` brings the cursor behind it either way, so
    // that the next character is the one after the payload.
    if (t.gave_up || !t.pass(*p)) return t.give_up();
    t.skip_space();
    const char c = t.peek();
    if (c == '}') {
        // Only a payload that was read completes the object. After a failed one the object is not
        // marked as read and the cursor stays before the brace.
        if (read) {
            ++t.at;
            object.end = t.at;
            object.fresh = false;
        }
        return {};
    }
    // A second member: the object is no variant (what reading its document says first).
    if (c == ',') return invalid_value(detail::UnreadAccess::value(&object), "map with a single key");
    return t.give_up();
}

std::unexpected<ReadError> Variant::unit_variant_error() const {
    return stored::read_error("invalid type: unit variant, expected newtype variant",
                              whole != nullptr ? whole->position() : Position{});
}

namespace detail {

std::optional<std::size_t> streamed_name(const Value& v, std::span<const std::string_view> names) {
    const auto name = plain_string(v);
    // A name that is not listed also gives nothing rather than an error; `read_unit_variant` then
    // calls `read_variant`, which words it.
    if (!name) return std::nullopt;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == *name) return i;
    }
    return std::nullopt;
}

}  // namespace detail

ReadResult<Variant> read_variant(const Value& v, std::span<const std::string_view> names) {
    if (detail::Unread* u = detail::streamable(v, '{')) {
        // {"Name": payload}: the payload is read from the text by `payload_as` or
        // `unit`, which then close the object.
        detail::Tokens& t = *u->tokens;
        if (!t.open(*u)) return t.give_up();
        std::string_view key;
        if (t.peek() == '"' && t.key(key)) {
            for (std::size_t i = 0; i < names.size(); ++i) {
                if (names[i] != key) continue;
                t.skip_space();
                if (t.peek() != ':') return t.give_up();
                ++t.at;
                t.skip_space();
                detail::Tokens::PayloadSlot& slot = t.payload_slot(u->depth);
                // The payload is set up to start at the cursor, one level deeper than its object,
                // and is not read yet. The returned `Variant` points into this slot, which belongs
                // to the `Tokens`, so it must be used while that text is being read.
                slot.unread.reset(t, t.at, u->depth + 1);
                // This link is how `close_streamed` finds the object to finish. It is null for a
                // variant from a document, for which closing does nothing.
                slot.unread.variant = u;
                u->variant_open = true;
                return Variant{i, &slot.value, &v};
            }
        }
        if (t.gave_up) return t.give_up();
        // No member, or a name not listed: as the document reader reads it.
        return read_variant(detail::lasting(v), names);
    }
    if (v.is_string()) {
        auto i = stored::variant_index(names, v.as_string(), v.position());
        if (!i) return std::unexpected(std::move(i).error());
        // A null payload marks the bare name: `unit` accepts it and `payload_as` refuses it.
        return Variant{*i, nullptr, &v};
    }
    if (v.is_object()) {
        const auto members = v.members();
        // The count is tested before the name, so an object with two keys gets this error even if
        // its first key is unknown.
        if (members.size() != 1) return invalid_value(v, "map with a single key");
        auto i = stored::variant_index(names, members[0].key, members[0].key_position);
        if (!i) return std::unexpected(std::move(i).error());
        return Variant{*i, &members[0].value, &v};
    }
    return invalid_type(v, "string or map");
}

}  // namespace lib_utils::json
