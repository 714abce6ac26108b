#pragma once
// `GenerationContext`: what the sign-message planning of one unchanged model computes
// once and shares between decision points, signs and faces: the route-choice context
// (membership index, signing limits, search memory), each destination's priority
// weight, the planner's group contexts, the signs standing at each path point, and the
// users' display overrides of the current messages by (face, target, direction).
//
// A generation run builds one for the whole run; single calls (the inspection overlays)
// build one for the call. Everything is built on first use from the model as it is
// then; the model must not change while the context lives. Every order the context
// hands out is by key (signs at a point ascending by sign key; overrides the first met
// in ascending message key), so no result depends on hash-map order. Not for use from
// two threads at once.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "lib_model/keys.hpp"
#include "lib_model/messaging/destination/planner.hpp"
#include "lib_model/routing/route_choices.hpp"
#include "lib_model/sign/sign_type/enums.hpp"
#include "lib_model/sign_face_ref.hpp"

namespace lib_model::model {
struct Model;
}

namespace lib_model::model::sign_messages {

using sign::sign_type::enums::Direction;

class GenerationContext {
public:
    explicit GenerationContext(const Model& model);
    GenerationContext(const GenerationContext&) = delete;
    GenerationContext& operator=(const GenerationContext&) = delete;

    const Model& model() const { return model_; }
    routing::RouteChoiceContext& routes() { return routes_; }
    const dest_dict::model::MembershipIndex& memberships() { return routes_.memberships(); }
    // 1 / the length unit's metres per unit: metres to model units.
    float units_per_metre() const { return units_per_metre_; }

    // The destination's priority weight: its weight (1.0 without a record), raised to
    // the weight of each of its active groups that is larger.
    float effective_destination_priority_weight(const DestinationId& destination);

    // The group contexts every planner of this context shares.
    const std::shared_ptr<const messaging::destination::PlannerGroups>& planner_groups();

    // The keys of the signs standing at the point, ascending.
    std::span<const SignKey> sign_keys_for_pathpoint(const PathPointId& point);

    // The override of the first automatic message of `face` (in key order) with an
    // override that stands for the route to `target`: a direction message with
    // `direction`, or, when `direction` is absent, a navigation or identification one.
    std::optional<bool> inherited_override(const SignFaceRef& face, const PathPointId& target,
                                           std::optional<Direction> direction);
    // Whether a face of the sign can inherit any override at all (false: none of the
    // current messages carries one, or the sign's are dropped).
    bool may_inherit_overrides(const SignKey& sign);

    // A run that removes the manual messages of the faces it regenerates: capacities do
    // not count them (the faces are planned as if they were already gone).
    void set_manual_messages_removed(bool removed) { manual_messages_removed_ = removed; }
    bool manual_messages_removed() const { return manual_messages_removed_; }
    // The sign's faces are regenerated without their users' display overrides: no
    // override is inherited for them.
    void drop_overrides_of(const SignKey& sign) { overrides_dropped_.push_back(sign); }
    void drop_all_overrides() { all_overrides_dropped_ = true; }

private:
    struct OverrideKey {
        SignFaceRef face;
        PathPointId target;
        std::optional<Direction> direction;
        bool operator==(const OverrideKey&) const = default;
    };
    struct OverrideKeyHash {
        std::size_t operator()(const OverrideKey& key) const noexcept;
    };

    // The overrides of the current messages by (face, target, direction), built on
    // first use.
    const std::unordered_map<OverrideKey, bool, OverrideKeyHash>& overrides();

    const Model& model_;
    routing::RouteChoiceContext routes_;
    float units_per_metre_;
    std::unordered_map<DestinationId, float> priority_weights_;
    std::shared_ptr<const messaging::destination::PlannerGroups> planner_groups_;
    std::optional<std::unordered_map<PathPointId, std::vector<SignKey>>> signs_by_point_;
    std::optional<std::unordered_map<OverrideKey, bool, OverrideKeyHash>> overrides_;
    bool manual_messages_removed_ = false;
    bool all_overrides_dropped_ = false;
    std::vector<SignKey> overrides_dropped_;
};

}  // namespace lib_model::model::sign_messages
