#pragma once
// The drawable props (hover, drag, selection) of the items the plan painter keeps,
// kept beside them: per layer one entry for each item of its sources
// (plan_item_sources.hpp), read from the viewport once and then again only for the
// items its change logs name (`PathnetGeometryContext::drawable_props_changed_since`),
// so that a frame in which nothing changed reads nothing. A layer with new sources, a
// viewport whose changes are not followed or no longer listed (or another viewport),
// or more changed items
// than it is worth looking for one by one, is read afresh.
//
// The props are those `drawable_props` gives (the sign anchors excepted, which the
// painter writes itself).
//
// Main thread, inside the painter's frame.

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "lib_gui/plan/drawable_state.hpp"
#include "lib_gui/plan/painter/plan_layer_cache.hpp"
#include "lib_gui/plan/render_context.hpp"

namespace lib_gui::plan::painter {

class PlanItemStates {
public:
    // Brings the props up to date with the layers' `sources` (indexed by `PlanLayer`).
    void refresh(const std::array<PlanLayerSources, 3>& sources, const plan::PathnetGeometryContext& view);
    // The props of the layer's item at `index` of its sources, or none when the layer
    // holds no such item (its sources changed after the props were brought up to date).
    const DrawableProps* props(PlanLayer layer, std::size_t index) const {
        const auto& layer_props = props_[static_cast<std::size_t>(layer)];
        return index < layer_props.size() ? &layer_props[index] : nullptr;
    }

private:
    std::array<std::vector<DrawableProps>, 3> props_;
    std::array<std::optional<std::uint64_t>, 3> generations_;
    const plan::PathnetGeometryContext* view_ = nullptr;  // the stamp's
    std::optional<DrawablePropsStamp> stamp_;
    std::vector<EntityId> changed_;
};

}  // namespace lib_gui::plan::painter
