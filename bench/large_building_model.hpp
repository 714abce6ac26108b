#pragma once
// A large building for the sign-message planning benchmark: per level 1,000 path points
// (100 decision points, 200 target points each bound to its own destination, the rest
// supportive) and 1,300 path segments; over the building 1,000 two-face direction signs
// (capacity 4/2/8), 100 four-arm fingerposts, 2,000 identification signs, 2,000
// destinations and 300 groups in a four-level hierarchy with 5,000 memberships.
//
// Shape: each level a grid of 25 corridor rows of 40 points (5 m apart, rows 6 m
// apart), each row a chain; the decision points are the crossings at every tenth
// column, joined to the next row, and further random joins bring the level to 1,300
// segments. Every level is one connected network, so every decision point reaches all
// 200 targets of its level through each of its segments (the hardest case for route
// enumeration). Groups gather destinations of one level: 200 groups of 10, 60 of two
// of those, 30 of two of those, and 10 of one of the last plus two of the first, so the
// planner collapses and merges at every level of the hierarchy.
//
// Deterministic for a given seed.

#include <cstddef>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "lib_model/model/model.hpp"
#include "lib_utils/uuid.hpp"

namespace bench_large_building {

struct BuildingOptions {
    int levels = 10;
    std::uint64_t seed = 7;
};

struct Building {
    lib_model::model::Model model;
    std::vector<lib_model::graph::NodeIndex> decision_points;  // ascending index
    std::size_t signs = 0;
};

inline Building make_large_building(const BuildingOptions& o = {}) {
    using namespace lib_model;
    using lib_geometry::Pos2;
    using path::PathPointKind;
    using sign::sign_type::Direction;
    using sign::sign_type::FaceConfiguration;
    using sign::sign_type::SignCategory;
    using sign::sign_type::SignType;
    namespace dd = dest_dict::model;

    std::mt19937_64 rng(o.seed);
    const auto uuid = [&] { return lib_utils::Uuid::from_u64_pair((rng() & ~0xF000ull) | 0x4000ull, rng() | (1ull << 63)); };
    const auto below = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };

    Building b;
    model::Model& m = b.model;
    m.length_unit = units::LengthUnit::Meter;
    m.default_group_disclosure_distance_m = 25.0f;

    // Sign types: a two-face direction sign, a four-arm fingerpost, an identification sign.
    SignType direction = SignType::create(SignCategory::Direction, "D", 1);
    direction.face_configuration = FaceConfiguration::DoubleSidedFlat;
    direction.faces.resize(2);
    for (std::size_t f = 0; f < 2; ++f) {
        direction.faces[f].acceptable_directions = {Direction::Forward, Direction::Left, Direction::Right};
        direction.faces[f].rot_relative = static_cast<float>(f) * 3.14159265f;
        direction.faces[f].message_capacity = sign::sign_type::FaceMessageCapacity{4, 2, 8};
    }
    sign::sign_type::FingerpostConfig config;
    config.sensitivity_deg = 360;
    config.same_direction_tolerance_deg = 90;
    config.num_dir_max = 4;
    config.max_msg_per_dir = 3;
    config.max_msg_per_sign = 10;
    sign::sign_type::NewSignTypeOptions fingerpost_options;
    fingerpost_options.face_configuration = FaceConfiguration::FingerPost;
    SignType fingerpost = SignType::create(SignCategory::Direction, "F", 1, fingerpost_options);
    fingerpost.fingerpost_config = config;
    fingerpost.faces = SignType::faces_for_fingerpost(config);
    const SignType identification = SignType::create(SignCategory::Identification, "I", 1);
    const SignTypeKey direction_key(uuid());
    const SignTypeKey fingerpost_key(uuid());
    const SignTypeKey identification_key(uuid());
    m.sign_types.insert(direction_key, std::move(direction));
    m.sign_types.insert(fingerpost_key, std::move(fingerpost));
    m.sign_types.insert(identification_key, identification);

    // Destinations (200 a level, in level order) and the group hierarchy.
    auto& dictionary = m.destination_dictionary;
    std::vector<DestinationId> destinations;
    for (int i = 0; i < 200 * o.levels; ++i) {
        dd::Destination d;
        d.id = DestinationId(uuid());
        d.msg.text = "Room " + std::to_string(i);
        d.weight = static_cast<std::uint32_t>(below(100));
        if (below(4) == 0) d.signing_distance_m = 120.0f + static_cast<float>(below(200));
        destinations.push_back(dictionary.insert_destination(std::move(d)));
    }
    const auto add_group = [&](const std::vector<DestinationId>& members, int tier) {
        dd::DestinationGroup g;
        g.id = DestinationGroupId(uuid());
        g.msg.text = "Zone " + std::to_string(tier) + "." + std::to_string(below(1000));
        g.weight = static_cast<std::uint32_t>(below(100));
        g.expand_distance_m = tier == 3 ? std::nullopt : std::optional<float>(20.0f * static_cast<float>(tier + 1));
        if (below(5) == 0) g.signing_distance_m = 150.0f;
        g.is_active = below(20) != 0;
        if (below(10) == 0) g.expand_on_ambiguity_override = below(2) == 0 ? dd::AmbiguityOverride::Collapse
                                                                           : dd::AmbiguityOverride::Expand;
        const auto id = dictionary.insert_group(std::move(g));
        for (const auto& d : members) dictionary.memberships.push_back({id, d});
        return members;
    };
    const auto join = [](std::initializer_list<const std::vector<DestinationId>*> parts) {
        std::vector<DestinationId> all;
        for (const auto* p : parts) all.insert(all.end(), p->begin(), p->end());
        return all;
    };
    const std::size_t scale = static_cast<std::size_t>(o.levels);
    std::vector<std::vector<DestinationId>> tier0, tier1, tier2;
    for (std::size_t g = 0; g < 20 * scale; ++g) {
        tier0.push_back(add_group({destinations.begin() + static_cast<std::ptrdiff_t>(10 * g),
                                   destinations.begin() + static_cast<std::ptrdiff_t>(10 * g + 10)},
                                  0));
    }
    for (std::size_t g = 0; g < 6 * scale; ++g) tier1.push_back(add_group(join({&tier0[2 * g], &tier0[2 * g + 1]}), 1));
    for (std::size_t g = 0; g < 3 * scale; ++g) tier2.push_back(add_group(join({&tier1[2 * g], &tier1[2 * g + 1]}), 2));
    for (std::size_t g = 0; g < scale; ++g) {
        const std::size_t spare = 12 * scale + 2 * g;  // tier-0 groups no tier-1 group holds
        add_group(join({&tier2[3 * g], &tier0[spare], &tier0[spare + 1]}), 3);
    }

    // The path network, level by level; segments get ids from the seed as well, since
    // their ids break ties between equally good routes.
    const auto add_segment = [&](graph::NodeIndex first, graph::NodeIndex second) {
        path::PathSegment segment;
        segment.id = PathSegmentId(uuid());
        segment.weight = 1.0f;
        (void)m.add_pathsegment_with_data((*m.pathpoint(first))->id, (*m.pathpoint(second))->id, std::move(segment));
    };
    constexpr std::size_t kColumns = 40;
    constexpr std::size_t kRows = 25;
    std::size_t next_destination = 0;
    std::vector<std::pair<graph::NodeIndex, LevelKey>> targets;
    for (int l = 0; l < o.levels; ++l) {
        const LevelKey level(uuid());
        std::vector<graph::NodeIndex> grid;
        for (std::size_t n = 0; n < kColumns * kRows; ++n) {
            const Pos2 pos{static_cast<float>(n % kColumns) * 5.0f, static_cast<float>(n / kColumns) * 6.0f};
            const auto id = *m.add_pathpoint_at_level_pos2_id(level, PathPointId(uuid()), pos);
            const graph::NodeIndex index = *m.pathpoint_index_by_id(id);
            path::PathPoint& p = **m.pathpoint_mut(index);
            const std::size_t column = n % kColumns;
            if (column % 10 == 0) {
                p.kind = PathPointKind::DecisionPoint;
                p.only_keep_best_route_per_target = below(2) == 0;
                p.first_hop_consistency_aggregation_guard = below(2) == 0;
                b.decision_points.push_back(index);
            } else if (column % 5 == 2) {
                p.kind = PathPointKind::TargetPoint;
                p.destination_id = destinations[next_destination++];
                targets.emplace_back(index, level);
            }
            grid.push_back(index);
        }
        std::set<std::pair<std::size_t, std::size_t>> joined;
        for (std::size_t n = 0; n < grid.size(); ++n) {
            if (n % kColumns != 0) add_segment(grid[n - 1], grid[n]);
            if (n % kColumns % 10 == 0 && n + kColumns < grid.size()) {
                add_segment(grid[n], grid[n + kColumns]);
                joined.emplace(n, n + kColumns);
            }
        }
        std::size_t segments = (kColumns - 1) * kRows + joined.size();
        while (segments < 1300) {
            const std::size_t n = below(grid.size() - kColumns);
            if (!joined.emplace(n, n + kColumns).second) continue;
            add_segment(grid[n], grid[n + kColumns]);
            ++segments;
        }
    }

    // Signs: a direction sign at every decision point, a fingerpost at every tenth, an
    // identification sign at every target.
    const auto add_sign = [&](const SignTypeKey& type, SignCategory category, graph::NodeIndex at, float rotation) {
        const path::PathPoint& point = **m.pathpoint(at);
        sign::Sign s;
        s.id.stk = type;
        s.id.category = category;
        s.id.lk = point.level_key;
        s.decision_point = point.id;
        s.pos2 = point.pos2;
        s.rot = rotation;
        const std::size_t faces = m.sign_types.get(type)->faces.size();
        for (std::size_t f = 0; f < faces; ++f) s.faces.push_back(sign::SignFace::create(static_cast<std::uint8_t>(f)));
        m.signs.insert(SignKey(uuid()), std::move(s));
        ++b.signs;
    };
    for (std::size_t i = 0; i < b.decision_points.size(); ++i) {
        const graph::NodeIndex at = b.decision_points[i];
        add_sign(direction_key, SignCategory::Direction, at, below(2) == 0 ? 0.0f : 1.5707964f);
        if (i % 10 == 5) add_sign(fingerpost_key, SignCategory::Direction, at, 0.0f);
    }
    for (const auto& [at, level] : targets) add_sign(identification_key, SignCategory::Identification, at, 0.0f);
    return b;
}

}  // namespace bench_large_building
