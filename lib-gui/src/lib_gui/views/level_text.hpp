#pragma once
// The caption of a level in the interface's language.

#include <string>

#include "lib_i18n/context.hpp"

namespace lib_model::level::levels {
struct Level;
}

namespace lib_gui::views {

// The caption of a level: "level-caption" (code, signed elevation with the unit's
// decimals, unit symbol) or "level-caption-description" when it has a description.
std::string level_text(const lib_i18n::UiContext& ui, const lib_model::level::levels::Level& level);

}  // namespace lib_gui::views
