// The planner end to end in its real window (needs a display; the test run provides a
// virtual one), driven by synthetic pointer and keyboard input from inside the process,
// with its own data and runtime folders: a new project, the level's drawing imported and
// calibrated, three path points joined by two segments, a sign at the decision point and
// a new destination at the target point, the messages generated, the project saved, the
// planner quit and started again, the project reopened from the start screen's recent
// projects and the report bundle exported and read back.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lib_gui/plan/context_menu/menu_layout.hpp"
#include "lib_utils/file_dialog.hpp"
#include "lib_utils/testing/files.hpp"
#include "lib_utils/testing/scripted_file_dialogs.hpp"
#include "lib_utils/zip_archive.hpp"
#include "planner_run.hpp"

namespace planner_flow_test {

namespace {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;
using lib_gui::plan::viewport::LevelViewport;
using lib_gui::plan::UiMode;
using lib_ovx::app::App;
using planner_run::EnvironmentVariable;
using planner_run::file_text;
using planner_run::keep_picture;
using planner_run::PlannerRun;
using screen_driver::ScreenDriver;

// The window of a path point's context menu.
constexpr std::string_view kPointMenu = "##pp_ctx_menu_area";

// A floor plan 1600 × 1000 pixels: a pale floor, walls and two rooms.
const std::string kFloorSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1600" height="1000">
<rect width="1600" height="1000" fill="#f4f1e8"/>
<rect x="60" y="60" width="1480" height="880" fill="none" stroke="#333" stroke-width="16"/>
<rect x="100" y="100" width="500" height="380" fill="#9cc3e6" stroke="#333" stroke-width="8"/>
<rect x="660" y="100" width="840" height="380" fill="#f2c38f" stroke="#333" stroke-width="8"/>
</svg>)";

struct Counts {
    std::size_t points = 0;
    std::size_t segments = 0;
    std::size_t signs = 0;
    std::size_t destinations = 0;
    std::size_t bound_targets = 0;
    std::size_t messages = 0;
    bool calibrated = false;
    bool operator==(const Counts&) const = default;
};

Counts counts_of(const lib_model::model::Model& model) {
    Counts counts;
    counts.points = model.paths.node_count();
    counts.segments = model.paths.edge_count();
    counts.signs = model.signs.size();
    counts.destinations = model.destination_dictionary.iter_destinations().size();
    for (const auto& [key, level] : model.levels.iter()) {
        for (const auto& [index, point] : model.pathpoint_iter_for_level(key)) {
            if (point->destination_id) ++counts.bound_targets;
        }
        counts.calibrated = counts.calibrated || (level.drawing && level.drawing->dc);
    }
    counts.messages = model.sign_messages.size();
    return counts;
}

std::ostream& operator<<(std::ostream& out, const Counts& c) {
    return out << "points " << c.points << ", segments " << c.segments << ", signs " << c.signs << ", destinations "
               << c.destinations << ", bound " << c.bound_targets << ", messages " << c.messages << ", calibrated "
               << c.calibrated;
}

TEST(PlannerFlow, ANewProjectIsDrawnGeneratedSavedReopenedAndReported) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    // The virtual display starts afresh when its last client leaves, and refuses new
    // clients meanwhile: this connection stays open while the first window closes and
    // the second opens.
    Display* const kept_display = XOpenDisplay(nullptr);
    ASSERT_NE(kept_display, nullptr);
    const std::unique_ptr<Display, int (*)(Display*)> keep_display(kept_display, XCloseDisplay);
    lib_utils::test_help::TempDir home;
    std::filesystem::create_directories(home / "data");
    std::filesystem::create_directories(home / "config");
    std::filesystem::create_directories(home / "runtime");
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
    const EnvironmentVariable data("XDG_DATA_HOME", (home / "data").string());
    const EnvironmentVariable config("XDG_CONFIG_HOME", (home / "config").string());
    const EnvironmentVariable runtime("XDG_RUNTIME_DIR", (home / "runtime").string());
    std::ofstream(home / "floor.svg") << kFloorSvg;
    const auto project_file = home / "Station Hall.ovx";
    const auto bundle_file = home / "reports.zip";
    auto dialogs = std::make_shared<lib_utils::file_dialog::ScriptedFileDialogs>();
    lib_utils::file_dialog::install_file_dialogs(dialogs);

    Counts made;
    {
        PlannerRun run(home / "runtime");
        ASSERT_TRUE(run.ready());
        ScreenDriver& screen = run.screen();
        EXPECT_TRUE(run.frames_until([&] { return screen.find_text(run.text("splash-new-project")).has_value(); }))
            << "no start screen";

        // File › New Project..., the New project dialog's Create, the configurator's
        // Confirm and continue.
        run.menu("menu-file", "file-new-project");
        ASSERT_TRUE(run.frames_until([&] { return run.screen().find_text(run.text("common-create"), "new_project_choices").has_value(); }));
        run.click("common-create", "new_project_choices");
        ASSERT_TRUE(run.frames_until([&] { return run.screen().find_text(run.text("configurator-confirm"), run.text("configurator-title")).has_value(); }));
        run.click("configurator-confirm", run.text("configurator-title"));
        ASSERT_TRUE(run.frames_until([&] { return run.project() != nullptr && !run.app().new_project_session; }));
        EXPECT_EQ(run.title(), "Orvanta Planner : orvanta_project.ovx");

        // The level's tab in the dock.
        lib_gui::plan::viewport::LevelViewport* found = nullptr;
        ASSERT_TRUE(run.frames_until([&] { return (found = run.viewport()) != nullptr; }));
        lib_gui::plan::viewport::LevelViewport* const vp = found;
        screen.frames(3);
        const Rect plan = vp->plan_rect();
        ASSERT_GT(plan.width(), 300.0f);
        ASSERT_GT(plan.height(), 300.0f);

        // The drawing: the level's context menu, Edit background drawing, Import &
        // calibrate, the file picked.
        screen.click(plan.center(), GLFW_MOUSE_BUTTON_RIGHT);
        ASSERT_TRUE(run.frames_until([&] { return run.screen().find_text(run.text("context-level-drawing")).has_value(); }));
        run.click("context-level-drawing");
        dialogs->answer(home / "floor.svg");
        run.click("context-level-import-drawing");
        const auto calibration = [&]() -> std::optional<lib_model::level::drawing::CalibrationInput> {
            const auto mode = run.mode(vp);
            if (!mode || !mode->is<UiMode::Calibration>()) return std::nullopt;
            return mode->get_if<UiMode::Calibration>()->input;
        };
        ASSERT_TRUE(run.frames_until([&] {
            return calibration().has_value() && run.screen().find_text(run.text("calibration-help-continue")).has_value();
        }));
        run.click("calibration-help-continue");
        ASSERT_TRUE(run.frames_until([&] {
            const auto input = calibration();
            return input && !input->show_description_modal && input->calibration_input_image.has_value();
        }));
        // The rectangle over the whole drawing, then its size: 16 m × 10 m.
        const Rect drawn = calibration()->calibration_input_image->ss_drawing_rect;
        screen.drag(drawn.min + Vec2{1.0f, 1.0f}, drawn.max - Vec2{1.0f, 1.0f});
        ASSERT_TRUE(calibration() && calibration()->ss_c_rect) << "no rectangle";
        const auto type_into = [&](std::string_view label, std::string_view value) {
            // A click opens the field with its text selected.
            ASSERT_TRUE(screen.click_text(label, "##clb_confirmation", GLFW_MOUSE_BUTTON_LEFT, false)) << label;
            screen.frame();
            screen.type(value);
            screen.key(GLFW_KEY_ENTER);
            screen.frame();
        };
        type_into("x:", "16");
        type_into("y:", "10");
        ASSERT_TRUE(calibration());
        ASSERT_TRUE(calibration()->ms_c_rect_size);
        EXPECT_FLOAT_EQ(calibration()->ms_c_rect_size->x, 16.0f);
        EXPECT_FLOAT_EQ(calibration()->ms_c_rect_size->y, 10.0f);
        run.click("calibration-confirm", "##clb_confirmation");
        ASSERT_TRUE(run.frames_until([&] { return counts_of(*run.model().read()).calibrated; }));
        {
            const auto read = run.model().read();
            const auto& drawing = read->levels.iter().begin()->second.drawing;
            EXPECT_EQ(drawing->dc->ms_c_rect_size, (Vec2{16.0f, 10.0f}));
        }
        ASSERT_TRUE(run.frames_until([&] { return vp->drawing().current_texture().has_value() && !vp->drawing().texture_building(); }));

        // Three points across the floor: the level's context menu, Add pathpoint.
        screen.frames(3);
        const auto on_plan = [&](float fx, float fy) {
            const Rect shown = vp->plan_rect();
            return Pos2{shown.min.x + shown.width() * fx, shown.min.y + shown.height() * fy};
        };
        const std::vector<Pos2> points{on_plan(0.3f, 0.5f), on_plan(0.5f, 0.5f), on_plan(0.7f, 0.5f)};
        for (std::size_t i = 0; i < points.size(); ++i) {
            screen.click(points[i], GLFW_MOUSE_BUTTON_RIGHT);
            run.click("context-level-add-point");
            ASSERT_TRUE(run.frames_until([&] { return run.model().read()->paths.node_count() == i + 1; })) << i;
        }
        // Where the plan shows point `i` (in the order they were made) now.
        const auto point_on_screen = [&](std::size_t i) {
            std::vector<Pos2> shown;
            const auto read = run.model().read();
            const auto level = read->levels.iter().begin()->first;
            for (const auto& [index, point] : read->pathpoint_iter_for_level(level)) {
                shown.push_back(vp->view().model_to_screen(point->pos2));
            }
            return i < shown.size() ? shown[i] : Pos2{0.0f, 0.0f};
        };

        // Two segments in one chain: the first point's menu, New path segment from here,
        // the second and third points, Escape.
        screen.click(point_on_screen(0), GLFW_MOUSE_BUTTON_RIGHT);
        run.click("context-point-new-segment", kPointMenu);
        screen.click(point_on_screen(1));
        screen.click(point_on_screen(2));
        screen.key(GLFW_KEY_ESCAPE);
        ASSERT_TRUE(run.frames_until([&] { return run.model().read()->paths.edge_count() == 2; }));

        // Messages › Keep updating on the go, off: messages now wait for Generate.
        ASSERT_TRUE(run.project()->auto_update_sign_msgs());
        run.menu("menu-messages", "messages-auto-update");
        screen.key(GLFW_KEY_ESCAPE);
        EXPECT_FALSE(run.project()->auto_update_sign_msgs());

        // The first point becomes a decision point with a sign of the first direction
        // type, placed beside it and turned by a second click.
        screen.click(point_on_screen(0), GLFW_MOUSE_BUTTON_RIGHT);
        run.click("context-point-decision", kPointMenu);
        screen.key(GLFW_KEY_ESCAPE);
        screen.frames(2);
        screen.click(point_on_screen(0), GLFW_MOUSE_BUTTON_RIGHT);
        run.click("context-point-create-sign", kPointMenu);
        run.click("context-point-create", kPointMenu);
        screen.click(point_on_screen(0) + Vec2{0.0f, -40.0f});
        screen.click(point_on_screen(0) + Vec2{60.0f, -40.0f});
        ASSERT_TRUE(run.frames_until([&] { return run.model().read()->signs.size() == 1; }));
        // The sign-face pane shows the new sign's face and, in a frame after, takes the
        // width its columns need: the plan is narrowed and fitted anew. Its points are
        // clicked again once the face is shown and the plan has held still for a few frames.
        Pos2 last_point = point_on_screen(2);
        Rect last_plan = vp->plan_rect();
        int still_frames = 0;
        ASSERT_TRUE(run.frames_until(
            [&] {
                const Pos2 point = point_on_screen(2);
                const Rect plan = vp->plan_rect();
                const bool still = point.x == last_point.x && point.y == last_point.y && plan.min.x == last_plan.min.x &&
                                   plan.min.y == last_plan.min.y && plan.max.x == last_plan.max.x &&
                                   plan.max.y == last_plan.max.y;
                last_point = point;
                last_plan = plan;
                const bool face_shown = run.screen().find_text(run.text("inspector-face-actions")).has_value();
                still_frames = still && face_shown ? still_frames + 1 : 0;
                return still_frames >= 3;
            }));

        // The third point becomes a target point bound to a new destination.
        screen.click(point_on_screen(2), GLFW_MOUSE_BUTTON_RIGHT);
        run.click("context-point-target", kPointMenu);
        run.click("context-target-new", kPointMenu);
        run.click("context-target-text-hint", kPointMenu);
        screen.type("Reception");
        screen.key(GLFW_KEY_ENTER);
        ASSERT_TRUE(run.frames_until([&] { return counts_of(*run.model().read()).bound_targets == 1; }));
        screen.key(GLFW_KEY_ESCAPE);

        // Messages › Generate (Re-generate once the sign has messages): the sign gets the
        // message leading to the new destination.
        const std::size_t before = run.model().read()->sign_messages.size();
        if (before == 0) {
            run.menu("menu-messages", "messages-generate");
        } else {
            run.menu("menu-messages", "messages-regenerate");
        }
        ASSERT_TRUE(run.frames_until([&] { return run.model().read()->sign_messages.size() > before; }));
        made = counts_of(*run.model().read());
        EXPECT_EQ(made.points, 3u);
        EXPECT_EQ(made.segments, 2u);
        EXPECT_EQ(made.signs, 1u);
        EXPECT_EQ(made.destinations, 1u);
        EXPECT_EQ(made.bound_targets, 1u);
        EXPECT_TRUE(made.calibrated);
        EXPECT_GT(made.messages, 0u);

        // Ctrl+S on a project never saved asks for the path, then saves.
        dialogs->answer(project_file);
        screen.key(GLFW_KEY_S, GLFW_MOD_CONTROL);
        ASSERT_TRUE(run.frames_until([&] {
            return std::filesystem::exists(project_file) && !run.app().save_in_progress && !run.app().pending_save;
        }));
        EXPECT_FALSE(run.project()->is_modified());
        EXPECT_EQ(run.title(), "Orvanta Planner : Station Hall.ovx");

        // File › Quit: nothing unsaved, the window closes.
        run.menu("menu-file", "file-quit");
        ASSERT_TRUE(run.frames_until([&] { return run.window().close_requested(); }));
        run.app().save_storage();
    }

    // A new start: the start screen lists the project; choosing it opens it.
    PlannerRun run(home / "runtime");
    ASSERT_TRUE(run.ready());
    ScreenDriver& screen = run.screen();
    screen.frames(5);
    run.click("splash-recent-projects");
    screen.frame();
    ASSERT_TRUE(screen.click_text("Station Hall.ovx", "##Combo_"));
    ASSERT_TRUE(run.frames_until([&] { return run.project() != nullptr; }));
    screen.frames(5);
    EXPECT_EQ(counts_of(*run.model().read()), made);
    EXPECT_EQ(run.model().read()->file_path, project_file);
    EXPECT_EQ(run.title(), "Orvanta Planner : Station Hall.ovx");

    // File › Export project reports ..., Export report, the bundle's path picked.
    dialogs->answer(bundle_file);
    run.menu("menu-file", "file-export-reports");
    ASSERT_TRUE(run.frames_until([&] { return run.screen().find_text(run.text("report-export-action")).has_value(); }));
    run.click("report-export-action");
    ASSERT_TRUE(run.frames_until([&] { return std::filesystem::exists(bundle_file); }));
    screen.frames(5);
    keep_picture("planner_flow");

    const std::string archive = file_text(bundle_file);
    auto reader = lib_utils::zip::ZipReader::open(
        std::span(reinterpret_cast<const std::uint8_t*>(archive.data()), archive.size()));
    ASSERT_TRUE(reader) << reader.error().message;
    const std::vector<std::string> names = reader->entry_names();
    const auto entry = [&](std::string_view ending) -> std::string {
        for (std::uint64_t i = 0; i < names.size(); ++i) {
            if (names[i].ends_with(ending)) {
                auto bytes = reader->read(i, 64u << 20);
                if (!bytes) return {};
                return std::string(bytes->begin(), bytes->end());
            }
        }
        return {};
    };
    // The level's location plan (PDF, the stored options' default), the bill of
    // quantities and the message schedule, named after the project.
    EXPECT_EQ(names, (std::vector<std::string>{"Station Hall-L0-location-plan.pdf", "Station Hall-BoQ.csv",
                                               "Station Hall-msg-schedule.csv"}));
    EXPECT_TRUE(entry("-location-plan.pdf").starts_with("%PDF"));
    const std::string schedule = entry("-msg-schedule.csv");
    EXPECT_NE(schedule.find(R"("D01-L0.01","Direction","","1","Forward","Reception")"), std::string::npos) << schedule;
    const std::string boq = entry("-BoQ.csv");
    EXPECT_NE(boq.find(R"("D01","Wall 900x1200","Direction","1",)"), std::string::npos) << boq;
}

}  // namespace

}  // namespace planner_flow_test
