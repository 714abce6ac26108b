#pragma once
// Test helper: a logger that keeps every record as "LEVEL|target|message" and every
// notice (records of the notice target) read back as a `Notice` with its level.
// Each install routes the process's records to it and clears what it held.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "lib_log/notice.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/testing/capture_logger.hpp"

namespace test_help {

class NoticeLog final : public lib_utils::log::Logger {
public:
    struct Raised {
        lib_utils::log::Level level;
        lib_log::Notice notice;
    };

    // Never destroyed: detached threads (a bus's relay) may still log while the process
    // ends, as with the application's own logger.
    static NoticeLog& install() {
        static NoticeLog& logger = *new NoticeLog();
        lib_utils::test_help::ForwardingLogger::route_to(logger);
        logger.clear();
        return logger;
    }

    bool enabled(const lib_utils::log::Metadata&) const override { return true; }
    void log(const lib_utils::log::Record& r) override {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::string(lib_utils::log::level_name(r.level())) + "|" + std::string(r.target()) + "|" +
                         std::string(r.message));
        if (auto notice = lib_log::Notice::from_record(r)) notices_.push_back({r.level(), std::move(*notice)});
    }
    void flush() override {}

    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::vector<Raised> notices() const {
        std::lock_guard lock(mutex_);
        return notices_;
    }
    // The ids of the notices raised, in order.
    std::vector<std::string> notice_ids() const {
        std::vector<std::string> ids;
        for (const Raised& raised : notices()) ids.push_back(raised.notice.message_id);
        return ids;
    }
    bool has_line(const std::string& line) const {
        for (const std::string& l : lines()) {
            if (l == line) return true;
        }
        return false;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
        notices_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::vector<Raised> notices_;
};

}  // namespace test_help
