/*
 * Checks the filter against a table of arguments, then that an accepted relative path comes back
 * unchanged.
 */
#include "ovx/initial_project_path.hpp"

#include <gtest/gtest.h>

namespace initial_project_path_test {

TEST(InitialProjectPath, AcceptsOnlyTheOvxExtensionInAnyCase) {
    struct Case {
        const char* argument;
        bool passes;
    };
    // A trailing slash still passes, a bare ".ovx" counts as a name without extension, and the
    // last row has a two-byte UTF-8 letter in place of the "o".
    const Case cases[] = {
        {"plan.ovx", true},        {"plan.OVX", true},       {"dir/plan.Ovx", true},
        {"../a.b.ovx", true},      {"/abs/plan.ovx/", true}, {"plan.ovx2", false},
        {"plan.ov", false},        {".ovx", false},          {"dir/.ovx", false},
        {"plan", false},           {"plan.", false},         {"plan.ovx.bak", false},
        {"ovx", false},            {"..", false},            {"", false},
        {"plan.\xC3\xB6vx", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ovx::initial_project_path(c.argument).has_value(), c.passes) << c.argument;
    }
    EXPECT_EQ(ovx::initial_project_path("rel/plan.ovx"), std::filesystem::path("rel/plan.ovx"));
}

}  // namespace initial_project_path_test
