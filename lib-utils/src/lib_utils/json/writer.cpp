#include "lib_utils/json/writer.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "lib_utils/float_text.hpp"
#include "lib_utils/json/parse.hpp"
#include "lib_utils/json/string_bytes.hpp"
#include "lib_utils/large_pages.hpp"
#include "lib_utils/json/value.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_utils::json {
namespace {

// For each byte value its decimal text followed by a comma, and the text's length
// including the comma.
struct ByteTexts {
    char text[256][4];
    std::uint8_t length[256];
    constexpr ByteTexts() : text{}, length{} {
        for (int b = 0; b < 256; ++b) {
            int n = 0;
            if (b >= 100) text[b][n++] = static_cast<char>('0' + b / 100);
            if (b >= 10) text[b][n++] = static_cast<char>('0' + b / 10 % 10);
            text[b][n++] = static_cast<char>('0' + b % 10);
            text[b][n++] = ',';
            for (int i = n; i < 4; ++i) text[b][i] = ',';
            length[b] = static_cast<std::uint8_t>(n);
        }
    }
};
constexpr ByteTexts kByteTexts;

// 0: copy as is; 1: needs an escape; 2: non-ASCII (checked as UTF-8).
struct EscapeClass {
    std::uint8_t of[256];
    constexpr EscapeClass() : of{} {
        for (int c = 0; c < 256; ++c) {
            of[c] = c < 0x20 || c == '"' || c == '\\' ? 1 : c >= 0x80 ? 2 : 0;
        }
    }
};
constexpr EscapeClass kEscape;

const char* non_finite_name(double d) {
    if (std::isnan(d)) return "NaN";
    return d > 0 ? "inf" : "-inf";
}

}  // namespace

Writer::Writer(std::size_t capacity) {
    grow(capacity);
    levels_.reserve(16);
}

Writer::Writer(Sink sink, std::size_t chunk_bytes) : sink_(std::move(sink)), chunk_bytes_(chunk_bytes) {
    // A piece, and room for the value that fills it.
    grow(chunk_bytes + chunk_bytes / 4 + 128);
    levels_.reserve(16);
}

void Writer::flush() {
    // Called only between values, before a key: no text is being written, and the key
    // that an error names is the one written next.
    if (used_ == 0) return;
    sink_(std::string_view(out_.data(), used_));
    used_ = 0;
    last_key_offset_ = 0;
    last_key_length_ = 0;
}

// The size past which the room grows sixteenfold (see `grow`).
constexpr std::size_t kWriterLargeTextBytes = std::size_t{1} << 20;

void Writer::grow(std::size_t n) {
    // Past a mebibyte the room grows sixteenfold: fresh pages cost only once written,
    // while every move to a larger buffer writes the whole text again, so a large text
    // is moved about twice instead of some twenty times.
    const std::size_t factor = out_.size() >= kWriterLargeTextBytes ? 16 : 2;
    const std::size_t size = std::max(used_ + n, out_.size() * factor);
    // The bytes beyond `used_` are written before they are read: no need to clear them.
    out_.resize_and_overwrite(size, [](char*, std::size_t count) { return count; });
    // The room not yet written is asked to be large pages (a large text's fresh pages
    // are then taken 2 MiB at a time as the text reaches them; a small room has none).
    lib_utils::advise_large_pages(out_.data() + used_, size - used_);
}

void Writer::fail(std::string message) {
    if (failed_) return;
    failed_ = true;
    error_ = std::move(message);
}

bool Writer::before_value_slow() {
    if (failed_) return false;
    if (key_mode_) {
        fail("key must be a string");
        return false;
    }
    if (levels_.empty()) {
        if (root_written_) {
            fail("JSON writer misuse: a second value at the top level");
            return false;
        }
        root_written_ = true;
        return true;
    }
    Level& top = levels_.back();
    if (top.object) {
        if (!top.key_pending) {
            fail("JSON writer misuse: a value inside an object without a key");
            return false;
        }
        top.key_pending = false;
        return true;
    }
    if (top.has_items) put(',');
    top.has_items = true;
    return true;
}

void Writer::null() {
    if (before_value()) put("null");
}

void Writer::boolean(bool b) {
    if (before_value()) put(b ? std::string_view("true") : std::string_view("false"));
}

void Writer::integer(std::uint64_t u) {
    if (key_mode_ && !failed_) {
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, u).ptr;
        raw_key(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
        return;
    }
    if (!before_value()) return;
    char* at = room(24);
    used_ += static_cast<std::size_t>(std::to_chars(at, at + 24, u).ptr - at);
}

void Writer::integer(std::int64_t i) {
    if (key_mode_ && !failed_) {
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, i).ptr;
        raw_key(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
        return;
    }
    if (!before_value()) return;
    char* at = room(24);
    used_ += static_cast<std::size_t>(std::to_chars(at, at + 24, i).ptr - at);
}

template <class F>
void Writer::floating(F value) {
    if (failed_) return;
    if (!std::isfinite(value)) {
        const std::string_view key(out_.data() + last_key_offset_, last_key_length_);
        const char* name = non_finite_name(value);
        fail(last_key_length_ > 0
                 ? fmt::format("cannot write {} as a JSON number (after the key \"{}\")", name, key)
                 : fmt::format("cannot write {} as a JSON number", name));
        return;
    }
    if (!before_value()) return;
    used_ += write_shortest(value, room(kFloatTextCapacity));
}

void Writer::number(float f) { floating(f); }
void Writer::number(double d) { floating(d); }

void Writer::string(std::string_view s) {
    if (key_mode_ && !failed_) {
        raw_key(s);
        return;
    }
    if (before_value()) write_escaped(s);
}

void Writer::write_escaped(std::string_view s) {
    // One pass: plain runs are copied eight bytes at a time, escapes written by name or
    // as \u00XX; only a text holding non-ASCII bytes is checked as UTF-8 (and taken
    // back when it is not). Room is made for the plain text at once and again after
    // each escape.
    const std::size_t start = used_;
    char* q = room(s.size() + 2);
    *q++ = '"';
    const char* p = s.data();
    const char* const end = p + s.size();
    std::uint64_t high = 0;
    for (;;) {
        // The plain run: up to `end`, or the next byte to escape.
        while (end - p >= 8) {
            std::uint64_t chunk;
            std::memcpy(&chunk, p, 8);
            std::memcpy(q, &chunk, 8);
            const std::uint64_t stop = detail::special_bytes(chunk);
            if (stop != 0) {
                const unsigned n = static_cast<unsigned>(std::countr_zero(stop)) / 8;
                high |= chunk & ((std::uint64_t{1} << (8 * n)) - 1);
                p += n;
                q += n;
                break;
            }
            high |= chunk;
            p += 8;
            q += 8;
        }
        while (p < end && kEscape.of[static_cast<unsigned char>(*p)] != 1) {
            high |= static_cast<unsigned char>(*p);
            *q++ = *p++;
        }
        if (p == end) break;
        const auto c = static_cast<unsigned char>(*p++);
        used_ = static_cast<std::size_t>(q - out_.data());
        q = room(6 + static_cast<std::size_t>(end - p) + 1);
        switch (c) {
        case '"': q = std::copy_n("\\\"", 2, q); break;
        case '\\': q = std::copy_n("\\\\", 2, q); break;
        case '\b': q = std::copy_n("\\b", 2, q); break;
        case '\f': q = std::copy_n("\\f", 2, q); break;
        case '\n': q = std::copy_n("\\n", 2, q); break;
        case '\r': q = std::copy_n("\\r", 2, q); break;
        case '\t': q = std::copy_n("\\t", 2, q); break;
        default: {
            constexpr char kHex[] = "0123456789abcdef";
            const char text[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
            q = std::copy_n(text, 6, q);
        }
        }
    }
    if ((high & 0x8080808080808080ull) != 0 && !is_valid_utf8(s)) {
        used_ = start;
        fail("cannot write a text that is not valid UTF-8 as JSON");
        return;
    }
    *q++ = '"';
    used_ = static_cast<std::size_t>(q - out_.data());
}

void Writer::bytes(std::span<const std::uint8_t> data) {
    if (!before_value()) return;
    // At most four characters per byte ("255,"), plus the brackets.
    char* const buffer = room(data.size() * 4 + 2);
    char* p = buffer;
    *p++ = '[';
    for (std::uint8_t b : data) {
        std::memcpy(p, kByteTexts.text[b], 4);
        p += kByteTexts.length[b];
    }
    if (!data.empty()) --p;  // the last comma
    *p++ = ']';
    used_ += static_cast<std::size_t>(p - buffer);
}

void Writer::begin_array() {
    if (!before_value()) return;
    if (levels_.size() >= kMaxDepth) {
        fail(fmt::format("cannot write JSON nested deeper than {} levels", kMaxDepth));
        return;
    }
    put('[');
    levels_.push_back(Level{false, false, false});
}

void Writer::end_array() {
    if (failed_) return;
    if (levels_.empty() || levels_.back().object) {
        fail("JSON writer misuse: end_array without a matching begin_array");
        return;
    }
    put(']');
    levels_.pop_back();
}

void Writer::begin_object() {
    if (!before_value()) return;
    if (levels_.size() >= kMaxDepth) {
        fail(fmt::format("cannot write JSON nested deeper than {} levels", kMaxDepth));
        return;
    }
    put('{');
    levels_.push_back(Level{true, false, false});
}

void Writer::end_object() {
    if (failed_) return;
    if (levels_.empty() || !levels_.back().object || levels_.back().key_pending) {
        fail("JSON writer misuse: end_object without a matching begin_object, or after a key");
        return;
    }
    put('}');
    levels_.pop_back();
}

void Writer::key(std::string_view name) {
    if (failed_) return;
    if (key_mode_) {
        fail("JSON writer misuse: key() between begin_key() and end_key()");
        return;
    }
    raw_key(name);
}

void Writer::raw_key(std::string_view name) {
    if (failed_) return;
    if (levels_.empty() || !levels_.back().object || levels_.back().key_pending) {
        fail("JSON writer misuse: a key outside an object or two keys in a row");
        return;
    }
    if (key_mode_) {
        if (key_written_) {
            fail("key must be a string");
            return;
        }
        key_written_ = true;
    }
    flush_full_piece();
    Level& top = levels_.back();
    if (top.has_items) put(',');
    top.has_items = true;
    last_key_offset_ = used_ + 1;
    write_escaped(name);
    if (failed_) return;
    last_key_length_ = used_ - 1 - last_key_offset_;
    put(':');
    top.key_pending = true;
}

void Writer::begin_key() {
    if (failed_) return;
    key_mode_ = true;
    key_written_ = false;
}

void Writer::end_key() {
    if (failed_) return;
    key_mode_ = false;
    if (!key_written_) fail("key must be a string");
}

void Writer::value_of(const Value& v) {
    switch (v.kind()) {
    case Kind::Null: null(); break;
    case Kind::Bool: boolean(v.as_bool()); break;
    case Kind::UInt: integer(v.as_uint()); break;
    case Kind::Int: integer(v.as_int()); break;
    case Kind::Float: number(v.as_float()); break;
    case Kind::String: string(v.as_string()); break;
    case Kind::Array:
        if (v.is_bytes()) {
            bytes(v.bytes());
        } else {
            begin_array();
            for (const Value& e : v.elements()) value_of(e);
            end_array();
        }
        break;
    case Kind::Object:
        begin_object();
        for (const Member& m : v.members()) {
            key(m.key);
            value_of(m.value);
        }
        end_object();
        break;
    }
}

Result<std::string> Writer::finish() && {
    if (!failed_ && (!levels_.empty() || key_mode_)) fail("JSON writer misuse: unclosed array or object");
    if (!failed_ && !root_written_) fail("JSON writer misuse: nothing written");
    if (!failed_ && sink_) fail("JSON writer misuse: the text went to a sink");
    if (failed_) return lib_utils::fail(std::move(error_));
    out_.resize(used_);
    return std::move(out_);
}

Status Writer::finish_into_sink() && {
    if (!failed_ && (!levels_.empty() || key_mode_)) fail("JSON writer misuse: unclosed array or object");
    if (!failed_ && !root_written_) fail("JSON writer misuse: nothing written");
    if (!failed_ && !sink_) fail("JSON writer misuse: no sink to hand the text to");
    if (failed_) return lib_utils::fail(std::move(error_));
    flush();
    return {};
}

void to_json(Writer& w, const Uuid& id) {
    char text[36];
    id.write_hyphenated(text);
    w.string(std::string_view(text, 36));
}

void to_json(Writer& w, const Value& v) { w.value_of(v); }

}  // namespace lib_utils::json
