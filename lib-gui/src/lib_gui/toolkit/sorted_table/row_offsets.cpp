#include "lib_gui/toolkit/sorted_table/row_offsets.hpp"

#include <algorithm>
#include <cmath>

namespace lib_gui::sorted_table {

RowOffsets::RowOffsets(std::span<const float> heights) {
    tops_.reserve(heights.size() + 1);
    float y = 0.0f;
    for (float h : heights) {
        y += (std::isfinite(h) && h > 0.0f) ? h : 0.0f;
        tops_.push_back(y);
    }
}

std::size_t RowOffsets::row_at(float y) const {
    // tops_[i + 1] is row i's bottom: the first bottom above y.
    const auto bottom = std::upper_bound(tops_.begin() + 1, tops_.end(), y);
    return static_cast<std::size_t>(bottom - (tops_.begin() + 1));
}

std::pair<std::size_t, std::size_t> RowOffsets::visible(float y0, float y1) const {
    if (!(y1 > y0)) return {0, 0};
    const std::size_t first = row_at(y0);
    // The first row whose top is at or below y1 ends the band.
    const auto end = std::lower_bound(tops_.begin() + static_cast<std::ptrdiff_t>(first), tops_.end() - 1, y1);
    const std::size_t last = static_cast<std::size_t>(end - tops_.begin());
    return {first, std::max(first, last)};
}

}  // namespace lib_gui::sorted_table
