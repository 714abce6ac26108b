#pragma once
// Legacy keys: how older project files named entities, and the fixed mapping of every
// legacy form to a UUID.
//
// Older files stored keyed collections as arrays of numbered slots ({value, version}),
// referred to an entry by its slot position and version ({idx, version}), and to path
// points and segments by their plain array index. Each key type with a legacy form owns
// a 64-bit namespace (its four-letter tag, then 00 00 00 01); `uuid_from_legacy` maps a
// position and version under that namespace to a fixed UUID, so a collection entry and
// every reference to it land on the same key without a lookup table.
//
// Legacy forms are read and never written.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "lib_utils/json.hpp"
#include "lib_utils/uuid.hpp"

namespace lib_model::legacy_keys {

// The namespace of a four-letter tag: its ASCII letters, then the bytes 00 00 00 01,
// read as a big-endian 64-bit number.
consteval std::uint64_t tag_namespace(const char (&tag)[5]) {
    std::uint64_t ns = 0;
    for (int i = 0; i < 4; ++i) ns = (ns << 8) | static_cast<std::uint8_t>(tag[i]);
    return (ns << 32) | 1u;
}

inline constexpr std::uint64_t kPathPointTag = tag_namespace("PPID");    // path point index
inline constexpr std::uint64_t kPathSegmentTag = tag_namespace("PSID");  // path segment index
inline constexpr std::uint64_t kLevelTag = tag_namespace("LVLK");        // LevelKey, legacy levels
inline constexpr std::uint64_t kSignTypeTag = tag_namespace("SITK");     // SignTypeKey, legacy sign types
// The sign of a legacy SignFaceRef, the legacy sign-face key and legacy sign faces.
inline constexpr std::uint64_t kSignFaceTag = tag_namespace("SFKY");
inline constexpr std::uint64_t kSignMsgTag = tag_namespace("SMKY");      // SignMsgKey, legacy messages

// The UUID of a legacy slot reference. Bytes 0-7: the namespace with the version nibble
// forced to 4; bytes 8-11: `version` big-endian with its top two bits replaced by the
// variant bits 10; bytes 12-15: `idx` big-endian. Pure and total.
constexpr lib_utils::Uuid uuid_from_legacy(std::uint64_t ns, std::uint32_t idx, std::uint32_t version) {
    const std::uint64_t high = (ns & ~0xF000ull) | 0x4000ull;
    const std::uint64_t low = (static_cast<std::uint64_t>((version & 0x3FFF'FFFFu) | 0x8000'0000u) << 32) | idx;
    return lib_utils::Uuid::from_u64_pair(high, low);
}

// The UUID of a legacy plain index: `uuid_from_legacy(ns, idx, 0)`.
constexpr lib_utils::Uuid uuid_from_index(std::uint64_t ns, std::uint32_t idx) {
    return uuid_from_legacy(ns, idx, 0);
}

// A legacy reference to an entry of a slot array. Stored as {"idx": n, "version": n}
// (both required, other members ignored) or as [idx, version].
struct LegacyKeyRepr {
    std::uint32_t idx = 0;
    std::uint32_t version = 0;
    bool operator==(const LegacyKeyRepr&) const = default;
};
lib_utils::json::ReadStatus from_json(const lib_utils::json::Value& v, LegacyKeyRepr& out);

// Reads a key that is either UUID text or a legacy reference mapped under `ns`; when
// neither reads: "data did not match any variant of untagged enum Repr".
lib_utils::json::ReadResult<lib_utils::Uuid> read_uuid_or_legacy(const lib_utils::json::Value& v,
                                                                 std::uint64_t ns);

// One slot of a legacy slot array: {"value": T or null, "version": n} (`value` may be
// missing; `version` is required; other members ignored) or [value, version].
template <class T>
struct LegacySlot {
    std::optional<T> value;  // empty for a vacant slot
    std::uint32_t version = 0;
};

template <class T>
lib_utils::json::ReadStatus from_json(const lib_utils::json::Value& v, LegacySlot<T>& out) {
    static constexpr lib_utils::stored::Record kSlot{"LegacySlot", [](auto& f, auto& slot) {
        f("value", slot.value);
        f("version", slot.version);
    }};
    return lib_utils::json::read_record(v, kSlot, out);
}

// One occupied slot of a legacy slot array: its position, its own version, its value.
template <class T>
struct LegacyEntry {
    std::uint32_t idx = 0;
    std::uint32_t version = 0;
    T value;
};

// The slots of one legacy collection, in array order; each value is read with T's own
// reader. Exists only while a file is read.
template <class T>
class LegacySlotMap {
public:
    LegacySlotMap() = default;
    explicit LegacySlotMap(std::vector<LegacySlot<T>> slots) : slots_(std::move(slots)) {}

    const std::vector<LegacySlot<T>>& slots() const { return slots_; }

    // The occupied slots after the first, in array order. The slot at position 0 is
    // dropped whatever it holds; vacant slots are skipped but keep their positions.
    std::vector<LegacyEntry<T>> into_entries() && {
        std::vector<LegacyEntry<T>> entries;
        for (std::size_t i = 1; i < slots_.size(); ++i) {
            LegacySlot<T>& slot = slots_[i];
            if (!slot.value) continue;
            entries.push_back({static_cast<std::uint32_t>(i), slot.version, std::move(*slot.value)});
        }
        slots_.clear();
        return entries;
    }

private:
    std::vector<LegacySlot<T>> slots_;
};

template <class T>
lib_utils::json::ReadStatus from_json(const lib_utils::json::Value& v, LegacySlotMap<T>& out) {
    std::vector<LegacySlot<T>> slots;
    if (auto s = lib_utils::json::from_json(v, slots); !s) return s;
    out = LegacySlotMap<T>(std::move(slots));
    return {};
}

// The entries of a slot array keyed as their owner keys them: `K` built from
// `uuid_from_legacy(ns, position, version)`, the same key a legacy reference
// {idx: position, version} to the entry reads as.
template <class K, class T>
std::vector<std::pair<K, T>> keyed_entries(LegacySlotMap<T>&& slots, std::uint64_t ns) {
    std::vector<std::pair<K, T>> keyed;
    for (LegacyEntry<T>& entry : std::move(slots).into_entries()) {
        keyed.emplace_back(K(uuid_from_legacy(ns, entry.idx, entry.version)), std::move(entry.value));
    }
    return keyed;
}

}  // namespace lib_model::legacy_keys
