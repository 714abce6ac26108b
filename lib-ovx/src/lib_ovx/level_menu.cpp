/*
 * Reads the model's levels and the project's tabs into menu entries, and applies a changed entry
 * back to the project.
 */
#include "lib_ovx/level_menu.hpp"

#include "lib_gui/views/level_text.hpp"

namespace lib_ovx::app {

std::vector<LevelMenuEntry> level_menu_entries(const lib_project::project::Project& project,
                                               const lib_i18n::UiContext& ui) {
    std::vector<LevelMenuEntry> entries;
    // A project without views gives entries that are all closed.
    const auto* views = project.views();
    const auto model = project.model().read();
    for (const auto* entry : model->levels.ordered_iter()) {
        // Key and caption are stored in the entry, so the list outlives the lock.
        entries.push_back(LevelMenuEntry{entry->first, lib_gui::views::level_text(ui, entry->second),
                                         views != nullptr && views->has_level_tab(entry->first)});
    }
    return entries;
}

void set_level_tab_open(lib_project::project::Project& project, const lib_model::LevelKey& level, bool open) {
    if (open) {
        // Missing views count as no tab, so the level is opened; a level that already has a tab is
        // left alone.
        if (project.views() == nullptr || !project.views()->has_level_tab(level)) project.open_level_tab(level);
    } else {
        project.close_level_tab(level);
    }
}

}  // namespace lib_ovx::app
