// The chrome both dictionary tables share: header texts, the last column's width, the
// following of a dragged resize handle, and, with synthetic input on the editor's
// window, widths written back, held at their minimums and passed to the other table.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "dest_dict_editor_fixture.hpp"
#include "lib_gui/model/dest_dict_editor/table_chrome.hpp"
#include "lib_gui/testing/headless.hpp"
#include "lib_model/model/model.hpp"

namespace dest_dict_table_chrome_test {

namespace {

using namespace dest_dict_editor_fixture;
using lib_gui::testing::Input;

TEST(DictionaryTableChrome, HeaderTextsWithTheWalkingDistanceUnit) {
    lib_gui::testing::Headless gui;
    struct Case {
        std::size_t column;
        const char* unit;
        std::string text;
    };
    const Case cases[] = {
        {0, "m", "Main message"},
        {5, "m", "Max Signing\nDistance, m"},
        {5, "ft", "Max Signing\nDistance, ft"},
        {6, "ft", "Expand\nThreshold, ft"},
        {7, "ft", "Expand on\nambiguity"},
        {8, "m", "Active"},
        {9, "m", ""},
    };
    for (const auto& c : cases) {
        std::string text;
        gui.frame([&] { text = dde::column_header_text(gui.ctx(), c.column, c.unit); });
        // The unit is a placeable: keep only what is not an isolation mark.
        std::string plain;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text.compare(i, 3, "\xE2\x81\xA8") == 0 || text.compare(i, 3, "\xE2\x81\xA9") == 0) {
                i += 2;
                continue;
            }
            plain.push_back(text[i]);
        }
        EXPECT_EQ(plain, c.text) << c.column << " " << c.unit;
    }
    lib_model::model::Model feet;
    feet.presentation.walking_distance_unit = lib_model::project_presentation::WalkingDistanceUnit::Feet;
    EXPECT_EQ(dde::walking_distance_unit_text(feet), "ft");
    EXPECT_EQ(dde::walking_distance_unit_text(lib_model::model::Model{}), "m");
}

TEST(DictionaryTableChrome, TheLastColumnTakesTheRestButNotLessThanItsStoredWidth) {
    struct Case {
        const char* what;
        float table_width;
        std::vector<float> others;
        float stored;
        float width;
    };
    const Case cases[] = {
        {"room to spare", 1000.0f, {300.0f, 200.0f}, 66.0f, 1000.0f - 500.0f - 3 * 9.0f},
        {"too narrow", 520.0f, {300.0f, 200.0f}, 66.0f, 66.0f},
        {"a fraction is dropped", 600.5f, {300.0f}, 66.0f, 282.0f},
        {"no table yet", std::nanf(""), {300.0f}, 66.0f, 66.0f},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(dde::last_column_width(c.table_width, c.others, 9.0f, c.stored), c.width) << c.what;
    }
}

TEST(DictionaryTableChrome, AResizeHandleFollowsThePointerAndStopsAtTheMinimum) {
    const auto pane = dde::visible_columns(true);  // 0, 1, 4, 5, 6, 7, 8
    struct Step {
        std::vector<std::optional<float>> offsets;  // per position of the pane's list
        bool changed;
        float message_width;  // column 0
        float level_width;    // column 1
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const auto at0 = [&](float offset) {
        std::vector<std::optional<float>> o(pane.size());
        o[0] = offset;
        return o;
    };
    const auto at1 = [&](float offset) {
        std::vector<std::optional<float>> o(pane.size());
        o[1] = offset;
        return o;
    };
    const Case cases[] = {
        {"nothing dragged", {{{}, false, 280.0f, 84.0f}}},
        {"a drag in steps adds each step once",
         {{at0(10.0f), true, 290.0f, 84.0f}, {at0(25.0f), true, 305.0f, 84.0f}, {at0(25.0f), false, 305.0f, 84.0f}}},
        {"let go, then a new drag starts from nothing",
         {{at0(10.0f), true, 290.0f, 84.0f}, {{}, false, 290.0f, 84.0f}, {at0(4.0f), true, 294.0f, 84.0f}}},
        {"narrower than the minimum stays at it", {{at1(-30.0f), false, 280.0f, 84.0f}}},
        {"wider in the second column", {{at1(20.0f), true, 280.0f, 104.0f}}},
        {"half a point is no change", {{at0(0.4f), false, 280.4f, 84.0f}}},
    };
    for (const auto& c : cases) {
        dde::ColumnWidths widths = dde::kDefaultColumnWidths;
        dde::ColumnWidths drags{};
        for (std::size_t s = 0; s < c.steps.size(); ++s) {
            const Step& step = c.steps[s];
            std::vector<std::optional<float>> offsets = step.offsets;
            offsets.resize(pane.size());
            EXPECT_EQ(dde::follow_resize_drags(widths, drags, pane, offsets), step.changed) << c.what << " step " << s;
            EXPECT_FLOAT_EQ(widths[0], step.message_width) << c.what << " step " << s;
            EXPECT_FLOAT_EQ(widths[1], step.level_width) << c.what << " step " << s;
        }
    }
}

// The editor in its floating window, with the toolkit's view of its two tables.
struct WindowBench {
    Tree tree;
    std::optional<EditorOver> over;
    lib_gui::testing::Headless gui{ImVec2(1600, 1000)};
    bool open = true;

    WindowBench() {
        over.emplace(std::move(tree.model));
        for (int i = 0; i < 3; ++i) frame();
    }
    void frame(const Input& input = {}) {
        gui.frame([&] { over->ed().show_window(gui.ctx(), open); }, input);
    }
    ImGuiTable* table(const char* purpose) {
        return ImGui::TableFindByID(static_cast<ImGuiID>(over->ed().widget_id(purpose).value));
    }
    ImGuiTable* groups() { return table("de2_groups_table"); }
    ImGuiTable* destinations() { return table("de2_destinations_table"); }
    // Presses on the border after column position `position` in the destinations table's
    // first row, moves by `dx` in steps, lets go.
    void drag_border(int position, float dx) {
        ImGuiTable* t = destinations();
        ASSERT_NE(t, nullptr);
        const ImVec2 at(t->Columns[position].MaxX, t->OuterRect.Min.y + 8.0f);
        frame(Input(at));
        frame(Input(at, true));
        const int steps = 4;
        for (int i = 1; i <= steps; ++i) frame(Input(ImVec2(at.x + dx * static_cast<float>(i) / steps, at.y), true));
        const ImVec2 end(at.x + dx, at.y);
        frame(Input(end));
        frame(Input(end));
        frame(Input(end));
    }
};

TEST(DictionaryTableChrome, AResizeInTheDestinationsTableReachesTheGroupTable) {
    struct Case {
        const char* what;
        float dx;
    };
    const Case cases[] = {{"wider", 40.0f}, {"narrower than the minimum", -400.0f}};
    for (const auto& c : cases) {
        WindowBench bench;
        ASSERT_NE(bench.groups(), nullptr);
        ASSERT_NE(bench.destinations(), nullptr);
        const float before = bench.destinations()->Columns[0].WidthGiven;
        bench.drag_border(0, c.dx);
        const float expected = std::max(before + c.dx, dde::kDefaultColumnWidths[0]);
        const float stored = bench.over->st().column_widths[0];
        EXPECT_NEAR(stored, expected, 2.0f) << c.what;
        EXPECT_NEAR(bench.destinations()->Columns[0].WidthGiven, stored, 1.0f) << c.what;
        EXPECT_NEAR(bench.groups()->Columns[0].WidthGiven, stored, 1.0f) << c.what;
        EXPECT_GE(bench.groups()->Columns[0].WidthGiven, dde::kDefaultColumnWidths[0]) << c.what;
        // The next column moved with the border and kept its width in both tables.
        EXPECT_NEAR(bench.groups()->Columns[1].MinX, bench.destinations()->Columns[1].MinX, 1.0f) << c.what;
    }
}

TEST(DictionaryTableChrome, AResetStartsATableAgainFromTheStoredWidths) {
    WindowBench bench;
    auto& state = bench.over->st();
    const float kept = bench.groups()->Columns[1].WidthGiven;
    state.column_widths[1] = 150.0f;
    state.destination_table_needs_reset = true;
    bench.frame();
    EXPECT_FALSE(state.destination_table_needs_reset);
    // The group table, drawn first and not reset, wrote its own width back, and the
    // destinations table started again from that.
    EXPECT_NEAR(state.column_widths[1], kept, 1.0f);
    EXPECT_NEAR(bench.destinations()->Columns[1].WidthGiven, kept, 1.0f);
    // Both reset: both start from the stored width, which then stays.
    state.column_widths[1] = 150.0f;
    state.group_table_needs_reset = true;
    state.destination_table_needs_reset = true;
    bench.frame();
    bench.frame();
    EXPECT_NEAR(bench.groups()->Columns[1].WidthGiven, 150.0f, 1.0f);
    EXPECT_NEAR(bench.destinations()->Columns[1].WidthGiven, 150.0f, 1.0f);
    EXPECT_NEAR(state.column_widths[1], 150.0f, 1.0f);
}

TEST(DictionaryTableChrome, TheLastColumnFillsTheTable) {
    WindowBench bench;
    for (ImGuiTable* t : {bench.groups(), bench.destinations()}) {
        ASSERT_NE(t, nullptr);
        const ImGuiTableColumn& last = t->Columns[t->ColumnsCount - 1];
        // Without outer padding the last cell's content ends at the table's right edge.
        EXPECT_NEAR(last.MaxX - t->CellPaddingX, t->WorkRect.Max.x, 1.5f);
        EXPECT_GE(last.WidthGiven + 0.5f, bench.over->st().column_widths[8]);
    }
}

}  // namespace

}  // namespace dest_dict_table_chrome_test
