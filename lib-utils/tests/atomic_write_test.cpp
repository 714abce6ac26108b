#include "lib_utils/atomic_write.hpp"

#include <csignal>

#include <algorithm>

#include <fcntl.h>
#include <sys/file.h>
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
    EXPECT_EQ(result.error().what(), "File too large");
    EXPECT_EQ(read_file(target), test_support::bytes_of("previous good file"));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"plan.ovx"});  // no temporary left
}

TEST(AtomicWrite, FailedReplaceOfAFolderRemovesTheTemporaryFile) {
    TempDir dir;
    std::filesystem::create_directory(dir / "taken");
    test_support::write_file(dir / "taken" / "inside", std::string("x"));
    auto result = write_file_atomically(dir / "taken", Bytes{1});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().what(), "Is a directory");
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

// A link to a file that does not exist yet leads to that file, made where its folder
// exists, with the link kept (also through a chain of relative links). A link whose file
// cannot be made, or a loop of links, fails and leaves every link as it was.
TEST(AtomicWrite, LinksToMissingFilesMakeThemAndLoopsFail) {
    namespace fs = std::filesystem;
    TempDir dir;
    fs::create_directory(dir / "real");
    fs::create_symlink(dir / "real" / "plan.ovx", dir / "dangling.ovx");
    fs::create_symlink("chain.ovx", dir / "first.ovx");
    fs::create_symlink("real/chained.ovx", dir / "chain.ovx");
    ASSERT_TRUE(write_file_atomically(dir / "dangling.ovx", test_support::bytes_of("made")).has_value());
    ASSERT_TRUE(write_file_atomically(dir / "first.ovx", test_support::bytes_of("chained")).has_value());
    EXPECT_EQ(read_file(dir / "real" / "plan.ovx"), test_support::bytes_of("made"));
    EXPECT_EQ(read_file(dir / "real" / "chained.ovx"), test_support::bytes_of("chained"));
    for (const char* link : {"dangling.ovx", "first.ovx", "chain.ovx"}) EXPECT_TRUE(fs::is_symlink(dir / link)) << link;

    fs::create_symlink(dir / "nowhere" / "plan.ovx", dir / "lost.ovx");
    fs::create_symlink("loop-b.ovx", dir / "loop-a.ovx");
    fs::create_symlink("loop-a.ovx", dir / "loop-b.ovx");
    fs::create_symlink("self.ovx", dir / "self.ovx");
    struct Case {
        const char* link;
        std::string error;
    };
    const Case cases[] = {
        {"lost.ovx", "No such file or directory"},
        {"loop-a.ovx", "Too many levels of symbolic links"},
        {"self.ovx", "Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        auto result = write_file_atomically(dir / c.link, Bytes{1});
        ASSERT_FALSE(result.has_value()) << c.link;
        EXPECT_EQ(result.error().what(), c.error) << c.link;
        EXPECT_TRUE(fs::is_symlink(dir / c.link)) << c.link;
    }
    EXPECT_TRUE(fs::is_symlink(dir / "loop-b.ovx"));
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"chain.ovx", "dangling.ovx", "first.ovx", "loop-a.ovx",
                                                               "loop-b.ovx", "lost.ovx", "real", "self.ovx"}));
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
    EXPECT_EQ(result.error().what(), "Permission denied");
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
    EXPECT_EQ(result.error().what(), "File too large");
    EXPECT_EQ(read_file(target), test_support::bytes_of("one two three"));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"plan.ovx"});

    // Nothing written: the commit makes an empty file.
    ASSERT_TRUE(lib_utils::AtomicFileWriter(target).commit().has_value());
    EXPECT_TRUE(read_file(target).empty());
}

// A failed write gives the system's reason in words (the caller names the file), without
// the error's number.
TEST(AtomicWrite, FailuresGiveTheReasonInWords) {
    TempDir dir;
    std::filesystem::create_directory(dir / "real");
    std::filesystem::create_symlink(dir / "real" / "plan.ovx", dir / "link.ovx");
    test_support::write_file(dir / "plain.txt", std::string("x"));
    struct Case {
        std::filesystem::path target;
        std::size_t bytes;  // more than 4096: past the file size limit (a full disk)
        std::string error;
    };
    const Case cases[] = {
        {dir / "missing" / "plan.ovx", 1, "No such file or directory"},
        {dir / "plain.txt" / "plan.ovx", 1, "Not a directory"},
        {dir / "link.ovx", 10'000, "File too large"},
        {dir / (std::string(300, 'n') + ".ovx"), 1, "File name too long"},
    };
    for (const Case& c : cases) {
        const test_support::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.applied());
        auto result = write_file_atomically(c.target, Bytes(c.bytes, 1));
        ASSERT_FALSE(result.has_value()) << c.target;
        EXPECT_EQ(result.error().what(), c.error);
    }
}

namespace {

// A file as another writer that is still at work holds its temporary file: open and
// locked.
struct HeldFile {
    int fd = -1;
    explicit HeldFile(const std::filesystem::path& path) {
        test_support::write_file(path, std::string("live"));
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    }
    ~HeldFile() { ::close(fd); }
};

bool locked_by_someone(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

}  // namespace

// Temporary files left by writers that died (a save killed part-way) are removed by the
// next successful write of the same file: those named for it, regular, and locked by no
// live writer. Anything else stays: another file's, a live writer's, a name that only
// looks alike, a link or a folder of that name. A failed write removes nothing.
TEST(AtomicWrite, LeftOverTemporariesGoWithTheNextSuccessfulWrite) {
    TempDir dir;
    const auto target = dir / "plan.ovx";
    test_support::write_file(target, std::string("saved"));
    const std::vector<std::string> stale = {".plan.ovx.tmp-0000abcd", ".plan.ovx.tmp-ffffffff"};
    for (const std::string& name : stale) test_support::write_file(dir / name, std::string(1000, 'x'));
    const std::vector<std::string> kept_names = {
        ".other.ovx.tmp-0000abcd",  // another file's
        ".plan.ovx.tmp-0000ABCD",   // not as a writer names them
        ".plan.ovx.tmp-0000abc",  ".plan.ovx.tmp-0000abcde", "plan.ovx.tmp-0000abcd", ".plan.ovx.tmp-0000abcg",
    };
    for (const std::string& name : kept_names) test_support::write_file(dir / name, std::string("y"));
    const HeldFile live(dir / ".plan.ovx.tmp-12345678");
    std::filesystem::create_directory(dir / ".plan.ovx.tmp-aaaaaaaa");
    test_support::write_file(dir / "elsewhere", std::string("kept"));
    std::filesystem::create_symlink(dir / "elsewhere", dir / ".plan.ovx.tmp-bbbbbbbb");

    std::vector<std::string> expected = {"plan.ovx", ".plan.ovx.tmp-12345678", ".plan.ovx.tmp-aaaaaaaa",
                                         ".plan.ovx.tmp-bbbbbbbb", "elsewhere"};
    expected.insert(expected.end(), kept_names.begin(), kept_names.end());
    std::vector<std::string> with_stale = expected;
    with_stale.insert(with_stale.end(), stale.begin(), stale.end());
    std::ranges::sort(expected);
    std::ranges::sort(with_stale);

    // A failed write leaves them.
    {
        const test_support::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.applied());
        ASSERT_FALSE(write_file_atomically(target, Bytes(10'000, 1)).has_value());
    }
    EXPECT_EQ(names_in(dir.path()), with_stale);

    ASSERT_TRUE(write_file_atomically(target, Bytes{4, 2}).has_value());
    EXPECT_EQ(read_file(target), (Bytes{4, 2}));
    EXPECT_EQ(names_in(dir.path()), expected);
    EXPECT_EQ(read_file(dir / "elsewhere"), test_support::bytes_of("kept"));
    EXPECT_EQ(read_file(dir / ".plan.ovx.tmp-12345678"), test_support::bytes_of("live"));
}

// A writer holds a lock on its temporary file while it writes, so that another writer's
// clean-up takes it for a live one: a second file written meanwhile leaves it alone.
TEST(AtomicWrite, AWriterHoldsItsTemporaryLocked) {
    TempDir dir;
    const auto target = dir / "plan.ovx";
    lib_utils::AtomicFileWriter file(target);
    file.write(std::string_view("first piece"));
    std::filesystem::path temporary;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) temporary = entry.path();
    ASSERT_FALSE(temporary.empty());
    EXPECT_TRUE(locked_by_someone(temporary));
    ASSERT_TRUE(write_file_atomically(target, Bytes{1}).has_value());
    EXPECT_TRUE(std::filesystem::exists(temporary));
    file.write(std::string_view(", second"));
    ASSERT_TRUE(std::move(file).commit().has_value());
    EXPECT_EQ(read_file(target), test_support::bytes_of("first piece, second"));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"plan.ovx"});
}

}  // namespace atomic_write_test
