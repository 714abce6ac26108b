/*
 * Turns path segment command values into model changes and builds the inverse of each. Both ways
 * of executing go through execute_value, which picks the step by variant kind; the apply functions
 * take the locks, make the change, and request the sign refresh once their own lock is released.
 * Commands name segments and points by id, and the steps look up the graph indices when they run.
 * Creating and deleting undo each other: a delete without data captures what its inverse needs to
 * restore the segment.
 */
#include "lib_model/commands/path_segment.hpp"

#include <cmath>

#include "lib_model/commands/command_object.hpp"
#include "lib_model/commands/signmsg_refresh.hpp"
#include "lib_model/debug_text.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_model::commands::path_segment {

std::string_view variant_name(const PathSegmentCmd& command) {
    // The held type is decayed because kName is a static member of the alternative, not of a
    // reference to it. Each alternative of Kind must have a kName for this to compile.
    return std::visit([](const auto& held) { return std::decay_t<decltype(held)>::kName; }, command.kind);
}

std::string debug_text(const PathSegmentCmd& command) {
    using lib_model::debug::debug_text;
    using C = PathSegmentCmd;
    // There is no catch-all lambda, so a kind added to the variant fails to compile here until it
    // gets its own form.
    return std::visit(lib_utils::overloaded{
                          [](const C::PathSegmentCreate& c) {
                              return fmt::format("{}({}, {}, {})", c.kName, debug_text(c.first),
                                                 debug_text(c.second), debug_text(c.segment));
                          },
                          [](const C::PathSegmentDelete& c) {
                              const std::string data =
                                  c.data ? fmt::format("Some(({}, {}, {}))", path::debug_text(c.data->segment),
                                                       debug_text(c.data->first), debug_text(c.data->second))
                                         : std::string("None");
                              return fmt::format("{}({}, {})", c.kName, debug_text(c.segment), data);
                          },
                          [](const C::PathSegmentSetWeight& c) {
                              return fmt::format("{}({}, {}, {})", c.kName, debug_text(c.segment),
                                                 debug_text(c.before), debug_text(c.after));
                          },
                      },
                      command.kind);
}

CommandDescription pathsegment_description(lib_i18n::MessageId message, std::optional<std::uint32_t> edge_index) {
    // The test is for presence, not for a nonzero value: edge index 0 gives "0", and an absent
    // index gives "?".
    return CommandDescription::plain(message).with_argument("name",
                                                            edge_index ? fmt::format("{}", *edge_index) : "?");
}

lib_utils::Status check_pathsegment_weight(float weight) {
    // The finite test is needed besides the comparison: NaN < 0.0f is false, so NaN would pass the
    // second test alone, as would positive infinity. A weight of exactly 0 is accepted.
    if (!std::isfinite(weight) || weight < 0.0f) {
        return lib_utils::fail("Path segment weight must be a finite number of at least 0, not {}", weight);
    }
    return {};
}

lib_utils::Result<PathSegmentId> apply_pathsegment_create(const ModelHandle& model, const UserSettings& user_settings,
                                                          const PathPointId& first, const PathPointId& second,
                                                          std::optional<PathSegmentId> id) {
    PathSegmentId created;
    if (!id) {
        // Each read guard here lasts for one statement, so an unknown point is reported without
        // taking the write lock, and no read lock is still held when the write lock is requested.
        auto a = model.read()->pathpoint_index_by_id(first);
        if (!a) return std::unexpected(std::move(a.error()));
        auto b = model.read()->pathpoint_index_by_id(second);
        if (!b) return std::unexpected(std::move(b.error()));
        graph::EdgeIndex edge;
        {
            const auto project = model.write();
            // Resolved again under the write lock: the indices read above may be stale.
            auto a_now = project->pathpoint_index_by_id(first);
            if (!a_now) return std::unexpected(std::move(a_now.error()));
            auto b_now = project->pathpoint_index_by_id(second);
            if (!b_now) return std::unexpected(std::move(b_now.error()));
            auto added = project->add_pathsegment(*a_now, *b_now);
            if (!added) return std::unexpected(std::move(added.error()));
            edge = *added;
        }
        // Adding by point indices yields an edge index, but callers and the inverse command need
        // the id, so the new record is read back to get it.
        auto record = model.read()->pathsegment(edge);
        if (!record) return std::unexpected(std::move(record.error()));
        created = (*record)->id;
    } else {
        // Apart from the id, the new segment keeps the default values of PathSegment. A segment
        // with a captured weight goes through apply_pathsegment_restore instead.
        path::PathSegment segment;
        segment.id = *id;
        auto added = model.write()->add_pathsegment_with_data(first, second, segment);
        if (!added) return std::unexpected(std::move(added.error()));
        created = *added;
    }
    request_all_signs_refresh(model, user_settings);
    return created;
}

lib_utils::Result<PathSegmentCmd::DeleteData> apply_pathsegment_delete(const ModelHandle& model,
                                                                      const UserSettings& user_settings,
                                                                      const PathSegmentId& segment) {
    PathSegmentCmd::DeleteData data;
    {
        // Capture comes before removal because the record and its ends can no longer be looked up
        // through the segment's id once it is gone. Any failed lookup returns here with the model
        // unchanged.
        const auto project = model.read();
        auto edge = project->pathsegment_index_by_id(segment);
        if (!edge) return std::unexpected(std::move(edge.error()));
        auto ends = project->pathsegment_endpoints(*edge);
        if (!ends) return std::unexpected(std::move(ends.error()));
        auto record = project->pathsegment(*edge);
        if (!record) return std::unexpected(std::move(record.error()));
        auto first = project->pathpoint(ends->first);
        if (!first) return std::unexpected(std::move(first.error()));
        auto second = project->pathpoint(ends->second);
        if (!second) return std::unexpected(std::move(second.error()));
        // The record is copied so that it outlives the read lock. The ends are kept as ids instead
        // of graph indices, which is the form that restoring passes to add_pathsegment_with_data.
        data = {**record, (*first)->id, (*second)->id};
    }
    {
        const auto project = model.write();
        // The index is looked up again because the read lock was released in between and the
        // earlier one may no longer fit. A missing segment and a refused removal both give the
        // same error.
        auto edge = project->pathsegment_index_by_id(segment);
        if (!edge || !project->remove_pathsegment(*edge)) return lib_utils::fail("Failed to remove path segment");
    }
    request_all_signs_refresh(model, user_settings);
    return data;
}

lib_utils::Result<PathSegmentId> apply_pathsegment_restore(const ModelHandle& model, const UserSettings& user_settings,
                                                           const path::PathSegment& segment, const PathPointId& first,
                                                           const PathPointId& second) {
    // The weight comes from the command value, not from the model, so it is checked here before
    // the write lock is taken.
    if (auto valid = check_pathsegment_weight(segment.weight); !valid) return std::unexpected(std::move(valid.error()));
    auto added = model.write()->add_pathsegment_with_data(first, second, segment);
    if (!added) return added;
    request_all_signs_refresh(model, user_settings);
    return added;
}

// Sets the weight as given (the previous weight the command carries is not read), then
// asks for the messages of all signs to be brought up to date.
lib_utils::Status apply_pathsegment_set_weight(const ModelHandle& model, const UserSettings& user_settings,
                                               const PathSegmentId& segment, float weight) {
    if (auto valid = check_pathsegment_weight(weight); !valid) return valid;
    {
        const auto project = model.write();
        auto index = project->pathsegment_index_by_id(segment);
        if (!index) return std::unexpected(std::move(index.error()));
        // The record is reached through the model, so the assignment must stay inside this block,
        // while the write guard is alive.
        auto record = project->pathsegment_mut(*index);
        if (!record) return std::unexpected(std::move(record.error()));
        (*record)->weight = weight;
    }
    request_all_signs_refresh(model, user_settings);
    return {};
}

namespace {

using C = PathSegmentCmd;
using Done = lib_utils::Result<ExecutedValue<PathSegmentCmd>>;

// The segment's edge index, read under the read lock; absent when the id names none.
std::optional<std::uint32_t> edge_label(const ModelHandle& model, const PathSegmentId& segment) {
    // The lookup error is dropped on purpose: the index only labels the description, so an unknown
    // id must not fail the command.
    const auto index = model.read()->pathsegment_index_by_id(segment);
    if (!index) return std::nullopt;
    return index->value();
}

// Runs the change and returns the inverse as a typed value, leaving it to the two callers to box
// it or pass it on. On failure there is neither inverse nor description.
Done execute_value(const PathSegmentCmd& command, const ModelHandle& model, const UserSettings& user_settings) {
    return std::visit(
        lib_utils::overloaded{
            [&](const C::PathSegmentCreate& c) -> Done {
                auto created = apply_pathsegment_create(model, user_settings, c.first, c.second, c.segment);
                if (!created) return std::unexpected(std::move(created.error()));
                // The inverse carries the id that was really assigned, and no data, since the
                // delete captures the segment's state when it runs. Undoing a create thus yields a
                // delete with data; running that restores the same id and yields a delete without
                // data again.
                return ExecutedValue<PathSegmentCmd>{
                    PathSegmentCmd{C::PathSegmentDelete{*created, std::nullopt}},
                    pathsegment_description("history-create-pathsegment", edge_label(model, *created))};
            },
            [&](const C::PathSegmentDelete& c) -> Done {
                // The label is read first because after a deletion the id would no longer resolve
                // and the description would show "?".
                auto description = pathsegment_description("history-delete-pathsegment", edge_label(model, c.segment));
                if (!c.data) {
                    auto data = apply_pathsegment_delete(model, user_settings, c.segment);
                    if (!data) return std::unexpected(std::move(data.error()));
                    return ExecutedValue<PathSegmentCmd>{PathSegmentCmd{C::PathSegmentDelete{c.segment, std::move(*data)}},
                                                         std::move(description)};
                }
                auto restored =
                    apply_pathsegment_restore(model, user_settings, c.data->segment, c.data->first, c.data->second);
                if (!restored) return std::unexpected(std::move(restored.error()));
                return ExecutedValue<PathSegmentCmd>{PathSegmentCmd{C::PathSegmentDelete{*restored, std::nullopt}},
                                                     std::move(description)};
            },
            [&](const C::PathSegmentSetWeight& c) -> Done {
                if (auto set = apply_pathsegment_set_weight(model, user_settings, c.segment, c.after); !set) {
                    return std::unexpected(std::move(set.error()));
                }
                // The fields are segment, before, after, so passing after first swaps the weights.
                // A change from 1.0 to 2.5 gives an inverse with before 2.5 and after 1.0, and
                // running that sets 1.0.
                return ExecutedValue<PathSegmentCmd>{
                    PathSegmentCmd{C::PathSegmentSetWeight{c.segment, c.after, c.before}},
                    pathsegment_description("history-set-pathsegment-weight", edge_label(model, c.segment))};
            },
        },
        command.kind);
}

}  // namespace

ExecuteResult execute(const PathSegmentCmd& command, ModelHandle model, const UserSettings& user_settings) {
    auto done = execute_value(command, model, user_settings);
    if (!done) return std::unexpected(std::move(done.error()));
    // The typed inverse is boxed here because ExecuteResult, unlike the batch result below, is not
    // tied to this command type.
    return Executed{boxed(std::move(done->inverse)), std::move(done->description)};
}

lib_utils::Result<ExecutedValue<PathSegmentCmd>> PathSegmentCmd::execute_in_live_batch(const PathSegmentCmd& command,
                                                                                        ModelHandle model,
                                                                                        const UserSettings& user_settings) {
    auto done = execute_value(command, model, user_settings);
    // The flag is set under a fresh write lock, taken after execute_value has returned and
    // released its own; a failed command leaves it untouched.
    if (done) model.write()->model_dirty = true;
    return done;
}

bool changes_measurement_units(const PathSegmentCmd&, const lib_model::model::Model&) { return false; }

}  // namespace lib_model::commands::path_segment
