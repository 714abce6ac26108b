/*
 * Pins how Destination and DestinationGroup records and their ids look as JSON, as display text
 * and as debug text. Two complete JSON texts pass through the read helper into typed records,
 * which are compared with hand-built values and then written again, so a change of member order,
 * spelling or number format shows up as a text difference. The same two texts feed the debug test,
 * so an edit to one of them must be carried into both places. The remaining tests use small inline
 * texts for defaults, refusals and distances that JSON cannot hold.
 */
#include "lib_model/dest_dict/destination.hpp"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "json_text_helpers.hpp"

namespace dest_dict_destination_test {

namespace json = lib_utils::json;
using namespace lib_model;
using namespace lib_model::dest_dict::model;
using json_text::read_error;
using json_text::write;

namespace {

constexpr const char* kDestId = "0a000000-0000-4000-8000-000000000001";
constexpr const char* kGroupId = "0b000000-0000-4000-8000-000000000002";
constexpr const char* kLevel = "4c564c4b-0000-4001-8000-000300000005";

// The parse result is dereferenced unchecked, so the text must be a valid id; texts meant to fail
// go straight to from_str instead. K appears only in the return type, so callers have to name it.
template <class K>
K key(const char* text) {
    return *K::from_str(text);
}

// A failed read marks the test as failed but does not stop it: the caller gets a default T and
// carries on. A later comparison with a default record can then still pass, so look at the first
// failure reported.
template <class T>
T read(const std::string& text) {
    auto value = json::from_text<T>(text);
    EXPECT_TRUE(value.has_value()) << text << ": " << (value ? "" : value.error().text());
    return value ? *value : T{};
}

// Every member present, in the written order.
const std::string kFullDestination =
    std::string(R"({"id":")") + kDestId + R"(","level_key":")" + kLevel +
    R"(","level_code":"L0","msg":{"mode":"Text","text":"Main Hall","integer":null},)"
    R"("msg_1":{"mode":"Number","text":"","integer":12},"msg_2":null,"weight":70,)"
    R"("signing_distance_m":25.5,"is_active":false,"scope":"Global"})";

// The weight is the largest u32. The distance 0.1 has no exact float value, so writing it back as
// 0.1 needs the shortest float digits; widened to double it would come out as 0.10000000149011612.
const std::string kFullGroup =
    std::string(R"({"id":")") + kGroupId +
    R"(","msg":{"mode":"Text","text":"Wards","integer":null},"msg_1":null,)"
    R"("msg_2":{"mode":"Text","text":"Stations","integer":null},"weight":4294967295,)"
    R"("signing_distance_m":null,"expand_distance_m":0.1,"expand_on_ambiguity_override":"Expand",)"
    R"("is_active":true,"scope":null})";

}  // namespace

TEST(DestinationRecords, FullRecordsReadAndWriteBack) {
    const Destination destination = read<Destination>(kFullDestination);
    Destination expected;
    expected.id = key<DestinationId>(kDestId);
    expected.level_key = key<LevelKey>(kLevel);
    expected.level_code = "L0";
    expected.msg = {MessageAtomMode::Text, "Main Hall", std::nullopt};
    // The stored name of this mode is "Number", while the enumerator and the debug text say
    // Integer.
    expected.msg_1 = MessageAtom{MessageAtomMode::Integer, "", 12};
    expected.weight = 70;
    expected.signing_distance_m = 25.5f;
    expected.is_active = false;
    expected.scope = DestinationScope::Global;
    EXPECT_EQ(destination, expected);
    // Comparing the whole text also fixes that an absent optional such as msg_2 is written as
    // null, not left out.
    EXPECT_EQ(write(destination), kFullDestination);
    EXPECT_EQ(destination.display_text(), "Main Hall");
    // The key is "1|" followed by the lower-cased main label; the 12 held by msg_1 enters neither
    // this key nor the display text.
    EXPECT_EQ(destination.sort_key(), "1|main hall");

    const DestinationGroup group = read<DestinationGroup>(kFullGroup);
    EXPECT_EQ(group.id, key<DestinationGroupId>(kGroupId));
    EXPECT_EQ(group.weight, 4294967295u);
    // The f suffix matters: the stored float widened to double differs from the double 0.1, so a
    // plain 0.1 would not compare equal.
    EXPECT_EQ(group.expand_distance_m, 0.1f);
    EXPECT_EQ(group.expand_on_ambiguity_override, AmbiguityOverride::Expand);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(group.msg_2, (MessageAtom{MessageAtomMode::Text, "Stations", std::nullopt}));
    EXPECT_EQ(write(group), kFullGroup);
    EXPECT_EQ(group.display_text(), "Wards");
}

TEST(DestinationRecords, MissingMembersTakeDefaults) {
    const Destination only_id = read<Destination>(std::string(R"({"id":")") + kDestId + R"("})");
    Destination expected;
    expected.id = key<DestinationId>(kDestId);
    EXPECT_EQ(only_id, expected);
    // The comparison above would still pass if the constructor's defaults changed, since both
    // sides would change together. The literal 50 and the checks after it pin the defaults
    // themselves.
    EXPECT_EQ(only_id.weight, 50u);
    EXPECT_TRUE(only_id.is_active);
    EXPECT_FALSE(only_id.level_key || only_id.level_code || only_id.msg_1 || only_id.msg_2 ||
                 only_id.signing_distance_m || only_id.scope);

    // A record without an id reads without error and gets the nil id; it is the dictionary's
    // reader that refuses such a record under a real name.
    EXPECT_TRUE(read<Destination>("{}").id.is_nil());
    // Unknown members are skipped together with their nested values.
    EXPECT_EQ(read<DestinationGroup>(R"({"future_member":{"a":[1]}})"), DestinationGroup{});

    // The array form: values in declaration order, trailing ones optional.
    Destination positional;
    // The array gives the id, null for level_key and "B2" for level_code; everything from msg
    // onwards keeps its default.
    positional.id = key<DestinationId>(kDestId);
    positional.level_code = "B2";
    EXPECT_EQ(read<Destination>(std::string(R"([")") + kDestId + R"(",null,"B2"])"), positional);

    // Variants in their other accepted spellings; a whole-number distance.
    const DestinationGroup group = read<DestinationGroup>(
        R"({"scope":"global","expand_on_ambiguity_override":{"Collapse":null},"signing_distance_m":25})");
    EXPECT_EQ(group.scope, DestinationScope::Global);
    EXPECT_EQ(group.expand_on_ambiguity_override, AmbiguityOverride::Collapse);
    // A distance may be written without a fraction, whereas a weight written with one, such as
    // 50.0, is refused.
    EXPECT_EQ(group.signing_distance_m, 25.0f);
    EXPECT_EQ(read<DestinationGroup>(R"({"expand_on_ambiguity_override":null})").expand_on_ambiguity_override,
              std::nullopt);
}

TEST(DestinationRecords, ReadErrors) {
    // A null message means that the read has to fail but its wording is not fixed here.
    struct Case {
        const char* text;
        const char* message;
    };
    // 4294967296 is one above the u32 range. In the "Id" case the name differs in letter case and
    // is skipped as unknown, so the error comes from is_active. The array case carries ten values
    // for the ten members and then "extra", hence length 11.
    const Case destination_cases[] = {
        {R"({"weight":50.0})", "invalid type: floating point `50.0`, expected u32"},
        {R"({"weight":4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"weight":-1})", "invalid value: integer `-1`, expected u32"},
        {R"({"level_code":"A","level_code":"B"})", "duplicate field `level_code`"},
        {R"({"scope":"GLOBAL"})", "unknown variant `GLOBAL`, expected `Global` or `global`"},
        {R"({"msg":"Main Hall"})", "invalid type: string \"Main Hall\", expected struct MessageAtom"},
        {R"({"id":"urn:uuid:0A000000-0000-4000-8000-000000000001x"})", nullptr},
        {R"({"id":null})", "invalid type: null, expected a UUID string"},
        {R"({"Id":"x","is_active":1})", "invalid type: integer `1`, expected a boolean"},
        {R"(["0a000000-0000-4000-8000-000000000001",null,null,{},null,null,50,null,true,null,"extra"])",
         "invalid length 11, expected fewer elements in array"},
    };
    for (const Case& c : destination_cases) {
        const std::string message = read_error<Destination>(c.text);
        if (c.message == nullptr) {
            // "(read)" is the helper's answer for a text that was read successfully, so it must
            // not appear here.
            EXPECT_NE(message, "(read)") << c.text;
        } else {
            EXPECT_EQ(message, c.message) << c.text;
        }
    }
    // Lower case is accepted for scope ("global") but not for this enum.
    EXPECT_EQ(read_error<DestinationGroup>(R"({"expand_on_ambiguity_override":"expand"})"),
              "unknown variant `expand`, expected `Collapse` or `Expand`");
    EXPECT_EQ(read_error<DestinationGroup>(R"({"expand_distance_m":"near"})"),
              "invalid type: string \"near\", expected f32");
}

// JSON has no number for infinity or NaN. Writing null keeps the text valid at the price of the
// value: it reads back as absent.
TEST(DestinationRecords, DistancesThatAreNotFiniteAreWrittenAsNull) {
    Destination destination;
    destination.id = key<DestinationId>(kDestId);
    destination.signing_distance_m = std::numeric_limits<float>::infinity();
    const std::string text = write(destination);
    EXPECT_NE(text.find(R"("signing_distance_m":null)"), std::string::npos) << text;
    EXPECT_EQ(read<Destination>(text).signing_distance_m, std::nullopt);

    DestinationGroup group;
    group.signing_distance_m = 30.0f;
    group.expand_distance_m = std::numeric_limits<float>::quiet_NaN();
    const std::string group_text = write(group);
    // Searching for both neighbours at once shows that the finite distance survives beside the
    // null, and that a whole number keeps its ".0".
    EXPECT_NE(group_text.find(R"("signing_distance_m":30.0,"expand_distance_m":null)"), std::string::npos)
        << group_text;
}

TEST(DestinationRecords, IdsParseFromEveryUuidFormAndOrderLikeTheirTexts) {
    const DestinationGroupId id = key<DestinationGroupId>("0b1c2d3e-4f50-4617-8899-aabbccddeeff");
    for (const char* text : {"0b1c2d3e4f5046178899aabbccddeeff", "{0b1c2d3e-4f50-4617-8899-aabbccddeeff}",
                             "urn:uuid:0b1c2d3e-4f50-4617-8899-aabbccddeeff", "0B1C2D3E-4F50-4617-8899-AABBCCDDEEFF"}) {
        auto parsed = DestinationGroupId::from_str(text);
        // The assertion ends the test here on failure, because the next line dereferences the
        // result.
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_EQ(*parsed, id) << text;
    }
    // Hex digits may be upper case, but the urn prefix may not, and surrounding blanks are not
    // trimmed.
    EXPECT_FALSE(DestinationGroupId::from_str("URN:UUID:0b1c2d3e-4f50-4617-8899-aabbccddeeff").has_value());
    EXPECT_FALSE(DestinationGroupId::from_str(" 0b1c2d3e-4f50-4617-8899-aabbccddeeff").has_value());
    EXPECT_EQ(fmt::format("{}", id), "0b1c2d3e-4f50-4617-8899-aabbccddeeff");
    // The first bytes are 0x7f and 0x80. Compared as signed bytes, 0x80 would be -128 and the
    // order would be reversed; the texts order them as unsigned.
    EXPECT_LT(key<DestinationId>("7fffffff-ffff-4fff-bfff-ffffffffffff"),
              key<DestinationId>("80000000-0000-4000-8000-000000000000"));
}

TEST(DestinationRecords, DebugForms) {
    const Destination destination = read<Destination>(kFullDestination);
    // Ids show their type name around the bare text, and optionals show as Some(...) or None, so a
    // change to a type name breaks this test as well.
    EXPECT_EQ(debug_text(destination),
              "Destination { id: DestinationId(0a000000-0000-4000-8000-000000000001), level_key: "
              "Some(LevelKey(4c564c4b-0000-4001-8000-000300000005)), level_code: Some(\"L0\"), msg: MessageAtom { "
              "mode: Text, text: \"Main Hall\", integer: None }, msg_1: Some(MessageAtom { mode: Integer, text: "
              "\"\", integer: Some(12) }), msg_2: None, weight: 70, signing_distance_m: Some(25.5), is_active: "
              "false, scope: Some(Global) }");
    EXPECT_EQ(debug_text(read<DestinationGroup>(kFullGroup)),
              "DestinationGroup { id: DestinationGroupId(0b000000-0000-4000-8000-000000000002), msg: MessageAtom "
              "{ mode: Text, text: \"Wards\", integer: None }, msg_1: None, msg_2: Some(MessageAtom { mode: Text, "
              "text: \"Stations\", integer: None }), weight: 4294967295, signing_distance_m: None, "
              "expand_distance_m: Some(0.1), expand_on_ambiguity_override: Some(Expand), is_active: true, scope: "
              "None }");
}

}  // namespace dest_dict_destination_test
