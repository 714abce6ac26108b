#pragma once
// Test helper: a logger that keeps every record as "LEVEL|target|message".
// For test binaries only; nothing in the product includes it.

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lib_utils/log.hpp"

namespace lib_utils::test_help {

// The process's global logger can be installed only once, while several capturing
// loggers live in one test binary: one forwarding logger is installed the first time
// and every capture routes the records to itself from then on.
class ForwardingLogger final : public lib_utils::log::Logger {
public:
    static void route_to(lib_utils::log::Logger& target) {
        static ForwardingLogger& forwarder = *new ForwardingLogger();
        static const bool installed = [] {
            (void)lib_utils::log::set_logger(forwarder);
            return true;
        }();
        (void)installed;
        forwarder.target_.store(&target);
        lib_utils::log::set_max_level(lib_utils::log::LevelFilter::Trace);
    }
    bool enabled(const lib_utils::log::Metadata&) const override { return true; }
    void log(const lib_utils::log::Record& r) override {
        if (auto* target = target_.load()) target->log(r);
    }
    void flush() override {}

private:
    std::atomic<lib_utils::log::Logger*> target_{nullptr};
};

// Every record as "LEVEL|target|message". Each install routes the
// process's records to it and clears what it held.
class CaptureLogger final : public lib_utils::log::Logger {
public:
    static CaptureLogger& install() {
        static CaptureLogger& logger = *new CaptureLogger();
        ForwardingLogger::route_to(logger);
        logger.clear();
        std::lock_guard lock(logger.mutex_);
        logger.owner_.reset();
        return logger;
    }
    // The same, keeping only the records the calling thread logs: threads that earlier
    // tests of the binary left behind (a bus's relay winding down) may still log.
    static CaptureLogger& install_for_this_thread() {
        CaptureLogger& logger = install();
        std::lock_guard lock(logger.mutex_);
        logger.owner_ = std::this_thread::get_id();
        return logger;
    }
    bool enabled(const lib_utils::log::Metadata&) const override { return true; }
    void log(const lib_utils::log::Record& r) override {
        std::lock_guard lock(mutex_);
        if (owner_ && std::this_thread::get_id() != *owner_) return;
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
    std::optional<std::thread::id> owner_;  // when set, the only thread whose records are kept
};

}  // namespace lib_utils::test_help
