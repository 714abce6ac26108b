#pragma once
// The project's views as its message handling sees them: the dock of panes with its
// level tabs. The GUI implements this; tests use a small stand-in.
//
// A level viewport is made when its level appears (`LevelCreated`) and released when the
// level goes or the user closes its tab; it registers its own client with the project's
// dispatcher and reads the model and settings through the handles it is given.

#include <cstdint>
#include <optional>

#include "lib_model/commands/undoable.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_settings/settings.hpp"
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
};

}  // namespace lib_project::project
