#pragma once
// A logger for tests that keeps the log and the toasts as the planner keeps them.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "lib_log/channel_logger.hpp"
#include "lib_utils/testing/capture_logger.hpp"

namespace lib_log::test_help {

// The log and the toasts as the planner keeps them: every record as a line
// ("LEVEL|target|message"), and the lines of the records the forwarding logger, which
// the toasts are made of, passes on.
class LogAndToasts final : public lib_utils::log::Logger {
public:
    static LogAndToasts& install() {
        static LogAndToasts& logger = *new LogAndToasts();  // routed to until the process ends
        lib_utils::test_help::ForwardingLogger::route_to(logger);
        return logger;
    }
    bool enabled(const lib_utils::log::Metadata&) const override { return true; }
    void log(const lib_utils::log::Record& record) override {
        log_.push_back(line(record.level(), record.target(), record.message));
        forwarding_.first->log(record);
        while (auto forwarded = forwarding_.second.try_recv()) {
            toasts_.push_back(line(forwarded->level, forwarded->target, forwarded->text));
        }
    }
    void flush() override {}
    const std::vector<std::string>& lines() const { return log_; }
    const std::vector<std::string>& toasts() const { return toasts_; }

private:
    LogAndToasts() = default;
    static std::string line(lib_utils::log::Level level, std::string_view target, std::string_view message) {
        return fmt::format("{}|{}|{}", lib_utils::log::level_name(level), target, message);
    }

    // The forwarding logger as the application makes it, and what it passed on.
    std::pair<std::unique_ptr<lib_log::ChannelLogger>, lib_utils::Receiver<lib_log::LogMsg>> forwarding_ =
        lib_log::ChannelLogger::create(lib_utils::log::LevelFilter::Info);
    std::vector<std::string> log_;
    std::vector<std::string> toasts_;
};

}  // namespace lib_log::test_help
