// The planner's whole surface against the layout rules every window keeps: on a small
// project and on the hospital project (a smaller build of the benchmarks' one; set
// OVX_LAYOUT_SWEEP_FULL=1 for the full one, by hand), at 1800 × 1100 and 1280 × 800, in
// both themes, every pane of the dock, every manager window and dialog, the menu bar's
// menus, the plan's context menus (in the middle of the plan and against the window's
// edges) with the drop-down lists they open, and a sign inspector window with its
// menus and a modal dialog over it, the start screen, the New project dialog and the
// configurator's tabs are opened one after the other, and after a few
// frames each must keep the rules of `lib_gui::testing::layout_faults`: inside the
// display, pop-ups above their opener, modals on top, no column below its minimum, no
// dialog scrolling sideways, no message id drawn for its text; and every item of the
// menu bar inside the window. In the default layout the Message Schedule shows its
// Messages column at least at its minimum width without scrolling sideways, its
// message lines one line height apart (one line each, rows as tall as their lines),
// each of the dictionary pane's two tables gets at least its minimum height and
// (on the hospital) three rows, and the sign-face pane, showing a face, its toolbar's
// buttons and its headers up to Message whole (at 1800 × 1100 every column side by
// side; at 1280 × 800, where all of them would leave the plan too little, it scrolls
// sideways to the rest). The menu bar is also tried at widths down to the
// window's smallest, its level view controls reachable in its overflow menu.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app_harness.hpp"
#include "hospital_model.hpp"
#include "lib_gui/dock/tiles.hpp"
#include "lib_gui/editors/dest_dict_editor/editor.hpp"
#include "lib_gui/editors/dest_dict_editor/layout.hpp"
#include "lib_gui/plan/context_menu/context_menu.hpp"
#include "lib_gui/plan/context_menu/context_menu_kind.hpp"
#include "lib_gui/plan/context_menu/menu_layout.hpp"
#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/reports/report_panes.hpp"
#include "lib_gui/testing/layout_checks.hpp"
#include "lib_gui/testing/screen_text.hpp"
#include "lib_gui/testing/screen_windows.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "lib_ovx/dock_views.hpp"
#include "lib_ovx/project_window.hpp"
#include "lib_project/project/project.hpp"
#include "lib_utils/testing/wait.hpp"

namespace layout_sweep_test {

namespace {

using lib_gui::plan::context_menu::ContextMenuKind;
using lib_gui::plan::UiMode;
using lib_gui::testing::Input;
using lib_model::model::Model;
using lib_ovx::project_window::ProjectWindow;

enum class Project { Small, Hospital };

struct Setting {
    Project project;
    ImVec2 display;
    lib_gui::Theme theme;
};

std::string setting_name(const Setting& s) {
    std::ostringstream out;
    out << (s.project == Project::Small ? "small" : "hospital") << " at " << s.display.x << "x" << s.display.y << ", "
        << (s.theme == lib_gui::Theme::Dark ? "dark" : "light");
    return out.str();
}

// A project of one level: a decision point with a sign of each of two types, a target
// point and a plain point, joined; a destination bound to the target.
Model small_project() {
    model_fixture::SmallModel small;
    using lib_model::path::PathPointKind;
    const auto decision = small.point({10, 10}, PathPointKind::DecisionPoint);
    const auto target = small.point({30, 10}, PathPointKind::TargetPoint);
    const auto plain = small.point({10, 25}, PathPointKind::PathPoint);
    (void)small.join(decision, target);
    (void)small.join(decision, plain);
    (void)small.sign(decision, small.single);
    (void)small.sign(decision, small.double_sided, 1.5f);
    auto& dictionary = small.model.destination_dictionary_mut();
    std::vector<lib_model::DestinationId> destinations;
    for (const char* name : {"Radiology", "Outpatients", "Pharmacy"}) {
        lib_model::dest_dict::model::Destination d;
        d.id = lib_model::DestinationId::new_v4();
        d.msg.text = name;
        d.level_key = small.ground;
        d.level_code = "L0";
        destinations.push_back(dictionary.insert_destination(std::move(d)));
    }
    lib_model::dest_dict::model::DestinationGroup clinics;
    clinics.id = lib_model::DestinationGroupId::new_v4();
    clinics.msg.text = "Clinics";
    const auto group = dictionary.insert_group(std::move(clinics));
    dictionary.memberships.push_back({group, destinations[0]});
    dictionary.memberships.push_back({group, destinations[1]});
    (*small.model.pathpoint_mut(target))->destination_id = destinations[0];
    return std::move(small.model);
}

Model hospital_project() {
    if (std::getenv("OVX_LAYOUT_SWEEP_FULL") != nullptr) return bench_hospital::make_hospital_model();
    return bench_hospital::make_hospital_model({.levels = 3,
                                                .points = 1'500,
                                                .segments = 1'900,
                                                .removed_points = 15,
                                                .signs = 90,
                                                .destinations = 240,
                                                .groups = 30,
                                                .members_per_group = 6,
                                                .hierarchy_rows = 12});
}

// The menu bar of the last frame; none when it was not shown.
const ImGuiWindow* menu_bar(lib_gui::Context& ctx) {
    for (const ImGuiWindow* window : ctx.imgui()->Windows) {
        if (window->Active && std::string_view(window->Name) == "##MainMenuBar") return window;
    }
    return nullptr;
}

// A fault when an item of the menu bar reaches past the bar's right edge (or the
// display's): the bar's items lie side by side, the last one ending where its content
// ends.
std::optional<std::string> menu_bar_overrun(lib_gui::Context& ctx) {
    const ImGuiWindow* bar = menu_bar(ctx);
    if (bar == nullptr) return std::nullopt;
    const float right = std::min(bar->Pos.x + bar->Size.x, ctx.imgui()->IO.DisplaySize.x);
    if (bar->DC.CursorMaxPos.x <= right + 0.5f) return std::nullopt;
    std::ostringstream out;
    out << "the menu bar's items reach x = " << bar->DC.CursorMaxPos.x << ", past its right edge at " << right;
    return out.str();
}

class Sweep {
public:
    // `open_project`: the setting's project opened on its first sign's level; else the
    // start screen.
    explicit Sweep(const Setting& setting, bool open_project = true)
        : setting_(setting),
          h_(std::nullopt, std::nullopt, setting.display) {
        h_.ctx().set_theme(setting.theme);
        if (!open_project) {
            frames(4);
            return;
        }
        Model model = setting.project == Project::Small ? small_project() : hospital_project();
        // The level of the first sign (the plan has something to open menus on).
        level_ = model.levels.ordered_iter().front()->first;
        for (const auto& [key, sign] : model.signs) {
            if (auto point = model.pathpoint_by_id(sign.decision_point)) {
                level_ = (*point)->level_key;
                break;
            }
        }
        h_.app->projects.push_back(app_harness::windowed_project(std::move(model)));
        h_.project()->open_level_tab(level_);
        frames(6);
    }

    bool ready() { return h_.project() != nullptr && window() != nullptr && viewport() != nullptr; }
    lib_gui::Context& ctx() { return h_.ctx(); }
    app_harness::Harness& harness() { return h_; }
    void frame(const Input& input = {}) { h_.frame(input); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) h_.frame();
    }

    ProjectWindow* window() { return h_.project_window(); }
    lib_ovx::dock_views::DockViews& dock() { return window()->dock(); }
    lib_gui::plan::viewport::LevelViewport* viewport() { return dock().dock().level_viewport_for_level_key(level_); }
    lib_project::project::Project& project() { return *h_.project(); }
    lib_ovx::app::App& app() { return *h_.app; }

    // Checks the rules after a few frames; `scene` names what is open.
    void check(const std::string& scene, int settle = 4) {
        frames(settle);
        auto faults = lib_gui::testing::layout_faults(ctx());
        if (auto fault = menu_bar_overrun(ctx())) faults.push_back(std::move(*fault));
        for (const auto& fault : faults) ADD_FAILURE() << setting_name(setting_) << ", " << scene << ": " << fault;
        ++checked_;
    }

    // Clicks where the last frame drew `phrase` (its words side by side on one line),
    // the topmost occurrence; false when it was not drawn.
    bool click_text(const std::string& phrase, int button = 0) {
        const auto at = find_text(phrase);
        if (!at) return false;
        click(*at, button);
        return true;
    }
    std::optional<ImVec2> find_text(const std::string& phrase) {
        std::vector<std::string> parts;
        std::istringstream words(phrase);
        for (std::string w; words >> w;) parts.push_back(w);
        const auto drawn = lib_gui::testing::drawn_words();
        std::optional<ImVec2> found;
        for (std::size_t i = 0; i + parts.size() <= drawn.size(); ++i) {
            bool match = true;
            for (std::size_t k = 0; k < parts.size() && match; ++k) {
                const auto& word = drawn[i + k];
                match = word.text == parts[k] &&
                        (k == 0 || (std::abs(word.min.y - drawn[i].min.y) < 2.0f && word.min.x > drawn[i + k - 1].max.x));
            }
            if (match) {
                const auto& last = drawn[i + parts.size() - 1];
                found = ImVec2((drawn[i].min.x + last.max.x) * 0.5f, (drawn[i].min.y + last.max.y) * 0.5f);
            }
        }
        return found;
    }
    void click(ImVec2 at, int button = 0) {
        frame(Input(at));
        frame(Input(at, button == 0, button == 1));
        frame(Input(at));
    }
    void escape() {
        Input down;
        down.keys_down = {lib_gui::Key::Escape};
        frame(down);
        frame();
    }
    void close_popups() {
        ImGui::ClosePopupsExceptModals();
        frames(2);
    }

    const lib_model::LevelKey& level() const { return level_; }
    int checked() const { return checked_; }

private:
    Setting setting_;
    app_harness::Harness h_;
    lib_model::LevelKey level_;
    int checked_ = 0;
};

// A child window the last frame showed, opened under the toolkit id `id`.
const ImGuiWindow* child_window(lib_gui::Context& ctx, lib_gui::Id id) {
    char suffix[16];
    std::snprintf(suffix, sizeof(suffix), "/%08X", static_cast<ImGuiID>(id.value));
    for (const ImGuiWindow* window : ctx.imgui()->Windows) {
        if (window->Active && std::string_view(window->Name).ends_with(suffix)) return window;
    }
    return nullptr;
}

// The table the last frame drew inside a window whose name holds `part`.
const ImGuiTable* table_within(lib_gui::Context& ctx, std::string_view part) {
    ImGuiContext& g = *ctx.imgui();
    for (int n = 0; n < g.Tables.GetMapSize(); ++n) {
        const ImGuiTable* table = g.Tables.TryGetMapData(n);
        if (table != nullptr && table->LastFrameActive == g.FrameCount &&
            std::string_view(table->OuterWindow->Name).find(part) != std::string_view::npos) {
            return table;
        }
    }
    return nullptr;
}

// The schedule and the dictionary panes as the default layout shows them.
void check_default_panes(Sweep& s, const Setting& setting) {
    s.frames(4);
    lib_gui::Context& ctx = s.ctx();
    // The schedule's rows come from a worker: the pane is looked at once they are in and
    // its first message line (if any) is drawn, and a frame later (the frame the rows
    // arrive in may scroll sideways by the scroll bar they bring, until the pane takes
    // the width they need).
    const auto shows_a_message = [&] {
        const ImGuiTable* table = table_within(ctx, "message_schedule_pane");
        if (table == nullptr || table->ColumnsCount != 4) return false;
        const float below_header = table->InnerClipRect.Min.y + ImGui::GetTextLineHeightWithSpacing() * 1.5f;
        for (const auto& word : lib_gui::testing::drawn_words()) {
            if (word.min.x >= table->Columns[3].MinX - 1.0f && word.min.y > below_header) return true;
        }
        return false;
    };
    const auto& rows = s.dock().dock().message_schedule().table().source();
    const auto settled = [&] {
        if (rows.rows_pending()) return false;
        const bool any_line = std::any_of(rows.rows().begin(), rows.rows().end(),
                                          [](const auto& row) { return row.line_count > 0; });
        return !any_line || shows_a_message();
    };
    if (!lib_utils::test_help::wait_until(settled, [&] { s.frames(1); })) {
        ADD_FAILURE() << setting_name(setting) << ": the schedule never showed its message lines";
    }
    s.frames(2);
    const ImGuiTable* schedule = table_within(ctx, "message_schedule_pane");
    if (schedule == nullptr || schedule->ColumnsCount != 4) {
        ADD_FAILURE() << setting_name(setting) << ": the schedule's table is not drawn with its four columns";
    } else {
        const ImGuiTableColumn& messages = schedule->Columns[3];
        const ImRect clip = schedule->InnerClipRect;
        const float visible = std::min(messages.MaxX, clip.Max.x) - std::max(messages.MinX, clip.Min.x);
        EXPECT_GE(visible, 199.5f) << setting_name(setting) << ": the Messages column shows " << visible
                                   << " points of its width without scrolling sideways";
        // The message lines' tops: below the header's "Messages", within the column.
        std::optional<float> header_bottom;
        for (const auto& word : lib_gui::testing::drawn("Messages")) {
            if (word.min.x >= messages.MinX - 1.0f && word.max.x <= messages.MaxX + 1.0f) header_bottom = word.max.y;
        }
        std::vector<float> tops;
        for (const auto& word : lib_gui::testing::drawn_words()) {
            if (!header_bottom || word.min.y <= *header_bottom || word.max.y > clip.Max.y) continue;
            if (word.min.x < messages.MinX - 1.0f || word.max.x > messages.MaxX + 1.0f) continue;
            if (tops.empty() || std::abs(word.min.y - tops.back()) > 2.0f) tops.push_back(word.min.y);
        }
        std::sort(tops.begin(), tops.end());
        const ImGuiStyle& style = ctx.imgui()->Style;
        const ImFont* font = ctx.imgui()->IO.FontDefault != nullptr ? ctx.imgui()->IO.FontDefault
                                                                    : ctx.imgui()->IO.Fonts->Fonts[0];
        const float line = font->FontSize + 2.0f * style.FramePadding.y + style.ItemSpacing.y;
        for (std::size_t i = 1; i < tops.size(); ++i) {
            if (std::abs(tops[i] - tops[i - 1] - line) <= 1.5f) continue;
            ADD_FAILURE() << setting_name(setting) << ": message lines at y = " << tops[i - 1] << " and " << tops[i]
                          << " are not one line height (" << line << ") apart";
            break;
        }
    }
    // Each of the dictionary pane's parts: at least its minimum height, and (on the
    // hospital, whose tables hold many rows) at least three rows shown whole, counted
    // by the lines of text in the column under the groups table's "Main message" (the
    // destinations table below shares the groups table's header).
    auto& editor = s.dock().dock().dictionary_editor();
    const auto words = lib_gui::testing::drawn_words();
    std::optional<lib_gui::testing::DrawnWord> header;
    for (const char* bucket : {"de2_top_bucket", "de2_bottom_bucket"}) {
        const ImGuiWindow* window = child_window(ctx, editor.widget_id(bucket));
        if (window == nullptr) {
            ADD_FAILURE() << setting_name(setting) << ": the dictionary pane's " << bucket << " is not shown";
            continue;
        }
        EXPECT_GE(window->Size.y, lib_gui::editors::dest_dict_editor::kMinBucketHeight - 0.5f)
            << setting_name(setting) << ": the dictionary pane's " << bucket << " is " << window->Size.y << " high";
        const ImGuiTable* table = nullptr;
        for (int n = 0; n < ctx.imgui()->Tables.GetMapSize(); ++n) {
            const ImGuiTable* t = ctx.imgui()->Tables.TryGetMapData(n);
            if (t != nullptr && t->LastFrameActive == ctx.imgui()->FrameCount &&
                std::string_view(t->OuterWindow->Name).starts_with(window->Name)) {
                table = t;
            }
        }
        if (table == nullptr) {
            ADD_FAILURE() << setting_name(setting) << ": no table in the dictionary pane's " << bucket;
            continue;
        }
        const ImRect clip = table->InnerClipRect;
        const auto inside = [&](const lib_gui::testing::DrawnWord& word, float min_x, float max_x) {
            return word.min.x >= min_x && word.max.x <= max_x && word.min.y >= clip.Min.y && word.max.y <= clip.Max.y;
        };
        if (!header) {
            for (const auto& word : words) {
                if (word.text == "Main" && inside(word, clip.Min.x, clip.Max.x)) {
                    header = word;
                    break;
                }
            }
        }
        if (!header) {
            ADD_FAILURE() << setting_name(setting) << ": no Main message header over the dictionary's tables";
            return;
        }
        const float header_x = (header->min.x + header->max.x) * 0.5f;
        const ImGuiTableColumn* column = nullptr;
        for (int c = 0; c < table->ColumnsCount; ++c) {
            if (table->Columns[c].MinX <= header_x && header_x < table->Columns[c].MaxX) column = &table->Columns[c];
        }
        if (column == nullptr || setting.project != Project::Hospital) continue;
        std::vector<float> tops;
        for (const auto& word : words) {
            if (inside(word, column->MinX, column->MaxX) && word.min.y > header->max.y) tops.push_back(word.min.y);
        }
        std::sort(tops.begin(), tops.end());
        std::size_t rows = 0;
        for (std::size_t i = 0; i < tops.size(); ++i) {
            if (i == 0 || tops[i] - tops[i - 1] > 6.0f) ++rows;
        }
        EXPECT_GE(rows, 3u) << setting_name(setting) << ": the dictionary pane's " << bucket << " shows " << rows
                            << " rows whole";
    }
}

// The plan's items to open menus on: a decision point with a sign, a segment, the sign.
struct PlanItems {
    std::optional<lib_model::graph::NodeIndex> decision;
    std::optional<lib_model::graph::NodeIndex> target;
    std::optional<lib_model::graph::EdgeIndex> segment;
    std::optional<lib_model::SignKey> sign;
};

PlanItems plan_items(const Model& model, const lib_model::LevelKey& level) {
    PlanItems items;
    for (const auto& [key, sign] : model.signs) {
        auto index = model.pathpoint_index_by_id(sign.decision_point);
        if (!index) continue;
        const auto* point = model.paths.node_weight(*index);
        if (point == nullptr || point->level_key != level) continue;
        items.sign = key;
        items.decision = *index;
        for (const auto& incidence : model.paths.incident(*index)) {
            items.segment = incidence.edge;
            break;
        }
        break;
    }
    for (const auto& [index, point] : model.paths.nodes()) {
        if (point.level_key == level && point.kind == lib_model::path::PathPointKind::TargetPoint) {
            items.target = index;
            break;
        }
    }
    return items;
}

// The sign-face pane of the default layout showing the first face of the level's first
// sign: its toolbar's buttons and its headers up to the Message column whole; at
// 1800 × 1100 every column side by side without scrolling sideways, at 1280 × 800 the
// rest reached by scrolling sideways (the plan keeps the room they would take).
void check_sign_face_pane(Sweep& s, const Setting& setting) {
    lib_gui::Context& ctx = s.ctx();
    std::optional<lib_model::SignKey> sign;
    {
        const auto model = s.project().model().read();
        sign = plan_items(*model, s.level()).sign;
    }
    ASSERT_TRUE(sign) << setting_name(setting) << ": no sign on the level";
    const lib_model::messenger::Messenger selection = s.project().dispatcher().add_sender();
    selection.notify_dispatcher(
        lib_model::messenger::Msg{lib_model::messenger::Msg::SignFaceSelected{lib_model::SignFaceRef{*sign, 0}}});
    // The face comes over the bus; the width its table asks for is laid out in a frame
    // after it: looked at once the pane keeps its width from one frame to the next.
    const auto pane_width = [&]() -> std::optional<float> {
        const ImGuiTable* shown = table_within(ctx, "sign_face_pane");
        if (shown == nullptr) return std::nullopt;
        return shown->OuterWindow->Size.x;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::optional<float> before;
    for (;;) {
        s.frames(1);
        const std::optional<float> now = pane_width();
        if ((now && now == before) || std::chrono::steady_clock::now() >= deadline) break;
        before = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const ImGuiTable* table = table_within(ctx, "sign_face_pane");
    ASSERT_NE(table, nullptr) << setting_name(setting) << ": the sign-face pane shows no table";
    const ImGuiWindow& pane = *table->OuterWindow;
    const float pane_right = pane.Pos.x + pane.Size.x;
    const ImRect clip = table->InnerClipRect;
    // Drawn whole (a clipped label loses its last glyphs) and inside the pane.
    const auto whole_within = [&](const char* text, float left, float right, float top, float bottom) {
        for (const auto& found : lib_gui::testing::find_all_drawn_text(text, pane.Name)) {
            if (found.rect.min.x >= left - 0.5f && found.rect.max.x <= right + 0.5f && found.rect.min.y >= top - 0.5f &&
                found.rect.max.y <= bottom + 0.5f) {
                return true;
            }
        }
        return false;
    };
    // The actions button stands right of "Add manual message" on the toolbar's row: whole
    // inside the pane, both are.
    EXPECT_TRUE(lib_gui::testing::find_drawn_text("Add manual", pane.Name, false))
        << setting_name(setting) << ": the sign-face pane shows no Add manual message button";
    EXPECT_TRUE(whole_within("Face actions", pane.Pos.x, pane_right, pane.Pos.y, clip.Min.y))
        << setting_name(setting) << ": the sign-face pane's Face actions button is not shown whole";
    EXPECT_TRUE(whole_within("Message", clip.Min.x, clip.Max.x, clip.Min.y, clip.Max.y))
        << setting_name(setting) << ": the sign-face pane's Message header is not shown whole";
    // (The table scrolls sideways exactly when its columns do not fit side by side.)
    const bool scrolls_sideways = (table->Flags & ImGuiTableFlags_ScrollX) != 0;
    if (setting.display.x < 1800.0f) {
        // All the columns would leave the plan too little of the window.
        EXPECT_TRUE(scrolls_sideways) << setting_name(setting)
                                      << ": the sign-face pane takes the width of all its columns from the plan";
        return;
    }
    ASSERT_EQ(table->ColumnsCount, 5) << setting_name(setting);
    EXPECT_FALSE(scrolls_sideways) << setting_name(setting) << ": the sign-face pane's table scrolls sideways";
    for (int c = 0; c < table->ColumnsCount; ++c) {
        const ImGuiTableColumn& column = table->Columns[c];
        if ((column.Flags & ImGuiTableColumnFlags_WidthStretch) != 0) continue;
        EXPECT_GE(column.WidthGiven, column.WidthRequest - 0.5f)
            << setting_name(setting) << ": the sign-face pane's column " << c << " is " << column.WidthGiven
            << " wide of its " << column.WidthRequest;
    }
    EXPECT_GE(table->Columns[2].WidthGiven, 119.5f)
        << setting_name(setting) << ": the sign-face pane's Message column is " << table->Columns[2].WidthGiven
        << " wide";
    EXPECT_TRUE(whole_within("Weight", clip.Min.x, clip.Max.x, clip.Min.y, clip.Max.y))
        << setting_name(setting) << ": the sign-face pane's Weight header is not shown whole";
    // The Distance column, the last, shows only its icon in the header: its cells lie
    // whole inside the table.
    const ImGuiTableColumn& distance = table->Columns[table->ColumnsCount - 1];
    EXPECT_LE(distance.WorkMaxX, clip.Max.x + 0.5f)
        << setting_name(setting) << ": the sign-face pane's Distance column ends at " << distance.WorkMaxX
        << ", past the table's right edge at " << clip.Max.x;
}

// With nothing selected any more, the sign-face pane keeps the width it took for the
// face's columns (the plan does not widen and narrow again as the face comes and goes).
void check_sign_face_pane_keeps_its_width(Sweep& s, const Setting& setting) {
    lib_gui::Context& ctx = s.ctx();
    const ImGuiTable* table = table_within(ctx, "sign_face_pane");
    ASSERT_NE(table, nullptr) << setting_name(setting);
    const std::string pane_name = table->OuterWindow->ParentWindow->Name;
    const float width = table->OuterWindow->ParentWindow->Size.x;
    const lib_model::messenger::Messenger selection = s.project().dispatcher().add_sender();
    selection.notify_dispatcher(lib_model::messenger::Msg{lib_model::messenger::Msg::SignSelected{std::nullopt}});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (table_within(ctx, "sign_face_pane") != nullptr && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        s.frames(1);
    }
    ASSERT_EQ(table_within(ctx, "sign_face_pane"), nullptr) << setting_name(setting) << ": the face is still shown";
    // A changed need would be laid out in the frame after.
    s.frames(1);
    const ImGuiWindow* pane = ImGui::FindWindowByName(pane_name.c_str());
    ASSERT_NE(pane, nullptr) << setting_name(setting);
    EXPECT_EQ(pane->Size.x, width) << setting_name(setting) << ": the empty sign-face pane changed its width";
}

void sweep(const Setting& setting) {
    Sweep s(setting);
    ASSERT_TRUE(s.ready()) << setting_name(setting);
    const ImVec2 display = setting.display;
    s.check("the project window");
    check_default_panes(s, setting);
    check_sign_face_pane(s, setting);
    check_sign_face_pane_keeps_its_width(s, setting);
    s.check("the sign-face pane showing a face");

    // Every pane of the dock, each tab shown in turn.
    {
        auto& tree = s.dock().tree();
        for (const auto id : lib_gui::dock::reachable_tiles(tree)) {
            if (lib_gui::dock::pane_of(tree.tiles, id) == nullptr) continue;
            (void)lib_gui::dock::make_active(tree, id);
            s.check("the dock with pane " + std::to_string(id) + " in front");
        }
    }

    // The menu bar's menus.
    for (const char* menu : {"File", "Edit", "Show Levels", "Messages", "Project", "Help"}) {
        if (!s.click_text(menu)) {
            ADD_FAILURE() << setting_name(setting) << ": the menu " << menu << " is not drawn";
            continue;
        }
        s.check(std::string("the ") + menu + " menu");
        s.close_popups();
    }

    // The manager windows and the dialogs, one at a time.
    ProjectWindow& window = *s.window();
    const auto settings_modified = std::make_shared<std::atomic<bool>>(false);
    const std::vector<std::pair<std::string, std::function<void()>>> windows{
        {"the Sign Type Manager", [&] { window.toggle_sign_type_manager_window(); }},
        {"the Level Manager", [&] { window.toggle_levels_manager_window(); }},
        {"the settings", [&] { window.toggle_settings_manager_window(settings_modified); }},
        {"the dictionary window", [&] { window.toggle_destination_dictionary_window(); }},
    };
    for (const auto& [name, toggle] : windows) {
        toggle();
        s.check(name);
        toggle();
        s.frames(2);
    }
    window.open_project_properties_dialog();
    s.check("the project properties");
    s.escape();
    window.open_message_display_dialog();
    s.check("the message display dialog");
    s.escape();
    window.open_report_dialog();
    s.check("the report dialog");
    s.escape();
    s.frames(2);
    window.open_sign_id_reenumerate_dialog(s.project());
    s.check("the sign id re-enumeration dialog");
    s.escape();
    s.frames(2);

    // The dictionary's dialogs, drawn by its pane (brought to the front).
    {
        auto& tree = s.dock().tree();
        if (const auto pane = lib_gui::dock::find_pane(tree.tiles, [](const lib_gui::dock::Pane& p) {
                return p.is<lib_gui::dock::Pane::DestinationDictionary>();
            })) {
            (void)lib_gui::dock::make_active(tree, *pane);
        }
        s.frames(2);
        auto& editor = s.dock().dock().dictionary_editor();
        using Input = lib_gui::editors::dest_dict_editor::DestinationPropsEditorInput;
        std::vector<lib_model::DestinationId> destinations;
        std::vector<lib_model::DestinationGroupId> groups;
        {
            const auto model = s.project().model().read();
            for (const auto& [id, destination] : model->destination_dictionary.iter_destinations()) {
                if (destinations.size() < 3) destinations.push_back(id);
            }
            for (const auto& [id, group] : model->destination_dictionary.groups) {
                if (groups.size() < 2) groups.push_back(id);
            }
        }
        std::vector<std::pair<std::string, Input>> inputs{{"New Destination", Input{Input::NewDestination{}}}};
        if (!destinations.empty()) inputs.emplace_back("Edit Destination", Input{Input::Destination{destinations[0]}});
        if (destinations.size() >= 2) {
            if (auto input = Input::destination_selection({destinations[0], destinations[1]})) {
                inputs.emplace_back("Edit Destinations", *input);
            }
        }
        if (!groups.empty()) inputs.emplace_back("Edit Destination Group", Input{Input::Group{groups[0]}});
        for (const auto& [name, input] : inputs) {
            editor.open_destination_props_editor(input);
            s.check("the dictionary's " + name + " dialog");
            editor.state.props_editor.reset();
            s.frames(2);
        }
    }

    // The plan's context menus, in the middle and against the edges, and the drop-down
    // lists of the sign menus.
    PlanItems items;
    {
        const auto model = s.project().model().read();
        items = plan_items(*model, s.level());
    }
    const lib_geometry::Rect plan = s.viewport()->plan_rect();
    const std::vector<std::pair<std::string, lib_geometry::Pos2>> places{
        {"in the middle of the plan", plan.center()},
        {"at the bottom right", {display.x - 4.0f, display.y - 4.0f}},
        {"at the bottom", {plan.center().x, display.y - 30.0f}},
        {"at the right", {display.x - 4.0f, plan.center().y}},
    };
    const auto open_menu = [&](ContextMenuKind kind) {
        s.viewport()->set_ui_mode(s.ctx(), UiMode{UiMode::ContextMenu{std::move(kind)}});
    };
    const auto leave_menu = [&] {
        s.close_popups();
        s.viewport()->exit_ui_mode(s.ctx());
        s.frames(2);
    };
    for (const auto& [where, at] : places) {
        open_menu(ContextMenuKind{ContextMenuKind::Level{at, {0.0f, 0.0f}}});
        s.check("the level menu " + where);
        for (const char* header : {"Edit background drawing", "Export location plan"}) {
            if (s.click_text(header)) s.check(std::string("the level menu with ") + header + " open " + where);
        }
        leave_menu();
        open_menu(ContextMenuKind{ContextMenuKind::Group{at}});
        s.check("the selection menu " + where);
        leave_menu();
        if (items.segment) {
            open_menu(ContextMenuKind{ContextMenuKind::PathSegment{*items.segment, at}});
            s.check("the segment menu " + where);
            leave_menu();
        }
        if (items.target) {
            open_menu(ContextMenuKind{ContextMenuKind::PathPoint{*items.target, at}});
            s.check("the target point menu " + where);
            leave_menu();
        }
        if (items.decision) {
            open_menu(ContextMenuKind{ContextMenuKind::PathPoint{*items.decision, at}});
            s.check("the decision point menu " + where);
            // The header keeps its state from the last menu: opened when closed.
            const auto type_combo = [&] {
                return lib_gui::plan::context_menu::menu_control_rect(
                    s.ctx(),
                    lib_gui::plan::context_menu::menu_frame_layout(
                        ContextMenuKind{ContextMenuKind::PathPoint{*items.decision, at}}, s.viewport()->id())
                        .panel_id_text,
                    "context-point-sign-type");
            };
            s.frames(2);
            if (!type_combo()) (void)s.click_text("Create new sign");
            s.check("the decision point menu with Create new sign open " + where);
            if (const auto combo = type_combo()) {
                s.click(ImVec2(combo->center().x, combo->center().y));
                s.check("the sign type list of Create new sign " + where);
            } else {
                ADD_FAILURE() << setting_name(setting) << ": no sign type list under Create new sign " << where;
            }
            leave_menu();
        }
        if (items.sign) {
            open_menu(ContextMenuKind{ContextMenuKind::Sign{at, *items.sign}});
            s.check("the sign menu " + where);
            const auto rect = lib_gui::plan::context_menu::menu_control_rect(
                s.ctx(),
                lib_gui::plan::context_menu::menu_frame_layout(ContextMenuKind{ContextMenuKind::Sign{at, *items.sign}},
                                                               s.viewport()->id())
                    .panel_id_text,
                "context-point-sign-type");
            if (rect) {
                s.click(ImVec2(rect->center().x, rect->center().y));
                s.check("the sign type list of the sign menu " + where);
            }
            leave_menu();
        }
    }

    // A sign inspector window with its drop-down and a row's menu, then a modal dialog
    // over it.
    if (items.sign) {
        // A message on the sign, for a row to open the row menu on.
        {
            lib_model::sign_msg::SignMsgManual manual;
            manual.sfk = lib_model::SignFaceRef{*items.sign, 0};
            manual.selected = true;
            (void)s.project().model().write()->sign_messages.insert(lib_model::SignMsgKey::new_v4(),
                                                                    lib_model::sign_msg::SignMsgType{manual});
        }
        s.viewport()->open_sign_inspector(*items.sign);
        s.frame();
        s.check("a sign inspector window");
        if (s.click_text("Face actions")) {
            s.check("the inspector's Face actions drop-down");
            s.close_popups();
        }
        // A row's menu: a secondary click on the first row's order badge (the leftmost
        // "1" below the window's toolbar).
        std::string code;
        {
            const auto found = s.project().model().read()->sign_display_code(*items.sign);
            ASSERT_TRUE(found);
            code = *found;
        }
        const auto inspector = lib_gui::testing::shown_window_with_text(code, "##sign_inspector_window_");
        ASSERT_TRUE(inspector) << setting_name(setting);
        // (The toolbar's small button cuts the descenders of its text.)
        const auto toolbar = lib_gui::testing::find_drawn_text("Add manual", inspector->name, false);
        ASSERT_TRUE(toolbar) << setting_name(setting);
        std::optional<lib_gui::testing::DrawnText> badge;
        for (const auto& one : lib_gui::testing::find_all_drawn_text("1", inspector->name)) {
            if (one.rect.min.y > toolbar->rect.max.y && (!badge || one.rect.min.x < badge->rect.min.x)) badge = one;
        }
        ASSERT_TRUE(badge) << setting_name(setting) << ": the inspector shows no message row";
        s.click(ImVec2(badge->center().x, badge->center().y), 1);
        EXPECT_FALSE(lib_gui::testing::shown_windows("##Popup_").empty()) << setting_name(setting) << ": no row menu";
        s.check("an inspector row's menu");
        s.close_popups();
        // The manual message dialog, from the toolbar.
        ASSERT_TRUE(s.click_text("Add manual")) << setting_name(setting);
        s.frames(2);
        EXPECT_TRUE(s.find_text("Manual Message")) << setting_name(setting) << ": no manual message dialog";
        s.check("the manual message dialog over the inspector");
        s.escape();
        window.open_project_properties_dialog();
        s.check("the project properties over the inspector");
        s.escape();
    }

    // The About window over everything.
    s.app().show_about = true;
    s.check("the About window");
    s.escape();
    EXPECT_FALSE(s.app().show_about) << setting_name(setting);
    EXPECT_GT(s.checked(), 30) << setting_name(setting);
}

// The start screen, the New project dialog and the new project's configurator with
// each of its tabs, then the project it makes with its dock.
void sweep_new_project(const Setting& setting) {
    Sweep s(setting, false);
    s.check("the start screen");
    if (s.click_text("File")) {
        s.check("the start screen's File menu");
        ASSERT_TRUE(s.click_text("New Project...")) << setting_name(setting);
    }
    s.frames(2);
    ASSERT_TRUE(s.app().new_project_dialog.has_value()) << setting_name(setting);
    s.check("the New project dialog");
    ASSERT_TRUE(s.click_text("Create")) << setting_name(setting);
    s.frames(2);
    ASSERT_TRUE(s.app().new_project_session.has_value()) << setting_name(setting);
    s.check("the configurator");
    for (const char* tab : {"Message display", "Sign types", "Levels", "General"}) {
        if (!s.click_text(tab)) {
            ADD_FAILURE() << setting_name(setting) << ": no configurator tab " << tab;
            continue;
        }
        s.check(std::string("the configurator's ") + tab + " tab");
    }
    ASSERT_TRUE(s.click_text("Confirm and continue")) << setting_name(setting);
    s.frames(4);
    EXPECT_FALSE(s.app().new_project_session.has_value()) << setting_name(setting);
    s.check("the new project");
}

std::string setting_test_name(const ::testing::TestParamInfo<Setting>& info) {
    return std::string(info.param.project == Project::Small ? "Small" : "Hospital") +
           (info.param.display.x > 1500.0f ? "Large" : "Compact") +
           (info.param.theme == lib_gui::Theme::Dark ? "Dark" : "Light");
}

class LayoutSweep : public ::testing::TestWithParam<Setting> {};

TEST_P(LayoutSweep, EveryWindowMenuAndPaneKeepsTheLayoutRules) { sweep(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Settings, LayoutSweep,
                         ::testing::Values(Setting{Project::Small, ImVec2(1800, 1100), lib_gui::Theme::Dark},
                                           Setting{Project::Small, ImVec2(1280, 800), lib_gui::Theme::Light},
                                           Setting{Project::Small, ImVec2(1800, 1100), lib_gui::Theme::Light},
                                           Setting{Project::Small, ImVec2(1280, 800), lib_gui::Theme::Dark},
                                           Setting{Project::Hospital, ImVec2(1800, 1100), lib_gui::Theme::Dark},
                                           Setting{Project::Hospital, ImVec2(1280, 800), lib_gui::Theme::Light},
                                           Setting{Project::Hospital, ImVec2(1800, 1100), lib_gui::Theme::Light},
                                           Setting{Project::Hospital, ImVec2(1280, 800), lib_gui::Theme::Dark}),
                         setting_test_name);

class NewProjectLayoutSweep : public ::testing::TestWithParam<Setting> {};

TEST_P(NewProjectLayoutSweep, TheStartScreenAndANewProjectsDialogsKeepTheLayoutRules) {
    sweep_new_project(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Settings, NewProjectLayoutSweep,
                         ::testing::Values(Setting{Project::Small, ImVec2(1800, 1100), lib_gui::Theme::Dark},
                                           Setting{Project::Small, ImVec2(1280, 800), lib_gui::Theme::Light},
                                           Setting{Project::Small, ImVec2(1800, 1100), lib_gui::Theme::Light},
                                           Setting{Project::Small, ImVec2(1280, 800), lib_gui::Theme::Dark}),
                         setting_test_name);

// The menu bar from the window's smallest width up: every item inside the window, and
// every level view control reachable, on the bar or in its overflow menu.
struct BarWidth {
    float width;
    lib_gui::Theme theme;
};

class MenuBarWidths : public ::testing::TestWithParam<BarWidth> {};

TEST_P(MenuBarWidths, EveryItemIsInsideTheWindowAndEveryViewControlReachable) {
    const BarWidth param = GetParam();
    const Setting setting{Project::Small, ImVec2(param.width, 800.0f), param.theme};
    Sweep s(setting);
    ASSERT_TRUE(s.ready()) << setting_name(setting);
    s.check("the menu bar");
    // Where each word of the view controls is drawn whole inside the display: on the
    // bar, or in the overflow menu once it is open.
    const std::vector<std::string> words{"Auto",           "Symbol",    "Signface", "Direction", "Navigation",
                                         "Identification", "Pathpoint", "Decision", "Target",    "Supportive"};
    const auto bar_height = menu_bar(s.ctx())->Size.y;
    // The words drawn whole inside a rectangle, with where they were drawn.
    using Placed = std::tuple<std::string, int, int>;
    const auto words_in = [&](float top, float bottom, float left, float right) {
        std::set<Placed> found;
        for (const auto& word : lib_gui::testing::drawn_words()) {
            if (word.min.y >= top && word.max.y <= bottom && word.min.x >= left && word.max.x <= right) {
                found.emplace(word.text, static_cast<int>(word.min.x), static_cast<int>(word.min.y));
            }
        }
        return found;
    };
    std::set<std::string> seen;
    for (const auto& placed : words_in(0.0f, bar_height, 0.0f, param.width)) seen.insert(std::get<0>(placed));
    if (s.click_text("\u00bb")) {
        s.check("the menu bar's overflow menu");
        const ImGuiContext& g = *s.ctx().imgui();
        ASSERT_FALSE(g.OpenPopupStack.empty()) << setting_name(setting);
        const ImGuiWindow* menu = g.OpenPopupStack.back().Window;
        ASSERT_NE(menu, nullptr);
        const ImVec2 min = menu->Pos;
        const ImVec2 max(std::min(menu->Pos.x + menu->Size.x, param.width), menu->Pos.y + menu->Size.y);
        const auto open = words_in(min.y, max.y, min.x, max.x);
        s.close_popups();
        // What the plan and the panes draw under the menu does not count.
        const auto behind = words_in(min.y, max.y, min.x, max.x);
        for (const auto& placed : open) {
            if (!behind.contains(placed)) seen.insert(std::get<0>(placed));
        }
    }
    for (const auto& word : words) {
        EXPECT_TRUE(seen.contains(word)) << setting_name(setting) << ": the view control word " << word
                                         << " is not shown whole on the bar nor in its overflow menu";
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, MenuBarWidths,
                         ::testing::Values(BarWidth{600.0f, lib_gui::Theme::Light},
                                           BarWidth{600.0f, lib_gui::Theme::Dark},
                                           BarWidth{800.0f, lib_gui::Theme::Dark},
                                           BarWidth{1024.0f, lib_gui::Theme::Light},
                                           BarWidth{1280.0f, lib_gui::Theme::Light},
                                           BarWidth{1280.0f, lib_gui::Theme::Dark},
                                           BarWidth{1800.0f, lib_gui::Theme::Dark}),
                         [](const ::testing::TestParamInfo<BarWidth>& info) {
                             return std::to_string(static_cast<int>(info.param.width)) +
                                    (info.param.theme == lib_gui::Theme::Dark ? "Dark" : "Light");
                         });

}  // namespace

}  // namespace layout_sweep_test
