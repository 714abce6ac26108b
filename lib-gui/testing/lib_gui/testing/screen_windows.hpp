#pragma once
// The windows as a user sees them on the screen: the top-level windows the last frame
// drew, in drawing order (the last drawn lies on top), where they stand and what they
// show, and where child areas drew. Works on the headless toolkit as on a real window.
// Test-only (target lib_gui_testing).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib_geometry/types.hpp"

namespace lib_gui::testing {

// A top-level window drawn in the last frame.
struct ShownWindow {
    std::string name;  // the toolkit's name of the window
    lib_geometry::Rect rect;
};

// The top-level windows the last frame drew, in drawing order (the last on top),
// optionally only those whose name starts with `name`.
std::vector<ShownWindow> shown_windows(std::string_view name = {});

// The topmost of `shown_windows(name)` that drew `text` as a whole label (in itself or
// in one of its child areas).
std::optional<ShownWindow> shown_window_with_text(std::string_view text, std::string_view name = {});

// Whether the last frame drew anything in a child area (of any window) that lies
// within `area`: what a region showing its contents in a child area of its own drew.
bool child_area_drew_within(const lib_geometry::Rect& area);

}  // namespace lib_gui::testing
