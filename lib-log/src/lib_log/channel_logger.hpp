#pragma once
// The forwarding logger: sends selected records, notices among them, over an
// unbounded channel to the user interface, which drains it once per frame.
//
//     auto [logger, receiver] = ChannelLogger::create(LevelFilter::Info);
//     add_boxed_logger(std::move(logger));
//
// A record passes when `is_log_enabled(level, metadata)` does. A send to a
// dropped receiver is ignored.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "lib_log/notice.hpp"
#include "lib_utils/channel.hpp"
#include "lib_utils/log.hpp"

namespace lib_log::channel_logger {

// One forwarded record.
struct LogMsg {
    lib_utils::log::Level level = lib_utils::log::Level::Info;
    std::string target;
    std::string text;
    std::optional<Notice> notice;
    std::optional<std::string> file;
    std::optional<std::uint32_t> line;
};

class ChannelLogger final : public lib_utils::log::Logger {
public:
    // The logger and the receiving end of its channel.
    static std::pair<std::unique_ptr<ChannelLogger>, lib_utils::Receiver<LogMsg>> create(
        lib_utils::log::LevelFilter level);

    ChannelLogger(lib_utils::log::LevelFilter level, lib_utils::Sender<LogMsg> sender);

    bool enabled(const lib_utils::log::Metadata& metadata) const override;
    void log(const lib_utils::log::Record& record) override;
    void flush() override {}

    lib_utils::log::LevelFilter level() const { return level_; }

private:
    lib_utils::log::LevelFilter level_;
    std::mutex sender_mutex_;
    lib_utils::Sender<LogMsg> sender_;
};

}  // namespace lib_log::channel_logger

namespace lib_log {
using channel_logger::ChannelLogger;
using channel_logger::LogMsg;
}  // namespace lib_log
