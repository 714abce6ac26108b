#pragma once
// The description of one change: what the undo history, the Edit menu and the
// change notices call it.
//
// Every builder sets `message` to a "history-…" catalogue id, leaves `action` and
// `object` empty and adds the message's named arguments with `with_argument`:
//
//     auto d = CommandDescription::plain("history-move-named-sign").with_argument("name", code);
//
// A plain value; copies are deep.
//
// Texts: `label_for(ui)` is the text of the description in a language (the Edit menu's
// undo and redo items), `label()` the English text without bidirectional isolation marks
// (for texts that must be plain English, such as error texts), and `notice(id)` a user
// notice with the given id that names this change ("notice-change-reverted").

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "lib_i18n/message_id.hpp"

namespace lib_i18n {
class UiContext;
}  // namespace lib_i18n

namespace lib_log::notice {
struct Notice;
}  // namespace lib_log::notice

namespace lib_model::commands {

struct CommandDescription {
    // Static text the record does not own; empty whenever `message` is present.
    std::string_view action;
    // Empty whenever `message` is present.
    std::string object;
    // The catalogue id of the change ("history-…").
    std::optional<lib_i18n::MessageId> message;
    // The named arguments of `message`, in order: (name: static text, value: text).
    std::vector<std::pair<std::string_view, std::string>> arguments;

    // A description with `message` and nothing else.
    static CommandDescription plain(lib_i18n::MessageId message) { return CommandDescription{{}, {}, message, {}}; }

    // This description with (name, value) appended to `arguments`; an argument of the
    // same name is kept (the later one wins when the text is built).
    CommandDescription with_argument(std::string_view name, std::string_view value) const& {
        CommandDescription copy = *this;
        copy.arguments.emplace_back(name, std::string(value));
        return copy;
    }
    CommandDescription with_argument(std::string_view name, std::string_view value) && {
        arguments.emplace_back(name, std::string(value));
        return std::move(*this);
    }

    // The text in `context`: the message with the arguments (a later argument of the
    // same name replaces an earlier one), looked up in the active language, then English,
    // then the id itself; without a message, `action`, a blank and `object`.
    [[nodiscard]] std::string label_for(const lib_i18n::UiContext& context) const;
    // `label_for` in the built-in English catalogue, with every U+2068 and U+2069 removed.
    [[nodiscard]] std::string label() const;
    // A notice with `id` naming this change: the message as the reference argument
    // "description" followed by the arguments as text arguments, in order; without a
    // message, the text argument "description" holding `label()`.
    [[nodiscard]] lib_log::notice::Notice notice(lib_i18n::MessageId id) const;

    bool operator==(const CommandDescription&) const = default;
};

// The English text context `label` uses: the built-in catalogue for "en-GB", made on
// first use (safe from several threads at once) and kept for the life of the process.
const lib_i18n::UiContext& english_context();

// The debug form, fields in declaration order: CommandDescription { action: "",
// object: "", message: Some("history-…"), arguments: [("name", "S1")] }.
std::string debug_text(const CommandDescription& description);

}  // namespace lib_model::commands

template <>
struct fmt::formatter<lib_model::commands::CommandDescription> {
    constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
    template <class FormatContext>
    auto format(const lib_model::commands::CommandDescription& description, FormatContext& ctx) const {
        return fmt::format_to(ctx.out(), "{}", lib_model::commands::debug_text(description));
    }
};
