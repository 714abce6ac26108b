#pragma once
// The GUI context: one toolkit (ImGui) context with everything the planner keeps
// beside it: the GUI memory, repaint requests, the style and theme, the font atlas,
// the texture registry and the image loaders.
//
// Every view and widget receives the `Context&`. Frames run in three steps, driven by
// the window (or by a headless test):
//
//     ctx.prepare_frame();   // between frames: font atlas, style, released textures
//     ... the window back end feeds input into the toolkit ...
//     ctx.begin_frame();     // starts the toolkit frame
//     draw_ui(ctx);
//     ctx.end_frame();       // ends and renders the toolkit frame
//
// Main thread only, except `repaint()`, whose handle any thread may keep and use.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "lib_gui/toolkit/cursor.hpp"
#include "lib_gui/toolkit/fonts/atlas.hpp"
#include "lib_gui/toolkit/fonts/font_id.hpp"
#include "lib_gui/toolkit/memory.hpp"
#include "lib_gui/toolkit/repaint.hpp"
#include "lib_gui/toolkit/style.hpp"
#include "lib_gui/toolkit/textures.hpp"
#include "lib_res/image_context.hpp"

struct ImGuiContext;
struct ImFont;
struct ImFontAtlas;

namespace lib_gui {

class Context {
public:
    // A new context (made current) with the standard style, the toolkit's font
    // definitions, no texture backend and no image loaders.
    static std::unique_ptr<Context> create();
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // The context whose toolkit context is current; a programming fault (throws
    // std::logic_error) when the current toolkit context has none.
    static Context& current();
    void make_current() const;
    ImGuiContext* imgui() const { return imgui_; }

    Memory& memory() { return memory_; }
    // The project's UI reset (closing, replacing or opening a project; see
    // project_ui_reset.hpp): a fresh GUI memory that keeps only the installed
    // interface texts and the font-load queue, and a fresh toolkit state (windows,
    // popups, focus, tables) over the same font atlas and texture registry. Asked for
    // inside a frame, the toolkit part waits until the frame has ended.
    void reset_project_ui();

    const std::shared_ptr<Repaint>& repaint() const { return repaint_; }
    void request_repaint() { repaint_->request(); }
    void request_repaint_after(std::chrono::steady_clock::duration delay) { repaint_->request_after(delay); }

    const Style& style() const { return style_; }
    void set_style(Style style);
    void set_theme(Theme theme);
    const Visuals& visuals() const { return style_.visuals(); }

    fonts::FontAtlas& fonts() { return fonts_; }
    // The toolkit font of `id` (see FontAtlas::font).
    ImFont* font(const fonts::FontId& id) { return fonts_.font(id); }
    ImFont* font(fonts::TextStyle style) { return fonts_.font(style_.font(style)); }
    // Notes the characters of a text the GUI shows, for the font atlas.
    void note_text(std::string_view text) { fonts_.note_text(text); }
    // How many times the font atlas was built: glyphs and their places change with each.
    std::uint64_t font_builds() const { return font_builds_; }
    void set_pixels_per_point(float pixels_per_point);
    float pixels_per_point() const { return fonts_.pixels_per_point(); }

    // Installs the graphics system's textures: creates the texture registry, which
    // then also receives the font atlas. Call once, before the first frame.
    void set_texture_backend(std::unique_ptr<TextureBackend> backend);
    // Null until a texture backend is installed.
    const std::shared_ptr<TextureRegistry>& textures() const { return textures_; }

    lib_res::ImageContext& images() { return images_; }
    // The standard image loaders (lib_res::init) with the icon set registered, and
    // the texture registry as the images' uploader.
    void install_image_loaders();

    // The cursor this frame asks for (lib_gui/toolkit/cursor.hpp): the last request of the
    // frame wins; every frame starts with `CursorIcon::Default`.
    void set_cursor(CursorIcon icon) { cursor_ = icon; }
    CursorIcon requested_cursor() const { return cursor_; }

    void prepare_frame();
    // Starts the frame. A popup opened in the frame before and not yet drawn (it has no
    // window until then) is closed first when Escape is down, as Escape closes any
    // other popup.
    void begin_frame();
    void end_frame();
    // Whether a popup or modal dialog was open when this frame began (before Escape
    // closed any): views that act on Escape leave it to the popup it closed.
    bool popup_open_at_frame_start() const { return popup_open_at_frame_start_; }
    // The toolkit's frame counter (the frame being drawn).
    std::uint64_t frame_number() const;

private:
    Context();
    void upload_font_texture();
    // The toolkit part of the project's UI reset (context_reset.cpp).
    void reset_toolkit_state();

    ImGuiContext* imgui_ = nullptr;
    Memory memory_;
    std::shared_ptr<Repaint> repaint_;
    std::uint64_t font_builds_ = 0;
    Style style_;
    bool style_dirty_ = true;
    fonts::FontAtlas fonts_;
    std::shared_ptr<TextureRegistry> textures_;
    std::optional<TextureId> font_texture_;
    lib_res::ImageContext images_;
    CursorIcon cursor_ = CursorIcon::Default;
    // The atlas every toolkit context of this context uses (it outlives them).
    ImFontAtlas* font_atlas_ = nullptr;
    bool toolkit_reset_pending_ = false;
    bool popup_open_at_frame_start_ = false;
};

}  // namespace lib_gui
