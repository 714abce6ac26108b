#include "lib_utils/atomic_write.hpp"

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace atomic_write_test {

using lib_utils::Bytes;
using lib_utils::write_file_atomically;
using test_support::read_file;
using test_support::names_in;
using test_support::TempDir;

namespace {

unsigned mode_of(const std::filesystem::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

}  // namespace

TEST(AtomicWrite, CreatesAndReplacesFilesKeepingTheirPermissions) {
    TempDir dir;
    const auto target = dir / "plan.ovx";
    ASSERT_TRUE(write_file_atomically(target, Bytes{1, 2, 3}).has_value());
    EXPECT_EQ(read_file(target), (Bytes{1, 2, 3}));
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(mode_of(target), 0666u & ~mask);

    ::chmod(target.c_str(), 0640);
    ASSERT_TRUE(write_file_atomically(target, Bytes{9}).has_value());
    EXPECT_EQ(read_file(target), Bytes{9});
    EXPECT_EQ(mode_of(target), 0640u);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"plan.ovx"});
}

TEST(AtomicWrite, FailedWriteLeavesThePreviousFileIntact) {
    TempDir dir;
    const auto target = dir / "plan.ovx";
    test_support::write_file(target, std::string("previous good file"));

    // The disk "fills up" part-way through: the file size limit makes write() fail.
    auto result = [&] {
        const test_support::FileSizeLimit limit(4096);
        EXPECT_TRUE(limit.applied());
        return write_file_atomically(target, Bytes(100'000, 7));
    }();

    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().what(), "File too large (os error 27)");
    EXPECT_EQ(read_file(target), test_support::bytes_of("previous good file"));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"plan.ovx"});  // no temporary left
}

TEST(AtomicWrite, FailedReplaceOfAFolderRemovesTheTemporaryFile) {
    TempDir dir;
    std::filesystem::create_directory(dir / "taken");
    test_support::write_file(dir / "taken" / "inside", std::string("x"));
    auto result = write_file_atomically(dir / "taken", Bytes{1});
    ASSERT_FALSE(result.has_value());
    EXPECT_NE(result.error().what().find("(os error"), std::string::npos);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"taken"});
    EXPECT_EQ(read_file(dir / "taken" / "inside"), test_support::bytes_of("x"));
}

TEST(AtomicWrite, SymbolicLinkStaysAndTheLinkedFileIsReplaced) {
    TempDir dir;
    std::filesystem::create_directory(dir / "real");
    test_support::write_file(dir / "real" / "plan.ovx", std::string("old"));
    std::filesystem::create_symlink(dir / "real" / "plan.ovx", dir / "link.ovx");
    ASSERT_TRUE(write_file_atomically(dir / "link.ovx", test_support::bytes_of("new")).has_value());
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.ovx"));
    EXPECT_EQ(read_file(dir / "real" / "plan.ovx"), test_support::bytes_of("new"));
}

TEST(AtomicWrite, LongestFileNamesCanBeWritten) {
    TempDir dir;
    const std::string name = std::string(251, 'p') + ".ovx";  // 255 bytes, the most a name may have
    ASSERT_TRUE(write_file_atomically(dir / name, Bytes{1}).has_value());
    ASSERT_TRUE(write_file_atomically(dir / name, Bytes{2}).has_value());
    EXPECT_EQ(read_file(dir / name), Bytes{2});
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{name});
}

TEST(AtomicWrite, AFileTheUserMayNotWriteIsNotReplaced) {
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write every file";
    TempDir dir;
    const auto target = dir / "plan.ovx";
    test_support::write_file(target, std::string("protected"));
    ::chmod(target.c_str(), 0444);
    auto result = write_file_atomically(target, Bytes{1});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().what(), "Permission denied (os error 13)");
    EXPECT_EQ(read_file(target), test_support::bytes_of("protected"));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"plan.ovx"});
}

// A file written piece by piece appears whole at the commit; until then, and when the
// writer is dropped or a piece fails, the previous file stays and no temporary is left.
TEST(AtomicWrite, PiecesReplaceTheFileOnlyWhenCommitted) {
    TempDir dir;
    const auto target = dir / "plan.ovx";
    test_support::write_file(target, std::string("previous good file"));
    {
        lib_utils::AtomicFileWriter file(target);
        file.write(std::string_view("first "));
        file.write(std::string_view("second"));
        EXPECT_EQ(read_file(target), test_support::bytes_of("previous good file"));
        EXPECT_EQ(names_in(dir.path()).size(), 2u);  // the file and its temporary
    }
    EXPECT_EQ(read_file(target), test_support::bytes_of("previous good file"));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"plan.ovx"});

    lib_utils::AtomicFileWriter file(target);
    for (const char* piece : {"one ", "", "two ", "three"}) file.write(std::string_view(piece));
    ASSERT_TRUE(std::move(file).commit().has_value());
    EXPECT_EQ(read_file(target), test_support::bytes_of("one two three"));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"plan.ovx"});

    auto result = [&] {
        const test_support::FileSizeLimit limit(4096);
        EXPECT_TRUE(limit.applied());
        lib_utils::AtomicFileWriter failing(target);
        failing.write(Bytes(3000, 7));
        EXPECT_FALSE(failing.failed());
        failing.write(Bytes(3000, 8));
        EXPECT_TRUE(failing.failed());
        failing.write(Bytes(1, 9));
        return std::move(failing).commit();
    }();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().what(), "File too large (os error 27)");
    EXPECT_EQ(read_file(target), test_support::bytes_of("one two three"));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"plan.ovx"});

    // Nothing written: the commit makes an empty file.
    ASSERT_TRUE(lib_utils::AtomicFileWriter(target).commit().has_value());
    EXPECT_TRUE(read_file(target).empty());
}

}  // namespace atomic_write_test
