/*
 * Pins down the text forms of points, rectangles and colours in JSON and in the project's
 * notation, in both directions. Writing is compared character by character, reading by value.
 */
#include "lib_geometry/stored.hpp"

#include <gtest/gtest.h>

namespace stored_test {

namespace json = lib_utils::json;
namespace notation = lib_utils::notation;
using namespace lib_geometry;

TEST(GeometryStored, JsonForms) {
    // Floats are written with the shortest digits that read back the same, and whole ones keep
    // their ".0".
    EXPECT_EQ(*json::to_text(Pos2{1.0f, 0.1f}), R"({"x":1.0,"y":0.1})");
    EXPECT_EQ(*json::to_text(Rect{{0.0f, -2.5f}, {29999.998f, 6.2831855f}}),
              R"({"min":{"x":0.0,"y":-2.5},"max":{"x":29999.998,"y":6.2831855}})");
    EXPECT_EQ(*json::to_text(Color32{120, 220, 140, 255}), "[120,220,140,255]");

    // The reader takes fields in either order, a point as a plain array, and integers for floats.
    EXPECT_EQ(*json::from_text<Rect>(R"({"max":{"x":3,"y":4},"min":[1,2]})"),
              (Rect{{1.0f, 2.0f}, {3.0f, 4.0f}}));
    EXPECT_EQ(*json::from_text<Color32>("[1,2,3,4]"), (Color32{1, 2, 3, 4}));
}

TEST(GeometryStored, JsonErrors) {
    EXPECT_EQ(json::from_text<Pos2>(R"({"x":1})").error().message, "missing field `y`");
    // A colour needs exactly four channels, each at most 255.
    EXPECT_FALSE(json::from_text<Color32>("[1,2,3]").has_value());
    EXPECT_FALSE(json::from_text<Color32>("[1,2,3,256]").has_value());
    EXPECT_FALSE(json::from_text<Color32>("[1,2,3,4,5]").has_value());
}

TEST(GeometryStored, ColourInTheNotation) {
    EXPECT_EQ(*notation::to_text(Color32{26, 61, 207, 255}), "((26,61,207,255))");
    // The type's name and the spaces are optional when reading.
    EXPECT_EQ(*notation::from_text<Color32>("Color32((26, 61, 207, 255))"), (Color32{26, 61, 207, 255}));
    EXPECT_FALSE(notation::from_text<Color32>("((1,2,3))").has_value());
}

}  // namespace stored_test
