#pragma once
// The project's fallback font order as the toolkit takes it: the document's stored
// fonts (`lib_model::text_render::UniversalFallbackFont`) mapped variant by variant to
// the toolkit's own (`lib_gui::fonts::UniversalFallbackFont`), for the font step, the
// text renderer and the universal text widgets.

#include <span>
#include <vector>

#include "lib_gui/toolkit/fonts/fallback_font.hpp"
#include "lib_model/presentation/text_render.hpp"

namespace lib_gui::views {

// The toolkit's font of the same name ("Arabic", "SC", ...).
fonts::UniversalFallbackFont toolkit_font(lib_model::text_render::UniversalFallbackFont font);
// Each font of `fonts` mapped, in their order (repeats kept).
std::vector<fonts::UniversalFallbackFont> toolkit_fonts(std::span<const lib_model::text_render::UniversalFallbackFont> fonts);

}  // namespace lib_gui::views
