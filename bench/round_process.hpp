#pragma once
// A benchmark program started anew as a child that serves rounds: the parent sends a
// request (a small record of plain bytes) over a pipe, the child runs the round and
// sends back its figures (another such record). Each child's heap holds only what it
// built itself, as a planner's process holds only its own project, and rounds of
// several children can be taken in turn, so that all of them meet the machine in the
// same state (its speed drifts while a run lasts).
//
//     // in main(), before anything else:
//     if (const char* setting = std::getenv("MY_BENCH_CHILD")) return bench_rounds::serve<Request, Reply>(setting, run);
//     // in a benchmark:
//     bench_rounds::RoundProcess child("/proc/self/exe", "MY_BENCH_CHILD", "0.5");
//     const std::optional<Reply> reply = child.round<Request, Reply>(request);
//
// `run(argument, request) -> Reply` is called in the child for every request; the
// child's argument is the text given to `RoundProcess` ("0.5" above). The child ends
// when the parent closes its pipe (the `RoundProcess` is destroyed).

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <type_traits>

namespace bench_rounds {

namespace detail {

inline bool write_all(int fd, const void* data, std::size_t size) {
    const auto* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = write(fd, at, size);
        if (put <= 0) return false;
        at += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

inline bool read_all(int fd, void* data, std::size_t size) {
    auto* at = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = read(fd, at, size);
        if (got <= 0) return false;
        at += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace detail

class RoundProcess {
public:
    // Starts `program` with `variable` set to "<input fd> <output fd> <argument>".
    RoundProcess(const std::string& program, const char* variable, const std::string& argument) {
        // Closed on starting the program anew, except the child's own two ends: no
        // child holds another one's pipes open.
        int down[2];
        int up[2];
        if (pipe2(down, O_CLOEXEC) != 0 || pipe2(up, O_CLOEXEC) != 0) std::abort();
        pid_ = fork();
        if (pid_ < 0) std::abort();
        if (pid_ == 0) {
            if (fcntl(down[0], F_SETFD, 0) != 0 || fcntl(up[1], F_SETFD, 0) != 0) _exit(127);
            const std::string setting =
                std::to_string(down[0]) + " " + std::to_string(up[1]) + " " + argument;
            setenv(variable, setting.c_str(), 1);
            std::string name = program;
            char* const arguments[] = {name.data(), nullptr};
            execv(program.c_str(), arguments);
            _exit(127);
        }
        close(down[0]);
        close(up[1]);
        to_ = down[1];
        from_ = up[0];
    }
    ~RoundProcess() {
        close(to_);
        close(from_);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    RoundProcess(const RoundProcess&) = delete;
    RoundProcess& operator=(const RoundProcess&) = delete;

    // One round's figures; nothing when the child is gone.
    template <class Request, class Reply>
    std::optional<Reply> round(const Request& request) {
        static_assert(std::is_trivially_copyable_v<Request> && std::is_trivially_copyable_v<Reply>);
        Reply reply{};
        if (!detail::write_all(to_, &request, sizeof request) || !detail::read_all(from_, &reply, sizeof reply)) {
            return std::nullopt;
        }
        return reply;
    }

private:
    pid_t pid_ = -1;
    int to_ = -1;
    int from_ = -1;
};

// The child's side: answers requests with `run(argument, request)` until the parent
// closes the pipe. Returns the program's exit status.
template <class Request, class Reply, class Run>
int serve(const char* setting, Run&& run) {
    int in = -1;
    int out = -1;
    int consumed = 0;
    if (std::sscanf(setting, "%d %d %n", &in, &out, &consumed) != 2) return 2;
    const std::string argument(setting + consumed);
    Request request{};
    while (detail::read_all(in, &request, sizeof request)) {
        const Reply reply = run(argument, request);
        if (!detail::write_all(out, &reply, sizeof reply)) return 1;
    }
    return 0;
}

}  // namespace bench_rounds
