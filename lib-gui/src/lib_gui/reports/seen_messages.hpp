#pragma once
// A process-wide set of log texts already written, so that a warning repeated every
// frame reaches the log once per distinct text. Each table keeps its own set, created
// on first use; safe on any thread.

#include <mutex>
#include <set>
#include <string>

namespace lib_gui::reports {

class SeenMessages {
public:
    // True the first time `text` is offered.
    bool first_time(const std::string& text) {
        std::lock_guard lock(mutex_);
        return texts_.insert(text).second;
    }

private:
    std::mutex mutex_;
    std::set<std::string> texts_;
};

}  // namespace lib_gui::reports
