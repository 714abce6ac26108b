/*
 * Draws the temporary feedback of the active plan tool, picking one branch by the UI mode. Sign
 * and point previews reuse the painters of real signs and points, so they look like the finished
 * item. Pointers are used directly as screen positions, while model positions go through the view
 * first. Besides adding shapes, the rotation tool writes its snapped angle back into the UI mode,
 * and panning sets the cursor.
 */
#include "lib_gui/plan/painter/tool_preview.hpp"

#include <algorithm>
#include <cmath>

#include "lib_gui/plan/painter/plan_labels.hpp"
#include "lib_gui/plan/painter/point_shapes.hpp"
#include "lib_gui/plan/painter/sign_shapes.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::plan::painter {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;
using plan::UiMode;

namespace {

constexpr float kTiny = 1.1920929e-7f;  // 2⁻²³
constexpr float kStep = 0.2617994f;     // 15°

lib_utils::Result<const lib_model::sign::sign_type::SignType*> find_type(const lib_model::model::Model& model,
                                                                         const lib_model::SignTypeKey& key) {
    // An empty table is not queried, and it ends in the same failure as an unknown key.
    const auto* type = model.sign_types.empty() ? nullptr : model.sign_types.get(key);
    if (type == nullptr) return lib_utils::fail("Sign type {} not found", key);
    return type;
}

}  // namespace

float snapped_rotation(Pos2 sign_screen, Pos2 pointer, float stored) {
    const float angle = std::atan2(pointer.y - sign_screen.y, pointer.x - sign_screen.x);
    // The negated comparison also catches NaN. A pointer exactly on the sign has no direction and
    // yields angle 0, so the stored rotation stays; a pointer exactly to the right yields 0 as
    // well.
    if (!(std::abs(angle) > kTiny)) return stored;
    // Rounds to the nearest step: 40° is 2.67 steps, becomes 3 and gives 45°.
    const float snapped = std::round(angle / kStep) * kStep;
    // Small negative angles round to -0, which is returned as plain zero.
    return std::abs(snapped) < kTiny ? 0.0f : snapped;
}

Pos2 split_candidate(Pos2 start, Pos2 end, Pos2 p) {
    const Vec2 d = end - start;
    const Vec2 q = p - start;
    // Projects the point onto the segment's line, with t running from 0 at the start to 1 at the
    // end. For (0, 0) to (10, 0) and p = (4, 3), t is 40 / 100 = 0.4 and the result (4, 0); values
    // outside that range stop at an end point.
    const float t = (q.x * d.x + q.y * d.y) / (d.x * d.x + d.y * d.y);
    if (t < 0.0f) return start;
    if (t > 1.0f) return end;
    return start + Vec2{d.x * t, d.y * t};
}

Rect selection_rect(Pos2 start, Pos2 pointer) {
    // A NaN start coordinate takes the pointer's value, giving the rectangle no extent on that
    // axis. Sorting the corners permits dragging in either direction: (50, 10) to (20, 40) spans
    // (20, 10) to (50, 40).
    const float sx = std::isnan(start.x) ? pointer.x : start.x;
    const float sy = std::isnan(start.y) ? pointer.y : start.y;
    return Rect{Pos2{std::min(sx, pointer.x), std::min(sy, pointer.y)},
                Pos2{std::max(sx, pointer.x), std::max(sy, pointer.y)}};
}

lib_utils::Status tool_preview_shapes(const lib_model::model::Model& model,
                                      const lib_settings::settings::Settings& settings,
                                      plan::PathnetOverlayContext& view, Context* gui,
                                      const Visuals& visuals, const std::optional<UiMode>& mode, float b,
                                      std::vector<Shape>& out) {
    // No active mode is a success that adds nothing, as is a mode without a branch below.
    if (!mode) return {};
    if (const auto* chain = mode->get_if<UiMode::CreatePathSegments>()) {
        auto start = model.pathpoint(chain->from);
        if (!start) return std::unexpected(start.error());
        const GuiColor color = visuals.widgets.noninteractive.fg_stroke.color;
        out.push_back(LineSegmentShape{view.model_to_screen_pos((*start)->pos2), chain->pointer,
                                       Stroke{settings.project.line_width_factor * b, color}});
        const float size = settings.project.label_size_factor * b;
        LabelContent hint = layout_plan_text(gui, fonts::FontFamily::monospace(), "Drag and click on a next pathpoint",
                                             size, 1.0e9f, color);
        // Centres the hint horizontally on the pointer with its lower edge at the pointer's
        // height.
        const Vec2 shift{chain->pointer.x - hint.size.x * 0.5f, chain->pointer.y - hint.size.y};
        for (Shape& shape : hint.shapes) {
            translate(shape, shift);
            out.push_back(std::move(shape));
        }
        return {};
    }
    if (const auto* placing = mode->get_if<UiMode::NewSignFacePosition>()) {
        auto type = find_type(model, placing->request.sign_type_key);
        if (!type) return std::unexpected(type.error());
        (void)sign_shapes(gui, settings, **type, true, "position me", std::nullopt, b, placing->pointer,
                          placing->request.rot, view.model_to_screen_pos(placing->request.pp_pos), out);
        return {};
    }
    if (const auto* turning = mode->get_if<UiMode::NewSignFaceRotation>()) {
        const Pos2 at = view.model_to_screen_pos(turning->request.pos);
        // The mode is passed in as const, so the new rotation goes into a copy, and the sign is
        // drawn from that copy to show the angle in this same frame.
        UiMode next = *mode;
        auto& state = next.get_if<UiMode::NewSignFaceRotation>()->request;
        const float snapped = snapped_rotation(at, turning->pointer, state.rot);
        // The mode is set only when the snapped angle changes, so moving the pointer within one
        // step causes no update. Without a GUI context the preview still turns, but nothing is
        // stored.
        if (snapped != state.rot) {
            state.rot = snapped;
            if (gui != nullptr) view.set_ui_mode(*gui, next);
        }
        auto type = find_type(model, state.sign_type_key);
        if (!type) return std::unexpected(type.error());
        (void)sign_shapes(gui, settings, **type, true, "rotate me", std::nullopt, b, at, state.rot,
                          view.model_to_screen_pos(state.pp_pos), out);
        return {};
    }
    if (const auto* split = mode->get_if<UiMode::NewPathPointBySplittingSegment>()) {
        // The segment's ends are in model coordinates, so the pointer is converted to them for the
        // projection, and the result goes back to the screen for drawing.
        const Pos2 candidate =
            split_candidate(split->segment_start, split->segment_end, view.screen_to_model_pos(split->pointer));
        symbol_shapes(PathPointShape::Circle, GuiColor::from_straight(settings.style.color_pp), std::nullopt, out,
                      view.model_to_screen_pos(candidate), settings.project.point_size_factor * b);
        return {};
    }
    if (const auto* rectangle = mode->get_if<UiMode::RectangleSelection>()) {
        const Rect rect = selection_rect(rectangle->start, rectangle->current);
        const GuiColor fill = visuals.selection.bg_fill;
        // All four premultiplied channels shrink by the same factor, which keeps colour and alpha
        // consistent. Adding 0.5 before the cut rounds to nearest: 105 gives 15.75 and becomes 16.
        const auto scale = [](std::uint8_t c) {
            return static_cast<std::uint8_t>(std::clamp(static_cast<float>(c) * 0.15f + 0.5f, 0.0f, 255.0f));
        };
        out.push_back(RectShape{rect, 0.0f,
                                GuiColor::from_premultiplied(scale(fill.r()), scale(fill.g()), scale(fill.b()),
                                                             scale(fill.a())),
                                Stroke{}});
        // Inset by half the stroke width, so that a stroke centred on this outline ends at the
        // selection's edge.
        const Rect inner{rect.min + Vec2{0.5f, 0.5f}, rect.max - Vec2{0.5f, 0.5f}};
        out.push_back(RectShape{inner, 0.0f, GuiColor::transparent(), Stroke{1.0f, visuals.selection.stroke.color}});
        return {};
    }
    // Panning adds no shapes; its feedback is the grab cursor, which needs a GUI context.
    if (mode->is<UiMode::Panning>()) {
        if (gui != nullptr) gui->set_cursor(CursorIcon::Grab);
    }
    return {};
}

}  // namespace lib_gui::plan::painter
