/*
 * Implements the message value that is either text or a signed 64-bit number: parsing, mode
 * switches, searching, ordering and storage. `parse_integer_text` is the single judge of what
 * counts as a number; typed drafts, search queries and the text-to-number switch trim their input
 * first and then rely on it. `mode` picks the field that counts, but in number mode without a
 * number the text still serves as the shown, searched and sorted value.
 */
#include "lib_model/dest_dict/message_atom.hpp"

#include <array>
#include <iterator>
#include <limits>
#include <vector>

#include <fmt/core.h>

#include "lib_i18n/text_utils.hpp"
#include "lib_utils/json.hpp"
#include "lib_utils/stored_debug.hpp"
#include "lib_utils/text.hpp"

namespace lib_model::dest_dict::model {
namespace json = lib_utils::json;
namespace stored = lib_utils::stored;

namespace {

using lib_utils::text::trim_white_space;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads an integer text (no trimming): an optional sign, then digits only. The first
// problem from the left decides: a non-digit is Invalid, leaving the range OutOfRange.
std::expected<std::int64_t, IntegerDraftError> parse_integer_text(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::unexpected(IntegerDraftError::Invalid);
    // Accumulated towards the sign, so the smallest value fits.
    std::int64_t value = 0;
    // Stops at the first problem, so a run of twenty nines followed by "x" is OutOfRange, not
    // Invalid.
    for (char c : text) {
        if (!is_digit(c)) return std::unexpected(IntegerDraftError::Invalid);
        const int digit = c - '0';
        if (negative) {
            // Tests before multiplying, since signed overflow is undefined. With value
            // -922337203685477580, digit 8 gives the limit -922337203685477580 and passes,
            // reaching the minimum exactly; digit 9 gives -922337203685477579 and is refused.
            if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10) {
                return std::unexpected(IntegerDraftError::OutOfRange);
            }
            value = value * 10 - digit;
        } else {
            if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) {
                return std::unexpected(IntegerDraftError::OutOfRange);
            }
            value = value * 10 + digit;
        }
    }
    return value;
}

// The one number a trimmed text holds: the whole text as an integer text, otherwise
// the only signed digit run within range (none, or several, give no number).
std::optional<std::int64_t> single_number_in(std::string_view t) {
    if (t.empty()) return std::nullopt;
    if (auto whole = parse_integer_text(t)) return *whole;
    std::optional<std::int64_t> found;
    std::size_t tokens = 0;
    std::size_t i = 0;
    while (i < t.size()) {
        std::size_t start = i;
        // A sign belongs to the number only when a digit follows directly: "a - 5" gives 5, while
        // "10-20" gives 10 and -20, hence no single number.
        if ((t[i] == '+' || t[i] == '-') && i + 1 < t.size() && is_digit(t[i + 1])) {
            ++i;
        } else if (!is_digit(t[i])) {
            ++i;
            continue;
        }
        while (i < t.size() && is_digit(t[i])) ++i;
        // A run out of range is not counted, so it does not spoil another number in the same text.
        if (auto value = parse_integer_text(t.substr(start, i - start))) {
            found = *value;
            ++tokens;
        }
    }
    // Occurrences are counted, not distinct values: "7 7" gives no number.
    if (tokens != 1) return std::nullopt;
    return found;
}

// Accepted names, in the order an unknown name's error lists them; the first four
// are text mode.
constexpr std::array<std::string_view, 8> kModeNamesRead{"T", "Text", "t", "text", "N", "Number", "n", "number"};

// One field list serves reading, writing and debug text, so a change here affects all three.
constexpr stored::Record kMessageAtom{"MessageAtom", [](auto& f, auto& a) {
    f("mode", a.mode, stored::kDefault);
    f("text", a.text, stored::kDefault);
    f("integer", a.integer, stored::kDefault);
}};

}  // namespace

lib_i18n::MessageId message_id(IntegerDraftError error) {
    switch (error) {
        case IntegerDraftError::Invalid: return "message-number-invalid";
        case IntegerDraftError::OutOfRange: return "message-number-out-of-range";
    }
    return "message-number-invalid";
}

std::string decimal_text(std::int64_t n) { return fmt::format("{}", n); }

bool MessageAtom::switch_mode(MessageAtomMode new_mode) {
    if (new_mode == mode) return false;
    if (new_mode == MessageAtomMode::Integer) {
        // The number must be taken before `text` is overwritten. "Track 007" becomes integer 7
        // with text "7"; "3 of 4" leaves no number and an empty text, so the old wording is lost.
        integer = single_number_in(trim_white_space(text));
        text = integer ? decimal_text(*integer) : std::string();
    } else {
        // The text is built before the number is reset. Without a number, any fallback text is
        // cleared too.
        text = integer ? decimal_text(*integer) : std::string();
        integer.reset();
    }
    mode = new_mode;
    return true;
}

std::optional<std::string> MessageAtom::main_message() const {
    if (mode == MessageAtomMode::Integer && integer) return decimal_text(*integer);
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

bool MessageAtom::matches_find(std::string_view query) const {
    const std::string_view q = trim_white_space(query);
    if (q.empty()) return true;
    if (mode == MessageAtomMode::Integer && integer) {
        // Compares values, not digits: "+7" and "007" find 7, but "1" does not find 12, and a
        // query that is no integer finds nothing.
        const auto value = parse_integer_text(q);
        return value && *value == *integer;
    }
    return lib_i18n::text_utils::to_lowercase(text).find(lib_i18n::text_utils::to_lowercase(q)) !=
           std::string::npos;
}

IntegerDraft MessageAtom::parse_integer_draft(std::string_view text) {
    const std::string_view d = trim_white_space(text);
    // Blank input is a success holding an empty optional, which callers must tell apart from the
    // error case.
    if (d.empty()) return std::optional<std::int64_t>();
    auto value = parse_integer_text(d);
    if (!value) return std::unexpected(value.error());
    return std::optional<std::int64_t>(*value);
}

std::string MessageAtom::sort_key() const {
    std::string key;
    append_sort_key(key);
    return key;
}

// Appends without clearing `out`, so the key can follow other parts of a compound key.
void MessageAtom::append_sort_key(std::string& out) const {
    if (mode == MessageAtomMode::Text) {
        out += "1|";
    } else if (!integer) {
        out += "0|1|";
    } else {
        // n + 2^63 without overflow: flipping the sign bit of the two's complement value.
        const std::uint64_t offset = static_cast<std::uint64_t>(*integer) ^ (std::uint64_t{1} << 63);
        // The offset keeps negative numbers in order, and the padding to 20 digits, the longest an
        // unsigned 64-bit value needs, makes byte order equal numeric order: -1 gives
        // 09223372036854775807 and 0 gives 09223372036854775808.
        fmt::format_to(std::back_inserter(out), "0|0|{:020}|", offset);
    }
    out += lib_i18n::text_utils::to_lowercase(trim_white_space(text));
}

json::ReadStatus from_json(const json::Value& v, MessageAtomMode& out) {
    auto variant = json::read_variant(v, kModeNamesRead);
    if (!variant) return std::unexpected(std::move(variant).error());
    // `out` is assigned only after this check, so a failed read leaves it unchanged.
    if (auto s = variant->unit(); !s) return s;
    // Depends on the four text names coming first in `kModeNamesRead`.
    out = variant->index < 4 ? MessageAtomMode::Text : MessageAtomMode::Integer;
    return {};
}

void to_json(json::Writer& w, MessageAtomMode mode) { w.string(mode == MessageAtomMode::Text ? "Text" : "Number"); }

std::string debug_text(MessageAtomMode mode) { return mode == MessageAtomMode::Text ? "Text" : "Integer"; }

json::ReadStatus from_json(const json::Value& v, MessageAtom& out) { return json::read_record(v, kMessageAtom, out); }

void to_json(json::Writer& w, const MessageAtom& atom) { json::write_record(w, kMessageAtom, atom); }

std::string debug_text(const MessageAtom& atom) { return stored::debug_record(kMessageAtom, atom); }

}  // namespace lib_model::dest_dict::model
