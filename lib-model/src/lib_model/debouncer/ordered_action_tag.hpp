#pragma once
// The tags of a delayed action: a set of up to eight flags in one byte. A queued
// action's `action_id` is both its kind and its priority (the highest runs first);
// its `overrides` name the kinds of queued work it replaces and whose new entries are
// dropped while it waits.
//
// Debug form: "OrderedActionTag(A_1 | A_8)"; the empty set "OrderedActionTag(0x0)".

#include <cstdint>
#include <string>

namespace lib_model::debouncer {

struct OrderedActionTag {
    std::uint8_t bits = 0;

    static const OrderedActionTag NONE, A_1, A_2, A_3, A_4, A_5, A_6, A_7, A_8;

    // Whether every flag of `other` is set here.
    [[nodiscard]] constexpr bool contains(OrderedActionTag other) const { return (other.bits & ~bits) == 0; }
    [[nodiscard]] constexpr bool empty() const { return bits == 0; }
    friend constexpr OrderedActionTag operator|(OrderedActionTag a, OrderedActionTag b) {
        return OrderedActionTag{static_cast<std::uint8_t>(a.bits | b.bits)};
    }
    bool operator==(const OrderedActionTag&) const = default;
};

inline constexpr OrderedActionTag OrderedActionTag::NONE{0};
inline constexpr OrderedActionTag OrderedActionTag::A_1{1};
inline constexpr OrderedActionTag OrderedActionTag::A_2{2};
inline constexpr OrderedActionTag OrderedActionTag::A_3{4};
inline constexpr OrderedActionTag OrderedActionTag::A_4{8};
inline constexpr OrderedActionTag OrderedActionTag::A_5{16};
inline constexpr OrderedActionTag OrderedActionTag::A_6{32};
inline constexpr OrderedActionTag OrderedActionTag::A_7{64};
inline constexpr OrderedActionTag OrderedActionTag::A_8{128};

[[nodiscard]] std::string debug_text(OrderedActionTag tag);

}  // namespace lib_model::debouncer
