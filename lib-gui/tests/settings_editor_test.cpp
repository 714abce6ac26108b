/*
 * Tests how a settings window edits a record that other parts of the program write at the same
 * time. A SettingsBaseline is made from the live record; apply_changes then compares the window's
 * copies from before and after a frame, writes the differing fields to the live record and marks
 * them as applied. restore_original uses those marks to put fields back from the baseline, while
 * save and restore_defaults move the baseline itself. The last test runs the real window in a
 * headless context, with the settings handle and the modified flag shared between test and editor.
 */
#include "lib_gui/editors/settings_editor.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include "lib_gui/editors/settings_fields.hpp"
#include "lib_gui/testing/headless.hpp"

namespace settings_editor_test {

namespace {

namespace se = lib_gui::editors;
using lib_settings::project::PathPointKindFlags;
using lib_settings::project::SignFaceTypeFlags;
using se::Settings;
using se::SettingsBaseline;

TEST(SettingsDelimiter, OnePrintableAsciiCharacterButTheQuote) {
    EXPECT_EQ(se::delimiter_text(','), ",");
    EXPECT_EQ(se::delimiter_text(0xC3), "\xEF\xBF\xBD");  // a lone lead byte shows as U+FFFD
    struct Case {
        char32_t c;
        bool accepted;
    };
    // The accepted range is 0x20 to 0x7E without the double quote, which CSV needs for quoting its
    // fields; tab and 0x7F lie just outside.
    for (const Case c : {Case{U';', true}, Case{U'\t', false}, Case{U' ', true}, Case{U'"', false},
                         Case{U'é', false}, Case{U'~', true}, Case{0x7F, false}}) {
        EXPECT_EQ(se::accepts_delimiter_character(c.c), c.accepted) << static_cast<std::uint32_t>(c.c);
    }
    // While typing, text that holds no usable delimiter gives nullopt, so the field can be empty
    // for a moment without a delimiter being made up.
    EXPECT_EQ(se::delimiter_after_edit(";"), std::optional<std::uint8_t>(';'));
    EXPECT_EQ(se::delimiter_after_edit(""), std::nullopt);
    EXPECT_EQ(se::delimiter_after_edit("\xC3\xA9"), std::nullopt);  // never a lone UTF-8 lead byte
    EXPECT_EQ(se::delimiter_after_edit("\""), std::nullopt);
    // Leaving the field has to produce a delimiter, so it falls back to the comma. A lone space is
    // given up here although the character test accepts it, and " ;" yields the semicolon behind
    // the space.
    EXPECT_EQ(se::delimiter_after_leaving(" "), ',');
    EXPECT_EQ(se::delimiter_after_leaving(""), ',');
    EXPECT_EQ(se::delimiter_after_leaving(" ;"), ';');
    EXPECT_EQ(se::delimiter_after_leaving("\xC3\xA9"), ',');
}

// The collapsed groups stand for a part of the record that the window does not own, so the tests
// use them to see that foreign data survives.
Settings with_groups(std::vector<std::string> groups) {
    Settings s;
    s.destination_dictionary_ui.collapsed_group_ids = std::move(groups);
    return s;
}

TEST(SettingsBaselineRules, OnlyTheFieldsTheWindowChangedReachTheLiveRecord) {
    Settings live = with_groups({"g1"});
    SettingsBaseline state{live};
    const Settings before = live;  // the window's copy as its frame began
    // Meanwhile the plan's view controls, the report dialog and the dictionary write.
    live.project.show_pp_labels = PathPointKindFlags::all();
    live.report_export.include_paths = true;
    live.destination_dictionary_ui.collapsed_group_ids.push_back("g2");

    // Copied from before, not from live, as a window would hold it: its copy lacks the three
    // foreign writes. Comparing after with live would take those for edits and undo them;
    // comparing it with before leaves only label_size_factor.
    Settings after = before;
    after.project.label_size_factor = 1.5f;
    ASSERT_TRUE(se::apply_changes(state, before, after, live));
    EXPECT_EQ(live.project.label_size_factor, 1.5f);
    EXPECT_EQ(live.project.show_pp_labels, PathPointKindFlags::all());
    EXPECT_TRUE(live.report_export.include_paths);
    EXPECT_EQ(live.destination_dictionary_ui.collapsed_group_ids, (std::vector<std::string>{"g1", "g2"}));
    EXPECT_TRUE(state.has_applied_changes);

    // Nothing changed: nothing written.
    SettingsBaseline untouched{live};
    // Equal before and after copies must return false and leave the state unmarked, or an idle
    // window would count as having something to save.
    EXPECT_FALSE(se::apply_changes(untouched, live, live, live));
    EXPECT_FALSE(untouched.has_applied_changes);
}

TEST(SettingsBaselineRules, RestoreOriginalPutsBackWhatTheWindowChangedInEverySection) {
    Settings live;
    SettingsBaseline state{live};
    const Settings original = live;
    Settings before = live;
    Settings after = before;
    // The edits touch the project, style, user and report_export sections, so a section forgotten
    // by the restore shows up in the comparison of whole records below.
    after.project.show_sf_labels = SignFaceTypeFlags::all();
    after.style.color_nav = lib_geometry::Color32{1, 2, 3, 255};
    after.user.csv_delimiter = ';';
    after.user.boq_suffix = " -bill ";
    after.report_export.export_to_svg = true;
    ASSERT_TRUE(se::apply_changes(state, before, after, live));
    live.destination_dictionary_ui.collapsed_group_ids = {"kept"};  // elsewhere

    se::restore_original(state, live);
    // The expected record is the original plus the one foreign write, which shows that the restore
    // goes field by field and does not copy the baseline over everything.
    Settings expected = original;
    expected.destination_dictionary_ui.collapsed_group_ids = {"kept"};
    EXPECT_EQ(live, expected);
    EXPECT_FALSE(state.has_applied_changes);
    // The marks are cleared too; if they stayed, a later restore would overwrite those fields
    // again, whoever had written them since.
    EXPECT_TRUE(state.applied.none());
}

TEST(SettingsBaselineRules, SaveAndDefaultsMoveTheBaseline) {
    struct Case {
        const char* name;
        std::function<void(SettingsBaseline&, Settings&)> action;
        std::function<void(const Settings&)> check_after_restore_original;
    };
    // After save, the restore keeps the edited alpha of 7, since the baseline now holds it. After
    // defaults, it gives the default 80 and a comma, not the values the record had when the window
    // opened.
    const Case cases[] = {
        {"save", [](SettingsBaseline& s, Settings& live) { se::save(s, live); },
         [](const Settings& live) { EXPECT_EQ(live.style.destination_group_alpha, 7); }},
        {"defaults", [](SettingsBaseline& s, Settings& live) { se::restore_defaults(s, live); },
         [](const Settings& live) {
             EXPECT_EQ(live.style.destination_group_alpha, 80);
             EXPECT_EQ(live.project.show_sf_labels, SignFaceTypeFlags::DIRECTION | SignFaceTypeFlags::NAVIGATION);
             EXPECT_TRUE(live.project.fit_to_screen);
             EXPECT_TRUE(live.report_export.export_to_pdf);
             EXPECT_EQ(live.user.csv_delimiter, ',');
             // The dictionary's collapsed groups are left alone.
             EXPECT_EQ(live.destination_dictionary_ui.collapsed_group_ids, (std::vector<std::string>{"g"}));
         }},
    };
    for (const Case& c : cases) {
        Settings live = with_groups({"g"});
        // Differs from the default, so a true value in the defaults case can only come from the
        // defaults and not from the starting record.
        live.project.fit_to_screen = false;
        SettingsBaseline state{live};
        Settings after = live;
        after.style.destination_group_alpha = 7;
        after.user.csv_delimiter = ';';
        // live serves both as the before copy and as the target, which is enough here because
        // nothing else writes in between.
        ASSERT_TRUE(se::apply_changes(state, live, after, live));
        c.action(state, live);
        EXPECT_FALSE(state.has_applied_changes) << c.name;
        se::restore_original(state, live);  // returns to the moved baseline
        c.check_after_restore_original(live);
        // Compares whole records, so the baseline must also agree with the live record in the
        // collapsed groups that restore_defaults leaves alone.
        EXPECT_EQ(live, state.baseline) << c.name;
    }
}

TEST(SettingsEditor, TheWindowShowsTheLiveRecordAndStartsWithNothingToSave) {
    lib_gui::testing::Headless gui(ImVec2(1200, 900));
    se::SettingsHandle shared(Settings{});
    auto modified = std::make_shared<std::atomic<bool>>(false);
    se::SettingsEditor editor(shared, modified);
    bool open = true;
    // Several frames without input: drawing the widgets alone must not write back a rounded or
    // clamped value, which would show as an applied change.
    for (int i = 0; i < 3; ++i) gui.frame([&] { editor.show_window(gui.ctx(), open); });
    EXPECT_TRUE(open);
    EXPECT_FALSE(editor.has_applied_changes());
    EXPECT_FALSE(modified->load());
    // A change made elsewhere shows in the window without counting as the window's.
    shared.write()->report_export.include_paths = true;
    // One frame is enough for the window to take over the foreign write; its own copy is what
    // settings() returns.
    gui.frame([&] { editor.show_window(gui.ctx(), open); });
    EXPECT_TRUE(editor.settings().report_export.include_paths);
    EXPECT_FALSE(editor.has_applied_changes());
    // Restore defaults writes the defaults and raises the project's flag.
    editor.restore_defaults(gui.ctx());
    // The true value written above is gone from the shared record itself, not just from the
    // window's copy.
    EXPECT_FALSE(shared.read()->report_export.include_paths);
    EXPECT_TRUE(modified->load());
    // Two projects' windows never share an id.
    se::SettingsHandle other(Settings{});
    // Both editors share the modified flag and have equal settings, so the difference in id has to
    // come from something else, such as the handle.
    EXPECT_NE(se::SettingsEditor(other, modified).window_id(), editor.window_id());
    // Escape closes the window.
    lib_gui::testing::Input escape;
    escape.keys_down = {lib_gui::Key::Escape};
    // show_window takes open by reference and clears it; the caller decides whether to draw the
    // window in the next frame.
    gui.frame([&] { editor.show_window(gui.ctx(), open); }, escape);
    EXPECT_FALSE(open);
}

}  // namespace

}  // namespace settings_editor_test
