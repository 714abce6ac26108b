/*
 * Computes a level view's scale and offset for fitting, zooming and a unit change, and the symbol
 * size that follows from the scale. New scales from fitting and unit changes go through set_scale,
 * which refuses a value that is not finite and positive and clamps the rest; zoom_at clamps its
 * own. An offset is stored only when finite, so a bad pointer or rectangle leaves the previous one
 * standing.
 */
#include "lib_gui/plan/viewport/view_transform.hpp"

#include <algorithm>
#include <cmath>

#include "lib_model/model/model.hpp"

namespace lib_gui::plan::viewport {
namespace {

bool finite_positive(float value) { return std::isfinite(value) && value > 0.0f; }

}  // namespace

float usable_padding(float p) {
    if (std::isnan(p)) return 1.1f;
    return std::clamp(p, 0.1f, 100.0f);
}

float usable_zoom_sensitivity(float s) {
    if (std::isnan(s)) return 0.05f;
    return std::clamp(s, 0.001f, 0.5f);
}

bool ViewTransform::set_scale(float s) {
    if (!finite_positive(s)) return false;
    s = std::clamp(s, kMinScale, kMaxScale);
    scale = Vec2{s, -s};
    return true;
}

void ViewTransform::fit(const Rect& b, const Rect& c, float padding) {
    const float p = usable_padding(padding);
    const float sx = c.width() / (b.width() * p);
    const float sy = c.height() / (b.height() * p);
    // The tighter axis wins: bounds 20 × 10 on a canvas of 800 × 600 with padding 1.1 give 36.4
    // and 54.5, so 36.4. A 0/0 axis is not a number and leaves the choice to the other.
    float fitted = std::isnan(sx) ? sy : std::isnan(sy) ? sx : std::min(sx, sy);
    (void)set_scale(fitted);  // an empty extent keeps the scale
    const float s = this->s();
    const Vec2 offset{(c.min.x + c.max.x) / 2.0f - (b.min.x + b.max.x) / 2.0f * s,
                      (b.min.y + b.max.y) / 2.0f * s + (c.min.y + c.max.y) / 2.0f};
    if (offset.is_finite()) pan_offset = offset;
}

void ViewTransform::zoom_at(Pos2 p, float z, float sensitivity) {
    if (z == 1.0f) return;
    const float k = 1.0f + usable_zoom_sensitivity(sensitivity) * (z > 1.0f ? 1.0f : -1.0f);
    const float s = this->s();
    const float s2 = std::clamp(s * k, kMinScale, kMaxScale);
    // Solves for the offset that keeps the pointer's model point. With pointer x 100, offset 0 and
    // scale 10 going to 10.5, the offset becomes -5, and (100 + 5) / 10.5 is still 10.
    const Vec2 offset{p.x - (p.x - pan_offset.x) * s2 / s, p.y - (p.y - pan_offset.y) * s2 / s};
    if (!offset.is_finite()) return;
    pan_offset = offset;
    scale = Vec2{s2, -s2};
}

void ViewTransform::rescale_for_unit(lib_model::units::LengthUnit from, lib_model::units::LengthUnit to) {
    const float f = lib_model::units::meters_per_unit(from) / lib_model::units::meters_per_unit(to);
    if (!finite_positive(f)) return;
    (void)set_scale(s() / f);
}

float base_shape_size(const ViewTransform& view, const lib_model::model::Model& model,
                      const lib_model::LevelKey& level, float base_size_factor) {
    const auto* found = model.levels.find(level);
    if (found == nullptr) return 7.0f;
    // From the scale alone: the sides measured between two panned screen positions
    // would wobble in their last bits with the pan, and every kept plan item with them.
    const Vec2 size = found->ms_rect.max - found->ms_rect.min;
    const float width = std::abs(size.x * view.scale.x);
    const float height = std::abs(size.y * view.scale.y);
    return base_size_factor * (std::isnan(height) ? width : std::min(width, height));
}

}  // namespace lib_gui::plan::viewport
