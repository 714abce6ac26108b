#pragma once
// The model's stored form for command round trips.

#include <string>
#include <utility>
#include <vector>

#include "json_text_helpers.hpp"
#include "lib_model/commands/undoable.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/model/serialization.hpp"

// The stored form without the automatic messages: those are made again, under fresh
// keys, whenever a sign comes (back) into being; everything else must match exactly.
inline std::string stored_without_automatic(const lib_model::commands::ModelHandle& handle) {
    auto project = handle.write();
    auto manual_only = project->sign_messages;
    std::vector<lib_model::SignMsgKey> automatic;
    for (const auto& [key, message] : manual_only) {
        if (message.is_automatic()) automatic.push_back(key);
    }
    for (const auto& key : automatic) (void)manual_only.remove(key);
    std::swap(project->sign_messages, manual_only);
    std::string text = json_text::write(*project);
    std::swap(project->sign_messages, manual_only);
    return text;
}
