// The plan clipboard's text form: what the writer puts out, which texts the reader
// takes and which it refuses, and round trips through the text.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "lib_gui/plan/clipboard.hpp"

namespace plan_clipboard_payload_test {

namespace {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;
using lib_gui::plan::Clipboard;
using lib_gui::plan::ClipboardPathPoint;
using lib_gui::plan::ClipboardPathSegment;
using lib_gui::plan::ClipboardSign;
using lib_model::path::PathPointKind;
using SignCategory = lib_model::sign::sign_type::enums::SignCategory;

// The sample records refer to each other by number: kSegment runs from point 0 to point 1 and
// kSign hangs on point 0. The cases below edit them by exact text, so a change of spacing, member
// order or number format here also breaks the replacements.
const std::string kPoint =
    R"({"idx":0,"pos":{"x":1.5,"y":-2.0},"kind":"DecisionPoint","name":"Hall","comment":"c","label_rayon":{"x":0.0,"y":-1.0}})";
const std::string kPoint1 =
    R"({"idx":1,"pos":{"x":4.0,"y":6.0},"kind":"TargetPoint","name":"","comment":"","label_rayon":{"x":0.0,"y":0.0}})";
const std::string kSegment = R"({"idx":0,"from":0,"to":1,"weight":2.5})";
const std::string kSign =
    R"({"idx":0,"dp_idx":0,"category":"Direction","sign_type_key":"0a1b2c3d-0000-4000-8000-00000000000f",)"
    R"("pp_pos":{"x":1.5,"y":-2.0},"pos":{"x":2.0,"y":-1.0},"rot":0.25,"label_rayon":{"x":0.70710677,"y":0.70710677}})";

// Puts the marker line, 16 characters and a line feed, before the JSON document. The version is
// passed as text so that cases can also write values such as -1 or 1.0.
std::string payload(const std::string& points, const std::string& segments, const std::string& signs,
                    const std::string& version = "1") {
    return "OVX_CLIPBOARD_V1\n{\"version\":" + version + ",\"pathpoints\":[" + points + "],\"pathsegments\":[" +
           segments + "],\"signs\":[" + signs + "]}";
}
std::string full() { return payload(kPoint + "," + kPoint1, kSegment, kSign); }

// Replaces the first occurrence only: the position {"x":1.5,"y":-2.0} stands in both kPoint and
// kSign, and just the point's is changed. If `from` is missing, the expectation fails and
// string::replace throws, so a case cannot pass on unchanged text.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

TEST(PlanClipboardPayload, TextsTheReaderTakesAndRefuses) {
    struct Case {
        std::string name;
        std::string text;
        bool accepted;
    };
    // The version has to be an integer from 0 to 255 but need not be 1. An index has to fit 32
    // unsigned bits, so 4294967296, which is 2 to the power 32, is refused. A float may be written
    // as an integer or with an exponent, but 1e39 lies beyond the largest 32-bit float, about
    // 3.4e38. Records may also be arrays holding the values in the order of the object form above.
    // A segment naming an absent point is still read.
    const std::vector<Case> cases{
        {"a full payload", full(), true},
        {"three empty arrays", payload("", "", ""), true},
        {"version 0", payload("", "", "", "0"), true},
        {"version 2", payload("", "", "", "2"), true},
        {"version 255", payload("", "", "", "255"), true},
        {"version 256", payload("", "", "", "256"), false},
        {"version -1", payload("", "", "", "-1"), false},
        {"version with a fraction", payload("", "", "", "1.0"), false},
        {"white space around the document", "OVX_CLIPBOARD_V1\n \t\r\n" + payload("", "", "").substr(17) + " \n",
         true},
        {"a carriage return after the marker", replaced(full(), "V1\n", "V1\r\n"), false},
        {"a space before the marker", " " + full(), false},
        {"another marker", replaced(full(), "V1", "V2"), false},
        {"no line feed", "OVX_CLIPBOARD_V1", false},
        {"the marker alone", "OVX_CLIPBOARD_V1\n", false},
        {"characters after the document", full() + "x", false},
        {"two documents", full() + "{}", false},
        {"malformed JSON", replaced(full(), "]}", "]"), false},
        {"a member given twice", replaced(full(), R"("name":"Hall")", R"("name":"Hall","name":"Hall")"), false},
        {"a top-level member given twice", replaced(full(), R"("version":1)", R"("version":1,"version":1)"), false},
        {"unknown members skipped at every level",
         replaced(replaced(full(), R"("version":1)", R"("version":1,"extra":[1,{"a":null}])"), R"("name":"Hall")",
                  R"("name":"Hall","colour":"red")"),
         true},
        {"a missing name", replaced(full(), R"("name":"Hall",)", ""), false},
        {"records in array form",
         payload(R"([0,[1.5,-2.0],"DecisionPoint","n","c",[0.0,1.0]])", "",
                 R"([0,0,"Navigation","0a1b2c3d-0000-4000-8000-00000000000f",[0,0],[1,1],0.5,[0,0]])"),
         true},
        {"the whole payload in array form", "OVX_CLIPBOARD_V1\n[1,[],[[0,0,1,1.0]],[]]", true},
        {"an array record of the wrong length", payload(R"([0,[1.5,-2.0],"DecisionPoint","n","c"])", "", ""), false},
        {"a point of three values", replaced(full(), R"({"x":1.5,"y":-2.0})", "[1,2,3]"), false},
        {"an index past 32 bits", replaced(full(), R"("from":0)", R"("from":4294967296)"), false},
        {"a negative index", replaced(full(), R"("to":1)", R"("to":-1)"), false},
        {"an index with a fraction", replaced(full(), R"("dp_idx":0)", R"("dp_idx":0.5)"), false},
        {"null for a float", replaced(full(), R"("weight":2.5)", R"("weight":null)"), false},
        {"null for a coordinate", replaced(full(), R"({"x":1.5,"y":-2.0})", R"({"x":null,"y":-2.0})"), false},
        {"a text for a float", replaced(full(), R"("rot":0.25)", R"("rot":"0.25")"), false},
        {"an integer for a float", replaced(full(), R"("rot":0.25)", R"("rot":1)"), true},
        {"an exponent for a float", replaced(full(), R"("rot":0.25)", R"("rot":2.5e-1)"), true},
        {"a float beyond 32 bits", replaced(full(), R"("rot":0.25)", R"("rot":1e39)"), false},
        {"an unknown kind", replaced(full(), R"("DecisionPoint")", R"("Junction")"), false},
        {"an unknown category", replaced(full(), R"("Direction")", R"("Exit")"), false},
        {"an invalid sign type key", replaced(full(), "0a1b2c3d-0000", "0a1b2c3x-0000"), false},
        {"an upper-case sign type key", replaced(full(), "00000000000f", "00000000000F"), true},
        {"a sign type key without hyphens", replaced(full(), "0a1b2c3d-0000-4000-8000-00000000000f",
                                                     "0a1b2c3d00004000800000000000000f"),
         true},
        {"a segment naming no point", replaced(full(), R"("to":1)", R"("to":7)"), true},
        {"not UTF-8", replaced(full(), "Hall", "H\xff"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only acceptance is checked here; the values that come out are the subject of the next
        // tests.
        EXPECT_EQ(Clipboard::from_payload_string(c.text).has_value(), c.accepted);
    }
}

TEST(PlanClipboardPayload, TheReaderKeepsTheValuesAndDrawsFreshIds) {
    const auto read = Clipboard::from_payload_string(full());
    ASSERT_TRUE(read);
    ASSERT_EQ(read->pathpoints.size(), 2u);
    const ClipboardPathPoint& p = read->pathpoints[0];
    EXPECT_EQ(p.name, "Hall");
    EXPECT_EQ(p.comment, "c");
    EXPECT_EQ(p.kind, PathPointKind::DecisionPoint);
    EXPECT_EQ(p.pos, (Pos2{1.5f, -2.0f}));
    EXPECT_EQ(p.label_rayon, (Vec2{0.0f, -1.0f}));
    // The text carries numbers, not ids, so the reader has to make an id for each point; version 4
    // is the random kind.
    EXPECT_EQ(p.id.uuid().version(), 4u);
    EXPECT_EQ(read->pathpoints[1].kind, PathPointKind::TargetPoint);
    ASSERT_EQ(read->pathsegments.size(), 1u);
    // The numbers in the segment and the sign have been turned into the fresh ids of the points
    // they name.
    EXPECT_EQ(read->pathsegments[0].from, p.id);
    EXPECT_EQ(read->pathsegments[0].to, read->pathpoints[1].id);
    EXPECT_EQ(read->pathsegments[0].weight, 2.5f);
    ASSERT_EQ(read->signs.size(), 1u);
    const ClipboardSign& s = read->signs[0];
    EXPECT_EQ(s.decision_point, p.id);
    EXPECT_EQ(s.sign_type_key.uuid().to_string(), "0a1b2c3d-0000-4000-8000-00000000000f");
    EXPECT_EQ(s.category, SignCategory::Direction);
    EXPECT_EQ(s.rot, 0.25f);
    EXPECT_EQ(s.pp_pos, (Pos2{1.5f, -2.0f}));
    EXPECT_EQ(s.label_rayon, (Vec2{0.70710677f, 0.70710677f}));
    // The box of the points and the sign's own position.
    EXPECT_EQ(read->bounds, (Rect{{1.5f, -2.0f}, {4.0f, 6.0f}}));
    // Half-way between the corners: (1.5 + 4) / 2 = 2.75 and (-2 + 6) / 2 = 2. The text holds
    // neither the box nor the centre, so both are worked out on reading.
    EXPECT_EQ(read->centre, (Pos2{2.75f, 2.0f}));
    // Reading the same text again gives other ids.
    const auto again = Clipboard::from_payload_string(full());
    EXPECT_NE(again->pathpoints[0].id, p.id);
    EXPECT_NE(again->pathsegments[0].id, read->pathsegments[0].id);
    EXPECT_NE(again->signs[0].key, s.key);
}

TEST(PlanClipboardPayload, ReferencesByNumber) {
    // Two points numbered 5: both are kept, references go to the later one; a number no
    // point has becomes an id of no point.
    const std::string a = replaced(kPoint, R"("idx":0)", R"("idx":5)");
    const std::string b = replaced(kPoint1, R"("idx":1)", R"("idx":5)");
    // The segment runs from the doubled number 5 to 9, which no point has, and the sign hangs on
    // 5. The text is still accepted.
    const auto read = Clipboard::from_payload_string(
        payload(a + "," + b, R"({"idx":0,"from":5,"to":9,"weight":1.0})", replaced(kSign, R"("dp_idx":0)", R"("dp_idx":5)")));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->pathpoints.size(), 2u);
    EXPECT_EQ(read->pathsegments[0].from, read->pathpoints[1].id);
    // A buffer with such a loose end can be read but not written back, because the writer refuses
    // a segment whose end is not in the buffer.
    EXPECT_NE(read->pathsegments[0].to, read->pathpoints[0].id);
    EXPECT_NE(read->pathsegments[0].to, read->pathpoints[1].id);
    EXPECT_EQ(read->signs[0].decision_point, read->pathpoints[1].id);

    // Only segments: no bounds and no centre.
    const auto segments = Clipboard::from_payload_string(payload("", R"({"idx":0,"from":0,"to":1,"weight":1.0})", ""));
    ASSERT_TRUE(segments);
    EXPECT_FALSE(segments->is_empty());
    EXPECT_FALSE(segments->bounds);
    EXPECT_FALSE(segments->centre);
    // Three empty arrays: an empty buffer.
    EXPECT_TRUE(Clipboard::from_payload_string(payload("", "", ""))->is_empty());
}

// A buffer of values that are easy to lose in text: quotes and a line feed that need escaping, a
// letter outside ASCII, a very small number and the lowest finite 32-bit float. The segment runs
// from the first point to the second, and the sign hangs on the second.
Clipboard sample() {
    Clipboard c;
    const auto p1 = lib_model::PathPointId::new_v4();
    const auto p2 = lib_model::PathPointId::new_v4();
    c.pathpoints.push_back({"Entrance \"A\"\n", "née", p1, Pos2{0.1f, 1e-7f}, Vec2{0.70710677f, -0.70710677f},
                            PathPointKind::DecisionPoint});
    c.pathpoints.push_back({"", "", p2, Pos2{-3.4028235e38f, 12345.678f}, Vec2{}, PathPointKind::PathPoint});
    c.pathsegments.push_back({lib_model::PathSegmentId::new_v4(), p1, p2, 0.3f});
    c.signs.push_back({lib_model::SignTypeKey::new_v4(), p2, Pos2{1, 2}, Pos2{2, 3}, -1.5707964f,
                       SignCategory::Identification, lib_model::SignKey::new_v4(), Vec2{0, 1}});
    // Has to follow the last push_back, since the box is taken from what the buffer holds at the
    // call; the round trip compares it with the one the reader works out.
    c.compute_bounds();
    return c;
}

TEST(PlanClipboardPayload, WriteThenReadKeepsEverythingButTheIds) {
    const Clipboard original = sample();
    const auto text = original.to_payload_string();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->substr(0, 17), "OVX_CLIPBOARD_V1\n");
    // find gives the first space in the text, and "Entrance" has eight letters, so the space must
    // come directly after it.
    EXPECT_EQ(text->find(' '), text->find("Entrance") + 8);  // compact: the only space is the name's
    EXPECT_NE(text->find(R"("weight":0.3)"), std::string::npos);  // shortest 32-bit text
    const auto read = Clipboard::from_payload_string(*text);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->pathpoints.size(), 2u);
    // Collects the ids of both buffers: two points read and two originals make four different ids
    // only if the reader reused none.
    std::set<lib_utils::Uuid> ids;
    for (std::size_t i = 0; i < 2; ++i) {
        ClipboardPathPoint expected = original.pathpoints[i];
        // Taking over the fresh id leaves the comparison to cover all the other fields. The
        // segment and the sign are handled the same way below, with their references moved to the
        // new points.
        expected.id = read->pathpoints[i].id;
        EXPECT_EQ(read->pathpoints[i], expected);
        ids.insert(read->pathpoints[i].id.uuid());
        ids.insert(original.pathpoints[i].id.uuid());
    }
    EXPECT_EQ(ids.size(), 4u);
    ClipboardPathSegment segment = original.pathsegments[0];
    EXPECT_NE(read->pathsegments[0].id, segment.id);
    segment.id = read->pathsegments[0].id;
    segment.from = read->pathpoints[0].id;
    segment.to = read->pathpoints[1].id;
    EXPECT_EQ(read->pathsegments[0], segment);
    ClipboardSign sign = original.signs[0];
    EXPECT_NE(read->signs[0].key, sign.key);
    sign.key = read->signs[0].key;
    // The sample's sign hangs on its second point, and points keep their order through the text,
    // so the reference has to lead to index 1.
    sign.decision_point = read->pathpoints[1].id;
    EXPECT_EQ(read->signs[0], sign);
    EXPECT_EQ(read->bounds, original.bounds);
    EXPECT_EQ(read->centre, original.centre);
    // Written again, the text is the same but for nothing: ids are not in it.
    EXPECT_EQ(read->to_payload_string(), text);
}

// The writer is stricter than the reader: three empty arrays can be read, but an empty buffer is
// not written. One bad value anywhere gives no text at all, not a text with that item left out.
TEST(PlanClipboardPayload, TheWriterRefusesWhatItCannotWriteWhole) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        std::string name;
        std::function<void(Clipboard&)> change;
    };
    // Each change breaks one thing. A new random id matches no point in the buffer. JSON has no
    // way to write NaN or infinity as a number. The byte c3 opens a two-byte UTF-8 character whose
    // second byte is missing.
    const std::vector<Case> cases{
        {"empty", [](Clipboard& c) { c = Clipboard{}; }},
        {"a segment end not in the buffer", [](Clipboard& c) { c.pathsegments[0].to = lib_model::PathPointId::new_v4(); }},
        {"a sign's decision point not in the buffer",
         [](Clipboard& c) { c.signs[0].decision_point = lib_model::PathPointId::new_v4(); }},
        {"a coordinate that is not a number", [](Clipboard& c) { c.pathpoints[0].pos.x = kNaN; }},
        {"an infinite weight", [](Clipboard& c) { c.pathsegments[0].weight = kInf; }},
        {"an infinite rotation", [](Clipboard& c) { c.signs[0].rot = -kInf; }},
        {"a name that is not UTF-8", [](Clipboard& c) { c.pathpoints[1].name = std::string("\xc3"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so that the changes do not add up and a refusal is due to the
        // one just made.
        Clipboard clipboard = sample();
        c.change(clipboard);
        EXPECT_FALSE(clipboard.to_payload_string());
    }
}

// Each coordinate is judged by itself, so a point with one bad coordinate still counts with the
// other. The first point gives only y = 5, the second only x = 2, and the sign gives both -4 and
// 1. That makes x run from -4 to 2 and y from 1 to 5, with the centre at (-1, 3).
TEST(PlanClipboardPayload, BoundsPassOverCoordinatesThatAreNotNumbers) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    Clipboard c;
    c.pathpoints.push_back({"", "", {}, Pos2{kNaN, 5}, {}, PathPointKind::PathPoint});
    c.pathpoints.push_back({"", "", {}, Pos2{2, kNaN}, {}, PathPointKind::PathPoint});
    c.signs.push_back({{}, {}, {}, Pos2{-4, 1}, 0.0f, SignCategory::Navigation, {}, {}});
    c.compute_bounds();
    EXPECT_EQ(c.bounds, (Rect{{-4, 1}, {2, 5}}));
    EXPECT_EQ(c.centre, (Pos2{-1, 3}));
}

TEST(PlanClipboardPayload, OversizedTextsAreNotRead) {
    std::string text = payload("", "", "");
    // White space after the document is otherwise accepted, so the size alone is the reason for
    // the refusal. The payload in front of the spaces takes the text past the limit.
    text.append(lib_gui::plan::kMaxPayloadBytes, ' ');
    EXPECT_FALSE(Clipboard::from_payload_string(text));
    // Just over the item cap (the smallest records, in array form).
    std::string segments;
    // A record has nine characters and a comma, so twelve for each leaves room to spare and the
    // string does not grow in the loop.
    segments.reserve((lib_gui::plan::kMaxPayloadItems + 1) * 12);
    // Runs up to and including the cap, which makes one record more than is allowed.
    for (std::size_t i = 0; i <= lib_gui::plan::kMaxPayloadItems; ++i) {
        if (i != 0) segments += ',';
        segments += "[0,0,0,1]";
    }
    EXPECT_FALSE(Clipboard::from_payload_string(payload("", segments, "")));
    // One record of the same form is accepted, which shows that the number of records, not their
    // shape, was refused above.
    EXPECT_TRUE(Clipboard::from_payload_string(payload("", "[0,0,0,1]", "")));
}

}  // namespace

}  // namespace plan_clipboard_payload_test
