#pragma once
// The tops of rows of varying heights, as prefix sums, and the rows a band of the body
// shows, found by binary search: a body of any length lays out only what is in view.
//
//     RowOffsets offsets(heights);        // tops 0, h0, h0+h1, ...
//     auto [first, last] = offsets.visible(band_top, band_bottom);

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace lib_gui::sorted_table {

class RowOffsets {
public:
    RowOffsets() = default;
    // Negative or non-finite heights count as 0.
    explicit RowOffsets(std::span<const float> heights);

    std::size_t size() const { return tops_.size() - 1; }
    // The top of row `index` (index == size(): the bottom of the last row).
    float top(std::size_t index) const { return tops_[index]; }
    float total() const { return tops_.back(); }
    // The first row whose bottom lies below `y` (size() when none does): the row that
    // holds `y`, rows of height 0 skipped.
    std::size_t row_at(float y) const;
    // The rows [first, last) that overlap the band [y0, y1) (first == last: none).
    std::pair<std::size_t, std::size_t> visible(float y0, float y1) const;

private:
    std::vector<float> tops_{0.0f};
};

}  // namespace lib_gui::sorted_table
