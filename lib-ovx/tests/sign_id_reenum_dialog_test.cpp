// The sign id re-enumeration dialog: what opening keeps and resets, the run with its
// mapping and cleared histories, and the dialog drawn and closed in the application.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app_harness.hpp"
#include "lib_gui/testing/screen_text.hpp"
#include "lib_gui/testing/screen_windows.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/views/level_text.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "lib_ovx/central_panel.hpp"
#include "lib_ovx/project_window.hpp"
#include "lib_ovx/sign_id_reenum_dialog.hpp"

namespace sign_id_reenum_dialog_test {

namespace {

using lib_model::commands::sign::SignCmd;
using lib_ovx::sign_id_reenum_dialog::ReenumDialogState;
using lib_ovx::sign_id_reenum_dialog::SignIdReenumScopeUi;
using lib_project::project::Project;

lib_ovx::app::OpenProject reenum_project(lib_model::model::Model model) {
    return app_harness::windowed_project(std::move(model));
}

TEST(SignIdReenumDialog, OpeningTakesTheProjectDefaultsAndKeepsEarlierChoices) {
    model_fixture::SmallModel small;
    small.model.sign_enumeration.nearby_m = 2.5f;
    const auto ground = small.ground;
    const auto upper = small.upper;
    auto project = reenum_project(std::move(small.model));
    ReenumDialogState state;
    EXPECT_EQ(state.scope, SignIdReenumScopeUi::PerLevel);

    lib_ovx::sign_id_reenum_dialog::open_sign_id_reenumerate_dialog(state, *project, upper);
    EXPECT_TRUE(state.dialog_open);
    EXPECT_EQ(state.level, upper);
    EXPECT_EQ(state.settings.nearby_m, 2.5f);

    // The order edited in the dialog serves one run; the next opening starts from the
    // project's defaults again, and the chosen level stays whatever tab is active.
    state.settings.nearby_m = 9.0f;
    state.dialog_open = false;
    lib_ovx::sign_id_reenum_dialog::open_sign_id_reenumerate_dialog(state, *project, ground);
    EXPECT_EQ(state.level, upper);
    EXPECT_EQ(state.settings.nearby_m, 2.5f);
    EXPECT_EQ(project->model().read()->sign_enumeration.nearby_m, 2.5f);
}

// A run renumbers the scope and lists every sign of it by new code (bytes), and it
// leaves no undo step behind that could bring an old id back. A scope left without
// signs removes the mapping.
TEST(SignIdReenumDialog, ARunStoresTheMappingAndClearsTheHistories) {
    model_fixture::SmallModel small;
    // Made right to left, so numbering by X ascending swaps their numbers.
    const auto right = small.sign(small.point({5.0f, 1.0f}), small.single);
    const auto left = small.sign(small.point({1.0f, 1.0f}), small.single);
    const auto ground = small.ground;
    auto project = reenum_project(std::move(small.model));
    const std::string right_before = project->model().read()->signs.get(right)->id_code;
    const std::string left_before = project->model().read()->signs.get(left)->id_code;
    project->handle_sign_command(SignCmd{SignCmd::SignRotate{left, 0.0f, 1.0f}});
    ASSERT_FALSE(project->undo_manager().undo_stack().empty());

    ReenumDialogState state;
    lib_ovx::sign_id_reenum_dialog::open_sign_id_reenumerate_dialog(state, *project, ground);
    state.scope = SignIdReenumScopeUi::Project;
    state.confirm_open = true;
    lib_ovx::sign_id_reenum_dialog::run_sign_id_reenumeration(state, *project);

    const std::string right_after = project->model().read()->signs.get(right)->id_code;
    const std::string left_after = project->model().read()->signs.get(left)->id_code;
    EXPECT_EQ(left_after, right_before);
    EXPECT_EQ(right_after, left_before);
    EXPECT_TRUE(state.dialog_open);
    EXPECT_FALSE(state.confirm_open);
    ASSERT_TRUE(state.last_mapping);
    EXPECT_EQ(state.last_mapping_count, 2u);
    const auto [first_new, first_old] = std::min(std::pair{left_after, left_before}, std::pair{right_after, right_before});
    const auto [second_new, second_old] = std::max(std::pair{left_after, left_before}, std::pair{right_after, right_before});
    EXPECT_EQ(*state.last_mapping, "Old ID\tNew ID\n" + first_old + "\t" + first_new + "\n" + second_old + "\t" +
                                       second_new + "\n");
    EXPECT_TRUE(project->undo_manager().undo_stack().empty());
    EXPECT_TRUE(project->undo_manager().redo_stack().empty());
    EXPECT_TRUE(project->is_modified());

    // The upper level holds no sign: the run still executes and the mapping row goes.
    state.scope = SignIdReenumScopeUi::PerLevel;
    state.level = project->model().read()->levels.ordered_iter().front()->first;
    ASSERT_NE(state.level, ground);
    lib_ovx::sign_id_reenum_dialog::run_sign_id_reenumeration(state, *project);
    EXPECT_FALSE(state.last_mapping);
    EXPECT_EQ(state.last_mapping_count, 0u);
}

// Edit › Re-enumerate opens the dialog over the project window; frames draw it without
// changing the project, and Escape closes it.
TEST(SignIdReenumDialog, OpensDrawsAndClosesOnEscape) {
    app_harness::Harness h;
    model_fixture::SmallModel small;
    small.sign(small.point({1.0f, 1.0f}), small.single);
    h.app->projects.push_back(reenum_project(std::move(small.model)));
    h.project()->clear_model_dirty();
    auto* window = h.project_window();
    ASSERT_TRUE(window);
    window->open_sign_id_reenumerate_dialog(*h.project());
    h.frames(8);  // the dialog settles at its size and place
    const auto drawn = [&](lib_i18n::MessageId id) {
        return lib_gui::testing::find_drawn_text(lib_gui::i18n::text(h.ctx(), id), {}, false);
    };
    ASSERT_TRUE(drawn("reenumeration-title"));
    const auto dialog = lib_gui::testing::shown_window_with_text(lib_gui::i18n::text(h.ctx(), "reenumeration-title"));
    ASSERT_TRUE(dialog);
    std::string type_name;
    std::vector<std::string> level_names;
    {
        const auto model = h.project()->model().read();
        type_name = model->sign_types.ordered_iter().front().second->name_short();
        for (const auto* level : model->levels.ordered_iter()) {
            level_names.push_back(lib_gui::views::level_text(lib_gui::i18n::context(h.ctx()), level->second));
        }
    }
    EXPECT_FALSE(lib_gui::testing::find_drawn_text(type_name, dialog->name)) << "the default scope is per level";
    // Choosing the scope by sign type and level shows both choosers, each on a choice.
    const auto scope = lib_gui::testing::find_drawn_text(lib_gui::i18n::text(h.ctx(), "reenumeration-type-level"),
                                                         dialog->name, false);
    ASSERT_TRUE(scope);
    const ImVec2 at(scope->center().x, scope->center().y);
    h.frame(lib_gui::testing::Input{at});
    h.frame(lib_gui::testing::Input{at, true});
    h.frame(lib_gui::testing::Input{at, false});
    h.frames(2);
    EXPECT_TRUE(drawn("reenumeration-title")) << "the dialog stays open";
    EXPECT_TRUE(lib_gui::testing::find_drawn_text(type_name, dialog->name)) << type_name;
    EXPECT_TRUE(std::ranges::any_of(level_names, [&](const std::string& name) {
        return lib_gui::testing::find_drawn_text(name, dialog->name).has_value();
    }));
    EXPECT_FALSE(h.project()->is_modified());
    h.press(lib_gui::Key::Escape);
    h.frames(2);
    EXPECT_FALSE(drawn("reenumeration-title"));
}

}  // namespace

}  // namespace sign_id_reenum_dialog_test
