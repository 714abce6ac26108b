// The model-wide operations: the length unit, the file stem, the bounding rectangle.

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "lib_model/model/serialization.hpp"
#include "lib_utils/json.hpp"
#include "lib_model/testing/model_fixture.hpp"

namespace model_test {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_model::SignFaceRef;
using lib_model::units::LengthUnit;
using model_fixture::SmallModel;

namespace {

float distance_of(const lib_model::model::Model& model, lib_model::SignMsgKey key) {
    return model.sign_messages.find(key)->get_if<lib_model::sign_msg::SignMsgManual>()->distance;
}

}  // namespace

TEST(ModelLengthUnit, ConvertsPositionsLengthsAndDistancesInThirtyTwoBitSteps) {
    struct Case {
        LengthUnit from;
        LengthUnit to;
        Pos2 point;
        Pos2 converted;
        float length;  // of the segment from the origin
        float distance;  // a message distance of 10
    };
    const Case cases[] = {
        {LengthUnit::Kilometer, LengthUnit::Meter, {1.5f, 2.0f}, {1500.0f, 2000.0f}, 2500.0f, 10000.0f},
        // 1.5 × 1.0 ÷ 0.001 in float, not 1500.
        {LengthUnit::Meter, LengthUnit::Millimeter, {1.5f, 0.0f}, {1499.9999f, 0.0f}, 1500.0f, 10000.0f},
        {LengthUnit::Foot, LengthUnit::Meter, {10.0f, 0.0f}, {3.0480001f, 0.0f}, 3.048f, 3.048f},
    };
    for (const Case& c : cases) {
        SmallModel m;
        m.model.length_unit = c.from;
        for (auto key : {m.ground, m.upper}) m.model.levels.find_mut(key)->ms_mu = c.from;
        const auto origin = m.point({0.0f, 0.0f});
        const auto far = m.point(c.point);
        const auto segment = m.join(origin, far);
        const auto sign = m.sign(far, m.single);
        const auto message = m.manual_message(SignFaceRef{sign, 0}, 10.0f);
        ASSERT_TRUE(m.model.set_length_unit(c.to));
        EXPECT_EQ(m.model.length_unit, c.to);
        EXPECT_EQ((*m.model.pathpoint(far))->pos2, c.converted);
        EXPECT_EQ(m.model.signs.get(sign)->pos2, c.converted);
        EXPECT_EQ((*m.model.pathsegment(segment))->length, c.length);
        EXPECT_FLOAT_EQ(distance_of(m.model, message), c.distance);
        EXPECT_EQ(m.model.levels.find(m.ground)->ms_mu, c.to);
        EXPECT_EQ(m.model.default_signing_distance_m, 30.0f);  // metres whatever the unit
    }
}

TEST(ModelLengthUnit, TheCurrentUnitChangesNothingNotEvenStaleLengths) {
    SmallModel m;
    const auto a = m.point({0.0f, 0.0f});
    const auto b = m.point({3.0f, 4.0f});
    const auto segment = m.join(a, b);
    (*m.model.pathsegment_mut(segment))->length = 99.0f;
    ASSERT_TRUE(m.model.set_length_unit(LengthUnit::Meter));
    EXPECT_EQ((*m.model.pathsegment(segment))->length, 99.0f);
}

TEST(ModelLengthUnit, AValueThatWouldStopBeingFiniteChangesNothingAtAll) {
    // A point far out converts beyond the float range; the level, the other point, the
    // sign and the message converted before it must not keep their new values.
    SmallModel m;
    m.model.length_unit = LengthUnit::Mile;
    for (auto key : {m.ground, m.upper}) m.model.levels.find_mut(key)->ms_mu = LengthUnit::Mile;
    const auto near = m.point({1.0f, 1.0f});
    const auto sign = m.sign(near, m.single);
    const auto message = m.manual_message(SignFaceRef{sign, 0}, 2.0f);
    (void)m.point({3.0e35f, 0.0f});
    auto before = lib_utils::json::to_text(m.model);
    ASSERT_TRUE(before);

    const auto converted = m.model.set_length_unit(LengthUnit::Millimeter);
    ASSERT_FALSE(converted);
    EXPECT_EQ(converted.error().message,
              "Positions and distances cannot be expressed in Millimeter: a value would not be a finite number");
    EXPECT_EQ(m.model.length_unit, LengthUnit::Mile);
    EXPECT_EQ(*lib_utils::json::to_text(m.model), *before);
    EXPECT_EQ(distance_of(m.model, message), 2.0f);

    // A segment whose length overflows although both ends stay finite: refused too.
    SmallModel wide;
    const auto left = wide.point({-3.0e38f, 0.0f});
    const auto right = wide.point({3.0e38f, 0.0f});
    (*wide.model.pathsegment_mut(wide.join(left, right)))->length = 0.0f;
    EXPECT_FALSE(wide.model.set_length_unit(LengthUnit::Yard));
    EXPECT_EQ(wide.model.length_unit, LengthUnit::Meter);
}

TEST(ModelFileStem, StemOfTheFileOrTheUnsavedName) {
    struct Case {
        std::optional<std::filesystem::path> path;
        const char* stem;
    };
    const Case cases[] = {
        {std::nullopt, "ovx-project"},
        {"/home/planner/projects/Station Hall.ovx", "Station Hall"},
        {"Station Hall.ovx", "Station Hall"},
        {"/archive/plan.v2.ovx", "plan.v2"},
        {"/archive/README", "README"},
        {"/archive/.ovx", ".ovx"},
        {"/", "ovx-project"},
        {"/archive/..", "ovx-project"},
        {"/archive/\xff\xfe.ovx", "ovx-project"},  // not UTF-8
    };
    for (const Case& c : cases) {
        lib_model::model::Model model;
        model.file_path = c.path;
        EXPECT_EQ(model.file_stem(), c.stem) << (c.path ? c.path->string() : "none");
    }
}

TEST(ModelBoundingRect, HoldsTheOriginThePointsOfTheLevelAndItsRectangle) {
    SmallModel m;
    m.model.levels.find_mut(m.ground)->ms_rect = Rect{{2.0f, 3.0f}, {30.0f, 20.0f}};
    (void)m.point({5.0f, 40.0f});
    (void)m.point({-7.0f, 1.0f});
    (void)m.point({100.0f, -100.0f}, lib_model::path::PathPointKind::PathPoint, &m.upper);
    (void)m.point({std::numeric_limits<float>::quiet_NaN(), 50.0f});
    EXPECT_EQ(m.model.bounding_rect(m.ground), (Rect{{-7.0f, 0.0f}, {30.0f, 50.0f}}));

    // Positive points still include the origin; a level without points and without a
    // record gives the empty rectangle at the origin.
    (*m.model.levels.find_mut(m.upper)).ms_rect = Rect{{10.0f, 10.0f}, {20.0f, 20.0f}};
    EXPECT_EQ(m.model.bounding_rect(m.upper), (Rect{{0.0f, -100.0f}, {100.0f, 20.0f}}));
    EXPECT_EQ(m.model.bounding_rect(lib_model::LevelKey::new_v4()), (Rect{{0.0f, 0.0f}, {0.0f, 0.0f}}));
}

// The points' rectangles are kept between calls: every change of the network since the
// last call shows in the next one (with the kept index checks on, each answer is also
// compared with a walk over the points).
TEST(ModelBoundingRect, FollowsEveryChangeOfTheNetwork) {
    SmallModel m;
    for (const auto& level : {m.ground, m.upper}) m.model.levels.find_mut(level)->ms_rect = Rect{};
    const auto a = m.point({5.0f, 5.0f});
    const auto b = m.point({-3.0f, 8.0f});
    EXPECT_EQ(m.model.bounding_rect(m.ground), (Rect{{-3.0f, 0.0f}, {5.0f, 8.0f}}));
    EXPECT_EQ(m.model.bounding_rect(m.upper), (Rect{{0.0f, 0.0f}, {0.0f, 0.0f}}));

    ASSERT_TRUE(m.model.move_pathpoint(a, {50.0f, -20.0f}));
    EXPECT_EQ(m.model.bounding_rect(m.ground), (Rect{{-3.0f, -20.0f}, {50.0f, 8.0f}}));

    ASSERT_TRUE(m.model.set_pathpoint_level_key(m.id_of(a), m.upper));
    EXPECT_EQ(m.model.bounding_rect(m.ground), (Rect{{-3.0f, 0.0f}, {0.0f, 8.0f}}));
    EXPECT_EQ(m.model.bounding_rect(m.upper), (Rect{{0.0f, -20.0f}, {50.0f, 0.0f}}));

    ASSERT_TRUE(m.model.remove_pathpoint(b));
    EXPECT_EQ(m.model.bounding_rect(m.ground), (Rect{{0.0f, 0.0f}, {0.0f, 0.0f}}));

    // A weight changed in place through write access.
    (*m.model.pathpoint_mut(a))->pos2 = {60.0f, 70.0f};
    EXPECT_EQ(m.model.bounding_rect(m.upper), (Rect{{0.0f, 0.0f}, {60.0f, 70.0f}}));

    // A moved model keeps answering for its network.
    lib_model::model::Model moved = std::move(m.model);
    EXPECT_EQ(moved.bounding_rect(m.upper), (Rect{{0.0f, 0.0f}, {60.0f, 70.0f}}));
}

}  // namespace model_test
