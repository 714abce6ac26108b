/*
 * Grows one in-memory model through calls whose results feed later calls: point indices go into
 * joins and signs, destination ids into targets and groups, a type key into signs. The state sits
 * in public members, so a test can also edit stored records between calls. Order matters where a
 * call reads earlier results, since a sign takes its point's position and its type's face count at
 * the moment it is made. Optional ids and keys, where offered, let a test fix an identity instead
 * of taking a new one.
 */
#pragma once
// Small projects for the sign-message planning tests: a `Model` grown point by point,
// segment by segment, with sign types, signs, destinations, groups and messages.

#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lib_model/model/model.hpp"
#include "lib_model/model/path_network.hpp"

namespace generation_fixtures {

using lib_geometry::Pos2;
using lib_model::DestinationGroupId;
using lib_model::DestinationId;
using lib_model::LevelKey;
using lib_model::PathPointId;
using lib_model::PathSegmentId;
using lib_model::SignFaceRef;
using lib_model::SignKey;
using lib_model::SignMsgKey;
using lib_model::SignTypeKey;
using lib_model::graph::EdgeIndex;
using lib_model::graph::NodeIndex;
using lib_model::path::PathPointKind;
using lib_model::sign::sign_type::Direction;
using lib_model::sign::sign_type::FaceConfiguration;
using lib_model::sign::sign_type::FaceMessageCapacity;
using lib_model::sign::sign_type::SignCategory;
using lib_model::sign::sign_type::SignType;
namespace pn = lib_model::model::path_network;
namespace dd = lib_model::dest_dict::model;

struct TestProject {
    lib_model::model::Model model;
    // A fixed id instead of a random one, so separate projects share the same default level.
    LevelKey level = LevelKey(*lib_utils::Uuid::parse("11111111-0000-4000-8000-000000000001"));

    // Made afresh from the model's own tables on each call. point() and join() read those tables
    // right after adding through it, so the result has to write through to the model and not to
    // copies.
    pn::PathNetwork net() { return {model.paths, model.pathpoint_id_map, model.pathsegment_id_map}; }

    // Places the point on the project's level unless `on` names another. The kind is written
    // afterwards because the add call takes only level, id and position.
    NodeIndex point(Pos2 pos, PathPointKind kind, std::optional<LevelKey> on = std::nullopt,
                    std::optional<PathPointId> with_id = std::nullopt) {
        const auto id = pn::add_pathpoint_at_level_pos2_id(net(), on.value_or(level), with_id, pos);
        // The add yields an id while callers work with indices, so the index is looked up in the
        // id map that the add has just filled.
        const NodeIndex index = *pn::pathpoint_index_by_id(model.pathpoint_id_map, *id);
        (*pn::pathpoint_mut(model.paths, index))->kind = kind;
        return index;
    }
    NodeIndex decision(Pos2 pos) { return point(pos, PathPointKind::DecisionPoint); }
    NodeIndex target(Pos2 pos, std::optional<DestinationId> destination = std::nullopt) {
        const NodeIndex n = point(pos, PathPointKind::TargetPoint);
        (*pn::pathpoint_mut(model.paths, n))->destination_id = destination;
        return n;
    }
    NodeIndex support(Pos2 pos) { return point(pos, PathPointKind::PathPoint); }

    // Takes indices but links the points by their ids, which is what the network call expects.
    EdgeIndex join(NodeIndex a, NodeIndex b, float weight = 1.0f,
                   std::optional<PathSegmentId> with_id = std::nullopt) {
        lib_model::path::PathSegment segment;
        segment.id = with_id.value_or(PathSegmentId::new_v4());
        segment.weight = weight;
        // The `this->` is needed: the local `id` is already in scope inside its own initialiser
        // and hides the method.
        const auto id = pn::add_pathsegment_with_data(net(), this->id(a), this->id(b), segment);
        return *pn::pathsegment_index_by_id(model.paths, model.pathsegment_id_map, *id);
    }

    // A reference into the model, so assigning through it changes the stored point. The lookup
    // result is dereferenced directly, so n must name an existing point.
    lib_model::path::PathPoint& at(NodeIndex n) { return **pn::pathpoint_mut(model.paths, n); }
    const PathPointId& id(NodeIndex n) { return at(n).id; }
    const PathSegmentId& segment_id(EdgeIndex e) { return (*pn::pathsegment(model.paths, e))->id; }

    // --- Dictionary ---------------------------------------------------------------------
    DestinationId destination(std::uint32_t weight = 1, std::optional<float> signing_distance_m = std::nullopt,
                              std::string text = "") {
        dd::Destination d;
        d.msg.text = std::move(text);
        d.weight = weight;
        d.signing_distance_m = signing_distance_m;
        return model.destination_dictionary_mut().insert_destination(std::move(d));
    }
    DestinationGroupId group(std::vector<DestinationId> members, std::uint32_t weight = 1, std::string text = "") {
        dd::DestinationGroup g;
        g.msg.text = std::move(text);
        g.weight = weight;
        // The group goes in first because each membership pairs the id returned here with a
        // member.
        const auto id = model.destination_dictionary_mut().insert_group(std::move(g));
        for (const auto& m : members) model.destination_dictionary.add_membership({id, m});
        return id;
    }
    dd::DestinationGroup& group_record(const DestinationGroupId& id) { return model.destination_dictionary_mut().groups.at(id); }

    // --- Sign types and signs -----------------------------------------------------------
    SignTypeKey sign_type(SignType type, std::optional<SignTypeKey> with_key = std::nullopt) {
        const SignTypeKey key = with_key.value_or(SignTypeKey::new_v4());
        model.sign_types.insert(key, std::move(type));
        return key;
    }
    // One face per entry: its acceptable directions and its capacity.
    SignTypeKey flat_type(SignCategory category, std::vector<std::set<Direction>> faces,
                          std::optional<FaceMessageCapacity> capacity = FaceMessageCapacity{255, 0, 255},
                          std::vector<float> rotations = {}) {
        // The faces that create() may have set up are cleared below, so the type ends with exactly
        // one face per entry of `faces`.
        SignType type = SignType::create(category, "T", 1);
        type.face_configuration = faces.size() == 1 ? FaceConfiguration::SingleSided : FaceConfiguration::MultiSided;
        type.faces.clear();
        for (std::size_t i = 0; i < faces.size(); ++i) {
            lib_model::sign::sign_type::SignTypeFace face;
            face.acceptable_directions = faces[i];
            // Faces without a given rotation turn by half a circle per index: with two faces and
            // rotations {0.5}, face 0 gets 0.5 and face 1 gets about 3.14.
            face.rot_relative = i < rotations.size() ? rotations[i] : static_cast<float>(i) * 3.14159265f;
            face.message_capacity = capacity;
            type.faces.push_back(face);
        }
        return sign_type(std::move(type));
    }
    // Faces are derived from the same config that is stored on the type, which keeps the two in
    // step; a caller never lists them.
    SignTypeKey fingerpost_type(lib_model::sign::sign_type::FingerpostConfig config) {
        lib_model::sign::sign_type::NewSignTypeOptions options;
        options.face_configuration = FaceConfiguration::FingerPost;
        SignType type = SignType::create(SignCategory::Direction, "F", 1, options);
        type.fingerpost_config = config;
        type.faces = SignType::faces_for_fingerpost(config);
        return sign_type(std::move(type));
    }

    // The sign's level is the project's `level`, not one read from the point, and its position is
    // a copy that does not follow later moves of the point.
    SignKey sign(const SignTypeKey& type, SignCategory category, NodeIndex at_point, float rotation = 0.0f,
                 std::optional<std::size_t> face_count = std::nullopt, std::optional<SignKey> with_key = std::nullopt) {
        lib_model::sign::Sign s;
        s.id.stk = type;
        s.id.category = category;
        s.id.lk = level;
        s.decision_point = id(at_point);
        s.pos2 = at(at_point).pos2;
        s.rot = rotation;
        const auto* t = model.sign_types.get(type);
        // An explicit count wins, so a sign can have more or fewer faces than its type. Otherwise
        // the type's count is used, or one face when the key is not among the model's sign types.
        const std::size_t n = face_count.value_or(t ? t->faces.size() : 1);
        for (std::size_t i = 0; i < n; ++i) s.faces.push_back(lib_model::sign::SignFace::create(static_cast<std::uint8_t>(i)));
        const SignKey key = with_key.value_or(SignKey::new_v4());
        model.signs.insert(key, std::move(s));
        return key;
    }

    SignMsgKey message(lib_model::sign_msg::SignMsgType message) {
        const SignMsgKey key = SignMsgKey::new_v4();
        model.sign_messages.insert(key, std::move(message));
        return key;
    }
};

}  // namespace generation_fixtures
