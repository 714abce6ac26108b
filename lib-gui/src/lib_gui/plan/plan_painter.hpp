#pragma once
// The plan painter as the level viewport's frame calls it: once per frame, after the
// input handling, with the frame's base shape size, the canvas rectangle and the
// viewport as its render context (lib_gui/plan/render_context.hpp). The painter
// reads everything through that seam and may change the drawable states, the overlay
// state and the mode through it; for every sign it draws it stores the sign's screen
// anchor (`DrawableStateMap::set_drag_pos`), which the sign hit test reads.
//
// `RecordingPlanPainter` paints nothing: it records, per frame, where each path point,
// segment and sign of the level would be drawn and stores the sign anchors (a stand-in
// for tests; the viewport paints through `painter::PathnetPlanPainter`).

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_gui/plan/level_items.hpp"
#include "lib_gui/plan/render_context.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::plan {

class PlanPainter {
public:
    virtual ~PlanPainter() = default;
    virtual void draw(Context& ctx, float base_shape_size, const lib_geometry::Rect& canvas,
                      plan::PathnetOverlayContext& view) = 0;
};

class RecordingPlanPainter final : public PlanPainter {
public:
    struct Point {
        lib_model::graph::NodeIndex index;
        lib_geometry::Pos2 screen;
        bool operator==(const Point&) const = default;
    };
    struct Segment {
        lib_model::graph::EdgeIndex index;
        lib_geometry::Pos2 from;
        lib_geometry::Pos2 to;
        bool operator==(const Segment&) const = default;
    };
    struct Sign {
        lib_model::SignKey sign;
        lib_geometry::Pos2 screen;
        float screen_rotation = 0.0f;
        bool operator==(const Sign&) const = default;
    };
    // One frame's record.
    struct Frame {
        float base_shape_size = 0.0f;
        lib_geometry::Rect canvas;
        std::vector<Point> points;
        std::vector<Segment> segments;
        std::vector<Sign> signs;
        std::optional<plan::UiMode> mode;
    };

    // `items`: the level lists to read (the viewport shares its own, so that a change of
    // the model is scanned once); a list of its own when none is given.
    explicit RecordingPlanPainter(std::shared_ptr<LevelItemIndex> items = std::make_shared<LevelItemIndex>())
        : items_(std::move(items)) {}

    void draw(Context& ctx, float base_shape_size, const lib_geometry::Rect& canvas,
              plan::PathnetOverlayContext& view) override;

    // The last frame drawn, and how many were.
    const Frame& last_frame() const { return last_; }
    std::size_t frames() const { return frames_; }

private:
    Frame last_;
    std::size_t frames_ = 0;
    std::shared_ptr<LevelItemIndex> items_;
};

}  // namespace lib_gui::plan
