/*
 * Turns what ImGui knows about its last item into a Response, and builds custom items that report
 * the same way. allocate_exact_size reserves layout space and hands the rectangle to interact,
 * which registers the item, runs ImGui's button logic and calls item_response. That function
 * compares the current frame with an ItemHistory kept under the item's id to find where focus and
 * drags begin and end. It reads ImGui's last-item data, so it must run before another item is
 * drawn.
 */
#include "lib_gui/toolkit/response.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "lib_gui/toolkit/context.hpp"

namespace lib_gui {
namespace {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;

// What an item was doing in the frame before this one.
struct ItemHistory {
    // Tells a record of the previous frame from a stale one: an item recorded in frame 7 and next
    // drawn in frame 9 counts as neither focused nor dragged before.
    std::uint64_t frame = 0;
    bool focused = false;
    bool dragging = false;
};

Rect to_rect(const ImRect& r) { return Rect{Pos2{r.Min.x, r.Min.y}, Pos2{r.Max.x, r.Max.y}}; }

}  // namespace

Response& Response::operator|=(const Response& o) {
    rect = Rect{Pos2{std::min(rect.min.x, o.rect.min.x), std::min(rect.min.y, o.rect.min.y)},
                Pos2{std::max(rect.max.x, o.rect.max.x), std::max(rect.max.y, o.rect.max.y)}};
    hovered |= o.hovered;
    clicked |= o.clicked;
    secondary_clicked |= o.secondary_clicked;
    double_clicked |= o.double_clicked;
    drag_started |= o.drag_started;
    dragged |= o.dragged;
    drag_stopped |= o.drag_stopped;
    has_focus |= o.has_focus;
    // When focus passes between two parts of one widget, the union can report focus gained and
    // lost in the same frame.
    gained_focus |= o.gained_focus;
    lost_focus |= o.lost_focus;
    changed |= o.changed;
    if (o.dragged && !dragged) drag_delta = o.drag_delta;
    return *this;
}

Response item_response(Context& ctx) {
    ImGuiContext& g = *ctx.imgui();
    const ImGuiID item = g.LastItemData.ID;
    Response r;
    r.id = Id{item};
    r.rect = to_rect(g.LastItemData.Rect);
    r.hovered = ImGui::IsItemHovered();
    r.changed = ImGui::IsItemEdited();
    // ImGui uses id 0 both for items without an id and for "none", so going on would match an idle
    // NavActivateId and report a click.
    if (item == 0) return r;

    const std::uint64_t frame = ctx.frame_number();
    ItemHistory* history = ctx.memory().get<ItemHistory>(r.id);
    const bool was_focused = history && history->frame + 1 == frame && history->focused;
    const bool was_dragging = history && history->frame + 1 == frame && history->dragging;

    const bool text_field = g.InputTextState.ID == item;
    // Keyboard focus: a text field while it takes typed text; another item while the
    // keyboard navigation rests on it visibly (not where the toolkit merely keeps
    // its navigation cursor after a click).
    r.has_focus = text_field ? g.ActiveId == item : ImGui::IsItemFocused() && !g.NavDisableHighlight;
    r.gained_focus = r.has_focus && !was_focused;
    r.lost_focus = !r.has_focus && was_focused;

    const bool active = ImGui::IsItemActive();
    r.dragged = active && !text_field && ImGui::IsMouseDragging(ImGuiMouseButton_Left);
    r.drag_started = r.dragged && !was_dragging;
    r.drag_stopped = was_dragging && !r.dragged;
    if (r.dragged) r.drag_delta = Vec2{g.IO.MouseDelta.x, g.IO.MouseDelta.y};

    // A release that ends a drag is not a click: dragged in frame 10 and released in frame 11, the
    // item has was_dragging set, so drag_stopped is true and clicked false.
    const bool released_here = ImGui::IsItemDeactivated() && ImGui::IsMouseReleased(ImGuiMouseButton_Left) &&
                               ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    r.clicked = (released_here && !was_dragging && !text_field) || g.NavActivateId == item;
    r.double_clicked = r.hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    r.secondary_clicked = r.hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Right) &&
                          !ImGui::IsMouseDragPastThreshold(ImGuiMouseButton_Right);

    // Rewritten in each focused or dragged frame so that its frame number stays current for the
    // next comparison.
    if (r.has_focus || r.dragged) {
        ctx.memory().insert(r.id, ItemHistory{frame, r.has_focus, r.dragged});
    } else if (history) {
        ctx.memory().remove<ItemHistory>(r.id);
    }
    return r;
}

Response interact(Context& ctx, Id id, Rect rect, Sense sense) {
    const ImRect bb(ImVec2(rect.min.x, rect.min.y), ImVec2(rect.max.x, rect.max.y));
    // ItemAdd returns false for an item clipped out of view; the caller then gets its id and
    // rectangle with no flag set.
    if (!ImGui::ItemAdd(bb, id.value, nullptr, sense.tab_stop ? ImGuiItemFlags_Inputable : ImGuiItemFlags_None)) {
        Response r;
        r.id = id;
        r.rect = rect;
        return r;
    }
    // Has to come before item_response, because ButtonBehavior sets the active item that the drag
    // and click tests read.
    if (sense.click || sense.drag) {
        // The toolkit ends an interaction whose item was not kept alive in a frame.
        ImGui::KeepAliveID(id.value);
        bool hovered = false;
        bool held = false;
        ImGui::ButtonBehavior(bb, id.value, &hovered, &held,
                              ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
    }
    Response r = item_response(ctx);
    r.rect = rect;
    // The button logic runs the same for clicks and drags, so what was not asked for is cleared
    // here. The history still records the drag, so a click-only item pulled past the threshold
    // reports no click either.
    if (!sense.click) {
        r.clicked = false;
        r.secondary_clicked = false;
        r.double_clicked = false;
    }
    if (!sense.drag) {
        r.drag_started = r.dragged = r.drag_stopped = false;
        r.drag_delta = {};
    }
    return r;
}

bool asked_for_text_input(Context& ctx, Id id) { return id.value != 0 && ctx.imgui()->NavActivateInputId == id.value; }

// Sets the fields that ImGui's own navigation uses, so the text field activates itself when it is
// drawn; one already drawn in this frame would miss it.
void take_text_input(Context& ctx, Id text_field) {
    ImGuiContext& g = *ctx.imgui();
    g.NavActivateInputId = text_field.value;
    g.NavActivateFlags = ImGuiActivateFlags_PreferInput;
}

Response allocate_exact_size(Context& ctx, Id id, Vec2 size, Sense sense) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // Read before ItemSize, which advances the cursor past the item.
    const ImVec2 pos = window->DC.CursorPos;
    const Rect rect{Pos2{pos.x, pos.y}, Pos2{pos.x + size.x, pos.y + size.y}};
    ImGui::ItemSize(ImVec2(size.x, size.y));
    return interact(ctx, id, rect, sense);
}

// The id is derived from the rectangle, so an item that changes size gets a new id and loses its
// history; pass an explicit id for such items.
Response allocate_exact_size(Context& ctx, Vec2 size, Sense sense) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 pos = window->DC.CursorPos;
    const ImRect bb(pos, ImVec2(pos.x + size.x, pos.y + size.y));
    return allocate_exact_size(ctx, Id{window->GetIDFromRectangle(bb)}, size, sense);
}

}  // namespace lib_gui
