/*
 * Pins how an older idx/version reference becomes a UUID and how an older slot array becomes
 * entries under the same UUIDs. A tag for each kind of key fills the upper half, version and idx
 * fill the lower half, and the UUID's own version and variant bits are forced over them.
 * LegacyKeyRepr reads a reference, LegacySlotMap reads an array and keyed_entries gives its
 * entries their keys. The last test joins both paths: a reference and the slot it points to must
 * arrive at one key.
 */
#include "lib_model/legacy_keys.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_model/keys.hpp"
#include "json_text_helpers.hpp"

namespace legacy_keys_test {

namespace json = lib_utils::json;
using namespace lib_model::legacy_keys;
using json_text::read_error;

// The tags are part of the data format: changing one would change the UUIDs derived from it, and
// references read earlier would no longer match. The low word 1 shows up as the 001 in the UUID
// group 4001.
static_assert(kLevelTag == 0x4C564C4B'00000001ull);
static_assert(kPathPointTag == 0x50504944'00000001ull);
static_assert(kSignMsgTag == 0x534D4B59'00000001ull);

TEST(LegacyKeys, UuidsOfLegacyReferencesBitExact) {
    struct Case {
        std::uint64_t ns;
        std::uint32_t idx;
        std::uint32_t version;
        const char* uuid;
    };
    // First row: the tag gives 4c564c4b-0000-0001, and forcing the version nibble makes the last
    // group 4001. The lower half is version 3 above idx 5, 0000000300000005, and the variant bits
    // turn its leading 0 into 8. Since two version bits are overwritten, versions 0xFFFFFFFF and
    // 0x3FFFFFFF share a UUID in the table. For 0x40A0B0C0 the leading bits 01 become 10, giving
    // 80a0-b0c0.
    const Case cases[] = {
        {kLevelTag, 5, 3, "4c564c4b-0000-4001-8000-000300000005"},
        {kSignTypeTag, 1, 1, "5349544b-0000-4001-8000-000100000001"},
        {kSignMsgTag, 7, 3, "534d4b59-0000-4001-8000-000300000007"},
        {kSignFaceTag, 2, 9, "53464b59-0000-4001-8000-000900000002"},
        {kPathPointTag, 7, 0, "50504944-0000-4001-8000-000000000007"},
        {kPathSegmentTag, 5, 0, "50534944-0000-4001-8000-000000000005"},
        // The version's top two bits give way to the variant bits.
        {kLevelTag, 0xFFFFFFFF, 0xFFFFFFFF, "4c564c4b-0000-4001-bfff-ffffffffffff"},
        {kLevelTag, 0xFFFFFFFF, 0x3FFFFFFF, "4c564c4b-0000-4001-bfff-ffffffffffff"},
        {kLevelTag, 0x01020304, 0x40A0B0C0, "4c564c4b-0000-4001-80a0-b0c001020304"},
        // A namespace's byte 6 is forced to the version nibble 4.
        {0xFFFFFFFF'FFFFFFFFull, 0, 0, "ffffffff-ffff-4fff-8000-000000000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(uuid_from_legacy(c.ns, c.idx, c.version).to_string(), c.uuid) << c.uuid;
    }
}

TEST(LegacyKeys, PlainIndexIsVersionZeroAndTagsKeepKeysApart) {
    const std::uint64_t tags[] = {kPathPointTag, kPathSegmentTag, kLevelTag, kSignTypeTag, kSignFaceTag, kSignMsgTag};
    for (std::uint64_t tag : tags) {
        for (std::uint32_t idx : {0u, 1u, 7u, 0xFFFFu, 0xFFFFFFFFu}) {
            // A plain index must give the same UUID as a pair with version 0, or the two older
            // ways of naming one item would part.
            EXPECT_EQ(uuid_from_index(tag, idx), uuid_from_legacy(tag, idx, 0));
            EXPECT_EQ(uuid_from_index(tag, idx).version(), 4u);
        }
        // The same idx and version under two different tags must give different UUIDs.
        for (std::uint64_t other : tags) {
            if (other != tag) {
                EXPECT_NE(uuid_from_legacy(tag, 3, 4), uuid_from_legacy(other, 3, 4));
            }
        }
    }
}

TEST(LegacyKeys, ReferenceForms) {
    using R = LegacyKeyRepr;
    EXPECT_EQ(*json::from_text<R>(R"({"idx":1,"version":2})"), (R{1, 2}));
    // Fields may come in any order, an unknown one is skipped, and 4294967295 is the largest idx
    // that fits.
    EXPECT_EQ(*json::from_text<R>(R"({"version":2,"other":[null],"idx":4294967295})"), (R{4294967295u, 2}));
    EXPECT_EQ(*json::from_text<R>("[1,2]"), (R{1, 2}));

    struct Refused {
        const char* text;
        const char* error;
    };
    // Read directly, the pair reports its exact cause, unlike the keys that try it as one of
    // several forms. A repeated field is an error and does not overwrite the first, and 1.0 is not
    // taken as an integer.
    const Refused refused[] = {
        {"[1,2,3]", "invalid length 3, expected fewer elements in array"},
        {"[1]", "invalid length 1, expected struct LegacyKeyRepr with 2 elements"},
        {R"({"idx":1})", "missing field `version`"},
        {R"({"idx":1,"idx":2,"version":0})", "duplicate field `idx`"},
        {R"({"idx":-1,"version":0})", "invalid value: integer `-1`, expected u32"},
        {R"({"idx":4294967296,"version":0})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"idx":1.0,"version":0})", "invalid type: floating point `1.0`, expected u32"},
        {R"("1")", "invalid type: string \"1\", expected struct LegacyKeyRepr"},
    };
    for (const Refused& r : refused) EXPECT_EQ(read_error<R>(r.text), r.error) << r.text;
}

namespace {

// A small slot value with a reader of its own.
struct Entry {
    std::string name;
    bool operator==(const Entry&) const = default;
};
constexpr lib_utils::stored::Record kEntry{"Entry", [](auto& f, auto& e) { f("name", e.name); }};
json::ReadStatus from_json(const json::Value& v, Entry& out) { return json::read_record(v, kEntry, out); }

using Entries = std::vector<LegacyEntry<Entry>>;

// Reads a slot array and returns its entries. A failed read marks the test as failed and returns
// an empty list, so the caller carries on with its comparison. The map is moved from, as
// into_entries hands over its contents.
Entries entries_of(std::string_view text) {
    auto map = json::from_text<LegacySlotMap<Entry>>(text);
    EXPECT_TRUE(map.has_value()) << (map ? "" : map.error().text());
    if (!map) return {};
    return std::move(*map).into_entries();
}

// Compares position by position, so the order of the entries counts as well as idx, version and
// value.
bool same(const Entries& a, const Entries& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].idx != b[i].idx || a[i].version != b[i].version || !(a[i].value == b[i].value)) return false;
    }
    return true;
}

}  // namespace

TEST(LegacySlotMap, FirstSlotDroppedVacantSlotsKeepPositions) {
    // Seven slots: slot 0 is dropped although it holds a value; slots 2, 3 and 6 are vacant, with
    // the value left out, null, or null in array form. The idx of an entry is its place in the
    // array, so `d` stays 4 and `e` stays 5 and older references still fit. Slots and values may
    // be objects or arrays, and `extra` is ignored.
    const Entries entries = entries_of(R"([
        {"value": {"name": "first"}, "version": 5},
        {"value": {"name": "a"}, "version": 1},
        {"version": 4},
        {"value": null, "version": 2},
        [{"name": "d"}, 7],
        {"value": ["e"], "version": 3, "extra": true},
        [null, 9]
    ])");
    EXPECT_TRUE(same(entries, Entries{{1, 1, {"a"}}, {4, 7, {"d"}}, {5, 3, {"e"}}}));

    EXPECT_TRUE(entries_of(R"([{"value": {"name": "only"}, "version": 1}])").empty());
    EXPECT_TRUE(entries_of("[]").empty());
}

TEST(LegacySlotMap, UnreadableSlotArrays) {
    using Map = LegacySlotMap<Entry>;
    // In the array cases here the bad slot is slot 0, so that slot is still read and checked
    // although its value would be dropped.
    EXPECT_EQ(read_error<Map>(R"([{"value": {"name": "a"}}])"), "missing field `version`");
    EXPECT_EQ(read_error<Map>(R"([[{"name": "a"}, 1, 2]])"), "invalid length 3, expected fewer elements in array");
    EXPECT_EQ(read_error<Map>(R"([[{"name": "a"}]])"), "invalid length 1, expected struct LegacySlot with 2 elements");
    EXPECT_EQ(read_error<Map>(R"([{"version": 1, "version": 2}])"), "duplicate field `version`");
    EXPECT_EQ(read_error<Map>(R"([{"value": {"title": "a"}, "version": 1}])"), "missing field `name`");
    // A vacant slot needs a valid version too.
    EXPECT_EQ(read_error<Map>(R"([{"value": null, "version": -1}])"), "invalid value: integer `-1`, expected u32");
    EXPECT_EQ(read_error<Map>(R"({"1": {"value": null, "version": 1}})"), "invalid type: map, expected a sequence");
}

TEST(LegacySlotMap, EntriesAndReferencesLandOnTheSameKey) {
    auto map = json::from_text<LegacySlotMap<Entry>>(
        R"([{"version": 0}, {"value": {"name": "ground"}, "version": 3}, {"value": {"name": "roof"}, "version": 8}])");
    ASSERT_TRUE(map.has_value());
    const auto keyed = keyed_entries<lib_model::LevelKey>(std::move(*map), kLevelTag);
    ASSERT_EQ(keyed.size(), 2u);
    // `roof` stands at position 2 with version 8, so the reference idx 2, version 8 must produce
    // its key.
    EXPECT_EQ(keyed[1].first, *json::from_text<lib_model::LevelKey>(R"({"idx": 2, "version": 8})"));
    EXPECT_EQ(keyed[1].second.name, "roof");
    // `ground` has version 3 at position 1, hence the last group 000300000001.
    EXPECT_EQ(fmt::format("{}", keyed[0].first), "(4c564c4b-0000-4001-8000-000300000001)");
}

}  // namespace legacy_keys_test
