// The destination drag card's texts and layout.
#include "lib_gui/plan/destination_drag/drag_card.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "lib_model/model/model.hpp"

namespace lib_gui::plan::destination_drag {
namespace {

// The label of a destination's level: the level's code when the level exists, else
// the destination's stored code, else the key's text; "Unassigned" without a level.
std::string drag_card_level_label(const lib_model::model::Model& model,
                                  const lib_model::dest_dict::model::Destination* destination) {
    // The null test must come first, since an id that is not in the dictionary arrives here as a
    // null pointer.
    if (destination == nullptr || !destination->level_key) return "Unassigned";
    if (const auto* level = model.levels.find(*destination->level_key)) return level->code;
    if (destination->level_code) return *destination->level_code;
    return fmt::format("{}", *destination->level_key);
}

}  // namespace

// The two warning cases return early, so the code after them can rely on a hovered level that
// suits the destination. The list must hold at least one id, because front() on an empty vector is
// undefined.
DragCardText drag_card_text(const lib_model::model::Model& model,
                            const std::vector<lib_model::DestinationId>& destination_ids, bool placement_mode,
                            const std::optional<lib_model::LevelKey>& hovered_level, bool target_under_pointer) {
    DragCardText card;
    // Set before the warning returns, as is the badge, so a warning card also has its shadow cards
    // and level label.
    card.destinations = destination_ids.size();
    const lib_model::DestinationId first = destination_ids.front();
    const auto* destination = model.destination_dictionary.find_destination(first);
    card.badge = drag_card_level_label(model, destination);
    const std::optional<lib_model::LevelKey> level = destination ? destination->level_key : std::nullopt;

    // Compares optionals, so hovering no level at all also differs from the destination's level
    // and gives the warning.
    if (level && hovered_level != level) {
        card.warning = true;
        card.title = fmt::format("Please drag over {} level view to bind", card.badge);
        card.hint = "Esc cancels";
        return card;
    }
    if (!level && !hovered_level) {
        card.warning = true;
        card.title = "Please drag over a desired level view to bind";
        card.hint = "Esc cancels";
        return card;
    }
    std::optional<std::string> text = destination ? destination->display_text() : std::nullopt;
    // The id stands in as the title when the destination is not found or has no display text.
    card.title = text ? *text : fmt::format("{}", first);
    card.count = destination_ids.size() == 1 ? std::string("1 remaining")
                                             : fmt::format("{} remaining", destination_ids.size());
    if (placement_mode) {
        card.hint = target_under_pointer ? "Click to bind to target • Esc cancels"
                                         : "Click to create target • Esc cancels";
    } else if (destination_ids.size() > 1) {
        // With several destinations the hint is the same whether or not a target lies under the
        // pointer.
        card.hint = "Drop here to start placement • Esc cancels";
    } else {
        card.hint = target_under_pointer ? "Drop on target to bind • Esc cancels"
                                         : "Drop to create bound target • Esc cancels";
    }
    return card;
}

DragCardLayout layout_drag_card(Pos2 pointer, const DragCardSizes& sizes, bool has_count, std::size_t destinations) {
    const Vec2 count = has_count ? sizes.count : Vec2{0.0f, 0.0f};
    // The third width keeps the title clear of the badge. A title 100 wide and a badge label 40
    // wide need 168; the card is then 188 wide, the title ends at 110, and the badge, 50 wide,
    // starts at 130.
    const float content_width =
        std::max({sizes.title.x, count.x, sizes.title.x + sizes.badge_label.x + 28.0f, sizes.hint.x});
    // Must match the row offsets below. With a count, 8 above, 4 and 6 between the rows and 8
    // beneath make 26, which is 16 plus 10. Without one, 8, 4 and 10 make 22, which is 16 plus 6.
    const float gap = has_count ? 10.0f : 6.0f;
    const Pos2 top_left{pointer.x + 18.0f, pointer.y + 20.0f};
    const Vec2 card_size{content_width + 20.0f, sizes.title.y + count.y + sizes.hint.y + 16.0f + gap};

    DragCardLayout layout;
    layout.card = Rect{top_left, top_left + card_size};
    if (destinations >= 2) {
        // The larger offset comes first, so painting in vector order lays the nearer shadow over
        // the farther one.
        for (const Vec2 offset : {Vec2{8.0f, 6.0f}, Vec2{4.0f, 3.0f}}) {
            layout.shadows.push_back(Rect{top_left + offset, top_left + offset + card_size});
        }
    }
    layout.title = Pos2{top_left.x + 10.0f, top_left.y + 8.0f};
    // The second row's position: the count takes it when there is one, otherwise the hint moves up
    // into it.
    const Pos2 count_pos{top_left.x + 10.0f, top_left.y + 8.0f + sizes.title.y + 4.0f};
    if (has_count) {
        layout.count = count_pos;
        layout.hint = Pos2{count_pos.x, count_pos.y + count.y + 6.0f};
    } else {
        layout.hint = count_pos;
    }
    const Vec2 badge_size{sizes.badge_label.x + 10.0f, sizes.badge_label.y + 5.0f};
    const Pos2 badge_min{layout.card.max.x - 8.0f - badge_size.x, top_left.y + 8.0f};
    layout.badge = Rect{badge_min, badge_min + badge_size};
    // Centres the label, leaving half of the added size on each side: 5 across and 2.5 down.
    layout.badge_label = Pos2{badge_min.x + (badge_size.x - sizes.badge_label.x) * 0.5f,
                              badge_min.y + (badge_size.y - sizes.badge_label.y) * 0.5f};
    return layout;
}

}  // namespace lib_gui::plan::destination_drag
