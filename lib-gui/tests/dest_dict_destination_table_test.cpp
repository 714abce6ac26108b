// The dictionary's destinations table: the shared row height and badge widths, the
// reports of cell controls, a destination row's badges, and cells driven with synthetic
// input that send one command each and select and reveal their destination.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "dest_dict_editor_fixture.hpp"
#include "lib_gui/editors/dest_dict_editor/destination_table.hpp"
#include "lib_gui/editors/dest_dict_editor/table_render.hpp"
#include "lib_gui/testing/headless.hpp"

namespace dest_dict_destination_table_test {

namespace {

using namespace dest_dict_editor_fixture;
using lib_gui::Response;
using lib_gui::testing::Input;
namespace ddc = lib_model::dest_dict::commands;

// Stands in for a measure or a typed value that is not a number. NaN compares unequal to
// everything, itself included, so a result that let it through would fail the equality checks
// below.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The height is the larger of text + 8 and control + 4: 16 and 18 give max(24, 22) = 24, while 10
// and 22 give max(18, 26) = 26. A NaN on one side leaves the other side's sum, so 18 alone gives
// 22 and 16 alone gives 24.
TEST(DictionaryTableRendering, RowHeightIsTheLargerOfTextAndControl) {
    struct Case {
        float text;
        float control;
        float height;
    };
    const Case cases[] = {
        {16.0f, 18.0f, 24.0f},  // text + 8 beats control + 4
        {10.0f, 22.0f, 26.0f},  // control + 4 beats text + 8
        {kNaN, 18.0f, 22.0f},   // a text height that is not a number gives way
        {16.0f, kNaN, 24.0f},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(dde::row_height_for(c.text, c.control), c.height) << c.text << " / " << c.control;
    }
}

// Each badge reserves its own width, 12 points more and one spacing, the last badge included: 20 +
// 12 + 8 = 40 for a single badge. Three badges add 3 * 12 = 36 and 3 * 8 = 24 to their widths, two
// of zero width without spacing still take 24, and an empty strip takes nothing.
TEST(DictionaryTableRendering, BadgeStripWidths) {
    struct Case {
        std::vector<float> widths;
        float spacing;
        float reserved;
    };
    const Case cases[] = {
        {{}, 8.0f, 0.0f},
        {{20.0f}, 8.0f, 40.0f},
        {{20.0f, 30.5f, 10.0f}, 8.0f, 60.5f + 36.0f + 24.0f},
        {{0.0f, 0.0f}, 0.0f, 24.0f},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(dde::badges_width_for(c.widths, c.spacing), c.reserved) << c.widths.size() << " badges";
    }
}

// A plain control tells its row about presses it took itself. A click, the start of a drag and a
// drag under way all count as a control click, and a right click is reported apart from them.
// Neither the busy flag nor the menu-keeping flag may come from such a control.
TEST(DictionaryTableRendering, PlainControlReports) {
    struct Case {
        const char* what;
        Response response;
        bool clicked;
        bool secondary;
    };
    // Starts from a default response and lets the case set its own flags, so whatever is reported
    // can come from those flags alone.
    auto with = [](auto set) {
        Response r;
        set(r);
        return r;
    };
    const Case cases[] = {
        {"nothing", Response{}, false, false},
        {"primary click", with([](Response& r) { r.clicked = true; }), true, false},
        {"drag start", with([](Response& r) { r.drag_started = true; }), true, false},
        {"drag under way", with([](Response& r) { r.dragged = true; }), true, false},
        {"right click", with([](Response& r) { r.secondary_clicked = true; }), false, true},
        {"right click into a focused field", with([](Response& r) {
             // The two flags belong together here: the same right click without focus is reported
             // as secondary in the case above, and the focus is what holds the report back.
             r.secondary_clicked = true;
             r.has_focus = true;
         }),
         false, false},
    };
    for (const auto& c : cases) {
        const auto report = dde::row_control_pass_through_from_response(c.response);
        EXPECT_EQ(report.control_clicked, c.clicked) << c.what;
        EXPECT_EQ(report.control_secondary_clicked, c.secondary) << c.what;
        EXPECT_FALSE(report.control_busy) << c.what;
        EXPECT_FALSE(report.control_keeps_menu) << c.what;
        // The response itself is handed on even when nothing happened, because the row joins the
        // rectangles of its cells from it.
        ASSERT_TRUE(report.control_response.has_value()) << c.what;
    }
}

// Merging nothing leaves the row without a response, and the first real response becomes the
// row's. Later ones widen the rectangle to the union and add their flags: x from 0 to 10 and from
// 50 to 90 become 0 to 90, so the gap between the two cells belongs to the row as well.
TEST(DictionaryTableRendering, TheRowsContextResponseCoversEveryCell) {
    std::optional<Response> row;
    dde::merge_row_context_response(row, std::nullopt);
    EXPECT_FALSE(row.has_value());
    Response left;
    left.rect = lib_geometry::Rect{{0.0f, 0.0f}, {10.0f, 20.0f}};
    Response right;
    right.rect = lib_geometry::Rect{{50.0f, 0.0f}, {90.0f, 20.0f}};
    right.secondary_clicked = true;
    dde::merge_row_context_response(row, left);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->rect, left.rect);
    dde::merge_row_context_response(row, right);
    EXPECT_EQ(row->rect, (lib_geometry::Rect{{0.0f, 0.0f}, {90.0f, 20.0f}}));
    EXPECT_TRUE(row->secondary_clicked);

    // Joining cell reports keeps a flag that either side has set and merges the responses as
    // above. The right-hand response carries a secondary click, yet control_clicked stays false,
    // since no cell reported a click of its own control.
    dde::CellInteraction cells;
    dde::CellInteraction busy;
    busy.control_busy = true;
    busy.control_response = left;
    dde::CellInteraction menu;
    menu.control_keeps_menu = true;
    menu.control_response = right;
    cells |= busy;
    cells |= menu;
    EXPECT_TRUE(cells.control_busy);
    EXPECT_TRUE(cells.control_keeps_menu);
    EXPECT_FALSE(cells.control_clicked);
    ASSERT_TRUE(cells.control_response.has_value());
    EXPECT_EQ(cells.control_response->rect, (lib_geometry::Rect{{0.0f, 0.0f}, {90.0f, 20.0f}}));
}

// The field's float becomes a whole weight from 1 to 100: 37.6 rounds to 38, 150 stops at 100, and
// 0, -5 and NaN all end at 1.
TEST(DestinationTableCells, WeightFromTheField) {
    struct Case {
        float typed;
        std::uint32_t stored;
    };
    const Case cases[] = {{0.0f, 1u}, {150.0f, 100u}, {37.6f, 38u}, {-5.0f, 1u}, {kNaN, 1u}, {100.0f, 100u}, {1.0f, 1u}};
    for (const auto& c : cases) EXPECT_EQ(dde::weight_from_field(c.typed), c.stored) << c.typed;
}

TEST(DestinationTableCells, BadgesInOrderWithCountsAndHoverTexts) {
    lib_gui::testing::Headless gui;
    // The three vectors run in parallel, one entry for each expected badge in the order the badges
    // are drawn.
    struct Case {
        const char* what;
        dde::DestinationRow row;
        std::vector<std::string> texts;
        std::vector<int> tones;
        std::vector<std::string> hover_parts;
    };
    // Fills just the three lists that the badges are made from. The expected order is groups,
    // attached messages, bound targets, with tones 0, 2 and 1, and an empty list gives no badge.
    // Groups and attached messages show their count and list the names on separate lines in the
    // hover text; bound targets show the labels themselves.
    auto row = [](std::vector<std::string> groups, std::vector<std::string> attached, std::vector<std::string> bound) {
        dde::DestinationRow r;
        r.member_group_names = std::move(groups);
        r.attached_message_labels = std::move(attached);
        r.bound_target_labels = std::move(bound);
        return r;
    };
    const Case cases[] = {
        {"none", row({}, {}, {}), {}, {}, {}},
        {"all three",
         row({"A", "B"}, {"D04"}, {"P03", "P11"}),
         {"\xF0\x9F\x97\x81 2", "\xE2\x9C\x8B:1", "\xE2\x97\x8E P03,P11"},
         {0, 2, 1},
         {"A\nB", "D04", "P03, P11"}},
        {"bound only", row({}, {}, {"P07"}), {"\xE2\x97\x8E P07"}, {1}, {"P07"}},
        {"attached twice", row({}, {"D01", "D02"}, {}), {"\xE2\x9C\x8B:2"}, {2}, {"D01\nD02"}},
    };
    for (const auto& c : cases) {
        std::vector<dde::RowBadge> badges;
        gui.frame([&] { badges = dde::destination_row_badges(gui.ctx(), c.row); });
        // Has to stop the test on a mismatch: the loop below indexes the expected vectors by badge
        // and would read past their end if there were more badges than texts.
        ASSERT_EQ(badges.size(), c.texts.size()) << c.what;
        for (std::size_t i = 0; i < badges.size(); ++i) {
            EXPECT_EQ(badges[i].text, c.texts[i]) << c.what;
            EXPECT_EQ(badges[i].tone, c.tones[i]) << c.what;
            // Looks for the names inside the hover text, so wording around them does not matter.
            EXPECT_NE(badges[i].hover.find(c.hover_parts[i]), std::string::npos) << c.what << ": " << badges[i].hover;
        }
    }
}

// One destination's cell drawn alone in a headless window over the fixture's editor.
struct CellBench {
    Tree tree;
    // Filled in the constructor body from tree.model, which is moved from afterwards. The ids kept
    // in tree remain usable.
    std::optional<EditorOver> over;
    lib_gui::testing::Headless gui{ImVec2(900, 400)};
    dde::DestinationRow row;
    std::optional<Response> last;

    // Copies the row's fields from the model once, under a read guard that lasts to the end of the
    // constructor and keeps the reference d valid. Later changes to the model do not reach the
    // row, which the test of a deleted destination relies on. An id that the dictionary lacks
    // makes at() throw.
    explicit CellBench(DestinationId id) {
        over.emplace(std::move(tree.model));
        auto guard = over->model.read();
        const auto& d = guard->destination_dictionary.destinations.at(id);
        row.id = id;
        row.msg = d.msg;
        row.weight = d.weight;
        row.is_active = d.is_active;
        row.signing_distance_m = d.signing_distance_m;
    }
    // Draws the cell at the same place in each frame, so the rectangle reported by one frame tells
    // where to put the mouse in the next. The response in last is replaced on each call.
    template <class Cell>
    void frame(Cell cell, const Input& input = {}) {
        gui.window_frame(
            [&] {
                ImGui::SetCursorScreenPos(ImVec2(40.0f, 40.0f));
                ImGui::BeginGroup();
                last = cell(gui.ctx(), over->ed(), row).control_response;
                ImGui::EndGroup();
            },
            input);
    }
    // Dereferences last without a check, so a frame whose cell reported a response must have been
    // drawn before.
    ImVec2 centre() const {
        return ImVec2((last->rect.min.x + last->rect.max.x) * 0.5f, (last->rect.min.y + last->rect.max.y) * 0.5f);
    }
};

// Keeps the model commands in the order they were sent and drops other kinds of message, so the
// tests can count commands regardless of what else the editor put on the bus.
std::vector<lib_model::commands::model::ModelCmd> commands_of(const std::vector<Msg>& sent) {
    std::vector<lib_model::commands::model::ModelCmd> out;
    for (const auto& msg : sent) {
        if (const auto* run = std::get_if<Msg::ExecuteModelCommand>(&msg.kind)) out.push_back(run->command);
    }
    return out;
}

// The tests build a Tree of their own because the bench needs the id before it exists. This works
// because the fixture gives the same ids each time it is built.
TEST(DestinationTableCells, UntickingActiveSendsOneDeactivationAndRevealsTheDestination) {
    Tree ids;
    CellBench bench(ids.d2);
    auto& ed = bench.over->ed();
    // Selects two other destinations first, so the final set of d2 alone shows that the edit
    // replaced the selection and did not add to it.
    ed.state.destination_selection = {ids.d1, ids.d3};
    bench.frame(dde::show_destination_active_cell);
    ASSERT_TRUE(bench.last.has_value());
    const ImVec2 at = bench.centre();
    bench.frame(dde::show_destination_active_cell, Input(at, true));
    bench.frame(dde::show_destination_active_cell, Input(at, false));
    const auto commands = commands_of(bench.over->sent());
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(dest_dict_fixture::label_of(commands[0]), "history-deactivate-destinations");
    EXPECT_EQ(ed.state.destination_selection, (std::set<DestinationId>{ids.d2}));
    EXPECT_EQ(ed.state.scroll_to_destination, std::optional(ids.d2));
}

// The drag moves 12 * 50 = 600 points to the right with the button held, far enough to run into
// the upper limit. However many steps change the value on the way, the whole drag has to end in a
// single command.
TEST(DestinationTableCells, DraggingTheWeightSendsOneCommandStoppingAt100) {
    Tree ids;
    CellBench bench(ids.d4);
    bench.frame(dde::show_destination_weight_cell);
    ASSERT_TRUE(bench.last.has_value());
    const ImVec2 at = bench.centre();
    bench.frame(dde::show_destination_weight_cell, Input(at, true));
    for (int step = 1; step <= 12; ++step) {
        bench.frame(dde::show_destination_weight_cell, Input(ImVec2(at.x + 50.0f * step, at.y), true));
    }
    bench.frame(dde::show_destination_weight_cell, Input(ImVec2(at.x + 600.0f, at.y), false));
    // One frame beyond the release, so a command sent late, or a second one, would be counted too.
    bench.frame(dde::show_destination_weight_cell);
    const auto commands = commands_of(bench.over->sent());
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(dest_dict_fixture::label_of(commands[0]), "history-update-destination-weight");
    // The weight edit travels as a dictionary batch of one item, and the stored value sits in the
    // update's after state. Both items and after refer into commands, which must outlive them.
    const auto* items = lib_model::commands::dictionary_edits::dictionary_batch_items(commands[0]);
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->size(), 1u);
    const auto& after = *items->front().get_if<ddc::DestinationCmd>()->get_if<ddc::DestinationCmd::Update>()->after;
    EXPECT_EQ(after.weight, 100u);
}

TEST(DestinationTableCells, AnEditOfADeletedDestinationSendsNothing) {
    Tree ids;
    CellBench bench(ids.d2);
    bench.frame(dde::show_destination_active_cell);
    const ImVec2 at = bench.centre();
    // Takes the destination out of the model while the bench still holds its copied row, so the
    // cell is drawn and clicked as before but has nothing left to edit. The write guard is a
    // temporary and is gone before the next frame reads the model.
    bench.over->model.write()->destination_dictionary_mut().destinations.erase(ids.d2);
    bench.frame(dde::show_destination_active_cell, Input(at, true));
    bench.frame(dde::show_destination_active_cell, Input(at, false));
    EXPECT_TRUE(commands_of(bench.over->sent()).empty());
}

}  // namespace

namespace {

// The destinations table drawn alone at a known place over the fixture's editor.
struct BucketBench {
    Tree tree;
    std::optional<EditorOver> over;
    lib_gui::testing::Headless gui{ImVec2(1280, 600)};
    dde::ViewData data;
    std::vector<DestinationId> ids;
    float row_height = 0.0f;

    // Collects the rows once and keeps their ids in table order, so bench.ids[i] is the
    // destination drawn in row i. Later frames draw this same data even if the model changes.
    BucketBench() {
        over.emplace(std::move(tree.model));
        data = over->ed().collect_view_data(false);
        for (const auto& row : data.destination_rows) ids.push_back(row.id);
    }
    // The planner's window cannot be moved: a press on empty space makes its move handle
    // active without moving it.
    bool pinned_window = false;
    // The tight spacing and padding the editor's layout sets around its tables.
    bool tight_surface = false;

    void frame(const Input& input = {}, bool focused = true) {
        gui.frame(
            [&] {
                ImGui::SetNextWindowPos(ImVec2(0, 0));
                ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
                ImGui::Begin("test", nullptr,
                             ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                                 (pinned_window ? ImGuiWindowFlags_NoMove : ImGuiWindowFlags_None));
                // Measured inside the frame, as it needs the GUI context, and before the tight
                // style is pushed. level_cell depends on it, so a frame has to be drawn before a
                // row's position is asked for.
                row_height = dde::table_row_height(gui.ctx());
                ImGui::SetCursorScreenPos(ImVec2(20.0f, 20.0f));
                if (tight_surface) {
                    // Both pushes come before BeginChild, so the child window and the table take
                    // the tight values. The PopStyleVar(2) after EndChild undoes exactly these two
                    // and hangs on the same flag.
                    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0.0f));
                    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(2.0f, 0.0f));
                }
                ImGui::BeginChild("bucket", ImVec2(1200.0f, 400.0f));
                // The arguments point at the bench's own rows and at the ids in table order, and
                // the false passed to visible_columns picks the window's column list, not the
                // pane's.
                dde::DestinationBucketArgs args{over->ed().widget_id("de2_destinations_table"), std::nullopt,
                                                dde::visible_columns(false), &data.destination_rows, false, ids,
                                                focused};
                (void)dde::show_destination_bucket(gui.ctx(), over->ed(), args);
                ImGui::EndChild();
                if (tight_surface) ImGui::PopStyleVar(2);
                ImGui::End();
            },
            input);
    }
    // A point 30 points into the second column, halfway down the row. The 20s are the table's
    // corner set in frame(), and row 0 starts right at its top, so index 1 lies at y = 20 + 1.5 *
    // row_height.
    ImVec2 level_cell(std::size_t index) {
        return ImVec2(20.0f + over->ed().state.column_widths[0] + 30.0f,
                      20.0f + row_height * (static_cast<float>(index) + 0.5f));
    }
    // A press, a release and one idle frame, all at the same point. The focus argument is the same
    // in all three, so the table is told the same focus throughout the click.
    void click(ImVec2 at, bool focused = true) {
        frame(Input(at, true), focused);
        frame(Input(at, false), focused);
        frame(Input(at, false), focused);
    }
};

// Columns 6 and 7 share the group-only cell, and column 9 has none. The loop over both lists then
// proves that no visible column lacks a cell, so column 9 may appear in neither list.
TEST(DestinationCells, EveryColumnOfBothListsHasItsCell) {
    using Cell = dde::DestinationCell;
    const std::pair<std::size_t, Cell> expected[] = {
        {0, Cell::MainMessage}, {1, Cell::LevelCode}, {2, Cell::Message1},  {3, Cell::Message2}, {4, Cell::Weight},
        {5, Cell::SigningDistance}, {6, Cell::GroupOnly}, {7, Cell::GroupOnly}, {8, Cell::Active}, {9, Cell::None},
    };
    for (const auto& [column, cell] : expected) EXPECT_EQ(dde::destination_cell(column), cell) << column;
    for (const bool pane : {true, false}) {
        for (const std::size_t column : dde::visible_columns(pane)) {
            EXPECT_NE(dde::destination_cell(column), Cell::None) << column << (pane ? " in the pane" : " in the window");
        }
    }
}

// An empty level code shows as a dimmed dash, the same label that the group-only columns use as
// their placeholder.
TEST(DestinationCells, LevelCodeOrADimmedDash) {
    const std::string dash = "\xE2\x80\x94";
    struct Case {
        std::string code;
        dde::CentredCellLabel label;
    };
    const Case cases[] = {
        {"L1", {"L1", false}},
        {"", {dash, true}},
    };
    for (const Case& c : cases) EXPECT_EQ(dde::destination_level_label(c.code), c.label) << c.code;
    EXPECT_EQ(dde::group_only_placeholder_label(), (dde::CentredCellLabel{dash, true}));
}

}  // namespace

// A click on empty space clears the selection only when the table already had the focus. Without
// it, the click just brings the focus back and the three selected rows stay. Each of the clicks
// makes the destinations the active bucket.
TEST(DestinationTableBucket, RowClicksAndClicksOnEmptySpace) {
    struct Case {
        const char* what;
        bool on_row;
        bool focused;
        std::size_t selected_before;  // how many of the first rows are selected first
        std::size_t selected_after;   // only the clicked second row when 1
        bool focus_after;
    };
    const Case cases[] = {
        {"a row, with focus", true, true, 3, 1, true},
        {"empty space, with focus", false, true, 3, 0, true},
        {"empty space, without focus", false, false, 3, 3, true},
    };
    for (const auto& c : cases) {
        BucketBench bench;
        bench.frame();
        // The selection below steps an iterator up to three places from the start, which needs at
        // least that many ids.
        ASSERT_GE(bench.ids.size(), 3u);
        auto& state = bench.over->ed().state;
        state.destination_selection = {bench.ids.begin(), bench.ids.begin() + static_cast<long>(c.selected_before)};
        state.selection_focused = c.focused;
        // The point for empty space lies inside the 1200 by 400 child, which reaches down to y =
        // 420, and below the last of the seven rows.
        const ImVec2 at = c.on_row ? bench.level_cell(1) : ImVec2(400.0f, 380.0f);
        bench.click(at, c.focused);
        EXPECT_EQ(state.destination_selection.size(), c.selected_after) << c.what;
        if (c.on_row) {
            EXPECT_TRUE(state.destination_selection.contains(bench.ids[1])) << c.what;
        }
        EXPECT_EQ(state.selection_focused, c.focus_after) << c.what;
        EXPECT_EQ(state.active_bucket, dde::ActiveBucket::Destinations) << c.what;
    }
}

// With rows 0 and 1 selected, a right click on row 3 leaves row 3 alone selected. With rows 0 to 2
// selected, one on row 1 keeps all three, so a menu opened there can act on the whole selection.
TEST(DestinationTableBucket, RightClickSelectsAnUnselectedRowAloneAndKeepsASelectedOnes) {
    struct Case {
        const char* what;
        std::size_t selected_before;  // the first rows selected
        std::size_t clicked;
        std::size_t selected_after;
    };
    const Case cases[] = {
        {"unselected row", 2, 3, 1},
        {"one of several selected rows", 3, 1, 3},
    };
    for (const auto& c : cases) {
        BucketBench bench;
        bench.frame();
        auto& state = bench.over->ed().state;
        state.destination_selection = {bench.ids.begin(), bench.ids.begin() + static_cast<long>(c.selected_before)};
        const ImVec2 at = bench.level_cell(c.clicked);
        bench.frame(Input(at, false, true));
        bench.frame(Input(at, false, false));
        EXPECT_EQ(state.destination_selection.size(), c.selected_after) << c.what;
        EXPECT_TRUE(state.destination_selection.contains(bench.ids[c.clicked])) << c.what;
    }
}

// Dragging row 1 while rows 3, 0 and 1 are selected carries 0, 1, 3. Dragging row 2 while 0 and 1
// are selected carries row 2 alone.
TEST(DestinationTableBucket, ARowDragCarriesTheShownSelectionOrTheRowAlone) {
    struct Case {
        const char* what;
        std::vector<std::size_t> selected;
        std::size_t dragged;
        std::vector<std::size_t> payload;
        bool pinned_window = false;
    };
    const Case cases[] = {
        {"a selected row drags every selected row in table order", {3, 0, 1}, 1, {0, 1, 3}},
        {"an unselected row drags itself alone", {0, 1}, 2, {2}},
        {"in a window that cannot move, as the planner's", {0, 1}, 2, {2}, true},
    };
    for (const auto& c : cases) {
        BucketBench bench;
        bench.pinned_window = c.pinned_window;
        bench.frame();
        auto& editor = bench.over->ed();
        editor.state.destination_selection.clear();
        for (const auto i : c.selected) editor.state.destination_selection.insert(bench.ids[i]);
        // A copy taken before the press: the drag must leave the selection as it was, even when
        // the dragged row is not part of it.
        const auto selection = editor.state.destination_selection;
        const ImVec2 at = bench.level_cell(c.dragged);
        bench.frame(Input(at, true));
        // Moves 40 points sideways, well past ImGui's default drag threshold of 6, and just 2
        // down, so the pointer stays on the same row.
        bench.frame(Input(ImVec2(at.x + 40.0f, at.y + 2.0f), true));
        ASSERT_TRUE(editor.pending_destination_drag) << c.what;
        std::vector<DestinationId> expected;
        for (const auto i : c.payload) expected.push_back(bench.ids[i]);
        EXPECT_EQ(*editor.pending_destination_drag, expected) << c.what;
        EXPECT_EQ(editor.state.destination_selection, selection) << c.what;
        // The same press starts no second drag.
        editor.pending_destination_drag.reset();
        bench.frame(Input(ImVec2(at.x + 80.0f, at.y + 2.0f), true));
        EXPECT_FALSE(editor.pending_destination_drag) << c.what;
        bench.frame(Input(ImVec2(at.x + 80.0f, at.y + 2.0f), false));
    }
}

TEST(DestinationTableBucket, ARightClickOpensTheRowsMenu) {
    BucketBench bench;
    bench.frame();
    // ImGui keeps its open popups in this stack, reached through the internal header, so its size
    // tells whether the row's menu is open.
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 0);
    const ImVec2 at = bench.level_cell(2);
    bench.frame(Input(at, false, true));
    bench.frame(Input(at, false, false));
    bench.frame(Input(at, false, false));
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 1);
    // With the selection gone the menu closes.
    bench.over->ed().state.destination_selection.clear();
    // The pointer stays put with no button pressed, because ImGui closes a popup by itself on a
    // click outside it, and that would hide whether the empty selection did it.
    bench.frame(Input(at, false, false));
    bench.frame(Input(at, false, false));
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 0);
}

// The table surface's tight rows and narrow padding stay out of the menu a row opens.
TEST(DestinationTableBucket, TheRowsMenuHasTheWindowsSpacingInsideTheTightSurface) {
    // Index 0 holds the menu's measures without the tight surface and index 1 those with it. They
    // are copied out because the window pointer belongs to a bench that ends with its round of the
    // loop.
    ImVec2 size[2];
    ImVec2 padding[2];
    for (const bool tight : {false, true}) {
        BucketBench bench;
        bench.tight_surface = tight;
        bench.frame();
        const ImVec2 at = bench.level_cell(2);
        bench.frame(Input(at, false, true));
        // Several frames, since a popup that sizes itself to its content needs more than the frame
        // it opens in to reach its final size.
        for (int i = 0; i < 3; ++i) bench.frame(Input(at, false, false));
        ASSERT_EQ(GImGui->OpenPopupStack.Size, 1);
        const ImGuiWindow* menu = GImGui->OpenPopupStack.back().Window;
        ASSERT_NE(menu, nullptr);
        size[tight ? 1 : 0] = menu->Size;
        padding[tight ? 1 : 0] = menu->WindowPadding;
    }
    // Tight item spacing leaking into the menu would make it shorter, and leaked padding would
    // show in the next two checks. The last check rules out that the paddings agree merely because
    // both are zero, the vertical value the tight surface sets.
    EXPECT_EQ(size[1].y, size[0].y);
    EXPECT_EQ(padding[1].x, padding[0].x);
    EXPECT_EQ(padding[1].y, padding[0].y);
    EXPECT_GT(padding[1].y, 0.0f);
}

}  // namespace dest_dict_destination_table_test
