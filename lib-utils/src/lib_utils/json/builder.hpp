#pragma once
// Inside the JSON layer only (parse.cpp, unread.cpp): the SAX handler that builds a
// document in its store.

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <rapidjson/reader.h>

#include "lib_utils/float_text.hpp"
#include "lib_utils/json/line_counter.hpp"
#include "lib_utils/json/store.hpp"
#include "lib_utils/json/text_stream.hpp"

namespace lib_utils::json::detail {

inline bool is_number_char(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// A node while its container is still open: the payload and the packed tag and
// position (see `Value`).
struct PendingValue {
    std::uint64_t payload;
    std::uint64_t meta;
};
struct PendingMember {
    const std::uint32_t* key;
    PendingValue value;
    Position key_position;
};

inline void place(void* at, const PendingValue& v) {
    NodeAccess::place(at, NodeAccess::node(static_cast<Tag>(v.meta & 0xF), v.payload, v.meta));
}

// The SAX handler that builds the document. Arrays start in the compact byte layout
// and switch to generic elements at the first element that is not an integer 0..255.
// The elements and members of open containers wait in stacks of their own; a
// container's block is built in the arena, contiguous, when it closes.
template <class Stream>
class Builder {
public:
    Builder(std::string_view text, Stream& stream, std::uint32_t max_depth, Store& store)
        : Builder(text, stream, max_depth, store, LineCounter(text), text.size()) {}
    // A builder of a part of `text` (one value, from the stream's read position on):
    // `lines` counts lines from there on, `size` is about how large the part may be.
    Builder(std::string_view text, Stream& stream, std::uint32_t max_depth, Store& store, const LineCounter& lines,
            std::size_t size)
        : text_(text), stream_(stream), lines_(lines), max_depth_(max_depth), store_(store) {
        stack_.reserve(max_depth + 1);
        // Keys and short texts that repeat are stored once: a direct-mapped table of
        // those seen, sized by the text.
        std::size_t slots = 64;
        while (slots < kMaxSeen && slots * 16 < size) slots *= 2;
        seen_.assign(slots, Seen{});
        seen_shift_ = 64 - static_cast<unsigned>(std::countr_zero(slots));
    }

    bool Null() { return add(Tag::Null, 0); }
    bool Bool(bool b) { return add(Tag::Bool, b ? 1 : 0); }
    bool Int(int i) { return signed_value(i); }
    bool Int64(std::int64_t i) { return signed_value(i); }
    bool Uint(unsigned u) {
        if (u <= 255 && !stack_.empty() && stack_.back().mode == Mode::Bytes) {
            bytes_.push_back(static_cast<std::uint8_t>(u));
            return true;
        }
        return add(Tag::UInt, u);
    }
    bool Uint64(std::uint64_t u) { return add(Tag::UInt, u); }
    bool Double(double d) {
        std::size_t start = 0;
        const double exact = exact_double(d, start);
        // The reader lets some numbers beyond the double range through as infinities
        // ("1844674406845355e308"); a document never holds one, as it could not be
        // written again.
        if (!std::isfinite(exact)) return stop_at("number out of range", start + 1);
        return add(Tag::Float, float_bits(exact));
    }
    // A number with a fraction or an exponent whose value the caller read from the text
    // (finite, correctly rounded).
    bool Float(double exact) { return add(Tag::Float, float_bits(exact)); }
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return false; }
    bool String(const char* s, rapidjson::SizeType length, bool) {
        const std::uint32_t* stored = stored_text(s, length, Use::Value);
        if (stored == nullptr) return false;
        return add(Tag::String, reinterpret_cast<std::uintptr_t>(stored));
    }
    bool Key(const char* s, rapidjson::SizeType length, bool) {
        const std::uint32_t* stored = stored_text(s, length, Use::Key);
        if (stored == nullptr) return false;
        Frame& top = stack_.back();
        top.key = stored;
        top.key_position = lines_.at(stream_.Tell());
        return true;
    }
    // A key stored before, found without copying it from the text: the key at the same
    // place in the last object at this depth, or one of the keys seen; nullptr when it
    // is new (it then comes through `Key`). `KnownKey` takes such a key with the stream
    // just after its closing quote.
    const std::uint32_t* known_key(const char* s, std::size_t length) {
        if (length == 0) return kEmptyText;
        const std::uint32_t** predicted = nullptr;
        const std::size_t index = members_.size() - stack_.back().start;
        if (index < kPredicted) {
            if (stack_.size() > predicted_.size()) predicted_.resize(stack_.size());
            predicted = &predicted_[stack_.size() - 1][index];
            if (same_text(*predicted, s, length)) return *predicted;
        }
        if (length > kShareUpTo) return nullptr;
        const std::uint64_t hash = text_hash(s, length);
        const Seen& slot = seen_[static_cast<std::size_t>(hash >> seen_shift_)];
        if (slot.hash != hash || !same_text(slot.text, s, length)) return nullptr;
        if (predicted != nullptr) *predicted = slot.text;
        return slot.text;
    }
    bool KnownKey(const std::uint32_t* stored) {
        Frame& top = stack_.back();
        top.key = stored;
        top.key_position = lines_.at(stream_.Tell());
        return true;
    }
    bool StartObject() { return open(Mode::Object, members_.size()); }
    bool StartArray() {
        if (!open(Mode::Bytes, bytes_.size())) return false;
        scan_bytes();
        return true;
    }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool EndArray(rapidjson::SizeType) { return close(); }

    const PendingValue& root() const { return root_; }
    // The handler's own error, when it stopped the parse.
    const std::string& stop_message() const { return stop_message_; }
    std::size_t stop_offset() const { return stop_offset_; }
    // What the innermost open container is, for "EOF while parsing a list/an object".
    bool inside_array() const { return !stack_.empty() && stack_.back().mode != Mode::Object; }
    bool inside_object() const { return !stack_.empty() && stack_.back().mode == Mode::Object; }

private:
    enum class Mode : std::uint8_t { Object, Array, Bytes };
    struct Frame {
        Mode mode;
        // Where the container's elements start in `members_`, `values_` or `bytes_`.
        std::size_t start;
        std::uint64_t meta;  // the container's position
        const std::uint32_t* key = nullptr;
        Position key_position;
    };

    // When a compact array reaches this many elements, its final size is estimated
    // from the text so that a large byte array is allocated once; from this size on a
    // byte array keeps its own buffer instead of being copied into the arena.
    static constexpr std::size_t kEstimateFrom = 4096;
    static constexpr std::size_t kOwnBufferFrom = 64 * 1024;
    // Keys up to this length and values up to the next are looked up among those
    // seen before (the first `kPredicted` keys of an object by their place too).
    static constexpr std::size_t kShareUpTo = 64;
    static constexpr std::size_t kShareValuesUpTo = 16;
    static constexpr std::size_t kPredicted = 32;
    static constexpr std::size_t kMaxSeen = 4096;
    // The fast path's stream leaves decoded strings in the arena.
    static constexpr bool kInPlace = std::is_same_v<Stream, TextStream>;

    struct Seen {
        const std::uint32_t* text = nullptr;
        std::uint64_t hash = 0;
    };

    static std::uint64_t float_bits(double d) {
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        return bits;
    }

    std::uint64_t here() { return NodeAccess::meta(lines_.at(stream_.Tell())); }

    bool signed_value(std::int64_t i) {
        // The reader reports only negative integers as signed; a signed zero is "-0",
        // which is read as the float -0.0 (an integer could not keep its sign).
        if (i == 0) return add(Tag::Float, float_bits(-0.0));
        if (i > 0) return add(Tag::UInt, static_cast<std::uint64_t>(i));
        return add(Tag::Int, static_cast<std::uint64_t>(i));
    }

    // The reader's double, replaced by a correctly rounded conversion of the text
    // (which starts at `start`). Out of range, the reader's value stands: zero for a
    // number too small, an infinity for one too large.
    double exact_double(double fallback, std::size_t& start) const {
        const std::size_t end = stream_.Tell();
        start = end;
        while (start > 0 && is_number_char(text_[start - 1])) --start;
        double d = 0;
        const std::errc read = read_decimal(text_.substr(start, end - start), d);
        if (read == std::errc::result_out_of_range) {
            return std::copysign(std::numeric_limits<double>::infinity(), fallback);
        }
        if (read != std::errc()) return fallback;
        return d;
    }

    enum class Use { Key, Value };

    // The stored text of the string or key the reader just gave, or nullptr when it is
    // refused (which stops the parse). On the fast path the decoded bytes already lie
    // in the arena, in an area that is kept only when the text is new; otherwise they
    // are copied there.
    const std::uint32_t* stored_text(const char* s, std::size_t length, Use use) {
        char* block = nullptr;
        if constexpr (kInPlace) {
            if (!stream_.text_is_utf8(length)) return refuse("not UTF-8");
            block = stream_.text_block();
            s = block + sizeof(std::uint32_t);
        } else {
            if (!check_surrogates(s, length)) return nullptr;
        }
        if (length == 0) return kEmptyText;
        const bool shared = use == Use::Key || length <= kShareValuesUpTo;
        const std::uint32_t** predicted = nullptr;
        if (use == Use::Key) {
            // Records list the same keys in the same order: the key at the same place
            // in the last object at this depth is the first guess.
            const std::size_t index = members_.size() - stack_.back().start;
            if (index < kPredicted) {
                if (stack_.size() > predicted_.size()) predicted_.resize(stack_.size());
                predicted = &predicted_[stack_.size() - 1][index];
                if (same_text(*predicted, s, length)) return *predicted;
            }
        }
        Seen* slot = nullptr;
        std::uint64_t hash = 0;
        if (shared && length <= kShareUpTo) {
            hash = text_hash(s, length);
            slot = &seen_[static_cast<std::size_t>(hash >> seen_shift_)];
            if (slot->hash == hash && same_text(slot->text, s, length)) {
                if (predicted != nullptr) *predicted = slot->text;
                return slot->text;
            }
        }
        const std::uint32_t* stored = nullptr;
        if constexpr (kInPlace) {
            *reinterpret_cast<std::uint32_t*>(block) = static_cast<std::uint32_t>(length);
            store_.arena.close_area(block + sizeof(std::uint32_t) + length);
            stored = reinterpret_cast<const std::uint32_t*>(block);
        } else {
            stored = store_.arena.text({s, length});
        }
        if (slot != nullptr) *slot = Seen{stored, hash};
        if (predicted != nullptr) *predicted = stored;
        return stored;
    }

    static bool same_text(const std::uint32_t* text, const char* s, std::size_t length) {
        if (text == nullptr || *text != length) return false;
        const char* t = reinterpret_cast<const char*>(text + 1);
        // Word by word, the last word overlapping the one before when the length is
        // not a multiple of eight.
        if (length >= 8 && length <= kShareUpTo) {
            std::uint64_t differ = 0;
            for (std::size_t at = 0;; at += 8) {
                if (at + 8 > length) at = length - 8;
                std::uint64_t a, b;
                std::memcpy(&a, t + at, 8);
                std::memcpy(&b, s + at, 8);
                differ |= a ^ b;
                if (at + 8 == length) break;
            }
            return differ == 0;
        }
        return std::memcmp(t, s, length) == 0;
    }

    static std::uint64_t text_hash(const char* s, std::size_t length) {
        std::uint64_t head = 0;
        std::uint64_t tail = 0;
        if (length >= 8) {
            std::memcpy(&head, s, 8);
            std::memcpy(&tail, s + length - 8, 8);
        } else {
            std::memcpy(&head, s, length);
        }
        return ((head ^ (tail * 0x9E3779B97F4A7C15ull) ^ length) * 0xFF51AFD7ED558CCDull) | 1;
    }

    const std::uint32_t* refuse(const char* why) {
        stop(why);
        return nullptr;
    }

    // Escaped surrogates (\ud800-\udfff) that were not part of a pair come out as
    // the three bytes ED A0..BF xx, which are not UTF-8.
    bool check_surrogates(const char* s, std::size_t length) {
        const char* p = s;
        const char* end = s + length;
        while (p < end) {
            const void* hit = std::memchr(p, 0xED, static_cast<std::size_t>(end - p));
            if (hit == nullptr) return true;
            p = static_cast<const char*>(hit);
            if (p + 1 < end && static_cast<unsigned char>(p[1]) >= 0xA0) {
                return stop("lone leading surrogate in hex escape");
            }
            ++p;
        }
        return true;
    }

    bool stop(std::string message) { return stop_at(std::move(message), stream_.Tell()); }
    // `offset`: just after the character the error is about.
    bool stop_at(std::string message, std::size_t offset) {
        stop_message_ = std::move(message);
        stop_offset_ = offset;
        return false;
    }

    bool open(Mode mode, std::size_t start) {
        if (stack_.size() >= max_depth_) return stop("recursion limit exceeded");
        stack_.push_back(Frame{mode, start, here(), nullptr, {}});
        return true;
    }

    bool close() {
        const Frame done = stack_.back();
        stack_.pop_back();
        switch (done.mode) {
        case Mode::Object: return add_at(Tag::Object, object_block(done.start), done.meta);
        case Mode::Array: return add_at(Tag::Array, array_block(done.start), done.meta);
        case Mode::Bytes: return add_at(Tag::Bytes, bytes_block(done.start), done.meta);
        }
        return false;
    }

    std::uint64_t object_block(std::size_t start) {
        const std::size_t n = members_.size() - start;
        if (n == 0) return reinterpret_cast<std::uintptr_t>(&kEmptyList);
        auto* block = static_cast<ListBlock*>(
            store_.arena.allocate(sizeof(ListBlock) + n * sizeof(Member), alignof(Member)));
        block->count = n;
        auto* out = reinterpret_cast<Member*>(block + 1);
        for (std::size_t i = 0; i < n; ++i) {
            const PendingMember& m = members_[start + i];
            auto* member = new (out + i) Member{NodeAccess::key(m.key), Value(), m.key_position};
            place(&member->value, m.value);
        }
        members_.resize(start);
        return reinterpret_cast<std::uintptr_t>(block);
    }

    std::uint64_t array_block(std::size_t start) {
        const std::size_t n = values_.size() - start;
        auto* block = static_cast<ListBlock*>(
            store_.arena.allocate(sizeof(ListBlock) + n * sizeof(Value), alignof(Value)));
        block->count = n;
        auto* out = reinterpret_cast<Value*>(block + 1);
        for (std::size_t i = 0; i < n; ++i) place(out + i, values_[start + i]);
        values_.resize(start);
        return reinterpret_cast<std::uintptr_t>(block);
    }

    std::uint64_t bytes_block(std::size_t start) {
        const std::size_t n = bytes_.size() - start;
        if (n == 0) return reinterpret_cast<std::uintptr_t>(&kEmptyBytes);
        auto* block = static_cast<BytesBlock*>(store_.arena.allocate(
            sizeof(BytesBlock) + (n >= kOwnBufferFrom && start == 0 ? 0 : n), alignof(BytesBlock)));
        if (n >= kOwnBufferFrom && start == 0) {
            // A large byte array (a drawing) keeps the buffer it was read into.
            if (bytes_.capacity() - n > n / 8 + 64) bytes_.shrink_to_fit();
            store_.large_bytes.push_back(std::move(bytes_));
            bytes_ = {};
            *block = BytesBlock{n, store_.large_bytes.back().data()};
        } else {
            auto* data = reinterpret_cast<std::uint8_t*>(block + 1);
            std::memcpy(data, bytes_.data() + start, n);
            *block = BytesBlock{n, data};
            bytes_.resize(start);
        }
        return reinterpret_cast<std::uintptr_t>(block);
    }

    bool add(Tag tag, std::uint64_t payload) { return add_at(tag, payload, here()); }

    bool add_at(Tag tag, std::uint64_t payload, std::uint64_t meta) {
        const PendingValue value{payload, meta | static_cast<std::uint64_t>(tag)};
        if (stack_.empty()) {
            root_ = value;
            return true;
        }
        Frame& top = stack_.back();
        switch (top.mode) {
        case Mode::Object:
            members_.push_back(PendingMember{top.key, value, top.key_position});
            return true;
        case Mode::Bytes: {
            // The first element that is not a byte: switch to generic elements (the
            // bytes read so far have no position of their own).
            const std::size_t first = values_.size();
            for (std::size_t i = top.start; i < bytes_.size(); ++i) {
                values_.push_back(PendingValue{bytes_[i], static_cast<std::uint64_t>(Tag::UInt)});
            }
            bytes_.resize(top.start);
            top.mode = Mode::Array;
            top.start = first;
            break;
        }
        case Mode::Array: break;
        }
        values_.push_back(value);
        return true;
    }

    // The fast path for byte arrays, right after an array opened: reads the leading
    // run of plain integers 0..255 straight from the text and moves the stream past
    // them, to the next element (or the closing bracket). Anything else (another kind
    // of element, a malformed one, a trailing comma) is left to the reader, which
    // carries on from there as if the array had just opened.
    void scan_bytes() {
        const std::size_t start = bytes_.size();
        const char* const begin = text_.data();
        const char* const end = begin + text_.size();
        const char* p = begin + stream_.Tell();
        const char* resume = p;            // where the reader carries on
        const char* last_start = nullptr;  // where the last element taken began
        auto skip_space = [end](const char* q) {
            while (q < end && (*q == ' ' || *q == '\n' || *q == '\r' || *q == '\t')) ++q;
            return q;
        };
        while (true) {
            const char* element = skip_space(p);
            const char* q = element;
            if (q == end || static_cast<unsigned>(*q - '0') > 9) break;
            unsigned value = static_cast<unsigned>(*q++ - '0');
            if (value != 0) {
                while (q < end && static_cast<unsigned>(*q - '0') <= 9 && q - element < 4) {
                    value = value * 10 + static_cast<unsigned>(*q++ - '0');
                }
            }
            if (value > 255) break;
            if (q < end && (static_cast<unsigned>(*q - '0') <= 9 || *q == '.' || *q == 'e' || *q == 'E')) break;
            q = skip_space(q);
            if (q == end || (*q != ',' && *q != ']')) break;
            if (bytes_.size() - start == kEstimateFrom) {
                bytes_.reserve(bytes_.size() + estimate_rest(static_cast<std::size_t>(q - begin)));
            }
            bytes_.push_back(static_cast<std::uint8_t>(value));
            last_start = element;
            if (*q == ']') {
                resume = q;
                break;
            }
            p = q + 1;
            resume = p;
        }
        // After a comma there must be another element: for a trailing comma or the
        // end of the text, give the last element back so that the reader reports it.
        if (last_start != nullptr && resume > last_start && *(resume - 1) == ',') {
            const char* next = skip_space(resume);
            if (next == end || *next == ']') {
                bytes_.pop_back();
                resume = last_start;
            }
        }
        stream_.src_ = resume;
    }

    // The number of elements still to come, counted as the commas up to the next
    // closing bracket: exact for a flat array of numbers, an over- or underestimate
    // otherwise (it only sizes the storage).
    std::size_t estimate_rest(std::size_t from) const {
        const char* begin = text_.data() + from;
        const void* close = std::memchr(begin, ']', text_.size() - from);
        if (close == nullptr) return 0;
        const auto* end = static_cast<const char*>(close);
        return static_cast<std::size_t>(std::count(begin, end, ',')) + 1;
    }

    std::string_view text_;
    Stream& stream_;
    LineCounter lines_;
    std::uint32_t max_depth_;
    Store& store_;
    std::vector<Frame> stack_;
    std::vector<PendingMember> members_;
    std::vector<PendingValue> values_;
    std::vector<std::uint8_t> bytes_;
    std::vector<Seen> seen_;
    unsigned seen_shift_ = 58;
    std::vector<std::array<const std::uint32_t*, kPredicted>> predicted_;
    PendingValue root_{0, 0};
    std::string stop_message_;
    std::size_t stop_offset_ = 0;
};

}  // namespace lib_utils::json::detail
