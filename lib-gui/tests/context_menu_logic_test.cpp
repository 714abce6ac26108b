// The decisions of the plan's context menus without drawing: the path point menu's kind
// change, binding drafts, new destination entry, label position, route options and
// comment edits; the menus' frame constants, the slow-menu threshold, the level menu's
// drawing actions.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "lib_gui/plan/context_menu/context_menu.hpp"
#include "lib_gui/plan/context_menu/level_plan_export.hpp"
#include "lib_gui/plan/context_menu/pathpoint_menu_logic.hpp"
#include "lib_model/commands/dictionary_edits/binding.hpp"
#include "lib_model/commands/multi.hpp"
#include "lib_model/testing/model_fixture.hpp"

namespace context_menu_logic_test {

namespace {

using namespace lib_gui::plan::context_menu;
using lib_model::DestinationId;
using lib_model::commands::CompositeItem;
using lib_model::dest_dict::model::MessageAtomMode;
namespace binding_cmds = lib_model::commands::dictionary_edits;

// The number goes into the low bits under a fixed top bit, so equal numbers give equal ids and
// different small numbers give different ones. The tests rely on this: 7 and 8 are two
// destinations, and calling it again with 1 gives the same point id.
lib_utils::Uuid cm_logic_uuid(std::uint64_t n) { return lib_utils::Uuid::from_u64_pair(0x4000, 0x8000'0000'0000'0000ull | n); }

// Points built here share id 1 and level 2; they differ in kind and binding alone. Use them one at
// a time as the stored state, not as two points of one model.
PathPoint cm_logic_point(PathPointKind kind, std::optional<DestinationId> bound = std::nullopt) {
    PathPoint point;
    point.id = lib_model::PathPointId(cm_logic_uuid(1));
    point.kind = kind;
    // Both route flags are the opposite of the defaults in cm_logic_project: false against true
    // here, true against false on the next line. A batch that applies the defaults therefore has
    // to change both values, and a swapped old and new value shows up.
    point.only_keep_best_route_per_target = false;
    point.first_hop_consistency_aggregation_guard = true;
    point.level_key = lib_model::LevelKey(cm_logic_uuid(2));
    point.destination_id = bound;
    point.comment = "stored";
    return point;
}

// Fields not set here keep their default values. Tests that depend on the message mode or the
// signing distance set those on their own copy.
PathPointMenuProject cm_logic_project() {
    PathPointMenuProject project;
    project.default_only_keep_best_route_per_target = true;
    project.default_first_hop_consistency_aggregation_guard = false;
    project.level_code = "L0";
    return project;
}

// The three path point commands of a selection batch, in order.
std::vector<PathPointCmd> batch_items(const ModelCmd& command) {
    // Stays empty when the command is not a selection batch, so a caller must assert the size
    // before it indexes the result.
    std::vector<PathPointCmd> out;
    const auto* batch = command.get_if<ModelCmd::SelectionBatch>();
    if (batch == nullptr) return out;
    // EXPECT does not stop the helper: with a wrong description the test fails, but the items are
    // still returned and checked.
    EXPECT_EQ(batch->description.message, lib_i18n::MessageId("history-set-pathpoint-kind"));
    for (const CompositeItem& item : *batch->commands) {
        // Items of another type are skipped, so the sizes the callers check count path point
        // commands alone, in batch order.
        if (const auto* point = item.get_if<PathPointCmd>()) out.push_back(*point);
    }
    return out;
}

TEST(PathPointMenuKind, AChangeLeavesOneCommandAndResetsTheDrafts) {
    // The loop looks at batch first and set_kind second; a row with both false expects that
    // nothing is sent and the drafts survive.
    struct Case {
        std::string name;
        PathPointKind stored;
        PathPointKind chosen;
        bool batch;               // the three-item decision point batch
        bool set_kind;            // a plain kind change
        // Empty means the drafts end with no mode of their own, as happens for a kind that is not
        // a target point.
        std::optional<TargetBindingMode> mode_after;
    };
    const std::vector<Case> cases{
        {"supportive to decision: one batch of three", PathPointKind::PathPoint, PathPointKind::DecisionPoint, true,
         false, std::nullopt},
        {"decision to target: the kind, binding unbound", PathPointKind::DecisionPoint, PathPointKind::TargetPoint,
         false, true, TargetBindingMode::Unbound},
        {"target to supportive: the kind, no drafts", PathPointKind::TargetPoint, PathPointKind::PathPoint, false,
         true, std::nullopt},
        {"the stored kind again: nothing", PathPointKind::TargetPoint, PathPointKind::TargetPoint, false, false,
         TargetBindingMode::New},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PathPoint stored = cm_logic_point(c.stored);
        PathPointMenuFrame frame = PathPointMenuFrame::start(stored);
        // A comment edit is planted as already pending, so each branch shows its fate: dropped in
        // favour of the batch, replaced by the kind command, or left alone when the stored kind is
        // chosen again.
        frame.pending_point = PathPointCmd{PathPointCmd::PathPointSetComment{stored.id, "a", "b"}};
        // The drafts start as New with a typed name, so a reset is visible. Going from decision to
        // target must end in Unbound with no name, while choosing target again must keep both.
        TargetBindingDrafts drafts{TargetBindingMode::New, std::nullopt, std::string("typed")};
        choose_kind(frame, stored, c.chosen, cm_logic_project(), drafts);
        // The kind shown by the menu follows the choice in every case, before any command has
        // changed the stored point.
        EXPECT_EQ(frame.menu_kind, c.chosen);
        EXPECT_EQ(drafts.mode, c.mode_after);
        if (c.batch) {
            ASSERT_TRUE(frame.pending_model);
            EXPECT_FALSE(frame.pending_point);
            const auto items = batch_items(*frame.pending_model);
            ASSERT_EQ(items.size(), 3u);
            // The old value comes from the stored point and the new one from the project default,
            // here false to true. The two options come before the kind change, and the indexes
            // below fix that order.
            EXPECT_EQ(items[0], (PathPointCmd{PathPointCmd::PathPointSetOnlyKeepBestRoutePerTarget{stored.id, false, true}}));
            EXPECT_EQ(items[1],
                      (PathPointCmd{PathPointCmd::PathPointSetFirstHopConsistencyAggregationGuard{stored.id, true, false}}));
            EXPECT_EQ(items[2], (PathPointCmd{PathPointCmd::PathPointSetKind{stored.id, c.stored, c.chosen}}));
            // The frame's working values take the project defaults too, so the check boxes agree
            // with what the batch sends.
            EXPECT_TRUE(frame.shortest_route);
            EXPECT_FALSE(frame.sync_expansion);
        } else if (c.set_kind) {
            EXPECT_FALSE(frame.pending_model);
            EXPECT_EQ(frame.pending_point, (PathPointCmd{PathPointCmd::PathPointSetKind{stored.id, c.stored, c.chosen}}));
            EXPECT_FALSE(drafts.name);
        } else {
            EXPECT_FALSE(frame.pending_model);
            // This is still the planted comment command; choosing the stored kind must not cost
            // the user an edit from the same frame.
            EXPECT_TRUE(frame.pending_point);  // untouched
            EXPECT_EQ(drafts.name, std::optional<std::string>("typed"));
        }
    }
}

TEST(PathPointMenuKind, RouteOptionsChangeTheOptionOrTheWholeKindBatch) {
    const PathPoint decision = cm_logic_point(PathPointKind::DecisionPoint);
    PathPointMenuFrame frame = PathPointMenuFrame::start(decision);
    // The working value is set before the call, so the frame and the argument agree, as they do
    // again for the sync option further down.
    frame.shortest_route = true;
    change_route_option(frame, decision, RouteOption::ShortestRoute, true);
    EXPECT_EQ(frame.pending_point,
              (PathPointCmd{PathPointCmd::PathPointSetOnlyKeepBestRoutePerTarget{decision.id, false, true}}));
    // The frame holds a single pending point command, so this second change replaces the first.
    // Its old value, true, is read from the stored point.
    change_route_option(frame, decision, RouteOption::SyncExpansion, false);
    EXPECT_EQ(frame.pending_point,
              (PathPointCmd{PathPointCmd::PathPointSetFirstHopConsistencyAggregationGuard{decision.id, true, false}}));

    // Switched to a decision point in this frame, then a box ticked: the batch carries
    // the working values.
    const PathPoint supportive = cm_logic_point(PathPointKind::PathPoint);
    PathPointMenuFrame switched = PathPointMenuFrame::start(supportive);
    TargetBindingDrafts drafts;
    choose_kind(switched, supportive, PathPointKind::DecisionPoint, cm_logic_project(), drafts);
    // choose_kind had just set this working value to the project default, false. Ticking the box
    // makes it true, and the next call has to rebuild the batch from it.
    switched.sync_expansion = true;
    change_route_option(switched, supportive, RouteOption::SyncExpansion, true);
    ASSERT_TRUE(switched.pending_model);
    EXPECT_FALSE(switched.pending_point);
    const auto items = batch_items(*switched.pending_model);
    ASSERT_EQ(items.size(), 3u);
    // The item runs from true to true: the old value is the stored one and the new one is the
    // ticked box. It stays in the batch although nothing changes, so the batch keeps its three
    // items and their positions.
    EXPECT_EQ(items[1],
              (PathPointCmd{PathPointCmd::PathPointSetFirstHopConsistencyAggregationGuard{supportive.id, true, true}}));
}

TEST(PathPointMenuBinding, ModesHintsAndTheUnbindingSentAtOnce) {
    const DestinationId lobby(cm_logic_uuid(7));
    const PathPoint bound = cm_logic_point(PathPointKind::TargetPoint, lobby);
    const PathPoint unbound = cm_logic_point(PathPointKind::TargetPoint);

    // With no draft mode the shown mode is derived from the stored point: Bind when it has a
    // destination, Unbound when it has none.
    TargetBindingDrafts none;
    EXPECT_EQ(current_binding_mode(none, bound), TargetBindingMode::Bind);
    EXPECT_EQ(current_binding_mode(none, unbound), TargetBindingMode::Unbound);
    // The flag picks between two texts for Unbound: a plain hint, or one that announces the
    // unbinding. The calls below pass it as true for New and false for Bind.
    EXPECT_EQ(binding_hint(TargetBindingMode::Unbound, false), lib_i18n::MessageId("context-target-unbound-hint"));
    EXPECT_EQ(binding_hint(TargetBindingMode::Unbound, true), lib_i18n::MessageId("context-target-unbind-hint"));
    EXPECT_EQ(binding_hint(TargetBindingMode::New, true), lib_i18n::MessageId("context-target-new-hint"));
    EXPECT_EQ(binding_hint(TargetBindingMode::Bind, false), lib_i18n::MessageId("context-target-bind-hint"));

    // Unbound on a bound point: the unbinding at once, the drafts consumed.
    PathPointMenuFrame frame = PathPointMenuFrame::start(bound);
    frame.pending_point = PathPointCmd{PathPointCmd::PathPointSetComment{bound.id, "a", "b"}};
    // The destination draft is an optional inside an optional. Here the outer one is set and the
    // inner one empty, meaning a draft that selects nothing, which differs from having no draft at
    // all.
    TargetBindingDrafts drafts{std::nullopt, std::optional<DestinationNodeRef>{}, std::string("x")};
    choose_binding_mode(frame, bound, TargetBindingMode::Unbound, drafts);
    ASSERT_EQ(frame.immediate.size(), 1u);
    // The builder's result is dereferenced because it can come back without a command. The command
    // names the destination being released, so it needs the stored binding and not a draft.
    EXPECT_EQ(frame.immediate[0], *binding_cmds::build_unbind_target_destination_cmd(bound.id, lobby));
    EXPECT_TRUE(frame.drafts_consumed);
    // The planted comment edit is dropped, so the unbinding is the one thing this frame sends.
    EXPECT_FALSE(frame.pending_point);
    EXPECT_EQ(drafts, TargetBindingDrafts{});

    // Unbound on an unbound point that showed "New": only the mode is kept.
    PathPointMenuFrame quiet = PathPointMenuFrame::start(unbound);
    TargetBindingDrafts typed{TargetBindingMode::New, std::nullopt, std::string("Lobby")};
    choose_binding_mode(quiet, unbound, TargetBindingMode::Unbound, typed);
    EXPECT_TRUE(quiet.immediate.empty());
    EXPECT_FALSE(quiet.drafts_consumed);
    // The typed name "Lobby" is discarded with the New mode, and the drafts are not marked
    // consumed because no command was sent.
    EXPECT_EQ(typed, (TargetBindingDrafts{TargetBindingMode::Unbound, std::nullopt, std::nullopt}));

    // The mode already shown: nothing.
    PathPointMenuFrame same = PathPointMenuFrame::start(bound);
    // The destination draft is set on the outside and empty inside, purely as a marker. If
    // choosing the shown mode cleared the drafts, the check below would find the outer optional
    // empty.
    TargetBindingDrafts kept{std::nullopt, std::optional<DestinationNodeRef>{}, std::nullopt};
    choose_binding_mode(same, bound, TargetBindingMode::Bind, kept);
    EXPECT_TRUE(kept.destination);
}

TEST(PathPointMenuBinding, APickedDestinationIsBoundAtOnce) {
    const DestinationId lobby(cm_logic_uuid(7));
    const DestinationId cafe(cm_logic_uuid(8));
    const PathPoint bound = cm_logic_point(PathPointKind::TargetPoint, lobby);
    TargetBindingDrafts drafts;
    // Without a draft the selector shows the stored binding, so an untouched menu displays the
    // lobby.
    EXPECT_EQ(shown_destination(drafts, bound), DestinationNodeRef::destination(lobby));

    // The selection still shows the binding: nothing.
    PathPointMenuFrame frame = PathPointMenuFrame::start(bound);
    // The fourth argument tells whether the user picked in this frame. Here it is false and the
    // selection equals the binding, so not even a draft is stored.
    after_destination_selector(frame, bound, DestinationNodeRef::destination(lobby), false, drafts);
    EXPECT_TRUE(frame.immediate.empty());
    EXPECT_FALSE(drafts.destination);

    // Another one picked in this frame: bound at once, drafts gone.
    after_destination_selector(frame, bound, DestinationNodeRef::destination(cafe), true, drafts);
    ASSERT_EQ(frame.immediate.size(), 1u);
    // The command carries the old destination as well as the new one, lobby to cafe, together with
    // the point's kind.
    EXPECT_EQ(frame.immediate[0],
              binding_cmds::build_bind_target_to_destination_cmd(bound.id, lobby, cafe, PathPointKind::TargetPoint));
    EXPECT_TRUE(frame.drafts_consumed);
    EXPECT_EQ(drafts, TargetBindingDrafts{});

    // A draft from an earlier frame that was not picked now is only kept.
    PathPointMenuFrame later = PathPointMenuFrame::start(bound);
    // The drafts are empty again after the bind above. The cafe differs from the stored lobby but
    // was not picked in this frame, so it becomes a draft and no command is sent.
    after_destination_selector(later, bound, DestinationNodeRef::destination(cafe), false, drafts);
    EXPECT_TRUE(later.immediate.empty());
    EXPECT_EQ(drafts.destination, std::optional<std::optional<DestinationNodeRef>>(DestinationNodeRef::destination(cafe)));
}

TEST(PathPointMenuBinding, NumbersAreDigitsWithAnOptionalSignWithin64Bits) {
    struct Case {
        std::string text;
        std::optional<std::int64_t> value;
    };
    // The limits are checked on both sides: 9223372036854775807 is accepted and one more is
    // refused, not wrapped. The smallest value has a magnitude one above the largest, so parsing
    // the digits as a positive number and then negating would fail on it.
    const std::vector<Case> cases{
        {"+12", 12},
        {"12", 12},
        {"-7", -7},
        {"007", 7},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"12a", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt},
        {"1 2", std::nullopt},
        {"+-1", std::nullopt},
        {"1.5", std::nullopt},
    };
    // The quotes in the failure message make the empty text and the one with a space readable.
    for (const Case& c : cases) EXPECT_EQ(parse_target_number(c.text), c.value) << '"' << c.text << '"';
}

TEST(PathPointMenuBinding, ACommittedNameCreatesTheDestinationOrShowsTheHint) {
    const PathPoint unbound = cm_logic_point(PathPointKind::TargetPoint);
    // The expected text and integer are compared for Ready rows alone, so the refused rows leave
    // them blank.
    struct Case {
        std::string name;
        MessageAtomMode mode;
        bool auto_distance;
        std::string typed;
        NewDestinationEntry entry;
        std::string text;
        std::optional<std::int64_t> integer;
    };
    const std::vector<Case> cases{
        {"text, trimmed", MessageAtomMode::Text, false, "  Lobby  ", NewDestinationEntry::Ready, "Lobby", std::nullopt},
        {"number with plus", MessageAtomMode::Integer, true, " +12 ", NewDestinationEntry::Ready, "+12", 12},
        {"number refused", MessageAtomMode::Integer, false, "12a", NewDestinationEntry::InvalidNumber, "", std::nullopt},
        {"overflow refused", MessageAtomMode::Integer, false, "9223372036854775808", NewDestinationEntry::InvalidNumber,
         "", std::nullopt},
        {"blank: nothing, no hint", MessageAtomMode::Text, false, "   ", NewDestinationEntry::Empty, "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathPointMenuProject project = cm_logic_project();
        project.msg_mode = c.mode;
        project.auto_enable_signing_distance = c.auto_distance;
        // The distance is set for every row, so auto_distance alone decides the outcome: 25 on the
        // new destination when it is true, none when it is false.
        project.default_signing_distance_m = 25.0f;
        PathPointMenuFrame frame = PathPointMenuFrame::start(unbound);
        TargetBindingDrafts drafts{TargetBindingMode::New, std::nullopt, c.typed};
        // The caller supplies the id, which lets the test build the same destination again below
        // and compare whole commands.
        const DestinationId id(cm_logic_uuid(9));
        EXPECT_EQ(commit_new_destination(frame, unbound, project, c.typed, id, drafts), c.entry);
        // A refused or blank entry sends nothing and keeps the text exactly as typed, spaces
        // included, so the user can go on editing it.
        if (c.entry != NewDestinationEntry::Ready) {
            EXPECT_TRUE(frame.immediate.empty());
            EXPECT_FALSE(frame.drafts_consumed);
            EXPECT_EQ(drafts.name, std::optional<std::string>(c.typed));
            continue;
        }
        const auto destination = new_target_destination(id, unbound, project, c.typed);
        EXPECT_EQ(destination.msg.text, c.text);
        // For " +12 " the text keeps its sign as "+12" after trimming, while the integer is 12. In
        // text mode the integer stays empty.
        EXPECT_EQ(destination.msg.integer, c.integer);
        EXPECT_EQ(destination.msg.mode, c.mode);
        EXPECT_EQ(destination.weight, 50u);
        EXPECT_EQ(destination.level_key, unbound.level_key);
        // The level's code comes from the project and its key from the point, so the two have to
        // describe the same level.
        EXPECT_EQ(destination.level_code, std::optional<std::string>("L0"));
        EXPECT_EQ(destination.signing_distance_m, c.auto_distance ? std::optional<float>(25.0f) : std::nullopt);
        ASSERT_EQ(frame.immediate.size(), 1u);
        // The empty second argument is the previous binding: this point had none. Creating and
        // binding travel in one command, so the new destination does not appear unbound in
        // between.
        EXPECT_EQ(frame.immediate[0], *binding_cmds::build_create_destination_and_bind_target_cmd(
                                          unbound.id, std::nullopt, PathPointKind::TargetPoint, destination));
        EXPECT_TRUE(frame.drafts_consumed);
        EXPECT_EQ(drafts, TargetBindingDrafts{});
    }
}

TEST(PathPointMenuBinding, BindableDestinationsAreOnTheLevelAndFree) {
    model_fixture::SmallModel m;
    auto& dictionary = m.model.destination_dictionary_mut();
    // Adds a destination that differs from the others in id and level alone; an empty level means
    // it belongs to none.
    const auto add = [&](std::uint64_t n, std::optional<lib_model::LevelKey> level) {
        lib_model::dest_dict::model::Destination d;
        d.id = DestinationId(cm_logic_uuid(n));
        d.level_key = level;
        return dictionary.insert_destination(std::move(d));
    };
    const auto here = m.point({0, 0}, PathPointKind::TargetPoint);
    const auto other = m.point({5, 0}, PathPointKind::TargetPoint);
    // Returns a copy read from the model at the time of the call, so every check has to call it
    // again to see the bindings changed just before.
    const auto point_now = [&](lib_model::graph::NodeIndex index) { return **m.model.pathpoint(index); };

    EXPECT_FALSE(has_bindable_destination(m.model, point_now(here))) << "empty dictionary";
    const DestinationId upstairs = add(20, m.upper);
    EXPECT_FALSE(has_bindable_destination(m.model, point_now(here))) << "only another level's";
    const DestinationId taken = add(21, m.ground);
    (*m.model.pathpoint_mut(other))->destination_id = taken;
    EXPECT_FALSE(has_bindable_destination(m.model, point_now(here))) << "bound to another target point";
    (*m.model.pathpoint_mut(here))->destination_id = taken;
    // Both target points hold this destination now. It still counts for the point being edited,
    // because its own binding does not make it unavailable.
    EXPECT_TRUE(has_bindable_destination(m.model, point_now(here))) << "its own counts";
    (*m.model.pathpoint_mut(here))->destination_id.reset();
    (void)add(22, std::nullopt);
    // The point's own binding was cleared first, so the upstairs one is on the wrong level and the
    // other is held by the second point. Just the destination without a level can make this true.
    EXPECT_TRUE(has_bindable_destination(m.model, point_now(here))) << "one on no level";
    (void)upstairs;
}

TEST(PathPointMenuEdits, LabelPositionCommentAndDelete) {
    PathPoint stored = cm_logic_point(PathPointKind::PathPoint);
    // The point stores a direction, while the menu works with named positions. The stored
    // direction has to be recognised as North for the next call to send nothing.
    stored.label_rayon = lib_geometry::label_direction(lib_geometry::LabelPosition::North);
    PathPointMenuFrame frame = PathPointMenuFrame::start(stored);
    choose_label_position(frame, stored, lib_geometry::LabelPosition::North);
    EXPECT_FALSE(frame.pending_point) << "the same position sends nothing";
    choose_label_position(frame, stored, lib_geometry::LabelPosition::SouthWest);
    // The old side of the command is the stored direction as it is, and the new side is the named
    // position.
    EXPECT_EQ(frame.pending_point, (PathPointCmd{PathPointCmd::SetLabelPosition{stored.id, stored.label_rayon,
                                                                               lib_geometry::LabelPosition::SouthWest}}));

    // One command per edit, whose old text is the one stored when the edit began.
    EXPECT_EQ(comment_edit_command(stored, "before", "before typed more"),
              (PathPointCmd{PathPointCmd::PathPointSetComment{stored.id, "before", "before typed more"}}));
    // An edit that ends with the text it began with gives no command, so opening and leaving the
    // field sends nothing.
    EXPECT_FALSE(comment_edit_command(stored, "same", "same"));

    delete_point(frame, stored);
    // The deletion takes the place of the label change that was still pending in this frame.
    EXPECT_EQ(frame.pending_point, (PathPointCmd{PathPointCmd::PathPointDelete{stored.id, std::nullopt}}));
    EXPECT_TRUE(frame.leave_menu);
    EXPECT_FALSE(frame.close_request) << "deleting keeps the drafts' rule of an action, not of the close button";
}

TEST(ContextMenuFrame, OnlyAPointMenuFrameLongerThan50MsIsSlow) {
    using std::chrono::microseconds;
    using std::chrono::milliseconds;
    // The limit itself is not slow; the comparison is strict.
    EXPECT_FALSE(is_slow_pathpoint_menu(milliseconds(50)));
    // 50.001 ms counts as slow, so the duration must not be cut to whole milliseconds before it is
    // compared.
    EXPECT_TRUE(is_slow_pathpoint_menu(milliseconds(50) + microseconds(1)));
    EXPECT_FALSE(is_slow_pathpoint_menu(milliseconds(1)));
}

TEST(LevelMenu, DrawingActionsNeedACalibratedDrawing) {
    using lib_model::level::levels::Level;
    Level level = Level::new_level("L0", "", lib_model::units::LengthUnit::Meter, 0.0f);
    // A null level is a valid argument and means the actions are off.
    EXPECT_FALSE(level_drawing_actions_enabled(nullptr));
    EXPECT_FALSE(level_drawing_actions_enabled(&level));
    level.drawing = lib_model::level::drawing::Drawing{};
    EXPECT_FALSE(level_drawing_actions_enabled(&level)) << "never calibrated";
    // A default calibration is enough: what matters is that one is present, not the values in it.
    level.drawing->dc = lib_model::level::drawing::DrawingCalibration{};
    EXPECT_TRUE(level_drawing_actions_enabled(&level));
}

}  // namespace

}  // namespace context_menu_logic_test
