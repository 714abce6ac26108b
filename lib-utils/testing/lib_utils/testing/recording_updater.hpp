#pragma once
// Test helper: an updater that records what the planner asked of it and answers
// `can_check_for_updates` as told. For test binaries only.

#include <atomic>

#include "lib_utils/updater.hpp"

namespace lib_utils::updater {

class RecordingUpdater final : public SoftwareUpdater {
public:
    void start() override { ++starts; }
    bool can_check_for_updates() override { return can_check; }
    void check_for_updates() override { ++checks; }

    std::atomic<int> starts{0};
    std::atomic<int> checks{0};
    std::atomic<bool> can_check{false};
};

}  // namespace lib_utils::updater
