#pragma once
// What sign-message planning works out from the destination dictionary alone, kept
// between generation runs while the dictionary stays as it was.
//
// `DictionaryFacts`: one dictionary's membership index, the groups named in its
// membership rows (ascending, without repeats) and the planner's group contexts in one
// length unit. They are made from a copy of the dictionary that they keep, so they
// stay valid however the model's dictionary changes afterwards; nothing in them
// changes once made, so any number of threads may read them.
//
// `DictionaryFactsCache`: the model's one kept `DictionaryFacts` (`Model::dictionary_facts`).
// `facts` hands out the kept facts when they were made from the dictionary's present
// revision (`Model::destination_dictionary_revision`, new at every change of the
// dictionary) in the same unit; otherwise it makes new ones and keeps those. A command
// that leaves the dictionary alone thus pays neither a new index and groups nor a look
// at the dictionary. With the kept index checks on (lib_model/kept_index_checks.hpp)
// kept facts are also compared with the dictionary, field by field, and a difference
// (a change that skipped the revision) stops the program. The caller holds the model
// lock (read or write), so the dictionary does not change during the call; several
// threads under the read lock may call it at once (a mutex of its own guards the kept
// facts: a leaf under the model lock).

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "lib_model/dest_dict/dictionary.hpp"
#include "lib_model/dest_dict/membership_index.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/planner/destination/planner.hpp"
#include "lib_model/units.hpp"
#include "lib_utils/shared.hpp"

namespace lib_model::model {
struct Model;
}

namespace lib_model::model::sign_messages {

struct DictionaryFacts {
    DictionaryFacts(const dest_dict::model::DestinationDictionary& from, float units_per_metre);
    DictionaryFacts(const DictionaryFacts&) = delete;
    DictionaryFacts& operator=(const DictionaryFacts&) = delete;

    // The dictionary the facts were made from (the index below points into it).
    const dest_dict::model::DestinationDictionary dictionary;
    const float units_per_metre;
    const dest_dict::model::MembershipIndex memberships;
    // The groups named in the membership rows, ascending, without repeats.
    const std::vector<DestinationGroupId> membership_groups;
    // The weight of each of those groups (by position) that is recorded and active;
    // none for the others.
    const std::vector<std::optional<float>> membership_group_weights;
    // The weight of each recorded destination: planning asks for many at a time, and a
    // look-up here costs far less than one in the dictionary's ordered records.
    const std::unordered_map<DestinationId, float> destination_weights;
    const std::shared_ptr<const messaging::destination::PlannerGroups> planner_groups;

    // The position of `group` among `membership_groups`; the group must be named in a
    // membership row.
    std::uint32_t membership_group_number(const DestinationGroupId& group) const;
    // The destination's priority weight: its recorded weight (1 without a record), raised
    // to the weight of each of its active groups that is larger; the same as
    // `effective_destination_priority_weights` (lib_model/generation/effective_weight.hpp)
    // of the dictionary the facts were made from, without a pass over its rows.
    float effective_priority_weight(const DestinationId& destination) const;
};

// The unit the facts are made in for a model of `unit`: model units per metre.
inline float facts_units_per_metre(units::LengthUnit unit) { return 1.0f / units::meters_per_unit(unit); }

class DictionaryFactsCache {
public:
    [[nodiscard]] std::shared_ptr<const DictionaryFacts> facts(const dest_dict::model::DestinationDictionary& dictionary,
                                                               std::uint64_t revision, float units_per_metre) const;
    // The kept facts when they are the ones `facts` would hand out now; otherwise none
    // (nothing is made).
    [[nodiscard]] std::shared_ptr<const DictionaryFacts> kept_facts(
        const dest_dict::model::DestinationDictionary& dictionary, std::uint64_t revision,
        float units_per_metre) const;

private:
    // The kept facts when they were made at `revision` in `units_per_metre` (the mutex
    // held), checked against the dictionary; otherwise none.
    std::shared_ptr<const DictionaryFacts> current_locked(const dest_dict::model::DestinationDictionary& dictionary,
                                                          std::uint64_t revision, float units_per_metre) const;

    mutable std::mutex mutex_;
    mutable std::shared_ptr<const DictionaryFacts> kept_;
    mutable std::uint64_t kept_revision_ = 0;  // the dictionary's revision when `kept_` was made
};

// Makes the model's dictionary facts (in the model's length unit) on a thread of its own,
// under the model's read lock and below the frames' priority, so that the first
// generation run after a project is opened (the first sign placed) finds them made;
// nothing is made when the kept facts are current. The thread holds the model only
// while it makes them: a model gone before it starts is left alone.
void make_dictionary_facts_off_thread(const lib_utils::Shared<Model>& model);

}  // namespace lib_model::model::sign_messages
