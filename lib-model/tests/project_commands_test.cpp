// The project-wide model commands' own rules: what a destination drop captures and
// refuses, the selection layout's no-op moves and refreshes, drops inside a live batch,
// the message display command's staleness checks, and the signing-distance defaults.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib_model/bus/msg.hpp"
#include "lib_model/commands/command_object.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/commands/multi.hpp"
#include "lib_model/commands/project_message_order.hpp"
#include "lib_model/commands/dest_dict.hpp"
#include "lib_model/testing/bus_listener.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "stored_without_automatic.hpp"

namespace project_commands_test {

using namespace lib_model::commands;
using lib_model::DestinationGroupId;
using lib_model::DestinationId;
using lib_model::PathPointId;
using lib_model::SignKey;
using lib_model::commands::model::ModelCmd;
using lib_model::commands::model::SigningDistanceSelection;
using lib_model::dest_dict::model::Destination;
using lib_model::dest_dict::model::DestinationGroup;
using lib_model::dest_dict::model::MessageAtom;
using lib_model::dest_dict::model::MessageAtomMode;
using lib_model::message_sorting::MessageOrderIdentity;
using lib_model::messenger::Msg;
using lib_model::model::Model;
using lib_model::path::PathPointKind;
using lib_model::text_render::UniversalFallbackFont;
using model_fixture::Listener;
using model_fixture::SmallModel;

namespace {

// Automatic updating off: edits mark the messages outdated, no regeneration runs.
const UserSettings kUser{.auto_update_sign_msgs = false};

// Builds a destination whose message is plain text. Only level_key is set when a level is given;
// level_code stays untouched, so a code seen later was filled in by the model.
Destination named(std::string name, std::optional<lib_model::LevelKey> level = std::nullopt) {
    Destination d;
    d.msg = MessageAtom{MessageAtomMode::Text, std::move(name), std::nullopt};
    d.level_key = level;
    return d;
}

// A decision point with a sign, two target points on the ground level (the first bound
// to "Lift"), one on the upper level; "Cafe" has no level, "Roof" is on the upper level.
struct Plan {
    // Tests move m.model into a ModelHandle and must not use it afterwards. The ids and keys below
    // are plain members beside it and stay usable.
    SmallModel m;
    PathPointId dp, a, b, upper_point;
    SignKey sign;
    DestinationId lift, cafe, roof;

    // Builds the plan in the order the ids need: points first, then the sign on the decision
    // point, then the destinations, and last the binding of "Lift" to point a. Unless noted
    // otherwise, points land on the ground level, while upper_point is given the upper level
    // explicitly.
    Plan() {
        const auto d = m.point({0, 0});
        dp = m.id_of(d);
        a = m.id_of(m.point({10, 0}, PathPointKind::TargetPoint));
        b = m.id_of(m.point({0, 10}, PathPointKind::TargetPoint));
        upper_point = m.id_of(m.point({5, 5}, PathPointKind::TargetPoint, &m.upper));
        sign = m.sign(d, m.single);
        auto& dict = m.model.destination_dictionary_mut();
        lift = dict.insert_destination(named("Lift"));
        cafe = dict.insert_destination(named("Cafe"));
        roof = dict.insert_destination(named("Roof", m.upper));
        EXPECT_TRUE(m.model.set_pathpoint_destination_id(a, lift).has_value());
        // The setup edits may have marked the messages outdated. Clearing the flag here means a
        // later true value comes from the command under test, which the checks for "no refresh"
        // rely on.
        m.model.sign_msgs_state_dirty = false;
    }
};

// Executes the command as a single step of its own, outside a live batch, with automatic updating
// off. On success the result carries the inverse and the description that the tests examine.
ExecuteResult run(const ModelCmd& command, const ModelHandle& model) { return boxed(command)->execute(model, kUser); }

// Turns a result into one comparable text. A command that succeeds unexpectedly shows up as "ok"
// in the failed comparison instead of needing a separate check.
std::string error_of(const ExecuteResult& done) { return done ? "ok" : done.error().message; }

// Everything the model announced until now (a marker the model never sends closes the
// list).
std::vector<Msg> announced(Listener& listener, const ModelHandle& model) {
    // The listener has to exist before the announcements of interest. Each call also uses up what
    // it read, so a second call reports only what came after the first.
    const Msg marker{Msg::FinishModelCommandBatch{}};
    model.read()->messenger.announce(marker);
    std::vector<Msg> got;
    // Messages are taken one at a time until the marker is the last one read. An empty take ends
    // the loop too, so a marker that does not arrive cannot make the test hang here.
    while (got.empty() || got.back() != marker) {
        std::vector<Msg> more = listener.take(1);
        if (more.empty()) break;
        got.insert(got.end(), more.begin(), more.end());
    }
    // Drops the marker from the result. The guard is needed because pop_back on an empty vector is
    // undefined.
    if (!got.empty()) got.pop_back();
    return got;
}

}  // namespace

TEST(DestinationDrop, CapturesWhatItsUndoNeeds) {
    // The steps of this test build on each other: each drop starts from the bindings the step
    // before left behind.
    Plan p;
    const ModelHandle model(std::move(p.m.model));
    using Restore = ModelCmd::RestoreDestinationDrop;

    // Onto the target that already holds it: no previous target, its own destination.
    ExecuteResult same = run(ModelCmd{ModelCmd::DestinationDropOntoTarget{p.lift, p.a}}, model);
    ASSERT_TRUE(same) << same.error().message;
    // The second to fourth values are the target the destination came from, the target it was
    // dropped on and what that target held before. Here they are none, a and "Lift", because the
    // drop puts "Lift" back where it already was.
    Restore expected{p.lift, std::nullopt, p.a, p.lift, p.m.ground, "L0", std::nullopt, std::nullopt};
    // The inverse is a boxed command, so it is compared through its debug text. That covers all
    // its fields at once, including the ones that should be empty.
    EXPECT_EQ(same->inverse->debug_text(), debug_text(ModelCmd{expected}));
    EXPECT_EQ(same->description.label(), "Drop destination on target");

    // From A to B: A is free again, B holds it; undo binds A again.
    ExecuteResult moved = run(ModelCmd{ModelCmd::DestinationDropOntoTarget{p.lift, p.b}}, model);
    ASSERT_TRUE(moved);
    // The same slots after a real move: a is now the previous target, and b held nothing before.
    expected = Restore{p.lift, p.a, p.b, std::nullopt, p.m.ground, "L0", std::nullopt, std::nullopt};
    EXPECT_EQ(moved->inverse->debug_text(), debug_text(ModelCmd{expected}));
    EXPECT_EQ((*model.read()->pathpoint_by_id(p.a))->destination_id, std::nullopt);
    EXPECT_EQ((*model.read()->pathpoint_by_id(p.b))->destination_id, p.lift);
    // The inverse is itself a command whose result has an inverse, so undo and redo run through
    // the same execute call.
    ExecuteResult undone = moved->inverse->execute(model, kUser);
    ASSERT_TRUE(undone);
    EXPECT_EQ((*model.read()->pathpoint_by_id(p.a))->destination_id, p.lift);
    EXPECT_EQ((*model.read()->pathpoint_by_id(p.b))->destination_id, std::nullopt);
    // Undoing a restore gives back the plain drop, not another restore, so redo repeats the user's
    // step from a to b.
    EXPECT_EQ(undone->inverse->debug_text(), debug_text(ModelCmd{ModelCmd::DestinationDropOntoTarget{p.lift, p.b}}));

    // A destination without a level takes the target's; undo clears it again.
    ExecuteResult cafe = run(ModelCmd{ModelCmd::DestinationDropOntoTarget{p.cafe, p.upper_point}}, model);
    ASSERT_TRUE(cafe);
    // "Cafe" was inserted with neither key nor code. The code "L1" therefore comes from the upper
    // level of the target it was dropped on.
    EXPECT_EQ(model.read()->destination_dictionary.destinations.at(p.cafe).level_code, "L1");
    ASSERT_TRUE(cafe->inverse->execute(model, kUser));
    // Key and code are stored separately, so the undo has to clear both. Clearing just one would
    // leave half a level on the destination.
    EXPECT_EQ(model.read()->destination_dictionary.destinations.at(p.cafe).level_key, std::nullopt);
    EXPECT_EQ(model.read()->destination_dictionary.destinations.at(p.cafe).level_code, std::nullopt);
}

TEST(DestinationDrop, ARefusedDropChangesNothing) {
    Plan p;
    // Several cases can share this id because a refused drop must not use it up.
    const PathPointId fresh = PathPointId::new_v4();
    const lib_model::LevelKey gone = lib_model::LevelKey::new_v4();
    struct Case {
        ModelCmd command;
        std::string error;
    };
    const DestinationId unknown = DestinationId::new_v4();
    // Each case breaks one rule: a destination that does not exist, a point that is no target, a
    // level that differs, an id already taken or a level that does not exist. The two kinds of
    // drop word their level error slightly differently, so both texts are pinned. The commands
    // hold ids and are built before the model moves into its handle.
    const Case cases[] = {
        {{ModelCmd::DestinationDropOntoTarget{unknown, p.a}},
         fmt::format("Destination {} not found", unknown.uuid().to_string())},
        {{ModelCmd::DestinationDropOntoTarget{p.cafe, p.dp}}, "Destination drops can only target target points"},
        {{ModelCmd::DestinationDropOntoTarget{p.roof, p.b}}, "Destination level must match target point level"},
        {{ModelCmd::DestinationDropCreateTarget{unknown, p.m.ground, {1, 1}, fresh}},
         fmt::format("Destination {} not found", unknown.uuid().to_string())},
        {{ModelCmd::DestinationDropCreateTarget{p.roof, p.m.ground, {1, 1}, fresh}},
         "Destination level must match the target point level"},
        {{ModelCmd::DestinationDropCreateTarget{p.cafe, p.m.ground, {1, 1}, p.b}},
         fmt::format("Target point {} already exists", p.b.uuid().to_string())},
        {{ModelCmd::DestinationDropCreateTarget{p.cafe, gone, {1, 1}, fresh}},
         fmt::format("Level {} not found", gone.uuid())},
    };
    const ModelHandle model(std::move(p.m.model));
    Listener listener(*model.write());
    // One snapshot serves all the cases. A change that slips through in one case would therefore
    // fail its own comparison and the later ones too.
    const std::string original = stored_without_automatic(model);
    for (const Case& c : cases) {
        SCOPED_TRACE(debug_text(c.command));
        EXPECT_EQ(error_of(run(c.command, model)), c.error);
        EXPECT_EQ(stored_without_automatic(model), original);
        // The same refused command runs again inside a live batch, where effects are collected
        // rather than paid at once. A refusal must not leave anything owed for the close to pay.
        ModelCmd::begin_live_batch(model);
        auto in_batch = ModelCmd::execute_in_live_batch(c.command, model, kUser);
        EXPECT_FALSE(in_batch.has_value());
        // The batch is still open after the refusal and has to be closed before the next case
        // begins its own.
        ASSERT_TRUE(ModelCmd::finish_live_batch(model, kUser));
        EXPECT_EQ(stored_without_automatic(model), original);
    }
    // Checked after all fourteen attempts, seven cases run both alone and in a batch. The stored
    // text alone would not show a stray dirty mark or announcement.
    EXPECT_FALSE(model.read()->model_dirty);
    EXPECT_FALSE(model.read()->sign_msgs_state_dirty);
    EXPECT_EQ(announced(listener, model), std::vector<Msg>{});
}

TEST(DestinationDrop, UndoOfACreatedTargetTakesWhatJoinedItAndRedoMakesItAgain) {
    Plan p;
    // The caller chooses the id of the new point. Because it is part of the command, the redo can
    // recreate the point under the same id, and other steps that refer to it still find it.
    const PathPointId created = PathPointId::new_v4();
    const ModelHandle model(std::move(p.m.model));
    ExecuteResult done = run(ModelCmd{ModelCmd::DestinationDropCreateTarget{p.cafe, p.m.ground, {20, 5}, created}}, model);
    ASSERT_TRUE(done) << done.error().message;
    {
        // Write access is needed to add the segment below. The block ends it before the inverse
        // runs, since that command works on the same model handle.
        const auto project = model.write();
        const auto point = *project->pathpoint_by_id(created);
        EXPECT_EQ(point->kind, PathPointKind::TargetPoint);
        EXPECT_EQ(point->destination_id, p.cafe);
        EXPECT_EQ(point->label_rayon, lib_model::path::kDefaultPathPointLabelRayon);
        // Joined to the plan after the drop.
        ASSERT_TRUE(project->add_pathsegment(*project->pathpoint_index_by_id(p.dp),
                                             *project->pathpoint_index_by_id(created)));
    }
    // The segment was not part of the drop, so the inverse cannot have captured it. It has to look
    // at what is attached to the point at the time of the undo.
    ExecuteResult undone = done->inverse->execute(model, kUser);
    ASSERT_TRUE(undone) << undone.error().message;
    {
        const auto project = model.read();
        EXPECT_FALSE(project->pathpoint_index_by_id(created).has_value());
        // The edge and its entry in the id map must go together. An entry left behind would name a
        // segment that no longer exists.
        EXPECT_EQ(project->paths.edge_count(), 0u);
        EXPECT_TRUE(project->pathsegment_id_map.empty());
    }
    // The redo has only the command's own data to work from, so position and destination are
    // checked against the original drop.
    ASSERT_TRUE(undone->inverse->execute(model, kUser));
    const auto point = *model.read()->pathpoint_by_id(created);
    EXPECT_EQ(point->pos2, (lib_geometry::Pos2{20, 5}));
    EXPECT_EQ(point->destination_id, p.cafe);
}

// Ten drops in one live batch: nothing is announced while it is open; its close refreshes
// the messages once and announces the dictionary change once.
TEST(DestinationDrop, TenDropsInOneLiveBatchPayOnce) {
    Plan p;
    std::vector<DestinationId> dropped;
    // The destinations are inserted before the model moves into its handle and before the listener
    // exists, so their insertion does not appear among the messages counted below.
    for (int i = 0; i < 10; ++i) {
        dropped.push_back(p.m.model.destination_dictionary_mut().insert_destination(named(fmt::format("Room {}", i))));
    }
    const ModelHandle model(std::move(p.m.model));
    Listener listener(*model.write());
    ModelCmd::begin_live_batch(model);
    std::vector<ModelCmd> inverses;
    for (int i = 0; i < 10; ++i) {
        // Each drop has its own destination, its own new point id and its own place, from (0, 30)
        // to (9, 30). No drop can collide with an earlier one.
        const ModelCmd drop{ModelCmd::DestinationDropCreateTarget{dropped[i], p.m.ground,
                                                                  {static_cast<float>(i), 30.0f}, PathPointId::new_v4()}};
        auto done = ModelCmd::execute_in_live_batch(drop, model, kUser);
        ASSERT_TRUE(done) << done.error().message;
        // A drop inside a batch describes itself just as it would alone, so the history text does
        // not depend on how it was run.
        EXPECT_EQ(done->description, ModelCmd::description(drop));
        inverses.push_back(std::move(done->inverse));
    }
    // The model counts as changed at once. Only the message refresh and the dictionary
    // announcement wait for the close, and the two flags below record them as owed.
    EXPECT_TRUE(model.read()->model_dirty);
    {
        // Copies the state, so the checks do not hold on to the model while they run.
        const auto owed = *model.read()->signmsg_batch.read();
        EXPECT_TRUE(owed.refresh_needed);
        EXPECT_TRUE(owed.dictionary_changed);
    }
    // Reading here also empties the listener, so the list after the close contains only what the
    // close itself sent.
    EXPECT_EQ(announced(listener, model), std::vector<Msg>{});
    ASSERT_TRUE(ModelCmd::finish_live_batch(model, kUser));
    // With automatic updating off, the refresh at the close consists of marking the messages
    // outdated.
    EXPECT_TRUE(model.read()->sign_msgs_state_dirty);
    // The whole list is compared, so ten drops must yield exactly one message of each kind, the
    // dictionary change first.
    EXPECT_EQ(announced(listener, model),
              (std::vector<Msg>{Msg{Msg::DestinationDictionaryChanged{}}, Msg{Msg::SignMsgTextSourceUpdated{}}}));

    // The collected inverses as one step take every drop back.
    std::vector<CompositeItem> items;
    // The inverses go in the order of the drops, not reversed. That works here because each one
    // touches only its own destination and point.
    for (ModelCmd& inverse : inverses) items.push_back(CompositeItem{std::move(inverse)});
    const ModelCmd undo{ModelCmd::SelectionBatch{CommandDescription::plain("history-drop-target-destinations"),
                                                 lib_utils::Box(std::move(items))}};
    ASSERT_TRUE(run(undo, model));
    // The four points of the plan remain, one decision point and three targets, out of fourteen
    // before the undo.
    EXPECT_EQ(model.read()->paths.node_count(), 4u);
}

TEST(SelectionLayout, MovesAndRefreshesOnlyWhatItMust) {
    Plan p;
    const ModelHandle model(std::move(p.m.model));
    Listener listener(*model.write());
    // Taken before the first command, so the idle batch can be compared with the untouched plan.
    const std::string original = stored_without_automatic(model);
    const auto description = CommandDescription::plain("history-move-selection");

    // Every move stays where it is: nothing changes, nothing is announced.
    const ModelCmd still{ModelCmd::SelectionLayoutBatch{description, {{p.dp, {0, 0}, {0, 0}}}, {{p.sign, {0, 0}, {0, 0}}}}};
    // Each entry holds an id, the old position and the new one, with path points in the first list
    // and signs in the second. Here old and new are equal in both lists.
    ExecuteResult nothing = run(still, model);
    ASSERT_TRUE(nothing);
    EXPECT_EQ(stored_without_automatic(model), original);
    EXPECT_FALSE(model.read()->sign_msgs_state_dirty);
    EXPECT_EQ(announced(listener, model), std::vector<Msg>{});
    // A batch that moves nothing still succeeds and returns the description it was given, so the
    // caller need not treat it as a special case.
    EXPECT_EQ(nothing->description, description);

    // Signs alone: moved, no refresh. The inverse swaps every move, also the idle ones.
    const ModelCmd signs_only{
        ModelCmd::SelectionLayoutBatch{description, {{p.b, {0, 10}, {0, 10}}}, {{p.sign, {0, 0}, {2, 3}}}}};
    ExecuteResult moved = run(signs_only, model);
    ASSERT_TRUE(moved);
    EXPECT_EQ(model.read()->signs.get(p.sign)->pos2, (lib_geometry::Pos2{2, 3}));
    // The batch does contain a path point, but with equal positions. Whether a refresh is due
    // depends on points that really move, not on the list being filled.
    EXPECT_FALSE(model.read()->sign_msgs_state_dirty);
    // The sign's entry (0, 0) to (2, 3) comes back as (2, 3) to (0, 0). The idle entry of b looks
    // the same either way round but must still be present.
    EXPECT_EQ(moved->inverse->debug_text(),
              debug_text(ModelCmd{ModelCmd::SelectionLayoutBatch{
                  description, {{p.b, {0, 10}, {0, 10}}}, {{p.sign, {2, 3}, {0, 0}}}}}));

    // A path point: moved, segment lengths follow, one refresh.
    ExecuteResult point = run(ModelCmd{ModelCmd::SelectionLayoutBatch{description, {{p.b, {0, 10}, {0, 12}}}, {}}}, model);
    ASSERT_TRUE(point);
    EXPECT_EQ((*model.read()->pathpoint_by_id(p.b))->pos2, (lib_geometry::Pos2{0, 12}));
    // This is the first step in the test that changes a path point's position, and so the first to
    // mark the messages outdated.
    EXPECT_TRUE(model.read()->sign_msgs_state_dirty);

    // A sign that is gone fails after the point moves before it.
    const ModelCmd missing{ModelCmd::SelectionLayoutBatch{
        description, {{p.b, {0, 12}, {0, 14}}}, {{SignKey::new_v4(), {0, 0}, {1, 1}}}}};
    // The old position (0, 12) is where the step before left b, so the point entry is valid and
    // the unknown sign is the only reason to fail.
    EXPECT_EQ(error_of(run(missing, model)), "Sign not found");
}

TEST(MessageSorting, BuiltOnlyForAChangeAndRefusedWhenStale) {
    Plan p;
    // The first half works on the model directly, since building the command needs no handle. Once
    // m has been moved into one further down, it must not be used any more.
    Model& m = p.m.model;
    const auto sort = m.message_sort_spec;
    const auto directions = m.direction_presentation_spec;
    const auto locale = m.project_locale;
    const auto fonts = m.universal_font_order;
    // Sort rules, directions and locale are passed exactly as the model has them. Only the font
    // order and the reset request vary, so they alone decide whether a command is built.
    auto build = [&](const std::vector<UniversalFallbackFont>& order, bool reset) {
        return ModelCmd::update_message_sorting(m, sort, directions, locale, order, reset);
    };
    EXPECT_EQ(build(fonts, false).error().message, "Project message display is unchanged");
    EXPECT_EQ(build(fonts, true).error().message, "Project message display is unchanged");  // no manual order

    // A font given twice is normalised; the normalised current order is no change.
    std::vector<UniversalFallbackFont> repeated = fonts;
    // Calling front on an empty vector is undefined. With an empty font order the check below
    // simply repeats the first one.
    if (!fonts.empty()) repeated.push_back(fonts.front());
    EXPECT_EQ(build(repeated, false).error().message, "Project message display is unchanged");

    // With a reset asked for and one sign holding a manual order: only that sign.
    m.signs.get_mut(p.sign)->face_mut(0)->manual_message_order =
        std::vector{MessageOrderIdentity::id_auto(p.a), MessageOrderIdentity::id_auto(p.b)};
    auto reset = build(fonts, true);
    ASSERT_TRUE(reset) << reset.error().message;
    const auto& change = *reset->get_if<ModelCmd::UpdateMessageSorting>();
    // The settings themselves are the same on both sides. The manual order on the sign is what
    // makes this a change at all.
    EXPECT_EQ(change.after, change.before);
    ASSERT_EQ(change.before_message_order.size(), 1u);
    EXPECT_EQ(change.before_message_order[0].sign, p.sign);
    // The entry after the change still names the sign's face but with its manual order cleared.
    // The entry before it keeps the old order for the undo.
    EXPECT_EQ(change.after_message_order[0], change.before_message_order[0].cleared());

    // Stale: the sort rules changed since the command was built.
    const ModelHandle model(std::move(m));
    // Attached before the rules are swapped, so the empty list at the end covers the swap and both
    // refused commands.
    Listener listener(*model.write());
    {
        const auto project = model.write();
        // Changes the model behind the command's back. The command still carries the old rules as
        // its expected state, which no longer matches.
        std::swap(project->message_sort_spec.rules[0], project->message_sort_spec.rules[1]);
    }
    // Taken after the swap, so the swap itself does not count as a difference caused by the
    // refused commands.
    const std::string before = stored_without_automatic(model);
    EXPECT_EQ(error_of(run(*reset, model)), "Project message display changed before command execution");
    ModelCmd::UpdateMessageSorting stale_fonts;
    // Both sides are set to the model's current settings, so the check on the sort rules passes
    // and only the font order can be the reason for refusal.
    stale_fonts.before = stale_fonts.after = lib_model::commands::model::project_message_sorting(*model.read());
    stale_fonts.before_font_order = {UniversalFallbackFont::TC};
    EXPECT_EQ(error_of(run(ModelCmd{stale_fonts}, model)), "Universal font order changed before command execution");
    EXPECT_EQ(stored_without_automatic(model), before);
    EXPECT_EQ(announced(listener, model), std::vector<Msg>{});
}

TEST(SigningDistanceDefaults, UpdatesTheEntriesTheSelectionReaches) {
    SmallModel m;
    auto& dict = m.model.destination_dictionary_mut();
    // Adds a signing distance to a named destination; an empty value means the destination has
    // none of its own.
    auto with_distance = [](std::string name, std::optional<float> distance) {
        Destination d = named(std::move(name));
        d.signing_distance_m = distance;
        return d;
    };
    // 5.04 counts as the default 5 when only matching entries are selected, while 5.2 below does
    // not. The two values lie on either side of that tolerance.
    const DestinationId near_five = dict.insert_destination(with_distance("A", 5.04f));
    const DestinationId other = dict.insert_destination(with_distance("B", 5.2f));
    const DestinationId none = dict.insert_destination(with_distance("C", std::nullopt));
    DestinationGroup group;
    group.msg = MessageAtom{MessageAtomMode::Text, "G", std::nullopt};
    group.signing_distance_m = 5.0f;
    const DestinationGroupId g = dict.insert_group(group);

    using Change = ModelCmd::SigningDistanceDefaults;
    using S = SigningDistanceSelection;
    // The new distance of A, B, C and the group, "-" for an entry left alone.
    struct Case {
        std::string name;
        Change change;
        std::vector<std::string> result;  // empty: nothing to do
    };
    // The values of a change are: default on before, on after, include destinations, include
    // groups, old distance, new distance and selection. From 5 to 6 with Matching, A and the group
    // follow, B differs too much and C has no distance. Switching on with All fills only C, as the
    // others already have a distance. With Enabled, C is not reached, so nothing is left to do.
    const std::vector<Case> cases = {
        {"matching 5 -> 6", {true, true, true, true, 5.0f, 6.0f, S::Matching}, {"6", "-", "-", "6"}},
        {"switched off, all", {true, false, true, true, 5.0f, 5.0f, S::All}, {"none", "none", "-", "none"}},
        {"switched on, all", {false, true, true, true, 5.0f, 5.0f, S::All}, {"-", "-", "5", "-"}},
        {"switched on, enabled", {false, true, true, true, 5.0f, 5.0f, S::Enabled}, {}},
        {"nothing changed", {true, true, true, true, 5.0f, 5.0f, S::All}, {}},
        {"enabled 5 -> 7, destinations only", {true, true, true, false, 5.0f, 7.0f, S::Enabled}, {"7", "7", "-", "-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The call only builds a batch and the test never executes it, so every case starts from
        // the same four entries.
        const auto batch = ModelCmd::apply_signing_distance_defaults(m.model, c.change);
        if (c.result.empty()) {
            // No work is reported as no batch at all, not as an empty one, so no history step
            // arises that does nothing.
            EXPECT_FALSE(batch.has_value());
            continue;
        }
        ASSERT_TRUE(batch.has_value());
        const auto& items = *batch->second.get_if<ModelCmd::DestinationDictionaryBatch>()->commands;
        // The number returned beside the command must agree with the updates it really contains.
        EXPECT_EQ(batch->first, items.size());
        // One slot each for A, B, C and the group. A slot that no update fills keeps "-", which
        // tells an untouched entry from one set to "none".
        std::vector<std::string> got(4, "-");
        auto text = [](std::optional<float> d) { return d ? fmt::format("{}", *d) : std::string("none"); };
        for (const CompositeItem& item : items) {
            using lib_model::dest_dict::commands::DestinationCmd;
            using lib_model::dest_dict::commands::DestinationGroupCmd;
            if (const auto* d = item.get_if<DestinationCmd>()) {
                const auto& update = *d->get_if<DestinationCmd::Update>();
                // An id that is none of the three gives 9. The assertion below then stops the test
                // before got is indexed out of range.
                const std::size_t at = update.id == near_five ? 0 : update.id == other ? 1 : update.id == none ? 2 : 9;
                ASSERT_LT(at, 3u);
                got[at] = text(update.after->signing_distance_m);
            } else {
                // An item that is no destination command must be a group command, and both must be
                // updates. The slot for groups is fixed because the dictionary has just one.
                const auto& update = *item.get_if<DestinationGroupCmd>()->get_if<DestinationGroupCmd::Update>();
                EXPECT_EQ(update.id, g);
                got[3] = text(update.after->signing_distance_m);
            }
        }
        EXPECT_EQ(got, c.result);
        EXPECT_EQ(ModelCmd::description(batch->second).label(), "Apply signing-distance defaults");
    }
}

}  // namespace project_commands_test
