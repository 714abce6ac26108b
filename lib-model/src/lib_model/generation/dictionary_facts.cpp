/*
 * Computes lookup tables from a destination dictionary once and hands them out as shared,
 * immutable facts. `DictionaryFacts` copies the dictionary and derives its tables from that copy;
 * `DictionaryFactsCache` keeps one such object and replaces it when the revision or unit differs.
 * A detached thread can fill the cache ahead of use through the same `facts` call, so the cache
 * mutex decides who builds and who reuses.
 */
#include "lib_model/generation/dictionary_facts.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>

#include "lib_model/kept_index_checks.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/fatal.hpp"

namespace lib_model::model::sign_messages {

namespace {

// Ascending order without repeats is what the binary search in `membership_group_number` and the
// single walk in `active_group_weights` depend on.
std::vector<DestinationGroupId> groups_named_in_rows(const dest_dict::model::DestinationDictionary& dictionary) {
    std::vector<DestinationGroupId> groups;
    groups.reserve(dictionary.memberships.size());
    for (const auto& row : dictionary.memberships) groups.push_back(row.group_id);
    std::sort(groups.begin(), groups.end());
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
    return groups;
}

std::vector<std::optional<float>> active_group_weights(const dest_dict::model::DestinationDictionary& dictionary,
                                                       const std::vector<DestinationGroupId>& groups) {
    // Both ascending by id: one walk along the records.
    std::vector<std::optional<float>> weights;
    weights.reserve(groups.size());
    auto record = dictionary.groups.begin();
    for (const DestinationGroupId& id : groups) {
        while (record != dictionary.groups.end() && record->first < id) ++record;
        // A group named in a row but not recorded, or recorded as inactive, keeps its position
        // with no weight, so positions still line up with `groups`.
        const bool active = record != dictionary.groups.end() && record->first == id && record->second.is_active;
        weights.push_back(active ? std::optional(static_cast<float>(record->second.weight)) : std::nullopt);
    }
    return weights;
}

std::unordered_map<DestinationId, float> recorded_weights(const dest_dict::model::DestinationDictionary& dictionary) {
    std::unordered_map<DestinationId, float> weights;
    weights.reserve(dictionary.destinations.size());
    for (const auto& [id, destination] : dictionary.destinations) weights.emplace(id, static_cast<float>(destination.weight));
    return weights;
}

}  // namespace

// Members are initialised in the order they are declared, and later ones read earlier ones: the
// copy must exist before the index, and the group list before its weights. The tables use the
// member `dictionary`, not `from`, which may change or go away later.
DictionaryFacts::DictionaryFacts(const dest_dict::model::DestinationDictionary& from, float units_per_metre_in)
    : dictionary(from),
      units_per_metre(units_per_metre_in),
      memberships(dictionary),
      membership_groups(groups_named_in_rows(dictionary)),
      membership_group_weights(active_group_weights(dictionary, membership_groups)),
      destination_weights(recorded_weights(dictionary)),
      planner_groups(messaging::destination::PlannerGroups::build(dictionary, units_per_metre, memberships)) {}

// For groups {A, C, F}, C gives 1. A group outside the list breaks the precondition, which is
// checked only where asserts are enabled.
std::uint32_t DictionaryFacts::membership_group_number(const DestinationGroupId& group) const {
    const auto at = std::lower_bound(membership_groups.begin(), membership_groups.end(), group);
    assert(at != membership_groups.end() && *at == group);
    return static_cast<std::uint32_t>(at - membership_groups.begin());
}

// Groups can raise the weight but not lower it: a recorded 2 with active groups of 3 and 1 gives
// 3, and no record with a group of 0.5 gives 1.
float DictionaryFacts::effective_priority_weight(const DestinationId& destination) const {
    const auto recorded = destination_weights.find(destination);
    float weight = recorded == destination_weights.end() ? 1.0f : recorded->second;
    for (const DestinationGroupId& group : memberships.group_ids_for_destination(destination)) {
        const std::optional<float>& group_weight = membership_group_weights[membership_group_number(group)];
        if (group_weight && *group_weight > weight) weight = *group_weight;
    }
    return weight;
}

std::shared_ptr<const DictionaryFacts> DictionaryFactsCache::current_locked(
    const dest_dict::model::DestinationDictionary& dictionary, std::uint64_t revision, float units_per_metre) const {
    // The unit is compared exactly, so any difference in the value counts as another unit.
    if (!kept_ || kept_revision_ != revision || kept_->units_per_metre != units_per_metre) return nullptr;
    // A change of the dictionary that did not take a new revision shows here.
    assert(!kept_index_checks() || kept_->dictionary == dictionary);
    (void)dictionary;
    return kept_;
}

std::shared_ptr<const DictionaryFacts> DictionaryFactsCache::facts(
    const dest_dict::model::DestinationDictionary& dictionary, std::uint64_t revision, float units_per_metre) const {
    // Held through the build, so a second thread asking meanwhile waits and then reuses the
    // result.
    const std::lock_guard lock(mutex_);
    if (auto current = current_locked(dictionary, revision, units_per_metre)) return current;
    // Callers holding the former facts keep them alive through their own pointer. The revision is
    // stored only after the build succeeds.
    kept_ = std::make_shared<const DictionaryFacts>(dictionary, units_per_metre);
    kept_revision_ = revision;
    return kept_;
}

std::shared_ptr<const DictionaryFacts> DictionaryFactsCache::kept_facts(
    const dest_dict::model::DestinationDictionary& dictionary, std::uint64_t revision, float units_per_metre) const {
    // The same mutex is taken, so this waits while another thread is building.
    const std::lock_guard lock(mutex_);
    return current_locked(dictionary, revision, units_per_metre);
}

void make_dictionary_facts_off_thread(const lib_utils::Shared<Model>& model) {
    (void)lib_utils::spawn_detached([weak = model.downgrade()] {
        // Below the frames: a core they share goes to them (a refusal leaves it as it was).
        (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
        // The weak handle does not keep the model alive while the thread waits to start.
        const auto handle = weak.upgrade();
        if (!handle) return;
        // The read lock lasts for the whole build, keeping dictionary and revision in step; it is
        // released before the handle.
        const auto locked = handle->read();
        (void)locked->dictionary_facts->facts(locked->destination_dictionary, locked->destination_dictionary_revision(),
                                              facts_units_per_metre(locked->length_unit));
    });
}

}  // namespace lib_model::model::sign_messages
