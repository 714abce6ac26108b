#pragma once
// Path segment commands: undoable creation, deletion, restore and re-weighting of the
// segments that join path points.
//
// A command is a plain value that travels by value on the bus
// (`Msg::ExecutePathSegmentCommand`, `Msg::ExecutePathSegmentCommandInBatch`) and as the
// `PathSegment` item of a multi command. This file holds the values and their debug
// forms; execution (lib_model/commands/undoable.hpp) is declared at the end.
//
// `PathSegmentSetWeight` executes: it sets the weight as given and asks for the messages
// of all signs to be brought up to date; its inverse exchanges the two weights and its
// description ("history-set-pathsegment-weight") names the segment by its edge index
// ("?" when it cannot be found). `PathSegmentCreate` fails cleanly until the path
// network's segment operations arrive. Variant still to come: PathSegmentDelete (between
// PathSegmentCreate and PathSegmentSetWeight), with its deletion data and its execution.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <fmt/core.h>

#include "lib_model/commands/undoable.hpp"
#include "lib_model/keys.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_model::commands::path_segment {

struct PathSegmentCmd {
    // A segment between two points, under the given id or (absent) a new random one.
    struct PathSegmentCreate {
        static constexpr std::string_view kName = "PathSegmentCreate";
        PathPointId first;
        PathPointId second;
        std::optional<PathSegmentId> segment;
        bool operator==(const PathSegmentCreate&) const = default;
    };
    struct PathSegmentSetWeight {
        static constexpr std::string_view kName = "PathSegmentSetWeight";
        PathSegmentId segment;
        float before = 1.0f;
        float after = 1.0f;
        bool operator==(const PathSegmentSetWeight&) const = default;
    };

    using Kind = std::variant<PathSegmentCreate, PathSegmentSetWeight>;
    Kind kind;

    OVX_VARIANT_HOLDER(kind)

    // Runs the command inside the project's open live model batch and returns its inverse
    // as a value, which the batch collects; a success marks the model modified.
    [[nodiscard]] static lib_utils::Result<ExecutedValue<PathSegmentCmd>> execute_in_live_batch(
        const PathSegmentCmd& command, ModelHandle model, const UserSettings& user_settings);

    bool operator==(const PathSegmentCmd&) const = default;
};

// The variant's name.
std::string_view variant_name(const PathSegmentCmd& command);
// "PathSegmentSetWeight(PathSegmentId(…), 1.0, 2.5)", "PathSegmentCreate(PathPointId(…), PathPointId(…), None)".
std::string debug_text(const PathSegmentCmd& command);

// `PathSegmentCmd` as a command; it never changes the measurement units.
[[nodiscard]] ExecuteResult execute(const PathSegmentCmd& command, ModelHandle model,
                                    const UserSettings& user_settings);
[[nodiscard]] bool changes_measurement_units(const PathSegmentCmd& command, const lib_model::model::Model& model);

}  // namespace lib_model::commands::path_segment

template <>
struct fmt::formatter<lib_model::commands::path_segment::PathSegmentCmd> {
    constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
    template <class FormatContext>
    auto format(const lib_model::commands::path_segment::PathSegmentCmd& command, FormatContext& ctx) const {
        return fmt::format_to(ctx.out(), "{}", lib_model::commands::path_segment::debug_text(command));
    }
};
