// Level copy: a new level made from a prototype and filled with a copy of everything
// on the source level (drawing, points, segments, signs with their orders, the manual
// messages and the automatic messages the user decided on), optionally with clones of
// the destinations its target points are bound to.
//
// All-or-nothing without copying the model: every step that can fail (the prototype,
// the source, the sign types, the message orders, the destination step with its
// transforms and bindings, the graph's free slots) is worked out first, with the new
// ids drawn in advance; then the level, points, segments, signs, clones and messages
// are put in, which cannot fail. Copies lie at the source's coordinates.

#include <unordered_set>

#include "lib_model/model/level_copy_destinations.hpp"
#include "lib_model/model/level_copy_orders.hpp"
#include "lib_model/model/level_copy_plan.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_model::model {
using graph::EdgeIndex;
using graph::NodeIndex;
using level::levels::Level;
using level::levels::LevelDestinationCloneOptions;
using level::levels::LevelDestinationHandling;
using level::levels::LevelPrototype;
using lib_utils::fail;
using lib_utils::Result;
using sign_msg::SignMsgType;

namespace {

// A fresh random key for which `taken` is false.
template <class Key, class Taken>
Key fresh_key(Taken taken) {
    // A clash between random keys is very unlikely, but the loop rules it out for whatever `taken`
    // covers. A caller that draws several keys before storing them must let `taken` look at its
    // earlier draws too.
    Key key = Key::new_v4();
    while (taken(key)) key = Key::new_v4();
    return key;
}

// Everything a copy puts into the model, worked out before the model changes.
struct CopyPlan {
    // Drawn before the level is stored, because the sign copies and the destination clones already
    // carry it while they are being planned.
    LevelKey level_key;
    Level level;
    // Source point index and the id its copy gets, in ascending index.
    std::vector<std::pair<NodeIndex, PathPointId>> points;
    // Source segment index and the id its copy gets, in ascending index.
    std::vector<std::pair<EdgeIndex, PathSegmentId>> segments;
    // The maps lead from an id on the source level to the id of its copy. The point map holds just
    // the source level's points, so a failed lookup means a point elsewhere in the model.
    LevelCopyPointIdMap point_id_map;
    LevelCopySignKeyMap sign_key_map;
    // Filled in the order the source signs are visited. The message order step walks
    // `sign_key_map` beside this list by position.
    std::vector<std::pair<SignKey, sign::Sign>> signs;  // new key, finished copy
    LevelCopyMessageKeyMap message_key_map;
    std::optional<LevelCopyDestinationPlan> destinations;
};

// An empty result means the point has no copy. Each caller decides what follows: a route step
// keeps its original id, while an automatic message with such a target is not copied.
std::optional<PathPointId> remapped_point(const LevelCopyPointIdMap& map, const PathPointId& id) {
    const auto it = map.find(id);
    if (it == map.end()) return std::nullopt;
    return it->second;
}

// The covered points are remapped all or nothing. If A has the copy A' but B lies outside the
// copied level, the result for {A, B} is no provenance, not {A'}, which would claim a different
// coverage. The priority weight is passed on unchanged.
std::optional<message_sorting::RoutedMessageOrderProvenance> remap_provenance(
    const std::optional<message_sorting::RoutedMessageOrderProvenance>& provenance, const LevelCopyPointIdMap& map) {
    if (!provenance) return std::nullopt;
    std::vector<PathPointId> ids;
    ids.reserve(provenance->covered_target_point_ids.size());
    for (const PathPointId& id : provenance->covered_target_point_ids) {
        auto copy = remapped_point(map, id);
        if (!copy) return std::nullopt;
        ids.push_back(*copy);
    }
    return message_sorting::RoutedMessageOrderProvenance::create(std::move(ids), provenance->priority_weight);
}

}  // namespace

// The order of the insertions matters. Segments need the graph indices of the copied points,
// binding the clones looks up those points by id and asks the model for the new level's code, and
// the message copies need the id maps that come out of the destination step.
Result<LevelCopyOutcome> Model::level_insert_by_copying(const LevelKey& source, const LevelPrototype& prototype,
                                                       const LevelDestinationCloneOptions& options) {
    // --- Work everything out; nothing changes here. --------------------------------------
    if (auto s = levels.validate_level_prototype(prototype, std::nullopt); !s) {
        return std::unexpected(std::move(s).error());
    }
    // Points into `levels`, so it must not be read after the new level has been inserted there.
    const Level* source_level = levels.find(source);
    if (source_level == nullptr) return fail("Can't copy from level {:?}. Level doesn't exist.", source);

    CopyPlan plan;
    plan.level = level_default_or_from_prototype(prototype);
    // The drawing comes from the source and replaces whatever the prototype gave. The level is no
    // longer quite what the first validation saw, so it is validated once more in its final form.
    plan.level.drawing = source_level->drawing;
    if (auto s = levels.validate_level_prototype(LevelPrototype::from(plan.level), std::nullopt); !s) {
        return std::unexpected(std::move(s).error());
    }
    plan.level_key = fresh_key<LevelKey>([&](const LevelKey& k) { return levels.contains(k); });
    const std::string new_code = prototype.code;

    // Serves two purposes: it tells whether a segment's end lies on the source level, and it gives
    // the destination step the new id of a copied point.
    std::unordered_map<NodeIndex, std::size_t> source_points;  // index -> position in plan.points
    std::unordered_set<PathPointId> drawn_points;
    for (const auto& node : paths.nodes()) {
        if (node.weight.level_key != source) continue;
        // The new points are not in the model yet, so the ids drawn in this loop have to be
        // checked next to the stored ones.
        const PathPointId id = fresh_key<PathPointId>(
            [&](const PathPointId& k) { return pathpoint_id_map.contains(k) || drawn_points.contains(k); });
        drawn_points.insert(id);
        source_points.emplace(node.index, plan.points.size());
        plan.points.emplace_back(node.index, id);
        plan.point_id_map.emplace(node.weight.id, id);
    }
    std::unordered_set<PathSegmentId> drawn_segments;
    for (const auto& edge : paths.edges()) {
        // A segment is copied if both its ends are. With points 1 and 2 on the source level and 3
        // on another, segment 1-2 gets a copy and 2-3 does not, as the copy would have no second
        // end.
        if (!source_points.contains(edge.first) || !source_points.contains(edge.second)) continue;
        const PathSegmentId id = fresh_key<PathSegmentId>([&](const PathSegmentId& k) {
            return pathsegment_id_map.contains(k, path::segment_id_at(paths)) || drawn_segments.contains(k);
        });
        drawn_segments.insert(id);
        plan.segments.emplace_back(edge.index, id);
    }
    // Compares the totals after the copy with the limits; reaching a limit exactly is allowed.
    // With 95 nodes and a limit of 100, five copied points fit and a sixth fails here. The
    // unchecked dereferences of `add_node` and `add_edge` further down rely on this test.
    if (paths.node_count() + plan.points.size() > paths.limits().max_nodes ||
        paths.edge_count() + plan.segments.size() > paths.limits().max_edges) {
        return fail("Can't copy from level {:?}: the path network has no room for the copies", source);
    }

    std::unordered_set<SignKey> drawn_signs;
    for (const SignKey& key : sign_keys_for_level(source)) {
        sign::Sign copy = *signs.get(key);
        copy.id.lk = plan.level_key;
        const auto* type = sign_types.get(copy.id.stk);
        if (type == nullptr) return fail("Can't clone sign with missing SignType {:?}", copy.id.stk);
        // The id code is made from the level's code, so it is rebuilt with the new one. The sign's
        // number stays the same.
        copy.id_code = sign::id_code(type->code, new_code, copy.id.num);
        const auto dp = plan.point_id_map.find(copy.decision_point);  // the sign stands on the source level
        if (dp == plan.point_id_map.end()) return fail("Source sign {:?} disappeared during level copy", key);
        copy.decision_point = dp->second;
        const SignKey new_key = fresh_key<SignKey>(
            [&](const SignKey& k) { return signs.contains(k) || drawn_signs.contains(k); });
        drawn_signs.insert(new_key);
        plan.sign_key_map.emplace(key, new_key);
        plan.signs.emplace_back(new_key, std::move(copy));
    }

    std::unordered_set<SignMsgKey> drawn_messages;
    // Keys for the manual messages are drawn before the orders are worked out, because remapping a
    // sign's order needs the keys of the copies. Automatic messages get no entry here; those that
    // are copied receive their keys on insertion.
    for (const auto& [old_key, new_key] : plan.sign_key_map) {
        for (const SignFaceRef& face : sign_messages.faces_of_sign(old_key)) {
            for (const auto& entry : sign_messages.entries_for_face(face)) {
                if (entry.message->is_automatic()) continue;
                const SignMsgKey key = fresh_key<SignMsgKey>(
                    [&](const SignMsgKey& k) { return sign_messages.contains(k) || drawn_messages.contains(k); });
                drawn_messages.insert(key);
                plan.message_key_map.emplace(entry.key, key);
            }
        }
    }

    // Pairs by position: the n-th entry of `sign_key_map` must belong to `plan.signs[n]`. Both are
    // filled in the same loop above, so a change to the map's type or to the visiting order must
    // keep them aligned, or signs would get each other's orders.
    std::size_t sign_at = 0;
    for (const auto& [old_key, new_key] : plan.sign_key_map) {
        auto state = level_copy_sign_order_state(*this, old_key, plan.point_id_map, plan.message_key_map);
        if (!state) return std::unexpected(std::move(state).error());
        sign::Sign& copy = plan.signs[sign_at++].second;
        copy.message_order_migration = std::move(state->migration);
        for (auto& face_state : state->faces) {
            // Faces are matched by their `face_idx` and not by their place in the list. If one is
            // missing, the copy fails while only the plan has been touched.
            auto face = std::find_if(copy.faces.begin(), copy.faces.end(),
                                     [&](const sign::SignFace& f) { return f.face_idx == face_state.face_idx; });
            if (face == copy.faces.end()) {
                return fail("Cloned sign {:?} has no face {} during level copy", new_key, face_state.face_idx);
            }
            face->set_manual_message_order(std::move(face_state.manual_message_order));
            face->message_order_migration = std::move(face_state.migration);
        }
    }

    // With any other handling `plan.destinations` stays empty. The copied target points are then
    // left unbound, both destination id maps are empty, and references in copied messages keep
    // naming the source's destinations and groups.
    if (options.handling == LevelDestinationHandling::CloneDestinations) {
        // Translates a graph index into the new point id, and gives nothing for a point of another
        // level.
        const LevelCopyPointLookup copy_of = [&](NodeIndex index) -> std::optional<PathPointId> {
            const auto it = source_points.find(index);
            if (it == source_points.end()) return std::nullopt;
            return plan.points[it->second].second;
        };
        auto destinations =
            plan_level_copy_destinations(*this, source, plan.level_key, new_code, copy_of, options.message_transform);
        if (!destinations) return std::unexpected(std::move(destinations).error());
        plan.destinations = std::move(*destinations);
    }

    // --- Put everything in. ---------------------------------------------------------------
    levels.insert_with_key(plan.level_key, std::move(plan.level));
    // The graph hands out an index only when a point is added, so indices cannot be planned like
    // ids. This map collects them for the segments.
    LevelCopyPointIndexMap index_map;
    index_map.reserve(plan.points.size());
    for (const auto& [index, id] : plan.points) {
        // Taken by value before `add_node`, which may move the stored nodes and would leave a
        // reference into them dangling.
        path::PathPoint copy = *paths.node_weight(index);
        copy.id = id;
        copy.level_key = plan.level_key;
        // No two target points may share a destination, so the copy starts unbound. The
        // destination step binds it to a clone if clones were asked for.
        copy.destination_id.reset();
        const NodeIndex at = *paths.add_node(std::move(copy));  // room checked above
        // The point records its own graph index, which is known only now. The id map gets the same
        // index, and from here on the copy can be found by id.
        paths.node_weight(at)->idx = at.value();
        pathpoint_id_map.emplace(id, at);
        index_map.emplace(index, at);
    }
    for (const auto& [index, id] : plan.segments) {
        // The ends keep their order, so the copy runs in the same direction as its source. `at`
        // cannot miss, because only segments with two copied ends are in the plan.
        const auto ends = *paths.edge_endpoints(index);
        path::PathSegment copy = *paths.edge_weight(index);
        copy.id = id;
        const EdgeIndex at = *paths.add_edge(index_map.at(ends.first), index_map.at(ends.second), std::move(copy));
        paths.edge_weight(at)->idx = at.value();
        (void)pathsegment_id_map.try_emplace(id, at, path::segment_id_at(paths));
    }
    // The new ids were drawn unused, so adding their entries keeps the maps in step (a
    // rebuild would give the same maps).
    for (auto& [key, sign] : plan.signs) (void)signs.insert(key, std::move(sign));

    LevelCopyDestinationState destinations;
    if (plan.destinations) {
        auto installed = install_level_copy_destinations(*this, std::move(*plan.destinations));
        // The plan checked every binding against this model; nothing here can fail.
        if (!installed) return std::unexpected(std::move(installed).error());
        destinations = std::move(*installed);
    }

    clone_level_auto_sign_message_overrides(plan.sign_key_map, plan.point_id_map, destinations.destination_id_map,
                                            destinations.group_id_map);
    clone_level_manual_sign_messages(plan.sign_key_map, plan.message_key_map, plan.point_id_map,
                                     destinations.destination_id_map, destinations.group_id_map);

    // New signs leave the sign message state out of date, so it is marked dirty, and an active
    // batch is told that it needs a refresh. A copy without signs leaves both alone.
    if (!plan.sign_key_map.empty()) {
        sign_msgs_state_dirty = true;
        if (is_signmsg_batch_active()) mark_signmsg_batch_refresh_needed();
    }
    return LevelCopyOutcome{std::move(destinations.changes), plan.level_key};
}

// Copies the automatic messages that carry a selection override and whose target point was copied,
// and passes over the rest. The copies are collected first and inserted after the walk, since
// inserting into `sign_messages` while iterating over its entries could invalidate what is being
// read.
void Model::clone_level_auto_sign_message_overrides(const LevelCopySignKeyMap& sign_key_map,
                                                    const LevelCopyPointIdMap& point_id_map,
                                                    const LevelCopyDestinationIdMap& destination_id_map,
                                                    const LevelCopyGroupIdMap& group_id_map) {
    const auto remap_ref = [&](const std::optional<DestinationNodeRef>& ref) -> std::optional<DestinationNodeRef> {
        if (!ref) return std::nullopt;
        return remap_destination_node_ref_for_level_copy(*ref, destination_id_map, group_id_map);
    };
    std::vector<SignMsgType> copies;
    for (const auto& [old_key, new_key] : sign_key_map) {
        for (const SignFaceRef& face : sign_messages.faces_of_sign(old_key)) {
            const SignFaceRef copy_face{new_key, face.face_idx};
            for (const auto& entry : sign_messages.entries_for_face(face)) {
                std::visit(lib_utils::overloaded{
                               [&](const sign_msg::SignMsgDirAuto& m) {
                                   auto tp = remapped_point(point_id_map, m.target_point);
                                   if (!m.manual_selected_override || !tp) return;
                                   // Steps with a copy are replaced and the others keep their id.
                                   // A route A, X, B with X on another level becomes A', X, B', so
                                   // it still passes through the real point there.
                                   std::vector<PathPointId> path = m.path.to_vector();
                                   for (PathPointId& step : path) {
                                       if (auto mapped = remapped_point(point_id_map, step)) step = *mapped;
                                   }
                                   copies.push_back(SignMsgType{sign_msg::SignMsgDirAuto{
                                       copy_face, *tp, m.distance, sign_msg::RoutePath(path), m.direction,
                                       remap_ref(m.destination_display_ref), m.selected, m.auto_selected,
                                       m.manual_selected_override, m.linked_override_active,
                                       remap_provenance(m.order_provenance, point_id_map)}});
                               },
                               [&](const sign_msg::SignMsgNavAuto& m) {
                                   auto tp = remapped_point(point_id_map, m.target_point);
                                   if (!m.manual_selected_override || !tp) return;
                                   copies.push_back(SignMsgType{sign_msg::SignMsgNavAuto{
                                       copy_face, *tp, m.distance, remap_ref(m.destination_display_ref), m.selected,
                                       m.auto_selected, m.manual_selected_override, m.linked_override_active,
                                       remap_provenance(m.order_provenance, point_id_map)}});
                               },
                               [&](const sign_msg::SignMsgIdAuto& m) {
                                   auto tp = remapped_point(point_id_map, m.target_point);
                                   if (!m.manual_selected_override || !tp) return;
                                   // This kind is copied whole, and only its face and target point
                                   // are rewritten.
                                   sign_msg::SignMsgIdAuto copy = m;
                                   copy.sfk = copy_face;
                                   copy.target_point = *tp;
                                   copies.push_back(SignMsgType{std::move(copy)});
                               },
                               [](const sign_msg::SignMsgManual&) {},
                           },
                           entry.message->kind);
            }
        }
    }
    // Each key is checked against `sign_messages` as it stands in that round, so the copies
    // inserted just before are covered without a separate set of drawn keys.
    for (SignMsgType& copy : copies) {
        const SignMsgKey key = fresh_key<SignMsgKey>([&](const SignMsgKey& k) { return sign_messages.contains(k); });
        (void)sign_messages.insert(key, std::move(copy));
    }
}

// Inserts the manual messages under the keys drawn during planning. The copied message orders were
// built with these keys, so drawing new ones here would break the link between an order and its
// messages.
void Model::clone_level_manual_sign_messages(const LevelCopySignKeyMap& sign_key_map,
                                             const LevelCopyMessageKeyMap& message_key_map,
                                             const LevelCopyPointIdMap& point_id_map,
                                             const LevelCopyDestinationIdMap& destination_id_map,
                                             const LevelCopyGroupIdMap& group_id_map) {
    std::vector<std::pair<SignMsgKey, SignMsgType>> copies;
    for (const auto& [old_key, new_key] : message_key_map) {
        const SignMsgType* message = sign_messages.find(old_key);
        const auto* manual = message ? message->get_if<sign_msg::SignMsgManual>() : nullptr;
        if (manual == nullptr) continue;
        const auto sign = sign_key_map.find(manual->sfk.sign);
        if (sign == sign_key_map.end()) continue;
        sign_msg::SignMsgManual copy = *manual;
        copy.sfk = SignFaceRef{sign->second, manual->sfk.face_idx};
        // A target point without a copy keeps its original id, and the message is still copied.
        // The automatic messages differ here: they are dropped in that case.
        if (copy.target_point) {
            if (auto mapped = remapped_point(point_id_map, *copy.target_point)) copy.target_point = *mapped;
        }
        if (copy.source) copy.source = remap_destination_node_ref_for_level_copy(*copy.source, destination_id_map, group_id_map);
        copies.emplace_back(new_key, SignMsgType{std::move(copy)});
    }
    for (auto& [key, copy] : copies) (void)sign_messages.insert(key, std::move(copy));
}

}  // namespace lib_model::model
