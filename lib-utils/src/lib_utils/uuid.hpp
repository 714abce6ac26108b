#pragma once
// A 128-bit UUID (RFC 9562 layout) as a plain value.
//
// - `Uuid::new_v4()`: a random version-4 UUID from the operating system's random source.
// - `Uuid::parse(text)`: reads the 36-character hyphenated form, the 32-digit simple
//   form, the hyphenated form in braces and the URN form ("urn:uuid:" then the
//   hyphenated form); hexadecimal digits in either case.
// - `to_string()` / fmt: the 36-character lower-case hyphenated form.
// - Ordered by its 16 bytes compared left to right as unsigned values (the order of
//   the UUID read as a big-endian 128-bit number); hashable with std::hash.

#include <array>
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "lib_utils/error.hpp"

namespace lib_utils {

class Uuid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    // The nil UUID (all zero).
    constexpr Uuid() = default;
    constexpr explicit Uuid(const Bytes& bytes) : bytes_(bytes) {}

    static constexpr Uuid from_bytes(const Bytes& bytes) { return Uuid(bytes); }
    // `high` holds bytes 0-7 and `low` bytes 8-15, each big-endian.
    static constexpr Uuid from_u64_pair(std::uint64_t high, std::uint64_t low) {
        Bytes b{};
        for (int i = 0; i < 8; ++i) {
            b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(high >> (56 - 8 * i));
            b[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(low >> (56 - 8 * i));
        }
        return Uuid(b);
    }

    // A random version-4 UUID (variant bits 10). Ends the program through
    // `fatal_error` if the operating system has no random source.
    static Uuid new_v4();
    // `count` of them from one draw of the random source (one system call instead of one
    // per UUID, for callers that make thousands at once).
    static std::vector<Uuid> new_v4_many(std::size_t count);

    // Reads any accepted text form; the error says what is wrong with the text.
    static Result<Uuid> parse(std::string_view text);
    // The 36-character hyphenated form alone (either letter case), read at once;
    // nothing for any other text (`parse` then reads it or says what is wrong).
    static std::optional<Uuid> from_hyphenated(std::string_view text);

    constexpr const Bytes& bytes() const { return bytes_; }
    constexpr std::uint64_t high() const { return half(0); }
    constexpr std::uint64_t low() const { return half(8); }
    // The version number (bits 48-51): 4 for random UUIDs.
    constexpr unsigned version() const { return bytes_[6] >> 4; }
    constexpr bool is_nil() const { return high() == 0 && low() == 0; }

    // The 36-character lower-case hyphenated form.
    std::string to_string() const;
    // Writes the 36-character form at `out` (no terminating NUL).
    void write_hyphenated(char* out) const;

    // The byte order, compared as two big-endian 64-bit halves (a byte-wise three-way
    // comparison costs a library call per comparison in every map keyed by a UUID).
    constexpr std::strong_ordering operator<=>(const Uuid& other) const {
        if (const auto c = high() <=> other.high(); c != 0) return c;
        return low() <=> other.low();
    }
    constexpr bool operator==(const Uuid& other) const { return words() == other.words(); }

private:
    // The 16 bytes as two words in the machine's byte order.
    constexpr std::array<std::uint64_t, 2> words() const {
        return std::bit_cast<std::array<std::uint64_t, 2>>(bytes_);
    }
    // Eight bytes from `start` (0 or 8) as a big-endian number.
    constexpr std::uint64_t half(std::size_t start) const {
        const std::uint64_t word = words()[start / 8];
        if constexpr (std::endian::native == std::endian::little) return std::byteswap(word);
        return word;
    }

    Bytes bytes_{};
};

}  // namespace lib_utils

template <>
struct std::hash<lib_utils::Uuid> {
    std::size_t operator()(const lib_utils::Uuid& id) const noexcept {
        // The halves mixed so that UUIDs differing in either half spread well
        // (legacy-mapped keys differ only in their low half).
        const std::uint64_t h = id.high() * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(h ^ (id.low() + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2)));
    }
};

template <>
struct fmt::formatter<lib_utils::Uuid> : fmt::formatter<fmt::string_view> {
    template <class FormatContext>
    auto format(const lib_utils::Uuid& id, FormatContext& ctx) const {
        char text[36];
        id.write_hyphenated(text);
        return fmt::formatter<fmt::string_view>::format(fmt::string_view(text, 36), ctx);
    }
};
