/*
 * Builds located error texts and logs them, either each time or once per distinct text in the
 * process. The once-only path shares the `SEEN_MESSAGES` set, guarded by its mutex.
 */
#include "lib_log/result_extensions.hpp"

#include "lib_utils/log.hpp"

namespace lib_log::result_extensions {

using lib_utils::log::Level;

SeenMessages& SEEN_MESSAGES() {
    static SeenMessages& seen = *new SeenMessages();  // never destroyed
    return seen;
}

std::string located_text(std::source_location location, std::string_view text) {
    return fmt::format("{}:{} {}", location.file_name(), location.line(), text);
}

void log_error_at(std::source_location location, std::string_view error_text) {
    if (!lib_utils::log::level_enabled(Level::Error)) return;
    lib_utils::log::dispatch(Level::Error, kLogTarget, location.file_name(), location.line(),
                             located_text(location, error_text));
}

void log_trace_once_at(std::source_location location, std::string_view error_text) {
    std::string text = located_text(location, error_text);
    SeenMessages& seen = SEEN_MESSAGES();
    std::lock_guard lock(seen.mutex);
    // The text is recorded even when trace level is off, so enabling trace later does not bring it
    // up. The mutex stays locked through the dispatch, so a logger reached from here must not call
    // this function again.
    const bool inserted = seen.texts.insert(text).second;
    if (inserted && lib_utils::log::level_enabled(Level::Trace)) {
        lib_utils::log::dispatch(Level::Trace, kLogTarget, location.file_name(), location.line(),
                                 text);
    }
}

}  // namespace lib_log::result_extensions
