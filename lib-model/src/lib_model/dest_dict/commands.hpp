#pragma once
// The destination dictionary's undoable commands: `DestinationCmd` (destinations),
// `DestinationGroupCmd` (groups), `DestinationMembershipCmd` (membership rows) and
// `DestinationHierarchyOverrideCmd` (hierarchy override rows). Each does one thing; the
// larger edits of the dictionary editor combine them (and other commands) in multi
// commands, where they are the items `Destination`, `DestinationGroup`,
// `DestinationMembership` and `DestinationHierarchyOverride`.
//
// Plain values, copied deeply. This file holds the values and their debug forms (the
// variant name, then its fields in parentheses, in order); execution
// (lib_model/commands/undoable.hpp) is declared at the end of it. Their apply functions,
// descriptions and announcements arrive with the dictionary's command work.

#include <string>
#include <string_view>
#include <variant>

#include <fmt/core.h>

#include "lib_model/commands/undoable.hpp"
#include "lib_model/dest_dict/destination.hpp"
#include "lib_model/dest_dict/dictionary.hpp"
#include "lib_model/keys.hpp"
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
        Destination destination;
        bool operator==(const Create&) const = default;
    };
    // The id to remove, and a copy of the record taken when the command was built (it
    // only names the change).
    struct Remove {
        static constexpr std::string_view kName = "Remove";
        DestinationId id;
        Destination destination;
        bool operator==(const Remove&) const = default;
    };
    struct Update {
        static constexpr std::string_view kName = "Update";
        DestinationId id;
        Destination before;
        Destination after;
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
        DestinationGroup group;
        bool operator==(const Create&) const = default;
    };
    struct Remove {
        static constexpr std::string_view kName = "Remove";
        DestinationGroupId id;
        DestinationGroup group;
        bool operator==(const Remove&) const = default;
    };
    struct Update {
        static constexpr std::string_view kName = "Update";
        DestinationGroupId id;
        DestinationGroup before;
        DestinationGroup after;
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

// The four as commands; none changes the measurement units.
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
