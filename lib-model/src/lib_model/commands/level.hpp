#pragma once
// Level commands: undoable edits of levels and their drawings.
//
// A command is a plain value that travels by value on the bus (`Msg::ExecuteLevelCommand`)
// and as the `Level` item of a multi command. Drawings hold their pixels and SVG bytes as
// shared immutable buffers (lib_model/level/drawing.hpp), so a command carrying a drawing
// is copied for every receiver of the bus without copying the image. This file holds the
// values and their debug forms; execution (lib_model/commands/undoable.hpp) is declared
// at the end.
//
// Variants still to come, in this relative order before the one below: Remove,
// InsertWithPrototype, CopyWithPrototype, UpdateFromPrototype, ImportAndCalibrateDrawing,
// DrawingCalibration: each arrives with the types it carries and its execution.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <fmt/core.h>

#include "lib_model/commands/undoable.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/level/drawing.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_model::commands::level {

struct LevelCmd {
    // Absent drawing: remove the level's drawing; present: put this drawing back on the
    // level (the inverse of a removal carries the removed drawing).
    struct DrawingRemove {
        static constexpr std::string_view kName = "DrawingRemove";
        LevelKey level;
        std::optional<lib_model::level::drawing::Drawing> drawing;
        bool operator==(const DrawingRemove&) const = default;
    };

    using Kind = std::variant<DrawingRemove>;
    Kind kind;

    OVX_VARIANT_HOLDER(kind)

    bool operator==(const LevelCmd&) const = default;
};

// The variant's name.
std::string_view variant_name(const LevelCmd& command);
// "DrawingRemove(LevelKey(…), Some(Drawing { image: DynImage(4000x3000), dc: None }))".
std::string debug_text(const LevelCmd& command);

// `LevelCmd` as a command; it never changes the measurement units.
[[nodiscard]] ExecuteResult execute(const LevelCmd& command, ModelHandle model, const UserSettings& user_settings);
[[nodiscard]] bool changes_measurement_units(const LevelCmd& command, const lib_model::model::Model& model);

}  // namespace lib_model::commands::level

template <>
struct fmt::formatter<lib_model::commands::level::LevelCmd> {
    constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
    template <class FormatContext>
    auto format(const lib_model::commands::level::LevelCmd& command, FormatContext& ctx) const {
        return fmt::format_to(ctx.out(), "{}", lib_model::commands::level::debug_text(command));
    }
};
