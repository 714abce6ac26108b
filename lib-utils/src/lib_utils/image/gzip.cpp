#include "lib_utils/image/gzip.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <optional>

#include <zlib.h>

namespace lib_utils::image {
namespace {

// The smallest gzip member: a 10-byte header, an empty final block (2 bytes) and the
// 8-byte trailer.
constexpr std::size_t kMinGzipMember = 18;

// The length the last member's trailer states (modulo 2^32), when the data can end
// with one and deflate could reach that length from data of this size. A last byte of
// zero may be padding after the member, but then the stated length would be below
// 2^24 anyway.
std::optional<std::uint64_t> stated_length(std::span<const std::uint8_t> data) {
    if (data.size() < kMinGzipMember || data.back() == 0) return std::nullopt;
    const std::uint8_t* tail = data.data() + data.size() - 4;
    const std::uint64_t stated = std::uint64_t{tail[0]} | std::uint64_t{tail[1]} << 8 |
                                 std::uint64_t{tail[2]} << 16 | std::uint64_t{tail[3]} << 24;
    if (stated > kMaxDeflateRatio * data.size()) return std::nullopt;
    return stated;
}

std::unexpected<InflateStop> stop(InflateFault fault, std::string detail = {}) {
    return std::unexpected(InflateStop{fault, std::move(detail)});
}

}  // namespace

bool is_gzip(std::span<const std::uint8_t> data) {
    return data.size() >= 2 && data[0] == 0x1F && data[1] == 0x8B;
}

Expected<void, InflateStop> inflate_gzip_pieces(std::span<const std::uint8_t> data, std::uint64_t max_bytes,
                                                const std::function<void(std::span<const std::uint8_t>)>& take) {
    if (const auto stated = stated_length(data); stated && *stated > max_bytes) return stop(InflateFault::TooLarge);

    z_stream stream{};
    // 16 + MAX_WBITS: gzip framing only.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return stop(InflateFault::Damaged, "no memory");
    struct End {
        z_stream* s;
        ~End() { inflateEnd(s); }
    } end{&stream};

    std::array<std::uint8_t, kGzipPieceBytes> piece{};
    std::uint64_t total = 0;
    std::size_t offset = 0;
    for (;;) {
        const std::size_t available = std::min<std::size_t>(data.size() - offset, UINT_MAX);
        stream.next_in = const_cast<Bytef*>(data.data() + offset);
        stream.avail_in = static_cast<uInt>(available);
        stream.next_out = piece.data();
        stream.avail_out = static_cast<uInt>(piece.size());
        const int status = inflate(&stream, Z_NO_FLUSH);
        const std::size_t consumed = available - stream.avail_in;
        offset += consumed;
        const std::size_t produced = piece.size() - stream.avail_out;
        if (produced > max_bytes - total) return stop(InflateFault::TooLarge);
        total += produced;
        if (produced != 0) take(std::span<const std::uint8_t>(piece.data(), produced));
        if (status == Z_STREAM_END) {
            // Another member may follow; trailing zero padding ends the data.
            if (offset >= data.size() || std::all_of(data.begin() + static_cast<std::ptrdiff_t>(offset), data.end(),
                                                     [](std::uint8_t b) { return b == 0; })) {
                return {};
            }
            if (inflateReset(&stream) != Z_OK) return stop(InflateFault::Damaged, "reset failed");
            continue;
        }
        if (status != Z_OK && status != Z_BUF_ERROR) {
            return stop(InflateFault::Damaged, stream.msg ? stream.msg : "invalid data");
        }
        if (produced == 0 && (consumed == 0 || offset >= data.size())) {
            return stop(InflateFault::Damaged, "unexpected end");
        }
    }
}

Expected<Bytes, InflateStop> inflate_gzip_content(std::span<const std::uint8_t> data, std::uint64_t max_bytes) {
    // One buffer of the stated length, filled in one pass, when the content is as long
    // as the trailer says. Content beyond it (a lying trailer, or several members) is
    // only counted from there on, with the buffer let go: data that passes the cap is
    // refused after one pass that holds none of it, as fast as the inflater runs.
    const std::optional<std::uint64_t> trailer = stated_length(data);
    const std::uint64_t stated = trailer && *trailer <= max_bytes ? *trailer : 0;  // more is refused at once
    Bytes out;
    out.reserve(static_cast<std::size_t>(stated));
    bool beyond_stated = false;
    std::uint64_t total = 0;
    const auto counted = inflate_gzip_pieces(data, max_bytes, [&](std::span<const std::uint8_t> piece) {
        total += piece.size();
        if (beyond_stated) return;
        if (total > stated) {
            beyond_stated = true;
            Bytes().swap(out);
            return;
        }
        out.insert(out.end(), piece.begin(), piece.end());
    });
    if (!counted) return std::unexpected(counted.error());
    if (!beyond_stated) return out;

    // The length is known now and within the cap: inflated again into a buffer of
    // exactly that size.
    out.reserve(static_cast<std::size_t>(total));
    const auto inflated = inflate_gzip_pieces(
        data, total, [&](std::span<const std::uint8_t> piece) { out.insert(out.end(), piece.begin(), piece.end()); });
    if (!inflated) return std::unexpected(inflated.error());
    return out;
}

Result<Bytes> inflate_gzip(std::span<const std::uint8_t> data, std::uint64_t max_bytes) {
    auto inflated = inflate_gzip_content(data, max_bytes);
    if (!inflated) {
        if (inflated.error().fault == InflateFault::TooLarge) {
            return fail("the compressed drawing inflates beyond {} bytes", max_bytes);
        }
        return fail("the compressed drawing is damaged: {}", inflated.error().detail);
    }
    return std::move(*inflated);
}

}  // namespace lib_utils::image
