#pragma once
// `MessageAtom`: one message of a destination or a group, a text or a whole number,
// with its mode `MessageAtomMode` and the operations the editors, views and queries
// use (mode switches, the shown text, search matching, number drafts, sort keys).
//
// Text rules: trimming removes Unicode White_Space at both ends; lower-casing is the
// full Unicode lower-case mapping. An integer text is an optional single "+" or "-"
// and one or more ASCII digits, nothing else, with a value in the signed 64-bit range
// (leading zeros allowed). A number's decimal form has no "+" and no leading zeros.
//
// Stored form: {"mode": "Text" | "Number", "text": "…", "integer": 12 | null}, members
// in that order. Reading: any order, unknown members skipped, "duplicate field `x`",
// every member optional (mode Text, empty text, no integer), the array form [mode,
// text, integer] with trailing values optional. The mode is also read from "text",
// "T", "t", "number", "N", "n" (and as {"N": null}); another name: "unknown variant
// `x`, expected one of `T`, `Text`, `t`, `text`, `N`, `Number`, `n`, `number`".
// `integer` must be a whole number in the signed 64-bit range. A bare string is not
// an atom.
// Debug forms: the mode as `Text` or `Integer`; "MessageAtom { mode: Text, text: \"…\",
// integer: None }".

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "lib_i18n/message_id.hpp"
#include "lib_utils/stored.hpp"

namespace lib_utils::json {
class Value;
class Writer;
}  // namespace lib_utils::json

namespace lib_model::dest_dict::model {

enum class MessageAtomMode : std::uint8_t {
    Text,
    // The message is a whole number (stored as "Number").
    Integer,
};

// Why a typed number was refused.
enum class IntegerDraftError : std::uint8_t {
    Invalid,     // not an integer text
    OutOfRange,  // an integer text outside the signed 64-bit range
};

// "message-number-invalid" or "message-number-out-of-range".
lib_i18n::MessageId message_id(IntegerDraftError error);

// No number (an empty or blank draft), a number, or why the draft is refused.
using IntegerDraft = std::expected<std::optional<std::int64_t>, IntegerDraftError>;

struct MessageAtom {
    MessageAtomMode mode = MessageAtomMode::Text;
    // Text mode: the message. Number mode: the fallback shown while no number is set.
    std::string text;
    // Number mode: the message (absent: no number set).
    std::optional<std::int64_t> integer;

    // Switches to `new_mode`; false (and nothing changed) when the atom has it already.
    // Text to number: the trimmed text's one number (the whole text as an integer
    // text, else the only signed digit run in range), written back as its decimal
    // form; no number (or several) clears both fields. Number to text: the text is the
    // number's decimal form, or empty.
    bool switch_mode(MessageAtomMode new_mode);

    // The message as shown: the number's decimal form, else the trimmed text, absent
    // when that is empty.
    [[nodiscard]] std::optional<std::string> main_message() const;

    // Whether the atom matches a search query: an empty (trimmed) query matches all; a
    // number matches an integer text of the same value only; otherwise the lower-cased
    // text contains the lower-cased trimmed query.
    [[nodiscard]] bool matches_find(std::string_view query) const;

    // Reads a number the user typed (trimmed): empty gives no number; the first
    // problem from the left decides between Invalid and OutOfRange.
    [[nodiscard]] static IntegerDraft parse_integer_draft(std::string_view text);

    // The key that orders atoms when compared byte by byte: numbers before texts,
    // numbers by value (then without a number), then by the lower-cased trimmed text.
    // "1|text", "0|1|text" (number mode, no number), "0|0|D|text" with D = n + 2^63 in
    // 20 decimal digits.
    [[nodiscard]] std::string sort_key() const;
    // Appends the same key to `out`.
    void append_sort_key(std::string& out) const;

    bool operator==(const MessageAtom&) const = default;
};

// A number's decimal form ("-5", "0", "12").
std::string decimal_text(std::int64_t n);

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, MessageAtomMode& out);
void to_json(lib_utils::json::Writer& w, MessageAtomMode mode);
std::string debug_text(MessageAtomMode mode);

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, MessageAtom& out);
void to_json(lib_utils::json::Writer& w, const MessageAtom& atom);
std::string debug_text(const MessageAtom& atom);

}  // namespace lib_model::dest_dict::model
