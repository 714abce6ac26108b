/*
 * Builds the commands that bind path points to destinations or unbind them, working only from what
 * the caller passes in and never reading a model. Every path goes through two small item helpers,
 * collects the items in a vector and hands that to the batch builder under a history label. Each
 * binding item carries the old destination beside the new one, so the binding passed in has to be
 * the one the point holds. The batch runs from its last item to its first, so whatever a binding
 * relies on is pushed after it.
 */
#include "lib_model/commands/dictionary_edits/binding.hpp"

#include <utility>

#include "lib_model/commands/dest_dict.hpp"
#include "lib_model/commands/dictionary_edits/id_set.hpp"
#include "lib_model/commands/path_point.hpp"

namespace lib_model::commands::dictionary_edits {

namespace ddc = lib_model::dest_dict::commands;
using lib_model::commands::path_point::PathPointCmd;

namespace {

CompositeItem set_destination(PathPointId point, std::optional<DestinationId> before,
                              std::optional<DestinationId> after) {
    return CompositeItem{PathPointCmd{PathPointCmd::PathPointSetDestination{point, before, after}}};
}

CompositeItem make_target_point(PathPointId point, PathPointKind kind) {
    return CompositeItem{PathPointCmd{PathPointCmd::PathPointSetKind{point, kind, PathPointKind::TargetPoint}}};
}

}  // namespace

std::vector<CompositeItem> unbind_destination_binding_items(const DestinationSelectionImpact& impact) {
    const IdSet<DestinationId> destinations{std::span<const DestinationId>(impact.destination_ids)};
    std::vector<CompositeItem> items;
    for (const TargetBindingImpact& binding : impact.flat_target_bindings()) {
        // An impact can list bindings to destinations outside its own selection, and those stay as
        // they are: with selection {A} and bindings p1 to A and p2 to B, only p1 gets an item.
        if (!destinations.contains(binding.destination_id)) continue;
        items.push_back(set_destination(binding.target_point_id, binding.old_binding, std::nullopt));
    }
    return items;
}

std::optional<ModelCmd> build_unbind_destinations_cmd(const DestinationSelectionImpact& impact) {
    return dictionary_batch_unless_empty("history-unbind-target-points", unbind_destination_binding_items(impact));
}

std::optional<ModelCmd> build_unbind_target_destination_cmd(PathPointId point, std::optional<DestinationId> binding) {
    if (!binding) return std::nullopt;
    std::vector<CompositeItem> items;
    items.push_back(set_destination(point, binding, std::nullopt));
    return dictionary_batch("history-unbind-target-destination", std::move(items));
}

ModelCmd build_bind_target_to_destination_cmd(PathPointId point, std::optional<DestinationId> binding,
                                              DestinationId destination, PathPointKind kind) {
    std::vector<CompositeItem> items;
    items.push_back(set_destination(point, binding, destination));
    // Pushed after the binding so that it runs before it; a point that is a target point already
    // gets a batch of one item.
    if (kind != PathPointKind::TargetPoint) items.push_back(make_target_point(point, kind));
    return dictionary_batch("history-bind-target-destination", std::move(items));
}

std::optional<ModelCmd> build_create_destination_and_bind_target_cmd(PathPointId point,
                                                                     std::optional<DestinationId> binding,
                                                                     PathPointKind kind, Destination destination) {
    // The binding item copies the id now, while Create gives a nil id a fresh one only when it
    // runs, so the point would end up bound to a nil id and not to the new record.
    if (destination.id.is_nil()) return std::nullopt;
    std::vector<CompositeItem> items;
    // Has to stay ahead of the next push for two reasons: it reads `destination.id` before the
    // record is moved away, and being listed first makes it run last.
    items.push_back(set_destination(point, binding, destination.id));
    items.push_back(CompositeItem{ddc::DestinationCmd{ddc::DestinationCmd::Create{std::move(destination)}}});
    if (kind != PathPointKind::TargetPoint) items.push_back(make_target_point(point, kind));
    return dictionary_batch("history-create-target-destination", std::move(items));
}

}  // namespace lib_model::commands::dictionary_edits
