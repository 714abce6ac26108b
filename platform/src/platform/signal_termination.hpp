#pragma once
// Termination requests from the system: SIGTERM, SIGINT and SIGHUP.
//
// `block_termination_signals` runs first in `main`, before any thread starts, so that
// every thread inherits the blocked signals and none of them is ever interrupted by
// one. `start_signal_reader` then starts the one thread that waits for them
// (sigwaitinfo) and hands each as the system's question to the termination handshake
// (lib_utils/termination.hpp): the first is answered "later" and raises the quit flag,
// so the frame loop offers to save first; once the planner itself approved the end the
// question is answered "now".

#include <memory>

#include "lib_utils/error.hpp"
#include "lib_utils/termination.hpp"

namespace platform::signal_termination {

void block_termination_signals();
// Starts the reader thread (detached, for the rest of the process).
[[nodiscard]] lib_utils::Status start_signal_reader(std::shared_ptr<lib_utils::termination::LocalTermination> termination);

}  // namespace platform::signal_termination
