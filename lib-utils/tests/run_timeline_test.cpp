// The run timeline: nothing is recorded without a recorder; with one, steps nest in the
// order they began, and each pool call lists every worker that ran, with all the items
// between them.

#include <cstddef>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_utils/parallel.hpp"
#include "lib_utils/run_timeline.hpp"

namespace run_timeline_test {

namespace tl = lib_utils::timeline;

TEST(RunTimeline, StepsNestAndPoolCallsListTheirWorkersItems) {
    struct Case {
        std::size_t count;
        std::size_t threads;
        std::size_t workers;  // expected in the pool call's span
    };
    const Case cases[] = {{0, 4, 1}, {1, 4, 1}, {10, 1, 1}, {40, 3, 3}, {5, 16, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " items on " << c.threads << " threads");
        tl::Recorder recorder;
        {
            // Not installed yet: nothing recorded.
            const tl::Step unseen("unseen");
        }
        tl::install_recorder(&recorder);
        {
            const tl::Step outer("outer");
            {
                const tl::Step inner("inner");
                lib_utils::parallel_for_each(c.count, c.threads, [](std::size_t, std::size_t) {});
            }
            const tl::Step second("second");
        }
        tl::install_recorder(nullptr);
        {
            const tl::Step unseen("after");
        }
        const std::vector<tl::Span> spans = recorder.spans();
        ASSERT_EQ(spans.size(), 4u);
        EXPECT_EQ(spans[0].name, "outer");
        EXPECT_EQ(spans[0].depth, 0u);
        EXPECT_EQ(spans[1].name, "inner");
        EXPECT_EQ(spans[1].depth, 1u);
        EXPECT_EQ(spans[2].name, "pool: " + std::to_string(c.count) + " items");
        EXPECT_EQ(spans[2].depth, 2u);
        EXPECT_EQ(spans[3].name, "second");
        EXPECT_EQ(spans[3].depth, 1u);
        for (const tl::Span& span : spans) EXPECT_LE(span.start_ms, span.end_ms) << span.name;
        EXPECT_LE(spans[1].end_ms, spans[3].start_ms);
        EXPECT_LE(spans[3].end_ms, spans[0].end_ms);
        ASSERT_EQ(spans[2].workers.size(), c.workers);
        std::size_t items = 0;
        for (std::size_t w = 0; w < spans[2].workers.size(); ++w) {
            EXPECT_EQ(spans[2].workers[w].worker, w);
            items += spans[2].workers[w].items;
        }
        EXPECT_EQ(items, c.count);
        EXPECT_NE(recorder.text().find("inner"), std::string::npos);
    }
}

}  // namespace run_timeline_test
