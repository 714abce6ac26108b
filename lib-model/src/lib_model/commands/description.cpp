/*
 * Builds the texts of a change description: the label in a given language, the plain English
 * label, the notice and the debug form. label is label_for with the English context and the
 * isolation marks taken out. notice passes on the message id and its arguments instead of finished
 * text, and uses label only when there is no message.
 */
#include "lib_model/commands/description.hpp"

#include <string_view>

#include "lib_i18n/args.hpp"
#include "lib_i18n/catalogues.hpp"
#include "lib_i18n/context.hpp"
#include "lib_log/notice.hpp"
#include "lib_utils/debug_quoted.hpp"

namespace lib_model::commands {

using lib_utils::debug_quoted;

namespace {

// U+2068 FIRST STRONG ISOLATE and U+2069 POP DIRECTIONAL ISOLATE in UTF-8.
constexpr std::string_view kFirstStrongIsolate = "\xE2\x81\xA8";
constexpr std::string_view kPopDirectionalIsolate = "\xE2\x81\xA9";

std::string without_isolation_marks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::string_view rest = text.substr(i);
        if (rest.starts_with(kFirstStrongIsolate) || rest.starts_with(kPopDirectionalIsolate)) {
            // Both marks are three bytes long. Their first byte never occurs inside another UTF-8
            // character, so a match cannot cut one apart, and copying the rest byte by byte keeps
            // it whole.
            i += 3;
            continue;
        }
        out += text[i];
        ++i;
    }
    return out;
}

}  // namespace

const lib_i18n::UiContext& english_context() {
    static const lib_i18n::UiContext english = lib_i18n::Catalogues::bundled().ui("en-GB");
    return english;
}

std::string CommandDescription::label_for(const lib_i18n::UiContext& context) const {
    // Action "Move" and object "S1" give "Move S1"; with both empty the label is a single blank.
    if (!message) return std::string(action) + " " + object;
    lib_i18n::FluentArgs args;
    for (const auto& [name, value] : arguments) args.set(name, value);
    return context.text(*message, args);
}

std::string CommandDescription::label() const { return without_isolation_marks(label_for(english_context())); }

lib_log::Notice CommandDescription::notice(lib_i18n::MessageId id) const {
    lib_log::Notice notice{std::string(id.view())};
    // Without an id there is nothing to refer to, so the finished text itself becomes the
    // argument.
    if (!message) return std::move(notice).with_argument("description", label());
    notice = std::move(notice).with_message_argument("description", std::string(message->view()));
    for (const auto& [name, value] : arguments) notice = std::move(notice).with_argument(std::string(name), value);
    return notice;
}

std::string debug_text(const CommandDescription& d) {
    std::string text = fmt::format("CommandDescription {{ action: {}, object: {}, message: ",
                                   debug_quoted(d.action), debug_quoted(d.object));
    if (d.message) {
        text += fmt::format("Some({})", debug_quoted(d.message->view()));
    } else {
        text += "None";
    }
    text += ", arguments: [";
    for (std::size_t i = 0; i < d.arguments.size(); ++i) {
        if (i > 0) text += ", ";
        text += fmt::format("({}, {})", debug_quoted(d.arguments[i].first),
                            debug_quoted(d.arguments[i].second));
    }
    // Appended directly, not through fmt, so this brace is single while the opening one above had
    // to be doubled.
    text += "] }";
    return text;
}

}  // namespace lib_model::commands
