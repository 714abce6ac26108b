#pragma once
// Model commands: undoable edits of the project as a whole (its presentation,
// length unit, name, description and the defaults new elements take).
//
// A command is a plain value that travels by value on the bus. Every variant with
// a previous and a new value applies the second; its inverse carries the two
// exchanged. This file holds the values and their descriptions; executing them
// belongs to the command core.
//
// Variants still to come, in this relative order around the ones below:
// SetSignEnumeration (after SetProjectPresentation),
// UpdateDefaultDestinationMainMessageMode (after UpdateDescription),
// ResetProjectMessageOrder, UpdateMessageSorting, the destination drops, the selection
// and dictionary batches and the sign type variants (after
// SetDecisionPointsFirstHopConsistencyAggregationGuard): each arrives with the types
// it carries.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <fmt/core.h>

#include "lib_model/commands/description.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/project_presentation.hpp"
#include "lib_model/text_render.hpp"
#include "lib_model/units.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_model::commands::model {

// One decision point's route option before and after a change made on many points.
struct DecisionPointChange {
    PathPointId point;
    bool before = false;
    bool after = false;
    bool operator==(const DecisionPointChange&) const = default;
};

struct ModelCmd {
    struct SetProjectPresentation {
        project_presentation::ProjectPresentation presentation;  // the new presentation
        bool operator==(const SetProjectPresentation&) const = default;
    };
    struct SetLengthUnit {
        units::LengthUnit before;
        units::LengthUnit after;
        bool operator==(const SetLengthUnit&) const = default;
    };
    struct UpdateName {
        std::string before;
        std::string after;
        bool operator==(const UpdateName&) const = default;
    };
    struct UpdateDescription {
        std::optional<std::string> before;
        std::optional<std::string> after;
        bool operator==(const UpdateDescription&) const = default;
    };
    // Both lists as carried (not passed through `ordered_unique`).
    struct UpdateUniversalFontOrder {
        std::vector<text_render::UniversalFallbackFont> before;
        std::vector<text_render::UniversalFallbackFont> after;
        bool operator==(const UpdateUniversalFontOrder&) const = default;
    };
    struct UpdateDefaultGroupNamePrefix {
        std::string before;
        std::string after;
        bool operator==(const UpdateDefaultGroupNamePrefix&) const = default;
    };
    struct UpdateDefaultGroupDisclosureDistanceM {
        float before = 0.0f;
        float after = 0.0f;
        bool operator==(const UpdateDefaultGroupDisclosureDistanceM&) const = default;
    };
    struct UpdateDefaultSigningDistanceM {
        float before = 0.0f;
        float after = 0.0f;
        bool operator==(const UpdateDefaultSigningDistanceM&) const = default;
    };
    struct UpdateAutoEnableSigningDistance {
        bool before = false;
        bool after = false;
        bool operator==(const UpdateAutoEnableSigningDistance&) const = default;
    };
    struct UpdateDefaultDistanceStepM {
        float before = 0.0f;
        float after = 0.0f;
        bool operator==(const UpdateDefaultDistanceStepM&) const = default;
    };
    struct UpdateDefaultOnlyKeepBestRoutePerTarget {
        bool before = false;
        bool after = false;
        bool operator==(const UpdateDefaultOnlyKeepBestRoutePerTarget&) const = default;
    };
    struct SetDecisionPointsOnlyKeepBestRoutePerTarget {
        std::vector<DecisionPointChange> points;
        bool operator==(const SetDecisionPointsOnlyKeepBestRoutePerTarget&) const = default;
    };
    struct UpdateDefaultFirstHopConsistencyAggregationGuard {
        bool before = false;
        bool after = false;
        bool operator==(const UpdateDefaultFirstHopConsistencyAggregationGuard&) const = default;
    };
    struct SetDecisionPointsFirstHopConsistencyAggregationGuard {
        std::vector<DecisionPointChange> points;
        bool operator==(const SetDecisionPointsFirstHopConsistencyAggregationGuard&) const = default;
    };

    using Kind = std::variant<SetProjectPresentation, SetLengthUnit, UpdateName, UpdateDescription,
                              UpdateUniversalFontOrder, UpdateDefaultGroupNamePrefix,
                              UpdateDefaultGroupDisclosureDistanceM, UpdateDefaultSigningDistanceM,
                              UpdateAutoEnableSigningDistance, UpdateDefaultDistanceStepM,
                              UpdateDefaultOnlyKeepBestRoutePerTarget, SetDecisionPointsOnlyKeepBestRoutePerTarget,
                              UpdateDefaultFirstHopConsistencyAggregationGuard,
                              SetDecisionPointsFirstHopConsistencyAggregationGuard>;
    Kind kind;

    OVX_VARIANT_HOLDER(kind)

    // The description of the command without executing it: for each variant here a
    // plain "history-…" id ("history-set-length-unit", ...).
    static CommandDescription description(const ModelCmd& command);

    bool operator==(const ModelCmd&) const = default;
};

// A description with `message` and the one argument "name": the given name when it
// is present and not empty, otherwise "?". Used by the sign type commands.
CommandDescription signtype_description(lib_i18n::MessageId message, std::optional<std::string_view> name);

// "(PathPointId(…), true, false)".
std::string debug_text(const DecisionPointChange& change);

// The debug form: the variant name and its fields in order, e.g.
// `SetLengthUnit(Meter, Foot)`, `UpdateDescription(Some("a"), None)`,
// `SetDecisionPointsOnlyKeepBestRoutePerTarget([(PathPointId(…), true, false)])`.
std::string debug_text(const ModelCmd& command);

}  // namespace lib_model::commands::model

template <>
struct fmt::formatter<lib_model::commands::model::ModelCmd> {
    constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
    template <class FormatContext>
    auto format(const lib_model::commands::model::ModelCmd& command, FormatContext& ctx) const {
        return fmt::format_to(ctx.out(), "{}", lib_model::commands::model::debug_text(command));
    }
};
