#pragma once
// Path point commands: undoable creation (also by splitting a segment), moves,
// deletion, kind changes and edits of path points (name, comment, destination binding,
// level, route options, label position).
//
// A command is a plain value that travels by value on the bus
// (`Msg::ExecutePathPointCommand`) and as the `PathPoint` item of a multi command. A
// variant with a previous and a new value applies the new one; its inverse carries the
// two exchanged, but a move's inverse goes back to where the point stood
// (`captured_move_origin`, lib_model/commands/selection_layout.hpp). Creation and
// deletion are each other's inverses: a deletion captures the point, its segments and
// its signs (with their messages) and its inverse restores them under the same ids; a
// kind change captures the point's whole state and signs and its inverse puts them
// back. Descriptions name a point "P" and its graph index padded to two digits ("P07",
// "P123"), "?" when it cannot be found.
//
// Sign messages: moves, splits, deletions, restores, destination bindings and kind
// changes into or out of a target point ask for all signs to be brought up to date,
// except a destination binding inside a sign-message batch with automatic updating on,
// which the batch journals and then owes the signs it reaches
// (lib_model/commands/dictionary_refresh.hpp); route-option changes refresh the direction
// signs of that decision point; the rest ask for nothing. Destination and level changes, deletions and kind changes then announce
// `DestinationDictionaryChanged` (inside a sign-message batch: when it closes).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/core.h>

#include "lib_geometry/plan.hpp"
#include "lib_geometry/types.hpp"
#include "lib_model/commands/dictionary_notice.hpp"
#include "lib_model/commands/signmsg_refresh.hpp"
#include "lib_model/commands/sign.hpp"
#include "lib_model/commands/undoable.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/path/path_point.hpp"
#include "lib_utils/box.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_model::commands::path_point {

// What deleting a point captured: the point, each segment touching it (the segment, the
// point's own id, the other end's id; first those the point starts, then those it ends)
// and each sign standing at it that could be captured.
struct PathPointDeleteData {
    struct Segment {
        path::PathSegment segment;
        PathPointId point;
        PathPointId other;
        bool point_is_first = true;  // the point was the segment's first end
        bool operator==(const Segment&) const = default;
    };
    path::PathPoint point;
    std::vector<Segment> segments;
    std::vector<std::pair<SignKey, sign::SignRemoveData>> signs;
    bool operator==(const PathPointDeleteData&) const = default;
};

// The whole state of a point before its kind changed, with its signs.
struct PathPointKindRestoreData {
    path::PathPoint pathpoint;
    std::vector<sign::SignRemoveData> signs;
    bool operator==(const PathPointKindRestoreData&) const = default;
};

// What binding a destination to a target point overwrote: the point's own name and the
// level the destination (`bound`) had before it moved onto the point's level.
struct PathPointBindingRestore {
    std::string name;
    std::optional<DestinationId> bound;
    std::optional<LevelKey> level_key;
    std::optional<std::string> level_code;
    bool operator==(const PathPointBindingRestore&) const = default;
};

// What a level change overwrote on a bound target point: the level its destination had
// (the change moves the destination along with the point).
struct PathPointLevelRestore {
    std::optional<DestinationId> bound;
    std::optional<LevelKey> level_key;
    std::optional<std::string> level_code;
    bool operator==(const PathPointLevelRestore&) const = default;
};

struct PathPointCmd {
    // A supportive point at `pos` on the level, under `point` or a new random id.
    struct PathPointCreate {
        static constexpr std::string_view kName = "PathPointCreate";
        LevelKey level;
        lib_geometry::Pos2 pos;
        std::optional<PathPointId> point;
        bool operator==(const PathPointCreate&) const = default;
    };
    // A new point on the segment, at the projection of `requested` onto the line from
    // `origin` along `direction` (the segment as the sender saw it); the segment is
    // replaced by two that keep its weight.
    struct PathPointCreateBySplittingPs {
        static constexpr std::string_view kName = "PathPointCreateBySplittingPs";
        PathSegmentId segment;
        lib_geometry::Pos2 origin;
        lib_geometry::Vec2 direction;
        lib_geometry::Pos2 requested;
        std::optional<PathPointId> point;
        bool operator==(const PathPointCreateBySplittingPs&) const = default;
    };
    struct PathPointMove {
        static constexpr std::string_view kName = "PathPointMove";
        PathPointId point;
        lib_geometry::Pos2 before;
        lib_geometry::Pos2 after;
        bool operator==(const PathPointMove&) const = default;
    };
    // Without data: deletes the point. With data: restores it.
    struct PathPointDelete {
        static constexpr std::string_view kName = "PathPointDelete";
        PathPointId point;
        std::optional<lib_utils::Box<PathPointDeleteData>> data;
        bool operator==(const PathPointDelete&) const = default;
    };
    // The previous kind is not read: the inverse restores the whole captured state.
    struct PathPointSetKind {
        static constexpr std::string_view kName = "PathPointSetKind";
        PathPointId point;
        path::PathPointKind before = path::PathPointKind::PathPoint;
        path::PathPointKind after = path::PathPointKind::PathPoint;
        bool operator==(const PathPointSetKind&) const = default;
    };
    struct PathPointRestoreKindState {
        static constexpr std::string_view kName = "PathPointRestoreKindState";
        PathPointId point;
        lib_utils::Box<PathPointKindRestoreData> data;
        bool operator==(const PathPointRestoreKindState&) const = default;
    };
    struct PathPointSetName {
        static constexpr std::string_view kName = "PathPointSetName";
        PathPointId point;
        std::string before;
        std::string after;
        bool operator==(const PathPointSetName&) const = default;
    };
    struct PathPointSetComment {
        static constexpr std::string_view kName = "PathPointSetComment";
        PathPointId point;
        std::string before;
        std::string after;
        bool operator==(const PathPointSetComment&) const = default;
    };
    // The destination bound to a target point (absent: none). Binding clears the point's
    // own name and moves the bound destination onto the point's level; the inverse carries
    // what they were (`restore`) and puts the previous binding back as it was, without a
    // new binding's checks (a stored project may bind a point of another kind).
    struct PathPointSetDestination {
        static constexpr std::string_view kName = "PathPointSetDestination";
        PathPointId point;
        std::optional<DestinationId> before;
        std::optional<DestinationId> after;
        std::optional<lib_utils::Box<PathPointBindingRestore>> restore = std::nullopt;
        bool operator==(const PathPointSetDestination&) const = default;
    };
    // Moves the point to another level (a bound target point takes its destination
    // along). The inverse goes back to the level the point was on and carries what the
    // destination had (`restore`): undo and redo write both back as they were, without
    // a new level change's check that the level exists.
    struct PathPointSetLevel {
        static constexpr std::string_view kName = "PathPointSetLevel";
        PathPointId point;
        LevelKey before;
        LevelKey after;
        std::optional<lib_utils::Box<PathPointLevelRestore>> restore = std::nullopt;
        bool operator==(const PathPointSetLevel&) const = default;
    };
    struct PathPointSetOnlyKeepBestRoutePerTarget {
        static constexpr std::string_view kName = "PathPointSetOnlyKeepBestRoutePerTarget";
        PathPointId point;
        bool before = false;
        bool after = false;
        bool operator==(const PathPointSetOnlyKeepBestRoutePerTarget&) const = default;
    };
    struct PathPointSetFirstHopConsistencyAggregationGuard {
        static constexpr std::string_view kName = "PathPointSetFirstHopConsistencyAggregationGuard";
        PathPointId point;
        bool before = false;
        bool after = false;
        bool operator==(const PathPointSetFirstHopConsistencyAggregationGuard&) const = default;
    };
    // The point's label vector before the change, and the new position.
    struct SetLabelPosition {
        static constexpr std::string_view kName = "SetLabelPosition";
        PathPointId point;
        lib_geometry::Vec2 before;
        lib_geometry::LabelPosition after = lib_geometry::LabelPosition::NorthEast;
        bool operator==(const SetLabelPosition&) const = default;
    };

    using Kind = std::variant<PathPointCreate, PathPointCreateBySplittingPs, PathPointMove, PathPointDelete,
                              PathPointSetKind, PathPointRestoreKindState, PathPointSetName, PathPointSetComment, PathPointSetDestination,
                              PathPointSetLevel, PathPointSetOnlyKeepBestRoutePerTarget,
                              PathPointSetFirstHopConsistencyAggregationGuard, SetLabelPosition>;
    Kind kind;

    OVX_VARIANT_HOLDER(kind)

    bool operator==(const PathPointCmd&) const = default;
};

// The variant's name.
std::string_view variant_name(const PathPointCmd& command);
// The variant name, then its fields in order: "PathPointSetName(PathPointId(…), \"A\", \"B\")",
// "SetLabelPosition(PathPointId(…), [1.0 0.0], North)".
std::string debug_text(const PathPointCmd& command);

// `PathPointCmd` as a command; it never changes the measurement units.
[[nodiscard]] ExecuteResult execute(const PathPointCmd& command, ModelHandle model, const UserSettings& user_settings);
[[nodiscard]] bool changes_measurement_units(const PathPointCmd& command, const lib_model::model::Model& model);

// The description `message` naming the point "P" + its node index padded to two digits,
// or "?" when `node_index` is absent.
CommandDescription pathpoint_description(lib_i18n::MessageId message, std::optional<std::uint32_t> node_index);

// Announces `DestinationDictionaryChanged` (`SignMsgTextSourceUpdated`) on the model's
// messenger now, or inside an open sign-message batch records it for the batch's close.
using lib_model::commands::notify_destination_dictionary_changed;
using lib_model::commands::notify_signmsg_text_source_updated_or_mark;

// After a route-option change: the direction signs at the decision point are
// regenerated (inside a batch or with automatic updating off: the messages are marked
// outdated). A point that is missing or no decision point, or has no direction signs,
// asks for nothing.
[[nodiscard]] lib_utils::Status refresh_decision_point_signmsgs_or_mark_dirty(const ModelHandle& model,
                                                                               const UserSettings& user_settings,
                                                                               const PathPointId& point);

// Whether a restore runs inside a sign-message batch: automatic updating on, or a
// batch already open.
[[nodiscard]] bool should_batch_restore(const ModelHandle& model, const UserSettings& user_settings);

// The point's state and signs before a kind change; a sign that cannot be captured fails.
[[nodiscard]] lib_utils::Result<PathPointKindRestoreData> capture_pathpoint_kind_restore_data(const ModelHandle& model,
                                                                                              const PathPointId& point);

}  // namespace lib_model::commands::path_point

template <>
struct fmt::formatter<lib_model::commands::path_point::PathPointCmd> {
    constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
    template <class FormatContext>
    auto format(const lib_model::commands::path_point::PathPointCmd& command, FormatContext& ctx) const {
        return fmt::format_to(ctx.out(), "{}", lib_model::commands::path_point::debug_text(command));
    }
};
