// A level viewport's side of a destination drag: which destinations may be dropped,
// the target point under the pointer, binding versus creating, and the pulses.
#include <gtest/gtest.h>

#include "level_viewport_harness.hpp"
#include "level_viewport_probe.hpp"
#include "lib_model/commands/model.hpp"

namespace destination_drop_test {

namespace {

using namespace viewport_testing;
using lib_gui::plan::PointPulse;
using lib_model::DestinationId;
using lib_model::PathPointId;
using lib_model::commands::model::ModelCmd;
using lib_model::graph::NodeIndex;
using lib_model::path::PathPointKind;

// The ground level with a target point bound to `bound`, an unbound target point and a
// decision point; destinations on the ground, on the upper level and on none.
struct DropScene {
    // The model has to come first, as the members below insert into it and look up ids from it.
    // Tests then move only the model into the harness, so the ids and level keys kept here stay
    // usable.
    model_fixture::SmallModel small;
    DestinationId bound = destination(&small.ground, "Cafe");
    DestinationId ground_free = destination(&small.ground, "Shop");
    DestinationId upper = destination(&small.upper, "Roof");
    DestinationId anywhere = destination(nullptr, "Exit");
    NodeIndex bound_point = small.point({10, 10}, PathPointKind::TargetPoint);
    NodeIndex free_point = small.point({20, 10}, PathPointKind::TargetPoint);
    NodeIndex decision = small.point({30, 10}, PathPointKind::DecisionPoint);
    PathPointId bound_id = small.id_of(bound_point);
    PathPointId free_id = small.id_of(free_point);

    // The binding is set in the constructor's body, when both the destination and the point exist.
    DropScene() { (*small.model.pathpoint_mut(bound_point))->destination_id = bound; }

    // A null level leaves the destination without one, so it may be dropped on any level.
    DestinationId destination(const lib_model::LevelKey* level, const std::string& text) {
        lib_model::dest_dict::model::Destination d;
        d.id = DestinationId::new_v4();
        d.msg.text = text;
        if (level) d.level_key = *level;
        return small.model.destination_dictionary_mut().insert_destination(std::move(d));
    }
};

// The destination's level must be the viewport's or be unset. An id that is not in the dictionary
// is refused as well.
TEST(DestinationDrop, WhichDestinationsMayBeDroppedOnALevel) {
    DropScene s;
    Harness h(std::move(s.small.model), s.small.ground);
    EXPECT_TRUE(can_drop_destination(h.vp(), s.ground_free));
    EXPECT_TRUE(can_drop_destination(h.vp(), s.anywhere));
    EXPECT_FALSE(can_drop_destination(h.vp(), s.upper));
    EXPECT_FALSE(can_drop_destination(h.vp(), DestinationId::new_v4()));
}

TEST(DestinationDrop, TheTargetUnderThePointerIsATargetPointOnly) {
    DropScene s;
    Harness h(std::move(s.small.model), s.small.ground);
    const auto at = [&](Pos2 model) {
        // The lookup works in screen coordinates, so the model position is converted first.
        const Pos2 p = Harness::screen(model);
        return destination_drop_target_at_screen_pos(h.vp(), p.x, p.y);
    };
    EXPECT_EQ(at({10, 10}), s.bound_id);
    EXPECT_EQ(at({20, 10}), s.free_id);
    EXPECT_EQ(at({30, 10}), std::nullopt);  // a decision point is no target
    EXPECT_EQ(at({50, 50}), std::nullopt);
}

// A target point under the pointer is bound, even when it already belongs to another destination.
// Anything else under the pointer, a decision point included, leads to a new target point there.
TEST(DestinationDrop, BindsATargetPointOrCreatesOne) {
    DropScene s;
    Harness h(std::move(s.small.model), s.small.ground);
    struct DropCase {
        const char* name;
        DestinationId destination;
        Pos2 at;
        bool in_batch;
        const char* sends;  // "bind", "create" or "nothing"
        // The id the drop must return. For a created point it can't be known beforehand, so it is
        // only compared with the id inside the command.
        std::optional<PathPointId> result;  // none: a new id
    };
    // The cases share one harness. Commands are only collected and not carried out, so the point
    // at (10, 10) is still bound to "Cafe" in the third case although the second case sent a
    // command binding it to "Shop".
    const DropCase cases[] = {
        {"onto an unbound target point", s.ground_free, {20, 10}, false, "bind", s.free_id},
        {"onto a point bound to another destination", s.ground_free, {10, 10}, false, "bind", s.bound_id},
        {"onto the point bound to it already", s.bound, {10, 10}, false, "nothing", s.bound_id},
        {"onto a decision point", s.anywhere, {30, 10}, false, "create", std::nullopt},
        {"onto the empty plan, in a batch", s.anywhere, {42.5f, 7}, true, "create", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Pos2 p = Harness::screen(c.at);
        const auto placed = apply_destination_drop(h.vp(), c.destination, c.in_batch, p.x, p.y);
        ASSERT_TRUE(placed) << placed.error().message;
        if (c.result) {
            EXPECT_EQ(*placed, *c.result);
        }
        const auto sent = h.sent();
        if (std::string(c.sends) == "nothing") {
            // A drop that would change nothing still succeeds and returns the point's id, but
            // sends no command that would do nothing.
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        // Points into the sent list, whichever of the two message kinds carries the command, so
        // the list must live until the comparisons below.
        const ModelCmd* command = nullptr;
        if (const auto* single = sent[0].get_if<Msg::ExecuteModelCommand>()) command = &single->command;
        if (const auto* batched = sent[0].get_if<Msg::ExecuteModelCommandInBatch>()) {
            // A batched message is accepted only for the case dropped in a batch.
            EXPECT_TRUE(c.in_batch);
            command = &batched->command;
        }
        ASSERT_TRUE(command);
        if (std::string(c.sends) == "bind") {
            // The returned id and the one in the command must agree, since a caller goes on
            // working with the returned one.
            EXPECT_EQ(*command, (ModelCmd{ModelCmd::DestinationDropOntoTarget{c.destination, *placed}}));
        } else {
            // The pointer came in as a screen position, but the command carries the model
            // position, for example (42.5, 7), and the viewport's own level. The new point's id is
            // chosen before the command runs.
            EXPECT_EQ(*command, (ModelCmd{ModelCmd::DestinationDropCreateTarget{c.destination, h.vp().level_key(),
                                                                                 c.at, *placed}}));
        }
    }
}

TEST(DestinationDrop, AWrongLevelOrAMissingDestinationFailsAndSendsNothing) {
    DropScene s;
    Harness h(std::move(s.small.model), s.small.ground);
    // The pointer is over the unbound target point, so the position is a valid one and only the
    // destination can be the reason for the failure.
    const Pos2 p = Harness::screen({20, 10});
    // A destination of another level and one that doesn't exist fail alike, with the same message.
    for (const DestinationId& id : {s.upper, DestinationId::new_v4()}) {
        const auto placed = apply_destination_drop(h.vp(), id, false, p.x, p.y);
        ASSERT_FALSE(placed);
        EXPECT_EQ(placed.error().message, "Destination level does not match the hovered level");
    }
    EXPECT_TRUE(h.sent().empty());
}

// Pulses are not merged per point, so the same point may hold two. At 10.6 the first is 0.6 s old
// and goes, while the second, 0.3 s old, stays, and the rest keep the order in which they were
// added.
TEST(DestinationDrop, PulsesLastAFewTenthsOfASecond) {
    DropScene s;
    Harness h(std::move(s.small.model), s.small.ground);
    h.vp().destination_drop().pulse_point(s.free_id, 10.0);
    h.vp().destination_drop().pulse_point(s.free_id, 10.3);  // both kept
    ASSERT_EQ(render_context(h.vp()).destination_drag_pulses().size(), 2u);
    h.vp().destination_drop().pulse_point(s.bound_id, 10.6);  // the first is older than 0.45 s
    const auto pulses = render_context(h.vp()).destination_drag_pulses();
    ASSERT_EQ(pulses.size(), 2u);
    EXPECT_EQ(pulses[0], (PointPulse{s.free_id, 10.3}));
    EXPECT_EQ(pulses[1], (PointPulse{s.bound_id, 10.6}));
}

}  // namespace

}  // namespace destination_drop_test
