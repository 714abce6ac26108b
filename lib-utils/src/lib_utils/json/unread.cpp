/*
 * Reads JSON values from their bytes when a reader asks for them, and falls back to a parsed
 * document when the text cannot be taken that way. `read_text` hands its callback an `Unread` for
 * the root; the reading methods scan from a value's start and record its end. `pass` uses that
 * end, or the checking walk of `skip_value`, to move the shared read position `at` onward. A
 * scalar's node sits in its `Unread`, while values built whole live in the arena of `built_`.
 * Giving up sets a flag that stays set, and `read_text` then drops the first result and runs the
 * callback again on the document.
 */
#include "lib_utils/json/unread.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "lib_utils/json/builder.hpp"
#include "lib_utils/json/number_text.hpp"
#include "lib_utils/json/store.hpp"
#include "lib_utils/json/string_bytes.hpp"
#include "lib_utils/json/text_stream.hpp"
#include "lib_utils/json/well_formed_reader.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_utils::json::detail {

namespace {

// Size of the length that stands before the bytes of a decoded string: `decode_string` fills it
// in, `key_slow` steps over it.
constexpr std::size_t kLengthSize = sizeof(std::uint32_t);

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The four hex digits at `p` (there are at least four bytes), or -1.
int hex4(const char* p) {
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const int d = hex_digit(p[i]);
        // Four good digits give 0 to 0xFFFF, so -1 cannot be mistaken for a code.
        if (d < 0) return -1;
        value = value * 16 + d;
    }
    return value;
}

// Picks one to four bytes by the size of `code`: a lead byte with the top bits, then six bits per
// byte. For 0xE9 the second case applies: 0xE9 >> 6 is 3, giving 0xC3, and the low bits 0x29 give
// 0xA9. No range is checked here; `decode_string` rejects lone surrogates before it calls.
void append_utf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The bits are copied with memcpy because reading a double through an integer pointer is undefined
// behaviour. The sign of -0.0 is kept.
std::uint64_t float_bits(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

// Reads the well-formed number at `p` as a document would hold it; returns its end, or
// nullptr when the text there is not a number that the document parser's first reader
// takes (a malformed one, or one beyond the double range). One pass: the digits are
// gathered as they are checked, and a number whose significant digits and power of
// ten are both exact doubles is worked out at once (one multiplication or division
// rounds correctly, as `decimal_value` does); any other goes to `decimal_value`.
const char* scan_number(const char* p, const char* end, Number& out) {
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* const start = p;
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    if (p == end || !is_digit(*p)) return nullptr;
    std::uint64_t magnitude = 0;
    bool fits = true;
    // Digits gathered into `magnitude` after its first non-zero one (at most 19 are
    // gathered for a fraction's fast way; `fits` tells for the integer part).
    int significant = 0;
    // A leading zero ends the integer part. For "01" the scan stops before the 1 and reports 0;
    // the caller then finds a digit where a comma, a bracket or the end must stand, and gives up.
    if (*p == '0') {
        ++p;
    } else {
        while (p < end && is_digit(*p)) {
            const auto d = static_cast<std::uint64_t>(*p - '0');
            // Nineteen digits always fit in 64 bits: only a longer run is checked.
            if (significant >= 19 && magnitude > (UINT64_MAX - d) / 10) fits = false;
            // Once `fits` is false the digits are still walked, so that `p` ends after the number.
            // At the last digit of 18446744073709551616 the limit is 1844674407370955160, one less
            // than `magnitude`, so it does not fit; with a final 5 the two are equal and it does.
            if (fits) magnitude = magnitude * 10 + d;
            ++significant;
            ++p;
        }
    }
    constexpr std::uint64_t kMostNegative = std::uint64_t{1} << 63;
    if (p == end || (*p != '.' && *p != 'e' && *p != 'E')) {
        if (fits && !negative) {
            out = {Tag::UInt, magnitude};
            return p;
        }
        if (fits && magnitude <= kMostNegative) {
            // "-0" is the float -0.0: an integer could not keep its sign.
            if (magnitude == 0) {
                out = {Tag::Float, float_bits(-0.0)};
            } else {
                // 2^63 has no positive counterpart in int64_t, so the smallest value is named
                // directly instead of being negated.
                const std::int64_t value = magnitude == kMostNegative ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
                out = {Tag::Int, static_cast<std::uint64_t>(value)};
            }
            return p;
        }
        // Beyond 64 bits: the value of the digits, when finite.
        double value = 0;
        // The slice begins at `start`, so a minus sign is part of what is converted.
        if (read_decimal(std::string_view(start, static_cast<std::size_t>(p - start)), value) != std::errc() ||
            !std::isfinite(value)) {
            return nullptr;
        }
        out = {Tag::Float, float_bits(value)};
        return p;
    }
    bool exact = fits && significant <= 19;
    int fraction_digits = 0;
    if (*p == '.') {
        ++p;
        if (p == end || !is_digit(*p)) return nullptr;
        while (p < end && is_digit(*p)) {
            if (exact) {
                magnitude = magnitude * 10 + static_cast<std::uint64_t>(*p - '0');
                // Zeros before the first non-zero digit change the scale but use up no precision:
                // 0.001 gives magnitude 1, one significant digit and three fraction digits. A
                // twentieth significant digit may wrap `magnitude`, but `exact` then turns false
                // and the slow way ignores it.
                if (magnitude != 0) ++significant;
                ++fraction_digits;
                exact = significant <= 19;
            }
            ++p;
        }
    }
    int exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool exponent_negative = p < end && *p == '-';
        if (p < end && (*p == '+' || *p == '-')) ++p;
        if (p == end || !is_digit(*p)) return nullptr;
        while (p < end && is_digit(*p)) {
            // Growth stops above 1000, so the largest value reached is 10009 and a long exponent
            // cannot overflow the int.
            if (exponent <= 1000) exponent = exponent * 10 + (*p - '0');
            ++p;
        }
        if (exponent > 1000) exact = false;
        if (exponent_negative) exponent = -exponent;
    }
    double value = 0;
    // The point is moved by the exponent: 12.50e1 has magnitude 1250, two fraction digits and
    // exponent 1, so the scale is -1 and the result 1250 / 10 = 125.
    const int scale = exponent - fraction_digits;
    // Integers up to 2^53 and powers of ten up to 10^22 are exact as doubles; past either limit
    // the single operation could round twice.
    if (exact && magnitude <= (std::uint64_t{1} << 53) && scale >= -22 && scale <= 22) {
        const auto digits = static_cast<double>(magnitude);
        const double size = scale < 0 ? digits / kPowersOfTen[-scale] : digits * kPowersOfTen[scale];
        value = negative ? -size : size;
    } else if (!decimal_value(start, p, value)) {
        return nullptr;
    }
    out = {Tag::Float, float_bits(value)};
    return p;
}

}  // namespace

// Keeps pointers into `text`, which must outlive this object. `max_depth` must not exceed
// `kMaxDepth`, as the bracket stack in `skip_value` is sized by that constant.
Tokens::Tokens(std::string_view text, std::uint32_t max_depth)
    : at(text.data()),
      text_begin(text.data()),
      text_end(text.data() + text.size()),
      max_depth(max_depth),
      lines_(text) {}

// Defined where store.hpp is included, since destroying `built_` needs the complete `Store` type.
Tokens::~Tokens() = default;

// Leaves the read position alone. The message does not reach the caller of `read_text`, which
// replaces this status with the document's result.
std::unexpected<ReadError> Tokens::give_up() {
    gave_up = true;
    return stored::read_error("the text could not be read as it stands");
}

// Finds the end of a value whose end is not recorded. With an open variant it continues after the
// payload; otherwise it returns to the value's start and checks all of it, even if a reader had
// already taken some members.
bool Tokens::pass_from_start(Unread& u) {
    if (gave_up) return false;
    if (u.variant_open) {
        // A variant whose payload its reader took without closing the object: past the
        // payload, the object must end there (a second member, which its document would
        // have refused at once, is left to the document).
        u.variant_open = false;
        Unread& payload = payload_slot(u.depth).unread;
        if (!pass(payload)) return false;
        skip_space();
        if (peek() != '}') {
            give_up();
            return false;
        }
        ++at;
        u.end = at;
        return true;
    }
    at = u.start;
    if (!skip_value(u.depth)) return false;
    u.end = at;
    // With `fresh` cleared, `at_start_of` refuses this value, so no reader streams it after it was
    // passed.
    u.fresh = false;
    return true;
}

// Takes the keys that `key` could not view directly: `at` still stands at the opening quote. The
// result points into `key_`, so the next decoded key overwrites it.
bool Tokens::key_slow(std::string_view& out) {
    const char* end = decode_string(at, &key_);
    if (end == nullptr) {
        give_up();
        return false;
    }
    at = end;
    out = std::string_view(key_).substr(kLengthSize);
    return true;
}

// Alternates between plain runs, copied in one piece, and single escapes, until the closing quote.
// A null `out` makes the same checks without storing. On failure `out` may hold a partial string,
// so callers must go by the returned pointer.
const char* Tokens::decode_string(const char* p, std::string* out) {
    if (out != nullptr) out->assign(kLengthSize, '\0');
    if (p >= text_end || *p != '"') return nullptr;
    ++p;
    for (;;) {
        // A plain run: up to a quote, a backslash or a control character.
        const char* run = p;
        // Set when the run holds a byte of 0x80 or more, so that pure ASCII runs skip the UTF-8
        // check.
        bool high = false;
        while (text_end - p >= 8) {
            std::uint64_t chunk;
            std::memcpy(&chunk, p, 8);
            const std::uint64_t stop = special_bytes(chunk);
            if (stop != 0) {
                const unsigned n = static_cast<unsigned>(__builtin_ctzll(stop)) / 8;
                // Looks just at the bytes before the stop: with n = 3 the mask is 0xFFFFFF. As n
                // is at most 7, the shift stays below 64.
                high = high || (chunk & ((std::uint64_t{1} << (8 * n)) - 1) & 0x8080808080808080ull) != 0;
                p += n;
                goto run_end;
            }
            high = high || (chunk & 0x8080808080808080ull) != 0;
            p += 8;
        }
        while (p < text_end) {
            const auto c = static_cast<unsigned char>(*p);
            if (c == '"' || c == '\\' || c < 0x20) break;
            high = high || c >= 0x80;
            ++p;
        }
    run_end:
        // Each run is checked on its own, so a multi-byte character interrupted by an escape is
        // refused.
        if (high && !is_valid_utf8({run, static_cast<std::size_t>(p - run)})) return nullptr;
        if (out != nullptr) out->append(run, static_cast<std::size_t>(p - run));
        if (p == text_end) return nullptr;
        const char c = *p;
        if (c == '"') break;
        if (c != '\\' || text_end - p < 2) return nullptr;
        char escaped = 0;
        switch (p[1]) {
        case '"': escaped = '"'; break;
        case '\\': escaped = '\\'; break;
        case '/': escaped = '/'; break;
        case 'b': escaped = '\b'; break;
        case 'f': escaped = '\f'; break;
        case 'n': escaped = '\n'; break;
        case 'r': escaped = '\r'; break;
        case 't': escaped = '\t'; break;
        case 'u': {
            if (text_end - p < 6) return nullptr;
            const int code = hex4(p + 2);
            // Refuses bad hex digits and a low surrogate that no high one precedes.
            if (code < 0 || (code >= 0xDC00 && code <= 0xDFFF)) return nullptr;
            if (code >= 0xD800 && code <= 0xDBFF) {
                // Only a pair of surrogates stands for a character.
                if (text_end - p < 12 || p[6] != '\\' || p[7] != 'u') return nullptr;
                const int low = hex4(p + 8);
                if (low < 0xDC00 || low > 0xDFFF) return nullptr;
                if (out != nullptr) {
                    append_utf8(*out, 0x10000 + ((static_cast<std::uint32_t>(code) - 0xD800) << 10) +
                                          (static_cast<std::uint32_t>(low) - 0xDC00));
                }
                p += 12;
                continue;
            }
            if (out != nullptr) append_utf8(*out, static_cast<std::uint32_t>(code));
            p += 6;
            continue;
        }
        default: return nullptr;
        }
        if (out != nullptr) *out += escaped;
        p += 2;
    }
    if (out != nullptr) {
        // The length is known only now, so it goes into the bytes reserved at the start.
        const auto length = static_cast<std::uint32_t>(out->size() - kLengthSize);
        std::memcpy(out->data(), &length, kLengthSize);
    }
    return p + 1;
}

// Checks the string without storing it. On failure `at` does not move, and `skip_value` does the
// giving up.
bool Tokens::skip_string() {
    const char* end = decode_string(at, nullptr);
    if (end == nullptr) return false;
    at = end;
    return true;
}

// Records the end but leaves `resolved` null, so a later `resolve` can still read the number again
// and give it a position. On failure neither `u` nor `out` is changed.
bool Tokens::take_number(Unread& u, Number& out) {
    if (u.resolved != nullptr) return false;
    const char* end = scan_number(u.start, text_end, out);
    if (end == nullptr) return false;
    u.fresh = false;
    u.end = end;
    return true;
}

// Runs the full scan and drops the number, so that one out of range is noticed even in a value
// nobody reads.
bool Tokens::skip_number() {
    Number n{};
    const char* end = scan_number(at, text_end, n);
    if (end == nullptr) return false;
    at = end;
    return true;
}

// Walks nested values with a stack of expected closing brackets instead of recursion. For
// [1,{"a":[]}] it pushes ], passes 1, pushes }, passes the key, pushes and pops the empty array,
// then pops } and ].
bool Tokens::skip_value(std::uint32_t depth) {
    // The closing brackets of the arrays and objects open in this value.
    std::array<char, kMaxDepth + 1> open{};
    std::size_t level = 0;
    // What follows the word is not checked here: "truex" passes as true, and the x then fails as a
    // separator or as trailing text.
    auto literal = [this](std::string_view word) {
        if (static_cast<std::size_t>(text_end - at) < word.size() || std::string_view(at, word.size()) != word) {
            return false;
        }
        at += word.size();
        return true;
    };
    auto member_key = [this] {
        if (peek() != '"' || !skip_string()) return false;
        skip_space();
        if (peek() != ':') return false;
        ++at;
        skip_space();
        return true;
    };
    for (;;) {
        // A value at the read position.
        bool ok = true;
        switch (peek()) {
        case '{':
        case '[': {
            // Counts the containers around the value as well as those opened here. It also keeps
            // `level` inside `open`, given a cap of at most `kMaxDepth`.
            if (depth + level >= max_depth) {
                give_up();
                return false;
            }
            const char close = *at == '{' ? '}' : ']';
            open[level++] = close;
            ++at;
            skip_space();
            if (peek() == close) {
                ++at;
                --level;
                // Leaves the switch with `ok` still true: an empty container is a finished value.
                break;
            }
            if (close == '}' && !member_key()) ok = false;
            // Goes back to the outer loop for the first element or member value.
            if (ok) continue;
            break;
        }
        case '"': ok = skip_string(); break;
        case 't': ok = literal("true"); break;
        case 'f': ok = literal("false"); break;
        case 'n': ok = literal("null"); break;
        default: ok = skip_number(); break;
        }
        if (!ok) {
            give_up();
            return false;
        }
        // After a value: the end of the containers it closes, then the next one.
        for (;;) {
            if (level == 0) return true;
            skip_space();
            const char c = peek();
            if (c == open[level - 1]) {
                ++at;
                --level;
                continue;
            }
            if (c != ',') {
                give_up();
                return false;
            }
            ++at;
            skip_space();
            if (open[level - 1] == '}') {
                if (!member_key()) {
                    give_up();
                    return false;
                }
            } else if (peek() == ']') {
                give_up();
                return false;
            }
            // Leaves the inner loop only; the outer one reads the value after the comma.
            break;
        }
    }
}

// Accepts 0 and 255, but not 256, 05, -1, 1.0 or 1e1. A zero takes no further digits, and the last
// check refuses a number that goes on.
bool Tokens::byte_at(const char* p) const {
    if (p >= text_end || !is_digit(*p)) return false;
    unsigned value = static_cast<unsigned>(*p++ - '0');
    if (value != 0) {
        for (int digits = 1; p < text_end && is_digit(*p); ++digits) {
            // Stops at a fourth digit, which also keeps `value` small however long the number is.
            if (digits == 3) return false;
            value = value * 10 + static_cast<unsigned>(*p++ - '0');
        }
    }
    if (value > 255) return false;
    return p == text_end || !(is_digit(*p) || *p == '.' || *p == 'e' || *p == 'E');
}

// Chooses by the first character and leaves the node inside `u`, without a position unless it
// needs none. It does not move `at`; `pass` does so later through `u.end`.
void Tokens::read_scalar(Unread& u) {
    u.fresh = false;
    const char* p = u.start;
    const char* end = nullptr;
    auto literal = [&](std::string_view word) {
        if (static_cast<std::size_t>(text_end - p) < word.size() || std::string_view(p, word.size()) != word) {
            return static_cast<const char*>(nullptr);
        }
        return p + word.size();
    };
    const char c = p < text_end ? *p : '\0';
    Tag tag = Tag::Null;
    std::uint64_t payload = 0;
    switch (c) {
    case 'n': end = literal("null"); break;
    case 't':
        end = literal("true");
        tag = Tag::Bool;
        payload = 1;
        break;
    case 'f':
        end = literal("false");
        tag = Tag::Bool;
        break;
    case '"':
        end = decode_string(p, &text_);
        tag = Tag::String;
        // The node points into `text_`, which the next string read here overwrites. A string that
        // must last goes through `keep`.
        payload = reinterpret_cast<std::uintptr_t>(text_.data());
        break;
    default: {
        Number n{};
        end = scan_number(p, text_end, n);
        tag = n.tag;
        payload = n.payload;
        break;
    }
    }
    // An element of a compact array has no position, so it counts as placed and `place` leaves it
    // alone.
    u.placed = u.positionless;
    if (end == nullptr) {
        give_up();
        u.set_node(Value());
        u.resolved = &u.node;
        // No end was recorded, so `place` must not run: it works out the position from `u.end`.
        u.placed = true;
        return;
    }
    u.end = end;
    u.set_node(NodeAccess::node(tag, payload, 0));
    u.resolved = &u.node;
}

// Rebuilds the node with the position just after the scalar's last character. This is put off
// until asked for, so reads that need only the value skip the line lookup.
void Tokens::place(Unread& u) {
    if (u.placed) return;
    u.placed = true;
    const Value& n = u.node;
    u.set_node(NodeAccess::node(NodeAccess::tag(n), NodeAccess::payload(n),
                                NodeAccess::meta(lines_.at(static_cast<std::size_t>(u.end - text_begin)))));
}

// Parses this one value, container or scalar, into the shared arena and points `u.resolved` there.
// The stream gets the whole text but starts at `u.start`, so offsets still count from the
// beginning of the text.
void Tokens::build(Unread& u) {
    u.fresh = false;
    if (!built_) built_ = std::make_unique<Store>(4096);
    Store& store = *built_;
    const std::string_view text(text_begin, static_cast<std::size_t>(text_end - text_begin));
    TextStream stream(text, store.arena);
    stream.src_ = u.start;
    // Count the lines up to the value first, so that the builder's count starts there.
    (void)lines_.at(static_cast<std::size_t>(u.start - text_begin));
    // The builder counts nesting from this value, so it gets what is left of the cap: with a cap
    // of 100 and 98 containers around the value, 2 remain.
    const std::uint32_t depth_left = u.depth < max_depth ? max_depth - u.depth : 0;
    Builder<TextStream> builder(text, stream, depth_left, store, lines_, 0);
    WellFormedReader<Builder<TextStream>> reader(text, stream, builder);
    u.placed = true;
    if (depth_left == 0 || !reader.read_value()) {
        // What is read from here on is dropped; until then the value keeps its shape,
        // empty.
        give_up();
        const bool object = u.start < text_end && *u.start == '{';
        u.set_node(object ? NodeAccess::node(Tag::Object, &kEmptyList, 0) : NodeAccess::node(Tag::Bytes, &kEmptyBytes, 0));
        u.resolved = &u.node;
        return;
    }
    // The root goes into the arena because `u.node` is overwritten when the `Unread` is reset for
    // the next member or element.
    auto* root = static_cast<Value*>(store.arena.allocate(sizeof(Value), alignof(Value)));
    // Qualified because the plain name would find the member `Tokens::place`.
    detail::place(root, builder.root());
    if (u.positionless) NodeAccess::place(root, NodeAccess::node(NodeAccess::tag(*root), NodeAccess::payload(*root), 0));
    u.resolved = root;
    u.end = stream.src_;
}

bool Tokens::container(const Unread& u) const {
    const char c = u.start < text_end ? *u.start : '\0';
    return c == '{' || c == '[';
}

// Scalars take the cheap way into `u.node`; only containers are built. `place` then does nothing
// for a built value, as `build` marks it placed.
const Value& Tokens::resolve(Unread& u) {
    if (u.resolved == nullptr) {
        if (container(u)) {
            build(u);
        } else {
            read_scalar(u);
        }
    }
    place(u);
    return *u.resolved;
}

// A result outside `u.node` is already in the arena and is returned as it is. A scalar in `u.node`
// would be lost at the next reset, and its string bytes at the next string, so it is built again
// from the text.
const Value& Tokens::keep(Unread& u) {
    if (u.resolved != nullptr && u.resolved != &u.node) return *u.resolved;
    build(u);
    return *u.resolved;
}

// A container that was already built is returned in its built form; `whole` comes back only while
// it is unread.
const Value& Tokens::scalar(Unread& u, const Value& whole) {
    if (u.resolved != nullptr) return *u.resolved;
    if (container(u)) return whole;
    read_scalar(u);
    return *u.resolved;
}

const Value& Tokens::placed_scalar(Unread& u, const Value& whole) {
    if (u.resolved == nullptr && container(u)) return whole;
    return resolve(u);
}

// Tells a container by its first character without building it. An unread array gives Tag::Array,
// but one already resolved gives its node's tag, which can be Tag::Bytes, so callers must accept
// both as arrays.
Tag Tokens::shape(Unread& u) {
    if (u.resolved != nullptr) return NodeAccess::tag(*u.resolved);
    const char c = u.start < text_end ? *u.start : '\0';
    if (c == '{') return Tag::Object;
    if (c == '[') return Tag::Array;
    read_scalar(u);
    return NodeAccess::tag(*u.resolved);
}

// Asking for a container's position does not build it, while asking for a scalar's reads the
// scalar first.
Position Tokens::position(Unread& u) {
    if (u.resolved == nullptr && container(u)) {
        // An array's or object's position is that of its opening bracket.
        return lines_.at(static_cast<std::size_t>(u.start - text_begin) + 1);
    }
    return resolve(u).position();
}

// Scans eight bytes at a time, then singly near the end of the text, and copies nothing. On
// refusal `u` is untouched, so the general reading can start over. Unlike a node from
// `read_scalar`, the view stays valid when other strings are read.
std::optional<std::string_view> Tokens::plain_string(Unread& u) {
    if (u.resolved != nullptr || u.start >= text_end || *u.start != '"') return std::nullopt;
    const char* const first = u.start + 1;
    const char* p = first;
    bool high = false;
    for (;;) {
        if (text_end - p >= 8) {
            std::uint64_t chunk;
            std::memcpy(&chunk, p, 8);
            const std::uint64_t stop = special_bytes(chunk);
            if (stop == 0) {
                high = high || (chunk & 0x8080808080808080ull) != 0;
                p += 8;
                continue;
            }
            const unsigned n = static_cast<unsigned>(__builtin_ctzll(stop)) / 8;
            high = high || (chunk & ((std::uint64_t{1} << (8 * n)) - 1) & 0x8080808080808080ull) != 0;
            p += n;
        } else {
            while (p < text_end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) {
                high = high || static_cast<unsigned char>(*p) >= 0x80;
                ++p;
            }
        }
        break;
    }
    // A backslash, a control character or the end of the text stopped the scan: not a plain
    // string.
    if (p == text_end || *p != '"') return std::nullopt;
    const std::string_view text(first, static_cast<std::size_t>(p - first));
    if (high && !is_valid_utf8(text)) return std::nullopt;
    u.fresh = false;
    u.end = p + 1;
    return text;
}

// Creates slots up to `depth` on demand: a first call with depth 3 makes slots 0 to 3. Each is
// allocated separately because its `value` holds the address of its `unread`, which must not move
// when the vector grows.
Tokens::PayloadSlot& Tokens::payload_slot(std::uint32_t depth) {
    while (payload_slots_.size() <= depth) {
        auto slot = std::make_unique<PayloadSlot>();
        UnreadAccess::place(&slot->value, UnreadAccess::value(&slot->unread));
        payload_slots_.push_back(std::move(slot));
    }
    return *payload_slots_[depth];
}

// `read` may run twice with the same `context`, the second time after a first run that stored
// partial results, so it must be able to start over. It must not keep references to the values it
// is given, as both the tokens and the document end here.
ReadStatus read_text(std::string_view text, ParseOptions options, ReadStatus (*read)(const Value&, void*),
                     void* context) {
    ReadStatus status;
    bool through_document = false;
    {
        // The cap is lowered to `kMaxDepth` here, which `skip_value` relies on for its stack.
        Tokens t(text, std::min(options.max_depth, kMaxDepth));
        t.skip_space();
        Unread root(t, t.at, 0);
        const Value root_value = UnreadAccess::value(&root);
        status = read(root_value, context);
        if (!t.gave_up) {
            if (status) {
                // Only white space may follow the value.
                if (t.pass(root)) {
                    t.skip_space();
                    if (t.at != t.text_end) t.give_up();
                }
            } else {
                // A syntax error anywhere in the text comes before the reader's error,
                // as when reading the document: check the whole text.
                t.at = text.data();
                t.skip_space();
                // A new `Unread` has no recorded end and no open variant, so `pass` really walks
                // the text from the start instead of trusting what the failed reader left in
                // `root`.
                Unread whole(t, t.at, 0);
                if (t.pass(whole)) {
                    t.skip_space();
                    if (t.at != t.text_end) t.give_up();
                }
            }
        }
        // Copied out because `t` ends with this block, which also frees what it built before the
        // document is parsed.
        through_document = t.gave_up;
    }
    if (!through_document) return status;
    auto document = parse(text, options);
    if (!document) return std::unexpected(std::move(document).error());
    return read(*document, context);
}

}  // namespace lib_utils::json::detail
