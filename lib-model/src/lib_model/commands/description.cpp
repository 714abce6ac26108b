#include "lib_model/commands/description.hpp"

#include "lib_utils/debug_quoted.hpp"

namespace lib_model::commands {

using lib_utils::debug_quoted;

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
    text += "] }";
    return text;
}

}  // namespace lib_model::commands
