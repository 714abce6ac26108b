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
#include "lib_utils/fatal.hpp"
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
    if (auto begun = begin_signmsg_generate_all(model); !begun) return std::unexpected(begun.error());
    auto prepared = prepare_signmsg_generate_all(model, keep_marked_state, keep_manual, threads);
    if (!prepared) return std::unexpected(std::move(prepared.error()));
    auto result = commit_prepared_signmsg_installation(model, *prepared, threads);
    if (!result) return result;
    model.sign_msgs_state_dirty = false;
    {
        // The old map goes on this thread (spread over the threads, its messages' blocks,
        // made on other threads, and their shared path lists' counts were fought over and
        // took longer than on one alone).
        const lib_utils::timeline::Step release_step("old map let go");
        prepared->messages.clear();
    }
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    OVX_TRACE("All SignMsgs re-generated in {:.3f}ms", elapsed.count());
    return result;
}

lib_utils::Status begin_signmsg_generate_all(Model& model) {
    model.sign_msgs_state_dirty = true;
    const lib_utils::timeline::Step lengths_step("segment lengths");
    return model.update_all_pathsegment_length();
}

lib_utils::Result<PreparedSignMsgGeneration> prepare_signmsg_generate_all(const Model& model, bool keep_marked_state,
                                                                          bool keep_manual, std::size_t threads,
                                                                          const std::function<bool()>& give_way) {
    StagedSignMsgGeneration staged;
    staged.keep_manual = keep_manual;
    staged.whole_project = true;
    {
        const lib_utils::timeline::Step staging_step("staging");
        auto faces = sign_messages::stage_signmsg_generate_all_on_threads(model, keep_marked_state, !keep_manual, threads,
                                                                         give_way);
        if (!faces) return std::unexpected(faces.error());
        // Cut short: nothing more is made of it.
        if (give_way && give_way()) return PreparedSignMsgGeneration{};
        staged.staged_faces = std::move(*faces);
    }
    return prepare_staged_signmsg_installation(model, std::move(staged), threads);
}

lib_utils::Result<StagedSignMsgGeneration> stage_signmsg_generate_for_sign_with_marked_state(
    const Model& model, const SignKey& key, bool keep_marked_state) {
    GenerationContext context(model, &*model.kept_level_graphs);
    context.keep_route_candidates_in(&*model.kept_route_candidates);
    context.set_plan_detail(messaging::destination::PlanDetail::MessagesOnly);
    return sign_messages::stage_signmsg_generate_for_sign_with_marked_state(context, key, keep_marked_state);
}

lib_utils::Result<StagedSignMsgGeneration> stage_signmsg_generate_for_signs_with_marked_state(
    const Model& model, std::vector<std::pair<SignKey, bool>> requests) {
    GenerationContext context(model, &*model.kept_level_graphs);
    context.keep_route_candidates_in(&*model.kept_route_candidates);
    context.set_plan_detail(messaging::destination::PlanDetail::MessagesOnly);
    return sign_messages::stage_signmsg_generate_for_signs_with_marked_state(context, std::move(requests));
}

lib_utils::Result<SignMsgGenerationResult> signmsg_generate_for_signs_with_marked_state(
    Model& model, std::vector<std::pair<SignKey, bool>> requests) {
    auto staged = stage_signmsg_generate_for_signs_with_marked_state(std::as_const(model), std::move(requests));
    if (!staged) return std::unexpected(staged.error());
    return install_staged_signmsg_generation(model, std::move(*staged));
}

lib_utils::Result<SignMsgGenerationResult> signmsg_generate_for_signs_with_marked_state(
    Model& model, std::span<const SignKey> keys, bool keep_marked_state) {
    std::vector<std::pair<SignKey, bool>> requests;
    requests.reserve(keys.size());
    for (const SignKey& key : keys) requests.emplace_back(key, keep_marked_state);
    return signmsg_generate_for_signs_with_marked_state(model, std::move(requests));
}

namespace {

using Addition = sign_msg::SignMsgMap::Addition;
static_assert(std::is_trivially_destructible_v<Addition>);

// The staged messages, each with its new key: tens of megabytes on a large project, on
// large pages where the system offers them.
class KeyedAdditions {
public:
    explicit KeyedAdditions(std::size_t count)
        : data_(count == 0 ? nullptr : graph::LargeBlockAllocator<Addition>().allocate(count)), size_(count) {}
    KeyedAdditions(const KeyedAdditions&) = delete;
    KeyedAdditions& operator=(const KeyedAdditions&) = delete;
    ~KeyedAdditions() {
        if (data_ != nullptr) graph::LargeBlockAllocator<Addition>().deallocate(data_, size_);
    }
    [[nodiscard]] std::span<Addition> span() const { return {data_, size_}; }

private:
    Addition* data_;
    std::size_t size_;
};

// What every installation does first, reading the current map only: the staged faces
// normalised and listed, the regenerated signs listed, each face's messages given the
// marked state of its current ones and a new key.
struct KeyedInstallation {
    std::vector<SignFaceRef> faces;
    SignMsgGenerationResult result;
    std::unique_ptr<KeyedAdditions> additions;
};

lib_utils::Result<KeyedInstallation> key_staged_messages(const sign_msg::SignMsgMap& current,
                                                         sign_messages::StagedSignMsgGeneration& staged,
                                                         std::size_t threads) {
    if (auto normalized = staged.normalize(); !normalized) return std::unexpected(normalized.error());
    std::optional<lib_utils::timeline::Step> phase("faces listed");
    KeyedInstallation keyed;
    keyed.faces.reserve(staged.staged_faces.size());
    // Where each face's messages begin among the additions.
    std::vector<std::size_t> first_addition;
    first_addition.reserve(staged.staged_faces.size() + 1);
    std::size_t new_messages = 0;
    for (const auto& entry : staged.staged_faces) {
        keyed.faces.push_back(entry.sign_face);
        first_addition.push_back(new_messages);
        new_messages += entry.messages.size();
        auto& signs = keyed.result.regenerated_signs;
        if (signs.empty() || signs.back() != entry.sign_face.sign) signs.push_back(entry.sign_face.sign);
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
    keyed.additions = std::make_unique<KeyedAdditions>(new_messages);
    const std::span<Addition> additions = keyed.additions->span();
    const std::size_t face_count = staged.staged_faces.size();
    const std::size_t runs = threads > 1 ? std::min(face_count, threads * 4) : std::min<std::size_t>(face_count, 1);
    const std::vector<lib_utils::Uuid> keys = sorted_new_keys(new_messages);
    lib_utils::parallel_for_each(runs, threads, [&](std::size_t, std::size_t run) {
        const std::size_t first_face = face_count * run / runs;
        const std::size_t end_face = face_count * (run + 1) / runs;
        std::size_t next_key = first_addition[first_face];
        for (std::size_t f = first_face; f < end_face; ++f) {
            auto& entry = staged.staged_faces[f];
            if (entry.keep_marked_state) current.copy_sfk_msgs_marked_state_to_container(entry.sign_face, entry.messages);
            Addition* out = additions.data() + first_addition[f];
            for (auto& message : entry.messages) {
                std::construct_at(out++, Addition{SignMsgKey(keys[next_key++]), &message});
            }
        }
    });
    return keyed;
}

// Lets go of the staged faces' messages (emptied by the map's making) on a thread of
// their own when threads are asked for and one starts, else here.
void let_go_of_staged(sign_messages::StagedSignMsgGeneration& staged, std::size_t threads) {
    const lib_utils::timeline::Step step("staged messages let go");
    if (threads > 1) {
        auto faces = std::make_shared<std::vector<sign_messages::StagedSignFaceMessages>>(
            std::move(staged.staged_faces));
        // When no thread starts, the last handle goes here.
        (void)lib_utils::spawn_detached([faces = std::move(faces)]() mutable { faces.reset(); });
    }
    staged.staged_faces = {};
}

// After the migration: the model's messages changed and the change announced.
void announce_installed(Model& model, const SignMsgGenerationResult& result) {
    if (result.migration_summary) {
        model.model_dirty = true;
        model.messenger.announce(messenger::SignMessageOrderChanged{});
    }
    for (const SignKey& key : result.regenerated_signs) OVX_TRACE("SignMsgs re-generated for sign {:?}", key);
}

}  // namespace

lib_utils::Result<PreparedSignMsgGeneration> prepare_staged_signmsg_installation(
    const Model& model, sign_messages::StagedSignMsgGeneration staged, std::size_t threads) {
    const lib_utils::timeline::Step step("installation prepared");
    threads = std::max<std::size_t>(threads, 1);
    auto keyed = key_staged_messages(model.sign_messages, staged, threads);
    if (!keyed) return std::unexpected(std::move(keyed.error()));
    PreparedSignMsgGeneration prepared;
    prepared.result = std::move(keyed->result);
    {
        // Built from the additions and the kept messages found through the face index (one
        // thread too): no pass over the old map.
        const lib_utils::timeline::Step copy_step("map copy");
        prepared.messages = model.sign_messages.copy_replacing_faces_on_threads(keyed->faces, staged.keep_manual,
                                                                                keyed->additions->span(), threads);
    }
    auto orders = installed_automatic_orders(model, prepared.messages, prepared.result.regenerated_signs, threads);
    if (!orders) return std::unexpected(std::move(orders.error()));
    prepared.automatic_orders = std::move(*orders);
    keyed->additions.reset();
    let_go_of_staged(staged, threads);
    return prepared;
}

lib_utils::Result<SignMsgGenerationResult> commit_prepared_signmsg_installation(Model& model,
                                                                               PreparedSignMsgGeneration& prepared,
                                                                               std::size_t threads) {
    const lib_utils::timeline::Step step("installation committed");
    SignMsgGenerationResult result = std::move(prepared.result);
    if (!prepared.automatic_orders.empty()) {
        const lib_utils::timeline::Step migration_step("orders migrated");
        auto summary = process_message_order_migration_installation_from_map(model, prepared.messages,
                                                                             prepared.automatic_orders, threads);
        if (!summary) return std::unexpected(std::move(summary.error()));
        result.migration_summary = std::move(*summary);
    }
    prepared.automatic_orders = {};
    std::swap(model.sign_messages, prepared.messages);
    announce_installed(model, result);
    return result;
}

lib_utils::Result<SignMsgGenerationResult> install_staged_signmsg_generation(Model& model,
                                                                            StagedSignMsgGeneration staged,
                                                                            std::size_t threads) {
    const lib_utils::timeline::Step step("installation");
    if (staged.whole_project) {
        auto prepared = prepare_staged_signmsg_installation(model, std::move(staged), threads);
        if (!prepared) return std::unexpected(std::move(prepared.error()));
        auto result = commit_prepared_signmsg_installation(model, *prepared, threads);
        // The old map goes on this thread (spread over the threads, its messages' blocks,
        // made on other threads, and their shared path lists' counts were fought over and
        // took longer than on one alone).
        const lib_utils::timeline::Step release_step("old map let go");
        prepared->messages.clear();
        return result;
    }
    // Only a whole-project run is worth more threads.
    auto keyed = key_staged_messages(model.sign_messages, staged, 1);
    if (!keyed) return std::unexpected(std::move(keyed.error()));
    SignMsgGenerationResult result = std::move(keyed->result);
    // Changed where they are, taken back when the migration fails.
    auto replacement = model.sign_messages.replace_faces(keyed->faces, staged.keep_manual, keyed->additions->span());
    auto migrated = migrate_installed_orders(model, model.sign_messages, result);
    if (!migrated) {
        model.sign_messages.restore(std::move(replacement));
        return std::unexpected(std::move(migrated).error());
    }
    keyed->additions.reset();
    staged.staged_faces = {};
    announce_installed(model, result);
    return result;
}

}  // namespace lib_model::model
