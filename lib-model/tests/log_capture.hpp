#pragma once
// A logger that keeps every record as "LEVEL|target|message" (installed once per
// test process; each test case runs in a process of its own).

#include <mutex>
#include <string>
#include <vector>

#include "lib_utils/log.hpp"

namespace log_capture {

class Lines final : public lib_utils::log::Logger {
public:
    static Lines& install() {
        static Lines logger;
        static const bool installed = [] {
            (void)lib_utils::log::set_logger(logger);
            lib_utils::log::set_max_level(lib_utils::log::LevelFilter::Trace);
            return true;
        }();
        (void)installed;
        logger.clear();
        return logger;
    }
    bool enabled(const lib_utils::log::Metadata&) const override { return true; }
    void log(const lib_utils::log::Record& r) override {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::string(lib_utils::log::level_name(r.level())) + "|" + std::string(r.target()) + "|" +
                         std::string(r.message));
    }
    void flush() override {}
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace log_capture
