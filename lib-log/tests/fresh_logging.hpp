#pragma once
// A test that sets logging up, installs a logger or logs once-only texts holds a
// `FreshLogging` (as its fixture): when the test ends it puts the process's logging and
// the variables set-up reads back as it found them, dropping the loggers added
// meanwhile. Every test therefore starts as in a fresh process, whether the tests of the
// binary run in one process, in any order, or one per process.

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "lib_log/setup.hpp"

namespace lib_log::testing {

class FreshLogging {
public:
    FreshLogging() : state_(setup::logging_state()) {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            variables_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~FreshLogging() {
        setup::restore_logging_state(state_);
        for (const auto& [name, value] : variables_) {
            if (value) {
                ::setenv(name, value->c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        }
    }
    FreshLogging(const FreshLogging&) = delete;
    FreshLogging& operator=(const FreshLogging&) = delete;

private:
    // Read by set-up, and the switch the tests read through `env_var_bool`.
    static constexpr const char* kVariables[] = {"OVX_LOG", "OVX_PANIC_ON_WARN", "OVX_TEST_SWITCH"};

    setup::LoggingState state_;
    std::vector<std::pair<const char*, std::optional<std::string>>> variables_;
};

// The same as a GoogleTest fixture.
class FreshLoggingTest : public ::testing::Test {
    FreshLogging fresh_;
};

}  // namespace lib_log::testing
