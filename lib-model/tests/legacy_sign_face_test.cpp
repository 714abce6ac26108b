/*
 * Reads older sign faces, first as single records and then as a whole collection, and pins the
 * values and error texts that result. A face may be an object or an array of five to seven values;
 * a collection may be an object keyed by UUID or a slot array whose keys are computed from
 * position and version. The sample texts are built from one another, so a change to the shared id
 * or face reaches many of the cases.
 */
#include "lib_model/sign/legacy_sign_face.hpp"

#include <string>

#include <gtest/gtest.h>

#include "json_text_helpers.hpp"

namespace legacy_sign_face_test {

namespace json = lib_utils::json;
using namespace lib_model;
using namespace lib_model::legacy_sign_face;
using json_text::read_error;
using lib_geometry::Vec2;

namespace {

const std::string kId = R"({"stk":"11111111-1111-4111-8111-111111111111","category":"Direction",)"
                        R"("lk":"22222222-2222-4222-8222-222222222222","num":3})";
// The full object form, with an unknown field `extra` that the reader must ignore. It is built
// from kId and so has to stay below it, since these strings are initialised in the order they are
// written.
const std::string kFace = R"({"id":)" + kId + R"(,"id_code":"D1-L0.03","dp_idx":4,"pos2":{"x":1,"y":2},"rot":90,)"
                                               R"("label_rayon":{"x":1,"y":0},"drawing_id":"P-7","extra":null})";
// The shortest array form: the values stand in field order and stop after the rotation.
const std::string kFiveValues = "[" + kId + R"(,"D1-L0.03",4,{"x":1,"y":2},90])";

// For texts that must read. A failure is recorded with the text and an empty map is returned, so
// the test goes on to its own checks.
LegacySignFaceMap read_map(const std::string& text) {
    auto document = json::parse(text);
    EXPECT_TRUE(document.has_value());
    auto map = read_legacy_sign_face_map(*document);
    EXPECT_TRUE(map.has_value()) << text << "\n" << (map ? "" : map.error().text());
    return map ? *map : LegacySignFaceMap{};
}

// For texts the collection reader refuses. The text must still be valid JSON, because the parsed
// document is used without a check.
std::string map_error(const std::string& text) {
    auto document = json::parse(text);
    auto map = read_legacy_sign_face_map(*document);
    return map ? "(read)" : map.error().message;
}

}  // namespace

TEST(LegacySignFace, RecordForms) {
    auto face = json::from_text<LegacySignFace>(kFace);
    ASSERT_TRUE(face.has_value()) << face.error().text();
    EXPECT_EQ(face->id.num, 3u);
    EXPECT_EQ(face->id_code, "D1-L0.03");
    // The older index 4 becomes the same UUID a path point key computes from it, with version 0.
    EXPECT_EQ(face->decision_point.uuid().to_string(), "50504944-0000-4001-8000-000000000004");
    EXPECT_EQ(face->rot, 90.0f);
    EXPECT_EQ(face->label_rayon, (Vec2{1.0f, 0.0f}));
    EXPECT_EQ(face->drawing_id, "P-7");

    // Five values: the label direction and drawing id take their defaults.
    auto short_face = json::from_text<LegacySignFace>(kFiveValues);
    ASSERT_TRUE(short_face.has_value()) << short_face.error().text();
    // The default direction is the diagonal of length 1: both parts are the float nearest to the
    // square root of one half.
    EXPECT_EQ(short_face->label_rayon, (Vec2{0.70710677f, 0.70710677f}));
    EXPECT_EQ(short_face->drawing_id, "");
    EXPECT_EQ(short_face->rot, 90.0f);

    EXPECT_EQ(read_error<LegacySignFace>(R"({"id":)" + kId + R"(,"id_code":"","dp_idx":4,"pos2":{"x":1,"y":2}})"),
              "missing field `rot`");
    // Four values are one short of the minimum. The message speaks of the full 7 although five are
    // enough.
    EXPECT_EQ(read_error<LegacySignFace>("[" + kId + R"(,"",4,{"x":1,"y":2}])"),
              "invalid length 4, expected struct LegacySignFace with 7 elements");
    // Cuts off the closing bracket and adds three values: 5 + 3 = 8, one more than the record has.
    EXPECT_EQ(read_error<LegacySignFace>(kFiveValues.substr(0, kFiveValues.size() - 1) + R"(,{"x":0,"y":1},"d",0])"),
              "invalid length 8, expected fewer elements in array");
    // 1e40 is a valid JSON number but lies above the largest float, about 3.4e38, and is refused
    // instead of becoming infinity.
    EXPECT_EQ(read_error<LegacySignFace>(R"({"id":)" + kId +
                                         R"(,"id_code":"","dp_idx":4,"pos2":{"x":1,"y":2},"rot":1e40})"),
              "invalid value: floating point `1e40`, expected a finite f32");
}

TEST(LegacySignFace, TheCollectionInItsTwoForms) {
    EXPECT_TRUE(read_map("{}").empty());
    EXPECT_TRUE(read_map("[]").empty());
    // Slot 0 is dropped even when it holds a face.
    EXPECT_TRUE(read_map(R"([{"value":)" + kFace + R"(,"version":1}])").empty());

    // Slot 0 anything, slot 1 free, slot 2 holding a face of version 3.
    const LegacySignFaceMap slots =
        read_map(R"([{"value":null,"version":0},{"version":5},{"value":)" + kFace + R"(,"version":3}])");
    ASSERT_EQ(slots.size(), 1u);
    // The face stands at position 2 with version 3, hence the last group 000300000002; the vacant
    // slots before it still count.
    EXPECT_EQ(slots.begin()->first.uuid().to_string(), "53464b59-0000-4001-8000-000300000002");
    EXPECT_EQ(slots.begin()->second.id_code, "D1-L0.03");

    // The object form.
    const LegacySignFaceMap object = read_map(R"({"99999999-9999-4999-8999-999999999999":)" + kFiveValues + "}");
    ASSERT_EQ(object.size(), 1u);
    EXPECT_EQ(object.begin()->second.drawing_id, "");

    // An object tells the object form's error (a key given twice would drop a face), an
    // array the slot form's; any other value matches neither.
    EXPECT_EQ(map_error(R"({"99999999-9999-4999-8999-999999999999":)" + kFace +
                        R"(,"99999999-9999-4999-8999-999999999999":)" + kFiveValues + "}"),
              "duplicate key `99999999-9999-4999-8999-999999999999` in `sign_faces`");
    // `face-2` has six characters, which is the length the error reports.
    EXPECT_EQ(map_error(R"({"99999999-9999-4999-8999-999999999999":)" + kFace + R"(,"face-2":)" + kFace + "}"),
              "UUID parsing failed: invalid UUID length 6: expected the hyphenated form (36 characters), 32 "
              "hexadecimal digits, the braced form or the urn:uuid: form");
    // The second slot lacks its version, and the error names that field instead of the general
    // mismatch.
    EXPECT_EQ(map_error(R"([{"value":null,"version":0},{"value":)" + kFace + "}]"), "missing field `version`");
    const char* mismatch = "data did not match any variant of untagged enum LegacySignFaceMapRepr";
    EXPECT_EQ(map_error("null"), mismatch);
    EXPECT_EQ(map_error("7"), mismatch);
}

}  // namespace legacy_sign_face_test
