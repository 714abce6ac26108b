#pragma once
// The project's views as its message handling sees them: the dock of panes with its
// level tabs. The GUI implements this; tests use a small stand-in.
//
// The views are made once, as the project is built, by the `ViewsFactory` the project is
// given (on the main thread): the dock, registering its bus clients as it is made (the
// new-project configurator over a new project is the shell's, made when first shown). The dock restores the layout kept in the project's metadata
// (`ui_state`); without one, or when that text cannot be read as a layout, it takes its
// default layout with a tab for the first level (`first_level_tab`), and in the
// second case says so once (`warn_view_tree_rebuilt`). A layout that reads but cannot be
// restored also gives the default, without a message.
//
// A level viewport is made when its level appears (`LevelCreated`) and released when the
// level goes or the user closes its tab; it registers its own client with the project's
// dispatcher and reads the model and settings through the handles it is given.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lib_model/commands/undoable.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_settings/settings.hpp"
#include "lib_utils/error.hpp"
#include "lib_utils/shared.hpp"

namespace lib_project::project {

using ModelHandle = lib_model::commands::ModelHandle;
using SettingsHandle = lib_utils::Shared<lib_settings::settings::Settings>;

// What a new level viewport is made of: its level, new references to the two handles and
// the dispatcher it registers with (valid for the life of the project).
struct LevelViewportArgs {
    lib_model::LevelKey level;
    ModelHandle model;
    SettingsHandle settings;
    lib_model::messenger::MsgDispatcher* dispatcher = nullptr;
};

class ProjectViews {
public:
    virtual ~ProjectViews() = default;

    // Makes the level's viewport and opens a tab showing it.
    virtual void open_level_tab(const LevelViewportArgs& args) = 0;
    // Closes the level's tab, if one is open, and releases its viewport; gives back the
    // bus client id of the viewport released.
    virtual std::optional<std::uint64_t> close_level_tab(const lib_model::LevelKey& level) = 0;
    // Whether the level has a tab (and so a viewport).
    [[nodiscard]] virtual bool has_level_tab(const lib_model::LevelKey&) const { return false; }
    // The layout as text for the project's metadata (`ui_state`), written at every save;
    // none when these views keep no layout (the stored one then stays). A failure fails
    // the save.
    [[nodiscard]] virtual lib_utils::Result<std::optional<std::string>> layout_text() const { return std::nullopt; }
};

// What the views of a project are made from, valid while the factory runs.
struct ViewsArgs {
    lib_model::messenger::MsgDispatcher& dispatcher;
    const ModelHandle& model;
    const SettingsHandle& settings;
    // The stored layout (the metadata's `ui_state`), if any.
    const std::optional<std::string>& ui_state;
};

using ViewsFactory = std::function<std::unique_ptr<ProjectViews>(const ViewsArgs& args)>;

// The default layout's one level tab: the first level of `Levels::ordered_iter` (read
// under the model's read lock, released on return), when there is one.
std::optional<LevelViewportArgs> first_level_tab(const ViewsArgs& args);
// Opens that tab in `views`.
void open_first_level_tab(ProjectViews& views, const ViewsArgs& args);

// The warning of a stored layout that cannot be read (target "lib_project::project"):
// "The view tree was rebuilt.\nTo clear this warning, save the project."
void warn_view_tree_rebuilt();

}  // namespace lib_project::project
