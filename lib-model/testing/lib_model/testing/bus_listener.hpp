#pragma once
// A listener on the model's bus end for the tests: the project's end of a bus with the
// model's announcer attached (lib_model_edit); and a wait until a bus has handed on
// everything sent on it so far.

#include <chrono>
#include <cstddef>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "lib_model/bus/messenger.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/channel.hpp"
#include "lib_utils/testing/wait.hpp"

namespace model_fixture {

using lib_model::model::Model;

// The project's end of the bus with the model's announcer attached: collects what the
// model announces.
class Listener {
public:
    explicit Listener(Model& model) {
        auto [tx, rx] = lib_utils::channel<int>();
        passes_ = std::move(rx);
        dispatcher_.set_post_send([tx = std::move(tx)] { (void)tx.send(1); });
        model.messenger.attach(dispatcher_.add_send_only_sender());
    }

    // Waits (for relaying passes, not for time) until `count` messages have arrived.
    std::vector<lib_model::messenger::Msg> take(std::size_t count) {
        std::vector<lib_model::messenger::Msg> got;
        for (;;) {
            while (auto msg = project_.try_recv()) got.push_back(std::move(*msg));
            if (got.size() >= count) return got;
            if (!passes_.recv_timeout(std::chrono::seconds(20))) {
                ADD_FAILURE() << "only " << got.size() << " of " << count << " messages arrived";
                return got;
            }
        }
    }

private:
    lib_model::messenger::MsgDispatcher dispatcher_;
    lib_model::messenger::Messenger project_ = dispatcher_.add_sender();
    lib_utils::Receiver<int> passes_ = lib_utils::channel<int>().second;
};

// Waits until every message sent on the bus before has reached every receiver: the
// relay hands one pass to every receiver before it takes the next, so a second `mark`
// sent by `marker` once the first reached `probe` comes in a later pass. `probe` is
// drained meanwhile; `mark` should be a message the receivers ignore.
inline void flush(lib_model::messenger::Messenger& marker, lib_model::messenger::Messenger& probe,
                  const lib_model::messenger::Msg& mark) {
    for (int round = 0; round < 2; ++round) {
        marker.notify_dispatcher(lib_model::messenger::Msg{mark});
        bool arrived = false;
        ASSERT_TRUE(lib_utils::test_help::wait_until([&] {
            while (auto msg = probe.try_recv()) arrived = arrived || *msg == mark;
            return arrived;
        })) << "the mark never came through";
    }
}

}  // namespace model_fixture
