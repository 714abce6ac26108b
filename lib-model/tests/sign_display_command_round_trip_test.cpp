// Sign type changes, marking, visibility and message orders of the sign commands: every
// command executed, undone (the stored model equals the original) and redone (equals
// the state after the first execution); then the rules of each: a change of type from
// three faces to two, the overrides marking leaves, finding a message again after its
// key changed, orders that apply only over the state they replace.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_model/bus/msg.hpp"
#include "lib_model/commands/sign.hpp"
#include "lib_model/commands/sign_set_type.hpp"
#include "lib_model/commands/signmsg_display.hpp"
#include "lib_model/testing/bus_listener.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "lib_model/commands/command_object.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "undo_round_trip.hpp"
#include "stored_without_automatic.hpp"

namespace sign_display_command_round_trip_test {

namespace {

using lib_model::SignFaceRef;
using lib_model::SignKey;
using lib_model::SignMsgKey;
using lib_model::SignTypeKey;
using lib_model::commands::ModelHandle;
using lib_model::commands::UserSettings;
using lib_model::commands::sign::SignCmd;
using lib_model::message_sorting::MessageOrderIdentity;
using lib_model::sign_msg::SignMsgDirAuto;
using lib_model::sign_msg::SignMsgType;
using lib_model::sign_msg::SignMsgVisibilityState;
using model_fixture::SmallModel;
using C = SignCmd;
namespace sign_type = lib_model::sign::sign_type;

// A three-faced sign with two shown manual messages in a manual order on face 0, an
// automatic message on face 1 and a manual one on face 2; a one-faced sign elsewhere.
struct Fixture {
    SmallModel m;
    SignTypeKey triple;          // "D04", three faces
    SignTypeKey identification;  // "I01", one face
    SignKey sign;
    SignKey other;
    SignMsgKey first;
    SignMsgKey second;
    SignMsgKey automatic;
    SignMsgKey on_third_face;

    Fixture() {
        auto& types = m.model.sign_types;
        triple = types.create_new("D", sign_type::SignCategory::Direction,
                                  sign_type::FaceConfiguration::DoubleSidedFlat, std::nullopt);
        auto& faces = types.get_mut(triple)->faces;
        faces.push_back(faces.front());
        for (auto& face : faces) face.face_name.clear();
        identification = types.create_new("I", sign_type::SignCategory::Identification,
                                          sign_type::FaceConfiguration::SingleSided, std::nullopt);
        const auto a = m.point({1.0f, 1.0f});
        const auto b = m.point({5.0f, 1.0f});
        m.join(a, b);
        sign = m.sign(a, triple);
        other = m.sign(b, m.single);
        first = m.manual_message(SignFaceRef{sign, 0}, 2.0f);
        second = m.manual_message(SignFaceRef{sign, 0}, 3.0f);
        on_third_face = m.manual_message(SignFaceRef{sign, 2}, 4.0f);
        SignMsgDirAuto message;
        message.sfk = SignFaceRef{sign, 1};
        message.target_point = m.id_of(b);
        message.path = {m.id_of(a), m.id_of(b)};
        message.selected = true;
        message.auto_selected = true;
        automatic = SignMsgKey::new_v4();
        (void)m.model.sign_messages.insert(automatic, SignMsgType{message});
        m.model.signs.get_mut(sign)->faces[0].manual_message_order =
            std::vector{MessageOrderIdentity::manual(second), MessageOrderIdentity::manual(first)};
        // Refreshes mark the messages outdated; a model marked already keeps its stored form.
        m.model.sign_msgs_state_dirty = true;
    }

    const lib_model::model::Model& model() const { return m.model; }
};

template <class T>
T value(lib_utils::Result<T> result) {
    EXPECT_TRUE(result) << (result ? "" : result.error().message);
    return result ? std::move(*result) : T{};
}

std::string stored(const ModelHandle& model) { return stored_without_automatic(model); }

struct RoundTripCase {
    const char* name;
    std::function<SignCmd(const Fixture&)> make;
    bool changes = true;  // the stored form after the execution differs from the original
};

TEST(SignDisplayCommands, RoundTripEveryCommand) {
    const std::vector<RoundTripCase> cases = {
        {"type change from three faces to two",
         [](const Fixture& f) { return SignCmd{C::SignSetType{f.sign, f.triple, f.m.double_sided}}; }},
        {"type change to the type it has",
         [](const Fixture& f) { return SignCmd{C::SignSetType{f.sign, f.triple, f.triple}}; }, false},
        {"unmark a message of a manual order",
         [](const Fixture& f) { return SignCmd{C::SignMsgSetMarked{f.first, true, false}}; }},
        {"unmark a message outside any order",
         [](const Fixture& f) { return SignCmd{C::SignMsgSetMarked{f.on_third_face, true, false}}; }},
        {"hide a manual message",
         [](const Fixture& f) { return value(SignCmd::set_sign_message_visibility(f.model(), f.second, false)); }},
        {"reorder a face",
         [](const Fixture& f) {
             return value(SignCmd::set_sign_face_message_order(
                 f.model(), SignFaceRef{f.sign, 0},
                 {MessageOrderIdentity::manual(f.first), MessageOrderIdentity::manual(f.second)}));
         }},
        {"reset a face's order",
         [](const Fixture& f) { return value(SignCmd::reset_sign_face_message_order(f.model(), {f.sign, 0})); }},
        {"reset a sign's order",
         [](const Fixture& f) { return value(SignCmd::reset_sign_message_order(f.model(), f.sign)); }},
        {"take identities out of the orders",
         [](const Fixture& f) {
             auto command = value(SignCmd::reset_sign_message_order_identities(
                 f.model(), f.sign, {{SignFaceRef{f.sign, 0}, MessageOrderIdentity::manual(f.first)}}));
             EXPECT_TRUE(command.has_value());
             return command.value_or(SignCmd{});
         }},
    };
    const UserSettings settings = model_fixture::settings_without_auto_update();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const SignCmd command = c.make(f);
        ModelHandle model(std::move(f.m.model));
        const auto trip = undo_round_trip::run(*lib_model::commands::boxed(command), model, {.settings = settings});
        ASSERT_TRUE(trip);
        if (c.changes) {
            EXPECT_NE(trip->after, trip->before);
        }
    }
}

TEST(SignDisplayCommands, TypeChangeFromThreeFacesToTwoAndBack) {
    Fixture f;
    const lib_model::sign::Sign before = *f.m.model.signs.get(f.sign);
    const SignCmd change{C::SignSetType{f.sign, f.triple, f.m.double_sided}};
    ModelHandle model(std::move(f.m.model));
    auto done = execute(change, model, model_fixture::settings_without_auto_update());
    ASSERT_TRUE(done) << done.error().message;
    {
        const auto project = model.read();
        const lib_model::sign::Sign& changed = *project->signs.get(f.sign);
        EXPECT_EQ(changed.faces.size(), 2u);
        EXPECT_FALSE(changed.faces[0].manual_message_order.has_value());
        // The order waits as the seed the next regeneration migrates.
        EXPECT_TRUE(changed.message_order_migration.pending_seed.has_value());
        EXPECT_EQ(changed.id.stk, f.m.double_sided);
        EXPECT_FALSE(project->sign_messages.contains(f.on_third_face));
        EXPECT_TRUE(project->sign_messages.contains(f.first));
        EXPECT_EQ(done->description.arguments.at(0).second, changed.id_code);
    }
    ASSERT_TRUE(done->inverse->execute(model, model_fixture::settings_without_auto_update()));
    const auto project = model.read();
    const lib_model::sign::Sign& restored = *project->signs.get(f.sign);
    // The old number and code, not new ones; the faces' orders and the third face's message.
    EXPECT_EQ(restored.id, before.id);
    EXPECT_EQ(restored.id_code, before.id_code);
    EXPECT_EQ(restored.faces, before.faces);
    EXPECT_TRUE(project->sign_messages.contains(f.on_third_face));
}

TEST(SignDisplayCommands, TypeChangeFailuresChangeNothing) {
    Fixture f;
    ModelHandle model(std::move(f.m.model));
    const std::string original = stored(model);
    struct Case {
        SignCmd command;
        std::string error;
    };
    const std::vector<Case> cases = {
        {SignCmd{C::SignSetType{SignKey::new_v4(), f.triple, f.m.single}}, "Sign not found"},
        {SignCmd{C::SignSetType{f.sign, f.triple, SignTypeKey::new_v4()}}, "SignType not found"},
        {SignCmd{C::SignSetType{f.sign, f.triple, f.m.faceless}}, "SignType has no faces"},
        {SignCmd{C::SignSetType{f.sign, f.triple, f.identification}},
         "Can't change sign type between categories: Direction -> Identification"},
    };
    for (const auto& c : cases) {
        auto done = execute(c.command, model, model_fixture::settings_without_auto_update());
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error().message, c.error);
        EXPECT_EQ(stored(model), original);
    }
    // A restore whose order names another sign, or does not fit the new faces.
    auto snapshot = model.read()->message_order_snapshot_for_sign(f.other);
    ASSERT_TRUE(snapshot);
    const lib_model::sign::SignId id = model.read()->signs.get(f.sign)->id;
    const std::vector<Case> restores = {
        {SignCmd{C::SignSetTypeRestore{f.sign, f.triple, f.m.double_sided, id, *snapshot, {}}},
         "Restored message order belongs to another sign"},
        {SignCmd{C::SignSetTypeRestore{f.sign, f.triple, f.m.double_sided, id,
                                       *model.read()->message_order_snapshot_for_sign(f.sign), {}}},
         "Restored message order does not match the new sign type"},
    };
    for (const auto& c : restores) {
        auto done = execute(c.command, model, model_fixture::settings_without_auto_update());
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error().message, c.error);
        EXPECT_EQ(stored(model), original);
    }
}

// Hiding and showing an automatic message: the override is kept only where the state
// differs from the automatic selection's or a linked override was in force.
TEST(SignDisplayCommands, VisibilityOverridesOfAnAutomaticMessage) {
    struct Case {
        const char* name;
        bool linked = false;
        std::optional<bool> override_before;
        bool selected_before = true;
        bool visible = false;
        SignMsgVisibilityState after;
    };
    const std::vector<Case> cases = {
        {"hide what the selection shows", false, std::nullopt, true, false, {false, false, false}},
        {"show again what the selection shows", false, false, false, true, {true, std::nullopt, false}},
        {"confirm the state under a linked override", true, std::nullopt, true, true, {true, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.m.model.sign_messages.modify(f.automatic, [&](SignMsgType& m) {
            auto& message = *m.get_if<SignMsgDirAuto>();
            message.linked_override_active = c.linked;
            message.manual_selected_override = c.override_before;
            message.selected = c.selected_before;
        });
        const SignMsgVisibilityState before = f.m.model.sign_messages.find(f.automatic)->visibility_state();
        const SignCmd command = value(SignCmd::set_sign_message_visibility(f.m.model, f.automatic, c.visible));
        ModelHandle model(std::move(f.m.model));
        auto done = execute(command, model, model_fixture::settings_without_auto_update());
        ASSERT_TRUE(done) << done.error().message;
        EXPECT_EQ(model.read()->sign_messages.find(f.automatic)->visibility_state(), c.after);
        ASSERT_TRUE(done->inverse->execute(model, model_fixture::settings_without_auto_update()));
        EXPECT_EQ(model.read()->sign_messages.find(f.automatic)->visibility_state(), before);
    }
}

TEST(SignDisplayCommands, VisibilityBuildersRefuseWhatChangesNothing) {
    Fixture f;
    const auto error = [](const lib_utils::Result<SignCmd>& built) {
        return built ? std::string("(built)") : built.error().message;
    };
    EXPECT_EQ(error(SignCmd::set_sign_message_visibility(f.model(), f.automatic, true)),
              "Sign message visibility is unchanged");
    EXPECT_EQ(error(SignCmd::set_sign_message_visibility(f.model(), f.first, true)),
              "Sign message visibility is unchanged");
    EXPECT_EQ(error(SignCmd::reset_sign_message_visibility_override(f.model(), f.automatic)),
              "Sign message has no visibility override");
    EXPECT_EQ(error(SignCmd::reset_sign_message_visibility_override(f.model(), f.first)),
              "Manual messages have no visibility override");
    const SignMsgKey missing = SignMsgKey::new_v4();
    EXPECT_EQ(error(SignCmd::set_sign_message_visibility(f.model(), missing, false)),
              "SignMsg with key " + lib_model::debug_text(missing) + " not found");

    // An override is reset to the automatic state.
    f.m.model.sign_messages.modify(f.automatic, [](SignMsgType& m) {
        m.get_if<SignMsgDirAuto>()->selected = false;
        m.get_if<SignMsgDirAuto>()->manual_selected_override = false;
    });
    const SignCmd reset = value(SignCmd::reset_sign_message_visibility_override(f.model(), f.automatic));
    ASSERT_TRUE(reset.is<C::SignMsgSetVisibilityStateResolved>());
    EXPECT_EQ(reset.get_if<C::SignMsgSetVisibilityStateResolved>()->after, (SignMsgVisibilityState{true, {}, false}));
}

// A regeneration gives automatic messages new keys: the resolved commands find theirs
// again from the copy they carry, and refuse a message whose state changed meanwhile.
TEST(SignDisplayCommands, ResolvedCommandsFindTheirMessageAfterReKeying) {
    Fixture f;
    const SignCmd hide = value(SignCmd::set_sign_message_visibility(f.m.model, f.automatic, false));
    const SignMsgType message = *f.m.model.sign_messages.find(f.automatic);
    (void)f.m.model.sign_messages.remove(f.automatic);
    const SignMsgKey rekeyed = SignMsgKey::new_v4();
    (void)f.m.model.sign_messages.insert(rekeyed, message);
    ModelHandle model(std::move(f.m.model));

    auto done = execute(hide, model, model_fixture::settings_without_auto_update());
    ASSERT_TRUE(done) << done.error().message;
    EXPECT_FALSE(model.read()->sign_messages.find(rekeyed)->marked());
    // The inverse acts on the key it was resolved to.
    EXPECT_NE(done->inverse->debug_text().find(lib_model::debug_text(rekeyed)), std::string::npos);

    // Executing the same command again finds the state changed.
    const std::string before = json_text::write(*model.read());
    auto again = execute(hide, model, model_fixture::settings_without_auto_update());
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message, "Sign message visibility changed before command execution");
    EXPECT_EQ(json_text::write(*model.read()), before);

    // Marking a key that is gone changes nothing.
    auto gone = execute(SignCmd{C::SignMsgSetMarked{f.automatic, true, false}}, model, model_fixture::settings_without_auto_update());
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().message, "SignMsg with key " + lib_model::debug_text(f.automatic) + " not found");
}

// An undo (an inverse: it carries the sign's order) is never refused for its message's
// sake: after a regeneration changed the message's display state it puts back the state
// captured before the change, and after one left no such message it puts back the order
// alone. Marking and visibility alike.
TEST(SignDisplayCommands, AnInversePutsBackWhatItCapturedWhateverARegenerationDid) {
    struct Case {
        const char* name;
        std::function<SignCmd(const Fixture&)> make;
        // What a regeneration did between the change and its undo.
        std::function<void(lib_model::model::Model&, const SignMsgKey&)> meanwhile;
        bool message_left;
    };
    const auto hide = [](const Fixture& f) { return value(SignCmd::set_sign_message_visibility(f.model(), f.automatic, false)); };
    const auto mark = [](const Fixture& f) { return SignCmd{C::SignMsgSetMarked{f.automatic, true, false}}; };
    // The override dropped and the marked state turned (a regeneration not keeping marks).
    const auto reset_display = [](lib_model::model::Model& m, const SignMsgKey& key) {
        m.sign_messages.modify(key, [](SignMsgType& held) {
            auto& message = *held.get_if<SignMsgDirAuto>();
            message.selected = !message.selected;
            message.manual_selected_override = std::nullopt;
        });
    };
    // Made again under a new key (an equivalent message: found by the copy).
    const auto rekey = [](lib_model::model::Model& m, const SignMsgKey& key) {
        const SignMsgType message = *m.sign_messages.find(key);
        (void)m.sign_messages.remove(key);
        (void)m.sign_messages.insert(SignMsgKey::new_v4(), message);
    };
    // Gone without an equivalent (a sign brought back with messages made afresh).
    const auto drop = [](lib_model::model::Model& m, const SignMsgKey& key) { (void)m.sign_messages.remove(key); };
    const std::vector<Case> cases = {
        {"hidden, then the display reset", hide, reset_display, true},
        {"hidden, then made again under a new key with the display reset",
         hide, [&](auto& m, const auto& key) { reset_display(m, key), rekey(m, key); }, true},
        {"hidden, then gone", hide, drop, false},
        {"marked, then the display reset", mark, reset_display, true},
        {"marked, then gone", mark, drop, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const SignCmd command = c.make(f);
        const SignMsgType shown = *f.m.model.sign_messages.find(f.automatic);
        ModelHandle model(std::move(f.m.model));
        const std::string original = stored(model);
        const auto settings = model_fixture::settings_without_auto_update();
        auto done = execute(command, model, settings);
        ASSERT_TRUE(done) << done.error().message;
        c.meanwhile(*model.write(), f.automatic);

        auto undone = done->inverse->execute(model, settings);
        ASSERT_TRUE(undone) << undone.error().message;
        EXPECT_EQ(stored(model), original);
        {
            const auto project = model.read();
            const auto* sign = project->signs.get(f.sign);
            std::size_t left = 0;
            for (const auto& entry : project->sign_messages.entries_for_face(SignFaceRef{f.sign, 1})) {
                ++left;
                EXPECT_EQ(entry.message->visibility_state(), shown.visibility_state());
            }
            EXPECT_EQ(left, c.message_left ? 1u : 0u);
            ASSERT_NE(sign, nullptr);
        }
        // The redo works as well.
        auto redone = undone->inverse->execute(model, settings);
        ASSERT_TRUE(redone) << redone.error().message;
    }
}

// What marking, an order restore and a type change announce (automatic updating off: the
// refresh of an automatic message's sign only marks the messages outdated).
TEST(SignDisplayCommands, Announcements) {
    using lib_model::messenger::Msg;
    Fixture f;
    model_fixture::Listener listener(f.m.model);
    ModelHandle model(std::move(f.m.model));
    auto hidden = execute(SignCmd{C::SignMsgSetMarked{f.automatic, true, false}}, model, model_fixture::settings_without_auto_update());
    ASSERT_TRUE(hidden);
    EXPECT_EQ(listener.take(2), (std::vector<Msg>{Msg{Msg::SignUpdated{f.sign}}, Msg{Msg::SignMessageOrderChanged{}}}));
    // The inverse carries the sign's order: restoring it is announced once more.
    ASSERT_TRUE(hidden->inverse->execute(model, model_fixture::settings_without_auto_update()));
    EXPECT_EQ(listener.take(3), (std::vector<Msg>{Msg{Msg::SignUpdated{f.sign}}, Msg{Msg::SignMessageOrderChanged{}},
                                                  Msg{Msg::SignMessageOrderChanged{}}}));
    ASSERT_TRUE(execute(SignCmd{C::SignSetType{f.sign, f.triple, f.m.double_sided}}, model, model_fixture::settings_without_auto_update()));
    EXPECT_EQ(listener.take(1), (std::vector<Msg>{Msg{Msg::SignUpdated{f.sign}}}));
}

TEST(SignDisplayCommands, OrdersApplyOnlyOverTheStateTheyReplace) {
    Fixture f;
    const SignFaceRef face{f.sign, 0};
    // A new order must name every shown message of the face once.
    auto partial = SignCmd::set_sign_face_message_order(f.model(), face, {MessageOrderIdentity::manual(f.first)});
    ASSERT_FALSE(partial);
    EXPECT_EQ(partial.error().message,
              "Manual message order must be a complete permutation of visible sign-face messages");
    // Identities outside every order build nothing.
    auto none = SignCmd::reset_sign_message_order_identities(
        f.model(), f.sign, {{SignFaceRef{f.sign, 2}, MessageOrderIdentity::manual(f.on_third_face)}});
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->has_value());
    EXPECT_EQ(SignCmd::reset_sign_face_message_order(f.model(), {f.sign, 1}).error().message,
              "Sign face has no manual message order or suspended migration intent");

    const SignCmd reset = value(SignCmd::reset_sign_face_message_order(f.model(), face));
    EXPECT_EQ(SignCmd::description(reset), lib_model::commands::CommandDescription::plain("history-reset-sign-face-message-order"));
    ModelHandle model(std::move(f.m.model));
    ASSERT_TRUE(execute(reset, model, model_fixture::settings_without_auto_update()));
    EXPECT_TRUE(model.read()->model_dirty);
    auto twice = execute(reset, model, model_fixture::settings_without_auto_update());
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error().message, "Sign face message order changed before command execution");
}

}  // namespace

}  // namespace sign_display_command_round_trip_test
