#pragma once
// The open project as the shell holds it: the project and its window, the project's
// views object (lib_ovx/project_window.hpp), which the project owns. Both are made
// together (`project_window::WindowMaker`), so that the shell reaches the window with
// its own type.

#include <memory>

#include "lib_project/project/project.hpp"

namespace lib_ovx::project_window {
class ProjectWindow;
}

namespace lib_ovx::app {

struct OpenProject {
    std::unique_ptr<lib_project::project::Project> project;
    // The project's views; owned by `project`, gone with it. None for a project built
    // without a window.
    project_window::ProjectWindow* window = nullptr;

    lib_project::project::Project* operator->() const { return project.get(); }
    lib_project::project::Project& operator*() const { return *project; }
    lib_project::project::Project* get() const { return project.get(); }
};

}  // namespace lib_ovx::app
