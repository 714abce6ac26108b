#pragma once
// A listener on the model's bus end for the tests: the project's end of a bus with the
// model's announcer attached (lib_model_edit).

#include <chrono>
#include <cstddef>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "lib_model/bus/messenger.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/channel.hpp"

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

}  // namespace model_fixture
