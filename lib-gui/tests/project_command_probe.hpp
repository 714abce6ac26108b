#pragma once
// The model commands an editor sends to an open project, read at a probe on the
// project's bus while the project handles its messages. The bus relays on its own
// thread, so the probe waits for what it expects; to learn that nothing more comes, it
// waits for a mark sent after everything before it (the bus hands every message on in
// the one order its inbox took them).

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "lib_model/bus/messenger.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_project/project/project.hpp"
#include "lib_utils/testing/wait.hpp"

namespace project_command_probe {

class CommandProbe {
public:
    using ModelCmd = lib_model::commands::model::ModelCmd;
    using Msg = lib_model::messenger::Msg;

    explicit CommandProbe(lib_project::project::Project& project)
        : project_(project),
          probe_(project.dispatcher().add_sender()),
          marker_(project.dispatcher().add_send_only_sender()) {}

    // Sends `msg` on the project's bus (the probe never receives its own messages).
    void send(Msg msg) { probe_.notify_dispatcher(std::move(msg)); }
    // Runs the project until it was sent `expected` model commands, or with none
    // expected until everything sent so far came through (and the project handled it);
    // returns them.
    std::vector<ModelCmd> run(std::size_t expected = 0) {
        std::vector<ModelCmd> commands;
        bool marked = false;
        if (expected == 0) marker_.notify_dispatcher(Msg{Msg::PathPointNameUpdated{}});
        const auto take = [&] {
            project_.check_and_handle_messages();
            while (auto msg = probe_.try_recv()) {
                if (const auto* command = msg->get_if<Msg::ExecuteModelCommand>()) commands.push_back(command->command);
                marked = marked || msg->is<Msg::PathPointNameUpdated>();
            }
        };
        EXPECT_TRUE(lib_utils::test_help::wait_until(
            [&] { return expected > 0 ? commands.size() >= expected : marked; }, take))
            << commands.size() << " of " << expected << " commands came";
        project_.check_and_handle_messages();
        return commands;
    }

private:
    lib_project::project::Project& project_;
    lib_model::messenger::Messenger probe_;
    lib_model::messenger::Messenger marker_;
};

}  // namespace project_command_probe
