/*
 * Filters each record by level, copies it into an owned LogMsg and sends that to the receiver
 * created along with the logger.
 */
#include "lib_log/channel_logger.hpp"

#include "lib_log/setup.hpp"

namespace lib_log::channel_logger {

std::pair<std::unique_ptr<ChannelLogger>, lib_utils::Receiver<LogMsg>> ChannelLogger::create(
    lib_utils::log::LevelFilter level) {
    auto [sender, receiver] = lib_utils::channel<LogMsg>();
    return {std::make_unique<ChannelLogger>(level, std::move(sender)), std::move(receiver)};
}

ChannelLogger::ChannelLogger(lib_utils::log::LevelFilter level, lib_utils::Sender<LogMsg> sender)
    : level_(level), sender_(std::move(sender)) {}

bool ChannelLogger::enabled(const lib_utils::log::Metadata& metadata) const {
    return setup::is_log_enabled(level_, metadata);
}

void ChannelLogger::log(const lib_utils::log::Record& record) {
    if (!enabled(record.metadata)) return;
    // Held through the send, so that threads logging at once use the one sender in turn.
    std::lock_guard lock(sender_mutex_);
    LogMsg msg;
    msg.level = record.level();
    // Copied into owned strings, as the receiver may read the message after the record is gone.
    msg.target = std::string(record.target());
    msg.text = std::string(record.message);
    msg.notice = Notice::from_record(record);
    if (record.file) msg.file = std::string(*record.file);
    msg.line = record.line;
    sender_.send(std::move(msg));  // a dropped receiver drops the message
}

}  // namespace lib_log::channel_logger
