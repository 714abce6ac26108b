/*
 * Receives SIGTERM, SIGINT and SIGHUP on an ordinary thread instead of in a signal handler, so
 * that each can be logged and passed on with normal code. Both functions use the set from
 * `termination_signals`. The blocking must come before other threads start: a thread that left
 * these signals unblocked could take one, and its default action ends the process.
 */
#include "platform/signal_termination.hpp"

#include <cerrno>
#include <csignal>
#include <utility>

#include <pthread.h>

#include "lib_utils/fatal.hpp"
#include "lib_utils/log.hpp"

namespace platform::signal_termination {
namespace {
constexpr std::string_view kLogTarget = "platform::signal_termination";

sigset_t termination_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

void block_termination_signals() {
    const sigset_t set = termination_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

lib_utils::Status start_signal_reader(std::shared_ptr<lib_utils::termination::LocalTermination> termination) {
    return lib_utils::spawn_detached([termination = std::move(termination)] {
        const sigset_t set = termination_signals();
        for (;;) {
            siginfo_t info{};
            const int signal = sigwaitinfo(&set, &info);
            if (signal < 0) {
                // An interrupted wait has taken no signal of the set, so it simply waits again.
                if (errno == EINTR) continue;
                OVX_ERROR("Can't wait for termination signals any more: errno {}", errno);
                return;
            }
            OVX_DEBUG("Termination signal {} from process {}", signal, static_cast<long>(info.si_pid));
            (void)termination->ask();
        }
    });
}

}  // namespace platform::signal_termination
