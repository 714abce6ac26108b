#pragma once
// Path segment commands: undoable creation, deletion, restore and re-weighting of the
// segments that join path points.
//
// A command is a plain value that travels by value on the bus
// (`Msg::ExecutePathSegmentCommand`, `Msg::ExecutePathSegmentCommandInBatch`) and as the
// `PathSegment` item of a multi command. This file holds the values and their debug
// forms; execution (lib_model/commands/undoable.hpp) is declared at the end.
//
// Every successful change asks for the messages of all signs to be brought up to date
// (inside an open sign-message batch it only marks them outdated). Descriptions name the
// segment by its graph edge index ("?" when the id names no segment when it is read):
//   PathSegmentCreate     "history-create-pathsegment", read after the change; inverse:
//                         PathSegmentDelete of the new id without data.
//   PathSegmentDelete     "history-delete-pathsegment", read before the change. Without
//                         data it deletes and its inverse carries the captured data;
//                         with data it restores the segment under its id and weight
//                         (the length recomputed from its ends) and its inverse deletes.
//   PathSegmentSetWeight  "history-set-pathsegment-weight", read after the change; the
//                         weight is stored as given; inverse: the two weights exchanged.
// Weights must be finite and not negative (route search adds them up): any other value
// is refused before anything changes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <fmt/core.h>

#include "lib_model/commands/undoable.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/path/path_point.hpp"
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
    // What a deletion captured: the segment as it was and the ids of its two ends.
    struct DeleteData {
        path::PathSegment segment;
        PathPointId first;
        PathPointId second;
        bool operator==(const DeleteData&) const = default;
    };
    // Without data: deletes the segment. With data: restores it between the two ends.
    struct PathSegmentDelete {
        static constexpr std::string_view kName = "PathSegmentDelete";
        PathSegmentId segment;
        std::optional<DeleteData> data;
        bool operator==(const PathSegmentDelete&) const = default;
    };
    struct PathSegmentSetWeight {
        static constexpr std::string_view kName = "PathSegmentSetWeight";
        PathSegmentId segment;
        float before = 1.0f;
        float after = 1.0f;
        bool operator==(const PathSegmentSetWeight&) const = default;
    };

    using Kind = std::variant<PathSegmentCreate, PathSegmentDelete, PathSegmentSetWeight>;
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
// "PathSegmentSetWeight(PathSegmentId(…), 1.0, 2.5)", "PathSegmentCreate(PathPointId(…), PathPointId(…), None)",
// "PathSegmentDelete(PathSegmentId(…), Some((PathSegment { … }, PathPointId(…), PathPointId(…))))".
std::string debug_text(const PathSegmentCmd& command);

// The description `message` naming a segment by its edge index in decimal, or "?" when
// `edge_index` is absent (the segment was not found).
CommandDescription pathsegment_description(lib_i18n::MessageId message, std::optional<std::uint32_t> edge_index);

// The changes themselves; each takes the model locks it needs, step by step, and ends a
// success with the all-signs refresh.
// A segment between the two points: without an id a new random one, else under `id`.
[[nodiscard]] lib_utils::Result<PathSegmentId> apply_pathsegment_create(const ModelHandle& model,
                                                                       const UserSettings& user_settings,
                                                                       const PathPointId& first,
                                                                       const PathPointId& second,
                                                                       std::optional<PathSegmentId> id);
// Removes the segment; returns what a restore needs. "Failed to remove path segment".
[[nodiscard]] lib_utils::Result<PathSegmentCmd::DeleteData> apply_pathsegment_delete(const ModelHandle& model,
                                                                                    const UserSettings& user_settings,
                                                                                    const PathSegmentId& segment);
// Adds `segment` back between the two points under its id and weight.
[[nodiscard]] lib_utils::Result<PathSegmentId> apply_pathsegment_restore(const ModelHandle& model,
                                                                        const UserSettings& user_settings,
                                                                        const path::PathSegment& segment,
                                                                        const PathPointId& first,
                                                                        const PathPointId& second);
// Sets the weight, resolving the id under the same write lock.
[[nodiscard]] lib_utils::Status apply_pathsegment_set_weight(const ModelHandle& model,
                                                             const UserSettings& user_settings,
                                                             const PathSegmentId& segment, float weight);
// Refuses a weight route search could not add up: not finite, or negative.
[[nodiscard]] lib_utils::Status check_pathsegment_weight(float weight);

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
