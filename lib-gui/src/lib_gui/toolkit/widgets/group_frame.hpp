#pragma once
// A group frame: `contents` laid out with `margin` points of space on every side and
// outlined with the style's group stroke and corner radius.

#include <functional>

namespace lib_gui {
class Context;
}

namespace lib_gui::widgets {

void group_frame(Context& ctx, float margin, const std::function<void()>& contents);

}  // namespace lib_gui::widgets
