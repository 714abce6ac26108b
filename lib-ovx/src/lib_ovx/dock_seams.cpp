/*
 * Builds the two sets of callbacks the planner hands to its dock: one makes the report panes for
 * tiles and runs the clipboard keys, the other carries out the Edit commands on a given viewport.
 * The callbacks capture nothing, so each call works only on the dock, tree or viewport passed to
 * it. One adapter template wraps both report types behind the dock's table pane interface.
 */
#include "lib_ovx/dock_seams.hpp"

#include <memory>
#include <optional>
#include <vector>

#include "lib_gui/dock/clipboard_shortcuts.hpp"
#include "lib_gui/plan/dock_level_views.hpp"
#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/reports/report_panes.hpp"

namespace lib_ovx::dock_seams {
namespace {

// A report pane in a dock tile; an empty level list lists every level.
template <class Pane>
class ReportTablePane final : public lib_gui::dock::DockTablePane {
public:
    // Dereferences the dispatcher, so it must not be null; `report_pane` checks this before it
    // constructs a pane.
    explicit ReportTablePane(const lib_gui::dock::DockHandles& handles)
        : pane_(handles.model, handles.settings, *handles.dispatcher) {}
    void show(lib_gui::Context& ctx, const lib_geometry::Rect&) override { pane_.show_ui(ctx); }
    void set_level_filter(const std::vector<lib_model::LevelKey>& levels) override {
        // The pane takes an optional filter: an empty list becomes no filter, while a list of two
        // levels is passed on as those two.
        pane_.set_level_filter(levels.empty() ? std::nullopt : std::optional(levels));
    }

private:
    Pane pane_;
};

template <class Pane>
std::unique_ptr<lib_gui::dock::DockTablePane> report_pane(const lib_gui::dock::DockHandles& handles) {
    // Null tells the caller that no pane was made.
    if (handles.dispatcher == nullptr) return nullptr;
    return std::make_unique<ReportTablePane<Pane>>(handles);
}

// Every viewport of the dock, and the level panes of the tiles it showed last.
void dock_clipboard_shortcuts(lib_gui::dock::DockViewCtl& dock, lib_gui::dock::Tree& tree, lib_gui::Context& ctx) {
    std::vector<lib_gui::dock::ViewportHandle> viewports;
    for (const auto& [level, viewport] : dock.level_viewports()) viewports.push_back(viewport);
    // Both lists are built anew on each call, so tabs opened or closed since the last one are
    // taken into account.
    const std::vector<lib_gui::plan::ShownLevelPane> shown = dock.shown_level_panes(tree);
    lib_gui::dock::handle_clipboard_shortcuts(ctx, lib_gui::plan::DockLevelViews{viewports, shown},
                                              dock.clipboard());
}

}  // namespace

lib_gui::dock::DockSeams planner_dock_seams() {
    lib_gui::dock::DockSeams seams;
    seams.message_schedule = report_pane<lib_gui::reports::MessageSchedulePane>;
    seams.sign_boq = report_pane<lib_gui::reports::SignBoqPane>;
    seams.clipboard_shortcuts = dock_clipboard_shortcuts;
    return seams;
}

dock_views::DockEditSeams planner_edit_seams() {
    dock_views::DockEditSeams edits;
    edits.paste = [](lib_gui::dock::DockViewCtl&, const lib_gui::dock::ViewportHandle& viewport) {
        // Held in a variable so that `plan_rect` is read and the paste done through one write
        // access; a second `write()` in the same statement would overlap the first. The rectangle
        // comes from the plan's layout, which is why Paste needs a plan that has been laid out.
        auto shown = viewport.write();
        shown->paste_from_clipboard(shown->plan_rect);
    };
    edits.cut = [](lib_gui::dock::DockViewCtl&, const lib_gui::dock::ViewportHandle& viewport, lib_gui::Context& ctx) {
        viewport.write()->cut_selection_to_clipboard(ctx);
    };
    edits.copy = [](lib_gui::dock::DockViewCtl&, const lib_gui::dock::ViewportHandle& viewport, lib_gui::Context& ctx) {
        viewport.write()->copy_selection_to_clipboard_and_clear(ctx);
    };
    edits.copy_as_image = [](lib_gui::dock::DockViewCtl&, const lib_gui::dock::ViewportHandle& viewport,
                             lib_gui::Context& ctx) { viewport.write()->copy_selection_as_image(ctx); };
    return edits;
}

}  // namespace lib_ovx::dock_seams
