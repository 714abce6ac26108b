#pragma once
// A group frame: `contents` laid out with `margin` points of space on every side and
// outlined with the style's group stroke and corner radius. The frame, its margins
// included, stays within the width the layout offers: the contents see that width less
// the two margins as their available width.

#include <functional>

namespace lib_gui {
class Context;
}

namespace lib_gui::widgets {

void group_frame(Context& ctx, float margin, const std::function<void()>& contents);

}  // namespace lib_gui::widgets
