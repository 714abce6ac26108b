// Real graphics: a hidden window's OpenGL context (the test run provides a virtual
// display). Builds the font atlas with a Chinese face, uploads textures through the
// registry, and draws a rendered Arabic text through a shared text renderer.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>

#include "lib_gui/testing/gl_window.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/fonts/install.hpp"
#include "lib_gui/toolkit/icons.hpp"
#include "lib_gui/toolkit/shapes.hpp"
#include "lib_gui/toolkit/text/universal_text_widgets.hpp"
#include "lib_gui/toolkit/textures.hpp"

#include <GL/gl.h>

namespace xvfb_smoke_test {

namespace {

// A hidden window and its OpenGL context; the test makes its GUI context itself.
lib_gui::testing::GlWindowOptions hidden_window() {
    lib_gui::testing::GlWindowOptions options;
    options.width = 64;
    options.height = 64;
    options.visible = false;
    options.gui = false;
    return options;
}

GLint texture_parameter(lib_gui::TextureId id, GLenum parameter) {
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(id.value));
    glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
    return value;
}

}  // namespace

TEST(XvfbSmoke, AtlasWithAChineseFaceAndTextureUploads) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    lib_gui::testing::GlWindow gl(hidden_window());
    ASSERT_TRUE(gl.ready()) << gl.failure();

    auto ctx = lib_gui::Context::create();
    ctx->set_texture_backend(lib_gui::make_opengl_texture_backend());
    const auto& textures = ctx->textures();
    ASSERT_GE(textures->max_texture_size(), 1024u);

    lib_gui::fonts::install_fonts(*ctx, {}, std::vector{lib_gui::fonts::UniversalFallbackFont::SC});
    ctx->note_text("标识规划 导向系统");
    ImGui::GetIO().DisplaySize = ImVec2(800, 600);
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    ctx->prepare_frame();
    ctx->begin_frame();
    lib_gui::Painter(*ctx, ImGui::GetForegroundDrawList())
        .text({10, 10}, {}, "标识规划", lib_gui::GuiColor::from_rgb(255, 255, 255));
    ctx->end_frame();

    // The atlas texture is the registry's, and holds the Chinese glyphs.
    ASSERT_NE(ImGui::GetIO().Fonts->TexID, nullptr);
    EXPECT_EQ(textures->live_count(), 1u);
    ImFont* body = ctx->font(lib_gui::fonts::TextStyle::Body);
    EXPECT_NE(body->FindGlyphNoFallback(static_cast<ImWchar>(U'标')), nullptr);

    // A texture upload: linear filtering, clamp to edge, no mipmaps.
    auto image = lib_utils::image::DynamicImage::blank(16, 8, lib_utils::image::PixelLayout::Rgba8);
    auto id = textures->upload("smoke", image);
    ASSERT_TRUE(id) << id.error().message;
    EXPECT_EQ(texture_parameter(*id, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(texture_parameter(*id, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(texture_parameter(*id, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(texture_parameter(*id, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    GLint level1_width = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1_width);
    EXPECT_EQ(level1_width, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Larger than the graphics system takes: refused before any upload.
    const std::uint32_t too_wide = textures->max_texture_size() + 1;
    EXPECT_FALSE(textures->upload_rgba("too-wide", too_wide, 1, {}));
    textures->release(*id);
    EXPECT_EQ(textures->live_count(), 1u);

    // An embedded icon through the image loaders: the registry is their uploader.
    ctx->install_image_loaders();
    constexpr std::string_view kSvg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="8"/></svg>)";
    const lib_gui::EmbeddedIcon icons[] = {{"square", kSvg}};
    lib_gui::register_icons(ctx->images(), icons);
    auto icon = lib_gui::icon_texture(*ctx, "square", 14);
    ASSERT_TRUE(icon) << icon.error().message;
    EXPECT_EQ(textures->name(*icon).rfind("bytes://./icons/square.svg", 0), 0u);
    EXPECT_EQ(lib_gui::icon_texture(*ctx, "square", 14), icon);  // once per size
    EXPECT_EQ(textures->live_count(), 2u);

    // An Arabic text rendered, uploaded through the registry and drawn.
    namespace text = lib_gui::text;
    const lib_gui::Id renderer_id = lib_gui::Id::from_text("smoke_bidi_renderer");
    const text::UniversalText arabic{text::universal_font_id(*ctx, lib_gui::fonts::TextStyle::Body),
                                     "مخرج الطوارئ", {}, lib_gui::GuiColor::from_rgb(255, 255, 255)};
    std::optional<text::BidiTextTexture> rendered;
    ctx->prepare_frame();
    ctx->begin_frame();
    ImGui::Begin("smoke");
    {
        auto& renderer = text::shared_bidi_text_renderer(*ctx, renderer_id);
        auto result = text::render_universal_bidi_text_if_needed(*ctx, renderer, arabic, 300.0f);
        ASSERT_TRUE(result) << result.error().message;
        rendered = *result;
    }
    text::show_universal_text_with_shared_renderer(*ctx, renderer_id, arabic, 300.0f, lib_gui::Sense::hover());
    ImGui::End();
    ctx->end_frame();
    ASSERT_TRUE(rendered.has_value());
    const lib_gui::TextureId arabic_texture = rendered->texture->id();
    EXPECT_EQ(textures->name(arabic_texture).rfind("bidi-text-", 0), 0u);
    EXPECT_EQ(textures->live_count(), 3u);
    GLint width = 0;
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(arabic_texture.value));
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 300);  // the box at one pixel per point
    EXPECT_EQ(texture_parameter(arabic_texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The GUI memory goes with the project: the renderer frees its texture.
    rendered.reset();
    ctx->reset_project_ui();
    EXPECT_EQ(textures->live_count(), 2u);
    ctx.reset();
}

}  // namespace xvfb_smoke_test
