#pragma once
// Where the plan painter's shapes go. The painter builds its shapes in lists and
// empties each list into a sink: `ToolkitShapeSink` draws them on a toolkit draw
// list, `RecordingShapeSink` keeps them in a plain list (tests and measurements read
// every pass from it without a graphics system).
//
// A shape with a position or size that is not a finite number is never handed on: a
// damaged value in the model leaves its item out of the frame instead of breaking
// the draw list.
//
// Plan texts grow with the zoom: the toolkit sink draws them in the family's scaled
// fonts (toolkit/fonts/scaled_font.hpp), laid out by its font baked at
// `kPlanTextBakedSize` and scaled to the text's size, each glyph's image taken from the
// bake nearest above that size, so zooming never asks the atlas for a new size and
// every glyph keeps its ink however small the text is drawn.

#include <vector>

#include "lib_gui/toolkit/fonts/scaled_font.hpp"
#include "lib_gui/toolkit/shapes.hpp"

struct ImDrawList;

namespace lib_gui::plan::painter {

class PlanLayerCache;

inline constexpr float kPlanTextBakedSize = fonts::kScaledFontSizes.front();

// Whether every coordinate, radius and width of `shape` is finite.
bool is_finite_shape(const Shape& shape);

class ShapeSink {
public:
    virtual ~ShapeSink() = default;
    // Hands on one shape (left out when not finite).
    void add(const Shape& shape) {
        if (is_finite_shape(shape)) put(Shape(shape));
    }
    // Hands on every shape of `list` in order (moved out) and empties it, keeping its
    // capacity.
    void take(std::vector<Shape>& list) {
        for (Shape& shape : list) {
            if (is_finite_shape(shape)) put(std::move(shape));
        }
        list.clear();
    }

protected:
    virtual void put(Shape&& shape) = 0;
};

class RecordingShapeSink final : public ShapeSink {
public:
    std::vector<Shape> shapes;

protected:
    void put(Shape&& shape) override { shapes.push_back(std::move(shape)); }
};

class ToolkitShapeSink final : public ShapeSink {
public:
    ToolkitShapeSink(Context& ctx, ImDrawList* list) : ctx_(ctx), painter_(ctx, list), list_(list) {}

    // Tells `layers` where each text lands among the draw list's vertices, so that a
    // kept item moved by a pan moves its texts as the toolkit places them; meanwhile a
    // text that reaches the clip rectangle keeps all its glyphs, and one wholly outside
    // it is left out.
    void note_texts_in(PlanLayerCache* layers) { layers_ = layers; }

protected:
    void put(Shape&& shape) override;

private:
    Context& ctx_;
    Painter painter_;
    ImDrawList* list_;
    PlanLayerCache* layers_ = nullptr;
};

}  // namespace lib_gui::plan::painter
