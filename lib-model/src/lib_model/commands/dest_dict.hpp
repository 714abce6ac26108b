#pragma once
// The destination dictionary's undoable commands: `DestinationCmd` (destinations),
// `DestinationGroupCmd` (groups), `DestinationMembershipCmd` (membership rows) and
// `DestinationHierarchyOverrideCmd` (hierarchy override rows). Each does one thing; the
// larger edits of the dictionary editor combine them (and other commands) in multi
// commands, where they are the items `Destination`, `DestinationGroup`,
// `DestinationMembership` and `DestinationHierarchyOverride`.
//
// Plain values, copied deeply (the records sit in boxes so that a batch of many small
// row commands stays small), with their debug forms (the variant name, then its
// fields in parentheses, in order) and their execution (lib_model/commands/undoable.hpp),
// declared at the end of this file:
//
// - Create stores a copy of the record (a nil id becomes a new random one); its inverse
//   removes the record under the id it got. Remove takes the record with the id out
//   ("destination {id} not found" when there is none) and its inverse puts back exactly
//   what was stored. Update stores the new record under an id that must be present
//   (same error); its inverse stores the previous record the command carries.
// - Add appends a row unless an equal row is listed; its inverse removes it. Remove takes
//   away every equal row ("membership {row} not found", "hierarchy override {row} not
//   found" when there is none); its inverse puts the rows back where they stood.
// - A Create whose id is already stored, and an Add of a row already listed, change
//   nothing and succeed; their inverse (and its redo) does nothing, so undo never takes
//   away a record or row that was there before.
// - Removing a record leaves the rows, bindings and messages that name it alone;
//   composite edits remove those with their own commands.
//
// Each execution first notes the edit for the open sign-message batch
// (`note_dictionary_edit`, lib_model/commands/dictionary_refresh.hpp: the batch then owes
// a refresh of the signs its dictionary edits reach), takes the model write lock only
// around its own change, then (also when nothing changed) asks for a sign-message refresh
// and announces the change (`refresh_for_destination_dictionary_change`, then
// `notify_destination_dictionary_changed`): inside an open sign-message batch both
// announcements are owed to the batch's end. A failure changes, marks and announces
// nothing. Descriptions: "history-create-named-destination" with the argument `name`
// (the record's main message), or "history-create-destination" when it has none; the
// same for delete and update and for groups; the rows' commands
// "history-update-destination-group-membership" and
// "history-update-destination-hierarchy-override".

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <fmt/core.h>

#include "lib_model/commands/undoable.hpp"
#include "lib_model/dest_dict/destination.hpp"
#include "lib_model/dest_dict/dictionary.hpp"
#include "lib_model/keys.hpp"
#include "lib_utils/box.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_model::dest_dict::commands {

using lib_model::commands::ExecuteResult;
using lib_model::commands::ModelHandle;
using lib_model::commands::UserSettings;
using model::Destination;
using model::DestinationGroup;
using model::DestinationGroupMembership;
using model::DestinationHierarchyRow;

struct DestinationCmd {
    // The record to add (its id may be nil: a new one is given).
    struct Create {
        static constexpr std::string_view kName = "Create";
        lib_utils::Box<Destination> destination;
        bool operator==(const Create&) const = default;
    };
    // The id to remove, and a copy of the record taken when the command was built (it
    // only names the change).
    struct Remove {
        static constexpr std::string_view kName = "Remove";
        DestinationId id;
        lib_utils::Box<Destination> destination;
        bool operator==(const Remove&) const = default;
    };
    struct Update {
        static constexpr std::string_view kName = "Update";
        DestinationId id;
        lib_utils::Box<Destination> before;
        lib_utils::Box<Destination> after;
        bool operator==(const Update&) const = default;
    };

    using Kind = std::variant<Create, Remove, Update>;
    Kind kind;
    OVX_VARIANT_HOLDER(kind)
    bool operator==(const DestinationCmd&) const = default;
};

struct DestinationGroupCmd {
    struct Create {
        static constexpr std::string_view kName = "Create";
        lib_utils::Box<DestinationGroup> group;
        bool operator==(const Create&) const = default;
    };
    struct Remove {
        static constexpr std::string_view kName = "Remove";
        DestinationGroupId id;
        lib_utils::Box<DestinationGroup> group;
        bool operator==(const Remove&) const = default;
    };
    struct Update {
        static constexpr std::string_view kName = "Update";
        DestinationGroupId id;
        lib_utils::Box<DestinationGroup> before;
        lib_utils::Box<DestinationGroup> after;
        bool operator==(const Update&) const = default;
    };

    using Kind = std::variant<Create, Remove, Update>;
    Kind kind;
    OVX_VARIANT_HOLDER(kind)
    bool operator==(const DestinationGroupCmd&) const = default;
};

struct DestinationMembershipCmd {
    struct Add {
        static constexpr std::string_view kName = "Add";
        DestinationGroupMembership row;
        bool operator==(const Add&) const = default;
    };
    struct Remove {
        static constexpr std::string_view kName = "Remove";
        DestinationGroupMembership row;
        bool operator==(const Remove&) const = default;
    };

    using Kind = std::variant<Add, Remove>;
    Kind kind;
    OVX_VARIANT_HOLDER(kind)
    bool operator==(const DestinationMembershipCmd&) const = default;
};

struct DestinationHierarchyOverrideCmd {
    struct Add {
        static constexpr std::string_view kName = "Add";
        DestinationHierarchyRow row;
        bool operator==(const Add&) const = default;
    };
    struct Remove {
        static constexpr std::string_view kName = "Remove";
        DestinationHierarchyRow row;
        bool operator==(const Remove&) const = default;
    };

    using Kind = std::variant<Add, Remove>;
    Kind kind;
    OVX_VARIANT_HOLDER(kind)
    bool operator==(const DestinationHierarchyOverrideCmd&) const = default;
};

// "Update(DestinationId(…), Destination { … }, Destination { … })", "Add(DestinationGroupMembership { … })".
std::string debug_text(const DestinationCmd& command);
std::string debug_text(const DestinationGroupCmd& command);
std::string debug_text(const DestinationMembershipCmd& command);
std::string debug_text(const DestinationHierarchyOverrideCmd& command);

// The record when present, otherwise an error whose text is `message`.
template <class Record>
[[nodiscard]] lib_utils::Result<Record> required(std::optional<Record> record, std::string_view message) {
    if (!record) return lib_utils::fail("{}", message);
    return std::move(*record);
}

// The announcement step every dictionary change makes, each step under its own short
// hold of the model read lock: unless the open batch journaled the edit (`journaled`,
// what `note_dictionary_edit` answered before it: the batch owes the signs it reaches),
// marks the sign messages as needing a refresh (whether or not a batch is open), then
// owes `SignMsgTextSourceUpdated` to the open sign-message batch, or announces it at once
// when none is open.
void refresh_for_destination_dictionary_change(const ModelHandle& model, bool journaled);

// The four as commands (see the banner); none changes the measurement units.
[[nodiscard]] ExecuteResult execute(const DestinationCmd& command, ModelHandle model, const UserSettings& user_settings);
[[nodiscard]] ExecuteResult execute(const DestinationGroupCmd& command, ModelHandle model,
                                    const UserSettings& user_settings);
[[nodiscard]] ExecuteResult execute(const DestinationMembershipCmd& command, ModelHandle model,
                                    const UserSettings& user_settings);
[[nodiscard]] ExecuteResult execute(const DestinationHierarchyOverrideCmd& command, ModelHandle model,
                                    const UserSettings& user_settings);
[[nodiscard]] bool changes_measurement_units(const DestinationCmd& command, const lib_model::model::Model& model);
[[nodiscard]] bool changes_measurement_units(const DestinationGroupCmd& command, const lib_model::model::Model& model);
[[nodiscard]] bool changes_measurement_units(const DestinationMembershipCmd& command,
                                             const lib_model::model::Model& model);
[[nodiscard]] bool changes_measurement_units(const DestinationHierarchyOverrideCmd& command,
                                             const lib_model::model::Model& model);

}  // namespace lib_model::dest_dict::commands
