#pragma once
// What every shape builder of one painted frame shares: the GUI context (text layout,
// the text renderer in its memory; none in pure geometry tests), the frame's input
// time and whether an animation drawn this frame asks for the next one.

namespace lib_gui {
class Context;
}

namespace lib_gui::pathnet::painter {

struct PlanFrame {
    Context* gui = nullptr;
    double now = 0.0;  // GUI input time, seconds
    bool wants_repaint = false;
};

}  // namespace lib_gui::pathnet::painter
