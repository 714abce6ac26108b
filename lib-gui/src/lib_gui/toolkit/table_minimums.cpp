/*
 * Keeps column minimums per table in the context's memory, stamped with the frame they were noted
 * in, so that they are readable only during that frame.
 */
#include "lib_gui/toolkit/table_minimums.hpp"

#include "lib_gui/toolkit/context.hpp"

namespace lib_gui {
namespace {

struct ColumnMinimums {
    std::uint64_t frame = 0;
    std::vector<float> minimums;
};

Id minimums_id(std::uint32_t table_id) { return Id{table_id}.with("column_minimums"); }

}  // namespace

void note_table_column_minimums(Context& ctx, std::uint32_t table_id, std::span<const float> minimums) {
    auto& noted = ctx.memory().get_or_default<ColumnMinimums>(minimums_id(table_id));
    noted.frame = ctx.frame_number();
    // Replaces the earlier list, so the last note in a frame wins.
    noted.minimums.assign(minimums.begin(), minimums.end());
}

std::vector<float> table_column_minimums(Context& ctx, std::uint32_t table_id) {
    const auto* noted = ctx.memory().get<ColumnMinimums>(minimums_id(table_id));
    // An entry left from an earlier frame counts as none.
    if (noted == nullptr || noted->frame != ctx.frame_number()) return {};
    return noted->minimums;
}

}  // namespace lib_gui
