#include "lib_model/commands/dictionary_refresh.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "lib_model/commands/signmsg_refresh.hpp"
#include "lib_model/debouncer/signmsg_regen.hpp"
#include "lib_model/model/model.hpp"

namespace lib_model::commands {

namespace {

using lib_model::model::sign_messages::DictionaryEditsStart;

// Whether the open batch journals edits: one is open, owes no whole refresh yet, and
// automatic updating is on. The caller holds the model lock.
bool journaling(const lib_model::model::Model& project, const UserSettings& user_settings) {
    if (!user_settings.auto_update_sign_msgs) return false;
    const auto batch = project.signmsg_batch.read();
    return batch->depth != 0 && !batch->refresh_needed;
}

// The journal's start, begun now (from the dictionary as it is) when none is; the
// caller holds the model lock and the journal's.
DictionaryEditsStart& journal_started(const lib_model::model::Model& project,
                                      std::optional<DictionaryEditsStart>& start) {
    if (!start) start = lib_model::model::sign_messages::dictionary_edits_start(project);
    return *start;
}

}  // namespace

bool note_dictionary_edit(const ModelHandle& model, const UserSettings& user_settings) {
    const auto project = model.read();
    if (!journaling(*project, user_settings)) return false;
    (void)journal_started(*project, *project->dictionary_edits->start.write());
    return true;
}

bool note_target_binding_edit(const ModelHandle& model, const UserSettings& user_settings, const PathPointId& point) {
    const auto project = model.read();
    if (!journaling(*project, user_settings)) return false;
    const auto found = project->pathpoint_by_id(point);
    // The edit fails and asks for nothing.
    if (!found) return false;
    const auto start = project->dictionary_edits->start.write();
    auto& bindings = journal_started(*project, *start).bindings;
    if (std::none_of(bindings.begin(), bindings.end(), [&](const auto& kept) { return kept.first == point; })) {
        bindings.emplace_back(point, (*found)->destination_id);
    }
    return true;
}

void owe_dictionary_edit_refreshes(const ModelHandle& model, const UserSettings& user_settings) {
    std::optional<DictionaryEditsStart> start;
    bool whole_owed = false;
    {
        const auto project = model.read();
        {
            const auto batch = project->signmsg_batch.read();
            if (batch->depth != 1) return;
            whole_owed = batch->refresh_needed;
        }
        start = std::exchange(*project->dictionary_edits->start.write(), std::nullopt);
    }
    // The whole refresh the batch owes covers the edits.
    if (!start || whole_owed) return;
    model.read()->dictionary_edits->to_reach.write()->push_back(std::move(*start));
    // Owed by the batch, whose close hands it to the job; the job adds the signs reached.
    sign_msgs_update_request_or_mark_dirty(model, user_settings,
                                           debouncer::SignMsgRegenRequest::from_signs_with_announcement({}, true, true));
}

std::optional<std::vector<SignKey>> take_dictionary_edit_reach(const ModelHandle& model) {
    const auto project = model.read();
    const std::vector<DictionaryEditsStart> starts = std::exchange(*project->dictionary_edits->to_reach.write(), {});
    std::vector<SignKey> reached;
    for (const DictionaryEditsStart& start : starts) {
        auto signs = lib_model::model::sign_messages::signs_reached_by_dictionary_edits(*project, start);
        if (!signs) return std::nullopt;
        reached.insert(reached.end(), signs->begin(), signs->end());
    }
    std::sort(reached.begin(), reached.end());
    reached.erase(std::unique(reached.begin(), reached.end()), reached.end());
    if (!reached.empty() && 2 * reached.size() >= project->signs.size()) return std::nullopt;
    return reached;
}

}  // namespace lib_model::commands
