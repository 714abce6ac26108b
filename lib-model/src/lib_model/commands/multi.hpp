#pragma once
// Multi commands: several commands of the concrete command sets as one undoable
// step that is also a plain value (copied deeply, kept inside other commands, sent
// over the bus).
//
// The items of a `MultiCmd` run from the LAST to the first when it is executed: a
// step that must run before another is listed after it. This file holds the values;
// executing them belongs to the command core.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <fmt/core.h>

#include "lib_model/commands/description.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_model::commands {

// One command of a `MultiCmd`. Variants in declared order: Destination,
// DestinationGroup, DestinationMembership, DestinationHierarchyOverride, PathPoint,
// PathSegment, Sign, Level, Model; only `Model` exists yet, the others arrive with
// their command sets (DestinationCmd, ..., PathPointCmd, PathSegmentCmd, SignCmd,
// LevelCmd), each holding its command value directly.
struct CompositeItem {
    using Kind = std::variant<model::ModelCmd>;
    Kind kind;

    OVX_VARIANT_HOLDER(kind)

    bool operator==(const CompositeItem&) const = default;
};

struct MultiCmd {
    std::vector<CompositeItem> commands;
    // Names the whole step in the undo history; without one the step is described
    // as "history-composite-command".
    std::optional<CommandDescription> description;

    bool operator==(const MultiCmd&) const = default;
};

// Debug forms: the variant name with the held command (`Model(SetLengthUnit(Meter,
// Foot))`), and `MultiCmd { commands: [...], description: Some(...) }`.
std::string debug_text(const CompositeItem& item);
std::string debug_text(const MultiCmd& command);

}  // namespace lib_model::commands

template <>
struct fmt::formatter<lib_model::commands::CompositeItem> {
    constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
    template <class FormatContext>
    auto format(const lib_model::commands::CompositeItem& item, FormatContext& ctx) const {
        return fmt::format_to(ctx.out(), "{}", lib_model::commands::debug_text(item));
    }
};

template <>
struct fmt::formatter<lib_model::commands::MultiCmd> {
    constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
    template <class FormatContext>
    auto format(const lib_model::commands::MultiCmd& command, FormatContext& ctx) const {
        return fmt::format_to(ctx.out(), "{}", lib_model::commands::debug_text(command));
    }
};
