// The destination step of a level copy: the bound destinations of the source level
// and their connected groups are cloned (with the message transform), their
// memberships and hierarchy rows among the clones added, and the copied target points
// bound to the clones. Planned first, then installed, so a failure changes nothing.

#include "lib_model/model/level_copy_destinations.hpp"

#include <algorithm>
#include <unordered_set>

#include "lib_model/model/level_copy_plan.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/overloaded.hpp"
#include "lib_utils/text.hpp"

namespace lib_model::model {
using dest_dict::model::Destination;
using dest_dict::model::DestinationGroup;
using dest_dict::model::DestinationGroupMembership;
using dest_dict::model::DestinationHierarchyRow;
using dest_dict::model::DestinationNodeRef;
using dest_dict::model::MessageAtom;
using dest_dict::model::MessageAtomMode;
using level::levels::LevelDestinationMessageTransform;
using lib_utils::fail;
using lib_utils::Result;
using lib_utils::Status;

namespace {

// Shared by the projection and by the offset of a single atom, so that an overflow reads the same
// wherever it is found.
constexpr std::string_view kOverflow = "numeric destination message offset overflow";

// Gives nothing if the sum does not fit. Signed overflow is undefined in C++, so it has to be
// caught by the builtin and cannot be tested on the result: the largest 64-bit value plus 1 yields
// `nullopt`, and 5 plus -7 yields -2.
std::optional<std::int64_t> checked_sum(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
    return sum;
}

// Empty for a text atom, and also for an atom in integer mode that holds no number.
std::optional<std::int64_t> main_number(const MessageAtom& atom) {
    if (atom.mode != MessageAtomMode::Integer) return std::nullopt;
    return atom.integer;
}

// The transform of one cloned record's messages.
template <class Record, class ApplyOffset>
Status transform_messages(Record& record, const LevelDestinationMessageTransform& transform,
                          const NumericOffsetProjection& projection, ApplyOffset apply_offset) {
    // A prefix changes just the record's main message, while an offset reaches `msg_1` and `msg_2`
    // as well. The offset function is passed in because destinations and groups each have their
    // own. Of the three transforms, only the offset can fail.
    return std::visit(lib_utils::overloaded{
                          [](const LevelDestinationMessageTransform::None&) -> Status { return {}; },
                          [&](const LevelDestinationMessageTransform::PrefixText& p) -> Status {
                              prefix_text_main_message_atom(record.msg, p.prefix_text);
                              return {};
                          },
                          [&](const LevelDestinationMessageTransform::OffsetNumeric& o) -> Status {
                              return apply_offset(record, o.delta, projection);
                          },
                      },
                      transform.kind);
}

}  // namespace

// Starts from the groups the seeds are members of and widens the set along the hierarchy rows
// until nothing new turns up. Groups are followed upwards and downwards. Destinations are not: a
// row to a destination counts only if that destination is a seed, so the clone never takes in
// further destinations.
std::set<DestinationGroupId> collect_connected_group_ids_for_destination_clone(
    const dest_dict::model::DestinationDictionary& dictionary, std::span<const DestinationId> destination_ids) {
    const std::unordered_set<DestinationId> seeds(destination_ids.begin(), destination_ids.end());
    std::set<DestinationGroupId> found;
    // One pass over the memberships gives what asking each seed for its groups gives.
    for (const DestinationGroupMembership& row : dictionary.memberships) {
        // The group is not checked against the dictionary here, so the result may hold an id
        // without a record. Callers look each group up and skip those that are missing.
        if (seeds.contains(row.dest_id)) found.insert(row.group_id);
    }
    // Rows come in any order, so one pass may not be enough. With rows A to B and B to C, and C
    // found through a membership, the first pass passes over A to B and then adds B, the second
    // adds A, and the third adds nothing and ends the loop. Each further pass needs a new group,
    // so the loop terminates.
    bool grew = true;
    while (grew) {
        grew = false;
        for (const DestinationHierarchyRow& row : dictionary.hierarchy_overrides) {
            if (!dictionary.groups.contains(row.from_group_id)) continue;
            const bool from_found = found.contains(row.from_group_id);
            if (const auto* group = row.to_ref.get_if<DestinationNodeRef::Group>()) {
                // A known parent brings in its child group, provided that the child is stored. The
                // next line goes the other way, from a known child to its parent.
                if (from_found && dictionary.groups.contains(group->id)) grew |= found.insert(group->id).second;
                if (!from_found && found.contains(group->id)) grew |= found.insert(row.from_group_id).second;
            } else if (const auto* destination = row.to_ref.get_if<DestinationNodeRef::Destination>()) {
                if (!from_found && seeds.contains(destination->id)) grew |= found.insert(row.from_group_id).second;
            }
        }
    }
    return found;
}

// Lists which numbers are to be replaced within message texts. Only numbers that are the main
// message of a cloned record count, so a figure in a text that belongs to none of them is not a
// replacement pair. One overflow fails the whole projection.
Result<NumericOffsetProjection> build_numeric_offset_projection(std::span<const Destination> destinations,
                                                                std::span<const DestinationGroup> groups,
                                                                std::int64_t delta) {
    std::vector<std::int64_t> values;
    for (const Destination& d : destinations) {
        if (auto n = main_number(d.msg)) values.push_back(*n);
    }
    for (const DestinationGroup& g : groups) {
        if (auto n = main_number(g.msg)) values.push_back(*n);
    }
    // Several records may carry the same number. Sorting brings equal values together so that
    // `unique` can reduce them to one pair.
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    NumericOffsetProjection projection;
    projection.reserve(values.size());
    for (const std::int64_t v : values) {
        const auto to = checked_sum(v, delta);
        if (!to) return fail("{}", kOverflow);
        projection.emplace_back(dest_dict::model::decimal_text(v), dest_dict::model::decimal_text(*to));
    }
    // Longer numbers come first, because the replacement takes the first pair that matches. With
    // values 1 and 12 and an offset of 10, the pairs are 12 to 22 and then 1 to 11, and "Gate 12"
    // becomes "Gate 22". If 1 were tried first, the result would be "Gate 112".
    std::sort(projection.begin(), projection.end(), [](const auto& a, const auto& b) {
        if (a.first.size() != b.first.size()) return a.first.size() > b.first.size();
        return a.first < b.first;
    });
    return projection;
}

Status apply_numeric_offset_message_atom(MessageAtom& atom, std::int64_t delta,
                                         const NumericOffsetProjection& projection) {
    // An integer atom holds its number twice, as a value and as text, and both are changed
    // together. The offset applies whether or not the number is in the projection, so the sum is
    // checked here again. An atom without a number stays as it is.
    if (atom.mode == MessageAtomMode::Integer) {
        if (!atom.integer) return {};
        const auto to = checked_sum(*atom.integer, delta);
        if (!to) return fail("{}", kOverflow);
        atom.integer = *to;
        atom.text = dest_dict::model::decimal_text(*to);
        return {};
    }
    if (atom.text.empty() || projection.empty()) return {};
    const std::string& text = atom.text;
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    // The text is read once from left to right and the result is written to a separate string, so
    // replaced digits are not looked at again. With an offset of 1 and the values 1 and 2, "1-2"
    // becomes "2-3"; replacing one number after the other in place would give "3-3".
    while (pos < text.size()) {
        bool replaced = false;
        for (const auto& [from, to] : projection) {
            if (text.compare(pos, from.size(), from) == 0) {
                out += to;
                pos += from.size();
                replaced = true;
                break;
            }
        }
        // No number starts at this position, so one character is copied and the search goes on at
        // the next.
        if (!replaced) out += text[pos++];
    }
    atom.text = std::move(out);
    return {};
}

namespace {

// Stops at the first atom that overflows, with the earlier ones already changed. The level copy
// applies this to its own copies of the records, so a failure there does not reach the dictionary.
template <class Record>
Status apply_numeric_record_offset(Record& record, std::int64_t delta, const NumericOffsetProjection& projection) {
    if (auto s = apply_numeric_offset_message_atom(record.msg, delta, projection); !s) return s;
    if (record.msg_1) {
        if (auto s = apply_numeric_offset_message_atom(*record.msg_1, delta, projection); !s) return s;
    }
    if (record.msg_2) {
        if (auto s = apply_numeric_offset_message_atom(*record.msg_2, delta, projection); !s) return s;
    }
    return {};
}

}  // namespace

Status apply_numeric_destination_offset(Destination& destination, std::int64_t delta,
                                        const NumericOffsetProjection& projection) {
    return apply_numeric_record_offset(destination, delta, projection);
}

Status apply_numeric_group_offset(DestinationGroup& group, std::int64_t delta,
                                  const NumericOffsetProjection& projection) {
    return apply_numeric_record_offset(group, delta, projection);
}

// Integer atoms are left alone, since a prefix would turn the number into text. An atom without a
// main message is not changed either, so no message consisting of the bare prefix arises. With the
// prefix "B-", the main message "North" becomes "B-North".
void prefix_text_main_message_atom(MessageAtom& atom, std::string_view prefix) {
    if (atom.mode == MessageAtomMode::Integer) return;
    auto main = atom.main_message();
    if (!main) return;
    atom.text = std::string(prefix) + *main;
}

// A reference without a clone is returned unchanged, so it goes on naming the original. With empty
// maps this holds for every reference, which is what a copy without cloned destinations relies on.
DestinationNodeRef remap_destination_node_ref_for_level_copy(const DestinationNodeRef& node,
                                                             const LevelCopyDestinationIdMap& destination_id_map,
                                                             const LevelCopyGroupIdMap& group_id_map) {
    if (const auto* group = node.get_if<DestinationNodeRef::Group>()) {
        if (auto it = group_id_map.find(group->id); it != group_id_map.end()) {
            return DestinationNodeRef::group(it->second);
        }
    } else if (const auto* destination = node.get_if<DestinationNodeRef::Destination>()) {
        if (auto it = destination_id_map.find(destination->id); it != destination_id_map.end()) {
            return DestinationNodeRef::destination(it->second);
        }
    }
    return node;
}

// --- Plan and installation --------------------------------------------------------------

std::vector<SourceTargetDestinationBinding> source_level_copy_destination_bindings(
    const Model& model, const LevelKey& source, const LevelCopyPointLookup& copy_of) {
    // Takes the target points of the source level that are bound and have a copy. Sorting by the
    // source point's id makes the result independent of the order in which the graph lists its
    // nodes.
    std::vector<SourceTargetDestinationBinding> bindings;
    for (const auto& node : model.paths.nodes()) {
        const path::PathPoint& p = node.weight;
        if (p.level_key != source || p.kind != path::PathPointKind::TargetPoint || !p.destination_id) continue;
        if (auto copy = copy_of(node.index)) bindings.push_back({p.id, *copy, *p.destination_id});
    }
    std::stable_sort(bindings.begin(), bindings.end(), [](const auto& a, const auto& b) {
        return a.source_target_point_id < b.source_target_point_id;
    });
    return bindings;
}

namespace {

// A fresh random id that is neither stored nor drawn before.
template <class Id, class Map, class Drawn>
Id fresh_id(const Map& stored, const Drawn& drawn) {
    Id id = Id::new_v4();
    while (stored.contains(id) || drawn.contains(id)) id = Id::new_v4();
    return id;
}

}  // namespace

// Works on copies of the records and only reads the model. Records are copied and sorted first,
// then transformed and given new ids, then the rows between them are translated, and last the
// bindings are checked. A later step needs the id maps filled by the earlier ones.
Result<LevelCopyDestinationPlan> plan_level_copy_destinations(const Model& model, const LevelKey& source,
                                                              const LevelKey& new_level,
                                                              std::string_view new_level_code,
                                                              const LevelCopyPointLookup& copy_of,
                                                              const LevelDestinationMessageTransform& transform) {
    const auto& dictionary = model.destination_dictionary;
    LevelCopyDestinationPlan plan;
    const auto bindings = source_level_copy_destination_bindings(model, source, copy_of);
    // Nothing is bound, so there is nothing to clone. The empty plan is a valid result: installing
    // it adds no rows and yields empty id maps.
    if (bindings.empty()) return plan;

    // Seeds: ids without a record first (by id), then by the record's sort key, then id.
    struct Seed {
        DestinationId id;
        const Destination* record;
        std::string key;
    };
    std::vector<Seed> seeds;
    seeds.reserve(bindings.size());
    for (const auto& b : bindings) {
        const Destination* record = dictionary.find_destination(b.destination_id);
        // The sort key is computed once per seed and kept, so the comparisons below need not build
        // it again.
        seeds.push_back({b.destination_id, record, record ? record->sort_key() : std::string()});
    }
    std::sort(seeds.begin(), seeds.end(), [](const Seed& a, const Seed& b) {
        const bool ar = a.record != nullptr;
        const bool br = b.record != nullptr;
        if (ar != br) return !ar;
        if (ar && a.key != b.key) return a.key < b.key;
        return a.id < b.id;
    });
    // `unique` drops only neighbours. Equal ids are neighbours here, because they share the same
    // record and sort key and the order falls back on the id.
    seeds.erase(std::unique(seeds.begin(), seeds.end(), [](const Seed& a, const Seed& b) { return a.id == b.id; }),
                seeds.end());
    std::vector<DestinationId> seed_ids;
    seed_ids.reserve(seeds.size());
    for (const Seed& s : seeds) seed_ids.push_back(s.id);
    const std::unordered_set<DestinationId> seed_set(seed_ids.begin(), seed_ids.end());
    const std::set<DestinationGroupId> group_set = collect_connected_group_ids_for_destination_clone(dictionary, seed_ids);

    std::vector<Destination> destinations;
    for (const Seed& s : seeds) {
        // Seeds without a record have nothing to copy. They get no entry in `destination_id_map`,
        // and the binding check at the end turns them into an error.
        if (s.record != nullptr) destinations.push_back(*s.record);  // already in sort-key order
    }
    std::vector<DestinationGroup> groups;
    for (const DestinationGroupId& id : group_set) {
        // The set can name a group that is not stored, known only from a membership row.
        if (const DestinationGroup* g = dictionary.find_group(id)) groups.push_back(*g);
    }
    std::stable_sort(groups.begin(), groups.end(), [](const DestinationGroup& a, const DestinationGroup& b) {
        const std::string ka = a.sort_key();
        const std::string kb = b.sort_key();
        if (ka != kb) return ka < kb;
        return a.id < b.id;
    });

    // Built from all copies before any of them is transformed. Were it built later, the numbers
    // read from the records would already include the offset, and the pairs would no longer match
    // the texts.
    NumericOffsetProjection projection;
    if (const auto* offset = transform.get_if<LevelDestinationMessageTransform::OffsetNumeric>()) {
        auto built = build_numeric_offset_projection(destinations, groups, offset->delta);
        if (!built) return std::unexpected(std::move(built).error());
        projection = std::move(*built);
    }

    for (DestinationGroup& group : groups) {
        if (auto s = transform_messages(group, transform, projection, apply_numeric_group_offset); !s) {
            return std::unexpected(std::move(s).error());
        }
        const DestinationGroupId old_id = group.id;
        group.id = fresh_id<DestinationGroupId>(dictionary.groups, plan.group_id_map);
        plan.group_id_map.emplace(old_id, group.id);
        plan.groups.emplace_back(old_id, std::move(group));
    }
    std::unordered_set<DestinationId> drawn;
    for (Destination& destination : destinations) {
        if (auto s = transform_messages(destination, transform, projection, apply_numeric_destination_offset); !s) {
            return std::unexpected(std::move(s).error());
        }
        const DestinationId old_id = destination.id;
        destination.id = fresh_id<DestinationId>(dictionary.destinations, drawn);
        drawn.insert(destination.id);
        // The clone belongs to the new level from the start, which is what lets it pass the level
        // check for bindings.
        destination.level_key = new_level;
        destination.level_code = std::string(new_level_code);
        plan.destination_id_map.emplace(old_id, destination.id);
        plan.destinations.emplace_back(old_id, std::move(destination));
    }

    // A membership is copied if both its sides have a clone. Rows of a cloned group that lead to
    // other destinations are left out, so the new group holds just clones.
    for (const DestinationGroupMembership& row : dictionary.memberships) {
        if (!seed_set.contains(row.dest_id) || !group_set.contains(row.group_id)) continue;
        const auto g = plan.group_id_map.find(row.group_id);
        const auto d = plan.destination_id_map.find(row.dest_id);
        if (g == plan.group_id_map.end() || d == plan.destination_id_map.end()) continue;
        plan.memberships.push_back({g->second, d->second});
    }
    for (const DestinationHierarchyRow& row : dictionary.hierarchy_overrides) {
        if (!group_set.contains(row.from_group_id)) continue;
        // May be missing, as a group in the set need not have a record. The test is made below,
        // together with the one for the row's other end.
        const auto from = plan.group_id_map.find(row.from_group_id);
        if (const auto* group = row.to_ref.get_if<DestinationNodeRef::Group>()) {
            if (!group_set.contains(group->id)) continue;
            const auto to = plan.group_id_map.find(group->id);
            if (from == plan.group_id_map.end() || to == plan.group_id_map.end()) continue;
            plan.hierarchy_overrides.push_back({from->second, DestinationNodeRef::group(to->second)});
        } else if (const auto* destination = row.to_ref.get_if<DestinationNodeRef::Destination>()) {
            if (!seed_set.contains(destination->id)) continue;
            const auto to = plan.destination_id_map.find(destination->id);
            if (from == plan.group_id_map.end() || to == plan.destination_id_map.end()) continue;
            plan.hierarchy_overrides.push_back({from->second, DestinationNodeRef::destination(to->second)});
        }
    }

    // The bindings are checked as binding would check them: a clone always passes
    // (new, on the copy's level); a destination without a clone has no record; and
    // no two copies may take one destination.
    std::unordered_set<DestinationId> bound;
    // Uses the clone where there is one. If two source points are bound to one destination, both
    // lead to the same clone, the second `insert` returns false and the whole copy fails before
    // the model is changed.
    for (const auto& b : bindings) {
        const auto clone = plan.destination_id_map.find(b.destination_id);
        const DestinationId use = clone != plan.destination_id_map.end() ? clone->second : b.destination_id;
        if (clone == plan.destination_id_map.end()) {
            const Destination* record = dictionary.find_destination(use);
            if (record == nullptr) return fail("Destination {} not found", use.uuid().to_string());
            if (record->level_key && *record->level_key != new_level) {
                return fail("Destination level must match target point level");
            }
        }
        if (!bound.insert(use).second) return fail("Destination is already bound to another target point");
        plan.bindings.emplace_back(b.copied_target_point_id, use);
    }
    return plan;
}

// Takes the plan by value and moves the records out of it. Groups and destinations go in before
// the rows that refer to them. The copied points must already be in the graph and in the id map,
// and their level in the model, because the binding loop looks them up.
Result<LevelCopyDestinationState> install_level_copy_destinations(Model& model, LevelCopyDestinationPlan plan) {
    auto& dictionary = model.destination_dictionary_mut();
    LevelCopyDestinationState state;
    for (auto& [old_id, group] : plan.groups) {
        const DestinationGroupId id = dictionary.insert_group(std::move(group));
        const DestinationGroup* stored = dictionary.find_group(id);
        if (stored == nullptr) return fail("cloned destination group not found");
        // The stored record is reported, not the planned one, so the changes show what the
        // dictionary holds after the insertion.
        state.changes.groups.push_back(*stored);
    }
    for (auto& [old_id, destination] : plan.destinations) {
        const DestinationId id = dictionary.insert_destination(std::move(destination));
        const Destination* stored = dictionary.find_destination(id);
        if (stored == nullptr) return fail("cloned destination not found");
        state.changes.destinations.push_back(*stored);
    }
    for (const auto& row : plan.memberships) {
        dictionary.add_membership(row);
        state.changes.memberships.push_back(row);
    }
    for (const auto& row : plan.hierarchy_overrides) {
        dictionary.add_hierarchy_override(row);
        state.changes.hierarchy_overrides.push_back(row);
    }
    // The plan checked each binding as `set_pathpoint_destination_id` would; binding
    // here does what it does without its scan of every target point for each copy.
    for (const auto& [point, destination] : plan.bindings) {
        auto index = model.pathpoint_index_by_id(point);
        if (!index) return std::unexpected(std::move(index).error());
        path::PathPoint& copy = *model.paths.node_weight(*index);
        auto record = dictionary.destinations.find(destination);
        if (record == dictionary.destinations.end()) {
            return fail("Destination {} not found", destination.uuid().to_string());
        }
        // Both sides of the binding are written: the point gets the destination's id, and the
        // destination takes over the level of its point.
        copy.destination_id = destination;
        // Swapping with an empty temporary clears the name and lets go of its memory too. A bound
        // point keeps no name of its own.
        std::string().swap(copy.name);
        record->second.level_key = copy.level_key;
        record->second.level_code = model.legacy_destination_level_code(copy.level_key);
    }
    // The caller needs both maps to rewrite the references in the messages it copies next, so they
    // leave the plan only after the installation is done.
    state.destination_id_map = std::move(plan.destination_id_map);
    state.group_id_map = std::move(plan.group_id_map);
    return state;
}

// --- Model operations -----------------------------------------------------------------------

bool Model::level_copy_clone_has_numeric_messages(const LevelKey& source) const {
    std::vector<DestinationId> ids;
    for (const auto& node : paths.nodes()) {
        const path::PathPoint& p = node.weight;
        if (p.level_key == source && p.kind == path::PathPointKind::TargetPoint && p.destination_id) {
            ids.push_back(*p.destination_id);
        }
    }
    if (ids.empty()) return false;
    // Removing duplicates saves repeated lookups; the answer would be the same without it.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (const DestinationId& id : ids) {
        const Destination* d = destination_dictionary.find_destination(id);
        // A bound id without a record is passed over here, whereas planning the clone would fail
        // on it.
        if (d != nullptr && main_number(d->msg)) return true;
    }
    for (const DestinationGroupId& id : collect_connected_group_ids_for_destination_clone(destination_dictionary, ids)) {
        const DestinationGroup* g = destination_dictionary.find_group(id);
        if (g != nullptr && main_number(g->msg)) return true;
    }
    return false;
}

}  // namespace lib_model::model
