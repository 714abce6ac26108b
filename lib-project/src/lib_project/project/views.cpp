#include "lib_project/project/views.hpp"

#include "lib_model/model/model.hpp"
#include "lib_utils/log.hpp"

namespace lib_project::project {
namespace {
constexpr std::string_view kLogTarget = "lib_project::project";
}  // namespace

void open_first_level_tab(ProjectViews& views, const ViewsArgs& args) {
    std::optional<lib_model::LevelKey> first;
    {
        const auto model = args.model.read();
        const auto levels = model->levels.ordered_iter();
        if (!levels.empty()) first = levels.front()->first;
    }
    if (!first) return;
    views.open_level_tab(LevelViewportArgs{*first, args.model, args.settings, &args.dispatcher});
}

void warn_view_tree_rebuilt() { OVX_WARN("The view tree was rebuilt.\nTo clear this warning, save the project."); }

}  // namespace lib_project::project
