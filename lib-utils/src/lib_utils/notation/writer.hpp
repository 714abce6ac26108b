#pragma once
// Writing the application-storage notation: compact, no white space, record and tuple
// names not written.
//
//   record     (language:"en-GB",formatting_locale:"de-CH")
//   tuple      (1,2,3)            one-field wrapper  ((120,220,140,255))
//   list       ["a","b"]          map                {"k":1}
//   optional   Some(5) / None     variant            Wall       (a variant with data: Name(x))
//   numbers    44  -3  1.0  0.05  1e21  inf  -inf  NaN
//   texts      "a\"b\\c\n\0\u{1}"  (quoted by `debug_quoted`: \" \\ \n \r \t \0 by name,
//                                 characters not printable on their own as \u{..};
//                                 everything else, non-ASCII included, as UTF-8)
//
// Values of any type with a `to_notation(notation::Writer&, const T&)` overload (found by
// argument-dependent lookup) are written with `w.value(x)` or `w.field("name", x)`.
// Like the JSON writer, it refuses what could not be read back (texts that are not
// UTF-8, nesting deeper than the reader accepts); the first error sticks.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lib_utils/error.hpp"
#include "lib_utils/uuid.hpp"

namespace lib_utils::notation {

class Writer {
public:
    Writer();

    void boolean(bool b);
    void integer(std::uint64_t u);
    void integer(std::int64_t i);
    template <std::integral I>
        requires(!std::same_as<I, bool> && !std::same_as<I, std::uint64_t> && !std::same_as<I, std::int64_t>)
    void integer(I i) {
        if constexpr (std::is_signed_v<I>) {
            integer(static_cast<std::int64_t>(i));
        } else {
            integer(static_cast<std::uint64_t>(i));
        }
    }
    // Shortest round-trip text; inf, -inf and NaN are written as such.
    void number(float f);
    void number(double d);
    void string(std::string_view s);
    // A variant without data (or any bare identifier).
    void identifier(std::string_view name);
    void none();
    void begin_some();
    void end_some();
    // A variant with data: `Name(` one value `)`.
    void begin_variant(std::string_view name);
    void end_variant();

    void begin_list();
    void end_list();
    // Map entries: a key value, then its value, alternately.
    void begin_map();
    void end_map();
    void begin_tuple();
    void end_tuple();
    void begin_record();
    // The next value is this field's.
    void field_name(std::string_view name);
    void end_record();

    template <class T>
    void value(const T& x) {
        to_notation(*this, x);
    }
    template <class T>
    void field(std::string_view name, const T& x) {
        field_name(name);
        to_notation(*this, x);
    }

    void fail(std::string message);
    bool failed() const { return failed_; }
    Result<std::string> finish() &&;
    std::string_view text() const { return out_; }

private:
    enum class Container : std::uint8_t { List, Map, Tuple, Record, Some };
    struct Level {
        Container container;
        std::size_t items = 0;     // values written at this level
        bool name_pending = false; // a record field's name was written
    };
    bool before_value();
    // A float or double in its shortest text, or inf, -inf, NaN.
    template <class F>
    void floating(F value);
    void open(Container c, char bracket);
    void close(Container c, char bracket);

    std::string out_;
    std::vector<Level> levels_;
    bool root_written_ = false;
    bool failed_ = false;
    std::string error_;
};

inline void to_notation(Writer& w, bool b) { w.boolean(b); }
template <std::integral I>
    requires(!std::same_as<I, bool>)
void to_notation(Writer& w, I i) {
    w.integer(i);
}
inline void to_notation(Writer& w, float f) { w.number(f); }
inline void to_notation(Writer& w, double d) { w.number(d); }
inline void to_notation(Writer& w, std::string_view s) { w.string(s); }
inline void to_notation(Writer& w, const std::string& s) { w.string(s); }
inline void to_notation(Writer& w, const char* s) { w.string(s); }
void to_notation(Writer& w, const Uuid& id);

// None or Some(x).
template <class T>
void to_notation(Writer& w, const std::optional<T>& x) {
    if (!x) {
        w.none();
        return;
    }
    w.begin_some();
    to_notation(w, *x);
    w.end_some();
}

// Lists.
template <class T>
void to_notation(Writer& w, const std::vector<T>& xs) {
    w.begin_list();
    for (const T& x : xs) to_notation(w, x);
    w.end_list();
}

template <class T, class... Rest>
void to_notation(Writer& w, const std::set<T, Rest...>& xs) {
    w.begin_list();
    for (const T& x : xs) to_notation(w, x);
    w.end_list();
}

// Fixed-size arrays and tuples are tuples.
template <class T, std::size_t N>
void to_notation(Writer& w, const std::array<T, N>& xs) {
    w.begin_tuple();
    for (const T& x : xs) to_notation(w, x);
    w.end_tuple();
}

template <class A, class B>
void to_notation(Writer& w, const std::pair<A, B>& p) {
    w.begin_tuple();
    to_notation(w, p.first);
    to_notation(w, p.second);
    w.end_tuple();
}

template <class... Ts>
void to_notation(Writer& w, const std::tuple<Ts...>& t) {
    w.begin_tuple();
    std::apply([&w](const Ts&... xs) { (to_notation(w, xs), ...); }, t);
    w.end_tuple();
}

template <class K, class V, class... Rest>
void to_notation(Writer& w, const std::map<K, V, Rest...>& map) {
    w.begin_map();
    for (const auto& [k, v] : map) {
        to_notation(w, k);
        to_notation(w, v);
    }
    w.end_map();
}

// Hash maps are never written: their order would change from run to run and from
// save to save. A stored map is a std::map (written in key order).
template <class K, class V, class... Rest>
void to_notation(Writer& w, const std::unordered_map<K, V, Rest...>& map) = delete;

}  // namespace lib_utils::notation
