#pragma once
// What deleting a level does to the destination dictionary, and the batch that deletes it.
//
// A level's target points may be bound to destinations, and manual sign messages on its
// signs may show destinations or groups; these entries are project-wide and outlive the
// level. `collect_level_delete_impact` lists them; `build_level_delete_batch` makes the
// one undoable batch: the level's removal first (the batch runs its items from last to
// first, so the removal runs after the items that follow it), then per the planner's
// choices the dictionary's own removal of the destinations and groups to delete (with
// every reference to them), an unbind of each bound target point and a removal of each
// manual message that shows a destination or group kept in the dictionary.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "lib_model/commands/model.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::editors::levels_editor {

using lib_model::DestinationGroupId;
using lib_model::DestinationId;
using lib_model::LevelKey;
using lib_model::PathPointId;
using lib_model::SignMsgKey;

// A target point of the level bound to a destination.
struct LevelBoundDestinationImpact {
    PathPointId pathpoint_id;
    DestinationId destination_id;
    bool operator==(const LevelBoundDestinationImpact&) const = default;
};

// A manual message on a sign of the level that shows a destination or a group.
struct LevelManualAttachmentImpact {
    std::variant<DestinationId, DestinationGroupId> target;
    SignMsgKey sign_msg_key;
    bool operator==(const LevelManualAttachmentImpact&) const = default;
};

struct LevelDeleteImpact {
    std::vector<LevelBoundDestinationImpact> bound;
    std::vector<DestinationId> bound_destination_ids;  // ascending, no duplicates
    std::vector<LevelManualAttachmentImpact> manual_destinations;
    std::vector<DestinationId> manual_destination_ids;
    std::vector<LevelManualAttachmentImpact> manual_groups;
    std::vector<DestinationGroupId> manual_group_ids;
    std::size_t orphan_group_count = 0;  // orphan groups of `bound_destination_ids`
    bool operator==(const LevelDeleteImpact&) const = default;
};

enum class BoundDestinationDeleteAction : std::uint8_t { Unbind, Delete };
enum class ManualAttachmentDeleteAction : std::uint8_t { Detach, Delete };

// The deletion dialog's three choices, kept for the next deletion.
struct DeleteChoices {
    BoundDestinationDeleteAction bound_action = BoundDestinationDeleteAction::Unbind;
    ManualAttachmentDeleteAction manual_destination_action = ManualAttachmentDeleteAction::Detach;
    ManualAttachmentDeleteAction manual_group_action = ManualAttachmentDeleteAction::Detach;
    bool operator==(const DeleteChoices&) const = default;

    // A row with nothing in it goes back to its first choice.
    void reset_empty_rows(const LevelDeleteImpact& impact);
};

// The impact of deleting `level` (empty lists for an unknown level).
LevelDeleteImpact collect_level_delete_impact(const lib_model::model::Model& model, const LevelKey& level);

// The groups that would be left without members if `destination_ids` were deleted: the
// recorded groups with at least one member among them and every recorded member among
// them (a row naming a destination the dictionary lacks is ignored); ascending.
std::vector<DestinationGroupId> bound_orphan_group_ids(const lib_model::model::Model& model,
                                                       const std::vector<DestinationId>& destination_ids);

// The batch ("history-delete-level") that removes `level`, deletes the destinations and
// groups the choices give up (a bound row set to Delete also takes its orphan groups),
// and unbinds or detaches what the choices keep in the dictionary. A binding or manual
// message whose destination or group is deleted is left to the dictionary's removal.
lib_model::commands::model::ModelCmd build_level_delete_batch(const lib_model::model::Model& model,
                                                              const LevelKey& level, const LevelDeleteImpact& impact,
                                                              const DeleteChoices& choices);

// The impact kept for one level and one model revision, so an open dialog does not scan
// the model again in every frame while nothing changes.
class DeleteImpactCache {
public:
    const LevelDeleteImpact& get(const lib_model::model::Model& model, std::uint64_t revision,
                                 const LevelKey& level);

private:
    std::optional<std::uint64_t> revision_;
    std::optional<LevelKey> level_;
    LevelDeleteImpact impact_;
};

}  // namespace lib_gui::editors::levels_editor
