// The model's generation runs: staging with one planning context per run, then one
// installation that replaces the staged faces' messages, in place when they are few,
// otherwise by swapping in a finished copy of the sign-message map (declarations in
// sign_message_generation.hpp).

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

#include "lib_model/generation/sign_message_generation.hpp"

#include "lib_model/model/model.hpp"
#include "lib_model/ordering/migration.hpp"
#include "lib_model/generation/generation_context.hpp"
#include "lib_model/generation/staging.hpp"
#include "lib_model/generation/resolve_routes.hpp"
#include "lib_model/graph/large_blocks.hpp"
#include "lib_model/routing/route_choices.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/parallel.hpp"
#include "lib_utils/run_timeline.hpp"
#include "lib_utils/spread_sort.hpp"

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
    std::optional<lib_utils::timeline::Step> step("automatic orders");
    auto orders = installed_automatic_orders(model, messages, result.regenerated_signs, threads);
    if (!orders) return std::unexpected(orders.error());
    if (orders->empty()) return {};
    step.emplace("orders migrated");
    auto summary = process_message_order_migration_installation_from_map(model, messages, *orders, threads);
    if (!summary) return std::unexpected(summary.error());
    result.migration_summary = std::move(*summary);
    return {};
}

// `count` new random keys in key order.
std::vector<lib_utils::Uuid> sorted_new_keys(std::size_t count) {
    std::vector<lib_utils::Uuid> keys = lib_utils::Uuid::new_v4_many(count);
    lib_utils::sort_spread(keys, [](const lib_utils::Uuid& id) { return id.high(); }, std::less<lib_utils::Uuid>());
    return keys;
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
    const lib_utils::timeline::Step step("whole regeneration");
    model.sign_msgs_state_dirty = true;
    {
        const lib_utils::timeline::Step lengths_step("segment lengths");
        if (auto lengths = model.update_all_pathsegment_length(); !lengths) return std::unexpected(lengths.error());
    }
    StagedSignMsgGeneration staged;
    staged.keep_manual = keep_manual;
    staged.whole_project = true;
    {
        const lib_utils::timeline::Step staging_step("staging");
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
    const lib_utils::timeline::Step step("installation");
    if (auto normalized = staged.normalize(); !normalized) return std::unexpected(normalized.error());
    // Only a whole-project run is worth more threads.
    if (!staged.whole_project) threads = 1;
    std::optional<lib_utils::timeline::Step> phase("faces listed");
    std::vector<SignFaceRef> faces;
    faces.reserve(staged.staged_faces.size());
    // Where each face's messages begin among the additions.
    std::vector<std::size_t> first_addition;
    first_addition.reserve(staged.staged_faces.size() + 1);
    std::size_t new_messages = 0;
    SignMsgGenerationResult result;
    for (const auto& entry : staged.staged_faces) {
        faces.push_back(entry.sign_face);
        first_addition.push_back(new_messages);
        new_messages += entry.messages.size();
        if (result.regenerated_signs.empty() || result.regenerated_signs.back() != entry.sign_face.sign) {
            result.regenerated_signs.push_back(entry.sign_face.sign);
        }
    }
    first_addition.push_back(new_messages);
    // Each face's own messages take its marked state, then each gets a new key as an
    // addition, faces in runs on the threads. The additions' memory is first touched on
    // the threads that fill it (fresh pages cost more than the filling on one thread).
    // The new keys, random as ever, are handed out in ascending order along the staged
    // faces: key order and face order then agree, so that the new map's nodes are made,
    // its faces indexed and the next regeneration's passes over a face's old messages
    // and its release of them all go through memory in order rather than at random.
    phase.emplace("marked state carried, additions keyed");
    using Addition = sign_msg::SignMsgMap::Addition;
    static_assert(std::is_trivially_destructible_v<Addition>);
    // Tens of megabytes on a large project: on large pages where the system offers them.
    graph::LargeBlockAllocator<Addition> addition_memory;
    const auto release_additions = [&](Addition* p) { addition_memory.deallocate(p, new_messages); };
    const std::unique_ptr<Addition, decltype(release_additions)> addition_storage(
        new_messages == 0 ? nullptr : addition_memory.allocate(new_messages), release_additions);
    const std::span<Addition> additions(addition_storage.get(), new_messages);
    const std::size_t face_count = staged.staged_faces.size();
    const std::size_t runs = threads > 1 ? std::min(face_count, threads * 4) : std::min<std::size_t>(face_count, 1);
    // Block-scoped so that the keys' room goes before the map is copied, which is when
    // the most memory is in use.
    {
        const std::vector<lib_utils::Uuid> keys = sorted_new_keys(new_messages);
        lib_utils::parallel_for_each(runs, threads, [&](std::size_t, std::size_t run) {
            const std::size_t first_face = face_count * run / runs;
            const std::size_t end_face = face_count * (run + 1) / runs;
            std::size_t next_key = first_addition[first_face];
            for (std::size_t f = first_face; f < end_face; ++f) {
                auto& entry = staged.staged_faces[f];
                if (entry.keep_marked_state) {
                    model.sign_messages.copy_sfk_msgs_marked_state_to_container(entry.sign_face, entry.messages);
                }
                Addition* out = additions.data() + first_addition[f];
                for (auto& message : entry.messages) {
                    std::construct_at(out++, Addition{SignMsgKey(keys[next_key++]), &message});
                }
            }
        });
    }
    // (Assigning `{}` would keep the room: a new empty list takes its place.)
    first_addition = std::vector<std::size_t>();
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
        phase.emplace("map copy");
        sign_msg::SignMsgMap copy = model.sign_messages.copy_replacing_faces_on_threads(
            faces, staged.keep_manual, additions, std::max<std::size_t>(threads, 1));
        phase.emplace("migration");
        auto migrated = migrate_installed_orders(model, copy, result, threads);
        if (!migrated) return std::unexpected(std::move(migrated).error());
        // The old map goes on this thread (spread over the threads, its messages' blocks,
        // made on other threads, and their shared path lists' counts were fought over
        // and took longer than on one alone), the staged faces' emptied messages beside
        // it on a thread of their own (when none starts, right below).
        phase.emplace("old map let go");
        sign_msg::SignMsgMap old = std::exchange(model.sign_messages, std::move(copy));
        std::optional<std::jthread> beside;
        if (threads > 1) {
            try {
                beside.emplace([&staged] { staged.staged_faces = {}; });
            } catch (const std::system_error&) {
            }
        }
        old.clear();
    }
    phase.emplace("staged messages let go");
    staged.staged_faces = {};
    phase.reset();
    if (result.migration_summary) {
        model.model_dirty = true;
        model.messenger.announce(messenger::SignMessageOrderChanged{});
    }
    for (const SignKey& key : result.regenerated_signs) OVX_TRACE("SignMsgs re-generated for sign {:?}", key);
    return result;
}

}  // namespace lib_model::model
