#pragma once
// The calibration view a level viewport shows instead of its plan while the mode is
// `Calibration`: the drawing in its red frame, the rectangle being dragged, the two
// dimension labels, the confirmation dialog and the help dialog. Its geometry and rules:
// where the drawing is shown inside the pane, when a dragged rectangle is large enough,
// and when the entered size can be confirmed. The view draws and says what becomes of
// the mode; the viewport changes the mode and sends the level commands.

#include <cstdint>
#include <limits>
#include <optional>

#include "lib_geometry/types.hpp"
#include "lib_gui/plan/render_context.hpp"
#include "lib_gui/toolkit/color.hpp"
#include "lib_gui/toolkit/id.hpp"
#include "lib_gui/toolkit/response.hpp"
#include "lib_model/commands/level.hpp"
#include "lib_model/level/drawing.hpp"
#include "lib_model/units.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::plan::viewport {

class LevelDrawing;

// Smallest accepted calibration rectangle, in screen points (both strictly exceeded).
inline constexpr float kMinCalibrationWidth = 200.0f;
inline constexpr float kMinCalibrationHeight = 100.0f;
// An entered size at or below this counts as zero.
inline constexpr float kCalibrationSizeEpsilon = 1000.0f * std::numeric_limits<float>::min();

// |width| > 200 and |height| > 100.
bool calibration_rect_large_enough(const lib_geometry::Rect& rect);

// The frame box F around a drawing of `texture_size` pixels: ((tw + 75)·s, (th + 60)·s)
// with s the largest factor that fits it into `pane`, centred there.
lib_geometry::Rect calibration_frame_box(const lib_geometry::Rect& pane, lib_geometry::Vec2 texture_size);
// The drawing placed in the inner rectangle `inner` (F shrunk by 1.5 band widths):
// zoom s = min((I.width − 150) / tw, (I.height − 120) / th), the drawing centred.
lib_model::level::drawing::CalibrationInputImage calibration_image_placement(const lib_geometry::Rect& inner,
                                                                             lib_geometry::Vec2 texture_size);

// The real size the dimension labels and the size fields show, in the input's unit: the
// size entered (or copied from the calibration being redone), else nothing (0 × 0). The
// rectangle's size on screen is no length of the drawing, so it is never offered as one.
lib_geometry::Vec2 calibration_shown_size(const lib_model::level::drawing::CalibrationInput& input);

// Confirm is possible: a rectangle is accepted and both entered sides exceed
// `kCalibrationSizeEpsilon` (a zero side would give an infinite scale).
bool calibration_confirmable(const lib_model::level::drawing::CalibrationInput& input);

// A length field floating on the line from `first` to `second` (a quarter of the way),
// bound to `value`, filled with `colour` (brighter on the dark theme) or the inactive
// widget fill; the field's response.
Response paint_line_dimension_popover(Context& ctx, Id id, std::optional<GuiColor> colour, float& value,
                                      lib_model::units::LengthUnit unit, lib_geometry::Pos2 first,
                                      lib_geometry::Pos2 second);

// What the calibration view reads of its viewport: the level and the model, the id its
// items derive theirs from, the id of its numeric edit scope and the unit of its fields.
struct CalibrationSite {
    const ModelHandle& model;
    lib_model::LevelKey level;
    Id ids;
    Id numeric_owner;
    lib_model::units::LengthUnit unit = lib_model::units::LengthUnit::Meter;
};

// What one frame of the calibration view makes of the mode.
struct CalibrationStep {
    enum class Kind : std::uint8_t {
        Unchanged,  // the texture is still being built: the mode stays as it is
        Continue,   // the mode goes on with `input`
        Leave,      // the mode ends ("x", cancel, or no drawing to show)
        Confirm,    // the calibration `input` is confirmed
    };
    Kind kind = Kind::Unchanged;
    lib_model::level::drawing::CalibrationInput input;
};

// One frame of the calibration view of `input` in `pane` (inside the caller's numeric
// edit scope): the drawing, then the help while it is asked for, the recalibration's
// starting values, the rectangle with its hint, and once a rectangle is accepted its
// dimension labels and the confirmation dialog.
CalibrationStep handle_calibration_inner(Context& ctx, LevelDrawing& drawing, const CalibrationSite& site,
                                         lib_model::level::drawing::CalibrationInput input,
                                         const lib_geometry::Rect& pane);

// The confirmation dialog over the accepted rectangle, where the size can be entered
// too; how it ended the mode ("x" or cancel: left; confirm: confirmed), none while it
// stays open.
std::optional<CalibrationStep::Kind> show_overlay_and_process_calibration_confirmation(
    Context& ctx, const CalibrationSite& site, const lib_geometry::Rect& pane,
    lib_model::level::drawing::CalibrationInput& input);
// The help dialog; whether it stays open. Its text.
bool show_calibration_help_modal(Context& ctx);
void calibration_help_text(Context& ctx);

// The command of a confirmed calibration: the waiting imported drawing installed and
// calibrated (its texture rebuilt), else the level's drawing recalibrated; the drawing
// counts as confirmed.
lib_model::commands::level::LevelCmd calibration_command(LevelDrawing& drawing, const lib_model::LevelKey& level,
                                                         const lib_model::level::drawing::CalibrationInput& input);

// A calibration that ends unconfirmed: a waiting imported drawing is dropped (the model
// never had it); an abandoned recalibration keeps the old calibration; else
// "notice-calibration-cancelled" and the texture no longer shown, with the command that
// removes the level's uncalibrated drawing (as an undoable command, so the project
// counts as modified) when it has one.
std::optional<lib_model::commands::level::LevelCmd> abandon_calibration(LevelDrawing& drawing, const ModelHandle& model,
                                                                        const lib_model::LevelKey& level);

}  // namespace lib_gui::plan::viewport
