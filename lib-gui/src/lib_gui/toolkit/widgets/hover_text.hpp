#pragma once
// Hover texts: a tooltip over the item drawn last while the pointer rests on it,
// also while the item is disabled (the toolkit leaves those out by default).

#include <string_view>

namespace lib_gui {
class Context;
}

namespace lib_gui::widgets {

// Shows `text` as the last item's tooltip while it is hovered (nothing for an empty
// text); returns whether it did.
bool hover_text(Context& ctx, std::string_view text);

}  // namespace lib_gui::widgets
