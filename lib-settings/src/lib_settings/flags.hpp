#pragma once
// Sets of named flags held in one unsigned 8-bit integer (their bits), as the display
// settings use them. A concrete set derives from `FlagSet<Self, kNamedBits>` and names
// its flags as static constants (see lib_settings/project.hpp).

#include <cstdint>
#include <optional>

namespace lib_settings {

template <class Self, std::uint8_t kNamedBits>
class FlagSet {
public:
    constexpr FlagSet() = default;

    // The set of the given bits, or nothing when a bit outside the named flags is set.
    static constexpr std::optional<Self> from_bits(std::uint8_t bits) {
        if ((bits & ~kNamedBits) != 0) return std::nullopt;
        return Self::from_bits_unchecked(bits);
    }
    static constexpr Self empty() { return Self::from_bits_unchecked(0); }
    static constexpr Self all() { return Self::from_bits_unchecked(kNamedBits); }

    constexpr std::uint8_t bits() const { return bits_; }
    constexpr bool is_empty() const { return bits_ == 0; }
    constexpr bool is_all() const { return bits_ == kNamedBits; }
    // Whether every flag of `other` is in the set.
    constexpr bool contains(Self other) const { return (bits_ & other.bits()) == other.bits(); }
    // The exclusive or of the flag's bits.
    constexpr void toggle(Self other) { bits_ = static_cast<std::uint8_t>(bits_ ^ other.bits()); }
    constexpr void insert(Self other) { bits_ = static_cast<std::uint8_t>(bits_ | other.bits()); }
    constexpr void remove(Self other) { bits_ = static_cast<std::uint8_t>(bits_ & ~other.bits()); }
    constexpr void set(Self other, bool on) {
        if (on) {
            insert(other);
        } else {
            remove(other);
        }
    }

    friend constexpr Self operator|(Self a, Self b) {
        return Self::from_bits_unchecked(static_cast<std::uint8_t>(a.bits() | b.bits()));
    }
    friend constexpr Self operator&(Self a, Self b) {
        return Self::from_bits_unchecked(static_cast<std::uint8_t>(a.bits() & b.bits()));
    }
    friend constexpr bool operator==(Self a, Self b) { return a.bits() == b.bits(); }

protected:
    static constexpr Self from_bits_unchecked(std::uint8_t bits) {
        Self s;
        static_cast<FlagSet&>(s).bits_ = bits;
        return s;
    }

private:
    std::uint8_t bits_ = 0;
};

}  // namespace lib_settings
