/*
 * Builds notation text in one string, fed by calls that each write one value or open or close a
 * container. Value calls first pass through `before_value()`, which decides from the innermost
 * entry of `levels_` whether a value may stand here and writes the separator due. Opening pushes a
 * level and closing pops it, so begin and end calls must pair up in order, and each record value
 * needs `field_name()` before it. After the first failure the writing calls do nothing, and
 * `finish()` returns that error instead of the text.
 */
#include "lib_utils/notation/writer.hpp"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "lib_utils/debug_quoted.hpp"
#include "lib_utils/float_text.hpp"
#include "lib_utils/notation/parse.hpp"
#include "lib_utils/stored.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_utils::notation {

Writer::Writer() {
    out_.reserve(128);
    levels_.reserve(8);
}

// The first message is kept, since later errors are often only its consequences.
void Writer::fail(std::string message) {
    if (failed_) return;
    failed_ = true;
    error_ = std::move(message);
}

// On true, the value is already counted and its separator written, so the caller must append
// exactly one value and must not call this twice for it.
bool Writer::before_value() {
    if (failed_) return false;
    if (levels_.empty()) {
        if (root_written_) {
            fail("notation writer misuse: a second value at the top level");
            return false;
        }
        root_written_ = true;
        return true;
    }
    Level& top = levels_.back();
    switch (top.container) {
    case Container::Record:
        if (!top.name_pending) {
            fail("notation writer misuse: a value inside a record without a field name");
            return false;
        }
        // No comma here: `field_name()` wrote it ahead of the name.
        top.name_pending = false;
        break;
    case Container::Map:
        // Keys at even positions, values at odd ones.
        if (top.items % 2 == 0) {
            // Two entries see items 0, 1, 2, 3 and so get nothing, `:`, `,`, `:`, which gives
            // {k:v,k:v}.
            if (top.items > 0) out_ += ',';
        } else {
            out_ += ':';
        }
        break;
    case Container::Some:
        if (top.items > 0) {
            fail("notation writer misuse: Some holds one value");
            return false;
        }
        break;
    default:
        if (top.items > 0) out_ += ',';
    }
    // Counts in the level around a nested container, before `open()` pushes the new one; the push
    // may move the levels and leave `top` dangling.
    ++top.items;
    return true;
}

void Writer::boolean(bool b) {
    if (before_value()) out_ += b ? "true" : "false";
}

void Writer::integer(std::uint64_t u) {
    if (!before_value()) return;
    // The longest 64-bit texts, 18446744073709551615 and -9223372036854775808, take 20 characters,
    // so `to_chars` cannot run out of room.
    char buffer[24];
    out_.append(buffer, static_cast<std::size_t>(std::to_chars(buffer, buffer + sizeof buffer, u).ptr - buffer));
}

void Writer::integer(std::int64_t i) {
    if (!before_value()) return;
    char buffer[24];
    out_.append(buffer, static_cast<std::size_t>(std::to_chars(buffer, buffer + sizeof buffer, i).ptr - buffer));
}

// The type is kept instead of widening to double: 0.1f as a double would need the text
// 0.10000000149011612 to round-trip.
template <class F>
void Writer::floating(F value) {
    if (!before_value()) return;
    if (std::isnan(value)) {
        out_ += "NaN";
    } else if (std::isinf(value)) {
        out_ += value > 0 ? "inf" : "-inf";
    } else {
        char buffer[kFloatTextCapacity];
        out_.append(buffer, write_shortest(value, buffer));
    }
}

void Writer::number(float f) { floating(f); }
void Writer::number(double d) { floating(d); }

void Writer::string(std::string_view s) {
    if (!before_value()) return;
    // A separator may already be in `out_` at this point; that does no harm, as `finish()` gives
    // no text after a failure.
    if (!is_valid_utf8(s)) {
        fail("cannot write a text that is not valid UTF-8");
        return;
    }
    append_debug_quoted(out_, s);
}

namespace {
// ASCII letters, digits and underscores, not starting with a digit: `a1` passes, `1a` and the
// empty name do not.
bool is_identifier(std::string_view name) {
    return !name.empty() &&
           ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z') || name[0] == '_') &&
           name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") ==
               std::string_view::npos;
}
}  // namespace

void Writer::identifier(std::string_view name) {
    if (failed_) return;
    if (!is_identifier(name)) {
        fail(fmt::format("cannot write `{}` as an identifier", name));
        return;
    }
    // Bare, these words would look the same as what `boolean()` and `number()` write, so `true` as
    // an identifier becomes r#true.
    if (name == "true" || name == "false" || name == "inf" || name == "NaN") {
        if (!before_value()) return;
        out_ += "r#";
        out_ += name;
        return;
    }
    if (before_value()) out_ += name;
}

void Writer::none() {
    if (before_value()) out_ += "None";
}

// The container counts as one value of the level around it. The depth is checked before the push,
// so at most `kMaxDepth` levels are open at once.
void Writer::open(Container c, char bracket) {
    if (!before_value()) return;
    if (levels_.size() >= kMaxDepth) {
        fail(fmt::format("cannot write values nested deeper than {} levels", kMaxDepth));
        return;
    }
    out_ += bracket;
    levels_.push_back(Level{c, 0, false});
}

// Refuses a container of another kind, a field name still waiting for its value, a map with an odd
// count (key, value, key is 3 items) and a Some or variant without its one value. Empty lists,
// maps, tuples and records are fine.
void Writer::close(Container c, char bracket) {
    if (failed_) return;
    if (levels_.empty() || levels_.back().container != c || levels_.back().name_pending ||
        (c == Container::Map && levels_.back().items % 2 != 0) || (c == Container::Some && levels_.back().items != 1)) {
        fail("notation writer misuse: unbalanced or incomplete container");
        return;
    }
    out_ += bracket;
    levels_.pop_back();
}

void Writer::begin_some() { begin_variant("Some"); }
void Writer::end_some() { end_variant(); }

// Cannot go through `open()`, because the name has to stand between the separator and the bracket.
// The level holds exactly one value, so several fields need a tuple or record inside: Name((1,2)).
void Writer::begin_variant(std::string_view name) {
    if (failed_) return;
    if (!is_identifier(name)) {
        fail(fmt::format("cannot write `{}` as an identifier", name));
        return;
    }
    if (!before_value()) return;
    if (levels_.size() >= kMaxDepth) {
        fail(fmt::format("cannot write values nested deeper than {} levels", kMaxDepth));
        return;
    }
    out_ += name;
    out_ += '(';
    levels_.push_back(Level{Container::Some, 0, false});
}

void Writer::end_variant() { close(Container::Some, ')'); }
void Writer::begin_list() { open(Container::List, '['); }
void Writer::end_list() { close(Container::List, ']'); }
void Writer::begin_map() { open(Container::Map, '{'); }
void Writer::end_map() { close(Container::Map, '}'); }
void Writer::begin_tuple() { open(Container::Tuple, '('); }
void Writer::end_tuple() { close(Container::Tuple, ')'); }
void Writer::begin_record() { open(Container::Record, '('); }
void Writer::end_record() { close(Container::Record, ')'); }

void Writer::field_name(std::string_view name) {
    if (failed_) return;
    if (levels_.empty() || levels_.back().container != Container::Record || levels_.back().name_pending) {
        fail("notation writer misuse: a field name outside a record or two in a row");
        return;
    }
    if (!is_identifier(name)) {
        fail(fmt::format("cannot write `{}` as a field name", name));
        return;
    }
    Level& top = levels_.back();
    // The comma belongs before the name. `items` counts values already begun, so in (a:1,b:2) it
    // is 0 at `a` and 1 at `b`, and only `b` gets one.
    if (top.items > 0) out_ += ',';
    out_ += name;
    out_ += ':';
    top.name_pending = true;
}

// Callable only on an rvalue, because the text or the error is moved out and the writer is spent
// afterwards.
Result<std::string> Writer::finish() && {
    if (!failed_ && !levels_.empty()) fail("notation writer misuse: unclosed container");
    if (!failed_ && !root_written_) fail("notation writer misuse: nothing written");
    // Qualified, as plain `fail` would name the member function, which returns nothing.
    if (failed_) return lib_utils::fail(std::move(error_));
    return std::move(out_);
}

void to_notation(Writer& w, const Uuid& id) {
    // 32 hex digits and 4 hyphens; the length is passed on explicitly, so no terminator is needed.
    char text[36];
    id.write_hyphenated(text);
    w.string(std::string_view(text, 36));
}

}  // namespace lib_utils::notation
