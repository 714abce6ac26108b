// Aligning and distributing the selection, the items a selection moves, and a
// destination group made from the selected target points.
#include "lib_gui/plan/viewport/selection/layout.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "lib_gui/plan/viewport/selection/selection.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/commands/dictionary_edits/membership.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/log.hpp"

namespace lib_gui::plan::viewport {
namespace {

using lib_model::LevelKey;
using lib_model::PathPointId;
using lib_model::commands::CommandDescription;
using lib_model::commands::model::ModelCmd;
using lib_model::messenger::Msg;
using lib_model::model::Model;

// -1, 0 or 1 when both are numbers; 0 (undecided) when either is not.
int compare_numbers(float a, float b) {
    // Returning 0 sends the sort in distribute_items on to its next criterion.
    if (std::isnan(a) || std::isnan(b)) return 0;
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Smallest and largest of the values that are numbers; none when there is none.
std::optional<std::pair<float, float>> extent(const std::vector<float>& values) {
    std::optional<std::pair<float, float>> out;
    for (const float v : values) {
        // Skipped before the first value is taken: a NaN taken as the start would stay, because
        // every comparison with it is false.
        if (std::isnan(v)) continue;
        if (!out) {
            out = std::pair{v, v};
        } else {
            out->first = std::min(out->first, v);
            out->second = std::max(out->second, v);
        }
    }
    return out;
}

// The ids repeat those of layout_action_message_id, so a new or renamed action has to be changed
// in both.
CommandDescription layout_description(LayoutAction action) {
    switch (action) {
        case LayoutAction::AlignHorizontally: return CommandDescription::plain("history-align-selection-horizontally");
        case LayoutAction::AlignVertically: return CommandDescription::plain("history-align-selection-vertically");
        case LayoutAction::DistributeHorizontally:
            return CommandDescription::plain("history-distribute-selection-horizontally");
        case LayoutAction::DistributeVertically:
            return CommandDescription::plain("history-distribute-selection-vertically");
    }
    // Reached only by a value outside the four enumerators.
    return CommandDescription::plain("history-align-selection-horizontally");
}

}  // namespace

std::pair<std::uint8_t, std::string> LayoutTarget::stable_key() const {
    if (const auto* point = get_if<PathPoint>()) return {0, point->id.uuid().to_string()};
    // With two alternatives, a target that is not a path point holds a sign, so the pointer is not
    // null here. The leading 0 or 1 puts points before signs, whatever their texts.
    return {1, get_if<Sign>()->key.uuid().to_string()};
}

std::string_view layout_action_message_id(LayoutAction action) {
    switch (action) {
        case LayoutAction::AlignHorizontally: return "history-align-selection-horizontally";
        case LayoutAction::AlignVertically: return "history-align-selection-vertically";
        case LayoutAction::DistributeHorizontally: return "history-distribute-selection-horizontally";
        case LayoutAction::DistributeVertically: return "history-distribute-selection-vertically";
    }
    // Unlike layout_description, a value outside the enumerators gives an empty id here, not the
    // horizontal alignment's.
    return {};
}

// Sorts a copy, then gives the item at rank i the coordinate first + i × step. Only the order and
// the two outermost coordinates matter; the old gaps between the inner items are lost.
std::vector<std::pair<LayoutItem, Pos2>> distribute_items(const std::vector<LayoutItem>& items, bool horizontal) {
    const auto along = [horizontal](const LayoutItem& item) { return horizontal ? item.pos.x : item.pos.y; };
    const auto across = [horizontal](const LayoutItem& item) { return horizontal ? item.pos.y : item.pos.x; };
    std::vector<LayoutItem> sorted = items;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const LayoutItem& l, const LayoutItem& r) {
        // Horizontally, items at (5,1) and (5,0) tie on x, so y puts the second one first. Two
        // items at the same spot are ordered by their key, which makes the result independent of
        // the input order.
        if (const int c = compare_numbers(along(l), along(r)); c != 0) return c < 0;
        if (const int c = compare_numbers(across(l), across(r)); c != 0) return c < 0;
        return l.target.stable_key() < r.target.stable_key();
    });
    std::vector<std::pair<LayoutItem, Pos2>> out;
    out.reserve(sorted.size());
    if (sorted.empty()) return out;
    const float first = along(sorted.front());
    const float last = along(sorted.back());
    const std::size_t n = sorted.size();
    // A single item would divide by zero, so its step is 0 and it stays. For x values 0, 1 and 10
    // the step is 10 / 2 = 5, giving 0, 5 and 10.
    const float step = n == 1 ? 0.0f : (last - first) / static_cast<float>(n - 1);
    for (std::size_t i = 0; i < n; ++i) {
        const float a = first + static_cast<float>(i) * step;
        // The position is copied out and changed along one axis only; the item itself keeps its
        // old position, which build_selection_command needs as the move's start.
        Pos2 to = sorted[i].pos;
        (horizontal ? to.x : to.y) = a;
        out.emplace_back(std::move(sorted[i]), to);
    }
    return out;
}

SelectionMotionItems collect_selection_motion_items(const Selection& selection, const Model& model,
                                                    const LevelKey& level) {
    SelectionMotionItems out;
    const ResolvedSelection selected = resolve_selection(selection, model, level);
    // Keyed by id, the map gives both the ascending order and the single entry per point. Since
    // emplace keeps an existing entry, a point that is selected and also ends a selected segment
    // moves once.
    std::map<PathPointId, SelectedPathPointMotion> points;
    for (const auto& p : selected.points) points.emplace(p.point->id, SelectedPathPointMotion{p.point->id, p.point->pos2, p.index});
    for (const auto& s : selected.segments) {
        // The resolved segment carries its end points but not their node indices, so these are
        // read from the graph; a segment the graph no longer has is passed over.
        const auto ends = model.paths.edge_endpoints(s.index);
        if (!ends) continue;
        points.emplace(s.first->id, SelectedPathPointMotion{s.first->id, s.first->pos2, ends->first});
        points.emplace(s.second->id, SelectedPathPointMotion{s.second->id, s.second->pos2, ends->second});
    }
    out.pathpoints.reserve(points.size());
    for (auto& [id, motion] : points) out.pathpoints.push_back(motion);
    // Lower-case hyphenated texts of equal length order as the ids' bytes do.
    for (const auto& s : selected.signs) out.signs.push_back({s.key, s.sign->pos2});
    // The motions promise signs in ascending key order, which the resolved selection is not relied
    // on to supply.
    std::stable_sort(out.signs.begin(), out.signs.end(),
                     [](const SelectedSignMotion& l, const SelectedSignMotion& r) { return l.key < r.key; });
    return out;
}

// Collects the moving items, computes a target position for each by aligning or distributing, and
// packs the real moves into one batch. The model is only read here, and each move carries both the
// old and the new position.
std::optional<ModelCmd> build_selection_command(const Selection& selection, const Model& model, const LevelKey& level,
                                                LayoutAction action) {
    const SelectionMotionItems motions = collect_selection_motion_items(selection, model, level);
    std::vector<LayoutItem> items;
    items.reserve(motions.pathpoints.size() + motions.signs.size());
    for (const auto& p : motions.pathpoints) items.push_back({p.pos, LayoutTarget{LayoutTarget::PathPoint{p.id}}});
    for (const auto& s : motions.signs) items.push_back({s.pos, LayoutTarget{LayoutTarget::Sign{s.key}}});
    // Counts moving items, not selected ones: a single selected segment brings its two end points
    // and is enough.
    if (items.size() < 2) return std::nullopt;

    std::vector<std::pair<LayoutItem, Pos2>> placed;
    if (action == LayoutAction::AlignHorizontally || action == LayoutAction::AlignVertically) {
        // Aligning horizontally gives the items one common x and leaves y alone, so they end up in
        // a column; aligning vertically does the same with y.
        const bool x_axis = action == LayoutAction::AlignHorizontally;
        std::vector<float> values;
        values.reserve(items.size());
        for (const auto& item : items) values.push_back(x_axis ? item.pos.x : item.pos.y);
        const auto range = extent(values);
        // There is no range when no item has a number on this axis.
        if (!range) return std::nullopt;
        // The middle of the two extremes, not the mean: x values 0, 1 and 10 align at 5, and the
        // inner item has no influence.
        const float c = (range->first + range->second) / 2.0f;
        for (const auto& item : items) {
            Pos2 to = item.pos;
            (x_axis ? to.x : to.y) = c;
            placed.emplace_back(item, to);
        }
    } else {
        placed = distribute_items(items, action == LayoutAction::DistributeHorizontally);
    }

    std::vector<lib_model::commands::model::PathPointLayoutMove> point_moves;
    std::vector<lib_model::commands::model::SignLayoutMove> sign_moves;
    for (const auto& [item, to] : placed) {
        // A position that is not a number never reaches a command.
        if (!to.is_finite() || !item.pos.is_finite()) continue;
        // Compared as squared lengths, so the constant is a squared distance too. Items that are
        // already in place stay out of the batch.
        if ((to - item.pos).length_sq() <= kUnchangedSquaredLength) continue;
        if (const auto* point = item.target.get_if<LayoutTarget::PathPoint>()) {
            point_moves.push_back({point->id, item.pos, to});
        } else {
            sign_moves.push_back({item.target.get_if<LayoutTarget::Sign>()->key, item.pos, to});
        }
    }
    // With every item in place there is no command at all, so an empty batch is not sent.
    if (point_moves.empty() && sign_moves.empty()) return std::nullopt;
    return ModelCmd{ModelCmd::SelectionLayoutBatch{layout_description(action), std::move(point_moves),
                                                   std::move(sign_moves)}};
}

// Gathers points from all three kinds of selected items and keeps only target points; the set
// removes repeats, such as the shared end of two segments, and sorts by id.
std::vector<PathPointId> selected_targetpoint_ids_for_grouping(const Selection& selection, const Model& model,
                                                              const LevelKey& level) {
    std::set<PathPointId> ids;
    const ResolvedSelection selected = resolve_selection(selection, model, level);
    const auto add = [&ids](const lib_model::path::PathPoint* point) {
        // The null check lets the callers below pass on whatever pointer they got.
        if (point != nullptr && point->kind == lib_model::path::PathPointKind::TargetPoint) ids.insert(point->id);
    };
    for (const auto& p : selected.points) add(p.point);
    for (const auto& s : selected.segments) {
        add(s.first);
        add(s.second);
    }
    for (const auto& s : selected.signs) {
        // A sign counts through its decision point, and is passed over when the model has no such
        // point.
        if (auto point = model.pathpoint_by_id(s.sign->decision_point)) add(*point);
    }
    return {ids.begin(), ids.end()};
}

std::vector<Msg> create_destination_group_from_selection(const Selection& selection, const ModelHandle& model,
                                                         const LevelKey& level) {
    namespace dictionary_edits = lib_model::commands::dictionary_edits;
    // Held in an optional so that it can be filled inside the locked block and used after the read
    // guard is gone.
    std::optional<dictionary_edits::GroupCreationOutcome> found;
    {
        const auto read = model.read();
        const std::vector<PathPointId> ids = selected_targetpoint_ids_for_grouping(selection, *read, level);
        found.emplace(dictionary_edits::build_create_group_from_target_selection_cmd(*read, ids));
    }
    dictionary_edits::GroupCreationOutcome& outcome = *found;
    using NodeRef = lib_model::dest_dict::model::DestinationNodeRef;
    std::vector<Msg> messages;
    if (auto* created = outcome.get_if<dictionary_edits::GroupCreationOutcome::Created>()) {
        const auto group = created->group;
        // The creating command goes before the selecting message, because the group has to exist
        // before the dictionary can select it.
        messages.push_back(Msg{Msg::ExecuteModelCommand{std::move(created->command)}});
        messages.push_back(Msg{Msg::SelectDestinationNodeInDictionary{NodeRef{NodeRef::Group{group}}}});
    } else if (auto* exists = outcome.get_if<dictionary_edits::GroupCreationOutcome::Exists>()) {
        // An existing group needs no command: its notice is logged and the group is only selected.
        // Any other outcome leaves the list empty.
        exists->notice.emit(lib_utils::log::Level::Info);
        messages.push_back(Msg{Msg::SelectDestinationNodeInDictionary{NodeRef{NodeRef::Group{exists->group}}}});
    }
    return messages;
}

}  // namespace lib_gui::plan::viewport
