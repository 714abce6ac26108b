/*
 * Checks what resetting the project's interface forgets and what it keeps. A small window with a
 * text field, a table and a popup is drawn through a headless context, then moved, focused and
 * given an open popup, so that there is state to lose. After the reset, the toolkit's windows,
 * focus and stored values must be gone, while texts, font requests, the atlas and the textures
 * remain. A second test resets in the middle of a frame, where stored values go at once but the
 * toolkit context is replaced only later.
 */
#include "lib_gui/toolkit/project_ui_reset.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <memory>
#include <set>

#include "lib_gui/editors/floating_window.hpp"
#include "lib_gui/testing/fake_texture_backend.hpp"
#include "lib_gui/testing/headless.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/fonts/font_load_queue.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_i18n/catalogues.hpp"

namespace project_ui_reset_test {

namespace {

using lib_gui::Id;
using lib_gui::testing::Headless;
using lib_gui::testing::Input;
namespace fw = lib_gui::editors;

// A project's window with a text field and a popup, as the user left it.
struct ProjectWindow {
    std::set<std::uint64_t> live_textures;  // outlives the context
    Headless gui{ImVec2(1000, 800)};
    bool open = true;
    // This flag and open_popup are one-shot requests: a test sets one, and the next draw that
    // shows the window carries it out and clears it.
    bool move = false;
    bool open_popup = false;
    std::string text = "draft";
    // Written by draw, as is `field`, the text field's top-left corner on screen; both are stale
    // until a frame has run.
    lib_geometry::Rect rect;
    ImVec2 field;

    ProjectWindow() { gui.ctx().set_texture_backend(std::make_unique<lib_gui::test_help::FakeTextures>(live_textures, 4096)); }

    void draw() {
        const fw::FloatingWindowOptions options{.id = Id::from_text("editor"), .title = "Editor",
                                                .default_size = {400, 300}, .resizable = true};
        auto shown = fw::show_floating_window(gui.ctx(), open, options, [&] {
            // Inside the window's body, because SetWindowPos without a name moves the window that
            // is current.
            if (move) {
                ImGui::SetWindowPos(ImVec2(10, 10));
                move = false;
            }
            ImGui::InputText("##field", &text);
            field = ImGui::GetItemRectMin();
            if (ImGui::BeginTable("table", 2)) {
                ImGui::TableNextColumn();
                ImGui::TextUnformatted("cell");
                ImGui::EndTable();
            }
            // Opened and begun in the same window, since ImGui derives a popup's ID from the
            // current ID stack; elsewhere "menu" would be a different popup.
            if (open_popup) {
                ImGui::OpenPopup("menu");
                open_popup = false;
            }
            if (ImGui::BeginPopup("menu")) {
                ImGui::TextUnformatted("entry");
                ImGui::EndPopup();
            }
        });
        if (shown) rect = shown->window.response.rect;
    }
    void frame(const Input& input = {}) {
        gui.frame([&] { draw(); }, input);
    }
};

TEST(ProjectUiReset, ForgetsWindowsPopupsFocusAndMemoryButKeepsFontsTexturesAndTexts) {
    ProjectWindow p;
    lib_gui::Context& ctx = p.gui.ctx();
    auto german = lib_i18n::Catalogues::bundled().ui_with_locale("en-GB", "de-DE");
    ASSERT_TRUE(german);
    // Taken before the catalogue is moved into the context, to compare with the installed one
    // after the reset.
    const auto formatter = german->formatter();
    lib_gui::i18n::install(ctx, std::move(*german));
    lib_gui::fonts::request(ctx, lib_gui::fonts::UniversalFallbackFont::JP);

    for (int i = 0; i < 3; ++i) p.frame();
    const lib_geometry::Pos2 centred = p.rect.min;
    // Moves the window off its opening place, so that finding it at `centred` again later proves
    // the position was forgotten.
    p.move = true;
    p.frame();
    p.frame();
    ASSERT_EQ(p.rect.min, (lib_geometry::Pos2{10, 10}));
    const ImVec2 in_field(p.field.x + 5, p.field.y + 5);
    p.frame(Input{in_field, true});
    p.frame(Input{in_field, false});
    ASSERT_NE(ctx.imgui()->ActiveId, 0u);  // the field has the keyboard
    p.open_popup = true;
    p.frame();
    p.frame();
    ctx.memory().insert<int>(Id::from_text("draft"), 3);
    // These checks make sure there is something to forget; without them the zeros expected after
    // the reset could pass on an empty context. `before` must not be used after the reset, which
    // may replace the context it refers to.
    ImGuiContext& before = *ctx.imgui();
    ASSERT_EQ(before.OpenPopupStack.Size, 1);
    ASSERT_NE(before.NavWindow, nullptr);
    ASSERT_GT(before.Tables.GetAliveCount(), 0);
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    const ImTextureID atlas_texture = atlas->TexID;
    const int font_count = atlas->Fonts.Size;
    // A copy, so that it can be compared with the live set after the reset: a texture freed or
    // made anew would show.
    const std::set<std::uint64_t> textures = p.live_textures;
    ASSERT_FALSE(textures.empty());
    const std::uint64_t frame = ctx.frame_number();

    lib_gui::reset_project_ui(ctx);

    // Fetched again, because the toolkit context may now be another object.
    ImGuiContext& after = *ctx.imgui();
    EXPECT_EQ(ImGui::GetCurrentContext(), &after);
    EXPECT_EQ(after.Windows.Size, 0);
    EXPECT_EQ(after.OpenPopupStack.Size, 0);
    EXPECT_EQ(after.ActiveId, 0u);
    EXPECT_EQ(after.NavWindow, nullptr);
    EXPECT_EQ(after.Tables.GetAliveCount(), 0);
    EXPECT_EQ(ctx.memory().get<int>(Id::from_text("draft")), nullptr);
    // The texts, the font loads, the atlas and the textures stay.
    EXPECT_EQ(lib_gui::i18n::context(ctx).formatter(), formatter);
    ASSERT_TRUE(lib_gui::fonts::queue(ctx).status(lib_gui::fonts::UniversalFallbackFont::JP));
    EXPECT_EQ(lib_gui::fonts::queue(ctx).status(lib_gui::fonts::UniversalFallbackFont::JP)->state,
              lib_gui::fonts::FontLoadStatus::State::Requested);
    EXPECT_EQ(ImGui::GetIO().Fonts, atlas);
    EXPECT_EQ(atlas->TexID, atlas_texture);
    EXPECT_EQ(atlas->Fonts.Size, font_count);
    EXPECT_EQ(ImGui::GetIO().DisplaySize.x, 1000.0f);
    EXPECT_EQ(&lib_gui::Context::current(), &ctx);

    // The window opens where it opened first, with no popup; the frames count on.
    p.frame();
    p.frame();
    EXPECT_EQ(p.rect.min, centred);
    EXPECT_EQ(ctx.imgui()->OpenPopupStack.Size, 0);
    EXPECT_EQ(p.live_textures, textures);
    EXPECT_GT(ctx.frame_number(), frame);
}

TEST(ProjectUiReset, InsideAFrameTheToolkitWaitsForTheFrameToEnd) {
    ProjectWindow p;
    lib_gui::Context& ctx = p.gui.ctx();
    for (int i = 0; i < 2; ++i) p.frame();
    // Kept to compare addresses: the same context must last through the frame in which the reset
    // is asked for.
    ImGuiContext* toolkit = ctx.imgui();
    p.gui.frame([&] {
        p.draw();
        ctx.memory().insert<int>(Id::from_text("draft"), 3);
        lib_gui::reset_project_ui(ctx);
        EXPECT_EQ(ctx.memory().get<int>(Id::from_text("draft")), nullptr);  // the memory goes at once
        // Drawing again after the reset shows that the toolkit's windows are still usable for the
        // rest of this frame.
        p.draw();                                                           // the frame goes on
    });
    EXPECT_EQ(ctx.imgui(), toolkit);
    EXPECT_GT(toolkit->Windows.Size, 0);
    // The replacement has happened by the end of this next frame. From here `toolkit` serves only
    // as an address to compare and must not be read through.
    p.frame();
    EXPECT_NE(ctx.imgui(), toolkit);
    EXPECT_EQ(ImGui::GetCurrentContext(), ctx.imgui());
}

}  // namespace

}  // namespace project_ui_reset_test
