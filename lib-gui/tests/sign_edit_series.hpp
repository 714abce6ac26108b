#pragma once
// A series of sign edits on a small project, for the tests of what views keep between
// changes: a ground and an upper level, a sign on each carrying manual messages that
// name a destination or a group, and then, step by step, through the sign commands as
// the planner runs them: a placement, a deletion of a sign with such messages, its undo,
// redo and undo again, the placement undone, the sign type's code changed (every id code
// of its signs with it), a manual message's source changed, another sign placed and its
// undo.
// `after(step)` runs after each step, with nothing locked; the commands announce on
// `bus` when it is given.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "lib_model/bus/messenger.hpp"
#include "lib_model/commands/sign.hpp"
#include "lib_model/generation/sign_message_generation.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/testing/model_fixture.hpp"

namespace sign_edit_series {

using lib_model::commands::ModelHandle;
using lib_model::commands::sign::SignCmd;

struct SignEditSeries : model_fixture::SmallModel {
    lib_model::graph::NodeIndex at_ground = point({0.0f, 0.0f});
    lib_model::graph::NodeIndex at_upper = point({5.0f, 0.0f}, lib_model::path::PathPointKind::DecisionPoint, &upper);
    lib_model::SignKey ground_sign = sign(at_ground, single);
    lib_model::SignKey upper_sign = sign(at_upper, double_sided);
    lib_model::dest_dict::model::DestinationNodeRef ward =
        lib_model::dest_dict::model::DestinationNodeRef::destination(lib_model::DestinationId::new_v4());
    lib_model::dest_dict::model::DestinationNodeRef wing =
        lib_model::dest_dict::model::DestinationNodeRef::group(lib_model::DestinationGroupId::new_v4());
    lib_model::SignMsgKey moved_message;
    ModelHandle handle;

    SignEditSeries() {
        const auto named = [&](const lib_model::SignFaceRef& face, const auto& source) {
            const lib_model::SignMsgKey key = manual_message(face, 3.0f);
            (void)model.sign_messages.modify(key, [&](lib_model::sign_msg::SignMsgType& message) {
                message.get_if<lib_model::sign_msg::SignMsgManual>()->source = source;
            });
            return key;
        };
        (void)named({ground_sign, 0}, ward);
        (void)named({upper_sign, 0}, ward);
        moved_message = named({upper_sign, 1}, wing);
        handle = ModelHandle(std::move(model));
    }

    void run(const std::function<void(const std::string& step)>& after,
             lib_model::messenger::MsgDispatcher* bus = nullptr) {
        if (bus != nullptr) handle.write()->messenger.attach(bus->add_send_only_sender());
        after("opened");
        const lib_model::commands::UserSettings user{};
        const auto execute = [&](const SignCmd& command) {
            auto done = lib_model::commands::sign::execute(command, handle, user);
            EXPECT_TRUE(done.has_value()) << (done ? "" : done.error().message);
            return done ? std::move(done->inverse) : nullptr;
        };
        const auto take_back = [&](const lib_model::commands::UndoableBox& inverse) {
            auto done = inverse->execute(handle, user);
            EXPECT_TRUE(done.has_value()) << (done ? "" : done.error().message);
            return done ? std::move(done->inverse) : nullptr;
        };
        const auto placement = [&](lib_model::graph::NodeIndex at, const lib_model::SignTypeKey& type) {
            lib_model::sign::SignPrototype prototype;
            prototype.sign_type_key = type;
            prototype.decision_point = (*handle.read()->pathpoint(at))->id;
            prototype.pos = {1.0f, 1.0f};
            return SignCmd{SignCmd::SignCreate{prototype, std::nullopt}};
        };

        auto placed = execute(placement(at_ground, single));
        after("placed");
        auto removed = execute(SignCmd{SignCmd::SignRemove{ground_sign, std::nullopt}});
        after("deleted");
        ASSERT_TRUE(removed);
        auto restored = take_back(removed);
        after("deletion undone");
        ASSERT_TRUE(restored);
        auto removed_again = take_back(restored);
        after("deletion redone");
        ASSERT_TRUE(removed_again);
        (void)take_back(removed_again);
        after("deletion undone again");
        ASSERT_TRUE(placed);
        (void)take_back(placed);
        after("placement undone");
        {
            auto model = handle.write();
            auto type = *model->sign_types.get(single);
            type.code = "E";
            ASSERT_TRUE(model->signtype_update(single, std::move(type)));
        }
        after("sign type code changed");
        (void)handle.write()->sign_messages.modify(moved_message, [&](lib_model::sign_msg::SignMsgType& message) {
            message.get_if<lib_model::sign_msg::SignMsgManual>()->source = ward;
        });
        after("source changed");
        auto upper_placed = execute(placement(at_upper, double_sided));
        after("placed upstairs");
        ASSERT_TRUE(upper_placed);
        (void)take_back(upper_placed);
        after("upstairs placement undone");
    }
};

}  // namespace sign_edit_series
