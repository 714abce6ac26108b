// The model's generation runs: staging with one planning context per run, then one
// installation that replaces the staged faces' messages, in place when they are few,
// otherwise by swapping in a finished copy of the sign-message map (declarations in
// sign_message_generation.hpp).

#include <algorithm>
#include <chrono>
#include <iterator>
#include <utility>

#include "lib_model/generation/sign_message_generation.hpp"

#include "lib_model/model/model.hpp"
#include "lib_model/ordering/migration.hpp"
#include "lib_model/generation/generation_context.hpp"
#include "lib_model/generation/staging.hpp"
#include "lib_model/generation/resolve_routes.hpp"
#include "lib_model/routing/route_choices.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/parallel.hpp"

namespace lib_model::model {

using sign_messages::SignMsgGenerationResult;

namespace {
constexpr std::string_view kLogTarget = "lib_model::model::sign_messages::aggregate";

// The automatic orders of the installed signs with migration work over `messages`: on
// several threads the signs are cut into runs of consecutive signs, each run's orders
// worked out on its own and put together in sign order, the first error in sign order
// returned, so the result is the one-thread result.
lib_utils::Result<std::vector<message_order_migration::SignFaceAutomaticMessageOrder>> installed_automatic_orders(
    const Model& model, const sign_msg::SignMsgMap& messages, std::span<const SignKey> signs, std::size_t threads) {
    if (threads <= 1) return automatic_message_orders_for_installation(model, messages, signs);
    using Orders = std::vector<message_order_migration::SignFaceAutomaticMessageOrder>;
    // Signs with migration work are few and scattered: many more runs than threads.
    const std::size_t runs = std::min(signs.size(), threads * 16);
    std::vector<lib_utils::Result<Orders>> run_orders(runs);
    lib_utils::parallel_for_each(runs, threads, [&](std::size_t, std::size_t run) {
        const std::size_t first = signs.size() * run / runs;
        const std::size_t end = signs.size() * (run + 1) / runs;
        run_orders[run] = automatic_message_orders_for_installation(model, messages, signs.subspan(first, end - first));
    });
    Orders orders;
    for (auto& run : run_orders) {
        if (!run) return std::unexpected(std::move(run).error());
        std::move(run->begin(), run->end(), std::back_inserter(orders));
    }
    return orders;
}

// The message-order migration of the installed signs over `messages`, the map as it is
// after the installation; its summary goes into `result`.
lib_utils::Status migrate_installed_orders(Model& model, const sign_msg::SignMsgMap& messages,
                                           SignMsgGenerationResult& result, std::size_t threads = 1) {
    auto orders = installed_automatic_orders(model, messages, result.regenerated_signs, threads);
    if (!orders) return std::unexpected(orders.error());
    if (orders->empty()) return {};
    auto summary = process_message_order_migration_installation_from_map(model, messages, *orders, threads);
    if (!summary) return std::unexpected(summary.error());
    result.migration_summary = std::move(*summary);
    return {};
}

}  // namespace

using sign_messages::GenerationContext;
using sign_messages::StagedSignMsgGeneration;

lib_utils::Status signmsg_generate_all(Model& model, bool keep_marked_state, bool keep_manual) {
    auto result = signmsg_generate_all_result(model, keep_marked_state, keep_manual);
    if (!result) return std::unexpected(result.error());
    return {};
}

std::size_t signmsg_generation_threads() { return std::min<std::size_t>(lib_utils::hardware_threads(), 8); }

lib_utils::Result<SignMsgGenerationResult> signmsg_generate_all_result(Model& model, bool keep_marked_state,
                                                                       bool keep_manual, std::size_t threads) {
    const auto start = std::chrono::steady_clock::now();
    model.sign_msgs_state_dirty = true;
    if (auto lengths = model.update_all_pathsegment_length(); !lengths) return std::unexpected(lengths.error());
    StagedSignMsgGeneration staged;
    staged.keep_manual = keep_manual;
    staged.whole_project = true;
    {
        auto faces = sign_messages::stage_signmsg_generate_all_on_threads(model, keep_marked_state, !keep_manual, threads);
        if (!faces) return std::unexpected(faces.error());
        staged.staged_faces = std::move(*faces);
    }
    auto result = install_staged_signmsg_generation(model, std::move(staged), threads);
    if (!result) return result;
    model.sign_msgs_state_dirty = false;
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    OVX_TRACE("All SignMsgs re-generated in {:.3f}ms", elapsed.count());
    return result;
}

lib_utils::Result<StagedSignMsgGeneration> stage_signmsg_generate_for_sign_with_marked_state(
    const Model& model, const SignKey& key, bool keep_marked_state) {
    GenerationContext context(model, &*model.kept_level_graphs);
    context.keep_route_candidates_in(&*model.kept_route_candidates);
    context.set_plan_detail(messaging::destination::PlanDetail::MessagesOnly);
    return sign_messages::stage_signmsg_generate_for_sign_with_marked_state(context, key, keep_marked_state);
}

lib_utils::Result<SignMsgGenerationResult> signmsg_generate_for_signs_with_marked_state(
    Model& model, std::vector<std::pair<SignKey, bool>> requests) {
    StagedSignMsgGeneration staged;
    {
        GenerationContext context(model, &*model.kept_level_graphs);
        context.keep_route_candidates_in(&*model.kept_route_candidates);
        context.set_plan_detail(messaging::destination::PlanDetail::MessagesOnly);
        auto built = sign_messages::stage_signmsg_generate_for_signs_with_marked_state(context, std::move(requests));
        if (!built) return std::unexpected(built.error());
        staged = std::move(*built);
    }
    return install_staged_signmsg_generation(model, std::move(staged));
}

lib_utils::Result<SignMsgGenerationResult> signmsg_generate_for_signs_with_marked_state(
    Model& model, std::span<const SignKey> keys, bool keep_marked_state) {
    std::vector<std::pair<SignKey, bool>> requests;
    requests.reserve(keys.size());
    for (const SignKey& key : keys) requests.emplace_back(key, keep_marked_state);
    return signmsg_generate_for_signs_with_marked_state(model, std::move(requests));
}

lib_utils::Result<SignMsgGenerationResult> install_staged_signmsg_generation(Model& model,
                                                                            StagedSignMsgGeneration staged,
                                                                            std::size_t threads) {
    if (auto normalized = staged.normalize(); !normalized) return std::unexpected(normalized.error());
    // Only a whole-project run is worth more threads.
    if (!staged.whole_project) threads = 1;
    // Each face's own messages take its marked state: faces in runs on the threads.
    const std::size_t carry_runs = std::min(staged.staged_faces.size(), std::max<std::size_t>(threads, 1) * 4);
    lib_utils::parallel_for_each(carry_runs, threads, [&](std::size_t, std::size_t run) {
        const std::size_t count = staged.staged_faces.size();
        for (std::size_t f = count * run / carry_runs; f < count * (run + 1) / carry_runs; ++f) {
            auto& entry = staged.staged_faces[f];
            if (entry.keep_marked_state) {
                model.sign_messages.copy_sfk_msgs_marked_state_to_container(entry.sign_face, entry.messages);
            }
        }
    });
    std::vector<SignFaceRef> faces;
    faces.reserve(staged.staged_faces.size());
    std::size_t new_messages = 0;
    for (const auto& entry : staged.staged_faces) {
        faces.push_back(entry.sign_face);
        new_messages += entry.messages.size();
    }
    SignMsgGenerationResult result;
    std::vector<sign_msg::SignMsgMap::Addition> additions;
    {
        // The new keys, let go once the additions hold them: they would add to the peak
        // of the copy below.
        const std::vector<lib_utils::Uuid> keys = lib_utils::Uuid::new_v4_many(new_messages);
        additions.reserve(new_messages);
        for (auto& entry : staged.staged_faces) {
            if (result.regenerated_signs.empty() || result.regenerated_signs.back() != entry.sign_face.sign) {
                result.regenerated_signs.push_back(entry.sign_face.sign);
            }
            for (auto& message : entry.messages) additions.push_back({SignMsgKey(keys[additions.size()]), &message});
        }
    }
    if (!staged.whole_project) {
        // Changed where they are, taken back when the migration fails.
        auto replacement = model.sign_messages.replace_faces(faces, staged.keep_manual, additions);
        auto migrated = migrate_installed_orders(model, model.sign_messages, result);
        if (!migrated) {
            model.sign_messages.restore(std::move(replacement));
            return std::unexpected(std::move(migrated).error());
        }
    } else {
        // Built from the additions and the kept messages found through the face index
        // (one thread too): no pass over the old map.
        sign_msg::SignMsgMap copy = model.sign_messages.copy_replacing_faces_on_threads(
            faces, staged.keep_manual, additions, std::max<std::size_t>(threads, 1));
        auto migrated = migrate_installed_orders(model, copy, result, threads);
        if (!migrated) return std::unexpected(std::move(migrated).error());
        sign_msg::SignMsgMap old = std::exchange(model.sign_messages, std::move(copy));
        old.clear_on_threads(threads);
    }
    if (result.migration_summary) {
        model.model_dirty = true;
        model.messenger.announce(messenger::SignMessageOrderChanged{});
    }
    for (const SignKey& key : result.regenerated_signs) OVX_TRACE("SignMsgs re-generated for sign {:?}", key);
    return result;
}

}  // namespace lib_model::model
