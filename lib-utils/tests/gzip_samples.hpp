#pragma once
// gzip data for the tests of compressed drawings: a document compressed as it is, and
// "bombs", small files of a vast content (mebibytes of spaces between a prefix and a
// suffix), made in a moment without compressing that content: one deflate run of a
// mebibyte of spaces, closed on a byte boundary, repeated.

#include <cstdint>
#include <optional>
#include <string_view>

#include <zlib.h>

#include <gtest/gtest.h>

#include "lib_utils/bytes.hpp"

namespace gzip_samples {

// Raw deflate blocks of `text` from a fresh compressor, ending with `flush`
// (Z_FULL_FLUSH: byte-aligned, not final; Z_FINISH: the final block).
inline lib_utils::Bytes deflate_blocks(std::string_view text, int flush) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
    lib_utils::Bytes out(deflateBound(&stream, text.size()) + 64);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, flush), flush == Z_FINISH ? Z_STREAM_END : Z_OK);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

inline void append_le32(lib_utils::Bytes& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// One gzip member of `prefix`, `mebibytes` MiB of spaces and `suffix`; the trailer
// states the true length unless `stated` is given (a lying trailer).
inline lib_utils::Bytes gzip_bomb(std::string_view prefix, std::size_t mebibytes, std::string_view suffix,
                                  std::optional<std::uint32_t> stated = std::nullopt) {
    const std::string spaces(std::size_t{1} << 20, ' ');
    lib_utils::Bytes out{0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03};
    const auto append = [&out](const lib_utils::Bytes& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); };
    append(deflate_blocks(prefix, Z_FULL_FLUSH));
    const lib_utils::Bytes run = deflate_blocks(spaces, Z_FULL_FLUSH);
    for (std::size_t i = 0; i < mebibytes; ++i) append(run);
    append(deflate_blocks(suffix, Z_FINISH));

    const auto crc_of = [](std::string_view text) {
        return crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
    };
    uLong crc = crc_of(prefix);
    const uLong run_crc = crc_of(spaces);
    for (std::size_t i = 0; i < mebibytes; ++i) crc = crc32_combine(crc, run_crc, static_cast<z_off_t>(spaces.size()));
    crc = crc32_combine(crc, crc_of(suffix), static_cast<z_off_t>(suffix.size()));
    const std::uint64_t length = prefix.size() + mebibytes * spaces.size() + suffix.size();
    append_le32(out, static_cast<std::uint32_t>(crc));
    append_le32(out, stated.value_or(static_cast<std::uint32_t>(length)));
    return out;
}

// One gzip member of `text`.
inline lib_utils::Bytes gzip_of(std::string_view text) { return gzip_bomb(text, 0, ""); }

// gzip members one after another.
inline lib_utils::Bytes joined(std::initializer_list<lib_utils::Bytes> members) {
    lib_utils::Bytes out;
    for (const auto& member : members) out.insert(out.end(), member.begin(), member.end());
    return out;
}

}  // namespace gzip_samples
