// The open-request file: its text read back as paths, appending, and a writer that
// keeps appending while the reader takes the lines.

#include "lib_utils/open_requests.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "lib_utils/testing/files.hpp"

namespace open_requests_test {

namespace {

namespace open_requests = lib_utils::open_requests;
using Paths = std::vector<std::filesystem::path>;

TEST(OpenRequests, FileTextToPaths) {
    struct Case {
        std::string text;
        Paths paths;
    };
    const std::vector<Case> cases{
        {"", {}},
        {"/a.ovx\n", {"/a.ovx"}},
        {"/a.ovx\n/b.ovx\n/c.ovx\n", {"/a.ovx", "/b.ovx", "/c.ovx"}},
        {"/a.ovx\r\n/b.ovx", {"/a.ovx", "/b.ovx"}},       // CR LF, no final line feed
        {"\n\n  \n/a.ovx\n\n", {"/a.ovx"}},               // empty and blank lines dropped
        {"  /with space.ovx  \n", {"/with space.ovx"}},   // trimmed at both ends
        {"/trailing.ovx \t\n", {"/trailing.ovx"}},        // so a trailing blank is lost
        {"/Ærø/plan.ovx\n", {"/Ærø/plan.ovx"}},
    };
    // The vectors are compared whole, so the order and number of the paths count as well as their
    // text.
    for (const Case& c : cases) EXPECT_EQ(open_requests::open_request_lines(c.text), c.paths) << c.text;
}

TEST(OpenRequests, AppendedLinesAreTakenOnceAndTheFileIsPrivate) {
    lib_utils::test_help::TempDir dir;
    EXPECT_TRUE(open_requests::take_open_files(dir.path()).empty());  // no file yet

    ASSERT_TRUE(open_requests::append_open_request(dir.path(), "/p/a.ovx"));
    // An empty path reports success yet adds no line: the take below returns just the two real
    // paths.
    ASSERT_TRUE(open_requests::append_open_request(dir.path(), ""));  // nothing
    ASSERT_TRUE(open_requests::append_open_request(dir.path(), "/p/b.ovx"));
    // A line feed inside a path would read back as two requests, "/p/two" and "lines.ovx", so the
    // append is refused.
    EXPECT_FALSE(open_requests::append_open_request(dir.path(), "/p/two\nlines.ovx"));
    struct stat info {};
    // The mode has to be read before the take below, which removes the file.
    ASSERT_EQ(::stat((dir / "ovx-open-requests.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_EQ(open_requests::take_open_files(dir.path()), (Paths{"/p/a.ovx", "/p/b.ovx"}));
    // An empty directory shows that taking deletes the request file and leaves no file of another
    // name behind.
    EXPECT_TRUE(lib_utils::test_help::names_in(dir.path()).empty());
    EXPECT_TRUE(open_requests::take_open_files(dir.path()).empty());
}

TEST(OpenRequests, AStaleFileIsReadWithTheNewLinesAndNotUtf8GivesNothing) {
    lib_utils::test_help::TempDir dir;
    // The temporary stream closes at the end of the statement, so the line is in the file before
    // the append opens it.
    std::ofstream(dir / "ovx-open-requests.txt") << "/old/stale.ovx\n";
    ASSERT_TRUE(open_requests::append_open_request(dir.path(), "/new.ovx"));
    EXPECT_EQ(open_requests::take_open_files(dir.path()), (Paths{"/old/stale.ovx", "/new.ovx"}));

    // The byte 0xff occurs nowhere in valid UTF-8.
    std::ofstream(dir / "ovx-open-requests.txt") << "/bad\xff.ovx\n";
    EXPECT_TRUE(open_requests::take_open_files(dir.path()).empty());
    EXPECT_TRUE(lib_utils::test_help::names_in(dir.path()).empty());  // deleted all the same
}

TEST(OpenRequests, ASymbolicLinkIsNeverFollowed) {
    lib_utils::test_help::TempDir dir;
    std::ofstream(dir / "elsewhere.txt") << "kept\n";
    // The link bears the request file's own name, so both calls meet it. Had the take followed it,
    // "kept" would come back as a path.
    std::filesystem::create_symlink(dir / "elsewhere.txt", dir / "ovx-open-requests.txt");
    EXPECT_FALSE(open_requests::append_open_request(dir.path(), "/p/a.ovx"));
    EXPECT_TRUE(open_requests::take_open_files(dir.path()).empty());
    std::ifstream in(dir / "elsewhere.txt");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "kept\n");
}

TEST(OpenRequests, AWriterAppendingWhileTheReaderTakesLosesNoLineAndRepeatsNone) {
    lib_utils::test_help::TempDir dir;
    constexpr int kLines = 10'000;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < kLines; ++i) {
            ASSERT_TRUE(open_requests::append_open_request(dir.path(), "/p/" + std::to_string(i) + ".ovx"));
        }
        done = true;
    });
    std::vector<std::string> taken;
    for (;;) {
        // Loading the flag after the take would let the writer append its last lines and set the
        // flag in between, and the loop would end with those lines still in the file.
        const bool last = done.load();  // read after the writer's last line when true
        for (auto& path : open_requests::take_open_files(dir.path())) taken.push_back(path.string());
        if (last) break;
    }
    writer.join();
    // A lost line makes the count too small, a repeated one too large. Stopping here on a mismatch
    // also keeps the indexing below in range.
    ASSERT_EQ(taken.size(), static_cast<std::size_t>(kLines));
    // In order, each once.
    for (int i = 0; i < kLines; ++i) EXPECT_EQ(taken[i], "/p/" + std::to_string(i) + ".ovx");
}

TEST(OpenRequests, TheDirtyFlagIsTakenOnce) {
    (void)open_requests::take_open_requests_dirty();
    // The take above discards its result: it only clears a mark left from before, so that this one
    // starts from a known state.
    EXPECT_FALSE(open_requests::take_open_requests_dirty());
    open_requests::mark_open_requests_dirty();
    // Two marks before a take count as one: the first take returns true and the second already
    // false.
    open_requests::mark_open_requests_dirty();
    EXPECT_TRUE(open_requests::take_open_requests_dirty());
    EXPECT_FALSE(open_requests::take_open_requests_dirty());
}

}  // namespace

}  // namespace open_requests_test
