/*
 * Checks where the program's private runtime folder is placed and which folders are accepted for
 * it. The path is worked out from an environment passed in as a value, so no real variable
 * matters; creating and checking the folder is tried on disk in a temporary folder.
 */
#include "platform/runtime_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

#include "lib_utils/testing/files.hpp"

namespace runtime_dir_test {

namespace {

using platform::runtime_dir::Environment;

// The first variable wins if it is an absolute path, then the second, then /tmp; an empty or
// relative value counts as missing. Only the fallbacks add the user number, here 1000, to the
// name.
TEST(RuntimeDir, WhereThePrivateFolderIs) {
    struct Case {
        Environment environment;
        std::filesystem::path path;
    };
    const std::vector<Case> cases{
        {{"/run/user/1000", "/var/tmp"}, "/run/user/1000/co.qeldr.ovx"},
        {{std::nullopt, "/var/tmp"}, "/var/tmp/co.qeldr.ovx-1000"},
        {{"relative/run", std::nullopt}, "/tmp/co.qeldr.ovx-1000"},
        {{"", "also/relative"}, "/tmp/co.qeldr.ovx-1000"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::runtime_dir::private_directory_path(c.environment, 1000), c.path);
}

TEST(RuntimeDir, OnlyAPrivateFolderOfTheUserIsUsed) {
    lib_utils::test_help::TempDir temp;
    const auto made = platform::runtime_dir::ensure_private_directory(temp / "fresh");
    ASSERT_TRUE(made) << made.error().message;
    struct stat info {};
    ASSERT_EQ(::stat(made->c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(platform::runtime_dir::ensure_private_directory(temp / "fresh"));  // again: as it is

    // The umask can strip bits from the mode given to mkdir (077 would leave 0700), so the chmod
    // after it makes the folder open for certain.
    ASSERT_EQ(::mkdir((temp / "open").c_str(), 0755), 0);
    ::chmod((temp / "open").c_str(), 0755);
    EXPECT_EQ(platform::runtime_dir::ensure_private_directory(temp / "open").error().message,
              (temp / "open").string() + " is open to other users");

    // The link leads to a folder that was accepted above, so the refusal is about the link itself.
    std::filesystem::create_directory_symlink(temp / "fresh", temp / "link");
    EXPECT_EQ(platform::runtime_dir::ensure_private_directory(temp / "link").error().message,
              (temp / "link").string() + " is not a folder");

    // Only the last folder of the path is created; a missing parent is a failure.
    EXPECT_FALSE(platform::runtime_dir::ensure_private_directory(temp / "missing" / "deeper"));
}

}  // namespace

}  // namespace runtime_dir_test
