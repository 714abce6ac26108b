// Removing whole classes of sign messages from the model: what each removal command
// takes, what it answers, and a command of another kind ignored with a debug record.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_model/commands/sign.hpp"
#include "lib_model/commands/sign_message_removal.hpp"
#include "lib_utils/testing/capture_logger.hpp"
#include "lib_model/testing/model_fixture.hpp"

namespace sign_message_removal_test {

namespace {

using lib_model::SignFaceRef;
using lib_model::SignMsgKey;
using lib_model::commands::sign::SignCmd;
using lib_model::sign_msg::SignMsgDirAuto;
using lib_model::sign_msg::SignMsgType;
using model_fixture::SmallModel;
using C = SignCmd;

// Five messages on one face: three automatic, two manual.
struct Fixture {
    SmallModel m;
    std::vector<SignMsgKey> automatic;
    std::vector<SignMsgKey> manual;

    // The five messages sit on face 0 of the same sign, so their kind is what tells them apart: a
    // removal that went by face would take too many and fail the test.
    Fixture() {
        const auto a = m.point({1.0f, 1.0f});
        const SignFaceRef face{m.sign(a, m.single), 0};
        for (int i = 0; i < 3; ++i) {
            SignMsgDirAuto message;
            message.sfk = face;
            message.target_point = m.id_of(a);
            // Keys are random, so the map's order differs from the order of insertion and from run
            // to run. The tests therefore work out what to expect by walking the map, not from a
            // fixed list.
            automatic.push_back(SignMsgKey::new_v4());
            (void)m.model.sign_messages.insert(automatic.back(), SignMsgType{message});
        }
        for (int i = 0; i < 2; ++i) manual.push_back(m.manual_message(face, static_cast<float>(i)));
    }
};

// Runs each command on a model of its own and compares the answer with a filter over a copy of the
// map taken beforehand. With three automatic and two manual messages the counts should be 3, 2 and
// 5.
TEST(SignMessageRemoval, EachClassCommandRemovesItsMessages) {
    struct Case {
        const char* name;
        SignCmd command;
        // The two flags say which kinds the command has to take; a kind whose flag is false must
        // still be in the map afterwards.
        bool automatic_go;
        bool manual_go;
    };
    const std::vector<Case> cases = {
        {"automatic", SignCmd{C::SignMsgRemoveAllAutomatic{}}, true, false},
        {"manual", SignCmd{C::SignMsgRemoveAllManual{}}, false, true},
        {"all", SignCmd{C::SignMsgRemoveAll{}}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new model for each case, because the command empties part of the map and the next case
        // needs the full five messages again.
        Fixture f;
        // Has to be a copy made before the call, since the command changes the model's map in
        // place.
        const auto before = f.m.model.sign_messages;
        std::vector<std::pair<SignMsgKey, SignMsgType>> removed;
        const std::size_t count = signmsg_remove_batch(f.m.model, c.command, &removed);

        std::vector<std::pair<SignMsgKey, SignMsgType>> expected;
        for (const auto& [key, message] : before) {
            // The message's kind picks the flag that decides. For the manual command an automatic
            // message reads automatic_go, which is false, and is left out, so two pairs remain.
            if (message.is_automatic() ? c.automatic_go : c.manual_go) expected.emplace_back(key, message);
        }
        EXPECT_EQ(count, expected.size());
        EXPECT_EQ(removed, expected);  // in key order
        // Together with the loop below this shows that nothing beyond the expected messages went:
        // the right number is gone, and the expected keys are among them.
        EXPECT_EQ(f.m.model.sign_messages.size(), before.size() - count);
        for (const auto& [key, message] : expected) EXPECT_FALSE(f.m.model.sign_messages.contains(key));
    }
    // Removing everything answers the number the map held and leaves it empty.
    Fixture f;
    // The list of removed messages may be left out; the count is answered all the same.
    EXPECT_EQ(signmsg_remove_batch(f.m.model, SignCmd{C::SignMsgRemoveAll{}}), 5u);
    EXPECT_TRUE(f.m.model.sign_messages.empty());
}

TEST(SignMessageRemoval, OtherCommandsAreIgnoredWithADebugRecord) {
    Fixture f;
    // The logger has to be in place before the call below, or the record would not be captured.
    auto& log = lib_utils::test_help::CaptureLogger::install_for_this_thread();
    const auto before = f.m.model.sign_messages;
    // This command also speaks of removing messages, yet the function treats it as one of another
    // kind: it answers 0 and leaves the map alone.
    const SignCmd other{C::SignMsgRemoveAllAndRegenerate{}};
    EXPECT_EQ(signmsg_remove_batch(f.m.model, other), 0u);
    EXPECT_EQ(f.m.model.sign_messages, before);
    // The whole list of lines is compared, so a second record, or one of another level, would fail
    // as well.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"DEBUG|lib_model::model::sign_messages|signmsg_remove_batch "
                                                     "called with an unknown SignMsgRemoveAllAndRegenerate. Command "
                                                     "ignored."}));
}

}  // namespace

}  // namespace sign_message_removal_test
