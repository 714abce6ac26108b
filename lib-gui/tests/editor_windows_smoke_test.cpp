// The editor windows in a real window with OpenGL (the test run provides a virtual
// display): the Sign Type Manager and the Settings window are drawn through the
// toolkit's window back end and renderer, and the frame read back. With
// OVX_SMOKE_SHOTS set to a folder, each frame read back is also written there as a
// PPM picture.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dest_dict_editor_fixture.hpp"
#include "lib_gui/dock/dock_view_ctl.hpp"
#include "lib_gui/dock/tree_json.hpp"
#include "lib_gui/editors/dest_dict_editor/editor.hpp"
#include "lib_gui/editors/dest_dict_editor/import_dialog.hpp"
#include "lib_gui/editors/dest_dict_editor/props_editor_draft.hpp"
#include "lib_gui/editors/levels_editor/levels_editor.hpp"
#include "lib_gui/editors/new_project_configurator.hpp"
#include "lib_gui/editors/new_project_dialog.hpp"
#include "lib_gui/editors/project_editor/message_display_editor.hpp"
#include "lib_gui/editors/settings_editor.hpp"
#include "lib_gui/editors/sign_messages/sign_face_pane.hpp"
#include "lib_gui/editors/sign_messages/sign_messages_table.hpp"
#include "lib_gui/editors/sign_type_editor/sign_type_editor.hpp"
#include "lib_gui/plan/exporter/project_plan_exporter.hpp"
#include "lib_gui/reports/dialog.hpp"
#include "lib_gui/reports/report_panes.hpp"
#include "lib_gui/testing/gl_window.hpp"
#include "lib_gui/testing/screen_text.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/fonts/install.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/textures.hpp"
#include "lib_gui/views/destination_selector.hpp"
#include "lib_i18n/catalogues.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_model/level/levels.hpp"
#include "lib_project/project/project.hpp"
#include "lib_utils/file_dialog.hpp"
#include "lib_utils/testing/scripted_file_dialogs.hpp"
#include "lib_utils/testing/wait.hpp"
#include "lib_utils/zip_archive.hpp"
#include "sign_messages_fixture.hpp"

#include <GL/gl.h>

namespace editor_windows_smoke_test {

namespace {

using lib_gui::testing::keep_shot;
using lib_gui::testing::Pixels;

// The tests place their windows by fixed coordinates that have to fit this size. The widest layout
// is the pair of report panes, whose right edge is at 640 + 630 = 1270, just inside 1280.
constexpr int kWidth = 1280;
constexpr int kHeight = 860;

// Each test: a private data and runtime folder and a window with the toolkit's window
// back end and renderer around one GUI context with its fonts and image loaders; at
// its end, no OpenGL error.
class EditorWindowsSmoke : public ::testing::Test {
protected:
    // A skip or a fatal failure here keeps the test body from running, but GoogleTest still calls
    // TearDown, so TearDown has to cope with a window that was never made.
    void SetUp() override {
        // The skip returns from SetUp at once, before the folders and the window exist.
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
        folders_.emplace();
        lib_gui::testing::GlWindowOptions options;
        options.width = kWidth;
        options.height = kHeight;
        options.title = "editor windows";
        options.window_input = true;
        options.fonts = true;
        options.image_loaders = true;
        gl_ = std::make_unique<lib_gui::testing::GlWindow>(options);
        // Fatal on purpose: the bodies use gl() and ctx() without a check, and they run only when
        // this has passed.
        ASSERT_TRUE(gl_->ready()) << gl_->failure();
    }
    // gl_ is null after a skip and not ready after a failed start. Only a ready window has its
    // OpenGL state asked, since glGetError needs a current context.
    void TearDown() override {
        if (gl_ && gl_->ready()) {
            // glGetError hands back a recorded error and clears it, so this reports what is left
            // since the last call, whichever frame caused it.
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        }
    }

    // Dereferences without a check. That holds inside a test body, which is entered only after
    // SetUp found the window ready.
    lib_gui::testing::GlWindow& gl() { return *gl_; }
    lib_gui::Context& ctx() { return gl_->ctx(); }
    const std::filesystem::path& folder() const { return folders_->root(); }

    // Frames of `draw` until the picture settles, read back and kept as the shot `name`.
    Pixels settled(const std::function<void()>& draw, std::string_view name) {
        // A single frame is not enough for a picture: ImGui windows may need a few frames to find
        // their sizes, and popups fade in. The picture is therefore taken only once drawing has
        // come to rest.
        std::optional<Pixels> pixels = gl_->settle(draw);
        if (!pixels) {
            // Not fatal, because a fatal assertion cannot be used in a function that returns a
            // value. The caller goes on with empty pixels, and no shot is kept.
            ADD_FAILURE() << name << ": the picture never settled";
            return {};
        }
        keep_shot(*pixels, name);
        return *pixels;
    }

private:
    // Declared before the window so that it is destroyed after it: members go in reverse order,
    // and the folders are still there while the window closes.
    std::optional<lib_gui::testing::PrivateFolders> folders_;
    std::unique_ptr<lib_gui::testing::GlWindow> gl_;
};

namespace ste = lib_gui::editors::sign_type_editor;

TEST_F(EditorWindowsSmoke, TheSignTypeManagerDrawsItsListDetailsAndFacePreview) {
    lib_model::model::Model model;
    auto& types = model.sign_types;
    // The key is kept because the editor is told to select this type below; the other three are
    // only there to fill the list.
    const auto multi = types.create_new("D", ste::SignCategory::Direction, ste::FaceConfiguration::MultiSided,
                                        std::nullopt);
    types.create_new("D", ste::SignCategory::Direction, ste::FaceConfiguration::FingerPost, std::nullopt);
    types.create_new("I", ste::SignCategory::Identification, ste::FaceConfiguration::DoubleSidedFlat, std::nullopt);
    types.create_new("N", ste::SignCategory::Navigation, ste::FaceConfiguration::SingleSided, std::nullopt);
    types.get_mut(multi)->short_description = "Corridor junction";
    // From here on `types` refers to a model that has been moved from. Later reads go through the
    // handle instead.
    lib_model::commands::ModelHandle handle(std::move(model));
    ste::SettingsHandle settings(lib_settings::settings::Settings{});
    lib_model::messenger::MsgDispatcher dispatcher;
    ste::SignTypeEditor editor(handle, settings, dispatcher);
    editor.select_signtype(multi);
    // The face is chosen directly on the face editor, without a click, so that the first shot
    // previews a face other than face 0.
    editor.face_editor().selected_face = 1;
    bool open = true;
    // `open` is passed by reference, so the window can close itself through it. The check after
    // the frames shows that drawing alone did not.
    Pixels pixels = settled([&] { editor.show_window(ctx(), open); }, "sign_type_manager");
    EXPECT_TRUE(open);
    // A lower bound, not an exact share: it catches an empty or nearly empty picture, and still
    // lets fonts, texts and spacing change.
    EXPECT_GT(pixels.drawn_share(), 0.2);
    // Asked here as well as in TearDown, so that an error from this first picture is told apart
    // from one made while drawing the fingerpost.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The fingerpost's preview.
    const auto ordered = ste::ordered_keys(*handle.read());
    // The fingerpost's key was not kept when it was created, so it is found by its face
    // configuration. Only one of the four types has that configuration, so the selection changes
    // once.
    for (const auto& key : ordered) {
        if (handle.read()->sign_types.get(key)->face_configuration == ste::FaceConfiguration::FingerPost) {
            editor.select_signtype(key);
        }
    }
    pixels = settled([&] { editor.show_window(ctx(), open); }, "sign_type_manager_fingerpost");
    EXPECT_GT(pixels.drawn_share(), 0.2);
}

TEST_F(EditorWindowsSmoke, TheSettingsWindowDrawsEverySection) {
    lib_gui::editors::SettingsHandle settings(lib_settings::settings::Settings{});
    // The test keeps no copy of this flag, so it stays false as far as the test is concerned.
    lib_gui::editors::SettingsEditor editor(settings, std::make_shared<std::atomic<bool>>(false));
    bool open = true;
    Pixels pixels = settled([&] { editor.show_window(ctx(), open); }, "settings");
    EXPECT_TRUE(open);
    EXPECT_GT(pixels.drawn_share(), 0.1);
}

TEST_F(EditorWindowsSmoke, TheLevelManagerDrawsItsListDetailsCloneOptionsAndDeletionDialog) {
    namespace le = lib_gui::editors::levels_editor;
    using lib_model::level::levels::Level;
    lib_model::model::Model model;
    // Kept in a variable because both the clone mode and the edit mode below are opened for this
    // level.
    const auto ground = lib_model::LevelKey::new_v4();
    model.levels.insert_with_key(ground, Level::new_level("L0", "Ground floor", lib_model::units::LengthUnit::Meter, 0));
    model.levels.insert_with_key(lib_model::LevelKey::new_v4(),
                                 Level::new_level("L1", "First floor", lib_model::units::LengthUnit::Meter, 4));
    // The awkward level of the three: an empty name and a negative, fractional number, so the list
    // and the details have to draw both.
    model.levels.insert_with_key(lib_model::LevelKey::new_v4(),
                                 Level::new_level("B1", "", lib_model::units::LengthUnit::Meter, -3.5f));
    lib_model::commands::ModelHandle handle(std::move(model));
    lib_model::messenger::MsgDispatcher dispatcher;
    le::LevelsEditor editor(handle, dispatcher);
    bool open = true;
    Pixels pixels = settled([&] { editor.show_window(ctx(), open); }, "level_manager");
    EXPECT_TRUE(open);
    EXPECT_GT(pixels.drawn_share(), 0.1);

    editor.set_mode(le::LevelsEditorMode::Clone, ground);
    // One frame has to be drawn in the new mode first, because the search below finds only text
    // that was drawn.
    gl().frame([&] { editor.show_window(ctx(), open); });
    // The label is looked up by its message key and not written out here, so a change of wording
    // or language does not break the search.
    const auto clone_choice =
        lib_gui::testing::find_drawn_text(lib_gui::i18n::text(ctx(), "level-clone-destinations"));
    ASSERT_TRUE(clone_choice);
    // A click is two frames, pressed and then released, with the pointer at the same place. ImGui
    // acts on such a choice at the release, so the press alone would change nothing.
    for (const bool down : {true, false}) {
        gl().frame([&] { editor.show_window(ctx(), open); },
                   lib_gui::testing::Input{ImVec2(clone_choice->center().x, clone_choice->center().y), down});
    }
    // Reads the option the click should have changed. This proves that the click landed on the
    // choice, which the picture alone would not.
    ASSERT_EQ(editor.clone_options().handling, lib_model::level::levels::LevelDestinationHandling::CloneDestinations);
    pixels = settled([&] { editor.show_window(ctx(), open); }, "level_manager_clone");
    EXPECT_GT(pixels.drawn_share(), 0.1);

    editor.set_mode(le::LevelsEditorMode::Edit, ground);
    const auto show = [&] { editor.show_window(ctx(), open); };
    // Draws the edit mode once so that the delete button's text can be found; the clone mode's
    // last frame need not have shown it.
    gl().frame(show);
    const auto delete_button = lib_gui::testing::find_drawn_text(lib_gui::i18n::text(ctx(), "level-delete"));
    ASSERT_TRUE(delete_button);
    // The click only opens the question about deletion. Nothing confirms it, so the level is still
    // in the model when the test ends.
    for (const bool down : {true, false}) {
        gl().frame(show, lib_gui::testing::Input{ImVec2(delete_button->center().x, delete_button->center().y), down});
    }
    pixels = settled(show, "level_manager_delete");
    EXPECT_TRUE(editor.delete_modal_open());
}

// A fingerpost sign with messages on three of its faces (one hidden, one manual order
// badge per face) in the whole-sign inspector, then one face of it in the sign-face pane.
TEST_F(EditorWindowsSmoke, TheSignInspectorDrawsAFingerpostSignsMessages) {
    namespace si = lib_gui::editors::sign_messages;
    using sign_messages_fixture::Direction;
    sign_messages_fixture::SignedModel m;
    const auto post = m.sign(m.at, m.fingerpost);
    m.manual({post, 0}, m.destination("Reception", "Main entrance"), Direction::Forward);
    m.manual({post, 0}, m.destination("Cafeteria"), Direction::Forward);
    // The hidden message of the three on face 0. It still gets its row in the inspector and is
    // part of the count below.
    m.manual({post, 0}, m.destination("Pharmacy"), Direction::Forward, 0.0f, false);
    m.manual({post, 2}, m.destination("Radiology"), Direction::Right);
    m.manual({post, 2}, m.destination("Outpatients"), Direction::Right);
    m.manual({post, 5}, m.destination("Wards 1-4"), Direction::Left);
    // The model moves into the handle, so all signs, messages and destinations have to be added
    // through the fixture before this. `post` is a key and still names the sign afterwards.
    const auto handle = si::ModelHandle::make(std::move(m.model));
    const auto settings = si::SettingsHandle::make(lib_settings::settings::Settings{});
    lib_model::messenger::MsgDispatcher dispatcher;
    auto table = si::new_table_view(handle, settings, dispatcher.add_sender(), post);
    // The table and the pane draw only their contents, so the test gives them a window. Position
    // and size are set every frame, and NoSavedSettings keeps ImGui from storing or restoring
    // them.
    const auto draw = [&](const std::function<void()>& contents) {
        ImGui::SetNextWindowPos(ImVec2(20, 20));
        ImGui::SetNextWindowSize(ImVec2(760, 520));
        ImGui::Begin("Sign inspector", nullptr, ImGuiWindowFlags_NoSavedSettings);
        contents();
        ImGui::End();
    };
    Pixels pixels = settled([&] { draw([&] { table.show_ui(ctx()); }); }, "sign_inspector");
    EXPECT_GT(pixels.drawn_share(), 0.2);
    // The messages are 3 on face 0, 2 on face 2 and 1 on face 5, which makes 6. All eight faces
    // have a header, so the five faces without messages count too: 8 + 6 = 14.
    EXPECT_EQ(table.source().rows().size(), 14u);  // eight face headers, six messages

    // The manual message dialog over it, for a new message on the preferred face.
    table.source().open_new_manual_message_dialog();
    pixels = settled([&] { draw([&] { table.show_ui(ctx()); }); }, "manual_message_dialog");
    EXPECT_TRUE(table.source().manual_message_dialog().has_value());
    // The dialog is closed by a real key press and not by clearing its state, so its own handling
    // of Escape is what gets tested.
    lib_gui::testing::Input escape;
    escape.keys_down = {lib_gui::Key::Escape};
    gl().frame([&] { draw([&] { table.show_ui(ctx()); }); }, escape);
    // The release and the frames after it, until the closing modal is gone.
    EXPECT_TRUE(lib_utils::test_help::wait_until([&] { return !table.source().manual_message_dialog().has_value(); },
                                                 [&] { gl().frame([&] { draw([&] { table.show_ui(ctx()); }); }); }));

    si::SignFaceTabVc pane(handle, settings, dispatcher);
    auto feeder = dispatcher.add_sender();
    // The pane is not given a face directly. It learns the selection from this message, as it
    // would from another view, and has no face until the message has reached it, hence the frames
    // drawn while waiting.
    feeder.notify_dispatcher(lib_model::messenger::Msg{lib_model::messenger::Msg::SignFaceSelected{lib_model::SignFaceRef{post, 0}}});
    ASSERT_TRUE(lib_utils::test_help::wait_until([&] { return pane.face().has_value(); },
                                                 [&] { gl().frame([&] { draw([&] { pane.show_ui(ctx()); }); }); }));
    pixels = settled([&] { draw([&] { pane.show_ui(ctx()); }); }, "sign_face_pane");
    // The fallback context makes the text independent of the window's language. Only the first
    // three characters are compared; what follows them is left open.
    EXPECT_EQ(pane.signface_id(lib_gui::i18n::fallback_context()).substr(0, 3), "D04");
}

TEST_F(EditorWindowsSmoke, TheFloatingDictionaryWindowDrawsItsTreeSplitterAndDestinations) {
    dest_dict_editor_fixture::Tree tree;
    const auto b = tree.b;
    dest_dict_editor_fixture::EditorOver over(std::move(tree.model));
    auto& editor = over.ed();
    // Set before the first frame, so the window opens with group b selected. The size check at the
    // end shows that drawing neither dropped this selection nor added to it.
    editor.state.group_tree_selection = {dest_dict_editor_fixture::GroupTreeSelection::group(b)};
    bool open = true;
    Pixels pixels = settled([&] { editor.show_window(ctx(), open); }, "destination_dictionary");
    EXPECT_TRUE(open);
    EXPECT_GT(pixels.drawn_share(), 0.1);
    EXPECT_EQ(editor.state.group_tree_selection.size(), 1u);
}

TEST_F(EditorWindowsSmoke, TheDictionaryPropertiesDialogShowsArabicAndCjkNamesAndItsMemberships) {
    namespace dde = lib_gui::editors::dest_dict_editor;
    dest_dict_editor_fixture::Tree tree;
    // The model gets the complete list of fallback fonts, so that glyphs missing from one font can
    // be taken from another. The Arabic and CJK names below depend on it.
    tree.model.universal_font_order.assign(lib_model::text_render::kCompleteFontOrder.begin(),
                                           lib_model::text_render::kCompleteFontOrder.end());
    tree.dictionary().destinations.at(tree.d2).msg.text = "\u0627\u0644\u0635\u064a\u062f\u0644\u064a\u0629";
    tree.dictionary().groups.at(tree.b).msg.text = "\u836f\u623f\u533a";
    const auto d2 = tree.d2;
    const auto d1 = tree.d1;
    const auto d3 = tree.d3;
    dest_dict_editor_fixture::EditorOver over(std::move(tree.model));
    auto& editor = over.ed();
    bool open = true;
    Pixels pixels = settled([&] { editor.show_window(ctx(), open); }, "destination_dictionary_toolbar");
    EXPECT_GT(pixels.drawn_share(), 0.1);

    // First the dialog for a single destination, the one with the Arabic name. Its group b has the
    // CJK name.
    editor.open_destination_props_editor(dde::DestinationPropsEditorInput{dde::DestinationPropsEditorInput::Destination{d2}});
    ASSERT_TRUE(editor.state.props_editor);
    pixels = settled([&] { editor.show_window(ctx(), open); }, "destination_props_one");
    // The editor state is emptied when the dialog closes, so a value here means it stayed open
    // through all the frames.
    EXPECT_TRUE(editor.state.props_editor);
    EXPECT_GT(pixels.drawn_share(), 0.1);

    // The same dialog for three destinations at once; opening it replaces the editor that was open
    // for d2. The result of destination_selection is dereferenced directly, which relies on three
    // destinations making a valid selection.
    editor.open_destination_props_editor(*dde::DestinationPropsEditorInput::destination_selection({d1, d2, d3}));
    // Marks the weight as edited without typing into the field. It has to follow the opening,
    // because the draft belongs to the props editor that was just created.
    editor.state.props_editor->draft.weight.touched = true;
    pixels = settled([&] { editor.show_window(ctx(), open); }, "destination_props_several");
    EXPECT_TRUE(editor.state.props_editor);
}

TEST_F(EditorWindowsSmoke, TheMessageDisplayDialogDrawsItsFontsRulesAndDirectionGrids) {
    namespace pe = lib_gui::editors::project_editor;
    lib_model::model::Model model;
    // Only two fonts are in the order here, unlike the complete list used in the dictionary test,
    // so the dialog has an incomplete order to draw.
    model.universal_font_order = {lib_model::text_render::UniversalFallbackFont::JP,
                                  lib_model::text_render::UniversalFallbackFont::SC};
    lib_model::commands::ModelHandle handle(std::move(model));
    lib_model::messenger::MsgDispatcher dispatcher;
    pe::MessageDisplayEditor editor(handle, dispatcher);
    // Moves the rule at index 0 one place on, in the draft only. The model behind the handle is
    // not touched by this.
    editor.draft().move_sort_rule(0, +1);
    bool open = true;
    // This dialog returns its open state instead of taking it by reference. Each frame overwrites
    // `open`, so the check below sees the answer of the last frame.
    Pixels pixels = settled([&] { open = pe::show_message_display_dialog(ctx(), editor); }, "message_display");
    EXPECT_TRUE(open);
    EXPECT_GT(pixels.drawn_share(), 0.1);
}

TEST_F(EditorWindowsSmoke, TheNewProjectDialogDrawsItsChoicesAndACreationError) {
    namespace npd = lib_gui::editors;
    const auto catalogues = lib_i18n::Catalogues::bundled();
    npd::NewProjectDialog dialog(npd::ProjectCreationOptions::suggest("en-GB", "en-GB"));
    // The error text is put in by hand; no project is created, so the test needs no options that
    // really fail.
    dialog.set_error("output formatting locale \"xx\" is not supported");
    // The outcome belongs to a single frame, so it is checked inside the drawing function, on
    // every frame until the picture settles.
    const Pixels pixels = settled([&] { EXPECT_EQ(dialog.show(ctx(), catalogues).kind, npd::NewProjectDialogOutcome::Kind::StillOpen); },
        "new_project_dialog");
    EXPECT_GT(pixels.drawn_share(), 0.1);
}

TEST_F(EditorWindowsSmoke, TheNewProjectConfiguratorDrawsEachTab) {
    namespace npc = lib_gui::editors;
    auto project = lib_project::project::Project::new_with_options({}, lib_i18n::Catalogues::bundled());
    ASSERT_TRUE(project);
    // Two steps of dereferencing: the checked result first, then the pointer it holds. `project`
    // is declared before the configurator and so outlives it, which matters because the
    // configurator works on the project's own model, settings and dispatcher.
    auto& p = **project;
    npc::NewProjectConfigurator configurator(p.model(), p.settings(), p.dispatcher());
    const std::pair<npc::ConfiguratorTab, const char*> tabs[] = {
        {npc::ConfiguratorTab::General, "configurator_general"},
        {npc::ConfiguratorTab::MessageDisplay, "configurator_message_display"},
        {npc::ConfiguratorTab::SignTypes, "configurator_sign_types"},
        {npc::ConfiguratorTab::Levels, "configurator_levels"},
    };
    for (const auto& [tab, name] : tabs) {
        // Only a request: the tab changes while the following frames are drawn, so current_tab is
        // compared after the picture has settled.
        configurator.request_tab(ctx(), tab);
        const Pixels pixels = settled([&] {
                // No application loop runs here, so the test has the project handle its waiting
                // messages before each frame is drawn.
                p.check_and_handle_messages();
                EXPECT_EQ(configurator.show_window(ctx()),
                          npc::ConfiguratorOutcome::KeepOpen);
            },
            name);
        EXPECT_EQ(configurator.current_tab(), tab);
        EXPECT_GT(pixels.drawn_share(), 0.1);
    }
}

TEST_F(EditorWindowsSmoke, TheDestinationSelectorListsArabicAndCjkNamesAndTheImportDialogItsPlan) {
    namespace sel = lib_gui::views;
    using lib_model::dest_dict::model::Destination;
    using lib_model::dest_dict::model::DestinationGroup;
    using lib_model::dest_dict::model::DestinationNodeRef;
    lib_model::model::Model model;
    model.universal_font_order.assign(lib_model::text_render::kCompleteFontOrder.begin(),
                                      lib_model::text_render::kCompleteFontOrder.end());
    const auto ground = lib_model::LevelKey::new_v4();
    model.levels.insert_with_key(ground, lib_model::level::levels::Level::new_level(
                                             "L1", "Ground", lib_model::units::LengthUnit::Meter, 0.0f));
    std::optional<DestinationNodeRef> pick;
    for (const char* name : {"Lobby", "\u0627\u0644\u0631\u062f\u0647\u0629", "\u5165\u53e3\u5927\u5385", "Radiology"}) {
        Destination d;
        d.msg.text = name;
        d.level_key = ground;
        const auto id = model.destination_dictionary_mut().insert_destination(std::move(d));
        // Only the first destination, "Lobby", becomes the pick, so the selector opens with a
        // value already chosen.
        if (!pick) pick = DestinationNodeRef::destination(id);
    }
    DestinationGroup wing;
    wing.msg.text = "East wing";
    (void)model.destination_dictionary_mut().insert_group(std::move(wing));
    lib_utils::Shared<lib_model::model::Model> shared(std::move(model));
    // The same salt is used for the popup's id and for the selector. With different ones, the
    // popup opened here would not be the one the selector draws.
    const lib_gui::Id salt = lib_gui::Id::from_text("smoke_selector");
    const auto draw_selector = [&] {
        ImGui::SetNextWindowPos(ImVec2(40.0f, 40.0f));
        ImGui::SetNextWindowSize(ImVec2(360.0f, 120.0f));
        ImGui::Begin("selector");
        // Opens the list without a click. The test for an open popup keeps it from being opened
        // anew every frame, and both calls stand between Begin and End because ImGui ties a popup
        // to the window it is opened from.
        if (!ImGui::IsPopupOpen(sel::selector_popup_id(salt).value, ImGuiPopupFlags_None)) {
            ImGui::OpenPopupEx(sel::selector_popup_id(salt).value, ImGuiPopupFlags_None);
        }
        (void)sel::destination_selector(ctx(), salt, shared, pick, {}, nullptr, "Select destination");
        ImGui::End();
    };
    Pixels pixels = settled(draw_selector, "destination_selector");
    // The bound is low because the selector's window is small: 360 x 120 is 43,200 of 1280 x 860 =
    // 1,100,800 pixels, about 3.9 percent.
    EXPECT_GT(pixels.drawn_share(), 0.02);

    namespace dde = lib_gui::editors::dest_dict_editor;
    lib_model::messenger::MsgDispatcher dispatcher;
    const lib_model::messenger::Messenger messenger = dispatcher.add_sender();
    // A header and two rows of different kinds, d and x, both with an empty id. The second file of
    // the bundle is left out with nullopt.
    std::string destinations = "id,kind,msg\n,d,New place\n,x,Broken\n";
    std::optional<dde::DestinationImportDialogState> dialog = dde::open_import_dialog(
        shared, {"bundle.zip", {lib_utils::Bytes(destinations.begin(), destinations.end()), std::nullopt}});
    // The plan is built off the frame: the shot shows it once it has arrived.
    ASSERT_TRUE(lib_utils::test_help::wait_until([&] {
        (void)dde::apply_import_requests(dialog, shared, {});
        // apply_import_requests runs on every try, because it is what brings the finished plan
        // into the dialog; waiting on planning() alone would not be enough.
        return !dialog->planning();
    }));
    pixels = settled([&] { dde::show_import_dialog(ctx(), "smoke_import", dialog, shared, messenger); }, "import_dialog");
    EXPECT_TRUE(dialog.has_value());
    EXPECT_GT(pixels.drawn_share(), 0.1);
}

// The two report panes side by side in a test window, then the report dialog over them.
TEST_F(EditorWindowsSmoke, TheReportPanesAndTheReportDialogDraw) {
    using sign_messages_fixture::Direction;
    sign_messages_fixture::SignedModel m;
    const auto post = m.sign(m.at, m.fingerpost);
    const auto wall = m.sign(m.at, m.single);
    (void)m.sign(m.at, m.single);
    // Five messages on three faces: one each on faces 0 and 2 of the fingerpost, and three on face
    // 0 of the first wall sign. The second wall sign stays without messages.
    m.manual({post, 0}, m.destination("Reception", "Main entrance"), Direction::Forward);
    m.manual({post, 2}, m.destination("Radiology"), Direction::Right);
    m.manual({wall, 0}, m.destination("Cafeteria"), Direction::Left);
    m.manual({wall, 0}, m.destination("Pharmacy"), Direction::ForwardThenRight);
    m.manual({wall, 0}, m.destination("Wards 1-4"));
    m.model.sign_types.get_mut(m.single)->short_description = "Wall sign";
    const auto handle = lib_gui::reports::sign_boq::ModelHandle::make(std::move(m.model));
    const auto settings = lib_gui::reports::sign_boq::SettingsHandle::make(lib_settings::settings::Settings{});
    lib_model::messenger::MsgDispatcher dispatcher;
    lib_gui::reports::MessageSchedulePane schedule(handle, settings, dispatcher);
    lib_gui::reports::SignBoqPane boq(handle, settings, dispatcher);
    const auto panes = [&] {
        ImGui::SetNextWindowPos(ImVec2(10, 10));
        ImGui::SetNextWindowSize(ImVec2(620, 500));
        ImGui::Begin("pane-message-schedule", nullptr, ImGuiWindowFlags_NoSavedSettings);
        schedule.show_ui(ctx());
        ImGui::End();
        ImGui::SetNextWindowPos(ImVec2(640, 10));
        ImGui::SetNextWindowSize(ImVec2(630, 500));
        ImGui::Begin("pane-boq", nullptr, ImGuiWindowFlags_NoSavedSettings);
        boq.show_ui(ctx());
        ImGui::End();
    };
    Pixels pixels = settled(panes, "report_panes");
    EXPECT_GT(pixels.drawn_share(), 0.2);
    // Entries are counted by face and not by message. The three messages on the first wall sign
    // share one entry, and the wall sign without messages still has its own: 2 + 1 + 1 = 4.
    EXPECT_EQ(schedule.table().display_order().size(), 4u);  // two fingerpost faces, two wall signs

    // The exporter gets the same handles as the dialog, so the plans and the tables of a report
    // come from one model and one set of settings.
    lib_gui::reports::ReportDialog dialog(handle, settings,
                                          std::make_shared<const lib_gui::plan::exporter::ProjectPlanExporter>(handle, settings));
    // Set directly, without a failed export, so that the dialog has an error to show.
    dialog.error = "No file handle";
    pixels = settled([&] {
            // The panes are drawn first in each frame, so the dialog is seen over them as it would
            // be in use.
            panes();
            dialog.show(ctx());
        },
        "report_dialog");
    EXPECT_TRUE(dialog.open);
    EXPECT_GT(pixels.drawn_share(), 0.2);
}

// The report dialog in a real window exports a bundle through its own button: the plans
// come from the plan exporter (PDF through the export fonts), the save panel takes the
// suggested name, the bundle lands on disk and the dialog closes.
TEST_F(EditorWindowsSmoke, TheReportDialogExportsABundleThroughItsButton) {
    using sign_messages_fixture::Direction;
    sign_messages_fixture::SignedModel m;
    const auto wall = m.sign(m.at, m.single);
    m.manual({wall, 0}, m.destination("Cafeteria"), Direction::Left);
    // Read before the model moves into the handle below. The code is looked for in the exported
    // SVG at the end.
    const std::string code = *m.model.sign_display_code(wall);
    const auto handle = lib_gui::reports::sign_boq::ModelHandle::make(std::move(m.model));
    const auto settings = lib_gui::reports::sign_boq::SettingsHandle::make(lib_settings::settings::Settings{});
    settings.write()->report_export.export_to_svg = true;  // and PDF, on by default

    lib_gui::reports::ReportDialog dialog(handle, settings,
                                          std::make_shared<const lib_gui::plan::exporter::ProjectPlanExporter>(handle, settings));
    // The scripted panel answers in place of the system's save dialog, which would wait for a
    // person. The answer has to be queued before the button is pressed.
    const auto panels = std::make_shared<lib_utils::file_dialog::ScriptedFileDialogs>();
    lib_utils::file_dialog::install_file_dialogs(panels);
    const auto target = folder() / "reports.zip";
    panels->answer(target);

    (void)settled([&] { dialog.show(ctx()); }, "report_dialog_before_export");
    // The Export button: the first footer button, at the left of the modal's last line.
    std::optional<ImVec2> button;
    // The button's place is read from ImGui's internal window data, which keeps the layout cursor
    // after a frame has ended. WasActive leaves out windows that are still in the list but no
    // longer drawn.
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
        if (window->WasActive && std::string_view(window->Name) == "project_report_modal") {
            // x is 12 pixels in from the left edge of the contents, and y is the top of the last
            // line plus half a frame height. This relies on the footer being the last line of the
            // modal and on Export being its first button; a line added below it would move the
            // click elsewhere.
            button = ImVec2(window->DC.CursorStartPos.x + 12.0f,
                            window->DC.CursorPosPrevLine.y + ImGui::GetFrameHeight() * 0.5f);
        }
    }
    ASSERT_TRUE(button.has_value());
    // The first frame only moves the pointer onto the button, so that it is already hovered when
    // the press comes; the release then triggers it.
    for (const bool down : {false, true, false}) {
        gl().frame([&] { dialog.show(ctx()); }, lib_gui::testing::Input{*button, down});
    }
    // Takes the scripted panel out again, since the installation is not tied to this test's
    // objects. `panels` still holds the record of what was shown, which is read below.
    lib_utils::file_dialog::install_file_dialogs(nullptr);
    // Checked straight after the click without any waiting: the export has to finish within those
    // three frames. If the dialog is still open, its own error is printed with the failure.
    EXPECT_FALSE(dialog.open) << dialog.error.value_or("");
    // Fatal because element 0 is read next. One entry also means that the dialog asked for a
    // single file and not for one per report.
    ASSERT_EQ(panels->shown().size(), 1u);
    // Only the start of the suggested name is fixed here; the rest may differ from run to run.
    EXPECT_TRUE(panels->shown()[0].file_name.starts_with("ovx-project-reports-")) << panels->shown()[0].file_name;

    // Binary mode, because a translation of line ends would damage the archive on platforms that
    // do one.
    std::ifstream in(target, std::ios::binary);
    const lib_utils::Bytes saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto reader = lib_utils::zip::ZipReader::open(saved);
    ASSERT_TRUE(reader.has_value());
    // The order counts as well as the names: L1 comes before L0, each level has its PDF before its
    // SVG, and the tables follow. The reads below pick entries 2 and 3 by position and depend on
    // this order.
    EXPECT_EQ(reader->entry_names(),
              (std::vector<std::string>{"ovx-project-L1-location-plan.pdf", "ovx-project-L1-location-plan.svg",
                                        "ovx-project-L0-location-plan.pdf", "ovx-project-L0-location-plan.svg",
                                        "ovx-project-BoQ.csv", "ovx-project-msg-schedule.csv"}));
    // Entry 2, counted from zero, is the PDF plan of L0. 1 << 24 is 16,777,216, far above what a
    // plan of this small model should need.
    const auto pdf = reader->read(2, 1 << 24);
    ASSERT_TRUE(pdf.has_value());
    EXPECT_TRUE(std::string_view(reinterpret_cast<const char*>(pdf->data()), pdf->size()).starts_with("%PDF-"));
    const auto svg = reader->read(3, 1 << 24);  // the sign stands on L0
    ASSERT_TRUE(svg.has_value());
    // Looks for the code between the end of a tag and the closing text tag. A longer text that
    // merely contains the code at its start would not match.
    EXPECT_NE(std::string_view(reinterpret_cast<const char*>(svg->data()), svg->size()).find(">" + code + "</text>"),
              std::string_view::npos);
}

TEST_F(EditorWindowsSmoke, TheDockShowsTwoLevelTabsASplitMadeByADropAndItsRestoredLayout) {
    model_fixture::SmallModel small;
    const auto ground = small.ground;
    const auto upper = small.upper;
    const auto a = small.point(lib_geometry::Pos2{1, 1});
    const auto b = small.point(lib_geometry::Pos2{9, 6}, lib_model::path::PathPointKind::TargetPoint);
    small.join(a, b);
    lib_model::commands::ModelHandle handle(std::move(small.model));
    lib_utils::Shared<lib_settings::settings::Settings> settings;
    lib_model::messenger::MsgDispatcher dispatcher;
    // Holds the address of the dispatcher, so the dispatcher has to outlive both docks made from
    // these handles. It does, being declared before them.
    const lib_gui::dock::DockHandles handles{handle, settings, &dispatcher};
    auto [ctl, tree] = lib_gui::dock::DockViewCtl::create(handles);
    namespace lv = lib_gui::plan::viewport;
    ctl->open_level_tab(tree, lv::LevelViewport::create(ground, handle, settings, dispatcher));
    // Opened after the ground level, so this is the tab on top, the one that is dragged away
    // below.
    ctl->open_level_tab(tree, lv::LevelViewport::create(upper, handle, settings, dispatcher));
    // Takes the dock and the tree as arguments because the restored pair is drawn the same way.
    // Without padding or decoration the dock fills the whole window from (0, 0).
    const auto draw = [&](lib_gui::dock::DockViewCtl& dock, lib_gui::dock::Tree& shown) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::Begin("dock", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        dock.show(shown, ctx());
        ImGui::End();
        ImGui::PopStyleVar();
    };
    Pixels pixels = settled([&] { draw(*ctl, tree); }, "dock_default");
    EXPECT_GT(pixels.drawn_share(), 0.5);
    EXPECT_EQ(ctl->last_layout.tab_bars.size(), 4u);

    // The shown level's tab dropped on the right of the dictionary's tabs.
    const auto upper_tile = *lib_gui::dock::find_pane(tree.tiles, [&](const lib_gui::dock::Pane& p) {
        return p == lib_gui::dock::Pane{lib_gui::dock::Pane::PathNetwork{upper}};
    });
    // The drop needs the container and not the pane: the dictionary pane is found first, then the
    // tab group that holds it. Both results are dereferenced directly, since the default layout
    // contains them.
    const auto dictionary_tabs = *lib_gui::dock::parent_of(
        tree.tiles, *lib_gui::dock::find_pane(tree.tiles, [](const lib_gui::dock::Pane& p) {
            return p.is<lib_gui::dock::Pane::DestinationDictionary>();
        }));
    // The rectangles come from the last frame drawn, so the dock has to be drawn before a drop can
    // be worked out.
    const auto rect = ctl->last_layout.rects.at(dictionary_tabs);
    // The point is 5 pixels inside the right edge and 10 below the middle, which makes the drop a
    // split to the right. The target is only worked out here; the tree changes in apply_drop.
    const auto target = lib_gui::dock::drop_target_at(tree, ctl->last_layout, lib_gui::dock::DockMetrics{}, upper_tile,
                                                      lib_geometry::Pos2{rect.max.x - 5.0f, rect.center().y + 10.0f});
    ASSERT_TRUE(target);
    lib_gui::dock::apply_drop(tree, upper_tile, *target);
    pixels = settled([&] { draw(*ctl, tree); }, "dock_split");
    // One more than the four before: the dropped tab has a bar of its own, while the old bar stays
    // for the ground level. Had the tab joined the dictionary's group, the count would still be
    // four.
    EXPECT_EQ(ctl->last_layout.tab_bars.size(), 5u);

    // Saved and restored: the same arrangement, drawn again.
    auto text = lib_gui::dock::tree_to_json_text(tree);
    ASSERT_TRUE(text);
    auto read = lib_gui::dock::tree_from_json_text(*text);
    ASSERT_TRUE(read);
    // The tree read back holds only the arrangement, so the handles are passed again to connect
    // its panes to the same model, settings and dispatcher.
    auto [restored, restored_tree] = lib_gui::dock::DockViewCtl::try_from_deserialized_tree(*read, handles);
    // Compared before the restored dock is drawn, so the check concerns the saving and reading
    // alone. The pictures and the bar count after it show that the tree can also be used.
    EXPECT_EQ(restored_tree, tree);
    pixels = settled([&] { draw(*restored, restored_tree); }, "dock_restored");
    EXPECT_EQ(restored->last_layout.tab_bars.size(), 5u);
}

}  // namespace

}  // namespace editor_windows_smoke_test
