#pragma once
// One field row of the properties dialog's single-destination layout: the field's label
// in a left column of a common width (the caller's: the widest label, rounded up), 10
// points of space, then the field's editor; a striped row lies on a band of the faint
// background colour (the colour of striped grid rows) across the surrounding area's
// width and the row's height, behind both.

#include <functional>
#include <string>

namespace lib_gui {
class Context;
}

namespace lib_gui::editors::dest_dict_editor {

// The space between the label column and the editor.
inline constexpr float kAlignedRowSpacing = 10.0f;

// Lays the row out at the layout cursor of the current window, top-aligned, and moves
// the cursor below it. The label column is at least `label_width` wide.
void aligned_destination_row(Context& ctx, std::string label, bool striped, const std::function<void()>& content,
                             float label_width);

}  // namespace lib_gui::editors::dest_dict_editor
