// The editor's delete requests, its unbind, detach and grouping actions, the selection
// repair after a delete, and the delete guard's frame step. The model is read under its
// lock only while an impact is collected; commands go out over the editor's messenger.
#include <utility>

#include "lib_gui/editors/dest_dict_editor/delete_guard.hpp"
#include "lib_gui/editors/dest_dict_editor/editor.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/commands/dictionary_edits/binding.hpp"
#include "lib_model/commands/dictionary_edits/detach.hpp"
#include "lib_model/commands/dictionary_edits/membership.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_gui::editors::dest_dict_editor {

namespace {

using lib_model::messenger::Msg;

// Repairs the selection from `impact` before the command goes out, so deleted ids leave the
// selection without waiting for the model to change. Without a command both steps are skipped and
// the selection stays as it was.
void send_delete_command(DestinationDictionaryEditor& editor, std::optional<dictionary_edits::ModelCmd> command,
                         const dictionary_edits::DestinationSelectionImpact& impact) {
    if (!command) return;
    editor.apply_post_delete_selection(impact);
    editor.messenger.notify_dispatcher(Msg{Msg::ExecuteModelCommand{std::move(*command)}});
}

// For actions that keep their destinations and groups in place, so unlike `send_delete_command` no
// selection repair is needed. An empty command means there was nothing to do, and nothing is sent.
void send_if_any(DestinationDictionaryEditor& editor, std::optional<dictionary_edits::ModelCmd> command) {
    if (command) editor.messenger.notify_dispatcher(Msg{Msg::ExecuteModelCommand{std::move(*command)}});
}

// A request's outcome: the guard waits, or the delete runs at once.
void follow_delete_request(DestinationDictionaryEditor& editor, DeleteRequestOutcome outcome) {
    // A guard takes precedence over a command: it is parked in the state, where
    // `show_delete_guard_dialog` finds it, and neither the model nor the selection changes until
    // the user confirms. A later request that also needs a guard replaces the pending one.
    if (outcome.guard) {
        editor.state.delete_guard = std::move(outcome.guard);
        return;
    }
    // Both parts must be present, because the selection repair needs the impact that belongs to
    // the command. They are separate members, so moving the command out leaves `executed` intact
    // for the call.
    if (outcome.command && outcome.executed) send_delete_command(editor, std::move(outcome.command), *outcome.executed);
}

// Collects what the groups touch and cuts it to `scope`. Member destinations are collected only
// when the scope is not `GroupOnly`. The result is returned by value and the lock ends with the
// function, so callers build and send their commands without holding it.
dictionary_edits::DestinationSelectionImpact group_impact(const DestinationDictionaryEditor& editor,
                                                          std::span<const DestinationGroupId> ids,
                                                          GroupDeleteScope scope) {
    auto guard = editor.model.read();
    return trim_group_delete_impact(
        dictionary_edits::collect_destination_selection_impact(*guard, {}, ids, scope != GroupDeleteScope::GroupOnly),
        scope);
}

dictionary_edits::DestinationSelectionImpact destination_impact(const DestinationDictionaryEditor& editor,
                                                                std::span<const DestinationId> ids) {
    auto guard = editor.model.read();
    return dictionary_edits::collect_destination_selection_impact(*guard, ids, {}, false);
}

}  // namespace

void DestinationDictionaryEditor::request_delete_destinations(std::vector<DestinationId> ids) {
    DeleteRequestOutcome outcome;
    {
        // The inner scope releases the read lock before the outcome is followed, since that step
        // may send a command. The qualified name below is needed because this member function
        // hides the free function of the same name.
        auto guard = model.read();
        outcome = dest_dict_editor::request_delete_destinations(*guard, ids);
    }
    follow_delete_request(*this, std::move(outcome));
}

void DestinationDictionaryEditor::request_delete_groups(std::vector<DestinationGroupId> ids, GroupDeleteScope scope) {
    DeleteRequestOutcome outcome;
    {
        auto guard = model.read();
        outcome = dest_dict_editor::request_delete_groups(*guard, ids, scope);
    }
    follow_delete_request(*this, std::move(outcome));
}

void DestinationDictionaryEditor::request_delete_selected_mixed() {
    const std::vector<DestinationId> destinations(state.destination_selection.begin(),
                                                  state.destination_selection.end());
    // Groups and destinations come from two separate selections; both are copied before the lock
    // is taken, so the request works on fixed lists.
    const std::vector<DestinationGroupId> groups = state.selected_group_ids();
    DeleteRequestOutcome outcome;
    {
        auto guard = model.read();
        outcome = request_delete_mixed(*guard, destinations, groups);
    }
    follow_delete_request(*this, std::move(outcome));
}

void DestinationDictionaryEditor::request_delete_selected_groups() {
    // With `GroupOnly` the selected groups go but their member destinations stay in the
    // dictionary.
    request_delete_groups(state.selected_group_ids(), GroupDeleteScope::GroupOnly);
}

void DestinationDictionaryEditor::request_delete_selected_destinations() {
    request_delete_destinations({state.destination_selection.begin(), state.destination_selection.end()});
}

void DestinationDictionaryEditor::execute_unbind_for_destinations(std::vector<DestinationId> ids) {
    send_if_any(*this, dictionary_edits::build_unbind_destinations_cmd(destination_impact(*this, ids)));
}

void DestinationDictionaryEditor::execute_unbind_for_groups(std::vector<DestinationGroupId> ids) {
    // The `Destinations` scope makes the impact include the groups' members, whose bindings are
    // the ones to remove; the groups themselves are kept.
    send_if_any(*this, dictionary_edits::build_unbind_destinations_cmd(
                           group_impact(*this, ids, GroupDeleteScope::Destinations)));
}

void DestinationDictionaryEditor::execute_detach_for_destinations(std::vector<DestinationId> ids) {
    send_if_any(*this, dictionary_edits::build_detach_manual_messages_cmd(destination_impact(*this, ids),
                                                                          GroupDeleteScope::Destinations));
}

void DestinationDictionaryEditor::execute_detach_for_groups(std::vector<DestinationGroupId> ids,
                                                            GroupDeleteScope scope) {
    // The same scope cuts the impact and steers the command builder; passing different ones would
    // let the two disagree about which messages are meant.
    send_if_any(*this, dictionary_edits::build_detach_manual_messages_cmd(group_impact(*this, ids, scope), scope));
}

void DestinationDictionaryEditor::execute_create_group_for_destinations(std::vector<DestinationId> ids) {
    // Optional only so that it can be declared outside the lock's scope; it is assigned
    // unconditionally below, which is why it is dereferenced without a check.
    std::optional<dictionary_edits::GroupCreationOutcome> outcome;
    {
        auto guard = model.read();
        outcome = dictionary_edits::build_create_group_from_destination_selection_cmd(*guard, ids);
    }
    std::visit(lib_utils::overloaded{
                   [&](dictionary_edits::GroupCreationOutcome::Created& created) {
                       // The creating command is sent before the selection message, because that
                       // message names a group the model does not hold until the command has run.
                       messenger.notify_dispatcher(Msg{Msg::ExecuteModelCommand{std::move(created.command)}});
                       messenger.notify_dispatcher(Msg{Msg::SelectDestinationNodeInDictionary{
                           DestinationNodeRef::group(created.group)}});
                   },
                   [&](dictionary_edits::GroupCreationOutcome::Exists& exists) {
                       // No command is sent here: the user gets the notice, and the group that
                       // already exists is selected instead of a duplicate being created.
                       exists.notice.emit(lib_utils::log::Level::Info);
                       messenger.notify_dispatcher(Msg{Msg::SelectDestinationNodeInDictionary{
                           DestinationNodeRef::group(exists.group)}});
                   },
                   [](dictionary_edits::GroupCreationOutcome::Nothing&) {},
               },
               outcome->kind);
}

// Removes just the ids in `impact` and leaves the rest of the selection alone; erasing an id that
// was not selected does nothing. The group tree never ends up without a selection: if the last
// entry goes, the root is selected and the anchor row, which may point at a vanished row, is
// dropped.
void DestinationDictionaryEditor::apply_post_delete_selection(
    const dictionary_edits::DestinationSelectionImpact& impact) {
    for (const auto& id : impact.destination_ids) state.destination_selection.erase(id);
    for (const auto& id : impact.group_ids) state.group_tree_selection.erase(GroupTreeSelection::group(id));
    if (state.group_tree_selection.empty()) {
        state.group_tree_selection.insert(GroupTreeSelection::root());
        state.group_anchor_row.reset();
    }
}

void DestinationDictionaryEditor::show_delete_guard_dialog(Context& ctx) {
    if (!state.delete_guard) return;
    const Id id = widget_id("destination_delete_guard_modal");
    const std::string modal_id = "destination_delete_guard_modal_" + std::to_string(id.value);
    // The dialog sends the delete itself, so only the selection repair is left to do here. An
    // empty result covers a guard still waiting, cancelled or shown again, and the selection then
    // stays untouched.
    if (auto executed = dest_dict_editor::show_delete_guard_dialog(ctx, modal_id, state.delete_guard, model, messenger)) {
        apply_post_delete_selection(*executed);
    }
}

}  // namespace lib_gui::editors::dest_dict_editor
