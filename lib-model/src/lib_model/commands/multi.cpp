#include "lib_model/commands/multi.hpp"

#include "lib_utils/overloaded.hpp"

namespace lib_model::commands {

std::string debug_text(const CompositeItem& item) {
    return std::visit(lib_utils::overloaded{
                          [](const model::ModelCmd& c) { return fmt::format("Model({})", model::debug_text(c)); },
                      },
                      item.kind);
}

std::string debug_text(const MultiCmd& command) {
    std::string text = "MultiCmd { commands: [";
    for (std::size_t i = 0; i < command.commands.size(); ++i) {
        if (i > 0) text += ", ";
        text += debug_text(command.commands[i]);
    }
    text += "], description: ";
    text += command.description ? "Some(" + debug_text(*command.description) + ")" : std::string("None");
    text += " }";
    return text;
}

}  // namespace lib_model::commands
