/*
 * Serves the lookups that message generation repeats for one model, keeping answers so that later
 * calls are cheap. Dictionary facts are fetched on first need and then shared by the route search,
 * the destination weights and the planner groups. Destinations and target points are numbered as
 * they are first met, and their data sits in arrays indexed by those numbers, so index and arrays
 * must grow together. Manual message counts and selection overrides are kept per sign face, with
 * flags that suppress them checked before anything kept is used.
 */
#include "lib_model/generation/generation_context.hpp"

#include <algorithm>
#include <functional>
#include <tuple>

#include "lib_model/model/model.hpp"
#include "lib_model/model/path_network.hpp"
#include "lib_model/sign_msg/queries.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_model::model::sign_messages {

using sign_msg::SignMsgDirAuto;
using sign_msg::SignMsgIdAuto;
using sign_msg::SignMsgManual;
using sign_msg::SignMsgNavAuto;

GenerationContext::GenerationContext(const Model& model) : GenerationContext(model, nullptr) {}

GenerationContext::GenerationContext(const Model& model, const routing::KeptLevelGraphs* kept)
    : model_(model),
      routes_(
          model,
          [this] {
              // This call fills facts_, which the next line relies on. The returned pointer
              // addresses only the memberships but shares ownership of the whole facts, so they
              // outlive any holder of it.
              const auto& facts = dictionary_facts();
              return std::shared_ptr<const dest_dict::model::MembershipIndex>(facts_, &facts.memberships);
          },
          kept),
      units_per_metre_(facts_units_per_metre(model.length_unit)) {}

const DictionaryFacts& GenerationContext::dictionary_facts() {
    // Once set, the facts are returned without comparing the dictionary's revision again, so all
    // answers drawn from them agree with one another.
    if (!facts_) {
        facts_ = model_.dictionary_facts->facts(model_.destination_dictionary, model_.destination_dictionary_revision(),
                                                units_per_metre_);
    }
    return *facts_;
}

lib_utils::Result<RouteCandidateList> GenerationContext::route_candidates_for_dp(graph::NodeIndex point) {
    // With a keeper set, the request goes through it, and it is handed routes_ to work with.
    // Otherwise the candidates are computed anew on each call, and a failure is passed on
    // unchanged.
    if (kept_candidates_ != nullptr) return kept_candidates_->candidates(model_, routes_, point);
    auto made = routes_.available_route_choice_candidates_for_dp(point);
    if (!made) return std::unexpected(std::move(made).error());
    return std::make_shared<const std::vector<routing::RouteChoiceCandidate>>(std::move(*made));
}

float GenerationContext::effective_destination_priority_weight(const DestinationId& destination) {
    // Numbering the destination comes first because it appends the weight for one not met before.
    return destination_weights_[destination_number(destination)];
}

std::size_t GenerationContext::group_count() { return dictionary_facts().membership_groups.size(); }

std::uint32_t GenerationContext::destination_number(const DestinationId& destination) {
    if (const std::uint32_t known = destinations_.find(destination); known != kNoNumber) return known;
    const DictionaryFacts& facts = dictionary_facts();
    for (const DestinationGroupId& group_id : memberships().group_ids_for_destination(destination)) {
        destination_groups_.push_back(facts.membership_group_number(group_id));
    }
    // Groups of all destinations lie end to end in one array, and this records where the current
    // ones stop and the next begin. Destinations with 2 and then 3 groups add 2 and 5 to the
    // starting offset.
    destination_group_starts_.push_back(static_cast<std::uint32_t>(destination_groups_.size()));
    destination_weights_.push_back(facts.effective_priority_weight(destination));
    // Inserted last, once its groups and weight are stored, so a number found in the index has its
    // data in place.
    return destinations_.insert(destination);
}

lib_utils::Result<const GenerationContext::TargetFacts*> GenerationContext::target_facts(const PathPointId& point) {
    if (const std::uint32_t known = targets_.find(point); known != kNoNumber) return &target_facts_[known];
    const auto found = path_network::pathpoint_by_id(model_.paths, model_.pathpoint_id_map, point);
    // A failed lookup returns before anything is stored, so an unknown point takes no number.
    if (!found) return std::unexpected(found.error());
    TargetFacts facts;
    facts.destination = (*found)->destination_id;
    if (facts.destination) {
        facts.destination_number = destination_number(*facts.destination);
        // The weight can be read directly, as the line above has made sure that its slot exists.
        facts.priority_weight = destination_weights_[facts.destination_number];
    }
    targets_.insert(point);
    target_facts_.push_back(std::move(facts));
    return &target_facts_.back();
}

const std::shared_ptr<const messaging::destination::PlannerGroups>& GenerationContext::planner_groups() {
    return dictionary_facts().planner_groups;
}

std::span<const SignKey> GenerationContext::sign_keys_for_pathpoint(const PathPointId& point) {
    return model_.signs.keys_at_point(point);
}

bool GenerationContext::overrides_dropped_for(const SignKey& sign) const {
    return all_overrides_dropped_ ||
           std::find(overrides_dropped_.begin(), overrides_dropped_.end(), sign) != overrides_dropped_.end();
}

void GenerationContext::list_face_overrides(const SignFaceRef& face, std::vector<FaceOverride>& entries) const {
    entries.clear();
    // Ascending message keys (the face index's order): after a stable sort the first
    // message with an override of a route comes first and keeps its place.
    for (const auto& entry : model_.sign_messages.entries_for_face(face)) {
        std::visit(lib_utils::overloaded{
                       [&](const SignMsgDirAuto& m) {
                           if (m.manual_selected_override) {
                               entries.push_back({m.target_point, m.direction, *m.manual_selected_override});
                           }
                       },
                       [&](const SignMsgManual&) {},
                       [&](const auto& m) {
                           if (m.manual_selected_override) {
                               // These messages carry no direction, so their entry forms a route
                               // of its own, apart from directed entries for the same target.
                               entries.push_back({m.target_point, std::nullopt, *m.manual_selected_override});
                           }
                       },
                   },
                   entry.message->kind);
    }
    const auto route = [](const FaceOverride& e) { return std::tie(e.target, e.direction); };
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const FaceOverride& a, const FaceOverride& b) { return route(a) < route(b); });
    // unique removes only neighbours, hence the sort by the same route key. If two messages for
    // one target and direction hold true and then false, true stays.
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [&](const FaceOverride& a, const FaceOverride& b) { return route(a) == route(b); }),
                  entries.end());
}

std::size_t GenerationContext::selected_manual_count(const SignFaceRef& face) {
    // Tested before the kept count, so a count taken earlier cannot show through once manual
    // messages are removed.
    if (manual_messages_removed_) return 0;
    // Only the last face is remembered, which pays off when calls for one face come in a row.
    if (!counted_face_ || !(*counted_face_ == face)) {
        counted_manual_ = sign_msg::selected_manual_message_count_for_signface(model_.sign_messages, face);
        counted_face_ = face;
    }
    return counted_manual_;
}

std::span<const GenerationContext::FaceOverride> GenerationContext::face_overrides(const SignFaceRef& face) {
    if (overrides_dropped_for(face.sign)) return {};
    for (const ListedOverrides& listed : listed_overrides_) {
        if (listed.face == face) return listed.entries;
    }
    // Slots are refilled in turn, whichever was used last. A returned span points into its slot,
    // so it holds only until enough other faces have been listed for that slot to come round
    // again.
    ListedOverrides& listed = listed_overrides_[faces_listed_++ % kListedFaces];
    listed.face = face;
    list_face_overrides(face, listed.entries);
    return listed.entries;
}

// None means that no override is recorded, which differs from a recorded false. A call without a
// direction matches only entries without one, and at most one entry can match because the list
// holds each route once.
std::optional<bool> GenerationContext::inherited_override(const SignFaceRef& face, const PathPointId& target,
                                                          std::optional<Direction> direction) {
    for (const FaceOverride& entry : face_overrides(face)) {
        if (entry.target == target && entry.direction == direction) return entry.value;
    }
    return std::nullopt;
}

}  // namespace lib_model::model::sign_messages
