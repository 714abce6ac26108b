/*
 * Reduces a pending action to the kind the unsaved-changes dialog asks about, dropping what the
 * action carries.
 */
#include "lib_ovx/project_action.hpp"

#include "lib_utils/overloaded.hpp"

namespace lib_ovx::project_action {

ActionKind kind_of(const PendingProjectAction& action) {
    using A = PendingProjectAction;
    // There is no catch-all handler on purpose of the type check: an alternative added to the
    // variant does not compile until it gets a kind here.
    return std::visit(lib_utils::overloaded{
                          [](const A::Close&) { return ActionKind::Close; },
                          [](const A::New&) { return ActionKind::New; },
                          [](const A::Open&) { return ActionKind::Open; },
                          [](const A::OpenBytes&) { return ActionKind::Open; },
                          [](const A::InstallLoaded&) { return ActionKind::Open; },
                          [](const A::Quit&) { return ActionKind::Quit; },
                      },
                      action.kind);
}

}  // namespace lib_ovx::project_action
