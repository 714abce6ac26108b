/*
 * Packs three bytes at a time into a 24-bit number and reads it back as four 6-bit indexes into
 * the alphabet.
 */
#include "lib_utils/base64.hpp"

namespace lib_utils {

std::string base64_encode(std::span<const std::uint8_t> bytes) {
    static constexpr char kBase64Alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Rounds up to whole groups, which is the exact final length: 4 bytes give (4 + 2) / 3 * 4 = 8
    // characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
        out.push_back(kBase64Alphabet[group >> 18 & 63]);
        out.push_back(kBase64Alphabet[group >> 12 & 63]);
        out.push_back(kBase64Alphabet[group >> 6 & 63]);
        out.push_back(kBase64Alphabet[group & 63]);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // Absent bytes stay zero bits: the single byte 0x4D gives 0x4D0000, indexes 19 and 16, and
        // so "TQ==".
        std::uint32_t group = std::uint32_t{bytes[i]} << 16;
        if (rest == 2) group |= std::uint32_t{bytes[i + 1]} << 8;
        out.push_back(kBase64Alphabet[group >> 18 & 63]);
        out.push_back(kBase64Alphabet[group >> 12 & 63]);
        out.push_back(rest == 2 ? kBase64Alphabet[group >> 6 & 63] : '=');
        out.push_back('=');
    }
    return out;
}

}  // namespace lib_utils
