#include "lib_model/generation/dictionary_facts.hpp"

#include <algorithm>
#include <cassert>

#include "lib_model/kept_index_checks.hpp"

namespace lib_model::model::sign_messages {

namespace {

std::vector<DestinationGroupId> groups_named_in_rows(const dest_dict::model::DestinationDictionary& dictionary) {
    std::vector<DestinationGroupId> groups;
    groups.reserve(dictionary.memberships.size());
    for (const auto& row : dictionary.memberships) groups.push_back(row.group_id);
    std::sort(groups.begin(), groups.end());
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
    return groups;
}

}  // namespace

DictionaryFacts::DictionaryFacts(const dest_dict::model::DestinationDictionary& from, float units_per_metre_in)
    : dictionary(from),
      units_per_metre(units_per_metre_in),
      memberships(dictionary),
      membership_groups(groups_named_in_rows(dictionary)),
      planner_groups(messaging::destination::PlannerGroups::build(dictionary, units_per_metre, memberships)) {}

std::shared_ptr<const DictionaryFacts> DictionaryFactsCache::facts(
    const dest_dict::model::DestinationDictionary& dictionary, std::uint64_t revision, float units_per_metre) const {
    const std::lock_guard lock(mutex_);
    if (!kept_ || kept_revision_ != revision || kept_->units_per_metre != units_per_metre) {
        kept_ = std::make_shared<const DictionaryFacts>(dictionary, units_per_metre);
        kept_revision_ = revision;
    }
    // A change of the dictionary that did not take a new revision shows here.
    assert(!kept_index_checks() || kept_->dictionary == dictionary);
    return kept_;
}

}  // namespace lib_model::model::sign_messages
