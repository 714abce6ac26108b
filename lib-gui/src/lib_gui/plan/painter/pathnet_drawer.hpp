#pragma once
// The plan painter: paints one level's plan once per frame, in seven passes, each
// over the ones before it:
//   1. the highlight of hovered destination groups;
//   2. path segments (selected ones wait in the top layer);
//   3. signs with their pulse rings, queueing the inspection labels;
//   4. path points (selected or dragged ones wait in the top layer);
//   5. the top layer: selected segments, then selected or dragged points;
//   6. the inspection labels queued by pass 3 (in queue order, each kept inside the
//      plan's area), the highlight of the overlay row under the pointer (else of a row
//      hovered elsewhere), and the viewport told whether each painted overlay's label
//      holds the pointer (over any of the target overlay's labels counts);
//   7. the preview of the current tool.
// A failing pass stops at its failing item; its error is logged once at trace level
// and the later passes still run. Nothing is shown to the user.
//
// A `PathnetDrawer` lives for one frame. It reaches the viewport only through the
// render context, reads the settings and then the model under their read locks (in
// that order in every pass; the shape builders read through the locked values and
// never lock again), and writes back only the sign anchors (after both locks are
// released) and the rotate tool's snapped rotation.
//
// Signs whose type is missing are left out (logged once); the other signs are drawn
// and their anchors stored, so they stay clickable.
//
// `PathnetPlanPainter` is the viewport's painter: per frame a drawer over the
// current window's draw list (or, outside a toolkit frame, over a sink that drops
// the shapes, so that the anchors are still stored), keeping the items of passes 2 to
// 4 between frames (plan_layer_cache.hpp) and the target points' label texts unless
// made without.

#include <memory>
#include <optional>
#include <vector>

#include "lib_gui/plan/level_items.hpp"
#include "lib_gui/plan/painter/plan_frame.hpp"
#include "lib_gui/plan/painter/plan_item_sources.hpp"
#include "lib_gui/plan/painter/plan_item_states.hpp"
#include "lib_gui/plan/painter/plan_layer_cache.hpp"
#include "lib_gui/plan/painter/shape_sink.hpp"
#include "lib_gui/plan/plan_painter.hpp"
#include "lib_gui/plan/render_context.hpp"
#include "lib_gui/toolkit/theme.hpp"
#include "lib_gui/views/walking_distance.hpp"
#include "lib_utils/error.hpp"

namespace lib_gui::plan::painter {

// An inspection label queued during the sign pass and painted in pass 6.
struct PendingInspectionOverlay {
    enum class Kind : std::uint8_t { Sign, Target };
    Kind kind = Kind::Sign;
    lib_model::SignKey sign;
    std::optional<lib_model::PathPointId> target;
    std::optional<views::inspection::SignOverlayData> sign_data;
    // A sign of the view's target overlay, sharing (not copying) the view's data.
    std::shared_ptr<const views::inspection::TargetMessageOverlaySignData> target_data;
    lib_geometry::Pos2 anchor;
    lib_geometry::Vec2 offset;
    float font_size = 0.0f;
    GuiColor color;
    views::WalkingDistanceFormat distances;  // the project's units, read with the signs
};

class PathnetDrawer {
public:
    // `gui` may be absent (geometry tests); `items` lists the level's items per model
    // revision (scanned afresh when absent).
    PathnetDrawer(Context* gui, ShapeSink& sink, plan::PathnetOverlayContext& view, float base_shape_size,
                  double now, Visuals visuals = {}, LevelItemIndex* items = nullptr);

    // The pointer over the plan this frame (none when it is elsewhere) and whether the
    // primary button is held: the inspection labels sense them.
    void set_pointer(std::optional<lib_geometry::Pos2> pointer, bool primary_down) {
        frame_.pointer = pointer;
        frame_.pointer_down = primary_down;
    }

    // The plan's area on the screen: the inspection labels stay inside it.
    void set_canvas(const lib_geometry::Rect& canvas) { frame_.canvas = canvas; }

    void draw();

    // The passes, in the order `draw` runs them.
    [[nodiscard]] lib_utils::Status draw_hovered_destination_groups();
    [[nodiscard]] lib_utils::Status draw_segments();
    [[nodiscard]] lib_utils::Status draw_signs();
    [[nodiscard]] lib_utils::Status draw_points();
    void draw_top_layer();
    void draw_inspection_overlays();
    [[nodiscard]] lib_utils::Status draw_tool_preview();

    // Keeps the items of passes 2 to 4 in `layers` and copies those that look as in the
    // frame before (lib_gui/plan/painter/plan_layer_cache.hpp), what the model says
    // about them kept in `sources` and their drawable props in `states`; only with a GUI
    // context and a sink that draws on `list`.
    void keep_layers(PlanLayerCache* layers, PlanItemSourceIndex* sources, PlanItemStates* states, ImDrawList* list) {
        layers_ = layers;
        sources_ = sources;
        states_ = states;
        layer_list_ = list;
    }

    // Keeps the target points' label texts in `labels` between frames.
    void keep_target_labels(TargetLabelTexts* labels) { frame_.target_labels = labels; }

    bool wants_repaint() const { return frame_.wants_repaint; }

private:
    const LevelItems& items(const lib_model::model::Model& model);
    // Starts the kept layers' frame (under both read locks).
    void begin_layers(const lib_model::model::Model& model, const lib_settings::settings::Settings& settings);
    // The drawable props of the layer's item at `index` (`item`): kept beside the layers
    // when they are, else asked of the viewport.
    DrawableProps props_of(PlanLayer layer, std::size_t index, const EntityId& item) const;

    PlanFrame frame_;
    ShapeSink& sink_;
    plan::PathnetOverlayContext& view_;
    float base_;
    Visuals visuals_;
    LevelItemIndex* index_;
    std::optional<LevelItems> scanned_;
    PlanLayerCache* layers_ = nullptr;
    PlanItemSourceIndex* sources_ = nullptr;
    PlanItemStates* states_ = nullptr;
    bool states_current_ = false;  // `states_` brought up to date this frame
    ImDrawList* layer_list_ = nullptr;

    std::vector<Shape> sign_shapes_;
    std::vector<Shape> preview_shapes_;
    std::vector<Shape> point_shapes_;
    std::vector<Shape> segment_shapes_;
    std::vector<Shape> group_shapes_;
    std::vector<Shape> top_layer_;
    std::vector<PendingInspectionOverlay> pending_;
};

class PathnetPlanPainter final : public PlanPainter {
public:
    explicit PathnetPlanPainter(std::shared_ptr<LevelItemIndex> items = std::make_shared<LevelItemIndex>(),
                                bool keep_layers = true)
        : items_(std::move(items)), keep_layers_(keep_layers) {}

    // The items the last frame copied from the frame before (moved by a pan or left out
    // as outside included), copied moved, left out, and drew afresh.
    std::size_t replayed_items() const { return layers_.replayed(); }
    std::size_t moved_items() const { return layers_.moved(); }
    std::size_t culled_items() const { return layers_.culled(); }
    std::size_t drawn_items() const { return layers_.drawn(); }

    void draw(Context& ctx, float base_shape_size, const lib_geometry::Rect& canvas,
              plan::PathnetOverlayContext& view) override;

private:
    std::shared_ptr<LevelItemIndex> items_;
    PlanLayerCache layers_;
    PlanItemSourceIndex sources_;
    PlanItemStates states_;
    TargetLabelTexts target_labels_;
    bool keep_layers_ = true;
};

}  // namespace lib_gui::plan::painter
