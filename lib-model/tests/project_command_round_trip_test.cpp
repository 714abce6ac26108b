// The project-wide model commands as undo steps: message order and display, destination
// drops and the selection layout, each executed, undone (the stored form is the
// original one again) and redone (the stored form after the first execution again).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lib_model/commands/command_object.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/commands/project_message_order.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "stored_without_automatic.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "undo_round_trip.hpp"

namespace project_command_round_trip_test {

using namespace lib_model::commands;
using lib_geometry::Pos2;
using lib_model::DestinationId;
using lib_model::PathPointId;
using lib_model::SignKey;
using lib_model::commands::model::ModelCmd;
using lib_model::commands::model::PathPointLayoutMove;
using lib_model::commands::model::SignLayoutMove;
using lib_model::dest_dict::model::Destination;
using lib_model::dest_dict::model::MessageAtom;
using lib_model::dest_dict::model::MessageAtomMode;
using lib_model::message_sorting::MessageOrderIdentity;
using lib_model::message_sorting::MessageSortField;
using lib_model::message_sorting::MessageSortRule;
using lib_model::message_sorting::SortDirection;
using lib_model::path::PathPointKind;
using lib_model::text_render::UniversalFallbackFont;
using model_fixture::SmallModel;

namespace {

// Automatic updating off: edits mark the messages outdated, no regeneration runs.
const UserSettings kUser{.auto_update_sign_msgs = false};

Destination named(std::string name) {
    Destination d;
    d.msg = MessageAtom{MessageAtomMode::Text, std::move(name), std::nullopt};
    return d;
}

// A decision point with a sign whose face has a manual order, joined to a target point
// bound to "Lift"; a second target point named "Reception" without destination and a
// target point on the upper level; "Cafe" has no level yet.
struct Plan {
    SmallModel m;
    PathPointId dp, lift_point, reception, upper_point;
    SignKey sign;
    DestinationId lift, cafe;

    Plan() {
        const auto a = m.point({0, 0});
        const auto t = m.point({10, 0}, PathPointKind::TargetPoint);
        const auto r = m.point({0, 10}, PathPointKind::TargetPoint);
        const auto u = m.point({5, 5}, PathPointKind::TargetPoint, &m.upper);
        dp = m.id_of(a), lift_point = m.id_of(t), reception = m.id_of(r), upper_point = m.id_of(u);
        m.join(a, t);
        m.join(a, r);
        (*m.model.pathpoint_mut(r))->name = "Reception";
        sign = m.sign(a, m.single);
        m.model.signs.get_mut(sign)->face_mut(0)->manual_message_order =
            std::vector{MessageOrderIdentity::id_auto(reception), MessageOrderIdentity::id_auto(lift_point)};
        auto& dict = m.model.destination_dictionary_mut();
        lift = dict.insert_destination(named("Lift"));
        cafe = dict.insert_destination(named("Cafe"));
        EXPECT_TRUE(m.model.set_pathpoint_destination_id(lift_point, lift).has_value());
        // Edits mark the automatic messages outdated; start from that state.
        m.model.sign_msgs_state_dirty = true;
    }
};

}  // namespace

TEST(ProjectCommandRoundTrip, UndoRestoresAndRedoReappliesTheStoredForm) {
    const PathPointId created = PathPointId::new_v4();
    struct Case {
        std::string name;
        std::function<ModelCmd(const Plan&)> command;
        bool changes = true;  // the stored form differs after the first execution
    };
    const std::vector<Case> cases = {
        {"drop onto a named target",
         [](const Plan& p) { return ModelCmd{ModelCmd::DestinationDropOntoTarget{p.cafe, p.reception}}; }},
        {"drop moves the destination to another target",
         [](const Plan& p) { return ModelCmd{ModelCmd::DestinationDropOntoTarget{p.lift, p.reception}}; }},
        {"drop onto the target that holds it",
         [](const Plan& p) { return ModelCmd{ModelCmd::DestinationDropOntoTarget{p.lift, p.lift_point}}; },
         false},
        {"drop replaces the target's destination",
         [](const Plan& p) { return ModelCmd{ModelCmd::DestinationDropOntoTarget{p.cafe, p.lift_point}}; }},
        {"drop on the upper level",
         [](const Plan& p) { return ModelCmd{ModelCmd::DestinationDropOntoTarget{p.cafe, p.upper_point}}; }},
        {"drop creates a target",
         [&](const Plan& p) {
             return ModelCmd{ModelCmd::DestinationDropCreateTarget{p.cafe, p.m.ground, {20, 5}, created}};
         }},
        {"drop creates a target for a bound destination",
         [&](const Plan& p) {
             return ModelCmd{ModelCmd::DestinationDropCreateTarget{p.lift, p.m.ground, {-3, 7}, created}};
         }},
        {"selection layout",
         [](const Plan& p) {
             return ModelCmd{ModelCmd::SelectionLayoutBatch{
                 CommandDescription::plain("history-move-selection"),
                 {{p.dp, {0, 0}, {1, 2}}, {p.reception, {0, 10}, {0, 10}}},
                 {{p.sign, {0, 0}, {1.5f, 2}}}}};
         }},
        {"reset one sign's manual order",
         [](const Plan& p) {
             const auto before = *p.m.model.message_order_snapshot_for_sign(p.sign);
             return ModelCmd{ModelCmd::ResetProjectMessageOrder{{before}, {before.cleared()}}};
         }},
        {"message display with a reset of every manual order",
         [](const Plan& p) {
             auto sort = p.m.model.message_sort_spec;
             std::swap(sort.rules[0], sort.rules[2]);
             auto change = ModelCmd::update_message_sorting(p.m.model, sort, p.m.model.direction_presentation_spec,
                                                            p.m.model.project_locale,
                                                            {UniversalFallbackFont::KR, UniversalFallbackFont::JP}, true);
             EXPECT_TRUE(change.has_value()) << change.error().message;
             return change ? *change : ModelCmd{};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plan plan;
        const ModelCmd command = c.command(plan);
        const ModelHandle model(std::move(plan.m.model));
        const auto trip = undo_round_trip::run(*boxed(command), model, {.settings = kUser});
        ASSERT_TRUE(trip);
        EXPECT_EQ(trip->after != trip->before, c.changes);
        // The description names the step in the same way on every execution.
        EXPECT_EQ(trip->done().description, trip->undone().description);
        EXPECT_EQ(trip->done().description, ModelCmd::description(command));
    }
}

}  // namespace project_command_round_trip_test
