// Level removal and level copy keep the path id maps in step instead of rebuilding
// them, and removal finds a sign's messages through the face index: compared on random
// projects with the literal steps (signs removed one by one, points removed one by one,
// maps rebuilt from the graph).

#include <random>

#include <gtest/gtest.h>

#include "json_text_helpers.hpp"
#include "lib_model/model/serialization.hpp"

namespace level_bulk_differential_test {

namespace {

using namespace lib_model;
using model::Model;
using path::PathPointKind;

// A random project of three levels with holes in the graph, signs and messages; the
// same seed gives the same project.
std::vector<LevelKey> build(Model& m, std::uint64_t seed) {
    // The ids, levels, positions, kinds and message counts below come from this one generator in a
    // fixed order. An extra or moved draw changes what follows it, which is harmless here because
    // both projects of a test are built by this same function.
    std::mt19937_64 rng(seed);
    const auto below = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    // Bits 12 to 15 of the first word are cleared and set to 4, and the top bit of the second word
    // is set, which gives the ids the look of random version 4 ones while they still repeat with
    // the seed.
    const auto uuid = [&] { return lib_utils::Uuid::from_u64_pair((rng() & ~0xF000ull) | 0x4000ull, rng() | (1ull << 63)); };
    std::vector<LevelKey> levels;
    for (int i = 0; i < 3; ++i) {
        levels.emplace_back(uuid());
        m.levels.insert_with_key(levels.back(), level::levels::Level::new_level(
                                                    "L" + std::to_string(i), "", units::LengthUnit::Meter, 3.0f * i));
    }
    const SignTypeKey type(uuid());
    (void)m.sign_types.insert(type, sign::sign_type::SignType::create(
                                        sign::sign_type::SignCategory::Direction, "D", 1,
                                        {.face_configuration = sign::sign_type::FaceConfiguration::DoubleSidedFlat}));
    std::vector<graph::NodeIndex> points;
    for (std::size_t i = 0; i < 40; ++i) {
        path::PathPoint p;
        p.id = PathPointId(uuid());
        p.level_key = levels[below(3)];
        p.pos2 = {static_cast<float>(below(50)), static_cast<float>(below(50))};
        p.kind = below(3) == 0 ? PathPointKind::DecisionPoint : PathPointKind::PathPoint;
        points.push_back(*m.add_pathpoint(p));
    }
    for (std::size_t i = 0; i < 60; ++i) {
        path::PathSegment s;
        s.id = PathSegmentId(uuid());
        const auto a = points[below(points.size())];
        const auto b = points[below(points.size())];
        // Segments stay within one level, so a pair drawn from two levels is dropped and the
        // project may end up with fewer than 60. Nothing stops a and b from being the same point.
        if ((*m.pathpoint(a))->level_key == (*m.pathpoint(b))->level_key) {
            (void)m.add_pathsegment_with_data((*m.pathpoint(a))->id, (*m.pathpoint(b))->id, s);
        }
    }
    // An index may be drawn twice, so between one and six points go. Their slots stay behind as
    // holes, and the stale entries in points are not used again.
    for (std::size_t i = 0; i < 6; ++i) (void)m.remove_pathpoint(points[below(points.size())]);  // holes
    for (const auto& node : m.paths.nodes()) {
        if (node.weight.kind != PathPointKind::DecisionPoint) continue;
        sign::Sign sign;
        sign.id = {type, sign::sign_type::SignCategory::Direction, node.weight.level_key, 1};
        sign.decision_point = node.weight.id;
        sign.faces = {sign::SignFace::create(0), sign::SignFace::create(1)};
        const SignKey key(uuid());
        (void)m.signs.insert(key, sign);
        // The start value is drawn once per sign, giving 0 to 4 messages spread at random over
        // faces 0 and 1.
        for (std::size_t k = below(5); k > 0; --k) {
            sign_msg::SignMsgManual manual{{key, static_cast<std::uint8_t>(below(2))}};
            (void)m.sign_messages.insert(SignMsgKey(uuid()), sign_msg::SignMsgType{manual});
        }
    }
    return levels;
}

void literal_remove(Model& m, const LevelKey& level) {
    for (const SignKey& key : m.sign_keys_for_level(level)) {
        const auto* sign = m.signs.get(key);
        for (const auto& face : sign->faces) {
            std::vector<SignMsgKey> keys;
            // Matching keys are collected first and removed afterwards, because removing from the
            // map while looping over it would disturb the iteration.
            for (const auto& [k, message] : m.sign_messages) {
                if (message.sfk() == SignFaceRef{key, face.face_idx}) keys.push_back(k);
            }
            for (const auto& k : keys) (void)m.sign_messages.remove(k);
        }
        (void)m.signs.remove(key);
    }
    std::vector<graph::NodeIndex> points;
    for (const auto& node : m.paths.nodes()) {
        if (node.weight.level_key == level) points.push_back(node.index);
    }
    // Taking nodes straight out of the graph leaves both id maps out of date, hence the rebuild as
    // the last step.
    for (const auto index : points) (void)m.paths.remove_node(index);
    (void)m.levels.remove(level);
    m.rebuild_path_id_maps();
}

TEST(LevelBulkDifferential, RemovalAndCopyKeepTheMapsOfARebuild) {
    for (std::uint64_t seed = 1; seed <= 60; ++seed) {
        Model fast;
        Model literal;
        const auto levels = build(fast, seed);
        build(literal, seed);
        // With 60 seeds, seed % 3 removes each of the three levels 20 times.
        const LevelKey level = levels[seed % 3];
        ASSERT_TRUE(fast.level_remove(level));
        literal_remove(literal, level);
        // Comparing inside ASSERT_TRUE prints the seed on failure instead of two whole project
        // texts.
        ASSERT_TRUE(json_text::write(fast) == json_text::write(literal)) << seed;
        EXPECT_EQ(fast.pathpoint_id_map, literal.pathpoint_id_map) << seed;
        EXPECT_EQ(fast.pathsegment_id_map, literal.pathsegment_id_map) << seed;
        EXPECT_EQ(fast.paths, literal.paths) << seed;

        // The copied level is the one after the removed level, so it still exists: seed 1 removes
        // levels[1] and copies levels[2].
        auto prototype = level::levels::LevelPrototype::from(*fast.levels.find(levels[(seed + 1) % 3]));
        prototype.code = "copy";
        prototype.ms_elevation = 99.0f;
        ASSERT_TRUE(fast.level_insert_by_copying(levels[(seed + 1) % 3], prototype, {}));
        // The copy is checked against the same model: the maps it left are set aside, rebuilt from
        // the graph and compared.
        const auto points = fast.pathpoint_id_map;
        const auto segments = fast.pathsegment_id_map;
        fast.rebuild_path_id_maps();
        EXPECT_EQ(fast.pathpoint_id_map, points) << seed;
        EXPECT_EQ(fast.pathsegment_id_map, segments) << seed;
    }
}

}  // namespace

}  // namespace level_bulk_differential_test
