/*
 * Checks which records and notices reach the receiving end of a `ChannelLogger`, and in what form.
 * The first test asks `is_log_enabled` directly, and the next two drive a logger by hand and look
 * at its receiver or at the channel's queue. The last one runs `setup_logging`, adds the logger to
 * the multi-logger and logs through the facade, so it changes process-wide state and holds a
 * `FreshLogging`.
 */
#include "lib_log/channel_logger.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <source_location>

#include "fresh_logging.hpp"
#include "lib_log/multi_logger.hpp"
#include "lib_log/setup.hpp"

namespace forwarding_test {

using lib_log::ChannelLogger;
using lib_log::LogMsg;
using lib_log::Notice;
using lib_log::setup::is_log_enabled;
using lib_utils::log::Level;
using lib_utils::log::LevelFilter;

TEST(ForwardingFilter, CapsDecideForNoisyTargets) {
    struct Case {
        LevelFilter max;
        Level level;
        const char* target;
        bool passes;
    };
    // At a logger level of info, an info record from `gtk` fails the warn cap of its row, while
    // one from `ovx.notice`, which starts with none of the capped prefixes, is measured against
    // the logger level and passes.
    const Case cases[] = {
        {LevelFilter::Info, Level::Warn, "gnutls::session", false},
        {LevelFilter::Info, Level::Error, "gnutls", true},
        {LevelFilter::Info, Level::Info, "cairox", true},  // starts with a row-10 prefix
        {LevelFilter::Info, Level::Debug, "cairo", false},
        {LevelFilter::Info, Level::Info, "gtk", false},
        {LevelFilter::Info, Level::Warn, "glfw", true},
        {LevelFilter::Info, Level::Debug, "lib_model", false},
        {LevelFilter::Info, Level::Error, "lib_model", true},
        {LevelFilter::Info, Level::Info, "ovx.notice", true},
        // The cap alone decides for a capped target.
        {LevelFilter::Off, Level::Warn, "glib", true},
        {LevelFilter::Trace, Level::Info, "mesa", false},
        {LevelFilter::Trace, Level::Trace, "lib_model", true},
        {LevelFilter::Error, Level::Info, "fontconfig", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_log_enabled(c.max, {c.level, c.target}), c.passes)
            << c.target << " " << lib_utils::log::level_name(c.level);
    }
}

TEST(ChannelLogger, ForwardsRecordsAndNotices) {
    auto [logger, receiver] = ChannelLogger::create(LevelFilter::Info);
    ChannelLogger& channel = *logger;
    lib_utils::log::Record plain;
    plain.metadata = {Level::Warn, "lib_x"};
    plain.message = "careful";
    plain.file = "lib-x/src/x.cpp";
    plain.line = 7;
    channel.log(plain);
    // Changing the record does not disturb the first message, which was built while `log` ran: it
    // still reads as a warning below.
    plain.metadata.level = Level::Debug;
    channel.log(plain);  // not forwarded
    Notice("notice-project-saved").with_argument("name", "Plan").emit_to(channel, Level::Info,
                                                                         std::source_location::current());

    auto first = receiver.try_recv();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->level, Level::Warn);
    EXPECT_EQ(first->target, "lib_x");
    EXPECT_EQ(first->text, "careful");
    EXPECT_EQ(first->notice, std::nullopt);
    EXPECT_EQ(first->file, "lib-x/src/x.cpp");
    EXPECT_EQ(first->line, 7u);

    // That the notice comes second shows that the debug record left no entry between the two.
    auto second = receiver.try_recv();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->target, "ovx.notice");
    // The text is a readable form of the notice. The structured notice travels beside it, so a
    // receiver need not parse the id or the arguments out of the text.
    EXPECT_EQ(second->text, R"(notice-project-saved [("name", "Plan")])");
    ASSERT_TRUE(second->notice.has_value());
    EXPECT_EQ(second->notice->message_id, "notice-project-saved");
    EXPECT_FALSE(receiver.try_recv().has_value());
}

TEST(ChannelLogger, DroppedReceiverIsIgnored) {
    // The channel is made here, so that the test sees what waits in it once its
    // receiver is gone.
    auto state = std::make_shared<lib_utils::detail::ChannelState<LogMsg>>();
    ChannelLogger logger(LevelFilter::Info, lib_utils::Sender<LogMsg>(state));
    lib_utils::log::Record record;
    record.metadata = {Level::Error, "lib_x"};
    record.message = "forwarded";
    {
        lib_utils::Receiver<LogMsg> receiver(state);
        logger.log(record);
        // The record is left waiting on purpose. The check for an empty queue at the end then
        // covers both the record that waited when the receiver went and those logged afterwards.
        ASSERT_EQ(state->queue.size(), 1u);
    }

    record.message = "lost";
    testing::internal::CaptureStderr();
    logger.log(record);
    Notice("notice-shown").emit_to(logger, Level::Error, std::source_location::current());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // silently
    EXPECT_TRUE(state->queue.empty()) << "records kept for a receiver that is gone";
    // `enabled` still answers by level and target alone; losing the receiver does not switch it to
    // false.
    EXPECT_TRUE(logger.enabled({Level::Error, "lib_x"}));
    EXPECT_FALSE(logger.enabled({Level::Debug, "lib_x"}));
}

TEST(ChannelLogger, AfterSetupForwardsWhatPassesItsFilter) {
    // Taken before the variables are unset and set-up runs, so that it remembers the state found
    // here. Being declared first, it is destroyed last, after the receiver.
    const lib_log::testing::FreshLogging fresh;
    ::unsetenv("OVX_LOG");
    ::unsetenv("OVX_PANIC_ON_WARN");
    lib_log::setup::setup_logging();
    auto [logger, receiver] = ChannelLogger::create(LevelFilter::Info);
    // Ownership of the logger passes to the multi-logger, and the test keeps just the receiver.
    ASSERT_TRUE(lib_log::multi_logger::add_boxed_logger(std::move(logger)).has_value());

    constexpr std::string_view kLogTarget = "lib_log::tests";
    // What these calls write to standard error is captured and thrown away; the test judges by
    // what arrives on the channel.
    testing::internal::CaptureStderr();
    OVX_INFO("through {}", "both");
    OVX_LOG(Level::Info, "gtk", "chatty toolkit");
    Notice("notice-debug-only").emit(Level::Debug);
    Notice("notice-shown").emit(Level::Error);
    testing::internal::GetCapturedStderr();

    std::vector<std::string> texts;
    while (auto msg = receiver.try_recv()) texts.push_back(msg->text);
    // Two of the four get through. The `gtk` record is info against a warn cap, and the debug
    // notice is more verbose than the logger's info level.
    const std::vector<std::string> expected{"through both", "notice-shown []"};
    EXPECT_EQ(texts, expected);
}

}  // namespace forwarding_test
