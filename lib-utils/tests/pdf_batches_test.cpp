// Parts of a page gathered into batches: painting the batches one after the other
// paints what painting the parts in their order paints.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "lib_utils/image/pdf_batches.hpp"

namespace pdf_batches_test {

namespace {

using lib_utils::image::pdf_batches::BatchPlanner;
using lib_utils::image::pdf_batches::Box;

bool boxes_overlap(const Box& a, const Box& b) { return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1; }

struct Placed {
    std::uint32_t style;
    Box box;
    std::uint32_t batch;
    bool alone = false;
};

// Every pair of overlapping parts keeps its order (the later one in the same batch or a
// later one); a batch holds one style; a part placed alone has its batch to itself.
void expect_order_kept(const std::vector<Placed>& parts) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
        for (std::size_t j = i + 1; j < parts.size(); ++j) {
            const Placed& a = parts[i];
            const Placed& b = parts[j];
            if (a.batch == b.batch) {
                EXPECT_FALSE(a.alone || b.alone) << i << " " << j;
                EXPECT_EQ(a.style, b.style) << i << " " << j;
                continue;
            }
            if (boxes_overlap(a.box, b.box)) {
                EXPECT_LT(a.batch, b.batch) << i << " " << j;
            }
        }
    }
}

}  // namespace

// Shapes and texts in turn, each text on its shape, neighbours apart: one batch of
// shapes and one of texts, whatever the number of parts.
TEST(PdfBatches, PartsApartFromOneAnotherShareTheFirstBatchOfTheirStyle) {
    BatchPlanner planner(100.0, 100.0);
    for (int i = 0; i < 10; ++i) {
        const double x = 10.0 * i;
        const Box label{x, 10.0, x + 5.0, 12.0};
        EXPECT_EQ(planner.add(0, label), 0u) << i;
        EXPECT_EQ(planner.add(1, label), 1u) << i;
    }
    EXPECT_EQ(planner.batch_count(), 2u);
}

// A shape drawn over an earlier text goes after it, and the texts after that shape
// over it go after it in turn; a part overlapping only a part of its own style joins
// that part's batch.
TEST(PdfBatches, OverlappingPartsStayInTheirOrder) {
    BatchPlanner planner(100.0, 100.0);
    const Box a{0, 0, 10, 10};
    const Box b{50, 50, 60, 60};
    EXPECT_EQ(planner.add(0, a), 0u);  // shape
    EXPECT_EQ(planner.add(1, a), 1u);  // its text
    EXPECT_EQ(planner.add(0, a), 2u);  // a shape over that text
    EXPECT_EQ(planner.add(1, b), 1u);  // a text elsewhere: back with the first texts
    EXPECT_EQ(planner.add(1, a), 3u);  // a text over the second shape
    EXPECT_EQ(planner.add(1, a), 3u);  // and one over that text: the same style
    EXPECT_EQ(planner.add(0, b), 2u);  // a shape over the text at b: after it
}

// A part placed alone has a batch to itself, after everything before it; later parts
// it covers go after it, others may not.
TEST(PdfBatches, APartAloneKeepsItsBatchToItself) {
    BatchPlanner planner(100.0, 100.0);
    EXPECT_EQ(planner.add(0, {0, 0, 10, 10}), 0u);
    EXPECT_EQ(planner.add_alone({0, 0, 100, 100}), 1u);
    EXPECT_EQ(planner.add(0, {20, 20, 30, 30}), 2u);
    EXPECT_EQ(planner.add_alone({80, 80, 90, 90}), 3u);
    EXPECT_EQ(planner.add(0, {40, 40, 45, 45}), 2u);
}

// Boxes past the page, without extent or not numbers are held to the page: nothing is
// lost, their order holds.
TEST(PdfBatches, BoxesOffThePageOrNotNumbersKeepTheirOrder) {
    std::vector<Placed> parts;
    BatchPlanner planner(50.0, 20.0);
    const std::vector<Box> boxes{{-100, -100, -90, -90}, {200, 200, 300, 300}, {NAN, 0, 1, 1},
                                 {5, 5, 5, 5},           {0, 0, INFINITY, 1}, {-10, -10, 100, 100}};
    std::uint32_t style = 0;
    for (const Box& box : boxes) {
        parts.push_back({style, box, planner.add(style, box)});
        style = 1 - style;
    }
    // The huge box covers all: it goes after every part of the other style, and no
    // earlier than any part of its own (sharing the batch of the last keeps the order).
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i].style == parts.back().style) {
            EXPECT_LE(parts[i].batch, parts.back().batch) << i;
        } else {
            EXPECT_LT(parts[i].batch, parts.back().batch) << i;
        }
    }
    expect_order_kept(parts);
}

// Many parts of a few styles at random places and sizes, some large, some alone: the
// order of every overlapping pair holds, and far fewer batches than parts are made.
TEST(PdfBatches, RandomPartsKeepTheOrderOfEveryOverlappingPair) {
    for (const std::uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> where(-5.0, 300.0);
        std::uniform_real_distribution<double> small(0.0, 6.0);
        std::uniform_int_distribution<int> styles(0, 3);
        std::uniform_int_distribution<int> odds(0, 99);
        BatchPlanner planner(300.0, 200.0);
        std::vector<Placed> parts;
        for (int i = 0; i < 1500; ++i) {
            const double x = where(random);
            const double y = where(random) * 2.0 / 3.0;
            const double side = odds(random) < 3 ? 120.0 : small(random);
            const Box box{x, y, x + side, y + small(random)};
            if (odds(random) < 2) {
                parts.push_back({99, box, planner.add_alone(box), true});
            } else {
                const auto style = static_cast<std::uint32_t>(styles(random));
                parts.push_back({style, box, planner.add(style, box)});
            }
        }
        expect_order_kept(parts);
        EXPECT_LT(planner.batch_count(), parts.size() / 2);
    }
}

// A planner started again after other parts gives every part the batch a new planner
// of the page gives it: the marks made before the restart are not seen.
TEST(PdfBatches, ARestartedPlannerPlacesPartsAsANewOne) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> where(-5.0, 300.0);
    std::uniform_real_distribution<double> side(0.0, 40.0);
    std::uniform_int_distribution<int> styles(0, 2);
    const auto parts = [&](std::size_t count) {
        std::vector<std::pair<std::uint32_t, Box>> out;
        for (std::size_t i = 0; i < count; ++i) {
            const double x = where(random);
            const double y = where(random) * 2.0 / 3.0;
            out.push_back({static_cast<std::uint32_t>(styles(random)), Box{x, y, x + side(random), y + side(random)}});
        }
        return out;
    };
    BatchPlanner reused(300.0, 200.0);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        BatchPlanner fresh(300.0, 200.0);
        if (round > 0) reused.restart();
        for (const auto& [style, box] : parts(200 + 100 * static_cast<std::size_t>(round))) {
            ASSERT_EQ(reused.add(style, box), fresh.add(style, box));
        }
        const Box everything{0.0, 0.0, 300.0, 200.0};
        EXPECT_EQ(reused.add_alone(everything), fresh.add_alone(everything));
        EXPECT_EQ(reused.batch_count(), fresh.batch_count());
    }
}

}  // namespace pdf_batches_test
