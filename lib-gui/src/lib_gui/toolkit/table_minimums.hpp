#pragma once
// The narrowest width each column of a table may have in the frame being drawn, as the
// code that built the table decided it (the toolkit's tables know no minimum per
// column). Noted by the table builders (the sortable table, the dictionary's tables)
// so that a check of the frame can hold every column to it: a column is never
// narrower than its minimum, a table too narrow for them scrolls sideways instead.

#include <cstdint>
#include <span>
#include <vector>

namespace lib_gui {

class Context;

// Notes, for the toolkit table `table_id`, one minimum per column (in the table's
// column order) for this frame.
void note_table_column_minimums(Context& ctx, std::uint32_t table_id, std::span<const float> minimums);
// The minimums noted for `table_id` in this frame (empty when none were).
[[nodiscard]] std::vector<float> table_column_minimums(Context& ctx, std::uint32_t table_id);

}  // namespace lib_gui
