#include "lib_utils/uuid.hpp"

#include <algorithm>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include <fmt/format.h>

#include <sys/random.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lib_utils/fatal.hpp"
#include "lib_utils/text.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_utils {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

bool fill_random(std::uint8_t* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = getrandom(out + done, size - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (done == size) return true;
    // Kernels without getrandom: the device file.
    std::FILE* device = std::fopen("/dev/urandom", "rb");
    if (device == nullptr) return false;
    const bool ok = std::fread(out, 1, size, device) == size;
    std::fclose(device);
    return ok;
}

// The character that starts at `pos`, whole (a multi-byte UTF-8 character is never
// cut), or its byte as \xNN when it is not UTF-8.
std::string character_at(std::string_view text, std::size_t pos) {
    const auto c = static_cast<unsigned char>(text[pos]);
    const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    const std::string_view character = text.substr(pos, length);
    if (c >= 0x20 && c != 0x7F && is_valid_utf8(character)) return std::string(character);
    return fmt::format("\\x{:02X}", c);
}

// Reads 32 hex digits, skipping hyphens at the positions of the hyphenated form
// when `hyphenated`.
Result<Uuid> parse_digits(std::string_view whole, std::string_view digits, bool hyphenated) {
    // Positions in messages count in `whole`, from 1.
    const auto offset = static_cast<std::size_t>(digits.data() - whole.data()) + 1;
    Uuid::Bytes bytes{};
    std::size_t pos = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        if (hyphenated && (i == 4 || i == 6 || i == 8 || i == 10)) {
            if (digits[pos] != '-') {
                return fail("invalid UUID `{}`: expected `-` at position {}", whole, offset + pos);
            }
            ++pos;
        }
        const int hi = lib_utils::text::hex_digit_value(digits[pos]);
        const int lo = lib_utils::text::hex_digit_value(digits[pos + 1]);
        if (hi < 0 || lo < 0) {
            const std::size_t bad = hi < 0 ? pos : pos + 1;
            return fail("invalid UUID `{}`: invalid character `{}` at position {}", whole,
                        character_at(digits, bad), offset + bad);
        }
        bytes[i] = static_cast<std::uint8_t>(hi << 4 | lo);
        pos += 2;
    }
    return Uuid(bytes);
}

}  // namespace

Uuid Uuid::new_v4() {
    Bytes bytes{};
    if (!fill_random(bytes.data(), bytes.size())) {
        fatal_error("the operating system's random source is not available");
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return Uuid(bytes);
}

std::vector<Uuid> Uuid::new_v4_many(std::size_t count) {
    std::vector<std::uint8_t> draw(count * sizeof(Bytes));
    if (count > 0 && !fill_random(draw.data(), draw.size())) {
        fatal_error("the operating system's random source is not available");
    }
    std::vector<Uuid> ids;
    ids.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        Bytes bytes;
        std::copy_n(draw.begin() + static_cast<std::ptrdiff_t>(i * sizeof(Bytes)), sizeof(Bytes), bytes.begin());
        bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
        bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
        ids.push_back(Uuid(bytes));
    }
    return ids;
}

namespace {

// Eight hex digits (the first in the lowest byte of `chars`) as four bytes at `out`,
// eight at a time; false when any of them is not a hex digit (either letter case).
[[maybe_unused]] bool decode_hex8(std::uint64_t chars, std::uint8_t* out) {
    static_assert(std::endian::native == std::endian::little, "text is loaded into words first byte lowest");
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    if ((chars & kHigh) != 0) return false;
    // For bytes below 0x80: the high bit of `x + (0x80 - lo)` is set when the byte is at
    // least `lo`, that of `x + (0x7F - hi)` when it is above `hi`.
    const auto at_least = [&](std::uint64_t x, unsigned lo) { return x + kOnes * (0x80 - lo); };
    const auto above = [&](std::uint64_t x, unsigned hi) { return x + kOnes * (0x7F - hi); };
    const std::uint64_t lower = chars | kOnes * 0x20;
    const std::uint64_t digit = at_least(chars, '0') & ~above(chars, '9');
    const std::uint64_t letter = at_least(lower, 'a') & ~above(lower, 'f');
    if (((digit | letter) & kHigh) != kHigh) return false;
    // Each byte's value, then pairs joined into bytes and the bytes packed together.
    const std::uint64_t value = (chars & kOnes * 0x0F) + 9 * ((chars >> 6) & kOnes);
    std::uint64_t t = ((value & 0x0F000F000F000F00ull) >> 8) | ((value & 0x000F000F000F000Full) << 4);
    t = (t | (t >> 8)) & 0x0000FFFF0000FFFFull;
    t = (t | (t >> 16)) & 0x00000000FFFFFFFFull;
    const auto packed = static_cast<std::uint32_t>(t);
    std::memcpy(out, &packed, 4);
    return true;
}

}  // namespace

std::optional<Uuid> Uuid::from_hyphenated(std::string_view text) {
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') {
        return std::nullopt;
    }
    // The 32 digits as four words of eight, each loaded straight from the text (the
    // groups of four joined in pairs).
    const auto word = [&](std::size_t at) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + at, 8);
        return w;
    };
    const auto half = [&](std::size_t at) {
        std::uint32_t h;
        std::memcpy(&h, text.data() + at, 4);
        return std::uint64_t{h};
    };
    const std::uint64_t words[4] = {word(0), half(9) | half(14) << 32, half(19) | half(24) << 32, word(28)};
    Bytes bytes{};
#if defined(__SSE2__)
    // Sixteen digits at a time: each checked to be a hex digit (either case; a byte from
    // 0x80 on compares below '0'), its value worked out, and each pair joined into a byte.
    const auto sixteen = [](std::uint64_t first, std::uint64_t second, bool& ok) {
        const __m128i c = _mm_set_epi64x(static_cast<long long>(second), static_cast<long long>(first));
        const __m128i lower = _mm_or_si128(c, _mm_set1_epi8(0x20));
        const __m128i digit =
            _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8('0' - 1)), _mm_cmpgt_epi8(_mm_set1_epi8('9' + 1), c));
        const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                             _mm_cmpgt_epi8(_mm_set1_epi8('f' + 1), lower));
        ok = ok && _mm_movemask_epi8(_mm_or_si128(digit, letter)) == 0xFFFF;
        const __m128i value = _mm_add_epi8(_mm_and_si128(c, _mm_set1_epi8(0x0F)),
                                           _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8('9')), _mm_set1_epi8(9)));
        // Each 16-bit lane holds a pair, its first digit in the low byte: first * 16 + second.
        return _mm_and_si128(_mm_or_si128(_mm_slli_epi16(value, 4), _mm_srli_epi16(value, 8)), _mm_set1_epi16(0xFF));
    };
    bool ok = true;
    const __m128i low = sixteen(words[0], words[1], ok);
    const __m128i high = sixteen(words[2], words[3], ok);
    if (!ok) return std::nullopt;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes.data()), _mm_packus_epi16(low, high));
#else
    for (std::size_t i = 0; i < 4; ++i) {
        if (!decode_hex8(words[i], bytes.data() + 4 * i)) return std::nullopt;
    }
#endif
    return Uuid(bytes);
}

Result<Uuid> Uuid::parse(std::string_view text) {
    constexpr std::string_view kUrnPrefix = "urn:uuid:";
    switch (text.size()) {
    case 32: return parse_digits(text, text, false);
    case 36:
        if (auto id = from_hyphenated(text)) return *id;
        return parse_digits(text, text, true);
    case 38:
        if (text.front() == '{' && text.back() == '}') {
            return parse_digits(text, text.substr(1, 36), true);
        }
        break;
    case 45:
        if (text.starts_with(kUrnPrefix)) return parse_digits(text, text.substr(9), true);
        break;
    default: break;
    }
    return fail("invalid UUID length {}: expected the hyphenated form (36 characters), "
                "32 hexadecimal digits, the braced form or the urn:uuid: form",
                text.size());
}

void Uuid::write_hyphenated(char* out) const {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out[pos++] = '-';
        out[pos++] = kHexDigits[bytes_[i] >> 4];
        out[pos++] = kHexDigits[bytes_[i] & 0x0F];
    }
}

std::string Uuid::to_string() const {
    std::string text(36, '\0');
    write_hyphenated(text.data());
    return text;
}

}  // namespace lib_utils
