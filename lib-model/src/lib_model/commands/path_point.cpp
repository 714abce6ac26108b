/*
 * Carries out the path point commands on the model and builds, for each one that succeeds, the
 * command that undoes it. `execute` picks the `run` overload for the held variant; that overload
 * calls the capture, apply or change helpers, then asks for sign refreshes and announcements where
 * the change calls for them, and returns the inverse with a history description. State that the
 * inverse needs and the command does not carry is read before it is overwritten. The helpers hold
 * the model's lock in small scopes and release it before they request a refresh, because the
 * refresh functions are given the model handle and not the locked project. Points are addressed by
 * id, and their graph indices are looked up again under each write lock.
 */
#include "lib_model/commands/path_point.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include "lib_model/bus/msg.hpp"
#include "lib_model/commands/command_object.hpp"
#include "lib_model/commands/composite.hpp"
#include "lib_model/commands/dictionary_refresh.hpp"
#include "lib_model/commands/path_segment.hpp"
#include "lib_model/commands/selection_layout.hpp"
#include "lib_model/commands/signmsg_batch.hpp"
#include "lib_model/commands/signmsg_refresh.hpp"
#include "lib_model/debug_text.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_model::commands::path_point {

using messenger::Msg;
using path::PathPointKind;
using C = PathPointCmd;

std::string_view variant_name(const PathPointCmd& command) {
    return std::visit([](const auto& held) { return std::decay_t<decltype(held)>::kName; }, command.kind);
}

namespace {

std::string field_text(lib_geometry::LabelPosition position) {
    return std::string(lib_geometry::label_position_name(position));
}
std::string field_text(const PathPointDeleteData& data) {
    using lib_model::debug::debug_text;
    std::string segments;
    // The tuple leaves out `point_is_first`, so two entries that differ only in the orientation of
    // the segment print alike.
    for (const auto& s : data.segments) {
        if (!segments.empty()) segments += ", ";
        segments += fmt::format("({}, {}, {})", path::debug_text(s.segment), debug_text(s.point), debug_text(s.other));
    }
    std::string signs;
    for (const auto& [key, captured] : data.signs) {
        if (!signs.empty()) signs += ", ";
        signs += fmt::format("({}, {})", debug_text(key), sign::debug_text(captured));
    }
    return fmt::format("({}, [{}], [{}])", path::debug_text(data.point), segments, signs);
}
std::string field_text(const std::optional<lib_utils::Box<PathPointDeleteData>>& data) {
    // The first dereference opens the optional, the second the box.
    return data ? fmt::format("Some({})", field_text(**data)) : std::string("None");
}
std::string field_text(const PathPointKindRestoreData& data) {
    std::string signs;
    for (const auto& captured : data.signs) {
        if (!signs.empty()) signs += ", ";
        signs += sign::debug_text(captured);
    }
    return fmt::format("PathPointKindRestoreData {{ pathpoint: {}, signs: [{}] }}", path::debug_text(data.pathpoint),
                       signs);
}
std::string field_text(PathPointKind kind) { return path::debug_text(kind); }
// Fallback for values whose text comes from the shared debug functions. On an exact type match the
// non-template overloads above are preferred, so a type with a form of its own only needs an
// overload there.
template <class T>
std::string field_text(const T& value) {
    using lib_model::debug::debug_text;
    return debug_text(value);
}

}  // namespace

std::string debug_text(const PathPointCmd& command) {
    // The generic lambda at the end takes whatever the typed ones do not, and it compiles only for
    // variants with `point`, `before` and `after`; a new variant of another shape needs its own
    // lambda. The `restore` data that the destination and level variants also carry is not
    // printed.
    return std::visit(lib_utils::overloaded{
                          [](const C::PathPointCreate& c) {
                              return fmt::format("{}({}, {}, {})", c.kName, field_text(c.level), field_text(c.pos),
                                                 field_text(c.point));
                          },
                          [](const C::PathPointCreateBySplittingPs& c) {
                              return fmt::format("{}({}, {}, {}, {}, {})", c.kName, field_text(c.segment),
                                                 field_text(c.origin), field_text(c.direction),
                                                 field_text(c.requested), field_text(c.point));
                          },
                          [](const C::PathPointDelete& c) {
                              return fmt::format("{}({}, {})", c.kName, field_text(c.point), field_text(c.data));
                          },
                          [](const C::PathPointRestoreKindState& c) {
                              return fmt::format("{}({}, {})", c.kName, field_text(c.point), field_text(*c.data));
                          },
                          // Every other variant holds the point, the previous and the new value.
                          [](const auto& c) {
                              return fmt::format("{}({}, {}, {})", c.kName, field_text(c.point), field_text(c.before),
                                                 field_text(c.after));
                          },
                      },
                      command.kind);
}

// Pads the index to at least two digits: 7 gives `P07`, 123 gives `P123`. Without an index the
// name argument is `?`, so a description can still be built for a point that cannot be found.
CommandDescription pathpoint_description(lib_i18n::MessageId message, std::optional<std::uint32_t> node_index) {
    return CommandDescription::plain(message).with_argument(
        "name", node_index ? fmt::format("P{:02}", *node_index) : std::string("?"));
}

// --- Announcements and refreshes --------------------------------------------------------

lib_utils::Status refresh_decision_point_signmsgs_or_mark_dirty(const ModelHandle& model,
                                                                const UserSettings& user_settings,
                                                                const PathPointId& point) {
    // The keys are collected under a read lock that ends with the inner block, before the request
    // is made through the handle. Each early return is a success: a missing point, a point of
    // another kind or one without direction signs simply has nothing to refresh, so callers need
    // not check the kind first.
    std::vector<SignKey> direction_signs;
    {
        const auto project = model.read();
        auto found = project->pathpoint_by_id(point);
        if (!found || (*found)->kind != PathPointKind::DecisionPoint) return {};
        for (const SignKey& key : project->sign_keys_for_pathpoint(point)) {
            // A key listed for the point may have no sign in the table; such a key is skipped.
            const auto* standing = project->signs.get(key);
            if (standing != nullptr && standing->id.category == lib_model::sign::sign_type::SignCategory::Direction) {
                direction_signs.push_back(key);
            }
        }
    }
    if (direction_signs.empty()) return {};
    // Only the point's direction signs are regenerated (debounced, keeping their marked
    // state); inside a batch or with automatic updating off the messages are marked outdated.
    sign_msgs_update_request_or_mark_dirty(
        model, user_settings, debouncer::SignMsgRegenRequest::from_signs_with_announcement(direction_signs, true, true));
    return {};
}

bool should_batch_restore(const ModelHandle& model, const UserSettings& user_settings) {
    // With automatic updating on, the answer is known without locking the model. With it off, a
    // batch is still worth joining when one is already active.
    if (user_settings.auto_update_sign_msgs) return true;
    return model.read()->is_signmsg_batch_active();
}

// --- Captures ---------------------------------------------------------------------------

lib_utils::Result<PathPointKindRestoreData> capture_pathpoint_kind_restore_data(const ModelHandle& model,
                                                                                const PathPointId& point) {
    // The copy made here is the whole undo state of a kind change: the full point record, not only
    // its kind, and every sign at the point with its messages.
    // `apply_pathpoint_restore_kind_state` consumes it.
    PathPointKindRestoreData data;
    std::vector<SignKey> keys;
    {
        const auto project = model.read();
        auto found = project->pathpoint_by_id(point);
        if (!found) return std::unexpected(std::move(found.error()));
        data.pathpoint = **found;
        keys = project->sign_keys_for_pathpoint(point);
    }
    // Runs after the read lock is gone, because `capture_sign_remove_data` receives the handle and
    // not the locked project. The first sign that cannot be captured fails the whole capture, so a
    // kind change never starts with an incomplete way back.
    for (const SignKey& key : keys) {
        auto captured = sign::capture_sign_remove_data(model, key);
        if (!captured) return std::unexpected(std::move(captured.error()));
        data.signs.push_back(std::move(*captured));
    }
    return data;
}

namespace {

// Everything needed to bring the point back, under one read lock. A sign that cannot be
// captured fails the capture: deleting it would leave no way back.
lib_utils::Result<PathPointDeleteData> capture_pathpoint_delete_data(const ModelHandle& model,
                                                                     const PathPointId& point) {
    const auto project = model.read();
    // The index is needed as well as the record, since the incident segments are looked up by
    // graph index.
    auto index = project->pathpoint_index_by_id(point);
    if (!index) return std::unexpected(std::move(index.error()));
    auto found = project->pathpoint(*index);
    if (!found) return std::unexpected(std::move(found.error()));
    PathPointDeleteData data{**found, {}, {}};
    // Segments that end at the point are held back here, so that the result lists those starting
    // at it first.
    std::vector<PathPointDeleteData::Segment> ending_here;
    for (const auto& incidence : project->paths.incident(*index)) {
        const graph::EdgeIndex edge = incidence.edge;
        auto ends = project->pathsegment_endpoints(edge);
        // An edge whose ends cannot be read, or that does not touch the point, is left out rather
        // than failing the capture.
        if (!ends || (ends->first != *index && ends->second != *index)) continue;
        auto segment = project->pathsegment(edge);
        if (!segment) return std::unexpected(std::move(segment.error()));
        // The orientation is recorded because the restore has to add the segment with the same
        // first and second end.
        const bool starts_here = ends->first == *index;
        auto other = project->pathpoint(starts_here ? ends->second : ends->first);
        if (!other) return std::unexpected(std::move(other.error()));
        PathPointDeleteData::Segment entry{**segment, point, (*other)->id, starts_here};
        if (starts_here) {
            data.segments.push_back(std::move(entry));
        } else {
            ending_here.push_back(std::move(entry));
        }
    }
    data.segments.insert(data.segments.end(), ending_here.begin(), ending_here.end());
    for (const SignKey& key : project->sign_keys_for_pathpoint(point)) {
        // Uses the variant that takes the project, since the read lock is still held here.
        auto captured = sign::capture_sign_remove_data_from_model(*project, key);
        if (!captured) return std::unexpected(std::move(captured.error()));
        data.signs.emplace_back(key, std::move(*captured));
    }
    return data;
}

// --- Changes ------------------------------------------------------------------------------

lib_utils::Result<graph::NodeIndex> resolve(const ModelHandle& model, const PathPointId& point) {
    // The lock lasts only for this expression, so the index can be out of date as soon as it is
    // returned. Callers use the result as an existence check and look the index up again under
    // their write lock.
    return model.read()->pathpoint_index_by_id(point);
}

// Resolves the point again under the write lock and changes its record.
template <class Change>
lib_utils::Status change_pathpoint(const ModelHandle& model, const PathPointId& point, Change&& change) {
    // An unknown point is turned away here, before the write lock is requested. The second lookup
    // below is still needed, because the point may disappear between the two locks.
    if (auto index = resolve(model, point); !index) return std::unexpected(std::move(index.error()));
    const auto project = model.write();
    auto index = project->pathpoint_index_by_id(point);
    if (!index) return std::unexpected(std::move(index.error()));
    auto record = project->pathpoint_mut(*index);
    if (!record) return std::unexpected(std::move(record.error()));
    change(**record);
    return {};
}

// Binds `destination` to the point (or unbinds it) under one write lock; answers what
// this step overwrote. With `restore` (undo and redo) the binding is put back as it was
// and so are the point's name and the level of the destination an earlier step moved.
lib_utils::Result<PathPointBindingRestore> apply_pathpoint_set_destination(
    const ModelHandle& model, const PathPointId& point, const std::optional<DestinationId>& destination,
    const std::optional<PathPointBindingRestore>& restore) {
    // One lock covers both the reading of the old values and the change, so `overwritten`
    // describes exactly what this step replaced. Example: binding D, on level A, to a point on
    // level B records D with A. The undo receives that as `restore`, records D with B before
    // writing A back, and so hands the redo what it needs in turn.
    const auto project = model.write();
    PathPointBindingRestore overwritten;
    {
        auto found = project->pathpoint_by_id(point);
        if (!found) return std::unexpected(std::move(found.error()));
        // Read before the change, because the inverse writes this name back together with the
        // binding.
        overwritten.name = (*found)->name;
    }
    auto& destinations = project->destination_dictionary_mut().destinations;
    // The destination whose level this step sets: the newly bound one, or on the
    // restoring path the one whose level the restore puts back.
    const std::optional<DestinationId>& moved = restore ? restore->bound : destination;
    // Stays without a `bound` value when there is no destination or the dictionary does not know
    // it; the inverse then leaves the levels of all destinations alone.
    if (moved) {
        if (const auto it = destinations.find(*moved); it != destinations.end()) {
            overwritten.bound = *moved;
            overwritten.level_key = it->second.level_key;
            overwritten.level_code = it->second.level_code;
        }
    }
    if (!restore) {
        // A new binding goes through the model's own setter, whose refusal is passed on as the
        // error of the command.
        if (auto set = project->set_pathpoint_destination_id(point, destination); !set) {
            return std::unexpected(std::move(set.error()));
        }
    } else {
        // Undo and redo put back the binding an earlier step replaced, as it was: none of
        // a new binding's checks applies, since a stored project may hold a binding they
        // would refuse (a point of another kind, a destination of another level).
        auto index = project->pathpoint_index_by_id(point);
        if (!index) return std::unexpected(std::move(index.error()));
        auto record = project->pathpoint_mut(*index);
        if (!record) return std::unexpected(std::move(record.error()));
        (*record)->destination_id = destination;
        (*record)->name = restore->name;
        // The destination may no longer be in the dictionary. The point's binding and name are
        // then put back all the same, and only the level fields are skipped.
        if (restore->bound) {
            if (const auto it = destinations.find(*restore->bound); it != destinations.end()) {
                it->second.level_key = restore->level_key;
                it->second.level_code = restore->level_code;
            }
        }
    }
    return overwritten;
}

// Moves the point to `level` under one write lock and answers the level it was on and
// what its destination had. With `restore` (undo and redo) the point's level and its
// destination's level fields are written back as they were.
lib_utils::Result<std::pair<LevelKey, PathPointLevelRestore>> apply_pathpoint_set_level(
    const ModelHandle& model, const PathPointId& point, const LevelKey& level,
    const std::optional<lib_utils::Box<PathPointLevelRestore>>& restore) {
    const auto project = model.write();
    auto index = project->pathpoint_index_by_id(point);
    if (!index) return std::unexpected(std::move(index.error()));
    auto record = project->pathpoint_mut(*index);
    if (!record) return std::unexpected(std::move(record.error()));
    // The old level is copied now, since both branches below overwrite it. Example: a target point
    // on A bound to D moves to B, which yields A together with D's level key and code. Run with
    // that pair as its target and `restore`, the inverse records B and D's fields of that moment,
    // so undo and redo can alternate without loss.
    std::pair<LevelKey, PathPointLevelRestore> overwritten{(*record)->level_key, {}};
    auto& destinations = project->destination_dictionary_mut().destinations;
    // The destination whose level this step sets: the point's own when it is a bound
    // target point, or on the restoring path the one whose level the restore puts back.
    std::optional<DestinationId> moved;
    if ((*record)->kind == path::PathPointKind::TargetPoint) moved = (*record)->destination_id;
    // The restore replaces the choice made above even when its `bound` is empty. The earlier step
    // then changed no destination, so this one must not pick the point's present one.
    if (restore) moved = (*restore)->bound;
    if (moved) {
        if (const auto it = destinations.find(*moved); it != destinations.end()) {
            overwritten.second = {*moved, it->second.level_key, it->second.level_code};
        }
    }
    // The first run goes through the model's setter and returns the values captured above. Only
    // undo and redo write the fields directly.
    if (!restore) {
        if (auto set = project->set_pathpoint_level_key(point, level); !set) {
            return std::unexpected(std::move(set.error()));
        }
        return overwritten;
    }
    (*record)->level_key = level;
    if ((*restore)->bound) {
        if (const auto it = destinations.find(*(*restore)->bound); it != destinations.end()) {
            it->second.level_key = (*restore)->level_key;
            it->second.level_code = (*restore)->level_code;
        }
    }
    return overwritten;
}

// Takes the point out without keeping anything, so the caller must have captured the delete data
// beforehand if the step is to be undone.
lib_utils::Status apply_pathpoint_delete(const ModelHandle& model, const UserSettings& user_settings,
                                         const PathPointId& point) {
    if (auto index = resolve(model, point); !index) return std::unexpected(std::move(index.error()));
    {
        const auto project = model.write();
        auto index = project->pathpoint_index_by_id(point);
        if (!index) return std::unexpected(std::move(index.error()));
        // Removes the signs at the point, the point, its segments and their map entries.
        if (auto removed = project->remove_pathpoint(*index); !removed) {
            return std::unexpected(std::move(removed.error()));
        }
    }
    // Requested once the write scope above is closed, and only after a removal that succeeded.
    request_all_signs_refresh(model, user_settings);
    return {};
}

lib_utils::Status restore_pathpoint(const ModelHandle& model, const UserSettings& user_settings,
                                    const PathPointDeleteData& data) {
    // All weights are checked before the first change, so data with a weight that is refused
    // leaves the model as it was.
    for (const auto& s : data.segments) {
        if (auto valid = path_segment::check_pathsegment_weight(s.segment.weight); !valid) return valid;
    }
    // The point comes first because its segments and signs refer to it. The temporary from
    // `model.write()` releases the lock at the end of the statement, and each segment below takes
    // it anew.
    if (auto added = model.write()->add_pathpoint(data.point); !added) {
        return std::unexpected(std::move(added.error()));
    }
    // Highest edge index first: the deletion vacated those slots lowest first, so each
    // segment takes back its own slot and the graph is as it was.
    std::vector<const PathPointDeleteData::Segment*> order;
    for (const auto& s : data.segments) order.push_back(&s);
    // Segments with the edge indices 2, 5 and 9 are added back as 9, 5, 2. Pointers are sorted
    // instead of the entries, which leaves the captured data untouched and copies no segment.
    std::ranges::stable_sort(order, std::greater<>{}, [](const auto* s) { return s->segment.idx; });
    for (const auto* s : order) {
        // Each segment keeps the orientation it had.
        const PathPointId& first = s->point_is_first ? data.point.id : s->other;
        const PathPointId& second = s->point_is_first ? s->other : data.point.id;
        if (auto added = model.write()->add_pathsegment_with_data(first, second, s->segment); !added) {
            return std::unexpected(std::move(added.error()));
        }
    }
    // The signs follow once the point and its segments stand again, each with the messages it had
    // when it was captured.
    for (const auto& [key, captured] : data.signs) {
        if (auto restored = sign::restore_sign_with_msgs(model, key, captured.sign, captured.messages); !restored) {
            return restored;
        }
    }
    request_all_signs_refresh(model, user_settings);
    return {};
}

// Runs the step inside a sign message batch when `should_batch_restore` says so, and directly
// otherwise. Either way the step's own status is what the caller gets back.
template <class Step>
lib_utils::Status maybe_in_batch(const ModelHandle& model, const UserSettings& user_settings, Step&& step) {
    if (should_batch_restore(model, user_settings)) return run_in_signmsg_batch(model, user_settings, step);
    return step();
}

// True only for a real change into or out of the target kind. Target to decision point is true and
// so is the reverse; target to target, or a change between two other kinds, is false.
bool touches_target(PathPointKind a, PathPointKind b) {
    return a != b && (a == PathPointKind::TargetPoint || b == PathPointKind::TargetPoint);
}

lib_utils::Status apply_pathpoint_set_kind(const ModelHandle& model, const UserSettings& user_settings,
                                           const PathPointId& point, PathPointKind kind) {
    if (auto index = resolve(model, point); !index) return std::unexpected(std::move(index.error()));
    PathPointKind previous;
    {
        const auto project = model.write();
        auto index = project->pathpoint_index_by_id(point);
        if (!index) return std::unexpected(std::move(index.error()));
        // The setter answers the kind it replaced, which is read under the same lock as the change
        // and decides below whether signs are refreshed.
        auto set = project->set_pathpoint_kind(*index, kind);
        if (!set) return std::unexpected(std::move(set.error()));
        previous = *set;
    }
    if (touches_target(previous, kind)) request_all_signs_refresh(model, user_settings);
    return {};
}

lib_utils::Status apply_pathpoint_restore_kind_state(const ModelHandle& model, const UserSettings& user_settings,
                                                     const PathPointId& point, const PathPointKindRestoreData& data) {
    // The record is overwritten as a whole further down, including its id, so data captured from
    // another point must be refused before anything changes.
    if (data.pathpoint.id != point) return lib_utils::fail("PathPoint kind restore data does not match target pathpoint");
    PathPointKind current_kind;
    std::string current_name;
    std::vector<SignKey> current_signs;
    {
        const auto project = model.read();
        auto found = project->pathpoint_by_id(point);
        if (!found) return std::unexpected(std::move(found.error()));
        // Kind and name are noted before the restore begins, because the comparisons at its end
        // need the values from before it.
        current_kind = (*found)->kind;
        current_name = (*found)->name;
        current_signs = project->sign_keys_for_pathpoint(point);
    }
    return maybe_in_batch(model, user_settings, [&]() -> lib_utils::Status {
        {
            const auto project = model.write();
            // The signs now at the point go first, and the captured ones are put back after the
            // lock is released. The point thus ends with the captured set instead of a mixture of
            // both.
            for (const SignKey& key : current_signs) {
                if (auto removed = project->sign_remove(key); !removed) {
                    return std::unexpected(std::move(removed.error()));
                }
            }
            auto index = project->pathpoint_index_by_id(point);
            if (!index) return std::unexpected(std::move(index.error()));
            auto record = project->pathpoint(*index);
            if (!record) return std::unexpected(std::move(record.error()));
            // The kind changes through the model's setter before the record is overwritten below.
            // After that overwrite the kinds would already be equal and the setter would be
            // skipped.
            if ((*record)->kind != data.pathpoint.kind) {
                if (auto set = project->set_pathpoint_kind(*index, data.pathpoint.kind); !set) {
                    return std::unexpected(std::move(set.error()));
                }
            }
            // A position that differs moves the point first, so that its segments'
            // lengths follow.
            if ((*project->pathpoint(*index))->pos2 != data.pathpoint.pos2) {
                if (auto moved = project->move_pathpoint(*index, data.pathpoint.pos2); !moved) {
                    return std::unexpected(std::move(moved.error()));
                }
            }
            // Fetched only after the kind change and the move, so that the live index is read from
            // the record as those two steps left it.
            auto target = project->pathpoint_mut(*index);
            if (!target) return std::unexpected(std::move(target.error()));
            path::PathPoint restored = data.pathpoint;
            restored.idx = (*target)->idx;  // the live graph index stays
            **target = std::move(restored);
        }
        // Stands outside the block above because `restore_sign_with_msgs` is given the handle, and
        // the write lock has to be free by then.
        for (const auto& captured : data.signs) {
            if (auto restored =
                    sign::restore_sign_with_msgs(model, captured.sign_key, captured.sign, captured.messages);
                !restored) {
                return restored;
            }
        }
        // Announced only when the name really differs. The notice names the point by id and does
        // not carry the new name.
        if (data.pathpoint.name != current_name) {
            model.read()->messenger.announce(Msg{Msg::PathPointNameUpdated{point}});
        }
        if (touches_target(current_kind, data.pathpoint.kind)) request_all_signs_refresh(model, user_settings);
        return {};
    });
}

// What a finished split hands to its inverse: the new point, the two ends in the orientation of
// the old segment, a copy of that segment, and the ids of the segments that replaced it.
struct SplitOutcome {
    PathPointId point;
    PathPointId first;
    PathPointId second;
    path::PathSegment removed;
    std::vector<PathSegmentId> halves;  // from the first end to the point, then to the second
};

lib_utils::Result<SplitOutcome> apply_pathpoint_create_by_splitting_ps(const ModelHandle& model,
                                                                       const UserSettings& user_settings,
                                                                       const C::PathPointCreateBySplittingPs& c) {
    // Projects the requested position onto the segment line: t is the dot product with the
    // direction divided by its squared length. With origin (0, 0), direction (10, 0) and request
    // (4, 3), `along` is 40, `squared` is 100 and t is 0.4, so the point is placed at (4, 0). A
    // request at x = 12 gives 1.2 and is refused.
    const float dx = c.requested.x - c.origin.x;
    const float dy = c.requested.y - c.origin.y;
    const float along = dx * c.direction.x + dy * c.direction.y;
    const float squared = c.direction.x * c.direction.x + c.direction.y * c.direction.y;
    const float t = along / squared;
    // Both ends are excluded. The test is negated on purpose of form: a direction of length zero
    // makes t the quotient 0/0, which is NaN and fails every comparison, so it is refused here
    // too.
    if (!(t > 0.0f && t < 1.0f)) return lib_utils::fail("The point is outside of the path segment");

    SplitOutcome out;
    LevelKey level;
    {
        const auto project = model.read();
        auto edge = project->pathsegment_index_by_id(c.segment);
        if (!edge) return std::unexpected(std::move(edge.error()));
        auto ends = project->pathsegment_endpoints(*edge);
        if (!ends) return std::unexpected(std::move(ends.error()));
        auto segment = project->pathsegment(*edge);
        if (!segment) return std::unexpected(std::move(segment.error()));
        auto a = project->pathpoint(ends->first);
        if (!a) return std::unexpected(std::move(a.error()));
        auto b = project->pathpoint(ends->second);
        if (!b) return std::unexpected(std::move(b.error()));
        // The new point takes the level of the segment's first end.
        level = (*a)->level_key;
        // A full copy, since the segment is removed below while its weight is needed for the
        // halves and the whole record for the undo.
        out.removed = **segment;
        out.first = (*a)->id;
        out.second = (*b)->id;
    }
    // The projected position is used and not the requested one, so the new point lies on the line
    // given by origin and direction.
    const lib_geometry::Pos2 at{c.origin.x + c.direction.x * t, c.origin.y + c.direction.y * t};
    {
        auto created = model.write()->add_pathpoint_at_level_pos2_id(level, c.point, at);
        if (!created) return std::unexpected(std::move(created.error()));
        out.point = *created;
    }
    {
        // The segment goes before the halves are added, which lets the first half move into the
        // freed slot. The inverse built in `run` counts on this order.
        const auto project = model.write();
        auto edge = project->pathsegment_index_by_id(c.segment);
        if (!edge || !project->remove_pathsegment(*edge)) return lib_utils::fail("Failed to remove path segment");
    }
    // With ends A and B and the new point P, this adds A to P and then P to B, keeping the
    // direction of the old segment. The lock is taken per half, so the indices are looked up from
    // the ids each time.
    for (const auto& [from, to] : {std::pair{out.first, out.point}, std::pair{out.point, out.second}}) {
        const auto project = model.write();
        auto a = project->pathpoint_index_by_id(from);
        if (!a) return std::unexpected(std::move(a.error()));
        auto b = project->pathpoint_index_by_id(to);
        if (!b) return std::unexpected(std::move(b.error()));
        auto added = project->add_pathsegment(*a, *b);
        if (!added) return std::unexpected(std::move(added.error()));
        // Both halves carry the full weight of the old segment; it is not divided between them. A
        // weight of 3 gives two halves of weight 3.
        auto record = project->pathsegment_mut(*added);
        if (!record) return std::unexpected(std::move(record.error()));
        (*record)->weight = out.removed.weight;
        out.halves.push_back((*record)->id);
    }
    request_all_signs_refresh(model, user_settings);
    return out;
}

std::optional<std::uint32_t> point_label(const ModelHandle& model, const PathPointId& point) {
    // An unknown point is no error here. It only leaves the label empty, which the description
    // shows as `?`.
    const auto index = model.read()->pathpoint_index_by_id(point);
    if (!index) return std::nullopt;
    return index->value();
}

Executed done(PathPointCmd inverse, CommandDescription description) {
    return Executed{boxed(std::move(inverse)), std::move(description)};
}

// Turns the error of any helper into an `ExecuteResult`, whatever value type the helper's own
// result has.
ExecuteResult failed(lib_utils::Error error) { return std::unexpected(std::move(error)); }

// The history entry of a step on one point, labelled with the point's index when it exists.
CommandDescription labelled(const ModelHandle& model, lib_i18n::MessageId message, const PathPointId& point) {
    return pathpoint_description(message, point_label(model, point));
}

// Changes a point's kind (or puts back a kind state) through `change`, once the state that
// undoes it is captured; the inverse restores that state.
template <class Change>
ExecuteResult change_kind(const ModelHandle& model, const PathPointId& point, Change&& change) {
    // Captured before `change` runs, as the old signs and fields may be gone afterwards. Since a
    // restore passes through here too, its inverse is another restore holding the state it
    // replaced, and undo and redo use the same variant.
    auto data = capture_pathpoint_kind_restore_data(model, point);
    if (!data) return failed(std::move(data.error()));
    if (auto changed = change(); !changed) return failed(std::move(changed.error()));
    auto description = labelled(model, "history-set-pathpoint-kind", point);
    notify_destination_dictionary_changed(model);
    return done(PathPointCmd{C::PathPointRestoreKindState{point, std::move(*data)}}, std::move(description));
}

// Sets one of a decision point's route options; the point's messages are refreshed (or
// marked out of date) only when the value changed.
ExecuteResult set_route_option(const ModelHandle& model, const UserSettings& user_settings, const PathPointId& point,
                               bool path::PathPoint::*option, bool after, PathPointCmd inverse,
                               lib_i18n::MessageId message) {
    bool changed = false;
    // The comparison happens under the write lock next to the assignment, so `changed` reflects
    // the value that was really replaced and not the command's idea of it.
    auto set = change_pathpoint(model, point, [&](path::PathPoint& p) {
        changed = p.*option != after;
        p.*option = after;
    });
    if (!set) return failed(std::move(set.error()));
    if (changed) {
        if (auto refreshed = refresh_decision_point_signmsgs_or_mark_dirty(model, user_settings, point); !refreshed) {
            return failed(std::move(refreshed.error()));
        }
    }
    // An unchanged value still yields a history entry with its inverse; only the refresh is left
    // out.
    return done(std::move(inverse), labelled(model, message, point));
}

// One function per command kind; `execute` dispatches to them.

ExecuteResult run(const ModelHandle& model, const UserSettings&, const C::PathPointCreate& c) {
    auto created = model.write()->add_pathpoint_at_level_pos2_id(c.level, c.point, c.pos);
    if (!created) return failed(std::move(created.error()));
    // The inverse carries no data, so it captures the point when it runs. A redo then brings back
    // whatever the point held at the moment of the undo. The id is the one the model returned.
    return done(PathPointCmd{C::PathPointDelete{*created, std::nullopt}},
                labelled(model, "history-create-pathpoint", *created));
}

ExecuteResult run(const ModelHandle& model, const UserSettings& user_settings,
                  const C::PathPointCreateBySplittingPs& c) {
    // Read before the split, which removes the segment and with it the index that the description
    // shows.
    const auto edge = model.read()->pathsegment_index_by_id(c.segment);
    auto description = path_segment::pathsegment_description("history-split-pathsegment",
                                                             edge ? std::optional(edge->value()) : std::nullopt);
    auto split = apply_pathpoint_create_by_splitting_ps(model, user_settings, c);
    if (!split) return failed(std::move(split.error()));
    // The split's steps taken back in reverse (a composite runs from its last
    // command): the two halves go, the segment comes back into the slot the first
    // half took from it, then the point goes; every slot is as before.
    using path_segment::PathSegmentCmd;
    std::vector<UndoableBox> inverse;
    inverse.push_back(boxed(PathPointCmd{C::PathPointDelete{split->point, std::nullopt}}));
    // Given data, the segment's delete command works in the opposite direction and puts the
    // segment back between the two ends.
    inverse.push_back(boxed(PathSegmentCmd{PathSegmentCmd::PathSegmentDelete{
        c.segment, PathSegmentCmd::DeleteData{split->removed, split->first, split->second}}}));
    // For halves h1 and h2 the composite therefore runs: delete h2, delete h1, bring back the old
    // segment, delete the point. Removing h1 last is what makes its slot the next one to be
    // reused.
    for (const PathSegmentId& half : split->halves) {
        inverse.push_back(boxed(PathSegmentCmd{PathSegmentCmd::PathSegmentDelete{half, std::nullopt}}));
    }
    return Executed{std::make_unique<CompositeCmd>(std::move(inverse)), std::move(description)};
}

ExecuteResult run(const ModelHandle& model, const UserSettings& user_settings, const C::PathPointMove& c) {
    if (auto index = resolve(model, c.point); !index) return failed(std::move(index.error()));
    lib_geometry::Pos2 origin;
    {
        const auto project = model.write();
        auto index = project->pathpoint_index_by_id(c.point);
        if (!index) return failed(std::move(index.error()));
        auto point = project->pathpoint(*index);
        if (!point) return failed(std::move(point.error()));
        // The undo target is what `captured_move_origin` makes of the live position and the
        // command's two ends, so the live position must be read before the move and under the same
        // lock.
        origin = lib_model::commands::model::captured_move_origin((*point)->pos2, c.before, c.after);
        if (auto moved = project->move_pathpoint(*index, c.after); !moved) {
            return failed(std::move(moved.error()));
        }
    }
    request_all_signs_refresh(model, user_settings);
    return done(PathPointCmd{C::PathPointMove{c.point, c.after, origin}},
                labelled(model, "history-move-pathpoint", c.point));
}

ExecuteResult run(const ModelHandle& model, const UserSettings& user_settings, const C::PathPointDelete& c) {
    // Labelled first, because after a deletion the point has no index left to show. When the point
    // is being brought back it does not exist yet, and the label falls back to `?`.
    auto description = labelled(model, "history-delete-pathpoint", c.point);
    // The variant works both ways: without data it deletes the point, with data it brings the
    // captured point back. Each direction returns the other as its inverse.
    if (!c.data) {
        auto data = capture_pathpoint_delete_data(model, c.point);
        if (!data) return failed(std::move(data.error()));
        if (auto deleted = apply_pathpoint_delete(model, user_settings, c.point); !deleted) {
            return failed(std::move(deleted.error()));
        }
        // Has to be worked out before the captured data is moved into the inverse on the next
        // line.
        const bool bound_target =
            data->point.kind == PathPointKind::TargetPoint && data->point.destination_id.has_value();
        auto inverse = PathPointCmd{C::PathPointDelete{c.point, std::move(*data)}};
        if (bound_target) notify_signmsg_text_source_updated_or_mark(model);
        notify_destination_dictionary_changed(model);
        return done(std::move(inverse), std::move(description));
    }
    // Bringing a point back adds its signs one by one and ends with a refresh request; the batch,
    // where one applies, encloses all of it.
    if (auto restored =
            maybe_in_batch(model, user_settings, [&] { return restore_pathpoint(model, user_settings, *c.data); });
        !restored) {
        return failed(std::move(restored.error()));
    }
    if ((*c.data)->point.kind == PathPointKind::TargetPoint && (*c.data)->point.destination_id) {
        notify_signmsg_text_source_updated_or_mark(model);
    }
    notify_destination_dictionary_changed(model);
    // Without data again, so a redo of the deletion captures the point afresh instead of relying
    // on the old copy.
    return done(PathPointCmd{C::PathPointDelete{c.point, std::nullopt}}, std::move(description));
}

ExecuteResult run(const ModelHandle& model, const UserSettings& user_settings, const C::PathPointSetKind& c) {
    return change_kind(model, c.point,
                       [&] { return apply_pathpoint_set_kind(model, user_settings, c.point, c.after); });
}

ExecuteResult run(const ModelHandle& model, const UserSettings& user_settings, const C::PathPointRestoreKindState& c) {
    return change_kind(model, c.point,
                       [&] { return apply_pathpoint_restore_kind_state(model, user_settings, c.point, c.data); });
}

ExecuteResult run(const ModelHandle& model, const UserSettings&, const C::PathPointSetName& c) {
    // The inverse takes the old name from the command, not from the model, so `before` must hold
    // the name that stands when the command runs. Unlike the kind restore, this announces the name
    // on each success, even if it is unchanged.
    if (auto set = change_pathpoint(model, c.point, [&](path::PathPoint& p) { p.name = c.after; }); !set) {
        return failed(std::move(set.error()));
    }
    model.read()->messenger.announce(Msg{Msg::PathPointNameUpdated{c.point}});
    return done(PathPointCmd{C::PathPointSetName{c.point, c.after, c.before}},
                labelled(model, "history-set-pathpoint-name", c.point));
}

ExecuteResult run(const ModelHandle& model, const UserSettings&, const C::PathPointSetComment& c) {
    if (auto set = change_pathpoint(model, c.point, [&](path::PathPoint& p) { p.comment = c.after; }); !set) {
        return failed(std::move(set.error()));
    }
    // As with the name, the old text comes from the command. A comment change requests no sign
    // refresh and announces nothing.
    return done(PathPointCmd{C::PathPointSetComment{c.point, c.after, c.before}},
                labelled(model, "history-set-pathpoint-comment", c.point));
}

ExecuteResult run(const ModelHandle& model, const UserSettings& user_settings, const C::PathPointSetDestination& c) {
    // Journaled by the open batch, which then owes the signs the binding reaches.
    const bool journaled = note_target_binding_edit(model, user_settings, c.point);
    auto overwritten = apply_pathpoint_set_destination(model, c.point, c.after, c.restore);
    if (!overwritten) return failed(std::move(overwritten.error()));
    auto description = labelled(model, "history-set-pathpoint-destination", c.point);
    // Skipped when the edit was journaled, as the batch then takes care of the signs and a refresh
    // of all of them would repeat that work.
    if (!journaled) request_all_signs_refresh(model, user_settings);
    notify_signmsg_text_source_updated_or_mark(model);
    // The old and new destination swap places, and the overwritten values go along as `restore`.
    // The inverse therefore takes the restoring path, and so does the inverse of that one.
    auto inverse = PathPointCmd{C::PathPointSetDestination{c.point, c.after, c.before, std::move(*overwritten)}};
    notify_destination_dictionary_changed(model);
    return done(std::move(inverse), std::move(description));
}

ExecuteResult run(const ModelHandle& model, const UserSettings&, const C::PathPointSetLevel& c) {
    auto changed = apply_pathpoint_set_level(model, c.point, c.after, c.restore);
    if (!changed) return failed(std::move(changed.error()));
    auto description = labelled(model, "history-set-pathpoint-level", c.point);
    notify_destination_dictionary_changed(model);
    // The level to return to is the one the model really had, not the command's `before`. The
    // restore data is passed even when no destination was touched, so an undo writes the level
    // back directly and does not go through the setter again.
    return done(PathPointCmd{C::PathPointSetLevel{c.point, c.after, changed->first, std::move(changed->second)}},
                std::move(description));
}

ExecuteResult run(const ModelHandle& model, const UserSettings& user_settings,
                  const C::PathPointSetOnlyKeepBestRoutePerTarget& c) {
    // The option is passed as a pointer to member, which lets both route options share the
    // compare, set and refresh steps. The inverse is built here because its variant differs.
    return set_route_option(model, user_settings, c.point, &path::PathPoint::only_keep_best_route_per_target, c.after,
                            PathPointCmd{C::PathPointSetOnlyKeepBestRoutePerTarget{c.point, c.after, c.before}},
                            "history-set-pathpoint-route-selection");
}

ExecuteResult run(const ModelHandle& model, const UserSettings& user_settings,
                  const C::PathPointSetFirstHopConsistencyAggregationGuard& c) {
    return set_route_option(
        model, user_settings, c.point, &path::PathPoint::first_hop_consistency_aggregation_guard, c.after,
        PathPointCmd{C::PathPointSetFirstHopConsistencyAggregationGuard{c.point, c.after, c.before}},
        "history-set-pathpoint-aggregation-guard");
}

ExecuteResult run(const ModelHandle& model, const UserSettings&, const C::SetLabelPosition& c) {
    // The command names a position while the point stores a direction vector, so the value is
    // converted on the way in.
    const lib_geometry::Vec2 vector = lib_geometry::label_direction(c.after);
    if (auto set = change_pathpoint(model, c.point, [&](path::PathPoint& p) { p.label_rayon = vector; }); !set) {
        return failed(std::move(set.error()));
    }
    // The old value is a vector but the inverse needs a named position. When the vector cannot be
    // turned into one, the inverse falls back to `NorthEast`.
    const auto previous = lib_geometry::label_position_try_from(c.before);
    return done(PathPointCmd{C::SetLabelPosition{c.point, vector,
                                                 previous ? *previous : lib_geometry::LabelPosition::NorthEast}},
                labelled(model, "history-set-pathpoint-label-position", c.point));
}

}  // namespace

ExecuteResult execute(const PathPointCmd& command, ModelHandle model, const UserSettings& user_settings) {
    // The overload is chosen at compile time from the held type, so a new variant needs a `run`
    // function of its own above.
    return std::visit([&](const auto& c) { return run(model, user_settings, c); }, command.kind);
}

// Takes neither argument into account: the answer is the same for each path point command and
// whatever the model holds.
bool changes_measurement_units(const PathPointCmd&, const lib_model::model::Model&) { return false; }

}  // namespace lib_model::commands::path_point
