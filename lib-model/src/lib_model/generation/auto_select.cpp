/*
 * Fits planned messages into a sign's capacity, then lets overrides change which of them show.
 * Both steps work in place on a plan's two lists, `messages` and `overflow_messages`: entries are
 * gathered, sorted by the capacity orders and dealt back out, after which the counts and overflow
 * targets are rewritten. The override step resets the selection flags, runs once per face and, for
 * a fingerpost, once more over all arms together, starting from what the face pass left. It takes
 * the current list sizes as its slots, so a capacity limit has to be applied before it to be
 * respected.
 */
#include "lib_model/generation/auto_select.hpp"

#include <algorithm>
#include <numeric>
#include <set>
#include <span>

#include "lib_model/model/model.hpp"
#include "lib_model/generation/generation_context.hpp"
#include "lib_model/generation/resolve_routes.hpp"
#include "lib_model/sign_msg/queries.hpp"
#include "lib_utils/float_order.hpp"

namespace lib_model::model::sign_messages {

namespace {

using lib_utils::float_total_cmp;
using messaging::AggregationReason;
using messaging::CapacityCutoff;
using messaging::RouteAggregationTrace;
using messaging::RouteAggregationTraceDetail;
using messaging::TraceStage;
using sign::sign_type::FaceConfiguration;

// Forced on first, then no override, then forced off.
int override_rank(const std::optional<bool>& override_value) {
    if (!override_value) return 1;
    return *override_value ? 0 : 2;
}

using FaceOverrides = std::span<const GenerationContext::FaceOverride>;

// The override `message` inherits from its face's `overrides`. The representative leaf
// is one of the message's covered targets, so a message covering none of the targets
// with an override inherits none and its leaf is not looked up.
// The plan's leaves indexed by target: the caller's index, or one built on first use.
class PlanLeaves {
public:
    // Neither the plan nor `given` is owned, so both must outlive this object. A null `given`
    // means the index is built from the plan's own leaves.
    PlanLeaves(const RouteAggregationPlan& plan, const RepresentativeLeaves* given) : plan_(plan), given_(given) {}
    const RepresentativeLeaves& get() {
        if (given_ != nullptr) return *given_;
        // Built at most once per object and only when a lookup really happens, so a face whose
        // overrides touch no covered target does not pay for an index.
        if (!own_) own_.emplace(plan_.leaves);
        return *own_;
    }

private:
    const RouteAggregationPlan& plan_;
    const RepresentativeLeaves* given_;
    std::optional<RepresentativeLeaves> own_;
};

// Filters by covered target first, then matches on the representative leaf. Example: with an
// override for target 7 only, a message covering {3, 5} returns none at once; one covering {3, 7}
// is looked up, and still gets none if its representative leaf targets 3.
std::optional<bool> inherited_override(FaceOverrides overrides, PlanLeaves& leaves, const RouteAggregatedMessage& message) {
    const auto& covered = message.covered_target_point_ids;
    if (std::none_of(overrides.begin(), overrides.end(), [&](const GenerationContext::FaceOverride& entry) {
            return std::find(covered.begin(), covered.end(), entry.target) != covered.end();
        })) {
        return std::nullopt;
    }
    const RouteLeafCandidate* leaf = leaves.get().find(message);
    if (leaf == nullptr) return std::nullopt;
    // A message with no direction of its own is matched by its leaf's direction. Without this
    // fallback it could miss an entry recorded for the direction its leaf has.
    const auto direction = message.direction ? message.direction : leaf->direction;
    for (const auto& entry : overrides) {
        // Target and direction must both be equal, and the first matching entry decides.
        if (entry.target == leaf->target_point_id && entry.direction == direction) return entry.value;
    }
    return std::nullopt;
}

// `override_value` sits beside the message so that it can still be read after `placed` has moved
// the message out. `plan` is the index of the owning plan; the face pass handles a single plan and
// leaves it at 0.
struct Candidate {
    RouteAggregatedMessage message;
    std::optional<bool> override_value;
    std::size_t plan = 0;
};

// A candidate as it goes into a list: its inherited override, no linked flag.
RouteAggregatedMessage placed(Candidate& candidate) {
    // The candidate's message is left moved from, so a candidate may be placed only once.
    // `auto_selected` travels along unchanged, because the callers compare it with the new
    // outcome.
    RouteAggregatedMessage message = std::move(candidate.message);
    message.manual_selected_override = candidate.override_value;
    message.linked_override_active = false;
    return message;
}

// The slots are the messages shown now, so overrides swap messages but do not widen the face.
// Example with 2 slots, A and B shown in that capacity order and C in overflow: if C is forced on,
// the order is C, A, B, so C and A show and B overflows with the linked flag. If instead only A is
// forced off, the order is B, C, A when B ranks before C, so B and C show and nothing is linked.
void apply_to_face_plan(GenerationContext& context, RouteAggregationPlan& plan, const RepresentativeLeaves* given) {
    const FaceOverrides overrides = context.face_overrides(plan.sign_face);
    if (overrides.empty()) return;
    const std::size_t budget = plan.messages.size();
    PlanLeaves leaves(plan, given);
    // The overrides first: a face without any keeps its plan as it is.
    std::vector<std::optional<bool>> values;
    values.reserve(plan.messages.size() + plan.overflow_messages.size());
    bool any = false;
    // Values are collected from the shown messages first and the overflow second; the loop that
    // fills `candidates` must walk in the same order to pair them up.
    for (const auto* list : {&plan.messages, &plan.overflow_messages}) {
        for (const auto& message : *list) {
            values.push_back(inherited_override(overrides, leaves, message));
            any = any || values.back().has_value();
        }
    }
    // Nothing has been moved yet, so returning here leaves both lists and their order untouched.
    if (!any) return;
    std::vector<Candidate> candidates;
    candidates.reserve(values.size());
    for (auto* list : {&plan.messages, &plan.overflow_messages}) {
        // `candidates.size()` is read before the push, so it is the index of this message's own
        // value: 0 for the first, 1 for the second, on through the overflow list.
        for (auto& message : *list) candidates.push_back({std::move(message), values[candidates.size()], 0});
    }
    // The candidates are sorted by position: the messages stay where they are.
    std::vector<std::uint32_t> order(candidates.size());
    std::iota(order.begin(), order.end(), std::uint32_t{0});
    // The sort is stable and shown messages come first in `candidates`, so messages that tie
    // completely keep a shown one ahead of an overflowed one.
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t i, std::uint32_t j) {
        const Candidate& a = candidates[i];
        const Candidate& b = candidates[j];
        const int ra = override_rank(a.override_value);
        const int rb = override_rank(b.override_value);
        if (ra != rb) return ra < rb;
        return cmp_aggregated_for_capacity(a.message, b.message) < 0;
    });
    std::vector<RouteAggregatedMessage> messages;
    std::vector<RouteAggregatedMessage> overflow;
    messages.reserve(budget);
    overflow.reserve(candidates.size());
    std::size_t displaced = 0;
    std::size_t linked = 0;
    for (const std::uint32_t index : order) {
        Candidate& candidate = candidates[index];
        RouteAggregatedMessage message = placed(candidate);
        // Comparing an optional with a bool is false when the optional is empty, so a message
        // without an override is neither forced off nor forced on.
        const bool forced_off = candidate.override_value == false;
        const bool forced_on = candidate.override_value == true;
        // Forced-on messages come first in `order` but are still bound by the budget: with 2 slots
        // and 3 forced on, the third overflows. Only a forced-on message that was not shown before
        // counts as displacing another.
        if (!forced_off && messages.size() < budget) {
            if (forced_on && !message.auto_selected) ++displaced;
            messages.push_back(std::move(message));
            continue;
        }
        // All forced-on messages are already handled by the time one without an override is
        // reached, so `displaced` is final here. At most that many automatic messages are flagged;
        // others lost their slot for a different reason.
        if (!candidate.override_value && message.auto_selected && linked < displaced) {
            message.linked_override_active = true;
            ++linked;
        }
        overflow.push_back(std::move(message));
    }
    plan.messages = std::move(messages);
    plan.overflow_messages = std::move(overflow);
    // The lists have been replaced, so the counts and overflow targets must be derived again or
    // they would describe the old ones.
    rebuild_plan_counts(plan);
}

// Repeats the selection with all arms in one ranking. Slots are read after the face pass, so an
// arm that showed A and B, had A forced off and had nothing to replace it, enters with a budget of
// 1. Since `placed` clears the linked flag, the flags set by the face pass are worked out anew
// here, with `displaced` and `linked` counted over the whole sign.
void apply_to_fingerpost_signwide(GenerationContext& context, std::vector<RouteAggregationPlan>& plans,
                                  std::span<const RepresentativeLeaves> given) {
    std::vector<std::size_t> budgets;
    std::size_t total = 0;
    for (const auto& plan : plans) {
        budgets.push_back(plan.messages.size());
        total += plan.messages.size();
    }
    if (total == 0 || std::all_of(plans.begin(), plans.end(), [&](const RouteAggregationPlan& plan) {
            return context.face_overrides(plan.sign_face).empty();
        })) {
        return;
    }
    std::vector<Candidate> candidates;
    bool any = false;
    for (std::size_t p = 0; p < plans.size(); ++p) {
        const FaceOverrides overrides = context.face_overrides(plans[p].sign_face);
        // `given` is either empty or indexed in step with `plans`; a shorter non-empty span would
        // be read out of range.
        PlanLeaves leaves(plans[p], given.empty() ? nullptr : &given[p]);
        for (const auto* list : {&plans[p].messages, &plans[p].overflow_messages}) {
            for (const auto& message : *list) {
                auto override_value = inherited_override(overrides, leaves, message);
                any = any || override_value.has_value();
                // Messages are copied, not moved, because the plans must still be whole if no
                // override turns up and the function returns below.
                candidates.push_back({message, override_value, p});
            }
        }
    }
    if (!any) return;
    // The comparator reads face indexes from `plans`, and the plan index settles what is left, so
    // equal messages stay in plan order.
    std::stable_sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
        const int ra = override_rank(a.override_value);
        const int rb = override_rank(b.override_value);
        if (ra != rb) return ra < rb;
        const auto c = cmp_fingerpost_message_for_sign_capacity(plans[a.plan].sign_face.face_idx, a.message,
                                                                plans[b.plan].sign_face.face_idx, b.message);
        if (c != 0) return c < 0;
        return a.plan < b.plan;
    });
    std::vector<std::vector<RouteAggregatedMessage>> messages(plans.size());
    std::vector<std::vector<RouteAggregatedMessage>> overflow(plans.size());
    std::size_t placed_count = 0;
    std::size_t displaced = 0;
    std::size_t linked = 0;
    for (Candidate& candidate : candidates) {
        RouteAggregatedMessage message = placed(candidate);
        const bool forced_off = candidate.override_value == false;
        const bool forced_on = candidate.override_value == true;
        // A message can only take a slot on its own arm: with budgets 2 and 1, a forced-on message
        // of the second arm competes for that single slot even if the first arm has room.
        if (!forced_off && placed_count < total && messages[candidate.plan].size() < budgets[candidate.plan]) {
            ++placed_count;
            if (forced_on && !message.auto_selected) ++displaced;
            messages[candidate.plan].push_back(std::move(message));
            continue;
        }
        if (!candidate.override_value && message.auto_selected && linked < displaced) {
            message.linked_override_active = true;
            ++linked;
        }
        overflow[candidate.plan].push_back(std::move(message));
    }
    for (std::size_t p = 0; p < plans.size(); ++p) {
        plans[p].messages = std::move(messages[p]);
        plans[p].overflow_messages = std::move(overflow[p]);
        rebuild_plan_counts(plans[p]);
    }
}

}  // namespace

// Negative means `a` is the better message and sorts first. The operands are swapped for weight
// and covered-target count, where larger wins: weight 3 against 2 compares 2 with 3 and yields
// less. Distance and the identifiers are compared unswapped, so smaller wins.
std::strong_ordering cmp_aggregated_for_capacity(const RouteAggregatedMessage& a, const RouteAggregatedMessage& b) {
    if (const auto c = float_total_cmp(b.priority_weight, a.priority_weight); c != 0) return c;
    if (const auto c = b.covered_target_point_ids.size() <=> a.covered_target_point_ids.size(); c != 0) return c;
    if (const auto c = float_total_cmp(a.distance, b.distance); c != 0) return c;
    if (const auto c = a.destination_display_ref <=> b.destination_display_ref; c != 0) return c;
    if (const auto c = a.first_hop_point_id <=> b.first_hop_point_id; c != 0) return c;
    return a.covered_target_point_ids <=> b.covered_target_point_ids;
}

std::strong_ordering cmp_fingerpost_message_for_sign_capacity(std::uint8_t face_a, const RouteAggregatedMessage& a,
                                                              std::uint8_t face_b, const RouteAggregatedMessage& b) {
    if (const auto c = cmp_aggregated_for_capacity(a, b); c != 0) return c;
    return face_a <=> face_b;
}

// Derives the targets from the overflow list alone and drops the former ones. Traces and
// `sign_wide_overflow_count` are not touched, so a caller that changes those has to keep them up
// itself.
void rebuild_plan_counts(RouteAggregationPlan& plan) {
    std::vector<PathPointId> targets;
    for (const auto& message : plan.overflow_messages) {
        targets.insert(targets.end(), message.covered_target_point_ids.begin(), message.covered_target_point_ids.end());
    }
    // `unique` removes only neighbouring repeats, so the sort must come first: {5, 2, 5} becomes
    // {2, 5, 5}, then {2, 5}.
    std::sort(targets.begin(), targets.end());
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    plan.overflow_target_point_ids = std::move(targets);
    plan.selected_count = plan.messages.size();
    plan.overflow_count = plan.overflow_messages.size();
}

// Answers for a single message by searching the plan's leaves directly and asking the context,
// with no index and no earlier filter by target. A message without a representative leaf has no
// override.
std::optional<bool> auto_mark_override_for_aggregated(GenerationContext& context, const RouteAggregationPlan& plan,
                                                      const RouteAggregatedMessage& message) {
    const RouteLeafCandidate* leaf = representative_leaf_candidate_for_aggregated(plan.leaves, message);
    if (leaf == nullptr) return std::nullopt;
    const auto direction = message.direction ? message.direction : leaf->direction;
    return context.inherited_override(plan.sign_face, leaf->target_point_id, direction);
}

// Example: a maximum of 6 with 2 manual messages gives a cap of 4, so of 7 planned messages the
// best 4 stay and 3 move to overflow. When the planned total is within the cap, the plans are left
// as they are, counts included.
void enforce_fingerpost_signwide_capacity(GenerationContext& context, const SignKey& key, const sign::Sign& sign,
                                          std::vector<RouteAggregationPlan>& plans) {
    const Model& model = context.model();
    const auto* type = model.sign_types.get(sign.id.stk);
    if (type == nullptr || type->face_configuration != FaceConfiguration::FingerPost || !type->fingerpost_config) {
        return;
    }
    const std::uint64_t max = type->fingerpost_config->max_msg_per_sign;
    std::uint64_t total = 0;
    for (const auto& plan : plans) total += plan.messages.size();
    const std::uint64_t manual =
        context.manual_messages_removed() ? 0 : sign_msg::selected_manual_message_count_for_sign(model.sign_messages, key);
    // The values are unsigned, so the comparison comes before the subtraction: 3 manual messages
    // against a maximum of 2 give 0 instead of wrapping to a huge cap.
    const std::uint64_t cap = max > manual ? max - manual : 0;
    if (total <= cap) return;

    // Refers to a message by plan and position. The pointer goes into the plan's own vector, so it
    // may be used only until the loop below starts moving messages out.
    struct Entry {
        std::size_t plan;
        std::size_t position;
        std::uint8_t face_idx;
        const RouteAggregatedMessage* message;
    };
    std::vector<Entry> entries;
    for (std::size_t p = 0; p < plans.size(); ++p) {
        for (std::size_t i = 0; i < plans[p].messages.size(); ++i) {
            entries.push_back({p, i, plans[p].sign_face.face_idx, &plans[p].messages[i]});
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const auto c = cmp_fingerpost_message_for_sign_capacity(a.face_idx, *a.message, b.face_idx, *b.message);
        if (c != 0) return c < 0;
        return a.plan < b.plan;
    });
    // Here `total` exceeds `cap`, so there is at least one entry and `keep` equals `cap`.
    const std::size_t keep = static_cast<std::size_t>(std::min<std::uint64_t>(cap, entries.size()));
    std::set<std::pair<std::size_t, std::size_t>> kept;
    for (std::size_t i = 0; i < keep; ++i) kept.emplace(entries[i].plan, entries[i].position);
    // The `max` with 1 keeps the index valid for a cap of 0, where entry 0 is taken; a cap of 4
    // takes entry 3. The values are copied into `cutoff` before any message moves.
    const RouteAggregatedMessage& last = *entries[static_cast<std::size_t>(std::max<std::uint64_t>(cap, 1) - 1)].message;
    const CapacityCutoff cutoff{last.covered_target_point_ids.size(), last.priority_weight, last.distance};
    // With a maximum of 6 and 2 manual messages this is 2 + 4 = 6; with a maximum of 2 and 3
    // manual ones it is 3 + 0 = 3, above the maximum. The sum saturates instead of wrapping.
    const std::uint64_t retained = manual + cap < manual ? UINT64_MAX : manual + cap;

    const bool traced = context.plan_detail() == messaging::destination::PlanDetail::Traced;
    const auto is_sign_wide_overflow = [](const RouteAggregationTrace& trace) {
        const auto* overflow = trace.detail.get_if<RouteAggregationTraceDetail::CapacityOverflow>();
        return overflow != nullptr && overflow->sign_wide;
    };
    for (std::size_t p = 0; p < plans.size(); ++p) {
        RouteAggregationPlan& plan = plans[p];
        // The plan's sign-wide overflow traces: those it had and one per message moved
        // below, counted alike whether the plan keeps traces or not.
        std::uint64_t sign_wide =
            static_cast<std::uint64_t>(std::count_if(plan.traces.begin(), plan.traces.end(), is_sign_wide_overflow));
        std::vector<RouteAggregatedMessage> messages;
        std::vector<RouteAggregatedMessage> overflow;
        for (std::size_t i = 0; i < plan.messages.size(); ++i) {
            // Walking by position keeps the plan's own message order in both lists; the ranking
            // decides only who stays, not where.
            if (kept.contains({p, i})) {
                messages.push_back(std::move(plan.messages[i]));
                continue;
            }
            RouteAggregatedMessage moved = std::move(plan.messages[i]);
            moved.reason = AggregationReason::Capacity;
            ++sign_wide;
            if (!traced) {
                // The targets are copied out before `moved` is handed to the overflow list, since
                // it is empty of them afterwards.
                plan.overflow_target_point_ids.insert(plan.overflow_target_point_ids.end(),
                                                      moved.covered_target_point_ids.begin(),
                                                      moved.covered_target_point_ids.end());
                overflow.push_back(std::move(moved));
                continue;
            }
            RouteAggregationTrace trace;
            // The figures describe the whole sign, not this plan: `total - cap` is the number
            // moved across all arms, so each trace written here carries the same values.
            trace.detail.kind = RouteAggregationTraceDetail::CapacityOverflow{cutoff, max, retained, total - cap, true};
            trace.stage = TraceStage::Capacity;
            trace.reason = AggregationReason::Capacity;
            trace.covered_destination_ids = moved.covered_destination_ids;
            trace.covered_target_point_ids = moved.covered_target_point_ids;
            trace.covered_leaf_count = moved.covered_target_point_ids.size();
            trace.priority_weight = moved.priority_weight;
            trace.distance = moved.distance;
            trace.display_ref = moved.destination_display_ref;
            plan.traces.push_back(std::move(trace));
            plan.overflow_target_point_ids.insert(plan.overflow_target_point_ids.end(),
                                                  moved.covered_target_point_ids.begin(),
                                                  moved.covered_target_point_ids.end());
            overflow.push_back(std::move(moved));
        }
        // Earlier overflow follows the messages moved now, which keeps the ones that had passed
        // their own face's planning in front.
        overflow.insert(overflow.end(), std::make_move_iterator(plan.overflow_messages.begin()),
                        std::make_move_iterator(plan.overflow_messages.end()));
        plan.messages = std::move(messages);
        plan.overflow_messages = std::move(overflow);
        auto& targets = plan.overflow_target_point_ids;
        // New targets were appended to those the plan already had, so the list may be unsorted and
        // hold repeats; fewer than two entries can be neither.
        if (targets.size() >= 2) {
            std::sort(targets.begin(), targets.end());
            targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
        }
        plan.selected_count = plan.messages.size();
        plan.overflow_count = plan.overflow_messages.size();
        plan.sign_wide_overflow_count = sign_wide;
    }
}

void apply_auto_selection_overrides_for_sign(GenerationContext& context, const sign::Sign& sign,
                                             std::vector<RouteAggregationPlan>& plans) {
    // An empty span makes each pass index a plan's leaves itself when it needs them.
    apply_auto_selection_overrides_for_sign(context, sign, plans, {});
}

void apply_auto_selection_overrides_for_sign(GenerationContext& context, const sign::Sign& sign,
                                             std::vector<RouteAggregationPlan>& plans,
                                             std::span<const RepresentativeLeaves> leaves) {
    // The list a message is in now defines `auto_selected`, so all plans are reset before either
    // pass moves anything. Calling this again on the same plans would take the first call's
    // outcome as the automatic selection.
    for (auto& plan : plans) {
        for (auto& message : plan.messages) {
            message.auto_selected = true;
            message.linked_override_active = false;
            message.manual_selected_override = std::nullopt;
        }
        for (auto& message : plan.overflow_messages) {
            message.auto_selected = false;
            message.linked_override_active = false;
            message.manual_selected_override = std::nullopt;
        }
    }
    for (std::size_t p = 0; p < plans.size(); ++p) {
        apply_to_face_plan(context, plans[p], leaves.empty() ? nullptr : &leaves[p]);
    }
    const auto* type = context.model().sign_types.get(sign.id.stk);
    // The arms are treated together only after every face has been settled, because the face
    // results set the budgets of the sign-wide pass.
    if (type != nullptr && type->face_configuration == FaceConfiguration::FingerPost) {
        apply_to_fingerpost_signwide(context, plans, leaves);
    }
}

}  // namespace lib_model::model::sign_messages
