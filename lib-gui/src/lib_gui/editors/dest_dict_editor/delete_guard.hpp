#pragma once
// The delete guard of the dictionary editor: a delete that would unbind target points
// or detach manual sign messages waits for the user's confirmation in a dialog that
// counts what it touches; any other delete runs at once.
//
// `trim_group_delete_impact` cuts a group delete's impact to its scope. The pending
// state keeps the impact shown. Confirming collects the impact again from the current
// model, limited to the destinations and groups shown (ids deleted meanwhile drop
// out): when that now touches bindings or messages the dialog did not show, the guard
// shows the new impact again instead of deleting; otherwise the delete command is
// built from the fresh impact, so a change made meanwhile can neither make it fail
// half-way nor remove what was not shown.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "lib_i18n/args.hpp"
#include "lib_i18n/message_id.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_model/commands/dictionary_edits/delete.hpp"
#include "lib_model/commands/dictionary_edits/group_delete_scope.hpp"
#include "lib_model/commands/dictionary_edits/impact.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/shared.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::editors::dest_dict_editor {

namespace dictionary_edits = lib_model::commands::dictionary_edits;
using dictionary_edits::DestinationSelectionImpact;
using dictionary_edits::GroupDeleteScope;

// Whether a delete of `impact` must ask first: it unbinds a target point or detaches
// a manual message.
[[nodiscard]] bool impact_needs_guard(const DestinationSelectionImpact& impact);

// The impact cut to what a group delete of `scope` covers: `GroupOnly` the groups with
// their rows and the messages naming them; `Destinations` the member destinations with
// their bindings, messages, memberships and the hierarchy rows pointing at them; `All`
// everything.
[[nodiscard]] DestinationSelectionImpact trim_group_delete_impact(DestinationSelectionImpact impact,
                                                                  GroupDeleteScope scope);

// A delete waiting for the user's answer.
struct DestinationDeleteGuardState {
    struct Destinations {
        DestinationSelectionImpact impact;
        bool operator==(const Destinations&) const = default;
    };
    struct Groups {
        DestinationSelectionImpact impact;  // trimmed
        GroupDeleteScope scope = GroupDeleteScope::GroupOnly;
        bool operator==(const Groups&) const = default;
    };
    struct Mixed {
        DestinationSelectionImpact impact;
        bool operator==(const Mixed&) const = default;
    };
    using Kind = std::variant<Destinations, Groups, Mixed>;
    Kind kind;

    OVX_VARIANT_HOLDER(kind)

    [[nodiscard]] const DestinationSelectionImpact& impact() const;
    bool operator==(const DestinationDeleteGuardState&) const = default;
};

// The dialog's title and action texts, and its four count lines.
[[nodiscard]] lib_i18n::MessageId delete_guard_title_id(const DestinationDeleteGuardState& state);
[[nodiscard]] lib_i18n::MessageId delete_guard_action_id(const DestinationDeleteGuardState& state);
struct DeleteGuardLine {
    lib_i18n::MessageId id;
    lib_i18n::FluentArgs args;
};
[[nodiscard]] std::vector<DeleteGuardLine> delete_guard_lines(const DestinationSelectionImpact& impact);

// The delete command of the state's kind for `impact` (none when nothing is left).
[[nodiscard]] std::optional<dictionary_edits::ModelCmd> build_guarded_delete(const DestinationDeleteGuardState& state,
                                                                             const DestinationSelectionImpact& impact);

// What a delete request comes to: a command to send at once (with the impact it
// deletes, for the selection repair), a guard to show first, or nothing at all.
struct DeleteRequestOutcome {
    std::optional<dictionary_edits::ModelCmd> command;
    std::optional<DestinationSelectionImpact> executed;
    std::optional<DestinationDeleteGuardState> guard;
};
// The requests of the editor's menus and Delete key; the caller holds the model read
// lock. Destinations alone; groups (with their members unless `GroupOnly`, cut to
// the scope); a mixed selection (selected groups' members included).
[[nodiscard]] DeleteRequestOutcome request_delete_destinations(const lib_model::model::Model& model,
                                                               std::span<const dictionary_edits::DestinationId> ids);
[[nodiscard]] DeleteRequestOutcome request_delete_groups(const lib_model::model::Model& model,
                                                         std::span<const dictionary_edits::DestinationGroupId> ids,
                                                         GroupDeleteScope scope);
[[nodiscard]] DeleteRequestOutcome request_delete_mixed(
    const lib_model::model::Model& model, std::span<const dictionary_edits::DestinationId> destination_ids,
    std::span<const dictionary_edits::DestinationGroupId> group_ids);

// What confirming the guard does.
struct DeleteGuardConfirmation {
    // The command to send, built from the impact collected again (`executed`).
    std::optional<dictionary_edits::ModelCmd> command;
    std::optional<DestinationSelectionImpact> executed;
    // The guard to show instead, when the model now touches more than was shown.
    std::optional<DestinationDeleteGuardState> show_again;
};
// The caller holds the model read lock.
[[nodiscard]] DeleteGuardConfirmation confirm_delete_guard(const lib_model::model::Model& model,
                                                           const DestinationDeleteGuardState& state);

// Draws the pending guard; on confirmation sends the delete through `messenger` and
// returns the impact deleted (for the selection repair). Cancel, Escape and a click on
// the backdrop drop the guard.
std::optional<DestinationSelectionImpact> show_delete_guard_dialog(
    Context& ctx, std::string_view modal_id, std::optional<DestinationDeleteGuardState>& guard,
    const lib_utils::Shared<lib_model::model::Model>& model, const lib_model::messenger::Messenger& messenger);

}  // namespace lib_gui::editors::dest_dict_editor
