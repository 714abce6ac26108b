// The sortable table in headless frames: header clicks and badges, filtering,
// selection, clipping, revealing a row and the table's width.

#include "lib_gui/toolkit/sorted_table/sorted_table.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "lib_gui/testing/fake_texture_uploader.hpp"
#include "lib_gui/testing/headless.hpp"
#include "lib_gui/toolkit/table_minimums.hpp"
#include "lib_gui/views/direction_cells.hpp"
#include "lib_res/image_context.hpp"
#include "table_test_source.hpp"

namespace sorted_table_ui_test {

using lib_gui::testing::Headless;
using lib_gui::testing::Input;
using namespace table_test;

namespace {

std::vector<Item> numbered(std::size_t n) {
    std::vector<Item> items;
    for (std::size_t i = 0; i < n; ++i) {
        items.push_back(Item{fmt::format("S{:05}", i), i % 2 ? "Lift" : "Exit", static_cast<double>(i % 7), i % 5,
                             i % 3 == 0, std::nullopt});
    }
    return items;
}

std::vector<std::string> codes(const ItemTable& table) {
    std::vector<std::string> out;
    auto* source = &table.source();
    for (std::size_t i : table.display_order()) out.push_back(source->row(i)->code);
    return out;
}

const Seen& seen(const ItemTable& table) { return table.source().seen; }

ImVec2 center(const ImRect& r) { return r.GetCenter(); }

}  // namespace

TEST(SortedTableUi, HeaderClicksToggleTheKeysOfSortableColumnsOnly) {
    Headless gui;
    ItemSource source({Item{"b", "Lift", 1, 2}, Item{"a", "Exit", 2, 2}, Item{"c", "Lift", 0, 1}});
    source.order = {0, 1, 3, 4};  // code, name, count, active (not sortable)
    ItemTable table(std::move(source));
    const auto draw = [&] { table.show_ui(gui.ctx()); };
    gui.window_frame(draw);
    EXPECT_FALSE(table.needs_sort());  // the first frame sorted
    ASSERT_EQ(seen(table).header_cells.size(), 4u);

    struct Step {
        std::size_t shown_column;
        std::vector<SortKey> keys;
        std::vector<std::string> codes;  // the order a frame later
    };
    const Step steps[] = {
        {2, {{3, true}}, {"c", "b", "a"}},                  // count ascending
        {1, {{3, true}, {1, true}}, {"c", "a", "b"}},       // then name
        {2, {{3, false}, {1, true}}, {"a", "b", "c"}},      // count descending, in place
        {3, {{3, false}, {1, true}}, {"a", "b", "c"}},      // "Active" is not sortable
        {2, {{1, true}}, {"a", "b", "c"}},                  // count removed: name moves up
        {0, {{1, true}, {0, true}}, {"a", "b", "c"}},
        {1, {{1, false}, {0, true}}, {"b", "c", "a"}},
    };
    for (const Step& step : steps) {
        const ImRect cell = seen(table).header_cells[step.shown_column];
        gui.click(center(cell), draw);
        gui.window_frame(draw);  // the new order is built in the frame after the click
        EXPECT_EQ(table.sort_keys(), step.keys) << "after a click on shown column " << step.shown_column;
        EXPECT_EQ(codes(table), step.codes) << "after a click on shown column " << step.shown_column;
    }
}

TEST(SortedTableUi, SourceBadgesOnlyForColumnsThatAreNoKeys) {
    Headless gui;
    ItemSource source(numbered(3));
    source.source_badges[1] = ColumnSortBadge{"by rule", 2, lib_gui::sorted_table::SortMarker::Plain};
    ItemTable table(std::move(source));
    const auto draw = [&] { table.show_ui(gui.ctx()); };
    gui.window_frame(draw);
    EXPECT_EQ(seen(table).badge_asked, (std::set<std::size_t>{0, 1, 2, 3, 4, 5}));

    gui.click(center(seen(table).header_cells[1]), draw);  // name becomes a key
    gui.window_frame(draw);
    EXPECT_EQ(seen(table).badge_asked, (std::set<std::size_t>{0, 2, 3, 4, 5}));
    gui.click(center(seen(table).header_cells[1]), draw);
    gui.click(center(seen(table).header_cells[1]), draw);  // and no key again
    gui.window_frame(draw);
    EXPECT_TRUE(table.sort_keys().empty());
    EXPECT_EQ(seen(table).badge_asked, (std::set<std::size_t>{0, 1, 2, 3, 4, 5}));
}

TEST(SortedTableUi, FilteringInTheSourceRebuildsTheOrderInTheSameFrame) {
    Headless gui;
    ItemSource source({Item{"d", "Lift B", 4, 1}, Item{"a", "Exit", 1, 1}, Item{"c", "Lift A", 3, 1},
                       Item{"b", "Stairs", 2, 1}});
    source.default_keys = {{0, false}};
    ItemTable table(std::move(source));
    const auto draw = [&] { table.show_ui(gui.ctx()); };
    gui.window_frame(draw);
    EXPECT_EQ(codes(table), (std::vector<std::string>{"d", "c", "b", "a"}));

    table.source().set_filter("Lift");
    gui.window_frame(draw);
    EXPECT_EQ(codes(table), (std::vector<std::string>{"d", "c"}));
    EXPECT_EQ(seen(table).drawn, (std::vector<std::size_t>{0, 1}));

    table.source().set_filter("nothing matches");
    gui.window_frame(draw);
    EXPECT_TRUE(table.display_order().empty());
    EXPECT_EQ(seen(table).header_cells.size(), 6u);  // the header still shows
    EXPECT_TRUE(seen(table).drawn.empty());
}

TEST(SortedTableUi, ClickingARowSelectsItsDataRow) {
    Headless gui;
    ItemSource source({Item{"b", "Lift"}, Item{"a", "Exit"}, Item{"c", "Stairs"}});
    source.default_keys = {{0, true}};  // shown a, b, c: data rows 1, 0, 2
    ItemTable table(std::move(source));
    const auto draw = [&] { table.show_ui(gui.ctx()); };
    gui.window_frame(draw);
    gui.window_frame(draw);

    const ImRect second = seen(table).row_rects.at(0);  // "b", shown second
    gui.window_frame(draw, Input{center(second)});
    EXPECT_EQ(seen(table).hovered_row, std::optional<std::size_t>(0));
    gui.click(center(second), draw);
    EXPECT_EQ(table.source().selected, std::optional<std::size_t>(0));
    // A click on a header selects nothing.
    gui.click(center(seen(table).header_cells[1]), draw);
    EXPECT_EQ(table.source().selected, std::optional<std::size_t>(0));
}

TEST(SortedTableUi, OnlyRowsInViewAreDrawnAndARevealedRowScrollsIntoViewOnce) {
    Headless gui(ImVec2(1000, 600));
    ItemSource source(numbered(18000));
    source.default_keys = {{0, false}};  // the last item first
    ItemTable table(std::move(source));
    const auto draw = [&] { table.show_ui(gui.ctx()); };
    gui.window_frame(draw);
    gui.window_frame(draw);
    EXPECT_LT(seen(table).drawn.size(), 40u);
    EXPECT_EQ(seen(table).drawn.front(), 0u);

    // Data row 12345 sits at position 18000 − 1 − 12345 = 5654 of the order.
    table.source().reveal_next = 12345;
    gui.window_frame(draw);
    gui.window_frame(draw);  // the scroll takes effect in the next frame
    const Seen& after = seen(table);
    ASSERT_TRUE(after.row_rects.contains(12345));
    const ImRect row = after.row_rects.at(12345);
    EXPECT_GE(row.Min.y, after.body_clip.Min.y);
    EXPECT_LE(row.Max.y, after.body_clip.Max.y);
    EXPECT_LT(after.drawn.size(), 40u);

    // Handed over once: scrolling away stays away.
    ImGui::GetIO().MouseWheel = 20.0f;
    gui.window_frame(draw, Input{center(after.body_clip)});
    gui.window_frame(draw);
    EXPECT_FALSE(seen(table).row_rects.contains(12345));

    // A row that is not in the order (filtered away) scrolls nothing.
    table.source().reveal_next = 999999;
    gui.window_frame(draw);
    EXPECT_FALSE(seen(table).row_rects.contains(12345));
}

TEST(SortedTableUi, MaximumWidthAndShrinking) {
    struct Case {
        float window;
        std::optional<float> max_width;
        bool fill_width;
        float width;  // 0: narrower than the window, wide enough for the columns
    };
    const Case cases[] = {
        {1400, 1100.0f, true, 1100},
        {900, 1100.0f, true, 900},
        {1400, std::numeric_limits<float>::quiet_NaN(), true, 1400},
        {1400, std::nullopt, false, 0},
    };
    for (const Case& c : cases) {
        Headless gui(ImVec2(c.window + 16.0f, 600));  // the window's margins of 8 on each side
        ItemSource source(numbered(4));
        ItemTable table(std::move(source));
        table.max_width = c.max_width;
        table.fill_width = c.fill_width;
        const auto draw = [&] { table.show_ui(gui.ctx()); };
        for (int i = 0; i < 3; ++i) gui.window_frame(draw);
        const ImRect r = seen(table).table_rect;
        if (c.width > 0) {
            EXPECT_FLOAT_EQ(r.GetWidth(), c.width) << c.window;
        } else {
            EXPECT_LT(r.GetWidth(), c.window);
            EXPECT_GE(r.GetWidth(), 6 * 100.0f);  // six columns of the suggested 100 points
        }
        // Four rows: the table is only as high as they need.
        EXPECT_LT(r.GetHeight(), 200.0f);
    }
}

// The one table of the last frame.
const ImGuiTable* last_table() {
    ImGuiContext& g = *GImGui;
    const ImGuiTable* found = nullptr;
    for (int n = 0; n < g.Tables.GetMapSize(); ++n) {
        const ImGuiTable* table = g.Tables.TryGetMapData(n);
        if (table != nullptr && table->LastFrameActive == g.FrameCount) found = table;
    }
    return found;
}

TEST(SortedTableUi, ColumnsKeepTheirMinimumsAndATableTooNarrowForThemScrollsSideways) {
    struct Step {
        float pane;
        bool scrolls;
    };
    // The columns need 200 + 150 + four times 100 (their suggested widths) and the
    // spacing between them, about 800 points.
    const Step steps[] = {{1200, false}, {420, true}, {1200, false}, {700, true}, {900, false}, {1500, false}};
    for (const bool fill : {true, false}) {
        SCOPED_TRACE(fill ? "fill width" : "shrinking");
        Headless gui(ImVec2(1600, 700));
        ItemSource source(numbered(6));
        source.set_column_width(0, lib_gui::sorted_table::ColumnWidth::remainder().at_least(200.0f));
        source.set_column_width(1, lib_gui::sorted_table::ColumnWidth::fixed(150.0f).at_least(120.0f).clipped());
        ItemTable table(std::move(source));
        table.fill_width = fill;
        float pane = 0.0f;
        const auto draw = [&] {
            ImGui::BeginChild("pane", ImVec2(pane, 500.0f));
            table.show_ui(gui.ctx());
            ImGui::EndChild();
        };
        float shrunk_width = 0.0f;
        for (const Step& step : steps) {
            pane = step.pane;
            for (int i = 0; i < 3; ++i) gui.window_frame(draw);
            SCOPED_TRACE(step.pane);
            const ImGuiTable* t = last_table();
            ASSERT_NE(t, nullptr);
            EXPECT_EQ((t->Flags & ImGuiTableFlags_ScrollX) != 0, step.scrolls);
            const std::vector<float> minimums = lib_gui::table_column_minimums(gui.ctx(), t->ID);
            ASSERT_EQ(minimums.size(), 6u);
            EXPECT_EQ(minimums[0], 200.0f);
            EXPECT_EQ(minimums[1], 120.0f);
            for (int c = 0; c < t->ColumnsCount; ++c) {
                EXPECT_GE(t->Columns[c].WidthGiven, minimums[static_cast<std::size_t>(c)] - 0.5f) << "column " << c;
            }
            const float width = t->OuterRect.GetWidth();
            if (fill || step.scrolls) {
                EXPECT_FLOAT_EQ(width, step.pane) << "the whole pane";
            } else {
                // As wide as the columns, whatever the pane did before.
                EXPECT_LT(width, step.pane);
                if (shrunk_width > 0.0f) {
                    EXPECT_FLOAT_EQ(width, shrunk_width);
                }
                shrunk_width = width;
            }
        }
    }
}

// Rows that arrive in one frame bring a vertical scroll bar. A table in a pane as wide
// as the columns needed the frame before (as the dock sizes a pane by `columns_width`)
// keeps every column at least at its minimum in that frame, scrolling sideways instead,
// and the width it asks for then has room for the bar, so that the next frame neither
// narrows a column nor scrolls.
TEST(SortedTableUi, RowsArrivingWithAScrollBarLeaveEveryColumnItsMinimum) {
    Headless gui(ImVec2(1600, 700));
    ItemSource source({});
    source.set_column_width(0, lib_gui::sorted_table::ColumnWidth::remainder().at_least(200.0f));
    ItemTable table(std::move(source));
    float pane = 1200.0f;
    const auto draw = [&] {
        ImGui::BeginChild("pane", ImVec2(pane, 300.0f));
        table.show_ui(gui.ctx());
        ImGui::EndChild();
    };
    const auto columns_keep_their_minimums = [&](const char* when) {
        const ImGuiTable* t = last_table();
        ASSERT_NE(t, nullptr) << when;
        const std::vector<float> minimums = lib_gui::table_column_minimums(gui.ctx(), t->ID);
        ASSERT_EQ(minimums.size(), static_cast<std::size_t>(t->ColumnsCount)) << when;
        for (int c = 0; c < t->ColumnsCount; ++c) {
            EXPECT_GE(t->Columns[c].WidthGiven, minimums[static_cast<std::size_t>(c)] - 0.5f)
                << when << ", column " << c;
        }
    };
    for (int i = 0; i < 3; ++i) {
        gui.window_frame(draw);
        pane = table.columns_width();
    }
    const float without_rows = pane;
    table.source().replace_items(numbered(500));
    gui.window_frame(draw);
    columns_keep_their_minimums("the frame the rows arrive in");
    pane = table.columns_width();
    EXPECT_GE(pane, without_rows + ImGui::GetStyle().ScrollbarSize - 0.5f);
    gui.window_frame(draw);
    columns_keep_their_minimums("the frame after");
    EXPECT_EQ(last_table()->Flags & ImGuiTableFlags_ScrollX, 0);
}

TEST(SortedTableUi, CellsDrawTheirIconsAndLabels) {
    Headless gui;
    auto uploader = std::make_shared<lib_gui::test_help::FakeTextureUploader>();
    gui.ctx().install_image_loaders();
    gui.ctx().images().set_texture_uploader(uploader);
    ItemSource source({Item{"a", "Lift", 1.25, 1234567, true}, Item{"b", "Exit", 0, 0, false}});
    ItemTable table(std::move(source));
    const auto draw = [&] { table.show_ui(gui.ctx()); };
    gui.window_frame(draw);
    std::set<std::string> uploaded;
    for (const std::string& name : uploader->names) uploaded.insert(name.substr(0, name.find(".svg") + 4));
    EXPECT_TRUE(uploaded.contains("bytes://./icons/check-square-broken.svg"));
    EXPECT_TRUE(uploaded.contains("bytes://./icons/square.svg"));
    ASSERT_FALSE(uploader->images.empty());
    EXPECT_EQ(uploader->images.front().width, 14u);  // the interactive height less 4

    // Every direction has its own icon; no direction has the die.
    std::set<std::string_view> names;
    for (Direction d : lib_model::sign::sign_type::enums::kDirections) {
        names.insert(lib_gui::views::direction_icon(d));
    }
    EXPECT_EQ(names.size(), 14u);
    EXPECT_EQ(lib_gui::views::direction_icon(std::nullopt), "dice-1");
}

}  // namespace sorted_table_ui_test
