// The dictionary editor's context menus: the items of each menu, their order and
// enable rules, and what the group submenus' items act on.

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include "dest_dict_editor_fixture.hpp"
#include "lib_gui/editors/dest_dict_editor/context_menus.hpp"
#include "lib_gui/testing/headless.hpp"
#include "lib_gui/testing/screen_text.hpp"

namespace dest_dict_context_menu_test {

namespace {

namespace dde = lib_gui::editors::dest_dict_editor;
using dde::ContextMenuAction;
using lib_model::dest_dict::model::DestinationNodeRef;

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
}

// Group B, whose member d2 is bound to a target point; the manual message m1 names B,
// m2 names d2.
struct SubmenuTree : dest_dict_editor_fixture::Tree {
    lib_model::SignMsgKey m1 = manual("m1", DestinationNodeRef::group(b));
    lib_model::SignMsgKey m2 = manual("m2", DestinationNodeRef::destination(d2));
    SubmenuTree() { target("p1", d2); }
};

// B's row menu opened, the submenu `submenu` opened by pointing at it, and its item
// `item` clicked, as a user does; false when either was not shown.
bool choose(dest_dict_editor_fixture::EditorOver& over, const SubmenuTree& tree, std::string_view submenu,
            std::string_view item) {
    lib_gui::testing::Headless gui;
    const ImGuiID popup = 0x5eed;
    const std::vector<lib_model::DestinationGroupId> groups{tree.b};
    bool open = true;
    const auto frame = [&](const lib_gui::testing::Input& input = {}) {
        gui.window_frame(
            [&] {
                if (std::exchange(open, false)) ImGui::OpenPopupEx(popup);
                if (dde::begin_context_menu(popup)) {
                    (void)dde::show_group_context_menu_body(gui.ctx(), over.ed(), false, {}, groups);
                    ImGui::EndPopup();
                }
            },
            input);
    };
    const auto point_at = [&](std::string_view text) -> std::optional<ImVec2> {
        for (int i = 0; i < 3; ++i) frame();
        const auto drawn = lib_gui::testing::find_drawn_text(text, {}, false);
        if (!drawn) return std::nullopt;
        const ImVec2 at(drawn->center().x, drawn->center().y);
        for (int i = 0; i < 3; ++i) frame(lib_gui::testing::Input{at});
        return at;
    };
    if (!point_at(submenu)) return false;
    const auto at = point_at(item);
    if (!at) return false;
    frame(lib_gui::testing::Input{*at, true});
    frame(lib_gui::testing::Input{*at});
    return true;
}

TEST(DictionaryContextMenus, EachGroupSubmenuItemActsOnItsScope) {
    const SubmenuTree ids;  // each case runs on a fresh copy of the tree
    using Scope = dde::GroupDeleteScope;
    struct Case {
        const char* submenu;
        const char* item;
        std::vector<std::string> sent;  // the batch sent at once, described
        std::optional<Scope> guarded;   // the scope of the delete waiting for the user
    };
    const Case cases[] = {
        {"Detach", "Group", {"detach m1"}, std::nullopt},
        {"Detach", "Destinations", {"detach m2"}, std::nullopt},
        {"Detach", "All", {"detach m1", "detach m2"}, std::nullopt},
        // B is named by a manual message: each delete waits for the user.
        {"Delete", "Group only", {}, Scope::GroupOnly},
        {"Delete", "Destinations", {}, Scope::Destinations},
        {"Delete", "All", {}, Scope::All},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.submenu) + " > " + c.item);
        SubmenuTree tree;
        dest_dict_editor_fixture::EditorOver over(std::move(tree.model));
        ASSERT_TRUE(choose(over, ids, c.submenu, c.item));
        std::vector<std::string> sent;
        for (const auto& msg : over.sent()) {
            const auto* run = std::get_if<lib_model::messenger::Msg::ExecuteModelCommand>(&msg.kind);
            if (run == nullptr) continue;
            for (const auto& line : ids.describe(std::optional(run->command))) sent.push_back(line);
        }
        EXPECT_EQ(sent, c.sent);
        const auto& guard = over.ed().state.delete_guard;
        const auto* groups = guard ? guard->get_if<dde::DestinationDeleteGuardState::Groups>() : nullptr;
        EXPECT_EQ(groups ? std::optional(groups->scope) : std::nullopt, c.guarded);
    }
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
