#pragma once
// The card that follows the pointer while destinations are dragged from the
// dictionary onto the plan: what it says (a plain function of the model, the session
// and what lies under the pointer) and where its parts go (a plain function of the
// measured text sizes). Its texts are fixed English texts, not catalogue messages.
//
// Rows, the first that matches applies (title / count line / hint line):
//   the destination has a level and the pointer is not over that level's plan:
//       "Please drag over {} level view to bind" (the level label) / none / "Esc cancels"
//   the destination has no level and the pointer is over no level's plan:
//       "Please drag over a desired level view to bind" / none / "Esc cancels"
//   placing, a target point under the pointer: the destination / count / "Click to bind to target • Esc cancels"
//   placing, no target point: the destination / count / "Click to create target • Esc cancels"
//   dragging several: the destination / count / "Drop here to start placement • Esc cancels"
//   dragging one over a target point: the destination / count / "Drop on target to bind • Esc cancels"
//   dragging one elsewhere: the destination / count / "Drop to create bound target • Esc cancels"
// The two first rows make a warning card. The count reads "1 remaining" or "{} remaining".

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_model/keys.hpp"

namespace lib_model::model {
struct Model;
}

namespace lib_gui::plan::destination_drag {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;

struct DragCardText {
    bool warning = false;
    std::string title;
    std::optional<std::string> count;
    std::string hint;
    // The level badge: the destination's level code, "Unassigned" without a level.
    std::string badge;
    // How many destinations are still to be placed (two or more: shadow cards).
    std::size_t destinations = 1;
    bool operator==(const DragCardText&) const = default;
};

// What the card says for the first of `destination_ids` (never empty).
[[nodiscard]] DragCardText drag_card_text(const lib_model::model::Model& model,
                                          const std::vector<lib_model::DestinationId>& destination_ids,
                                          bool placement_mode, const std::optional<lib_model::LevelKey>& hovered_level,
                                          bool target_under_pointer);

// The measured sizes of the card's lines (count zero when there is none).
struct DragCardSizes {
    Vec2 title;
    Vec2 count;
    Vec2 hint;
    Vec2 badge_label;
};

// Where the card's parts go for the pointer at `pointer`.
struct DragCardLayout {
    Rect card;
    std::vector<Rect> shadows;  // painted first, farthest first
    Pos2 title;
    std::optional<Pos2> count;
    Pos2 hint;
    Rect badge;
    Pos2 badge_label;
    bool operator==(const DragCardLayout&) const = default;
};

[[nodiscard]] DragCardLayout layout_drag_card(Pos2 pointer, const DragCardSizes& sizes, bool has_count,
                                              std::size_t destinations);

}  // namespace lib_gui::plan::destination_drag
