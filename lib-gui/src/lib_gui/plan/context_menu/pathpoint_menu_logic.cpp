/*
 * Turns clicks and edits in the path point menu into commands and drafts, without changing the
 * model itself. A frame begins from the stored point; the choose, change and delete functions then
 * fill its pending_model and pending_point slots, where a later write replaces an earlier one.
 * Binding actions instead append to immediate and end in consume_drafts, which drops the drafts
 * and the pending point command. The stored point stays unchanged throughout, as commands take
 * their old values from it and the early returns compare against it.
 */
#include "lib_gui/plan/context_menu/pathpoint_menu_logic.hpp"

#include <charconv>
#include <set>

#include "lib_model/commands/dictionary_edits/binding.hpp"
#include "lib_model/commands/multi.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/text.hpp"

namespace lib_gui::plan::context_menu {
namespace {

namespace binding = lib_model::commands::dictionary_edits;
using lib_model::commands::CommandDescription;
using lib_model::commands::CompositeItem;
using lib_model::dest_dict::model::Destination;
using lib_model::dest_dict::model::MessageAtom;
using lib_model::dest_dict::model::MessageAtomMode;

// Called after a binding command is appended to immediate, so that no point command from an
// earlier control of the frame stays waiting beside it.
void consume_drafts(PathPointMenuFrame& frame, TargetBindingDrafts& drafts) {
    drafts.clear();
    frame.drafts_consumed = true;
    frame.pending_point.reset();
}

}  // namespace

// Copies the values out, so the result holds no pointer into the model after the call.
PathPointMenuProject PathPointMenuProject::read(const lib_model::model::Model& model, const lib_model::LevelKey& level) {
    PathPointMenuProject out;
    out.default_only_keep_best_route_per_target = model.default_only_keep_best_route_per_target;
    out.default_first_hop_consistency_aggregation_guard = model.default_first_hop_consistency_aggregation_guard;
    out.msg_mode = model.default_destination_msg_mode;
    out.auto_enable_signing_distance = model.auto_enable_signing_distance;
    out.default_signing_distance_m = model.default_signing_distance_m;
    // An unknown level leaves level_code empty, and new_target_destination passes that absence on
    // to the destination it builds.
    if (const auto* found = model.levels.find(level)) out.level_code = found->code;
    return out;
}

PathPointMenuFrame PathPointMenuFrame::start(const PathPoint& stored, std::optional<std::uint32_t> node_index) {
    PathPointMenuFrame frame;
    frame.node_index = node_index;
    frame.menu_kind = stored.kind;
    frame.shortest_route = stored.only_keep_best_route_per_target;
    frame.sync_expansion = stored.first_hop_consistency_aggregation_guard;
    return frame;
}

// Each item carries the stored value and the new one, even where they are equal, so the batch has
// three items whatever differs. With stored options true and false and arguments true and true,
// the items hold true to true, false to true, and the stored kind to DecisionPoint.
ModelCmd decision_point_kind_batch(const PathPoint& stored, std::optional<std::uint32_t> node_index, bool shortest_route,
                                   bool sync_expansion) {
    // The items run from the last to the first: the kind changes before the options.
    std::vector<CompositeItem> items{
        CompositeItem{PathPointCmd{PathPointCmd::PathPointSetOnlyKeepBestRoutePerTarget{
            stored.id, stored.only_keep_best_route_per_target, shortest_route}}},
        CompositeItem{PathPointCmd{PathPointCmd::PathPointSetFirstHopConsistencyAggregationGuard{
            stored.id, stored.first_hop_consistency_aggregation_guard, sync_expansion}}},
        CompositeItem{PathPointCmd{PathPointCmd::PathPointSetKind{stored.id, stored.kind, PathPointKind::DecisionPoint}}},
    };
    return ModelCmd{ModelCmd::SelectionBatch{lib_model::commands::path_point::pathpoint_description(
                                                 "history-set-pathpoint-kind", node_index),
                                             lib_utils::Box<std::vector<CompositeItem>>(std::move(items))}};
}

void choose_kind(PathPointMenuFrame& frame, const PathPoint& stored, PathPointKind chosen,
                 const PathPointMenuProject& project, TargetBindingDrafts& drafts) {
    frame.menu_kind = chosen;
    // A click on the stored kind updates the shown kind alone; drafts and both slots keep what
    // they held.
    if (chosen == stored.kind) return;
    drafts.clear();
    // This must follow clear(), which empties the mode. Without a draft mode, current_binding_mode
    // would show Bind for a point that still has a destination id.
    if (chosen == PathPointKind::TargetPoint) drafts.mode = TargetBindingMode::Unbound;
    if (chosen == PathPointKind::DecisionPoint) {
        // The working values are set before the batch is built, because the batch takes them as
        // its new values. The frame and the command therefore agree.
        frame.shortest_route = project.default_only_keep_best_route_per_target;
        frame.sync_expansion = project.default_first_hop_consistency_aggregation_guard;
        frame.pending_model = decision_point_kind_batch(stored, frame.node_index, frame.shortest_route, frame.sync_expansion);
        // A kind change sits in one slot at a time: the batch in pending_model or the single
        // command in pending_point. Each branch empties the other slot, so two kind changes are
        // never left together.
        frame.pending_point.reset();
    } else {
        frame.pending_point = PathPointCmd{PathPointCmd::PathPointSetKind{stored.id, stored.kind, chosen}};
        frame.pending_model.reset();
    }
}

TargetBindingMode current_binding_mode(const TargetBindingDrafts& drafts, const PathPoint& stored) {
    // A draft mode wins over the stored binding: a bound point with the draft New shows New until
    // the drafts are cleared.
    if (drafts.mode) return *drafts.mode;
    return stored.destination_id ? TargetBindingMode::Bind : TargetBindingMode::Unbound;
}

lib_i18n::MessageId binding_hint(TargetBindingMode mode, bool bound) {
    switch (mode) {
        case TargetBindingMode::Unbound:
            // Unbound chosen while a binding is still stored gets its own hint; in the other modes
            // bound makes no difference.
            if (bound) return "context-target-unbind-hint";
            return "context-target-unbound-hint";
        case TargetBindingMode::New:
            return "context-target-new-hint";
        case TargetBindingMode::Bind:
            break;
    }
    return "context-target-bind-hint";
}

void choose_binding_mode(PathPointMenuFrame& frame, const PathPoint& stored, TargetBindingMode chosen,
                         TargetBindingDrafts& drafts) {
    // Compares with the mode shown, not just the draft, so clicking the active button keeps the
    // picked destination and the typed name.
    if (chosen == current_binding_mode(drafts, stored)) return;
    drafts.mode = chosen;
    // A destination or name drafted under the previous mode must not carry over into the new one.
    drafts.destination.reset();
    drafts.name.reset();
    // Past this test there is a stored binding to remove. In the other cases the choice stays a
    // draft: choosing New on a bound point sends nothing and leaves its binding in place.
    if (chosen != TargetBindingMode::Unbound || stored.kind != PathPointKind::TargetPoint || !stored.destination_id) {
        return;
    }
    // When the builder returns no command, nothing is sent and the draft mode Unbound remains.
    if (auto command = binding::build_unbind_target_destination_cmd(stored.id, stored.destination_id)) {
        frame.immediate.push_back(std::move(*command));
        consume_drafts(frame, drafts);
    }
}

std::optional<DestinationNodeRef> shown_destination(const TargetBindingDrafts& drafts, const PathPoint& stored) {
    // The draft has two levels of absence. An outer value with an empty inner one returns none, so
    // a bound point can show no destination; an empty outer one falls through to the stored
    // binding.
    if (drafts.destination) return *drafts.destination;
    if (stored.destination_id) return DestinationNodeRef::destination(*stored.destination_id);
    return std::nullopt;
}

void after_destination_selector(PathPointMenuFrame& frame, const PathPoint& stored,
                                const std::optional<DestinationNodeRef>& selection, bool changed,
                                TargetBindingDrafts& drafts) {
    const std::optional<DestinationNodeRef> bound =
        stored.destination_id ? std::optional(DestinationNodeRef::destination(*stored.destination_id)) : std::nullopt;
    // Both sides are optionals, so an unbound point with nothing selected also counts as equal and
    // records no draft.
    if (selection == bound) return;
    // Stored before the checks below, so a selection that is not bound in this frame is still what
    // shown_destination returns.
    drafts.destination = selection;
    if (!changed || !selection) return;
    const auto* picked = selection->get_if<DestinationNodeRef::Destination>();
    // A reference to something other than a destination cannot be bound; it stays as the draft.
    if (picked == nullptr) return;
    frame.immediate.push_back(
        binding::build_bind_target_to_destination_cmd(stored.id, stored.destination_id, picked->id, stored.kind));
    consume_drafts(frame, drafts);
}

// Works in two passes: first the destinations held by other target points are gathered in a set,
// then the dictionary is searched for the first one this point may take.
bool has_bindable_destination(const lib_model::model::Model& model, const PathPoint& point) {
    std::set<lib_model::DestinationId> bound_elsewhere;
    for (const auto& [index, other] : model.paths.nodes()) {
        if (other.id == point.id || other.kind != PathPointKind::TargetPoint || !other.destination_id) continue;
        bound_elsewhere.insert(*other.destination_id);
    }
    for (const auto& [id, destination] : model.destination_dictionary.iter_destinations()) {
        // The level test comes first, so even the point's own destination is skipped when it
        // belongs to another level. A destination without a level passes.
        if (destination.level_key && *destination.level_key != point.level_key) continue;
        // The point's own destination counts even if another target point holds it too. If A is
        // bound elsewhere and B is free, A is passed over and B gives true.
        if (point.destination_id == id || !bound_elsewhere.contains(id)) return true;
    }
    return false;
}

std::optional<std::int64_t> parse_target_number(std::string_view trimmed) {
    std::string_view digits = trimmed;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        // std::from_chars accepts a leading minus but no plus, so the sign is taken off here and
        // just the minus is put back: "+42" is read as "42".
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    // Checks what follows the one permitted sign, so "--5" and "1 2" are refused before the
    // conversion.
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    // Read with the sign so that the smallest 64-bit value fits.
    const std::string text = (negative ? "-" : "") + std::string(digits);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits alone do not ensure a fit: "9223372036854775808" is one above the largest value and
    // sets the error, while "-9223372036854775808" is accepted.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Blank input counts as Empty. The text " 12a " is InvalidNumber in Integer mode and Ready in the
// other modes.
NewDestinationEntry check_new_destination_entry(std::string_view typed, MessageAtomMode mode) {
    const std::string_view trimmed = lib_utils::text::trim_white_space(typed);
    if (trimmed.empty()) return NewDestinationEntry::Empty;
    if (mode == MessageAtomMode::Integer && !parse_target_number(trimmed)) return NewDestinationEntry::InvalidNumber;
    return NewDestinationEntry::Ready;
}

// Trims the text itself, so it takes the raw input. It does not report a bad number: in Integer
// mode unparsable text would leave the atom's number empty, which is why commit_new_destination
// checks the entry first.
Destination new_target_destination(lib_model::DestinationId id, const PathPoint& stored,
                                   const PathPointMenuProject& project, std::string_view typed) {
    const std::string_view trimmed = lib_utils::text::trim_white_space(typed);
    Destination destination;
    destination.id = id;
    destination.level_key = stored.level_key;
    destination.level_code = project.level_code;
    // The trimmed text is kept as typed beside the number: "+42" in Integer mode stores the text
    // "+42" and the number 42.
    destination.msg = MessageAtom{project.msg_mode, std::string(trimmed),
                                  project.msg_mode == MessageAtomMode::Integer ? parse_target_number(trimmed)
                                                                               : std::nullopt};
    destination.weight = lib_model::dest_dict::model::kDefaultNodeWeight;
    if (project.auto_enable_signing_distance) destination.signing_distance_m = project.default_signing_distance_m;
    destination.is_active = true;
    destination.scope = lib_model::dest_dict::model::DestinationScope::Global;
    return destination;
}

NewDestinationEntry commit_new_destination(PathPointMenuFrame& frame, const PathPoint& stored,
                                           const PathPointMenuProject& project, std::string_view typed,
                                           lib_model::DestinationId id, TargetBindingDrafts& drafts) {
    const NewDestinationEntry entry = check_new_destination_entry(typed, project.msg_mode);
    // An empty or invalid entry returns before the drafts are touched, so the typed name stays
    // available for correction.
    if (entry != NewDestinationEntry::Ready) return entry;
    // The name is left alone here because typed may be a view of it, and it is still read below.
    // It is cleared in consume_drafts, after the destination has copied the text.
    drafts.mode.reset();
    drafts.destination.reset();
    if (auto command = binding::build_create_destination_and_bind_target_cmd(
            stored.id, stored.destination_id, stored.kind, new_target_destination(id, stored, project, typed))) {
        frame.immediate.push_back(std::move(*command));
    }
    consume_drafts(frame, drafts);
    return entry;
}

void choose_label_position(PathPointMenuFrame& frame, const PathPoint& stored, lib_geometry::LabelPosition chosen) {
    const auto current = lib_geometry::label_position_try_from(stored.label_rayon);
    // A stored label_rayon that matches no position gives an empty current, so any pick then
    // produces a command.
    if (current && *current == chosen) return;
    frame.pending_point = PathPointCmd{PathPointCmd::SetLabelPosition{stored.id, stored.label_rayon, chosen}};
}

// The caller must set the working value first: the batch branch ignores option and value and reads
// the frame instead.
void change_route_option(PathPointMenuFrame& frame, const PathPoint& stored, RouteOption option, bool value) {
    if (stored.kind != PathPointKind::DecisionPoint) {
        // The kind was switched to a decision point in this frame: one batch with the
        // working values.
        frame.pending_model = decision_point_kind_batch(stored, frame.node_index, frame.shortest_route, frame.sync_expansion);
        frame.pending_point.reset();
        return;
    }
    // The stored point is already a decision point, so a single option command is enough and a
    // waiting batch is dropped.
    frame.pending_model.reset();
    if (option == RouteOption::ShortestRoute) {
        frame.pending_point = PathPointCmd{
            PathPointCmd::PathPointSetOnlyKeepBestRoutePerTarget{stored.id, stored.only_keep_best_route_per_target, value}};
    } else {
        frame.pending_point = PathPointCmd{PathPointCmd::PathPointSetFirstHopConsistencyAggregationGuard{
            stored.id, stored.first_hop_consistency_aggregation_guard, value}};
    }
}

std::optional<PathPointCmd> comment_edit_command(const PathPoint& stored, std::string_view at_start,
                                                 std::string_view edited) {
    // Compared with the text at the start of the edit, which also becomes the command's old side.
    // Clearing a comment that had text is a change and gives a command.
    if (at_start == edited) return std::nullopt;
    return PathPointCmd{PathPointCmd::PathPointSetComment{stored.id, std::string(at_start), std::string(edited)}};
}

void delete_point(PathPointMenuFrame& frame, const PathPoint& stored) {
    // Replaces any kind, label or option command waiting in this slot for the point about to be
    // deleted.
    frame.pending_point = PathPointCmd{PathPointCmd::PathPointDelete{stored.id, std::nullopt}};
    frame.leave_menu = true;
}

}  // namespace lib_gui::plan::context_menu
