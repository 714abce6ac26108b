// The model's operations on levels: defaults and prototypes, updates with the sign ids,
// destination level codes and content moves, recalibration, drawings and removal.

#include <gtest/gtest.h>

#include "json_text_helpers.hpp"
#include "lib_i18n/catalogues.hpp"
#include "lib_model/model/serialization.hpp"
#include "lib_model/testing/model_fixture.hpp"

namespace model_levels_test {

namespace {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;
using lib_model::level::levels::CalibrationInput;
using lib_model::level::drawing::CalibrationInputImage;
using lib_model::level::levels::Drawing;
using lib_model::level::drawing::DrawingImage;
using lib_model::level::levels::LevelPrototype;
using lib_model::units::LengthUnit;
using model_fixture::SmallModel;

// The default level takes its unit from the model, and a clone takes its texts from the level it
// copies.
TEST(LevelPrototypes, DefaultAndCreation) {
    SmallModel m;
    // The unit is changed before asking for a level, so a result fixed to the fixture's own unit
    // would fail the check on ms_mu below.
    m.model.length_unit = LengthUnit::Foot;
    const auto level = m.model.level_default_or_from_prototype(std::nullopt);
    EXPECT_EQ(level.code, "L_");
    EXPECT_EQ(level.description, "New Level");
    EXPECT_EQ(level.ms_mu, LengthUnit::Foot);
    EXPECT_EQ(level.ms_rect, Rect::from_min_size({0, 0}, {90, 60}));

    const auto& catalogues = lib_i18n::Catalogues::bundled();
    auto copy = m.model.level_creation_prototype(m.ground, catalogues);
    ASSERT_TRUE(copy);
    // The code gets the plain suffix "_clone", while the description joins the source's code and
    // description: "L0" and "Ground" become "Clone of L0. Ground".
    EXPECT_EQ(copy->code, "L0_clone");
    EXPECT_EQ(copy->description, "Clone of L0. Ground");  // no isolation marks
    // Without a source level, the result matches the default level above. An unknown key further
    // down is an error instead and does not fall back to this default.
    auto fresh = m.model.level_creation_prototype(std::nullopt, catalogues);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->code, "L_");
    EXPECT_EQ(fresh->description, "New Level");
    EXPECT_EQ(m.model.level_creation_prototype(lib_model::LevelKey::new_v4(), catalogues).error().message,
              "Level not found");
}

// A level keeps its own code and elevation without clashing with itself. A new code must reach the
// signs on the level and the destinations that record it.
TEST(LevelUpdate, DuplicatesAndRenaming) {
    SmallModel m;
    const auto sign = m.sign(m.point({1, 1}), m.single);
    auto renumbered = m.model.signs.get(sign)->id;
    // Number 3 differs from the 1 that a first sign gets, so a renaming that numbered the sign
    // afresh would show up as ".01" instead of ".03".
    renumbered.num = 3;
    ASSERT_TRUE(m.model.signs.set_id(sign, renumbered, "D01-L0.03"));
    lib_model::dest_dict::model::Destination recorded;
    // Just the level code is filled in, with no level key, and the renaming below must still reach
    // this destination.
    recorded.level_code = "L0";
    const auto dest = m.model.destination_dictionary_mut().insert_destination(recorded);

    LevelPrototype same = LevelPrototype::from(*m.model.levels.find(m.ground));
    // An unchanged prototype is accepted, so the level being updated is left out of the duplicate
    // check. The clash in the loop therefore comes from another level's elevation, as the code
    // stays the level's own.
    EXPECT_TRUE(m.model.level_update_from_prototype(m.ground, same));
    for (const float elevation : {4.0f, 4.0f + 1e-7f}) {
        LevelPrototype clash = same;
        clash.ms_elevation = elevation;
        EXPECT_EQ(m.model.level_update_from_prototype(m.ground, clash).error().message,
                  "Level with the same code or elevation already exists");
    }
    LevelPrototype described = same;
    described.description = "Lobby";
    // A new description alone leaves the sign code as it was.
    ASSERT_TRUE(m.model.level_update_from_prototype(m.ground, described));
    EXPECT_EQ(m.model.signs.get(sign)->id_code, "D01-L0.03");

    // The second round changes just the case of the code stored by the first, "G" to "g". The
    // level's own code must not count as a duplicate even then, and the sign code and the
    // destination must take over the exact spelling.
    for (const std::string code : {"G", "g"}) {
        LevelPrototype renamed = described;
        renamed.code = code;
        ASSERT_TRUE(m.model.level_update_from_prototype(m.ground, renamed));
        EXPECT_EQ(m.model.signs.get(sign)->id_code, "D01-" + code + ".03");
        EXPECT_EQ(m.model.destination_dictionary.find_destination(dest)->level_code, code);
    }
    // Both the code and the elevation are free, so the refusal comes from the unknown key and not
    // from the duplicate check.
    LevelPrototype elsewhere = described;
    elsewhere.code = "L9";
    elsewhere.ms_elevation = 90.0f;
    EXPECT_TRUE(m.model.level_update_from_prototype(lib_model::LevelKey::new_v4(), elsewhere)
                    .error()
                    .message.starts_with("Can't update the level LevelKey("));
}

// Changing the extent with the transform flag set scales the points and signs of that level. Each
// axis has its own factor, so neither extent may have a zero width or height.
TEST(LevelUpdate, MovesContentOrRefusesWithoutExtent) {
    SmallModel m;
    const auto point = m.point({10, 5});
    // This point has the same coordinates on the other level, so a transform that ignored the
    // level would move it too.
    const auto other = m.point({10, 5}, lib_model::path::PathPointKind::DecisionPoint, &m.upper);
    const auto sign = m.sign(point, m.single);

    LevelPrototype wider = LevelPrototype::from(*m.model.levels.find(m.ground));
    // With the width now 60, x goes from 10 to 20. The height of 20 leaves y at 5.
    wider.ms_rect = Rect::from_min_size({0, 0}, {60, 20});
    wider.metrics_should_transform_model = true;
    ASSERT_TRUE(m.model.level_update_from_prototype(m.ground, wider));
    EXPECT_EQ((*m.model.pathpoint(point))->pos2, Pos2(20, 5));
    EXPECT_EQ(m.model.signs.get(sign)->pos2, Pos2(20, 5));
    EXPECT_EQ((*m.model.pathpoint(other))->pos2, Pos2(10, 5));

    // Comparing the whole written model catches a partial update in fields that the test does not
    // name.
    const std::string before = json_text::write(m.model);
    for (const Rect rect : {Rect::from_min_size({0, 0}, {0, 20}), Rect::from_min_size({0, 0}, {60, 0})}) {
        LevelPrototype flat = wider;
        flat.ms_rect = rect;
        // The new code is valid in itself. If the level were written before the extent is checked,
        // it would remain in the model after the refusal.
        flat.code = "changed";
        EXPECT_TRUE(m.model.level_update_from_prototype(m.ground, flat)
                        .error()
                        .message.ends_with("the old and the new extent must both have a width and a height"));
        EXPECT_EQ(json_text::write(m.model), before);
    }
    // An old extent of no width would divide by zero.
    m.model.levels.find_mut(m.upper)->ms_rect = Rect::from_min_size({0, 0}, {0, 20});
    LevelPrototype from_flat = LevelPrototype::from(*m.model.levels.find(m.upper));
    // The new extent is usable here, so the refusal can come only from the stored one.
    from_flat.ms_rect = Rect::from_min_size({0, 0}, {30, 20});
    from_flat.metrics_should_transform_model = true;
    EXPECT_FALSE(m.model.level_update_from_prototype(m.upper, from_flat));
    EXPECT_EQ((*m.model.pathpoint(other))->pos2, Pos2(10, 5));
}

// A calibration input whose rectangle spans `pixels` drawing pixels for 1 unit.
CalibrationInput calibration(float pixels, float real = 1.0f) {
    CalibrationInput input;
    input.ss_c_rect = Rect{{0, 0}, {pixels, pixels}};
    // The scale is real / pixels units per pixel: 10 pixels give 0.1 and 20 give 0.05. A real size
    // of 0 leaves no usable scale.
    input.ms_c_rect_size = Vec2{real, real};
    input.calibration_input_image = CalibrationInputImage{Rect{{0, 0}, {100, 100}}, Vec2{100, 100}, 1.0f};
    return input;
}

// Recalibrating multiplies positions by the new scale over the stored one, so it needs a drawing,
// a usable new scale and, if one is stored, a usable old scale.
TEST(LevelRecalibration, FollowsTheNewScale) {
    SmallModel m;
    const auto point = m.point({8, 4});
    EXPECT_EQ(m.model.recalibrate_level_space(m.ground, calibration(10)).error().message,
              "No DrawingImage to calibrate.");
    // The drawing starts without a calibration, so the first call has no old scale to compare with
    // and just stores its input.
    m.model.levels.find_mut(m.ground)->drawing = Drawing{DrawingImage::svg(lib_utils::share_bytes({})), std::nullopt};
    ASSERT_TRUE(m.model.recalibrate_level_space(m.ground, calibration(10)));
    EXPECT_EQ((*m.model.pathpoint(point))->pos2, Pos2(8, 4));  // a first calibration moves nothing
    // The scale falls from 0.1 to 0.05 units per pixel, a factor of 0.5, which takes (8, 4) to (4,
    // 2).
    ASSERT_TRUE(m.model.recalibrate_level_space(m.ground, calibration(20)));
    EXPECT_EQ((*m.model.pathpoint(point))->pos2, Pos2(4, 2));

    const std::string before = json_text::write(m.model);
    EXPECT_FALSE(m.model.recalibrate_level_space(m.ground, calibration(20, 0.0f)));
    // A stored calibration without a real size would scale by infinity.
    m.model.levels.find_mut(m.ground)->drawing->dc->ms_c_rect_size = Vec2{0, 0};
    // The text is taken again after the stored calibration was changed by hand, so the next
    // comparison covers the refused call alone.
    const std::string broken = json_text::write(m.model);
    EXPECT_FALSE(m.model.recalibrate_level_space(m.ground, calibration(10)));
    EXPECT_EQ(json_text::write(m.model), broken);
    // The two texts differ, which proves that the stored real size is part of the written model
    // and that the comparison above would notice a change to it.
    EXPECT_NE(before, broken);
    EXPECT_TRUE(m.model.recalibrate_level_space(lib_model::LevelKey::new_v4(), calibration(10))
                    .error()
                    .message.starts_with("Can't calibrate the drawing for level LevelKey("));
}

// Removing a level takes its points, segments, signs and messages with it and must leave the other
// level's content in place.
TEST(LevelDrawingAndRemoval, Basics) {
    SmallModel m;
    EXPECT_EQ(m.model.level_set_drawing(lib_model::LevelKey::new_v4(), std::nullopt).error().message,
              "No current level set");
    // An empty Drawing still counts as a drawing: what matters is that the optional is set, not
    // what it holds.
    ASSERT_TRUE(m.model.level_set_drawing(m.ground, Drawing{}));
    EXPECT_TRUE(m.model.levels.find(m.ground)->drawing);

    const auto a = m.point({1, 1});
    const auto b = m.point({2, 1});
    m.join(a, b);
    const auto sign = m.sign(a, m.double_sided);
    // The message sits on the second face, so a removal that cleared face 0 alone would leave it
    // behind.
    m.manual_message({sign, 1});
    const auto kept = m.point({1, 1}, lib_model::path::PathPointKind::DecisionPoint, &m.upper);
    const auto kept_sign = m.sign(kept, m.single);
    const auto kept_message = m.manual_message({kept_sign, 0});

    EXPECT_EQ(m.model.level_remove(lib_model::LevelKey::new_v4()).error().message,
              "Level not found or some other error occurred");
    ASSERT_TRUE(m.model.level_remove(m.ground));
    EXPECT_FALSE(m.model.levels.contains(m.ground));
    // One point, one sign and one message remain, those on the upper level. The only segment
    // joined two removed points.
    EXPECT_EQ(m.model.paths.node_count(), 1u);
    EXPECT_EQ(m.model.paths.edge_count(), 0u);
    EXPECT_EQ(m.model.signs.size(), 1u);
    EXPECT_EQ(m.model.sign_messages.size(), 1u);
    EXPECT_TRUE(m.model.sign_messages.contains(kept_message));
    // The id map must shrink together with the network, and the remaining point must still be
    // found by its id.
    EXPECT_EQ(m.model.pathpoint_id_map.size(), 1u);
    EXPECT_TRUE(m.model.pathpoint_index_by_id(m.id_of(kept)));
}

}  // namespace

}  // namespace model_levels_test
