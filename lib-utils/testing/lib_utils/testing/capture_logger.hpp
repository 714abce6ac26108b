#pragma once
// Test helper: a logger that keeps every record as "LEVEL|target|message".
// For test binaries only; nothing in the product includes it.

#include <mutex>
#include <string>
#include <vector>

#include "lib_utils/log.hpp"

namespace lib_utils::test_help {

// Every record as "LEVEL|target|message". Installed once per process.
class CaptureLogger final : public lib_utils::log::Logger {
public:
    static CaptureLogger& install() {
        static CaptureLogger logger;
        static bool installed = [] {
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
        lines_.push_back(std::string(lib_utils::log::level_name(r.level())) + "|" +
                         std::string(r.target()) + "|" + std::string(r.message));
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

}  // namespace lib_utils::test_help
