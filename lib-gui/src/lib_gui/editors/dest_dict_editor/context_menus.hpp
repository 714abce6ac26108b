#pragma once
// The dictionary editor's context menus. A right-click on a row of the group tree or
// of the destinations table selects the row when it was not selected and opens the
// row's menu over the selection: on a group row for the selected groups, on the root
// row ("All destinations") for the destinations the table shows, on a destination row
// for the selected destinations. Every item hands its ids to an editor operation
// (delete requests, unbind, detach, grouping, the properties dialog, recursive
// collapse and expand) and closes the menu.
//
// The items of each menu are worked out apart from drawing (`group_context_menu_items`,
// `destination_context_menu_items`).

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "lib_i18n/message_id.hpp"
#include "lib_model/commands/dictionary_edits/group_delete_scope.hpp"
#include "lib_model/keys.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::editors::dest_dict_editor {

using lib_model::commands::dictionary_edits::GroupDeleteScope;

class DestinationDictionaryEditor;

// What a menu item does when clicked.
enum class ContextMenuAction : std::uint8_t {
    Separator,
    CollapseRecursively,
    ExpandRecursively,
    EditGroups,
    EditDestinations,
    UnbindGroups,
    UnbindDestinations,
    DetachSubmenu,  // of the groups
    DetachDestinations,
    DeleteSubmenu,  // of the groups
    DeleteDestinations,
    GroupDestinations,
};

struct ContextMenuItem {
    lib_i18n::MessageId id = lib_i18n::MessageId::dynamic({});  // empty for a separator
    ContextMenuAction action = ContextMenuAction::Separator;
    bool enabled = true;
    bool operator==(const ContextMenuItem&) const = default;
};

// The group menu: on the root row its three destination items; on a group row the
// collapse and expand items (enabled as given), Edit, Unbind, the Detach and Delete
// submenus, with separators between.
[[nodiscard]] std::vector<ContextMenuItem> group_context_menu_items(bool is_root_row, bool collapse_enabled,
                                                                    bool expand_enabled);
// The destination menu; "Group destinations" only for two or more destinations.
[[nodiscard]] std::vector<ContextMenuItem> destination_context_menu_items(std::size_t destination_count);

// Begins the context menu popup `popup_id` (a toolkit id) while it is open; end it with
// ImGui::EndPopup.
bool begin_context_menu(unsigned popup_id);

// The bodies; the group body returns whether an item was clicked.
bool show_group_context_menu_body(Context& ctx, DestinationDictionaryEditor& editor, bool is_root_row,
                                  std::span<const lib_model::DestinationId> context_destinations,
                                  std::span<const lib_model::DestinationGroupId> context_groups);
void show_destination_context_menu_body(Context& ctx, DestinationDictionaryEditor& editor,
                                        std::span<const lib_model::DestinationId> context_destinations);

}  // namespace lib_gui::editors::dest_dict_editor
