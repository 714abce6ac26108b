#pragma once
// The destination side of a level copy that clones destinations: which groups come
// along with the bound destinations, the two message transforms (a text put before
// each main message; a number added to every numbered message and to the same numbers
// inside texts), and the remapping of destination references to the clones.
//
// Numeric offsets: the projection is the list of (source text, target text) pairs of
// every number-mode main message of the records to clone, each value once, longer
// source texts first, equal lengths in byte order. A text is rewritten in one pass
// from its start: at each position the first pair whose source text begins there is
// replaced and the pass goes on after it; otherwise the character is kept. Digits
// around a match are not looked at ("Gate 21" with the pair 1 -> 101 gives "Gate
// 2101"). A sum beyond the signed 64-bit range is "numeric destination message offset
// overflow".

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib_model/dest_dict/destination.hpp"
#include "lib_model/dest_dict/dictionary.hpp"
#include "lib_model/dest_dict/message_atom.hpp"
#include "lib_model/dest_dict/node_ref.hpp"
#include "lib_model/model/level_copy_types.hpp"
#include "lib_utils/error.hpp"

namespace lib_model::model {

// (source number text, target number text), in the order texts are tried.
using NumericOffsetProjection = std::vector<std::pair<std::string, std::string>>;

// The groups that hold one of the destinations or list one under a hierarchy row,
// with every group reachable from them through hierarchy rows either way (rows from a
// group the dictionary does not hold are ignored; downward only into held groups).
[[nodiscard]] std::set<DestinationGroupId> collect_connected_group_ids_for_destination_clone(
    const dest_dict::model::DestinationDictionary& dictionary, std::span<const DestinationId> destination_ids);

[[nodiscard]] lib_utils::Result<NumericOffsetProjection> build_numeric_offset_projection(
    std::span<const dest_dict::model::Destination> destinations,
    std::span<const dest_dict::model::DestinationGroup> groups, std::int64_t delta);
// A number-mode atom gets n + delta (and its decimal text); a text atom is rewritten by
// the projection. On an error the atom is unchanged.
[[nodiscard]] lib_utils::Status apply_numeric_offset_message_atom(dest_dict::model::MessageAtom& atom,
                                                                  std::int64_t delta,
                                                                  const NumericOffsetProjection& projection);
// `msg`, then `msg_1`, then `msg_2`; the first error stops (atoms before it changed).
[[nodiscard]] lib_utils::Status apply_numeric_destination_offset(dest_dict::model::Destination& destination,
                                                                 std::int64_t delta,
                                                                 const NumericOffsetProjection& projection);
[[nodiscard]] lib_utils::Status apply_numeric_group_offset(dest_dict::model::DestinationGroup& group,
                                                           std::int64_t delta,
                                                           const NumericOffsetProjection& projection);
// A text atom with a main message gets `prefix` + its trimmed main message; number-mode
// and empty atoms are unchanged.
void prefix_text_main_message_atom(dest_dict::model::MessageAtom& atom, std::string_view prefix);

// The reference to the clone when the referenced record was cloned; else unchanged.
[[nodiscard]] dest_dict::model::DestinationNodeRef remap_destination_node_ref_for_level_copy(
    const dest_dict::model::DestinationNodeRef& node, const LevelCopyDestinationIdMap& destination_id_map,
    const LevelCopyGroupIdMap& group_id_map);

}  // namespace lib_model::model
