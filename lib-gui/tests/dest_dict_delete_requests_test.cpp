// The editor's delete requests: deletes that need no guard run at once and repair the
// selection; the others wait in the guard, whose dialog deletes on its action button
// and drops the request on Cancel or Escape.

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include "dest_dict_editor_fixture.hpp"
#include "lib_gui/testing/headless.hpp"

namespace dest_dict_delete_requests_test {

namespace {

namespace dde = lib_gui::editors::dest_dict_editor;
namespace ddf = dest_dict_editor_fixture;
using dde::GroupDeleteScope;
using dde::GroupTreeSelection;
using lib_gui::testing::Headless;
using lib_model::DestinationGroupId;
using lib_model::DestinationId;
using lib_model::dest_dict::model::DestinationNodeRef;
using lib_model::messenger::Msg;

std::vector<std::string> delete_request_labels(const std::vector<Msg>& sent) {
    std::vector<std::string> labels;
    for (const Msg& msg : sent) {
        if (const auto* run = std::get_if<Msg::ExecuteModelCommand>(&msg.kind)) {
            labels.push_back(dest_dict_fixture::label_of(run->command));
        }
    }
    return labels;
}

// The editor's tree with d2 bound to a target point.
struct DeleteRequestTree : ddf::Tree {
    DeleteRequestTree() { target("p1", d2); }
};

TEST(DictionaryDeleteRequests, SelectionAfterEachKindOfDelete) {
    const DeleteRequestTree tree;  // its ids; each case runs on a fresh copy of the tree
    struct Case {
        const char* what;
        std::vector<DestinationId> destinations;
        std::vector<DestinationGroupId> groups;
        std::optional<GroupDeleteScope> scope;  // none: destinations or mixed
        bool members;
        std::set<DestinationId> destinations_left;
        std::set<GroupTreeSelection> groups_left;
    };
    const auto g = [](DestinationGroupId id) { return GroupTreeSelection::group(id); };
    const std::vector<Case> cases{
        {"destinations", {tree.d1}, {}, std::nullopt, false, {tree.d3, tree.d5}, {g(tree.a), g(tree.p)}},
        {"groups only", {}, {tree.a}, GroupDeleteScope::GroupOnly, false, {tree.d1, tree.d3, tree.d5}, {g(tree.p)}},
        {"groups' destinations", {}, {tree.a}, GroupDeleteScope::Destinations, true, {tree.d5},
         {g(tree.a), g(tree.p)}},
        {"groups with destinations", {}, {tree.a}, GroupDeleteScope::All, true, {tree.d5}, {g(tree.p)}},
        {"mixed", {tree.d5}, {tree.a, tree.p}, std::nullopt, true, {}, {GroupTreeSelection::root()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteRequestTree fresh;
        ddf::EditorOver over(std::move(fresh.model));
        over.st().destination_selection = {tree.d1, tree.d3, tree.d5};
        over.st().group_tree_selection = {g(tree.a), g(tree.p)};
        over.st().group_anchor_row = 1;
        auto impact = dde::dictionary_edits::collect_destination_selection_impact(*over.model.read(), c.destinations,
                                                                                  c.groups, c.members);
        if (c.scope) impact = dde::trim_group_delete_impact(std::move(impact), *c.scope);
        over.ed().apply_post_delete_selection(impact);
        EXPECT_EQ(over.st().destination_selection, c.destinations_left);
        EXPECT_EQ(over.st().group_tree_selection, c.groups_left);
        EXPECT_EQ(over.st().group_anchor_row.has_value(), !over.st().group_selection_is_root_only());
    }
}

TEST(DictionaryDeleteRequests, HarmlessDeletesRunAtOnceTheOthersWaitForTheGuard) {
    DeleteRequestTree tree;
    ddf::EditorOver over(std::move(tree.model));
    auto& ed = over.ed();

    // d1 is bound to nothing: deleted at once, and it leaves the selection.
    ed.state.destination_selection = {tree.d1};
    ed.request_delete_selected_destinations();
    EXPECT_FALSE(ed.state.delete_guard);
    EXPECT_EQ(delete_request_labels(over.sent()), (std::vector<std::string>{"history-delete-destinations"}));
    EXPECT_TRUE(ed.state.destination_selection.empty());

    // d2 is bound: the guard waits and the selection stays.
    ed.state.destination_selection = {tree.d2};
    ed.request_delete_selected_destinations();
    ASSERT_TRUE(ed.state.delete_guard);
    EXPECT_TRUE(ed.state.delete_guard->is<dde::DestinationDeleteGuardState::Destinations>());
    EXPECT_TRUE(delete_request_labels(over.sent()).empty());
    EXPECT_EQ(ed.state.destination_selection, (std::set<DestinationId>{tree.d2}));

    // A group holding d2 deleted with its members replaces the pending guard.
    ed.state.group_tree_selection = {GroupTreeSelection::group(tree.b)};
    ed.state.destination_selection.clear();
    ed.request_delete_selected_mixed();
    ASSERT_TRUE(ed.state.delete_guard);
    EXPECT_TRUE(ed.state.delete_guard->is<dde::DestinationDeleteGuardState::Mixed>());

    // Deleting the group alone touches no binding: it runs at once.
    ed.state.delete_guard.reset();
    ed.request_delete_selected_groups();
    EXPECT_FALSE(ed.state.delete_guard);
    EXPECT_EQ(delete_request_labels(over.sent()), (std::vector<std::string>{"history-delete-destination-groups"}));
    EXPECT_TRUE(ed.state.group_selection_is_root_only());

    // Ids that are gone do nothing.
    ed.request_delete_destinations({DestinationId(dest_dict_fixture::ordered_uuid(1, 77))});
    EXPECT_FALSE(ed.state.delete_guard);
    EXPECT_TRUE(delete_request_labels(over.sent()).empty());
}

TEST(DictionaryDeleteRequests, TheGuardDialogDeletesOnItsActionAndCancelsOnEscape) {
    DeleteRequestTree tree;
    ddf::EditorOver over(std::move(tree.model));
    auto& ed = over.ed();
    Headless gui{ImVec2(1600, 1000)};
    bool open = true;
    const auto draw = [&] {
        lib_gui::views::set_active_scope(
            gui.ctx(), lib_gui::views::KeyboardScope{
                           lib_gui::views::KeyboardScope::DestinationDictionaryWindow{}});
        ed.show_window(gui.ctx(), open);
    };
    const auto guard_rect = [&] {
        const auto id = ed.widget_id("destination_delete_guard_modal");
        ImGuiWindow* window =
            ImGui::FindWindowByName(("destination_delete_guard_modal_" + std::to_string(id.value)).c_str());
        return window != nullptr ? window->Rect() : ImRect();
    };

    // Escape drops the guard without deleting.
    ed.request_delete_destinations({tree.d2});
    ASSERT_TRUE(ed.state.delete_guard);
    for (int i = 0; i < 4; ++i) gui.frame(draw);
    EXPECT_GT(guard_rect().GetWidth(), 0.0f);
    (void)over.sent();
    gui.press_key(lib_gui::Key::Escape, draw, false);
    EXPECT_FALSE(ed.state.delete_guard);
    EXPECT_TRUE(open);
    EXPECT_TRUE(delete_request_labels(over.sent()).empty());

    // The action button deletes and repairs the selection.
    ed.state.destination_selection = {tree.d2, tree.d1};
    ed.request_delete_destinations({tree.d2});
    for (int i = 0; i < 4; ++i) gui.frame(draw);
    const ImRect r = guard_rect();
    gui.click(ImVec2(r.Min.x + 15.0f + 8.0f, r.Max.y - 15.0f - 9.0f), draw, false);
    EXPECT_FALSE(ed.state.delete_guard);
    EXPECT_EQ(delete_request_labels(over.sent()), (std::vector<std::string>{"history-delete-destinations"}));
    EXPECT_EQ(ed.state.destination_selection, (std::set<DestinationId>{tree.d1}));
}

}  // namespace

}  // namespace dest_dict_delete_requests_test
