// Level command values: variant names and debug forms.

#include "lib_model/commands/level.hpp"

#include "lib_model/debug_text.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_model::commands::level {

namespace {

using lib_model::debug::debug_text;
using lib_model::level::drawing::debug_text;

// Builds the readable one-line text of level commands and of the copy's undo command by formatting
// a snapshot of the value, without touching a model. The public `debug_text` overloads dispatch on
// the held variant and hand its parts to the private helpers here, which nest their results: a
// removal's text contains the level's text. Large content such as path points and signs is reduced
// to counts, while records such as the level or prototype are written field by field. The helpers
// share no state, so they can be called in whatever order the text needs.
std::string level_text(const Level& level) {
    return fmt::format(
        "Level {{ code: {}, description: {}, drawing: {}, ms_mu: {}, ms_rect: {}, ms_origin_offset: {}, "
        "ms_elevation: {} }}",
        debug_text(level.code), debug_text(level.description), debug_text(level.drawing), debug_text(level.ms_mu),
        debug_text(level.ms_rect), debug_text(level.ms_origin_offset), debug_text(level.ms_elevation));
}

// The fields follow a different order from `level_text`, with the elevation before the
// measurements, so the two strings can't be compared position by position. Doubled braces in the
// format string come out as single literal braces.
std::string prototype_text(const LevelPrototype& p) {
    return fmt::format(
        "LevelPrototype {{ code: {}, description: {}, ms_elevation: {}, ms_mu: {}, ms_rect: {}, "
        "ms_origin_offset: {}, has_drawing: {}, metrics_changed: {}, metrics_should_transform_model: {} }}",
        debug_text(p.code), debug_text(p.description), debug_text(p.ms_elevation), debug_text(p.ms_mu),
        debug_text(p.ms_rect), debug_text(p.ms_origin_offset), debug_text(p.has_drawing), debug_text(p.metrics_changed),
        debug_text(p.metrics_should_transform_model));
}

// `text` runs only when a value is present. The commands pass optionals of `Box`, so `*value` is a
// box that converts to the reference the helper takes. An absent `previous` gives "None", a
// present prototype "Some(LevelPrototype { ... })".
template <class T, class F>
std::string optional_text(const std::optional<T>& value, F&& text) {
    return value ? fmt::format("Some({})", text(*value)) : std::string("None");
}

std::string input_text(const CalibrationInput& input) {
    return fmt::format("CalibrationInput {{ ss_c_rect: {}, ms_c_rect_size: {}, ms_offset: {}, ms_mu: {} }}",
                       debug_text(input.ss_c_rect), debug_text(input.ms_c_rect_size), debug_text(input.ms_offset),
                       debug_text(input.ms_mu));
}

// The level is written out but its content is counted: 12 points, 11 segments and 3 signs end the
// text with "pathpoints: 12, pathsegments: 11, signs: 3 }". Two captures with different points can
// therefore give the same text, so don't use it to compare them.
std::string remove_data_text(const LevelRemoveData& data) {
    return fmt::format("LevelRemoveData {{ level: {}, pathpoints: {}, pathsegments: {}, signs: {} }}",
                       level_text(data.level), data.pathpoints.size(), data.pathsegments.size(), data.signs.size());
}

std::string space_text(const LevelSpaceState& state) {
    return fmt::format("LevelSpaceState {{ level: {}, points: {}, signs: {} }}", level_text(state.level),
                       state.positions.points.size(), state.positions.signs.size());
}

std::string options_text(const LevelDestinationCloneOptions& options) {
    using lib_model::level::levels::LevelDestinationHandling;
    using T = lib_model::level::levels::LevelDestinationMessageTransform;
    // Whatever is not `CloneDestinations` prints as "NoDestinationAction", so a further enumerator
    // needs its own case here or it appears under that name.
    const std::string_view handling =
        options.handling == LevelDestinationHandling::CloneDestinations ? "CloneDestinations" : "NoDestinationAction";
    // The lambdas must agree on one return type, which is why the first builds a `std::string`
    // instead of returning the literal. An alternative of `kind` that no lambda accepts stops the
    // build.
    const std::string transform = std::visit(lib_utils::overloaded{
                                                 [](const T::None&) { return std::string("None"); },
                                                 [](const T::PrefixText& p) {
                                                     return fmt::format("PrefixText {{ prefix_text: {} }}",
                                                                        debug_text(p.prefix_text));
                                                 },
                                                 [](const T::OffsetNumeric& o) {
                                                     return fmt::format("OffsetNumeric {{ delta: {} }}", o.delta);
                                                 },
                                             },
                                             options.message_transform.kind);
    return fmt::format("LevelDestinationCloneOptions {{ handling: {}, message_transform: {} }}", handling, transform);
}

}  // namespace

// `held` is a const reference, so its type has to be decayed before `kName` can be named on it.
// The returned view points at a static literal and stays valid after the command is destroyed. An
// alternative added to `LevelCmd::Kind` must define `kName` for this to compile.
std::string_view variant_name(const LevelCmd& command) {
    return std::visit([](const auto& held) { return std::decay_t<decltype(held)>::kName; }, command.kind);
}

std::string debug_text(const LevelCmd& command) {
    using C = LevelCmd;
    // One lambda per alternative and no generic fallback, so extending `LevelCmd::Kind` means
    // adding a case here.
    return std::visit(
        lib_utils::overloaded{
            [](const C::Remove& c) {
                // The second part tells the two uses apart: "None" for a deletion,
                // "Some(LevelRemoveData { ... })" for a restore.
                return fmt::format("{}({}, {})", c.kName, debug_text(c.level), optional_text(c.data, remove_data_text));
            },
            [](const C::InsertWithPrototype& c) {
                return fmt::format("{}({})", c.kName, prototype_text(c.prototype));
            },
            [](const C::CopyWithPrototype& c) {
                return fmt::format("{}({}, {}, {})", c.kName, debug_text(c.source), prototype_text(c.prototype),
                                   options_text(c.options));
            },
            [](const C::UpdateFromPrototype& c) {
                // The last two placeholders have no comma between them because the codes bring
                // their own. Without codes the text ends after the positions, as in "..., None)";
                // with 2 sign ids and 1 destination it ends in ", Some(2 sign ids, 1 destination
                // level codes))". In `(*c.positions)->points` the star opens the optional and the
                // arrow goes through the box.
                return fmt::format("{}({}, {}, {}, {}{})", c.kName, debug_text(c.level), prototype_text(c.prototype),
                                   optional_text(c.previous, prototype_text),
                                   c.positions ? fmt::format("Some({} points, {} signs)", (*c.positions)->points.size(),
                                                             (*c.positions)->signs.size())
                                               : std::string("None"),
                                   c.codes ? fmt::format(", Some({} sign ids, {} destination level codes)",
                                                         (*c.codes)->signs.size(), (*c.codes)->destinations.size())
                                           : std::string());
            },
            [](const C::ImportAndCalibrateDrawing& c) {
                return fmt::format("{}({}, {}, {}, {})", c.kName, debug_text(c.level), debug_text(c.drawing),
                                   input_text(c.calibration), optional_text(c.previous, level_text));
            },
            [](const C::DrawingCalibration& c) {
                return fmt::format("{}({}, {}, {})", c.kName, debug_text(c.level), input_text(c.calibration),
                                   optional_text(c.previous, space_text));
            },
            [](const C::DrawingRemove& c) {
                // `drawing` is an optional passed straight to `debug_text`, which writes the
                // "Some" or "None" itself, so `optional_text` is not needed.
                return fmt::format("{}({}, {})", c.kName, debug_text(c.level), debug_text(c.drawing));
            },
        },
        command.kind);
}

// The description, the dictionary changes and the lists of added ids are left out of the text.
// `undo` prints as true or false and tells an undo from a redo, since both carry the same state.
std::string debug_text(const LevelCopyUndoCmd& command) {
    return fmt::format("LevelCopyUndoCmd {{ level_key: {}, remove_data: {}, undo: {} }}",
                       debug_text(command.state.level_key), remove_data_text(command.state.remove_data),
                       command.undo);
}

// Both overloads answer without reading the command or the model. A new kind of level command that
// edits the units would have to be recognised here.
bool changes_measurement_units(const LevelCmd&, const lib_model::model::Model&) { return false; }
bool changes_measurement_units(const LevelCopyUndoCmd&, const lib_model::model::Model&) { return false; }

}  // namespace lib_model::commands::level
