// `ModelCmd::apply_signing_distance_defaults`: a changed default signing distance, or
// its automatic enabling, turned into updates of the dictionary's destinations and
// groups.

#include <cmath>
#include <utility>
#include <vector>

#include "lib_model/commands/model.hpp"
#include "lib_model/commands/multi.hpp"
#include "lib_model/model/model.hpp"

namespace lib_model::commands::model {

namespace {

// A distance to a tenth of a metre (ties to even), back in 32-bit float.
float tenths(float value) { return static_cast<float>(std::nearbyint(static_cast<double>(value) * 10.0) / 10.0); }

// Whether the entry changes, and its new signing distance (none: disabled).
struct NewDistance {
    // The default, as in `return {}`, leaves the entry alone. An update without a value is
    // different: it clears the entry's distance.
    bool update = false;
    std::optional<float> value;
};

// The selection first filters out entries the change must not reach; the rest are then decided in
// order: disabling, filling in a missing distance, replacing an existing one.
NewDistance new_distance(const ModelCmd::SigningDistanceDefaults& change, std::optional<float> current) {
    switch (change.selection) {
        case SigningDistanceSelection::All: break;
        case SigningDistanceSelection::Enabled:
            if (!current) return {};
            break;
        case SigningDistanceSelection::Matching:
            // Compared in tenths, so with a previous default of 12.0 an entry at 12.04 matches and
            // one at 12.06 does not.
            if (!current || tenths(*current) != tenths(change.previous_default_m)) return {};
            break;
    }
    // Disabling wins over a new default sent along with it. An entry that has no distance already
    // needs no update.
    if (change.previous_enabled && !change.new_enabled) return {current.has_value(), std::nullopt};
    // Only the All selection lets an entry without a distance get this far.
    if (!current) return {true, change.new_default_m};
    // A changed default replaces even a distance set individually: going from 50 to 60 turns 35
    // into 60, while an entry already at 60 is not updated. With the default unchanged, existing
    // distances stay.
    const float value = change.new_default_m != change.previous_default_m ? change.new_default_m : *current;
    return {value != *current, value};
}

}  // namespace

std::optional<std::pair<std::size_t, ModelCmd>> ModelCmd::apply_signing_distance_defaults(
    const lib_model::model::Model& model, const SigningDistanceDefaults& change) {
    // Without this exit, the All selection would still fill in entries that have no distance.
    if (change.new_default_m == change.previous_default_m && change.new_enabled == change.previous_enabled) {
        return std::nullopt;
    }
    std::vector<CompositeItem> items;
    const auto& dictionary = model.destination_dictionary;
    if (change.to_destinations) {
        for (const auto& [id, destination] : dictionary.destinations) {
            const NewDistance distance = new_distance(change, destination.signing_distance_m);
            if (!distance.update) continue;
            // The edit goes into a copy, so the update can hold the entry before and after the
            // change.
            auto updated = destination;
            updated.signing_distance_m = distance.value;
            items.push_back(CompositeItem{dest_dict::commands::DestinationCmd{
                dest_dict::commands::DestinationCmd::Update{id, destination, std::move(updated)}}});
        }
    }
    // Groups follow the same rule as destinations and join the same batch, so one command covers
    // both.
    if (change.to_groups) {
        for (const auto& [id, group] : dictionary.groups) {
            const NewDistance distance = new_distance(change, group.signing_distance_m);
            if (!distance.update) continue;
            auto updated = group;
            updated.signing_distance_m = distance.value;
            items.push_back(CompositeItem{dest_dict::commands::DestinationGroupCmd{
                dest_dict::commands::DestinationGroupCmd::Update{id, group, std::move(updated)}}});
        }
    }
    if (items.empty()) return std::nullopt;
    // Taken before the items are moved into the command; it counts destinations and groups
    // together.
    const std::size_t count = items.size();
    return std::pair{count, ModelCmd{DestinationDictionaryBatch{
                                CommandDescription::plain("history-apply-signing-distance-defaults"),
                                lib_utils::Box(std::move(items))}}};
}

}  // namespace lib_model::commands::model
