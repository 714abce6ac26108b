#pragma once
// The process-wide fan-out logger.
//
// `MULTI_LOGGER` becomes the facade's global logger at start-up and hands every
// record to each logger added to it, in the order they were added. Loggers are
// appended and never removed; each lives until the process ends.

#include <atomic>
#include <memory>
#include <shared_mutex>
#include <vector>

#include <fmt/core.h>

#include "lib_utils/log.hpp"

namespace lib_log::multi_logger {

// Returned when a logger is added before logging was set up.
struct MultiLoggerNotSetupError {
    bool operator==(const MultiLoggerNotSetupError&) const = default;
};

class MultiLogger final : public lib_utils::log::Logger {
public:
    // True as soon as one listed logger is enabled for the metadata.
    bool enabled(const lib_utils::log::Metadata& metadata) const override;
    // Hands the record to every listed logger without asking `enabled` first.
    void log(const lib_utils::log::Record& record) override;
    void flush() override;

    // Append without checking `HAS_MULTI_LOGGER` (use `add_logger`, `add_boxed_logger`);
    // the second keeps the logger it is given for as long as the list holds it.
    void append(lib_utils::log::Logger& logger);
    void append(std::unique_ptr<lib_utils::log::Logger> logger);
    std::size_t size() const;

    // Drops the loggers added after the first `count`, freeing those the list keeps. The
    // product never removes a logger; test fixtures put the list back as they found it.
    void truncate(std::size_t count);

private:
    mutable std::shared_mutex mutex_;
    std::vector<lib_utils::log::Logger*> loggers_;
    std::vector<std::unique_ptr<lib_utils::log::Logger>> owned_;
};

// The fan-out logger of the process. Never destroyed, so that threads still
// logging while the process exits find it intact.
extern MultiLogger& MULTI_LOGGER;
// Set once `MULTI_LOGGER` has become the facade's global logger.
extern std::atomic<bool> HAS_MULTI_LOGGER;

// Appends a logger that lives until the process ends; fails before set-up.
lib_utils::Expected<void, MultiLoggerNotSetupError> add_logger(lib_utils::log::Logger& logger);
// Takes ownership of the logger, gives it up to the list for good and appends it;
// before set-up the logger is freed and the error returned.
lib_utils::Expected<void, MultiLoggerNotSetupError> add_boxed_logger(
    std::unique_ptr<lib_utils::log::Logger> logger);

}  // namespace lib_log::multi_logger

// The debug text: "MultiLoggerNotSetupError".
template <>
struct fmt::formatter<lib_log::multi_logger::MultiLoggerNotSetupError> {
    constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
    template <class FormatContext>
    auto format(const lib_log::multi_logger::MultiLoggerNotSetupError&, FormatContext& ctx) const {
        return fmt::format_to(ctx.out(), "MultiLoggerNotSetupError");
    }
};
