// The dictionary's group tree table: the toggle's look and what flipping a row changes,
// the group badges, the body height under the header, the width write-back both tables
// share, and rows clicked with synthetic input.
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

#include "dest_dict_editor_fixture.hpp"
#include "lib_gui/editors/dest_dict_editor/group_tree_table.hpp"
#include "lib_gui/editors/dest_dict_editor/view_data.hpp"
#include "lib_gui/testing/headless.hpp"
#include "lib_model/model/model.hpp"

namespace dest_dict_group_tree_table_test {

namespace {

using namespace dest_dict_editor_fixture;
using lib_gui::testing::Input;

// Sets only the fields the toggle reads from. The five flags are all bool, so swapping two
// arguments still compiles; keep to the order of the parameters.
dde::GroupRow group_row(DestinationGroupId id, bool has_children, bool shows, bool expanded, bool in_filtered_view,
                        bool filter_collapsed) {
    dde::GroupRow row;
    row.group_id = id;
    row.has_children = has_children;
    row.shows_children = shows;
    row.is_expanded = expanded;
    row.in_filtered_view = in_filtered_view;
    row.filter_collapsed = filter_collapsed;
    return row;
}

// The glyph follows whether children are shown, not whether the group is expanded. The third case
// is not expanded but looks like the first, and the fourth is expanded but looks like the second.
// A hint appears in the two filtered-view cases, where the two flags disagree.
TEST(GroupTreeTable, ToggleLook) {
    Tree t;
    struct Case {
        const char* what;
        dde::GroupRow row;
        // Views of string literals, which live for the whole program, so nothing has to own the
        // text.
        std::string_view glyph;
        std::string_view hint;
    };
    const Case cases[] = {
        {"expanded", group_row(t.a, true, true, true, false, false), "\xE2\x8A\x9F", ""},
        {"collapsed", group_row(t.a, true, false, false, false, false), "\xE2\x8A\x9E", ""},
        {"open only for the filter", group_row(t.a, true, true, false, true, false), "\xE2\x8A\x9F",
         "dictionary-filter-expanded-hint"},
        {"collapsed in the filtered view", group_row(t.a, true, false, true, true, true), "\xE2\x8A\x9E",
         "dictionary-filter-collapsed-hint"},
    };
    for (const auto& c : cases) {
        const auto look = dde::group_toggle_look(c.row);
        EXPECT_EQ(look.glyph, c.glyph) << c.what;
        EXPECT_EQ(look.hint, c.hint) << c.what;
    }
}

// A flip changes one of two sets. In the normal view it is the persistent one and the result is
// true; in the filtered view it is the temporary one, the persistent set stays as it was, and the
// result is false.
TEST(GroupTreeTable, FlippingARow) {
    Tree t;
    struct Case {
        const char* what;
        dde::GroupRow row;
        // The sets before and after are both given so that a case also shows what must stay: {a,
        // b} becomes {b}, and b is left alone.
        std::set<DestinationGroupId> collapsed_before;
        std::set<DestinationGroupId> filter_before;
        std::set<DestinationGroupId> collapsed_after;
        std::set<DestinationGroupId> filter_after;
        bool saved;
    };
    const Case cases[] = {
        {"expanded group collapses", group_row(t.a, true, true, true, false, false), {}, {}, {t.a}, {}, true},
        {"collapsed group expands", group_row(t.a, true, false, false, false, false), {t.a, t.b}, {}, {t.b}, {}, true},
        {"filtered view: shown children hide", group_row(t.a, true, true, false, true, false), {}, {}, {}, {t.a},
         false},
        {"filtered view: hidden children show", group_row(t.a, true, false, true, true, true), {t.b}, {t.a}, {t.b}, {},
         false},
    };
    for (const auto& c : cases) {
        dde::DestinationDictionaryEditorState state;
        state.collapsed_groups = c.collapsed_before;
        state.filter_collapsed_groups = c.filter_before;
        // This call does the flip as well as returning the flag, so it has to come before the two
        // set comparisons.
        EXPECT_EQ(dde::flip_group_row(state, c.row), c.saved) << c.what;
        EXPECT_EQ(state.collapsed_groups, c.collapsed_after) << c.what;
        EXPECT_EQ(state.filter_collapsed_groups, c.filter_after) << c.what;
    }
    // A default row has no group_id, which is what marks the root.
    dde::DestinationDictionaryEditorState state;
    EXPECT_FALSE(dde::flip_group_row(state, dde::GroupRow{})) << "the root row has nothing to flip";
}

// The attached badge comes first and counts the labels. The path badge appears only when the group
// itself does not match but something below does; the first case matches both ways and gets none.
TEST(GroupTreeTable, BadgesAttachedThenPath) {
    lib_gui::testing::Headless gui;
    Tree t;
    struct Case {
        const char* what;
        std::vector<std::string> attached;
        bool matches;
        bool matching_below;
        std::vector<std::string> texts;
        std::vector<int> tones;
    };
    const Case cases[] = {
        {"nothing", {}, true, true, {}, {}},
        {"three signs", {"D01", "D02", "D03"}, true, false, {"\xE2\x9C\x8B:3"}, {2}},
        {"path only", {}, false, true, {"PATH"}, {1}},
        {"path and attached", {"D01"}, false, true, {"\xE2\x9C\x8B:1", "PATH"}, {2, 1}},
        {"no match and none below", {}, false, false, {}, {}},
    };
    for (const auto& c : cases) {
        dde::GroupRow row;
        row.group_id = t.a;
        row.attached_message_labels = c.attached;
        row.matches_filters = c.matches;
        row.has_matching_descendants = c.matching_below;
        // Declared outside the callback so that the badges can be checked once the frame is over.
        std::vector<dde::RowBadge> badges;
        gui.frame([&] { badges = dde::group_row_badges(gui.ctx(), row); });
        // Stops on a wrong count, since the loop indexes the expected texts and tones by badge
        // position.
        ASSERT_EQ(badges.size(), c.texts.size()) << c.what;
        for (std::size_t i = 0; i < badges.size(); ++i) {
            EXPECT_EQ(badges[i].text, c.texts[i]) << c.what;
            EXPECT_EQ(badges[i].tone, c.tones[i]) << c.what;
        }
        // The badge text shows only the number, so the labels themselves must be in the hover, one
        // to a line.
        if (c.attached.size() == 3) {
            EXPECT_NE(badges[0].hover.find("D01\nD02\nD03"), std::string::npos);
        }
    }
}

// The look depends on the number of codes: none gives a dash without a hover, one gives the code
// itself, and more give a pill with the count, so A and B show as "2".
TEST(GroupCells, ConnectedLevels) {
    lib_gui::testing::Headless gui;
    using Kind = dde::GroupLevelCodeLook::Kind;
    struct Case {
        std::vector<std::string> codes;
        Kind kind;
        std::string text;
        std::vector<std::string> hover_lines;  // after the hover's first line; none: no hover
    };
    const Case cases[] = {
        {{}, Kind::None, "\xE2\x80\x94", {}},
        {{"L1"}, Kind::One, "L1", {"L1"}},
        {{"A", "B"}, Kind::Pill, "2", {"A", "B"}},
    };
    for (const auto& c : cases) {
        dde::GroupLevelCodeLook look;
        gui.frame([&] { look = dde::group_level_code_look(gui.ctx(), c.codes); });
        EXPECT_EQ(look.kind, c.kind) << c.codes.size();
        EXPECT_EQ(look.text, c.text) << c.codes.size();
        if (c.hover_lines.empty()) {
            EXPECT_TRUE(look.hover.empty());
            continue;
        }
        // Each name gets a line break in front, so A and B become "\nA\nB". This also demands that
        // some first line stands before the names, without fixing its words.
        std::string expected;
        for (const auto& line : c.hover_lines) expected += "\n" + line;
        // The names are one placeable: leave out its isolation marks.
        std::string hover = look.hover;
        for (const char* mark : {"\xE2\x81\xA8", "\xE2\x81\xA9"}) {
            // Each mark takes three bytes in UTF-8, hence the erase of 3. The search starts over
            // after each removal until no mark is left.
            for (auto at = hover.find(mark); at != std::string::npos; at = hover.find(mark)) hover.erase(at, 3);
        }
        EXPECT_NE(hover.find(expected), std::string::npos) << hover;
    }
}

// The two distances take their starting value from different model defaults. The signing distance
// also takes its drag speed from the step, but not below 0.1, so a step of 0.01 gives 0.1. The
// expand threshold keeps speed 1.0 with a step of 2.5, and a default of -3 is raised to 0.
TEST(GroupCells, DistanceInputsSwitchOnAtTheirOwnDefaults) {
    struct Case {
        const char* what;
        dde::GroupDistance which;
        float signing_default;
        float step;
        float disclosure;
        float switched_on;
        double speed;
    };
    const Case cases[] = {
        {"signing distance", dde::GroupDistance::Signing, 35.0f, 2.5f, 12.0f, 35.0f, 2.5},
        {"signing distance, tiny step", dde::GroupDistance::Signing, 35.0f, 0.01f, 12.0f, 35.0f, 0.1},
        {"expand threshold", dde::GroupDistance::Expand, 35.0f, 2.5f, 12.0f, 12.0f, 1.0},
        {"expand threshold below zero", dde::GroupDistance::Expand, 35.0f, 2.5f, -3.0f, 0.0f, 1.0},
    };
    for (const auto& c : cases) {
        lib_model::model::Model model;
        model.default_signing_distance_m = c.signing_default;
        model.default_distance_step_m = c.step;
        model.default_group_disclosure_distance_m = c.disclosure;
        // The model is moved into the handle, so its defaults have to be set before this.
        const auto handle = dde::ModelHandle::make(std::move(model));
        const dde::DistanceCellOptions options = dde::group_distance_options(handle, c.which);
        EXPECT_FLOAT_EQ(options.option.default_value, c.switched_on) << c.what;
        // Compared with a tolerance because values such as 0.1 have no exact binary form.
        EXPECT_NEAR(options.option.speed, c.speed, 1e-6) << c.what;
        EXPECT_EQ(options.option.decimals, 1u) << c.what;
        EXPECT_FLOAT_EQ(options.option.max, 1'000'000.0f) << c.what;
    }
}

// The header takes 44 off the height, so 144 leaves 100. A bucket no taller than the header gives
// 0, never a negative height.
TEST(GroupTreeTable, BodyHeightBelowTheHeader) {
    const std::pair<float, float> cases[] = {{30.0f, 0.0f}, {44.0f, 0.0f}, {144.0f, 100.0f}, {0.0f, 0.0f}};
    for (const auto& [bucket, body] : cases) EXPECT_FLOAT_EQ(dde::group_body_height(bucket), body) << bucket;
}

// Widths below a column's minimum are raised before they are compared, so 100 for the message
// column is stored as 280 and counts as no change. A move of half a point is stored but not
// reported. A list shorter than the columns is ignored whole, even though its first width differs.
TEST(DictionaryTableWidths, WriteBackRaisesToTheMinimumAndCountsRealMoves) {
    struct Case {
        const char* what;
        std::vector<float> used;
        bool changed;
        std::vector<float> stored;  // of the pane's columns 0, 1, 4, 5, 6, 7, 8
    };
    // The pane leaves out columns 2 and 3, so a position in the used widths is not a column
    // number.
    const auto pane = dde::visible_columns(true);
    const Case cases[] = {
        {"the defaults", {280, 84, 72, 118, 118, 126, 66}, false, {280, 84, 72, 118, 118, 126, 66}},
        {"below the minimum", {100, 20, 72, 118, 118, 126, 10}, false, {280, 84, 72, 118, 118, 126, 66}},
        {"a wider message", {320, 84, 72, 118, 118, 126, 66}, true, {320, 84, 72, 118, 118, 126, 66}},
        {"a move of half a point", {280.5f, 84, 72, 118, 118, 126, 66}, false, {280.5f, 84, 72, 118, 118, 126, 66}},
        {"one width short", {320, 84, 72, 118, 118, 126}, false, {280, 84, 72, 118, 118, 126, 66}},
    };
    for (const auto& c : cases) {
        dde::DestinationDictionaryEditorState state;
        EXPECT_EQ(dde::write_back_column_widths(state, pane, c.used), c.changed) << c.what;
        for (std::size_t i = 0; i < pane.size(); ++i) {
            // The stored widths are indexed by column number and the expected ones by position:
            // position 2 is column 4.
            EXPECT_FLOAT_EQ(state.column_widths[pane[i]], c.stored[i]) << c.what << " column " << pane[i];
        }
    }
}

// The group table drawn alone at a known place over the fixture's editor.
struct TableBench {
    Tree tree;
    // Optional because the editor is built in the constructor body, from the model moved out of
    // the tree. After that the model is reached through the editor, while the tree still supplies
    // the ids.
    std::optional<EditorOver> over;
    lib_gui::testing::Headless gui{ImVec2(1280, 600)};
    // Collected once and not again after a click. The table gets a pointer to these group rows
    // each frame, so they have to stay in place.
    dde::ViewData data;
    std::vector<GroupTreeSelection> nodes;
    // Zero until the first frame has measured it, so draw a frame before asking for a cell's
    // position.
    float row_height = 0.0f;

    TableBench() {
        over.emplace(std::move(tree.model));
        data = over->ed().collect_view_data(false);
        for (const auto& row : data.group_rows) nodes.push_back(row.node());
    }
    void frame(const Input& input = {}, bool focused = true) {
        gui.window_frame(
            [&] {
                row_height = dde::table_row_height(gui.ctx());
                // Pins the table's corner at 20, 20; level_cell adds the same offsets and must
                // change with it.
                ImGui::SetCursorScreenPos(ImVec2(20.0f, 20.0f));
                dde::GroupBucketArgs args{over->ed().widget_id("de2_groups_table"), 500.0f, std::nullopt,
                                          dde::visible_columns(false), &data.group_rows, false, nodes, focused, {}};
                (void)dde::show_group_bucket(gui.ctx(), over->ed(), args);
            },
            input);
    }
    // A point in the level column of row `index` (a plain cell: the row itself takes it).
    ImVec2 level_cell(std::size_t index) {
        // With a first column of 280 this is x = 330, 30 into the second column. The added half
        // aims at the middle of a row: index 2 lies 2.5 row heights below the header.
        return ImVec2(20.0f + over->ed().state.column_widths[0] + 30.0f,
                      20.0f + dde::kGroupHeaderHeight + row_height * (static_cast<float>(index) + 0.5f));
    }
    // Press and release go in separate frames because ImGui sees one mouse state per frame, and a
    // click needs to see the button go down and come up. One more frame with the button up
    // follows.
    void click(ImVec2 at, bool focused = true) {
        frame(Input(at, true), focused);
        frame(Input(at, false), focused);
        frame(Input(at, false), focused);
    }
};

TEST(GroupTreeTable, ClickingARowSelectsItsGroup) {
    TableBench bench;
    // Measures the row height that level_cell needs for the click below.
    bench.frame();
    ASSERT_GE(bench.data.group_rows.size(), 3u);
    // Index 0 is the root row, so this is the second group row. The reference stays good through
    // the click because the bench does not rebuild its rows.
    const auto& row = bench.data.group_rows[2];
    ASSERT_TRUE(row.group_id.has_value());
    bench.click(bench.level_cell(2));
    // The selection must hold this one node and nothing else, and the click also makes the groups
    // the active bucket.
    EXPECT_EQ(bench.over->ed().state.group_tree_selection, (std::set<GroupTreeSelection>{row.node()}));
    EXPECT_EQ(bench.over->ed().state.active_bucket, dde::ActiveBucket::Groups);
}

}  // namespace

}  // namespace dest_dict_group_tree_table_test
