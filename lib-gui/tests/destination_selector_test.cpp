#include "lib_gui/views/destination_selector.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "lib_gui/testing/headless.hpp"
#include "lib_model/testing/dest_dict_fixture.hpp"

namespace destination_selector_test {

namespace {

namespace sel = lib_gui::views;
using dest_dict_fixture::Dictionary;
using sel::DestinationSelectorActivityFilter;
using sel::DestinationSelectorBindingFilter;
using sel::DestinationSelectorFilter;
using sel::DestinationSelectorKindFilter;
using lib_gui::Id;
using lib_gui::Key;
using lib_gui::testing::Headless;
using lib_gui::testing::Input;
using lib_model::dest_dict::model::DestinationNodeRef;
using lib_model::dest_dict::model::MessageAtom;

// A dictionary with names to tell the items apart:
//   d1 "Lobby" on L0, bound to a target point; d2 "Café" (msg_1 "Main lobby") on L1;
//   d3 with a blank message, inactive; d4 "lobby" on a deleted level with stored code
//   "Gone"; d5 "Stairs" whose only lobby mention is its level code "LOBBY";
//   g1 "Lobby" holding d1 (one level code); g2 "Wards" holding d1 and d2 (two codes).
struct SelectorFixture : Dictionary {
    lib_model::LevelKey deleted_level = lib_model::LevelKey::new_v4();
    lib_model::DestinationId d1, d2, d3, d4, d5;
    lib_model::DestinationGroupId g1, g2;

    SelectorFixture() {
        d1 = destination("d1", "Lobby");
        d2 = destination("d2", "Café");
        auto& two = dictionary().destinations.at(d2);
        two.level_key = upper;
        two.level_code = "L1";
        two.msg_1 = MessageAtom{};
        two.msg_1->text = "Main lobby";
        d3 = destination("d3", "  ");
        dictionary().destinations.at(d3).msg.text = "";
        dictionary().destinations.at(d3).is_active = false;
        d4 = destination("d4", "lobby");
        dictionary().destinations.at(d4).level_key = deleted_level;
        dictionary().destinations.at(d4).level_code = "Gone";
        d5 = destination("d5", "Stairs");
        dictionary().destinations.at(d5).level_key = std::nullopt;
        dictionary().destinations.at(d5).level_code = "LOBBY";
        g1 = group("g1", "Lobby");
        member(g1, d1);
        g2 = group("g2", "Wards");
        member(g2, d1);
        member(g2, d2);
        target("p1", d1);
    }

    std::vector<sel::DestinationSelectorItem> items() { return sel::collect_selector_items(model); }

    std::string item_name(const sel::DestinationSelectorItem& item) const { return name(item.node); }

    std::vector<std::string> offered(const DestinationSelectorFilter& filter, std::string_view search,
                                     std::optional<DestinationNodeRef> pick = std::nullopt,
                                     const sel::ExcludedNodes* excluded = nullptr) {
        const auto all = items();
        std::vector<std::string> out;
        for (std::size_t i : sel::offered_items(all, pick, filter, excluded, search)) out.push_back(item_name(all[i]));
        return out;
    }
};

TEST(DestinationSelectorItems, FieldsOfEachItem) {
    SelectorFixture f;
    std::map<std::string, sel::DestinationSelectorItem> by_name;
    for (auto& item : f.items()) by_name[f.item_name(item)] = item;
    ASSERT_EQ(by_name.size(), 7u);
    struct Case {
        const char* name;
        std::string label;
        std::optional<std::string> level_label;
        bool bound;
        bool active;
        bool group;
    };
    const Case cases[] = {
        {"d1", "Lobby", "L0", true, true, false},
        {"d2", "Café", "L1", false, true, false},
        // A blank message shows the id; an inactive destination is still an item.
        {"d3", fmt::format("{}", f.d3.uuid()), "L0", false, false, false},
        // A deleted level falls back to the stored code; no key gives the stored code.
        {"d4", "lobby", "Gone", false, true, false},
        {"d5", "Stairs", "LOBBY", false, true, false},
        // A group shows a level only when its members share one code; bound through d1.
        {"g1", "Lobby", "L0", true, true, true},
        {"g2", "Wards", std::nullopt, true, true, true},
    };
    for (const Case& c : cases) {
        const auto& item = by_name.at(c.name);
        EXPECT_EQ(item.label, c.label) << c.name;
        EXPECT_EQ(item.level_label, c.level_label) << c.name;
        EXPECT_EQ(item.has_bound_target, c.bound) << c.name;
        EXPECT_EQ(item.is_active, c.active) << c.name;
        EXPECT_EQ(item.is_group, c.group) << c.name;
    }
    EXPECT_EQ(by_name.at("d2").msg_1_text, "Main lobby");
    EXPECT_EQ(by_name.at("g2").level_keys.size(), 2u);
    EXPECT_TRUE(by_name.at("d5").level_keys.empty());
}

TEST(DestinationSelectorItems, SortedBySortKeyThenLowerCaseLabelKeepingTies) {
    SelectorFixture f;
    std::vector<std::string> order;
    for (const auto& item : f.items()) order.push_back(f.item_name(item));
    // The blank message's key is a proper prefix of every other: first. d1 "Lobby",
    // d4 "lobby" and g1 "Lobby" tie on key and lower-case label: collection order,
    // destinations (in id order) before the group.
    EXPECT_EQ(order, (std::vector<std::string>{"d3", "d2", "d1", "d4", "g1", "d5", "g2"}));
}

TEST(DestinationSelectorItems, LowerCaseLabelBreaksEqualSortKeys) {
    // Blank messages share one sort key; their labels are their id texts. The group's
    // id text sorts first, so it comes before the destination collected earlier.
    Dictionary f;
    const auto destination = f.destination("d1", "");
    lib_model::dest_dict::model::DestinationGroup group;
    group.id = lib_model::DestinationGroupId(dest_dict_fixture::ordered_uuid(0, 1));
    const auto group_id = f.dictionary().insert_group(group);
    const auto items = lib_gui::views::collect_selector_items(f.model);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].node, DestinationNodeRef::group(group_id));
    EXPECT_EQ(items[1].node, DestinationNodeRef::destination(destination));
}

TEST(DestinationSelectorItems, WhatIsOffered) {
    SelectorFixture f;
    const sel::ExcludedNodes excluded{DestinationNodeRef::group(f.g1)};
    const DestinationNodeRef pick_d1 = DestinationNodeRef::destination(f.d1);
    const DestinationNodeRef pick_g1 = DestinationNodeRef::group(f.g1);
    struct Case {
        const char* what;
        DestinationSelectorFilter filter;
        const char* search;
        std::optional<DestinationNodeRef> pick;
        const sel::ExcludedNodes* excluded;
        std::vector<std::string> names;  // as a sorted set
    };
    const auto filter = [](auto set) {
        DestinationSelectorFilter out;
        set(out);
        return out;
    };
    const auto groups = filter([](auto& x) { x.kind = DestinationSelectorKindFilter::GroupsOnly; });
    const auto destinations = filter([](auto& x) { x.kind = DestinationSelectorKindFilter::DestinationsOnly; });
    const auto unbound = filter([](auto& x) { x.binding = DestinationSelectorBindingFilter::UnboundOnly; });
    const auto bound = filter([](auto& x) { x.binding = DestinationSelectorBindingFilter::BoundOnly; });
    const auto active = filter([](auto& x) { x.activity = DestinationSelectorActivityFilter::ActiveOnly; });
    const auto inactive = filter([](auto& x) { x.activity = DestinationSelectorActivityFilter::InactiveOnly; });
    const auto on_ground = filter([&](auto& x) { x.level = f.ground; });
    const auto on_upper_unbound = filter([&](auto& x) {
        x.level = f.upper;
        x.kind = DestinationSelectorKindFilter::DestinationsOnly;
        x.binding = DestinationSelectorBindingFilter::UnboundOnly;
    });
    const Case cases[] = {
        {"everything", {}, "", std::nullopt, nullptr, {"d1", "d2", "d3", "d4", "d5", "g1", "g2"}},
        {"spaces only search everything", {}, "   ", std::nullopt, nullptr, {"d1", "d2", "d3", "d4", "d5", "g1", "g2"}},
        // Capitals, the first message, never the level code.
        {"LOBBY in label or message", {}, " LOBBY ", std::nullopt, nullptr, {"d1", "d2", "d4", "g1"}},
        {"part of an id text", {}, fmt::format("{}", f.d3.uuid()).substr(30).c_str(), std::nullopt, nullptr, {"d3"}},
        {"no match", {}, "xyz", std::nullopt, nullptr, {}},
        {"groups only", groups, "", std::nullopt, nullptr, {"g1", "g2"}},
        {"destinations only", destinations, "", std::nullopt, nullptr, {"d1", "d2", "d3", "d4", "d5"}},
        {"unbound only", unbound, "", std::nullopt, nullptr, {"d2", "d3", "d4", "d5"}},
        {"unbound only, the bound pick stays", unbound, "", pick_d1, nullptr, {"d1", "d2", "d3", "d4", "d5"}},
        {"the pick must still match the search", unbound, "café", pick_d1, nullptr, {"d2"}},
        {"bound only", bound, "", std::nullopt, nullptr, {"d1", "g1", "g2"}},
        {"active only", active, "", std::nullopt, nullptr, {"d1", "d2", "d4", "d5", "g1", "g2"}},
        {"inactive only", inactive, "", std::nullopt, nullptr, {"d3"}},
        // d4's key names a deleted level, d5 has none; groups by their members' keys.
        {"level", on_ground, "", std::nullopt, nullptr, {"d1", "d3", "g1", "g2"}},
        {"level, kind and binding", on_upper_unbound, "", std::nullopt, nullptr, {"d2"}},
        {"excluded", groups, "", std::nullopt, &excluded, {"g2"}},
        {"excluded pick is offered", groups, "", pick_g1, &excluded, {"g1", "g2"}},
    };
    for (const Case& c : cases) {
        auto names = f.offered(c.filter, c.search, c.pick, c.excluded);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names) << c.what;
    }
}

TEST(DestinationSelectorItems, ButtonTextAndRowClicks) {
    SelectorFixture f;
    const auto items = f.items();
    const std::optional<DestinationNodeRef> none;
    EXPECT_EQ(sel::button_text(items, none, "Select"), "Select");
    // Found among all items, whatever a filter would say.
    EXPECT_EQ(sel::button_text(items, DestinationNodeRef::group(f.g2), "Select"), "Wards");
    // A deleted node: the placeholder.
    EXPECT_EQ(sel::button_text(items, DestinationNodeRef::destination(lib_model::DestinationId::new_v4()), "Select"),
              "Select");

    std::optional<DestinationNodeRef> pick;
    EXPECT_TRUE(sel::pick_row(pick, DestinationNodeRef::destination(f.d1)));
    EXPECT_FALSE(sel::pick_row(pick, DestinationNodeRef::destination(f.d1)));
    EXPECT_EQ(pick, DestinationNodeRef::destination(f.d1));
    EXPECT_TRUE(sel::pick_row(pick, DestinationNodeRef::group(f.g1)));
    EXPECT_EQ(pick, DestinationNodeRef::group(f.g1));
}

TEST(DestinationSelectorItems, CacheFollowsTheModelRevision) {
    SelectorFixture f;
    lib_utils::Shared<lib_model::model::Model> model(std::move(f.model));
    sel::SelectorItemsCache cache;
    EXPECT_EQ(cache.items(model).size(), 7u);
    const auto* first = &cache.items(model).front();
    EXPECT_EQ(&cache.items(model).front(), first);  // unchanged model: the same list
    {
        auto write = model.write();
        write->destination_dictionary_mut().destinations.erase(f.d5);
    }
    EXPECT_EQ(cache.items(model).size(), 6u);
    // Another handle with the same revision is not mistaken for the first.
    SelectorFixture other;
    lib_utils::Shared<lib_model::model::Model> second(std::move(other.model));
    while (second.revision() < model.revision()) (void)second.write();
    EXPECT_EQ(cache.items(second).size(), 7u);
}

// The widget on headless frames.
struct SelectorGui {
    Headless gui;
    lib_utils::Shared<lib_model::model::Model> model;
    std::optional<DestinationNodeRef> pick;
    DestinationSelectorFilter filter;
    lib_gui::Response response;
    ImRect button;
    const Id salt = Id::from_text("selector_test");

    explicit SelectorGui(lib_model::model::Model m) : model(std::move(m)) {}

    std::function<void()> draw() {
        return [this] {
            response = sel::destination_selector(gui.ctx(), salt, model, pick, filter, nullptr, "Pick one");
            button = ImRect(ImVec2(response.rect.min.x, response.rect.min.y), ImVec2(response.rect.max.x, response.rect.max.y));
        };
    }
    bool open() {
        return ImGui::IsPopupOpen(sel::selector_popup_id(salt).value, ImGuiPopupFlags_None);
    }
    sel::DestinationSelectorSearchState* search() {
        return gui.ctx().memory().get<sel::DestinationSelectorSearchState>(sel::selector_search_state_id(salt));
    }
    // The rows' rectangles, in order, from the popup's child list.
    std::vector<ImRect> rows;
};

TEST(DestinationSelectorWidget, OpenSearchPickAndReopen) {
    SelectorFixture f;
    SelectorGui s(std::move(f.model));
    const auto draw = s.draw();
    s.gui.window_frame(draw);
    s.gui.window_frame(draw);
    EXPECT_GE(s.button.GetWidth(), 100.0f);
    s.gui.click(s.button.GetCenter(), draw);
    s.gui.window_frame(draw);
    ASSERT_TRUE(s.open());
    ASSERT_NE(s.search(), nullptr);
    EXPECT_EQ(s.search()->text, "");
    EXPECT_FALSE(s.search()->request_focus);  // taken by the field

    // Typing goes to the focused field.
    Input typing;
    typing.typed = "wards";
    s.gui.window_frame(draw, typing);
    s.gui.window_frame(draw);
    EXPECT_EQ(s.search()->text, "wards");

    // The one offered row: click it.
    ImGuiWindow* popup = nullptr;
    for (ImGuiWindow* w : GImGui->Windows) {
        if (w->Active && (w->Flags & ImGuiWindowFlags_ChildWindow) && std::string_view(w->Name).find("##rows") != std::string_view::npos) popup = w;
    }
    ASSERT_NE(popup, nullptr);
    const ImVec2 at(popup->InnerRect.GetCenter().x, popup->InnerRect.Min.y + 9.0f);
    bool changed = false;
    const auto draw_and_watch = [&] {
        draw();
        changed = changed || s.response.changed;
    };
    s.gui.click(at, draw_and_watch);
    s.gui.window_frame(draw);
    EXPECT_TRUE(changed);
    EXPECT_EQ(s.pick, DestinationNodeRef::group(f.g2));
    EXPECT_FALSE(s.open());

    // Reopening starts with an empty search that asks for focus.
    s.gui.click(s.button.GetCenter(), draw);
    ASSERT_NE(s.search(), nullptr);
    EXPECT_EQ(s.search()->text, "");
    s.gui.window_frame(draw);
    EXPECT_TRUE(s.open());

    // Escape closes it; the reset forgets the search.
    s.gui.press_key(Key::Escape, draw);
    s.gui.window_frame(draw);
    EXPECT_FALSE(s.open());
    sel::reset_destination_selector_state(s.gui.ctx(), s.salt);
    EXPECT_EQ(s.search(), nullptr);
}

TEST(DestinationSelectorWidget, ClickingTheCurrentPickClosesWithoutChange) {
    SelectorFixture f;
    SelectorGui s(std::move(f.model));
    s.pick = DestinationNodeRef::group(f.g2);
    const auto draw = s.draw();
    s.gui.window_frame(draw);
    s.gui.click(s.button.GetCenter(), draw);
    s.gui.window_frame(draw);  // the field takes the focus
    Input typing;
    typing.typed = "wards";
    s.gui.window_frame(draw, typing);
    s.gui.window_frame(draw);
    ImGuiWindow* list = nullptr;
    for (ImGuiWindow* w : GImGui->Windows) {
        if (w->Active && std::string_view(w->Name).find("##rows") != std::string_view::npos) list = w;
    }
    ASSERT_NE(list, nullptr);
    bool changed = false;
    const auto draw_and_watch = [&] {
        draw();
        changed = changed || s.response.changed;
    };
    s.gui.click(ImVec2(list->InnerRect.GetCenter().x, list->InnerRect.Min.y + 9.0f), draw_and_watch);
    s.gui.window_frame(draw);
    EXPECT_FALSE(changed);
    EXPECT_EQ(s.pick, DestinationNodeRef::group(f.g2));
    EXPECT_FALSE(s.open());
}

}  // namespace

}  // namespace destination_selector_test
