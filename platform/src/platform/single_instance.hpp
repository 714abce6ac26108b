#pragma once
// One running planner per user: a later launch hands its project files to the planner
// already running and ends.
//
// Both meet in the private runtime folder (platform/runtime_dir.hpp). The first launch
// takes an exclusive lock on "ovx.lock" there for as long as it runs and listens on
// the Unix socket "ovx.sock" (mode 0600 in the 0700 folder). A later launch finds the
// lock taken, connects, sends its absolute paths (each a line, UTF-8) and waits for the
// one-byte acknowledgement; then it is done and exits with status 0. When it cannot
// hand them over it says why, and the caller runs it as a planner of its own.
//
// The listener (one detached thread) takes one connection at a time and trusts none:
// the peer must run as the same user (checked with SO_PEERCRED), the message may not
// exceed `kMaxMessageBytes` nor `kMaxPaths` lines (a longer one is refused whole), a
// peer that stays silent is dropped after a few seconds, and only absolute UTF-8 paths
// without control characters are passed on. An accepted message (also an empty one: a
// plain second launch) reaches `OnRequest` on the listener thread, then the sender is
// acknowledged.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib_utils/error.hpp"

namespace platform::single_instance {

inline constexpr std::size_t kMaxMessageBytes = 64 * 1024;
inline constexpr std::size_t kMaxPaths = 256;
inline constexpr std::string_view kSocketName = "ovx.sock";
inline constexpr std::string_view kLockName = "ovx.lock";

// Runs on the listener thread with the paths of one launch (maybe none).
using OnRequest = std::function<void(std::vector<std::string> paths)>;

// The running planner's side: holds the lock and the listener; dropping it stops
// listening, removes the socket and frees the lock.
class PrimaryInstance {
public:
    ~PrimaryInstance();
    PrimaryInstance(const PrimaryInstance&) = delete;
    PrimaryInstance& operator=(const PrimaryInstance&) = delete;

    struct State;
    explicit PrimaryInstance(std::shared_ptr<State> state);

private:
    std::shared_ptr<State> state_;
};

// The paths went to the planner already running.
struct Forwarded {};

using Claim = std::variant<std::unique_ptr<PrimaryInstance>, Forwarded>;

// Becomes the running planner of `dir`, or hands `paths` to the one running there.
[[nodiscard]] lib_utils::Result<Claim> claim(const std::filesystem::path& dir, const std::vector<std::string>& paths,
                                             OnRequest on_request);

// The message a launch sends for its paths.
std::string request_message(const std::vector<std::string>& paths);
// The paths of a received message: nothing when it is too long or has too many lines;
// otherwise its lines that are absolute UTF-8 paths without control characters.
std::optional<std::vector<std::string>> read_request(std::string_view message);

}  // namespace platform::single_instance
