// The recent projects: one path in its many spellings, the cap, and the stored form.

#include "lib_ovx/recent_projects.hpp"

#include <gtest/gtest.h>

#include "lib_utils/testing/capture_logger.hpp"

namespace recent_projects_test {

namespace {

using lib_ovx::recent_projects::RecentProject;
using lib_ovx::recent_projects::RecentProjects;
namespace recent = lib_ovx::recent_projects;

// The names in list order. Since an added project goes to the back, one comparison checks both
// which entries are left and how recent each one is.
std::vector<std::string> names(const RecentProjects& list) {
    std::vector<std::string> out;
    for (const auto& entry : list) out.push_back(entry.name);
    return out;
}

TEST(RecentProjects, PathsAreComparedComponentByComponent) {
    struct Case {
        std::string a, b;
        bool same;
    };
    // Doubled and trailing slashes do not count, while letter case and the leading slash do. A
    // plain std::filesystem::path comparison would not pass the third row, because a trailing
    // slash gives the path an extra empty component.
    const std::vector<Case> cases{
        {"/p/a.ovx", "/p/a.ovx", true},    {"/p//a.ovx", "/p/a.ovx", true}, {"/p/a.ovx/", "/p/a.ovx", true},
        {"/p//a.ovx", "/p/a.ovx/", true},  {"/p/A.ovx", "/p/a.ovx", false}, {"/p/a.ovx", "/q/a.ovx", false},
        {"p/a.ovx", "/p/a.ovx", false},
    };
    // Both spellings are printed because a failed EXPECT does not end the loop, so each bad row
    // names itself.
    for (const Case& c : cases) EXPECT_EQ(recent::same_path(c.a, c.b), c.same) << c.a << " " << c.b;

    RecentProjects list;
    recent::add_recent_project(list, "/p/a.ovx");
    recent::add_recent_project(list, "/p/b.ovx");
    recent::add_recent_project(list, "/p//a.ovx");  // the same project: moves to the end
    EXPECT_EQ(names(list), (std::vector<std::string>{"b.ovx", "a.ovx"}));
    // Removal uses the same comparison: this spelling matches neither of the two that were added,
    // yet it finds the entry.
    recent::remove_recent_project(list, "/p/a.ovx/");
    EXPECT_EQ(names(list), std::vector<std::string>{"b.ovx"});
    recent::remove_recent_project(list, "/p/missing.ovx");  // nothing
    EXPECT_EQ(names(list), std::vector<std::string>{"b.ovx"});
}

TEST(RecentProjects, TheListKeepsTheTenNewest) {
    RecentProjects list;
    // Eleven distinct paths are one over the cap, so the oldest, 1.ovx, drops off the front and 2
    // to 11 remain.
    for (int i = 1; i <= 11; ++i) recent::add_recent_project(list, "/p/" + std::to_string(i) + ".ovx");
    const auto entries = list;
    ASSERT_EQ(entries.size(), 10u);
    EXPECT_EQ(entries.front().name, "2.ovx");
    EXPECT_EQ(entries.back().name, "11.ovx");
    // Reopening one already listed keeps the length.
    recent::add_recent_project(list, "/p/5.ovx");
    // 5.ovx moves from the fourth place to the back. Nothing is dropped, as the list did not grow.
    EXPECT_EQ(list.size(), 10u);
    EXPECT_EQ(list.back().name, "5.ovx");

    // A longer stored list stays until a new path trims it to ten.
    RecentProjects stored;
    // Filled directly, past add_recent_project, so the cap is not applied and twelve entries
    // stand.
    for (int i = 1; i <= 12; ++i) stored.push_back({"/s/" + std::to_string(i) + ".ovx", std::to_string(i) + ".ovx"});
    RecentProjects long_list = stored;
    recent::add_recent_project(long_list, "/s/3.ovx");
    EXPECT_EQ(long_list.size(), 12u);
    recent::add_recent_project(long_list, "/s/new.ovx");
    const auto trimmed = long_list;
    // The new path makes thirteen, so three entries go at once, not just one.
    ASSERT_EQ(trimmed.size(), 10u);
    EXPECT_EQ(trimmed.back().name, "new.ovx");
}

TEST(RecentProjects, APathWithoutAFileNameIsNotAdded) {
    auto& log = lib_utils::test_help::CaptureLogger::install();
    RecentProjects list;
    recent::add_recent_project(list, "/");
    // The byte 0xFF never occurs in valid UTF-8. The name is refused, and the warning shows U+FFFD
    // (EF BF BD) in its place.
    recent::add_recent_project(list, "/p/\xff.ovx");
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "WARN|lib_ovx::recent_projects|Failed to extract file name from path: \"/\"",
                               "WARN|lib_ovx::recent_projects|Failed to extract file name from path: \"/p/\xef\xbf\xbd.ovx\""}));
}

TEST(RecentProjects, StoredForm) {
    const RecentProjects entries{{"/p/a.ovx", "a.ovx"}, {"/p/with \"quote\".ovx", "with \"quote\".ovx"}};
    auto text = lib_utils::notation::to_text(entries);
    ASSERT_TRUE(text);
    // The string is raw, so the backslashes belong to the stored text: quotes inside a value are
    // escaped. Entries are written by position, path first and then name, without field names.
    EXPECT_EQ(*text, R"x([("/p/a.ovx","a.ovx"),("/p/with \"quote\".ovx","with \"quote\".ovx")])x");
    // Reading is looser than writing: spaces between the parts and a comma after the last entry
    // are accepted.
    auto read = lib_utils::notation::from_text<RecentProjects>(R"x([ ("/p/a.ovx", "a.ovx"), ("/p/with \"quote\".ovx","with \"quote\".ovx"), ])x");
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, entries);
    // An entry needs exactly two values; one too few or one too many fails the whole read.
    EXPECT_FALSE(lib_utils::notation::from_text<RecentProjects>(R"x([("/p/a.ovx")])x"));
    EXPECT_FALSE(lib_utils::notation::from_text<RecentProjects>(R"x([("/p/a.ovx","a.ovx",3)])x"));
}

}  // namespace

}  // namespace recent_projects_test
