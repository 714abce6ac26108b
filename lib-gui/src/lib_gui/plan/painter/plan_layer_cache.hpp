#pragma once
// The plan's items as the draw list last received them. Passes 2 to 4 of the painter
// (segments, signs, points) keep each item's vertices and triangles with what the
// item was drawn from, so that a frame in which an item looks as it did in the frame
// before copies them into the draw list instead of building and tessellating its
// shapes again. The draw list comes out the same: the same vertices in the same order,
// each triangle's indices moved by where its vertices land.
//
// What every item of a frame shares is `PlanLayerFrame` (the settings' revision, the
// level, the base size, the texts' language, the font atlas's build) and the draw
// list's state when the passes begin (clip rectangle, texture, flags, anti-aliasing,
// tessellation): when any of it changes, every item is drawn afresh. What one item is
// drawn from besides that is its `PlanItemKey` (its screen positions, its angle, its
// drawable state) and its `PlanItemSource` (which item it is and a hash of what the
// model says about it, plan_item_sources.hpp). When a layer's sources are worked out
// again (the model changed), each kept item goes to the place of the same item in the
// new list if its hash is the same, and is forgotten otherwise. An item whose shapes
// move on their own (pulses, rings) is drawn afresh every frame by its pass and never
// kept, and so is an item that changed the draw list's state (another texture, or a
// new block of 65,536 vertices).
//
// A pan moves every item by the same amount without changing how it looks: an item
// whose positions all moved by the offset the view moved by (the angle and state
// unchanged) is copied moved by that offset, its texts by the whole points their floored origins move (as
// the toolkit places text on whole points), as long as it was drawn whole: its texts
// keep every glyph even where the clip rectangle cuts them (shape_sink.hpp), and only
// an item with a text left out wholly is drawn again. An item moved that now lies
// wholly outside the clip rectangle (its shapes and its texts at their whole size) is
// left out of the draw list (nothing of it would show). The visible vertices agree
// with drawing afresh up to the rounding of the moved positions (plan_layer_cache_test).
//
// Main thread, inside a frame, on the draw list the frame's passes were begun with.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_model/keys.hpp"
#include "lib_utils/uuid.hpp"

struct ImDrawList;

namespace lib_gui::plan::painter {

enum class PlanLayer : std::uint8_t { Segments, Signs, Points };

struct PlanLayerFrame {
    std::uint64_t settings_revision = 0;
    lib_model::LevelKey level;
    float base_shape_size = 0.0f;
    const void* texts = nullptr;  // the texts' language
    std::uint64_t font_builds = 0;
    bool operator==(const PlanLayerFrame&) const = default;
};

// An item's own inputs: two screen positions (the same one twice for an item placed by
// one), an angle and its state flags. Compared exactly (a position that is not a
// number never matches); a key whose two positions moved by the same offset, with the
// same angle and flags, is the item moved.
struct PlanItemKey {
    lib_geometry::Pos2 a;
    lib_geometry::Pos2 b;
    float angle = 0.0f;
    std::uint8_t flags = 0;
    bool operator==(const PlanItemKey&) const = default;
};

// Which item the model holds (nil: none) and a hash of its values the item is drawn from.
struct PlanItemSource {
    lib_utils::Uuid id;
    std::uint64_t hash = 0;
    bool operator==(const PlanItemSource&) const = default;
};

// A layer's item sources in the order its pass draws the items, with a generation that
// moves whenever they are worked out again.
struct PlanLayerSources {
    std::uint64_t generation = 0;
    std::vector<PlanItemSource> items;
};

class PlanLayerCache {
public:
    PlanLayerCache();
    ~PlanLayerCache();
    PlanLayerCache(const PlanLayerCache&) = delete;
    PlanLayerCache& operator=(const PlanLayerCache&) = delete;

    // Starts the passes of a frame on `list` with the items of each layer (indexed by
    // `PlanLayer`); a frame unlike the last (or another draw list state) forgets every
    // kept item, a layer's new generation of sources keeps the items whose source is the
    // same (see the banner). `origin`: where the model's origin lies on the screen this
    // frame (kept items are moved by as much as it moved).
    void begin_frame(ImDrawList* list, const PlanLayerFrame& frame, const std::array<PlanLayerSources, 3>& sources,
                     lib_geometry::Pos2 origin);
    // Appends the item's kept output when it was kept under `key`, or under a key it
    // moved from (see the banner), and gives true (and the anchor kept with it, moved
    // alike); also true, appending nothing, for a moved item now wholly outside the clip
    // rectangle; false when it must be drawn.
    [[nodiscard]] bool replay(PlanLayer layer, std::size_t index, const PlanItemKey& key,
                              lib_geometry::Pos2* anchor = nullptr);
    // Around an item drawn afresh: what the draw list gained between the two calls is
    // kept under `key` with `anchor`, unless `keep` is false or the item changed the
    // draw list's state.
    void begin_item();
    // A text drawn inside the item begun, from `origin` (before the toolkit floors it),
    // `size` large, as the draw list's vertices [first, end): every glyph when `whole`,
    // else none (it lay outside the clip rectangle, and the item is not moved).
    void note_text(lib_geometry::Pos2 origin, lib_geometry::Vec2 size, int first, int end, bool whole = true);
    void end_item(PlanLayer layer, std::size_t index, const PlanItemKey& key, bool keep,
                  lib_geometry::Pos2 anchor = {});
    // After the passes: gives back the room of replaced items once it is most of the store.
    void end_frame();
    // Forgets every kept item.
    void clear();

    // The last frame's items copied (moved ones and those left out included), copied
    // moved, left out, and drawn afresh.
    std::size_t replayed() const { return replayed_; }
    std::size_t moved() const { return moved_; }
    std::size_t culled() const { return culled_; }
    std::size_t drawn() const { return drawn_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::size_t replayed_ = 0;
    std::size_t moved_ = 0;
    std::size_t culled_ = 0;
    std::size_t drawn_ = 0;
};

}  // namespace lib_gui::plan::painter
