#pragma once
// What every shape builder of one painted frame shares: the GUI context (text layout,
// the text renderer in its memory; none in pure geometry tests), the frame's input
// time, where the pointer is over the plan (none when it is elsewhere) and whether the
// primary button is held, the plan's area on the screen, whether an animation drawn
// this frame asks for the next one, and the target points' labels a painter keeps
// between frames.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "lib_geometry/types.hpp"
#include "lib_model/keys.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::plan::painter {

// The target points' label texts, kept while the path network, the dictionary and
// the texts' language are the ones they were made from (each point's label is made of
// its number, its bound destination's name and the texts).
struct TargetLabelTexts {
    std::uint64_t paths_revision = 0;
    std::uint64_t dictionary_revision = 0;
    const void* texts = nullptr;
    std::unordered_map<lib_model::PathPointId, std::string> labels;
};

struct PlanFrame {
    Context* gui = nullptr;
    double now = 0.0;  // GUI input time, seconds
    bool wants_repaint = false;
    std::optional<lib_geometry::Pos2> pointer{};
    bool pointer_down = false;
    std::optional<lib_geometry::Rect> canvas{};  // the plan's area on the screen; none: unbounded
    TargetLabelTexts* target_labels = nullptr;  // none: made afresh for each use
};

}  // namespace lib_gui::plan::painter
