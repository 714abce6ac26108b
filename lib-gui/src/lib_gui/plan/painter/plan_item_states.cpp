/*
 * This keeps one set of drawable props per source item and reads again as few of them as it can.
 * `refresh` first decides whether everything is stale, then goes through the layers, reading each
 * one whole, patching the changed items or leaving it alone. Both helpers map between layer and
 * item kind and must stay each other's inverse.
 */
#include "lib_gui/plan/painter/plan_item_states.hpp"

namespace lib_gui::plan::painter {
namespace {

EntityId::Kind kind_of(std::size_t layer) {
    switch (static_cast<PlanLayer>(layer)) {
        case PlanLayer::Segments: return EntityId::Kind::PathSegment;
        case PlanLayer::Signs: return EntityId::Kind::Sign;
        case PlanLayer::Points: break;
    }
    return EntityId::Kind::PathPoint;
}

std::size_t layer_of(EntityId::Kind kind) {
    switch (kind) {
        case EntityId::Kind::PathSegment: return static_cast<std::size_t>(PlanLayer::Segments);
        case EntityId::Kind::Sign: return static_cast<std::size_t>(PlanLayer::Signs);
        case EntityId::Kind::PathPoint: break;
    }
    return static_cast<std::size_t>(PlanLayer::Points);
}

// Beyond this many changed items a layer is read afresh instead of searched for each.
constexpr std::size_t kSearchedChanges = 32;

}  // namespace

void PlanItemStates::refresh(const std::array<PlanLayerSources, 3>& sources, const plan::PathnetGeometryContext& view) {
    const std::optional<DrawablePropsStamp> stamp = view.drawable_props_stamp();
    // A view without a stamp can't report its changes, so every layer is then read whole on each
    // call.
    bool all = !stamp || !stamp_ || view_ != &view;
    changed_.clear();
    // Equal stamps mean nothing changed, and the log isn't asked. A false result means it can't
    // list the changes, which forces a full read.
    if (!all && !(*stamp == *stamp_)) all = !view.drawable_props_changed_since(*stamp_, changed_);
    std::array<std::size_t, 3> changed_in{};
    for (const EntityId& item : changed_) ++changed_in[layer_of(item.kind)];
    for (std::size_t layer = 0; layer < sources.size(); ++layer) {
        const auto& items = sources[layer].items;
        auto& props = props_[layer];
        const EntityId::Kind kind = kind_of(layer);
        if (all || generations_[layer] != sources[layer].generation || changed_in[layer] > kSearchedChanges) {
            props.resize(items.size());
            for (std::size_t i = 0; i < items.size(); ++i) props[i] = view.drawable_props(EntityId{kind, items[i].id});
            generations_[layer] = sources[layer].generation;
            continue;
        }
        if (changed_in[layer] == 0) continue;
        for (const EntityId& item : changed_) {
            if (item.kind != kind) continue;
            // The scan goes on after a match, so an id listed twice is updated in both places.
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (items[i].id == item.id) props[i] = view.drawable_props(item);
            }
        }
    }
    stamp_ = stamp;
    view_ = &view;
}

}  // namespace lib_gui::plan::painter
