/*
 * Gives the four destination dictionary command types their debug text and their command
 * interface. Each type wraps a variant in `kind`, and shared templates visit it, so the overloads
 * at the end only choose the type. `execute` reports a failure naming the type and variant, and
 * leaves the model and settings unread.
 */
#include "lib_model/dest_dict/commands.hpp"

#include "lib_model/debug_text.hpp"
#include "lib_model/model/model.hpp"

namespace lib_model::dest_dict::commands {

namespace {

// The variant name, then each field's debug form, in order.
template <class Command>
std::string variant_text(const Command& command) {
    return std::visit(
        [](const auto& held) {
            using lib_model::debug::debug_text;
            using model::debug_text;
            std::string fields;
            // The fold runs left to right, so fields appear in argument order; the separator is
            // added only once `fields` holds text, giving "a, b" for two values.
            const auto add = [&fields](const auto&... values) { ((fields += (fields.empty() ? "" : ", ") + debug_text(values)), ...); };
            // The fields a variant has select its branch at compile time, and the order of the
            // tests matters. `Update` also has an `id`, so `before` is tested first; `Remove` has
            // an `id` beside its record, so testing `destination` first would lose the id.
            if constexpr (requires { held.before; }) {
                add(held.id, held.before, held.after);
            } else if constexpr (requires { held.id; }) {
                if constexpr (requires { held.destination; }) {
                    add(held.id, held.destination);
                } else {
                    add(held.id, held.group);
                }
            } else if constexpr (requires { held.destination; }) {
                add(held.destination);
            } else if constexpr (requires { held.group; }) {
                add(held.group);
            } else {
                // Whatever reaches this branch must have a `row`, as `Add` and the membership and
                // hierarchy `Remove` do; a new variant with other field names fails to compile
                // here.
                add(held.row);
            }
            return fmt::format("{}({})", held.kName, fields);
        },
        command.kind);
}

template <class Command>
std::string_view variant_name(const Command& command) {
    // `held` is a reference, so its type must be decayed before the static `kName` can be named
    // through it.
    return std::visit([](const auto& held) { return std::decay_t<decltype(held)>::kName; }, command.kind);
}

// The apply functions of the dictionary commands are not part of this build: every
// variant fails cleanly, changing nothing.
template <class Command>
ExecuteResult not_executable(std::string_view type, const Command& command) {
    // For a `Create` held in a `DestinationCmd` the text is "DestinationCmd::Create cannot be
    // executed yet".
    return lib_utils::fail("{}::{} cannot be executed yet", type, variant_name(command));
}

}  // namespace

std::string debug_text(const DestinationCmd& command) { return variant_text(command); }
std::string debug_text(const DestinationGroupCmd& command) { return variant_text(command); }
std::string debug_text(const DestinationMembershipCmd& command) { return variant_text(command); }
std::string debug_text(const DestinationHierarchyOverrideCmd& command) { return variant_text(command); }

ExecuteResult execute(const DestinationCmd& command, ModelHandle, const UserSettings&) {
    return not_executable("DestinationCmd", command);
}
ExecuteResult execute(const DestinationGroupCmd& command, ModelHandle, const UserSettings&) {
    return not_executable("DestinationGroupCmd", command);
}
ExecuteResult execute(const DestinationMembershipCmd& command, ModelHandle, const UserSettings&) {
    return not_executable("DestinationMembershipCmd", command);
}
ExecuteResult execute(const DestinationHierarchyOverrideCmd& command, ModelHandle, const UserSettings&) {
    return not_executable("DestinationHierarchyOverrideCmd", command);
}

// The answer is the same for every variant, so neither argument is looked at.
bool changes_measurement_units(const DestinationCmd&, const lib_model::model::Model&) { return false; }
bool changes_measurement_units(const DestinationGroupCmd&, const lib_model::model::Model&) { return false; }
bool changes_measurement_units(const DestinationMembershipCmd&, const lib_model::model::Model&) { return false; }
bool changes_measurement_units(const DestinationHierarchyOverrideCmd&, const lib_model::model::Model&) { return false; }

}  // namespace lib_model::dest_dict::commands
