#pragma once
// Inside the JSON layer only (parse.cpp): the stream the reader parses a text from on
// the fast path.
//
// It reads the caller's text where it lies, bounded like the reader's memory stream (a
// NUL byte or the end of the text reads as the end), and the reader's in-place string
// mode writes each decoded string through it straight into the document's arena,
// after room for the text's length. The plain runs of a string (up to a quote, a
// backslash or a control character) are scanned and copied eight bytes at a time and
// checked for UTF-8 on the way; escapes are decoded by the reader one by one.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include <rapidjson/reader.h>

#include "lib_utils/json/store.hpp"
#include "lib_utils/json/string_bytes.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_utils::json::detail {

class TextStream {
public:
    using Ch = char;

    TextStream(std::string_view text, Arena& arena)
        : src_(text.data()), begin_(text.data()), end_(text.data() + text.size()), arena_(arena) {}

    // What the reader asks of a stream.
    Ch Peek() const { return src_ == end_ ? '\0' : *src_; }
    Ch Take() { return src_ == end_ ? '\0' : *src_++; }
    std::size_t Tell() const { return static_cast<std::size_t>(src_ - begin_); }
    Ch* PutBegin() {
        block_ = arena_.open_area(kLengthSize + 64, alignof(std::uint32_t));
        out_ = block_ + kLengthSize;
        out_end_ = arena_.area_end();
        raw_start_ = src_;
        utf8_ = true;
        return out_;
    }
    void Put(Ch c) {
        if (out_ == out_end_) grow(1);
        *out_++ = c;
    }
    // The bytes put since `PutBegin` (the reader puts a NUL after the string).
    std::size_t PutEnd(Ch*) { return static_cast<std::size_t>(out_ - (block_ + kLengthSize)); }
    void Flush() {}

    // The string just read (`length` decoded bytes): where it lies in the arena, after
    // room for its length, and whether it is UTF-8. A string with escapes is checked
    // whole (an escaped lone surrogate comes out as bytes that are not UTF-8).
    char* text_block() const { return block_; }
    bool text_is_utf8(std::size_t length) const {
        const auto raw_length = static_cast<std::size_t>(src_ - raw_start_) - 1;
        if (raw_length == length) return utf8_;
        return is_valid_utf8({block_ + kLengthSize, length});
    }

    // Copies the plain run at the read position (up to a quote, a backslash, a control
    // character or the end) into the string being written.
    void copy_plain_run() {
        const char* p = src_;
        const char* const run = p;
        char* q = out_;
        std::uint64_t high = 0;
        for (;;) {
            if (end_ - p >= 8 && out_end_ - q >= 8) {
                std::uint64_t chunk;
                std::memcpy(&chunk, p, 8);
                std::memcpy(q, &chunk, 8);
                const std::uint64_t stop = special_bytes(chunk);
                if (stop != 0) {
                    const unsigned n = static_cast<unsigned>(__builtin_ctzll(stop)) / 8;
                    high |= chunk & ((std::uint64_t{1} << (8 * n)) - 1);
                    p += n;
                    q += n;
                    break;
                }
                high |= chunk;
                p += 8;
                q += 8;
                continue;
            }
            if (end_ - p < 8) {
                while (p < end_) {
                    const auto c = static_cast<unsigned char>(*p);
                    if (c == '"' || c == '\\' || c < 0x20) break;
                    if (q == out_end_) {
                        out_ = q;
                        grow(1);
                        q = out_;
                    }
                    *q++ = static_cast<char>(c);
                    high |= c;
                    ++p;
                }
                break;
            }
            out_ = q;
            grow(8);
            q = out_;
        }
        if ((high & 0x8080808080808080ull) != 0 && !is_valid_utf8({run, static_cast<std::size_t>(p - run)})) {
            utf8_ = false;
        }
        src_ = p;
        out_ = q;
    }

    // Read position, moved by the byte-array fast path too.
    const char* src_;

private:
    static constexpr std::size_t kLengthSize = sizeof(std::uint32_t);

    // Makes room for `more` bytes, moving the string written so far if need be.
    void grow(std::size_t more) {
        const auto used = static_cast<std::size_t>(out_ - block_);
        block_ = arena_.grow_area(block_, used, std::max<std::size_t>(used, 64) + more, alignof(std::uint32_t));
        out_ = block_ + used;
        out_end_ = arena_.area_end();
    }

    const char* begin_;
    const char* end_;
    Arena& arena_;
    char* block_ = nullptr;
    char* out_ = nullptr;
    char* out_end_ = nullptr;
    const char* raw_start_ = nullptr;
    bool utf8_ = true;
};

}  // namespace lib_utils::json::detail

namespace rapidjson {

template <>
struct StreamTraits<lib_utils::json::detail::TextStream> {
    enum { copyOptimization = 0 };
};

// The reader's hook for copying the plain run of a string, for this stream.
template <>
template <>
inline void GenericReader<UTF8<>, UTF8<>, CrtAllocator>::ScanCopyUnescapedString<lib_utils::json::detail::TextStream,
                                                                                  lib_utils::json::detail::TextStream>(
    lib_utils::json::detail::TextStream& is, lib_utils::json::detail::TextStream&) {
    is.copy_plain_run();
}

}  // namespace rapidjson
