#pragma once
// Multi commands: several commands of the concrete command sets as one undoable
// step that is also a plain value (copied deeply, kept inside other commands, sent
// over the bus).
//
// The items of a `MultiCmd` run from the LAST to the first when it is executed: a
// step that must run before another is listed after it. Executing one turns each item
// into its owned command object and runs them as one composite step
// (lib_model/commands/composite.hpp): its inverse is the `CompositeCmd` of the items'
// inverses, its description its own `description` or "history-composite-command", and a
// failing item takes back the items that ran before it.
//
// A multi command opens no sign-message batch of its own: each item asks for
// regeneration as its kind does (the model's batches wrap a multi command in one).

#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <fmt/core.h>

#include "lib_model/commands/description.hpp"
#include "lib_model/commands/level.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/commands/path_point.hpp"
#include "lib_model/commands/path_segment.hpp"
#include "lib_model/commands/sign.hpp"
#include "lib_model/commands/undoable.hpp"
#include "lib_model/commands/dest_dict.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_model::commands {

// One command of a `MultiCmd`, holding its command value directly. Variants in declared
// order, named after the type they hold without "Cmd": Destination, DestinationGroup,
// DestinationMembership, DestinationHierarchyOverride, PathPoint, PathSegment, Sign,
// Level, Model.
struct CompositeItem {
    using Kind = std::variant<dest_dict::commands::DestinationCmd, dest_dict::commands::DestinationGroupCmd,
                              dest_dict::commands::DestinationMembershipCmd,
                              dest_dict::commands::DestinationHierarchyOverrideCmd, path_point::PathPointCmd,
                              path_segment::PathSegmentCmd, sign::SignCmd, level::LevelCmd, model::ModelCmd>;
    Kind kind;

    OVX_VARIANT_HOLDER(kind)

    bool operator==(const CompositeItem&) const = default;
};

// An item is as large as the largest command of any kind, and a dictionary import plans
// tens of thousands of small row commands in one batch: every command set keeps its
// large, rare payloads (whole records, snapshots, drawings) in `lib_utils::Box`es so
// that the batch stays small. A new variant that trips this boxes its payload too. The
// remaining large ones are the model's RestoreDestinationDrop and UpdateMessageSorting.
static_assert(sizeof(CompositeItem) <= 216, "box the large fields of the command variant that grew");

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

// The owned command object of the item's command.
[[nodiscard]] UndoableBox to_undoable(const CompositeItem& item);
// A `Model` item answers as its model command does; every other item answers false.
[[nodiscard]] bool changes_measurement_units(const CompositeItem& item, const lib_model::model::Model& model);

// `MultiCmd` as a command (see the banner): true for `changes_measurement_units` at the
// first item, from the first to the last, that answers true. Made of several steps.
[[nodiscard]] ExecuteResult execute(const MultiCmd& command, ModelHandle model, const UserSettings& user_settings);
// Runs `items` as executing `MultiCmd{items, description}` does, where they stand (no
// copy of them is made: a model batch of a thousand sign commands runs its own list).
[[nodiscard]] ExecuteResult execute_items(std::span<const CompositeItem> items,
                                          const std::optional<CommandDescription>& description, ModelHandle model,
                                          const UserSettings& user_settings);
[[nodiscard]] bool changes_measurement_units(const MultiCmd& command, const lib_model::model::Model& model);
[[nodiscard]] bool is_multi_step(const MultiCmd& command);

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
