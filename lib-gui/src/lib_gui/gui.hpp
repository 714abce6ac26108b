#pragma once
// lib-gui: the views, editors and widgets of the planner and the toolkit layer they
// share. Each area has its own header under lib_gui/.

namespace lib_gui {

// The library's name as it appears in log targets ("lib_gui::…").
inline constexpr const char* kLibraryName = "lib_gui";

}  // namespace lib_gui
