#pragma once
// Path point commands: undoable changes of path points (position, name, comment,
// destination binding, level, route options, label position).
//
// A command is a plain value that travels by value on the bus
// (`Msg::ExecutePathPointCommand`) and as the `PathPoint` item of a multi command. Every
// variant carries the previous and the new value and applies the new one; its inverse
// carries the two exchanged. This file holds the values and their debug forms; execution
// (lib_model/commands/undoable.hpp) is declared at the end.
//
// Variants still to come, in this relative order around the ones below: PathPointCreate,
// PathPointCreateBySplittingPs (before PathPointMove); PathPointDelete, PathPointSetKind,
// PathPointRestoreKindState (between PathPointMove and PathPointSetName): each arrives
// with the types it carries and its execution.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <fmt/core.h>

#include "lib_geometry/plan.hpp"
#include "lib_geometry/types.hpp"
#include "lib_model/commands/undoable.hpp"
#include "lib_model/keys.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_model::commands::path_point {

struct PathPointCmd {
    struct PathPointMove {
        static constexpr std::string_view kName = "PathPointMove";
        PathPointId point;
        lib_geometry::Pos2 before;
        lib_geometry::Pos2 after;
        bool operator==(const PathPointMove&) const = default;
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
    // The destination bound to a target point (absent: none).
    struct PathPointSetDestination {
        static constexpr std::string_view kName = "PathPointSetDestination";
        PathPointId point;
        std::optional<DestinationId> before;
        std::optional<DestinationId> after;
        bool operator==(const PathPointSetDestination&) const = default;
    };
    struct PathPointSetLevel {
        static constexpr std::string_view kName = "PathPointSetLevel";
        PathPointId point;
        LevelKey before;
        LevelKey after;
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

    using Kind = std::variant<PathPointMove, PathPointSetName, PathPointSetComment, PathPointSetDestination,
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

}  // namespace lib_model::commands::path_point

template <>
struct fmt::formatter<lib_model::commands::path_point::PathPointCmd> {
    constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
    template <class FormatContext>
    auto format(const lib_model::commands::path_point::PathPointCmd& command, FormatContext& ctx) const {
        return fmt::format_to(ctx.out(), "{}", lib_model::commands::path_point::debug_text(command));
    }
};
