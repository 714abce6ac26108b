/*
 * Raises the process's fatal error, with the record's message in it, for each warning or error it
 * is handed.
 */
#include "lib_log/panic_on_warn.hpp"

#include <fmt/core.h>

#include "lib_utils/fatal.hpp"

namespace lib_log::panic_on_warn {

using lib_utils::log::Level;

bool PanicOnWarn::enabled(const lib_utils::log::Metadata& metadata) const {
    return metadata.level == Level::Error || metadata.level == Level::Warn;
}

void PanicOnWarn::log(const lib_utils::log::Record& record) {
    // Needed although `enabled` exists: `MultiLogger::log` hands over records without asking it
    // first.
    if (!enabled(record.metadata)) return;
    const char* word = record.level() == Level::Error ? "error" : "warning";
    lib_utils::fatal_error(
        fmt::format("{} logged with OVX_PANIC_ON_WARN: {}", word, record.message));
}

}  // namespace lib_log::panic_on_warn
