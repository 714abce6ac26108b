/*
 * Assigns parts to batches by reading and then writing batch numbers on grids of two cell sizes.
 * For a part with a style, the cells under its box yield the latest batch there, a sorted list per
 * style yields the batch to join, and the box is then marked for the parts that follow. The
 * answers hold only if parts are added in painting order.
 */
#include "lib_utils/image/pdf_batches.hpp"

#include <algorithm>
#include <cmath>

namespace lib_utils::image::pdf_batches {
namespace {

constexpr int kFineCellsAcross = 256;  // along the page's longer side
constexpr int kCoarseFactor = 16;      // fine cells along a coarse cell's side
constexpr long kLargeCells = 256;      // a part touching more fine cells is large

int batch_cell_index(double v, double cell, int cells) {
    if (!(v >= 0.0)) return 0;  // NaN too
    const double index = std::floor(v / cell);
    // Compared before the cast, since converting an infinite or out-of-range double to int is
    // undefined.
    if (!(index < static_cast<double>(cells))) return cells - 1;
    return static_cast<int>(index);
}

}  // namespace

BatchPlanner::BatchPlanner(double page_width, double page_height) {
    const double longer = std::max(page_width, page_height);
    if (std::isfinite(longer) && longer > 0.0) cell_ = longer / kFineCellsAcross;
    const auto cells = [this](double side) {
        if (!(std::isfinite(side) && side > 0.0)) return 1;
        // An 842 × 595 page gets cells about 3.29 units wide: 256 × 181 fine ones, 16 × 12 coarse
        // ones.
        return std::clamp(static_cast<int>(std::ceil(side / cell_)), 1, kFineCellsAcross);
    };
    fine_w_ = cells(page_width);
    fine_h_ = cells(page_height);
    coarse_w_ = (fine_w_ + kCoarseFactor - 1) / kCoarseFactor;
    coarse_h_ = (fine_h_ + kCoarseFactor - 1) / kCoarseFactor;
    fine_.assign(static_cast<std::size_t>(fine_w_) * fine_h_, 0);
    large_.assign(static_cast<std::size_t>(coarse_w_) * coarse_h_, 0);
    any_.assign(large_.size(), 0);
}

BatchPlanner::CellRange BatchPlanner::fine_range(const Box& box) const {
    // A reversed or NaN box counts as covering the page, so no overlap is missed.
    if (!(box.x0 <= box.x1) || !(box.y0 <= box.y1)) return {0, 0, fine_w_ - 1, fine_h_ - 1};
    return {batch_cell_index(box.x0, cell_, fine_w_), batch_cell_index(box.y0, cell_, fine_h_), batch_cell_index(box.x1, cell_, fine_w_),
            batch_cell_index(box.y1, cell_, fine_h_)};
}

BatchPlanner::CellRange BatchPlanner::coarse_of(const CellRange& fine) const {
    return {fine.x0 / kCoarseFactor, fine.y0 / kCoarseFactor, fine.x1 / kCoarseFactor, fine.y1 / kCoarseFactor};
}

std::uint32_t BatchPlanner::mark(const Box& box, std::uint32_t batch, bool query_only, std::uint32_t& seen) {
    const CellRange fine = fine_range(box);
    const CellRange coarse = coarse_of(fine);
    const long fine_cells = static_cast<long>(fine.x1 - fine.x0 + 1) * (fine.y1 - fine.y0 + 1);
    const bool large = fine_cells > kLargeCells;
    const auto visit = [&](std::vector<std::uint32_t>& cells, int width, const CellRange& range, bool write) {
        for (int y = range.y0; y <= range.y1; ++y) {
            std::uint32_t* row = cells.data() + static_cast<std::size_t>(y) * width;
            for (int x = range.x0; x <= range.x1; ++x) {
                if (write) {
                    // The maximum matters in `any_`: a small part may join batch 2 where a
                    // neighbour in the same coarse cell has already left batch 5.
                    row[x] = std::max(row[x], base_ + batch + 1);
                } else if (row[x] > base_) {
                    seen = std::max(seen, row[x] - base_);
                }
            }
        }
    };
    if (query_only) {
        if (large) {
            visit(any_, coarse_w_, coarse, false);
        } else {
            // `any_` is not read here, because small parts elsewhere in the same coarse cell would
            // count as overlaps.
            visit(fine_, fine_w_, fine, false);
            visit(large_, coarse_w_, coarse, false);
        }
        return seen;
    }
    if (large) {
        visit(large_, coarse_w_, coarse, true);
    } else {
        visit(fine_, fine_w_, fine, true);
    }
    visit(any_, coarse_w_, coarse, true);
    return seen;
}

std::uint32_t BatchPlanner::add(std::uint32_t style, const Box& box) {
    std::uint32_t seen = 0;
    mark(box, 0, true, seen);
    // The earliest batch of the style painted after every part the box overlaps, or
    // with the last of them when that is of the style.
    std::vector<std::uint32_t>& batches = batches_of_style_[style];
    std::uint32_t batch = 0;
    auto at = std::lower_bound(batches.begin(), batches.end(), seen);
    // `seen` is the latest overlapped batch plus 1. With `seen` 4 and style batches {1, 3, 6}, the
    // search lands on 6 and steps back to 3; with {1, 6} it stays on 6; with {1} a new batch is
    // opened.
    if (seen > 0 && at != batches.begin() && *(at - 1) == seen - 1) --at;
    if (at != batches.end()) {
        batch = *at;
    } else {
        batch = batch_count_++;
        batches.push_back(batch);
    }
    mark(box, batch, false, seen);
    return batch;
}

void BatchPlanner::restart() {
    // The highest old mark equals the new `base_`, so it no longer passes the `> base_` test: 5
    // batches from base 0 leave marks up to 5.
    base_ += batch_count_;
    batch_count_ = 0;
    batches_of_style_.clear();
}

std::uint32_t BatchPlanner::add_alone(const Box& box) {
    // Needs no query, as the newest batch is painted last; left out of `batches_of_style_`, it is
    // never found by `add`.
    const std::uint32_t batch = batch_count_++;
    std::uint32_t seen = 0;
    mark(box, batch, false, seen);
    return batch;
}

}  // namespace lib_utils::image::pdf_batches
