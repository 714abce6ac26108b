// The Edit commands on a level plan of the dock: the plan they act on and the
// operations on its viewport.
#include "lib_gui/dock/level_edits.hpp"

#include "lib_gui/plan/viewport/level_viewport.hpp"

namespace lib_gui::dock {

// The loop returns the address of an element of `views.shown`, so the caller must keep `views`
// alive and unchanged while using the result.
const plan::ShownLevelPane* edit_target(const plan::DockLevelViews& views,
                                        const std::optional<lib_model::LevelKey>& scope_level) {
    if (scope_level) {
        // A scope level that is not shown, or is shown without a viewport, falls through to the
        // search below: with scope B lacking a viewport and A having one, A becomes the target.
        if (const plan::ShownLevelPane* pane = views.shown_pane(*scope_level); pane && pane->viewport) return pane;
    }
    for (const plan::ShownLevelPane& pane : views.shown) {
        if (pane.viewport) return &pane;
    }
    return nullptr;
}

bool has_selection(const plan::ShownLevelPane& pane) {
    return pane.viewport && !pane.viewport->selection().empty();
}

// `paste` relies on both parts: it calls the viewport and dereferences the rectangle.
bool can_paste_into(const plan::ShownLevelPane& pane) { return pane.viewport && pane.rect; }

void paste(const plan::ShownLevelPane& pane) {
    if (can_paste_into(pane)) pane.viewport->paste_from_clipboard(*pane.rect);
}

// Without a viewport this does nothing, and the same holds for the three operations below.
void cut(Context& ctx, const plan::ShownLevelPane& pane) {
    if (pane.viewport) pane.viewport->cut_selection_to_clipboard(ctx);
}

void copy(Context& ctx, const plan::ShownLevelPane& pane) {
    if (pane.viewport) pane.viewport->copy_selection_to_clipboard_and_clear(ctx);
}

void copy_as_image(Context& ctx, const plan::ShownLevelPane& pane) {
    if (pane.viewport) pane.viewport->copy_selection_as_image(ctx);
}

void delete_selection(Context& ctx, const plan::ShownLevelPane& pane) {
    if (pane.viewport) pane.viewport->delete_selected_objects(ctx);
}

}  // namespace lib_gui::dock
