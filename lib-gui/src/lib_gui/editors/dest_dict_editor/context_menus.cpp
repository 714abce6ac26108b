// The dictionary editor's context menu bodies.
#include "lib_gui/editors/dest_dict_editor/context_menus.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <string>
#include <vector>

#include "lib_gui/editors/dest_dict_editor/editor.hpp"
#include "lib_gui/editors/dest_dict_editor/view_data.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"

namespace lib_gui::editors::dest_dict_editor {
namespace {

// A default-made item has the `Separator` action, which is how the menu bodies recognise it.
constexpr ContextMenuItem kMenuSeparator{};

// An item of a group row's submenu and the scope it acts on.
struct ScopedMenuItem {
    lib_i18n::MessageId id;
    // Handed to the editor operation unchanged when this entry is clicked.
    GroupDeleteScope scope;
};

// The entries are drawn in array order. The scope travels with the label, so reordering them
// cannot pair a label with another scope.
constexpr std::array<ScopedMenuItem, 3> kDetachSubmenu = {{{"dictionary-group", GroupDeleteScope::GroupOnly},
                                                           {"dictionary-destinations", GroupDeleteScope::Destinations},
                                                           {"dictionary-all", GroupDeleteScope::All}}};
constexpr std::array<ScopedMenuItem, 3> kDeleteSubmenu = {
    {{"dictionary-delete-group-only", GroupDeleteScope::GroupOnly},
     {"dictionary-delete-destinations-prompt", GroupDeleteScope::Destinations},
     {"dictionary-delete-all", GroupDeleteScope::All}}};

// Copies the viewed ids into a vector of their own, which the editor operations and the properties
// input can take over.
template <class Id>
std::vector<Id> menu_ids(std::span<const Id> ids) {
    return {ids.begin(), ids.end()};
}

// A submenu of scoped items; the chosen scope, if any.
std::optional<GroupDeleteScope> scoped_submenu(Context& ctx, const ContextMenuItem& item,
                                               std::span<const ScopedMenuItem> entries) {
    std::optional<GroupDeleteScope> chosen;
    // `BeginMenu` returns true only while the submenu is open, and ImGui wants `EndMenu` only in
    // that case. A disabled submenu does not open, so it gives no scope.
    if (ImGui::BeginMenu(i18n::text(ctx, item.id).c_str(), item.enabled)) {
        for (const ScopedMenuItem& entry : entries) {
            // `MenuItem` is true only in the frame of the click. The loop runs on after a hit so
            // that the remaining entries are still drawn in that frame.
            if (ImGui::MenuItem(i18n::text(ctx, entry.id).c_str())) chosen = entry.scope;
        }
        ImGui::EndMenu();
    }
    return chosen;
}

}  // namespace

std::vector<ContextMenuItem> group_context_menu_items(bool is_root_row, bool collapse_enabled, bool expand_enabled) {
    // The root row stands for destinations rather than groups, so the collapse flags are ignored
    // and Detach and Delete act directly, without a scope submenu.
    if (is_root_row) {
        return {{"dictionary-unbind-destinations", ContextMenuAction::UnbindDestinations},
                {"dictionary-detach", ContextMenuAction::DetachDestinations},
                {"dictionary-delete-destinations", ContextMenuAction::DeleteDestinations}};
    }
    // Some labels are shared with the root menu while the action differs:
    // "dictionary-unbind-destinations" carries `UnbindGroups` here and `UnbindDestinations` there.
    // Code that tells items apart must look at the action, not the id.
    return {{"dictionary-collapse-recursively", ContextMenuAction::CollapseRecursively, collapse_enabled},
            {"dictionary-expand-recursively", ContextMenuAction::ExpandRecursively, expand_enabled},
            kMenuSeparator,
            {"dictionary-edit", ContextMenuAction::EditGroups},
            kMenuSeparator,
            {"dictionary-unbind-destinations", ContextMenuAction::UnbindGroups},
            {"dictionary-detach", ContextMenuAction::DetachSubmenu},
            kMenuSeparator,
            {"dictionary-delete", ContextMenuAction::DeleteSubmenu}};
}

std::vector<ContextMenuItem> destination_context_menu_items(std::size_t destination_count) {
    std::vector<ContextMenuItem> items{{"dictionary-edit", ContextMenuAction::EditDestinations}, kMenuSeparator};
    // The grouping item brings its own separator, so the menu has 6 entries for one destination
    // and 8 for two, with no doubled separator in either case.
    if (destination_count >= 2) {
        items.push_back({"dictionary-group-destinations", ContextMenuAction::GroupDestinations});
        items.push_back(kMenuSeparator);
    }
    items.push_back({"dictionary-unbind", ContextMenuAction::UnbindDestinations});
    items.push_back({"dictionary-detach", ContextMenuAction::DetachDestinations});
    items.push_back(kMenuSeparator);
    items.push_back({"dictionary-delete", ContextMenuAction::DeleteDestinations});
    return items;
}

bool begin_context_menu(unsigned popup_id) {
    // `BeginPopupEx` takes an id that is already computed, where the public `BeginPopup` would
    // hash a string. When it returns false the popup is closed and `EndPopup` must not be called.
    return ImGui::BeginPopupEx(popup_id, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                             ImGuiWindowFlags_NoSavedSettings);
}

// Draws the items worked out by `group_context_menu_items` and runs the clicked one on the context
// ids. It has to be called between `begin_context_menu` and `EndPopup`, since closing acts on the
// popup being drawn.
bool show_group_context_menu_body(Context& ctx, DestinationDictionaryEditor& editor, bool is_root_row,
                                  std::span<const lib_model::DestinationId> context_destinations,
                                  std::span<const lib_model::DestinationGroupId> context_groups) {
    // The filtered tree and the plain tree have separate collapse operations. This one flag picks
    // both the enabled state and the operation run below, so an item is never enabled by one tree
    // and applied to the other.
    const bool filtered = reveals_group_paths(editor.state);
    // First is collapse, second is expand. Both stay false on the root row, whose menu has neither
    // item.
    std::pair<bool, bool> enabled{false, false};
    if (!is_root_row) {
        enabled = filtered ? editor.group_subtree_filter_collapse_actions_enabled(context_groups)
                           : editor.group_subtree_collapse_actions_enabled(context_groups);
    }
    bool clicked = false;
    for (const ContextMenuItem& item : group_context_menu_items(is_root_row, enabled.first, enabled.second)) {
        if (item.action == ContextMenuAction::Separator) {
            ImGui::Separator();
            continue;
        }
        // The submenus are handled before the plain items because they need `BeginMenu` and yield
        // a scope, not just a click.
        if (item.action == ContextMenuAction::DetachSubmenu) {
            if (const auto scope = scoped_submenu(ctx, item, kDetachSubmenu)) {
                editor.execute_detach_for_groups(menu_ids(context_groups), *scope);
                clicked = true;
            }
            continue;
        }
        // As for Detach, an open submenu without a choice leaves `clicked` false, so the menu
        // stays open while the user moves through it.
        if (item.action == ContextMenuAction::DeleteSubmenu) {
            if (const auto scope = scoped_submenu(ctx, item, kDeleteSubmenu)) {
                editor.request_delete_groups(menu_ids(context_groups), *scope);
                clicked = true;
            }
            continue;
        }
        // A disabled item never reports a click, so the switch below needs no check of `enabled`.
        if (!ImGui::MenuItem(i18n::text(ctx, item.id).c_str(), nullptr, false, item.enabled)) continue;
        // Set before the action runs, so the menu closes even when the action turns out to have
        // nothing to do, as when no properties input can be made.
        clicked = true;
        switch (item.action) {
            case ContextMenuAction::CollapseRecursively:
            case ContextMenuAction::ExpandRecursively: {
                const bool collapse = item.action == ContextMenuAction::CollapseRecursively;
                if (filtered) {
                    editor.set_group_subtrees_filter_collapsed_and_select_context(context_groups, collapse);
                } else {
                    editor.set_group_subtrees_collapsed_and_select_context(context_groups, collapse);
                }
                break;
            }
            case ContextMenuAction::EditGroups:
                // The input is optional: when the ids give none, no properties dialog is opened.
                if (auto input = DestinationPropsEditorInput::group_selection(menu_ids(context_groups))) {
                    editor.open_destination_props_editor(std::move(*input));
                }
                break;
            case ContextMenuAction::UnbindGroups: editor.execute_unbind_for_groups(menu_ids(context_groups)); break;
            // The three destination actions come only from the root row's menu, and so use
            // `context_destinations` rather than the groups.
            case ContextMenuAction::UnbindDestinations:
                editor.execute_unbind_for_destinations(menu_ids(context_destinations));
                break;
            case ContextMenuAction::DetachDestinations:
                editor.execute_detach_for_destinations(menu_ids(context_destinations));
                break;
            case ContextMenuAction::DeleteDestinations:
                editor.request_delete_destinations(menu_ids(context_destinations));
                break;
            // Takes in the separator and submenu actions, already handled above, and the actions
            // that only the destination menu offers.
            default: break;
        }
    }
    if (clicked) ImGui::CloseCurrentPopup();
    return clicked;
}

void show_destination_context_menu_body(Context& ctx, DestinationDictionaryEditor& editor,
                                        std::span<const lib_model::DestinationId> context_destinations) {
    bool clicked = false;
    // The number of ids alone decides whether grouping is offered.
    for (const ContextMenuItem& item : destination_context_menu_items(context_destinations.size())) {
        if (item.action == ContextMenuAction::Separator) {
            ImGui::Separator();
            continue;
        }
        if (!ImGui::MenuItem(i18n::text(ctx, item.id).c_str(), nullptr, false, item.enabled)) continue;
        clicked = true;
        // Copied only after a click. One case runs per click, so each of them may move the vector
        // away.
        auto ids = menu_ids(context_destinations);
        switch (item.action) {
            case ContextMenuAction::EditDestinations:
                if (auto input = DestinationPropsEditorInput::destination_selection(std::move(ids))) {
                    editor.open_destination_props_editor(std::move(*input));
                }
                break;
            case ContextMenuAction::GroupDestinations: editor.execute_create_group_for_destinations(std::move(ids)); break;
            case ContextMenuAction::UnbindDestinations: editor.execute_unbind_for_destinations(std::move(ids)); break;
            case ContextMenuAction::DetachDestinations: editor.execute_detach_for_destinations(std::move(ids)); break;
            case ContextMenuAction::DeleteDestinations: editor.request_delete_destinations(std::move(ids)); break;
            default: break;
        }
    }
    // Closing waits until the loop has drawn every item, so the popup is complete in its last
    // frame.
    if (clicked) ImGui::CloseCurrentPopup();
}

}  // namespace lib_gui::editors::dest_dict_editor
