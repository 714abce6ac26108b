// Deleting a level with everything on it and putting it back exactly, and the two
// follow-up steps the level commands share.
//
// Exact restore. The graph gives a vacated slot back to the next addition, the most
// recently vacated first; a level deletion vacates its points in ascending node index,
// each after its segments in ascending edge index. The restore adds the points, then the
// segments, in the order the graph's reuse queue holds their former slots (the reverse
// of the order they were vacated in), so each element takes its former slot again, the
// queue is as before the deletion and the stored form comes back as it was.

#include <algorithm>
#include <set>
#include <unordered_map>

#include "lib_model/bus/msg.hpp"
#include "lib_model/commands/level.hpp"
#include "lib_model/commands/sign.hpp"
#include "lib_model/commands/signmsg_refresh.hpp"
#include "lib_model/generation/sign_message_generation.hpp"
#include "lib_model/model/model.hpp"

namespace lib_model::commands::level {

using messenger::Msg;

namespace {

constexpr std::string_view kLastLevel =
    "At least one level is required in the model. This level is the last one and can't be deleted.";

template <class Index>
std::vector<std::uint32_t> slots_of(const std::vector<Index>& indices) {
    std::vector<std::uint32_t> slots;
    slots.reserve(indices.size());
    for (const Index& index : indices) slots.push_back(index.value());
    return slots;
}

}  // namespace

std::vector<std::size_t> slot_reuse_order(const std::vector<std::uint32_t>& slots,
                                          const std::vector<std::uint32_t>& vacant) {
    std::unordered_map<std::uint32_t, std::size_t> rank;
    for (std::size_t i = 0; i < vacant.size(); ++i) rank.emplace(vacant[i], i);
    const auto key = [&](std::size_t i) {
        const auto it = rank.find(slots[i]);
        if (it != rank.end()) return std::pair{std::size_t{0}, it->second};
        return std::pair{std::size_t{1}, std::size_t{slots[i]}};
    };
    std::vector<std::size_t> order(slots.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::ranges::stable_sort(order, {}, key);
    return order;
}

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

lib_utils::Status check_level_remove(const ModelHandle& model, const LevelKey& key) {
    const auto project = model.read();
    if (project->levels.find(key) == nullptr) return lib_utils::fail("Level not found");
    if (project->levels.size() == 1) return lib_utils::fail("{}", kLastLevel);
    return {};
}

lib_utils::Result<LevelRemoveData> apply_level_remove(const ModelHandle& model, const LevelKey& key) {
    auto data = capture_level_remove_data(model, key);
    if (!data) return data;
    {
        const auto project = model.write();
        if (project->levels.size() == 1) return lib_utils::fail("{}", kLastLevel);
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
        std::vector<std::uint32_t> point_slots;
        for (const auto& point : data.pathpoints) point_slots.push_back(point.idx);
        for (const std::size_t i : slot_reuse_order(point_slots, slots_of(project->paths.vacant_nodes()))) {
            if (auto added = project->add_pathpoint(data.pathpoints[i]); !added) {
                return std::unexpected(std::move(added.error()));
            }
        }
        std::vector<std::uint32_t> segment_slots;
        for (const auto& s : data.pathsegments) segment_slots.push_back(s.segment.idx);
        for (const std::size_t i : slot_reuse_order(segment_slots, slots_of(project->paths.vacant_edges()))) {
            const LevelSegmentData& s = data.pathsegments[i];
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
    request_all_signs_refresh_at_once(model, user_settings);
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
