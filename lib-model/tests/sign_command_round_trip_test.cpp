// Sign commands: every command executed, undone (the stored model equals the original)
// and redone (equals the state after the first execution); then the sign commands'
// own rules (batch order, deletion without a way back, label conversions, manual-only
// edits, finding a message again after its key changed).

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json_text_helpers.hpp"
#include "stored_without_automatic.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/commands/command_object.hpp"
#include "lib_model/commands/composite.hpp"
#include "lib_model/commands/multi.hpp"
#include "lib_model/commands/sign.hpp"
#include "lib_model/commands/sign_message.hpp"
#include "lib_model/commands/signmsg_batch.hpp"
#include "lib_model/model/serialization.hpp"
#include "lib_model/testing/bus_listener.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "undo_round_trip.hpp"

namespace sign_command_round_trip_test {

namespace {

using lib_geometry::LabelPosition;
using lib_geometry::Pos2;
using lib_geometry::Vec2;
using lib_model::SignFaceRef;
using lib_model::SignKey;
using lib_model::SignMsgKey;
using lib_model::PathPointId;
using lib_model::commands::ModelHandle;
using lib_model::commands::UserSettings;
using lib_model::commands::sign::SignCmd;
using lib_model::messenger::ModelState;
using lib_model::messenger::Msg;
using lib_model::model::Model;
using lib_model::sign::SignPrototype;
using lib_model::sign_msg::SignMsgDirAuto;
using lib_model::sign_msg::SignMsgManual;
using lib_model::sign_msg::SignMsgType;
using model_fixture::SmallModel;
using C = SignCmd;

const UserSettings kUser{};

// A ground floor with two decision points, a two-faced sign carrying a manual and an
// automatic message on each face, and a one-faced sign.
struct Fixture {
    SmallModel m;
    PathPointId here;
    PathPointId there;
    SignKey sign;
    SignKey other;
    SignMsgKey manual;
    SignMsgKey automatic;

    Fixture() {
        const auto a = m.point({1.0f, 1.0f});
        const auto b = m.point({5.0f, 1.0f});
        here = m.id_of(a);
        there = m.id_of(b);
        m.join(a, b);
        sign = m.sign(a, m.double_sided);
        other = m.sign(b, m.single);
        manual = m.manual_message(SignFaceRef{sign, 0}, 2.0f);
        (void)m.manual_message(SignFaceRef{sign, 1}, 3.0f);
        automatic = dir_auto(SignFaceRef{sign, 0}, there);
        (void)dir_auto(SignFaceRef{sign, 1}, there);
        // Refreshes mark the messages outdated; a model marked already keeps its stored form.
        m.model.sign_msgs_state_dirty = true;
    }

    SignMsgKey dir_auto(const SignFaceRef& face, const PathPointId& target) {
        SignMsgDirAuto message;
        message.sfk = face;
        message.target_point = target;
        message.path = {here, target};
        message.selected = true;
        message.auto_selected = true;
        message.manual_selected_override = false;
        const auto key = SignMsgKey::new_v4();
        (void)m.model.sign_messages.insert(key, SignMsgType{message});
        return key;
    }

    SignPrototype prototype(const PathPointId& at, Pos2 pos) const {
        SignPrototype p;
        p.category = lib_model::sign::sign_type::enums::SignCategory::Direction;
        p.sign_type_key = m.single;
        p.decision_point = at;
        p.pos = pos;
        return p;
    }
};

std::string stored(const ModelHandle& model) { return stored_without_automatic(model); }

struct RoundTripCase {
    const char* name;
    std::function<SignCmd(const Fixture&)> make;
    bool changes = true;  // the stored form after the execution differs from the original
};

TEST(SignCommands, RoundTripEveryCommand) {
    const std::vector<RoundTripCase> cases = {
        {"create batch",
         [](const Fixture& f) {
             return SignCmd{C::SignCreateBatch{{{f.prototype(f.here, {3.0f, 0.0f}), SignKey::new_v4()},
                                                {f.prototype(f.here, {0.0f, 5.0f}), SignKey::new_v4()}}}};
         }},
        {"create with key", [](const Fixture& f) {
             return SignCmd{C::SignCreate{f.prototype(f.there, {4.0f, 4.0f}), SignKey::new_v4()}};
         }},
        {"create with a new key",
         [](const Fixture& f) { return SignCmd{C::SignCreate{f.prototype(f.there, {4.0f, 4.0f}), std::nullopt}}; }},
        {"delete", [](const Fixture& f) { return SignCmd{C::SignRemove{f.sign, std::nullopt}}; }},
        {"move", [](const Fixture& f) { return SignCmd{C::SignMove{f.sign, {1.0f, 1.0f}, {2.5f, -1.0f}}}; }},
        {"rotate",
         [](const Fixture& f) {
             return SignCmd{C::SignRotate{f.sign, f.m.model.signs.get(f.sign)->rot, 1.25f}};
         }},
        {"label position",
         [](const Fixture& f) {
             return SignCmd{C::SignSetLabelPosition{f.sign, lib_model::sign::kDefaultLabelRayon, LabelPosition::West}};
         }},
        // The signs already stand in reading order, so numbering again gives the same ids.
        {"re-enumerate",
         [](const Fixture&) {
             return SignCmd{C::SignIdReEnumerate{{lib_model::sign::SignIdReenumerationScope::Project{}}}};
         },
         false},
        {"remove all and regenerate", [](const Fixture&) { return SignCmd{C::SignMsgRemoveAllAndRegenerate{}}; }},
        // Automatic messages are left out of the compared form (ClassRemoval… checks their undo).
        {"remove automatic", [](const Fixture&) { return SignCmd{C::SignMsgRemoveAllAutomatic{}}; }, false},
        {"remove manual", [](const Fixture&) { return SignCmd{C::SignMsgRemoveAllManual{}}; }},
        {"remove all", [](const Fixture&) { return SignCmd{C::SignMsgRemoveAll{}}; }},
        {"manual create",
         [](const Fixture& f) {
             SignMsgManual message;
             message.sfk = SignFaceRef{f.other, 0};
             message.target_point = f.here;
             return SignCmd{C::SignMsgManualCreate{message, std::nullopt}};
         }},
        {"manual update to another sign",
         [](const Fixture& f) {
             const auto before = *f.m.model.sign_messages.find(f.manual)->get_if<SignMsgManual>();
             SignMsgManual after = before;
             after.sfk = SignFaceRef{f.other, 0};
             after.distance = 9.0f;
             return SignCmd{C::SignMsgManualUpdate{f.manual, before, after}};
         }},
        {"manual remove", [](const Fixture& f) { return SignCmd{C::SignMsgManualRemove{f.manual, std::nullopt}}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const SignCmd command = c.make(f);
        ModelHandle model(std::move(f.m.model));
        const auto trip = undo_round_trip::run(*lib_model::commands::boxed(command), model, {.settings = kUser});
        ASSERT_TRUE(trip);
        if (c.changes) {
            EXPECT_NE(trip->after, trip->before);
        }
    }
}

TEST(SignCommands, InversesAndDescriptions) {
    Fixture f;
    const auto code = *f.m.model.sign_display_code(f.sign);
    ModelHandle model(std::move(f.m.model));

    auto moved = execute(SignCmd{C::SignMove{f.sign, {1.0f, 1.0f}, {2.0f, 3.0f}}}, model, kUser);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->description, lib_model::commands::sign::sign_description("history-move-named-sign", code));
    EXPECT_EQ(moved->inverse->debug_text(), debug_text(SignCmd{C::SignMove{f.sign, {2.0f, 3.0f}, {1.0f, 1.0f}}}));

    // The deletion names the sign as it was; its restore finds no sign to name yet.
    auto deleted = execute(SignCmd{C::SignRemove{f.sign, std::nullopt}}, model, kUser);
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->description.arguments.at(0).second, code);
    auto restored = deleted->inverse->execute(model, kUser);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->description.arguments.at(0).second, "?");

    auto batch = execute(SignCmd{C::SignCreateBatch{}}, model, kUser);
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->description, lib_model::commands::CommandDescription::plain("history-create-signs"));
    EXPECT_EQ(batch->inverse->debug_text(), "CompositeCmd []");
}

TEST(SignCommands, FailuresChangeNothing) {
    Fixture f;
    const SignKey missing = SignKey::new_v4();
    const auto automatic = f.automatic;
    const auto here = f.here;
    const SignPrototype p = f.prototype(f.here, {0.0f, 0.0f});
    const SignKey taken = f.sign;
    const SignKey other = f.other;
    const SignMsgKey manual_key = f.manual;
    ModelHandle model(std::move(f.m.model));
    const std::string original = stored(model);

    struct Case {
        const char* name;
        SignCmd command;
        std::string error;
    };
    SignMsgManual manual;
    manual.sfk = SignFaceRef{taken, 0};
    const auto on_face = [&](const SignKey& sign, std::uint8_t face) {
        SignMsgManual moved = manual;
        moved.sfk = SignFaceRef{sign, face};
        return moved;
    };
    const std::string key_text = lib_model::debug_text(automatic);
    SignPrototype nowhere = p;
    nowhere.decision_point = PathPointId::new_v4();
    SignPrototype untyped = p;
    untyped.sign_type_key = lib_model::SignTypeKey::new_v4();
    const SignKey twice = SignKey::new_v4();
    // Made apart from the table: GCC 12 at -O3 takes the clean-up of its boxed messages
    // inside the table's one long initialisation for a use of unset ones.
    const SignCmd update_automatic{C::SignMsgManualUpdate{automatic, manual, manual}};
    const std::vector<Case> cases = {
        {"delete missing", SignCmd{C::SignRemove{missing, std::nullopt}}, "Sign not found"},
        {"move missing", SignCmd{C::SignMove{missing, {}, {1.0f, 1.0f}}}, "Sign not found"},
        {"rotate missing", SignCmd{C::SignRotate{missing, 0.0f, 1.0f}}, "Sign not found"},
        {"label missing", SignCmd{C::SignSetLabelPosition{missing, {}, LabelPosition::North}}, "Sign not found"},
        {"batch key twice", SignCmd{C::SignCreateBatch{{{p, twice}, {p, twice}}}},
         "Batch contains a duplicate sign identity"},
        {"batch key in use", SignCmd{C::SignCreateBatch{{{p, SignKey::new_v4()}, {p, taken}}}},
         "Batch contains a duplicate sign identity"},
        {"batch type missing", SignCmd{C::SignCreateBatch{{{untyped, SignKey::new_v4()}}}}, "Sign type not found"},
        {"update automatic", update_automatic, "SignMsg with key " + key_text + " is not manual"},
        {"remove automatic", SignCmd{C::SignMsgManualRemove{automatic, std::nullopt}},
         "SignMsg with key " + key_text + " is not manual"},
        // A manual message stands only on a face its sign has.
        {"create on a face the sign lacks", SignCmd{C::SignMsgManualCreate{on_face(other, 1), std::nullopt}},
         "Sign face not found"},
        {"create for a missing sign", SignCmd{C::SignMsgManualCreate{on_face(missing, 0), std::nullopt}},
         "Sign not found"},
        {"update onto a face the sign lacks", SignCmd{C::SignMsgManualUpdate{manual_key, manual, on_face(other, 1)}},
         "Sign face not found"},
        {"restore for a missing sign", SignCmd{C::SignMsgManualRemove{SignMsgKey::new_v4(), on_face(missing, 0)}},
         "Sign not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto done = execute(c.command, model, kUser);
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error().message, c.error);
        EXPECT_EQ(stored(model), original);
    }
    // A batch whose decision point is missing fails with the lookup's error.
    EXPECT_FALSE(execute(SignCmd{C::SignCreateBatch{{{nowhere, SignKey::new_v4()}}}}, model, kUser));
    EXPECT_EQ(stored(model), original);
    (void)here;
}

// No message outlives its face, whatever the order of the commands of a multi command:
// its commands run from the last to the first, so a message made for a face that a
// command run before it took away is refused, and the whole step with it; a message made
// before its face goes, goes with it, and the undo brings both back.
TEST(SignCommands, NoMessageOutlivesItsFaceInsideAMultiCommand) {
    using lib_model::commands::CompositeItem;
    using lib_model::commands::MultiCmd;
    struct Case {
        const char* name;
        std::function<MultiCmd(const Fixture&, const SignMsgManual&)> make;
        std::string error;  // empty: the step is made
    };
    const auto to_single = [](const Fixture& f) {
        return CompositeItem{SignCmd{C::SignSetType{f.sign, f.m.double_sided, f.m.single}}};
    };
    const auto create = [](const SignMsgManual& message) {
        return CompositeItem{SignCmd{C::SignMsgManualCreate{message, std::nullopt}}};
    };
    const std::vector<Case> cases = {
        {"created after the type change took its face",
         [&](const Fixture& f, const SignMsgManual& m) { return MultiCmd{{create(m), to_single(f)}, std::nullopt}; },
         "Sign face not found"},
        {"created after its sign was removed",
         [&](const Fixture& f, const SignMsgManual& m) {
             return MultiCmd{{create(m), CompositeItem{SignCmd{C::SignRemove{f.sign, std::nullopt}}}}, std::nullopt};
         },
         "Sign not found"},
        {"created before the type change took its face",
         [&](const Fixture& f, const SignMsgManual& m) { return MultiCmd{{to_single(f), create(m)}, std::nullopt}; },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        SignMsgManual message;
        message.sfk = SignFaceRef{f.sign, 1};
        message.distance = 88.76f;
        message.selected = true;
        const MultiCmd multi = c.make(f, message);
        ModelHandle model(std::move(f.m.model));
        const std::string original = stored(model);
        auto done = execute(multi, model, model_fixture::settings_without_auto_update());
        const auto faces_exist = [&] {
            const auto project = model.read();
            for (const auto& [key, held] : project->sign_messages) {
                const auto* sign = project->signs.get(held.sfk().sign);
                if (sign == nullptr || sign->face(held.sfk().face_idx) == nullptr) return false;
            }
            return true;
        };
        EXPECT_TRUE(faces_exist());
        if (!c.error.empty()) {
            ASSERT_FALSE(done);
            EXPECT_EQ(done.error().message, c.error);
            EXPECT_EQ(stored(model), original);
            continue;
        }
        ASSERT_TRUE(done) << done.error().message;
        const std::string after = stored(model);
        undo_round_trip::Options options;
        options.settings = model_fixture::settings_without_auto_update();
        (void)undo_round_trip::undo_and_redo(std::move(*done), model, original, after, options);
        EXPECT_TRUE(faces_exist());
    }
}

// Three signs of one type on one level: within 1 m along x the first two share a row,
// ordered by y.
TEST(SignCommands, BatchCreatesInEnumerationOrder) {
    const auto created_order = [](lib_model::message_sorting::SortDirection x_direction) {
        Fixture f;
        f.m.model.sign_enumeration = lib_model::sign_enumeration::SignEnumerationSettings::new_project();
        f.m.model.sign_enumeration.x_direction = x_direction;
        const std::vector<Pos2> places = {{0.0f, 5.0f}, {0.5f, 1.0f}, {3.0f, 0.0f}};
        std::vector<std::pair<SignPrototype, SignKey>> signs;
        for (const Pos2& pos : places) signs.emplace_back(f.prototype(f.there, pos), SignKey::new_v4());
        ModelHandle model(std::move(f.m.model));
        EXPECT_TRUE(execute(SignCmd{C::SignCreateBatch{signs}}, model, kUser));
        // The number each sign got (the one-faced type already has one sign on the level).
        std::vector<std::uint32_t> numbers;
        for (const auto& pair : signs) numbers.push_back(model.read()->signs.get(pair.second)->id.num);
        return numbers;
    };
    EXPECT_EQ(created_order(lib_model::message_sorting::SortDirection::Asc), (std::vector<std::uint32_t>{3, 2, 4}));
    EXPECT_EQ(created_order(lib_model::message_sorting::SortDirection::Desc), (std::vector<std::uint32_t>{4, 3, 2}));
}

TEST(SignCommands, LabelPositionInverseConvertsTheOldDirection) {
    Fixture f;
    ModelHandle model(std::move(f.m.model));
    const auto inverse_of = [&](Vec2 before, LabelPosition after) {
        auto done = execute(SignCmd{C::SignSetLabelPosition{f.sign, before, after}}, model, kUser);
        EXPECT_TRUE(done);
        return done->inverse->debug_text();
    };
    // A direction that is none of the nine comes back as NorthEast.
    EXPECT_EQ(inverse_of({0.3f, 0.9f}, LabelPosition::North),
              debug_text(SignCmd{C::SignSetLabelPosition{f.sign, {0.0f, -1.0f}, LabelPosition::NorthEast}}));
    EXPECT_EQ(model.read()->signs.get(f.sign)->label_rayon, (Vec2{0.0f, -1.0f}));
    EXPECT_EQ(inverse_of({0.0f, 0.0f}, LabelPosition::Center),
              debug_text(SignCmd{C::SignSetLabelPosition{f.sign, {0.0f, 0.0f}, LabelPosition::Center}}));
}

TEST(SignCommands, ClassRemovalAnnouncesItsCountAndUndoKeepsUserData) {
    Fixture f;
    model_fixture::Listener listener(f.m.model);
    const auto manual = f.manual;
    ModelHandle model(std::move(f.m.model));
    auto done = execute(SignCmd{C::SignMsgRemoveAllManual{}}, model, kUser);
    ASSERT_TRUE(done);
    const auto msgs = listener.take(2);
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0], (Msg{Msg::ModelEnteredState{ModelState{ModelState::DeletingSignMessages{0}}}}));
    EXPECT_EQ(msgs[1], (Msg{Msg::ModelExitedState{ModelState{ModelState::DeletingSignMessages{2}}}}));
    EXPECT_FALSE(model.read()->sign_messages.contains(manual));
    ASSERT_TRUE(done->inverse->execute(model, kUser));
    EXPECT_TRUE(model.read()->sign_messages.contains(manual));
}

TEST(SignCommands, ResolveFindsTheMessageAgainAfterItsKeyChanged) {
    Fixture f;
    const SignMsgType reference = *f.m.model.sign_messages.find(f.automatic);
    using lib_model::commands::sign::resolve_signmsg_key;
    // A key still in the map is kept, whatever it holds now.
    EXPECT_EQ(resolve_signmsg_key(f.m.model, f.manual, reference), f.manual);

    // Regeneration re-keys the message and changes its distance and marks.
    SignMsgType regenerated = reference;
    regenerated.get_if<SignMsgDirAuto>()->distance = 12.0f;
    regenerated.get_if<SignMsgDirAuto>()->selected = false;
    (void)f.m.model.sign_messages.remove(f.automatic);
    const SignMsgKey rekeyed = SignMsgKey::new_v4();
    (void)f.m.model.sign_messages.insert(rekeyed, regenerated);
    EXPECT_EQ(resolve_signmsg_key(f.m.model, f.automatic, reference), rekeyed);

    // Another route to the same target is not the same message.
    f.m.model.sign_messages.modify(rekeyed, [&](SignMsgType& m) { m.get_if<SignMsgDirAuto>()->path = {f.here}; });
    EXPECT_EQ(resolve_signmsg_key(f.m.model, f.automatic, reference), std::nullopt);
}

TEST(SignCommands, CreationAnnouncesAndSelectsTheSign) {
    Fixture f;
    model_fixture::Listener listener(f.m.model);
    const SignKey key = SignKey::new_v4();
    const SignPrototype p = f.prototype(f.there, {2.0f, 2.0f});
    ModelHandle model(std::move(f.m.model));
    ASSERT_TRUE(execute(SignCmd{C::SignCreate{p, key}}, model, kUser));
    EXPECT_EQ(listener.take(2), (std::vector<Msg>{Msg{Msg::SignCreated{key}}, Msg{Msg::SignSelected{key}}}));
}

// Inside an open sign-message batch the restore puts the messages back as captured and
// leaves their refresh to the batch.
TEST(SignCommands, RestoreInsideABatchOwesTheRefresh) {
    Fixture f;
    f.m.model.sign_msgs_state_dirty = false;
    const SignKey sign = f.sign;
    ModelHandle model(std::move(f.m.model));
    const std::string original = stored(model);
    auto deleted = execute(SignCmd{C::SignRemove{sign, std::nullopt}}, model, kUser);
    ASSERT_TRUE(deleted);
    lib_model::commands::open_signmsg_batch(model);
    ASSERT_TRUE(deleted->inverse->execute(model, kUser));
    EXPECT_TRUE(model.read()->signmsg_batch.read()->refresh_needed);
    EXPECT_TRUE(model.read()->sign_msgs_state_dirty);
    model.write()->sign_msgs_state_dirty = false;
    EXPECT_EQ(stored(model), original);
    model.read()->signmsg_batch.write()->depth = 0;
}

}  // namespace

}  // namespace sign_command_round_trip_test
