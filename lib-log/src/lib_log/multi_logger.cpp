#include "lib_log/multi_logger.hpp"

#include <algorithm>
#include <mutex>

namespace lib_log::multi_logger {

using lib_utils::log::Logger;

MultiLogger& MULTI_LOGGER = *new MultiLogger();
std::atomic<bool> HAS_MULTI_LOGGER{false};

bool MultiLogger::enabled(const lib_utils::log::Metadata& metadata) const {
    std::shared_lock lock(mutex_);
    for (const Logger* logger : loggers_) {
        if (logger->enabled(metadata)) return true;
    }
    return false;
}

void MultiLogger::log(const lib_utils::log::Record& record) {
    // A logger may raise the fatal error here; the guard releases the lock as the
    // thread unwinds, so the list stays usable.
    std::shared_lock lock(mutex_);
    for (Logger* logger : loggers_) logger->log(record);
}

void MultiLogger::flush() {
    std::shared_lock lock(mutex_);
    for (Logger* logger : loggers_) logger->flush();
}

void MultiLogger::append(Logger& logger) {
    std::unique_lock lock(mutex_);
    loggers_.push_back(&logger);
}

void MultiLogger::append(std::unique_ptr<Logger> logger) {
    std::unique_lock lock(mutex_);
    loggers_.push_back(logger.get());
    owned_.push_back(std::move(logger));
}

void MultiLogger::truncate(std::size_t count) {
    std::vector<std::unique_ptr<Logger>> dropped;
    {
        std::unique_lock lock(mutex_);
        if (count >= loggers_.size()) return;
        const std::vector<Logger*> gone(loggers_.begin() + static_cast<std::ptrdiff_t>(count), loggers_.end());
        loggers_.resize(count);
        for (auto it = owned_.begin(); it != owned_.end();) {
            if (std::ranges::find(gone, it->get()) != gone.end()) {
                dropped.push_back(std::move(*it));
                it = owned_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Freed once no record is on its way through them: every `log` holds the lock.
}

std::size_t MultiLogger::size() const {
    std::shared_lock lock(mutex_);
    return loggers_.size();
}

lib_utils::Expected<void, MultiLoggerNotSetupError> add_logger(Logger& logger) {
    if (!HAS_MULTI_LOGGER.load()) return std::unexpected(MultiLoggerNotSetupError{});
    MULTI_LOGGER.append(logger);
    return {};
}

lib_utils::Expected<void, MultiLoggerNotSetupError> add_boxed_logger(std::unique_ptr<Logger> logger) {
    if (!HAS_MULTI_LOGGER.load()) return std::unexpected(MultiLoggerNotSetupError{});
    // The list keeps the logger until the process ends.
    MULTI_LOGGER.append(std::move(logger));
    return {};
}

}  // namespace lib_log::multi_logger
