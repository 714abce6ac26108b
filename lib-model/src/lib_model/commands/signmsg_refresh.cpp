#include "lib_model/commands/signmsg_refresh.hpp"

#include "lib_model/model/model.hpp"

namespace lib_model::commands {

using messenger::Msg;

namespace {

// Marks the messages outdated and, inside an open batch, the batch as owing a refresh.
// The debounced regeneration job takes over the "automatic updating on" branch when it
// is connected; until then every request ends here.
void mark_outdated(const ModelHandle& model) {
    const auto project = model.write();
    project->sign_msgs_state_dirty = true;
    if (project->debouncer.is_signmsg_batch_active()) project->debouncer.mark_signmsg_batch_refresh_needed();
}

}  // namespace

lib_utils::Status refresh_signmsgs_for_pathnet_change(const ModelHandle& model, const UserSettings&) {
    model.write()->sign_msgs_state_dirty = true;
    return {};
}

void request_all_signs_refresh(const ModelHandle& model, const UserSettings& user_settings) {
    sign_msgs_update_or_mark_dirty(model, user_settings, std::nullopt);
}

void sign_msgs_update_or_mark_dirty(const ModelHandle& model, const UserSettings& user_settings,
                                    const std::optional<SignKey>& sign) {
    sign_msgs_update_or_mark_dirty_with_announcement(model, user_settings, sign, true);
}

void sign_msgs_update_or_mark_dirty_with_announcement(const ModelHandle& model, const UserSettings&,
                                                      const std::optional<SignKey>&, bool) {
    mark_outdated(model);
}

void refresh_manual_signmsgs_or_mark_dirty(const ModelHandle& model, const UserSettings& user_settings,
                                           std::span<const SignKey> signs) {
    for (const auto& sign : signs) sign_msgs_update_or_mark_dirty(model, user_settings, sign);
    notify_signmsg_text_source_updated_or_mark(model);
}

void notify_signmsg_text_source_updated_or_mark(const ModelHandle& model) {
    const auto project = model.read();
    if (project->debouncer.is_signmsg_batch_active()) {
        project->debouncer.signmsg_batch.write()->text_source_updated = true;
    } else {
        project->messenger.announce(Msg{Msg::SignMsgTextSourceUpdated{}});
    }
}

lib_utils::Status refresh_after_signmsg_visibility_change(const ModelHandle& model, const UserSettings& user_settings,
                                                          const SignKey& sign, bool is_manual) {
    if (is_manual) {
        refresh_manual_signmsgs_or_mark_dirty(model, user_settings, std::span<const SignKey>(&sign, 1));
    } else {
        sign_msgs_update_or_mark_dirty(model, user_settings, sign);
    }
    return {};
}

lib_utils::Status destination_drop_signmsg_refresh(const ModelHandle& model, const UserSettings& user_settings) {
    sign_msgs_update_or_mark_dirty(model, user_settings, std::nullopt);
    notify_signmsg_text_source_updated_or_mark(model);
    return {};
}

lib_utils::Status refresh_signmsgs_for_signs(const ModelHandle& model, const UserSettings&,
                                             const std::vector<SignKey>& signs, bool, bool, bool) {
    if (signs.empty()) return {};
    mark_outdated(model);
    return {};
}

}  // namespace lib_model::commands
