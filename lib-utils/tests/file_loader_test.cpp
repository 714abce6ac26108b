/*
 * Exercises choosing, loading and saving files without a real panel: a scripted dialog service is
 * installed, hands out the answers queued on it and records what each panel was asked to show.
 * Loads started by a pick run on a thread of their own, and the tests follow them over channels,
 * where a disconnect shows that no further result can come. The later tests call load_file
 * directly on files that are too large, not regular, impossible to open or refused by a check of
 * their first bytes.
 */
#include "lib_utils/file_loader.hpp"

#include <algorithm>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lib_utils/file_dialog.hpp"
#include "test_support.hpp"

namespace file_loader_test {

using namespace lib_utils;
using namespace lib_utils::file_loader;
using lib_utils::file_dialog::FileFilter;
using lib_utils::file_dialog::ScriptedFileDialogs;
using test_support::TempDir;

namespace {

// Replaces the installed dialogs with a new fake, so no answers or records carry over from an
// earlier test. The returned pointer is the same object, which lets a test queue answers and read
// the records after installing it. With no answer queued, a panel counts as cancelled.
std::shared_ptr<ScriptedFileDialogs> install_fake() {
    auto fake = std::make_shared<ScriptedFileDialogs>();
    file_dialog::install_file_dialogs(fake);
    return fake;
}

// The outcome together with the thread the callback ran on, so a test can check that loading
// stayed off its own thread.
struct Received {
    LoadOutcome outcome;
    std::thread::id thread;
};

// Runs pick_and_load_file and waits for the callback, which must come exactly once:
// the callback holds the only sender, so the channel disconnects when the loader
// thread has ended, and nothing may arrive before that but the one outcome.
Received pick_and_wait() {
    auto [tx, rx] = channel<Received>();
    pick_and_load_file("Drawings", {"png"}, [tx = std::move(tx)](LoadOutcome outcome) {
        tx.send(Received{std::move(outcome), std::this_thread::get_id()});
    });
    auto got = rx.recv_timeout(std::chrono::seconds(10));
    EXPECT_TRUE(got.has_value()) << "the callback was not called";
    // This second wait is expected to bring nothing. Disconnected means the callback and its
    // sender are gone; a timeout would mean that the loader thread still holds them.
    auto after = rx.recv_timeout(std::chrono::seconds(10));
    EXPECT_FALSE(after.has_value()) << "the callback was called again";
    if (!after) {
        EXPECT_EQ(after.error(), TryRecvError::Disconnected) << "the loader thread did not end";
    }
    // The expectations above do not stop the function, so a missing callback still needs a value
    // to return: a failed outcome and an empty thread id, which equals no running thread.
    return got ? std::move(*got) : Received{fail("no callback"), {}};
}

}  // namespace

TEST(FileNameFromPath, LastUsableComponent) {
    struct Case {
        std::string path;
        std::optional<std::string> name;
    };
    // A trailing slash and a final "." are skipped, so "plans/." gives "plans". A final ".." gives
    // no name, because the folder it means cannot be read from the text, and a name that is not
    // UTF-8 gives none either.
    const Case cases[] = {
        {"plan.ovx", "plan.ovx"},
        {"/home/ann/plans/plan.ovx", "plan.ovx"},
        {"plans/level 1/", "level 1"},
        {"plans/.", "plans"},
        {"/", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"plans/..", std::nullopt},
        {"plans/\xff\xfe.ovx", std::nullopt},
        {"Grundriss-Erdgeschoß.png", "Grundriss-Erdgeschoß.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(file_name_from_path(c.path), c.name) << "path: " << c.path;
    }
}

// Texts name a file plainly: its last usable component as it is, else the whole path
// (bytes that are not UTF-8 as U+FFFD), never a debug form.
TEST(FileNameFromPath, DisplayNameIsThePlainName) {
    struct Case {
        std::string path;
        std::string shown;
    };
    // Quotes and backslashes appear unescaped. Where no usable name exists the whole path is
    // shown, so "plans/.." keeps its folder, and in the last case the single bad byte turns into
    // one replacement character.
    const Case cases[] = {
        {"/home/ann/plans/plan.ovx", "plan.ovx"},
        {"loop_a.ovx", "loop_a.ovx"},
        {"plans/a\"b\\c.ovx", "a\"b\\c.ovx"},
        {"plans/Übersicht 'B'.ovx", "Übersicht 'B'.ovx"},
        {"/", "/"},
        {"plans/..", "plans/.."},
        {"plans/\xff.ovx", "plans/\uFFFD.ovx"},
    };
    for (const Case& c : cases) EXPECT_EQ(display_file_name(c.path), c.shown) << c.path;
}

TEST(PickSavePath, PassesFilterNameAndFolderAndReportsCancelAsNothing) {
    auto fake = install_fake();
    // One answer for two panels: the first pick takes it, and the second finds the queue empty and
    // is cancelled.
    fake->answer("/home/ann/new.ovx");
    auto picked = pick_save_path("plan.ovx", std::filesystem::path("/home/ann/plans/old.ovx"),
                                 "Orvanta projects", {"ovx"});
    // Two levels are checked: the result tells whether the panel could be shown, and the optional
    // inside it tells whether a path was chosen. Cancelling is thus a success without a path.
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(*picked, std::filesystem::path("/home/ann/new.ovx"));

    auto cancelled = pick_save_path("plan.ovx", std::nullopt, "Orvanta projects", {"ovx"});
    ASSERT_TRUE(cancelled.has_value());
    EXPECT_EQ(*cancelled, std::nullopt);

    const auto shown = fake->shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[0].save);
    EXPECT_EQ(shown[0].filter, (FileFilter{"Orvanta projects", {"ovx"}}));
    EXPECT_EQ(shown[0].file_name, "plan.ovx");
    // The start folder is the folder of the current project file, not that file itself. Without a
    // current file no folder is set.
    EXPECT_EQ(shown[0].start_folder, std::filesystem::path("/home/ann/plans"));
    EXPECT_EQ(shown[1].start_folder, std::nullopt);
}

TEST(PickSavePath, PathWithoutFolderFailsBeforeAnyDialog) {
    auto fake = install_fake();
    // The standard library gives the root as its own parent, so a test for an empty parent path
    // would catch "" but not "/" or "//". All three must fail, in picking as well as in saving.
    for (const char* current : {"/", "", "//"}) {
        auto picked = pick_save_path("plan.ovx", std::filesystem::path(current), "Projects", {"ovx"});
        ASSERT_FALSE(picked.has_value()) << current;
        EXPECT_EQ(picked.error().what(), "Can't set current directory");
        auto saved = save_to_file("plan.ovx", std::filesystem::path(current), "Projects", {"ovx"}, {1});
        ASSERT_FALSE(saved.has_value());
        EXPECT_EQ(saved.error().what(), "Can't set current directory");
    }
    // The error has to come before a panel opens; otherwise the user would choose a name for
    // nothing.
    EXPECT_TRUE(fake->shown().empty());
    // A file directly under the root has the root as its folder.
    fake->answer(std::nullopt);
    // The queued answer cancels the panel, but the call still succeeds, since only the start
    // folder matters here.
    EXPECT_TRUE(pick_save_path("a", std::filesystem::path("/plan.ovx"), "Projects", {"ovx"}).has_value());
    EXPECT_EQ(fake->shown().at(0).start_folder, std::filesystem::path("/"));
}

TEST(SaveToFile, WritesTheBytesAndReturnsThePathAsChosen) {
    TempDir dir;
    auto fake = install_fake();
    // The chosen name lacks the suggested ".csv". The bytes must go to exactly this path, and the
    // same path must be returned, with no extension added behind the user's back.
    const auto chosen = dir.path() / "export";  // the panel decides about the extension
    fake->answer(chosen);
    auto saved = save_to_file("export.csv", std::nullopt, "CSV tables", {"csv"}, test_support::bytes_of("a;b\n"));
    ASSERT_TRUE(saved.has_value()) << saved.error().what();
    EXPECT_EQ(*saved, chosen);
    EXPECT_EQ(test_support::read_file(chosen), test_support::bytes_of("a;b\n"));
    EXPECT_EQ(fake->shown().at(0).file_name, "export.csv");
}

TEST(SaveToFile, CancelIsAnErrorAndAFailedWriteKeepsNothingHalfDone) {
    TempDir dir;
    auto fake = install_fake();
    auto cancelled = save_to_file("x.csv", std::nullopt, "CSV", {"csv"}, {1, 2});
    ASSERT_FALSE(cancelled.has_value());
    // Unlike pick_save_path, which reports a cancelled panel as an empty success, saving reports
    // it as an error, because no file was written.
    EXPECT_EQ(cancelled.error().what(), "No file handle");

    // A failed write names the file, as a failed project save does.
    test_support::write_file(dir.path() / "plain.txt", std::string("kept"));
    struct Case {
        std::filesystem::path chosen;
        std::string error;
    };
    // Both paths fail for the system's own reasons: the first has no such folder, the second
    // treats a plain file as one. The message names the chosen file, as "Übersicht.pdf" shows, not
    // the suggested "x.csv".
    const Case cases[] = {
        {dir.path() / "missing-folder" / "x.csv", "Can't write the file x.csv: No such file or directory"},
        {dir.path() / "plain.txt" / "Übersicht.pdf", "Can't write the file Übersicht.pdf: Not a directory"},
    };
    for (const Case& c : cases) {
        fake->answer(c.chosen);
        auto failed = save_to_file("x.csv", std::nullopt, "CSV", {"csv"}, {1, 2});
        ASSERT_FALSE(failed.has_value()) << c.chosen;
        EXPECT_EQ(failed.error().what(), c.error);
    }
    // The file that stood in the way as a folder must still have its content after the failed
    // write.
    EXPECT_EQ(test_support::read_file(dir.path() / "plain.txt"), test_support::bytes_of("kept"));
}

TEST(PickAndLoadFile, CancelCallsBackOnceOnTheLoaderThread) {
    install_fake();  // no answer queued: the user cancels
    Received r = pick_and_wait();
    ASSERT_FALSE(r.outcome.has_value());
    EXPECT_EQ(r.outcome.error().what(), "No file path provided.");
    // Even a cancelled pick must report from the loader thread, so callers can rely on one thread
    // for success and failure alike.
    EXPECT_NE(r.thread, std::this_thread::get_id());
}

TEST(PickOpenPath, ACancelledPanelIsNoPathAndStartsNoLoad) {
    auto fake = install_fake();
    fake->answer(std::nullopt);
    fake->answer(std::filesystem::path("/plans/ground.png"));
    // Answers are used in the order they were queued: the first call is cancelled, the second gets
    // the path. Nothing creates that file, since picking returns the path without reading it.
    EXPECT_EQ(pick_open_path("Drawings", {"png", "svg"}), std::nullopt);
    EXPECT_EQ(pick_open_path("Drawings", {"png", "svg"}), std::filesystem::path("/plans/ground.png"));
    const auto shown = fake->shown();
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& panel : shown) {
        EXPECT_FALSE(panel.save);
        EXPECT_EQ(panel.filter.name, "Drawings");
        EXPECT_EQ(panel.filter.extensions, (std::vector<std::string>{"png", "svg"}));
    }
}

TEST(PickAndLoadFile, ReadsThePickedFileWithItsPath) {
    TempDir dir;
    auto fake = install_fake();
    const auto path = dir.path() / "drawing.png";
    // The bytes include a zero and 255, so a reader that stopped at a zero or treated the content
    // as text would be noticed.
    test_support::write_file(path, Bytes{0x89, 'P', 'N', 'G', 0, 255});
    fake->answer(path);
    Received r = pick_and_wait();
    ASSERT_TRUE(r.outcome.has_value()) << r.outcome.error().what();
    EXPECT_EQ(r.outcome->path, path);
    EXPECT_EQ(r.outcome->bytes, (Bytes{0x89, 'P', 'N', 'G', 0, 255}));
    EXPECT_NE(r.thread, std::this_thread::get_id());
    EXPECT_EQ(fake->shown().at(0).filter, (FileFilter{"Drawings", {"png"}}));
    EXPECT_FALSE(fake->shown().at(0).save);
}

TEST(PickAndLoadFile, VanishedUnreadableAndEmptyFiles) {
    auto& log = test_support::CaptureLogger::install();
    TempDir dir;
    auto fake = install_fake();

    fake->answer(dir.path() / "gone.png");
    Received gone = pick_and_wait();
    ASSERT_FALSE(gone.outcome.has_value());
    // The file is missing only when it is opened, after the pick, so the message is about opening.
    // The directory below exists and is refused at the reading step instead.
    EXPECT_EQ(gone.outcome.error().what(), "Can't open the file gone.png: No such file or directory");

    std::filesystem::create_directory(dir.path() / "folder");
    fake->answer(dir.path() / "folder");
    Received folder = pick_and_wait();
    ASSERT_FALSE(folder.outcome.has_value());
    EXPECT_EQ(folder.outcome.error().what(), "Can't read the file folder: it is not a regular file");

    // The root has no last component to name it by, so the message falls back to the whole path.
    fake->answer(std::filesystem::path("/"));
    Received root = pick_and_wait();
    ASSERT_FALSE(root.outcome.has_value());
    EXPECT_EQ(root.outcome.error().what(), "Can't read the file /: it is not a regular file");

    test_support::write_file(dir.path() / "empty.txt", std::string());
    fake->answer(dir.path() / "empty.txt");
    Received empty = pick_and_wait();
    // An empty file is a valid load with zero bytes. Callers have to handle empty content
    // themselves and cannot expect an error here.
    ASSERT_TRUE(empty.outcome.has_value());
    EXPECT_TRUE(empty.outcome->bytes.empty());
    EXPECT_THAT(log.lines(),
                testing::Contains("TRACE|lib_utils::file_loader|Read (0 bytes) from 'empty.txt'"));
}

TEST(PickAndLoadFile, ResultsReachTheMainThreadOverAChannel) {
    TempDir dir;
    auto fake = install_fake();
    test_support::write_file(dir.path() / "data.csv", std::string("12345"));
    fake->answer(dir.path() / "data.csv");

    // The work and the wake run on the loader thread, which may outlive this frame:
    // they report through channels, never through references to locals.
    auto [tx, rx] = channel<Result<std::size_t>>();
    auto [wake_tx, wake_rx] = channel<std::thread::id>();
    pick_and_load_file_into(
        "CSV", {"csv"}, std::move(tx),
        [](LoadOutcome outcome) -> Result<std::size_t> {
            // A failed load is passed on as the result, so the receiver gets an answer in that
            // case too and does not wait in vain.
            if (!outcome) return std::unexpected(outcome.error());
            return outcome->bytes.size();  // the slow work happens here, off the main thread
        },
        [wake_tx = std::move(wake_tx)] { wake_tx.send(std::this_thread::get_id()); });
    auto got = rx.recv_timeout(std::chrono::seconds(10));
    ASSERT_TRUE(got.has_value());
    ASSERT_TRUE(got->has_value());
    // The first star takes the received result out of the wait, the second takes the size out of
    // the result: five bytes for "12345".
    EXPECT_EQ(**got, 5u);
    auto woken_on = wake_rx.recv_timeout(std::chrono::seconds(10));
    ASSERT_TRUE(woken_on.has_value());
    EXPECT_NE(*woken_on, std::this_thread::get_id());
    // One result and one wake only: both channels disconnect as the loader thread ends.
    auto no_more = wake_rx.recv_timeout(std::chrono::seconds(10));
    ASSERT_FALSE(no_more.has_value());
    EXPECT_EQ(no_more.error(), TryRecvError::Disconnected);
    auto no_more_results = rx.recv_timeout(std::chrono::seconds(10));
    ASSERT_FALSE(no_more_results.has_value());
    EXPECT_EQ(no_more_results.error(), TryRecvError::Disconnected);

    auto [otx, orx] = channel<LoadOutcome>();
    // No answer is left in the queue, so this pick is cancelled. The loaded outcome goes over the
    // channel as it is, with no work step in between.
    pick_and_load_file("CSV", {"csv"}, send_outcome_to(otx));  // cancelled
    auto outcome = orx.recv_timeout(std::chrono::seconds(10));
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->error().what(), "No file path provided.");
}

TEST(LoadFile, AFileLargerThanTheMemoryIsAReadErrorNotACrash) {
    // AddressSanitizer reserves a vast address range for its own records, which does not go
    // together with a limit on address space.
    SKIP_UNDER_ADDRESS_SANITIZER();
    TempDir dir;
    const auto path = dir.path() / "big.ovx";
    test_support::write_file(path, std::string());
    // 3 << 29 is 1610612736 bytes, below the cap of 2147483648, so the size check lets the file
    // through and the failure has to come from allocating the buffer.
    ASSERT_EQ(::truncate(path.c_str(), off_t{3} << 29), 0);  // 1.5 GiB, sparse: within the cap
    LoadOutcome outcome = fail("not loaded");
    {
        // The limit object lives in this block alone, so the checks that follow are made after it
        // is gone. The outcome is declared outside to outlive it.
        test_support::AddressSpaceLimit limit(std::uint64_t{1} << 30);  // 1 GiB more at most
        ASSERT_TRUE(limit.applied());
        outcome = load_file(path);
    }
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().what(), "Can't read the file big.ovx: there is not enough memory to hold it");
}

TEST(LoadFile, FilesAboveTheCapAreRefusedBeforeReading) {
    // Sparse files: nothing is read, the size alone decides.
    TempDir dir;
    struct Case {
        off_t size;
        const char* error;
    };
    // The shift binds tighter than the bar, so the first size is 2147483648 + 1, the smallest one
    // refused. The second, 64 GiB, needs more than 32 bits and would show a size cut short on the
    // way.
    const Case cases[] = {
        {off_t{2} << 30 | 1,
         "Can't read the file huge.ovx: it is 2147483649 bytes, more than the limit of 2147483648 bytes"},
        {off_t{64} << 30,
         "Can't read the file huge.ovx: it is 68719476736 bytes, more than the limit of 2147483648 bytes"},
    };
    const auto path = dir.path() / "huge.ovx";
    for (const Case& c : cases) {
        // The file starts empty and is then stretched by truncate, which takes next to no disk
        // space even for 64 GiB.
        test_support::write_file(path, std::string());
        ASSERT_EQ(::truncate(path.c_str(), c.size), 0);
        LoadOutcome outcome = load_file(path);
        ASSERT_FALSE(outcome.has_value()) << c.size;
        EXPECT_EQ(outcome.error().what(), c.error);
    }
    // Pins the cap itself, since the messages above spell out its value.
    EXPECT_EQ(kMaxLoadedFileBytes, std::uint64_t{2147483648});
}

TEST(LoadFile, WhatIsNotARegularFileIsRefusedWithoutWaitingOrReading) {
    // A FIFO with no writer would block a reader for ever, a device would be read
    // without end or yield what is not a file.
    TempDir dir;
    const auto fifo = dir.path() / "pipe.ovx";
    // No writer ever opens this pipe. A plain blocking open for reading would wait here and the
    // test would hang rather than fail.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dir.path() / "folder.ovx");
    struct Case {
        std::filesystem::path path;
        const char* error;
    };
    // The kind of file decides, not its content: /dev/null would otherwise pass for an empty file,
    // and /dev/zero would never reach an end.
    const Case cases[] = {
        {fifo, "Can't read the file pipe.ovx: it is not a regular file"},
        {"/dev/zero", "Can't read the file zero: it is not a regular file"},
        {"/dev/null", "Can't read the file null: it is not a regular file"},
        {dir.path() / "folder.ovx", "Can't read the file folder.ovx: it is not a regular file"},
    };
    for (const Case& c : cases) {
        LoadOutcome outcome = load_file(c.path);
        ASSERT_FALSE(outcome.has_value()) << c.path;
        EXPECT_EQ(outcome.error().what(), c.error);
    }
}

// A file that cannot be opened is named plainly with the system's reason in words: a
// missing file, a loop of symbolic links, a path through a file, a name too long.
TEST(LoadFile, OpenFailuresGiveTheFileAndTheReason) {
    TempDir dir;
    // The first link is made before its target exists, which symbolic links allow. The second then
    // closes the loop, so following either one never arrives at a file.
    std::filesystem::create_symlink(dir.path() / "loop_b.ovx", dir.path() / "loop_a.ovx");
    std::filesystem::create_symlink(dir.path() / "loop_a.ovx", dir.path() / "loop_b.ovx");
    test_support::write_file(dir.path() / "plain.txt", std::string("x"));
    struct Case {
        std::filesystem::path path;
        std::string error;
    };
    // The name of 304 bytes is longer than the 255 bytes that common Linux file systems allow. It
    // still appears uncut in the message.
    const Case cases[] = {
        {dir.path() / "missing.ovx", "Can't open the file missing.ovx: No such file or directory"},
        {dir.path() / "loop_a.ovx", "Can't open the file loop_a.ovx: Too many levels of symbolic links"},
        {dir.path() / "plain.txt" / "inside.ovx", "Can't open the file inside.ovx: Not a directory"},
        {dir.path() / (std::string(300, 'n') + ".ovx"),
         "Can't open the file " + std::string(300, 'n') + ".ovx: File name too long"},
    };
    for (const Case& c : cases) {
        LoadOutcome outcome = load_file(c.path);
        ASSERT_FALSE(outcome.has_value()) << c.path;
        EXPECT_EQ(outcome.error().what(), c.error);
        // read_file reports the same failure as data, with the step that failed, and failure_text
        // must turn that into exactly the words load_file gives. The two ways of reporting cannot
        // drift apart unnoticed.
        auto read = read_file(c.path);
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().step, LoadFailure::Step::Open);
        EXPECT_EQ(failure_text(c.path, read.error()), c.error);
    }
}

// A head check sees the first bytes of a file (all of a short one) before the file is
// read whole; what it refuses is never read further, however large the file. While it
// cannot tell, it sees a head twice as long each time, up to the whole file.
TEST(LoadFile, AHeadCheckRefusesAFileBeforeItIsReadWhole) {
    SKIP_UNDER_ADDRESS_SANITIZER();
    TempDir dir;
    struct Seen {
        std::size_t size;
        bool whole;
        bool operator==(const Seen&) const = default;
    };
    // Records every call of the check: how many bytes it saw and whether they were the whole file.
    // The check holds it by reference, which works because load_file calls it before returning.
    std::vector<Seen> seen;
    // A brace after any number of blanks.
    const HeadCheck brace_after_blanks = [&](std::span<const std::uint8_t> head, bool whole) -> Result<HeadVerdict> {
        seen.push_back({head.size(), whole});
        const auto first = std::ranges::find_if(head, [](std::uint8_t b) { return b != ' '; });
        // Nothing but blanks so far. That is a refusal once the whole file has been seen, and
        // until then a request for a longer head, so the check cannot ask for more without end.
        if (first == head.end()) {
            if (whole) return fail("it is not a project file");
            return HeadVerdict::SeeMore;
        }
        if (*first != '{') return fail("it is not a project file");
        return HeadVerdict::Accept;
    };
    // A sparse file of zero bytes just under the cap, read in 256 MiB of address space.
    const auto zeros = dir.path() / "zeros.ovx";
    test_support::write_file(zeros, std::string());
    // 2147483647 bytes, one below the cap: the size alone does not refuse the file, so the refusal
    // has to come from the check.
    ASSERT_EQ(::truncate(zeros.c_str(), (off_t{2} << 30) - 1), 0);
    LoadOutcome refused = fail("not loaded");
    {
        // With 256 MiB of address space a buffer for the whole file could not be had. Getting the
        // check's own message, not the one about memory, shows that no such buffer was asked for.
        test_support::AddressSpaceLimit limit(std::uint64_t{256} << 20);
        ASSERT_TRUE(limit.applied());
        refused = load_file(zeros, brace_after_blanks);
    }
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().what(), "Can't read the file zeros.ovx: it is not a project file");
    // A single call with the first head: its first byte is zero, neither a blank nor a brace, so
    // the check refuses at once.
    EXPECT_EQ(seen, (std::vector<Seen>{{kHeadBytes, false}}));

    struct Case {
        std::string text;
        bool accepted;
        std::vector<Seen> seen;
    };
    // With kHeadBytes + 12 bytes the second head would be twice the first, but the file ends
    // sooner, so the check sees all of it and is told so. With exactly kHeadBytes * 2 blanks the
    // second head is full and its end is not yet known to be the file's, so a third call follows
    // with the same size and the flag set.
    const Case cases[] = {
        // A short file is its own head.
        {"{}", true, {{2, true}}},
        {"{" + std::string(kHeadBytes * 3, ' ') + "}", true, {{kHeadBytes, false}}},
        // Blanks past the first head: the check looks further.
        {std::string(kHeadBytes + 10, ' ') + "{}", true, {{kHeadBytes, false}, {kHeadBytes + 12, true}}},
        {std::string(kHeadBytes * 2 + 1, ' ') + "{}",
         true,
         {{kHeadBytes, false}, {kHeadBytes * 2, false}, {kHeadBytes * 2 + 3, true}}},
        {std::string(kHeadBytes * 2, ' '), false, {{kHeadBytes, false}, {kHeadBytes * 2, false}, {kHeadBytes * 2, true}}},
        {std::string(kHeadBytes + 1, ' ') + "x", false, {{kHeadBytes, false}, {kHeadBytes + 2, true}}},
    };
    for (const Case& c : cases) {
        // The record is shared by all cases, so it must be emptied before each load or the earlier
        // calls would be counted again.
        seen.clear();
        const auto path = dir.path() / "plan.ovx";
        test_support::write_file(path, c.text);
        LoadOutcome read = load_file(path, brace_after_blanks);
        EXPECT_EQ(seen, c.seen) << c.text.size();
        ASSERT_EQ(read.has_value(), c.accepted) << c.text.size();
        if (read) {
            // After acceptance the full content must be there, with the head neither missing nor
            // doubled, however many heads were looked at first.
            EXPECT_EQ(read->bytes, test_support::bytes_of(c.text));
        } else {
            EXPECT_EQ(read.error().what(), "Can't read the file plan.ovx: it is not a project file");
        }
    }
}

}  // namespace file_loader_test
