#include "lib_model/commands/description.hpp"

#include "lib_utils/stored.hpp"

namespace lib_model::commands {

namespace stored = lib_utils::stored;

std::string debug_text(const CommandDescription& d) {
    std::string text = fmt::format("CommandDescription {{ action: {}, object: {}, message: ",
                                   stored::debug_quoted(d.action), stored::debug_quoted(d.object));
    if (d.message) {
        text += fmt::format("Some({})", stored::debug_quoted(d.message->view()));
    } else {
        text += "None";
    }
    text += ", arguments: [";
    for (std::size_t i = 0; i < d.arguments.size(); ++i) {
        if (i > 0) text += ", ";
        text += fmt::format("({}, {})", stored::debug_quoted(d.arguments[i].first),
                            stored::debug_quoted(d.arguments[i].second));
    }
    text += "] }";
    return text;
}

}  // namespace lib_model::commands
