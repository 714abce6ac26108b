/*
 * Goes through the model's sign messages, takes from each the node it refers to and its sign,
 * keeps the signs whose node equals the given one, and returns them sorted by formatted text with
 * repeats dropped.
 */
#include "lib_gui/editors/dest_dict_editor/sign_pulses.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "lib_model/model/model.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_gui::editors::dest_dict_editor {

std::vector<lib_model::SignKey> pulse_sign_keys_for_destination_ref(
    const lib_model::model::Model& model, const lib_model::dest_dict::model::DestinationNodeRef& node) {
    using namespace lib_model::sign_msg;
    std::vector<std::pair<std::string, lib_model::SignKey>> found;
    for (const auto& [key, message] : model.sign_messages) {
        // The lambdas must all return one pair type, so the identification case gives an empty
        // optional, which the test below turns away.
        const auto shown = std::visit(
            lib_utils::overloaded{
                [](const SignMsgDirAuto& m) { return std::pair{m.destination_display_ref, m.sfk.sign}; },
                [](const SignMsgNavAuto& m) { return std::pair{m.destination_display_ref, m.sfk.sign}; },
                [](const SignMsgManual& m) { return std::pair{m.source, m.sfk.sign}; },
                [](const SignMsgIdAuto& m) {
                    return std::pair{std::optional<lib_model::dest_dict::model::DestinationNodeRef>(), m.sfk.sign};
                },
            },
            message.kind);
        if (shown.first && *shown.first == node) found.emplace_back(fmt::format("{}", shown.second), shown.second);
    }
    std::ranges::sort(found, [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<lib_model::SignKey> keys;
    for (const auto& [text, key] : found) {
        // After the sort, repeats of a sign with several matching messages stand together, so a
        // comparison with the last kept key is enough.
        if (keys.empty() || keys.back() != key) keys.push_back(key);
    }
    return keys;
}

}  // namespace lib_gui::editors::dest_dict_editor
