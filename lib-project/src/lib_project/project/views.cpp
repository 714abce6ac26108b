/*
 * Finds the first level in the model's order, packs what its viewport needs and has the views open
 * it as a tab; a model without levels opens nothing.
 */
#include "lib_project/project/views.hpp"

#include "lib_model/model/model.hpp"
#include "lib_utils/log.hpp"

namespace lib_project::project {
namespace {
constexpr std::string_view kLogTarget = "lib_project::project";
}  // namespace

std::optional<LevelViewportArgs> first_level_tab(const ViewsArgs& args) {
    std::optional<lib_model::LevelKey> first;
    {
        // The key is copied out so the read lock ends with this block, before open_first_level_tab
        // calls into the views.
        const auto model = args.model.read();
        const auto levels = model->levels.ordered_iter();
        if (!levels.empty()) first = levels.front()->first;
    }
    if (!first) return std::nullopt;
    return LevelViewportArgs{*first, args.model, args.settings, &args.dispatcher};
}

void open_first_level_tab(ProjectViews& views, const ViewsArgs& args) {
    if (auto tab = first_level_tab(args)) views.open_level_tab(*tab);
}

void warn_view_tree_rebuilt() { OVX_WARN("The view tree was rebuilt.\nTo clear this warning, save the project."); }

}  // namespace lib_project::project
