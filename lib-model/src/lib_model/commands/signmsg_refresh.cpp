#include "lib_model/commands/signmsg_refresh.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>

#include <fmt/chrono.h>

#include "lib_model/bus/msg.hpp"
#include "lib_model/commands/dictionary_refresh.hpp"
#include "lib_model/debouncer/debouncer.hpp"
#include "lib_model/generation/sign_message_generation.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/model/path_network.hpp"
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
    if (state->owes_nothing()) state->outdated_before_owed = project->sign_msgs_state_dirty;
    project->sign_msgs_state_dirty = true;
    owe(*state);
}

// The request's signs.
void owe_sign_refreshes(const ModelHandle& model, SignMsgRegenRequest request) {
    owe_refreshes(model, [&](debouncer::SignMsgRegenState& state) {
        debouncer::merge_regen_request(state.owed_by_batch, std::move(request));
    });
}

// One sign keeping its marked state, announced, with the signs at its decision point:
// listed, and joined to the rest when the batch closes.
void owe_sign_refresh_with_signs_at_point(const ModelHandle& model, const SignKey& sign) {
    owe_refreshes(model, [&](debouncer::SignMsgRegenState& state) { state.owed_with_signs_at_point.push_back(sign); });
}

// The niceness of the threads that regenerate on the job (as the other builds off the
// frame have).
constexpr int kRegenerationThreadNiceness = 10;

// What a closed batch left for the job to announce after its regeneration.
struct OwedAnnouncements {
    bool dictionary_changed = false;
    bool text_source_updated = false;
};

OwedAnnouncements take_owed_announcements(debouncer::SignMsgRegenState& state) {
    return {std::exchange(state.dictionary_changed_after, false), std::exchange(state.text_source_updated_after, false)};
}

void announce_owed(const ModelHandle& model, const OwedAnnouncements& owed) {
    if (owed.dictionary_changed) announce_msg(model, Msg{Msg::DestinationDictionaryChanged{}});
    if (owed.text_source_updated) announce_msg(model, Msg{Msg::SignMsgTextSourceUpdated{}});
}

// The regeneration action: takes the pending request and runs it, then every request
// that arrived while it ran, until none is left.
void run_regeneration_action(const ModelHandle::Weak& weak) {
    const std::optional<ModelHandle> model = weak.upgrade();
    if (!model) return;
    // Below the frames' thread, with the pool it starts (its threads take this niceness):
    // a core the window shares with the regeneration goes to the window.
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kRegenerationThreadNiceness);
    std::optional<SignMsgRegenRequest> request;
    OwedAnnouncements after;
    {
        const auto project = model->read();
        const auto state = project->debouncer->signmsg_regen.write();
        if (state->running) return;
        state->scheduled = false;
        request = std::exchange(state->pending, std::nullopt);
        if (!request) return;
        state->running = true;
        after = take_owed_announcements(*state);
    }
    while (request) {
        // The signs the closed batches' dictionary edits reach, worked out here rather
        // than in the frame that closed them.
        if (auto reached = take_dictionary_edit_reach(*model); !reached) {
            debouncer::merge_regen_request(request, SignMsgRegenRequest::from_sign_with_announcement(std::nullopt, true));
        } else if (!reached->empty()) {
            debouncer::merge_regen_request_for_signs(request, *reached, true, true);
        }
        const auto* signs = request->get_if<SignMsgRegenRequest::Signs>();
        // A refresh of no sign (an edit that reaches none) regenerates and announces nothing.
        if (signs == nullptr || !signs->signs.empty()) run_signmsg_regeneration_request(*model, *request);
        announce_owed(*model, after);
        const auto project = model->read();
        const auto state = project->debouncer->signmsg_regen.write();
        request = std::exchange(state->pending, std::nullopt);
        after = take_owed_announcements(*state);
        if (!request) state->running = false;
    }
}

// Queues the regeneration action (the caller's merge asked for it); the caller holds no
// lock.
void schedule_regeneration_action(const ModelHandle& model) {
    const auto project = model.write();
    project->debouncer->schedule_stacked_action(OrderedActionTag::A_8, OrderedActionTag::A_8,
                                               [weak = model.downgrade()] { run_regeneration_action(weak); });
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

// How often the job tries to regenerate beside the readers before it holds the write
// lock throughout: a try is dropped when the model changed meanwhile (an edit, or a
// drag that writes every frame), or when it had to put the outdated mark or the segment
// lengths in place first.
constexpr int kTriesBesideReaders = 4;

// The whole project for the regeneration job, keeping marked states and manual messages.
// The segment lengths are brought up to date under a short write lock, the staging and
// the new map are made under the read lock (the frames keep reading the model meanwhile),
// and the new map is swapped in under a short write lock when nothing wrote the model
// since the staging began; otherwise the run starts again. The replaced map is let go
// after the lock is released.
lib_utils::Result<SignMsgGenerationResult> regenerate_all_beside_readers(const ModelHandle& model) {
    // An edit waiting for the write lock stops the staging: the job lets go of the read
    // lock, the edit runs, and the job stages again (such tries are not counted).
    const std::function<bool()> give_way = [&model] { return model.writer_waiting(); };
    for (int attempt = 0; attempt < kTriesBesideReaders;) {
        std::uint64_t revision = 0;
        std::optional<lib_utils::Result<lib_model::model::PreparedSignMsgGeneration>> prepared;
        bool gave_way = false;
        {
            const auto project = model.read();
            // The outdated mark and the segment lengths are usually in place already;
            // otherwise they are put in place under the write lock first.
            if (project->sign_msgs_state_dirty &&
                lib_model::model::path_network::all_pathsegment_lengths_current(project->paths)) {
                revision = model.revision();
                prepared = lib_model::model::prepare_signmsg_generate_all(
                    *project, true, true, lib_model::model::signmsg_generation_threads(), give_way);
                // Asked under the same read lock: a writer that waits now waited during
                // the staging too, or came after it was complete; either way it goes first.
                gave_way = give_way();
            }
        }
        if (!prepared) {
            ++attempt;
            if (auto begun = lib_model::model::begin_signmsg_generate_all(*model.write()); !begun) {
                return std::unexpected(std::move(begun.error()));
            }
            continue;
        }
        if (!*prepared) return std::unexpected(std::move(prepared->error()));
        if (gave_way) {
            // The edits that wait go first.
            while (model.writer_waiting()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        ++attempt;
        std::optional<lib_utils::Result<SignMsgGenerationResult>> result;
        {
            const auto project = model.write();
            if (model.revision() == revision) {
                result = lib_model::model::commit_prepared_signmsg_installation(*project, **prepared);
                if (*result) project->sign_msgs_state_dirty = false;
            }
        }
        (*prepared)->messages.clear();
        if (result) return std::move(*result);
        OVX_DEBUG("signmsg regeneration: the model changed while the messages were staged; staging again");
    }
    return signmsg_generate_all_result(*model.write(), true, true);
}

// The requested signs that still exist, staged under the read lock and installed under a
// short write lock when nothing wrote the model since the staging began (else staged
// again, and after a few tries staged and installed under the write lock).
lib_utils::Result<SignMsgGenerationResult> regenerate_signs_beside_readers(
    const ModelHandle& model, const std::vector<std::pair<SignKey, bool>>& requested) {
    const auto existing = [&](const lib_model::model::Model& project) {
        std::vector<std::pair<SignKey, bool>> requests;
        for (const auto& request : requested) {
            if (project.signs.contains(request.first)) requests.push_back(request);
        }
        return requests;
    };
    for (int attempt = 0; attempt < kTriesBesideReaders; ++attempt) {
        std::uint64_t revision = 0;
        lib_utils::Result<lib_model::model::sign_messages::StagedSignMsgGeneration> staged;
        {
            const auto project = model.read();
            revision = model.revision();
            staged = lib_model::model::stage_signmsg_generate_for_signs_with_marked_state(*project, existing(*project));
        }
        if (!staged) return std::unexpected(std::move(staged.error()));
        const auto project = model.write();
        if (model.revision() == revision) return install_staged_signmsg_generation(*project, std::move(*staged));
    }
    const auto project = model.write();
    return signmsg_generate_for_signs_with_marked_state(*project, existing(*project));
}

// Every sign on the regeneration job, started at once; the messages are outdated until
// the job installs the new ones, so that a save meanwhile keeps the mark.
void start_whole_regeneration_now(const ModelHandle& model, bool dictionary_changed = false,
                                  bool text_source_updated = false) {
    model.write()->sign_msgs_state_dirty = true;
    start_signmsg_regeneration_now(model, SignMsgRegenRequest::from_sign_with_announcement(std::nullopt, true),
                                   dictionary_changed, text_source_updated);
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

bool hand_owed_sign_refreshes(const ModelHandle& model, const UserSettings& user_settings, bool at_once,
                              bool dictionary_changed, bool text_source_updated) {
    std::optional<SignMsgRegenRequest> owed;
    // The signs owed a refresh with the signs at their points and those signs, each
    // once, ascending: they keep their marked state and are announced, as the refresh
    // outside a batch asks.
    std::vector<SignKey> with_point;
    {
        const auto project = model.write();
        const auto state = project->debouncer->signmsg_regen.write();
        if (state->owes_nothing()) return false;
        owed = std::exchange(state->owed_by_batch, std::nullopt);
        with_point = std::exchange(state->owed_with_signs_at_point, {});
        project->sign_msgs_state_dirty = state->outdated_before_owed;
        std::sort(with_point.begin(), with_point.end());
        with_point.erase(std::unique(with_point.begin(), with_point.end()), with_point.end());
        std::vector<PathPointId> points;
        points.reserve(with_point.size());
        for (const SignKey& sign : with_point) {
            if (const auto* found = project->signs.get(sign)) points.push_back(found->decision_point);
        }
        std::sort(points.begin(), points.end());
        points.erase(std::unique(points.begin(), points.end()), points.end());
        for (const PathPointId& point : points) {
            const auto keys = project->signs.keys_at_point(point);
            with_point.insert(with_point.end(), keys.begin(), keys.end());
        }
        std::sort(with_point.begin(), with_point.end());
        with_point.erase(std::unique(with_point.begin(), with_point.end()), with_point.end());
    }
    if (user_settings.auto_update_sign_msgs && !batch_open(model)) {
        // Straight into the job's request: the same request as joining them first.
        bool schedule = false;
        {
            const auto project = model.read();
            const auto state = project->debouncer->signmsg_regen.write();
            schedule = state->merge_owed(std::move(owed), with_point);
            if (at_once) {
                state->dictionary_changed_after |= dictionary_changed;
                state->text_source_updated_after |= text_source_updated;
            }
        }
        if (at_once) {
            // Without the delay; a running job takes the request when it ends.
            model.read()->debouncer->run_action_now([weak = model.downgrade()] { run_regeneration_action(weak); });
            return true;
        }
        if (schedule) schedule_regeneration_action(model);
        return false;
    }
    debouncer::merge_regen_request_for_signs(owed, with_point, true, true);
    sign_msgs_update_request_or_mark_dirty(model, user_settings, std::move(*owed));
    return false;
}

void request_all_signs_refresh(const ModelHandle& model, const UserSettings& user_settings) {
    sign_msgs_update_or_mark_dirty(model, user_settings, std::nullopt);
}

void request_all_signs_refresh_at_once(const ModelHandle& model, const UserSettings& user_settings) {
    if (batch_open(model) || !user_settings.auto_update_sign_msgs) {
        mark_outdated(model);
        return;
    }
    start_whole_regeneration_now(model);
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

bool hand_whole_refresh_to_job(const ModelHandle& model, const UserSettings& user_settings, bool dictionary_changed,
                               bool text_source_updated) {
    if (!user_settings.auto_update_sign_msgs) return false;
    start_whole_regeneration_now(model, dictionary_changed, text_source_updated);
    return true;
}

lib_utils::Status refresh_signmsgs_for_pathnet_change(const ModelHandle& model, const UserSettings& user_settings) {
    if (!hand_whole_refresh_to_job(model, user_settings, false, false)) mark_outdated(model);
    return {};
}

// --- The regeneration job ---------------------------------------------------------------

void enqueue_signmsg_regeneration_request(const ModelHandle& model, SignMsgRegenRequest request) {
    const bool schedule = model.read()->debouncer->enqueue_signmsg_regeneration(std::move(request));
    if (schedule) schedule_regeneration_action(model);
}

void start_signmsg_regeneration_now(const ModelHandle& model, SignMsgRegenRequest request, bool dictionary_changed,
                                    bool text_source_updated) {
    const auto project = model.read();
    // A scheduled action that comes later finds the request taken and does nothing; a
    // job that is running takes it when it ends.
    {
        const auto state = project->debouncer->signmsg_regen.write();
        (void)state->merge(std::move(request));
        state->dictionary_changed_after |= dictionary_changed;
        state->text_source_updated_after |= text_source_updated;
    }
    project->debouncer->run_action_now([weak = model.downgrade()] { run_regeneration_action(weak); });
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
        auto result = regenerate_all_beside_readers(model);
        if (!result) {
            OVX_ERROR("signmsg regeneration failed: request={}, error={}", text, result.error().message);
        } else {
            result->announce_message_order_migration(announced);
        }
    } else {
        std::vector<std::pair<SignKey, bool>> requests;
        for (const auto& [sign, keep] : request.get_if<SignMsgRegenRequest::Signs>()->signs) {
            requests.emplace_back(sign, keep);
        }
        auto result = regenerate_signs_beside_readers(model, std::move(requests));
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
