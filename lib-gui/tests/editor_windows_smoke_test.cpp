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
#include "lib_gui/editors/sign_inspector/sign_face_pane.hpp"
#include "lib_gui/editors/sign_inspector/sign_inspector_messages.hpp"
#include "lib_gui/editors/sign_type_editor/sign_type_editor.hpp"
#include "lib_gui/plan/exporter/plan_export.hpp"
#include "lib_gui/plan/exporter/plan_files.hpp"
#include "lib_gui/reports/dialog.hpp"
#include "lib_gui/reports/report_panes.hpp"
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
#include "lib_utils/zip_archive.hpp"
#include "sign_inspector_fixture.hpp"

#define GLFW_INCLUDE_NONE
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>

namespace editor_windows_smoke_test {

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 860;

// A private data and runtime folder for the test's process.
struct PrivateFolders {
    std::filesystem::path root;
    PrivateFolders() {
        char pattern[] = "/tmp/ovx-smoke-XXXXXX";
        root = mkdtemp(pattern);
        std::filesystem::create_directories(root / "data");
        std::filesystem::create_directories(root / "run");
        std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    }
    ~PrivateFolders() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

// A window with the toolkit's GLFW and OpenGL back ends around one GUI context.
struct GlWindow {
    GLFWwindow* window = nullptr;
    std::unique_ptr<lib_gui::Context> ctx;
    bool backends = false;

    GlWindow() {
        if (!glfwInit()) return;
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        window = glfwCreateWindow(kWidth, kHeight, "editor windows", nullptr, nullptr);
        if (!window) return;
        glfwMakeContextCurrent(window);
        ctx = lib_gui::Context::create();
        ctx->set_pixels_per_point(1.0f);
        backends = ImGui_ImplGlfw_InitForOpenGL(window, true) && ImGui_ImplOpenGL3_Init("#version 330 core");
        ImGui_ImplOpenGL3_CreateDeviceObjects();
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ctx->set_texture_backend(lib_gui::make_opengl_texture_backend());
        ctx->install_image_loaders();
        lib_gui::fonts::install_fonts(*ctx, {}, {});
    }
    ~GlWindow() {
        if (ctx) {
            ctx->make_current();
            if (backends) {
                ImGui_ImplOpenGL3_Shutdown();
                ImGui_ImplGlfw_Shutdown();
            }
            ctx.reset();
        }
        if (window) glfwDestroyWindow(window);
        glfwTerminate();
    }

    // One frame; returns the pixels drawn (RGB rows from the top). `input`, when given,
    // runs after the window's own input is read and may replace the pointer's.
    std::vector<unsigned char> frame(const std::function<void()>& draw, const std::function<void()>& input = {}) {
        ctx->prepare_frame();
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        if (input) input();
        ctx->begin_frame();
        if (draw) draw();
        ctx->end_frame();
        int width = 0;
        int height = 0;
        glfwGetFramebufferSize(window, &width, &height);
        glViewport(0, 0, width, height);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        glfwSwapBuffers(window);
        glfwPollEvents();
        // Rows from the top.
        std::vector<unsigned char> flipped(pixels.size());
        const std::size_t row = static_cast<std::size_t>(width) * 3;
        for (int y = 0; y < height; ++y) {
            std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(height - 1 - y) * row),
                        row, flipped.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * row));
        }
        last_width = width;
        last_height = height;
        return flipped;
    }
    int last_width = 0;
    int last_height = 0;

    void keep(const std::vector<unsigned char>& pixels, const std::string& name) const {
        const char* folder = std::getenv("OVX_SMOKE_SHOTS");
        if (folder == nullptr) return;
        std::ofstream out(std::filesystem::path(folder) / (name + ".ppm"), std::ios::binary);
        out << "P6\n" << last_width << " " << last_height << "\n255\n";
        out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    }
};

// The share of pixels that are not the cleared black.
double drawn_share(const std::vector<unsigned char>& pixels) {
    std::size_t drawn = 0;
    for (std::size_t i = 0; i + 2 < pixels.size(); i += 3) {
        if (pixels[i] != 0 || pixels[i + 1] != 0 || pixels[i + 2] != 0) ++drawn;
    }
    return static_cast<double>(drawn) / static_cast<double>(pixels.size() / 3);
}

namespace ste = lib_gui::editors::sign_type_editor;

TEST(EditorWindowsSmoke, TheSignTypeManagerDrawsItsListDetailsAndFacePreview) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    PrivateFolders folders;
    GlWindow gl;
    ASSERT_NE(gl.window, nullptr);
    ASSERT_TRUE(gl.backends);

    lib_model::model::Model model;
    auto& types = model.sign_types;
    const auto multi = types.create_new("D", ste::SignCategory::Direction, ste::FaceConfiguration::MultiSided,
                                        std::nullopt);
    types.create_new("D", ste::SignCategory::Direction, ste::FaceConfiguration::FingerPost, std::nullopt);
    types.create_new("I", ste::SignCategory::Identification, ste::FaceConfiguration::DoubleSidedFlat, std::nullopt);
    types.create_new("N", ste::SignCategory::Navigation, ste::FaceConfiguration::SingleSided, std::nullopt);
    types.get_mut(multi)->short_description = "Corridor junction";
    lib_model::commands::ModelHandle handle(std::move(model));
    ste::SettingsHandle settings(lib_settings::settings::Settings{});
    lib_model::messenger::MsgDispatcher dispatcher;
    ste::SignTypeEditor editor(handle, settings, dispatcher);
    editor.select_signtype(multi);
    editor.face_editor().selected_face = 1;
    bool open = true;
    std::vector<unsigned char> pixels;
    for (int i = 0; i < 6; ++i) pixels = gl.frame([&] { editor.show_window(*gl.ctx, open); });
    gl.keep(pixels, "sign_type_manager");
    EXPECT_TRUE(open);
    EXPECT_GT(drawn_share(pixels), 0.2);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The fingerpost's preview.
    const auto ordered = ste::ordered_keys(*handle.read());
    for (const auto& key : ordered) {
        if (handle.read()->sign_types.get(key)->face_configuration == ste::FaceConfiguration::FingerPost) {
            editor.select_signtype(key);
        }
    }
    for (int i = 0; i < 4; ++i) pixels = gl.frame([&] { editor.show_window(*gl.ctx, open); });
    gl.keep(pixels, "sign_type_manager_fingerpost");
    EXPECT_GT(drawn_share(pixels), 0.2);
}

TEST(EditorWindowsSmoke, TheSettingsWindowDrawsEverySection) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    PrivateFolders folders;
    GlWindow gl;
    ASSERT_NE(gl.window, nullptr);
    ASSERT_TRUE(gl.backends);
    lib_gui::editors::SettingsHandle settings(lib_settings::settings::Settings{});
    lib_gui::editors::SettingsEditor editor(settings, std::make_shared<std::atomic<bool>>(false));
    bool open = true;
    std::vector<unsigned char> pixels;
    for (int i = 0; i < 6; ++i) pixels = gl.frame([&] { editor.show_window(*gl.ctx, open); });
    gl.keep(pixels, "settings");
    EXPECT_TRUE(open);
    EXPECT_GT(drawn_share(pixels), 0.1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(EditorWindowsSmoke, TheLevelManagerDrawsItsListDetailsCloneOptionsAndDeletionDialog) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    PrivateFolders folders;
    GlWindow gl;
    ASSERT_NE(gl.window, nullptr);
    ASSERT_TRUE(gl.backends);

    namespace le = lib_gui::editors::levels_editor;
    using lib_model::level::levels::Level;
    lib_model::model::Model model;
    const auto ground = lib_model::LevelKey::new_v4();
    model.levels.insert_with_key(ground, Level::new_level("L0", "Ground floor", lib_model::units::LengthUnit::Meter, 0));
    model.levels.insert_with_key(lib_model::LevelKey::new_v4(),
                                 Level::new_level("L1", "First floor", lib_model::units::LengthUnit::Meter, 4));
    model.levels.insert_with_key(lib_model::LevelKey::new_v4(),
                                 Level::new_level("B1", "", lib_model::units::LengthUnit::Meter, -3.5f));
    lib_model::commands::ModelHandle handle(std::move(model));
    lib_model::messenger::MsgDispatcher dispatcher;
    le::LevelsEditor editor(handle, dispatcher);
    bool open = true;
    std::vector<unsigned char> pixels;
    for (int i = 0; i < 6; ++i) pixels = gl.frame([&] { editor.show_window(*gl.ctx, open); });
    gl.keep(pixels, "level_manager");
    EXPECT_TRUE(open);
    EXPECT_GT(drawn_share(pixels), 0.1);

    editor.set_mode(le::LevelsEditorMode::Clone, ground);
    editor.clone_options_mut().handling = lib_model::level::levels::LevelDestinationHandling::CloneDestinations;
    for (int i = 0; i < 4; ++i) pixels = gl.frame([&] { editor.show_window(*gl.ctx, open); });
    gl.keep(pixels, "level_manager_clone");
    EXPECT_GT(drawn_share(pixels), 0.1);

    editor.set_mode(le::LevelsEditorMode::Edit, ground);
    editor.open_delete_modal();
    for (int i = 0; i < 4; ++i) pixels = gl.frame([&] { editor.show_window(*gl.ctx, open); });
    gl.keep(pixels, "level_manager_delete");
    EXPECT_TRUE(editor.delete_modal_open());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A fingerpost sign with messages on three of its faces (one hidden, one manual order
// badge per face) in the whole-sign inspector, then one face of it in the sign-face pane.
TEST(EditorWindowsSmoke, TheSignInspectorDrawsAFingerpostSignsMessages) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    PrivateFolders folders;
    GlWindow gl;
    ASSERT_NE(gl.window, nullptr);
    ASSERT_TRUE(gl.backends);
    namespace si = lib_gui::editors::sign_inspector;
    using sign_inspector_fixture::Direction;
    sign_inspector_fixture::SignedModel m;
    const auto post = m.sign(m.at, m.fingerpost);
    m.manual({post, 0}, m.destination("Reception", "Main entrance"), Direction::Forward);
    m.manual({post, 0}, m.destination("Cafeteria"), Direction::Forward);
    m.manual({post, 0}, m.destination("Pharmacy"), Direction::Forward, 0.0f, false);
    m.manual({post, 2}, m.destination("Radiology"), Direction::Right);
    m.manual({post, 2}, m.destination("Outpatients"), Direction::Right);
    m.manual({post, 5}, m.destination("Wards 1-4"), Direction::Left);
    const auto handle = si::ModelHandle::make(std::move(m.model));
    const auto settings = si::SettingsHandle::make(lib_settings::settings::Settings{});
    lib_model::messenger::MsgDispatcher dispatcher;
    auto table = si::new_table_view(handle, settings, dispatcher.add_sender(), post);
    const auto draw = [&](const std::function<void()>& contents) {
        ImGui::SetNextWindowPos(ImVec2(20, 20));
        ImGui::SetNextWindowSize(ImVec2(760, 520));
        ImGui::Begin("Sign inspector", nullptr, ImGuiWindowFlags_NoSavedSettings);
        contents();
        ImGui::End();
    };
    std::vector<unsigned char> pixels;
    for (int i = 0; i < 6; ++i) pixels = gl.frame([&] { draw([&] { table.show_ui(*gl.ctx); }); });
    gl.keep(pixels, "sign_inspector");
    EXPECT_GT(drawn_share(pixels), 0.2);
    EXPECT_EQ(table.source().read()->rows().size(), 14u);  // eight face headers, six messages

    // The manual message dialog over it, for a new message on the preferred face.
    table.source().write()->open_new_manual_message_dialog();
    for (int i = 0; i < 6; ++i) pixels = gl.frame([&] { draw([&] { table.show_ui(*gl.ctx); }); });
    gl.keep(pixels, "manual_message_dialog");
    EXPECT_TRUE(table.source().read()->manual_message_dialog().has_value());
    table.source().write()->manual_message_dialog_mut().reset();

    si::SignFaceTabVc pane(handle, settings, dispatcher);
    auto feeder = dispatcher.add_sender();
    feeder.notify_dispatcher(lib_model::messenger::Msg{lib_model::messenger::Msg::SignFaceSelected{lib_model::SignFaceRef{post, 0}}});
    for (int i = 0; i < 200 && !pane.face(); ++i) {
        pixels = gl.frame([&] { draw([&] { pane.show_ui(*gl.ctx); }); });
    }
    ASSERT_TRUE(pane.face().has_value());
    for (int i = 0; i < 4; ++i) pixels = gl.frame([&] { draw([&] { pane.show_ui(*gl.ctx); }); });
    gl.keep(pixels, "sign_face_pane");
    EXPECT_EQ(pane.signface_id(lib_gui::i18n::fallback_context()).substr(0, 3), "D04");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(EditorWindowsSmoke, TheFloatingDictionaryWindowDrawsItsTreeSplitterAndDestinations) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    PrivateFolders folders;
    GlWindow gl;
    ASSERT_NE(gl.window, nullptr);
    ASSERT_TRUE(gl.backends);
    dest_dict_editor_fixture::Tree tree;
    const auto b = tree.b;
    dest_dict_editor_fixture::EditorOver over(std::move(tree.model));
    auto& editor = over.ed();
    editor.state.group_tree_selection = {dest_dict_editor_fixture::GroupTreeSelection::group(b)};
    bool open = true;
    std::vector<unsigned char> pixels;
    for (int i = 0; i < 6; ++i) pixels = gl.frame([&] { editor.show_window(*gl.ctx, open); });
    gl.keep(pixels, "destination_dictionary");
    EXPECT_TRUE(open);
    EXPECT_GT(drawn_share(pixels), 0.1);
    EXPECT_EQ(editor.state.group_tree_selection.size(), 1u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(EditorWindowsSmoke, TheDictionaryPropertiesDialogShowsArabicAndCjkNamesAndItsMemberships) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    PrivateFolders folders;
    GlWindow gl;
    ASSERT_NE(gl.window, nullptr);
    ASSERT_TRUE(gl.backends);
    namespace dde = lib_gui::editors::dest_dict_editor;
    dest_dict_editor_fixture::Tree tree;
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
    std::vector<unsigned char> pixels;
    for (int i = 0; i < 6; ++i) pixels = gl.frame([&] { editor.show_window(*gl.ctx, open); });
    gl.keep(pixels, "destination_dictionary_toolbar");
    EXPECT_GT(drawn_share(pixels), 0.1);

    editor.open_destination_props_editor(dde::DestinationPropsEditorInput{dde::DestinationPropsEditorInput::Destination{d2}});
    ASSERT_TRUE(editor.state.props_editor);
    for (int i = 0; i < 8; ++i) pixels = gl.frame([&] { editor.show_window(*gl.ctx, open); });
    gl.keep(pixels, "destination_props_one");
    EXPECT_TRUE(editor.state.props_editor);
    EXPECT_GT(drawn_share(pixels), 0.1);

    editor.open_destination_props_editor(*dde::DestinationPropsEditorInput::destination_selection({d1, d2, d3}));
    editor.state.props_editor->draft.weight.touched = true;
    for (int i = 0; i < 8; ++i) pixels = gl.frame([&] { editor.show_window(*gl.ctx, open); });
    gl.keep(pixels, "destination_props_several");
    EXPECT_TRUE(editor.state.props_editor);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(EditorWindowsSmoke, TheMessageDisplayDialogDrawsItsFontsRulesAndDirectionGrids) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    PrivateFolders folders;
    GlWindow gl;
    ASSERT_NE(gl.window, nullptr);
    ASSERT_TRUE(gl.backends);
    namespace pe = lib_gui::editors::project_editor;
    lib_model::model::Model model;
    model.universal_font_order = {lib_model::text_render::UniversalFallbackFont::JP,
                                  lib_model::text_render::UniversalFallbackFont::SC};
    lib_model::commands::ModelHandle handle(std::move(model));
    lib_model::messenger::MsgDispatcher dispatcher;
    pe::MessageDisplayEditor editor(handle, dispatcher);
    editor.draft().move_sort_rule(0, +1);
    bool open = true;
    std::vector<unsigned char> pixels;
    for (int i = 0; i < 6; ++i) pixels = gl.frame([&] { open = pe::show_message_display_dialog(*gl.ctx, editor); });
    gl.keep(pixels, "message_display");
    EXPECT_TRUE(open);
    EXPECT_GT(drawn_share(pixels), 0.1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(EditorWindowsSmoke, TheNewProjectDialogDrawsItsChoicesAndACreationError) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    PrivateFolders folders;
    GlWindow gl;
    ASSERT_NE(gl.window, nullptr);
    ASSERT_TRUE(gl.backends);
    namespace npd = lib_gui::editors;
    const auto catalogues = lib_i18n::Catalogues::bundled();
    npd::NewProjectDialog dialog(npd::ProjectCreationOptions::suggest("en-GB", "en-GB"));
    dialog.set_error("output formatting locale \"xx\" is not supported");
    std::vector<unsigned char> pixels;
    for (int i = 0; i < 6; ++i) {
        pixels = gl.frame([&] { EXPECT_EQ(dialog.show(*gl.ctx, catalogues).kind, npd::NewProjectDialogOutcome::Kind::StillOpen); });
    }
    gl.keep(pixels, "new_project_dialog");
    EXPECT_GT(drawn_share(pixels), 0.1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(EditorWindowsSmoke, TheNewProjectConfiguratorDrawsEachTab) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    PrivateFolders folders;
    GlWindow gl;
    ASSERT_NE(gl.window, nullptr);
    ASSERT_TRUE(gl.backends);
    namespace npc = lib_gui::editors;
    auto project = lib_project::project::Project::new_with_options({}, lib_i18n::Catalogues::bundled());
    ASSERT_TRUE(project);
    auto& p = **project;
    npc::NewProjectConfigurator configurator(p.model(), p.settings(), p.dispatcher());
    std::vector<unsigned char> pixels;
    const std::pair<npc::ConfiguratorTab, const char*> tabs[] = {
        {npc::ConfiguratorTab::General, "configurator_general"},
        {npc::ConfiguratorTab::MessageDisplay, "configurator_message_display"},
        {npc::ConfiguratorTab::SignTypes, "configurator_sign_types"},
        {npc::ConfiguratorTab::Levels, "configurator_levels"},
    };
    for (const auto& [tab, name] : tabs) {
        configurator.request_tab(*gl.ctx, tab);
        for (int i = 0; i < 6; ++i) {
            pixels = gl.frame([&] {
                p.check_and_handle_messages();
                EXPECT_EQ(configurator.show_window(*gl.ctx),
                          npc::ConfiguratorOutcome::KeepOpen);
            });
        }
        EXPECT_EQ(configurator.current_tab(), tab);
        gl.keep(pixels, name);
        EXPECT_GT(drawn_share(pixels), 0.1);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(EditorWindowsSmoke, TheDestinationSelectorListsArabicAndCjkNamesAndTheImportDialogItsPlan) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    PrivateFolders folders;
    GlWindow gl;
    ASSERT_NE(gl.window, nullptr);
    ASSERT_TRUE(gl.backends);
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
        if (!pick) pick = DestinationNodeRef::destination(id);
    }
    DestinationGroup wing;
    wing.msg.text = "East wing";
    (void)model.destination_dictionary_mut().insert_group(std::move(wing));
    lib_utils::Shared<lib_model::model::Model> shared(std::move(model));
    const lib_gui::Id salt = lib_gui::Id::from_text("smoke_selector");
    const auto draw_selector = [&] {
        ImGui::SetNextWindowPos(ImVec2(40.0f, 40.0f));
        ImGui::SetNextWindowSize(ImVec2(360.0f, 120.0f));
        ImGui::Begin("selector");
        if (!ImGui::IsPopupOpen(sel::selector_popup_id(salt).value, ImGuiPopupFlags_None)) {
            ImGui::OpenPopupEx(sel::selector_popup_id(salt).value, ImGuiPopupFlags_None);
        }
        (void)sel::destination_selector(*gl.ctx, salt, shared, pick, {}, nullptr, "Select destination");
        ImGui::End();
    };
    std::vector<unsigned char> pixels;
    for (int i = 0; i < 6; ++i) pixels = gl.frame(draw_selector);
    gl.keep(pixels, "destination_selector");
    EXPECT_GT(drawn_share(pixels), 0.02);

    namespace dde = lib_gui::editors::dest_dict_editor;
    lib_model::messenger::MsgDispatcher dispatcher;
    const lib_model::messenger::Messenger messenger = dispatcher.add_sender();
    std::string destinations = "id,kind,msg\n,d,New place\n,x,Broken\n";
    std::optional<dde::DestinationImportDialogState> dialog = dde::open_import_dialog(
        shared, {"bundle.zip", {lib_utils::Bytes(destinations.begin(), destinations.end()), std::nullopt}});
    for (int i = 0; i < 6; ++i) {
        pixels = gl.frame([&] { dde::show_import_dialog(*gl.ctx, "smoke_import", dialog, shared, messenger); });
    }
    gl.keep(pixels, "import_dialog");
    EXPECT_TRUE(dialog.has_value());
    EXPECT_GT(drawn_share(pixels), 0.1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The two report panes side by side in a test window, then the report dialog over them.
TEST(EditorWindowsSmoke, TheReportPanesAndTheReportDialogDraw) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    PrivateFolders folders;
    GlWindow gl;
    ASSERT_NE(gl.window, nullptr);
    ASSERT_TRUE(gl.backends);
    using sign_inspector_fixture::Direction;
    sign_inspector_fixture::SignedModel m;
    const auto post = m.sign(m.at, m.fingerpost);
    const auto wall = m.sign(m.at, m.single);
    (void)m.sign(m.at, m.single);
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
        schedule.show_ui(*gl.ctx);
        ImGui::End();
        ImGui::SetNextWindowPos(ImVec2(640, 10));
        ImGui::SetNextWindowSize(ImVec2(630, 500));
        ImGui::Begin("pane-boq", nullptr, ImGuiWindowFlags_NoSavedSettings);
        boq.show_ui(*gl.ctx);
        ImGui::End();
    };
    std::vector<unsigned char> pixels;
    for (int i = 0; i < 6; ++i) pixels = gl.frame(panes);
    gl.keep(pixels, "report_panes");
    EXPECT_GT(drawn_share(pixels), 0.2);
    EXPECT_EQ(schedule.table().read()->display_order().size(), 4u);  // two fingerpost faces, two wall signs

    lib_gui::reports::ReportDialog dialog(handle, settings);
    dialog.error = "No file handle";
    for (int i = 0; i < 6; ++i) {
        pixels = gl.frame([&] {
            panes();
            dialog.show(*gl.ctx);
        });
    }
    gl.keep(pixels, "report_dialog");
    EXPECT_TRUE(dialog.open);
    EXPECT_GT(drawn_share(pixels), 0.2);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The report dialog in a real window exports a bundle through its own button: the plans
// come from the plan exporter (PDF through the export fonts), the save panel takes the
// suggested name, the bundle lands on disk and the dialog closes.
TEST(EditorWindowsSmoke, TheReportDialogExportsABundleThroughItsButton) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    PrivateFolders folders;
    GlWindow gl;
    ASSERT_NE(gl.window, nullptr);
    ASSERT_TRUE(gl.backends);
    using sign_inspector_fixture::Direction;
    sign_inspector_fixture::SignedModel m;
    const auto wall = m.sign(m.at, m.single);
    m.manual({wall, 0}, m.destination("Cafeteria"), Direction::Left);
    const std::string code = *m.model.sign_display_code(wall);
    const auto handle = lib_gui::reports::sign_boq::ModelHandle::make(std::move(m.model));
    const auto settings = lib_gui::reports::sign_boq::SettingsHandle::make(lib_settings::settings::Settings{});
    settings.write()->report_export.export_to_svg = true;  // and PDF, on by default

    namespace exporter = lib_gui::plan::exporter;
    const auto plan_options = [](const lib_gui::reports::PlanExportOptions& options) {
        return exporter::PlanExportOptions{
            std::shared_ptr<const lib_i18n::ReportContext>(std::shared_ptr<void>(), options.report), options.settings};
    };
    lib_gui::reports::ReportDialog dialog(handle, settings);
    dialog.plans.pdf_bytes = [&](const lib_model::LevelKey& level, const lib_gui::reports::PlanExportOptions& options) {
        return exporter::export_to_pdf_bytes_with_options({level, handle, settings}, plan_options(options));
    };
    dialog.plans.svg_string = [&](const lib_model::LevelKey& level, const lib_gui::reports::PlanExportOptions& options) {
        return exporter::export_to_svg_string_with_options({level, handle, settings}, plan_options(options));
    };
    const auto panels = std::make_shared<lib_utils::file_dialog::ScriptedFileDialogs>();
    lib_utils::file_dialog::install_file_dialogs(panels);
    const auto target = folders.root / "reports.zip";
    panels->answer(target);

    std::vector<unsigned char> pixels;
    for (int i = 0; i < 6; ++i) pixels = gl.frame([&] { dialog.show(*gl.ctx); });
    gl.keep(pixels, "report_dialog_before_export");
    // The Export button: the first footer button, at the left of the modal's last line.
    std::optional<ImVec2> button;
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
        if (window->WasActive && std::string_view(window->Name) == "project_report_modal") {
            button = ImVec2(window->DC.CursorStartPos.x + 12.0f,
                            window->DC.CursorPosPrevLine.y + ImGui::GetFrameHeight() * 0.5f);
        }
    }
    ASSERT_TRUE(button.has_value());
    for (const bool down : {false, true, false}) {
        gl.frame([&] { dialog.show(*gl.ctx); },
                 [&] {
                     ImGui::GetIO().MousePos = *button;
                     ImGui::GetIO().MouseDown[0] = down;
                 });
    }
    lib_utils::file_dialog::install_file_dialogs(nullptr);
    EXPECT_FALSE(dialog.open) << dialog.error.value_or("");
    ASSERT_EQ(panels->shown().size(), 1u);
    EXPECT_TRUE(panels->shown()[0].file_name.starts_with("ovx-project-reports-")) << panels->shown()[0].file_name;

    std::ifstream in(target, std::ios::binary);
    const lib_utils::Bytes saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto reader = lib_utils::zip::ZipReader::open(saved);
    ASSERT_TRUE(reader.has_value());
    EXPECT_EQ(reader->entry_names(),
              (std::vector<std::string>{"ovx-project-L1-location-plan.pdf", "ovx-project-L1-location-plan.svg",
                                        "ovx-project-L0-location-plan.pdf", "ovx-project-L0-location-plan.svg",
                                        "ovx-project-BoQ.csv", "ovx-project-msg-schedule.csv"}));
    const auto pdf = reader->read(2, 1 << 24);
    ASSERT_TRUE(pdf.has_value());
    EXPECT_TRUE(std::string_view(reinterpret_cast<const char*>(pdf->data()), pdf->size()).starts_with("%PDF-"));
    const auto svg = reader->read(3, 1 << 24);  // the sign stands on L0
    ASSERT_TRUE(svg.has_value());
    EXPECT_NE(std::string_view(reinterpret_cast<const char*>(svg->data()), svg->size()).find(">" + code + "</text>"),
              std::string_view::npos);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(EditorWindowsSmoke, TheDockShowsTwoLevelTabsASplitMadeByADropAndItsRestoredLayout) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    PrivateFolders folders;
    GlWindow gl;
    ASSERT_NE(gl.window, nullptr);
    ASSERT_TRUE(gl.backends);
    model_fixture::SmallModel small;
    const auto ground = small.ground;
    const auto upper = small.upper;
    const auto a = small.point(lib_geometry::Pos2{1, 1});
    const auto b = small.point(lib_geometry::Pos2{9, 6}, lib_model::path::PathPointKind::TargetPoint);
    small.join(a, b);
    lib_model::commands::ModelHandle handle(std::move(small.model));
    lib_utils::Shared<lib_settings::settings::Settings> settings;
    lib_model::messenger::MsgDispatcher dispatcher;
    const lib_gui::dock::DockHandles handles{handle, settings, &dispatcher};
    auto [ctl, tree] = lib_gui::dock::DockViewCtl::create(handles);
    namespace lv = lib_gui::plan::viewport;
    ctl->open_level_tab(tree, lv::LevelViewport::create(ground, handle, settings, dispatcher));
    ctl->open_level_tab(tree, lv::LevelViewport::create(upper, handle, settings, dispatcher));
    const auto draw = [&](lib_gui::dock::DockViewCtl& dock, lib_gui::dock::Tree& shown) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::Begin("dock", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        dock.show(shown, *gl.ctx);
        ImGui::End();
        ImGui::PopStyleVar();
    };
    std::vector<unsigned char> pixels;
    for (int i = 0; i < 6; ++i) pixels = gl.frame([&] { draw(*ctl, tree); });
    gl.keep(pixels, "dock_default");
    EXPECT_GT(drawn_share(pixels), 0.5);
    EXPECT_EQ(ctl->last_layout.tab_bars.size(), 4u);

    // The shown level's tab dropped on the right of the dictionary's tabs.
    const auto upper_tile = *lib_gui::dock::find_pane(tree.tiles, [&](const lib_gui::dock::Pane& p) {
        return p == lib_gui::dock::Pane{lib_gui::dock::Pane::PathNetwork{upper}};
    });
    const auto dictionary_tabs = *lib_gui::dock::parent_of(
        tree.tiles, *lib_gui::dock::find_pane(tree.tiles, [](const lib_gui::dock::Pane& p) {
            return p.is<lib_gui::dock::Pane::DestinationDictionary>();
        }));
    const auto rect = ctl->last_layout.rects.at(dictionary_tabs);
    const auto target = lib_gui::dock::drop_target_at(tree, ctl->last_layout, lib_gui::dock::DockMetrics{}, upper_tile,
                                                      lib_geometry::Pos2{rect.max.x - 5.0f, rect.center().y + 10.0f});
    ASSERT_TRUE(target);
    lib_gui::dock::apply_drop(tree, upper_tile, *target);
    for (int i = 0; i < 4; ++i) pixels = gl.frame([&] { draw(*ctl, tree); });
    gl.keep(pixels, "dock_split");
    EXPECT_EQ(ctl->last_layout.tab_bars.size(), 5u);

    // Saved and restored: the same arrangement, drawn again.
    auto text = lib_gui::dock::tree_to_json_text(tree);
    ASSERT_TRUE(text);
    auto read = lib_gui::dock::tree_from_json_text(*text);
    ASSERT_TRUE(read);
    auto [restored, restored_tree] = lib_gui::dock::DockViewCtl::try_from_deserialized_tree(*read, handles);
    EXPECT_EQ(restored_tree, tree);
    for (int i = 0; i < 4; ++i) pixels = gl.frame([&] { draw(*restored, restored_tree); });
    gl.keep(pixels, "dock_restored");
    EXPECT_EQ(restored->last_layout.tab_bars.size(), 5u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace

}  // namespace editor_windows_smoke_test
