#pragma once
// `GenerationContext`: what the sign-message planning of one unchanged model computes
// once and shares between decision points, signs and faces: the route-choice context
// (membership index, signing limits, search memory), each destination's priority
// weight, the planner's group contexts, the signs standing at each path point, and the
// users' display overrides of the current messages by (face, target, direction). What
// depends on the destination dictionary alone (the membership index, the groups of the
// membership rows, the planner's group contexts) comes from the model's kept
// dictionary facts (lib_model/generation/dictionary_facts.hpp), fetched on first use.
//
// Run-wide numbers: destinations get small numbers on first use (their priority weight
// and groups kept by number), the groups named in the membership rows are numbered in
// ascending id order (so sorting by number sorts by id), and each target point met is
// kept with its destination. The numbers stay inside planning: results carry ids.
//
// A generation run builds one for the whole run; single calls (the inspection overlays)
// build one for the call. Plans come traced unless the context is told that they only
// become messages (`set_plan_detail(PlanDetail::MessagesOnly)`, what staging sets on
// the contexts it makes): then they carry no traces and no covered destination lists
// (lib_model/planner/destination/planner.hpp), and everything else is the same. Everything is built on first use from the model as it is
// then; the model must not change while the context lives. Every order the context
// hands out is by key (signs at a point ascending by sign key; overrides the first met
// in ascending message key), so no result depends on hash-map order. Not for use from
// two threads at once.

#include <array>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "lib_model/generation/dictionary_facts.hpp"
#include "lib_model/generation/kept_route_candidates.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/planner/destination/planner.hpp"
#include "lib_model/planner/id_index.hpp"
#include "lib_model/routing/route_choices.hpp"
#include "lib_model/sign/sign_type/enums.hpp"
#include "lib_model/sign/sign_face_ref.hpp"
#include "lib_utils/error.hpp"

namespace lib_model::model {
struct Model;
}

namespace lib_model::model::sign_messages {

using sign::sign_type::enums::Direction;

class GenerationContext {
public:
    explicit GenerationContext(const Model& model);
    // With `kept`, the route search takes the level graphs kept there when they still
    // hold and keeps its own there when the context ends (lib_model/routing/route_choices.hpp).
    GenerationContext(const Model& model, const routing::KeptLevelGraphs* kept);
    GenerationContext(const GenerationContext&) = delete;
    GenerationContext& operator=(const GenerationContext&) = delete;

    const Model& model() const { return model_; }
    routing::RouteChoiceContext& routes() { return routes_; }
    // With `kept`, `route_candidates_for_dp` hands out the candidates kept there and
    // keeps those it makes (lib_model/generation/kept_route_candidates.hpp).
    void keep_route_candidates_in(const KeptRouteCandidates* kept) { kept_candidates_ = kept; }
    // The sorted, filtered route candidates of the decision point at `point`
    // (`routes().available_route_choice_candidates_for_dp`), through the kept ones when
    // the context was given them; the same errors.
    [[nodiscard]] lib_utils::Result<RouteCandidateList> route_candidates_for_dp(graph::NodeIndex point);
    const dest_dict::model::MembershipIndex& memberships() { return routes_.memberships(); }
    // 1 / the length unit's metres per unit: metres to model units.
    float units_per_metre() const { return units_per_metre_; }

    // The destination's priority weight: its weight (1.0 without a record), raised to
    // the weight of each of its active groups that is larger.
    float effective_destination_priority_weight(const DestinationId& destination);

    // --- Run-wide numbers ----------------------------------------------------------------
    static constexpr std::uint32_t kNoNumber = messaging::IdIndex<DestinationId>::kNone;

    // The destination's number (given on first use).
    std::uint32_t destination_number(const DestinationId& destination);
    // The numbers of the destination's groups, in the order of
    // `MembershipIndex::group_ids_for_destination` (repeats kept).
    std::span<const std::uint32_t> destination_group_numbers(std::uint32_t number) const {
        return std::span<const std::uint32_t>(destination_groups_)
            .subspan(destination_group_starts_[number],
                     destination_group_starts_[number + 1] - destination_group_starts_[number]);
    }
    // The group numbered `number`: groups are numbered in ascending id order.
    const DestinationGroupId& group_id(std::uint32_t number) const { return facts_->membership_groups[number]; }
    // The number of groups named in the membership rows.
    std::size_t group_count();

    // A target point as route candidates need it: its destination, with its number and
    // priority weight.
    struct TargetFacts {
        std::optional<DestinationId> destination;
        std::uint32_t destination_number = kNoNumber;
        float priority_weight = 0.0f;
    };
    // The facts of the point (kept from the first call, at an address that stays valid
    // while the context lives); the point look-up's error when the model has no such
    // point.
    [[nodiscard]] lib_utils::Result<const TargetFacts*> target_facts(const PathPointId& point);

    // The group contexts every planner of this context shares.
    const std::shared_ptr<const messaging::destination::PlannerGroups>& planner_groups();

    // The keys of the signs standing at the point, ascending.
    std::span<const SignKey> sign_keys_for_pathpoint(const PathPointId& point);

    // The override of the first automatic message of `face` (in key order) with an
    // override that stands for the route to `target`: a direction message with
    // `direction`, or, when `direction` is absent, a navigation or identification one.
    std::optional<bool> inherited_override(const SignFaceRef& face, const PathPointId& target,
                                           std::optional<Direction> direction);
    // One user's display override of a current automatic message of a face: the route
    // it stands for (`direction` absent for a navigation or identification message).
    struct FaceOverride {
        PathPointId target;
        std::optional<Direction> direction;
        bool value = false;
    };
    // The overrides the face can inherit, ascending by (target, direction): empty when
    // none of its current messages carries one or its sign's are dropped. The lists of
    // the last `kListedFaces` faces asked about are kept (a face's planning asks for its
    // list again and again, a few signs planned together for their faces in turn): the
    // span is valid until that many other faces have been asked about.
    static constexpr std::size_t kListedFaces = 8;
    std::span<const FaceOverride> face_overrides(const SignFaceRef& face);

    // The shown manual messages among the current messages of `face` (0 in a run that
    // removes them). The last face's count is kept: a face's capacity steps ask for it
    // one after the other.
    std::size_t selected_manual_count(const SignFaceRef& face);

    // A run that removes the manual messages of the faces it regenerates: capacities do
    // not count them (the faces are planned as if they were already gone).
    void set_manual_messages_removed(bool removed) { manual_messages_removed_ = removed; }
    bool manual_messages_removed() const { return manual_messages_removed_; }
    // The sign's faces are regenerated without their users' display overrides: no
    // override is inherited for them.
    void drop_overrides_of(const SignKey& sign) { overrides_dropped_.push_back(sign); }
    void drop_all_overrides() { all_overrides_dropped_ = true; }

    // What the plans of this context hold beside their messages.
    messaging::destination::PlanDetail plan_detail() const { return plan_detail_; }
    void set_plan_detail(messaging::destination::PlanDetail detail) { plan_detail_ = detail; }

private:
    // The overrides of the face's current messages (found through the map's face index).
    void list_face_overrides(const SignFaceRef& face, std::vector<FaceOverride>& entries) const;
    bool overrides_dropped_for(const SignKey& sign) const;
    const DictionaryFacts& dictionary_facts();

    const Model& model_;
    routing::RouteChoiceContext routes_;
    const KeptRouteCandidates* kept_candidates_ = nullptr;
    float units_per_metre_;
    messaging::IdIndex<DestinationId> destinations_;
    std::vector<float> destination_weights_;
    std::vector<std::uint32_t> destination_group_starts_{0};
    std::vector<std::uint32_t> destination_groups_;
    std::shared_ptr<const DictionaryFacts> facts_;  // fetched on first use
    messaging::IdIndex<PathPointId> targets_;
    std::deque<TargetFacts> target_facts_;  // by target number; stays in place as it grows
    // The overrides of the last faces asked about (see `face_overrides`), each listed
    // when first asked: a face's messages are read once for all its planning, and a
    // whole project's faces do not pile up in a list of their own.
    struct ListedOverrides {
        std::optional<SignFaceRef> face;  // none while the slot is unused
        std::vector<FaceOverride> entries;
    };
    std::array<ListedOverrides, kListedFaces> listed_overrides_;
    std::size_t faces_listed_ = 0;  // the slot to reuse next is this one modulo kListedFaces
    std::optional<SignFaceRef> counted_face_;  // the last face `selected_manual_count` counted
    std::size_t counted_manual_ = 0;
    bool manual_messages_removed_ = false;
    bool all_overrides_dropped_ = false;
    messaging::destination::PlanDetail plan_detail_ = messaging::destination::PlanDetail::Traced;
    std::vector<SignKey> overrides_dropped_;
};

}  // namespace lib_model::model::sign_messages
