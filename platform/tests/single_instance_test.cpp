// One running planner per user: later launches hand their files over, what the
// listener accepts, and a new claim once the running planner is gone.

#include "platform/single_instance.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <variant>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "lib_utils/channel.hpp"
#include "lib_utils/testing/files.hpp"

namespace single_instance_test {

namespace {

namespace single_instance = platform::single_instance;
using Paths = std::vector<std::string>;

// Joins the claim callback to the test body: paths given to the callback go into the channel, and
// the test waits for them on receiver.
struct Listener {
    lib_utils::Sender<Paths> sender;
    lib_utils::Receiver<Paths> receiver;
    Listener() : Listener(lib_utils::channel<Paths>()) {}
    // Both ends must come from one channel call, so the default constructor passes the pair here
    // to be split between the two members.
    explicit Listener(std::pair<lib_utils::Sender<Paths>, lib_utils::Receiver<Paths>> ends)
        : sender(std::move(ends.first)), receiver(std::move(ends.second)) {}
    single_instance::OnRequest on_request() {
        // Copies the sender into the callback rather than capturing this, so the callback holds no
        // pointer to the Listener. The send result is dropped on purpose; a lost message shows up
        // as a failed receive in the test.
        return [sender = sender](Paths paths) { (void)sender.send(std::move(paths)); };
    }
};

TEST(SingleInstance, ALaterLaunchHandsItsFilesToTheRunningOne) {
    lib_utils::test_help::TempDir dir;
    Listener listener;
    // This launch becomes the primary, so its own path must not reach its callback. If it did,
    // /ignored.ovx would be first in the channel and the first receive below would not match.
    auto first = single_instance::claim(dir.path(), {"/ignored.ovx"}, listener.on_request());
    ASSERT_TRUE(first) << first.error().message;
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<single_instance::PrimaryInstance>>(*first));
    struct stat info {};
    ASSERT_EQ(::stat((dir / "ovx.sock").c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    auto second = single_instance::claim(dir.path(), {"/p/a.ovx", "/p/b.ovx"}, {});
    ASSERT_TRUE(second) << second.error().message;
    EXPECT_TRUE(std::holds_alternative<single_instance::Forwarded>(*second));
    EXPECT_EQ(listener.receiver.recv_timeout(std::chrono::seconds(20)), (Paths{"/p/a.ovx", "/p/b.ovx"}));

    // A plain launch sends nothing but still reaches it (the window is raised).
    auto plain = single_instance::claim(dir.path(), {}, {});
    ASSERT_TRUE(plain && std::holds_alternative<single_instance::Forwarded>(*plain));
    EXPECT_EQ(listener.receiver.recv_timeout(std::chrono::seconds(20)), Paths{});

    // Once the running planner is gone the next launch takes its place.
    first->emplace<single_instance::Forwarded>();
    // The emplace destroyed the PrimaryInstance held by the variant while first itself stays in
    // scope, so the socket file must be gone by the time that destructor returns.
    EXPECT_FALSE(std::filesystem::exists(dir / "ovx.sock"));
    Listener next;
    auto again = single_instance::claim(dir.path(), {}, next.on_request());
    ASSERT_TRUE(again) << again.error().message;
    EXPECT_TRUE(std::holds_alternative<std::unique_ptr<single_instance::PrimaryInstance>>(*again));
}

TEST(SingleInstance, AnOversizedMessageIsRefusedWholeAndTheListenerGoesOn) {
    lib_utils::test_help::TempDir dir;
    Listener listener;
    auto first = single_instance::claim(dir.path(), {}, listener.on_request());
    ASSERT_TRUE(first);

    // Parentheses pick the count-and-value constructor, giving one path more than the limit.
    Paths too_many(single_instance::kMaxPaths + 1, "/p/x.ovx");
    auto refused = single_instance::claim(dir.path(), too_many, {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "The running planner did not take the files");

    // The same listener must still answer. As the next thing received is exactly /p/ok.ovx, this
    // also shows that no part of the refused list was passed on.
    auto taken = single_instance::claim(dir.path(), {"/p/ok.ovx"}, {});
    ASSERT_TRUE(taken) << taken.error().message;
    EXPECT_EQ(listener.receiver.recv_timeout(std::chrono::seconds(20)), Paths{"/p/ok.ovx"});
}

TEST(SingleInstance, OnlyAbsoluteCleanPathsArePassedOn) {
    struct Case {
        std::string message;
        // No value means the whole message was refused; an empty list means it was accepted but
        // held no usable path.
        std::optional<Paths> paths;
    };
    // Lines are judged one by one: relative.ovx is dropped while /b.ovx after it survives. Control
    // characters and the byte 0xff, which never occurs in UTF-8, also rule out a line. Blank lines
    // vanish and the last newline is optional. Only the size limit rejects everything.
    const std::vector<Case> cases{
        {"", Paths{}},
        {"/a.ovx\n", Paths{"/a.ovx"}},
        {"/a.ovx\n/b.ovx", Paths{"/a.ovx", "/b.ovx"}},
        {"relative.ovx\n/b.ovx\n", Paths{"/b.ovx"}},
        {"/tab\there.ovx\n/esc\x1b.ovx\n/ok.ovx\n", Paths{"/ok.ovx"}},
        {"/bad\xff.ovx\n", Paths{}},
        {"\n\n/a.ovx\n", Paths{"/a.ovx"}},
        {std::string(single_instance::kMaxMessageBytes + 1, '/'), std::nullopt},
    };
    for (const Case& c : cases) {
        // The substr keeps a failure readable, since the last case is longer than
        // kMaxMessageBytes.
        EXPECT_EQ(single_instance::read_request(c.message), c.paths) << c.message.substr(0, 40);
    }
    // Newline is the separator, so the space in /b c.ovx needs no escaping.
    EXPECT_EQ(single_instance::request_message({"/a.ovx", "/b c.ovx"}), "/a.ovx\n/b c.ovx\n");
}

TEST(SingleInstance, ALaunchThatCannotReachTheRunningOneSaysSo) {
    lib_utils::test_help::TempDir dir;
    Listener listener;
    auto first = single_instance::claim(dir.path(), {}, listener.on_request());
    ASSERT_TRUE(first);
    // The socket is gone (removed by hand): the lock is still taken.
    ::unlink((dir / "ovx.sock").c_str());
    // With first still alive this launch can't become primary, and without the socket it can't
    // forward, so an error is the one result left.
    auto lost = single_instance::claim(dir.path(), {"/p/a.ovx"}, {});
    ASSERT_FALSE(lost);
    EXPECT_TRUE(lost.error().message.starts_with("Can't reach the running planner")) << lost.error().message;
}

}  // namespace

}  // namespace single_instance_test
