// The planner's main road in its real window driven only by real events of the window
// system, sent through the XTest extension (needs a display; the test run provides a
// virtual one): a new project and a second sign type made in the Sign Type Manager, a
// sign of each type placed through the path-point menu's "Create new sign", a sign's
// type changed through the sign menu, a Control+Z held 150 ms undoing exactly that one
// change, Control+Shift+Z and Control+Z sent at once (as automation tools send a
// chord) redoing and undoing it, a 10 ms tap of Escape closing a context menu, the
// project saved, the planner quit, started again and the project reopened with its two
// signs of two types.
// Every step waits frame by frame for what it expects, with generous limits, so that a
// loaded machine only makes it slower.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lib_gui/plan/context_menu/context_menu.hpp"
#include "lib_gui/plan/context_menu/menu_layout.hpp"
#include "lib_gui/toolkit/keys.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/file_dialog.hpp"
#include "lib_utils/testing/files.hpp"
#include "lib_utils/testing/scripted_file_dialogs.hpp"
#include "lib_utils/testing/wait.hpp"
#include "planner_run.hpp"

// Last: Xlib defines macros (Status, None, Bool) that clash with our names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace real_input_flow_test {

namespace {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;
using lib_gui::plan::UiMode;
using planner_run::EnvironmentVariable;
using planner_run::keep_picture;
using planner_run::PlannerRun;

constexpr std::string_view kPointMenu = "##pp_ctx_menu_area";

// The toolkit's key for a key of the window system the test presses (a letter or Escape).
lib_gui::Key toolkit_key(KeySym sym) {
    if (sym >= XK_a && sym <= XK_z) {
        return static_cast<lib_gui::Key>(static_cast<int>(lib_gui::Key::A) + static_cast<int>(sym - XK_a));
    }
    EXPECT_EQ(sym, static_cast<KeySym>(XK_Escape)) << "a key the test has no toolkit key for";
    return lib_gui::Key::Escape;
}

// Pointer and keys of the window system, through its own connection: every event is
// flushed at once, so it reaches the window while the test runs its frames.
class XInput {
public:
    explicit XInput(unsigned long window) : display_(XOpenDisplay(nullptr)), window_(window) {}
    ~XInput() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    bool ready() const { return display_ != nullptr; }
    // Moves the pointer to `at` in the window's coordinates.
    void move(Pos2 at) {
        int x = 0;
        int y = 0;
        ::Window child = 0;
        XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), static_cast<int>(at.x),
                              static_cast<int>(at.y), &x, &y, &child);
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        XFlush(display_);
    }
    // `button`: 1 primary, 3 secondary.
    void button(unsigned int button, bool down) {
        XTestFakeButtonEvent(display_, button, down ? True : False, CurrentTime);
        XFlush(display_);
    }
    void key(KeySym sym, bool down) {
        queue_key(sym, down);
        flush();
    }
    // A key event sent with the next `flush`.
    void queue_key(KeySym sym, bool down) {
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, sym), down ? True : False, CurrentTime);
    }
    void flush() { XFlush(display_); }

private:
    Display* display_;
    unsigned long window_;
};

// The planner run with real events: each action waits until the toolkit saw it.
class RealDriver {
public:
    explicit RealDriver(PlannerRun& run) : run_(run), x_(run.window().native_handle()) {}
    bool ready() const { return x_.ready(); }

    // Runs frames until `done`, at most `limit` long.
    bool until(const std::function<bool()>& done,
               std::chrono::steady_clock::duration limit = lib_utils::test_help::kPatience) {
        return run_.frames_until(done, limit);
    }
    // Runs frames until the toolkit saw `sym` go down and up again and no modifier is
    // held any more.
    bool until_released(KeySym sym) {
        const lib_gui::Key key = toolkit_key(sym);
        bool went_down = false;
        return until([&] {
            went_down = went_down || lib_gui::key_down(key);
            const ImGuiIO& io = ImGui::GetIO();
            return went_down && !lib_gui::key_down(key) && !io.KeyCtrl && !io.KeyShift && !io.KeyAlt;
        });
    }
    // Runs frames for `ms` milliseconds of wall time (a key held meanwhile).
    void frames_for(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        do {
            run_.screen().frame();
        } while (std::chrono::steady_clock::now() < end);
    }

    // The pointer there, seen by the toolkit.
    bool move(Pos2 at) {
        x_.move(at);
        return until([&] {
            const ImVec2 seen = ImGui::GetIO().MousePos;
            return std::abs(seen.x - at.x) < 1.5f && std::abs(seen.y - at.y) < 1.5f;
        });
    }
    // A click: moved there, pressed until the toolkit holds the button, released until it
    // no longer does.
    bool click(Pos2 at, unsigned int button = 1) {
        const int index = button == 1 ? ImGuiMouseButton_Left : ImGuiMouseButton_Right;
        if (!move(at)) return false;
        x_.button(button, true);
        if (!until([&] { return ImGui::GetIO().MouseDown[index]; })) return false;
        x_.button(button, false);
        if (!until([&] { return !ImGui::GetIO().MouseDown[index]; })) return false;
        run_.screen().frames(2);
        return true;
    }
    // Clicks the middle of `text` once the screen shows it (in windows whose name starts
    // with `window`) and it stays in place from one frame to the next.
    bool click_text(const std::string& text, std::string_view window = {}, unsigned int button = 1) {
        std::optional<Rect> where;
        if (!until([&] {
                const auto now = run_.screen().find_text(text, window);
                const bool settled = now && where && now->center() == where->center();
                where = now;
                return settled;
            })) {
            keep_picture("real-input-missing");
            ADD_FAILURE() << "not on screen: " << text;
            return false;
        }
        return click(where->center(), button);
    }
    bool click_id(lib_i18n::MessageId id, std::string_view window = {}) { return click_text(run_.text(id), window); }
    // A menu of the menu bar, then its entry.
    bool menu(lib_i18n::MessageId title, lib_i18n::MessageId entry) {
        const std::string shown = run_.text(entry);
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!click_id(title, "##MainMenuBar")) return false;
            const auto menu_shown = [&] { return run_.screen().find_text(shown, "##Menu_").has_value(); };
            if (until(menu_shown, std::chrono::seconds(5))) break;
        }
        return click_text(shown, "##Menu_");
    }
    // `sym` pressed with `modifiers` held, for `ms` milliseconds of frames (0: a tap
    // released before the next frame), then released; done once the toolkit saw it so.
    bool key(KeySym sym, const std::vector<KeySym>& modifiers, int ms) {
        for (KeySym m : modifiers) x_.key(m, true);
        x_.key(sym, true);
        if (ms > 0) frames_for(ms);
        x_.key(sym, false);
        for (KeySym m : modifiers) x_.key(m, false);
        return until_released(sym);
    }
    // `sym` with `modifiers` as automation tools send a chord: the modifiers down, the
    // key down, the modifiers up, the key up, in one go; with `modifiers_seen_first` the
    // toolkit sees the modifiers held before the rest comes at once. Done once the
    // toolkit saw the key go down and up again.
    bool chord(KeySym sym, const std::vector<KeySym>& modifiers, bool modifiers_seen_first) {
        for (KeySym m : modifiers) x_.queue_key(m, true);
        if (modifiers_seen_first) {
            x_.flush();
            (void)until([] { return ImGui::GetIO().KeyCtrl; });
        }
        x_.queue_key(sym, true);
        for (KeySym m : modifiers) x_.queue_key(m, false);
        x_.queue_key(sym, false);
        x_.flush();
        return until_released(sym);
    }
    // `sym` held `ms` milliseconds while no frame runs, then released.
    bool tap(KeySym sym, int ms) {
        x_.key(sym, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        x_.key(sym, false);
        return until_released(sym);
    }

private:
    PlannerRun& run_;
    XInput x_;
};

// Each sign's id code and type, by code.
std::vector<std::pair<std::string, lib_model::SignTypeKey>> sign_types_by_code(const lib_model::model::Model& model) {
    std::vector<std::pair<std::string, lib_model::SignTypeKey>> out;
    for (const auto& [key, sign] : model.signs) out.emplace_back(sign.id_code, sign.id.stk);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

TEST(RealInputFlow, SignsOfTwoTypesArePlacedRetypedUndoneSavedAndReopened) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    Display* const kept_display = XOpenDisplay(nullptr);
    ASSERT_NE(kept_display, nullptr);
    const std::unique_ptr<Display, int (*)(Display*)> keep_display(kept_display, XCloseDisplay);
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(kept_display, &event_base, &error_base, &major, &minor)) {
        GTEST_SKIP() << "the display has no XTest extension";
    }
    lib_utils::test_help::TempDir home;
    for (const char* dir : {"data", "config", "runtime"}) std::filesystem::create_directories(home / dir);
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
    const EnvironmentVariable data("XDG_DATA_HOME", (home / "data").string());
    const EnvironmentVariable config("XDG_CONFIG_HOME", (home / "config").string());
    const EnvironmentVariable runtime("XDG_RUNTIME_DIR", (home / "runtime").string());
    const auto project_file = home / "Two Types.ovx";
    auto dialogs = std::make_shared<lib_utils::file_dialog::ScriptedFileDialogs>();
    lib_utils::file_dialog::install_file_dialogs(dialogs);

    std::vector<std::pair<std::string, lib_model::SignTypeKey>> saved;
    {
        PlannerRun run(home / "runtime");
        ASSERT_TRUE(run.ready());
        RealDriver x(run);
        ASSERT_TRUE(x.ready());
        run.screen().frames(5);

        // File › New Project..., Create, Confirm and continue.
        ASSERT_TRUE(x.menu("menu-file", "file-new-project"));
        ASSERT_TRUE(x.click_id("common-create", "new_project_choices"));
        ASSERT_TRUE(x.click_id("configurator-confirm", run.text("configurator-title")));
        ASSERT_TRUE(x.until([&] { return run.project() != nullptr && !run.app().new_project_session; }));
        lib_gui::plan::viewport::LevelViewport* found = nullptr;
        ASSERT_TRUE(x.until([&] { return (found = run.viewport()) != nullptr; }));
        lib_gui::plan::viewport::LevelViewport* const vp = found;
        run.screen().frames(3);

        // A second sign type: Project › Sign Type Manager..., Add, Create sign type (the
        // proposed code), then the manager closed the same way it opened.
        const auto direction_types = [&] {
            std::vector<lib_model::SignTypeKey> keys;
            const auto model = run.model().read();
            for (const auto& [key, type] : model->sign_types.ordered_iter()) {
                if (type->category == lib_model::sign::SignCategory::Direction) keys.push_back(key);
            }
            return keys;
        };
        const std::vector<lib_model::SignTypeKey> types_before = direction_types();
        ASSERT_FALSE(types_before.empty());
        ASSERT_TRUE(x.menu("menu-project", "project-sign-types-menu"));
        ASSERT_TRUE(x.click_id("sign-type-add"));
        ASSERT_TRUE(x.click_id("sign-type-create"));
        ASSERT_TRUE(x.until([&] { return direction_types().size() == types_before.size() + 1; }));
        ASSERT_TRUE(x.menu("menu-project", "project-sign-types-menu"));
        ASSERT_TRUE(x.until([&] { return !run.screen().find_text(run.text("sign-type-add")).has_value(); }));
        // The first direction type (what the menus propose first) and the new one.
        const lib_model::SignTypeKey first_type = types_before.front();
        lib_model::SignTypeKey new_type;
        for (const auto& key : direction_types()) {
            if (std::find(types_before.begin(), types_before.end(), key) == types_before.end()) new_type = key;
        }
        const std::string new_type_name = run.model().read()->sign_types.get(new_type)->name_short();
        ASSERT_NE(first_type, new_type);

        // Two points, each made a decision point through its menu.
        const auto on_plan = [&](float fx, float fy) {
            const Rect shown = vp->plan_rect();
            return Pos2{shown.min.x + shown.width() * fx, shown.min.y + shown.height() * fy};
        };
        for (const float fx : {0.35f, 0.65f}) {
            const std::size_t before = run.model().read()->paths.node_count();
            ASSERT_TRUE(x.click(on_plan(fx, 0.6f), 3));
            ASSERT_TRUE(x.click_id("context-level-add-point"));
            ASSERT_TRUE(x.until([&] { return run.model().read()->paths.node_count() == before + 1; }));
        }
        const auto point_on_screen = [&](std::size_t i) {
            std::vector<Pos2> shown;
            const auto read = run.model().read();
            const auto level = read->levels.iter().begin()->first;
            for (const auto& [index, point] : read->pathpoint_iter_for_level(level)) {
                shown.push_back(vp->view().model_to_screen(point->pos2));
            }
            return i < shown.size() ? shown[i] : Pos2{0.0f, 0.0f};
        };
        const auto menu_closed = [&] {
            const auto mode = run.mode(vp);
            return !mode || !mode->is<UiMode::ContextMenu>();
        };
        const auto menu_kind = [&]() -> std::optional<lib_gui::plan::context_menu::ContextMenuKind> {
            const auto mode = run.mode(vp);
            if (!mode || !mode->is<UiMode::ContextMenu>()) return std::nullopt;
            return mode->get_if<UiMode::ContextMenu>()->kind;
        };
        // The sign type drop-down of the open menu, where it was drawn.
        const auto type_combo = [&]() -> std::optional<Rect> {
            const auto kind = menu_kind();
            if (!kind) return std::nullopt;
            const auto layout = lib_gui::plan::context_menu::menu_frame_layout(*kind, vp->id());
            return lib_gui::plan::context_menu::menu_control_rect(run.ctx(), layout.panel_id_text,
                                                                  "context-point-sign-type");
        };
        for (std::size_t i = 0; i < 2; ++i) {
            ASSERT_TRUE(x.click(point_on_screen(i), 3));
            ASSERT_TRUE(x.click_id("context-point-decision", kPointMenu));
            // Escape closes the menu, a second one lets go of the point it selected.
            ASSERT_TRUE(x.key(XK_Escape, {}, 60));
            ASSERT_TRUE(x.until(menu_closed));
            ASSERT_TRUE(x.key(XK_Escape, {}, 60));
            ASSERT_TRUE(x.until([&] { return vp->selection().empty(); }));
        }

        // A sign of each type: the point's menu, Create new sign, the type chosen in its
        // drop-down (the second sign only), Create, then placed and turned by two clicks.
        const std::vector<std::pair<std::size_t, std::optional<std::string>>> placing{{0, std::nullopt},
                                                                                     {1, new_type_name}};
        for (const auto& [point, type_name] : placing) {
            const std::size_t before = run.model().read()->signs.size();
            ASSERT_TRUE(x.click(point_on_screen(point), 3));
            if (!type_combo()) {
                ASSERT_TRUE(x.click_id("context-point-create-sign", kPointMenu));
            }
            std::optional<Rect> combo;
            ASSERT_TRUE(x.until([&] { return (combo = type_combo()).has_value(); })) << "no sign type drop-down";
            if (type_name) {
                ASSERT_TRUE(x.click(combo->center()));
                ASSERT_TRUE(x.click_text(*type_name, "##Combo_")) << "the sign type list";
            }
            ASSERT_TRUE(x.click_id("context-point-create", kPointMenu));
            const Pos2 at = point_on_screen(point);
            ASSERT_TRUE(x.click(at + Vec2{0.0f, -70.0f}));
            ASSERT_TRUE(x.click(at + Vec2{60.0f, -70.0f}));
            ASSERT_TRUE(x.until([&] { return run.model().read()->signs.size() == before + 1; }));
            ASSERT_TRUE(x.key(XK_Escape, {}, 60));
            ASSERT_TRUE(x.until([&] { return vp->selection().empty() && menu_closed(); }));
        }
        const auto types_now = [&] { return sign_types_by_code(*run.model().read()); };
        ASSERT_EQ(types_now().size(), 2u);
        {
            std::vector<lib_model::SignTypeKey> types;
            for (const auto& [code, type] : types_now()) types.push_back(type);
            std::sort(types.begin(), types.end());
            std::vector<lib_model::SignTypeKey> expected{first_type, new_type};
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(types, expected) << "one sign of each type";
        }

        // The first sign's type changed through its menu: a right-click on the sign,
        // the new type chosen in the menu's drop-down.
        lib_model::SignKey first_sign;
        Pos2 sign_at;
        {
            const auto model = run.model().read();
            for (const auto& [key, sign] : model->signs) {
                if (sign.id.stk == first_type) {
                    first_sign = key;
                    sign_at = vp->view().model_to_screen(sign.pos2);
                }
            }
        }
        const auto before_change = types_now();
        ASSERT_TRUE(x.click(sign_at, 3));
        std::optional<Rect> combo;
        ASSERT_TRUE(x.until([&] { return (combo = type_combo()).has_value(); })) << "no sign menu with its drop-down";
        ASSERT_TRUE(x.click(combo->center()));
        ASSERT_TRUE(x.click_text(new_type_name, "##Combo_")) << "the sign menu's type list";
        ASSERT_TRUE(x.until([&] {
            const auto model = run.model().read();
            const auto* sign = model->signs.get(first_sign);
            return sign != nullptr && sign->id.stk == new_type;
        })) << "the sign's type did not change";
        ASSERT_TRUE(x.key(XK_Escape, {}, 60));
        ASSERT_TRUE(x.until(menu_closed));
        const auto after_change = types_now();
        ASSERT_NE(after_change, before_change);

        // Control+Z held 150 ms undoes exactly the type change (undo runs in the frame
        // its press reaches, so once the key is seen up every step it made is in).
        ASSERT_TRUE(x.key(XK_z, {XK_Control_L}, 150));
        EXPECT_EQ(types_now(), before_change) << "one undo step";
        EXPECT_EQ(run.model().read()->signs.size(), 2u);
        // Control+Shift+Z sent at once redoes it; Control+Z whose Z goes down in the
        // instant Control goes up undoes it again.
        ASSERT_TRUE(x.chord(XK_z, {XK_Control_L, XK_Shift_L}, false));
        EXPECT_TRUE(x.until([&] { return types_now() == after_change; })) << "the chord's redo was lost";
        ASSERT_TRUE(x.chord(XK_z, {XK_Control_L}, true));
        EXPECT_TRUE(x.until([&] { return types_now() == before_change; })) << "the chord's undo was lost";
        EXPECT_EQ(run.model().read()->signs.size(), 2u) << "one step each";

        // A 10 ms tap of Escape closes a context menu.
        ASSERT_TRUE(x.click(point_on_screen(1), 3));
        ASSERT_TRUE(x.until([&] { return !menu_closed(); }));
        run.screen().frames(3);
        ASSERT_TRUE(x.tap(XK_Escape, 10));
        EXPECT_TRUE(x.until(menu_closed)) << "the tap was lost";

        // Control+S asks for the path and saves; File › Quit closes the window.
        saved = types_now();
        dialogs->answer(project_file);
        ASSERT_TRUE(x.key(XK_s, {XK_Control_L}, 60));
        ASSERT_TRUE(x.until([&] {
            return std::filesystem::exists(project_file) && !run.app().save_in_progress && !run.app().pending_save;
        }));
        EXPECT_FALSE(run.project()->is_modified());
        keep_picture("real_input_flow_saved");
        ASSERT_TRUE(x.menu("menu-file", "file-quit"));
        ASSERT_TRUE(x.until([&] { return run.window().close_requested(); }));
        run.app().save_storage();
    }

    // Started again: the recent project reopened, its two signs of two types kept.
    PlannerRun run(home / "runtime");
    ASSERT_TRUE(run.ready());
    RealDriver x(run);
    run.screen().frames(5);
    ASSERT_TRUE(x.click_id("splash-recent-projects"));
    ASSERT_TRUE(x.click_text("Two Types.ovx", "##Combo_"));
    ASSERT_TRUE(x.until([&] { return run.project() != nullptr; }));
    EXPECT_EQ(sign_types_by_code(*run.model().read()), saved);
    EXPECT_EQ(run.model().read()->file_path, project_file);
}

}  // namespace

}  // namespace real_input_flow_test
