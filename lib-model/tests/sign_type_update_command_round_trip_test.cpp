// Sign type updates: every kind of update executed, undone (the stored model equals the
// original) and redone (equals the state after the first execution); then what each
// kind does to the signs of the type and when undo refuses.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_model/commands/command_object.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/commands/sign_type_update.hpp"
#include "lib_model/generation/sign_message_generation.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "stored_without_automatic.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "undo_round_trip.hpp"

namespace sign_type_update_command_round_trip_test {

namespace {

using lib_model::SignFaceRef;
using lib_model::SignKey;
using lib_model::SignTypeKey;
using lib_model::commands::ModelHandle;
using lib_model::commands::model::ModelCmd;
using lib_model::commands::sign_type::preserves_marked_state_on_signtype_update;
using lib_model::message_sorting::MessageOrderIdentity;
using lib_model::sign::sign_type::SignType;
using model_fixture::SmallModel;
namespace sign_type = lib_model::sign::sign_type;

// Two signs of the two-faced type, one with a manual order on its first face; a sign of
// the one-faced type.
struct Fixture {
    // The tests move `m.model` into a ModelHandle, which leaves the keys held here and in `m`
    // usable but not the model. Whatever has to be read through the fixture, `type()` and
    // `update()` included, comes before that move.
    SmallModel m;
    SignKey ordered;
    SignKey plain;
    SignKey other;

    Fixture() {
        const auto a = m.point({1.0f, 1.0f});
        const auto b = m.point({5.0f, 1.0f});
        m.join(a, b);
        ordered = m.sign(a, m.double_sided);
        plain = m.sign(b, m.double_sided);
        other = m.sign(b, m.single);
        const auto first = m.manual_message(SignFaceRef{ordered, 0}, 1.0f);
        const auto second = m.manual_message(SignFaceRef{ordered, 0}, 2.0f);
        // The message at distance 2 is listed ahead of the one at distance 1, so this order
        // follows neither creation nor distance. An update that drops it therefore shows up when
        // the orders are compared.
        m.model.signs.get_mut(ordered)->faces[0].manual_message_order =
            std::vector{MessageOrderIdentity::manual(second), MessageOrderIdentity::manual(first)};
    }

    // Dereferences the lookup unchecked, so the two-faced type must still be in `m.model`.
    const SignType& type() const { return *m.model.sign_types.get(m.double_sided); }
    // Applies `change` to a copy and packs the type as it stands together with that copy into a
    // command. The model itself stays untouched until the command is executed.
    ModelCmd update(const std::function<void(SignType&)>& change) const {
        SignType after = type();
        change(after);
        return ModelCmd{ModelCmd::SignTypeUpdated{m.double_sided, type(), std::move(after)}};
    }
};

const auto kRecolour = [](SignType& t) { t.color = lib_geometry::Color32(1, 2, 3, 255); };
const auto kRecode = [](SignType& t) { t.code = "DX"; };
const auto kDescribe = [](SignType& t) { t.short_description = "Corridor"; };
// Appends a copy of the first face, so the two-faced type ends with three faces.
const auto kThreeFaces = [](SignType& t) { t.faces.push_back(t.faces.front()); };

TEST(SignTypeUpdateCommands, RoundTripEveryKindOfUpdate) {
    struct Case {
        const char* name;
        std::function<void(SignType&)> change;
    };
    const std::vector<Case> cases = {
        {"colour only", kRecolour},
        {"code only", kRecode},
        {"code and colour", [](SignType& t) { kRecode(t), kRecolour(t); }},
        {"description", kDescribe},
        {"number of faces", kThreeFaces},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // The flag is already up before the update, so an update that marks the messages outdated
        // does not alter it. The difference demanded between the states before and after has to
        // come from the type or its signs.
        f.m.model.sign_msgs_state_dirty = true;
        // Built while the fixture still owns the model, because `update` reads the current type
        // from it.
        const ModelCmd command = f.update(c.change);
        ModelHandle model(std::move(f.m.model));
        const auto trip = undo_round_trip::run(*lib_model::commands::boxed(command), model,
                                               {.settings = model_fixture::settings_without_auto_update()});
        // A failed trip ends the whole test, not just this case, since the checks below read its
        // result.
        ASSERT_TRUE(trip);
        // Without this check an update that did nothing would pass, as undoing nothing also gives
        // back the original.
        EXPECT_NE(trip->after, trip->before);
        // Named as the type is after the update (and after its redo).
        EXPECT_EQ(trip->done().description.arguments.at(0).second,
                  model.read()->sign_types.get(command.get_if<ModelCmd::SignTypeUpdated>()->sign_type)->name_short());
    }
}

// What each kind of update does to the signs of the type: whether their orders stay,
// whether their id codes are made again and whether their messages are refreshed
// (marked outdated, automatic updating being off).
TEST(SignTypeUpdateCommands, WhatEachKindDoesToTheSigns) {
    struct Case {
        const char* name;
        std::function<void(SignType&)> change;
        // True if the first face of `ordered` still has its manual order after the update. When
        // false, the order must have moved to the pending seed instead.
        bool orders_kept;
        bool recoded;
        bool refreshed;
        std::size_t faces;
    };
    // The effects do not simply add up. A new colour or a new code alone keeps the orders and
    // refreshes nothing, yet both together drop the orders and mark the messages outdated, while
    // the id codes are made again as for the code alone.
    const std::vector<Case> cases = {
        {"colour only", kRecolour, true, false, false, 2},
        {"code only", kRecode, true, true, false, 2},
        {"code and colour", [](SignType& t) { kRecode(t), kRecolour(t); }, false, true, true, 2},
        {"description", kDescribe, false, false, true, 2},
        {"number of faces", kThreeFaces, false, false, true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Copies, not references, because the model they come from is moved away and then changed.
        const lib_model::sign::Sign before = *f.m.model.signs.get(f.ordered);
        const lib_model::sign::Sign other_before = *f.m.model.signs.get(f.other);
        const ModelCmd command = f.update(c.change);
        ModelHandle model(std::move(f.m.model));
        ASSERT_TRUE(execute(command, model, model_fixture::settings_without_auto_update()));
        // Held to the end of the case, since `after` refers to a sign inside the model it guards.
        const auto project = model.read();
        const lib_model::sign::Sign& after = *project->signs.get(f.ordered);
        // The faces of a sign follow those of its type: two stay two, and `kThreeFaces` gives an
        // existing sign its third.
        EXPECT_EQ(after.faces.size(), c.faces);
        // Compares in both directions: a kept order must be equal, and a dropped one must really
        // differ.
        EXPECT_EQ(after.faces[0].manual_message_order == before.faces[0].manual_message_order, c.orders_kept);
        // An order that is taken off its face waits as the seed of the next regeneration.
        EXPECT_EQ(after.message_order_migration.pending_seed.has_value(), !c.orders_kept);
        EXPECT_EQ(after.id_code != before.id_code, c.recoded);
        EXPECT_EQ(after.id, before.id);
        // Unlike the round trip, this test does not raise the flag beforehand, so finding it set
        // means that the update asked for a refresh.
        EXPECT_EQ(project->sign_msgs_state_dirty, c.refreshed);
        // `other` stands at the same point as `plain` but has the one-faced type, so sharing a
        // point with an updated sign must not change it.
        EXPECT_EQ(*project->signs.get(f.other), other_before);
    }
}

// A sign that loses a face loses the messages on it: the undo of an update that gave
// the type a third face takes the messages made on it since with the face, and the redo
// puts the face and its messages back.
TEST(SignTypeUpdateCommands, MessagesGoWithTheFacesTheSignsLose) {
    Fixture f;
    const ModelCmd command = f.update(kThreeFaces);
    ModelHandle model(std::move(f.m.model));
    const auto settings = model_fixture::settings_without_auto_update();
    auto done = execute(command, model, settings);
    ASSERT_TRUE(done) << done.error().message;
    // What a regeneration or the user put on the new faces meanwhile.
    lib_model::sign_msg::SignMsgManual manual;
    // Face indices start at 0, so 2 is the third face, which exists only once the update has run.
    manual.sfk = SignFaceRef{f.plain, 2};
    manual.distance = 4.0f;
    const auto on_new_face = lib_model::SignMsgKey::new_v4();
    (void)model.write()->sign_messages.insert(on_new_face, lib_model::sign_msg::SignMsgType{manual});
    // Taken after the message was inserted, so the redo matches it only by bringing back the
    // message under its own key as well as the face.
    const std::string with_three_faces = json_text::write(*model.read());

    auto undone = done->inverse->execute(model, settings);
    ASSERT_TRUE(undone) << undone.error().message;
    {
        // The block ends the read access before the redo, which has to write to the model.
        const auto project = model.read();
        EXPECT_FALSE(project->sign_messages.contains(on_new_face));
        // Looks beyond the one inserted message: whatever survives the undo must name a sign that
        // exists and a face that this sign still has.
        for (const auto& [key, message] : project->sign_messages) {
            const auto* sign = project->signs.get(message.sfk().sign);
            // Stops here on a null sign, because the next line dereferences it.
            ASSERT_NE(sign, nullptr);
            EXPECT_NE(sign->face(message.sfk().face_idx), nullptr) << lib_model::sign_msg::debug_text(message);
        }
    }
    auto redone = undone->inverse->execute(model, settings);
    ASSERT_TRUE(redone) << redone.error().message;
    EXPECT_EQ(json_text::write(*model.read()), with_three_faces);
}

TEST(SignTypeUpdateCommands, KeepsCategoryAndFaceConfiguration) {
    Fixture f;
    // Asks for three changes that the command does not carry out. It still succeeds, and the
    // stored type keeps its direction category, its flat double-sided configuration and its empty
    // sub-category.
    const ModelCmd command = f.update([](SignType& t) {
        t.category = sign_type::SignCategory::Navigation;
        t.face_configuration = sign_type::FaceConfiguration::SingleSided;
        t.navigation_sub_category = sign_type::NavigationSubCategory::Lift;
    });
    ModelHandle model(std::move(f.m.model));
    ASSERT_TRUE(execute(command, model, model_fixture::settings_without_auto_update()));
    const SignType& after = *model.read()->sign_types.get(f.m.double_sided);
    EXPECT_EQ(after.category, sign_type::SignCategory::Direction);
    EXPECT_EQ(after.face_configuration, sign_type::FaceConfiguration::DoubleSidedFlat);
    EXPECT_EQ(after.navigation_sub_category, std::nullopt);
}

TEST(SignTypeUpdateCommands, UndoRefusesWhenTheSignsOfTheTypeChanged) {
    Fixture f;
    // A new description takes the manual orders off the signs, as the table of effects above
    // shows, so the undo has orders to put back.
    const ModelCmd command = f.update(kDescribe);
    // Looked up while the fixture still owns the model; the index is used later to find the point
    // again through the handle.
    const auto at = *f.m.model.pathpoint_index_by_id(f.m.model.signs.get(f.plain)->decision_point);
    ModelHandle model(std::move(f.m.model));
    auto done = execute(command, model, model_fixture::settings_without_auto_update());
    ASSERT_TRUE(done);
    {
        lib_model::sign::SignPrototype prototype;
        prototype.category = sign_type::SignCategory::Direction;
        prototype.sign_type_key = f.m.double_sided;
        // The read access ends with this statement, so the write access on the next line does not
        // wait for it.
        prototype.decision_point = (*model.read()->pathpoint(at))->id;
        // Gives the type a third sign, one that the executed update knew nothing of. That is
        // enough for the undo to refuse.
        ASSERT_TRUE(sign_new_from_prototype(*model.write(), prototype));
    }
    // Includes the added sign, so the comparison at the end shows that the refused undo changed
    // nothing, neither the description nor any sign.
    const std::string before = json_text::write(*model.read());
    auto undone = done->inverse->execute(model, model_fixture::settings_without_auto_update());
    ASSERT_FALSE(undone);
    EXPECT_EQ(undone.error().message, "Sign-type message order state changed before command execution");
    EXPECT_EQ(json_text::write(*model.read()), before);
}

TEST(SignTypeUpdateCommands, TypeWithoutSignsAndFailures) {
    Fixture f;
    SignType single = *f.m.model.sign_types.get(f.m.single);
    (void)f.m.model.sign_remove(f.other);
    SignType described = single;
    described.short_description = "Lonely";
    SignType clashing = single;
    // Lower case with a space at either end, and the command below must still refuse it.
    clashing.code = " d02 ";
    ModelHandle model(std::move(f.m.model));
    // Calls the function directly instead of executing a command, because the test needs the lists
    // of signs and former orders that it returns. For a type without signs both are empty and the
    // call still succeeds.
    auto application = lib_model::commands::sign_type::apply_model_signtype_update_with_message_order(
        model, f.m.single, described, std::nullopt);
    ASSERT_TRUE(application) << application.error().message;
    EXPECT_TRUE(application->signs.empty());
    EXPECT_TRUE(application->message_orders_before.empty());

    // Taken after the successful update, so it holds the new description. One comparison at the
    // end covers both failing commands.
    const std::string before = json_text::write(*model.read());
    // A freshly made key, under which the model has no type.
    auto missing = execute(ModelCmd{ModelCmd::SignTypeUpdated{SignTypeKey::new_v4(), single, described}}, model,
                           model_fixture::settings_without_auto_update());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "SignType not found");
    EXPECT_FALSE(execute(ModelCmd{ModelCmd::SignTypeUpdated{f.m.single, single, clashing}}, model, model_fixture::settings_without_auto_update()));
    EXPECT_EQ(json_text::write(*model.read()), before);
}

TEST(SignTypeUpdateCommands, MarkedStateSurvivesOnlyALayoutThatStays) {
    SignType base = SignType::create(sign_type::SignCategory::Direction, "D", 1);
    struct Case {
        const char* name;
        std::function<void(SignType&)> change;
        bool preserved;
    };
    // The rows expecting false change one property each, so a wrong result points at that
    // property. Preserving marked states is a separate question from keeping manual orders: a new
    // description, or code and colour together, drops the orders above but counts as preserving
    // here.
    const std::vector<Case> cases = {
        {"texts, code and colour", [](SignType& t) { kDescribe(t), kRecode(t), kRecolour(t); }, true},
        {"category", [](SignType& t) { t.category = sign_type::SignCategory::Navigation; }, false},
        {"face configuration",
         [](SignType& t) { t.face_configuration = sign_type::FaceConfiguration::DoubleSidedFlat; }, false},
        {"navigation sub-category",
         [](SignType& t) { t.navigation_sub_category = sign_type::NavigationSubCategory::Map; }, false},
        {"faces", kThreeFaces, false},
        {"fingerpost configuration", [](SignType& t) { t.fingerpost_config = sign_type::FingerpostConfig{}; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an unchanged copy of `base`, so changes do not pile up from row to
        // row.
        SignType next = base;
        c.change(next);
        EXPECT_EQ(preserves_marked_state_on_signtype_update(base, next), c.preserved);
    }
}

}  // namespace

}  // namespace sign_type_update_command_round_trip_test
