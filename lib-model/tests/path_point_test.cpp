/*
 * Pins the JSON form of path points, their kinds and path segments: key order, defaults, accepted
 * older forms and exact error texts. Values are read from literal text and compared with built
 * objects, then written back and compared as strings, so a change in key order or number format
 * fails here. Stored data depends on these forms, which makes a failing expectation a sign that
 * existing data may no longer read the same.
 */
#include "lib_model/path/path_point.hpp"

#include <string>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "json_text_helpers.hpp"
#include "lib_utils/json.hpp"

namespace path_point_test {

namespace json = lib_utils::json;
using json_text::read_error;
using json_text::write;
using lib_model::DestinationId;
using lib_model::LevelKey;
using lib_model::PathPointId;
using lib_model::PathSegmentId;
using lib_model::path::PathPoint;
using lib_model::path::PathPointKind;
using lib_model::path::PathSegment;
using lib_utils::Uuid;

namespace {

const char* const kLevel = "8d2c1f4e-7a3b-4c5d-9e6f-0a1b2c3d4e5f";

// Compared as a string with the written form, so the keys stand in writing order and floats keep
// their decimal, as in -2.0.
const std::string kPointText =
    R"({"id":"2f0e4c1a-5b6d-4e7f-8a9b-0c1d2e3f4a5b","pos2":{"x":1.5,"y":-2.0},"kind":"TargetPoint",)"
    R"("only_keep_best_route_per_target":false,"first_hop_consistency_aggregation_guard":true,)"
    R"("name":"Lobby","comment":"near the lifts","level_key":"8d2c1f4e-7a3b-4c5d-9e6f-0a1b2c3d4e5f",)"
    R"("destination_id":"0b7f9a2e-3c4d-4e5f-8a6b-7c8d9e0f1a2b","idx":12,"label_rayon":{"x":-1.0,"y":0.5}})";

// The same point as kPointText, field by field. Flags and label direction are the opposite of, or
// differ from, their defaults, so a field dropped on reading cannot pass unnoticed.
PathPoint point_of_text() {
    PathPoint p;
    p.id = PathPointId(*Uuid::parse("2f0e4c1a-5b6d-4e7f-8a9b-0c1d2e3f4a5b"));
    p.pos2 = {1.5f, -2.0f};
    p.kind = PathPointKind::TargetPoint;
    p.only_keep_best_route_per_target = false;
    p.first_hop_consistency_aggregation_guard = true;
    p.name = "Lobby";
    p.comment = "near the lifts";
    p.level_key = LevelKey(*Uuid::parse(kLevel));
    p.destination_id = DestinationId(*Uuid::parse("0b7f9a2e-3c4d-4e5f-8a6b-7c8d9e0f1a2b"));
    p.idx = 12;
    p.label_rayon = {-1.0f, 0.5f};
    return p;
}

}  // namespace

TEST(PathPointKind, StoredAsTheExactVariantName) {
    EXPECT_EQ(write(PathPointKind::DecisionPoint), R"("DecisionPoint")");
    EXPECT_EQ(write(PathPointKind::PathPoint), R"("PathPoint")");
    EXPECT_EQ(*json::from_text<PathPointKind>(R"("TargetPoint")"), PathPointKind::TargetPoint);
    // A variant may also come as an object with a null value, though writing always uses the plain
    // string.
    EXPECT_EQ(*json::from_text<PathPointKind>(R"({"PathPoint":null})"), PathPointKind::PathPoint);
    // Names are matched with their case; the lower-case spelling is an unknown variant.
    EXPECT_EQ(read_error<PathPointKind>(R"("decisionpoint")"),
              "unknown variant `decisionpoint`, expected one of `DecisionPoint`, `TargetPoint`, `PathPoint`");
    EXPECT_EQ(fmt::format("{:?}", PathPointKind::TargetPoint), "TargetPoint");
    EXPECT_EQ(static_cast<int>(PathPointKind::PathPoint), 2);
}

TEST(PathPoint, RoundTripsEveryFieldInOrder) {
    EXPECT_EQ(*json::from_text<PathPoint>(kPointText), point_of_text());
    EXPECT_EQ(write(point_of_text()), kPointText);
}

TEST(PathPoint, MissingKeysTakeTheirDefaultsOrFail) {
    // Only the required keys: no id, both flags, destination and label direction default.
    const std::string minimal = fmt::format(
        R"({{"pos2":{{"x":0,"y":0}},"kind":"PathPoint","name":"","comment":"","level_key":"{}","idx":4}})", kLevel);
    const PathPoint p = *json::from_text<PathPoint>(minimal);
    // An absent id reads as nil and no id is generated here; rebuild_path_id_maps assigns one once
    // the point is in a graph.
    EXPECT_TRUE(p.id.is_nil());
    EXPECT_TRUE(p.only_keep_best_route_per_target);
    EXPECT_FALSE(p.first_hop_consistency_aggregation_guard);
    EXPECT_FALSE(p.destination_id);
    EXPECT_EQ(p.label_rayon, (lib_geometry::Vec2{0.70710677f, -0.70710677f}));
    EXPECT_EQ(p.idx, 4u);
    // Defaults are written out in full, with null for the absent destination, so reading and
    // writing a minimal text does not give the same text back.
    EXPECT_EQ(write(p),
              fmt::format(R"({{"id":"00000000-0000-0000-0000-000000000000","pos2":{{"x":0.0,"y":0.0}},)"
                          R"("kind":"PathPoint","only_keep_best_route_per_target":true,)"
                          R"("first_hop_consistency_aggregation_guard":false,"name":"","comment":"",)"
                          R"("level_key":"{}","destination_id":null,"idx":4,)"
                          R"("label_rayon":{{"x":0.70710677,"y":-0.70710677}}}})",
                          kLevel));

    // Drops one required key at a time from the otherwise complete object, so the error can only
    // concern that key.
    for (const char* key : {"pos2", "kind", "name", "comment", "level_key", "idx"}) {
        json::Value v = *json::parse(minimal);
        std::vector<json::Member> members;
        for (const auto& m : v.members()) {
            if (m.key != key) members.push_back(m);
        }
        EXPECT_EQ(json::read<PathPoint>(json::Value::object(members)).error().message,
                  fmt::format("missing field `{}`", key));
    }
    // The duplicate is reported although other required keys are missing too, so it is detected
    // while the keys are read.
    EXPECT_EQ(read_error<PathPoint>(R"({"idx":1,"idx":2})"), "duplicate field `idx`");
}

TEST(PathPoint, ReadsTheArrayFormAndOlderNumericIds) {
    // Ten of eleven elements: the label direction at the end may be left out and takes its
    // default.
    const std::string array = fmt::format(R"([4,{{"x":1,"y":2}},"DecisionPoint",true,false,"a","b","{}",null,4])",
                                          kLevel);
    const PathPoint p = *json::from_text<PathPoint>(array);
    EXPECT_EQ(fmt::format("{}", p.id), "50504944-0000-4001-8000-000000000004");
    EXPECT_EQ(p.kind, PathPointKind::DecisionPoint);
    EXPECT_EQ(p.label_rayon, lib_model::path::kDefaultPathPointLabelRayon);
    // The eight elements end with the level, so the destination is the first one lacking. As an
    // object key it may be absent; in the array it needs at least a null.
    EXPECT_EQ(read_error<PathPoint>(fmt::format(R"([4,{{"x":1,"y":2}},"DecisionPoint",true,false,"a","b","{}"])",
                                                kLevel)),
              "invalid length 8, expected struct PathPoint with 11 elements");
}

TEST(PathSegment, StoredFormWithItsDefaults) {
    const std::string text = R"({"id":"6a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d","length":2.5,"weight":3.0,"idx":7})";
    const PathSegment s = *json::from_text<PathSegment>(text);
    EXPECT_EQ(fmt::format("{}", s.id), "6a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
    EXPECT_EQ(s.length, 2.5f);
    EXPECT_EQ(s.weight, 3.0f);
    EXPECT_EQ(s.idx, 7u);
    EXPECT_EQ(write(s), text);

    // Only the id and the weight may be absent; they become nil and 1.0.
    const PathSegment defaults = *json::from_text<PathSegment>(R"({"length":1.414,"idx":0})");
    EXPECT_TRUE(defaults.id.is_nil());
    EXPECT_EQ(defaults.weight, 1.0f);
    EXPECT_EQ(write(defaults), R"({"id":"00000000-0000-0000-0000-000000000000","length":1.414,"weight":1.0,"idx":0})");
    // The array order is id, length, weight, idx. The number 5 as id turns into the fixed id
    // ending in 5, as it does for points but with another first group.
    EXPECT_EQ(*json::from_text<PathSegment>(R"([5,2.0,1.5,3])"),
              (PathSegment{PathSegmentId(*Uuid::parse("50534944-0000-4001-8000-000000000005")), 2.0f, 1.5f, 3}));
}

TEST(PathSegment, ReadingErrors) {
    // Includes the edges of the number ranges: 4294967296 is 2 to the 32nd, one more than a u32
    // holds, and 1e39 exceeds the largest float, about 3.4e38. The last case has two elements but
    // reports 3, the position of idx, because the weight before it has a default.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {R"({"weight":1.0,"idx":0})", "missing field `length`"},
        {R"({"length":1.0})", "missing field `idx`"},
        {R"({"id":4294967296,"length":1.0,"idx":0})", "out of range integral type conversion attempted"},
        {R"({"id":-1,"length":1.0,"idx":0})",
         "invalid type: integer `-1`, expected a UUID string or legacy pathsegment index"},
        {R"({"id":1.5,"length":1.0,"idx":0})",
         "invalid type: floating point `1.5`, expected a UUID string or legacy pathsegment index"},
        {R"({"length":1e39,"idx":0})", "invalid value: floating point `1e39`, expected a finite f32"},
        {R"({"length":1.0,"idx":-3})", "invalid value: integer `-3`, expected u32"},
        {R"("segment")", "invalid type: string \"segment\", expected struct PathSegment"},
        {R"([5,2.0])", "invalid length 3, expected struct PathSegment with 4 elements"},
    };
    // The text is streamed into the message, since the line number is the same for every case.
    for (const auto& c : cases) EXPECT_EQ(read_error<PathSegment>(c.text), c.error) << c.text;
}

}  // namespace path_point_test
