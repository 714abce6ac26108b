#include "lib_log/multi_logger.hpp"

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
    return add_logger(*logger.release());
}

}  // namespace lib_log::multi_logger
