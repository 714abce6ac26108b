#include "lib_utils/image/gzip.hpp"

#include <algorithm>
#include <array>
#include <climits>

#include <zlib.h>

namespace lib_utils::image {

bool is_gzip(std::span<const std::uint8_t> data) {
    return data.size() >= 2 && data[0] == 0x1F && data[1] == 0x8B;
}

Result<Bytes> inflate_gzip(std::span<const std::uint8_t> data, std::uint64_t max_bytes) {
    z_stream stream{};
    // 16 + MAX_WBITS: gzip framing only.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return fail("the compressed drawing is damaged: no memory");
    struct End {
        z_stream* s;
        ~End() { inflateEnd(s); }
    } end{&stream};

    Bytes out;
    std::array<std::uint8_t, 1 << 16> chunk{};
    std::size_t offset = 0;
    for (;;) {
        const std::size_t available = std::min<std::size_t>(data.size() - offset, UINT_MAX);
        stream.next_in = const_cast<Bytef*>(data.data() + offset);
        stream.avail_in = static_cast<uInt>(available);
        stream.next_out = chunk.data();
        stream.avail_out = static_cast<uInt>(chunk.size());
        const int status = inflate(&stream, Z_NO_FLUSH);
        const std::size_t consumed = available - stream.avail_in;
        offset += consumed;
        const std::size_t produced = chunk.size() - stream.avail_out;
        if (out.size() + produced > max_bytes) {
            return fail("the compressed drawing inflates beyond {} bytes", max_bytes);
        }
        out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(produced));
        if (status == Z_STREAM_END) {
            // Another member may follow; trailing zero padding ends the data.
            if (offset >= data.size() || std::all_of(data.begin() + static_cast<std::ptrdiff_t>(offset), data.end(),
                                                     [](std::uint8_t b) { return b == 0; })) {
                return out;
            }
            if (inflateReset(&stream) != Z_OK) return fail("the compressed drawing is damaged: reset failed");
            continue;
        }
        if (status != Z_OK && status != Z_BUF_ERROR) {
            return fail("the compressed drawing is damaged: {}", stream.msg ? stream.msg : "invalid data");
        }
        if (produced == 0 && (consumed == 0 || offset >= data.size())) {
            return fail("the compressed drawing is damaged: unexpected end");
        }
    }
}

}  // namespace lib_utils::image
