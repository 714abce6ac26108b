// The sign inspector's actions on selected message rows: what each builder makes of a
// selection spanning two signs (keys taken in ascending order, each once, messages that
// need nothing left out), its errors, and the built batch executed, undone (the stored
// model equals the original) and redone (equals the state after the first execution).

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_model/commands/command_object.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/commands/multi.hpp"
#include "lib_model/commands/sign.hpp"
#include "lib_model/commands/signmsg_batch.hpp"
#include "lib_model/debug_text.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "stored_without_automatic.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "undo_round_trip.hpp"

namespace signmsg_selection_round_trip_test {

namespace {

using lib_model::SignFaceRef;
using lib_model::SignKey;
using lib_model::SignMsgKey;
using lib_model::commands::CommandDescription;
using lib_model::commands::CompositeItem;
using lib_model::commands::ModelHandle;
using lib_model::commands::UserSettings;
using lib_model::commands::model::ModelCmd;
using lib_model::commands::sign::SignCmd;
using lib_model::message_sorting::MessageOrderIdentity;
using lib_model::sign_msg::SignMsgDirAuto;
using lib_model::sign_msg::SignMsgManual;
using lib_model::sign_msg::SignMsgType;
using model_fixture::SmallModel;

// The string is a snapshot: it stays as it was while the model changes afterwards, so the tests
// can keep it and compare it with later states.
std::string whole_stored_form(const ModelHandle& model) { return json_text::write(*model.read()); }

// The number becomes the second digit of the first group: key(4) is
// a4000000-0000-4000-8000-000000000000. It must be a single digit, since 10 would make that group
// nine characters long, and the parsed result is dereferenced without a check.
SignMsgKey key(int n) { return *SignMsgKey::from_str(fmt::format("a{}000000-0000-4000-8000-000000000000", n)); }

// Two one-faced signs. Sign A: shown manual messages 1 and 2 in the manual order (2, 1),
// an automatic message 3 shown as the selection chose. Sign B: a hidden manual message 4,
// shown manual messages 5 and 7 in the manual order (7, 5), an automatic message 6 the
// user hid against the selection. The keys ascend with their numbers.
struct Fixture {
    // Owns the model that the two sign keys refer to. The undo test moves the model out of here,
    // so nothing may be built from the fixture after that.
    SmallModel m;
    SignKey a;
    SignKey b;

    Fixture() {
        const auto pa = m.point({1.0f, 1.0f});
        const auto pb = m.point({5.0f, 1.0f});
        // The automatic messages need two ends for their paths: message 3, on the sign at the
        // first point, leads to the second, and message 6, on the sign at the second, leads back.
        m.join(pa, pb);
        a = m.sign(pa, m.single);
        b = m.sign(pb, m.single);
        manual(1, {a, 0}, true);
        manual(2, {a, 0}, true);
        automatic(3, {a, 0}, pb, pa, true, std::nullopt);
        manual(4, {b, 0}, false);
        manual(5, {b, 0}, true);
        automatic(6, {b, 0}, pa, pb, false, false);
        manual(7, {b, 0}, true);
        // The order runs against the key order on purpose of the comparison: an undo that put the
        // entries back by key instead of by their old position would leave (1, 2) and differ from
        // the original. Only shown manual messages are listed, so neither the automatic message 3
        // here nor the hidden message 4 below has an entry.
        m.model.signs.get_mut(a)->faces[0].manual_message_order =
            std::vector{MessageOrderIdentity::manual(key(2)), MessageOrderIdentity::manual(key(1))};
        m.model.signs.get_mut(b)->faces[0].manual_message_order = 
            std::vector{MessageOrderIdentity::manual(key(7)), MessageOrderIdentity::manual(key(5))};
        // The messages and orders above went straight into the containers and not through a
        // command, so the flag is set by hand.
        m.model.sign_msgs_state_dirty = true;
    }

    // The distance is the number itself, which makes the stored forms of any two manual messages
    // differ. A message restored under the wrong key therefore shows up when the texts are
    // compared.
    void manual(int n, SignFaceRef face, bool selected) {
        SignMsgManual message;
        message.sfk = face;
        message.distance = static_cast<float>(n);
        message.selected = selected;
        (void)m.model.sign_messages.insert(key(n), SignMsgType{message});
    }

    // The target comes before the origin in the parameters, while the stored path runs from origin
    // to target. The selection's own choice is fixed to shown, and nothing here derives `selected`
    // from the override, so a caller must pass a matching pair: message 3 is shown with no
    // override, message 6 is hidden with the override false.
    void automatic(int n, SignFaceRef face, lib_model::graph::NodeIndex to, lib_model::graph::NodeIndex from,
                   bool selected, std::optional<bool> override) {
        SignMsgDirAuto message;
        message.sfk = face;
        message.target_point = m.id_of(to);
        message.path = {m.id_of(from), m.id_of(to)};
        message.auto_selected = true;
        message.selected = selected;
        message.manual_selected_override = override;
        (void)m.model.sign_messages.insert(key(n), SignMsgType{message});
    }

    const lib_model::model::Model& model() const { return m.model; }
};

// Unwraps a result. A failure is recorded and a default value returned, so the caller goes on
// without dereferencing an error; this requires T to be default constructible. EXPECT is used
// because the fatal ASSERT macros only work in functions returning void.
template <class T>
T value(lib_utils::Result<T> result) {
    EXPECT_TRUE(result) << (result ? "" : result.error().message);
    return result ? std::move(*result) : T{};
}

CompositeItem item(lib_utils::Result<SignCmd> command) { return CompositeItem{value(std::move(command))}; }

// A non-empty error marks a case whose builder must fail. The description and the items then go
// unused, and the undo test skips the case.
struct BuildCase {
    const char* name;
    std::function<lib_utils::Result<ModelCmd>(const Fixture&)> build;
    // The sign commands the batch holds (built one by one), or the builder's error.
    std::function<std::vector<CompositeItem>(const Fixture&)> items;
    // Does not own its text. The cases point it at string literals, which outlive them.
    std::string_view description;
    std::string error;
};

// The cases hold functions of a fixture and not finished commands, so each test can build every
// case against a fresh model of its own.
std::vector<BuildCase> build_cases() {
    const auto visibility = [](std::vector<SignMsgKey> keys, bool visible) {
        // Captured by value, because the returned function runs long after the factory's
        // parameters are gone.
        return [=](const Fixture& f) { return ModelCmd::set_sign_messages_visibility(f.model(), keys, visible); };
    };
    const auto order = [](std::vector<SignMsgKey> keys) {
        return [=](const Fixture& f) { return ModelCmd::reset_sign_messages_manual_order(f.model(), keys); };
    };
    const auto overrides = [](std::vector<SignMsgKey> keys) {
        return [=](const Fixture& f) { return ModelCmd::reset_sign_message_visibility_overrides(f.model(), keys); };
    };
    // The expected item comes from the command for a single message, built against the unchanged
    // fixture. The comparison thus demands that a batch item equals what the same action on one
    // message would give, without regard to the items before it.
    const auto shown = [](const Fixture& f, int n, bool visible) {
        return item(SignCmd::set_sign_message_visibility(f.model(), key(n), visible));
    };
    // The expected item for one sign. The single-sign builder returns an optional inside its
    // result; if it is empty, the failure is recorded and a default command stands in, so the
    // later comparison runs without dereferencing nothing.
    const auto reset_identities = [](const Fixture& f, const SignKey& sign, std::vector<int> messages) {
        std::vector<std::pair<SignFaceRef, MessageOrderIdentity>> entries;
        for (const int n : messages) entries.emplace_back(SignFaceRef{sign, 0}, MessageOrderIdentity::manual(key(n)));
        auto command = value(SignCmd::reset_sign_message_order_identities(f.model(), sign, entries));
        EXPECT_TRUE(command.has_value());
        return CompositeItem{command.value_or(SignCmd{})};
    };
    const auto none = [](const Fixture&) { return std::vector<CompositeItem>{}; };
    // No fixture message has number 9, so this is the error for each case that names it. One
    // unknown key fails the whole build, even beside keys that could be handled, such as 4 in the
    // show case.
    const std::string missing = "SignMsg with key " + lib_model::debug_text(key(9)) + " not found";
    // A selection with nothing left to do is an error and not an empty batch: messages 1 and 3 are
    // both shown already, so asking to show them fails. When only some have nothing to do, as
    // message 1 among 6, 4, 1, 4, those are dropped and the rest make the batch.
    return {
        {"show: a key twice gives one item, the shown message none, in key order",
         visibility({key(6), key(4), key(1), key(4)}, true),
         [=](const Fixture& f) { return std::vector{shown(f, 4, true), shown(f, 6, true)}; },
         "history-set-selected-messages-visible", ""},
        {"hide messages of two signs", visibility({key(5), key(3), key(1)}, false),
         [=](const Fixture& f) { return std::vector{shown(f, 1, false), shown(f, 3, false), shown(f, 5, false)}; },
         "history-set-selected-messages-hidden", ""},
        {"show what is shown", visibility({key(1), key(3)}, true), none, {},
         "Selected messages already have the requested visibility"},
        {"show with an unknown key", visibility({key(4), key(9)}, true), none, {}, missing},
        {"reset orders: one item per sign, signs in key order", order({key(5), key(2), key(1), key(3), key(4)}),
         [=](const Fixture& f) {
             // The keys 5, 2, 1, 3, 4 fall into 1 and 2 for the first sign and 4 and 5 for the
             // second. The automatic message 3 is left out, while the hidden message 4 is passed
             // along with 5 although it has no place in the order. Without such a partner it is
             // not enough: 4, 3, 6 is refused below.
             std::vector<CompositeItem> items{reset_identities(f, f.a, {1, 2}), reset_identities(f, f.b, {4, 5})};
             // The signs' keys come from the fixture helper and are not fixed here, so either sign
             // may sort first; the expected items follow whichever order holds.
             if (f.b < f.a) std::swap(items[0], items[1]);
             return items;
         },
         "history-reset-selected-message-order", ""},
        {"reset orders of messages in none", order({key(4), key(3), key(6)}), none, {},
         "Selected messages have no manual ordering intent"},
        {"reset orders with an unknown key", order({key(9), key(1)}), none, {}, missing},
        {"reset overrides: manual and untouched messages left out", overrides({key(1), key(3), key(4), key(6)}),
         [](const Fixture& f) {
             // Messages 1 and 4 are manual and message 3 has an empty override, which leaves 6 as
             // the one item.
             return std::vector{item(SignCmd::reset_sign_message_visibility_override(f.model(), key(6)))};
         },
         "history-reset-message-visibility-overrides", ""},
        {"reset overrides of manual messages only", overrides({key(1), key(4)}), none, {},
         "Selected messages have no visibility override"},
        {"reset overrides with an unknown key", overrides({key(9)}), none, {}, missing},
    };
}

TEST(SignMessageSelection, BuildersMakeOneItemPerMessageOrSign) {
    for (const BuildCase& c : build_cases()) {
        SCOPED_TRACE(c.name);
        const Fixture f;
        auto built = c.build(f);
        if (!c.error.empty()) {
            // The streamed text is evaluated only when the assertion fails, so the result is
            // dereferenced only if it really holds a command.
            ASSERT_FALSE(built) << debug_text(*built);
            EXPECT_EQ(built.error().message, c.error);
            continue;
        }
        ASSERT_TRUE(built) << built.error().message;
        // Gives null if the command is of another kind. The pointer refers into `built`, which
        // must stay alive while it is used.
        const auto* batch = built->get_if<ModelCmd::SelectionBatch>();
        ASSERT_NE(batch, nullptr);
        EXPECT_EQ(batch->description, CommandDescription::plain(lib_i18n::MessageId::dynamic(c.description)));
        // Compares the commands themselves, in order, so a batch with the right items in the wrong
        // order fails too.
        EXPECT_EQ(*batch->commands, c.items(f));
    }
}

TEST(SignMessageSelection, BuiltBatchesRoundTripThroughUndo) {
    const UserSettings settings = model_fixture::settings_without_auto_update();
    for (const BuildCase& c : build_cases()) {
        if (!c.error.empty()) continue;
        SCOPED_TRACE(c.name);
        Fixture f;
        // Has to be built before the next line, which moves the model out of the fixture the
        // builder reads.
        const ModelCmd command = value(c.build(f));
        ModelHandle model(std::move(f.m.model));
        // The whole stored form, automatic messages included: the selection's undo and
        // redo run no regeneration.
        const auto trip = undo_round_trip::run(*lib_model::commands::boxed(command), model,
                                               {.settings = settings, .stored = whole_stored_form});
        ASSERT_TRUE(trip);
        EXPECT_EQ(trip->done().description, CommandDescription::plain(lib_i18n::MessageId::dynamic(c.description)));
        // A batch that did nothing would pass the undo comparison trivially, so the execution must
        // have changed the stored form.
        EXPECT_NE(trip->after, trip->before);
    }
}

// A selection's visibility changes run as one change of the model
// (lib_model/commands/signmsg_visibility_batch.hpp). The same items run one command at a
// time (a multi command inside a sign-message batch) must leave the same model after
// the execution and after each undo and redo, also when a message was re-keyed between
// the steps (as a regeneration re-keys automatic messages), and fail alike, changing
// nothing, when a message no longer shows as the selection saw it.
struct OneChangeCase {
    const char* name;
    // Message numbers, turned into keys in the order given; some cases list them out of key order.
    std::vector<int> keys;
    bool visible;
    // Applied to the model after the builder ran, before the execution.
    std::function<void(lib_model::model::Model&)> before_execution = nullptr;
    // Applied to the model after the execution, before the first undo.
    std::function<void(lib_model::model::Model&)> before_undo = nullptr;
    // Empty when the execution must succeed; otherwise the message that both ways of running must
    // report.
    std::string error = "";
};

// Moves a message to another key with its contents untouched. The target key must be free. The
// assertion leaves only this function when the message is missing; the test that called it runs
// on.
void rekey(lib_model::model::Model& model, int from, int to) {
    auto message = model.sign_messages.remove(key(from));
    ASSERT_TRUE(message.has_value());
    (void)model.sign_messages.insert(key(to), std::move(*message));
}

TEST(SignMessageSelection, VisibilityChangesAsOneChangeLeaveTheModelAsOneByOne) {
    // In the re-keyed case the undo finds no message under key 3, because it now sits under key 8,
    // and must still succeed and give the same model both ways. The last two cases disturb message
    // 3 while message 1 could still be hidden, which shows that a failure on one item keeps the
    // others from taking effect.
    const std::vector<OneChangeCase> cases{
        {"hide manual messages in manual orders and an automatic one, two signs", {5, 3, 1}, false},
        {"hide every shown message of one sign", {1, 2, 3}, false},
        {"show a hidden manual message and an automatic one hidden against the selection", {4, 6}, true},
        {"hide the automatic message, re-keyed before the undo", {3, 2}, false, nullptr,
         [](lib_model::model::Model& model) { rekey(model, 3, 8); }},
        {"a message hidden since the selection was built", {1, 3}, false,
         [](lib_model::model::Model& model) {
             // Hides the message behind the command's back: the command was built while message 3
             // was shown.
             model.sign_messages.modify(key(3), [](SignMsgType& message) {
                 std::get<SignMsgDirAuto>(message.kind).selected = false;
             });
         },
         nullptr, "Sign message visibility changed before command execution"},
        {"a message removed since the selection was built, none like it left", {1, 3}, false,
         [](lib_model::model::Model& model) { (void)model.sign_messages.remove(key(3)); }, nullptr,
         "SignMsg with key " + lib_model::debug_text(key(3)) + " not found"},
    };
    const UserSettings settings = model_fixture::settings_without_auto_update();
    for (const OneChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        std::vector<SignMsgKey> keys;
        for (const int n : c.keys) keys.push_back(key(n));
        // Built before the model is disturbed, so the command carries the view of the messages
        // that the user selected from.
        const ModelCmd command = value(ModelCmd::set_sign_messages_visibility(f.model(), keys, c.visible));
        const auto* batch = command.get_if<ModelCmd::SelectionBatch>();
        ASSERT_NE(batch, nullptr);
        if (c.before_execution) c.before_execution(f.m.model);
        // The same model twice, both read from one stored form: one runs the batch, the
        // other its items one by one.
        const std::string text = json_text::write(f.m.model);
        auto first = lib_utils::json::from_text<lib_model::model::Model>(text);
        auto second = lib_utils::json::from_text<lib_model::model::Model>(text);
        ASSERT_TRUE(first && second);
        ModelHandle as_one(std::move(*first));
        ModelHandle one_by_one(std::move(*second));
        const std::string start = whole_stored_form(as_one);
        // Both copies must start alike, or the later comparisons would say nothing about the two
        // ways of running.
        ASSERT_EQ(whole_stored_form(one_by_one), start);
        const lib_model::commands::SignMsgBatchCmd items(
            batch->description,
            lib_model::commands::boxed(lib_model::commands::MultiCmd{*batch->commands, batch->description}));
        auto step_one = lib_model::commands::boxed(command)->execute(as_one, settings);
        auto step_each = items.execute(one_by_one, settings);
        if (!c.error.empty()) {
            ASSERT_FALSE(step_one);
            ASSERT_FALSE(step_each);
            EXPECT_EQ(step_one.error().message, c.error);
            EXPECT_EQ(step_each.error().message, c.error);
            // An empty string means no difference. Both models are held against the state before
            // the attempt, so a half-applied selection would be caught even if both ways left the
            // same half.
            EXPECT_EQ(undo_round_trip::difference(whole_stored_form(as_one), start), "");
            EXPECT_EQ(undo_round_trip::difference(whole_stored_form(one_by_one), start), "");
            continue;
        }
        ASSERT_TRUE(step_one) << step_one.error().message;
        ASSERT_TRUE(step_each) << step_each.error().message;
        // Equality between the two models would hold trivially if neither had changed.
        EXPECT_NE(whole_stored_form(as_one), start);
        if (c.before_undo) {
            // The same edit goes to both models, so that any difference found later stems from the
            // undo and redo.
            c.before_undo(*as_one.write());
            c.before_undo(*one_by_one.write());
        }
        // The execution, then undo, redo, undo, redo.
        for (int turn = 0; turn <= 4; ++turn) {
            SCOPED_TRACE(turn == 0 ? "executed" : turn % 2 == 1 ? "undone" : "redone");
            EXPECT_EQ(undo_round_trip::difference(whole_stored_form(as_one), whole_stored_form(one_by_one)), "");
            // Five states are compared but only four steps lie between them, so the last turn
            // stops after its comparison.
            if (turn == 4) break;
            // Each result carries the command that reverses it. Running that inverse and keeping
            // its result turns the undo's own inverse into the next redo, so one line serves both
            // directions.
            step_one = step_one->inverse->execute(as_one, settings);
            step_each = step_each->inverse->execute(one_by_one, settings);
            ASSERT_TRUE(step_one) << step_one.error().message;
            ASSERT_TRUE(step_each) << step_each.error().message;
        }
    }
}

}  // namespace

}  // namespace signmsg_selection_round_trip_test
