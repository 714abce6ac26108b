/*
 * Turns the shell's error value into its debug text, with one branch per alternative of the
 * variant; a new alternative without a branch does not compile.
 */
#include "lib_ovx/error.hpp"

#include "lib_utils/debug_quoted.hpp"
#include "lib_utils/io_error.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_ovx::error {

std::string Error::debug_text() const {
    using lib_utils::debug_quoted;
    // Of a wrapped project error only the message is printed.
    return std::visit(
        lib_utils::overloaded{
            [](const Custom& e) { return fmt::format("Custom({})", debug_quoted(e.text)); },
            [](const NoFilePickedInFileSelectDialogue&) { return std::string("NoFilePickedInFileSelectDialogue"); },
            [](const Io& e) { return fmt::format("Io({})", debug_quoted(lib_utils::io_error_text(e.code))); },
            [](const ProjectError& e) { return fmt::format("ProjectError({})", debug_quoted(e.error.message)); },
            [](const MpscSendError& e) {
                // The inner parentheses are the pair's own: texts a and b give MpscSendError(("a",
                // "b")).
                return fmt::format("MpscSendError(({}, {}))", debug_quoted(e.texts.first),
                                   debug_quoted(e.texts.second));
            },
            [](const MpscTryReceiveError& e) {
                // Only `Empty` is tested for; any other value prints as Disconnected.
                return fmt::format("MpscTryReceiveError({})",
                                   e.error == lib_utils::TryRecvError::Empty ? "Empty" : "Disconnected");
            },
        },
        kind);
}

Error no_project() { return Error::custom("No project exists."); }

}  // namespace lib_ovx::error
