#pragma once
// The destination selector: a combo-box-like button showing the picked destination
// or group, whose popup holds a search field and the list of the destinations and
// groups the caller allows. A click on a row makes its node the pick and closes the
// popup.
//
// The caller owns the pick and passes it every frame; the selector keeps only its
// search text (`DestinationSelectorSearchState`) and, for speed, the list built from
// the model at its current revision, both in the GUI memory under ids derived from
// the caller's `id_salt`. Rows read "Lobby [Destination - L1]"; names are drawn by the
// shared text renderer with the project's fallback font order. The model is read
// under its read lock only while the list is rebuilt and the font order copied.
//
//     std::optional<DestinationNodeRef> pick = ...;
//     if (destination_selector(ctx, Id::from_text("manual_msg"), model, pick, {}, nullptr,
//                              i18n::text(ctx, "inspector-select-destination")).changed) ...
//
// Main thread only.

#include <optional>
#include <string>
#include <string_view>

#include "lib_gui/toolkit/id.hpp"
#include "lib_gui/toolkit/response.hpp"
#include "lib_gui/views/destination_selector_items.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/shared.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::views {

// The search state of one selector, kept in the GUI memory.
struct DestinationSelectorSearchState {
    std::string text;
    // Give the search field the keyboard focus at its next draw.
    bool request_focus = false;

    bool operator==(const DestinationSelectorSearchState&) const = default;
};

// The ids of one selector in the GUI memory.
Id selector_base_id(Id id_salt);
Id selector_popup_id(Id id_salt);
Id selector_search_state_id(Id id_salt);

// Draws the button and, while open, its popup. Returns the button's response, marked
// changed in the frame in which a row other than the current pick is clicked (the
// pick is then replaced). `excluded` may be null.
Response destination_selector(Context& ctx, Id id_salt, const lib_utils::Shared<lib_model::model::Model>& model,
                              std::optional<DestinationNodeRef>& pick, const DestinationSelectorFilter& filter,
                              const ExcludedNodes* excluded, std::string_view placeholder);

// Closes the selector's popup and forgets its search text.
void reset_destination_selector_state(Context& ctx, Id id_salt);

}  // namespace lib_gui::views
