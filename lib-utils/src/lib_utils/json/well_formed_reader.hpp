#pragma once
// Inside the JSON layer only (parse.cpp, unread.cpp): our own reader of well-formed
// texts, the first and fastest way a text is parsed.
//
// It walks the text once and hands each value to the document builder exactly as the
// general reader would (same calls, made with the stream at the same place, so every
// value gets the same position), reading strings into the arena through the text
// stream. It knows only what well-formed texts hold: anything else (a syntax error, a
// \u escape, a number out of range, a control character, text that is not UTF-8, nesting
// beyond the cap) makes it give up, and the general reader reads the text again and
// either accepts it or names the fault.

#include <cstddef>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>

#include "lib_utils/json/number_text.hpp"
#include "lib_utils/json/string_bytes.hpp"
#include "lib_utils/json/text_stream.hpp"

namespace lib_utils::json::detail {

template <class Builder>
class WellFormedReader {
public:
    WellFormedReader(std::string_view text, TextStream& stream, Builder& builder)
        : end_(text.data() + text.size()), s_(stream), b_(builder) {}

    // Whether the whole text was read (one value, white space around it).
    bool read() {
        skip_space();
        if (!value()) return false;
        skip_space();
        return s_.src_ == end_;
    }

    // Whether one value was read from the read position on (which is its first
    // character); the stream is left just after it.
    bool read_value() { return value(); }

private:
    char peek() const { return s_.src_ == end_ ? '\0' : *s_.src_; }

    void skip_space() {
        const char* p = s_.src_;
        while (p < end_ && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
        s_.src_ = p;
    }

    bool value() {
        switch (peek()) {
        case '{': return object();
        case '[': return array();
        case '"': return string(false);
        case 't': return literal("true") && b_.Bool(true);
        case 'f': return literal("false") && b_.Bool(false);
        case 'n': return literal("null") && b_.Null();
        default: return number();
        }
    }

    bool literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - s_.src_) < word.size() || std::string_view(s_.src_, word.size()) != word) {
            return false;
        }
        s_.src_ += word.size();
        return true;
    }

    bool object() {
        ++s_.src_;
        if (!b_.StartObject()) return false;
        skip_space();
        if (peek() == '}') {
            ++s_.src_;
            return b_.EndObject(0);
        }
        for (;;) {
            if (peek() != '"' || !string(true)) return false;
            skip_space();
            if (peek() != ':') return false;
            ++s_.src_;
            skip_space();
            if (!value()) return false;
            skip_space();
            const char c = peek();
            ++s_.src_;
            if (c == ',') {
                skip_space();
                continue;
            }
            if (c == '}') return b_.EndObject(0);
            return false;
        }
    }

    bool array() {
        ++s_.src_;
        // The builder may take a leading run of bytes straight from the text.
        if (!b_.StartArray()) return false;
        skip_space();
        if (peek() == ']') {
            ++s_.src_;
            return b_.EndArray(0);
        }
        for (;;) {
            if (!value()) return false;
            skip_space();
            const char c = peek();
            ++s_.src_;
            if (c == ',') {
                skip_space();
                continue;
            }
            if (c == ']') return b_.EndArray(0);
            return false;
        }
    }

    // Where the plain ASCII run that starts at `p` ends (a quote, a backslash, a
    // control character, a non-ASCII byte or the end of the text).
    const char* plain_ascii_end(const char* p) const {
        constexpr std::uint64_t kHigh = 0x8080808080808080ull;
        while (end_ - p >= 8) {
            std::uint64_t chunk;
            std::memcpy(&chunk, p, 8);
            const std::uint64_t stop = special_bytes(chunk) | (chunk & kHigh);
            if (stop != 0) return p + std::countr_zero(stop) / 8;
            p += 8;
        }
        while (p < end_) {
            const auto c = static_cast<unsigned char>(*p);
            if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') break;
            ++p;
        }
        return p;
    }

    bool string(bool key) {
        if (key) {
            // Most keys are plain and were met before: no need to copy them again.
            const char* start = s_.src_ + 1;
            const char* close = plain_ascii_end(start);
            if (close < end_ && *close == '"') {
                if (const std::uint32_t* stored = b_.known_key(start, static_cast<std::size_t>(close - start))) {
                    s_.src_ = close + 1;
                    return b_.KnownKey(stored);
                }
            }
        }
        ++s_.src_;
        char* head = s_.PutBegin();
        for (;;) {
            s_.copy_plain_run();
            if (s_.src_ == end_) return false;
            const char c = *s_.src_;
            if (c == '"') {
                ++s_.src_;
                break;
            }
            // A control character, or an escape this reader does not decode.
            if (c != '\\' || end_ - s_.src_ < 2) return false;
            char decoded = 0;
            switch (s_.src_[1]) {
            case '"': decoded = '"'; break;
            case '\\': decoded = '\\'; break;
            case '/': decoded = '/'; break;
            case 'b': decoded = '\b'; break;
            case 'f': decoded = '\f'; break;
            case 'n': decoded = '\n'; break;
            case 'r': decoded = '\r'; break;
            case 't': decoded = '\t'; break;
            default: return false;
            }
            s_.Put(decoded);
            s_.src_ += 2;
        }
        s_.Put('\0');
        const auto length = static_cast<unsigned>(s_.PutEnd(head) - 1);
        return key ? b_.Key(head, length, false) : b_.String(head, length, false);
    }

    static bool digit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

    // Integers as the general reader gives them (up to 2^64 - 1, down to -2^63), any
    // other number as a double that the builder reads again from the text.
    bool number() {
        const char* p = s_.src_;
        const bool negative = p < end_ && *p == '-';
        if (negative) ++p;
        if (p == end_ || !digit(*p)) return false;
        std::uint64_t magnitude = 0;
        bool fits = true;
        if (*p == '0') {
            ++p;
        } else {
            while (p < end_ && digit(*p)) {
                const auto d = static_cast<std::uint64_t>(*p - '0');
                if (magnitude > (UINT64_MAX - d) / 10) fits = false;
                if (fits) magnitude = magnitude * 10 + d;
                ++p;
            }
        }
        bool integer = true;
        if (p < end_ && *p == '.') {
            integer = false;
            ++p;
            if (p == end_ || !digit(*p)) return false;
            while (p < end_ && digit(*p)) ++p;
        }
        if (p < end_ && (*p == 'e' || *p == 'E')) {
            integer = false;
            ++p;
            if (p < end_ && (*p == '+' || *p == '-')) ++p;
            if (p == end_ || !digit(*p)) return false;
            while (p < end_ && digit(*p)) ++p;
        }
        const char* const start = s_.src_;
        s_.src_ = p;
        constexpr std::uint64_t kMostNegative = std::uint64_t{1} << 63;
        if (integer && fits && !negative) {
            if (magnitude <= UINT32_MAX) return b_.Uint(static_cast<unsigned>(magnitude));
            return b_.Uint64(magnitude);
        }
        if (integer && fits && magnitude <= kMostNegative) {
            return b_.Int64(magnitude == kMostNegative ? INT64_MIN : -static_cast<std::int64_t>(magnitude));
        }
        if (integer) return b_.Double(negative ? -1.0 : 1.0);
        double value = 0;
        if (!decimal_value(start, p, value)) return false;
        return b_.Float(value);
    }

    const char* const end_;
    TextStream& s_;
    Builder& b_;
};

}  // namespace lib_utils::json::detail
