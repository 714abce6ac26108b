#pragma once
// Gathering the parts of a page into few drawing operations without changing what the
// page shows (cairo's PDF surface spends tens of microseconds on every operation,
// whatever its size).
//
// Parts come in painting order, each with a style (parts of one style can be painted
// by one operation, or by one writer) and the box it may paint in. The parts of a
// batch are painted in their order, batch after batch. A part joins the earliest batch
// of its style painted after every earlier part its box overlaps, or the batch of the
// last of them when that batch is of its style: painting it there changes nothing,
// since only what it overlaps could have been painted over it, and what it overlaps
// and comes later is put after it in turn. When its style has no such batch, a part
// starts a new one, painted after all others.
//
// Overlap is judged on a grid of cells over the page (every part marks the cells its
// box touches): parts whose boxes only share a cell count as overlapping, which costs
// a batch, never a wrong picture. Boxes reaching past the page are held to its edges.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace lib_utils::image::pdf_batches {

struct Box {
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;
};

class BatchPlanner {
public:
    BatchPlanner(double page_width, double page_height);

    // The batch the part goes into.
    std::uint32_t add(std::uint32_t style, const Box& box);
    // A part no other part joins (a picture, a drawing).
    std::uint32_t add_alone(const Box& box);

    std::size_t batch_count() const { return batch_count_; }

    // Starts again with no parts, as a new planner of the same page would, without
    // clearing the grid (the marks made so far count as none).
    void restart();

private:
    struct CellRange {
        int x0, y0, x1, y1;  // inclusive
    };
    CellRange fine_range(const Box& box) const;
    CellRange coarse_of(const CellRange& fine) const;
    std::uint32_t mark(const Box& box, std::uint32_t batch, bool query_only, std::uint32_t& seen);

    double cell_ = 1.0;
    int fine_w_ = 1;
    int fine_h_ = 1;
    int coarse_w_ = 1;
    int coarse_h_ = 1;
    // `base_` + batch number + 1 of the latest batch that marked each cell (`base_` or
    // less: none since the last restart): small parts mark the fine cells, large ones
    // the coarse cells of `large_`; every part marks the coarse cells of `any_`.
    std::vector<std::uint32_t> fine_;
    std::vector<std::uint32_t> large_;
    std::vector<std::uint32_t> any_;
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> batches_of_style_;  // ascending
    std::uint32_t batch_count_ = 0;
    std::uint32_t base_ = 0;
};

}  // namespace lib_utils::image::pdf_batches
