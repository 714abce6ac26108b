/*
 * Turns notation text into a tree of `Value` objects. `parse` runs a `Parser` whose `document`
 * checks the encoding, reads one value and refuses anything left over. `value` picks a reader from
 * the next characters, and the bracket readers call it again for their contents through
 * `sequence`. The readers share the cursor `pos_`: each one starts on the first character of its
 * construct and, on success, leaves the cursor just behind it. The first error ends the parse and
 * carries the line and column it refers to.
 */
#include "lib_utils/notation/parse.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "lib_utils/float_text.hpp"
#include "lib_utils/text.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_utils::notation {
namespace {

bool is_ident_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_ident_char(char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A recursive-descent reader. Every error is returned up the call chain; recursion
// is bounded by `kMaxDepth`.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    ReadResult<Value> document() {
        // Checking the encoding first lets the later code take a character's length from its lead
        // byte alone. The cursor moves to the end of the valid prefix so that the error points at
        // the first bad byte.
        if (std::size_t valid = valid_utf8_prefix(text_); valid != text_.size()) {
            pos_ = valid;
            return error("the text is not valid UTF-8");
        }
        if (auto s = skip_space(); !s) return std::unexpected(s.error());
        auto v = value(0);
        if (!v) return v;
        if (auto s = skip_space(); !s) return std::unexpected(s.error());
        // `value` stops right after its own text, so a second value such as the 2 in `1 2` is
        // caught only here.
        if (pos_ < text_.size()) return error("trailing characters");
        return v;
    }

private:
    using Status = ReadResult<void>;

    bool at_end() const { return pos_ >= text_.size(); }
    // Past the end this gives a zero byte, which lets callers look ahead without a bounds check. A
    // zero byte can also occur in the text itself, so loops that must tell the two apart ask
    // `at_end()`.
    char peek(std::size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }

    Position position_of(std::size_t offset) const {
        std::uint32_t line = 1;
        std::size_t line_start = 0;
        for (std::size_t i = 0; i < offset && i < text_.size(); ++i) {
            if (text_[i] == '\n') {
                ++line;
                line_start = i + 1;
            }
        }
        return Position{line, static_cast<std::uint32_t>(offset - line_start + 1)};
    }
    // `line_` and `line_start_` describe the text before `counted_`, which only moves forward. A
    // request behind that point is counted afresh and leaves the three fields alone.
    Position here() {
        // Positions are mostly asked for in increasing order: count lines incrementally.
        if (pos_ < counted_) return position_of(pos_);
        while (counted_ < pos_ && counted_ < text_.size()) {
            if (text_[counted_] == '\n') {
                ++line_;
                line_start_ = counted_ + 1;
            }
            ++counted_;
        }
        return Position{line_, static_cast<std::uint32_t>(pos_ - line_start_ + 1)};
    }

    // Returns the bare `std::unexpected`, so the same helper serves functions with different
    // result types.
    std::unexpected<ReadError> error(std::string message) const {
        return stored::read_error(std::move(message), position_of(pos_));
    }
    std::unexpected<ReadError> error_at(std::size_t offset, std::string message) const {
        return stored::read_error(std::move(message), position_of(offset));
    }

    // Describes the character at the current position for "expected ..., found ...".
    std::string found() const {
        if (at_end()) return "the end of the text";
        const char c = peek();
        // Control characters are shown by number, a line break as U+000A, so that they do not
        // break up the message.
        if (static_cast<unsigned char>(c) < 0x20) return fmt::format("character U+{:04X}", static_cast<unsigned>(c));
        // The lead byte gives the length of the UTF-8 sequence, so that a character of several
        // bytes is quoted whole.
        std::size_t length = 1;
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0xF0) length = 4;
        else if (u >= 0xE0) length = 3;
        else if (u >= 0xC0) length = 2;
        return fmt::format("`{}`", text_.substr(pos_, length));
    }

    // Skips white space and comments and succeeds if there is nothing to skip. The one failure is
    // a block comment that never closes.
    Status skip_space() {
        while (!at_end()) {
            const char c = peek();
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++pos_;
            } else if (c == '/' && peek(1) == '/') {
                while (!at_end() && peek() != '\n') ++pos_;
            } else if (c == '/' && peek(1) == '*') {
                const std::size_t start = pos_;
                pos_ += 2;
                int depth = 1;
                while (depth > 0) {
                    // Reported at the outermost opening mark, since the end of the text would not
                    // show which comment is open.
                    if (at_end()) return error_at(start, "unterminated block comment");
                    if (peek() == '/' && peek(1) == '*') {
                        ++depth;
                        pos_ += 2;
                    } else if (peek() == '*' && peek(1) == '/') {
                        --depth;
                        pos_ += 2;
                    } else {
                        ++pos_;
                    }
                }
            } else {
                break;
            }
        }
        return {};
    }

    // Expects the cursor on the value's first character, with white space already skipped. `depth`
    // is the number of brackets around the value: in `[[1]]` the outer list has 0, the inner list
    // 1 and the number 2.
    ReadResult<Value> value(std::uint32_t depth) {
        if (at_end()) return error("unexpected end of the text, expected a value");
        // Taken before anything is consumed, so the value carries the position of its first
        // character.
        const Position at = here();
        const char c = peek();
        if (c == '"') {
            auto s = quoted_string();
            if (!s) return std::unexpected(s.error());
            return Value::string(std::move(*s), at);
        }
        if (c == '\'') return character(at);
        // Must come before the name test, because r is also a letter. `r"` , `r#"` and `r##` start
        // a raw text, while `r#name` falls through to `named` as a raw identifier.
        if (c == 'r' && (peek(1) == '"' || (peek(1) == '#' && (peek(2) == '"' || peek(2) == '#')))) {
            auto s = raw_string();
            if (!s) return std::unexpected(s.error());
            return Value::string(std::move(*s), at);
        }
        if (is_digit(c) || c == '-' || c == '+') return number(at);
        if (c == '[') return list(at, depth);
        if (c == '{') return map(at, depth);
        if (c == '(') return parenthesised(at, "", depth);
        if (is_ident_start(c)) return named(at, depth);
        return error(fmt::format("expected a value, found {}", found()));
    }

    // A name starts with a letter or "_" (a digit may follow), so every name read can be
    // written again.
    ReadResult<std::string> identifier() {
        if (peek() == 'r' && peek(1) == '#' && is_ident_start(peek(2))) pos_ += 2;  // raw identifier r#name
        const std::size_t start = pos_;
        if (at_end() || !is_ident_start(peek())) return error(fmt::format("expected a name, found {}", found()));
        while (!at_end() && is_ident_char(peek())) ++pos_;
        return std::string(text_.substr(start, pos_ - start));
    }

    // An identifier alone (true, false, inf, NaN, a variant, None) or followed by a
    // parenthesised tuple or record (Some(x), Name(...)).
    ReadResult<Value> named(Position at, std::uint32_t depth) {
        // Remembered before `identifier` drops the prefix: `r#true` is the plain name true, not
        // the boolean.
        const bool raw = peek() == 'r' && peek(1) == '#';
        auto name = identifier();
        if (!name) return std::unexpected(name.error());
        if (!raw) {
            if (*name == "true") return Value::boolean(true, at);
            if (*name == "false") return Value::boolean(false, at);
            if (*name == "inf") return Value::floating(std::numeric_limits<double>::infinity(), at);
            if (*name == "NaN") return Value::floating(std::numeric_limits<double>::quiet_NaN(), at);
        }
        // White space may stand between a name and its bracket, as in `Some (5)`. If no bracket
        // follows, the cursor returns to the end of the name and the caller skips the space
        // itself.
        const std::size_t after = pos_;
        if (auto s = skip_space(); !s) return std::unexpected(s.error());
        if (peek() == '(') return parenthesised(at, std::move(*name), depth);
        pos_ = after;
        return Value::identifier(std::move(*name), at);
    }

    // Called by the bracket readers before they consume their opening character. Since each nested
    // value gets `depth + 1`, this caps the call stack however deeply the text is nested.
    Status enter(std::uint32_t depth) {
        if (depth >= kMaxDepth) return error("recursion limit exceeded");
        return {};
    }

    // "(" then either `name: value, ...` (a record) or `value, ...` (a tuple).
    ReadResult<Value> parenthesised(Position at, std::string name, std::uint32_t depth) {
        if (auto s = enter(depth); !s) return std::unexpected(s.error());
        ++pos_;  // (
        if (auto s = skip_space(); !s) return std::unexpected(s.error());
        // The first item decides for the whole bracket. In `(a:1, 2)` the 2 then fails as a field
        // name, and in `(1, a:2)` the colon fails where a comma is expected. An empty `()` has no
        // field and becomes a tuple without elements.
        if (looks_like_field()) return record(at, std::move(name), depth);
        Value::Elements elements;
        auto s = sequence(')', [&]() -> Status {
            auto v = value(depth + 1);
            if (!v) return std::unexpected(v.error());
            elements.push_back(std::move(*v));
            return {};
        });
        if (!s) return std::unexpected(s.error());
        return Value::tuple(std::move(name), std::move(elements), at);
    }

    // An identifier followed by ':' (and not '::').
    bool looks_like_field() {
        const std::size_t start = pos_;
        std::size_t p = pos_;
        if (text_.substr(p, 2) == "r#") p += 2;
        if (p >= text_.size() || !is_ident_start(text_[p])) return false;
        while (p < text_.size() && is_ident_char(text_[p])) ++p;
        pos_ = p;
        const bool ok = skip_space().has_value() && peek() == ':' && peek(1) != ':';
        pos_ = start;
        return ok;
    }

    // Starts on the first field, as the opening bracket is already consumed. Fields are kept in
    // text order, and a repeated name is stored again rather than refused.
    ReadResult<Value> record(Position at, std::string name, std::uint32_t depth) {
        Value::Fields fields;
        auto s = sequence(')', [&]() -> Status {
            const Position name_at = here();
            auto field_name = identifier();
            if (!field_name) return std::unexpected(field_name.error());
            if (auto sp = skip_space(); !sp) return sp;
            if (peek() != ':') return error(fmt::format("expected `:` after the field name, found {}", found()));
            ++pos_;
            if (auto sp = skip_space(); !sp) return sp;
            auto v = value(depth + 1);
            if (!v) return std::unexpected(v.error());
            fields.push_back(Field{std::move(*field_name), std::move(*v), name_at});
            return {};
        });
        if (!s) return std::unexpected(s.error());
        return Value::record(std::move(name), std::move(fields), at);
    }

    ReadResult<Value> list(Position at, std::uint32_t depth) {
        if (auto s = enter(depth); !s) return std::unexpected(s.error());
        ++pos_;  // [
        Value::Elements elements;
        auto s = sequence(']', [&]() -> Status {
            auto v = value(depth + 1);
            if (!v) return std::unexpected(v.error());
            elements.push_back(std::move(*v));
            return {};
        });
        if (!s) return std::unexpected(s.error());
        return Value::list(std::move(elements), at);
    }

    ReadResult<Value> map(Position at, std::uint32_t depth) {
        if (auto s = enter(depth); !s) return std::unexpected(s.error());
        ++pos_;  // {
        Value::Entries entries;
        auto s = sequence('}', [&]() -> Status {
            // A key can be a value of whatever kind, even a list or a record, so it is read at the
            // nested depth too. Entries keep their text order, with repeated keys included.
            auto key = value(depth + 1);
            if (!key) return std::unexpected(key.error());
            if (auto sp = skip_space(); !sp) return sp;
            if (peek() != ':') return error(fmt::format("expected `:` after a map key, found {}", found()));
            ++pos_;
            if (auto sp = skip_space(); !sp) return sp;
            auto v = value(depth + 1);
            if (!v) return std::unexpected(v.error());
            entries.push_back(Entry{std::move(*key), std::move(*v)});
            return {};
        });
        if (!s) return std::unexpected(s.error());
        return Value::map(std::move(entries), at);
    }

    // Items separated by commas up to `close`; a trailing comma is allowed.
    template <class Item>
    Status sequence(char close, Item&& item) {
        while (true) {
            if (auto s = skip_space(); !s) return s;
            // Tested before each item, which accepts both an empty sequence and a trailing comma:
            // `[]` and `[1,]` end here. In `[,]` the comma reaches `item`, which rejects it.
            if (peek() == close) {
                ++pos_;
                return {};
            }
            if (at_end()) return error(fmt::format("unexpected end of the text, expected `{}`", close));
            if (auto s = item(); !s) return s;
            if (auto s = skip_space(); !s) return s;
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            if (peek() == close) {
                ++pos_;
                return {};
            }
            if (at_end()) return error(fmt::format("unexpected end of the text, expected `,` or `{}`", close));
            return error(fmt::format("expected `,` or `{}`, found {}", close, found()));
        }
    }

    // Reads an optional sign, then inf, NaN, a prefixed integer or a decimal. The sign is kept
    // apart from the digits and applied at the end; `start` includes it, so error messages quote
    // the full number.
    ReadResult<Value> number(Position at) {
        const std::size_t start = pos_;
        bool negative = false;
        if (peek() == '-' || peek() == '+') {
            negative = peek() == '-';
            ++pos_;
        }
        // The character after the word is checked so that `-info` is not read as -inf followed by
        // stray letters.
        if (peek() == 'i' && text_.substr(pos_, 3) == "inf" && !is_ident_char(peek(3))) {
            pos_ += 3;
            const double inf = std::numeric_limits<double>::infinity();
            return Value::floating(negative ? -inf : inf, at);
        }
        if (peek() == 'N' && text_.substr(pos_, 3) == "NaN" && !is_ident_char(peek(3))) {
            pos_ += 3;
            return Value::floating(std::numeric_limits<double>::quiet_NaN(), at);
        }
        if (!is_digit(peek())) return error(fmt::format("expected a number, found {}", found()));
        // Prefixed integers: 0x.., 0o.., 0b...
        if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'o' || peek(1) == 'b')) {
            const int base = peek(1) == 'x' ? 16 : peek(1) == 'o' ? 8 : 2;
            pos_ += 2;
            std::string digits;
            // Hex digits are collected whatever the base, so that a wrong digit stays part of the
            // quoted number. `0b12` collects "12", the conversion in base 2 stops at the 2, and
            // the message names `0b12` in full.
            while (!at_end() && (lib_utils::text::hex_digit_value(peek()) >= 0 || peek() == '_')) {
                if (peek() != '_') digits += peek();
                ++pos_;
            }
            std::uint64_t u = 0;
            const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), u, base);
            // Must be tested before the range: on overflow `from_chars` still moves past the
            // matching digits, so an unread rest means a bad digit and not a large number.
            if (digits.empty() || r.ptr != digits.data() + digits.size()) {
                return error_at(start, fmt::format("invalid number `{}`", text_.substr(start, pos_ - start)));
            }
            if (r.ec != std::errc()) {
                return error_at(start, fmt::format("integer `{}` is out of range", text_.substr(start, pos_ - start)));
            }
            return integer_value(negative, u, start, at);
        }
        std::string digits;
        bool is_float = false;
        // Underscores are dropped while copying, so `1_800` becomes "1800", the form the
        // conversions accept.
        auto take_digits = [&] {
            while (!at_end() && (is_digit(peek()) || peek() == '_')) {
                if (peek() != '_') digits += peek();
                ++pos_;
            }
        };
        take_digits();
        // The point counts only with a digit behind it. `1.` leaves the point unread, and the
        // check for leftover characters below rejects it.
        if (peek() == '.' && is_digit(peek(1))) {
            is_float = true;
            digits += '.';
            ++pos_;
            take_digits();
        }
        if (peek() == 'e' || peek() == 'E') {
            is_float = true;
            digits += 'e';
            ++pos_;
            if (peek() == '-' || peek() == '+') {
                digits += peek();
                ++pos_;
            }
            if (!is_digit(peek())) {
                return error_at(start, fmt::format("invalid number `{}`", text_.substr(start, pos_ - start)));
            }
            take_digits();
        }
        // A number must not run straight into a name or another point. The rest is consumed first,
        // so that `12ab` or `1.2.3` is quoted whole in the error.
        if (is_ident_char(peek()) || peek() == '.') {
            while (!at_end() && (is_ident_char(peek()) || peek() == '.')) ++pos_;
            return error_at(start, fmt::format("invalid number `{}`", text_.substr(start, pos_ - start)));
        }
        if (!is_float) {
            std::uint64_t u = 0;
            const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), u);
            // 18446744073709551615 still fits and stays an integer; one more overflows and goes on
            // to the float conversion below.
            if (r.ec == std::errc()) return integer_value(negative, u, start, at);
            // Beyond 64 bits: kept as a float, as JSON keeps it.
        }
        // Too small reads as zero, too large is out of range (as in JSON).
        double d = 0;
        const std::errc read = read_decimal(digits, d);
        if (read == std::errc::result_out_of_range) {
            return error_at(start, fmt::format("number `{}` is out of range", text_.substr(start, pos_ - start)));
        }
        if (read != std::errc()) {
            return error_at(start, fmt::format("invalid number `{}`", text_.substr(start, pos_ - start)));
        }
        // Negating the finished double keeps the sign of zero: `-0.0` gives negative zero, whereas
        // the integer `-0` becomes plain 0.
        return Value::floating(negative ? -d : d, at);
    }

    // Combines sign and magnitude. Non-negative numbers and -0 become unsigned integers, so signed
    // ones are always below zero.
    ReadResult<Value> integer_value(bool negative, std::uint64_t u, std::size_t start, Position at) {
        if (!negative) return Value::unsigned_integer(u, at);
        if (u == 0) return Value::unsigned_integer(0, at);
        (void)start;
        // The negative range reaches one further than the positive one: a magnitude of
        // 9223372036854775808 is still accepted, as the smallest 64-bit integer.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
            // Beyond 64 bits: kept as a float, as JSON keeps it.
            return Value::floating(-static_cast<double>(u), at);
        }
        // Subtracting in unsigned arithmetic wraps without overflow. For `-3`, 0 - 3 is 2^64 - 3,
        // which converts to -3; negating a signed value instead would overflow for the smallest
        // integer.
        return Value::signed_integer(static_cast<std::int64_t>(0 - u), at);
    }

    // One escape after the backslash, appended to `out`.
    Status escape(std::string& out) {
        // The caller has already consumed the backslash, so errors point one back, at the start of
        // the escape.
        const std::size_t start = pos_ - 1;
        if (at_end()) return error("unexpected end of the text in an escape");
        const char c = peek();
        ++pos_;
        switch (c) {
        case '"': out += '"'; return {};
        case '\'': out += '\''; return {};
        case '\\': out += '\\'; return {};
        case '/': out += '/'; return {};
        case 'n': out += '\n'; return {};
        case 'r': out += '\r'; return {};
        case 't': out += '\t'; return {};
        case 'b': out += '\b'; return {};
        case 'f': out += '\f'; return {};
        case '0': out += '\0'; return {};
        case 'u': break;
        default: return error_at(start, fmt::format("invalid escape `\\{}`", c));
        }
        std::uint32_t cp = 0;
        if (peek() == '{') {
            // \u{1F600}
            ++pos_;
            int count = 0;
            // Up to seven digits are read although six are allowed; the seventh is how the check
            // below notices an overlong escape. Seven hex digits are 28 bits, so `cp` cannot
            // overflow.
            while (!at_end() && peek() != '}' && count < 7) {
                const int h = lib_utils::text::hex_digit_value(peek());
                if (h < 0) return error_at(start, "invalid unicode escape");
                cp = cp * 16 + static_cast<std::uint32_t>(h);
                ++pos_;
                ++count;
            }
            if (peek() != '}' || count == 0 || count > 6) return error_at(start, "invalid unicode escape");
            ++pos_;
        } else {
            auto four = [&]() -> ReadResult<std::uint32_t> {
                std::uint32_t v = 0;
                for (int i = 0; i < 4; ++i) {
                    const int h = lib_utils::text::hex_digit_value(peek());
                    if (h < 0) return error_at(start, "invalid unicode escape");
                    v = v * 16 + static_cast<std::uint32_t>(h);
                    ++pos_;
                }
                return v;
            };
            auto first = four();
            if (!first) return std::unexpected(first.error());
            cp = *first;
            if (cp >= 0xD800 && cp <= 0xDBFF && peek() == '\\' && peek(1) == 'u') {
                pos_ += 2;
                auto second = four();
                if (!second) return std::unexpected(second.error());
                if (*second < 0xDC00 || *second > 0xDFFF) return error_at(start, "invalid unicode escape");
                cp = 0x10000 + ((cp - 0xD800) << 10) + (*second - 0xDC00);
            }
        }
        // A half without its partner ends up here, in either notation, as do numbers beyond the
        // Unicode range; neither has a valid UTF-8 form.
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return error_at(start, "invalid unicode escape");
        append_utf8(out, static_cast<char32_t>(cp));
        return {};
    }

    // Copies byte by byte, which keeps longer characters intact because no byte of a multi-byte
    // UTF-8 sequence equals a quote or backslash. Line breaks are taken as they stand.
    ReadResult<std::string> quoted_string() {
        const std::size_t start = pos_;
        ++pos_;  // "
        std::string out;
        while (true) {
            if (at_end()) return error_at(start, "unterminated string");
            const char c = peek();
            ++pos_;
            if (c == '"') return out;
            if (c == '\\') {
                if (auto s = escape(out); !s) return std::unexpected(s.error());
            } else {
                out += c;
            }
        }
    }

    // r"..." or r#"..."# (any number of #), without escapes.
    ReadResult<std::string> raw_string() {
        const std::size_t start = pos_;
        ++pos_;  // r
        std::size_t hashes = 0;
        while (peek() == '#') {
            ++hashes;
            ++pos_;
        }
        if (peek() != '"') return error(fmt::format("expected `\"`, found {}", found()));
        ++pos_;
        // The end mark is a quote followed by as many hashes as the opening had. For `r#"say
        // "hi""#` it is `"#`, so the inner quotes do not end the text and the result is say "hi".
        std::string closing(hashes + 1, '#');
        closing[0] = '"';
        const std::size_t end = text_.find(closing, pos_);
        if (end == std::string_view::npos) return error_at(start, "unterminated raw string");
        std::string out(text_.substr(pos_, end - pos_));
        pos_ = end + closing.size();
        return out;
    }

    // 'c': one character, read as a text.
    ReadResult<Value> character(Position at) {
        const std::size_t start = pos_;
        ++pos_;  // '
        std::string out;
        if (peek() == '\\') {
            ++pos_;
            if (auto s = escape(out); !s) return std::unexpected(s.error());
        } else {
            const auto u = static_cast<unsigned char>(peek());
            const std::size_t length = u >= 0xF0 ? 4 : u >= 0xE0 ? 3 : u >= 0xC0 ? 2 : 1;
            // Rejects the empty `''` and a quote at the end of the text, before a character is
            // taken.
            if (at_end() || peek() == '\'') return error_at(start, "invalid character literal");
            out = std::string(text_.substr(pos_, length));
            pos_ += length;
        }
        // Anything but the closing quote here means more than one character, as in `'ab'`, or a
        // missing end.
        if (peek() != '\'') return error_at(start, "invalid character literal");
        ++pos_;
        return Value::string(std::move(out), at);
    }

    // A view only: the caller's text must outlive the parser. Names and texts are copied into the
    // values as strings.
    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t counted_ = 0;
    std::uint32_t line_ = 1;
    std::size_t line_start_ = 0;
};

}  // namespace

ReadResult<Value> parse(std::string_view text) { return Parser(text).document(); }

}  // namespace lib_utils::notation
