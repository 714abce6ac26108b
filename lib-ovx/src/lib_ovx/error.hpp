#pragma once
// The application shell's error value.
//
// One of: `Custom` (a text), `NoFilePickedInFileSelectDialogue`, `Io` (the system's I/O
// error), `ProjectError` (an error of the project layer), `MpscSendError` (the pair of
// texts a channel could not send), `MpscTryReceiveError` (empty or disconnected). Its
// display text is its debug form: the variant's name, and for a payload the payload's
// debug text in parentheses, e.g. Custom("No project exists.").

#include <string>
#include <utility>
#include <variant>

#include <fmt/core.h>

#include "lib_utils/channel.hpp"
#include "lib_utils/error.hpp"

namespace lib_ovx::error {

struct Error {
    struct Custom {
        std::string text;
    };
    struct NoFilePickedInFileSelectDialogue {};
    struct Io {
        int code = 0;  // errno
    };
    struct ProjectError {
        lib_utils::Error error;
    };
    struct MpscSendError {
        std::pair<std::string, std::string> texts;
    };
    struct MpscTryReceiveError {
        lib_utils::TryRecvError error = lib_utils::TryRecvError::Empty;
    };
    using Kind = std::variant<Custom, NoFilePickedInFileSelectDialogue, Io, ProjectError, MpscSendError,
                              MpscTryReceiveError>;
    Kind kind;

    static Error custom(std::string text) { return Error{Custom{std::move(text)}}; }
    std::string debug_text() const;
};

// The error every step that needs the open project gives when none is open.
Error no_project();

}  // namespace lib_ovx::error

template <>
struct fmt::formatter<lib_ovx::error::Error> {
    constexpr auto parse(format_parse_context& ctx) { return ctx.begin(); }
    template <class FormatContext>
    auto format(const lib_ovx::error::Error& error, FormatContext& ctx) const {
        return fmt::format_to(ctx.out(), "{}", error.debug_text());
    }
};
