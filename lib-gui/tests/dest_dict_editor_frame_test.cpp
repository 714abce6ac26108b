// The dictionary editor driven frame by frame on the headless GUI: the toolbar's search
// reaching the tables in the frame it is typed in, the
// splitter with its minimums, the shortcuts, the first width fit, the focus
// bookkeeping, the subset bar's texts and the node selection asked for over the bus.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "dest_dict_editor_fixture.hpp"
#include "lib_gui/editors/dest_dict_editor/layout.hpp"
#include "lib_gui/testing/headless.hpp"
#include "lib_gui/testing/screen_text.hpp"
#include "lib_gui/toolkit/keys.hpp"
#include "lib_gui/views/keyboard_router.hpp"
#include "lib_i18n/isolation.hpp"

namespace dest_dict_editor_frame_test {

namespace {

using namespace dest_dict_editor_fixture;
using dde::ActiveBucket;
using lib_gui::Key;
using lib_gui::Modifiers;
using lib_gui::views::KeyboardScope;
using lib_gui::testing::Input;

TEST(DictionaryLayout, SplitLimits) {
    struct Case {
        float fraction;
        float total;
        float dy;
        float top_after;
    };
    // Below 240 points the split may reach either end; at 497 each part keeps 120.
    const Case cases[] = {
        {0.45f, 200.0f, 0.0f, 90.0f},   {0.45f, 200.0f, -500.0f, 0.0f}, {0.45f, 200.0f, 500.0f, 200.0f},
        {0.45f, 497.0f, 0.0f, 223.65f}, {0.45f, 497.0f, -500.0f, 120.0f}, {0.45f, 497.0f, 500.0f, 377.0f},
        {0.1f, 497.0f, 0.0f, 120.0f},   {0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        const auto split = c.dy == 0.0f ? dde::split_for_fraction(c.fraction, c.total)
                                        : dde::split_after_drag(c.fraction, c.total, c.dy);
        EXPECT_NEAR(split.top, c.top_after, 0.01f) << c.fraction << " of " << c.total << " moved " << c.dy;
        if (c.total > 0.0f) {
            EXPECT_NEAR(split.fraction, split.top / c.total, 1e-5f);
        }
    }
}

// An editor in a full-screen headless window.
struct Framed {
    Tree tree;
    DestinationDictionaryEditor* ed = nullptr;
    std::optional<EditorOver> over;
    lib_gui::testing::Headless gui{ImVec2(1280, 800)};

    Framed() {
        over.emplace(std::move(tree.model));
        ed = &over->ed();
    }

    // The group table's part above the splitter as the last frame laid it out.
    const ImGuiWindow* top_part() const {
        const auto id = static_cast<ImGuiID>(ed->widget_id("de2_top_bucket").value);
        const std::string suffix = fmt::format("/{:08X}", id);
        for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
            const std::string_view name = window->Name;
            if (name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix) return window;
        }
        return nullptr;
    }
    float top_height() const { return top_part() ? top_part()->Size.y : -1.0f; }
    // Where the splitter begins, in screen points.
    float top_bottom_y() const { return top_part() ? top_part()->Pos.y + top_part()->Size.y : -1.0f; }

    std::function<void()> pane(bool activate = true) {
        return [this, activate] {
            if (activate) {
                lib_gui::views::set_active_scope(gui.ctx(), KeyboardScope{KeyboardScope::DestinationDictionaryPane{}});
            }
            (void)ed->show_pane_ui(gui.ctx());
        };
    }
    void frame(const Input& input = {}) { gui.window_frame(pane(), input); }
    void key(Key k, Modifiers modifiers = {}) { gui.press_key(k, pane(), true, modifiers); }
};

// The editor as the dock shows it, in a full-screen headless window, with its own
// toolbar, tables and dialogs.
struct Shown {
    Tree tree;
    EditorOver over{std::move(tree.model)};
    lib_gui::testing::Headless gui{ImVec2(1280, 800)};

    void frame(const Input& input = {}) {
        gui.window_frame(
            [&] {
                lib_gui::views::set_active_scope(gui.ctx(), KeyboardScope{KeyboardScope::DestinationDictionaryPane{}});
                over.ed().show_pane_ui(gui.ctx());
            },
            input);
    }
    bool shows(std::string_view text) { return lib_gui::testing::find_drawn_text(text).has_value(); }
    void click(std::string_view text) {
        const auto drawn = lib_gui::testing::find_drawn_text(text);
        ASSERT_TRUE(drawn) << text;
        const ImVec2 at(drawn->center().x, drawn->center().y);
        frame(Input{at});
        frame(Input{at, true});
        frame(Input{at});
    }
};

// A search typed into the toolbar reaches the tables in the frame it is typed in (and
// opens the groups collapsed in the filtered view); the toolbar offers the levels the
// destinations stand on and the export of a dictionary that has entries.
TEST(DictionaryFrameDriver, TheToolbarsSearchFiltersTheTablesInTheFrameItIsTypedIn) {
    Shown f;
    f.over.st().filter_collapsed_groups = {f.tree.a};
    f.frame();
    f.frame();
    EXPECT_TRUE(f.shows("Reception"));
    EXPECT_TRUE(f.shows("Xray"));
    EXPECT_TRUE(f.shows("Export CSV"));
    EXPECT_EQ(f.over.ed().host_label, "pane");

    f.click("Message, level");  // the search field's hint
    Input typed;
    typed.typed = "Xray";
    f.frame(typed);
    EXPECT_EQ(f.over.st().search_text, "Xray");
    EXPECT_TRUE(f.shows("Xray"));
    EXPECT_FALSE(f.shows("Reception")) << "the tables of the typing frame were not filtered";
    EXPECT_TRUE(f.over.st().filter_collapsed_groups.empty()) << "the new filters emptied the filtered-view set";

    f.click("Levels");
    f.frame();  // a popup is laid out in the frame it opens, shown from the next
    EXPECT_TRUE(f.shows("L0"));
    EXPECT_TRUE(f.shows("L1"));
}

// A drag that the rows start in a frame is that frame's result, handed over once; the
// frames before and after give none.
TEST(DictionaryFrameDriver, ADragStartedOnTheRowsIsTheFramesResultOnce) {
    Framed f;
    std::vector<std::optional<std::vector<lib_model::DestinationId>>> handed;
    const auto frame = [&](const Input& input) {
        f.gui.window_frame([&] { handed.push_back(f.ed->show_pane_ui(f.gui.ctx())); }, input);
    };
    frame({});
    frame({});
    const auto row = lib_gui::testing::find_drawn_text("Reception");
    ASSERT_TRUE(row);
    // Pressed in the row's Level cell, beside its name.
    const ImVec2 at(row->rect.min.x + f.ed->state.column_widths[0] + 30.0f, row->center().y);
    handed.clear();
    frame(Input{at, true});
    frame(Input{ImVec2(at.x + 40.0f, at.y + 2.0f), true});
    frame(Input{ImVec2(at.x + 80.0f, at.y + 2.0f), true});
    frame(Input{ImVec2(at.x + 80.0f, at.y + 2.0f)});
    std::vector<std::vector<lib_model::DestinationId>> drags;
    for (const auto& h : handed) {
        if (h) drags.push_back(*h);
    }
    EXPECT_EQ(drags, (std::vector<std::vector<lib_model::DestinationId>>{{f.tree.d1}}))
        << "one drag of the row's destination, handed over in one frame";
    EXPECT_FALSE(handed.back()) << "the frame after gives none";
    EXPECT_FALSE(f.ed->pending_destination_drag);
}

TEST(DictionaryFrameDriver, SplitterDragStopsAtTheMinimums) {
    Framed f;
    f.frame();
    f.frame();
    const float start_top = f.top_height();
    ASSERT_GT(start_top, 0.0f);
    const auto height = dde::last_layout_height(f.gui.ctx(), *f.ed);
    ASSERT_TRUE(height);
    const float total = *height - dde::kSplitterHeight;
    ASSERT_GE(total, 240.0f);
    const float y = f.top_bottom_y() + 1.5f;
    f.frame(Input{ImVec2(400, y)});
    f.frame(Input{ImVec2(400, y), true});
    for (int i = 1; i <= 10; ++i) f.frame(Input{ImVec2(400, y + 100.0f * static_cast<float>(i)), true});
    f.frame(Input{ImVec2(400, 2000), false});
    f.frame();
    EXPECT_NEAR(f.top_height(), total - 120.0f, 1.0f);
    EXPECT_NEAR(f.ed->state.split_fraction, (total - 120.0f) / total, 0.01f);
    const float y2 = f.top_bottom_y() + 1.5f;
    f.frame(Input{ImVec2(400, y2)});
    f.frame(Input{ImVec2(400, y2), true});
    for (int i = 1; i <= 10; ++i) f.frame(Input{ImVec2(400, y2 - 100.0f * static_cast<float>(i)), true});
    f.frame(Input{ImVec2(400, 0), false});
    f.frame();
    EXPECT_NEAR(f.top_height(), 120.0f, 1.0f);
}

TEST(DictionaryShortcuts, EscapeCommandADeleteAndArrows) {
    Framed f;
    auto& s = f.ed->state;
    f.frame();
    // Command+A after a click in the destinations: every shown destination, no group.
    s.active_bucket = ActiveBucket::Destinations;
    f.key(Key::A, Modifiers::command());
    EXPECT_EQ(s.destination_selection.size(), 7u);
    EXPECT_EQ(s.destination_anchor_row, 0u);
    EXPECT_EQ(s.group_tree_selection, std::set{GroupTreeSelection::root()});
    // What each Delete asked for: the delete it sent (nothing here needs the guard).
    std::vector<std::string> deletes;
    const auto press_delete = [&] {
        (void)f.over->sent();
        f.key(Key::Delete);
        EXPECT_FALSE(s.delete_guard);
        for (const Msg& msg : f.over->sent()) {
            if (const auto* run = std::get_if<Msg::ExecuteModelCommand>(&msg.kind)) {
                deletes.push_back(dest_dict_fixture::label_of(run->command));
            }
        }
    };
    // Delete with only destinations selected.
    press_delete();
    EXPECT_TRUE(s.destination_selection.empty()) << "the deleted destinations left the selection";
    // Escape clears everything.
    f.key(Key::A, Modifiers::command());
    ASSERT_EQ(s.destination_selection.size(), 7u);
    f.key(Key::Escape);
    EXPECT_TRUE(s.destination_selection.empty());
    EXPECT_EQ(s.active_bucket, ActiveBucket::None);
    // Command+A in the groups, then Delete with groups and destinations: mixed.
    s.active_bucket = ActiveBucket::Groups;
    f.key(Key::A, Modifiers::command());
    EXPECT_EQ(s.group_tree_selection.size(), 7u) << "the root row and the six groups, S once";
    press_delete();
    // Groups and a destination selected: the mixed delete.
    f.key(Key::A, Modifiers::command());
    s.destination_selection = {f.tree.d1};
    press_delete();
    EXPECT_EQ(deletes, (std::vector<std::string>{"history-delete-destinations", "history-delete-destination-groups",
                                                 "history-delete-selection"}));
    // Arrows with no active table move in the destinations.
    s.destination_selection.clear();
    s.destination_anchor_row.reset();
    s.active_bucket = ActiveBucket::None;
    f.key(Key::ArrowDown);
    EXPECT_EQ(s.active_bucket, ActiveBucket::Destinations);
    EXPECT_EQ(s.destination_anchor_row, 1u);
    f.key(Key::ArrowDown, Modifiers::shift_only());
    EXPECT_EQ(s.destination_selection.size(), 2u);
}

TEST(DictionaryShortcuts, NothingWithoutTheEditorsScope) {
    Framed f;
    f.frame();
    f.ed->state.destination_selection = {f.tree.d1};
    f.gui.press_key(Key::Escape, [&] {
        lib_gui::views::set_active_scope(f.gui.ctx(), KeyboardScope{KeyboardScope::MessageSchedulePane{}});
        (void)f.ed->show_pane_ui(f.gui.ctx());
    });
    EXPECT_EQ(f.ed->state.destination_selection.size(), 1u);
}

TEST(DictionaryShortcuts, EscapeInTheFloatingWindow) {
    Tree tree;
    EditorOver over(std::move(tree.model));
    auto& ed = over.ed();
    lib_gui::testing::Headless gui{ImVec2(1600, 1000)};
    bool open = true;
    const auto draw = [&] {
        lib_gui::views::set_active_scope(gui.ctx(), KeyboardScope{KeyboardScope::DestinationDictionaryWindow{}});
        ed.show_window(gui.ctx(), open);
    };
    for (int i = 0; i < 3; ++i) gui.frame(draw);
    // With the properties dialog open, Escape closes the dialog alone.
    ed.state.props_editor.emplace();
    gui.press_key(Key::Escape, draw, false);
    EXPECT_FALSE(ed.state.props_editor);
    EXPECT_TRUE(open);
    // With a selection, Escape clears it; with none, the window closes.
    ed.state.destination_selection = {over.model.read()->destination_dictionary.destinations.begin()->first};
    gui.press_key(Key::Escape, draw, false);
    EXPECT_TRUE(ed.state.destination_selection.empty());
    EXPECT_TRUE(open);
    gui.press_key(Key::Escape, draw, false);
    EXPECT_FALSE(open);
}

TEST(DictionaryFrameDriver, FirstWidthFitOnlyScalesUp) {
    Tree tree;
    EditorOver over(std::move(tree.model));
    auto& ed = over.ed();
    ed.fit_initial_widths(1000.0f, false);
    EXPECT_EQ(ed.state.column_widths, dde::kDefaultColumnWidths);
    ed.fit_initial_widths(1096.0f * 1.5f, false);
    EXPECT_FLOAT_EQ(ed.state.column_widths[0], 420.0f);
    EXPECT_FLOAT_EQ(ed.state.column_widths[8], 99.0f);
    EXPECT_FLOAT_EQ(ed.state.column_widths[9], 92.0f) << "a hidden column keeps its default";
    const auto fitted = ed.state.column_widths;
    ed.fit_initial_widths(3000.0f, false);
    EXPECT_EQ(ed.state.column_widths, fitted) << "once fitted, never again";
    EditorOver pane(Tree().model);
    pane.ed().fit_initial_widths(864.0f * 2.0f, true);
    EXPECT_FLOAT_EQ(pane.st().column_widths[2], 116.0f) << "the pane hides message 1";
    EXPECT_FLOAT_EQ(pane.st().column_widths[1], 168.0f);
}

TEST(DictionaryFrameDriver, TheFirstWidthFitLeavesRoomForWhatTheTablesAddAroundTheColumns) {
    // Nine columns with 9 points each of padding and border, and 26 points of surface
    // padding and scroll bar: the columns and all of that fill the width exactly.
    struct Case {
        float available;
        bool is_pane;
        std::size_t columns;
    };
    for (const Case c : {Case{1400.0f, false, 9}, Case{1264.0f, false, 9}, Case{1000.0f, true, 7}}) {
        SCOPED_TRACE(c.available);
        EditorOver over(Tree().model);
        over.ed().fit_initial_widths(c.available, c.is_pane, 9.0f, 26.0f);
        float used = 26.0f + 9.0f * static_cast<float>(c.columns);
        for (const auto column : dde::visible_columns(c.is_pane)) used += over.st().column_widths[column];
        EXPECT_NEAR(used, c.available, 0.01f);
    }
    // Too narrow for the defaults with their chrome: the defaults stay.
    EditorOver narrow(Tree().model);
    narrow.ed().fit_initial_widths(1096.0f + 50.0f, false, 9.0f, 26.0f);
    EXPECT_EQ(narrow.st().column_widths, dde::kDefaultColumnWidths);
}

TEST(DictionaryFrameDriver, RowsBuiltOnceFollowTheModelTheFiltersAndTheGroupSelection) {
    Framed f;
    f.frame();
    const auto shown_ids = [&] {
        std::set<std::string> names;
        for (const auto& row : f.ed->frame_cache.shown) names.insert(row.msg.text);
        return names;
    };
    const auto revision = f.ed->frame_cache.revision;
    EXPECT_EQ(f.ed->frame_cache.data.destination_rows.size(), 7u);
    f.frame();
    EXPECT_EQ(f.ed->frame_cache.revision, revision);
    // A change written to the model shows in the next frame.
    {
        auto guard = f.over->model.write();
        guard->destination_dictionary_mut().destinations.at(f.tree.d7).msg.text = "Zenith";
    }
    f.frame();
    EXPECT_NE(f.ed->frame_cache.revision, revision);
    EXPECT_TRUE(shown_ids().contains("Zenith"));
    // A Find text narrows the rows; the group selection narrows the shown rows.
    f.ed->state.search_text = "ward";
    f.frame();
    EXPECT_EQ(shown_ids(), (std::set<std::string>{"Ward"}));
    f.ed->state.search_text.clear();
    f.ed->state.group_tree_selection = {GroupTreeSelection::group(f.tree.b)};
    f.frame();
    EXPECT_EQ(shown_ids(), (std::set<std::string>{"Pharmacy", "Cafe"}));
    // A destination selected outside the shown rows leaves the selection.
    f.ed->state.destination_selection = {f.tree.d2, f.tree.d7};
    f.frame();
    EXPECT_EQ(f.ed->state.destination_selection, (std::set<DestinationId>{f.tree.d2}));
    // A dictionary change is seen also when the group selection stays.
    f.over->model.write()->destination_dictionary_mut().destinations.erase(f.tree.d2);
    f.frame();
    EXPECT_EQ(shown_ids(), (std::set<std::string>{"Cafe"}));
    EXPECT_TRUE(f.ed->state.destination_selection.empty());
}

// The rows are made of the dictionary and of the labels beside it: an edit of the model
// that leaves both alone (a point added, a sign's message changed) rebuilds no row; a new
// binding or an attached message shows in the next frame.
TEST(DictionaryFrameDriver, RowsStayThroughEditsThatLeaveTheDictionaryAndItsLabelsAlone) {
    Framed f;
    f.frame();
    const auto row_of = [&](const std::string& text) -> const dde::DestinationRow& {
        for (const auto& row : f.ed->frame_cache.data.destination_rows) {
            if (row.msg.text == text) return row;
        }
        ADD_FAILURE() << "no row " << text;
        static const dde::DestinationRow none;
        return none;
    };
    const dde::DestinationRow* rows = f.ed->frame_cache.data.destination_rows.data();
    EXPECT_TRUE(row_of("Zoo").bound_target_labels.empty());
    {
        auto model = f.over->model.write();
        ASSERT_TRUE(model->add_pathpoint_at_level_pos2_id(f.tree.ground, std::nullopt, {40.0f, 40.0f}));
    }
    f.frame();
    EXPECT_EQ(f.ed->frame_cache.data.destination_rows.data(), rows) << "rebuilt for an unbound point";

    std::uint32_t number = 0;
    {
        auto model = f.over->model.write();
        const auto id = *model->add_pathpoint_at_level_pos2_id(f.tree.ground, std::nullopt, {50.0f, 0.0f});
        auto* point = *model->pathpoint_mut(*model->pathpoint_index_by_id(id));
        point->kind = lib_model::path::PathPointKind::TargetPoint;
        point->destination_id = f.tree.d7;
        number = point->idx;
    }
    f.frame();
    EXPECT_EQ(row_of("Zoo").bound_target_labels, (std::vector<std::string>{fmt::format("P{:02}", number)}));

    {
        lib_model::sign_msg::SignMsgManual manual;
        manual.sfk = {f.tree.sign_key, 0};
        manual.source = DestinationNodeRef::destination(f.tree.d6);
        auto model = f.over->model.write();
        (void)model->sign_messages.insert(lib_model::SignMsgKey::new_v4(), lib_model::sign_msg::SignMsgType{manual});
    }
    f.frame();
    EXPECT_EQ(row_of("Ward").attached_message_labels, (std::vector<std::string>{"<?>"}));
    // Each frame's rows are those a build from the model gives.
    const auto reference = dde::collect_view_data(*f.over->model.read(), f.ed->state, true);
    EXPECT_EQ(f.ed->frame_cache.data.destination_rows, reference.destination_rows);
    EXPECT_EQ(f.ed->frame_cache.data.group_rows, reference.group_rows);
}

// A large dictionary's rows are built off the frame: the frames show the rows they had
// until the new ones arrive, and those are the rows a build in the frame gives.
TEST(DictionaryFrameDriver, ALargeDictionarysRowsArriveOffTheFrameAsTheRowsBuiltInIt) {
    Framed f;
    f.ed->background_build_records = 1;
    const auto expect_reference_rows = [&](const char* what) {
        const auto reference = dde::collect_view_data(*f.over->model.read(), f.ed->state, true);
        EXPECT_EQ(f.ed->frame_cache.data.destination_rows, reference.destination_rows) << what;
        EXPECT_EQ(f.ed->frame_cache.data.group_rows, reference.group_rows) << what;
        EXPECT_EQ(f.ed->frame_cache.level_options, f.ed->level_options()) << what;
    };
    f.frame();
    EXPECT_TRUE(f.ed->frame_cache.data.destination_rows.empty()) << "asked for, not there yet";
    f.ed->view_data_builds.wait_ended();
    f.frame();
    expect_reference_rows("first rows");
    EXPECT_EQ(f.ed->frame_cache.data.destination_rows.size(), 7u);

    f.ed->state.search_text = "ward";
    f.frame();
    EXPECT_EQ(f.ed->frame_cache.data.destination_rows.size(), 7u) << "the rows of before stay meanwhile";
    f.ed->view_data_builds.wait_ended();
    f.frame();
    expect_reference_rows("found");
    EXPECT_EQ(f.ed->frame_cache.data.destination_rows.size(), 1u);

    f.over->model.write()->destination_dictionary_mut().destinations.at(f.tree.d6).level_code = "L7";
    f.frame();
    f.ed->view_data_builds.wait_ended();
    f.frame();
    expect_reference_rows("dictionary changed");
    EXPECT_EQ(f.ed->frame_cache.data.destination_rows.front().level_code, "L7");
}

TEST(DictionaryFrameDriver, AFrameWithoutTheEditorDropsTheFocus) {
    Framed f;
    f.frame();
    f.frame();
    EXPECT_TRUE(f.ed->state.selection_focused);
    f.gui.window_frame([] {});
    f.frame();
    EXPECT_FALSE(f.ed->state.selection_focused);
    // A click outside the editor drops it too.
    Framed g;
    g.frame();
    g.gui.window_frame([&] {
        ImGui::BeginChild("narrow", ImVec2(300, 300));
        (void)g.ed->show_pane_ui(g.gui.ctx());
        ImGui::EndChild();
    }, Input{ImVec2(1000, 700), true});
    EXPECT_FALSE(g.ed->state.selection_focused);
}

TEST(DictionaryFrameDriver, SelectNodeMessageRevealsAndClearsThePulses) {
    Framed f;
    f.ed->state.collapsed_groups = {f.tree.a, f.tree.b};
    f.ed->pending_sign_pulses = {f.tree.sign_key};
    f.over->probe.notify_dispatcher(Msg{Msg::SelectDestinationNodeInDictionary{DestinationNodeRef::group(f.tree.c)}});
    (void)f.over->sent();
    f.frame();
    EXPECT_EQ(f.ed->state.group_tree_selection, std::set{GroupTreeSelection::group(f.tree.c)});
    EXPECT_TRUE(f.ed->state.collapsed_groups.empty());
    EXPECT_TRUE(f.ed->pending_sign_pulses.empty());
    EXPECT_EQ(f.ed->frame_cache.data.group_rows.size(), 8u);
}

TEST(DictionarySubsetBar, Labels) {
    struct Case {
        const char* what;
        std::function<std::set<GroupTreeSelection>(const Tree&)> selection;
        std::string label;
        std::string hover;
        bool reset;
    };
    Tree names;
    const std::vector<Case> cases = {
        {"root only", [](const Tree&) { return std::set{GroupTreeSelection::root()}; }, "All destinations", "", false},
        {"root and a group",
         [](const Tree& t) { return std::set{GroupTreeSelection::root(), GroupTreeSelection::group(t.a)}; },
         "All destinations", "", true},
        {"one group", [](const Tree& t) { return std::set{GroupTreeSelection::group(t.b)}; }, "Beta", "", true},
        {"blank group name: the id",
         [](const Tree& t) { return std::set{GroupTreeSelection::group(t.c)}; }, id_text(names.c), "", true},
        {"three groups",
         [](const Tree& t) {
             return std::set{GroupTreeSelection::group(t.q), GroupTreeSelection::group(t.a), GroupTreeSelection::group(t.p)};
         },
         "3 groups selected", "Selected groups:\nAlpha\nPapa\nQuebec", true},
    };
    Tree tree;
    tree.dictionary().groups[tree.c].msg.text = "  ";
    EditorOver over(std::move(tree.model));
    lib_gui::testing::Headless gui;
    for (const auto& c : cases) {
        over.st().group_tree_selection = c.selection(names);
        const auto label = dde::subset_bar_label(gui.ctx(), over.ed());
        EXPECT_EQ(lib_i18n::strip_isolation_marks(label.label), c.label) << c.what;
        EXPECT_EQ(lib_i18n::strip_isolation_marks(label.hover), c.hover) << c.what;
        EXPECT_EQ(label.show_reset, c.reset) << c.what;
    }
}

TEST(DictionaryEditorHosts, PaneAndWindowNeverShareWidgetIds) {
    Tree tree;
    EditorOver over(std::move(tree.model));
    auto window = DestinationDictionaryEditor::new_with_settings(over.model, over.settings, over.dispatcher);
    over.ed().host_label = "pane";
    EXPECT_NE(over.ed().widget_id("de2_groups_table"), window.widget_id("de2_groups_table"));
    EXPECT_NE(over.ed().widget_id("de2_groups_table"), over.ed().widget_id("de2_destinations_table"));
    EditorOver other(Tree().model);
    EXPECT_NE(other.ed().window_id(), window.window_id()) << "another project's window starts afresh";
}

}  // namespace

}  // namespace dest_dict_editor_frame_test
