/*
 * Decides by a file lock whether this launch becomes the running planner or hands its paths to the
 * one that is. `claim` tries the lock: the winner goes on to `become_primary`, which binds the
 * socket and starts `serve` on a detached thread, while a loser goes to `forward`, which connects,
 * sends one message and waits for the acknowledgement byte. The two sides share the format of
 * `request_message` and `read_request`. `PrimaryInstance` and the listener thread share one
 * `State`, which lives until both have let go of it.
 */
#include "platform/single_instance.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "lib_utils/fatal.hpp"
#include "lib_utils/io_error.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/utf8.hpp"

namespace platform::single_instance {
namespace {
constexpr std::string_view kLogTarget = "platform::single_instance";
constexpr char kAcknowledged = '1';
// How long a silent peer may keep the listener, and how long a launch waits for the
// running planner's acknowledgement.
constexpr int kPeerTimeoutSeconds = 3;
// A launch that finds the lock taken retries connecting for this long: the running
// planner binds its socket just after taking the lock.
constexpr auto kConnectPatience = std::chrono::seconds(2);

// Sole owner of a file descriptor, with -1 for none. Moving empties the source, so a descriptor is
// closed once; assigning closes the one held before, which `forward` relies on when it retries.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

lib_utils::Result<sockaddr_un> socket_address(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    // The terminating zero must fit too, hence `>=`: an array of 108 bytes takes a path of at most
    // 107.
    if (text.size() >= sizeof address.sun_path) return lib_utils::fail("The socket path {} is too long", text);
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

void set_timeouts(int fd) {
    timeval timeout{kPeerTimeoutSeconds, 0};
    (void)::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    (void)::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

bool send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // One call may take only part of the bytes, so the loop goes on with the rest.
        // MSG_NOSIGNAL turns a vanished peer into an error return; otherwise SIGPIPE could end the
        // process.
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Reads until the peer closes its side; nothing past the cap (plus one byte, to see
// that it was passed) or on an error or time-out.
std::optional<std::string> receive_message(int fd) {
    std::string message;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        // End of stream marks the end of the message, so a sender has to shut down its writing
        // side.
        if (got == 0) return message;
        message.append(buffer, static_cast<std::size_t>(got));
        // The oversized text is returned so that `read_request` refuses it by its length. It can
        // pass the cap by up to one buffer: 65536 + 4096 = 69632 bytes at most.
        if (message.size() > kMaxMessageBytes) return message;
    }
}

// The kernel supplies these credentials, not the peer. If they can't be read, the answer is no.
bool same_user(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
    return credentials.uid == ::geteuid();
}

}  // namespace

// Held by both `PrimaryInstance` and the listener thread, so it may outlive the former while a
// request is still being served.
struct PrimaryInstance::State {
    Fd lock;
    std::mutex mutex;
    int listener = -1;  // closed by the listener thread as it ends (under `mutex`)
    std::filesystem::path socket_path;
    std::atomic<bool> stopping{false};
    OnRequest on_request;
};

PrimaryInstance::PrimaryInstance(std::shared_ptr<State> state) : state_(std::move(state)) {}

PrimaryInstance::~PrimaryInstance() {
    // Set before the shutdown, so that the woken listener sees an intended stop and logs no error.
    state_->stopping = true;
    {
        // The mutex keeps the listener thread from closing the descriptor between the test and the
        // shutdown, when its number could already belong to another file.
        std::lock_guard lock(state_->mutex);
        if (state_->listener >= 0) ::shutdown(state_->listener, SHUT_RDWR);  // wakes the listener from accept
    }
    (void)::unlink(state_->socket_path.c_str());
    // The lock goes explicitly, as the listener thread may still keep the state alive. It goes
    // after the socket file is removed: in the other order, a new planner could take the lock and
    // bind, and then lose its fresh socket to this unlink.
    state_->lock.reset();
}

namespace {

// Accepts and answers one peer at a time until stopped or until accepting fails. A refused peer
// gets no acknowledgement; its connection closes as `peer` leaves scope, and the launch at the
// other end sees that as a failure.
void serve(const std::shared_ptr<PrimaryInstance::State>& state) {
    while (!state->stopping) {
        Fd peer(::accept4(state->listener, nullptr, nullptr, SOCK_CLOEXEC));
        if (!peer.ok()) {
            // These two concern a single call or connection, not the listening socket, so the loop
            // carries on.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (!state->stopping) OVX_ERROR("The planner stopped listening for other launches: errno {}", errno);
            break;
        }
        if (!same_user(peer.get())) {
            OVX_WARN("Refused a request from another user");
            continue;
        }
        set_timeouts(peer.get());
        auto message = receive_message(peer.get());
        if (!message) continue;
        auto paths = read_request(*message);
        if (!paths) {
            OVX_WARN("Refused a request of {} bytes from another launch", message->size());
            continue;
        }
        // The callback runs before the acknowledgement, so it has to return within the three
        // seconds the sender waits for its reply.
        if (state->on_request) state->on_request(std::move(*paths));
        (void)send_all(peer.get(), std::string_view(&kAcknowledged, 1));
    }
    // Closing and clearing happen under the mutex as one step, so the destructor finds either an
    // open descriptor or -1.
    std::lock_guard lock(state->mutex);
    ::close(state->listener);
    state->listener = -1;
}

// Needs the lock already held: that marks a socket file found here as a leftover. On every error
// return `lock` is closed with its owner, which frees the claim for another launch.
lib_utils::Result<Claim> become_primary(const std::filesystem::path& dir, Fd lock, OnRequest on_request) {
    const std::filesystem::path socket_path = dir / kSocketName;
    auto address = socket_address(socket_path);
    if (!address) return std::unexpected(std::move(address).error());
    (void)::unlink(socket_path.c_str());  // left by a planner that ended without cleaning up
    Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener.ok()) return lib_utils::fail("Can't make a socket: {}", lib_utils::io_error_text(errno));
    // `bind` creates the socket file with the permissions the mask leaves: 0777 without 0177 is
    // 0600. The mask belongs to the whole process, so it is put back at once.
    const mode_t previous = ::umask(0177);
    const int bound = ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
    const int bind_errno = errno;
    ::umask(previous);
    if (bound != 0) {
        return lib_utils::fail("Can't listen at {}: {}", socket_path.string(), lib_utils::io_error_text(bind_errno));
    }
    if (::listen(listener.get(), 8) != 0) {
        return lib_utils::fail("Can't listen at {}: {}", socket_path.string(), lib_utils::io_error_text(errno));
    }
    auto state = std::make_shared<PrimaryInstance::State>();
    state->lock = std::move(lock);
    state->socket_path = socket_path;
    state->on_request = std::move(on_request);
    state->listener = listener.get();
    // Until the thread has started, `listener` still owns the descriptor, so a failed start closes
    // it on return.
    if (auto started = lib_utils::spawn_detached([state] { serve(state); }); !started) {
        return std::unexpected(std::move(started).error());
    }
    (void)listener.release();  // the thread closes it
    return Claim(std::make_unique<PrimaryInstance>(std::move(state)));
}

lib_utils::Result<Claim> forward(const std::filesystem::path& dir, const std::vector<std::string>& paths) {
    auto address = socket_address(dir / kSocketName);
    if (!address) return std::unexpected(std::move(address).error());
    const auto give_up = std::chrono::steady_clock::now() + kConnectPatience;
    Fd peer;
    for (;;) {
        // Each attempt gets a new socket instead of reusing one whose connect failed.
        peer = Fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!peer.ok()) return lib_utils::fail("Can't make a socket: {}", lib_utils::io_error_text(errno));
        if (::connect(peer.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) break;
        const int error = errno;
        // ENOENT means the socket file isn't there yet; ECONNREFUSED means nobody listens on it
        // yet, or it is a leftover. Both can pass while the other planner starts, so they are
        // retried every 20 ms for about two seconds. Other errors end the attempt immediately.
        if ((error != ECONNREFUSED && error != ENOENT) || std::chrono::steady_clock::now() >= give_up) {
            return lib_utils::fail("Can't reach the running planner: {}", lib_utils::io_error_text(error));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!same_user(peer.get())) return lib_utils::fail("The running planner belongs to another user");
    set_timeouts(peer.get());
    // Shutting down the writing side ends the message for the receiver, while the reading side
    // stays open for the reply.
    if (!send_all(peer.get(), request_message(paths)) || ::shutdown(peer.get(), SHUT_WR) != 0) {
        return lib_utils::fail("Can't hand the files over: {}", lib_utils::io_error_text(errno));
    }
    char reply = 0;
    ssize_t got = 0;
    do {
        got = ::recv(peer.get(), &reply, 1, 0);
    } while (got < 0 && errno == EINTR);
    // A closed connection gives 0 and a time-out gives -1, so both count as not taken.
    if (got != 1 || reply != kAcknowledged) return lib_utils::fail("The running planner did not take the files");
    return Claim(Forwarded{});
}

}  // namespace

lib_utils::Result<Claim> claim(const std::filesystem::path& dir, const std::vector<std::string>& paths,
                               OnRequest on_request) {
    const std::filesystem::path lock_path = dir / kLockName;
    // The kernel drops the lock when the last descriptor for this open file closes, also after a
    // crash, so the file itself can stay behind. O_CLOEXEC keeps a started program from inheriting
    // the descriptor and holding the lock on. O_NOFOLLOW makes the open fail if the name is a
    // symbolic link.
    Fd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lock.ok()) return lib_utils::fail("Can't open {}: {}", lock_path.string(), lib_utils::io_error_text(errno));
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) return become_primary(dir, std::move(lock), std::move(on_request));
    // EWOULDBLOCK alone means that another holder has the lock; anything else is a real failure.
    if (errno != EWOULDBLOCK) {
        return lib_utils::fail("Can't lock {}: {}", lock_path.string(), lib_utils::io_error_text(errno));
    }
    return forward(dir, paths);
}

std::string request_message(const std::vector<std::string>& paths) {
    std::string message;
    for (const std::string& path : paths) {
        message += path;
        message += '\n';
    }
    return message;
}

// Lines that don't qualify are skipped, not fatal: "/a\nb\n/c" gives "/a" and "/c". An empty
// message gives an empty list, which is different from a refusal.
std::optional<std::vector<std::string>> read_request(std::string_view message) {
    if (message.size() > kMaxMessageBytes) return std::nullopt;
    std::vector<std::string> paths;
    std::size_t lines = 0;
    while (!message.empty()) {
        const std::size_t end = message.find('\n');
        const std::string_view line = message.substr(0, end);
        // The last line may lack its newline; a final newline adds no extra line.
        message = end == std::string_view::npos ? std::string_view() : message.substr(end + 1);
        // Skipped lines count as well, so a 257th line refuses the whole message whatever it
        // holds.
        if (++lines > kMaxPaths) return std::nullopt;
        // The cast keeps bytes from 0x80 up, as in UTF-8 letters, from comparing as negative and
        // passing for control characters.
        const bool control = std::any_of(line.begin(), line.end(),
                                         [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
        if (line.empty() || line.front() != '/' || control || !lib_utils::is_valid_utf8(line)) continue;
        paths.emplace_back(line);
    }
    return paths;
}

}  // namespace platform::single_instance
