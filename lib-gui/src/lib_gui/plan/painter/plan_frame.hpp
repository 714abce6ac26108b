#pragma once
// What every shape builder of one painted frame shares: the GUI context (text layout,
// the text renderer in its memory; none in pure geometry tests), the frame's input
// time, where the pointer is over the plan (none when it is elsewhere) and whether the
// primary button is held, and whether an animation drawn this frame asks for the next
// one.

#include <optional>

#include "lib_geometry/types.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::plan::painter {

struct PlanFrame {
    Context* gui = nullptr;
    double now = 0.0;  // GUI input time, seconds
    bool wants_repaint = false;
    std::optional<lib_geometry::Pos2> pointer;
    bool pointer_down = false;
};

}  // namespace lib_gui::plan::painter
