#pragma once
// The sign type selector of the plan's context menus: a combo of the project's sign
// types that pass a filter (in the collation order of their codes), and the filters
// the menus use.

#include <functional>
#include <optional>

#include "lib_gui/toolkit/id.hpp"
#include "lib_model/commands/undoable.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/sign/sign_type.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::views {

// Which sign types a selector offers.
using SignTypeFilter = std::function<bool(const lib_model::sign::sign_type::SignType&)>;
// Identification types (a target point's new sign).
SignTypeFilter signtypes_for_id_signs();
// Navigation and Direction types (a decision point's new sign).
SignTypeFilter signtypes_for_dir_nav_signs();
SignTypeFilter signtypes_of_category(lib_model::sign::sign_type::SignCategory category);

// A combo of the types that pass `filter`, showing `selected` when it qualifies, else
// the one last shown under `id`, else the first in collation order; writes the key
// shown into `selected`. Draws nothing when no type qualifies.
void ui_signtype_combo(Context& ctx, Id id, const lib_model::commands::ModelHandle& model,
                       std::optional<lib_model::SignTypeKey>& selected, const SignTypeFilter& filter);

}  // namespace lib_gui::views
