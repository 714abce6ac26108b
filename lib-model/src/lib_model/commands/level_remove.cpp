// Deleting a level with everything on it and putting it back exactly, and the two
// follow-up steps the level commands share.
//
// Exact restore. The graph gives a vacated slot back to the next addition, the most
// recently vacated first; a level deletion vacates its points in ascending node index,
// each after its segments in ascending edge index. The restore adds the points in the
// reverse of that order and then the segments in the reverse of theirs, so each element
// takes its former slot again and the stored form comes back as it was.

#include <algorithm>
#include <set>

#include "lib_model/bus/msg.hpp"
#include "lib_model/commands/level.hpp"
#include "lib_model/commands/sign.hpp"
#include "lib_model/commands/signmsg_refresh.hpp"
#include "lib_model/generation/sign_message_generation.hpp"
#include "lib_model/model/model.hpp"

namespace lib_model::commands::level {

using messenger::Msg;

namespace {

// Order in which a deletion vacates the data's segments: per point in ascending node
// index, its segments in ascending edge index.
std::vector<const LevelSegmentData*> vacating_order(const LevelRemoveData& data) {
    std::vector<const ::lib_model::path::PathPoint*> points;
    for (const auto& point : data.pathpoints) points.push_back(&point);
    std::ranges::sort(points, {}, &::lib_model::path::PathPoint::idx);
    std::vector<const LevelSegmentData*> segments;
    for (const auto& segment : data.pathsegments) segments.push_back(&segment);
    std::ranges::sort(segments, {}, [](const LevelSegmentData* s) { return s->segment.idx; });

    std::vector<const LevelSegmentData*> order;
    std::set<const LevelSegmentData*> taken;
    for (const ::lib_model::path::PathPoint* point : points) {
        for (const LevelSegmentData* segment : segments) {
            if (taken.contains(segment)) continue;
            if (segment->first != point->id && segment->second != point->id) continue;
            taken.insert(segment);
            order.push_back(segment);
        }
    }
    return order;
}

}  // namespace

lib_utils::Result<LevelRemoveData> capture_level_remove_data(const ModelHandle& model, const LevelKey& key) {
    const auto project = model.read();
    const Level* level = project->levels.find(key);
    if (level == nullptr) return lib_utils::fail("Level not found");
    LevelRemoveData data{*level, {}, {}, {}};
    std::set<PathPointId> on_level;
    for (const auto& node : project->paths.nodes()) {
        if (node.weight.level_key != key) continue;
        data.pathpoints.push_back(node.weight);
        on_level.insert(node.weight.id);
    }
    for (const auto& edge : project->paths.edges()) {
        const ::lib_model::path::PathPoint* first = project->paths.node_weight(edge.first);
        const ::lib_model::path::PathPoint* second = project->paths.node_weight(edge.second);
        if (first == nullptr || second == nullptr) continue;
        if (!on_level.contains(first->id) && !on_level.contains(second->id)) continue;
        data.pathsegments.push_back(LevelSegmentData{edge.weight, first->id, second->id});
    }
    for (const SignKey& sign_key : project->sign_keys_for_level(key)) {
        const ::lib_model::sign::Sign* sign = project->signs.get(sign_key);
        if (sign == nullptr) continue;
        LevelSignData sign_data{*sign, {}};
        for (const ::lib_model::sign::SignFace& face : sign->faces) {
            for (const auto& entry : project->sign_messages.entries_for_face(SignFaceRef{sign_key, face.face_idx})) {
                sign_data.messages.emplace_back(entry.key, *entry.message);
            }
        }
        data.signs.emplace_back(sign_key, std::move(sign_data));
    }
    return data;
}

lib_utils::Result<LevelRemoveData> apply_level_remove(const ModelHandle& model, const LevelKey& key) {
    auto data = capture_level_remove_data(model, key);
    if (!data) return data;
    {
        const auto project = model.write();
        if (project->levels.size() == 1) {
            return lib_utils::fail(
                "At least one level is required in the model. This level is the last one and can't be deleted.");
        }
        if (auto removed = project->level_remove(key); !removed) return std::unexpected(std::move(removed.error()));
    }
    model.read()->messenger.announce(Msg{Msg::LevelDeleted{key}});
    return data;
}

lib_utils::Status apply_level_restore(const ModelHandle& model, const LevelKey& key, const LevelRemoveData& data) {
    model.write()->levels.insert_with_key(key, data.level);
    model.read()->messenger.announce(Msg{Msg::LevelCreated{key}});
    {
        const auto project = model.write();
        std::vector<const ::lib_model::path::PathPoint*> points;
        for (const auto& point : data.pathpoints) points.push_back(&point);
        std::ranges::sort(points, std::ranges::greater{}, &::lib_model::path::PathPoint::idx);
        for (const ::lib_model::path::PathPoint* point : points) {
            if (auto added = project->add_pathpoint(*point); !added) return std::unexpected(std::move(added.error()));
        }
        const std::vector<const LevelSegmentData*> order = vacating_order(data);
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            const LevelSegmentData& s = **it;
            // A segment to another level comes back only when its far end exists again.
            if (!project->pathpoint_index_by_id(s.first) || !project->pathpoint_index_by_id(s.second)) continue;
            if (auto added = project->add_pathsegment_with_data(s.first, s.second, s.segment); !added) {
                return std::unexpected(std::move(added.error()));
            }
        }
    }
    for (const auto& [sign_key, sign_data] : data.signs) {
        if (auto s = sign::restore_sign_with_msgs(model, sign_key, sign_data.sign, sign_data.messages); !s) return s;
    }
    return {};
}

void refresh_level_pathnet_sign_messages(const ModelHandle& model, const UserSettings& user_settings) {
    request_all_signs_refresh(model, user_settings);
    const auto project = model.read();
    {
        const auto batch = project->signmsg_batch.write();
        if (batch->depth > 0) {
            batch->text_source_updated = true;
            return;
        }
    }
    project->messenger.announce(Msg{Msg::SignMsgTextSourceUpdated{}});
}

}  // namespace lib_model::commands::level
