#pragma once
// The layout of menu entries that carry a shortcut label at their right edge: how wide
// an entry is and, when its label does not fit beside the shortcut within the menu's
// maximum width, the label shortened with "..." (never cut inside a character).
//
// Widths are measured by a function given by the caller (`TextWidth`), so the layout
// can be computed without a frame; `text_width` measures one line in a toolkit font.

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

struct ImFont;

namespace lib_gui {
class Context;
}

namespace lib_ovx::app {

// The width in points of one line of text, without wrapping.
using TextWidth = std::function<float(std::string_view)>;

// The width of `text` on one line in `font` (at its own size).
float text_width(ImFont* font, std::string_view text);

// The longest prefix of `label` (cut only where a character begins) that fits with
// "..." into `room`, followed by "..."; "..." alone when no character fits.
std::string truncate_with_ellipsis(const TextWidth& width, std::string_view label, float room);

// The measures of the toolkit's menu entries.
struct MenuMeasures {
    float frame_padding = 0.0f;  // both horizontal paddings of a framed entry, else 0
    float part_gap = 0.0f;       // twice the spacing between an entry's label and its shortcut
};

struct MenuItemLayout {
    std::string text;  // the label as shown
    float width = 0.0f;
    bool operator==(const MenuItemLayout&) const = default;
};

MenuItemLayout menu_item_layout(const TextWidth& width, const MenuMeasures& measures, std::string_view label,
                                std::string_view shortcut, float max_width);

// The texts shown by the Edit menu's entries and the menu's width.
struct EditMenuLayout {
    std::string undo;
    std::string redo;
    std::string copy_objects;
    std::string cut_objects;
    std::string copy_image;
    std::string paste;
    std::string delete_selection;
    float width = 0.0f;
    bool operator==(const EditMenuLayout&) const = default;
};

// The labels of the Edit menu's seven entries and their shortcut labels, in menu order.
struct EditMenuLabels {
    std::string undo, redo, copy_objects, cut_objects, copy_image, paste, delete_selection;
};

EditMenuLayout edit_menu_layout(const TextWidth& width, const MenuMeasures& measures, const EditMenuLabels& labels,
                                const EditMenuLabels& shortcuts, float max_width);

// How many of a row's groups, left to right, stay on the row: each takes `spacing`
// before its width; all of them when they fit into `room`, else the leading ones that
// fit together with the overflow menu (its button `overflow_width` wide, after
// `spacing`), which takes the others.
std::size_t groups_on_row(std::span<const float> widths, float spacing, float room, float overflow_width);

// The measures and the button font of the current toolkit style.
MenuMeasures current_menu_measures();
TextWidth current_text_width(lib_gui::Context& ctx);

}  // namespace lib_ovx::app
