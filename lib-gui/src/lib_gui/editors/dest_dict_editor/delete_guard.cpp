/*
 * Decides whether a delete can run at once or must first be confirmed, and runs the confirmation
 * dialog. A request collects the impact of the chosen nodes and yields either a command, when no
 * binding or manual message is touched, or a guard state that holds the impact to show. While the
 * guard is set, the dialog draws it each frame; on confirmation the impact is collected again from
 * the current model, and the command is built only if nothing beyond the shown bindings and
 * messages would be touched. Otherwise the guard is replaced and shown again.
 */
#include "lib_gui/editors/dest_dict_editor/delete_guard.hpp"

#include <imgui.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <utility>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/modal.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_gui::editors::dest_dict_editor {

namespace {

using dictionary_edits::ManualMessageAttachmentImpact;
using dictionary_edits::TargetBindingImpact;
using lib_model::messenger::Msg;

// Keeps the map entries whose key satisfies `keep`; the mapped values are not looked at.
template <class Map, class Keep>
void keep_entries(Map& map, Keep keep) {
    std::erase_if(map, [&](const auto& entry) { return !keep(entry.first); });
}

// Whether every binding and attachment of `now` was among those of `shown`. Both flat
// lists come sorted (bindings by destination, then point; attachments by message key),
// so one merge walk over each pair answers it.
bool touches_nothing_more(const DestinationSelectionImpact& now, const DestinationSelectionImpact& shown) {
    // Ties only the identifying fields, in the order the list is sorted by. `std::includes` needs
    // its comparison to agree with that order, so the two must change together.
    const auto binding_key = [](const TargetBindingImpact& b) { return std::tie(b.destination_id, b.target_point_id); };
    const std::vector<TargetBindingImpact> shown_bindings = shown.flat_target_bindings();
    const std::vector<TargetBindingImpact> now_bindings = now.flat_target_bindings();
    // Asks whether `now` is a subset: shown {A, B} against now {A} passes, against now {A, C}
    // fails. Bindings that have vanished since are therefore no reason to ask again.
    if (!std::includes(shown_bindings.begin(), shown_bindings.end(), now_bindings.begin(), now_bindings.end(),
                       [&](const auto& a, const auto& b) { return binding_key(a) < binding_key(b); })) {
        return false;
    }
    // Compares message keys alone, so a message that kept its key counts as already shown whatever
    // else in it changed.
    const auto message_less = [](const ManualMessageAttachmentImpact& a, const ManualMessageAttachmentImpact& b) {
        return a.message_key.as_u128() < b.message_key.as_u128();
    };
    const std::vector<ManualMessageAttachmentImpact> shown_messages = shown.flat_manual_attachments();
    const std::vector<ManualMessageAttachmentImpact> now_messages = now.flat_manual_attachments();
    return std::includes(shown_messages.begin(), shown_messages.end(), now_messages.begin(), now_messages.end(),
                         message_less);
}

}  // namespace

// Map entries with an empty list do not count: a node may be present as a key and still have
// nothing bound or attached. Memberships and hierarchy rows alone never call for the dialog.
bool impact_needs_guard(const DestinationSelectionImpact& impact) {
    const auto non_empty = [](const auto& entry) { return !entry.second.empty(); };
    return std::any_of(impact.target_bindings.begin(), impact.target_bindings.end(), non_empty) ||
           std::any_of(impact.manual_attachments.begin(), impact.manual_attachments.end(), non_empty);
}

// Narrows a collected impact to what the scope deletes, so that the guard's counts, the check for
// changes and the command all work from the same reduced set. `All` returns it untouched.
DestinationSelectionImpact trim_group_delete_impact(DestinationSelectionImpact impact, GroupDeleteScope scope) {
    using Ref = dictionary_edits::DestinationNodeRef;
    switch (scope) {
        case GroupDeleteScope::GroupOnly:
            impact.destination_ids.clear();
            impact.destination_snapshots.clear();
            impact.target_bindings.clear();
            keep_entries(impact.manual_attachments, [](const Ref& node) { return node.is<Ref::Group>(); });
            // `contains_group` is asked about the impact itself, so the group ids must still be in
            // place here. Memberships of other groups are dropped.
            std::erase_if(impact.memberships, [&](const auto& row) { return !impact.contains_group(row.group_id); });
            // A hierarchy row stays when either end is a selected group: the row from an outside
            // parent to a selected group goes with it, as does one from a selected group to a
            // child.
            std::erase_if(impact.hierarchy_rows, [&](const auto& row) {
                const auto* to_group = row.to_ref.template get_if<Ref::Group>();
                return !impact.contains_group(row.from_group_id) && !(to_group && impact.contains_group(to_group->id));
            });
            break;
        case GroupDeleteScope::Destinations:
            // Only the group side is cleared. Target bindings stay, since they belong to the
            // destinations being deleted.
            impact.group_ids.clear();
            impact.group_snapshots.clear();
            keep_entries(impact.manual_attachments, [](const Ref& node) { return node.is<Ref::Destination>(); });
            std::erase_if(impact.memberships, [&](const auto& row) { return !impact.contains_destination(row.dest_id); });
            // Only the child end matters here, because the groups themselves remain: rows leading
            // to a selected destination stay, rows between groups are dropped.
            std::erase_if(impact.hierarchy_rows, [&](const auto& row) {
                const auto* to_destination = row.to_ref.template get_if<Ref::Destination>();
                return !(to_destination && impact.contains_destination(to_destination->id));
            });
            break;
        case GroupDeleteScope::All: break;
    }
    return impact;
}

const DestinationSelectionImpact& DestinationDeleteGuardState::impact() const {
    // The explicit return type keeps this a reference into the state. With a deduced type the
    // lambda would return a copy, and the reference handed out would dangle. It is valid as long
    // as the state is.
    return std::visit([](const auto& k) -> const DestinationSelectionImpact& { return k.impact; }, kind);
}

lib_i18n::MessageId delete_guard_title_id(const DestinationDeleteGuardState& state) {
    if (state.is<DestinationDeleteGuardState::Destinations>()) return "dictionary-delete-destinations";
    if (state.is<DestinationDeleteGuardState::Groups>()) return "dictionary-delete-groups";
    return "dictionary-delete-selection";
}

lib_i18n::MessageId delete_guard_action_id(const DestinationDeleteGuardState& state) {
    if (state.is<DestinationDeleteGuardState::Destinations>()) return "dictionary-delete-destinations-action";
    if (const auto* groups = state.get_if<DestinationDeleteGuardState::Groups>()) {
        switch (groups->scope) {
            case GroupDeleteScope::GroupOnly: return "dictionary-delete-groups-action";
            case GroupDeleteScope::Destinations: return "dictionary-delete-destinations-action";
            // `All` leaves the switch for the return below it.
            case GroupDeleteScope::All: break;
        }
        return "dictionary-delete-all-action";
    }
    return "dictionary-delete-selection-action";
}

std::vector<DeleteGuardLine> delete_guard_lines(const DestinationSelectionImpact& impact) {
    const auto attachments = impact.flat_manual_attachments();
    // Counts distinct signs: three messages on two signs give a "count" of 3 and "faces" of 2.
    std::set<lib_model::SignKey> signs;
    for (const ManualMessageAttachmentImpact& m : attachments) signs.insert(m.sign_key);
    // The four lines come in a fixed order and are present even when their count is zero.
    return {
        {"dictionary-delete-destinations-affected", {{"count", impact.destination_ids.size()}}},
        {"dictionary-delete-groups-affected", {{"count", impact.group_ids.size()}}},
        {"dictionary-delete-targets-affected", {{"count", impact.flat_target_bindings().size()}}},
        {"dictionary-delete-manual-affected", {{"count", attachments.size()}, {"faces", signs.size()}}},
    };
}

// The kind of state picks the command builder, while the impact is passed separately so that a
// confirmation can supply the one it has just collected instead of the one shown. The result may
// be none.
std::optional<dictionary_edits::ModelCmd> build_guarded_delete(const DestinationDeleteGuardState& state,
                                                               const DestinationSelectionImpact& impact) {
    if (state.is<DestinationDeleteGuardState::Destinations>()) {
        return dictionary_edits::build_delete_destinations_cmd(impact);
    }
    if (const auto* groups = state.get_if<DestinationDeleteGuardState::Groups>()) {
        return dictionary_edits::build_delete_groups_cmd(impact, groups->scope);
    }
    return dictionary_edits::build_delete_mixed_selection_cmd(impact);
}

namespace {

// The common end of the three request functions. It sets either the guard or the command with its
// executed impact; an empty selection, or a builder that returns none, leaves all of them unset.
DeleteRequestOutcome request(DestinationDeleteGuardState state) {
    DeleteRequestOutcome outcome;
    const DestinationSelectionImpact& impact = state.impact();
    if (impact.destination_ids.empty() && impact.group_ids.empty()) return outcome;
    if (impact_needs_guard(impact)) {
        // `impact` refers into `state`, so it must not be used after this move; hence the
        // immediate return.
        outcome.guard = std::move(state);
        return outcome;
    }
    outcome.command = build_guarded_delete(state, impact);
    if (outcome.command) outcome.executed = impact;
    return outcome;
}

}  // namespace

DeleteRequestOutcome request_delete_destinations(const lib_model::model::Model& model,
                                                 std::span<const dictionary_edits::DestinationId> ids) {
    return request({DestinationDeleteGuardState::Destinations{
        dictionary_edits::collect_destination_selection_impact(model, ids, {}, false)}});
}

DeleteRequestOutcome request_delete_groups(const lib_model::model::Model& model,
                                           std::span<const dictionary_edits::DestinationGroupId> ids,
                                           GroupDeleteScope scope) {
    auto impact =
        dictionary_edits::collect_destination_selection_impact(model, {}, ids, scope != GroupDeleteScope::GroupOnly);
    // Trimmed before the guard check, so bindings and messages outside the scope cannot bring up
    // the dialog.
    return request({DestinationDeleteGuardState::Groups{trim_group_delete_impact(std::move(impact), scope), scope}});
}

DeleteRequestOutcome request_delete_mixed(const lib_model::model::Model& model,
                                          std::span<const dictionary_edits::DestinationId> destination_ids,
                                          std::span<const dictionary_edits::DestinationGroupId> group_ids) {
    return request({DestinationDeleteGuardState::Mixed{
        dictionary_edits::collect_destination_selection_impact(model, destination_ids, group_ids, true)}});
}

DeleteGuardConfirmation confirm_delete_guard(const lib_model::model::Model& model,
                                             const DestinationDeleteGuardState& state) {
    const DestinationSelectionImpact& shown = state.impact();
    // Starts from the ids that were shown, not from those first requested, so the command acts on
    // the nodes the user confirmed.
    DestinationSelectionImpact now =
        dictionary_edits::collect_destination_selection_impact(model, shown.destination_ids, shown.group_ids, false);
    if (const auto* groups = state.get_if<DestinationDeleteGuardState::Groups>()) {
        // The same trim as at the request. Without it, entries left out of `shown` could appear in
        // `now` and be taken for new ones.
        now = trim_group_delete_impact(std::move(now), groups->scope);
    }
    DeleteGuardConfirmation confirmation;
    if (!touches_nothing_more(now, shown)) {
        // The copy keeps the kind and scope, and thus the title and button, and only the impact is
        // replaced.
        DestinationDeleteGuardState again = state;
        std::visit([&](auto& k) { k.impact = std::move(now); }, again.kind);
        confirmation.show_again = std::move(again);
        return confirmation;
    }
    confirmation.command = build_guarded_delete(state, now);
    if (confirmation.command) confirmation.executed = std::move(now);
    return confirmation;
}

// Returns the deleted impact only in the frame where the confirmation produced a command, and none
// in all other frames. It also owns the closing of the dialog, by resetting `guard`.
std::optional<DestinationSelectionImpact> show_delete_guard_dialog(
    Context& ctx, std::string_view modal_id, std::optional<DestinationDeleteGuardState>& guard,
    const lib_utils::Shared<lib_model::model::Model>& model, const lib_model::messenger::Messenger& messenger) {
    if (!guard) return std::nullopt;
    // A copy, since `guard` is overwritten below.
    const DestinationDeleteGuardState state = *guard;
    bool confirmed = false;
    bool cancelled = false;
    lib_gui::Modal dialog(ctx, modal_id);
    const auto outcome = dialog.with_width(std::clamp(lib_gui::width(560.0f), 180.0f, 560.0f)).show([&] {
        lib_gui::header(ctx, i18n::text(ctx, delete_guard_title_id(state)));
        lib_gui::scroll_body(ctx, {true, true}, [&] {
            for (const DeleteGuardLine& line : delete_guard_lines(state.impact())) {
                const std::string text = i18n::text(ctx, line.id, line.args);
                ImGui::TextUnformatted(text.data(), text.data() + text.size());
            }
        });
        lib_gui::footer(ctx);
        if (ImGui::Button(i18n::text(ctx, delete_guard_action_id(state)).c_str())) confirmed = true;
        const std::string cancel = i18n::text(ctx, "common-cancel");
        const float cancel_width = ImGui::CalcTextSize(cancel.c_str()).x + 2.0f * ImGui::GetStyle().FramePadding.x;
        // Puts Cancel at the right edge, but never left of the current cursor: a right edge of 540
        // and a width of 70 give 470.
        ImGui::SameLine(std::max(ImGui::GetCursorPosX(), ImGui::GetContentRegionMax().x - cancel_width));
        if (ImGui::Button(cancel.c_str())) cancelled = true;
    });
    if (confirmed) {
        DeleteGuardConfirmation confirmation;
        {
            // The read access ends with this block, before the command goes to the dispatcher.
            auto read = model.read();
            confirmation = confirm_delete_guard(*read, state);
        }
        // An empty `show_again` clears the guard and so ends the dialog; a filled one keeps it up
        // with the new counts.
        guard = std::move(confirmation.show_again);
        if (confirmation.command) {
            messenger.notify_dispatcher(Msg{Msg::ExecuteModelCommand{std::move(*confirmation.command)}});
        }
        return std::move(confirmation.executed);
    }
    if (cancelled || outcome.should_close) guard.reset();
    return std::nullopt;
}

}  // namespace lib_gui::editors::dest_dict_editor
