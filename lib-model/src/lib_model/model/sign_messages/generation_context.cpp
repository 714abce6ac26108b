/*
 * Answers the repeated lookups of a planning run from tables filled on first request. Weights are
 * cached one destination at a time, while the signs by point and the display overrides are each
 * collected in one pass over the model. Nothing refreshes a filled table, so a later change to the
 * model would not show. Dropped overrides are checked on each query and not built into the table,
 * so they can be declared before or after it is filled.
 */
#include "lib_model/model/sign_messages/generation_context.hpp"

#include <algorithm>
#include <functional>

#include "lib_model/model/model.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_model::model::sign_messages {

using sign_msg::SignMsgDirAuto;
using sign_msg::SignMsgIdAuto;
using sign_msg::SignMsgManual;
using sign_msg::SignMsgNavAuto;

// Inverts metres per unit: a unit of 0.5 metres gives 2 units per metre.
GenerationContext::GenerationContext(const Model& model)
    : model_(model), routes_(model), units_per_metre_(1.0f / units::meters_per_unit(model.length_unit)) {}

// Follows the same rule as the batch function in effective_weight.cpp, but reads the groups from
// the membership index and remembers the answer. With own weight 3 and active groups of 2 and 7
// the result is 7.
float GenerationContext::effective_destination_priority_weight(const DestinationId& destination) {
    if (const auto it = priority_weights_.find(destination); it != priority_weights_.end()) return it->second;
    const auto& dictionary = model_.destination_dictionary;
    const auto* record = dictionary.find_destination(destination);
    float weight = record == nullptr ? 1.0f : static_cast<float>(record->weight);
    for (const DestinationGroupId& group_id : memberships().group_ids_for_destination(destination)) {
        const auto* group = dictionary.find_group(group_id);
        if (group == nullptr || !group->is_active) continue;
        const auto group_weight = static_cast<float>(group->weight);
        if (group_weight > weight) weight = group_weight;
    }
    priority_weights_.emplace(destination, weight);
    return weight;
}

// Built once; callers get the same shared object, which a holder of a copied pointer can keep
// beyond this context.
const std::shared_ptr<const messaging::destination::PlannerGroups>& GenerationContext::planner_groups() {
    if (!planner_groups_) {
        planner_groups_ = messaging::destination::PlannerGroups::build(model_.destination_dictionary, units_per_metre_);
    }
    return planner_groups_;
}

// The span points into the stored table, so it must not be used after the context is gone. A point
// without signs gives an empty span and adds no entry.
std::span<const SignKey> GenerationContext::sign_keys_for_pathpoint(const PathPointId& point) {
    if (!signs_by_point_) {
        auto& by_point = signs_by_point_.emplace();
        for (const auto& [key, sign] : model_.signs) by_point[sign.dp_idx].push_back(key);
        // The sort makes the order independent of the order in which the model's signs are walked.
        for (auto& [id, keys] : by_point) std::sort(keys.begin(), keys.end());
    }
    const auto it = signs_by_point_->find(point);
    if (it == signs_by_point_->end()) return {};
    return it->second;
}

std::size_t GenerationContext::OverrideKeyHash::operator()(const OverrideKey& key) const noexcept {
    std::size_t h = std::hash<SignFaceRef>{}(key.face);
    h ^= std::hash<PathPointId>{}(key.target) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    // Shifted by one so that an absent direction (0) hashes differently from the enumerator with
    // value 0 (1).
    const std::size_t d = key.direction ? static_cast<std::size_t>(*key.direction) + 1 : 0;
    return h ^ (d * 0xC2B2AE3D27D4EB4Full);
}

// Tests the drops first, so a dropped sign does not cause the override table to be built. True
// means only that some message has an override, not that this sign's faces do.
bool GenerationContext::may_inherit_overrides(const SignKey& sign) {
    if (all_overrides_dropped_ ||
        std::find(overrides_dropped_.begin(), overrides_dropped_.end(), sign) != overrides_dropped_.end()) {
        return false;
    }
    return !overrides().empty();
}

const std::unordered_map<GenerationContext::OverrideKey, bool, GenerationContext::OverrideKeyHash>&
GenerationContext::overrides() {
    if (!overrides_) {
        auto& overrides = overrides_.emplace();
        // Ascending keys: the first message with an override keeps its place.
        for (const auto& [key, message] : model_.sign_messages) {
            // Direction messages are stored under their direction and the other automatic ones
            // under none, so the two sorts never answer for each other. Manual messages add
            // nothing.
            std::visit(lib_utils::overloaded{
                           [&](const SignMsgDirAuto& m) {
                               if (m.manual_selected_override) {
                                   // `try_emplace` leaves an existing entry alone; plain
                                   // assignment would let the last message win.
                                   overrides.try_emplace({m.sfk, m.tp_idx, m.direction}, *m.manual_selected_override);
                               }
                           },
                           [&](const SignMsgManual&) {},
                           [&](const auto& m) {
                               if (m.manual_selected_override) {
                                   overrides.try_emplace({m.sfk, m.tp_idx, std::nullopt}, *m.manual_selected_override);
                               }
                           },
                       },
                       message.kind);
        }
    }
    return *overrides_;
}

// An absent result means nothing is inherited, while false is an override in its own right, so
// callers must not treat the two alike. The lookup needs face, target and direction all to match.
std::optional<bool> GenerationContext::inherited_override(const SignFaceRef& face, const PathPointId& target,
                                                          std::optional<Direction> direction) {
    if (all_overrides_dropped_ ||
        std::find(overrides_dropped_.begin(), overrides_dropped_.end(), face.sign) != overrides_dropped_.end()) {
        return std::nullopt;
    }
    const auto& overrides = this->overrides();
    const auto it = overrides.find({face, target, direction});
    if (it == overrides.end()) return std::nullopt;
    return it->second;
}

}  // namespace lib_model::model::sign_messages
