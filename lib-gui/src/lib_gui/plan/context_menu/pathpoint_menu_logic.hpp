#pragma once
// The decisions of the path point menu, apart from its drawing: what a click on a
// kind, a binding mode, a destination, a label position or a route option leaves in
// the frame's command slots, how the name of a new destination is read and checked,
// and when a comment edit becomes a command.
//
// One frame of the menu works on a copy of the stored point (the "old" side of every
// command) and a `PathPointMenuFrame`: the working values the controls edit and the
// slots they fill. A later control overwrites what an earlier one left in a slot. The
// binding actions send their command at once (`immediate`) and consume the drafts:
// nothing else of the frame is sent then.
//
// The binding drafts (mode, picked destination, typed name) outlive the frame in the
// GUI memory, keyed by the viewport's id and the point's node index.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib_geometry/plan.hpp"
#include "lib_i18n/message_id.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/commands/path_point.hpp"
#include "lib_model/dest_dict/destination.hpp"
#include "lib_model/dest_dict/node_ref.hpp"
#include "lib_model/path/path_point.hpp"
#include "lib_utils/uuid.hpp"

namespace lib_model::model {
struct Model;
}

namespace lib_gui::plan::context_menu {

using lib_model::commands::model::ModelCmd;
using lib_model::commands::path_point::PathPointCmd;
using lib_model::dest_dict::model::DestinationNodeRef;
using lib_model::path::PathPoint;
using lib_model::path::PathPointKind;

// How a target point's menu binds it: to an existing destination, to a new one, or
// to none.
enum class TargetBindingMode : std::uint8_t { Bind, New, Unbound };

// The binding drafts of one point in one viewport.
struct TargetBindingDrafts {
    std::optional<TargetBindingMode> mode;
    // The destination picked but not bound yet; the inner absence: none chosen.
    std::optional<std::optional<DestinationNodeRef>> destination;
    std::optional<std::string> name;

    void clear() { *this = {}; }
    bool operator==(const TargetBindingDrafts&) const = default;
};

// What the menu reads of the project besides the point.
struct PathPointMenuProject {
    bool default_only_keep_best_route_per_target = true;
    bool default_first_hop_consistency_aggregation_guard = false;
    lib_model::dest_dict::model::MessageAtomMode msg_mode = lib_model::dest_dict::model::MessageAtomMode::Text;
    bool auto_enable_signing_distance = false;
    float default_signing_distance_m = 30.0f;
    // The code of the point's level; none when the level is missing.
    std::optional<std::string> level_code;

    // Read under the read lock the caller holds.
    static PathPointMenuProject read(const lib_model::model::Model& model, const lib_model::LevelKey& level);
};

// The working values and output slots of one frame of the menu.
struct PathPointMenuFrame {
    PathPointKind menu_kind = PathPointKind::PathPoint;
    bool shortest_route = false;
    bool sync_expansion = false;
    std::optional<ModelCmd> pending_model;
    std::optional<PathPointCmd> pending_point;
    // Sent at once by the binding actions, in order.
    std::vector<ModelCmd> immediate;
    bool drafts_consumed = false;
    // The title row's "×" was clicked (the drafts are forgotten too).
    bool close_request = false;
    // An action closes the menu (the drafts stay).
    bool leave_menu = false;

    // The point's index in the path graph: the name its history entries give it ("P05").
    std::optional<std::uint32_t> node_index;

    // The working values taken from the stored point, every slot empty.
    static PathPointMenuFrame start(const PathPoint& stored, std::optional<std::uint32_t> node_index = std::nullopt);
};

// The kind buttons: a click on `chosen`. A change away from the stored kind resets
// the drafts (to `Unbound` for a target point) and leaves the kind's command: a
// change to a decision point is one "history-set-pathpoint-kind" batch setting both
// route options to the project defaults, then the kind.
void choose_kind(PathPointMenuFrame& frame, const PathPoint& stored, PathPointKind chosen,
                 const PathPointMenuProject& project, TargetBindingDrafts& drafts);

// The three-item batch of a change to a decision point with the given route options,
// named in the history as the point's own kind change is ("Set pathpoint P05 kind").
[[nodiscard]] ModelCmd decision_point_kind_batch(const PathPoint& stored, std::optional<std::uint32_t> node_index,
                                                 bool shortest_route, bool sync_expansion);

// The binding mode shown: the draft, else `Bind` for a bound point, else `Unbound`.
[[nodiscard]] TargetBindingMode current_binding_mode(const TargetBindingDrafts& drafts, const PathPoint& stored);
// The hint below the binding buttons.
[[nodiscard]] lib_i18n::MessageId binding_hint(TargetBindingMode mode, bool bound);
// A click on a binding mode button. Choosing `Unbound` for a bound target point sends
// its unbinding at once.
void choose_binding_mode(PathPointMenuFrame& frame, const PathPoint& stored, TargetBindingMode chosen,
                         TargetBindingDrafts& drafts);
// The destination shown in the selector: the draft, else the point's binding.
[[nodiscard]] std::optional<DestinationNodeRef> shown_destination(const TargetBindingDrafts& drafts,
                                                                 const PathPoint& stored);
// After the selector: `selection` is what it shows now, `changed` whether it was
// picked in this frame. A picked destination other than the binding is bound at once.
void after_destination_selector(PathPointMenuFrame& frame, const PathPoint& stored,
                                const std::optional<DestinationNodeRef>& selection, bool changed,
                                TargetBindingDrafts& drafts);

// Whether the dictionary offers the point a destination to bind: one on no level or on
// the point's level that is the point's own or bound to no other target point.
[[nodiscard]] bool has_bindable_destination(const lib_model::model::Model& model, const PathPoint& point);

// A typed number: an optional sign and one or more decimal digits within 64 bits;
// none otherwise ("12a", "-", an overflow).
[[nodiscard]] std::optional<std::int64_t> parse_target_number(std::string_view trimmed);

// The state of the name typed for a new destination.
enum class NewDestinationEntry : std::uint8_t {
    Empty,          // nothing to create, no hint
    InvalidNumber,  // the red hint; nothing is sent
    Ready,
};
[[nodiscard]] NewDestinationEntry check_new_destination_entry(std::string_view typed,
                                                              lib_model::dest_dict::model::MessageAtomMode mode);
// The destination a committed name creates (`id` a fresh random id).
[[nodiscard]] lib_model::dest_dict::model::Destination new_target_destination(lib_model::DestinationId id,
                                                                              const PathPoint& stored,
                                                                              const PathPointMenuProject& project,
                                                                              std::string_view typed);
// A committed name: when it is ready, the destination is created and bound at once
// and the drafts are consumed. Returns the entry's state.
NewDestinationEntry commit_new_destination(PathPointMenuFrame& frame, const PathPoint& stored,
                                           const PathPointMenuProject& project, std::string_view typed,
                                           lib_model::DestinationId id, TargetBindingDrafts& drafts);

// A label position picked in the grid (none when it is the stored one).
void choose_label_position(PathPointMenuFrame& frame, const PathPoint& stored, lib_geometry::LabelPosition chosen);

enum class RouteOption : std::uint8_t { ShortestRoute, SyncExpansion };
// A route option check box changed to `value` (the working value is set already).
void change_route_option(PathPointMenuFrame& frame, const PathPoint& stored, RouteOption option, bool value);

// A finished comment edit: the text the field held when the edit began (the stored
// text then) and the text now; a command when they differ.
[[nodiscard]] std::optional<PathPointCmd> comment_edit_command(const PathPoint& stored, std::string_view at_start,
                                                               std::string_view edited);

// "Delete pathpoint": the deletion, and the menu closes.
void delete_point(PathPointMenuFrame& frame, const PathPoint& stored);

}  // namespace lib_gui::plan::context_menu
