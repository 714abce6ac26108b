#pragma once
// The view transform of a level viewport: screen = model × (s, −s) + offset, one scale
// for both axes with the y axis flipped (model y grows upwards, screen y downwards),
// the offset in screen points; angles change sign from model to screen.
//
// The scale is kept finite and within [kMinScale, kMaxScale] by every change the
// viewport makes (fit, zoom, unit rescale), so the inverse never divides by zero and
// no position computed from the pointer is infinite.

#include <optional>

#include "lib_geometry/types.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/units.hpp"

namespace lib_model::model {
struct Model;
}

namespace lib_gui::plan::viewport {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;

inline constexpr float kMinScale = 1e-7f;
inline constexpr float kMaxScale = 1e7f;

// The padding multiplier and the zoom sensitivity as used: a value that is not a
// number falls back to its default, any other is clamped into a range that keeps
// the view finite and the zoom step positive.
float usable_padding(float screen_padding_multiplier);
float usable_zoom_sensitivity(float zoom_sensitivity);

struct ViewTransform {
    Vec2 scale{1.0f, -1.0f};
    Vec2 pan_offset{0.0f, 0.0f};

    // s: screen points per model unit.
    float s() const { return scale.x; }
    Pos2 model_to_screen(Pos2 model) const {
        return Pos2{model.x * scale.x + pan_offset.x, model.y * scale.y + pan_offset.y};
    }
    Pos2 screen_to_model(Pos2 screen) const {
        return Pos2{(screen.x - pan_offset.x) / scale.x, (screen.y - pan_offset.y) / scale.y};
    }
    static float model_to_screen_angle(float angle) { return -angle; }

    // Sets the scale to (s, −s) with s clamped into the bounds; a value that is not a
    // finite positive number keeps the current scale. Returns whether it was taken.
    bool set_scale(float s);

    // Fits `bounds` (model units) into `canvas` with `padding` (× the level's size):
    // the level's centre lands on the canvas centre. A bounding rectangle of zero
    // width or height (an empty level) keeps the scale and only centres.
    void fit(const Rect& bounds, const Rect& canvas, float padding);
    // Zooms by one step of `sensitivity` towards `zoom_factor` (> 1 in, < 1 out, a
    // value that is not a number counts as out) keeping the model point under `pointer`
    // where it is. Nothing for a factor of exactly 1.
    void zoom_at(Pos2 pointer, float zoom_factor, float sensitivity);
    // The plan keeps its size on screen when the model's unit goes from `from` to `to`.
    void rescale_for_unit(lib_model::units::LengthUnit from, lib_model::units::LengthUnit to);

    bool operator==(const ViewTransform&) const = default;
};

// The base size of the plan symbols on screen under `view`: `base_size_factor` times the
// smaller side of `level`'s rectangle on screen (its width when the height is not a
// number); 7 when the level is gone.
float base_shape_size(const ViewTransform& view, const lib_model::model::Model& model,
                      const lib_model::LevelKey& level, float base_size_factor);

}  // namespace lib_gui::plan::viewport
