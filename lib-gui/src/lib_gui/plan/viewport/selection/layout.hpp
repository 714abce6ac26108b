#pragma once
// The items a selection layout acts on, and the even spreading of items along one
// axis; the layout command and the destination group made of a viewport's selection.
// The motions are collected from the selection (path points in id order, each once;
// signs in key order) and turned into one layout command.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_gui/plan/render_context.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/graph/index.hpp"
#include "lib_model/keys.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_gui::plan::viewport {

// A selected path point that moves with the selection.
struct SelectedPathPointMotion {
    lib_model::PathPointId id;
    lib_geometry::Pos2 pos;
    lib_model::graph::NodeIndex index;
    bool operator==(const SelectedPathPointMotion&) const = default;
};

// A selected sign that moves with the selection.
struct SelectedSignMotion {
    lib_model::SignKey key;
    lib_geometry::Pos2 pos;
    bool operator==(const SelectedSignMotion&) const = default;
};

struct SelectionMotionItems {
    std::vector<SelectedPathPointMotion> pathpoints;  // ascending id, each once
    std::vector<SelectedSignMotion> signs;            // ascending key text
};

// What a layout item stands for.
struct LayoutTarget {
    struct PathPoint {
        lib_model::PathPointId id;
        bool operator==(const PathPoint&) const = default;
    };
    struct Sign {
        lib_model::SignKey key;
        bool operator==(const Sign&) const = default;
    };
    using Kind = std::variant<PathPoint, Sign>;
    Kind kind;
    OVX_VARIANT_HOLDER(kind)
    bool operator==(const LayoutTarget&) const = default;

    // (0, id text) for a path point, (1, key text) for a sign: the last tie-breaker of
    // the distribution order.
    std::pair<std::uint8_t, std::string> stable_key() const;
};

struct LayoutItem {
    lib_geometry::Pos2 pos;
    LayoutTarget target;
    bool operator==(const LayoutItem&) const = default;
};

// The items in order along the axis (x when `horizontal`, else y; ties by the other
// coordinate, then by the stable key; a coordinate that is not a number decides no
// pair), each with its new position: spaced evenly between the first and the last,
// the other coordinate unchanged. The first and the last keep their place.
std::vector<std::pair<LayoutItem, lib_geometry::Pos2>> distribute_items(const std::vector<LayoutItem>& items,
                                                                       bool horizontal);

// The four layout actions of a selection: align on the middle x or y, or distribute
// evenly in x or y.
enum class LayoutAction : std::uint8_t {
    AlignHorizontally = 0,
    AlignVertically = 1,
    DistributeHorizontally = 2,
    DistributeVertically = 3,
};

// The undo description's message id of an action: "history-align-selection-horizontally", ...
std::string_view layout_action_message_id(LayoutAction action);

class Selection;

// The path points `selection` moves on `level` (selected points and both ends of
// selected segments, ascending id, each once) and its selected signs (ascending key
// text), as `model` holds them.
SelectionMotionItems collect_selection_motion_items(const Selection& selection, const lib_model::model::Model& model,
                                                    const lib_model::LevelKey& level);
// The command of a layout action over the selection; none for fewer than two items or
// when nothing would move. The caller sends it.
std::optional<lib_model::commands::model::ModelCmd> build_selection_command(const Selection& selection,
                                                                            const lib_model::model::Model& model,
                                                                            const lib_model::LevelKey& level,
                                                                            LayoutAction action);
// The target points touched by the selection (selected points, segment ends, the
// decision points of selected signs), ascending id, each once.
std::vector<lib_model::PathPointId> selected_targetpoint_ids_for_grouping(const Selection& selection,
                                                                          const lib_model::model::Model& model,
                                                                          const lib_model::LevelKey& level);
// The messages that create a destination group of the destinations bound to those
// target points and select it in the dictionary, or select the existing group of
// exactly them (the builder's notice emitted); none when there is nothing to group.
// Reads the model under its read lock; the caller sends them.
std::vector<lib_model::messenger::Msg> create_destination_group_from_selection(const Selection& selection,
                                                                               const ModelHandle& model,
                                                                               const lib_model::LevelKey& level);

}  // namespace lib_gui::plan::viewport
