#pragma once
// The signs whose automatic messages a run of edits of the destination dictionary and
// of the destinations bound to target points can change: those a refresh after the
// edits regenerates to end where a whole regeneration ends.
//
// Planning reads the dictionary only through the destinations bound to the targets of
// a decision point's routes: each such destination's signing limit (the route choices
// set the longer routes aside, lib_model/routing/route_choices.hpp), its priority
// weight and the groups its membership rows name, and the planner's context of each of
// its recorded groups (weight, activity, distances, sort key, member list, depth in
// the hierarchy: lib_model/planner/destination/planner.hpp). A destination's texts,
// activity, level and scope play no part, nor does anything of a group that no bound
// destination belongs to.
//
// So the edits touch, comparing the dictionary from before them with the dictionary
// now (through their facts, lib_model/generation/dictionary_facts.hpp, where groups or
// rows changed):
// - a destination whose record came or went or whose weight or signing distance
//   changed, when its priority weight or its signing limit changed with it;
// - every member, before or after, of a recorded group whose context or signing
//   distance changed (a group that came or went among them);
// - a target point whose bound destination changed.
// A touched destination's target points reach the decision points within the larger
// of its two signing limits, none meaning the whole level (lib_model/routing/
// reaching_points.hpp); a target point whose binding changed reaches them within the
// larger of the limits of the destinations bound to it before and now (those it has).
// Reached: every sign standing at a reached decision point (a point's direction signs
// are planned together), every sign at those target points (their identification
// messages), and every sign whose manual message order waits for its migration (each
// installation of a sign's messages migrates it).
//
// None (the whole project then) when the length unit is not the one the run started
// in, when a point whose binding changed is gone, or when the distances cannot be
// bounded.
//
// Cost: one pass over both dictionaries' records and rows. When their rows and groups
// are alike (the edits changed destination records alone: texts, activity, weights,
// signing distances, records made or removed), the changed destinations' weights and
// limits are worked out in both with one pass over the rows, and nothing is made.
// Otherwise the facts of the dictionary now are made and kept as generation keeps them
// (the regeneration that follows finds them made), those from before are made from the
// start's copy unless they were at hand then, and the groups' contexts are compared.
// Then, when a destination was touched, one pass over the path points finds its
// targets, and the search covers what the touched targets reach; and one pass over the
// signs finds those with migration work. The caller holds the model lock (read is
// enough).

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "lib_model/generation/dictionary_facts.hpp"
#include "lib_model/keys.hpp"

namespace lib_model::model {
struct Model;
}

namespace lib_model::model::sign_messages {

// What a run of edits started from.
struct DictionaryEditsStart {
    // The dictionary before the first edit, and its facts when they were at hand then
    // (otherwise they are made from it when needed), in `units_per_metre`.
    std::shared_ptr<const dest_dict::model::DestinationDictionary> dictionary;
    std::shared_ptr<const DictionaryFacts> facts;
    float units_per_metre = 1.0f;
    // Each target point whose bound destination an edit changed (each point once), with
    // the destination bound to it before the first such edit.
    std::vector<std::pair<PathPointId, std::optional<DestinationId>>> bindings;
};

// A run of edits starting now: the model's kept facts when they are current, otherwise
// a copy of its dictionary; no bindings yet.
[[nodiscard]] DictionaryEditsStart dictionary_edits_start(const Model& model);

// The signs reached (see the banner), ascending; none: every sign.
[[nodiscard]] std::optional<std::vector<SignKey>> signs_reached_by_dictionary_edits(const Model& model,
                                                                                   const DictionaryEditsStart& start);

}  // namespace lib_model::model::sign_messages
