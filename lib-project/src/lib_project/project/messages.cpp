// The project's per-frame message handling: level tabs, settings changes, the end of long
// model operations and the dispatch of command requests.

#include <fmt/core.h>

#include "lib_log/notice.hpp"
#include "lib_project/project/project.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_project::project {

namespace {

// Both LevelDeleted and LevelViewportCloseRequested log under this target, as do LevelCreated and
// ModelEnteredState, so one log filter covers the lot.
constexpr std::string_view kLogTarget = "lib_project::project";

using lib_model::messenger::ModelState;

// The sign's display code, when the model's read lock can be taken at once and the code
// can be made.
std::optional<std::string> sign_code_if_free(const ModelHandle& model, const lib_model::SignKey& sign) {
    // Only tries the lock, because this runs during message handling on the main thread: a waiting
    // read would hold up the frame for as long as a writer keeps the model. The guard stays alive
    // to the end of the function, so the code is made under the lock.
    const auto project = model.try_read();
    if (!project) return std::nullopt;
    auto code = (*project)->sign_display_code(sign);
    if (!code) return std::nullopt;
    return std::move(*code);
}

}  // namespace

// A missing sign, a busy lock and a code that can't be made all end in the same plain text, so the
// trace line never waits for or fails on the sign.
std::string model_state_text(const ModelState& state, const ModelHandle& model) {
    // std::visit needs one return type from all branches, hence the explicit std::string around
    // each literal.
    return std::visit(lib_utils::overloaded{
                          [](const ModelState::Ready&) { return std::string("Ready"); },
                          [&](const ModelState::RegeneratingSignMsgs& s) {
                              std::optional<std::string> code;
                              if (s.sign) code = sign_code_if_free(model, *s.sign);
                              return code ? fmt::format("Regenerating messages ({})", *code)
                                          : std::string("Regenerating messages");
                          },
                          [](const ModelState::DeletingSignMessages& s) {
                              // A zero count drops the brackets: 3 gives "Deleting messages (3)",
                              // 0 gives "Deleting messages".
                              return s.count == 0 ? std::string("Deleting messages")
                                                  : fmt::format("Deleting messages ({})", s.count);
                          },
                          [](const ModelState::PathnetLevelChanged&) { return std::string("Changing Pathnet level"); },
                      },
                      state.kind);
}

// Picks a notice key by the state's kind. Regeneration has two keys, because the one that names a
// sign needs its code as an argument; without a code the general key is used.
lib_log::Notice model_state_notice(const ModelState& state, const ModelHandle& model) {
    return std::visit(lib_utils::overloaded{
                          [](const ModelState::Ready&) { return lib_log::Notice("notice-model-ready"); },
                          [&](const ModelState::RegeneratingSignMsgs& s) {
                              std::optional<std::string> code;
                              if (s.sign) code = sign_code_if_free(model, *s.sign);
                              if (!code) return lib_log::Notice("notice-messages-regenerated");
                              return lib_log::Notice("notice-sign-messages-regenerated").with_argument("sign", *code);
                          },
                          [](const ModelState::DeletingSignMessages& s) {
                              // The count is passed on even when it is zero, unlike in the trace
                              // text. As a double it stays exact up to 2^53.
                              return lib_log::Notice("notice-messages-deleted")
                                  .with_number_argument("count", static_cast<double>(s.count));
                          },
                          [](const ModelState::PathnetLevelChanged&) {
                              return lib_log::Notice("notice-pathnet-updated");
                          },
                      },
                      state.kind);
}

// Loops until the queue has nothing to give, so a message that arrives while an earlier one is
// being handled is still taken in the same call.
void Project::check_and_handle_messages() {
    while (auto received = messenger_.try_recv_with_sender()) handle_message(std::move(received->msg), received->sender);
}

// Takes the message by value so that the branches can move the command out of it. Branches with a
// named type win over the generic last one, which drops the remaining kinds; a new kind therefore
// compiles without a branch of its own and is ignored until it gets one.
void Project::handle_message(Msg msg, std::uint64_t sender) {
    std::visit(
        lib_utils::overloaded{
            [&](Msg::DestinationDictionaryUiStateChanged&) { mark_settings_dirty(); },
            [&](Msg::ExecutePathPointCommand& m) {
                // Closing comes first so that the batch enters the undo history before this
                // command. In the other order, undo would take back the batch while the later
                // command's change still stood. The in-batch branches leave this call out, as it
                // would end the batch they are meant to join.
                close_batch_of(sender);
                handle_pathpoint_command(std::move(m.command));
            },
            [&](Msg::ExecutePathSegmentCommand& m) {
                close_batch_of(sender);
                handle_pathsegment_command(std::move(m.command));
            },
            [&](Msg::ExecutePathSegmentCommandInBatch& m) { handle_pathsegment_command_in_batch(std::move(m.command)); },
            [&](Msg::ExecuteSignCommand& m) {
                close_batch_of(sender);
                handle_sign_command(std::move(m.command));
            },
            [&](Msg::ExecuteLevelCommand& m) {
                close_batch_of(sender);
                handle_level_command(std::move(m.command));
            },
            [&](Msg::ExecuteModelCommand& m) {
                close_batch_of(sender);
                handle_model_command(std::move(m.command));
            },
            [&](Msg::BeginModelCommandBatch& m) { begin_model_command_batch(std::move(m.description), sender); },
            [&](Msg::ExecuteModelCommandInBatch& m) { handle_model_command_in_batch(std::move(m.command)); },
            [&](Msg::FinishModelCommandBatch&) { finish_model_command_batch(); },
            [&](Msg::ExecuteCompositeCommand& m) {
                close_batch_of(sender);
                handle_composite_command(std::move(m.command));
            },
            [&](Msg::LevelDeleted& m) {
                close_level_tab(m.level);
                OVX_LOG(lib_utils::log::Level::Trace, kLogTarget, "Received Message::LevelDeleted {:?}", m.level);
            },
            [&](Msg::LevelCreated& m) {
                handle_level_created(m.level);
                OVX_LOG(lib_utils::log::Level::Trace, kLogTarget, "Received Message::LevelCreated {:?}", m.level);
            },
            [&](Msg::LevelViewportCloseRequested& m) {
                // Shares its path with a deleted level, so a batch opened by the viewport ends in
                // both cases.
                close_level_tab(m.level);
                OVX_LOG(lib_utils::log::Level::Trace, kLogTarget, "Received Message::PaneLevelViewCloseRequested {:?}",
                        m.level);
            },
            [&](Msg::ModelEnteredState& m) {
                // Entering a state leaves only a trace line; the notice is sent on exit, when the
                // operation can be reported as done.
                OVX_LOG(lib_utils::log::Level::Trace, kLogTarget, "START: {}", model_state_text(m.state, model_));
            },
            [&](Msg::ModelExitedState& m) {
                model_state_notice(m.state, model_).emit(lib_utils::log::Level::Info);
            },
            [](auto&) {},
        },
        msg.kind);
}

void Project::handle_level_created(const lib_model::LevelKey& level) {
    if (!views_) return;
    // The viewport gets a plain pointer to the dispatcher. It stays valid because the views are
    // declared after the dispatcher and so are destroyed before it.
    views_->open_level_tab(LevelViewportArgs{level, model_, settings_, &dispatcher_});
}

void Project::close_level_tab(const lib_model::LevelKey& level) {
    if (!views_) return;
    // The result is the bus client the closed tab gave up, if there was one. With a batch opened
    // by client 3, a released 3 finishes it, while a released 4 or no value leaves it open.
    const std::optional<std::uint64_t> released = views_->close_level_tab(level);
    // A batch its viewport opened can no longer be finished by it.
    if (released && active_model_batch_ && active_model_batch_->sender == *released) finish_model_command_batch();
}

}  // namespace lib_project::project
