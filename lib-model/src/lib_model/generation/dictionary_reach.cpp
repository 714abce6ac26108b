#include "lib_model/generation/dictionary_reach.hpp"

#include <algorithm>
#include <span>
#include <unordered_map>

#include "lib_model/generation/effective_weight.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/model/path_network.hpp"
#include "lib_model/ordering/migration.hpp"
#include "lib_model/routing/reaching_points.hpp"
#include "lib_model/routing/route_choices.hpp"

namespace lib_model::model::sign_messages {

namespace {

using dest_dict::model::DestinationDictionary;
using dest_dict::model::DestinationMap;
using messaging::destination::GroupContext;
using path::PathPointKind;

// The contexts of one dictionary's recorded groups, ascending by group id.
std::vector<const GroupContext*> contexts_by_group(const DictionaryFacts& facts) {
    std::vector<const GroupContext*> contexts;
    contexts.reserve(facts.planner_groups->contexts.size());
    for (const GroupContext& context : facts.planner_groups->contexts) contexts.push_back(&context);
    std::sort(contexts.begin(), contexts.end(),
              [](const GroupContext* a, const GroupContext* b) { return a->group_id < b->group_id; });
    return contexts;
}

// The recorded groups, before or after, whose context or signing distance differs
// between the two (a group recorded on one side only among them). The signing
// distance counts apart from the context's: the limits divide it by the unit, the
// context multiplies it, and two distances may round to one context.
std::vector<DestinationGroupId> changed_groups(const DictionaryFacts& before, const DictionaryFacts& after) {
    const std::vector<const GroupContext*> old_contexts = contexts_by_group(before);
    const std::vector<const GroupContext*> new_contexts = contexts_by_group(after);
    std::vector<DestinationGroupId> changed;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < old_contexts.size() || j < new_contexts.size()) {
        if (j == new_contexts.size() ||
            (i < old_contexts.size() && old_contexts[i]->group_id < new_contexts[j]->group_id)) {
            changed.push_back(old_contexts[i++]->group_id);
            continue;
        }
        if (i == old_contexts.size() || new_contexts[j]->group_id < old_contexts[i]->group_id) {
            changed.push_back(new_contexts[j++]->group_id);
            continue;
        }
        const DestinationGroupId& id = old_contexts[i]->group_id;
        const auto* old_group = before.dictionary.find_group(id);
        const auto* new_group = after.dictionary.find_group(id);
        if (!(*old_contexts[i] == *new_contexts[j]) || old_group->signing_distance_m != new_group->signing_distance_m) {
            changed.push_back(id);
        }
        ++i;
        ++j;
    }
    return changed;
}

// The destinations whose record came, went, or changed its weight or signing distance.
std::vector<DestinationId> changed_records(const DestinationMap& before, const DestinationMap& after) {
    std::vector<DestinationId> changed;
    auto old_record = before.begin();
    auto new_record = after.begin();
    while (old_record != before.end() || new_record != after.end()) {
        if (new_record == after.end() || (old_record != before.end() && old_record->first < new_record->first)) {
            changed.push_back((old_record++)->first);
            continue;
        }
        if (old_record == before.end() || new_record->first < old_record->first) {
            changed.push_back((new_record++)->first);
            continue;
        }
        if (old_record->second.weight != new_record->second.weight ||
            old_record->second.signing_distance_m != new_record->second.signing_distance_m) {
            changed.push_back(old_record->first);
        }
        ++old_record;
        ++new_record;
    }
    return changed;
}

// Whether planning reads the same of both dictionaries' rows and groups: the same rows,
// the same groups, each with the same main message, weight, distances, ambiguity
// override and activity.
bool rows_and_groups_alike(const DestinationDictionary& a, const DestinationDictionary& b) {
    if (a.memberships != b.memberships || a.hierarchy_overrides != b.hierarchy_overrides) return false;
    const auto group_alike = [](const auto& x, const auto& y) {
        const auto& g = x.second;
        const auto& h = y.second;
        return x.first == y.first && g.msg == h.msg && g.weight == h.weight &&
               g.signing_distance_m == h.signing_distance_m && g.expand_distance_m == h.expand_distance_m &&
               g.expand_on_ambiguity_override == h.expand_on_ambiguity_override && g.is_active == h.is_active;
    };
    return std::equal(a.groups.begin(), a.groups.end(), b.groups.begin(), b.groups.end(), group_alike);
}

// The destination's signing limit in the dictionary, its groups found by a pass over
// the rows (for a few destinations, where no membership index is at hand).
std::optional<float> limit_in(const DestinationDictionary& dictionary, const DestinationId& destination,
                              float meters_per_unit) {
    std::vector<DestinationGroupId> groups;
    for (const auto& row : dictionary.memberships) {
        if (row.dest_id == destination) groups.push_back(row.group_id);
    }
    return routing::destination_signing_limit(dictionary, groups, destination, meters_per_unit);
}

// The larger of two signing limits; none (no limit) when either is none.
std::optional<float> larger(std::optional<float> a, std::optional<float> b) {
    if (!a || !b) return std::nullopt;
    return std::max(*a, *b);
}

// The destinations touched, found through the facts of the two dictionaries: each with
// the larger of its two limits.
class Touched {
public:
    Touched(const DictionaryFacts& before, const DictionaryFacts& after, float meters_per_unit)
        : before_(before), after_(after), meters_per_unit_(meters_per_unit) {}

    void destination(const DestinationId& destination) {
        if (destinations_.contains(destination)) return;
        destinations_.emplace(destination, larger(limit_before(destination), limit_after(destination)));
    }
    // The destination when its priority weight or its signing limit changed.
    void destination_if_planned_otherwise(const DestinationId& destination) {
        if (before_.effective_priority_weight(destination) != after_.effective_priority_weight(destination) ||
            limit_before(destination) != limit_after(destination)) {
            this->destination(destination);
        }
    }
    void members_of(const DestinationGroupId& group) {
        for (const DictionaryFacts* facts : {&before_, &after_}) {
            for (const DestinationId& member : facts->memberships.destination_ids_for_group(group)) destination(member);
        }
    }

    // Each touched destination with the larger of its two limits.
    const std::unordered_map<DestinationId, std::optional<float>>& destinations() const { return destinations_; }

private:
    std::optional<float> limit_before(const DestinationId& destination) const { return limit(before_, destination); }
    std::optional<float> limit_after(const DestinationId& destination) const { return limit(after_, destination); }
    std::optional<float> limit(const DictionaryFacts& facts, const DestinationId& destination) const {
        return routing::destination_signing_limit(
            facts.dictionary, facts.memberships.group_ids_for_destination(destination), destination, meters_per_unit_);
    }

    const DictionaryFacts& before_;
    const DictionaryFacts& after_;
    float meters_per_unit_;
    std::unordered_map<DestinationId, std::optional<float>> destinations_;
};

// Of the destinations whose records changed between two dictionaries with the same
// rows and groups, those whose priority weight or signing limit changed, each with the
// larger of its two limits: one pass over the rows for the groups of all of them, one
// for the weights in each dictionary.
std::unordered_map<DestinationId, std::optional<float>> records_planned_otherwise(
    const DestinationDictionary& before, const DestinationDictionary& after, std::span<const DestinationId> records,
    float meters_per_unit) {
    std::unordered_map<DestinationId, std::vector<DestinationGroupId>> groups;
    for (const DestinationId& destination : records) groups[destination];
    for (const auto& row : before.memberships) {
        if (const auto found = groups.find(row.dest_id); found != groups.end()) found->second.push_back(row.group_id);
    }
    const std::vector<float> weights_before = effective_destination_priority_weights(before, records);
    const std::vector<float> weights_after = effective_destination_priority_weights(after, records);
    std::unordered_map<DestinationId, std::optional<float>> touched;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto& of = groups.at(records[i]);
        const auto limit_before = routing::destination_signing_limit(before, of, records[i], meters_per_unit);
        const auto limit_after = routing::destination_signing_limit(after, of, records[i], meters_per_unit);
        if (weights_before[i] != weights_after[i] || limit_before != limit_after) {
            touched.emplace(records[i], larger(limit_before, limit_after));
        }
    }
    return touched;
}

}  // namespace

DictionaryEditsStart dictionary_edits_start(const Model& model) {
    DictionaryEditsStart start;
    start.units_per_metre = facts_units_per_metre(model.length_unit);
    start.facts = model.dictionary_facts->kept_facts(model.destination_dictionary,
                                                     model.destination_dictionary_revision(), start.units_per_metre);
    if (start.facts) {
        start.dictionary = std::shared_ptr<const DestinationDictionary>(start.facts, &start.facts->dictionary);
    } else {
        start.dictionary = std::make_shared<const DestinationDictionary>(model.destination_dictionary);
    }
    return start;
}

std::optional<std::vector<SignKey>> signs_reached_by_dictionary_edits(const Model& model,
                                                                    const DictionaryEditsStart& start) {
    const float units_per_metre = facts_units_per_metre(model.length_unit);
    if (start.units_per_metre != units_per_metre) return std::nullopt;
    const float meters_per_unit = units::meters_per_unit(model.length_unit);
    std::vector<routing::TargetReach> targets;

    for (const auto& [point, bound_before] : start.bindings) {
        const auto index = path_network::pathpoint_index_by_id(model.pathpoint_id_map, point);
        if (!index) return std::nullopt;
        const path::PathPoint& target = *model.paths.node_weight(*index);
        const std::optional<DestinationId>& bound_now = target.destination_id;
        if (bound_now == bound_before || target.kind != PathPointKind::TargetPoint) continue;
        const auto limit_before = [&] { return limit_in(*start.dictionary, *bound_before, meters_per_unit); };
        const auto limit_now = [&] { return limit_in(model.destination_dictionary, *bound_now, meters_per_unit); };
        if (bound_before && bound_now) {
            targets.push_back({*index, larger(limit_before(), limit_now())});
        } else if (bound_before) {
            targets.push_back({*index, limit_before()});
        } else {
            targets.push_back({*index, limit_now()});
        }
    }

    const std::vector<DestinationId> records =
        changed_records(start.dictionary->destinations, model.destination_dictionary.destinations);
    std::unordered_map<DestinationId, std::optional<float>> touched;
    if (rows_and_groups_alike(*start.dictionary, model.destination_dictionary)) {
        // Only destination records changed: the groups' contexts are as they were, and each
        // changed destination's weight and limit are worked out in both dictionaries.
        touched = records_planned_otherwise(*start.dictionary, model.destination_dictionary, records, meters_per_unit);
    } else {
        // The facts from before (made from the start's copy when they were not at hand)
        // against those of the dictionary now.
        std::shared_ptr<const DictionaryFacts> earlier = start.facts;
        if (!earlier) earlier = std::make_shared<const DictionaryFacts>(*start.dictionary, units_per_metre);
        const std::shared_ptr<const DictionaryFacts> now = model.dictionary_facts->facts(
            model.destination_dictionary, model.destination_dictionary_revision(), units_per_metre);
        Touched by_facts(*earlier, *now, meters_per_unit);
        for (const DestinationGroupId& group : changed_groups(*earlier, *now)) by_facts.members_of(group);
        for (const DestinationId& destination : records) by_facts.destination_if_planned_otherwise(destination);
        touched = by_facts.destinations();
    }
    if (!touched.empty()) {
        for (const auto& [index, point] : model.paths.nodes()) {
            if (point.kind != PathPointKind::TargetPoint || !point.destination_id) continue;
            if (const auto found = touched.find(*point.destination_id); found != touched.end()) {
                targets.push_back({index, found->second});
            }
        }
    }

    std::vector<SignKey> signs;
    if (!targets.empty()) {
        const auto points = routing::decision_points_reaching(model.paths, targets);
        if (!points) return std::nullopt;
        const auto add_signs_at = [&](graph::NodeIndex index) {
            const auto keys = model.signs.keys_at_point(model.paths.node_weight(index)->id);
            signs.insert(signs.end(), keys.begin(), keys.end());
        };
        for (const graph::NodeIndex point : *points) add_signs_at(point);
        for (const routing::TargetReach& target : targets) add_signs_at(target.target);
    }
    for (const auto& [key, sign] : model.signs) {
        if (sign_has_message_order_migration_work(model, key)) signs.push_back(key);
    }
    std::sort(signs.begin(), signs.end());
    signs.erase(std::unique(signs.begin(), signs.end()), signs.end());
    return signs;
}

}  // namespace lib_model::model::sign_messages
