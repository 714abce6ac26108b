/*
 * Pins the text and JSON forms of the model's typed UUID keys. Three reading rules are told apart:
 * LevelKey, SignTypeKey and SignMsgKey take UUID text or an idx/version pair, SignKey and the
 * destination ids take UUID text only, and the path ids take UUID text or a bare index. Older
 * forms become a UUID computed from their numbers, so the same reference gives the same key
 * wherever it is read. The last test puts keys inside a record, a list and object names, where the
 * same rules must hold.
 */
#include "lib_model/keys.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "lib_utils/json.hpp"
#include "json_text_helpers.hpp"

namespace keys_test {

namespace json = lib_utils::json;
using namespace lib_model;
using lib_utils::Uuid;
using json_text::read_error;
using json_text::write;

namespace {
// What LevelKey computes from idx 5 and version 3: the last group 000300000005 holds the 3
// followed by the 5 as eight hexadecimal digits, and the groups before it come from the level tag.
constexpr const char* kId = "4c564c4b-0000-4001-8000-000300000005";

// The parse result is dereferenced unchecked, so `text` must be a valid UUID.
template <class K>
K key_of(const char* text) {
    return K(*Uuid::parse(text));
}
}  // namespace

// With `{}` the keys print in parentheses while the path and destination ids print bare; `{:?}`
// puts the type name in front for both groups.
TEST(Keys, DisplayAndDebugForms) {
    EXPECT_EQ(fmt::format("{}", key_of<LevelKey>(kId)), "(4c564c4b-0000-4001-8000-000300000005)");
    EXPECT_EQ(fmt::format("{:?}", key_of<LevelKey>(kId)), "LevelKey(4c564c4b-0000-4001-8000-000300000005)");
    EXPECT_EQ(fmt::format("{}", key_of<SignTypeKey>(kId)), "(4c564c4b-0000-4001-8000-000300000005)");
    EXPECT_EQ(fmt::format("{:?}", key_of<SignTypeKey>(kId)), "SignTypeKey(4c564c4b-0000-4001-8000-000300000005)");
    EXPECT_EQ(fmt::format("{}", key_of<SignKey>(kId)), "(4c564c4b-0000-4001-8000-000300000005)");
    EXPECT_EQ(fmt::format("{:?}", key_of<SignKey>(kId)), "SignKey(4c564c4b-0000-4001-8000-000300000005)");
    EXPECT_EQ(fmt::format("{}", key_of<SignMsgKey>(kId)), "(4c564c4b-0000-4001-8000-000300000005)");
    EXPECT_EQ(fmt::format("{:?}", key_of<SignMsgKey>(kId)), "SignMsgKey(4c564c4b-0000-4001-8000-000300000005)");
    EXPECT_EQ(fmt::format("{}", key_of<PathPointId>(kId)), "4c564c4b-0000-4001-8000-000300000005");
    EXPECT_EQ(fmt::format("{:?}", key_of<PathPointId>(kId)), "PathPointId(4c564c4b-0000-4001-8000-000300000005)");
    EXPECT_EQ(fmt::format("{:?}", key_of<PathSegmentId>(kId)),
              "PathSegmentId(4c564c4b-0000-4001-8000-000300000005)");
    EXPECT_EQ(fmt::format("{}", key_of<DestinationId>(kId)), "4c564c4b-0000-4001-8000-000300000005");
    EXPECT_EQ(fmt::format("{:?}", key_of<DestinationGroupId>(kId)),
              "DestinationGroupId(4c564c4b-0000-4001-8000-000300000005)");
    // fmt::runtime puts the check of the format string off until the call. Written as a plain
    // literal, `{:x}` could be refused at compile time and there would be no exception to expect.
    EXPECT_ANY_THROW((void)fmt::format(fmt::runtime("{:x}"), key_of<LevelKey>(kId)));
}

TEST(Keys, NewKeysAreRandomVersion4AndOrderedByBytes) {
    const SignKey a = SignKey::new_v4();
    const SignKey b = SignKey::new_v4();
    EXPECT_NE(a, b);
    EXPECT_EQ(a.uuid().version(), 4u);
    EXPECT_TRUE(SignKey().is_nil());

    // The leading bytes 0x80 and 0x7f sit on either side of the signed boundary: a comparison of
    // signed bytes would put 80000000 before 7fffffff and fail below.
    std::vector<SignKey> keys = {key_of<SignKey>("80000000-0000-4000-8000-000000000000"),
                                 key_of<SignKey>("00000000-0000-4000-8000-000000000001"),
                                 key_of<SignKey>("7fffffff-ffff-4fff-bfff-ffffffffffff"), a, b};
    // Sorted separately by the 128-bit number, this copy is the reference that the keys' own `<`
    // must reproduce.
    std::vector<SignKey> by_number = keys;
    std::sort(keys.begin(), keys.end());
    std::sort(by_number.begin(), by_number.end(),
              [](const SignKey& x, const SignKey& y) { return x.as_u128() < y.as_u128(); });
    EXPECT_EQ(keys, by_number);
    // The smallest key written as two halves: 0x4000 is the end of the upper 64 bits (the version
    // group) and 0x8000000000000001 is the lower 64 bits.
    EXPECT_TRUE(keys.front().as_u128() == ((static_cast<unsigned __int128>(0x4000) << 64) | 0x80000000'00000001ull));

    // Five distinct keys must stay five in a hash set, and a copy of a key must be found again, so
    // hash and equality have to agree.
    const std::unordered_set<SignKey> set(keys.begin(), keys.end());
    EXPECT_EQ(set.size(), keys.size());
    EXPECT_TRUE(set.contains(a));
}

TEST(Keys, SlotReferenceKeysAcceptUuidTextAndLegacyForms) {
    struct Case {
        const char* text;
        const char* uuid;
    };
    // The text forms differ in case, hyphens, braces and the urn prefix. The object form takes its
    // fields in either order and ignores an unknown `note`; the array form is idx first, then
    // version.
    const Case cases[] = {
        {R"("4c564c4b-0000-4001-8000-000300000005")", kId},
        {R"("4C564C4B-0000-4001-8000-000300000005")", kId},
        {R"("4c564c4b000040018000000300000005")", kId},
        {R"("{4c564c4b-0000-4001-8000-000300000005}")", kId},
        {R"("urn:uuid:4c564c4b-0000-4001-8000-000300000005")", kId},
        {R"({"idx":5,"version":3})", kId},
        {R"({"version":3,"idx":5,"note":"x"})", kId},
        {"[5,3]", kId},
    };
    for (const Case& c : cases) {
        auto key = json::from_text<LevelKey>(c.text);
        ASSERT_TRUE(key.has_value()) << c.text;
        EXPECT_EQ(key->uuid().to_string(), c.uuid) << c.text;
        // Whatever form was read, the key is written back as lower-case hyphenated text, so an
        // older reference does not survive a read and write.
        EXPECT_EQ(write(*key), std::string("\"") + kId + "\"");
    }
    // The pair alone does not decide the UUID: the key type supplies the leading digits, 5349544b
    // here and 534d4b59 for SignMsgKey below.
    EXPECT_EQ(json::from_text<SignTypeKey>("[1,1]")->uuid().to_string(), "5349544b-0000-4001-8000-000100000001");
    EXPECT_EQ(json::from_text<SignMsgKey>(R"({"idx":7,"version":3})")->uuid().to_string(),
              "534d4b59-0000-4001-8000-000300000007");

    // Near misses of the accepted forms: one array value too many or too few, a missing version, a
    // negative idx, a version one above the u32 maximum 4294967295, a fraction, UUID text one
    // digit short, and a leading space, which is not trimmed.
    const char* refused[] = {
        "[5,3,1]", "[5]", R"({"idx":5})", R"({"idx":-1,"version":0})", R"({"idx":5,"version":4294967296})",
        R"({"idx":5.5,"version":1})", R"("4c564c4b-0000-4001-8000-00030000000")", R"(" 4c564c4b000040018000000300000005")",
        "5", "null", "true", "{}",
    };
    // When neither the UUID nor the pair fits, the error is the same general text for all these
    // inputs, so the particular cause does not show.
    for (const char* text : refused) {
        EXPECT_EQ(read_error<LevelKey>(text), "data did not match any variant of untagged enum Repr") << text;
        EXPECT_EQ(read_error<SignTypeKey>(text), "data did not match any variant of untagged enum Repr") << text;
        EXPECT_EQ(read_error<SignMsgKey>(text), "data did not match any variant of untagged enum Repr") << text;
    }
}

TEST(Keys, UuidOnlyKeys) {
    EXPECT_EQ(json::from_text<SignKey>(R"("4C564C4B000040018000000300000005")")->uuid().to_string(), kId);
    // A pair that LevelKey would accept is refused here, and the error names the JSON kind that
    // was found instead of the general mismatch text.
    EXPECT_EQ(read_error<SignKey>(R"({"idx":5,"version":3})"), "invalid type: map, expected a UUID string");
    EXPECT_EQ(read_error<SignKey>("[5,3]"), "invalid type: sequence, expected a UUID string");
    EXPECT_EQ(read_error<DestinationId>("5"), "invalid type: integer `5`, expected a UUID string");
    EXPECT_EQ(json::from_text<DestinationGroupId>(R"("{4c564c4b-0000-4001-8000-000300000005}")")->uuid().to_string(),
              kId);
    // Only the refusal is checked here; the wording for malformed UUID text is left open.
    EXPECT_NE(read_error<DestinationGroupId>(R"("x")"), "(read)");
    // from_str takes the bare text without JSON quotes. It accepts the unhyphenated form but does
    // not trim, so one leading space makes it fail.
    EXPECT_TRUE(DestinationGroupId::from_str("4c564c4b000040018000000300000005").has_value());
    EXPECT_FALSE(DestinationGroupId::from_str(" 4c564c4b000040018000000300000005").has_value());
}

TEST(Keys, PathIdsAcceptAnOlderIndex) {
    // A bare index counts as version 0: 5 fills the last group as 000000000005, and the type's tag
    // gives the leading digits, which keeps point 5 and segment 5 apart.
    EXPECT_EQ(json::from_text<PathPointId>("5")->uuid().to_string(), "50504944-0000-4001-8000-000000000005");
    EXPECT_EQ(json::from_text<PathSegmentId>("5")->uuid().to_string(), "50534944-0000-4001-8000-000000000005");
    // The largest u32 is still an index and fills the low 32 bits with ffffffff; one more is
    // refused in the table below.
    EXPECT_EQ(json::from_text<PathPointId>("4294967295")->uuid().to_string(), "50504944-0000-4001-8000-0000ffffffff");
    // Quoted text goes to the UUID parser, whose own error comes through. Only its first 19
    // characters, the fixed beginning, are compared.
    EXPECT_EQ(json::from_text<PathPointId>(R"("URN:UUID:x")").error().message.substr(0, 19), "UUID parsing failed");
    // These 32 characters are all decimal digits, yet quoted text is read as a UUID and not as an
    // index.
    EXPECT_EQ(json::from_text<PathPointId>(R"("50504944000040018000000000000005")")->uuid().to_string(),
              "50504944-0000-4001-8000-000000000005");

    struct Refused {
        const char* text;
        const char* error;
    };
    // An integer above the u32 range has its own message, while a negative one is reported as a
    // wrong type. 5.0 is refused although its value is whole, and the idx/version object that
    // LevelKey takes is no path id.
    const Refused refused[] = {
        {"4294967296", "out of range integral type conversion attempted"},
        {"-1", "invalid type: integer `-1`, expected a UUID string or legacy pathpoint index"},
        {"5.0", "invalid type: floating point `5.0`, expected a UUID string or legacy pathpoint index"},
        {"null", "invalid type: null, expected a UUID string or legacy pathpoint index"},
        {"true", "invalid type: boolean `true`, expected a UUID string or legacy pathpoint index"},
        {"[5]", "invalid type: sequence, expected a UUID string or legacy pathpoint index"},
        {R"({"idx":5,"version":0})", "invalid type: map, expected a UUID string or legacy pathpoint index"},
    };
    for (const Refused& r : refused) EXPECT_EQ(read_error<PathPointId>(r.text), r.error) << r.text;
    EXPECT_EQ(read_error<PathSegmentId>("-1"),
              "invalid type: integer `-1`, expected a UUID string or legacy pathsegment index");
}

namespace {
// A record with a key as a plain field, as an optional and as list elements, so that each way of
// nesting is read and written.
struct Placement {
    LevelKey level;
    std::optional<PathPointId> decision_point;
    std::vector<SignTypeKey> types;
    bool operator==(const Placement&) const = default;
};
// One field list serves both reading and writing. It ties the JSON name `dp_idx` to
// decision_point, and the order of the calls is the order in which fields are written.
constexpr lib_utils::stored::Record kPlacement{"Placement", [](auto& f, auto& p) {
    f("level", p.level);
    f("dp_idx", p.decision_point);
    f("types", p.types);
}};
// This overload and to_json stand in Placement's own namespace, so that a call with a Placement
// argument can find them.
json::ReadStatus from_json(const json::Value& v, Placement& out) { return json::read_record(v, kPlacement, out); }
void to_json(json::Writer& w, const Placement& p) { json::write_record(w, kPlacement, p); }
}  // namespace

TEST(Keys, KeysInsideRecordsListsAndAsObjectKeys) {
    // The input mixes forms on purpose: upper-case text beside the pair [2, 1] in one list, a bare
    // index 7 for the path point and an object for the level.
    const auto placement = json::from_text<Placement>(
        R"({"types": ["5349544B-0000-4001-8000-000100000001", [2, 1]], "dp_idx": 7, "level": {"idx": 5, "version": 3}})");
    ASSERT_TRUE(placement.has_value()) << placement.error().text();
    // Fields come out in kPlacement's order, not the input's. [2, 1] is idx 2 and version 1, which
    // gives a last group of 000100000002.
    EXPECT_EQ(write(*placement),
              R"({"level":"4c564c4b-0000-4001-8000-000300000005","dp_idx":"50504944-0000-4001-8000-000000000007",)"
              R"("types":["5349544b-0000-4001-8000-000100000001","5349544b-0000-4001-8000-000100000002"]})");
    // The text has no `dp_idx` either, but the error names `level`.
    EXPECT_EQ(read_error<Placement>(R"({"types": []})"), "missing field `level`");

    using Codes = std::map<LevelKey, std::string>;
    // An object name goes through the key's reader too, so the upper-case name comes back in lower
    // case below.
    const auto codes = json::from_text<Codes>(
        R"({"4C564C4B-0000-4001-8000-000300000005": "EG", "4c564c4b-0000-4001-8000-000300000006": "OG"})");
    ASSERT_TRUE(codes.has_value());
    EXPECT_EQ(write(*codes),
              R"({"4c564c4b-0000-4001-8000-000300000005":"EG","4c564c4b-0000-4001-8000-000300000006":"OG"})");
    // A name that is no UUID fails with the same text as a malformed LevelKey value.
    EXPECT_EQ(read_error<Codes>(R"({"level-1": "EG"})"), "data did not match any variant of untagged enum Repr");
    using Points = std::map<PathPointId, int>;
    const auto points = json::from_text<Points>(R"({"50504944-0000-4001-8000-000000000005": 1})");
    ASSERT_TRUE(points.has_value());
    // The key read from an object name equals the one read from the bare index 5, so older index
    // references can look up newer entries.
    EXPECT_EQ(points->begin()->first, *json::from_text<PathPointId>("5"));
}

}  // namespace keys_test
