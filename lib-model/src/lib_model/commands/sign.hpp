#pragma once
// Sign commands: undoable edits of signs and of their sign messages.
//
// A command is a plain value that travels by value on the bus (`Msg::ExecuteSignCommand`)
// and as the `Sign` item of a multi command. This file holds the values and their debug
// forms; `execute` (lib_model/commands/undoable.hpp) is declared at the end.
//
// The regeneration variants below are the first ones. Variants still to come, in this
// relative order around them: SignCreateBatch, SignCreate, SignRemove, SignMove,
// SignRotate, SignSetType, SignSetTypeRestore, SignSetLabelPosition, SignIdReEnumerate,
// SignIdReEnumerateWithSettings (before SignMsgReGenerateAllKeepMarkedStateKeepManualDebounced);
// SignMsgRemoveAllAutomatic, SignMsgRemoveAllManual, SignMsgRemoveAll, SignMsgManualCreate,
// SignMsgManualUpdate, SignMsgManualRemove, SignMsgSetMarked, SignMsgSetMarkedResolved,
// SignMsgSetVisibilityStateResolved, SetSignFaceMessageOrder, ResetSignMessageOrder (after
// SignMsgRemoveAllAndRegenerate): each arrives with the types it carries and its execution.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <fmt/core.h>

#include "lib_model/commands/undoable.hpp"
#include "lib_model/keys.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_model::commands::sign {

struct SignCmd {
    // Regenerate the automatic messages keeping marked states and manual messages,
    // after the debounce delay: of one sign, or (absent) of all signs.
    struct SignMsgReGenerateAllKeepMarkedStateKeepManualDebounced {
        static constexpr std::string_view kName = "SignMsgReGenerateAllKeepMarkedStateKeepManualDebounced";
        std::optional<SignKey> sign;
        bool operator==(const SignMsgReGenerateAllKeepMarkedStateKeepManualDebounced&) const = default;
    };
    // The same for all signs, at once.
    struct SignMsgReGenerateAllKeepMarkedStateKeepManualImmediate {
        static constexpr std::string_view kName = "SignMsgReGenerateAllKeepMarkedStateKeepManualImmediate";
        bool operator==(const SignMsgReGenerateAllKeepMarkedStateKeepManualImmediate&) const = default;
    };
    struct SignMsgGenerateForSign {
        static constexpr std::string_view kName = "SignMsgGenerateForSign";
        SignKey sign;
        bool operator==(const SignMsgGenerateForSign&) const = default;
    };
    struct SignMsgRemoveAllAndRegenerate {
        static constexpr std::string_view kName = "SignMsgRemoveAllAndRegenerate";
        bool operator==(const SignMsgRemoveAllAndRegenerate&) const = default;
    };

    using Kind = std::variant<SignMsgReGenerateAllKeepMarkedStateKeepManualDebounced,
                              SignMsgReGenerateAllKeepMarkedStateKeepManualImmediate, SignMsgGenerateForSign,
                              SignMsgRemoveAllAndRegenerate>;
    Kind kind;

    OVX_VARIANT_HOLDER(kind)

    bool operator==(const SignCmd&) const = default;
};

// The variant's name.
std::string_view variant_name(const SignCmd& command);
// The variant name, then its fields in parentheses: "SignMsgGenerateForSign(SignKey(…))",
// "SignMsgRemoveAllAndRegenerate".
std::string debug_text(const SignCmd& command);

// `SignCmd` as a command; it never changes the measurement units.
[[nodiscard]] ExecuteResult execute(const SignCmd& command, ModelHandle model, const UserSettings& user_settings);
[[nodiscard]] bool changes_measurement_units(const SignCmd& command, const lib_model::model::Model& model);

}  // namespace lib_model::commands::sign

template <>
struct fmt::formatter<lib_model::commands::sign::SignCmd> {
    constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
    template <class FormatContext>
    auto format(const lib_model::commands::sign::SignCmd& command, FormatContext& ctx) const {
        return fmt::format_to(ctx.out(), "{}", lib_model::commands::sign::debug_text(command));
    }
};
