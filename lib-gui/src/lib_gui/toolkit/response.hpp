#pragma once
// What happened to a GUI item in this frame.
//
// A `Response` describes the last item: whether the pointer hovers it, whether it
// was clicked (primary button pressed and released on it without a drag, or
// activated from the keyboard) or secondary-clicked, whether a drag started, goes
// on or stopped (past the toolkit's drag threshold), whether it gained or lost the
// keyboard focus, and whether its value changed. A text field has the focus while it
// takes typed text; another item while the keyboard navigation rests on it.
//
//     ImGui::Checkbox("##visible", &visible);
//     Response r = item_response(ctx);
//     if (r.changed) ...
//
//     Response r = allocate_exact_size(ctx, {w, h}, Sense::click());  // custom widget
//
// Drag and focus histories live in the GUI memory under the item's id, only while
// the item is dragged or focused.

#include <cstdint>

#include "lib_geometry/types.hpp"
#include "lib_gui/toolkit/id.hpp"

namespace lib_gui {

class Context;

// Which interactions an allocated area takes.
struct Sense {
    bool click = false;
    bool drag = false;
    bool focusable = false;
    // Tab and Shift+Tab stop at it as at a text field, in the order the items are
    // drawn; the item they reach is asked for text input in the next frame
    // (`asked_for_text_input`).
    bool tab_stop = false;

    static constexpr Sense hover() { return {}; }
    static constexpr Sense click_only() { return {true, false, true}; }
    static constexpr Sense drag_only() { return {false, true, true}; }
    static constexpr Sense click_and_drag() { return {true, true, true}; }
    bool operator==(const Sense&) const = default;
};

struct Response {
    Id id;
    lib_geometry::Rect rect;
    bool hovered = false;
    bool clicked = false;
    bool secondary_clicked = false;
    bool double_clicked = false;
    bool drag_started = false;
    bool dragged = false;
    bool drag_stopped = false;
    bool has_focus = false;
    bool gained_focus = false;
    bool lost_focus = false;
    bool changed = false;
    // Pointer movement of this frame while dragged, in points.
    lib_geometry::Vec2 drag_delta;

    void mark_changed() { changed = true; }
    // The union of two responses of one composite widget: flags or-ed, rectangles
    // joined, the id of the first.
    Response& operator|=(const Response& other);
};

// The response of the item the toolkit drew last.
Response item_response(Context& ctx);

// Takes exactly `size` from the current layout and makes it an item that senses
// `sense`; `id` names it (the default derives one from its rectangle).
Response allocate_exact_size(Context& ctx, lib_geometry::Vec2 size, Sense sense);
Response allocate_exact_size(Context& ctx, Id id, lib_geometry::Vec2 size, Sense sense);
// An item over `rect` without touching the layout.
Response interact(Context& ctx, Id id, lib_geometry::Rect rect, Sense sense);

// Whether Tab or Shift+Tab reached the tab stop `id` in the frame before, so that the
// keyboard goes to it in this frame: a widget that takes text in a text field of its own
// opens it now and hands it the keyboard (`take_text_input`).
bool asked_for_text_input(Context& ctx, Id id);
// Hands the keyboard to the text field `text_field` drawn next in this frame, its text
// selected, as Tab hands it to a text field it reaches.
void take_text_input(Context& ctx, Id text_field);

}  // namespace lib_gui
