#pragma once
// Writing compact JSON text (no white space between tokens).
//
// `Writer` appends values to a growing text; commas and colons are placed for you.
// Numbers: integers in decimal; 32-bit and 64-bit floats in their shortest round-trip
// text (lib_utils/float_text.hpp: 0.1f -> 0.1, 1.0 -> 1.0, 1e21 -> 1e21). Strings
// escape \" \\ \b \f \n \r \t by name and the other control characters as \u00XX
// (lower-case hex); everything else, non-ASCII included, is written as UTF-8.
//
// Writing refuses what could not be read back, so a saved file always opens again: a
// NaN or an infinity, a text that is not UTF-8, nesting deeper than the reader accepts.
// The first such error sticks: later calls do nothing and `finish()` returns it.
// Misuse (a value without a key inside an object, unbalanced ends) is reported the
// same way.
//
// Values of any type with a `to_json(json::Writer&, const T&)` overload (found by
// argument-dependent lookup) are written with `w.value(x)` or `w.member("key", x)`.
// The overloads for standard types are below.
//
// A writer made with a sink hands its text on in pieces instead of keeping all of it:
// once `chunk_bytes` are written it passes what it holds to the sink before the next
// object key, so it holds little more than one piece (and the longest stretch written
// without a key, such as a byte array). The pieces joined are the text `finish()`
// would give; `finish_into_sink()` hands on the rest.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lib_utils/error.hpp"
#include "lib_utils/uuid.hpp"

namespace lib_utils::json {

class Value;

class Writer {
public:
    // Receives the text in pieces, in order.
    using Sink = std::function<void(std::string_view piece)>;

    // Starts with room for `capacity` bytes.
    explicit Writer(std::size_t capacity = 128);
    // Hands the text to `sink` in pieces of about `chunk_bytes` (see the banner).
    Writer(Sink sink, std::size_t chunk_bytes);

    // Makes room for `additional` more bytes of text at once: a writer of a large
    // value that can estimate its size saves the copies of a text growing step by step.
    // A writer with a sink keeps only pieces and ignores this.
    void reserve(std::size_t additional) {
        if (!sink_ && out_.size() - used_ < additional) grow(additional);
    }

    void null();
    void boolean(bool b);
    void integer(std::uint64_t u);
    void integer(std::int64_t i);
    // Any other integer type (bool excluded).
    template <std::integral I>
        requires(!std::same_as<I, bool> && !std::same_as<I, std::uint64_t> && !std::same_as<I, std::int64_t>)
    void integer(I i) {
        if constexpr (std::is_signed_v<I>) {
            integer(static_cast<std::int64_t>(i));
        } else {
            integer(static_cast<std::uint64_t>(i));
        }
    }
    // A 32-bit float, written with the digits of the 32-bit value.
    void number(float f);
    void number(double d);
    void string(std::string_view s);
    // An array of integers 0..255 (the fast path for large byte arrays).
    void bytes(std::span<const std::uint8_t> data);
    // A document value as it was read (member order and duplicates kept).
    void value_of(const Value& v);

    void begin_array();
    void end_array();
    void begin_object();
    void end_object();
    void key(std::string_view name);

    // Map keys that are not texts: between `begin_key()` and `end_key()` exactly one
    // value is written; a text becomes the key, an integer becomes its decimal text,
    // anything else fails with "key must be a string".
    void begin_key();
    void end_key();

    template <class T>
    void value(const T& x) {
        to_json(*this, x);
    }
    template <class T>
    void member(std::string_view name, const T& x) {
        key(name);
        to_json(*this, x);
    }

    // Records an error of the caller's (the first error wins; writing stops).
    void fail(std::string message);
    bool failed() const { return failed_; }

    // The text, or the first error.
    Result<std::string> finish() &&;
    // A writer with a sink: hands on the rest of the text, or returns the first error
    // (the pieces handed on before it are then not a whole text).
    Status finish_into_sink() &&;
    // The text written so far.
    std::string_view text() const { return {out_.data(), used_}; }

private:
    struct Level {
        bool object = false;
        bool has_items = false;
        bool key_pending = false;
    };
    // Places the comma before a value and checks that a value may stand here.
    bool before_value() {
        if (failed_ || key_mode_ || levels_.empty()) [[unlikely]]
            return before_value_slow();
        Level& top = levels_.back();
        if (top.object) {
            if (!top.key_pending) [[unlikely]]
                return before_value_slow();
            top.key_pending = false;
            return true;
        }
        if (top.has_items) put(',');
        top.has_items = true;
        return true;
    }
    bool before_value_slow();
    // A float or double in its shortest text; NaN and infinities refused.
    template <class F>
    void floating(F value);
    void raw_key(std::string_view name);
    void write_escaped(std::string_view s);

    // The text lives in `out_`, whose size is the room made so far; the first `used_`
    // bytes are written.
    char* room(std::size_t n) {
        if (out_.size() - used_ < n) [[unlikely]]
            grow(n);
        return out_.data() + used_;
    }
    void put(char c) { *room(1) = c; ++used_; }
    void put(std::string_view s) {
        std::memcpy(room(s.size()), s.data(), s.size());
        used_ += s.size();
    }
    // Room for `n` more bytes, at least doubling.
    void grow(std::size_t n);
    // Hands what is held to the sink once a piece is full.
    void flush_full_piece() {
        if (sink_ && used_ >= chunk_bytes_) [[unlikely]]
            flush();
    }
    void flush();

    std::string out_;
    std::size_t used_ = 0;
    std::vector<Level> levels_;
    bool root_written_ = false;
    bool key_mode_ = false;
    bool key_written_ = false;
    bool failed_ = false;
    std::string error_;
    std::size_t last_key_offset_ = 0;
    std::size_t last_key_length_ = 0;
    Sink sink_;
    std::size_t chunk_bytes_ = 0;
};

// Overloads for standard types.
inline void to_json(Writer& w, bool b) { w.boolean(b); }
template <std::integral I>
    requires(!std::same_as<I, bool>)
void to_json(Writer& w, I i) {
    w.integer(i);
}
inline void to_json(Writer& w, float f) { w.number(f); }
inline void to_json(Writer& w, double d) { w.number(d); }
inline void to_json(Writer& w, std::string_view s) { w.string(s); }
inline void to_json(Writer& w, const std::string& s) { w.string(s); }
inline void to_json(Writer& w, const char* s) { w.string(s); }
inline void to_json(Writer& w, const std::vector<std::uint8_t>& bytes) { w.bytes(bytes); }
void to_json(Writer& w, const Uuid& id);
void to_json(Writer& w, const Value& v);

template <class T>
void to_json(Writer& w, const std::optional<T>& x) {
    if (x) {
        to_json(w, *x);
    } else {
        w.null();
    }
}

template <class T>
void to_json(Writer& w, const std::vector<T>& xs) {
    w.begin_array();
    for (const T& x : xs) to_json(w, x);
    w.end_array();
}

template <class T, std::size_t N>
void to_json(Writer& w, const std::array<T, N>& xs) {
    w.begin_array();
    for (const T& x : xs) to_json(w, x);
    w.end_array();
}

template <class T, class... Rest>
void to_json(Writer& w, const std::set<T, Rest...>& xs) {
    w.begin_array();
    for (const T& x : xs) to_json(w, x);
    w.end_array();
}

template <class A, class B>
void to_json(Writer& w, const std::pair<A, B>& p) {
    w.begin_array();
    to_json(w, p.first);
    to_json(w, p.second);
    w.end_array();
}

template <class... Ts>
void to_json(Writer& w, const std::tuple<Ts...>& t) {
    w.begin_array();
    std::apply([&w](const Ts&... xs) { (to_json(w, xs), ...); }, t);
    w.end_array();
}

namespace detail {
template <class Map>
void write_map(Writer& w, const Map& map) {
    w.begin_object();
    for (const auto& [k, v] : map) {
        if constexpr (std::is_convertible_v<const decltype(k)&, std::string_view>) {
            w.key(k);
        } else {
            w.begin_key();
            to_json(w, k);
            w.end_key();
        }
        to_json(w, v);
    }
    w.end_object();
}
}  // namespace detail

template <class K, class V, class... Rest>
void to_json(Writer& w, const std::map<K, V, Rest...>& map) {
    detail::write_map(w, map);
}

// Hash maps are never written: their order would change from run to run and from
// save to save. A stored map is a std::map (written in key order).
template <class K, class V, class... Rest>
void to_json(Writer& w, const std::unordered_map<K, V, Rest...>& map) = delete;

}  // namespace lib_utils::json
