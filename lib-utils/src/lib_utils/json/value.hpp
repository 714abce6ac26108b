#pragma once
// The JSON document model: one `Value` per JSON value, as read.
//
// - Objects keep their members in the order of the text, duplicates included (the
//   readers report "duplicate field `x`" or "duplicate key `k` in `map`", or let a
//   later entry win, as the record says).
// - Numbers keep their kind: `UInt` (a non-negative integer up to 2^64-1), `Int` (a
//   negative integer down to -2^63) or `Float` (anything with a fraction or an
//   exponent, integers beyond 64 bits, and "-0"; always finite: the parser refuses
//   what lies beyond the double range).
// - Every value knows its `Position` in the text (see lib_utils/stored.hpp); lines
//   past 2^28 - 1 show as that line.
// - Arrays whose elements are all integers 0..255 are stored compactly, one byte per
//   element (a drawing travels as a JSON array of bytes); `is_bytes()` tells and
//   `bytes()` gives them. Element access works the same for both layouts; elements of
//   a compact array have no position of their own.
//
// Storage. A document lives in one arena: each value is a 16-byte node (its kind and
// position packed in one word, its number or a pointer in the other), the elements of
// an array and the members of an object lie side by side, and each text is stored
// once with its length in front (keys and short texts that repeat are shared). The
// `Value` that `parse` returns, or that a factory below builds, owns its document;
// the values, members and keys reached through it are views into that document and
// live as long as it does. Copying an owning value shares the (immutable) document;
// copying a value reached through a document copies its content into a document of
// its own, so a copy never dangles. A `Member`'s key is a view: a member copied out of
// a document keeps pointing into it.
//
// Values still in the text. A typed read straight from a text (`json::from_text`,
// lib_utils/json/unread.hpp) hands each reader a `Value` that stands for a value not
// yet read: the readers of records, sequences, maps and variants take it from the text
// where it stands, member by member. Everything else works on it as on any value: its
// kind and shape are seen from its first character, a scalar is read when asked for,
// and an array or object that a reader asks for as a whole (its members, its size, an
// element) is built as a document on the spot, which lives until the read ends.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib_utils/stored.hpp"

namespace lib_utils::json {

using stored::Position;

enum class Kind : std::uint8_t { Null, Bool, UInt, Int, Float, String, Array, Object };

class Value;
struct Member;

namespace detail {
class Store;
class Unread;
struct NodeAccess;
struct UnreadAccess;

// How a node is stored (the public `Kind` joins `Array` and `Bytes`; `Document` is
// the owning handle of a whole document, `Unread` a value still in the text).
enum class Tag : std::uint8_t { Null, Bool, UInt, Int, Float, String, Array, Bytes, Object, Document, Unread };

// A stored text: its length, then its bytes. The empty text.
inline constexpr std::uint32_t kEmptyText[2] = {0, 0};

// A compact array's block: its length and where its bytes are.
struct BytesBlock {
    std::uint64_t count;
    const std::uint8_t* data;
};
// An array's or an object's block: the count, then the elements or members.
struct ListBlock {
    std::uint64_t count;
};
inline constexpr BytesBlock kEmptyBytes{0, nullptr};
inline constexpr ListBlock kEmptyList{0};
}  // namespace detail

// A member's key: text held by the document it was read from (a view).
class Key {
public:
    Key() = default;

    const char* data() const { return reinterpret_cast<const char*>(text_ + 1); }
    std::size_t size() const { return *text_; }
    bool empty() const { return size() == 0; }
    std::string_view view() const { return {data(), size()}; }
    operator std::string_view() const { return view(); }

    friend bool operator==(const Key& a, const Key& b) { return a.view() == b.view(); }
    friend bool operator==(const Key& a, std::string_view b) { return a.view() == b; }

private:
    friend struct detail::NodeAccess;
    explicit Key(const std::uint32_t* text) : text_(text) {}

    const std::uint32_t* text_ = detail::kEmptyText;
};

class Value {
public:
    // What the factories take.
    using Array = std::vector<Value>;
    using Bytes = std::vector<std::uint8_t>;
    using Object = std::vector<Member>;

    // null
    Value() = default;
    Value(const Value& other);
    Value(Value&& other) noexcept;
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    ~Value() {
        if (tag() == detail::Tag::Document) release();
    }

    static Value boolean(bool b, Position at = {});
    static Value unsigned_integer(std::uint64_t u, Position at = {});
    // A non-negative value is stored as `UInt`, as the reader would have read it.
    static Value signed_integer(std::int64_t i, Position at = {});
    static Value floating(double d, Position at = {});
    static Value string(std::string_view s, Position at = {});
    static Value array(const Array& elements, Position at = {});
    static Value bytes(const Bytes& elements, Position at = {});
    static Value object(const Object& members, Position at = {});

    Kind kind() const {
        // By tag: Null, Bool, UInt, Int, Float, String, Array, Bytes, Object.
        static constexpr Kind kKinds[] = {Kind::Null,  Kind::Bool,   Kind::UInt,  Kind::Int,   Kind::Float,
                                          Kind::String, Kind::Array, Kind::Array, Kind::Object};
        return kKinds[static_cast<std::size_t>(shape())];
    }
    Position position() const;

    bool is_null() const { return shape() == detail::Tag::Null; }
    bool is_bool() const { return shape() == detail::Tag::Bool; }
    bool is_number() const;
    bool is_string() const { return shape() == detail::Tag::String; }
    bool is_array() const {
        const detail::Tag t = shape();
        return t == detail::Tag::Array || t == detail::Tag::Bytes;
    }
    bool is_object() const { return shape() == detail::Tag::Object; }
    // An array stored compactly (all elements integers 0..255; an empty array too).
    bool is_bytes() const { return self().tag() == detail::Tag::Bytes; }

    // Accessors; each requires the matching kind.
    bool as_bool() const { return self().payload_ != 0; }
    std::uint64_t as_uint() const { return self().payload_; }
    std::int64_t as_int() const { return static_cast<std::int64_t>(self().payload_); }
    double as_float() const {
        double d;
        std::memcpy(&d, &self().payload_, sizeof d);
        return d;
    }
    // Any number as a double (what a 64-bit float field reads).
    double as_double() const;
    // The text (valid as long as the document).
    std::string_view as_string() const {
        const auto* text = reinterpret_cast<const std::uint32_t*>(self().payload_);
        return {reinterpret_cast<const char*>(text + 1), *text};
    }
    std::span<const std::uint8_t> bytes() const {
        const auto* block = reinterpret_cast<const detail::BytesBlock*>(self().payload_);
        return {block->data, static_cast<std::size_t>(block->count)};
    }
    std::span<const Member> members() const;

    // Arrays: number of elements and element access for both layouts. An element of
    // a compact array is a shared `UInt` value without a position.
    std::size_t size() const {
        const Value& v = self();
        return static_cast<std::size_t>(*reinterpret_cast<const std::uint64_t*>(v.payload_));
    }
    const Value& operator[](std::size_t index) const {
        const Value& v = self();
        if (v.tag() == detail::Tag::Bytes) return byte_value(reinterpret_cast<const detail::BytesBlock*>(v.payload_)->data[index]);
        return reinterpret_cast<const Value*>(reinterpret_cast<const detail::ListBlock*>(v.payload_) + 1)[index];
    }

    class ElementIterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Value;
        using difference_type = std::ptrdiff_t;
        using pointer = const Value*;
        using reference = const Value&;

        ElementIterator() = default;
        ElementIterator(const Value* array, std::size_t index) : array_(array), index_(index) {}
        const Value& operator*() const { return (*array_)[index_]; }
        const Value* operator->() const { return &(*array_)[index_]; }
        ElementIterator& operator++() { ++index_; return *this; }
        ElementIterator operator++(int) { auto old = *this; ++index_; return old; }
        bool operator==(const ElementIterator& other) const { return index_ == other.index_; }

    private:
        const Value* array_ = nullptr;
        std::size_t index_ = 0;
    };
    // Iterates an array's elements (empty for other kinds).
    struct Elements {
        const Value* array;
        ElementIterator begin() const { return {array, 0}; }
        ElementIterator end() const { return {array, array->is_array() ? array->size() : 0}; }
    };
    Elements elements() const { return {&self()}; }

    // Objects: the first member with that key, or nullptr (also for other kinds).
    const Value* find(std::string_view key) const;

    // Deep equality of content (positions are ignored; the two array layouts compare
    // by their elements; floats compare by value).
    bool operator==(const Value& other) const;

private:
    friend struct detail::NodeAccess;
    friend struct detail::UnreadAccess;

    // The node as stored: `meta_` holds the tag in its low 4 bits, the line in the
    // next 28 and the column in the high 32; `payload_` a number's bits or a pointer
    // to the text or block (to the `Store` for `Document`).
    static constexpr unsigned kLineShift = 4;
    static constexpr unsigned kColumnShift = 32;

    Value(detail::Tag tag, std::uint64_t payload, std::uint64_t meta)
        : payload_(payload), meta_((meta & ~std::uint64_t{0xF}) | static_cast<std::uint64_t>(tag)) {}

    detail::Tag tag() const { return static_cast<detail::Tag>(meta_ & 0xF); }
    // The node itself, the root of the document a `Document` handle owns, or the node
    // read for an `Unread` value.
    const Value& self() const {
        if (tag() < detail::Tag::Document) [[likely]]
            return *this;
        return indirect();
    }
    const Value& indirect() const;
    // The tag of what the value holds, seen without building an unread array or object
    // (an unread array shows as `Array`).
    detail::Tag shape() const {
        const detail::Tag t = tag();
        if (t < detail::Tag::Document) [[likely]]
            return t;
        return indirect_shape();
    }
    detail::Tag indirect_shape() const;
    static const Value& byte_value(std::uint8_t b);
    void release();
    // Makes this value an independent copy of `other` (which is not a scalar).
    void copy_from(const Value& other);

    std::uint64_t payload_ = 0;
    std::uint64_t meta_ = 0;
};

struct Member {
    Key key;
    Value value;
    Position key_position;  // of the key's closing quote

    // The key as a string value at the key's position (a view into the document, for
    // reading a key as a typed value).
    Value key_value() const;

    bool operator==(const Member& other) const { return key == other.key && value == other.value; }
};

inline std::span<const Member> Value::members() const {
    const auto* block = reinterpret_cast<const detail::ListBlock*>(self().payload_);
    return {reinterpret_cast<const Member*>(block + 1), static_cast<std::size_t>(block->count)};
}

}  // namespace lib_utils::json
