/*
 * Turns destination and group records, read beforehand by the caller, into dictionary batch
 * commands. Whole-record updates are sorted by id, get their id fixed and are dropped when nothing
 * differs, while membership changes are sorted and stripped of repeats. One-field edits copy the
 * current record, let a small callback change the copy and always give a command. Switching
 * records active or inactive makes an item for each record passed. No state is kept between calls,
 * and the commands hold copies of the records or take them over by move.
 */
#include "lib_model/commands/dictionary_edits/create_update.hpp"

#include <algorithm>
#include <string>
#include <tuple>

#include "lib_model/commands/dest_dict.hpp"
#include "lib_utils/text.hpp"

namespace lib_model::commands::dictionary_edits {

namespace ddc = lib_model::dest_dict::commands;
using lib_model::dest_dict::model::IntegerDraft;

namespace {

// An update carries both records whole, even when a single field differs, so `before` must be the
// complete record as it was read and not just the edited part.
CompositeItem destination_update(DestinationId id, Destination before, Destination after) {
    return CompositeItem{ddc::DestinationCmd{ddc::DestinationCmd::Update{id, std::move(before), std::move(after)}}};
}

CompositeItem group_update(DestinationGroupId id, DestinationGroup before, DestinationGroup after) {
    return CompositeItem{
        ddc::DestinationGroupCmd{ddc::DestinationGroupCmd::Update{id, std::move(before), std::move(after)}}};
}

// The number a number-mode draft holds; none for a blank draft or one that is no whole number.
std::optional<std::int64_t> integer_of(std::string_view trimmed) {
    // The parse result has two layers: the outer one tells whether the draft could be read, the
    // inner one whether it held a number at all. Both kinds of absence become none here, so the
    // caller can tell them apart only by the text.
    const IntegerDraft parsed = MessageAtom::parse_integer_draft(trimmed);
    return parsed ? *parsed : std::nullopt;
}

// Shared by destinations and groups, whose update structs have the same member names. It takes the
// vector by value because it reorders the updates and moves the records out of them.
template <class Update>
std::vector<CompositeItem> update_items(std::vector<Update> updates) {
    // Stable, so several updates with the same id keep the order they were given in; they are not
    // merged, and each that changes something gets its own item.
    std::stable_sort(updates.begin(), updates.end(), [](const Update& a, const Update& b) { return a.id < b.id; });
    std::vector<CompositeItem> items;
    items.reserve(updates.size());
    for (Update& update : updates) {
        // Done before the comparison so that an edited copy with a missing or different id neither
        // renames the record nor counts as a change. With update id A, `before` {A, weight 5} and
        // `after` {nil, weight 5}, `after` becomes {A, weight 5} and the update is skipped.
        update.after.id = update.id;
        if (update.before == update.after) continue;
        // Must be decided at compile time: the two item helpers take different record types, so
        // the branch for the other type would not compile in this instantiation.
        if constexpr (std::is_same_v<Update, DestinationBatchUpdate>) {
            items.push_back(destination_update(update.id, std::move(update.before), std::move(update.after)));
        } else {
            items.push_back(group_update(update.id, std::move(update.before), std::move(update.after)));
        }
    }
    return items;
}

// Writes the draft into the record's slot (main message or optional message).
template <class Record>
void set_message(Record& record, MessageSlot slot, std::string_view draft, MessageAtomMode mode) {
    // Works for both record types because they name their message fields alike. Only the chosen
    // slot is written, so the other two messages keep what the copied record held.
    switch (slot) {
        case MessageSlot::Msg:
            record.msg = message_atom_for_mode(mode, draft);
            return;
        case MessageSlot::Msg1:
            record.msg_1 = parse_optional_message_atom_for_mode(mode, draft);
            return;
        case MessageSlot::Msg2:
            record.msg_2 = parse_optional_message_atom_for_mode(mode, draft);
            return;
    }
}

// The one-item batch updating `current` into `change(copy)`.
template <class Change>
ModelCmd destination_edit(lib_i18n::MessageId label, DestinationId id, const Destination& current, Change&& change) {
    Destination after = current;
    // The callback runs here, before the function returns, so the lambdas below may capture their
    // parameters, a draft's string view among them, by reference.
    change(after);
    std::vector<CompositeItem> items;
    items.push_back(destination_update(id, current, std::move(after)));
    return dictionary_batch(label, std::move(items));
}

// Group counterpart of `destination_edit`, with the same copy, change and wrap steps. Neither
// compares the result with `current`, unlike `update_items`.
template <class Change>
ModelCmd group_edit(lib_i18n::MessageId label, DestinationGroupId id, const DestinationGroup& current,
                    Change&& change) {
    DestinationGroup after = current;
    change(after);
    std::vector<CompositeItem> items;
    items.push_back(group_update(id, current, std::move(after)));
    return dictionary_batch(label, std::move(items));
}

}  // namespace

// The reference points into this change's own variant, so it is valid only as long as the change
// lives and is not reassigned. With just two alternatives, whatever is not an Add is read as a
// Remove; a third kind would make the `std::get` throw.
const DestinationGroupMembership& DestinationGroupMembershipChange::membership() const {
    if (const auto* add = get_if<Add>()) return add->membership;
    return std::get<Remove>(kind).membership;
}

std::uint32_t clamp_weight(std::uint32_t weight) { return std::clamp<std::uint32_t>(weight, 1, 100); }

MessageAtom message_atom_for_mode(MessageAtomMode mode, std::string_view draft) {
    const std::string_view trimmed = lib_utils::text::trim_white_space(draft);
    MessageAtom atom;
    atom.mode = mode;
    // The trimmed view still points into the caller's draft, so the atom takes its own copy of the
    // text.
    atom.text = std::string(trimmed);
    // The text is kept beside the number: " 42 " in number mode gives text "42" and integer 42,
    // while "abc" keeps its text and has no integer. In other modes the integer is left at its
    // default.
    if (mode == MessageAtomMode::Integer) atom.integer = integer_of(trimmed);
    return atom;
}

std::optional<MessageAtom> parse_optional_message_atom_for_mode(MessageAtomMode mode, std::string_view draft) {
    // Tested on the trimmed draft, so a draft of spaces alone clears the message in each mode. In
    // number mode, unreadable text is not blank and still gives an atom, one without an integer.
    if (lib_utils::text::trim_white_space(draft).empty()) return std::nullopt;
    return message_atom_for_mode(mode, draft);
}

ModelCmd build_create_destination_cmd(Destination destination) {
    std::vector<CompositeItem> items;
    items.push_back(CompositeItem{ddc::DestinationCmd{ddc::DestinationCmd::Create{std::move(destination)}}});
    return dictionary_batch("history-create-destination", std::move(items));
}

std::vector<CompositeItem> destination_update_items(std::vector<DestinationBatchUpdate> updates) {
    return update_items(std::move(updates));
}

std::vector<CompositeItem> group_update_items(std::vector<DestinationGroupBatchUpdate> updates) {
    return update_items(std::move(updates));
}

std::vector<CompositeItem> group_membership_items(std::vector<DestinationGroupMembershipChange> changes) {
    const auto key = [](const DestinationGroupMembershipChange& c) {
        // The variant index follows the order of declaration in `Kind`, Add being 0 and Remove 1.
        // Swapping those alternatives would silently reverse the order of the items.
        return std::tuple(c.membership().group_id, c.membership().dest_id, c.kind.index());
    };
    std::stable_sort(changes.begin(), changes.end(),
                     [&](const auto& a, const auto& b) { return key(a) < key(b); });
    // `std::unique` compares neighbours only, which is why the sort has to come first. Add(g, d),
    // Remove(g, d), Add(g, d) sorts to Add, Add, Remove and leaves Add, Remove: opposite changes
    // to one membership do not cancel each other out.
    changes.erase(std::unique(changes.begin(), changes.end()), changes.end());
    std::vector<CompositeItem> items;
    items.reserve(changes.size());
    for (const DestinationGroupMembershipChange& change : changes) {
        if (change.is<DestinationGroupMembershipChange::Add>()) {
            items.push_back(CompositeItem{
                ddc::DestinationMembershipCmd{ddc::DestinationMembershipCmd::Add{change.membership()}}});
        } else {
            items.push_back(CompositeItem{
                ddc::DestinationMembershipCmd{ddc::DestinationMembershipCmd::Remove{change.membership()}}});
        }
    }
    return items;
}

std::optional<ModelCmd> build_update_destinations_cmd(std::vector<DestinationBatchUpdate> updates) {
    return dictionary_batch_unless_empty("history-update-destination-properties",
                                         destination_update_items(std::move(updates)));
}

std::optional<ModelCmd> build_update_groups_cmd(std::vector<DestinationGroupBatchUpdate> updates) {
    return dictionary_batch_unless_empty("history-update-destination-group-properties",
                                         group_update_items(std::move(updates)));
}

std::optional<ModelCmd> build_props_editor_apply_cmd(std::vector<DestinationBatchUpdate> destinations,
                                                     std::vector<DestinationGroupBatchUpdate> groups,
                                                     std::vector<DestinationGroupMembershipChange> changes) {
    // The three parts are joined as destinations, groups, memberships, each in its own sorted
    // order. As the batch runs from its last item to its first, the membership changes are applied
    // first and the destination updates last.
    std::vector<CompositeItem> items = destination_update_items(std::move(destinations));
    // The loop keeps the returned vector alive until it ends, so its items can be moved out
    // instead of copied.
    for (auto& item : group_update_items(std::move(groups))) items.push_back(std::move(item));
    for (auto& item : group_membership_items(std::move(changes))) items.push_back(std::move(item));
    return dictionary_batch_unless_empty("history-update-destination-dictionary", std::move(items));
}

ModelCmd update_destination_weight_cmd(DestinationId id, const Destination& current, std::uint32_t weight) {
    // The weight is clamped before the command is made, so an entry of 250 is already 100 in the
    // `after` record, and an entry of 0 is 1.
    return destination_edit("history-update-destination-weight", id, current,
                            [&](Destination& d) { d.weight = clamp_weight(weight); });
}

ModelCmd update_group_weight_cmd(DestinationGroupId id, const DestinationGroup& current, std::uint32_t weight) {
    return group_edit("history-update-destination-group-weight", id, current,
                      [&](DestinationGroup& g) { g.weight = clamp_weight(weight); });
}

ModelCmd update_destination_signing_distance_cmd(DestinationId id, const Destination& current,
                                                 std::optional<float> distance_m) {
    // The value is written through as it comes: passing none clears the distance and does not mean
    // leaving it unchanged.
    return destination_edit("history-update-destination-signing-distance", id, current,
                            [&](Destination& d) { d.signing_distance_m = distance_m; });
}

ModelCmd update_group_signing_distance_cmd(DestinationGroupId id, const DestinationGroup& current,
                                           std::optional<float> distance_m) {
    return group_edit("history-update-destination-group-signing-distance", id, current,
                      [&](DestinationGroup& g) { g.signing_distance_m = distance_m; });
}

ModelCmd update_group_expand_distance_cmd(DestinationGroupId id, const DestinationGroup& current,
                                          std::optional<float> distance_m) {
    // Separate from the signing distance: the rest of the group is copied over, so setting one of
    // the two leaves the other as it was.
    return group_edit("history-update-destination-group-expand-distance", id, current,
                      [&](DestinationGroup& g) { g.expand_distance_m = distance_m; });
}

ModelCmd update_group_ambiguity_override_cmd(DestinationGroupId id, const DestinationGroup& current,
                                             std::optional<AmbiguityOverride> choice) {
    // None is a choice of its own here, storing a group without an override.
    return group_edit("history-update-destination-group-ambiguity-override", id, current,
                      [&](DestinationGroup& g) { g.expand_on_ambiguity_override = choice; });
}

ModelCmd update_destination_message_atom_cmd(DestinationId id, const Destination& current, MessageSlot slot,
                                             std::string_view draft, MessageAtomMode mode) {
    // A draft of " 12 " for `Msg1` in number mode sets `msg_1` to text "12" with integer 12; a
    // blank draft for the same slot removes `msg_1`.
    return destination_edit("history-update-destination-message", id, current,
                            [&](Destination& d) { set_message(d, slot, draft, mode); });
}

ModelCmd update_group_message_atom_cmd(DestinationGroupId id, const DestinationGroup& current, MessageSlot slot,
                                       std::string_view draft, MessageAtomMode mode) {
    // Goes through the same `set_message` as the destination edit, so both kinds of record treat
    // trimming and blank drafts alike.
    return group_edit("history-update-destination-group-message", id, current,
                      [&](DestinationGroup& g) { set_message(g, slot, draft, mode); });
}

std::optional<ModelCmd> set_destinations_active_cmd(std::span<const std::pair<DestinationId, Destination>> destinations,
                                                    bool active) {
    std::vector<CompositeItem> items;
    items.reserve(destinations.size());
    // Records whose flag already has the wanted value are not skipped, so the result is none only
    // for an empty span, not when nothing would change.
    for (const auto& [id, record] : destinations) {
        Destination after = record;
        after.is_active = active;
        // `record` refers to the caller's data and is copied in as the old state; only the local
        // copy is moved.
        items.push_back(destination_update(id, record, std::move(after)));
    }
    return dictionary_batch_unless_empty(active ? lib_i18n::MessageId("history-activate-destinations")
                                                : lib_i18n::MessageId("history-deactivate-destinations"),
                                         std::move(items));
}

std::optional<ModelCmd> set_groups_active_cmd(std::span<const std::pair<DestinationGroupId, DestinationGroup>> groups,
                                              bool active) {
    std::vector<CompositeItem> items;
    items.reserve(groups.size());
    // As for destinations, a pair given twice gives two items, since nothing is sorted or merged
    // here.
    for (const auto& [id, record] : groups) {
        DestinationGroup after = record;
        after.is_active = active;
        items.push_back(group_update(id, record, std::move(after)));
    }
    return dictionary_batch_unless_empty(active ? lib_i18n::MessageId("history-activate-destination-groups")
                                                : lib_i18n::MessageId("history-deactivate-destination-groups"),
                                         std::move(items));
}

}  // namespace lib_model::commands::dictionary_edits
