// The dictionary editor's context menus: the items of each menu, their order and
// enable rules, and what the group submenus' items act on.

#include <gtest/gtest.h>

#include "lib_gui/editors/dest_dict_editor/context_menus.hpp"

namespace dest_dict_context_menu_test {

namespace {

namespace dde = lib_gui::editors::dest_dict_editor;
using dde::ContextMenuAction;

// "id" per item, "-" for a separator, "(id)" for a disabled item.
std::vector<std::string> context_menu_texts(const std::vector<dde::ContextMenuItem>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) {
        if (item.action == ContextMenuAction::Separator) {
            out.emplace_back("-");
        } else {
            const std::string id(item.id.view());
            out.push_back(item.enabled ? id : "(" + id + ")");
        }
    }
    return out;
}

TEST(DictionaryContextMenus, GroupMenuItems) {
    EXPECT_EQ(context_menu_texts(dde::group_context_menu_items(true, true, true)),
              (std::vector<std::string>{"dictionary-unbind-destinations", "dictionary-detach",
                                        "dictionary-delete-destinations"}));
    struct Case {
        bool collapse;
        bool expand;
        std::string first;
        std::string second;
    };
    for (const Case& c : {Case{true, false, "dictionary-collapse-recursively", "(dictionary-expand-recursively)"},
                          Case{false, true, "(dictionary-collapse-recursively)", "dictionary-expand-recursively"}}) {
        EXPECT_EQ(context_menu_texts(dde::group_context_menu_items(false, c.collapse, c.expand)),
                  (std::vector<std::string>{c.first, c.second, "-", "dictionary-edit", "-",
                                            "dictionary-unbind-destinations", "dictionary-detach", "-",
                                            "dictionary-delete"}));
    }
    std::vector<std::pair<std::string, dde::GroupDeleteScope>> detach;
    for (const auto& item : dde::group_detach_submenu_items()) detach.emplace_back(item.id.view(), item.scope);
    EXPECT_EQ(detach, (std::vector<std::pair<std::string, dde::GroupDeleteScope>>{
                          {"dictionary-group", dde::GroupDeleteScope::GroupOnly},
                          {"dictionary-destinations", dde::GroupDeleteScope::Destinations},
                          {"dictionary-all", dde::GroupDeleteScope::All}}));
    std::vector<std::pair<std::string, dde::GroupDeleteScope>> remove;
    for (const auto& item : dde::group_delete_submenu_items()) remove.emplace_back(item.id.view(), item.scope);
    EXPECT_EQ(remove, (std::vector<std::pair<std::string, dde::GroupDeleteScope>>{
                          {"dictionary-delete-group-only", dde::GroupDeleteScope::GroupOnly},
                          {"dictionary-delete-destinations-prompt", dde::GroupDeleteScope::Destinations},
                          {"dictionary-delete-all", dde::GroupDeleteScope::All}}));
}

TEST(DictionaryContextMenus, DestinationMenuItems) {
    EXPECT_EQ(context_menu_texts(dde::destination_context_menu_items(1)),
              (std::vector<std::string>{"dictionary-edit", "-", "dictionary-unbind", "dictionary-detach", "-",
                                        "dictionary-delete"}));
    EXPECT_EQ(context_menu_texts(dde::destination_context_menu_items(2)),
              (std::vector<std::string>{"dictionary-edit", "-", "dictionary-group-destinations", "-",
                                        "dictionary-unbind", "dictionary-detach", "-", "dictionary-delete"}));
}

}  // namespace

}  // namespace dest_dict_context_menu_test
