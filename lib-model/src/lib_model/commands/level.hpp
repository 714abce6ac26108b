#pragma once
// Level commands: undoable edits of levels and their drawings (creating, copying,
// updating, deleting and restoring a level; importing, calibrating and removing its
// drawing).
//
// A command is a plain value that travels by value on the bus (`Msg::ExecuteLevelCommand`)
// and as the `Level` item of a multi command. Drawings hold their pixels and SVG bytes as
// shared immutable buffers (lib_model/level/drawing.hpp), so a command carrying a drawing
// or a whole level is copied for every receiver of the bus without copying the image.
//
// Optional fields follow one rule: a view leaves them absent; executing the command
// captures from the model what reverses the change and its inverse carries it, so undo
// and redo never look it up again. Keys and ids survive undo and redo: an undone insert
// or copy deletes the level under its key, a redo restores it with the same level key,
// point and segment ids, sign keys and message keys (and the same graph slots, so the
// stored form comes back byte for byte).
//
// Undo of a change that moves a level's content (a recalibration of a calibrated
// drawing, an update that transforms the model) puts the captured positions back rather
// than moving them by the inverse scale, so nothing drifts by rounding.
//
// Execution (lib_model/commands/undoable.hpp) is declared at the end; the apply
// functions take the model locks themselves (the write lock around each change, the read
// lock for lookups and announcements, none across the command).

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/core.h>

#include "lib_model/commands/dictionary_notice.hpp"
#include "lib_model/commands/undoable.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/level/drawing.hpp"
#include "lib_model/level/levels.hpp"
#include "lib_model/model/level_copy_types.hpp"
#include "lib_model/path/path_point.hpp"
#include "lib_model/sign/sign.hpp"
#include "lib_model/sign_msg/sign_msg.hpp"
#include "lib_utils/box.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_model::commands::level {

using lib_model::level::drawing::CalibrationInput;
using lib_model::level::drawing::Drawing;
using lib_model::level::levels::Level;
using lib_model::level::levels::LevelDestinationCloneOptions;
using lib_model::level::levels::LevelPrototype;

// A sign of a deleted level with every message of its faces (key and message).
struct LevelSignData {
    ::lib_model::sign::Sign sign;
    std::vector<std::pair<SignMsgKey, ::lib_model::sign_msg::SignMsgType>> messages;
    bool operator==(const LevelSignData&) const = default;
};

// A path segment with the ids of its first and second end as the graph stores them.
struct LevelSegmentData {
    ::lib_model::path::PathSegment segment;
    PathPointId first;
    PathPointId second;
    bool operator==(const LevelSegmentData&) const = default;
};

// Everything needed to restore one deleted level under the same keys and ids.
struct LevelRemoveData {
    Level level;
    // The level's points in graph node order.
    std::vector<::lib_model::path::PathPoint> pathpoints;
    // Every segment touching a point of the level, in graph edge order; segments to
    // points of other levels (stairs, lifts) come back when both ends exist again.
    std::vector<LevelSegmentData> pathsegments;
    // The signs standing on the level's points, in key order.
    std::vector<std::pair<SignKey, LevelSignData>> signs;
    bool operator==(const LevelRemoveData&) const = default;
};

// The positions of a level's path points and signs.
struct LevelContentPositions {
    std::vector<std::pair<PathPointId, lib_geometry::Pos2>> points;
    std::vector<std::pair<SignKey, lib_geometry::Pos2>> signs;
    bool operator==(const LevelContentPositions&) const = default;
};

// What a change of a level's code rewrites: the ids and id codes of the signs on the
// level (their ids take the level) and the level codes of the destinations that named
// the old code.
struct LevelCodeState {
    struct SignIdState {
        SignKey sign;
        ::lib_model::sign::SignId id;
        std::string id_code;
        bool operator==(const SignIdState&) const = default;
    };
    struct DestinationLevelCode {
        DestinationId destination;
        std::optional<std::string> level_code;
        bool operator==(const DestinationLevelCode&) const = default;
    };
    std::vector<SignIdState> signs;
    std::vector<DestinationLevelCode> destinations;
    bool operator==(const LevelCodeState&) const = default;
};

// A level record (its drawing and calibration included) with the positions of its
// content: what a calibration changes.
struct LevelSpaceState {
    Level level;
    LevelContentPositions positions;
    bool operator==(const LevelSpaceState&) const = default;
};

struct LevelCmd {
    // Absent data: delete the level with everything on it; present: restore it under
    // this key. "At least one level is required ..." for the last level.
    struct Remove {
        static constexpr std::string_view kName = "Remove";
        LevelKey level;
        std::optional<lib_utils::Box<LevelRemoveData>> data;
        bool operator==(const Remove&) const = default;
    };
    // A new empty level made from the prototype (code and elevation checked).
    struct InsertWithPrototype {
        static constexpr std::string_view kName = "InsertWithPrototype";
        LevelPrototype prototype;
        bool operator==(const InsertWithPrototype&) const = default;
    };
    // A new level made from the prototype, filled with a copy of the source level's
    // content; its inverse is a `LevelCopyUndoCmd`.
    struct CopyWithPrototype {
        static constexpr std::string_view kName = "CopyWithPrototype";
        LevelKey source;
        lib_utils::Box<LevelPrototype> prototype;
        LevelDestinationCloneOptions options;
        bool operator==(const CopyWithPrototype&) const = default;
    };
    // Applies the prototype to the level. `previous` (absent: taken from the level) is
    // the prototype that reverses the change; `positions`, when present, are put back
    // after the prototype is applied (the undo of an update that moved the content), and
    // so are `codes` (the undo and redo of an update that changed the level's code).
    struct UpdateFromPrototype {
        static constexpr std::string_view kName = "UpdateFromPrototype";
        LevelKey level;
        lib_utils::Box<LevelPrototype> prototype;
        std::optional<lib_utils::Box<LevelPrototype>> previous;
        std::optional<lib_utils::Box<LevelContentPositions>> positions;
        std::optional<lib_utils::Box<LevelCodeState>> codes = std::nullopt;
        bool operator==(const UpdateFromPrototype&) const = default;
    };
    // Absent previous level: installs the drawing and calibrates it; present: puts this
    // complete level back in place of the level (undo and redo of an import).
    struct ImportAndCalibrateDrawing {
        static constexpr std::string_view kName = "ImportAndCalibrateDrawing";
        LevelKey level;
        lib_utils::Box<Drawing> drawing;
        lib_utils::Box<CalibrationInput> calibration;
        std::optional<lib_utils::Box<Level>> previous;
        bool operator==(const ImportAndCalibrateDrawing&) const = default;
    };
    // Absent previous: calibrates the level's drawing from the input (its content
    // follows the new scale); present: puts that level record and those positions back
    // (undo and redo). The calibration input is carried along unchanged.
    struct DrawingCalibration {
        static constexpr std::string_view kName = "DrawingCalibration";
        LevelKey level;
        lib_utils::Box<CalibrationInput> calibration;
        std::optional<lib_utils::Box<LevelSpaceState>> previous;
        bool operator==(const DrawingCalibration&) const = default;
    };
    // Absent drawing: remove the level's drawing; present: put this drawing back on the
    // level (the inverse of a removal carries the removed drawing).
    struct DrawingRemove {
        static constexpr std::string_view kName = "DrawingRemove";
        LevelKey level;
        std::optional<Drawing> drawing;
        bool operator==(const DrawingRemove&) const = default;
    };

    using Kind = std::variant<Remove, InsertWithPrototype, CopyWithPrototype, UpdateFromPrototype,
                              ImportAndCalibrateDrawing, DrawingCalibration, DrawingRemove>;
    Kind kind;

    OVX_VARIANT_HOLDER(kind)

    bool operator==(const LevelCmd&) const = default;
};

// What a level copy added, captured right after it: undo takes it all out again, redo
// puts the same things back under the same keys and ids.
struct LevelCopyUndoState {
    CommandDescription description;  // "history-copy-named-level" with the copy's code
    LevelRemoveData remove_data;     // the new level with everything on it
    ::lib_model::model::LevelCopyDestinationChanges destination_changes;
    LevelKey level_key;
    // The copied segments and points in the order the copy added them: undo takes them
    // out in the reverse order, so the graph reuses its vacant slots as before the copy.
    std::vector<PathSegmentId> segments_added;
    std::vector<PathPointId> points_added;
    bool operator==(const LevelCopyUndoState&) const = default;
};

// Undo (`undo` true: removes the copy and what it added to the dictionary) or redo
// (false: puts them back) of a level copy; each is the other's inverse, both described
// as the copy.
struct LevelCopyUndoCmd {
    LevelCopyUndoState state;
    bool undo = true;
    bool operator==(const LevelCopyUndoCmd&) const = default;
};

// The variant's name.
std::string_view variant_name(const LevelCmd& command);
// "DrawingRemove(LevelKey(…), Some(Drawing { image: DynImage(4000x3000), dc: None }))".
std::string debug_text(const LevelCmd& command);
std::string debug_text(const LevelCopyUndoCmd& command);

// `LevelCmd` as a command; it never changes the measurement units.
[[nodiscard]] ExecuteResult execute(const LevelCmd& command, ModelHandle model, const UserSettings& user_settings);
[[nodiscard]] bool changes_measurement_units(const LevelCmd& command, const lib_model::model::Model& model);
[[nodiscard]] ExecuteResult execute(const LevelCopyUndoCmd& command, ModelHandle model,
                                    const UserSettings& user_settings);
[[nodiscard]] bool changes_measurement_units(const LevelCopyUndoCmd& command, const lib_model::model::Model& model);

// --- Steps shared with other commands ------------------------------------------------

// The level with everything on it, read under the read lock; "Level not found".
[[nodiscard]] lib_utils::Result<LevelRemoveData> capture_level_remove_data(const ModelHandle& model,
                                                                           const LevelKey& level);
// Deletes the level with its points, segments, signs and their messages and announces
// LevelDeleted; returns what it captured first. Refuses the last level ("At least one
// level is required in the model. This level is the last one and can't be deleted.")
// and changes nothing on any failure.
[[nodiscard]] lib_utils::Result<LevelRemoveData> apply_level_remove(const ModelHandle& model, const LevelKey& level);
// Whether `apply_level_remove` would take the level out: its refusals, checked under the
// read lock.
[[nodiscard]] lib_utils::Status check_level_remove(const ModelHandle& model, const LevelKey& level);
// The positions in `slots` (the graph slots of elements to add back) in the order that
// gives each element its own slot: the order the graph's reuse queue `vacant` holds
// them in, slots it does not hold (beyond the graph's end) ascending after them. Also
// the order in which a batch of additions took the slots, given the queue before it.
[[nodiscard]] std::vector<std::size_t> slot_reuse_order(const std::vector<std::uint32_t>& slots,
                                                       const std::vector<std::uint32_t>& vacant);
// Puts the level back under `level` with its points, segments (each into its former
// graph slot, taken in the order the graph reuses them) and signs with their messages;
// announces LevelCreated, then SignCreated per sign. Each restored sign brings its
// messages up to date as a new sign does (inside an open sign-message batch it only
// marks them outdated).
[[nodiscard]] lib_utils::Status apply_level_restore(const ModelHandle& model, const LevelKey& level,
                                                    const LevelRemoveData& data);
// The sign messages after a change of the levels or the path network: all signs asked
// to refresh (the regeneration job started at once, without the debouncer's delay), then
// SignMsgTextSourceUpdated announced (or owed by the open batch).
void refresh_level_pathnet_sign_messages(const ModelHandle& model, const UserSettings& user_settings);
// DestinationDictionaryChanged announced, or owed by the open sign-message batch.
using lib_model::commands::notify_destination_dictionary_changed;
// `CopyWithPrototype`: the copy (the model's errors, nothing changed), LevelCreated, the
// capture of the new level, the refresh, then the dictionary notice as the last step.
[[nodiscard]] ExecuteResult execute_level_copy(const LevelCmd::CopyWithPrototype& command, const ModelHandle& model,
                                               const UserSettings& user_settings);

}  // namespace lib_model::commands::level

template <>
struct fmt::formatter<lib_model::commands::level::LevelCmd> {
    constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
    template <class FormatContext>
    auto format(const lib_model::commands::level::LevelCmd& command, FormatContext& ctx) const {
        return fmt::format_to(ctx.out(), "{}", lib_model::commands::level::debug_text(command));
    }
};
