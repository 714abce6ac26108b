/*
 * Pins the values of a default-built model, how it moves, and how a debouncer keeps its delay and
 * shares its state. A model is move-only, and its pending batch refresh has to travel with it.
 * Copies of a debouncer, by contrast, refer to one regeneration state, so a change through one is
 * seen through the other.
 */
#include "lib_model/model/model.hpp"

#include <type_traits>
#include <utility>

#include <gtest/gtest.h>

#include "lib_model/debouncer/debouncer.hpp"

namespace model_record_test {

namespace {

using lib_model::model::Model;

TEST(ModelRecord, StartsWithTheDefaultsOfAModelReadWithoutOptionalKeys) {
    const Model model;
    EXPECT_EQ(model.name, "");
    EXPECT_FALSE(model.description);
    EXPECT_EQ(model.default_destination_msg_mode, lib_model::dest_dict::model::MessageAtomMode::Text);
    EXPECT_TRUE(model.universal_font_order.empty());
    EXPECT_EQ(model.message_sort_spec, lib_model::message_sorting::MessageSortSpec{});
    EXPECT_EQ(model.project_locale.bcp47_tag(), "en-GB");
    EXPECT_EQ(model.default_group_name_prefix, "Group");
    EXPECT_EQ(model.default_group_disclosure_distance_m, 0.0f);
    EXPECT_EQ(model.default_signing_distance_m, 30.0f);
    EXPECT_EQ(model.sign_enumeration, lib_model::sign_enumeration::SignEnumerationSettings{});
    EXPECT_FALSE(model.auto_enable_signing_distance);
    EXPECT_EQ(model.default_distance_step_m, 5.0f);
    EXPECT_TRUE(model.default_only_keep_best_route_per_target);
    EXPECT_FALSE(model.default_first_hop_consistency_aggregation_guard);
    EXPECT_EQ(model.paths.node_count(), 0u);
    EXPECT_TRUE(model.signs.empty());
    EXPECT_TRUE(model.sign_messages.empty());
    EXPECT_FALSE(model.sign_msgs_state_dirty);

    // The run-time state starts idle: no messenger, no open batch, no file and an empty id map.
    // Code that needs messages sent has to attach a messenger first.
    EXPECT_FALSE(model.messenger.is_attached());
    EXPECT_FALSE(model.is_signmsg_batch_active());
    EXPECT_EQ(model.debouncer->delay, lib_model::debouncer::kDefaultDelay);
    EXPECT_FALSE(model.file_path);
    EXPECT_TRUE(model.pathpoint_id_map.empty());
    EXPECT_FALSE(model.model_dirty);
}

TEST(ModelRecord, MovesButNeverCopies) {
    static_assert(!std::is_copy_constructible_v<Model>);
    static_assert(std::is_move_constructible_v<Model>);
    Model a;
    a.name = "Station";
    // The flag is raised before the move. If it were lost, the new owner would not know that its
    // messages still need a refresh.
    a.mark_signmsg_batch_refresh_needed();
    Model b(std::move(a));
    EXPECT_EQ(b.name, "Station");
    EXPECT_TRUE(b.signmsg_batch.read()->refresh_needed);
}

TEST(Debouncer, DelayFromMillisecondsSplitsSecondsAndNanoseconds) {
    lib_model::debouncer::Debouncer debouncer;
    debouncer.set_delay_ms(2345);
    // 2345 ms is 2 s plus 345 ms, that is 345,000,000 ns.
    EXPECT_EQ(debouncer.delay, std::chrono::seconds(2) + std::chrono::nanoseconds(345'000'000));
    // Copies share the regeneration state (the batch state is the model's own).
    const auto copy = debouncer;
    // The copy is const, yet its state can be written: the constness covers the handle and not the
    // state behind it.
    copy.signmsg_regen.write()->running = true;
    EXPECT_TRUE(debouncer.signmsg_regen.read()->running);
}

}  // namespace

}  // namespace model_record_test
