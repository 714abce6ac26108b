#include "lib_model/commands/signmsg_refresh.hpp"

#include <algorithm>
#include <chrono>
#include <set>
#include <utility>

#include <fmt/chrono.h>

#include "lib_model/bus/msg.hpp"
#include "lib_model/debouncer/debouncer.hpp"
#include "lib_model/generation/sign_message_generation.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/generation/staging.hpp"
#include "lib_utils/log.hpp"

namespace lib_model::commands {

using debouncer::OrderedActionTag;
using debouncer::SignMsgRegenRequest;
using messenger::ModelState;
using messenger::Msg;
using lib_model::model::sign_messages::SignMsgGenerationResult;

namespace {

constexpr std::string_view kLogTarget = "lib_model::commands::sign";

bool batch_open(const ModelHandle& model) { return model.read()->is_signmsg_batch_active(); }

// Marks the messages outdated; inside an open batch the batch also owes a refresh.
void mark_outdated(const ModelHandle& model) {
    const auto project = model.write();
    project->sign_msgs_state_dirty = true;
    if (project->is_signmsg_batch_active()) project->mark_signmsg_batch_refresh_needed();
}

void announce_msg(const ModelHandle& model, Msg msg) { model.read()->messenger.announce(std::move(msg)); }

Msg entered(std::optional<SignKey> sign) {
    return Msg{Msg::ModelEnteredState{ModelState{ModelState::RegeneratingSignMsgs{sign}}}};
}
Msg exited(std::optional<SignKey> sign) {
    return Msg{Msg::ModelExitedState{ModelState{ModelState::RegeneratingSignMsgs{sign}}}};
}

const auto kEveryFace = [](const SignKey&) { return true; };

// Inside an open batch with automatic updating on: the batch owes what `owe(owed
// request)` merges into its request (marked outdated meanwhile), merged as the job
// merges requests.
template <class Owe>
void owe_refreshes(const ModelHandle& model, Owe&& owe) {
    const auto project = model.write();
    const auto state = project->debouncer->signmsg_regen.write();
    if (!state->owed_by_batch) state->outdated_before_owed = project->sign_msgs_state_dirty;
    project->sign_msgs_state_dirty = true;
    owe(*state);
}

// The request's signs.
void owe_sign_refreshes(const ModelHandle& model, SignMsgRegenRequest request) {
    owe_refreshes(model, [&](debouncer::SignMsgRegenState& state) {
        debouncer::merge_regen_request(state.owed_by_batch, std::move(request));
    });
}

// One sign keeping its marked state, announced, with the signs at its decision point.
void owe_sign_refresh_with_signs_at_point(const ModelHandle& model, const SignKey& sign) {
    owe_refreshes(model, [&](debouncer::SignMsgRegenState& state) {
        state.owed_with_signs_at_point.insert(sign);
        debouncer::merge_regen_request_for_signs(state.owed_by_batch, std::span<const SignKey>(&sign, 1), true, true);
    });
}

// The regeneration action: takes the pending request and runs it, then every request
// that arrived while it ran, until none is left.
void run_regeneration_action(const ModelHandle::Weak& weak) {
    const std::optional<ModelHandle> model = weak.upgrade();
    if (!model) return;
    std::optional<SignMsgRegenRequest> request;
    {
        const auto project = model->read();
        const auto state = project->debouncer->signmsg_regen.write();
        if (state->running) return;
        state->scheduled = false;
        request = std::exchange(state->pending, std::nullopt);
        if (!request) return;
        state->running = true;
    }
    while (request) {
        run_signmsg_regeneration_request(*model, *request);
        const auto project = model->read();
        const auto state = project->debouncer->signmsg_regen.write();
        request = std::exchange(state->pending, std::nullopt);
        if (!request) state->running = false;
    }
}

// Stages and installs one sign keeping its marked state; the caller holds no lock.
lib_utils::Result<SignMsgGenerationResult> generate_sign_now(const ModelHandle& model, const SignKey& sign) {
    const auto project = model.write();
    auto staged = stage_signmsg_generate_for_sign_with_marked_state(*project, sign, true);
    if (!staged) return std::unexpected(std::move(staged.error()));
    return install_staged_signmsg_generation(*project, std::move(*staged));
}

// The whole project now, bracketed by the regeneration state (the exit also after a
// failure). With `removed` every message is removed first and handed back there with
// the outdated flag as it was; a failure puts the messages back.
lib_utils::Status regenerate_all_now(const ModelHandle& model, RemovedSignMsgs* removed) {
    announce_msg(model, entered(std::nullopt));
    lib_utils::Result<SignMsgGenerationResult> result;
    {
        const auto project = model.write();
        if (removed != nullptr) {
            removed->sign_msgs_state_dirty = project->sign_msgs_state_dirty;
            removed->messages = std::exchange(project->sign_messages, sign_msg::SignMsgMap{});
            result = signmsg_generate_all_result(*project, false, false);
            if (!result) {
                project->sign_messages = std::move(removed->messages);
                project->sign_msgs_state_dirty = removed->sign_msgs_state_dirty;
            }
        } else {
            result = signmsg_generate_all_result(*project, true, true);
        }
    }
    if (result) result->announce_message_order_migration(kEveryFace);
    announce_msg(model, exited(std::nullopt));
    if (!result) return std::unexpected(std::move(result.error()));
    return {};
}

}  // namespace

// --- Policies ----------------------------------------------------------------------------

void sign_msgs_update_request_or_mark_dirty(const ModelHandle& model, const UserSettings& user_settings,
                                            SignMsgRegenRequest request) {
    if (user_settings.auto_update_sign_msgs && batch_open(model) && request.is<SignMsgRegenRequest::Signs>()) {
        // A request for some signs is owed by the batch, whose close hands it to the job.
        owe_sign_refreshes(model, std::move(request));
        return;
    }
    if (batch_open(model) || !user_settings.auto_update_sign_msgs) {
        // The request is dropped: outdated, and inside a batch the batch's close refreshes.
        mark_outdated(model);
        return;
    }
    enqueue_signmsg_regeneration_request(model, std::move(request));
}

void hand_owed_sign_refreshes(const ModelHandle& model, const UserSettings& user_settings) {
    std::optional<SignMsgRegenRequest> owed;
    {
        const auto project = model.write();
        const auto state = project->debouncer->signmsg_regen.write();
        owed = std::exchange(state->owed_by_batch, std::nullopt);
        const std::set<SignKey> with_point = std::exchange(state->owed_with_signs_at_point, {});
        if (!owed) return;
        project->sign_msgs_state_dirty = state->outdated_before_owed;
        std::vector<PathPointId> points;
        points.reserve(with_point.size());
        for (const SignKey& sign : with_point) {
            if (const auto* found = project->signs.get(sign)) points.push_back(found->decision_point);
        }
        std::sort(points.begin(), points.end());
        points.erase(std::unique(points.begin(), points.end()), points.end());
        // The signs standing at the points, in key order; they keep their marked state
        // and are announced, as the refresh outside a batch asks.
        std::vector<SignKey> beside;
        for (const PathPointId& point : points) {
            const auto keys = project->signs.keys_at_point(point);
            beside.insert(beside.end(), keys.begin(), keys.end());
        }
        std::sort(beside.begin(), beside.end());
        debouncer::merge_regen_request_for_signs(owed, beside, true, true);
    }
    sign_msgs_update_request_or_mark_dirty(model, user_settings, std::move(*owed));
}

void request_all_signs_refresh(const ModelHandle& model, const UserSettings& user_settings) {
    sign_msgs_update_or_mark_dirty(model, user_settings, std::nullopt);
}

void sign_msgs_update_or_mark_dirty(const ModelHandle& model, const UserSettings& user_settings,
                                    const std::optional<SignKey>& sign) {
    sign_msgs_update_or_mark_dirty_with_announcement(model, user_settings, sign, true);
}

void sign_msgs_update_or_mark_dirty_with_announcement(const ModelHandle& model, const UserSettings& user_settings,
                                                      const std::optional<SignKey>& sign, bool announce) {
    sign_msgs_update_request_or_mark_dirty(model, user_settings,
                                           SignMsgRegenRequest::from_sign_with_announcement(sign, announce));
}

void refresh_manual_signmsgs_or_mark_dirty(const ModelHandle& model, const UserSettings& user_settings,
                                           std::span<const SignKey> signs) {
    for (const auto& sign : signs) sign_msgs_update_or_mark_dirty(model, user_settings, sign);
    notify_signmsg_text_source_updated_or_mark(model);
}

void notify_signmsg_text_source_updated_or_mark(const ModelHandle& model) {
    const auto project = model.read();
    if (project->is_signmsg_batch_active()) {
        project->signmsg_batch.write()->text_source_updated = true;
    } else {
        project->messenger.announce(Msg{Msg::SignMsgTextSourceUpdated{}});
    }
}

lib_utils::Status refresh_after_signmsg_visibility_change(const ModelHandle& model, const UserSettings& user_settings,
                                                          const SignKey& sign, bool is_manual) {
    if (!is_manual) {
        // With automatic updating off the request would be dropped: mark at once, without
        // listing the signs (a walk over every sign). Inside a batch the sign is owed its
        // refresh with the signs at its point, listed once when the batch closes.
        if (!user_settings.auto_update_sign_msgs) {
            mark_outdated(model);
            return {};
        }
        if (batch_open(model)) {
            owe_sign_refresh_with_signs_at_point(model, sign);
            return {};
        }
        // Every sign at the decision point shares the route choices the message made.
        std::vector<SignKey> signs;
        {
            const auto project = model.read();
            if (const auto* found = project->signs.get(sign))
                signs = project->sign_keys_for_pathpoint(found->decision_point);
        }
        if (signs.empty()) signs.push_back(sign);
        sign_msgs_update_request_or_mark_dirty(model, user_settings,
                                               SignMsgRegenRequest::from_signs_with_announcement(signs, true, true));
        return {};
    }
    if (batch_open(model)) {
        refresh_manual_signmsgs_or_mark_dirty(model, user_settings, std::span<const SignKey>(&sign, 1));
        return {};
    }
    auto result = generate_sign_now(model, sign);
    if (!result) return std::unexpected(std::move(result.error()));
    result->announce_message_order_migration(kEveryFace);
    return {};
}

lib_utils::Status destination_drop_signmsg_refresh(const ModelHandle& model, const UserSettings& user_settings) {
    sign_msgs_update_or_mark_dirty(model, user_settings, std::nullopt);
    notify_signmsg_text_source_updated_or_mark(model);
    return {};
}

lib_utils::Status refresh_signmsgs_for_signs(const ModelHandle& model, const UserSettings& user_settings,
                                             const std::vector<SignKey>& signs, bool keep_marked_state,
                                             bool debounced, bool announce) {
    if (signs.empty()) return {};
    if (debounced && user_settings.auto_update_sign_msgs) {
        // Debounced, or owed by the open batch.
        sign_msgs_update_request_or_mark_dirty(
            model, user_settings, SignMsgRegenRequest::from_signs_with_announcement(signs, keep_marked_state, announce));
        return {};
    }
    if (batch_open(model) || !user_settings.auto_update_sign_msgs) {
        mark_outdated(model);
        return {};
    }
    // Not debounced: the signs now, on the caller's thread.
    lib_utils::Result<SignMsgGenerationResult> result;
    {
        const auto project = model.write();
        std::vector<std::pair<SignKey, bool>> requests;
        for (const SignKey& sign : signs) {
            if (project->signs.contains(sign)) requests.emplace_back(sign, keep_marked_state);
        }
        result = signmsg_generate_for_signs_with_marked_state(*project, std::move(requests));
    }
    if (!result) return std::unexpected(std::move(result.error()));
    const auto announcement = debouncer::SignMsgRegenAnnouncement::for_signs(signs, announce);
    result->announce_message_order_migration([&](const SignKey& sign) { return announcement.announces(sign); });
    for (const SignKey& sign : result->regenerated_signs) announce_msg(model, Msg{Msg::SignUpdated{sign}});
    return {};
}

lib_utils::Status refresh_signmsgs_for_pathnet_change(const ModelHandle& model, const UserSettings& user_settings) {
    if (!user_settings.auto_update_sign_msgs) {
        mark_outdated(model);
        return {};
    }
    return regenerate_all_now(model, nullptr);
}

// --- The regeneration job ---------------------------------------------------------------

void enqueue_signmsg_regeneration_request(const ModelHandle& model, SignMsgRegenRequest request) {
    const bool schedule = model.read()->debouncer->enqueue_signmsg_regeneration(std::move(request));
    if (!schedule) return;
    const auto project = model.write();
    project->debouncer->schedule_stacked_action(OrderedActionTag::A_8, OrderedActionTag::A_8,
                                               [weak = model.downgrade()] { run_regeneration_action(weak); });
}

void run_signmsg_regeneration_request(const ModelHandle& model, const SignMsgRegenRequest& request) {
    const std::optional<SignKey> single = request.single_sign();
    const std::string text = debug_text(request);
    const auto start = std::chrono::steady_clock::now();
    OVX_TRACE("signmsg regeneration started: request={}", text);
    announce_msg(model, entered(single));
    const debouncer::SignMsgRegenAnnouncement announcement = request.announcement();
    const auto announced = [&](const SignKey& sign) { return announcement.announces(sign); };

    if (request.is<SignMsgRegenRequest::All>()) {
        const auto project = model.write();
        auto result = signmsg_generate_all_result(*project, true, true);
        if (!result) {
            OVX_ERROR("signmsg regeneration failed: request={}, error={}", text, result.error().message);
        } else {
            result->announce_message_order_migration(announced);
        }
    } else {
        lib_utils::Result<SignMsgGenerationResult> result;
        {
            const auto project = model.write();
            std::vector<std::pair<SignKey, bool>> requests;
            for (const auto& [sign, keep] : request.get_if<SignMsgRegenRequest::Signs>()->signs) {
                if (project->signs.contains(sign)) requests.emplace_back(sign, keep);
            }
            result = signmsg_generate_for_signs_with_marked_state(*project, std::move(requests));
        }
        if (!result) {
            OVX_ERROR("signmsg regeneration failed: request={}, error={}", text, result.error().message);
        } else {
            result->announce_message_order_migration(announced);
            for (const SignKey& sign : result->regenerated_signs) announce_msg(model, Msg{Msg::SignUpdated{sign}});
        }
    }

    announce_msg(model, exited(single));
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    OVX_TRACE("signmsg regeneration finished: request={}, elapsed={}", text, elapsed);
}

// --- Regenerations now ------------------------------------------------------------------

lib_utils::Status apply_signmsg_generate_for_sign(const ModelHandle& model, const SignKey& sign) {
    announce_msg(model, entered(sign));
    auto result = generate_sign_now(model, sign);
    if (result) {
        result->announce_message_order_migration(kEveryFace);
        for (const SignKey& regenerated : result->regenerated_signs) {
            announce_msg(model, Msg{Msg::SignUpdated{regenerated}});
        }
    }
    announce_msg(model, exited(sign));
    if (!result) return std::unexpected(std::move(result.error()));
    return {};
}

lib_utils::Status apply_signmsg_regenerate_immediate(const ModelHandle& model) {
    return regenerate_all_now(model, nullptr);
}

lib_utils::Result<RemovedSignMsgs> apply_signmsg_remove_all_and_regenerate(const ModelHandle& model) {
    RemovedSignMsgs removed;
    if (auto done = regenerate_all_now(model, &removed); !done) return std::unexpected(std::move(done.error()));
    return removed;
}

}  // namespace lib_model::commands
