// The panes' turns at their first frame: which panes each frame draws, over a few
// layouts and atlas states.

#include <gtest/gtest.h>

#include <vector>

#include "lib_gui/dock/pane_turns.hpp"

namespace pane_turns_test {

using lib_gui::dock::Pane;
using lib_gui::dock::PaneTurns;
using lib_gui::dock::ShownPane;
using lib_gui::dock::TileId;
using Frames = std::vector<std::vector<TileId>>;

// A default key is enough, since the tests tell panes apart by tile id and look no level up.
const lib_model::LevelKey kLevel{};

ShownPane level(TileId id) { return {id, Pane{Pane::PathNetwork{kLevel}}}; }
ShownPane schedule(TileId id) { return {id, Pane{Pane::MessageSchedule{}}}; }
ShownPane dictionary(TileId id) { return {id, Pane{Pane::DestinationDictionary{}}}; }
ShownPane boq(TileId id) { return {id, Pane{Pane::SignBoq{}}}; }
ShownPane sign_face(TileId id) { return {id, Pane{Pane::SignEditorVC{}}}; }

TEST(PaneTurns, EachFrameDrawsThePanesThatHadTheirTurnAndAtMostOneMore) {
    struct Case {
        const char* name;
        std::vector<ShownPane> shown;
        std::vector<bool> atlas_busy;  // per frame, false after its end
        // Also sets how many frames run: its last row has to be the frame in which the last pane
        // gets its turn.
        Frames drawn;
    };
    // Rows list panes in layout order, not turn order: in the first case pane 3 starts first, yet
    // the next row reads {2, 3}. In the second, frame 2 is busy, so pane 2 joins in frame 3, and
    // pane 3 waits out busy frame 4 and joins in frame 5. The fourth case is busy in frame 1 and
    // still draws pane 5, so the first turn does not wait even without a plan.
    const std::vector<Case> cases{
        {"the plan, then the others in layout order, the bill of quantities last",
         {boq(1), schedule(2), level(3), dictionary(4)},
         {},
         {{}, {3}, {2, 3}, {2, 3, 4}, {1, 2, 3, 4}}},
        {"a pane waits while the atlas is rebuilt, the plan never does",
         {level(1), schedule(2), sign_face(3)},
         {true, true, true, false, true, false},
         {{}, {1}, {1}, {1, 2}, {1, 2}, {1, 2, 3}}},
        {"two plans come first, one a frame",
         {schedule(1), level(2), level(3)},
         {},
         {{}, {2}, {2, 3}, {1, 2, 3}}},
        {"without a plan the first pane shown goes first",
         {sign_face(5), dictionary(6)},
         {false, true},
         {{}, {5}, {5, 6}}},
        {"nothing shown", {}, {}, {{}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaneTurns turns;
        Frames drawn;
        for (std::size_t frame = 0; frame < c.drawn.size(); ++frame) {
            // Asked before the frame takes its turn. With nothing shown it is still false here, so
            // one call of panes_to_draw is needed even then.
            EXPECT_FALSE(every_pane_started(turns, c.shown));
            const bool busy = frame < c.atlas_busy.size() && c.atlas_busy[frame];
            drawn.push_back(panes_to_draw(turns, c.shown, busy));
        }
        EXPECT_EQ(drawn, c.drawn);
        EXPECT_TRUE(every_pane_started(turns, c.shown));
    }
}

// A pane shown during the turns (another tab chosen) joins them; one no longer shown
// keeps its turn.
TEST(PaneTurns, APaneShownLaterJoinsTheTurns) {
    PaneTurns turns;
    const std::vector<ShownPane> first{level(1), dictionary(2)};
    const std::vector<ShownPane> then{level(1), boq(3)};
    EXPECT_EQ(panes_to_draw(turns, first, false), std::vector<TileId>{});
    EXPECT_EQ(panes_to_draw(turns, first, false), std::vector<TileId>{1});
    EXPECT_EQ(panes_to_draw(turns, then, false), (std::vector<TileId>{1, 3}));
    EXPECT_TRUE(every_pane_started(turns, then));
    // Pane 2 was replaced before its turn came, so the first set stays unfinished.
    EXPECT_FALSE(every_pane_started(turns, first));
}

}  // namespace pane_turns_test
