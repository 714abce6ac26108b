// The chrome both dictionary tables share: header texts, the last column's width, the
// following of a dragged resize handle, and, with synthetic input on the editor's
// window, widths written back, held at their minimums and passed to the other table.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dest_dict_editor_fixture.hpp"
#include "lib_gui/editors/dest_dict_editor/table_chrome.hpp"
#include "lib_gui/testing/headless.hpp"
#include "lib_gui/toolkit/table_minimums.hpp"
#include "lib_gui/toolkit/style.hpp"
#include "lib_model/model/model.hpp"

namespace dest_dict_table_chrome_test {

namespace {

using namespace dest_dict_editor_fixture;
using lib_gui::testing::Input;

// The unit shows up only in the two distance columns, 5 and 6. The others give the same text for
// any unit, and an index past the last column, 9, gives an empty text.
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
        // The marks are U+2068 and U+2069, three bytes each in UTF-8. Adding 2 here and 1 in the
        // loop steps over the whole mark, so no stray byte of it lands in the plain text.
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text.compare(i, 3, "\xE2\x81\xA8") == 0 || text.compare(i, 3, "\xE2\x81\xA9") == 0) {
                i += 2;
                continue;
            }
            plain.push_back(text[i]);
        }
        EXPECT_EQ(plain, c.text) << c.column << " " << c.unit;
    }
    // Feet has to be set, while a model left at its defaults gives metres.
    lib_model::model::Model feet;
    feet.presentation.walking_distance_unit = lib_model::project_presentation::WalkingDistanceUnit::Feet;
    EXPECT_EQ(dde::walking_distance_unit_text(feet), "ft");
    EXPECT_EQ(dde::walking_distance_unit_text(lib_model::model::Model{}), "m");
}

// The last column gets the table's width less the other columns and less 9 for every column,
// itself included. For 1000 with 300 and 200 beside it that is 1000 - 500 - 27 = 473. For 520 the
// rest is -7, so the stored 66 wins. 600.5 - 300 - 18 = 282.5 is cut to 282. A width that is not a
// number also falls back to the stored one.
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

// An offset is the whole distance since the drag began, not the step since the last frame. The
// drags array remembers how much of it has been added: after 10, an offset of 25 adds only 15, so
// 280 goes to 290 and then 305. The same 25 again adds nothing and reports no change.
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
    // Offsets go by position in the list of shown columns, widths by column index. The pane leaves
    // out columns 2 and 3, so the two agree only for positions 0 and 1, the ones used here.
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
    // No offset for a column means that its handle was let go, and this clears what was
    // remembered. Without that, the new drag of 4 after one of 10 would take 6 off instead of
    // adding 4. The last case shows that a small step is still stored, 280.4, though it is not
    // reported as a change.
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
        // Widths and drags live through all steps of a case, since each step builds on the one
        // before, and start afresh for the next case.
        dde::ColumnWidths widths = dde::kDefaultColumnWidths;
        dde::ColumnWidths drags{};
        for (std::size_t s = 0; s < c.steps.size(); ++s) {
            const Step& step = c.steps[s];
            std::vector<std::optional<float>> offsets = step.offsets;
            // A step may give an empty list to mean that nothing is dragged. It is filled up with
            // empty entries, so that there is one for each shown column.
            offsets.resize(pane.size());
            EXPECT_EQ(dde::follow_resize_drags(widths, drags, pane, offsets), step.changed) << c.what << " step " << s;
            EXPECT_FLOAT_EQ(widths[0], step.message_width) << c.what << " step " << s;
            EXPECT_FLOAT_EQ(widths[1], step.level_width) << c.what << " step " << s;
        }
    }
}

// A column that does not clip is never narrower than what its cells drew, rounded up to a whole
// point: 150.2 gives 151. The default is the floor, so 90 in column 6 stays at 118, and content
// that is zero or not a number leaves the default as it is. Columns 0 and 1 clip, so even 400 of
// content does not widen their minimum.
TEST(DictionaryTableChrome, AColumnThatDoesNotClipIsHeldAtItsContent) {
    struct Case {
        const char* what;
        std::size_t column;
        float content;
        float minimum;
    };
    const Case cases[] = {
        {"a clipping column ignores its content", 0, 400.0f, 280.0f},
        {"a clipping level column too", 1, 150.0f, 84.0f},
        {"wider content than the default", 5, 150.2f, 151.0f},
        {"narrower content keeps the default", 6, 90.0f, 118.0f},
        {"nothing drawn", 8, 0.0f, 66.0f},
        {"no number", 7, std::nanf(""), 126.0f},
    };
    for (const auto& c : cases) {
        dde::ColumnWidths content{};
        content[c.column] = c.content;
        EXPECT_FLOAT_EQ(dde::column_minimum_width(c.column, content), c.minimum) << c.what;
    }
}

// A column's content width is known only once all its rows are drawn, so a reader gets the widest
// of the last finished frame. With 150 noted in frame 3 and 90 in frame 4, a read in frame 4 still
// gives 150, and one in frame 5 gives 90. Both frames have to be kept for that.
TEST(DictionaryTableChrome, ContentWidthsAreTheWidestOfAFrameReadInTheFramesAfter) {
    struct Note {
        std::uint64_t frame;
        float width;  // for column 5
    };
    struct Case {
        const char* what;
        std::vector<Note> notes;
        std::uint64_t read_in;
        float seen;
    };
    const Case cases[] = {
        {"nothing noted", {}, 3, 0.0f},
        {"not in the frame that drew it", {{3, 120.0f}}, 3, 0.0f},
        {"the widest of the frame before", {{3, 120.0f}, {3, 150.0f}, {3, 90.0f}}, 4, 150.0f},
        {"a new frame starts again", {{3, 150.0f}, {4, 90.0f}}, 5, 90.0f},
        {"while drawing, the frame before", {{3, 150.0f}, {4, 90.0f}}, 4, 150.0f},
        {"frames not drawn keep the last drawn", {{3, 150.0f}}, 9, 150.0f},
    };
    for (const auto& c : cases) {
        dde::ColumnContentWidths content;
        for (const Note& note : c.notes) content.note(note.frame, 5, note.width);
        EXPECT_FLOAT_EQ(content.before(c.read_in)[5], c.seen) << c.what;
        // Notes for column 5 must not leak into its neighbour.
        EXPECT_FLOAT_EQ(content.before(c.read_in)[4], 0.0f) << c.what;
    }
}

TEST(DictionaryTableChrome, AResizeDragStopsAtTheContentOfAColumnThatDoesNotClip) {
    const auto window = dde::visible_columns(false);  // 0 to 8
    dde::ColumnWidths content{};
    content[0] = 400.0f;  // clipped: no hold
    content[5] = 140.0f;
    // Minimums are worked out for every column, by column index, as the editor's tables need them:
    // column 5 gets 140 from its content, and column 0 keeps its default of 280 in spite of the
    // 400.
    const dde::ColumnWidths minimums = [&] {
        dde::ColumnWidths m{};
        for (std::size_t c = 0; c < dde::kColumnCount; ++c) m[c] = dde::column_minimum_width(c, content);
        return m;
    }();
    struct Case {
        const char* what;
        std::size_t position;
        float offset;
        float width;
    };
    const Case cases[] = {
        {"past the content", 5, -100.0f, 140.0f},
        {"down to the content", 5, -60.0f, 140.0f},
        {"not as far as the content", 5, -30.0f, 170.0f},
        {"a clipping column goes below its content", 0, -150.0f, 280.0f},
    };
    for (const auto& c : cases) {
        dde::ColumnWidths widths = dde::kDefaultColumnWidths;
        // Every case starts at 200. For column 5 an offset of -100 would give 100 and is held at
        // 140, -60 lands exactly on 140, and -30 gives 170. For column 0 the start is already
        // below its minimum, so the width goes up to 280, which is why a change is reported there
        // too.
        widths[window[c.position]] = 200.0f;
        dde::ColumnWidths drags{};
        std::vector<std::optional<float>> offsets(window.size());
        offsets[c.position] = c.offset;
        EXPECT_TRUE(dde::follow_resize_drags(widths, drags, window, offsets, minimums)) << c.what;
        EXPECT_FLOAT_EQ(widths[window[c.position]], c.width) << c.what;
    }
}

// The editor in its floating window, with the toolkit's view of its two tables.
struct WindowBench {
    Tree tree;
    // Optional because the editor can be made only after the constructor has adjusted the tree: it
    // takes the model over when it is built.
    std::optional<EditorOver> over;
    lib_gui::testing::Headless gui{ImVec2(1600, 1000)};
    bool open = true;

    // `wide_controls` pads the number fields and buttons so that the distance cells draw
    // wider than their columns' defaults.
    explicit WindowBench(bool wide_controls = false) {
        if (wide_controls) {
            lib_gui::Style style = gui.ctx().style();
            style.spacing.button_padding.x = 20.0f;
            gui.ctx().set_style(style);
            tree.dictionary().groups.at(tree.a).signing_distance_m = 123456.0f;
            tree.dictionary().groups.at(tree.a).expand_distance_m = 123456.0f;
            tree.dictionary().destinations.at(tree.d1).signing_distance_m = 123456.0f;
        }
        // The model moves into the editor here, so test data has to be set before this line. Three
        // frames follow, because content widths drawn in one frame can be read only from the next
        // one on, and the tables need them for their minimums.
        over.emplace(std::move(tree.model));
        for (int i = 0; i < 3; ++i) frame();
    }
    void frame(const Input& input = {}) {
        gui.frame([&] { over->ed().show_window(gui.ctx(), open); }, input);
    }
    ImGuiTable* table(const char* purpose) {
        // The result is null until a table with this id has been drawn, which is why the tests
        // check it before they read columns.
        return ImGui::TableFindByID(static_cast<ImGuiID>(over->ed().widget_id(purpose).value));
    }
    ImGuiTable* groups() { return table("de2_groups_table"); }
    ImGuiTable* destinations() { return table("de2_destinations_table"); }
    // Presses on the border after column position `position` in the destinations table's
    // first row, moves by `dx` in steps, lets go.
    // Stores `width` for `column` and starts both tables again from it.
    void widen(std::size_t column, float width) {
        // Storing the width is not enough. A table that is not reset writes its own width back
        // over the stored one, so both flags are set, and the frames after that let the two tables
        // settle.
        over->st().column_widths[column] = width;
        over->st().group_table_needs_reset = true;
        over->st().destination_table_needs_reset = true;
        for (int i = 0; i < 3; ++i) frame();
    }
    // The widest content the cells of `column` drew in the last frame.
    float content(std::size_t column) { return over->st().column_content.before(gui.ctx().frame_number() + 1)[column]; }
    // The press lands 8 below the table's top edge, inside the header row. The pointer first rests
    // on the border for a frame without the button, so that the handle is already hovered when the
    // press comes. A failed ASSERT in here leaves only this helper, not the test that called it.
    void drag_border(int position, float dx) {
        ImGuiTable* t = destinations();
        ASSERT_NE(t, nullptr);
        const ImVec2 at(t->Columns[position].MaxX, t->OuterRect.Min.y + 8.0f);
        frame(Input(at));
        frame(Input(at, true));
        const int steps = 4;
        // The way is split into four steps, so 40 arrives as 10, 20, 30 and 40. A drag that added
        // the whole offset each time would end at 100 more instead of 40.
        for (int i = 1; i <= steps; ++i) frame(Input(ImVec2(at.x + dx * static_cast<float>(i) / steps, at.y), true));
        const ImVec2 end(at.x + dx, at.y);
        // The button is let go at the end point, and two more frames follow. The group table is
        // drawn first, so it can take over a width changed in the destinations table only a frame
        // later.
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
        // Dragging by 40 adds 40, while -400 would go below zero and must end at the default,
        // which is the minimum of this clipping column. The tolerance of 2 leaves room for
        // rounding in the table layout.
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

TEST(DictionaryTableChrome, ADragInEitherTableStopsAtTheContentOfAColumnThatDoesNotClip) {
    // The floating window's columns are 0 to 8, so a column's position is its index.
    struct Case {
        const char* what;
        std::size_t column;
        bool held_by_content;
    };
    const Case cases[] = {
        {"signing distance: cells from the left and from the right", 5, true},
        {"expand threshold: group cells from the right only", 6, true},
        {"weight: centred fields narrower than the default", 4, false},
        {"message 1 clips, however wide its editor", 2, false},
    };
    for (const auto& c : cases) {
        WindowBench bench(true);
        // Each column is first set to 300, so a drag of -400 passes any possible minimum and the
        // column stops where it is held. The content is measured before the drag, while the column
        // is wide and cannot squeeze its cells.
        bench.widen(c.column, 300.0f);
        const float drawn = bench.content(c.column);
        bench.drag_border(static_cast<int>(c.column), -400.0f);
        const float stored = bench.over->st().column_widths[c.column];
        const float expected = c.held_by_content ? std::ceil(drawn) : dde::kDefaultColumnWidths[c.column];
        if (c.held_by_content) {
            // These two checks keep the case meaningful. Content near the default would not show
            // which of the two holds the column, and content close to 300 would mean that the
            // cells had reported the column's width, not their own.
            EXPECT_GT(drawn, dde::kDefaultColumnWidths[c.column] + 4.0f) << c.what;
            EXPECT_LT(drawn, 200.0f) << c.what;
        }
        EXPECT_NEAR(stored, expected, 1.0f) << c.what;
        EXPECT_NEAR(bench.destinations()->Columns[c.column].WidthGiven, expected, 1.0f) << c.what;
        EXPECT_NEAR(bench.groups()->Columns[c.column].WidthGiven, expected, 1.0f) << c.what;
    }
}

TEST(DictionaryTableChrome, CellsCentredOrFromTheRightReportTheirOwnWidthNotTheColumns) {
    struct Case {
        const char* what;
        std::size_t column;
    };
    const Case cases[] = {
        {"weight, centred", 4},
        {"expand threshold, from the right", 6},
    };
    for (const auto& c : cases) {
        WindowBench bench(true);
        bench.widen(c.column, 300.0f);
        const ImGuiTableColumn& shown = bench.groups()->Columns[c.column];
        ASSERT_NEAR(shown.WidthGiven, 300.0f, 1.0f) << c.what;
        // The cells count what they drew; the toolkit counts from the cell's left edge to
        // the control's right one, the room beside the control included.
        const float drawn = bench.content(c.column);
        EXPECT_GT(drawn, 40.0f) << c.what;
        EXPECT_LT(drawn, 200.0f) << c.what;
        // In a column of 300, a field 60 wide and centred ends 180 from the left edge, so the
        // toolkit's figure is 120 more than what was drawn. Using that figure as a minimum would
        // keep the column from ever getting narrower.
        EXPECT_GT(shown.ContentMaxXUnfrozen - shown.WorkMinX, drawn + 100.0f) << c.what;
    }
}

TEST(DictionaryTableChrome, AResetStartsATableAgainFromTheStoredWidths) {
    WindowBench bench;
    auto& state = bench.over->st();
    const float kept = bench.groups()->Columns[1].WidthGiven;
    state.column_widths[1] = 150.0f;
    state.destination_table_needs_reset = true;
    bench.frame();
    // The flag asks for one reset: the frame that carries it out also clears it, so it is set once
    // and does not have to be taken back.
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
    // The second frame runs with both flags cleared, so it shows that the tables keep 150 by
    // themselves and do not write an older width back.
    bench.frame();
    EXPECT_NEAR(bench.groups()->Columns[1].WidthGiven, 150.0f, 1.0f);
    EXPECT_NEAR(bench.destinations()->Columns[1].WidthGiven, 150.0f, 1.0f);
    EXPECT_NEAR(state.column_widths[1], 150.0f, 1.0f);
}

// The last column is drawn wider than its stored width whenever there is room, so the stored width
// is a lower bound here and not the expected value. The edge may be up to one point short, since
// the fraction of the width is dropped, and the tolerance of 1.5 allows for that.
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

// The pane at widths around its columns' minimums: the columns keep them, a pane too
// narrow for them scrolls sideways, and a wider pane is filled again.
TEST(DictionaryTableChrome, APaneNarrowerThanTheColumnsScrollsSidewaysAndKeepsEveryMinimum) {
    Tree tree;
    EditorOver over(std::move(tree.model));
    lib_gui::testing::Headless gui{ImVec2(1800, 900)};
    float pane = 0.0f;
    // The pane sits in a child window, so its width can be changed without touching the display
    // size. The lambda reads the width by reference, so each step only sets it and draws again.
    const auto frame = [&] {
        gui.window_frame([&] {
            ImGui::BeginChild("dictionary_pane", ImVec2(pane, 700.0f));
            over.ed().show_pane_ui(gui.ctx());
            ImGui::EndChild();
        });
    };
    struct Step {
        float width;
        std::optional<bool> scrolls;  // none: as the columns need
    };
    // The width goes from wide to narrow and back again, on the same editor, so the last step
    // shows that sideways scrolling is switched off once there is room. At 790 the columns may or
    // may not fit, so that step checks only the minimums and, without scrolling, the filled edge.
    for (const Step step : {Step{1700.0f, false}, Step{790.0f, std::nullopt}, Step{500.0f, true}, Step{1700.0f, false}}) {
        const float width = step.width;
        pane = width;
        for (int i = 0; i < 4; ++i) frame();
        for (const char* purpose : {"de2_groups_table", "de2_destinations_table"}) {
            SCOPED_TRACE(std::string(purpose) + " at " + std::to_string(width));
            const ImGuiTable* t = ImGui::TableFindByID(static_cast<ImGuiID>(over.ed().widget_id(purpose).value));
            ASSERT_NE(t, nullptr);
            // The minimums come from the toolkit's own record for this table, one for each shown
            // column, so the sizes are compared before the loop uses them as an index.
            const std::vector<float> minimums = lib_gui::table_column_minimums(gui.ctx(), t->ID);
            ASSERT_EQ(minimums.size(), static_cast<std::size_t>(t->ColumnsCount));
            for (int c = 0; c < t->ColumnsCount; ++c) {
                EXPECT_GE(t->Columns[c].WidthGiven + 0.5f, minimums[static_cast<std::size_t>(c)]) << "column " << c;
            }
            const bool scrolls = (t->Flags & ImGuiTableFlags_ScrollX) != 0;
            if (step.scrolls) {
                EXPECT_EQ(scrolls, *step.scrolls);
            }
            // A scrolling table has columns that run past the visible edge, so the check on the
            // right edge makes sense only without scrolling.
            if (!scrolls) {
                const ImGuiTableColumn& last = t->Columns[t->ColumnsCount - 1];
                EXPECT_NEAR(last.MaxX - t->CellPaddingX, t->WorkRect.Max.x, 1.5f) << "the last column fills the table";
            }
        }
    }
}

// Every column of a destination row draws its cell: the group-only columns their dimmed
// dash, so none is left blank.
TEST(DictionaryTableChrome, EveryDestinationColumnDrawsItsCell) {
    WindowBench bench;
    ImGuiTable* t = bench.destinations();
    ASSERT_NE(t, nullptr);
    const auto window = dde::visible_columns(false);
    ASSERT_EQ(t->ColumnsCount, static_cast<int>(window.size()));
    for (std::size_t position = 0; position < window.size(); ++position) {
        const ImGuiTableColumn& column = t->Columns[static_cast<int>(position)];
        // ImGui starts a column's content edge at the left edge of its work area in each frame and
        // moves it right as items are drawn. A column without any item would leave the two equal,
        // so a strict comparison finds a blank cell.
        EXPECT_GT(column.ContentMaxXUnfrozen, column.WorkMinX) << "column " << window[position];
    }
}

// A right-click on a header opens the toolkit's table menu; Escape in the very next
// frame (before the menu was first drawn) closes it, and the window stays.
TEST(DictionaryTableHeaders, TheHeaderMenuClosesOnEscapeInTheNextFrame) {
    WindowBench bench;
    ImGuiTable* t = bench.groups();
    ASSERT_NE(t, nullptr);
    // The middle of the second header, well away from the borders on both sides, where a press
    // would meet a resize handle instead.
    const ImVec2 at((t->Columns[1].MinX + t->Columns[1].MaxX) * 0.5f, t->OuterRect.Min.y + 8.0f);
    bench.frame(Input(at));
    bench.frame(Input(at, false, true));
    bench.frame(Input(at, false, false));
    // The popup must be open at this point, or the check for an empty stack at the end would pass
    // without a menu ever having been there.
    ASSERT_EQ(GImGui->OpenPopupStack.Size, 1);
    Input escape(at);
    escape.keys_down = {lib_gui::Key::Escape};
    // Escape comes in the first frame after the release and has to reach the menu, not the window
    // around it. The two frames after it, with no key down, let the closing finish before the
    // popup stack is read.
    bench.frame(escape);
    bench.frame(Input(at));
    bench.frame(Input(at));
    EXPECT_TRUE(bench.open);
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 0);
}

}  // namespace

}  // namespace dest_dict_table_chrome_test
