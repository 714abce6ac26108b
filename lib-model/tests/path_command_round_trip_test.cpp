// Every path point and path segment command as an undo step: executed, undone (the
// model's stored form is the original one again) and redone (the stored form after the
// first execution again).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lib_model/commands/command_object.hpp"
#include "lib_model/commands/path_point.hpp"
#include "lib_model/commands/path_segment.hpp"
#include "lib_model/model/serialization.hpp"
#include "lib_utils/json.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "stored_without_automatic.hpp"
#include "undo_round_trip.hpp"

namespace path_command_round_trip_test {

using namespace lib_model::commands;
using lib_geometry::LabelPosition;
using lib_geometry::Pos2;
using lib_geometry::Vec2;
using lib_model::PathPointId;
using lib_model::PathSegmentId;
using lib_model::commands::path_point::PathPointCmd;
using lib_model::commands::path_segment::PathSegmentCmd;
using lib_model::dest_dict::model::Destination;
using lib_model::dest_dict::model::MessageAtom;
using lib_model::dest_dict::model::MessageAtomMode;
using lib_model::path::PathPointKind;
using model_fixture::SmallModel;

namespace {

// These defaults leave automatic sign message updating on, so the round trips also run the
// regeneration that stored() has to filter out below.
const UserSettings kUser{};

// Level key and level code stay at their defaults here, so a destination made by this helper is on
// no level until the caller sets them or a point is bound to it.
Destination named(std::string name) {
    Destination d;
    d.msg = MessageAtom{MessageAtomMode::Text, std::move(name), std::nullopt};
    return d;
}

// A decision point with a sign and a manual message, joined to a second decision point
// (weight 2.5) that is joined to a target point bound to a destination; a free
// supportive point on the upper level.
struct PathNet {
    // The test moves the model out of this member before it builds the command. The command
    // lambdas may therefore use the ids and the level keys, but must not look anything up in
    // m.model.
    SmallModel m;
    // The commands address points and segments by id, so the graph indices that the fixture hands
    // out are turned into ids while the model is still here.
    PathPointId dp, dp2, target, free_point, desk;
    PathSegmentId dp_dp2, dp2_target;
    lib_model::DestinationId lift, stairs, cafe;

    PathNet() {
        const auto a = m.point({0, 0});
        const auto b = m.point({10, 0});
        const auto t = m.point({10, 10}, PathPointKind::TargetPoint);
        const auto f = m.point({3, 4}, PathPointKind::PathPoint, &m.upper);
        dp = m.id_of(a), dp2 = m.id_of(b), target = m.id_of(t), free_point = m.id_of(f);
        // The weight set below is repeated as the old value in the "segment weight" case, so the
        // two have to change together.
        const auto ab = m.join(a, b);
        (*m.model.pathsegment_mut(ab))->weight = 2.5f;
        dp_dp2 = (*m.model.pathsegment(ab))->id;
        dp2_target = (*m.model.pathsegment(m.join(b, t)))->id;
        const auto sign = m.sign(a, m.single);
        // A manual message is not among the automatic ones that stored() drops. Whatever a command
        // does to the sign at this point, undo has to bring this message back for the texts to
        // match.
        m.manual_message(m.model.sign_face_refs_for_sign(sign).front(), 4.0f);
        auto& dict = m.model.destination_dictionary_mut();
        lift = dict.insert_destination(named("Lift"));
        // On the target's level already: binding it changes nothing of the destination.
        auto on_ground = named("Stairs");
        on_ground.level_key = m.ground;
        on_ground.level_code = "L0";
        stairs = dict.insert_destination(on_ground);
        // The binding is made on the model itself, so it is part of the starting state and not an
        // undo step. EXPECT is used because the fatal ASSERT macros return from the function and
        // do not compile in a constructor.
        EXPECT_TRUE(m.model.set_pathpoint_destination_id(target, lift).has_value());
        // An unbound target point with its own name, and a destination on no level yet:
        // binding them clears the name and moves the destination onto the ground level.
        const auto d = m.point({20, 10}, PathPointKind::TargetPoint);
        desk = m.id_of(d);
        (*m.model.pathpoint_mut(d))->name = "Reception desk";
        cafe = dict.insert_destination(named("Cafe"));
        // Edits mark the automatic messages outdated; start from that state.
        m.model.sign_msgs_state_dirty = true;
    }
};

// Restores run in a sign-message batch whose close regenerates every sign (automatic
// updating is on): the automatic messages, made under fresh keys, and the outdated flag
// are left out of the comparison.
std::string stored(const ModelHandle& model) {
    // A true flag is rewritten to false, so texts that differ in this flag alone compare equal. If
    // the flag is already false, nothing is found and the text passes through as it is.
    std::string text = stored_without_automatic(model);
    const std::string_view dirty = "\"sign_msgs_state_dirty\":true";
    if (const auto at = text.rfind(dirty); at != std::string::npos) {
        text.replace(at, dirty.size(), "\"sign_msgs_state_dirty\":false");
    }
    return text;
}

}  // namespace

TEST(PathCommandRoundTrip, UndoRestoresAndRedoReappliesTheStoredForm) {
    struct Case {
        std::string name;
        // The command is built by a function because its ids exist only once the PathNet of that
        // case has been constructed.
        std::function<UndoableBox(const PathNet&)> command;
    };
    const std::vector<Case> cases = {
        {"create", [](const PathNet& n) { return boxed(PathPointCmd{PathPointCmd::PathPointCreate{n.m.ground, {5, 5}, std::nullopt}}); }},
        {"create with id",
         [](const PathNet& n) {
             // The id is drawn when the case runs, so it cannot be one that the net already uses.
             // Redo has to create the point under this same id.
             return boxed(PathPointCmd{PathPointCmd::PathPointCreate{n.m.upper, {1, 2}, PathPointId::new_v4()}});
         }},
        {"move", [](const PathNet& n) { return boxed(PathPointCmd{PathPointCmd::PathPointMove{n.dp2, {10, 0}, {12, 3}}}); }},
        // The segment comes back into its own slot, the halves' slots are vacant again.
        {"split",
         [](const PathNet& n) {
             // The arguments after the id are the start of the segment, the vector to its end, and
             // the requested point. (4, 1) lies beside the segment: its projection is at (4*10 +
             // 1*0) / 100 = 0.4 of the way, so the new point lands on (4, 0).
             return boxed(PathPointCmd{PathPointCmd::PathPointCreateBySplittingPs{n.dp_dp2, {0, 0}, {10, 0}, {4, 1},
                                                                                  std::nullopt}});
         }},
        {"split of the segment in the higher slot",
         [](const PathNet& n) {
             // The third value is a direction and not an end point: (10, 0) plus (0, 10) gives the
             // target at (10, 10). The requested point is already on the line, halfway along.
             return boxed(PathPointCmd{PathPointCmd::PathPointCreateBySplittingPs{n.dp2_target, {10, 0}, {0, 10},
                                                                                  {10, 5}, PathPointId::new_v4()}});
         }},
        {"delete decision point with sign",
         [](const PathNet& n) { return boxed(PathPointCmd{PathPointCmd::PathPointDelete{n.dp, std::nullopt}}); }},
        {"delete middle point",
         [](const PathNet& n) { return boxed(PathPointCmd{PathPointCmd::PathPointDelete{n.dp2, std::nullopt}}); }},
        {"delete bound target",
         [](const PathNet& n) { return boxed(PathPointCmd{PathPointCmd::PathPointDelete{n.target, std::nullopt}}); }},
        {"decision point with sign becomes supportive",
         [](const PathNet& n) {
             // The old kind comes before the new one. This point carries the sign and the manual
             // message, so undo has more to bring back than the kind.
             return boxed(PathPointCmd{PathPointCmd::PathPointSetKind{n.dp, PathPointKind::DecisionPoint,
                                                                      PathPointKind::PathPoint}});
         }},
        {"bound target becomes decision point",
         [](const PathNet& n) {
             return boxed(PathPointCmd{PathPointCmd::PathPointSetKind{n.target, PathPointKind::TargetPoint,
                                                                      PathPointKind::DecisionPoint}});
         }},
        {"same kind",
         [](const PathNet& n) {
             // Old and new kind are equal, so this checks that a change without effect still
             // yields an inverse that can be run and redone.
             return boxed(PathPointCmd{PathPointCmd::PathPointSetKind{n.dp2, PathPointKind::DecisionPoint,
                                                                      PathPointKind::DecisionPoint}});
         }},
        {"name", [](const PathNet& n) { return boxed(PathPointCmd{PathPointCmd::PathPointSetName{n.dp2, "", "Hall"}}); }},
        {"comment",
         [](const PathNet& n) { return boxed(PathPointCmd{PathPointCmd::PathPointSetComment{n.dp2, "", "Check"}}); }},
        {"destination",
         [](const PathNet& n) {
             return boxed(PathPointCmd{PathPointCmd::PathPointSetDestination{n.target, n.lift, n.stairs}});
         }},
        {"bind a destination on no level to a named point",
         [](const PathNet& n) {
             // The old value is empty because desk starts unbound. Undo has to give back the name
             // "Reception desk" and also take the destination off the ground level again.
             return boxed(PathPointCmd{PathPointCmd::PathPointSetDestination{n.desk, std::nullopt, n.cafe}});
         }},
        {"rebind a named point's destination",
         [](const PathNet& n) {
             // Unlike the "destination" case, the new destination has no level yet, so the
             // dictionary entry changes along with the binding.
             return boxed(PathPointCmd{PathPointCmd::PathPointSetDestination{n.target, n.lift, n.cafe}});
         }},
        {"unbind destination",
         [](const PathNet& n) {
             return boxed(PathPointCmd{PathPointCmd::PathPointSetDestination{n.target, n.lift, std::nullopt}});
         }},
        {"level",
         [](const PathNet& n) {
             // free_point has no segments, so the change of level involves no neighbouring point.
             return boxed(PathPointCmd{PathPointCmd::PathPointSetLevel{n.free_point, n.m.upper, n.m.ground}});
         }},
        {"route selection",
         [](const PathNet& n) {
             return boxed(PathPointCmd{PathPointCmd::PathPointSetOnlyKeepBestRoutePerTarget{n.dp, true, false}});
         }},
        {"aggregation guard",
         [](const PathNet& n) {
             return boxed(
                 PathPointCmd{PathPointCmd::PathPointSetFirstHopConsistencyAggregationGuard{n.dp, false, true}});
         }},
        {"label position",
         [](const PathNet& n) {
             // The old value is a vector while the new one is a named position, and the inverse is
             // again expressed as a named position. The round trip thus needs a starting vector
             // that some LabelPosition reproduces exactly, which the default has to be.
             return boxed(PathPointCmd{PathPointCmd::SetLabelPosition{
                 n.dp, lib_model::path::kDefaultPathPointLabelRayon, LabelPosition::SouthWest}});
         }},
        {"segment create",
         [](const PathNet& n) {
             // dp and target are linked only through dp2. A pair that is already joined would be
             // refused, so this case needs two points without a direct segment.
             return boxed(PathSegmentCmd{PathSegmentCmd::PathSegmentCreate{n.dp, n.target, std::nullopt}});
         }},
        {"segment create with id",
         [](const PathNet& n) {
             return boxed(PathSegmentCmd{PathSegmentCmd::PathSegmentCreate{n.dp, n.target, PathSegmentId::new_v4()}});
         }},
        {"segment delete",
         [](const PathNet& n) {
             // Without data the command deletes. Its inverse is the same command carrying the
             // removed segment and its end points, which makes it a restore.
             return boxed(PathSegmentCmd{PathSegmentCmd::PathSegmentDelete{n.dp_dp2, std::nullopt}});
         }},
        {"segment weight",
         [](const PathNet& n) {
             // Zero is the lowest weight the command accepts, as negative ones are refused.
             return boxed(PathSegmentCmd{PathSegmentCmd::PathSegmentSetWeight{n.dp_dp2, 2.5f, 0.0f}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own net, so no command sees what an earlier one left behind.
        PathNet net;
        const ModelHandle model(std::move(net.m.model));
        // The box returned by c.command(net) is a temporary that lives to the end of this full
        // expression, so the reference passed to run stays valid through execute, undo and redo.
        EXPECT_TRUE(undo_round_trip::run(*c.command(net), model, {.settings = kUser, .stored = stored}));
    }
}

}  // namespace path_command_round_trip_test
