#pragma once
// What the model says about each item the plan painter keeps between frames: per layer
// (segments, signs, points, in the order the level's lists give them) each item's id
// and a hash of the model's values it is drawn from, besides its screen positions and
// the frame's shared inputs (plan_layer_cache.hpp). A segment is drawn from its weight;
// a point from its kind, number, label direction and decision flag, a target point also
// from its name, destination, the dictionary and the font order; a sign from its code,
// label direction and its type's colour, category, face configuration and faces (names,
// rotations, offsets).
//
// A layer's list is worked out again only when the part of the model it comes from
// moved: segments and points with the path network (points also with the dictionary and
// the font order), signs with any change of the model. Each time it is, the layer's
// generation moves, so that the kept items are matched to the new list by id and hash.
//
// Main thread; the caller holds the model's read lock.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "lib_gui/plan/painter/plan_layer_cache.hpp"

namespace lib_model::model {
struct Model;
}

namespace lib_gui::plan {
struct LevelItems;
}

namespace lib_gui::plan::painter {

class PlanItemSourceIndex {
public:
    // The layers' sources for the level's `items` at `revision` of `model` (the model
    // handle's revision), indexed by `PlanLayer`.
    const std::array<PlanLayerSources, 3>& refresh(const lib_model::model::Model& model, const LevelItems& items,
                                                   const lib_model::LevelKey& level, std::uint64_t revision);

private:
    struct Stamps {
        std::uint64_t revision = 0;
        lib_model::LevelKey level;
        std::uint64_t paths = 0;
        std::uint64_t dictionary = 0;
        std::uint64_t fonts = 0;
    };
    std::optional<Stamps> stamps_;
    std::array<PlanLayerSources, 3> layers_;
    std::uint64_t generations_ = 0;
};

}  // namespace lib_gui::plan::painter
