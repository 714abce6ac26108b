#pragma once
// A label in strong type: the body text's size in the bold face.

#include <string_view>

namespace lib_gui {
class Context;
}

namespace lib_gui::widgets {

void strong_text(Context& ctx, std::string_view text);

}  // namespace lib_gui::widgets
