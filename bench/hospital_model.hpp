#pragma once
// A hospital-scale project model for the benchmarks: 30 levels, 60,000 path points and
// 75,000 path segments (with vacant node and edge slots left by removed points), 4,000
// signs of eight sign types, their sign messages, and a destination dictionary of
// 6,000 destinations, 800 groups and 12,000 memberships.
//
// Shapes as a planner's file has them: each level a grid of corridors (points every
// few metres along rows, rows joined here and there), decision points at crossings,
// one target point per destination bound to it (a point of the destination's own
// level), signs at decision points facing the
// corridors, on each face a handful of direction messages with their routes (a dozen
// point ids each), navigation, identification and manual messages; many small values.
// Built the fast way: the signs are placed inside one sign-message batch, so no
// generation runs per sign, and each face gets `messages_per_face` messages written
// here (about 11 a sign, 45,000 in all; a JSON text of about 70 MB). The fixture checks
// that the model it built is this one and stops the program when it is not.
//
// Deterministic for a given seed (ids too), so every run writes the same text.
//
//     const lib_model::model::Model model = bench_hospital::make_hospital_model();
//     const lib_model::model::Model small = bench_hospital::make_hospital_model({.points = 6'000, ...});

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "lib_model/generation/sign_message_generation.hpp"
#include "lib_model/level/levels.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/model/serialization.hpp"
#include "lib_utils/json.hpp"
#include "lib_utils/uuid.hpp"

namespace bench_hospital {

struct HospitalOptions {
    int levels = 30;
    std::size_t points = 60'000;
    std::size_t segments = 75'000;
    std::size_t removed_points = 600;  // leave node and edge holes
    std::size_t signs = 4'000;
    std::size_t messages_per_face = 6;
    std::size_t destinations = 6'000;
    std::size_t groups = 800;
    std::size_t members_per_group = 15;  // 12,000 memberships
    std::size_t hierarchy_rows = 200;
    std::uint64_t seed = 11;
    // Shapes for larger workloads; the defaults build the model described above.
    // At most this many target points are bound; the others stay unbound target points.
    std::size_t bound_targets = SIZE_MAX;
    // Groups come in chains this deep, each group's members a part of the previous
    // group's (nested member sets); the chain's sizes average `members_per_group`.
    std::size_t group_depth = 1;
    // A face's last message is manual one time in this many.
    std::size_t manual_one_in = 3;
    // Every other manual message on a face whose target is bound names that destination
    // (otherwise each names a group).
    bool manual_names_destinations = false;
    // The signs are placed inside one open sign-message batch (no generation per sign)
    // and their messages are the ones written below. True: one whole-project
    // generation at the end adds the planned messages as well (the model then no longer
    // looks as described above).
    bool generate_at_end = false;

    bool operator==(const HospitalOptions&) const = default;
};

// The full-size hospital the hospital benchmarks open (about 283 MB of JSON in a file):
// 40 levels, 120,000 path points, 160,000 segments, 13,300 signs with ten messages a
// face, 25,000 destinations.
inline constexpr HospitalOptions kHospital{
    .levels = 40,
    .points = 120'000,
    .segments = 160'000,
    .removed_points = 1'200,
    .signs = 13'300,
    .messages_per_face = 10,
    .destinations = 25'000,
    .groups = 3'000,
    .members_per_group = 15,
    .hierarchy_rows = 600,
};

// The size of the default model's JSON text, about 70 MB (`check_described` holds the
// model to it within a tenth).
inline constexpr std::size_t kDefaultTextBytes = 70'000'000;

namespace detail {

using namespace lib_model;
using lib_geometry::Pos2;

class Random {
public:
    explicit Random(std::uint64_t seed) : rng_(seed) {}

    // A version-4 UUID from the generator.
    lib_utils::Uuid uuid() {
        const std::uint64_t high = (rng_() & 0xFFFF'FFFF'FFFF'0FFFull) | 0x4000ull;
        const std::uint64_t low = (rng_() & 0x3FFF'FFFF'FFFF'FFFFull) | 0x8000'0000'0000'0000ull;
        return lib_utils::Uuid::from_u64_pair(high, low);
    }
    template <class Key>
    Key key() {
        return Key(uuid());
    }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(rng_() % n); }
    bool one_in(std::size_t n) { return below(n) == 0; }
    // A value in [0, range) with millimetre digits.
    float metres(float range) {
        return static_cast<float>(below(static_cast<std::size_t>(range * 1000.0f))) / 1000.0f;
    }

private:
    std::mt19937_64 rng_;
};

inline std::string level_code(int i) {
    if (i < 2) return "B" + std::to_string(2 - i);
    return i == 2 ? "G" : std::to_string(i - 2);
}

// The model is the one the banner describes: exactly the messages written (none
// generated), a handful per face (`messages_per_face` on every face of a level with
// target points), and with the default options a JSON text of the stated size.
inline void check_fail(const std::string& what) {
    fmt::print(stderr, "hospital model: {}\n", what);
    std::abort();
}

// Every bound target point's destination lies on the point's level (its level key and
// code), as a planner's project has it: a dictionary exported and imported unchanged
// moves no destination.
inline void check_bound_levels(const lib_model::model::Model& m) {
    for (const auto& [index, point] : m.paths.nodes()) {
        if (!point.destination_id) continue;
        const auto* destination = m.destination_dictionary.find_destination(*point.destination_id);
        const auto* level = m.levels.find(point.level_key);
        if (destination == nullptr || level == nullptr || destination->level_key != point.level_key ||
            destination->level_code != level->code) {
            check_fail(fmt::format("the destination {} is bound to a point on another level", *point.destination_id));
        }
    }
}

inline void check_described(const lib_model::model::Model& m, const HospitalOptions& o, std::size_t written) {
    std::size_t faces = 0;
    for (const auto& [key, sign] : m.signs) faces += sign.faces.size();
    const auto fail = check_fail;
    if (m.sign_messages.size() != written || written > faces * o.messages_per_face ||
        written * 10 < faces * o.messages_per_face * 9) {
        fail(fmt::format("{} messages on {} faces of {} signs ({} written), not {} a face", m.sign_messages.size(),
                         faces, m.signs.size(), written, o.messages_per_face));
    }
    if (!(o == HospitalOptions{})) return;
    const auto text = lib_utils::json::to_text(m);
    if (!text || text->size() < kDefaultTextBytes * 9 / 10 || text->size() > kDefaultTextBytes * 11 / 10) {
        fail(fmt::format("a JSON text of {} bytes, not about {}", text ? text->size() : 0, kDefaultTextBytes));
    }
}

}  // namespace detail

inline lib_model::model::Model make_hospital_model(const HospitalOptions& o = {}) {
    using namespace lib_model;
    using namespace detail;
    using dest_dict::model::Destination;
    using dest_dict::model::DestinationGroup;
    using dest_dict::model::DestinationNodeRef;
    using path::PathPointKind;
    using sign::sign_type::FaceConfiguration;
    using sign::sign_type::SignCategory;
    namespace sm = sign_msg;

    Random random(o.seed);
    model::Model m;
    m.name = "St Elsewhere General Hospital";
    m.description = "Wayfinding of the main building and the east wing";
    m.universal_font_order = {text_render::UniversalFallbackFont::Arabic, text_render::UniversalFallbackFont::SC};
    m.sign_enumeration = sign_enumeration::SignEnumerationSettings::new_project();

    // Levels, 4.2 m apart.
    std::vector<LevelKey> levels;
    for (int i = 0; i < o.levels; ++i) {
        levels.push_back(random.key<LevelKey>());
        auto level = level::levels::Level::new_level(level_code(i), "Level " + level_code(i), units::LengthUnit::Meter,
                                                     static_cast<float>(i - 2) * 4.2f);
        level.ms_rect = lib_geometry::Rect{{-5.0f, -5.0f}, {180.0f, 160.0f}};
        m.levels.insert_with_key(levels.back(), std::move(level));
    }

    // Sign types: (category, faces).
    const std::pair<SignCategory, FaceConfiguration> kTypes[] = {
        {SignCategory::Direction, FaceConfiguration::SingleSided},
        {SignCategory::Direction, FaceConfiguration::DoubleSidedFlat},
        {SignCategory::Direction, FaceConfiguration::DoubleSidedFlat},
        {SignCategory::Direction, FaceConfiguration::MultiSided},
        {SignCategory::Direction, FaceConfiguration::SingleSided},
        {SignCategory::Identification, FaceConfiguration::SingleSided},
        {SignCategory::Identification, FaceConfiguration::DoubleSidedFlat},
        {SignCategory::Navigation, FaceConfiguration::SingleSided},
    };
    std::vector<SignTypeKey> types;
    for (const auto& [category, faces] : kTypes) {
        types.push_back(m.sign_types.create_new(std::nullopt, category, faces, std::nullopt));
    }

    // Dictionary: destinations spread over the levels, groups of nearby destinations.
    const char* const kNames[] = {"Ward",    "Clinic",  "Outpatients", "Café",    "Theatre", "Radiology",
                                  "Pharmacy", "Lift",   "Toilets",     "Stairs", "Reception", "Day Unit"};
    std::vector<DestinationId> destinations;
    // Each level's destinations in order: a target point is bound to one of its own level.
    std::vector<std::vector<DestinationId>> destinations_on(levels.size());
    for (std::size_t i = 0; i < o.destinations; ++i) {
        Destination d;
        d.id = random.key<DestinationId>();
        const std::size_t level = i % levels.size();
        d.level_key = levels[level];
        d.level_code = level_code(static_cast<int>(level));
        if (random.one_in(10)) {
            d.msg = {dest_dict::model::MessageAtomMode::Integer, "", static_cast<std::int64_t>(random.below(900))};
        } else {
            d.msg.text = std::string(kNames[random.below(std::size(kNames))]) + " " + std::to_string(random.below(400));
        }
        if (random.one_in(4)) d.msg_1 = dest_dict::model::MessageAtom{{}, "Block " + std::to_string(i % 12), {}};
        d.weight = static_cast<std::uint32_t>(random.below(100));
        if (random.one_in(3)) d.signing_distance_m = random.metres(250.0f);
        destinations.push_back(m.destination_dictionary.insert_destination(std::move(d)));
        destinations_on[level].push_back(destinations.back());
    }
    std::vector<DestinationGroupId> groups;
    std::size_t start = 0;
    for (std::size_t g = 0; g < o.groups; ++g) {
        DestinationGroup group;
        group.id = random.key<DestinationGroupId>();
        group.msg.text = "Zone " + std::to_string(random.below(300));
        if (random.one_in(5)) group.expand_distance_m = 12.5f;
        groups.push_back(m.destination_dictionary.insert_group(std::move(group)));
        // Position in its chain: the first draws the members, the others take a part.
        const std::size_t depth = std::max<std::size_t>(o.group_depth, 1);
        const std::size_t position = g % depth;
        if (position == 0) start = random.below(destinations.size());
        const std::size_t members = o.members_per_group * 2 * (depth - position) / (depth + 1);
        for (std::size_t k = 0; k < members; ++k) {
            m.destination_dictionary.memberships.push_back(
                {groups.back(), destinations[(start + k * levels.size()) % destinations.size()]});
        }
    }
    for (std::size_t i = 0; i < o.hierarchy_rows && !groups.empty(); ++i) {
        m.destination_dictionary.hierarchy_overrides.push_back(
            {groups[random.below(groups.size())], DestinationNodeRef::group(groups[random.below(groups.size())])});
    }

    // The path network: per level a grid of corridor rows (50 points a row, 3.2 m
    // apart), each row a chain, rows joined at random columns.
    constexpr std::size_t kColumns = 50;
    const std::size_t total = o.points + o.removed_points;
    const std::size_t per_level = (total + levels.size() - 1) / levels.size();
    std::vector<std::vector<graph::NodeIndex>> by_level(levels.size());
    std::vector<std::size_t> next_destination(levels.size(), 0);
    std::size_t bound = 0;
    for (std::size_t i = 0; i < total; ++i) {
        const std::size_t level = i / per_level;
        const std::size_t n = i % per_level;
        const Pos2 pos{static_cast<float>(n % kColumns) * 3.2f + random.metres(0.4f),
                       static_cast<float>(n / kColumns) * 4.5f + random.metres(0.4f)};
        auto id = m.add_pathpoint_at_level_pos2_id(levels[level], random.key<PathPointId>(), pos);
        const graph::NodeIndex index = *m.pathpoint_index_by_id(*id);
        path::PathPoint& p = **m.pathpoint_mut(index);
        if (n % 5 == 0) {
            p.kind = PathPointKind::DecisionPoint;
            p.only_keep_best_route_per_target = !random.one_in(6);
        } else if (n % 10 == 3 && next_destination[level] < destinations_on[level].size()) {
            p.kind = PathPointKind::TargetPoint;
            if (bound < o.bound_targets) {
                p.destination_id = destinations_on[level][next_destination[level]++];
                ++bound;
            }
            if (random.one_in(3)) p.name = "Room " + level_code(static_cast<int>(level)) + "." + std::to_string(n);
        }
        if (random.one_in(12)) p.comment = "checked on site \xE2\x9C\x93";
        by_level[level].push_back(index);
    }
    for (const auto& points : by_level) {
        for (std::size_t k = 1; k < points.size(); ++k) {
            if (k % kColumns != 0) (void)m.add_pathsegment(points[k - 1], points[k]);
        }
    }
    auto join_rows = [&](std::size_t target) {
        while (m.paths.edge_count() < target) {
            const auto& points = by_level[random.below(by_level.size())];
            const std::size_t k = random.below(points.size());
            if (k + kColumns >= points.size()) continue;
            if (m.paths.contains_node(points[k]) && m.paths.contains_node(points[k + kColumns])) {
                (void)m.add_pathsegment(points[k], points[k + kColumns]);
            }
        }
    };
    join_rows(o.segments - std::min(o.segments, o.removed_points * 3));
    // Removed points leave node holes and take their segments along (edge holes).
    while (m.paths.node_count() > o.points) {
        const auto index = graph::NodeIndex(static_cast<std::uint32_t>(random.below(total)));
        const auto* p = m.paths.node_weight(index);
        if (p != nullptr && p->kind == PathPointKind::PathPoint) (void)m.remove_pathpoint(index);
    }
    join_rows(o.segments);

    // Signs at decision points; their messages name target points of their level.
    std::vector<std::vector<PathPointId>> targets(levels.size());
    std::vector<std::vector<const path::PathPoint*>> decisions(levels.size());
    std::vector<std::vector<PathPointId>> ids(levels.size());
    for (std::size_t l = 0; l < levels.size(); ++l) {
        for (graph::NodeIndex index : by_level[l]) {
            const auto* p = m.paths.node_weight(index);
            if (p == nullptr) continue;
            ids[l].push_back(p->id);
            if (p->kind == PathPointKind::TargetPoint) targets[l].push_back(p->id);
            if (p->kind == PathPointKind::DecisionPoint) decisions[l].push_back(p);
        }
    }
    constexpr sign::Direction kDirections[] = {
        sign::Direction::Forward, sign::Direction::Left, sign::Direction::Right,
        sign::Direction::UpLeft, sign::Direction::Backward};
    // One batch around the placement: a sign placed inside it only marks the messages
    // outdated, so building the model costs no generation per sign.
    m.signmsg_batch.write()->depth += 1;
    std::size_t manual_count = 0;
    std::size_t written = 0;
    for (std::size_t s = 0; s < o.signs; ++s) {
        const std::size_t l = s % levels.size();
        const path::PathPoint& at = *decisions[l][random.below(decisions[l].size())];
        const SignTypeKey type = types[s % 5 == 0 ? 5 + random.below(3) : random.below(5)];
        sign::SignPrototype prototype;
        prototype.category = m.sign_types.get(type)->category;
        prototype.sign_type_key = type;
        prototype.decision_point = at.id;
        prototype.pp_pos = at.pos2;
        prototype.pos = {at.pos2.x + 0.6f, at.pos2.y - 0.6f};
        prototype.rot = random.metres(6.283f);
        auto made = sign_new_from_prototype_with_key(m, prototype, random.key<SignKey>());
        if (!made) {
            fmt::print(stderr, "hospital model: a sign could not be placed: {}\n", made.error().what());
            std::abort();
        }
        const SignKey key = *made;
        const sign::Sign& sign = *m.signs.get(key);
        const SignCategory category = sign.id.category;
        for (const sign::SignFace& face : sign.faces) {
            const SignFaceRef sfk{key, face.face_idx};
            for (std::size_t k = 0; k < o.messages_per_face && !targets[l].empty(); ++k) {
                const PathPointId target = targets[l][random.below(targets[l].size())];
                const auto* point = *m.pathpoint_by_id(target);
                std::optional<DestinationNodeRef> shown;
                if (point->destination_id) shown = DestinationNodeRef::destination(*point->destination_id);
                sm::SignMsgType message{sm::SignMsgIdAuto{}};
                if (k == o.messages_per_face - 1 && random.one_in(o.manual_one_in)) {
                    DestinationNodeRef source = DestinationNodeRef::group(groups[random.below(groups.size())]);
                    if (o.manual_names_destinations && point->destination_id && manual_count++ % 2 == 0) {
                        source = DestinationNodeRef::destination(*point->destination_id);
                    }
                    sm::SignMsgManual manual{sfk, source, {}, std::nullopt, random.metres(120.0f),
                                             kDirections[random.below(5)], true};
                    message = sm::SignMsgType{std::move(manual)};
                } else if (category == SignCategory::Identification) {
                    message = sm::SignMsgType{sm::SignMsgIdAuto{sfk, target, true, true, std::nullopt, false}};
                } else if (category == SignCategory::Navigation) {
                    message = sm::SignMsgType{sm::SignMsgNavAuto{sfk, target, random.metres(200.0f), shown, true, true,
                                                                 std::nullopt, false, std::nullopt}};
                } else {
                    std::vector<PathPointId> route{at.id};
                    const std::size_t hops = 4 + random.below(16);
                    for (std::size_t h = 0; h < hops; ++h) route.push_back(ids[l][random.below(ids[l].size())]);
                    route.back() = target;
                    std::optional<message_sorting::RoutedMessageOrderProvenance> provenance;
                    if (random.one_in(3)) {
                        provenance = message_sorting::RoutedMessageOrderProvenance::create({target}, 1.0f);
                    }
                    const bool selected = !random.one_in(8);
                    message = sm::SignMsgType{sm::SignMsgDirAuto{
                        sfk, target, random.metres(200.0f), lib_model::routing::RoutePath(route), kDirections[random.below(5)], shown,
                        selected, selected, random.one_in(20) ? std::optional<bool>(true) : std::nullopt, false,
                        std::move(provenance)}};
                }
                (void)m.sign_messages.insert(random.key<SignMsgKey>(), std::move(message));
                ++written;
            }
        }
    }
    {
        auto batch = m.signmsg_batch.write();
        batch->depth -= 1;
        batch->refresh_needed = false;
    }
    m.sign_msgs_state_dirty = false;
    detail::check_bound_levels(m);
    if (o.generate_at_end) {
        if (auto generated = lib_model::model::signmsg_generate_all(m, true, true); !generated) {
            fmt::print(stderr, "hospital model: the generation failed: {}\n", generated.error().what());
            std::abort();
        }
        return m;
    }
    detail::check_described(m, o, written);
    return m;
}

}  // namespace bench_hospital
