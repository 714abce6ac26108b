#pragma once
// Changes of the open project as a whole, and the answer of the unsaved-changes dialog.
//
// Every new, open, close and quit travels as one `PendingProjectAction` through the
// application's one gate (`App::request_project_action`, lib_ovx/app.hpp), which runs it
// at once or parks it behind the unsaved-changes dialog. `OpenBytes` carries a dropped
// file's bytes with its bare file name. `InstallLoaded` is a project file read in the
// background whose project waits to be installed: it comes back to the gate when the
// open project changed while the file was being read.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <variant>

#include "lib_project/project/document.hpp"
#include "lib_utils/bytes.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_ovx::project_action {

// A document read on the loader thread, shared so that the action stays copyable; the
// document is taken out when its project is built (once).
struct LoadedProject {
    std::filesystem::path path;
    std::optional<lib_project::project::ProjectDocument> document;
};

struct PendingProjectAction {
    struct Close {};
    struct New {};
    struct Open {
        std::optional<std::filesystem::path> path;  // none: the open panel asks
    };
    struct OpenBytes {
        std::filesystem::path path;
        lib_utils::SharedBytes bytes;
    };
    struct InstallLoaded {
        std::shared_ptr<LoadedProject> loaded;
    };
    struct Quit {};
    using Kind = std::variant<Close, New, Open, OpenBytes, InstallLoaded, Quit>;
    Kind kind;
    OVX_VARIANT_HOLDER(kind)
};

// What the dialog asks about: close, new, open (both opens and an install) or quit.
enum class ActionKind : std::uint8_t { Close, New, Open, Quit };
ActionKind kind_of(const PendingProjectAction& action);

enum class Decision : std::uint8_t { Save, Discard, Cancel };

}  // namespace lib_ovx::project_action
