#pragma once
// Checks of a frame's layout that hold for every window, pop-up and table of the
// planner, read from the toolkit after the frame (its windows arranged and drawn):
//
// - every window shown (top-level, not a tooltip) lies inside the display;
// - every pop-up (a menu, a combo box's list) lies above the window that opened it;
// - a modal dialog lies above every window that is not its own (what it opened);
// - no table column is narrower than the minimum its table noted (a table too narrow
//   for its columns scrolls sideways instead);
// - no modal dialog, nor a floating window of a fixed size, scrolls sideways (outside
//   the tables it holds);
// - no message id of the catalogue is drawn in place of its text (a word of lower-case
//   letters and digits joined by hyphens, as ids are written).
//
// Each fault is one line naming what broke and where. Test-only.

#include <imgui.h>

#include <string>
#include <vector>

namespace lib_gui {
class Context;
}

namespace lib_gui::testing {

// A run of glyphs the last frame drew without a gap (a word), where it was drawn.
struct DrawnWord {
    std::string text;
    ImVec2 min;
    ImVec2 max;
};

// The words of the last frame's draw lists, in drawing order.
[[nodiscard]] std::vector<DrawnWord> drawn_words();
// Where the last frame drew `word` (whole words only), in drawing order.
[[nodiscard]] std::vector<DrawnWord> drawn(const std::string& word);

// The faults of the last frame (see the banner); empty when there are none.
[[nodiscard]] std::vector<std::string> layout_faults(Context& ctx);

}  // namespace lib_gui::testing
