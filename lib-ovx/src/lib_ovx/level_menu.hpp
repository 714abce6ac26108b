#pragma once
// The level menu's entries: every level of the model, highest elevation first, with its
// caption and whether its plan has a tab.

#include <string>
#include <vector>

#include "lib_model/keys.hpp"
#include "lib_project/project/project.hpp"

namespace lib_i18n {
class UiContext;
}

namespace lib_ovx::app {

struct LevelMenuEntry {
    lib_model::LevelKey level;
    std::string caption;  // "level-caption" or "level-caption-description"
    bool open = false;
};

// Read under the model's read lock, which is released before returning.
std::vector<LevelMenuEntry> level_menu_entries(const lib_project::project::Project& project,
                                               const lib_i18n::UiContext& ui);

// Opens or closes the level's tab (the model lock must not be held).
void set_level_tab_open(lib_project::project::Project& project, const lib_model::LevelKey& level, bool open);

}  // namespace lib_ovx::app
