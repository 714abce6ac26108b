/*
 * Builds a one-level model in two passes over a generated hospital: it first reassigns the kind of
 * the path points by their position in node order, then places signs at the points that became
 * decision points. The second pass relies on the first, since it picks its points by the new
 * kinds. The key of the level goes back through the reference parameter, the model by value.
 */
#pragma once
// One large level for the plan benchmarks: bench/hospital_model.hpp with one level of
// 5,000 path points (600 target points, 800 decision points, the rest plain) and 6,000
// segments, and 1,500 signs of two- to four-faced types at its decision points, without
// generated messages.

#include "hospital_model.hpp"

namespace bench_plan_level {

using lib_model::LevelKey;
using lib_model::model::Model;

// `level` is written during the call, so a caller passing a member must declare it before the
// model member; otherwise its own later initialisation could overwrite the key.
inline Model make_plan_level_model(LevelKey& level) {
    bench_hospital::HospitalOptions options;
    options.levels = 1;
    options.points = 5'000;
    options.segments = 6'000;
    options.removed_points = 0;
    // With no generated signs, the loop below alone sets the sign count and types.
    options.signs = 0;
    Model m = bench_hospital::make_hospital_model(options);
    level = m.levels.ordered_iter().front()->first;
    std::vector<lib_model::graph::NodeIndex> nodes;
    for (const auto& node : m.paths.nodes()) nodes.push_back(node.index);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        auto* point = *m.pathpoint_mut(nodes[i]);
        // In 25 successive nodes, remainders 0-2 become targets, 3-6 decision points and 7-24
        // plain points, whatever kind the generator gave them.
        point->kind = i % 25 < 3 ? lib_model::path::PathPointKind::TargetPoint
                      : i % 25 < 7 ? lib_model::path::PathPointKind::DecisionPoint
                                   : lib_model::path::PathPointKind::PathPoint;  // 600 targets, 800 + decision points
    }
    // These pointers refer into the model's own nodes, so no path point may be added or removed
    // while they are in use.
    std::vector<const lib_model::path::PathPoint*> decisions;
    for (const auto& node : m.paths.nodes()) {
        if (node.weight.kind == lib_model::path::PathPointKind::DecisionPoint) decisions.push_back(&node.weight);
    }
    const lib_model::SignTypeKey types[] = {
        m.sign_types.create_new("BD", lib_model::sign::sign_type::SignCategory::Direction, lib_model::sign::sign_type::FaceConfiguration::DoubleSidedFlat, std::nullopt),
        m.sign_types.create_new("BM", lib_model::sign::sign_type::SignCategory::Direction, lib_model::sign::sign_type::FaceConfiguration::MultiSided, std::nullopt),
        m.sign_types.create_new("BN", lib_model::sign::sign_type::SignCategory::Navigation, lib_model::sign::sign_type::FaceConfiguration::DoubleSidedFlat, std::nullopt),
    };
    for (int i = 0; i < 1'500; ++i) {
        const auto& type = types[static_cast<std::size_t>(i) % 3];
        // The stride of 7 shares no factor with 800, so 800 successive signs reach 800 different
        // points: sign 1 takes index 7, sign 115 takes 805 % 800 = 5. The last 700 signs go round
        // again. An empty list would divide by zero.
        const auto* at = decisions[static_cast<std::size_t>(i * 7) % decisions.size()];
        lib_model::sign::SignPrototype prototype;
        prototype.category = m.sign_types.get(type)->category;
        prototype.sign_type_key = type;
        prototype.decision_point = at->id;
        prototype.pp_pos = at->pos2;
        prototype.pos = {at->pos2.x + 0.6f, at->pos2.y - 0.6f};
        // Runs from 0 to 5.9 and starts over after 60 signs.
        prototype.rot = 0.1f * static_cast<float>(i % 60);
        auto made = m.sign_make_id(type, level);
        auto sign = lib_model::sign::Sign::from_prototype(prototype, made->first, made->second,
                                                          m.sign_types.get(type)->faces.size());
        (void)m.signs.insert(lib_model::SignKey::new_v4(), std::move(sign));
    }
    return m;
}

}  // namespace bench_plan_level
