// Path point and path segment commands: splitting a segment, descriptions, refused
// values, kind restores, announcements and the live batch.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "lib_model/bus/msg.hpp"
#include "lib_model/commands/command_object.hpp"
#include "lib_model/commands/composite.hpp"
#include "lib_model/commands/path_point.hpp"
#include "lib_model/commands/path_segment.hpp"
#include "lib_model/commands/signmsg_batch.hpp"
#include "lib_model/model/serialization.hpp"
#include "lib_model/testing/bus_listener.hpp"
#include "lib_utils/json.hpp"
#include "lib_model/testing/model_fixture.hpp"

namespace path_commands_test {

using namespace lib_model::commands;
using lib_geometry::LabelPosition;
using lib_model::PathPointId;
using lib_model::PathSegmentId;
using lib_model::commands::path_point::PathPointCmd;
using lib_model::commands::path_segment::PathSegmentCmd;
using lib_model::messenger::Msg;
using lib_model::path::PathPointKind;
using model_fixture::SmallModel;

namespace {

// Automatic updating off: edits only mark the sign messages outdated (the refresh
// policies and the regeneration job have tests of their own).
const UserSettings kUser{.auto_update_sign_msgs = false};

// Boxing sends the command through the CommandObject interface, so the result holds a description
// and a boxed inverse that can be executed in turn.
ExecuteResult run(const PathPointCmd& c, const ModelHandle& model) { return boxed(c)->execute(model, kUser); }
ExecuteResult run(const PathSegmentCmd& c, const ModelHandle& model) { return boxed(c)->execute(model, kUser); }

// This is the whole model as text, with nothing filtered out, so equal texts mean that a refused
// command left no trace in the stored form.
std::string stored(const ModelHandle& model) { return *lib_utils::json::to_text(*model.read()); }

// The name of the point or segment is taken from the last argument of the description; a
// description without arguments gives an empty string.
std::string name_of(const CommandDescription& d) { return d.arguments.empty() ? "" : d.arguments.back().second; }

// Two decision points (0,0) and (10,0) on the ground level joined by a segment of weight 2.5.
struct Line {
    // Tests move the model into a ModelHandle and afterwards use just the ids and the level keys
    // of this fixture.
    SmallModel m;
    PathPointId a, b;
    PathSegmentId ab;
    Line() {
        const auto ia = m.point({0, 0});
        const auto ib = m.point({10, 0});
        a = m.id_of(ia), b = m.id_of(ib);
        const auto e = m.join(ia, ib);
        (*m.model.pathsegment_mut(e))->weight = 2.5f;
        // The segment is 10 long and sits in slot 0 as the first one joined; the lengths and
        // labels expected below build on both.
        ab = (*m.model.pathsegment(e))->id;
        // With the outdated flag raised from the start, an edit that marks the messages outdated
        // leaves this field as it was.
        m.model.sign_msgs_state_dirty = true;
    }
};

// The start and the default direction describe the segment of Line, from (0, 0) to (10, 0). No id
// is given for the new point, so the command has to make one.
PathPointCmd split(const PathSegmentId& s, lib_geometry::Pos2 requested, lib_geometry::Vec2 direction = {10, 0}) {
    return PathPointCmd{PathPointCmd::PathPointCreateBySplittingPs{s, {0, 0}, direction, requested, std::nullopt}};
}

}  // namespace

TEST(PathPointSplit, PlacesTheProjectionAndUndoRestoresTheSegment) {
    Line line;
    const ModelHandle model(std::move(line.m.model));
    auto done = run(split(line.ab, {4, 3}), model);
    ASSERT_TRUE(done.has_value()) << done.error().message;
    EXPECT_EQ(done->description.label(), "Split path segment 0");

    PathPointId n;
    std::vector<PathSegmentId> halves;
    {
        // The surrounding block ends this read access before the inverse below writes to the
        // model.
        const auto project = model.read();
        EXPECT_FALSE(project->pathsegment_index_by_id(line.ab).has_value());
        // The id of the new point was generated inside the command, so the point is found by
        // passing over the two known ends.
        for (const auto& [index, p] : project->pathpoint_iter_for_level(line.m.ground)) {
            if (p->id == line.a || p->id == line.b) continue;
            n = p->id;
            EXPECT_EQ(p->pos2, (lib_geometry::Pos2{4, 0}));
            for (const auto& inc : project->paths.incident(index)) {
                const auto* s = *project->pathsegment(inc.edge);
                EXPECT_EQ(s->weight, 2.5f);
                // The half towards a runs from (0, 0) to (4, 0) and is 4 long; the other one keeps
                // the remaining 6. Both take over the full weight of 2.5, which is not divided
                // between them.
                EXPECT_EQ(s->length, inc.other == *project->pathpoint_index_by_id(line.a) ? 4.0f : 6.0f);
                halves.push_back(s->id);
            }
        }
    }
    // This also catches a split that added no point, since the loop would then have collected
    // nothing and n would be unset.
    ASSERT_EQ(halves.size(), 2u);

    auto undone = done->inverse->execute(model, kUser);
    ASSERT_TRUE(undone.has_value()) << undone.error().message;
    {
        const auto project = model.read();
        EXPECT_FALSE(project->pathpoint_by_id(n).has_value());
        // The original segment has to be found under its old id, with the full length of 10 and
        // not that of a half.
        const auto* s = *project->pathsegment(*project->pathsegment_index_by_id(line.ab));
        EXPECT_EQ(s->weight, 2.5f);
        EXPECT_EQ(s->length, 10.0f);
    }
    // Redo runs the inverse of the undo and not the split command again. A second split would
    // generate new ids, while later steps in a history may refer to n and the two halves, so those
    // same ids must return.
    ASSERT_TRUE(undone->inverse->execute(model, kUser).has_value());
    const auto project = model.read();
    EXPECT_TRUE(project->pathpoint_by_id(n).has_value());
    for (const auto& id : halves) EXPECT_TRUE(project->pathsegment_index_by_id(id).has_value());
    EXPECT_FALSE(project->pathsegment_index_by_id(line.ab).has_value());
}

TEST(PathPointSplit, RefusesPointsOutsideTheSegment) {
    Line line;
    const ModelHandle model(std::move(line.m.model));
    const std::string before = stored(model);
    // As fractions of the direction the first four requests are at 0, 1, -0.3 and 1.2. Both ends
    // are refused as well, because a split there would leave a half of length zero. The last entry
    // has a zero direction, for which no fraction can be computed.
    for (const auto& [requested, direction] : std::vector<std::pair<lib_geometry::Pos2, lib_geometry::Vec2>>{
             {{0, 5}, {10, 0}}, {{10, -1}, {10, 0}}, {{-3, 0}, {10, 0}}, {{12, 0}, {10, 0}}, {{5, 0}, {0, 0}}}) {
        auto done = run(split(line.ab, requested, direction), model);
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error().message, "The point is outside of the path segment");
    }
    // One comparison after the loop covers all five refusals, since nothing in between could undo
    // a change.
    EXPECT_EQ(stored(model), before);
}

TEST(PathCommands, DescriptionsNameThePointOrSegment) {
    // Numbers are padded to two digits and longer ones are kept whole; without an index the name
    // is a question mark.
    EXPECT_EQ(name_of(path_point::pathpoint_description("history-move-pathpoint", 3)), "P03");
    EXPECT_EQ(name_of(path_point::pathpoint_description("history-move-pathpoint", 104)), "P104");
    EXPECT_EQ(name_of(path_point::pathpoint_description("history-move-pathpoint", std::nullopt)), "?");

    Line line;
    const ModelHandle model(std::move(line.m.model));
    auto deleted = run(PathPointCmd{PathPointCmd::PathPointDelete{line.b, std::nullopt}}, model);
    ASSERT_TRUE(deleted.has_value());
    EXPECT_EQ(deleted->description.label(), "Delete pathpoint P01");
    auto restored = deleted->inverse->execute(model, kUser);
    ASSERT_TRUE(restored.has_value());
    // The point is not in the model when its restore starts, so there is no index to name it by,
    // although the inverse knows its id.
    EXPECT_EQ(restored->description.label(), "Delete pathpoint ?");

    // This step relies on the restore above having brought the segment back with its point: it is
    // found by its old id and is in slot 0 again.
    auto segment = run(PathSegmentCmd{PathSegmentCmd::PathSegmentDelete{line.ab, std::nullopt}}, model);
    ASSERT_TRUE(segment.has_value());
    EXPECT_EQ(segment->description.label(), "Delete path segment 0");
    auto back = segment->inverse->execute(model, kUser);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->description.label(), "Delete path segment ?");
}

// Route search adds weights up: a weight that is not finite or negative never reaches
// the model, by a weight edit or by a restore.
TEST(PathSegmentCommands, RefusesWeightsRouteSearchCannotUse) {
    Line line;
    const ModelHandle model(std::move(line.m.model));
    const std::string before = stored(model);
    // NaN needs a check of its own, because every ordering comparison with it is false and a plain
    // test for negative values would let it through.
    for (const float weight : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1.0f}) {
        EXPECT_FALSE(run(PathSegmentCmd{PathSegmentCmd::PathSegmentSetWeight{line.ab, 2.5f, weight}}, model).has_value());
    }
    EXPECT_EQ(stored(model), before);

    // The segment is really deleted first, so the restore below cannot be refused merely because
    // the segment is still there.
    auto deleted = run(PathSegmentCmd{PathSegmentCmd::PathSegmentDelete{line.ab, std::nullopt}}, model);
    ASSERT_TRUE(deleted.has_value());
    lib_model::path::PathSegment bad{line.ab, 10.0f, std::numeric_limits<float>::quiet_NaN(), 0};
    // A delete command that carries data restores the segment in it, so this is the undo path with
    // a weight of NaN. It must apply the same check as the weight edit.
    EXPECT_FALSE(run(PathSegmentCmd{PathSegmentCmd::PathSegmentDelete{line.ab, PathSegmentCmd::DeleteData{
                                                                                    bad, line.a, line.b}}},
                     model)
                     .has_value());
    EXPECT_FALSE(model.read()->pathsegment_index_by_id(line.ab).has_value());

    // Creating the segment succeeds, which also shows that the refused restore did not leave the
    // two points joined. The second attempt fails because a pair of points takes one segment at
    // most.
    const auto joined = run(PathSegmentCmd{PathSegmentCmd::PathSegmentCreate{line.a, line.b, std::nullopt}}, model);
    ASSERT_TRUE(joined.has_value());
    auto twice = run(PathSegmentCmd{PathSegmentCmd::PathSegmentCreate{line.a, line.b, std::nullopt}}, model);
    ASSERT_FALSE(twice.has_value());
    EXPECT_EQ(twice.error().message, "Error adding path segment");
}

// The restore of a kind change keeps the point's live graph index and, when the point
// stands elsewhere by then, brings its segments' lengths along.
TEST(PathPointKind, RestoreKeepsTheIndexAndRecomputesLengths) {
    Line line;
    const ModelHandle model(std::move(line.m.model));
    auto done = run(PathPointCmd{PathPointCmd::PathPointSetKind{line.b, PathPointKind::DecisionPoint,
                                                                PathPointKind::PathPoint}},
                    model);
    ASSERT_TRUE(done.has_value());
    {
        // The point is moved on the model directly, without a command, so the restore data in the
        // inverse still holds the position (10, 0).
        const auto project = model.write();
        const auto index = *project->pathpoint_index_by_id(line.b);
        ASSERT_TRUE(project->move_pathpoint(index, {20, 0}).has_value());
    }
    ASSERT_TRUE(done->inverse->execute(model, kUser).has_value());
    // The point is copied out so that it can be checked, and reused for the mismatching data
    // below, after the read access has ended.
    lib_model::path::PathPoint restored;
    {
        const auto project = model.read();
        const auto index = *project->pathpoint_index_by_id(line.b);
        restored = **project->pathpoint(index);
        EXPECT_EQ(restored.idx, index.value());
        // The restored position puts the point 10 away from a. A length left over from the
        // position (20, 0) would be 20.
        EXPECT_EQ((*project->pathsegment(*project->pathsegment_index_by_id(line.ab)))->length, 10.0f);
    }
    EXPECT_EQ(restored.kind, PathPointKind::DecisionPoint);
    EXPECT_EQ(restored.pos2, (lib_geometry::Pos2{10, 0}));

    // The data describes point a while the command targets b. Applying it would overwrite one
    // point with the state of another, so the command has to refuse it.
    lib_model::commands::path_point::PathPointKindRestoreData other{restored, {}};
    other.pathpoint.id = line.a;
    EXPECT_EQ(path_point::execute(PathPointCmd{PathPointCmd::PathPointRestoreKindState{line.b, other}}, model, kUser)
                  .error()
                  .message,
              "PathPoint kind restore data does not match target pathpoint");
}

TEST(PathPointCommands, LabelPositionInverseAndMissingPoints) {
    Line line;
    const ModelHandle model(std::move(line.m.model));
    // The previous direction is passed in by the caller, and the inverse is derived from that
    // value and not from the label stored in the model. This is why the second call works although
    // the first has already set the label to North.
    const auto inverse_of = [&](lib_geometry::Vec2 previous) {
        auto done = path_point::execute(
            PathPointCmd{PathPointCmd::SetLabelPosition{line.a, previous, LabelPosition::North}}, model, kUser);
        // The cast is valid because the inverse of a path point command is boxed as the same
        // command type. std::get throws if the inverse holds another kind of command.
        return std::get<PathPointCmd::SetLabelPosition>(
                   static_cast<const CommandObject<PathPointCmd>&>(*done->inverse).command().kind)
            .after;
    };
    // An arbitrary vector has to be turned into one of the named positions, while the direction of
    // a named position must map back to that same position.
    EXPECT_EQ(inverse_of({0.3f, 0.9f}), LabelPosition::NorthEast);
    EXPECT_EQ(inverse_of(lib_geometry::label_direction(LabelPosition::SouthEast)), LabelPosition::SouthEast);

    const auto missing = PathPointId::new_v4();
    EXPECT_EQ(run(PathPointCmd{PathPointCmd::PathPointSetName{missing, "", "X"}}, model).error().message,
              fmt::format("PathPoint with id {:?} not found", missing));
}

TEST(PathPointCommands, AnnouncementsAndTheirDeferralInABatch) {
    Line line;
    auto& dict = line.m.model.destination_dictionary_mut();
    lib_model::dest_dict::model::Destination lift;
    lift.msg = {lib_model::dest_dict::model::MessageAtomMode::Text, "Lift", std::nullopt};
    const auto destination = dict.insert_destination(lift);
    const auto target = line.m.id_of(line.m.point({5, 5}, PathPointKind::TargetPoint));
    // The listener is attached before the model moves into the handle and has to go on receiving
    // messages afterwards.
    model_fixture::Listener listener(line.m.model);
    const ModelHandle model(std::move(line.m.model));

    ASSERT_TRUE(run(PathPointCmd{PathPointCmd::PathPointSetName{line.a, "", "Hall"}}, model).has_value());
    // While the batch is open, the change to the dictionary is recorded as a flag, and its message
    // goes out when the batch is finished. The binding changes the dictionary because the
    // destination has no level yet and takes over that of the target.
    open_signmsg_batch(model);
    ASSERT_TRUE(
        run(PathPointCmd{PathPointCmd::PathPointSetDestination{target, std::nullopt, destination}}, model).has_value());
    EXPECT_TRUE(model.read()->signmsg_batch.read()->dictionary_changed);
    ASSERT_TRUE(finish_signmsg_batch(model, kUser).has_value());
    ASSERT_TRUE(run(PathPointCmd{PathPointCmd::PathPointDelete{target, std::nullopt}}, model).has_value());
    // The messages are compared in order, so the name update sent before the batch has to come
    // first, and the deferred ones before those of the deletion.
    const auto got = listener.take(5);
    EXPECT_EQ(got, (std::vector<Msg>{Msg{Msg::PathPointNameUpdated{line.a}}, Msg{Msg::DestinationDictionaryChanged{}},
                                     Msg{Msg::SignMsgTextSourceUpdated{}}, Msg{Msg::SignMsgTextSourceUpdated{}},
                                     Msg{Msg::DestinationDictionaryChanged{}}}));
}

TEST(PathSegmentCommands, LiveBatchMarksTheModelModified) {
    Line line;
    const ModelHandle model(std::move(line.m.model));
    // This entry point bypasses run() and the box, so the test checks that the model is marked
    // modified on this path too. The inverse comes back as a plain command, and its data must be
    // filled in, as without it the inverse would be another deletion.
    auto done = PathSegmentCmd::execute_in_live_batch(
        PathSegmentCmd{PathSegmentCmd::PathSegmentDelete{line.ab, std::nullopt}}, model, kUser);
    ASSERT_TRUE(done.has_value());
    EXPECT_TRUE(model.read()->model_dirty);
    EXPECT_TRUE(done->inverse.get_if<PathSegmentCmd::PathSegmentDelete>()->data.has_value());
}

}  // namespace path_commands_test
