#pragma once
// Inside the JSON layer only (read.hpp, read.cpp, value.cpp, unread.cpp): typed reading
// straight from a JSON text, without building its document first.
//
// `json::from_text` walks the text once. The value it reads stands as a `Value` whose
// tag is `Unread`: a pointer to an `Unread` that knows where the value starts (and,
// once read, where it ends). The readers of records, sequences, sets, maps and
// variants (read.hpp) take such a value from the text where it stands, member by
// member and element by element, each member's value again an `Unread` handed to its
// own reader; scalars are read when a reader asks for them. Whatever else a reader asks
// of an unread array or object (its members, its size, an element, a find) builds it as
// a document on the spot (`Tokens::resolve`), kept until the read ends: the rare shapes
// that need to look ahead (values with several forms, a tag stored after its content).
//
// One pass, one read position. A reader that takes a value from the text starts where
// it stands and leaves the read position just after it; a reader given back control
// after a member's reader ran moves the read position past that member (`pass`),
// rereading it from its start only when its end is not known yet (a reader that left
// it unread, or stopped in its middle with an error it handled itself).
//
// Exactness. What this reader takes, it reads to the same values, with the same error
// texts and positions, as reading the text's document would: each reader reads members
// and elements in the order of the text, as the document readers do, and asks the same
// questions of each value. Anything outside the well-formed texts it knows (a syntax
// error, a number out of range, an escaped surrogate that is not a pair, nesting beyond
// the cap) makes it give up: `json::from_text` then reads the whole text through its
// document instead, which either reads it or names the fault.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib_utils/json/line_counter.hpp"
#include "lib_utils/json/parse.hpp"
#include "lib_utils/json/value.hpp"
#include "lib_utils/stored.hpp"

namespace lib_utils::json::detail {

using stored::ReadError;
using stored::ReadStatus;

class Tokens;

// What a number's text reads as, in a document: its tag and payload.
struct Number {
    Tag tag;
    std::uint64_t payload;
};

// A value still in the text.
class Unread {
public:
    Unread() = default;
    Unread(Tokens& tokens, const char* start, std::uint32_t depth) : tokens(&tokens), start(start), depth(depth) {}
    Unread(const Unread&) = delete;
    Unread& operator=(const Unread&) = delete;

    // Stands for the value at `start` from now on.
    void reset(Tokens& t, const char* at, std::uint32_t d) {
        tokens = &t;
        start = at;
        end = nullptr;
        depth = d;
        positionless = false;
        fresh = true;
        variant = nullptr;
        variant_open = false;
        resolved = nullptr;
        placed = false;
        set_node(Value());
    }
    // Sets the scalar read for it (a node of a document or of the reader's own texts).
    void set_node(const Value& n);

    Tokens* tokens = nullptr;
    const char* start = nullptr;  // its first character
    const char* end = nullptr;    // just after it, once known
    std::uint32_t depth = 0;      // the arrays and objects around it
    // An element of an array whose elements up to it are all integers 0..255: as in a
    // document (which keeps such arrays compactly), it has no position of its own.
    bool positionless = false;
    // Nothing was taken from the text for it yet.
    bool fresh = true;
    // The payload of a variant read from the text: the variant's object, to be closed
    // once the payload is read.
    Unread* variant = nullptr;
    // A variant's object whose payload was handed out and is not closed yet.
    bool variant_open = false;
    // The scalar read for it, or the document built for it; whether that holds its
    // position yet (a scalar read only for its value has none until asked for).
    const Value* resolved = nullptr;
    bool placed = false;
    Value node;
};

// Access to the `Unread` behind a value.
struct UnreadAccess {
    static Value value(Unread* u) { return Value(Tag::Unread, reinterpret_cast<std::uintptr_t>(u), 0); }
    static Unread* unread(const Value& v) {
        return v.tag() == Tag::Unread ? reinterpret_cast<Unread*>(v.payload_) : nullptr;
    }
    // Places a bitwise copy of a node that owns nothing (never a `Document` handle) at
    // `at`, over a value that owns nothing either. (Assigning an unread value would copy
    // what it stands for.)
    static void place(Value* at, const Value& n) { new (at) Value(n.tag(), n.payload_, n.meta_); }
};

inline void Unread::set_node(const Value& n) { UnreadAccess::place(&node, n); }

// The read state of one text.
class Tokens {
public:
    Tokens(std::string_view text, std::uint32_t max_depth);
    ~Tokens();
    Tokens(const Tokens&) = delete;
    Tokens& operator=(const Tokens&) = delete;

    static bool space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
    void skip_space() {
        while (at < text_end && space(*at)) ++at;
    }
    char peek() const { return at < text_end ? *at : '\0'; }

    // Stops reading from the text: every reader returns the error given here at once,
    // and the whole text is then read through its document instead.
    std::unexpected<ReadError> give_up();

    // Whether `u` can be taken from the text here: nothing read from it yet, the read
    // position at its start.
    bool at_start_of(const Unread& u) const { return u.fresh && at == u.start && !gave_up; }

    // Moves the read position just past `u` (its end once known, otherwise past it from
    // its start); false when it gave up.
    bool pass(Unread& u) {
        if (u.end != nullptr) {
            at = u.end;
            return true;
        }
        return pass_from_start(u);
    }

    // Opens the array or object whose opening bracket is at the read position (`u`
    // stands for it); false when it gave up (nesting beyond the cap).
    bool open(Unread& u) {
        if (u.depth >= max_depth) {
            give_up();
            return false;
        }
        u.fresh = false;
        ++at;
        skip_space();
        return true;
    }

    // The key at the read position (an opening quote): plain keys are views into the
    // text, others are decoded (valid until the next key). The read position is left
    // after the closing quote. False when it gave up.
    bool key(std::string_view& out) {
        const char* const first = at + 1;
        const char* p = first;
        // Plain ASCII keys: up to the closing quote.
        while (p < text_end) {
            const auto c = static_cast<unsigned char>(*p);
            if (c == '"') {
                out = std::string_view(first, static_cast<std::size_t>(p - first));
                at = p + 1;
                return true;
            }
            if (c < 0x20 || c >= 0x80 || c == '\\') break;
            ++p;
        }
        return key_slow(out);
    }

    // The value read for `u`, with its position: its scalar, or its array or object
    // built as a document.
    const Value& resolve(Unread& u);
    // The same, kept until the whole read ends (a scalar too).
    const Value& keep(Unread& u);
    // The scalar read for `u`, without its position; an array or object is not built:
    // `whole` (the unread value itself) is returned.
    const Value& scalar(Unread& u, const Value& whole);
    // The same with the scalar's position.
    const Value& placed_scalar(Unread& u, const Value& whole);
    // The text of the plain string `u` holds (no escape, no control character, UTF-8),
    // a view into the text; nothing for anything else (the general reading takes it).
    std::optional<std::string_view> plain_string(Unread& u);
    // The number `u` holds, read straight from the text as a document would hold it
    // (`u` then ends after it); false, nothing taken, for anything else and for a value
    // read already (the general reading takes those).
    bool take_number(Unread& u, Number& out);
    // The literal `word` ("true", "false", "null") when `u` holds it and was not read
    // yet (`u` then ends after it).
    bool take_literal(Unread& u, std::string_view word) {
        if (u.resolved != nullptr || static_cast<std::size_t>(text_end - u.start) < word.size() ||
            std::memcmp(u.start, word.data(), word.size()) != 0) {
            return false;
        }
        u.fresh = false;
        u.end = u.start + word.size();
        return true;
    }
    Tag shape(Unread& u);
    Position position(Unread& u);
    // The position after the text up to `p` (a key's: just after its closing quote).
    Position position_after(const char* p) { return lines_.at(static_cast<std::size_t>(p - text_begin)); }

    // The slot for the payload of a variant at `depth` (a variant's payload is read
    // before the next variant at the same depth starts).
    struct PayloadSlot {
        Unread unread;
        Value value;
    };
    PayloadSlot& payload_slot(std::uint32_t depth);

    // Whether the integer 0..255 written at `p` as plain digits stands there (what a
    // document keeps as an element of a compact array).
    bool byte_at(const char* p) const;

    const char* at;  // the read position
    const char* const text_begin;
    const char* const text_end;
    const std::uint32_t max_depth;
    bool gave_up = false;

private:
    bool pass_from_start(Unread& u);
    bool key_slow(std::string_view& out);
    // Moves the read position past one value, checked as the document parser checks
    // it; `depth`: the containers around it. False when it gave up.
    bool skip_value(std::uint32_t depth);
    bool skip_string();
    bool skip_number();
    // Decodes the string at `p` (its opening quote) into `out` (when given): its length,
    // then its bytes. Returns the end (after the closing quote), or nullptr when the
    // reader does not take the string.
    const char* decode_string(const char* p, std::string* out);
    void read_scalar(Unread& u);
    // Gives the scalar read for `u` its position.
    void place(Unread& u);
    void build(Unread& u);
    bool container(const Unread& u) const;

    LineCounter lines_;
    std::unique_ptr<Store> built_;  // documents of the values built whole
    std::string text_;              // the last string read (length, then bytes)
    std::string key_;               // the last decoded key
    std::vector<std::unique_ptr<PayloadSlot>> payload_slots_;
};

// An object read from the text member by member: `next()` moves to the next member
// (true with its key and value ready, false after the object's closing brace or when
// the reading gave up); the caller reads the value or leaves it.
class MemberStream {
public:
    // `u`: the object, the read position at its opening brace.
    explicit MemberStream(Unread& u) : object_(u), t_(*u.tokens) { ok_ = t_.open(u); }
    MemberStream(const MemberStream&) = delete;
    MemberStream& operator=(const MemberStream&) = delete;

    // `expected`: the key the caller looks for next, a plain name (no quote, backslash
    // or control character), compared with the text's bytes at once; a key written
    // otherwise is read as any key is.
    bool next(std::string_view expected = {}) {
        if (!ok_) return false;
        if (started_) {
            if (!t_.pass(value_)) return false;
            t_.skip_space();
            const char c = t_.peek();
            if (c == '}') return close();
            if (c != ',') return fail();
            ++t_.at;
            t_.skip_space();
            if (t_.peek() != '"') return fail();
        } else {
            started_ = true;
            const char c = t_.peek();
            if (c == '}') return close();
            if (c != '"') return fail();
        }
        const char* const key_start = t_.at;
        const std::size_t n = expected.size();
        matched_ = n != 0 && static_cast<std::size_t>(t_.text_end - key_start) > n + 1 && key_start[n + 1] == '"' &&
                   stored::detail::same_name(std::string_view(key_start + 1, n), expected);
        if (matched_) {
            key_text_ = std::string_view(key_start + 1, n);
            t_.at = key_start + n + 2;
        } else if (!t_.key(key_text_)) {
            return false;
        }
        key_start_ = key_start;
        key_end_ = t_.at;
        t_.skip_space();
        if (t_.peek() != ':') return fail();
        ++t_.at;
        t_.skip_space();
        value_.reset(t_, t_.at, object_.depth + 1);
        return true;
    }

    std::string_view key() const { return key_text_; }
    // Whether the key is the one the last `next` expected.
    bool matched_expected() const { return matched_; }
    // The key as a string value at its position (read when asked for; made for the
    // member when first asked for, as most readers only compare the key's text).
    const Value& key_value() const {
        if (key_.start != key_start_) {
            key_.reset(t_, key_start_, object_.depth + 1);
            key_.end = key_end_;
        }
        return key_node_;
    }
    Position key_position() const { return t_.position_after(key_end_); }
    const Value& value() const { return value_node_; }

private:
    bool close() {
        ++t_.at;
        object_.end = t_.at;
        ok_ = false;
        return false;
    }
    bool fail() {
        t_.give_up();
        ok_ = false;
        return false;
    }

    Unread& object_;
    Tokens& t_;
    bool ok_ = true;
    bool started_ = false;
    bool matched_ = false;
    std::string_view key_text_;
    const char* key_start_ = nullptr;  // the key's opening quote
    const char* key_end_ = nullptr;    // just after its closing quote
    mutable Unread key_;
    Unread value_;
    const Value key_node_ = UnreadAccess::value(&key_);
    const Value value_node_ = UnreadAccess::value(&value_);
};

// An array read from the text element by element, as `MemberStream` reads objects.
class ElementStream {
public:
    // `u`: the array, the read position at its opening bracket.
    explicit ElementStream(Unread& u) : array_(u), t_(*u.tokens) { ok_ = t_.open(u); }
    ElementStream(const ElementStream&) = delete;
    ElementStream& operator=(const ElementStream&) = delete;

    bool next() {
        if (!ok_) return false;
        if (started_) {
            if (!t_.pass(value_)) return false;
            t_.skip_space();
            const char c = t_.peek();
            if (c == ']') return close();
            if (c != ',') return fail();
            ++t_.at;
            t_.skip_space();
            if (t_.peek() == ']') return fail();
        } else {
            started_ = true;
            if (t_.peek() == ']') return close();
        }
        value_.reset(t_, t_.at, array_.depth + 1);
        if (all_bytes_) {
            if (t_.byte_at(t_.at)) {
                value_.positionless = true;
            } else {
                all_bytes_ = false;
            }
        }
        return true;
    }

    const Value& value() const { return value_node_; }

private:
    bool close() {
        ++t_.at;
        array_.end = t_.at;
        ok_ = false;
        return false;
    }
    bool fail() {
        t_.give_up();
        ok_ = false;
        return false;
    }

    Unread& array_;
    Tokens& t_;
    bool ok_ = true;
    bool started_ = false;
    bool all_bytes_ = true;
    Unread value_;
    const Value value_node_ = UnreadAccess::value(&value_);
};

// The unread value behind `v` when it can be taken from the text where it stands,
// else nullptr (a document's value, or an unread value already read from or passed).
inline Unread* streamable(const Value& v) {
    Unread* u = UnreadAccess::unread(v);
    if (u == nullptr || !u->tokens->at_start_of(*u)) return nullptr;
    return u;
}

// The same, when it is an object (`open` '{') or an array ('[').
inline Unread* streamable(const Value& v, char open) {
    Unread* u = streamable(v);
    if (u == nullptr || u->tokens->peek() != open) return nullptr;
    return u;
}

// The scalar `v` holds as a plain node (an unread scalar is read, without its
// position); an array or object is `v` itself, unbuilt (its kind and position are
// known without building it).
inline const Value& scalar_node(const Value& v) {
    Unread* u = UnreadAccess::unread(v);
    if (u == nullptr) [[likely]]
        return v;
    return u->tokens->scalar(*u, v);
}

// Reads the scalar `v` holds with `read(node) -> ReadStatus`; an unread scalar is read
// without its position first, and again with it when `read` fails (for its error).
template <class Read>
ReadStatus read_scalar(const Value& v, Read&& read) {
    Unread* u = UnreadAccess::unread(v);
    if (u == nullptr) [[likely]]
        return read(v);
    auto status = read(u->tokens->scalar(*u, v));
    if (status) return status;
    return read(u->tokens->placed_scalar(*u, v));
}

// The number an unread value holds, read from the text (see `Tokens::take_number`);
// false for any other value.
inline bool take_number(const Value& v, Number& out) {
    Unread* u = UnreadAccess::unread(v);
    return u != nullptr && u->tokens->take_number(*u, out);
}

// The text of the plain string an unread value holds, read from the text (see
// `Tokens::plain_string`); nothing for any other value.
inline std::optional<std::string_view> plain_string(const Value& v) {
    Unread* u = UnreadAccess::unread(v);
    if (u == nullptr) return std::nullopt;
    return u->tokens->plain_string(*u);
}

// A value that outlives the reading of the member that holds it: `v` itself, or for an
// unread value the value built for it (kept until the whole read ends).
inline const Value& lasting(const Value& v) {
    Unread* u = UnreadAccess::unread(v);
    if (u == nullptr) return v;
    return u->tokens->keep(*u);
}

// Reads the whole `text` with `read(root, context)`, straight from the text; a text
// this reader gives up on is parsed into its document and read from that. A failed
// read reports the parser's error when the text is not well-formed JSON (as reading the
// document would), otherwise the reader's own error.
ReadStatus read_text(std::string_view text, ParseOptions options, ReadStatus (*read)(const Value&, void*),
                     void* context);

}  // namespace lib_utils::json::detail
