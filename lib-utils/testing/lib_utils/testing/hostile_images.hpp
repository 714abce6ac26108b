#pragma once
// Hostile image files for tests and benchmarks: shapes that cost a decoder far more than
// their size.

#include <cstddef>
#include <cstdint>

#include "lib_utils/bytes.hpp"

namespace lib_utils::test_help {

// A progressive grey JPEG `side` pixels square in `scans` scans: the DC scan, then AC
// scans, each followed by `data`. The one Huffman code, a single 0 bit, stands for "no
// difference" and "end of block", so every block is mid-grey. `app` goes into an APP1
// segment before the frame (where cameras put their thumbnails).
inline Bytes progressive_jpeg(std::uint16_t side, std::size_t scans, const Bytes& data = {0x00}, const Bytes& app = {}) {
    Bytes out{0xFF, 0xD8};
    const auto segment = [&](std::uint8_t marker, const Bytes& payload) {
        const std::size_t length = payload.size() + 2;
        out.insert(out.end(), {0xFF, marker, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
        out.insert(out.end(), payload.begin(), payload.end());
    };
    if (!app.empty()) segment(0xE1, app);
    Bytes quantisation(65, 1);  // table 0 of 8-bit values, all 1
    quantisation[0] = 0x00;
    segment(0xDB, quantisation);
    segment(0xC2, {8, static_cast<std::uint8_t>(side >> 8), static_cast<std::uint8_t>(side),
                   static_cast<std::uint8_t>(side >> 8), static_cast<std::uint8_t>(side), 1, 1, 0x11, 0});
    // The DC table, then the AC table: each its class and id, the count of codes of each
    // length (one code of one bit), then their symbols (symbol 0).
    Bytes tables(2 * 18, 0);
    tables[0] = 0x00;
    tables[1] = 1;
    tables[18] = 0x10;
    tables[19] = 1;
    segment(0xC4, tables);
    for (std::size_t scan = 0; scan < scans; ++scan) {
        segment(0xDA, scan == 0 ? Bytes{1, 1, 0x00, 0, 0, 0} : Bytes{1, 1, 0x00, 1, 63, 0});
        out.insert(out.end(), data.begin(), data.end());
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

}  // namespace lib_utils::test_help
