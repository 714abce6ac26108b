#pragma once
// The stored form of the dock's tile tree: one compact JSON text kept in the project's
// metadata (`ui_state`).
//
//   {"id": N, "root": tile id | null,
//    "tiles": {"next_tile_id": N, "tiles": {"<tile id>": TILE, ...}, "invisible": [tile id, ...]},
//    "height": number | null, "width": number | null}
//
// A size that is not finite is written as null, and null reads as infinite. A TILE is
// {"Pane": PANE} or {"Container": CONTAINER}. A PANE is the kind's name as a string
// ("MessageSchedule", "DestinationDictionary", "DestinationPlannerView", "SignBoq",
// "SignEditorVC"), or {"PathNetwork": level key text}; a kind without payload is also
// read from {"<name>": null}. A CONTAINER is one of
//   {"Tabs": {"children": [id, ...], "active": id | null}}
//   {"Linear": {"children": [id, ...], "dir": "Horizontal" | "Vertical",
//               "shares": {"shares": {"<id>": number, ...}}}}
//   {"Grid": {"children": [id | null, ...], "layout": "Auto" | {"Columns": N},
//             "col_shares": [number, ...], "row_shares": [number, ...]}}
//
// Reading refuses a text that is not such a tree: a missing member ("missing field
// `x`"), a kind outside the six (the error lists them), and a tree that `check_tree`
// refuses (children or a root that are not in the store, a tile in two places or
// inside itself). Unknown members are skipped.

#include <string>
#include <string_view>

#include "lib_gui/dock/tiles.hpp"
#include "lib_utils/error.hpp"

namespace lib_gui::dock {

lib_utils::Result<std::string> tree_to_json_text(const Tree& tree);
lib_utils::Result<Tree> tree_from_json_text(std::string_view text);

}  // namespace lib_gui::dock
